// The image and the sky: object and pointing from the header, and a plate
// solution written back into the file, checked with fitsverify, wcslib and
// astropy as independent readers.
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "image_test_support.h"
#include "images/fits_format.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// A 16-bit image of cols x rows with the given cards, loaded from memory.
void LoadCards(TCCDImage& image, const std::vector<std::string>& cards, int cols = 4, int rows = 3)
{
    // FITS requires the structural cards first and in this order, so the caller's cards go after
    // them. With BZERO 32768 the signed 16-bit values in the data stand for unsigned pixels.
    std::vector<std::string> all = {"SIMPLE  = T", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = " + std::to_string(cols),
                                    "NAXIS2  = " + std::to_string(rows), "BZERO   = 32768"};
    all.insert(all.end(), cards.begin(), cards.end());
    std::string data(static_cast<std::size_t>(cols * rows * 2), '\0');
    // FITS data is big-endian, so the odd byte is the low one and pixel i holds i * 7 before BZERO
    // is added. The default 4 x 3 image ends at 77, which fits the byte.
    for (int i = 0; i < cols * rows; ++i) data[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>(i * 7);
    image.FileBuffer() = FitsBytes(all, data);
    // A failed ASSERT leaves only this helper; the calling test goes on with an image that has not
    // loaded.
    ASSERT_TRUE(image.LoadImage()) << image.LastError();
}

// The cases show how Res is built. Without a usable place it is -1 for no name, 0 for a text name
// and 1 for a number. With a place it is 2 for no name or a single character, 3 for a number and 4
// for a text name. RA -1 and DC -99 mean no place, and an invalid half discards both.
TEST(ImageSky, ObjectAndPointingOfTheHeader)
{
    struct Case {
        const char* what;
        std::vector<std::string> cards;
        bool ignoreObject;
        int res;
        const char* name;
        double ra, dc;
    };
    // OBJCTRA is in hours: 12 30 00 is 12.5 h, times 15 gives 187.5 degrees. Decimal RA and CRVAL1
    // are already degrees and must not be multiplied.
    const std::vector<Case> cases = {
        {"sexagesimal place, old-style number", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '+10 30 00'", "OBJECT  = 'a433'"}, false, 3, "433", 187.5, 10.5},
        {"parentheses go", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '+10 30 00'", "OBJECT  = '(433)'"}, false, 3, "433", 187.5, 10.5},
        {"number and name", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '+10 30 00'", "OBJECT  = '433 Eros'"}, false, 3, "433", 187.5, 10.5},
        {"six-digit number and name", {"OBJCTRA = '12 30 00'", "OBJCTDEC= '+10 30 00'", "OBJECT  = '123456 Foo'"}, false, 3, "123456", 187.5, 10.5},
        {"name as text", {"OBJCTRA = '01 00 00'", "OBJCTDEC= '-05 00 00'", "OBJECT  = 'M 31'"}, false, 4, "M 31", 15, -5},
        {"one character", {"OBJCTRA = '01 00 00'", "OBJCTDEC= '-05 00 00'", "OBJECT  = 'X'"}, false, 2, "X", 15, -5},
        {"decimal RA and DEC are degrees", {"RA      = 187.25", "DEC     = -30.5", "OBJECT  = 'NGC 4594'"}, false, 4, "NGC 4594", 187.25, -30.5},
        {"CRVAL is degrees", {"CRVAL1  = 10.684", "CRVAL2  = 41.269", "OBJECT  = 'M 31'"}, false, 4, "M 31", 10.684, 41.269},
        {"place without a name", {"CRVAL1  = 10.684", "CRVAL2  = 41.269"}, false, 2, "", 10.684, 41.269},
        {"ignored name with a place", {"CRVAL1  = 10.684", "CRVAL2  = 41.269", "OBJECT  = 'a433'"}, true, 2, "", 10.684, 41.269},
        {"RA that is no angle counts nothing", {"RA      = 'noon'", "DEC     = 10.0", "OBJECT  = 'M 31'"}, false, 0, "M 31", -1, -99},
        {"declination beyond the pole", {"CRVAL1  = 10.0", "CRVAL2  = 95.0", "OBJECT  = 'a12'"}, false, 1, "12", -1, -99},
        {"old-style number without a place", {"OBJECT  = 'a1234'"}, false, 1, "1234", -1, -99},
        {"name without a place", {"OBJECT  = 'Vesta'"}, false, 0, "Vesta", -1, -99},
        {"ignored name without a place", {"OBJECT  = 'a433'"}, true, -1, "", -1, -99},
        {"nothing", {"EXPTIME = 10"}, false, -1, "", -1, -99},
    };
    for (const Case& c : cases) {
        // Each case gets a new image, so no card or place of the case before can stand in for a
        // missing one.
        ImageFixture f;
        f.image->SetIgnoreOBJECTKW(c.ignoreObject);
        LoadCards(*f.image, c.cards);
        const TObjInfoRec r = f.image->GetHeaderObjInfo();
        EXPECT_EQ(r.Res, c.res) << c.what;
        EXPECT_EQ(r.Name, c.name) << c.what;
        EXPECT_NEAR(r.RA, c.ra, 1e-6) << c.what;
        EXPECT_NEAR(r.DC, c.dc, 1e-6) << c.what;
    }
}

// Without a loaded header the record must hold the same "nothing found" values as a header that
// lacks the cards.
TEST(ImageSky, NoCardsNoObject)
{
    ImageFixture f;
    const TObjInfoRec r = f.image->GetHeaderObjInfo();
    EXPECT_EQ(r.Res, -1);
    EXPECT_EQ(r.RA, -1);
    EXPECT_EQ(r.DC, -99);
}

// The name comes back in upper case, and text after the closing quote is kept, card comment
// included. The keyword must match as a whole, so OBJECTS does not count as OBJECT.
TEST(ImageSky, ObjectNameWithoutLoading)
{
    TempFolder tmp;
    struct Case {
        const char* card;
        bool found;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"OBJECT  = 'm 31'", true, "M 31"},
        {"OBJECT  = 'ceres' / target", true, "CERES / TARGET"},
        {"OBJECTS = 'm 31'", false, ""},
        {"EXPTIME = 10", false, ""},
    };
    for (const Case& c : cases) {
        const std::string path = tmp.Path("o.fits");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before it is read. Each case overwrites the same path.
        std::ofstream(path, std::ios::binary) << FitsBytes({"SIMPLE  = T", "BITPIX  = 8", "NAXIS   = 2", "NAXIS1  = 1", "NAXIS2  = 1", c.card}, "x");
        // The old text must be gone even when nothing is found, as callers could otherwise take it
        // for this file's object.
        std::string name = "stale";
        EXPECT_EQ(TCCDImage::GetObjNumberNameNoLoad(path, name), c.found) << c.card;
        EXPECT_EQ(name, c.name) << c.card;
    }
    std::string name = "stale";
    EXPECT_FALSE(TCCDImage::GetObjNumberNameNoLoad(tmp.Path("missing.fits"), name));
    EXPECT_EQ(name, "");
}

// An existing card is rewritten where it stands, so IMAGEDEC stays ahead of EXPOSURE. The values
// are written as sexagesimal text: 187.5 / 15 = 12.5 h gives 12:30:00.00, and -10.25 gives
// -10:15:00.0.
TEST(ImageSky, CentreCardsKeepTheirPlace)
{
    ImageFixture f;
    LoadCards(*f.image, {"IMAGEDEC= 'old'", "EXPOSURE= 10"});
    ASSERT_TRUE(f.image->SetHeaderRADec(187.5, -10.25));
    const TImageHeaderData& h = f.image->HeaderData();
    const std::int32_t dec = h.RecordIndex("IMAGEDEC");
    EXPECT_LT(dec, h.RecordIndex("EXPOSURE"));
    std::string v;
    h.GetHeaderRecordByIndex(dec)->GetKWValueString(v);
    EXPECT_EQ(v, "-10:15:00.0");
    EXPECT_EQ(h.GetHeaderRecordByIndex(dec)->Comment, "Dec of image center");
    h.GetHeaderRecordByKeyword("IMAGERA")->GetKWValueString(v);
    EXPECT_EQ(v, "12:30:00.00");
    // The call writes cards only; the image's own place keeps its "not set" value.
    EXPECT_EQ(f.image->ImageRA(), -1);
}

// A reference star of a plate solution.
TAstrometryStar Star(int i)
{
    TAstrometryStar s;
    s.Name1 = "GSC 1234";
    // The blanks around the number check that the star card joins trimmed names with a single
    // space.
    s.Name2 = " " + std::to_string(i) + " ";
    s.RA = 150.0 + i * 0.01;
    s.DC = 20.0 - i * 0.01;
    s.Mag = 9.5 + i * 0.1;
    s.X = 10 * i;
    s.Y = 5 * i;
    s.Use = i % 2 == 0;
    return s;
}

// Stars are numbered from 1, so Stars[0] is the one written as STAR001.
TAstrometryRecord Solution(int stars)
{
    TAstrometryRecord r;
    for (int i = 1; i <= stars; ++i) r.Stars.push_back(Star(i));
    r.Obs.MeasuredFL = 1234;
    return r;
}

// A solved field of 64 x 48 pixels whose header still holds an old
// matrix, PC cards and a distortion polynomial.
std::string WriteOldSolution(const TempFolder& tmp)
{
    const std::string path = tmp.Path("field.fits");
    std::string data(64 * 48 * 2, '\0');
    // The low byte of each pixel runs from 0 to 250 and starts over. As 251 is not a multiple or
    // divisor of the 64 columns, rows begin with different values, and data moved by a row or a
    // few bytes would show.
    for (std::size_t i = 0; i < data.size(); i += 2) data[i + 1] = static_cast<char>(i / 2 % 251);
    std::ofstream(path, std::ios::binary) << FitsBytes(
        {"SIMPLE  = T", "BITPIX  = 16", "NAXIS   = 2", "NAXIS1  = 64", "NAXIS2  = 48", "BZERO   = 32768",
         "OBJECT  = 'a433'", "CTYPE1  = 'RA---TAN-SIP'", "CTYPE2  = 'DEC--TAN-SIP'", "CRPIX1  = 10.0",
         "CRPIX2  = 12.0", "CRVAL1  = 149.0", "CRVAL2  = 21.0", "CD1_1   = 0.001", "CD1_2   = 0.0002",
         "CD2_1   = -0.0002", "CD2_2   = 0.001", "PC1_1   = 1.0", "PC2_2   = 1.0", "A_ORDER = 2", "A_0_2   = 1e-6",
         "B_ORDER = 2", "B_2_0   = 1e-6", "AP_ORDER= 2", "BP_ORDER= 2", "EXPOSURE= 30"},
        data);
    return path;
}

// wcslib's sky position of 0-based pixel (x, y) of a file's header.
struct WcsFile {
    // Owned by this object and freed in the destructor. The struct can still be copied by the
    // compiler's default, and a copy would free the same memory twice, so it is used as a local
    // only.
    wcsprm* w = nullptr;
    int count = 0;
    explicit WcsFile(const std::string& path)
    {
        std::vector<char> bytes = ReadAll(path);
        std::string header(bytes.begin(), bytes.end());
        const std::size_t end = header.find("END     ");
        int nreject = 0;
        // Cards are 80 bytes long. The offset of END divided by 80 is its index, and one more
        // makes the count include END itself.
        const int cards = static_cast<int>(end / 80 + 1);
        EXPECT_EQ(wcspih(header.data(), cards, WCSHDR_all, 0, &nreject, &count, &w), 0);
        EXPECT_GE(count, 1);
        // With no coordinate system found there is nothing to set up, and Sky() returns false for
        // the same reason.
        if (count >= 1) {
            EXPECT_EQ(wcsset(w), 0);
        }
    }
    ~WcsFile() { wcsvfree(&count, &w); }
    bool Sky(double x, double y, double& ra, double& dc) const
    {
        // FITS counts pixels from 1, while the callers count from 0.
        double pix[2] = {x + 1, y + 1}, img[2], phi, theta, world[2];
        int stat = 0;
        if (count < 1 || wcsp2s(w, 1, 2, pix, img, &phi, &theta, world, &stat) != 0) return false;
        ra = world[0];
        dc = world[1];
        return true;
    }
};

// The gap is in degrees and holds for small distances. The RA difference goes the short way round,
// so 359.9 and 0.1 are 0.2 apart, and is scaled by the cosine of the declination because meridians
// draw together towards the poles.
double SkyGap(double ra1, double dc1, double ra2, double dc2)
{
    double d = std::fabs(ra1 - ra2);
    d = std::min(d, 360 - d) * std::cos(dc1 * M_PI / 180);
    return std::hypot(d, dc1 - dc2);
}

// The file is rewritten in place and then read by several independent programs, since a sign or
// off-by-one error shared by the image's own writer and reader would cancel out in a plain round
// trip.
TEST(ImageSky, AstrometryRewritesTheFileForEveryReader)
{
    TempFolder tmp;
    const std::string path = WriteOldSolution(tmp);
    // An old modification time that must survive the rewrite.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(50));
    std::int64_t size0 = 0, mod0 = 0;
    ASSERT_TRUE(FileStamp(path, size0, mod0));

    ImageFixture f;
    f.image->SetFileName(path);
    ASSERT_TRUE(f.image->ImageLoaded() || f.image->Rows() == 48) << f.image->LastError();
    // The X scale is passed as negative, so RA grows towards the left as on a usual sky image. The
    // rotation is not zero, so swapped or mis-signed rotation terms would show.
    const double raC = 150.125, dcC = 20.25, scale = 2.5e-4, rot = 12.5;
    ASSERT_TRUE(f.image->SetAstrometryData(raC, dcC, -scale, scale, rot, Solution(12))) << f.image->LastError();

    std::int64_t size1 = 0, mod1 = 0;
    ASSERT_TRUE(FileStamp(path, size1, mod1));
    EXPECT_EQ(mod1, mod0);
    std::string report;
    EXPECT_TRUE(FitsVerifyClean(path, report)) << report;
    // Left in the header, the old matrix or polynomial would contradict the new scale and
    // rotation, and a reader applying them would place pixels elsewhere.
    for (const char* kw : {"CD1_1", "CD2_2", "PC1_1", "PC2_2", "A_ORDER", "A_0_2", "B_2_0", "AP_ORDER", "BP_ORDER"})
        EXPECT_EQ(CfitsioKey(path, kw), "") << kw;
    // The reference pixel is half the image size, 64 / 2 = 32 and 48 / 2 = 24, counted from 1.
    // Counted from 0 that is (31, 23), the point given to wcslib below.
    EXPECT_EQ(CfitsioKey(path, "CRPIX1"), "+3.200000E+001");
    EXPECT_EQ(CfitsioKey(path, "CRPIX2"), "+2.400000E+001");
    EXPECT_EQ(CfitsioKey(path, "CRVAL1"), "+1.501250000E+002");
    EXPECT_EQ(CfitsioKey(path, "CTYPE1"), "'RA---TAN'");
    EXPECT_EQ(CfitsioKey(path, "FOCALLEN"), "1234");
    EXPECT_EQ(CfitsioKey(path, "EQUINOX"), "2000.0");
    EXPECT_EQ(CfitsioKey(path, "EXPOSURE"), "30");
    // Star 2 has RA 150.02 degrees, which is 10 h and 4.8 s, and Dec 19.98 degrees, which is
    // 19:58:48. Magnitude 9.7 and position (20, 10) follow, and the closing Y marks a star that
    // was used, as even numbers are.
    std::string star = CfitsioKey(path, "STAR002");
    EXPECT_EQ(star, "'GSC 1234 2 10:00:04.80 +19:58:48.0  9.70   20   10 Y'");
    EXPECT_EQ(CfitsioKey(path, "STAR012").substr(0, 12), "'GSC 1234 12");

    // The data part is the file's, untouched.
    long rows = 0, cols = 0;
    const std::vector<double> pixels = CfitsioPixels(path, rows, cols);
    ASSERT_EQ(pixels.size(), 64u * 48u);
    // Readers add BZERO to the stored value, so pixel i reads 32768 plus its pattern byte.
    for (std::size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 32768 + static_cast<double>(i % 251)) << i;

    // The reference pixel is the centre for wcslib, and wcslib and the image's
    // own coordinates agree everywhere.
    TWCS& mine = f.image->WCS();
    ASSERT_TRUE(mine.IsValid());
    WcsFile lib(path);
    double ra = 0, dc = 0;
    ASSERT_TRUE(lib.Sky(31, 23, ra, dc));
    EXPECT_NEAR(ra, raC, 1e-9);
    EXPECT_NEAR(dc, dcC, 1e-9);
    std::string pixelsIn;
    std::vector<std::array<double, 2>> grid;
    // The grid reaches past the edges on all sides and lies off the pixel centres, so rounding to
    // whole pixels or clamping to the image would show. It has 29 rows of 35 points, 1015 in all.
    for (int y = -5; y < 53; y += 2)
        for (int x = -3; x < 67; x += 2) grid.push_back({x + 0.25, y + 0.5});
    ASSERT_GE(grid.size(), 1000u);
    for (const auto& g : grid) {
        // ToRADec() keeps its result in the object, so RA() and DC() have to be read before the
        // next call.
        ASSERT_TRUE(mine.ToRADec(g[0], g[1]));
        ASSERT_TRUE(lib.Sky(g[0], g[1], ra, dc));
        ASSERT_LT(SkyGap(mine.RA(), mine.DC(), ra, dc), 1e-9) << g[0] << "," << g[1];
        // The script gets positions counted from 1, in grid order, so that its n-th answer belongs
        // to grid[n]. The fractions .25 and .5 survive the six decimals of to_string exactly.
        pixelsIn += std::to_string(g[0] + 1) + " " + std::to_string(g[1] + 1) + "\n";
    }

    // astropy reads the same header alike.
    const std::string pixFile = tmp.Write("pixels.txt", pixelsIn);
    std::string out;
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + std::string(VXL_SOURCE_DIR) + "/tools/fits_astropy_wcs.py '" + path +
                             "' < '" + pixFile + "'",
                         out),
              0)
        << out;
    std::stringstream ss(out);
    std::size_t n = 0;
    while (ss >> ra >> dc) {
        // Stops before surplus output could index past the grid. The count after the loop catches
        // the opposite case, output that ends early or turns into text that is not a number.
        ASSERT_LT(n, grid.size());
        ASSERT_TRUE(mine.ToRADec(grid[n][0], grid[n][1]));
        ASSERT_LT(SkyGap(mine.RA(), mine.DC(), ra, dc), 1e-9) << n;
        ++n;
    }
    EXPECT_EQ(n, grid.size());

    // A fresh load finds the same system and the centre as the image's place.
    ImageFixture back;
    back.image->SetFileName(path);
    back.image->InitializeWCS();
    ASSERT_TRUE(back.image->WCS().IsValid());
    // The reference pixel is a whole number and survives its text form exactly. The centre is
    // compared with a tolerance because it is printed with a limited number of digits.
    EXPECT_EQ(back.image->WCS().CRPix1, mine.CRPix1);
    EXPECT_NEAR(back.image->ImageRA(), raC, 1e-9);
    EXPECT_NEAR(back.image->ImageDC(), dcC, 1e-9);
}

// Star cards are overwritten by number and the surplus is not removed. After 12 stars and then 5,
// STAR001 to STAR005 are from the second solution and STAR006 to STAR012 still from the first, so
// the cards alone do not tell how many stars the latest solution had.
TEST(ImageSky, ASecondSolutionReplacesTheFirstStarsAndKeepsTheRest)
{
    TempFolder tmp;
    const std::string path = WriteOldSolution(tmp);
    ImageFixture f;
    f.image->SetFileName(path);
    ASSERT_TRUE(f.image->SetAstrometryData(150, 20, -1e-3, 1e-3, 0, Solution(12)));
    TAstrometryRecord second = Solution(5);
    second.Stars[0].Name1 = "TYC 1-2-3";
    ASSERT_TRUE(f.image->SetAstrometryData(150.5, 20.5, -1e-3, 1e-3, 0, second)) << f.image->LastError();
    EXPECT_EQ(CfitsioKey(path, "STAR001").substr(0, 11), "'TYC 1-2-3 ");
    EXPECT_NE(CfitsioKey(path, "STAR006"), "");
    EXPECT_NE(CfitsioKey(path, "STAR012"), "");
    EXPECT_EQ(CfitsioKey(path, "STAR013"), "");
    EXPECT_EQ(CfitsioKey(path, "CRVAL1"), "+1.505000000E+002");
    std::string report;
    EXPECT_TRUE(FitsVerifyClean(path, report)) << report;
}

// The rewrite takes its pixels from the file, not from memory, so the edit below is lost. The
// calibration flags go with it, because they would describe pixels the image no longer holds.
TEST(ImageSky, RewriteWritesTheFileAsLoadedAndClearsTheCalibration)
{
    TempFolder tmp;
    const std::string path = WriteOldSolution(tmp);
    ImageFixture f;
    f.image->SetFileName(path);
    // Row 3, column 5 is pixel 3 * 64 + 5 = 197, the same index used on the CFITSIO pixels at the
    // end.
    const double before = f.image->GetImageBufferValue(3, 5);
    f.image->SetImageBufferValue(3, 5, before + 1000);
    f.image->SetProcessedBias(true);
    f.image->SetProcessedDark(true);
    f.image->SetProcessedFlat(true);
    ASSERT_TRUE(f.image->SetAstrometryData(150, 20, -1e-3, 1e-3, 0, Solution(1)));
    EXPECT_EQ(f.image->GetImageBufferValue(3, 5), before);
    EXPECT_FALSE(f.image->ProcessedBias());
    EXPECT_FALSE(f.image->ProcessedDark());
    EXPECT_FALSE(f.image->ProcessedFlat());
    long rows = 0, cols = 0;
    EXPECT_EQ(CfitsioPixels(path, rows, cols)[3 * 64 + 5], before);
}

// Two ways to fail: data that no longer matches what was loaded returns false with an error text,
// while a folder that cannot be written throws. Callers have to handle both.
TEST(ImageSky, AFailedRewriteLeavesTheFileAsItWas)
{
    TempFolder tmp;
    const std::string path = WriteOldSolution(tmp);
    ImageFixture f;
    f.image->SetFileName(path);
    // Another program changed the file: its data can no longer be trusted.
    {
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        // The 26 cards and END fit one 2880-byte header block, so this is the low byte of the
        // first pixel. It changes from 0 to 0x55 while the file keeps its size, so the size alone
        // cannot reveal the change.
        io.seekp(2880 + 1);
        io.put('\x55');
    }
    // The bytes to preserve are those after the other program's change, not the ones first loaded.
    const std::vector<char> changed = ReadAll(path);
    EXPECT_FALSE(f.image->SetAstrometryData(150, 20, -1e-3, 1e-3, 0, Solution(3)));
    EXPECT_NE(f.image->LastError(), "");
    EXPECT_EQ(ReadAll(path), changed);

    if (::geteuid() != 0) {
        // A folder that cannot be written (root writes anyway).
        ImageFixture g;
        // Loaded after the change, so this image agrees with the file and only the write can fail.
        g.image->SetFileName(path);
        // Read and execute still let the file be found and opened, but no entry in the folder can
        // be created, renamed or removed.
        std::filesystem::permissions(tmp.Dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_ANY_THROW(g.image->SetAstrometryData(150, 20, -1e-3, 1e-3, 0, Solution(3)));
        // The rights are restored so that the temporary folder can be deleted. The macro above
        // catches the exception, so this line is reached.
        std::filesystem::permissions(tmp.Dir(), std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadAll(path), changed);
    }
}

// A newly created image has no file behind it, so here the pixels must come from memory. The value
// set by hand has to survive the round trip through the output string, in contrast to the rewrite
// of a loaded file.
TEST(ImageSky, ResetWriteOfANewImageWritesItsPixels)
{
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(3, 4, 16));
    f.image->SetImageBufferValue(1, 2, 1234);
    std::string out;
    ASSERT_TRUE(f.image->WriteHeaderAndImage(out, true)) << f.image->LastError();
    ImageFixture back;
    back.image->FileBuffer() = out;
    ASSERT_TRUE(back.image->LoadImage());
    EXPECT_EQ(back.image->GetImageBufferValue(1, 2), 1234);
}

}  // namespace
}  // namespace vxl
