// Reading FITS files: pixels of every depth against cfitsio, header values,
// dates against astropy.time, and hostile files.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "image_test_support.h"
#include "tests/support/without_file_privilege.h"
#include "images/fits_format.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// Our value of a pixel that cfitsio reads as physical value v, at a depth:
// 8-bit bytes as stored, 16-bit rounded into 0..65535, 32-bit negative
// values 0, singles as singles.
double Expected(int bits, double v)
{
    // Positive values of bits are whole-number depths and negative ones are floating point, as in
    // BITPIX. Depths 8 and -64 fall to the default and compare unchanged.
    switch (bits) {
    // In the default rounding mode nearbyint takes a half to the even neighbour, so 1000.5 becomes
    // 1000 and 1001.5 becomes 1002. Rounding comes before the clamp, and a scaled value such as
    // -4000 ends as 0.
    case 16: return std::clamp(std::nearbyint(v), 0.0, 65535.0);
    // The upper cap matters for unsigned 32-bit files, whose values can reach 4294967295:
    // 2160000000 is expected as 2147483647.
    case 32: return v < 0 ? 0 : std::min(v, 2147483647.0);
    // Narrowing to single drops the same digits that a 32-bit float pixel cannot hold, so the
    // exact comparison in ExpectPixelsAsCfitsio can hold.
    case -32: return static_cast<float>(v);
    default: return v;
    }
}

// Reads one file twice, through cfitsio as the reference and through the image, then compares
// shape, depth, data size and each pixel. The reference passes through Expected first, since the
// two readers differ on purpose for negative and very large values.
void ExpectPixelsAsCfitsio(const std::string& path, int bits)
{
    long rows = 0, cols = 0;
    const std::vector<double> ref = CfitsioPixels(path, rows, cols);
    ImageFixture f;
    f.image->SetFileName(path);
    // A fatal check here returns from this helper only; the calling loop goes on with its next
    // file. It also keeps the pixel loop below from running on an image that did not load.
    ASSERT_TRUE(f.image->ImageLoaded()) << path << ": " << f.image->LastError();
    ASSERT_EQ(f.image->Rows(), rows);
    ASSERT_EQ(f.image->Cols(), cols);
    EXPECT_EQ(f.image->BitsPerPixel(), bits);
    // The sign of the depth marks floating point and has no part in the size: -32 gives 4 bytes,
    // 16 gives 2.
    const std::int64_t width = std::abs(bits) / 8;
    // The size counts the fill up to the end of the last 2880-byte block, not just the pixels: 7
    // rows of 19 columns at 2 bytes are 266 bytes and take one full block.
    EXPECT_EQ(f.image->ImageSize(), FITSPadded(rows * cols * width)) << path;
    int mismatches = 0;
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < cols; ++c) {
            // The reference is one flat array stored row by row. With 19 columns, row 2 and column
            // 3 lie at index 2 * 19 + 3 = 41.
            const double want = Expected(bits, ref[static_cast<std::size_t>(r * cols + c)]);
            // The counter goes up only when the values differ, because && evaluates its right side
            // only then. The first four differences are printed in detail, and the rest only add
            // to the total checked after the loop.
            if (f.image->GetImageBufferValue(static_cast<int>(r), static_cast<int>(c)) != want && ++mismatches < 5)
                ADD_FAILURE() << path << " (" << r << "," << c << "): " << f.image->GetImageBufferValue(r, c)
                              << " != " << want;
        }
    EXPECT_EQ(mismatches, 0) << path;
}

TEST(FitsReader, FilesOfAstropyAtEveryDepthReadAsCfitsio)
{
    struct Case {
        const char* file;
        int bits;
    };
    // The depth expected is that of the stored numbers: a scaled file keeps its own, so the scaled
    // 16-bit file still reports 16 although its physical values may be fractions.
    for (const Case& c : {Case{"read_u8.fits", 8}, Case{"read_u16.fits", 16}, Case{"read_i16.fits", 16},
                          Case{"read_i16_scaled.fits", 16}, Case{"read_i32.fits", 32}, Case{"read_f32.fits", -32},
                          Case{"read_f64.fits", -64}, Case{"read_f32_scaled.fits", -32},
                          Case{"read_f32_scaled_neg.fits", -32}, Case{"read_f64_scaled.fits", -64}})
        ExpectPixelsAsCfitsio(FitsFixture(c.file), c.bits);
}

