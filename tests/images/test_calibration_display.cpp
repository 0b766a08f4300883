// Calibration against numpy, calibration frames, statistics and display
// levels, the display bitmap, pictures and the header listing.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/global_vars.h"
#include "image_test_support.h"
#include "images/header_info_form.h"
#include "platform/ui/application.h"
#include "platform/ui/bmp_writer.h"
#include "platform/ui/graphics.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// The widget application lives as long as the process (as the program's
// does), so its font caches stay reachable.
void WidgetApplication()
{
    // A function-local static runs its initialiser once, so repeated calls from several tests
    // share one application. If a QCoreApplication already exists the lambda returns null and that
    // instance stays in use, because Qt allows only one at a time.
    static QApplication* app = [] {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must have static storage. Plain locals would dangle as soon as the lambda returned.
        static int argc = 1;
        static char name[] = "test_images";
        static char* argv[] = {name, nullptr};
        return QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    }();
    (void)app;
}

// Every path below folder, in order.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) paths.push_back(e.path().string());
    // The directory iterator gives entries in no specified order. Sorting makes two listings of an
    // unchanged folder compare equal.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Loads the three calibration frames, then the image, and compares each pixel with a reference
// file read through cfitsio. Equality is exact, so a change in the order of the arithmetic or in
// rounding can fail here even when the result looks close.
void ExpectCalibratedAsNumpy(const char* imageFile, const char* expectedFile)
{
    ImageFixture f;
    TCCDImage& im = *f.image;
    // The frames have to be in place before SetFileName, because the calibration is applied while
    // the image loads. An image loaded first would hold uncalibrated pixels.
    im.SetBiasFrame(FitsFixture("calib_bias16.fits"));
    im.SetDarkFrame(FitsFixture("calib_dark16.fits"));
    im.SetFlatFrame(FitsFixture("calib_flat16.fits"));
    ASSERT_EQ(im.BiasFrame()->DLType, TProcImageType::tpiBias);
    ASSERT_TRUE(im.FlatFrame()->Used);
    im.SetFileName(FitsFixture(imageFile));
    ASSERT_TRUE(im.ImageLoaded()) << im.LastError();
    EXPECT_TRUE(im.ProcessedBias());
    long rows = 0, cols = 0;
    const std::vector<double> ref = CfitsioPixels(FitsFixture(expectedFile), rows, cols);
    ASSERT_EQ(rows, im.Rows());
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < cols; ++c)
            ASSERT_EQ(im.GetImageBufferValue(r, c), ref[static_cast<std::size_t>(r * cols + c)]) << imageFile << " " << r << "," << c;
    // A successful calibration must also be silent: the fixture has recorded no message from
    // setting the frames or from loading.
    EXPECT_TRUE(f.messages.empty());
}

TEST(Calibration, BiasDarkAndFlatAsNumpyComputesThem)
{
    ExpectCalibratedAsNumpy("calib_image16.fits", "calib_expected16.fits");
    ExpectCalibratedAsNumpy("calib_imagef32.fits", "calib_expectedf32.fits");
}

