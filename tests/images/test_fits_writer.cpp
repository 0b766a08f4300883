// Writing FITS files: every file we make passes fitsverify, reads back in
// cfitsio and astropy with our values, and survives failures intact.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "images/fits_format.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/text_file.h"
#include "tests/platform/child_process_support.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// Passes the path in both name arguments and drops the error code, so a test learns just whether
// the save worked. The reason for a failure is read from the image's LastError() afterwards.
bool Save(TCCDImage& image, const std::string& path)
{
    std::int32_t error = 0;
    return image.SaveImage(path, path, TSaveFormat::sfAsFITS, error, 0);
}

// Our pixels against cfitsio's physical values of the file we wrote (for
// singles, its double value of a scaled single as a single).
void ExpectCfitsioReadsOurPixels(TCCDImage& image, const std::string& path)
{
    long rows = 0, cols = 0;
    // The reference comes as one flat array, row after row, so pixel (r, c) sits at r * cols + c:
    // with 5 columns, pixel (2, 3) is element 13. The size checks come before the loop because
    // that index is right just when both sides agree on the shape.
    const std::vector<double> ref = CfitsioPixels(path, rows, cols);
    ASSERT_EQ(rows, image.Rows());
    ASSERT_EQ(cols, image.Cols());
    // A single holds fewer digits than the double cfitsio returns, so for BITPIX -32 the reference
    // is narrowed before the comparison. Integers and doubles are compared as they are.
    const bool single = image.BitsPerPixel() == -32;
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < cols; ++c) {
            const double v = ref[static_cast<std::size_t>(r * cols + c)];
            // A fatal assertion in a helper leaves the helper, not the test. One wrong pixel
            // therefore gives one message instead of thousands, and the calling test carries on
            // with its next check.
            ASSERT_EQ(single ? static_cast<float>(v) : v, image.GetImageBufferValue(r, c)) << path << " " << r << "," << c;
        }
}

void ExpectFitsVerifyClean(const std::string& path)
{
    std::string report;
    EXPECT_TRUE(FitsVerifyClean(path, report)) << path << "\n" << report;
}

// What astropy reads: key values, counts of commentary cards, stored values.
struct AstropyView {
    std::string verify;
    std::map<std::string, std::string> keys;
    int comments = 0, history = 0;
    long rows = 0, cols = 0;
    // Stored values in the order the script prints them, before BZERO is added; a caller that
    // wants pixels adds it.
    std::vector<double> raw;
};

// One run of Debian's python3 for all the files.
std::vector<AstropyView> Astropy(const std::vector<std::string>& paths)
{
    std::string command = "/usr/bin/python3 " + std::string(VXL_SOURCE_DIR) + "/tools/fits_astropy_dump.py";
    // Each path goes into single quotes so that the shell takes it as one word; a path that itself
    // holds a single quote would end the word early.
    for (const auto& p : paths) command += " '" + p + "'";
    std::string out;
    const int status = RunCommand(command, out);
    // A function that returns a value cannot use ASSERT, so a failed run is recorded here and
    // parsing goes on with whatever was printed.
    EXPECT_EQ(status, 0) << out;
    std::vector<AstropyView> views;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) {
        // A FILE line opens a new view and every later line belongs to it until the next FILE
        // line. Output that comes before the first one, such as a warning from Python, has no view
        // to go to and is skipped.
        if (line.starts_with("FILE ")) views.emplace_back();
        if (views.empty()) continue;
        AstropyView& v = views.back();
        if (line.starts_with("VERIFY ")) v.verify = line.substr(7);
        else if (line.starts_with("KEY ")) {
            // The name lies between the four characters of "KEY " and the tab, the value after it.
            // For "KEY BITPIX", a tab and "16", the tab is at 10, so substr(4, 6) gives BITPIX and
            // substr(11) gives 16. A keyword that comes twice keeps its last value.
            const std::size_t tab = line.find('\t');
            v.keys[line.substr(4, tab - 4)] = line.substr(tab + 1);
        } else if (line.starts_with("COUNT COMMENT ")) v.comments = std::stoi(line.substr(14));
        else if (line.starts_with("COUNT HISTORY ")) v.history = std::stoi(line.substr(14));
        else if (line.starts_with("SHAPE ")) {
            std::stringstream s(line.substr(6));
            s >> v.rows >> v.cols;
        } else if (line.starts_with("RAW ")) {
            std::stringstream s(line.substr(4));
            long r, c;
            std::string value;
            // The row and column are read to get past them and then dropped: raw relies on the
            // script printing pixels row by row.
            s >> r >> c >> value;
            // A logical value is printed as the word True, which std::stod would reject with an
            // exception, so it is turned into 1 here.
            v.raw.push_back(value == "True" ? 1 : std::stod(value));
        }
    }
    EXPECT_EQ(views.size(), paths.size()) << out;
    // Pads the result with blank views if the script stopped early. Callers index it by path and
    // call front() without a check, so it must hold one view per path even after a failure.
    views.resize(paths.size());
    return views;
}