TEST(FitsReader, FilesOfCfitsioAtEveryDepth)
{
    TempFolder tmp;
    // imgType is what cfitsio creates on disk, dataType the type of the array handed to it, and
    // bits the depth our reader must report. USHORT_IMG and SHORT_IMG both give 16, as they differ
    // only in their offset.
    struct Case {
        int imgType;
        int dataType;
        int bits;
        double bzero, bscale;
    };
    for (const Case& c : {Case{BYTE_IMG, TDOUBLE, 8, 0, 1}, Case{USHORT_IMG, TDOUBLE, 16, 32768, 1},
                          Case{SHORT_IMG, TDOUBLE, 16, 0, 1}, Case{SHORT_IMG, TDOUBLE, 16, 1000, 0.5},
                          Case{LONG_IMG, TDOUBLE, 32, 0, 1}, Case{ULONG_IMG, TDOUBLE, 32, 2147483648.0, 1},
                          Case{FLOAT_IMG, TDOUBLE, -32, 0, 1}, Case{DOUBLE_IMG, TDOUBLE, -64, 0, 1},
                          Case{FLOAT_IMG, TDOUBLE, -32, -20.25, 0.01}, Case{DOUBLE_IMG, TDOUBLE, -64, 0.3, 0.1}}) {
        // Image type and offset together make the name unique: the three types that come twice,
        // short, float and double, have a different bzero each time.
        const std::string path = tmp.Path("cf" + std::to_string(c.imgType) + "_" + std::to_string(c.bzero) + ".fits");
        fitsfile* f = nullptr;
        // One status runs through all the cfitsio calls. Once it holds an error, the later calls
        // that create and write do nothing and pass it on, so the single check after closing
        // covers the whole sequence.
        int status = 0;
        // cfitsio takes the fastest-varying axis first, so this is 19 columns by 7 rows. Unequal
        // sides make a mix-up of rows and columns show.
        long naxes[2] = {19, 7};
        // The leading exclamation mark tells cfitsio to replace a file of that name instead of
        // failing.
        fits_create_file(&f, ("!" + path).c_str(), &status);
        fits_create_img(f, c.imgType, 2, naxes, &status);
        // The unsigned types are left out because cfitsio writes their BZERO by itself when it
        // creates the image; their bzero in the table only steers the choice of values below.
        if (c.bscale != 1 || (c.bzero != 0 && c.imgType == SHORT_IMG)) {
            fits_write_key_dbl(f, "BSCALE", c.bscale, -15, nullptr, &status);
            fits_write_key_dbl(f, "BZERO", c.bzero, -15, nullptr, &status);
            // The two keywords tell a reader how to scale; this call makes cfitsio apply the same
            // scaling to the values written below. With 1000 and 0.5, the physical value -4000 is
            // stored as (-4000 - 1000) / 0.5 = -10000.
            fits_set_bscale(f, c.bscale, c.bzero, &status);
        }
        std::vector<double> v(19 * 7);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double k = static_cast<double>(i);
            // Each formula stays within what its type can store, because a value out of range
            // would make cfitsio report an overflow and fail the status check.
            switch (c.bits) {
            // Steps of 37 wrapped at 256 give whole bytes in a scattered order: pixel 7 is 259 -
            // 256 = 3.
            case 8: v[i] = std::fmod(k * 37, 256); break;
            // The scaled case runs from -4000 up to at most 10999.5 in half steps, so it meets
            // both the clamp at 0 and the rounding of halves. The unsigned case doubles its values
            // to reach beyond 32767. The plain signed case stays at 0 to 32766, where our unsigned
            // reading of 16 bits without an offset and cfitsio's signed one agree.
            case 16: v[i] = c.bzero == 1000 ? 1000 + 0.5 * std::fmod(k * 911, 30000) - 5000 : std::fmod(k * 977, 32767) * (c.bzero ? 2 : 1); break;
            // The unsigned values pass 2147483647 from pixel 72 on (72 * 3e7 = 2160000000) and so
            // meet the cap in Expected. The signed ones are negative up to pixel 32 and meet the
            // rule that negative values read as 0.
            case 32: v[i] = c.bzero ? k * 3e7 : k * 123457 - 4e6; break;
            // Pixel 60 is exactly 0, with negative values before it and positive ones after, since
            // floating-point depths must keep their sign.
            default: v[i] = (k - 60) * 1234.5678; break;
            }
        }
        // cfitsio counts pixels from 1, so the 1 means the start of the image.
        fits_write_img(f, c.dataType, 1, static_cast<LONGLONG>(v.size()), v.data(), &status);
        // Closing writes out what cfitsio still holds in its buffers, so it must come before the
        // file is read back.
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
        ExpectPixelsAsCfitsio(path, c.bits);
    }
}

TEST(FitsReader, HeaderValuesOfAwkwardCards)
{
    ImageFixture f;
    f.image->SetFileName(FitsFixture("header_cards.fits"));
    ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
    TImageHeaderData& h = f.image->HeaderData();
    // In a FITS string a doubled quote stands for one quote, and a slash between the quotes
    // belongs to the value instead of starting the comment.
    EXPECT_EQ(f.image->ObjectName(), "It's M31 / Andromeda");
    EXPECT_DOUBLE_EQ(f.image->WCS().CDelt1, -0.0002);
    EXPECT_DOUBLE_EQ(f.image->WCS().FocalLen, 1200.0);
    EXPECT_DOUBLE_EQ(f.image->Exposure(), 30.0);
    // The record is dereferenced two lines below, so a missing card has to stop the test here.
    ASSERT_NE(h.GetHeaderRecordByKeyword("FOCALRAT"), nullptr);
    double ratio = 0;
    EXPECT_TRUE(h.GetHeaderRecordByKeyword("FOCALRAT")->GetKWValueFloat(ratio));
    EXPECT_DOUBLE_EQ(ratio, 8.0);
    std::int32_t i = 0;
    EXPECT_TRUE(h.GetHeaderRecordByKeyword("PEDESTAL")->GetKWValueInteger(i));
    EXPECT_EQ(i, -100);
    EXPECT_TRUE(h.GetHeaderRecordByKeyword("DATAMAX")->GetKWValueInteger(i));
    EXPECT_EQ(i, 65535);
    bool flag = false;
    EXPECT_TRUE(h.GetHeaderRecordByKeyword("MYFLAG")->GetKWValueBoolean(flag));
    EXPECT_TRUE(flag);
    std::string text;
    EXPECT_TRUE(h.GetHeaderRecordByKeyword("MYTEXT")->GetKWValueString(text));
    EXPECT_EQ(text, "a/b 'quoted' text");
    // Only the first slash after the value separates the comment; a further slash stays part of
    // its text.
    EXPECT_EQ(h.GetHeaderRecordByKeyword("OBSERVER")->Comment, "name / affiliation");
    int comments = 0, history = 0;
    for (const auto& r : h.HeaderList()) {
        // COMMENT and HISTORY cards have no value and so no comment field: a slash or an equals
        // sign in them must stay in Data. Finding the text there shows that the card was not
        // split.
        if (r->Keyword == "COMMENT" && r->Data.find(" / slash") != std::string::npos) ++comments;
        if (r->Keyword == "HISTORY" && r->Data.find(": a/b = c") != std::string::npos) ++history;
    }
    EXPECT_EQ(comments, 60);
    EXPECT_EQ(history, 50);
    // The 60 comments and 50 history cards alone fill 8800 bytes at 80 bytes a card, so the header
    // spans several blocks, and its size must be a whole number of them.
    EXPECT_GT(f.image->HeaderSize(), 2880);
    EXPECT_EQ(f.image->HeaderSize() % 2880, 0);
    // The qualifier is needed: the Expected of this namespace, which takes a depth and a pixel
    // value, hides the one in vxl::testing that looks up a reference value.
    EXPECT_NEAR(f.image->ImageDateTime(), testing::Expected("header_cards.fits", "date"), 2e-8);
}