// Covers the arithmetic of a single pixel, then the flat division, then the refusals. The first
// part goes through LoadImage, while the later parts call the merge methods directly on an image
// in memory.
TEST(Calibration, MergeCases)
{
    struct Case {
        double pixel, frame, imageExp, frameExp;
        bool isDark;
        double expected;
    };
    // The expected values follow pixel - frame x (imageExp / frameExp) + 100, held to 0..65500.
    // With exposures 60 and 30 that is 1000 - 600 + 100 = 500. If either exposure is not positive
    // the dark is taken unscaled, 1000 - 300 + 100 = 800, and a bias is never scaled, even at a
    // ratio of 60 to 0.001. The pixel of 50 would reach -50 and stops at 0.
    for (const Case& c : {Case{1000, 300, 60, 30, true, 500}, Case{1000, 300, 60, 0, true, 800},
                          Case{1000, 300, -1, 30, true, 800}, Case{1000, 300, 60, 0.001, false, 800},
                          Case{50, 200, 60, 60, true, 0}, Case{70000, 0, 60, 60, true, 65500}}) {
        ImageFixture f;
        TCCDImage& im = *f.image;
        ASSERT_TRUE(im.CreateEmptyFITS(1, 1, 16));
        im.SetImageBufferValue(0, 0, c.pixel);
        TPixelBuffer raw;
        // One 16-bit pixel takes two bytes. The size given here has to agree with the byte count,
        // the 1 x 1 shape and the 16 bits passed to FillImageBuffer below.
        raw.SetSize(2);
        const std::uint16_t v = static_cast<std::uint16_t>(c.frame);
        std::memcpy(raw.Memory(), &v, 2);
        TProcessImage* frame = c.isDark ? im.DarkFrame() : im.BiasFrame();
        ASSERT_TRUE(frame->FillImageBuffer(&raw, 2, c.isDark ? TProcImageType::tpiDark : TProcImageType::tpiBias, 1, 1, 16, c.frameExp, 0));
        // The exposure of the image comes from its header.
        im.HeaderData().AddData("EXPOSURE", std::to_string(c.imageExp), true, "", true);
        std::string bytes;
        // The image is written to memory and loaded back from FileBuffer, so the load reads the
        // exposure from the header and applies the frame filled above. The frame must therefore be
        // ready before LoadImage.
        ASSERT_TRUE(im.WriteHeaderAndImage(bytes, false));
        im.FileBuffer() = bytes;
        ASSERT_TRUE(im.LoadImage()) << im.LastError();
        EXPECT_EQ(im.GetImageBufferValue(0, 0), c.expected) << c.pixel << " " << c.frame << " " << c.isDark;
    }

    ImageFixture f;
    TCCDImage& im = *f.image;
    ASSERT_TRUE(im.CreateEmptyFITS(1, 2, 16));
    im.SetImageBufferValue(0, 0, 1200);
    im.SetImageBufferValue(0, 1, 1200);
    TPixelBuffer flat;
    flat.SetSize(16);
    // 1200 / 0.8 gives 1500. A flat value of 0 cannot divide, and the pixel becomes 65535, which
    // is above the 65500 that ordinary 16-bit stores stop at.
    const double fv[2] = {0.8, 0.0};
    std::memcpy(flat.Memory(), fv, 16);
    // FillImageBuffer keeps the flat's values as given. Were they divided by their median here,
    // 0.8 would no longer lead to 1500. The division by the median belongs to
    // FillImageBufferFromFITS.
    ASSERT_TRUE(im.FlatFrame()->FillImageBuffer(&flat, 16, TProcImageType::tpiFlat, 1, 2, -64, 1, 0));
    EXPECT_TRUE(im.DoMergeFlat(false));
    EXPECT_EQ(im.GetImageBufferValue(0, 0), 1500);
    EXPECT_EQ(im.GetImageBufferValue(0, 1), 65535);

    // Frames of another size are refused with their message.
    ImageFixture g;
    ASSERT_TRUE(g.image->CreateEmptyFITS(2, 2, 16));
    // The 16 bytes of the flat are reused as a 1 x 2 dark, which cannot fit the 2 x 2 image.
    g.image->DarkFrame()->FillImageBuffer(&flat, 16, TProcImageType::tpiDark, 1, 2, -64, 1, 0);
    EXPECT_FALSE(g.image->DoMergeDark(true));
    EXPECT_EQ(g.image->LastError(), "Dark has different size\rImage will be loaded without Dark subtraction");
    EXPECT_EQ(g.messages.size(), 1u);
    // A cleared frame has nothing to subtract, so the bias merge reports false.
    g.image->BiasFrame()->ClearData();
    EXPECT_FALSE(g.image->DoMergeBias());
    // The dark of the wrong size is still loaded, yet the merge now returns true: once the image
    // is marked as processed, the merge counts as done and the size no longer matters.
    g.image->SetProcessedDark(true);
    EXPECT_TRUE(g.image->DoMergeDark(true));
}