TEST(FitsWriter, EmptyImagesOfEveryDepth)
{
    TempFolder tmp;
    struct Case {
        int bits;
        int fileBitpix;
        double bzero;
        std::uint32_t size;  // of 7 x 5
    };
    // FITS has no BITPIX of 12 or 14, so those depths are stored as 16 with the BZERO of unsigned
    // data. The size is 2880 throughout because even at 8 bytes a pixel the 35 pixels take 280
    // bytes, which fill up to one block.
    for (const Case& c : {Case{8, 8, 0, 2880}, Case{12, 16, 32768, 2880}, Case{14, 16, 32768, 2880},
                          Case{16, 16, 32768, 2880}, Case{32, 32, 0, 2880}, Case{-32, -32, 0, 2880},
                          Case{-64, -64, 0, 2880}}) {
        ImageFixture f;
        TCCDImage& im = *f.image;
        ASSERT_TRUE(im.CreateEmptyFITS(7, 5, c.bits));
        EXPECT_EQ(im.ImageSize(), c.size);
        EXPECT_EQ(im.BZero(), c.bzero);
        // A created image does not count as loaded until it has been saved; the same call is
        // expected to be true after Save below.
        EXPECT_FALSE(im.ImageLoaded());
        // The remainder by this limit keeps the pattern inside the depth. In 8 bits, pixel 3 would
        // be 291.75 and becomes 36.75. The floating-point depths are shifted by -300.5 as well, so
        // they also cover negative values and fractions.
        const double top = c.bits == 8 ? 255 : c.bits == 12 ? 4095 : c.bits == 14 ? 16383 : c.bits == 16 ? 65535 : 1e6;
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                im.SetImageBufferValue(r, col, std::fmod((r * 5 + col) * 97.25, top) + (c.bits < 0 ? -300.5 : 0));
        const std::string path = tmp.Path("empty" + std::to_string(c.bits) + ".fits");
        ASSERT_TRUE(Save(im, path)) << im.LastError();
        EXPECT_TRUE(im.ImageLoaded());
        EXPECT_EQ(im.FileName(), path);
        ExpectFitsVerifyClean(path);
        // Compares with what the image holds now, not with the numbers put in, so whatever an
        // integer depth does with the fractions of the pattern does not matter here.
        ExpectCfitsioReadsOurPixels(im, path);
        EXPECT_EQ(CfitsioKey(path, "BITPIX"), std::to_string(c.fileBitpix));
        EXPECT_EQ(CfitsioKey(path, "OBJECT"), "");
        // A second, fresh image reads the file, so the values cannot come from the memory of the
        // one that wrote it.
        ImageFixture back;
        back.image->SetFileName(path);
        ASSERT_TRUE(back.image->ImageLoaded());
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col) EXPECT_EQ(back.image->GetImageBufferValue(r, col), im.GetImageBufferValue(r, col));
    }
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(100, 100));
    // 100 x 100 pixels of 2 bytes are 20000 bytes, which round up to 7 blocks of 2880, that is
    // 20160. The call names no depth, so this also pins the default of 16 bits.
    EXPECT_EQ(f.image->ImageSize(), 20160u);
    EXPECT_EQ(f.image->BitsPerPixel(), 16);
}

TEST(FitsWriter, LoadedFilesOfEveryDepthWriteBackExactly)
{
    TempFolder tmp;
    for (const char* file : {"read_u8.fits", "read_u16.fits", "read_i16.fits", "read_i16_scaled.fits", "read_i32.fits",
                             "read_f32.fits", "read_f64.fits", "read_f32_scaled.fits", "read_f32_scaled_neg.fits",
                             "read_f64_scaled.fits", "calib_image16.fits"}) {
        ImageFixture f;
        f.image->SetFileName(FitsFixture(file));
        ASSERT_TRUE(f.image->ImageLoaded()) << file;
        // Marks the image as changed first, so that the check after the save shows that saving
        // clears the mark.
        f.image->SetChanged(true);
        const std::string path = tmp.Path(file);
        ASSERT_TRUE(Save(*f.image, path)) << file << ": " << f.image->LastError();
        EXPECT_FALSE(f.image->Changed());
        ExpectFitsVerifyClean(path);
        ExpectCfitsioReadsOurPixels(*f.image, path);
        // The header states what the data are, for cfitsio and astropy alike.
        EXPECT_EQ(CfitsioKey(path, "NAXIS1"), CfitsioKey(FitsFixture(file), "NAXIS1")) << file;
        EXPECT_EQ(CfitsioKey(path, "BSCALE"), CfitsioKey(FitsFixture(file), "BSCALE")) << file;
        // A FITS file consists of whole blocks of 2880 bytes, both header and data being padded.
        EXPECT_EQ(std::filesystem::file_size(path) % 2880, 0u);
    }
}