TEST(FitsReader, ObservationDatesAgreeWithAstropy)
{
    for (const char* file : {"date_frac.fits", "date_only.fits", "date_datetime.fits", "date_date_ut.fits", "date_z.fits"}) {
        ImageFixture f;
        f.image->SetFileName(FitsFixture(file));
        ASSERT_TRUE(f.image->ImageLoaded()) << file;
        EXPECT_NEAR(f.image->ImageDateTime(), testing::Expected(file, "date"), 2e-8) << file;  // 2 ms
        // The static reader takes the date without loading the image and must reach the same
        // result as the full load above, for each way of writing the date.
        EXPECT_NEAR(TCCDImage::GetImageDateTimeNoLoad(FitsFixture(file)), testing::Expected(file, "date"), 2e-8) << file;
    }
}

// A 16-bit 4 x 3 image with the given extra cards and pixel bytes.
std::string Small16(const std::vector<std::string>& extra, const std::string& pixels = std::string(24, '\0'))
{
    // The five cards that describe the image come first and the extra ones follow in the order
    // given, which ObjectPlaces relies on. The default pixels are 4 * 3 * 2 = 24 zero bytes.
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                    4",
                                      "NAXIS2  =                    3"};
    cards.insert(cards.end(), extra.begin(), extra.end());
    return FitsBytes(cards, pixels);
}

// BITPIX as read: positive depths up to 8 read as 8-bit, 9 to 15 as
// 16-bit; the saturation level follows the depth, whether or not its
// pixels can be read.
TEST(FitsReader, DepthsAndTheirSaturationLevel)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int bitpix;
        int depth;
        double saturation;
        double pixel;  // of the bytes 05 06 07 ..., or NaN when not loaded
    };
    // A row with this value checks depth and saturation only: nothing is asserted about whether
    // its pixels load.
    const double none = std::nan("");
    // Whole-number depths saturate one below their largest value: 255 gives 254 and 65535 gives
    // 65534. At 64 bits the result, near 2 to the power 63, is rounded to that power because a
    // double cannot hold it exactly. Depths 0 and -16 get the 16-bit level. Pixels are big-endian:
    // 05 06 is 5 * 256 + 6 = 1286, and 05 06 07 08 is 84281096.
    const Case cases[] = {
        {1, 8, 254, 5},          {7, 8, 254, 5},           {8, 8, 254, 5},
        {9, 16, 65534, 1286},    {15, 16, 65534, 1286},    {16, 16, 65534, 1286},
        {17, 17, 2147483646, none}, {32, 32, 2147483646, 84281096},
        {64, 64, 9223372036854775808.0, none},
        {-32, -32, 1.7e308, none}, {-64, -64, inf, none},
        {0, 0, 65534, none},     {-16, -16, 65534, none},
    };
    const std::string data = "\x05\x06\x07\x08\x09\x0a\x0b\x0c";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitpix);
        // Room for one card of 80 characters and the terminator. The number is right-aligned to
        // end in column 30, as the fixed format of FITS asks.
        char bitpix[81];
        std::snprintf(bitpix, sizeof bitpix, "BITPIX  = %20d", c.bitpix);
        ImageFixture f;
        f.image->FileBuffer() = FitsBytes({"SIMPLE  =                    T", bitpix, "NAXIS   =                    2",
                                           "NAXIS1  =                    1", "NAXIS2  =                    1"},
                                          data);
        // The result is kept instead of asserted, because depth and saturation must be right even
        // when the load fails.
        const bool loaded = f.image->LoadImage();
        EXPECT_EQ(f.image->BitsPerPixel(), c.depth);
        EXPECT_EQ(f.image->GetMaxSaturation(), c.saturation);
        // NaN never equals anything, itself included, so the marker can only be recognised with
        // isnan.
        if (!std::isnan(c.pixel)) {
            ASSERT_TRUE(loaded) << f.image->LastError();
            EXPECT_EQ(f.image->GetImageBufferValue(0, 0), c.pixel);
        }
    }
}

// A changed image asked to load another file: Cancel keeps everything, No
// loads without saving, Yes saves the changed image under its own name
// first.
TEST(FitsReader, ChangedImageAsksToSaveFirst)
{
    struct Case {
        ui::TModalResult answer;
        bool loadsOther;
        bool savedFirst;
    };
    for (const Case& c : {Case{ui::mrCancel, false, false}, Case{ui::mrNo, true, false}, Case{ui::mrYes, true, true}}) {
        SCOPED_TRACE(c.answer);
        TempFolder tmp;
        // Each source of the first pixel has its own value: 0x0101 = 257 in the first file, 0x0202
        // = 514 in the other and 99 for the edit. The value read later thus tells which state
        // survived.
        const std::string first = tmp.Write("first.fits", Small16({}, std::string(24, '\x01')));
        const std::string other = tmp.Write("other.fits", Small16({}, std::string(24, '\x02')));
        ImageFixture f;
        f.image->SetFileName(first);
        ASSERT_TRUE(f.image->ImageLoaded());
        f.image->SetImageBufferValue(0, 0, 99);
        f.image->SetChanged(true);
        f.image->SetPromptSave(true);
        std::vector<ui::TMessageRequest> asked;
        // Answers the message box in place of a user and records what was asked. It refers to
        // asked and c, so both must outlive it.
        ui::TScopedMessageDlgHandler answer([&](const ui::TMessageRequest& r) -> ui::TMessageReply {
            asked.push_back(r);
            return c.answer;
        });
        f.image->SetFileName(other);
        // At least one question, not exactly one: the test leaves room for further ones, which the
        // handler answers the same way.
        ASSERT_GE(asked.size(), 1u);
        EXPECT_EQ(asked[0].Msg, "Image changed. Save Now?");
        EXPECT_EQ(asked[0].Buttons, (ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbYes, ui::TMsgDlgBtn::mbNo, ui::TMsgDlgBtn::mbCancel}));
        EXPECT_EQ(asked[0].DefaultButton, ui::TMsgDlgBtn::mbYes);
        // After Cancel the name must go back to, or stay at, the first file; otherwise a later
        // save would put the edited pixels under the other file's name.
        EXPECT_EQ(f.image->FileName(), c.loadsOther ? other : first);
        EXPECT_EQ(f.image->GetImageBufferValue(0, 0), c.loadsOther ? 0x0202 : 99);
        // A second image reads the first file from disk, which shows what was really saved: 99
        // after Yes, and the original 257 after No or Cancel.
        ImageFixture reread;
        reread.image->SetFileName(first);
        ASSERT_TRUE(reread.image->ImageLoaded());
        EXPECT_EQ(reread.image->GetImageBufferValue(0, 0), c.savedFirst ? 99 : 0x0101);
    }
}

