// Cropping keeps the pixels and the sky they show; the brightest-pixel
// searches and quadrant spots on images with planted maxima.
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <cmath>

#include "image_test_support.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// A 16-bit image whose pixel (r, c) holds r * 100 + c + 1.
void Numbered(TCCDImage& image, int rows, int cols, int bits = 16)
{
    ASSERT_TRUE(image.CreateEmptyFITS(rows, cols, bits));
    // With up to 100 columns each 16-bit value occurs once, so a shifted pixel shows at once. The
    // largest, 99 * 100 + 99 + 1 = 10000, fits a signed 16-bit pixel. The 8-bit pattern stays
    // below 200 to fit a byte.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) image.SetImageBufferValue(r, c, bits == 8 ? (r + c) % 200 : r * 100 + c + 1);
}

TEST(ImageGeometry, CropKeepsTheChosenPixels)
{
    struct Case {
        int row, col, rows, cols;
        bool ok;
    };
    // The accepted cases include the full image and the single last pixel. The refused ones
    // overhang by one row or column, start before or past the edge, or have no size; a crop is
    // never trimmed to fit.
    const std::vector<Case> cases = {
        {0, 0, 100, 100, true}, {10, 20, 10, 30, true}, {99, 99, 1, 1, true}, {1, 0, 100, 100, false},
        {0, 1, 100, 100, false}, {-1, 0, 5, 5, false},  {0, 0, 0, 5, false},  {0, 0, 5, 0, false},
        {100, 0, 1, 1, false},  {0, 100, 1, 1, false},
    };
    for (const Case& c : cases) {
        ImageFixture f;
        Numbered(*f.image, 100, 100);
        EXPECT_EQ(f.image->CropImage(c.row, c.col, c.rows, c.cols), c.ok) << c.row << "," << c.col;
        // A refused crop must leave the image whole, so the expected size falls back to 100 by 100
        // and the offset to 0. The same checks then serve both outcomes.
        const int rows = c.ok ? c.rows : 100, cols = c.ok ? c.cols : 100;
        const int r0 = c.ok ? c.row : 0, c0 = c.ok ? c.col : 0;
        ASSERT_EQ(f.image->Rows(), rows);
        ASSERT_EQ(f.image->Cols(), cols);
        if (c.ok) {
            // Two bytes per pixel: the 10 by 30 crop must report 600.
            EXPECT_EQ(f.image->ImageSize(), static_cast<std::uint32_t>(rows * cols * 2));
        }
        // Each pixel must hold the value of its old position. For the crop at row 10, column 20,
        // pixel (0, 0) must be 10 * 100 + 20 + 1 = 1021.
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k)
                ASSERT_EQ(f.image->GetImageBufferValue(r, k), (r + r0) * 100 + k + c0 + 1) << r << "," << k;
        // The header has to follow the crop: NAXIS1 is the number of columns, NAXIS2 the number of
        // rows.
        std::int32_t n1 = 0, n2 = 0;
        f.image->HeaderData().GetHeaderRecordByKeyword("NAXIS1")->GetKWValueInteger(n1);
        f.image->HeaderData().GetHeaderRecordByKeyword("NAXIS2")->GetKWValueInteger(n2);
        EXPECT_EQ(n1, cols);
        EXPECT_EQ(n2, rows);
    }
}

// Makes every reallocation of a small pixel buffer fail while it lives.
struct RefusedReallocation {
    // Initialised before the constructor body runs, so it holds the function that was in place
    // before the replacement. The hook is static and shared by all buffers, which is why it has to
    // be put back.
    TPixelBuffer::TReallocate saved = TPixelBuffer::Reallocate;
    RefusedReallocation()
    {
        TPixelBuffer::Reallocate = [](void*, std::size_t) -> void* { return nullptr; };
    }
    ~RefusedReallocation() { TPixelBuffer::Reallocate = saved; }
};