TEST(CalibrationFrame, FillsNormalisesAndStores)
{
    TProcessImage frame;
    frame.ClearData();
    // A cleared frame is described as 64-bit floating point but owns no buffer, and reading it
    // gives 0 instead of touching memory.
    EXPECT_EQ(frame.BitsPerPixel, -64);
    EXPECT_EQ(frame.DLBuffer(), nullptr);
    EXPECT_EQ(frame.GetBufferValue(0, 0), 0.0);

    TPixelBuffer six;
    six.SetSize(12);
    const std::uint16_t values[6] = {1, 2, 3, 4, 5, 65535};
    std::memcpy(six.Memory(), values, 12);
    ASSERT_TRUE(frame.FillImageBuffer(&six, 12, TProcImageType::tpiDark, 2, 3, 16, 5, 0));
    // Frames are held as doubles whatever the input depth: 2 x 3 pixels x 8 bytes = 48, from 12
    // bytes of input. The 65535 below also shows that the 16-bit input is read as unsigned, since
    // a signed reading would give -1.
    EXPECT_EQ(frame.BufSize, 48u);
    EXPECT_EQ(frame.GetBufferValue(1, 2), 65535);
    EXPECT_EQ(frame.GetBufferValue(0, 1), 2);
    // The source here is the frame's own buffer. FillImageBuffer must not release or resize its
    // storage before it has taken the values from the source, or this call would read lost data.
    EXPECT_TRUE(frame.FillImageBuffer(frame.DLBuffer(), 48, TProcImageType::tpiDark, 2, 3, -64, 5, 0));
    EXPECT_EQ(frame.GetBufferValue(1, 2), 65535);
    // Stores outside the frame are ignored.
    frame.SetBufferValue(2, 0, 9);
    frame.SetBufferValue(-1, 0, 9);
    EXPECT_EQ(frame.DLBuffer()->Size(), 48);

    TProcessImage flat;
    // Loading a flat from FITS divides it by its median, so a pixel at the median becomes 1.0 and
    // the others become ratios around it.
    ASSERT_TRUE(flat.FillImageBufferFromFITS(FitsFixture("flat_ratios.fits"), TProcImageType::tpiFlat));
    EXPECT_DOUBLE_EQ(flat.GetBufferValue(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(flat.GetBufferValue(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(flat.GetBufferValue(0, 2), 1.5);
    EXPECT_TRUE(flat.Used);

    // A flat of median 0 is not divided: all zero stays all zero (and one
    // with a few lit pixels keeps them as they were).
    TempFolder tmp;
    // With 7 in one pixel, five of the six are still 0, so the median is 0 in both rounds.
    // Dividing would turn the zeros into NaN and the lit pixel into infinity.
    for (const double lit : {0.0, 7.0}) {
        ImageFixture g;
        ASSERT_TRUE(g.image->CreateEmptyFITS(2, 3, 16));
        g.image->SetImageBufferValue(1, 2, lit);
        std::string bytes;
        ASSERT_TRUE(g.image->WriteHeaderAndImage(bytes, false));
        TProcessImage zeroFlat;
        ASSERT_TRUE(zeroFlat.FillImageBufferFromFITS(tmp.Write("zero_flat.fits", bytes), TProcImageType::tpiFlat))
            << lit;
        EXPECT_TRUE(zeroFlat.Used);
        EXPECT_EQ(zeroFlat.BufSize, 48u);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) {
                const double v = zeroFlat.GetBufferValue(r, c);
                EXPECT_EQ(v, r == 1 && c == 2 ? lit : 0.0) << lit << " " << r << "," << c;
                EXPECT_FALSE(std::isnan(v));
            }
    }

    TProcessImage bad;
    // A missing file makes the call return false and leaves the frame empty, so callers can test
    // either the result or BufSize.
    EXPECT_FALSE(bad.FillImageBufferFromFITS(tmp.Path("missing.fits"), TProcImageType::tpiDark));
    EXPECT_EQ(bad.BufSize, 0u);
    // A file that does not load clears the frame.
    EXPECT_FALSE(bad.FillImageBufferFromFITS(tmp.Write("junk.fits", std::string(5000, 'j')), TProcImageType::tpiDark));
    EXPECT_EQ(bad.BufSize, 0u);
    EXPECT_FALSE(bad.Used);

    // A setter empties a loaded frame; the next call loads again.
    ImageFixture f;
    f.image->SetDarkFrame(FitsFixture("calib_dark16.fits"));
    EXPECT_NE(f.image->DarkFrame()->BufSize, 0u);
    f.image->SetDarkFrame(FitsFixture("calib_dark16.fits"));
    EXPECT_EQ(f.image->DarkFrame()->BufSize, 0u);
}

TEST(ImagePixels, StoresKeepToTheImageAndItsRange)
{
    ImageFixture f;
    TCCDImage& im = *f.image;
    // These are the values of a new image before anything is loaded. The -1 and -99 mark values
    // that are not known yet.
    EXPECT_EQ(im.BZero(), 32768);
    EXPECT_EQ(im.ZoomPC(), 100);
    EXPECT_EQ(im.ImageRA(), -1);
    EXPECT_EQ(im.ImageDC(), -99);
    EXPECT_EQ(im.ImageDateTime(), -1);
    struct Case {
        int bits;
        double value;
        double expected;
    };
    // Stores are limited by depth: 8-bit to 0..255, 16-bit to 0..65500, and 32-bit at the top to
    // 2147483637, ten below the largest int32, while negative 32-bit values are kept. Integer
    // depths drop the fraction, so 1000.5 becomes 1000. The floating-point depths take the value
    // unchanged.
    for (const Case& c : {Case{8, 300, 255}, Case{8, -5, 0}, Case{16, 70000, 65500}, Case{16, -50, 0},
                          Case{16, 1000.5, 1000}, Case{32, 3e9, 2147483637}, Case{32, -5, -5}, Case{-32, 1.5, 1.5},
                          Case{-64, -1e300, -1e300}}) {
        ASSERT_TRUE(im.CreateEmptyFITS(2, 2, c.bits));
        im.SetImageBufferValue(1, 1, c.value);
        EXPECT_EQ(im.GetImageBufferValue(1, 1), c.expected) << c.bits << " " << c.value;
        im.SetImageBufferValue(2, 0, 7);   // outside: ignored
        im.SetImageBufferValue(0, -1, 7);
        // Reads outside the image give 0, just as stores there do nothing. The check of (1, 0)
        // shows that the stray stores did not land in a neighbouring pixel.
        EXPECT_EQ(im.GetImageBufferValue(2, 0), 0);
        EXPECT_EQ(im.GetImageBufferValue(-1, 0), 0);
        EXPECT_EQ(im.GetImageBufferValue(1, 0), 0);
    }
    im.ClearImage();
    // ClearImage does not return the image to its newly made state: BZero becomes 0, where a new
    // image has 32768.
    EXPECT_EQ(im.BZero(), 0);
    EXPECT_EQ(im.ObjectRA(), -1);
    // Index 5 is not kept: reading it back gives a default spot, and spot 0 is untouched.
    im.SetQuadSpot(5, {1, 2, 3});
    EXPECT_EQ(im.GetQuadSpot(0), TAbsMaxPixel{});
    EXPECT_EQ(im.GetQuadSpot(5), TAbsMaxPixel{});

    // Assign copies pixels only from an image with a file name, the same as
    // an image and through the framework's persistent copy (as generic code
    // holding a base reference calls it).
    ImageFixture src;
    src.image->SetFileName(FitsFixture("read_u16.fits"));
    ASSERT_TRUE(src.image->ImageLoaded());
    ImageFixture blank;
    ASSERT_TRUE(blank.image->CreateEmptyFITS(3, 3, 16));
    struct Road {
        const char* name;
        void (*assign)(TCCDImage&, const TCCDImage&);
    };
    // The two entries reach Assign through different overloads. The casts to TPersistent in the
    // second make the call go through the base class, and both roads have to end with the same
    // copy.
    for (const Road& road :
         {Road{"typed", [](TCCDImage& d, const TCCDImage& s) { d.Assign(&s); }},
          Road{"as a persistent", [](TCCDImage& d, const TCCDImage& s) {
                   static_cast<ui::TPersistent&>(d).Assign(static_cast<const ui::TPersistent&>(s));
               }}}) {
        SCOPED_TRACE(road.name);
        ImageFixture dst;
        TCCDImage& copy = *dst.image;
        // A mode other than the default is set first, so the check after the copy can tell that
        // the target's own colour mode was kept and not replaced by the source's.
        copy.SetColorMode(TColorMode::cmRed);
        road.assign(copy, *src.image);
        EXPECT_EQ(copy.GetImageBufferValue(3, 4), src.image->GetImageBufferValue(3, 4));
        EXPECT_EQ(copy.HeaderData().Count(), src.image->HeaderData().Count());
        // The file name is not copied, so the copy holds the pixels without claiming the file they
        // came from.
        EXPECT_EQ(copy.FileName(), "");
        EXPECT_EQ(copy.ColorMode(), TColorMode::cmRed);
        // The target still holds pixels from the first copy. Assigning an image without a file
        // name takes its dimensions, 3 rows, but must leave the pixel buffer empty instead of
        // keeping the old pixels.
        road.assign(copy, *blank.image);
        EXPECT_EQ(copy.ImageBuffer().Size(), 0);
        EXPECT_EQ(copy.Rows(), 3);
    }
    // Any other kind of source is ignored, without raising.
    ui::TFont font;
    // 150 differs from the default of 100, so a source that wrongly reset the image would show in
    // the last check.
    im.SetZoomPC(150);
    EXPECT_NO_THROW(static_cast<ui::TPersistent&>(im).Assign(font));
    im.Assign(nullptr);
    EXPECT_EQ(im.ZoomPC(), 150);
}

TEST(Scaling, StatisticsAgreeWithNumpy)
{
    ImageFixture f;
    f.image->SetFileName(FitsFixture("read_u16.fits"));
    ASSERT_TRUE(f.image->ImageLoaded());
    const TScalingData s = f.image->ScalingData();
    // The tolerance is relative to the value itself. A few rounding steps in summing many pixels
    // pass, but a different formula, such as another divisor in the deviation, does not.
    EXPECT_NEAR(s.MeanValue, testing::Expected("read_u16.fits", "mean"), 1e-12 * s.MeanValue);
    EXPECT_NEAR(s.StdDevMean, testing::Expected("read_u16.fits", "std"), 1e-12 * s.StdDevMean);

    ImageFixture one;
    // With one pixel a divisor of n - 1 would be 0 / 0. The deviation must come out as 0 and the
    // mean as the pixel itself.
    ASSERT_TRUE(one.image->CreateEmptyFITS(1, 1, -64));
    one.image->SetImageBufferValue(0, 0, 42);
    one.image->ComputeStdDevValues();
    EXPECT_EQ(double{one.image->ScalingData().MeanValue}, 42);
    EXPECT_EQ(double{one.image->ScalingData().StdDevMean}, 0);
}

TEST(Scaling, LevelsOfTheModes)
{
    ImageFixture f;
    TCCDImage& im = *f.image;
    ASSERT_TRUE(im.CreateEmptyFITS(1, 1, 16));
    TScalingData s = im.ScalingData();
    s.Mode = TScalingMode::smStdDev;
    s.MeanValue = 1000;
    s.StdDevMean = 100;
    // SetScalingData derives the levels from the mean and deviation: black is 1000 - 100 = 900 and
    // white is 1000 + 3 x 100 = 1300. Slope is the number of pixel units per display level, (1300
    // - 900) / 256 = 1.5625, so 1100 maps to 200 / 1.5625 = 128.
    im.SetScalingData(s);
    EXPECT_EQ(double{im.ScalingData().BlackLevel}, 900);
    EXPECT_EQ(double{im.ScalingData().WhiteLevel}, 1300);
    EXPECT_EQ(double{im.ScalingData().Slope}, 1.5625);
    EXPECT_EQ(im.ScaleData(1100), 128);
    EXPECT_EQ(im.ScaleData(900), 0);
    EXPECT_EQ(im.ScaleData(1400), 255);
    // The compressed mode draws the levels closer to the mean: black is 1000 - 0.3 x 100 = 970 and
    // white is 1000 + 0.5 x 100 = 1050.
    s.SDMode = TStdDevMode::sdmCompressed;
    im.SetScalingData(s);
    EXPECT_EQ(double{im.ScalingData().BlackLevel}, 970);
    EXPECT_EQ(double{im.ScalingData().WhiteLevel}, 1050);
    s.SDMode = TStdDevMode::sdmNormal;
    s.MeanValue = 60000;
    s.StdDevMean = 5000;
    // White would be 60000 + 3 x 5000 = 75000 and is cut to 65535, the top of the 16-bit range.
    // Black, 55000, is not affected.
    im.SetScalingData(s);
    EXPECT_EQ(double{im.ScalingData().WhiteLevel}, 65535);
    EXPECT_EQ(double{im.ScalingData().BlackLevel}, 55000);

    struct Case {
        TScalingMode mode;
        double black, white, gamma;
        bool invert;
        double value;
        int level;
    };
    ImageFixture e;
    ASSERT_TRUE(e.image->CreateEmptyFITS(1, 1, 8));
    // Some rows worked out: an inverted 200 is 255 - 200 = 55; gamma 2 on 250 of 1000 is the root
    // of 0.25, half the scale, 128; log of 100 in 1000 is 255 x 2/3 = 170. A log range of 1 has
    // log 0 as its divisor, and the level has to be 0 there.
    for (const Case& c : {Case{TScalingMode::smNada, 0, 0, 1, false, 200, 200}, Case{TScalingMode::smNada, 0, 0, 1, false, 300, 255},
                          Case{TScalingMode::smNada, 0, 0, 1, true, 200, 55}, Case{TScalingMode::smBriteContrast, 0, 0, 1, false, 512, 2},
                          Case{TScalingMode::smGamma, 0, 1000, 2, false, 250, 128}, Case{TScalingMode::smLog, 0, 1, 1, false, 500, 0},
                          Case{TScalingMode::smLog, 0, 1000, 1, false, 100, 170}, Case{TScalingMode::smStretch, 100, 356, 1, false, 228, 128},
                          // 255 x (log(value - black) / log(range)) ^ (1 / gamma): (2/3)^(1/2) and (2/3)^2.
                          Case{TScalingMode::smGammaLog, 0, 1000, 2, false, 100, 208}, Case{TScalingMode::smGammaLog, 100, 1100, 0.5, false, 200, 113},
                          Case{TScalingMode::smGammaLog, 100, 1100, 2, true, 200, 47}, Case{TScalingMode::smGammaLog, 100, 1100, 2, false, 101, 0},
                          Case{TScalingMode::smGammaLog, 0, 1000, 2, false, 5000, 255}}) {
        TScalingData d = e.image->ScalingData();
        d.Mode = c.mode;
        d.BlackLevel = c.black;
        d.WhiteLevel = c.white;
        d.Gamma = c.gamma;
        d.Invert = c.invert;
        d.ContrastK = 1;
        d.BrightK = 0;
        // The levels set by hand must survive this call. Unlike the deviation mode above, the
        // modes in this table use the given black and white levels.
        e.image->SetScalingData(d);
        EXPECT_EQ(e.image->ScaleData(c.value), c.level) << static_cast<int>(c.mode) << " " << c.value;
    }
}

// A 100 x 50 16-bit image with a ramp, levels 0..255 by column.
void Ramp(TCCDImage& im)
{
    ASSERT_TRUE(im.CreateEmptyFITS(50, 100, 16));
    // Column 0 holds 0.3 and column 99 holds 253.74. The added 0.3 keeps each value clear of a
    // whole number: column 25 would otherwise sit at 64, where a tiny rounding error changes the
    // level.
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 100; ++c) im.SetImageBufferValue(r, c, c * 2.56 + 0.3);
    // In this mode a pixel value is its own display level, so the tests can predict the bitmap
    // straight from the column.
    TScalingData s = im.ScalingData();
    s.Mode = TScalingMode::smNada;
    im.SetScalingData(s);
}

TEST(Display, DrawingSizeMarginsZoomAndPalette)
{
    for (bool invert : {false, true}) {
        ImageFixture f;
        Ramp(*f.image);
        TScalingData s = f.image->ScalingData();
        s.Invert = invert;
        f.image->SetScalingData(s);
        f.image->DisplayImage();
        const ui::TIndexedBitmap& bmp = f.image->ImageBitmap();
        // The drawing size is each side rounded up to a multiple of 16: 100 becomes 112 and 50
        // becomes 64. The image keeps its scale in the top left, and the rest is margin.
        ASSERT_EQ(bmp.Width(), 112);
        ASSERT_EQ(bmp.Height(), 64);
        // The points lie on both sides of each edge: 49 and 99 are the last image row and column,
        // 50 and 100 the first of the margin. The margin must stay 0 even when the image is
        // inverted, so it cannot be filled through ScaleData.
        for (int y : {0, 49, 50, 63})
            for (int x : {0, 99, 100, 111}) {
                const int want = (y >= 50 || x >= 100) ? 0 : f.image->ScaleData(f.image->GetImageBufferValue(y, x));
                EXPECT_EQ(bmp.ScanLine(y)[x], want) << x << "," << y << " invert " << invert;
            }
        EXPECT_EQ(bmp.ScanLine(10)[0], invert ? 255 : 0);
    }
    ImageFixture f;
    Ramp(*f.image);
    // SetZoomPC redraws the bitmap by itself, with no call to DisplayImage. The zoom applies to
    // the padded size, so half of 112 x 64 is 56 x 32.
    f.image->SetZoomPC(50);
    EXPECT_EQ(f.image->ImageBitmap().Width(), 56);
    EXPECT_EQ(f.image->ImageBitmap().Height(), 32);
    f.image->SetZoomPC(200);
    EXPECT_EQ(f.image->ImageBitmap().Width(), 224);
    EXPECT_EQ(f.image->ImageBitmap().Height(), 128);
    std::int32_t bx = 0, by = 0;
    double fx = 0, fy = 0;
    // At zoom 200 the display position is halved, giving 50.5 and 25.5. The whole numbers are
    // rounded with halves going to the even neighbour, hence 50 and 26, while fx keeps the exact
    // 50.5.
    ASSERT_TRUE(f.image->GetImageBufferXY(101, 51, bx, by, fx, fy));
    EXPECT_EQ(bx, 50);
    EXPECT_EQ(by, 26);
    EXPECT_EQ(fx, 50.5);
    // No position can be worked out at zoom 0, as it would mean dividing by it. The call fails and
    // sets the coordinate to -1 instead of leaving the earlier 50.
    f.image->SetZoomPC(0);
    EXPECT_FALSE(f.image->GetImageBufferXY(1, 1, bx, by));
    EXPECT_EQ(bx, -1);

    f.image->SetColorMode(TColorMode::cmRed);
    // The zoom has to leave 0 before there is anything to display. In red mode the level goes into
    // the top byte of the colour alone, so entry 7 is 0x070000.
    f.image->SetZoomPC(100);
    f.image->DisplayImage();
    EXPECT_EQ(f.image->ImageBitmap().ColorTable()[7], 0x070000u);

    // A 101-column image drawn at full scale: 101 levels a row, stretched
    // to the 112-column drawing size. Each row's last column and first
    // column hold that row's own levels (a row drawn short, or rows read at
    // another stride than they were written, show there).
    ui::TIndexedBitmap ex;
    ImageFixture odd;
    ASSERT_TRUE(odd.image->CreateEmptyFITS(16, 101, 8));
    TScalingData level = odd.image->ScalingData();
    level.Mode = TScalingMode::smNada;
    odd.image->SetScalingData(level);
    for (int r = 0; r < 16; ++r) {
        // The two formulas stay within 0..255 (250 down to 145, and 20 up to 185) and give each
        // row its own value, so a row taken from the wrong place cannot match by chance.
        odd.image->SetImageBufferValue(r, 0, 250 - 7 * r);
        odd.image->SetImageBufferValue(r, 100, 20 + 11 * r);
    }
    ASSERT_TRUE(odd.image->FullScaleBMP(&ex));
    ASSERT_EQ(ex.Width(), 112);
    ASSERT_EQ(ex.Height(), 16);
    for (int y = 0; y < 16; ++y) {
        const auto want = [&](int col) { return odd.image->ScaleData(odd.image->GetImageBufferValue(y, col)); };
        // Stretching 101 columns to 112 maps column 111 to 111 x 101 / 112, about 100.1, and
        // column 110 to about 99.2. The last two drawn columns therefore show source columns 100
        // and 99.
        EXPECT_EQ(ex.ScanLine(y)[111], want(100)) << "row " << y;
        EXPECT_EQ(ex.ScanLine(y)[110], want(99)) << "row " << y;
        EXPECT_EQ(ex.ScanLine(y)[0], want(0)) << "row " << y;
    }
}

TEST(Display, FullScaleDrawingSizesTheDisplayLikeADisplay)
{
    // The full-scale drawing gives the display bitmap and the display
    // control the unzoomed drawing size, as a display does before it zooms.
    WidgetApplication();
    ImageFixture f;
    Ramp(*f.image);
    f.image->SetZoomPC(200);
    ui::TPictureControl* display = f.image->ImageDisplay();
    ASSERT_NE(display, nullptr);
    f.image->DisplayImage();
    // The zoomed size is confirmed first, so the 112 x 64 found afterwards can only come from
    // FullScaleBMP. A caller that wants the zoomed view back has to display the image again.
    ASSERT_EQ(display->Width(), 224);
    ASSERT_EQ(display->Height(), 128);
    ui::TIndexedBitmap full;
    ASSERT_TRUE(f.image->FullScaleBMP(&full));
    EXPECT_EQ(full.Width(), 112);
    EXPECT_EQ(full.Height(), 64);
    EXPECT_EQ(f.image->ImageBitmap().Width(), 112);
    EXPECT_EQ(f.image->ImageBitmap().Height(), 64);
    EXPECT_EQ(display->Width(), 112);
    EXPECT_EQ(display->Height(), 64);
}

TEST(Display, PicturesHoldTheDisplayedLevels)
{
    // The pictures are the display: at its zoom, inverted with it.
    struct Case {
        std::int32_t zoom;
        bool invert;
        int width, height;
    };
    for (const Case& c : {Case{200, false, 224, 128}, Case{50, true, 56, 32}}) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + (c.invert ? " inverted" : ""));
        TempFolder tmp;
        ImageFixture f;
        Ramp(*f.image);
        // A star field: a few bright spots on a sky.
        for (int k = 0; k < 12; ++k) f.image->SetImageBufferValue(5 + 3 * k % 40, 7 + 7 * k, 255 * 0.9);
        TScalingData s = f.image->ScalingData();
        s.Invert = c.invert;
        f.image->SetScalingData(s);
        f.image->SetZoomPC(c.zoom);
        ui::TIndexedBitmap shown;
        // The bitmap is copied before the first save, so the files are compared with what was
        // shown then, even if saving draws the bitmap again.
        shown.Assign(f.image->ImageBitmap());
        ASSERT_EQ(shown.Width(), c.width);
        std::int32_t error = 0;
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("a.png"), TSaveFormat::sfAsPNG, error, 0));
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("a.jpg"), TSaveFormat::sfAsJPEG, error, 0));
        ASSERT_TRUE(f.image->SaveImage("", tmp.Path("a.bmp"), TSaveFormat::sfAsBMP, error, 0));
        // Writing pictures is an export and must not mark the image as changed.
        EXPECT_FALSE(f.image->Changed());

        const QImage png(QString::fromStdString(tmp.Path("a.png")));
        const QImage bmp(QString::fromStdString(tmp.Path("a.bmp")));
        const QImage jpg(QString::fromStdString(tmp.Path("a.jpg")));
        for (const QImage* img : {&png, &bmp, &jpg}) {
            ASSERT_EQ(img->width(), c.width);
            ASSERT_EQ(img->height(), c.height);
            // The ramp's dark first column, white when inverted; the
            // margins stay black (near enough in the lossy JPEG).
            const int slack = img == &jpg ? 16 : 0;
            // qGray weights the three channels but returns the level itself when they are equal,
            // so grey pixels can be compared exactly.
            EXPECT_NEAR(qGray(img->pixel(0, 0)), c.invert ? 255 : 0, slack);
            EXPECT_NEAR(qGray(img->pixel(c.width - 1, c.height - 1)), 0, slack);
        }
        EXPECT_EQ(png.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(bmp.format(), QImage::Format_Indexed8);
        EXPECT_EQ(jpg.format(), QImage::Format_Grayscale8);
        // Collects the squared error of the JPEG for the ratio below. PNG and BMP lose nothing and
        // are compared level by level.
        double se = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int level = shown.ScanLine(y)[x];
                ASSERT_EQ(qGray(png.pixel(x, y)), level) << x << "," << y;
                ASSERT_EQ(qGray(bmp.pixel(x, y)), level) << x << "," << y;
                const double d = qGray(jpg.pixel(x, y)) - level;
                se += d * d;
            }
        // Peak signal-to-noise ratio in decibels. The limit of 30 allows a mean squared error of
        // about 65, some 8 levels. A perfect copy divides by zero and gives infinity, which passes
        // too.
        const double psnr = 10 * std::log10(255.0 * 255.0 / (se / (c.width * c.height)));
        EXPECT_GE(psnr, 30) << psnr;
        // The BMP file: 8 bits with its 256-entry palette.
        const std::vector<char> b = ReadAll(tmp.Path("a.bmp"));
        // The file and info headers of a BMP take 14 + 40 = 54 bytes. Byte 28 holds the bits per
        // pixel, and bytes 46 and 47 are the low half of the colour count, lowest byte first. The
        // casts stop a byte above 127 from being extended with its sign.
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(b[28], 8);
        EXPECT_EQ(static_cast<unsigned char>(b[46]) | (static_cast<unsigned char>(b[47]) << 8), 256);
    }

    TempFolder tmp;
    ImageFixture empty;
    // An image with no pixels is refused before a file is created, so no empty picture is left on
    // disk.
    EXPECT_FALSE(SaveImageAsPNG(empty.image.get(), tmp.Path("none.png")));
    EXPECT_FALSE(tmp.Exists("none.png"));
}