TEST(FitsReader, MidExposureTimes)
{
    TempFolder tmp;
    // Dates are counted in days, so 0.125 is three hours and stands for 03:00.
    const double at0300 = rtl::EncodeDate(2020, 1, 15) + 0.125;
    struct Case {
        std::vector<std::string> cards;
        TExposureTime when;
        double expected;
    };
    const std::vector<std::string> dateTime = {"DATE    = '2020-01-15'", "TIME-OBS= '03:00:00'", "EXPOSURE=                  120"};
    const std::vector<std::string> iso = {"DATE-OBS= '2020-01-15T03:00:00'", "EXPTIME =                  120"};
    // The header's time is taken as the start, middle or end of the exposure, and the result is
    // the middle. With 120 seconds, 03:00:00 as the start gives 03:01:00, as the middle stays, and
    // as the end gives 02:59:00. A date that cannot be read, or a time without a date, gives -1.
    for (const Case& c : {Case{dateTime, TExposureTime::etStart, at0300 + 60 / 86400.0},
                          Case{iso, TExposureTime::etStart, at0300 + 60 / 86400.0},
                          Case{iso, TExposureTime::etMid, at0300}, Case{iso, TExposureTime::etEnd, at0300 - 60 / 86400.0},
                          Case{{"DATE-OBS= 'soon'", "TIME-OBS= '03:00:00'"}, TExposureTime::etStart, -1},
                          Case{{"TIME-OBS= '03:00:00'"}, TExposureTime::etStart, -1}}) {
        ImageFixture f;
        f.image->SetExposureTime(c.when);
        const std::string path = tmp.Write("d.fits", Small16(c.cards));
        f.image->SetFileName(path);
        ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
        // The tolerance is about 0.09 milliseconds, far below the 60 seconds by which the cases
        // differ.
        EXPECT_NEAR(f.image->ImageDateTime(), c.expected, 1e-9) << c.cards.front();
    }
}

TEST(FitsReader, StoredValuesOfTheSystemsOwnRules)
{
    TempFolder tmp;
    struct Case {
        int bits;
        std::string extra;
        std::string bytes;
        double expected;
    };
    // Without an offset, or with BZERO 0, 16-bit values are read as unsigned: FF FF is 65535. With
    // 32768 they are signed first: -1 + 32768 = 32767. 32-bit values are signed, and the cut at 0
    // comes after the offset, so -2 gives 0 but -2 + 100 gives 98. At 8 bits the offset is ignored
    // and C8 stays 200.
    for (const Case& c : {Case{16, "BZERO   =                    0", "\xFF\xFF", 65535},
                          Case{16, "BZERO   =                32768", "\xFF\xFF", 32767},
                          Case{16, "BZERO   =                    0", std::string("\x80\x00", 2), 32768},
                          Case{16, "", "\x80\x01", 32769},
                          Case{32, "BZERO   =                    0", "\xFF\xFF\xFF\xFE", 0},
                          Case{32, "BZERO   =                  100", "\xFF\xFF\xFF\xFE", 98},
                          Case{8, "BZERO   =                32768", "\xC8", 200}}) {
        // The spaces bring the depth's last digit to column 30, whether it has one digit or two.
        std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  = " + std::string(20 - std::to_string(c.bits).size(), ' ') + std::to_string(c.bits),
                                          "NAXIS   =                    2", "NAXIS1  =                    1",
                                          "NAXIS2  =                    1"};
        // An empty text leaves the BZERO card out altogether, which is a different case from a
        // card that holds 0.
        if (!c.extra.empty()) cards.push_back(c.extra);
        ImageFixture f;
        f.image->SetFileName(tmp.Write("v.fits", FitsBytes(cards, c.bytes)));
        ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
        EXPECT_EQ(f.image->GetImageBufferValue(0, 0), c.expected) << c.bits << " " << c.extra;
    }
}

TEST(FitsReader, ObjectPlaces)
{
    TempFolder tmp;
    ImageFixture f;
    f.image->SetFileName(tmp.Write("p.fits", Small16({"OBJCTRA = '12 30 00'", "OBJCTDEC= '+41 16 09'"})));
    ASSERT_TRUE(f.image->ImageLoaded());
    // Right ascension is given in hours and kept in degrees, at 15 degrees an hour: 12.5 * 15 =
    // 187.5.
    EXPECT_DOUBLE_EQ(f.image->ImageRA(), 187.5);
    EXPECT_NEAR(f.image->ImageDC(), 41 + 16 / 60.0 + 9 / 3600.0, 1e-9);
    ImageFixture g;
    g.image->SetFileName(tmp.Write("q.fits", Small16({"OBJCTDEC= '+41 16 09'", "OBJCTRA = '12 30 00'"})));
    // The order of the cards counts: a declination met before any right ascension is not taken and
    // stays at -99, while the right ascension after it is still read.
    EXPECT_EQ(g.image->ImageDC(), -99);
    EXPECT_DOUBLE_EQ(g.image->ImageRA(), 187.5);
}