TEST(FitsWriter, ScaledFloatingPointImagesComeBackBitForBit)
{
    // Singles and doubles with BSCALE and BZERO: the file we write holds the
    // scale of the file we read, and reading it again gives every pixel bit
    // for bit, the doubles whose quotient misses by the last bit included.
    TempFolder tmp;
    for (const char* file : {"read_f32_scaled.fits", "read_f32_scaled_neg.fits", "read_f64_scaled.fits"}) {
        ImageFixture f;
        f.image->SetFileName(FitsFixture(file));
        ASSERT_TRUE(f.image->ImageLoaded()) << file;
        // Guards the fixture: with a scale of 1 the round trip would pass without any scaling
        // being done.
        ASSERT_NE(f.image->BScale(), 1.0) << file;
        const std::string path = tmp.Path(file);
        ASSERT_TRUE(Save(*f.image, path)) << file << ": " << f.image->LastError();
        EXPECT_EQ(CfitsioKey(path, "BSCALE"), CfitsioKey(FitsFixture(file), "BSCALE")) << file;
        EXPECT_EQ(CfitsioKey(path, "BZERO"), CfitsioKey(FitsFixture(file), "BZERO")) << file;
        ImageFixture back;
        back.image->SetFileName(path);
        ASSERT_TRUE(back.image->ImageLoaded()) << file;
        EXPECT_EQ(back.image->BScale(), f.image->BScale()) << file;
        EXPECT_EQ(back.image->BZero(), f.image->BZero()) << file;
        // The size of the pixels in memory: 4 bytes for singles and 8 for doubles, the two depths
        // these fixtures have.
        const std::size_t bytes = static_cast<std::size_t>(f.image->Rows()) * f.image->Cols() * (f.image->BitsPerPixel() == -32 ? 4 : 8);
        // Compares bytes rather than numbers, because == takes 0.0 and -0.0 for equal and a NaN
        // for different from itself. Differences are counted so that a bad file gives one message.
        int differ = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            differ += f.image->ImageBuffer().Memory()[i] != back.image->ImageBuffer().Memory()[i];
        EXPECT_EQ(differ, 0) << file << ": bytes of pixels that changed in the round trip";
    }
}

TEST(FitsWriter, AwkwardHeadersAreConformantAndReadTheSame)
{
    TempFolder tmp;
    ImageFixture f;
    f.image->SetFileName(FitsFixture("header_cards.fits"));
    ASSERT_TRUE(f.image->ImageLoaded());
    TImageHeaderData& h = f.image->HeaderData();
    // 300 cards of 80 bytes push the header well past one block, and each text holds a slash and
    // quotes, which in a commentary card are plain characters.
    for (int i = 0; i < 300; ++i) h.AddData("HISTORY", "reduced with a/b = '" + std::to_string(i) + "'", true, "", true);
    // A card has 80 characters. The keyword and "= " take 10 and the two quotes 2, which leaves 68
    // for text, so astropy is expected to find the first 68 of these 100 letters.
    h.AddData("LONGSTR", "'" + std::string(100, 'L') + "'", true, "", true);
    // Inside a quoted FITS string two quotes stand for one, and a slash there belongs to the
    // value. The comment starts at the slash after the closing quote, and it contains a slash of
    // its own.
    h.AddData("QUOTES", "'O''Brien''s / note'", true, "a comment / with slash", true);
    h.SetKeywordDataKW("X_PIXEL_SIZE", "9.0");  // no FITS card can carry it
    // Written without quotes, so it must come back as the number 12 and not as text.
    h.AddData("CAMBIT", "12", true, "", true);
    const std::string path = tmp.Path("cards.fits");
    ASSERT_TRUE(Save(*f.image, path)) << f.image->LastError();
    ExpectFitsVerifyClean(path);

    // The view is copied out of the temporary vector, which is gone at the end of this statement.
    const AstropyView v = Astropy({path}).front();
    EXPECT_EQ(v.verify, "ok");
    // Text values are expected in the form Python's repr gives them: single quotes normally,
    // double quotes when the text contains an apostrophe. That is why LONGSTR below is quoted
    // differently from its neighbours.
    EXPECT_EQ(v.keys.at("OBJECT"), "\"It's M31 / Andromeda\"");
    EXPECT_EQ(v.keys.at("QUOTES"), "\"O'Brien's / note\"");
    EXPECT_EQ(v.keys.at("LONGSTR"), "'" + std::string(68, 'L') + "'");
    EXPECT_EQ(v.keys.at("MYTEXT"), "\"a/b 'quoted' text\"");
    EXPECT_EQ(v.keys.at("MYFLAG"), "True");
    EXPECT_EQ(v.keys.at("CDELT1"), "-0.0002");
    EXPECT_EQ(v.keys.at("FOCALRAT"), "8.0");
    EXPECT_EQ(v.keys.at("EXPOSURE"), "30.0");
    EXPECT_EQ(v.keys.at("CAMBIT"), "12");
    EXPECT_EQ(v.keys.count("X_PIXEL"), 0u);
    EXPECT_EQ(v.comments, 60);
    // 300 of these are the cards added above; the other 50 do not come from this test's additions.
    EXPECT_EQ(v.history, 350);
    ASSERT_EQ(v.rows, f.image->Rows());

    // Our reader finds the same again.
    ImageFixture back;
    back.image->SetFileName(path);
    ASSERT_TRUE(back.image->ImageLoaded());
    EXPECT_EQ(back.image->ObjectName(), "It's M31 / Andromeda");
    std::string q;
    back.image->HeaderData().GetHeaderRecordByKeyword("QUOTES")->GetKWValueString(q);
    EXPECT_EQ(q, "O'Brien's / note");
    EXPECT_EQ(back.image->HeaderData().GetHeaderRecordByKeyword("QUOTES")->Comment, "a comment / with slash");
}