TEST(HeaderListing, SavedBesideTheImage)
{
    TempFolder tmp;
    struct Case {
        std::string image;
        std::string saved;
    };
    WidgetApplication();
    ASSERT_TRUE(ui::TApplication::HasGui());
    // The data folder is a global shared with other tests, so its value is kept and put back at
    // the end.
    const std::string prevData = VXLUDataDir;
    VXLUDataDir = tmp.MakeDir("udata");
    // Only the last extension is cut, so a.b.fits gives a.b, and a leading dot does not count as
    // one. Without an image name, or when the image's folder does not exist, the listing goes to
    // the user-data folder, in the second case still under the image's name.
    for (const Case& c : {Case{tmp.Path("M31.fits"), tmp.Path("M31_HeaderInfo.txt")},
                          Case{tmp.Path("a.b.fits"), tmp.Path("a.b_HeaderInfo.txt")},
                          Case{tmp.Path("plain"), tmp.Path("plain_HeaderInfo.txt")},
                          Case{tmp.Path(".hidden"), tmp.Path(".hidden_HeaderInfo.txt")},
                          Case{"", tmp.Path("udata/UnknownImage_HeaderInfo.txt")},
                          Case{tmp.Path("gone/x.fits"), tmp.Path("udata/x_HeaderInfo.txt")}}) {
        TImageHeaderData h;
        h.AddData("SIMPLE", "T", true, "", true);
        h.AddData("OBJECT", "", true, "", true);
        h.AddData("COMMENT", "a note", true, "", true);
        ui::TOwned<TfrmHeaderInfo> owned = ui::MakeOwned<TfrmHeaderInfo>(nullptr);
        TfrmHeaderInfo& form = *owned;
        form.FileName = c.image;
        form.LoadEditor(h);
        // Three records were added, one of them with an empty value, and two lines are listed.
        ASSERT_EQ(form.Lines().size(), 2u);
        EXPECT_EQ(form.SaveFolder() + form.SaveName(), c.saved) << c.image;
        const std::string name = c.saved.substr(c.saved.rfind('/') + 1);
        EXPECT_EQ(form.SaveText(), "Header Information for: " + name + "\n\n" + std::string(80, '-') + "\n" +
                                       form.Lines()[0] + "\n" + form.Lines()[1] + "\n");
        // Saving: the dialog's choice only confirms; the listing goes to its
        // place. Every click starts the dialog in the image's folder, also
        // after a file elsewhere was chosen.
        std::vector<std::string> told, startedIn;
        // Answers the dialogs in place of a user while it is in scope. It writes into the two
        // vectors by reference, so they are declared before it and outlive it.
        ui::TScopedMessageDlgHandler answer([&](const ui::TMessageRequest& r) -> ui::TMessageReply {
            if (r.Kind == ui::TDialogKind::dkSaveFile) {
                startedIn.push_back(r.InitialDir);
                return {ui::mrOk, {tmp.Path("udata/elsewhere.txt")}};
            }
            told.push_back(r.Msg);
            return ui::mrOk;
        });
        form.btnSaveClick(&form);
        form.btnSaveClick(&form);
        ASSERT_TRUE(std::filesystem::exists(c.saved)) << c.saved;
        const std::vector<char> written = ReadAll(c.saved);
        // The file equals one copy of the text after two saves, so the second save replaced the
        // first and did not append to it.
        EXPECT_EQ(std::string(written.data(), written.size()), form.SaveText());
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], "Information written to: " + c.saved);
        EXPECT_FALSE(tmp.Exists("udata/elsewhere.txt"));
        // Without a slash rfind returns npos, and adding 1 wraps it to 0, which leaves an empty
        // folder. For the missing folder the dialog is still given the image's own path, although
        // the listing goes elsewhere.
        const std::string imageFolder = c.image.substr(0, c.image.rfind('/') + 1);
        EXPECT_EQ(startedIn, (std::vector<std::string>{imageFolder, imageFolder}));
    }
    VXLUDataDir = prevData;
}