// Cards whose values are no place on the sky give no position (RA -1, Dec
// -99), as cards that cannot be read; the other card of the pair is kept.
TEST(FitsReader, CardsThatAreNoPlaceOnTheSkyGiveNoPosition)
{
    struct Case {
        const char* what;
        std::vector<std::string> cards;
        double ra, dc;
    };
    const double dc = 41 + 16 / 60.0 + 9 / 3600.0;
    // A bad right ascension also costs the declination, so those rows expect -99 although their
    // Dec card is good; a bad declination leaves the right ascension in place. Twenty-five hours
    // would be 375 degrees, 1e308 hours overflow when multiplied by 15, and the smallest int has
    // no positive counterpart in 32 bits.
    const Case cases[] = {
        {"hours that overflow", {"OBJCTRA = '1e308 00 00'", "OBJCTDEC= '+41 16 09'"}, -1, -99},
        {"a day and an hour", {"OBJCTRA = '25 00 00'", "OBJCTDEC= '+41 16 09'"}, -1, -99},
        {"negative hours", {"OBJCTRA = '-01 00 00'", "OBJCTDEC= '+41 16 09'"}, -1, -99},
        {"smallest int degrees", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '-2147483648 00 00'"}, 187.5, -99},
        {"decimal RA beyond the circle", {"RA      =                400.0", "OBJCTDEC= '+41 16 09'"}, -1, -99},
        {"negative decimal RA", {"RA      =                 -5.0", "OBJCTDEC= '+41 16 09'"}, -1, -99},
        {"decimal Dec beyond the pole", {"OBJCTRA = '12 30 00'", "DEC     =                 95.0"}, 187.5, -99},
        {"decimal places on the sky", {"RA      =                187.5", "DEC     =                -41.5"}, 187.5, -41.5},
        {"sexagesimal places on the sky", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '+41 16 09'"}, 187.5, dc},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFixture f;
        f.image->SetFileName(tmp.Write("p.fits", Small16(c.cards)));
        ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
        // The match can be exact because 187.5 and -1 have exact binary forms; the declination has
        // thirds in it and needs a tolerance.
        EXPECT_EQ(f.image->ImageRA(), c.ra);
        EXPECT_EQ(f.image->ObjectRA(), c.ra);
        EXPECT_NEAR(f.image->ImageDC(), c.dc, 1e-9);
        EXPECT_NEAR(f.image->ObjectDC(), c.dc, 1e-9);
    }
}

TEST(FitsReader, EndIsTheEndCardOnly)
{
    // An ENDTIME card in the first block does not end the header: the data
    // start after the real END in the second block.
    TempFolder tmp;
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                    2",
                                      "NAXIS2  =                    1", "ENDTIME = '12:00:00'"};
    // Six cards, 40 fillers and END make 47, more than the 36 that fit in a block, so END falls in
    // the second. The fillers also hold the word END away from the start of the card, where it
    // must not count.
    for (int i = 0; i < 40; ++i) cards.push_back("COMMENT filler END");
    ImageFixture f;
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    f.image->SetFileName(tmp.Write("e.fits", FitsBytes(cards, std::string("\x00\x07\x01\x00", 4))));
    ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
    // Two blocks of 2880 bytes. Had the header ended at ENDTIME, the size would be 2880 and the
    // pixels below would be read from header text.
    EXPECT_EQ(f.image->HeaderSize(), 5760);
    EXPECT_EQ(f.image->GetImageBufferValue(0, 0), 7);
    EXPECT_EQ(f.image->GetImageBufferValue(0, 1), 256);
    EXPECT_NE(f.image->HeaderData().GetHeaderRecordByKeyword("ENDTIME"), nullptr);
}

TEST(FitsReader, HostileFilesFailWithTheirMessage)
{
    TempFolder tmp;
    const std::string simple = "SIMPLE  =                    T";
    const std::string b16 = "BITPIX  =                   16", naxis = "NAXIS   =                    2";
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
        // True where the header can be read but the pixels cannot be converted, through a bad
        // depth or a wrong size: loading from a file then also shows the conversion message.
        bool convertBox;
    };
    // One full block without END, then 40 blanks, which is half a card: the search for END must
    // stop at the end of the data and not read a whole card there.
    std::string partial = FitsBytes({simple, b16, naxis, "NAXIS1  =                    1"}, "", true).substr(0, 2880);
    partial += std::string(40, ' ');
    // Most headers are complete but for the one thing tested, so that no earlier check catches
    // them. The rows without NAXIS1 or BITPIX carry a BZERO card to reach the five items required,
    // as END is not counted. 1073741824 * 4 * 4 bytes is 2 to the power 34, which is 0 in 32-bit
    // arithmetic, so the size has to be worked out in a wider type. "Short data" holds 2880 bytes
    // because its 100 are padded to a block.
    const std::vector<Case> cases = {
        {"empty", "", "The file is empty: a FITS file begins with a header block of 2880 bytes", false},
        {"1000 bytes", std::string(1000, 'x'), "The file is too short for FITS: 1000 bytes, less than the header block of 2880 bytes a FITS file begins with", false},
        {"short", std::string(2879, ' '), "The file is too short for FITS: 2879 bytes, less than the header block of 2880 bytes a FITS file begins with", false},
        {"no simple", FitsBytes({"BITPIX  =                   16"}, ""), "The first header block does not include \"SIMPLE\"\rIt is not a standard FITS file.", false},
        {"no end", FitsBytes({simple, b16, naxis}, std::string(5000, 'x'), true), "The FITS header is corrupt (no END found)", false},
        {"partial card", partial, "The FITS header is corrupt (no END found)", false},
        {"few cards", FitsBytes({simple, b16, naxis}, "ab"), "FITS Header has less than 5 items", false},
        {"simple F", FitsBytes({"SIMPLE  =                    F", b16, naxis, "NAXIS1  = 1", "NAXIS2  = 1"}, "ab"), "Unknown image format", false},
        {"naxis 3", FitsBytes({simple, b16, "NAXIS   =                    3", "NAXIS1  = 1", "NAXIS2  = 1", "NAXIS3  = 1"}, "ab"), "NAXIS <> 2 (2-D Data Array)", false},
        {"no naxis1", FitsBytes({simple, b16, naxis, "NAXIS2  = 1", "BZERO   = 0"}, "ab"), "Cannot read NAXIS1", false},
        {"naxis1 0", FitsBytes({simple, b16, naxis, "NAXIS1  = 0", "NAXIS2  = 1"}, "ab"), "Cannot read NAXIS1", false},
        {"bad bzero", FitsBytes({simple, b16, naxis, "NAXIS1  = 1", "NAXIS2  = 1", "BZERO   = 'x'"}, "ab"), "Cannot read BZERO", false},
        {"bitpix 64", FitsBytes({simple, "BITPIX  =                   64", naxis, "NAXIS1  = 1", "NAXIS2  = 1"}, "abcdefgh"), "Invalid BitsPerPixel", true},
        {"short data", FitsBytes({simple, b16, naxis, "NAXIS1  = 100", "NAXIS2  = 100"}, std::string(100, 'x')), "The file is cut short: its image of 100 x 100 pixels of 2 bytes needs 20000 bytes of data, the file holds 2880 after its header", true},
        {"beyond 32 bits", FitsBytes({simple, b16, naxis, "NAXIS1  = 65536", "NAXIS2  = 65536"}, "ab"), "The image is too large for memory: 65536 x 65536 pixels of 2 bytes need 8192 MB, more than the 2047 MB an image can hold", true},
        {"wraps to 0", FitsBytes({simple, "BITPIX  = 32", naxis, "NAXIS1  = 1073741824", "NAXIS2  = 4"}, "ab"), "The image is too large for memory: 1073741824 x 4 pixels of 4 bytes need 16384 MB, more than the 2047 MB an image can hold", true},
        {"one byte deep", FitsBytes({simple, "BITPIX  = 8", naxis, "NAXIS1  = 3000", "NAXIS2  = 1"}, "ab"), "The file is cut short: its image of 3000 x 1 pixels of 1 byte needs 3000 bytes of data, the file holds 2880 after its header", true},
        {"no bitpix", FitsBytes({simple, naxis, "NAXIS1  = 1", "NAXIS2  = 1", "BZERO   = 0"}, "ab"), "Invalid BitsPerPixel", true},
        {"header without end", FitsBytes({simple, b16, naxis}, std::string(10001 * 2880, ' '), true), "The FITS header is corrupt (no END found)", false},
    };
    for (const Case& c : cases) {
        ImageFixture f;
        f.image->SetFileName(tmp.Write("h.fits", c.bytes));
        EXPECT_FALSE(f.image->ImageLoaded()) << c.name;
        EXPECT_EQ(f.image->LastError(), c.error) << c.name;
        // Exactly one message where one is expected: a second would mean that the same failure was
        // reported twice.
        EXPECT_EQ(std::count(f.messages.begin(), f.messages.end(), "Error converting to Intel Endian"), c.convertBox ? 1 : 0)
            << c.name;
        // The same bytes from memory.
        ImageFixture g;
        // Loading from memory bypasses opening the file but must end in the same error text, so
        // both ways share the same rules for what is acceptable.
        g.image->FileBuffer() = c.bytes;
        EXPECT_FALSE(g.image->LoadImage()) << c.name;
        EXPECT_EQ(g.image->LastError(), c.error) << c.name;
    }
}