TEST(FitsWriter, AstropyReadsOurDataOfEveryDepth)
{
    TempFolder tmp;
    const std::vector<int> depths = {8, 12, 16, 32, -32, -64};
    // Keeps every image alive until the files have been read, so that one run of the script serves
    // all depths and its values can still be compared with the pixels in memory.
    std::vector<ui::TOwned<TCCDImage>> images;
    std::vector<std::string> paths;
    for (int bits : depths) {
        images.push_back(ui::MakeOwned<TCCDImage>(nullptr, 0.0));
        ASSERT_TRUE(images.back()->CreateEmptyFITS(3, 4, bits));
        // Pixel i lies at row i / 4, column i % 4: pixel 6 is (1, 2) and gets 129. The largest
        // value, 11 * 21.5 = 236.5, still fits in 8 bits.
        for (int i = 0; i < 12; ++i) images.back()->SetImageBufferValue(i / 4, i % 4, i * 21.5);
        // Adding 100 gives each depth its own name without a minus sign: -64 becomes a36.fits and
        // 16 becomes a116.fits.
        paths.push_back(tmp.Path("a" + std::to_string(bits + 100) + ".fits"));
        ASSERT_TRUE(Save(*images.back(), paths.back()));
    }
    const std::vector<AstropyView> views = Astropy(paths);
    for (std::size_t k = 0; k < depths.size(); ++k) {
        const int bits = depths[k];
        TCCDImage* image = images[k].get();
        const AstropyView& v = views[k];
        EXPECT_EQ(v.verify, "ok") << bits;
        ASSERT_EQ(v.raw.size(), 12u) << bits;
        // The script gives stored values and new images have no scale, so adding BZERO is enough.
        // In 16 bits the pixel 129 is stored as -32639, and -32639 + 32768 is 129 again.
        const double bzero = image->BZero();
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(v.raw[static_cast<std::size_t>(i)] + bzero, image->GetImageBufferValue(i / 4, i % 4)) << bits << " " << i;
    }
}

TEST(FitsWriter, BytesAndBlocks)
{
    TempFolder tmp;
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(1, 2, 16));
    f.image->SetImageBufferValue(0, 0, 0);
    f.image->SetImageBufferValue(0, 1, 65535);
    std::string bytes;
    ASSERT_TRUE(f.image->WriteHeaderAndImage(bytes, false));
    // One block of header and one of data: the 4 bytes of pixels are padded to 2880.
    ASSERT_EQ(bytes.size(), 2u * 2880);
    // Data are stored high byte first and less BZERO: 0 becomes -32768, which is 80 00, and 65535
    // becomes 32767, which is 7F FF. The length is given because the text contains a zero byte
    // that would otherwise end it.
    EXPECT_EQ(bytes.substr(2880, 4), std::string("\x80\x00\x7F\xFF", 4));
    // In the fixed format a logical or a number ends in column 30, so the first 30 characters of a
    // card settle both keyword and value.
    EXPECT_EQ(bytes.substr(0, 80).substr(0, 30), "SIMPLE  =                    T");
    EXPECT_EQ(bytes.substr(80, 30), "BITPIX  =                   16");

    // 35 written cards and END fill one block; 36 spill into a second.
    for (int extra : {35 - 8, 36 - 8}) {
        ImageFixture g;
        ASSERT_TRUE(g.image->CreateEmptyFITS(1, 1, 8));  // 8 written cards
        for (int i = 0; i < extra; ++i) g.image->HeaderData().AddData("COMMENT", "c", true, "", true);
        std::string out;
        ASSERT_TRUE(g.image->WriteHeaderAndImage(out, false));
        // With 27 added cards there are 35, and END makes 36 cards of 80 bytes, exactly 2880. One
        // more makes 37 and needs a second block. The last 2880 are the data, a single byte with
        // its padding.
        EXPECT_EQ(out.size(), (extra == 27 ? 2880u : 5760u) + 2880u) << extra;
    }
}