TEST(HeaderListing, AFailingWriteIsReportedNeverToldAsWritten)
{
    // Save clicked where the listing cannot be written: the error goes to
    // the application's handler (the program's error box), the user is not
    // told it was written, nothing is left behind and Save works again.
    WidgetApplication();
    TempFolder tmp;
    const std::string prevData = VXLUDataDir;
    // A plain file used as if it were a folder: no directory can be created below it, whatever
    // rights the test runs with.
    const std::string blocker = tmp.Write("a file");
    tmp.MakeDir("M31_HeaderInfo.txt");
    struct Case {
        std::string image, userData, target;
    };
    for (const Case& c : {
             // A folder already stands where the listing goes.
             Case{tmp.Path("M31.fits"), tmp.MakeDir("udata"), tmp.Path("M31_HeaderInfo.txt")},
             // The image's folder is gone; the user-data folder is under a
             // plain file.
             Case{tmp.Path("gone/x.fits"), blocker + "/udata/", blocker + "/udata/x_HeaderInfo.txt"}}) {
        SCOPED_TRACE(c.image);
        VXLUDataDir = c.userData;
        TImageHeaderData h;
        h.AddData("SIMPLE", "T", true, "", true);
        ui::TOwned<TfrmHeaderInfo> owned = ui::MakeOwned<TfrmHeaderInfo>(nullptr);
        TfrmHeaderInfo& form = *owned;
        form.FileName = c.image;
        form.LoadEditor(h);
        std::vector<std::string> told, reported;
        ui::TScopedMessageDlgHandler answer([&](const ui::TMessageRequest& r) -> ui::TMessageReply {
            if (r.Kind == ui::TDialogKind::dkSaveFile) return {ui::mrOk, {tmp.Path("chosen.txt")}};
            told.push_back(r.Msg);
            return ui::mrOk;
        });
        QPushButton* save = nullptr;
        // The button is looked up by its label, where the ampersand marks the shortcut key.
        // Renaming the button would leave save null and stop the test at the assertion.
        for (QPushButton* b : form.Widget()->findChildren<QPushButton*>())
            if (b->text() == "&Save") save = b;
        ASSERT_NE(save, nullptr);
        // The handler is put back straight after the click, before any check, because the
        // replacement refers to locals of this round and would outlive them.
        const ui::TExceptionEvent prevHandler = ui::Application().OnException;
        ui::Application().OnException = [&](ui::TComponent*, const std::string& m) { reported.push_back(m); };
        // Taken after the setup and just before the click, so any difference afterwards, such as a
        // partial or temporary file, comes from the failed save.
        const auto before = Listing(tmp.Dir());
        // A real click sends the failure through the signal path to OnException. Calling
        // btnSaveClick directly would bypass the route being tested.
        save->click();
        ui::Application().OnException = prevHandler;

        EXPECT_EQ(reported.size(), 1u);
        // The message must name the full path that could not be written, so the user can tell
        // which place failed.
        for (const std::string& r : reported) EXPECT_NE(r.find(c.target), std::string::npos) << r;
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(told.empty()) << told.front();
        EXPECT_EQ(Listing(tmp.Dir()), before);
        EXPECT_TRUE(save->isEnabled());
    }
    VXLUDataDir = prevData;
}

}  // namespace
}  // namespace vxl