TEST(FitsReader, ManyHistoryCardsAndAPaddedBuffer)
{
    TempFolder tmp;
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                  100",
                                      "NAXIS2  =                  100", "BZERO   =                32768"};
    // Repeated HISTORY cards must all be kept, in order, unlike repeated keywords that carry a
    // value.
    for (int i = 0; i < 43000; ++i) cards.push_back("HISTORY step " + std::to_string(i) + " / done");
    cards.push_back("OBJECT  = 'last'");
    std::string pixels(20000, '\0');
    // The first pixel is 0x8005, which is -32763 as a signed number and 5 after the offset of
    // 32768. The second is stored as 0 and so reads as 32768.
    pixels[0] = '\x80';
    pixels[1] = '\x05';
    ImageFixture f;
    f.image->SetFileName(tmp.Write("h.fits", FitsBytes(cards, pixels)));
    ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
    // Six cards, 43000 history cards and OBJECT; END is not among the records. Step 42999 is
    // therefore at index 6 + 42999 = 43005.
    EXPECT_EQ(f.image->HeaderData().Count(), 43007);
    EXPECT_EQ(f.image->HeaderData().GetHeaderRecordByIndex(43005)->Data, "step 42999 / done");
    EXPECT_EQ(f.image->ObjectName(), "last");
    // The 20000 bytes of pixels are filled up to seven blocks, 7 * 2880 = 20160.
    EXPECT_EQ(f.image->ImageSize(), 20160u);
    EXPECT_EQ(f.image->GetImageBufferValue(0, 0), 5);
    EXPECT_EQ(f.image->GetImageBufferValue(0, 1), 32768);
}

TEST(FitsReader, ManyDistinctKeywordsLoadInLinearTime)
{
    TempFolder tmp;
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                    1",
                                      "NAXIS2  =                    1"};
    char card[32];
    for (int i = 0; i < 100000; ++i) {
        // Seven digits after the K give exactly the eight characters a FITS keyword may have, so
        // each of the 100000 names is distinct.
        std::snprintf(card, sizeof card, "K%07d= %d", i, i);
        cards.push_back(card);
    }
    // Repeats one keyword from near the start, so that the reader has to find the earlier record
    // among all the others.
    cards.push_back("K0000007= 'again'");
    const std::string path = tmp.Write("h.fits", FitsBytes(cards, "ab"));
    // The clock starts after the file has been built and written, so only the load is measured.
    const auto begin = std::chrono::steady_clock::now();
    ImageFixture f;
    f.image->SetFileName(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(f.image->ImageLoaded()) << f.image->LastError();
    // 100006 cards give 100005 records: the repeated keyword replaces its earlier record instead
    // of adding to it, and the new one stands last, at index 100004.
    EXPECT_EQ(f.image->HeaderData().Count(), 100005);
    EXPECT_EQ(f.image->HeaderData().GetHeaderRecordByIndex(100004)->Data, "again");
    // Searching the list for every card took minutes here.
    EXPECT_LT(seconds, 30);
}