TEST(FitsWriter, DateOfANewImageTakesOneReadingOfTheClock)
{
    int calls = 0;
    // Half a second before midnight, so the expected 23:59:59 also shows that the fraction is cut
    // off and not rounded up into the next day.
    const double before = rtl::EncodeDate(2020, 1, 15) + (86399.5 / 86400.0);
    // The first reading gives this moment and later ones the same time a day on. A date taken from
    // a second reading would come out as 2020-01-16.
    const rtl::TNowSource previous = rtl::SetNowSource([&] { return calls++ == 0 ? before : before + 1.0; });
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(2, 2, 16));
    // The clock refers to local variables of this test, so the previous source must be back in
    // place before they go out of scope.
    rtl::SetNowSource(previous);
    EXPECT_EQ(f.image->HeaderData().GetHeaderRecordByKeyword("DATE-OBS")->Data, "2020-01-15T23:59:59");
}

TEST(FitsWriter, FailuresWriteNothingAndKeepThePixels)
{
    TempFolder tmp;
    // The target exists beforehand with a size that is no multiple of 2880, so a file that was
    // replaced, cut or begun anew shows in its size alone.
    const std::string path = tmp.Write("keep.fits", std::string(10000, 'k'));
    // A scale of 0 cannot be inverted: the pixels cannot be put back.
    ImageFixture g;
    const std::vector<char> scaled = ReadAll(FitsFixture("read_i16_scaled.fits"));
    std::string text(scaled.data(), scaled.size());
    const std::size_t at = text.find("BSCALE  =");
    ASSERT_NE(at, std::string::npos);
    // Replaces 30 characters by 30, so that the cards after this one and the data keep their
    // places in the file.
    text.replace(at, 30, "BSCALE  =                    0");
    // Loads from memory: the bytes go into the file buffer and LoadImage reads them there, without
    // a file on disk.
    g.image->FileBuffer() = text;
    ASSERT_TRUE(g.image->LoadImage()) << g.image->LastError();
    const double pixel = g.image->GetImageBufferValue(1, 1);
    EXPECT_FALSE(Save(*g.image, path));
    EXPECT_EQ(std::filesystem::file_size(path), 10000u);
    EXPECT_EQ(g.image->GetImageBufferValue(1, 1), pixel);
    EXPECT_FALSE(g.image->LastError().empty());

    std::int32_t error = 0;
    EXPECT_FALSE(g.image->SaveImage(path, path, TSaveFormat::sfFITSDirect, error, 0));
    // The code was 0 before the call, so the -1 comes from the refusal of this format.
    EXPECT_EQ(error, -1);
    // An image with nothing in it cannot be saved, and the attempt must not leave an empty file
    // behind.
    ImageFixture empty;
    EXPECT_FALSE(Save(*empty.image, tmp.Path("nothing.fits")));
    EXPECT_FALSE(tmp.Exists("nothing.fits"));

    // Saving over a larger file leaves exactly the new file.
    ImageFixture small;
    ASSERT_TRUE(small.image->CreateEmptyFITS(2, 2, 8));
    ASSERT_TRUE(Save(*small.image, path));
    // A header block and 4 pixels padded to a block make 5760 bytes, fewer than the 10000 that
    // were there; any rest of the old file would show.
    EXPECT_EQ(std::filesystem::file_size(path), 5760u);
}