TEST(ImageGeometry, RefusedMemoryLeavesTheImageAsItWas)
{
    ImageFixture f;
    Numbered(*f.image, 30, 40);
    // A reference, so the later checks see the buffer as it is then, while the pointer and sizes
    // below are kept as values from before.
    const TPixelBuffer& buffer = f.image->ImageBuffer();
    const unsigned char* memory = buffer.Memory();
    const std::int64_t bytes = buffer.Size();
    const std::uint32_t imageSize = f.image->ImageSize();
    // Compares address and sizes as well as pixels, so a buffer that was moved or resized is
    // noticed even if its contents survived.
    auto unchanged = [&](const char* step) {
        EXPECT_EQ(buffer.Memory(), memory) << step;
        EXPECT_EQ(buffer.Size(), bytes) << step;
        EXPECT_EQ(f.image->ImageSize(), imageSize) << step;
        ASSERT_EQ(f.image->Rows(), 30) << step;
        ASSERT_EQ(f.image->Cols(), 40) << step;
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < 40; ++c) ASSERT_EQ(f.image->GetImageBufferValue(r, c), r * 100 + c + 1) << step;
    };
    {
        // The refusal lasts until the end of this block, which covers both requests and their
        // checks.
        const RefusedReallocation refused;
        f.image->ExpandImageBuffer(imageSize * 3);
        unchanged("expand");
        // The crop fits the 30 by 40 image, so only the refused memory can make it fail.
        EXPECT_FALSE(f.image->CropImage(5, 5, 10, 10));
        unchanged("crop");
    }
    // SetSize reports the refusal by throwing, unlike the two calls above. The guard lives inside
    // the statement, so unwinding restores the hook before the checks go on.
    EXPECT_THROW(
        {
            const RefusedReallocation refused;
            f.image->ImageBuffer().SetSize(bytes + 2880);
        },
        std::bad_alloc);
    unchanged("grow");
    // Once memory is there again the same requests succeed.
    f.image->ExpandImageBuffer(imageSize * 3);
    EXPECT_GE(f.image->ImageSize(), imageSize * 3);
    EXPECT_TRUE(f.image->CropImage(5, 5, 10, 10));
}

TEST(ImageGeometry, CroppedFileShowsTheSameSkyAndItsOwnPixels)
{
    TempFolder tmp;
    ImageFixture f;
    Numbered(*f.image, 60, 80);
    TImageHeaderData& h = f.image->HeaderData();
    // The 30 degree rotation ties both sky coordinates to both pixel axes, so a wrong offset in
    // either direction shows in each of them.
    for (const auto& [kw, v] : std::vector<std::pair<std::string, std::string>>{
             {"CTYPE1", "'RA---TAN'"}, {"CTYPE2", "'DEC--TAN'"}, {"CRPIX1", "40.5"}, {"CRPIX2", "30.5"},
             {"CRVAL1", "359.9"}, {"CRVAL2", "-45.0"}, {"CDELT1", "-0.0005"}, {"CDELT2", "0.0005"}, {"CROTA2", "30.0"}})
        h.AddData(kw, v, true, "", true);
    const std::string whole = tmp.Path("whole.fits");
    std::int32_t error = 0;
    ASSERT_TRUE(f.image->SaveImage(whole, whole, TSaveFormat::sfAsFITS, error, 0));
    ImageFixture g;
    g.image->SetFileName(whole);
    // The sky solution is set up before the crop, so the one held in memory has to follow the crop
    // too, not just the written header.
    g.image->InitializeWCS();
    ASSERT_TRUE(g.image->CropImage(7, 11, 40, 50));
    // A reset write after the crop writes the cropped pixels.
    std::string bytes;
    ASSERT_TRUE(g.image->WriteHeaderAndImage(bytes, true)) << g.image->LastError();
    const std::string cropped = tmp.Write("cropped.fits", bytes);
    std::string report;
    EXPECT_TRUE(FitsVerifyClean(cropped, report)) << report;
    long rows = 0, cols = 0;
    const std::vector<double> pix = CfitsioPixels(cropped, rows, cols);
    ASSERT_EQ(rows, 40);
    ASSERT_EQ(cols, 50);
    EXPECT_EQ(pix[0], 7 * 100 + 11 + 1);

    // Works out the sky position with wcslib alone, from the header in the file, so the program's
    // own solution is judged by an independent one.
    auto sky = [](const std::string& path, double x, double y, double& ra, double& dc) {
        std::vector<char> b = ReadAll(path);
        std::string header(b.begin(), b.end());
        int nreject = 0, n = 0;
        wcsprm* w = nullptr;
        // wcspih wants the number of 80-byte cards, END included: an END at byte 1600 would make
        // 1600 / 80 + 1 = 21.
        EXPECT_EQ(wcspih(header.data(), static_cast<int>(header.find("END     ") / 80 + 1), WCSHDR_all, 0, &nreject, &n, &w), 0);
        // FITS counts pixels from 1 and the test from 0, hence the added ones.
        double p[2] = {x + 1, y + 1}, img[2], phi, theta, world[2];
        int stat = 0;
        // The count is tested first, so wcsset does not run on a null pointer when no solution was
        // found.
        const bool ok = n >= 1 && wcsset(w) == 0 && wcsp2s(w, 1, 2, p, img, &phi, &theta, world, &stat) == 0;
        ra = world[0];
        dc = world[1];
        wcsvfree(&n, &w);
        return ok;
    };
    TWCS& mine = g.image->WCS();
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 50; x += 3) {
            double ra0, dc0, ra1, dc1;
            // Column 11 and row 7 of the whole image became the origin. A reference pixel at 40.5,
            // 30.5 there lies at 29.5, 23.5 in the crop.
            ASSERT_TRUE(sky(whole, x + 11, y + 7, ra0, dc0));
            ASSERT_TRUE(sky(cropped, x, y, ra1, dc1));
            // The remainder treats right ascensions a full turn apart as equal, so 359.9 and -0.1
            // would agree.
            EXPECT_NEAR(std::remainder(ra0 - ra1, 360.0), 0, 1e-9);
            EXPECT_NEAR(dc0, dc1, 1e-9);
            ASSERT_TRUE(mine.ToRADec(x, y));
            EXPECT_NEAR(std::remainder(mine.RA() - ra0, 360.0), 0, 1e-9);
            EXPECT_NEAR(mine.DC(), dc0, 1e-9);
        }
}