TEST(FitsReader, AnImageHoldsOnlyWhatItsOwnFileGives)
{
    TempFolder tmp;
    // Sets everything the later files leave out: offset, object name, right ascension and date.
    // Any of these seen after a later load would be left over from this one.
    const std::vector<std::string> first = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                            "NAXIS   =                    2", "NAXIS1  =                    1",
                                            "NAXIS2  =                    1", "BZERO   =                32768",
                                            "OBJECT  = 'M 13'",                "RA      = '250.42'",
                                            "DATE-OBS= '2021-05-06T01:02:03'"};
    // The explicit length keeps the leading zero byte. The stored value is 5, which reads as 32773
    // with the offset and as 5 without it.
    const std::string pixel("\x00\x05", 2);
    // Without BZERO the stored value is the value; without BITPIX there is
    // no depth.
    const std::string plain = FitsBytes({"SIMPLE  =                    T", "BITPIX  =                   16",
                                         "NAXIS   =                    2", "NAXIS1  =                    1",
                                         "NAXIS2  =                    1"},
                                        pixel);
    // The BZERO card brings the header to five items; with four it would already be refused for
    // that, and the missing depth would go untested.
    const std::string noDepth = FitsBytes({"SIMPLE  =                    T", "NAXIS   =                    2",
                                           "NAXIS1  =                    1", "NAXIS2  =                    1",
                                           "BZERO   =                    0"},
                                          pixel);

    ImageFixture named;
    named.image->SetFileName(tmp.Write("first.fits", FitsBytes(first, pixel)));
    ASSERT_TRUE(named.image->ImageLoaded());
    EXPECT_EQ(named.image->GetImageBufferValue(0, 0), 32773);
    // The same object had a depth of 16 a moment ago. If that were kept, this file would load, so
    // the failure shows that the depth is cleared.
    named.image->SetFileName(tmp.Write("nodepth.fits", noDepth));
    EXPECT_FALSE(named.image->ImageLoaded());
    EXPECT_EQ(named.image->LastError(), "Invalid BitsPerPixel");

    ImageFixture inMemory;
    inMemory.image->FileBuffer() = FitsBytes(first, pixel);
    ASSERT_TRUE(inMemory.image->LoadImage());
    // The first round follows a file with an offset, the second a file without one, so neither a
    // leftover offset nor repeated loading may change the value.
    for (const std::string& bytes : {plain, plain}) {
        inMemory.image->FileBuffer() = bytes;
        ASSERT_TRUE(inMemory.image->LoadImage()) << inMemory.image->LastError();
        EXPECT_EQ(inMemory.image->GetImageBufferValue(0, 0), 5);
        EXPECT_EQ(inMemory.image->HeaderData().Count(), 5);
        // Values without a card go back to their defaults: an empty name and -1 for date and right
        // ascension.
        EXPECT_EQ(inMemory.image->ObjectName(), "");
        EXPECT_EQ(inMemory.image->ImageDateTime(), -1);
        EXPECT_EQ(inMemory.image->ImageRA(), -1);
    }
    inMemory.image->FileBuffer() = noDepth;
    EXPECT_FALSE(inMemory.image->LoadImage());
    EXPECT_EQ(inMemory.image->LastError(), "Invalid BitsPerPixel");
    // A buffer far shorter than a header block, after an earlier success, must leave the object
    // without a loaded image.
    inMemory.image->FileBuffer() = "SIMPLE";
    EXPECT_FALSE(inMemory.image->LoadImage());
    EXPECT_FALSE(inMemory.image->ImageLoaded());

    ImageFixture fresh;
    fresh.image->FileBuffer() = plain;
    ASSERT_TRUE(fresh.image->LoadImage());
    // A new object gives the same 5 as the reused one above, so the value depends on the file
    // alone.
    EXPECT_EQ(fresh.image->GetImageBufferValue(0, 0), 5);
}

TEST(FitsReader, MissingFilesAndDatesWithoutLoading)
{
    TempFolder tmp;
    ImageFixture f;
    f.image->SetPromptOnError(true);
    f.image->SetFileName(tmp.Path("none.fits"));
    EXPECT_FALSE(f.image->ImageLoaded());
    // The count is asserted before the first entry is used, and it also shows that one failure
    // brings up one message.
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "File does not exist");
    EXPECT_EQ(f.image->LastError(), "File does not exist");
    EXPECT_EQ(TCCDImage::GetImageDateTimeNoLoad(tmp.Path("none.fits")), -1);
    EXPECT_EQ(f.image->GetImageDateTime(tmp.Path("none.fits")), -1);

    // A DATE-OBS card in the ninth block is not seen without loading.
    std::vector<std::string> cards = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                      "NAXIS   =                    2", "NAXIS1  =                    1",
                                      "NAXIS2  =                    1", "DATE    = '2020-01-15'"};
    // Eight blocks of 36 cards. With the six cards before them, DATE-OBS is card 295, and the
    // first eight blocks end at card 288.
    for (int i = 0; i < 8 * 36; ++i) cards.push_back("COMMENT filler");
    cards.push_back("DATE-OBS= '2021-01-01T00:00:00'");
    const std::string path = tmp.Write("late.fits", FitsBytes(cards, "ab"));
    // The quick read stops before DATE-OBS and falls back on DATE, so it differs here from the
    // full load on the next line, which sees both cards and takes DATE-OBS.
    EXPECT_EQ(TCCDImage::GetImageDateTimeNoLoad(path), rtl::EncodeDate(2020, 1, 15));
    EXPECT_EQ(f.image->GetImageDateTime(path), rtl::EncodeDate(2021, 1, 1));

    // Only a card that starts with the keyword counts, and its comment is not
    // part of the date: the quick read agrees with the full load.
    struct Case {
        std::vector<std::string> cards;
        double expected;
    };
    const double jan15 = rtl::EncodeDate(2020, 1, 15);
    // Six o'clock is a quarter of a day, hence 0.25. The keyword inside a comment or inside
    // another card's string must be passed over, and when nothing else gives a date the result is
    // -1.
    for (const Case& c : {
             Case{{"DATE    = '2020-01-15' / night of observation", "TIME-OBS= '06:00:00' / start"}, jan15 + 0.25},
             Case{{"COMMENT   DATE-OBS= '1999-12-31T00:00:00'", "DATE    = '2020-01-15'"}, jan15},
             Case{{"OBSNOTE = 'DATE-OBS= 1999-12-31T00:00:00'", "DATE-OBS= '2020-01-15T06:00:00'"}, jan15 + 0.25},
             Case{{"COMMENT   DATE-OBS= '1999-12-31T00:00:00'"}, -1},
         }) {
        std::vector<std::string> all = {"SIMPLE  =                    T", "BITPIX  =                   16",
                                        "NAXIS   =                    2", "NAXIS1  =                    1",
                                        "NAXIS2  =                    1"};
        all.insert(all.end(), c.cards.begin(), c.cards.end());
        const std::string file = tmp.Write("cards.fits", FitsBytes(all, "ab"));
        EXPECT_NEAR(TCCDImage::GetImageDateTimeNoLoad(file), c.expected, 1e-9) << c.cards.front();
        EXPECT_NEAR(f.image->GetImageDateTime(file), c.expected, 1e-9) << c.cards.front();
    }
}