// A pixel at the edge of what the file's depth and scale can hold is written
// and reads back as it was; a pixel beyond it fails the save, and the error
// names the row it is in. 16-bit data are read as signed when BZERO is above
// 0 and as unsigned otherwise.
TEST(FitsWriter, APixelThatFitsTheDepthReadsBackAndOneThatDoesNotNamesItsRow)
{
    struct Case {
        const char* what;
        int bitpix;
        // Kept as text because it goes into the card exactly as written; the check of the stored
        // integer converts it with std::stod.
        const char* bzero;
        const char* bscale;
        std::int32_t row, col;
        double value;
        bool written;
        // The size used unless a case gives its own, as the 300 x 300 one does to reach a late
        // row.
        std::int32_t rows = 5, cols = 3;
    };
    // The file holds (value - bzero) / bscale. 40000 / 0.5 is 80000, above 65535; 40000 - 100 is
    // 39900, above 32767; 3000000 / 0.001 is 3000000000, above 2147483647, while 2147483 / 0.001
    // is 2147483000 and fits. Row 250 of 300 columns starts at pixel 75000, past the first 65536.
    const Case cases[] = {
        {"unsigned 16-bit, scaled past 65535", 16, "0", "0.5", 2, 1, 40000, false},
        {"signed 16-bit, past 32767", 16, "100", "1", 3, 2, 40000, false},
        {"32-bit, scaled past the signed range", 32, "0", "0.001", 1, 0, 3000000, false},
        {"32-bit, scaled below the signed range", 32, "0", "0.001", 3, 1, -3000000, false},
        {"first row", 16, "0", "0.5", 0, 2, 60000, false},
        {"last row", 16, "0", "0.5", 4, 0, 60000, false},
        {"a row beyond the first 65536 pixels", 16, "0", "0.5", 250, 7, 60000, false, 300, 300},
        {"unsigned 16-bit, above 32767", 16, "0", "1", 2, 1, 40000, true},
        {"unsigned 16-bit, at 65535", 16, "0", "1", 1, 2, 65535, true},
        {"signed 16-bit, at 0", 16, "32768", "1", 3, 0, 0, true},
        {"signed 16-bit, at 65535", 16, "32768", "1", 4, 1, 65535, true},
        {"32-bit, scaled to the signed range's top", 32, "0", "0.001", 1, 0, 2147483, true},
        {"32-bit, scaled to the signed range's bottom", 32, "0", "0.001", 2, 2, -2147483, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        const std::string path = tmp.Write("keep.fits", std::string(100, 'k'));
        const int width = c.bitpix / 8;
        // Right-aligns a value in the 20 columns after "= ", so that it ends in column 30: "16"
        // gets 18 spaces. The value may have at most 20 characters, or the count of spaces would
        // wrap around.
        const auto number = [](const std::string& v) { return std::string(20 - v.size(), ' ') + v; };
        const std::vector<std::string> cards = {
            "SIMPLE  =                    T",
            "BITPIX  = " + number(std::to_string(c.bitpix)),
            "NAXIS   =                    2",
            "NAXIS1  = " + number(std::to_string(c.cols)),
            "NAXIS2  = " + number(std::to_string(c.rows)),
            "BZERO   = " + number(c.bzero),
            "BSCALE  = " + number(c.bscale),
        };
        ImageFixture f;
        f.image->FileBuffer() =
            FitsBytes(cards, std::string(static_cast<std::size_t>(c.rows) * c.cols * width, '\0'));
        ASSERT_TRUE(f.image->LoadImage()) << f.image->LastError();
        f.image->SetImageBufferValue(c.row, c.col, c.value);
        // Memory takes the value even where the file cannot, so a refusal has to come from writing
        // and not from setting the pixel.
        ASSERT_EQ(f.image->GetImageBufferValue(c.row, c.col), c.value);

        std::string bytes;
        if (c.written) {
            ASSERT_TRUE(Save(*f.image, path)) << f.image->LastError();
            // The stored integer, read as the reader takes it, gives the pixel.
            const std::vector<char> file = ReadAll(path);
            // The data size is rounded up to whole blocks: 5 x 3 pixels of 2 bytes are 30 bytes,
            // (30 + 2879) / 2880 is 1, and the file has 5760 bytes with its header block.
            ASSERT_EQ(file.size(), 2880 + (static_cast<std::size_t>(c.rows) * c.cols * width + 2879) / 2880 * 2880);
            // Skips the header block and then counts pixels row by row: row 2, column 1 of 3
            // columns is pixel 7, at byte 14 for 16-bit data. The bytes are taken as unsigned so
            // that values from 0x80 up do not turn negative when they are put together.
            const auto* at = reinterpret_cast<const unsigned char*>(file.data()) + 2880 +
                             (static_cast<std::size_t>(c.row) * c.cols + c.col) * width;
            const double bzero = std::stod(c.bzero), bscale = std::stod(c.bscale);
            double stored = 0;
            if (width == 2) {
                const auto raw = static_cast<std::uint16_t>(at[0] << 8 | at[1]);
                stored = bzero > 0 ? static_cast<std::int16_t>(raw) : raw;
            } else {
                // Each of the upper bytes is widened before it is shifted, since a high byte of
                // 0x80 or more shifted by 24 does not fit in an int. The cast then gives the sign
                // back.
                stored = static_cast<std::int32_t>(std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                                                   std::uint32_t{at[2]} << 8 | at[3]);
            }
            // 0.001 has no exact binary form, so the product can miss the whole number by a last
            // bit; rounding removes that before the comparison.
            EXPECT_EQ(std::nearbyint(stored * bscale + bzero), c.value);
            // Writing again after the save must give the same data. This would fail if the save
            // had left stored integers in memory in place of the pixels.
            EXPECT_TRUE(f.image->WriteHeaderAndImage(bytes, false)) << f.image->LastError();
            EXPECT_EQ(bytes.size(), file.size());
            EXPECT_TRUE(std::equal(bytes.begin() + 2880, bytes.end(), file.begin() + 2880));
            continue;
        }
        EXPECT_FALSE(Save(*f.image, path));
        // Rows are counted from 0 here, so the case of the first row expects "Row: 0".
        EXPECT_EQ(f.image->LastError(), "Error filling image buffer: Row: " + std::to_string(c.row));
        EXPECT_EQ(std::filesystem::file_size(path), 100u);
        // The same refusal is expected when writing to memory. The pixel is checked after both
        // attempts, so neither may leave the image half converted.
        EXPECT_FALSE(f.image->WriteHeaderAndImage(bytes, false));
        EXPECT_EQ(f.image->LastError(), "Error filling image buffer: Row: " + std::to_string(c.row));
        EXPECT_EQ(f.image->GetImageBufferValue(c.row, c.col), c.value);
    }
}

TEST(FitsWriter, ResetWritesTheDataAsLoadedWhileTheFileIsUnchanged)
{
    TempFolder tmp;
    // Works on a copy because the test changes the file's time later, and the shared fixture must
    // stay as it is.
    const std::string source = tmp.Path("src.fits");
    std::filesystem::copy_file(FitsFixture("read_u16.fits"), source);
    ImageFixture f;
    f.image->SetFileName(source);
    ASSERT_TRUE(f.image->ImageLoaded());
    const double original = f.image->GetImageBufferValue(2, 3);
    f.image->SetImageBufferValue(2, 3, original + 1);
    std::string bytes;
    ASSERT_TRUE(f.image->WriteHeaderAndImage(bytes, true)) << f.image->LastError();
    const std::vector<char> file = ReadAll(source);
    const std::size_t header = static_cast<std::size_t>(f.image->HeaderSize());
    // The new header may differ in length from the old one, so the data are found from the end: as
    // many bytes as the source has after its own header, padding included.
    EXPECT_EQ(bytes.substr(bytes.size() - (file.size() - header)), std::string(file.data() + header, file.size() - header));
    // The reset reaches memory too: the pixel raised by 1 above has its loaded value again.
    EXPECT_EQ(f.image->GetImageBufferValue(2, 3), original);

    // Once the file changed, its data are no longer what was loaded.
    std::filesystem::last_write_time(source, std::filesystem::last_write_time(source) + std::chrono::seconds(5));
    // Only the time was moved, by five seconds, and the bytes are the same, so the time alone is
    // enough for the refusal.
    EXPECT_FALSE(f.image->WriteHeaderAndImage(bytes, true));
    EXPECT_NE(f.image->LastError().find("changed since it was loaded"), std::string::npos);
}

// Lists the folder itself and not what lies in its subfolders. A set makes the comparison
// independent of the order in which the directory is read.
std::set<std::string> Names(const TempFolder& tmp)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Dir())) names.insert(e.path().filename().string());
    return names;
}