TEST(ImageGeometry, BrightestPixels)
{
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(100, 100, 16));
    // Planted maxima, each just outside one search window.
    f.image->SetImageBufferValue(11, 50, 900);  // above the central window (rows 12..88)
    f.image->SetImageBufferValue(0, 3, 950);    // on the border the guiding search leaves out
    f.image->SetImageBufferValue(44, 50, 800);  // above the guiding square of 5 (rows 45..55)
    f.image->SetImageBufferValue(55, 45, 400);  // in that square's last row
    // The sevens must be overwritten; a search that left its output alone would show.
    TAbsMaxPixel m{7, 7, 7};
    f.image->PosMaxPixel(m);
    EXPECT_EQ(m.X, 50);
    EXPECT_EQ(m.Y, 44);
    EXPECT_EQ(m.Value, 800);
    // Without a size the guiding search covers all but the border: it finds the 900 in row 11 and
    // passes over the 950 in row 0.
    f.image->PosMaxPixelGuiding(m);
    EXPECT_EQ(m.Value, 900);
    // The square reaches 5 pixels either way from 50, ends included, so its corner at row 55,
    // column 45 counts while row 44 does not.
    f.image->PosMaxPixelGuiding(m, 5);
    EXPECT_EQ(m.X, 45);
    EXPECT_EQ(m.Y, 55);

    TAbsMaxPixel all{};
    EXPECT_TRUE(f.image->GetImageMaxXY(all));
    EXPECT_EQ(all.X, 3);
    EXPECT_EQ(all.Y, 0);

    // Of two equal maxima the first in row order wins: row 3 beats row 5 although its column is
    // higher and it was set later.
    ImageFixture ties;
    ASSERT_TRUE(ties.image->CreateEmptyFITS(10, 10, 16));
    ties.image->SetImageBufferValue(5, 2, 70);
    ties.image->SetImageBufferValue(3, 7, 70);
    EXPECT_TRUE(ties.image->GetImageMaxXY(all));
    EXPECT_EQ(all.X, 7);
    EXPECT_EQ(all.Y, 3);

    ImageFixture eight;
    // For an 8-bit image PosMaxPixel gives zeros although the pixels are not all zero, and it
    // clears what m held.
    Numbered(*eight.image, 20, 20, 8);
    m = {1, 1, 1};
    eight.image->PosMaxPixel(m);
    EXPECT_EQ(m.Value, 0);
    EXPECT_EQ(m.X, 0);
}

TEST(ImageGeometry, QuadrantSpotsFaintestFirst)
{
    ImageFixture f;
    ASSERT_TRUE(f.image->CreateEmptyFITS(64, 64, 16));
    // The eight neighbours get half the peak, so a star's 3 by 3 box sums to five times its peak:
    // 5000 for the faintest star, against 1100 for the lone pixel.
    auto star = [&](int r, int c, double peak) {
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) f.image->SetImageBufferValue(r + dr, c + dc, dr || dc ? peak / 2 : peak);
    };
    star(10, 50, 3000);  // quadrant 1
    star(12, 12, 1000);  // quadrant 2
    star(50, 14, 4000);  // quadrant 3
    star(48, 47, 2000);  // quadrant 4
    // A lone hot pixel brighter than the star of its quadrant loses to the
    // star's light in the box.
    f.image->SetImageBufferValue(20, 20, 1100);
    f.image->ImageQuadSpots(3);
    // Each row is X, Y, value, with X the column, so the star at row 48, column 47 appears as 47,
    // 48.
    const std::vector<std::array<double, 3>> want = {{12, 12, 1000}, {47, 48, 2000}, {50, 10, 3000}, {14, 50, 4000}};
    for (int i = 1; i <= 4; ++i) {
        // Spots are numbered from 1 by rising brightness, not by quadrant: the star of quadrant 3
        // is the brightest and becomes spot 4.
        const TAbsMaxPixel s = f.image->GetQuadSpot(i);
        EXPECT_EQ(s.X, want[i - 1][0]) << i;
        EXPECT_EQ(s.Y, want[i - 1][1]) << i;
        EXPECT_EQ(s.Value, want[i - 1][2]) << i;
    }
    EXPECT_EQ(f.image->AbsMaxPos().Value, 4000);
    // Number 0 is no spot and yields a zero value.
    EXPECT_EQ(f.image->GetQuadSpot(0).Value, 0);
}

}  // namespace
}  // namespace vxl