// Runs Read on this thread; when it has not returned after a while (a
// blocking open of a named pipe waits for a writer for ever), the pipe is
// opened for writing once so that it returns, and the result says so.
bool ReturnsWithoutWaitingOnThePipe(const std::string& pipe, const std::function<void()>& Read)
{
    // Guards done and unblocked, which the two threads share.
    std::mutex m;
    std::condition_variable cv;
    bool done = false, unblocked = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // The predicate form returns the value of done, so an early finish ends the watchdog and
        // only a full ten seconds without one goes on to the pipe.
        if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
        // The mutex must be free before the loop, which locks it again on this same thread; a
        // std::mutex cannot be locked twice by its owner. Read's thread also needs it to report
        // that it has finished.
        lock.unlock();
        // Succeeds only while a reader has the pipe open.
        while (true) {
            // With O_NONBLOCK, opening a pipe for writing fails at once when nobody is reading, so
            // the watchdog itself can never hang here. When a reader is waiting in its own open,
            // this call succeeds and lets that open return.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                std::lock_guard g(m);
                unblocked = true;
                return;
            }
            // Without a reader the delay may have another cause, so the attempt is repeated every
            // 100 milliseconds until Read is done.
            std::unique_lock again(m);
            if (cv.wait_for(again, std::chrono::milliseconds(100), [&] { return done; })) return;
        }
    });
    Read();
    {
        // done is set under the mutex so that the change cannot fall between the watchdog's check
        // of it and its going to sleep, which would lose the notification.
        std::lock_guard g(m);
        done = true;
    }
    cv.notify_all();
    // The thread uses this function's locals, so it must end before they do, and destroying a
    // thread not yet joined would end the program. After the join unblocked can be read without
    // the lock.
    watchdog.join();
    return !unblocked;
}

TEST(FitsReader, WhatIsNotARegularFileIsRefusedAtOnceWithItsCause)
{
    TempFolder tmp;
    const std::string pipe = tmp.Path("pipe.fits");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
    const std::string toNull = tmp.Path("null.fits"), toZero = tmp.Path("zero.fits");
    // Links to devices, so the kind reported has to be that of the target while the message names
    // the path that was asked for. An ordinary read of /dev/zero would never reach an end, and
    // /dev/null would look like an empty file.
    std::filesystem::create_symlink("/dev/null", toNull);
    std::filesystem::create_symlink("/dev/zero", toZero);
    tmp.MakeDir("folder.fits");
    struct Case {
        std::string path;
        std::string error;
    };
    const std::vector<Case> cases = {
        {pipe, "Cannot read \"" + pipe + "\": it is a named pipe (FIFO), not an image file"},
        {toNull, "Cannot read \"" + toNull + "\": it is a character device, not an image file"},
        {toZero, "Cannot read \"" + toZero + "\": it is a character device, not an image file"},
        {tmp.Path("folder.fits"), "Cannot read \"" + tmp.Path("folder.fits") + "\": it is a folder, not an image file"},
    };
    for (const Case& c : cases) {
        ImageFixture f;
        f.image->SetPromptOnError(true);
        // The watchdog is given the pipe in each case, but only the first case opens it; for the
        // others it merely waits for Read to finish.
        EXPECT_TRUE(ReturnsWithoutWaitingOnThePipe(pipe, [&] { f.image->SetFileName(c.path); })) << c.path;
        EXPECT_FALSE(f.image->ImageLoaded()) << c.path;
        EXPECT_EQ(f.image->LastError(), c.error);
        // Exactly one message, the same text as LastError, although the cause is found before any
        // of the file has been read.
        EXPECT_EQ(f.messages, std::vector<std::string>{c.error});

        // The readers that take one value of a file without its pixels.
        double date = 0, dateNoLoad = 0;
        // The starting values here and above differ from the results expected, so the checks below
        // can pass only if the calls really set them: the dates to -1, named to false and object
        // to empty.
        std::string object = "kept";
        bool named = true;
        EXPECT_TRUE(ReturnsWithoutWaitingOnThePipe(pipe, [&] { date = f.image->GetImageDateTime(c.path); })) << c.path;
        EXPECT_TRUE(ReturnsWithoutWaitingOnThePipe(pipe, [&] { dateNoLoad = TCCDImage::GetImageDateTimeNoLoad(c.path); }))
            << c.path;
        EXPECT_TRUE(ReturnsWithoutWaitingOnThePipe(pipe, [&] { named = TCCDImage::GetObjNumberNameNoLoad(c.path, object); }))
            << c.path;
        EXPECT_EQ(date, -1) << c.path;
        EXPECT_EQ(dateNoLoad, -1) << c.path;
        EXPECT_FALSE(named) << c.path;
        EXPECT_EQ(object, "") << c.path;
    }
}

TEST(FitsReader, AFileWithoutReadPermissionSaysSo)
{
    TempFolder tmp;
    const std::string path = tmp.Write("locked.fits", Small16({"OBJECT  = 'M 31'", "DATE-OBS= '2020-01-15T03:00:00'"}));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Takes effect after the file has been written and its mode cleared, and ends with the scope,
    // before tmp is destroyed, as locals go in reverse order.
    vxl::testing::WithoutFilePrivilege unprivileged;
    // Tries the open directly, because a process with the privilege to override file modes, such
    // as one run by root, can read a file of mode 0. The test would then fail for a reason that
    // has nothing to do with the reader.
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "this process reads files whatever their permissions (its privilege to do so cannot be "
                        "given up here), so no permission fault can be made";
    }
    ImageFixture f;
    f.image->SetPromptOnError(true);
    f.image->SetFileName(path);
    EXPECT_FALSE(f.image->ImageLoaded());
    // The tail is the system's own text for the error, so the user learns the cause and not just
    // that the file could not be read.
    const std::string error = "Cannot open \"" + path + "\": Permission denied";
    EXPECT_EQ(f.image->LastError(), error);
    EXPECT_EQ(f.messages, std::vector<std::string>{error});
    // The readers that skip the pixels have no way to give a cause, so they return the same values
    // as for a file without a date or an object name.
    EXPECT_EQ(TCCDImage::GetImageDateTimeNoLoad(path), -1);
    std::string object;
    EXPECT_FALSE(TCCDImage::GetObjNumberNameNoLoad(path, object));
}

}  // namespace
}  // namespace vxl