TEST(FitsWriter, ASaveRemovesTheTemporaryFilesAKilledRunLeftOfItsTarget)
{
    TempFolder tmp;
    // Left by killed saves of img.fits: no writer holds them.
    tmp.Write(".img.fits.tmpAb3xYz", "half a file");
    tmp.Write(".img.fits.tmp000000", "");
    // Held by a save of img.fits still running elsewhere.
    const std::string held = tmp.Write(".img.fits.tmpHeLd00", "being written");
    // A flock lock belongs to the open file, not to the process, so the save below meets it just
    // as it would one held by another program. Reading rights suffice for it, and O_CLOEXEC keeps
    // child processes from inheriting it.
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Not temporary files of img.fits.
    for (const char* other : {".other.fits.tmpAb3xYz", ".img.fits.tmpAb3xYz7", ".img.fits.tmpAb3xY", "img.fits.tmpAb3xYz",
                              ".img.fit.tmpAb3xYz"})
        tmp.Write(other, "kept");

    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(3, 4, 16));
    ASSERT_TRUE(Save(*f.image, tmp.Path("img.fits"))) << f.image->LastError();
    ::close(holder);
    // The two abandoned files are gone and the locked one stays. The others each miss the pattern
    // in one point: another target, seven or five characters after ".tmp" where six belong, or no
    // leading dot.
    EXPECT_EQ(Names(tmp), (std::set<std::string>{"img.fits", ".img.fits.tmpHeLd00", ".other.fits.tmpAb3xYz",
                                                 ".img.fits.tmpAb3xYz7", ".img.fits.tmpAb3xY", "img.fits.tmpAb3xYz",
                                                 ".img.fit.tmpAb3xYz"}));
    EXPECT_EQ(tmp.Read(".img.fits.tmpHeLd00"), "being written");
}

TEST(FitsWriter, TwoSavesOfOneTargetLeaveEachOthersTemporaryFileAlone)
{
    // A save that starts while another is writing the same file takes the
    // other's temporary file for a live one: both complete.
    TempFolder tmp;
    const std::string path = tmp.Path("img.fits");
    bool innerDone = false;
    WriteFileAtomicStreamed(path, [&](const TByteWriter& write) {
        write("outer", 5);
        // Runs a complete save of the same target while the outer one is half written, so its
        // clearing of old temporary files happens with the outer one's present.
        WriteFileAtomicStreamed(path, [&](const TByteWriter& inner) {
            inner("inner", 5);
            return true;
        });
        innerDone = true;
        write(" done", 5);
        return true;
    });
    EXPECT_TRUE(innerDone);
    // The outer save finishes last, so its text replaces "inner". Both of its parts are there,
    // which shows that its temporary file lasted through the inner save.
    EXPECT_EQ(tmp.Read("img.fits"), "outer done");
    EXPECT_EQ(Names(tmp), std::set<std::string>{"img.fits"});
}

// A save replaces a file only where a plain open could write it: over a
// file its owner made read-only it fails, and the file keeps its bytes and
// its mode.
TEST(FitsWriter, AReadOnlyFileOfAnOrdinaryUserIsNotReplaced)
{
    TempFolder tmp;
    const std::string path = tmp.Write("img.fits", "old bytes");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(3, 4, 16));
    // Root is not bound by mode bits, so the save has to run as another user to mean anything. The
    // outcome comes back as text: "saved", or the error message.
    const std::string said =
        AsOrdinaryUser(tmp.Dir(), [&] { return Save(*f.image, path) ? std::string("saved") : f.image->LastError(); });
    EXPECT_NE(said, "saved");
    EXPECT_EQ(tmp.Read("img.fits"), "old bytes");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file type from st_mode and leaves the permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(Names(tmp), std::set<std::string>{"img.fits"});
}

// A save through a symbolic link writes the file it leads to and keeps the
// link, as the platform's writer does, and its temporary file is the one
// that writer names: beside the link's target, under the target's name.
TEST(FitsWriter, ASaveThroughALinkWritesItsTargetWithThePlatformsTemporaryName)
{
    TempFolder tmp;
    const std::string target = tmp.Write("frames/real.fits", "old bytes");
    const std::string link = tmp.Path("img.fits");
    // A relative link is resolved from the folder it lies in, so this one leads to
    // frames/real.fits inside the temporary folder.
    ASSERT_EQ(::symlink("frames/real.fits", link.c_str()), 0);
    // Left by a killed save of the target.
    tmp.Write("frames/.real.fits.tmpAb3xYz", "half a file");
    const rtl::TAtomicTemporaries temporaries = rtl::AtomicWriteTemporaries(link);
    std::vector<std::string> during;
    // The folder is listed from inside the callback, the one moment at which the temporary file is
    // sure to exist.
    WriteFileAtomicStreamed(link, [&](const TByteWriter& write) {
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path("frames")))
            during.push_back(e.path().filename().string());
        write("new bytes", 9);
        return true;
    });
    // Renaming the new file onto the link's own path would have put a plain file in the link's
    // place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(tmp.Read("frames/real.fits"), "new bytes");
    EXPECT_EQ(Names(tmp), (std::set<std::string>{"img.fits", "frames"}));
    // The target and the live temporary file. A third name would mean that the one left by the
    // killed save had not been removed before writing began.
    ASSERT_EQ(during.size(), 2u);
    // A directory is read in no fixed order, so the temporary file is whichever of the two is not
    // the target.
    const std::string temporary = during[0] == "real.fits" ? during[1] : during[0];
    // Compared in canonical form, because the path of the temporary folder may itself lead through
    // links.
    EXPECT_EQ(temporaries.Dir, std::filesystem::canonical(tmp.Path("frames")).string() + "/");
    EXPECT_TRUE(temporaries.Matches(temporary)) << temporary;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path("frames")), {}), 1);
}

}  // namespace
}  // namespace vxl
