// Aperture outlines drawn over a displayed image, probed pixel by pixel on
// the display's drawing surface (offscreen).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <climits>
#include <functional>
#include <string>

#include "catalogs/astrometry/astrometry.h"
#include "images/ccd_image.h"
#include "platform/ui/image_control.h"
#include "platform/ui/picture_control.h"
#include "tests/platform/ui_test_support.h"
#include "tests/support/paint_counter.h"

namespace vxl {
namespace {

constexpr std::uint32_t kRed = 0x0000FF;  // $BBGGRR

struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool Empty() const { return left > right; }
};

Box ColourBoxOf(const QImage& img, std::uint32_t color) {
    const QRgb want = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    Box b;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

void ExpectBox(const Box& b, int left, int top, int right, int bottom) {
    EXPECT_EQ(b.left, left);
    EXPECT_EQ(b.top, top);
    EXPECT_EQ(b.right, right);
    EXPECT_EQ(b.bottom, bottom);
}

struct Display : ::testing::Test {
    ui::TOwned<TAstrometry> ast;
    ui::TOwned<TCCDImage> image;
    void SetUp() override {
        ui::testing::TestApp();
        ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
        image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
        ast->SetCCDImage(image.get());
        ASSERT_TRUE(image->CreateEmptyFITS(200, 200, 16));
        ASSERT_TRUE(image->ImageBufferToImageDisplay());
        ASSERT_NE(image->ImageDisplay(), nullptr);
    }
    QImage Shown() { return image->ImageDisplay()->ShownImage(); }
    // The box of the pixels in `color` ($BBGGRR).
    Box ColourBox(std::uint32_t color) { return ColourBoxOf(Shown(), color); }
    bool IsColour(int x, int y, std::uint32_t color) {
        const QRgb want = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        return (Shown().pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
    }
    void OneAstrometryAperture(int x, int y, bool circular) {
        ast->AstrometryApertures.assign(1, ast->DefaultAperture);
        ast->AstrometryApertures[0].Circular = circular;
        ast->SetApertureXY(x, y, 0, TSetLocMode::slmAstAp, kRed, true);
    }
};

TEST_F(Display, AstrometryApertureBoxes) {
    // 13 by 13 at (100, 100): boxes 94..106, 92..108 and 81..119 (the
    // rectangle's right and bottom edges are left out, as ever).
    OneAstrometryAperture(100, 100, false);
    ast->DrawAstrometryApertures(true);
    EXPECT_TRUE(ast->ShowingAApertures);
    ExpectBox(ColourBox(kRed), 81, 81, 118, 118);
    struct Probe {
        int x, y;
        bool red;
    };
    for (const Probe& p : {Probe{94, 100, true}, Probe{92, 100, true}, Probe{100, 94, true}, Probe{93, 100, false},
                           Probe{100, 100, false}, Probe{85, 100, false}}) {
        EXPECT_EQ(IsColour(p.x, p.y, kRed), p.red) << p.x << "," << p.y;
    }

    // Circles inscribed in the same boxes.
    OneAstrometryAperture(100, 100, true);
    ast->DrawAstrometryApertures(true);
    const Box c = ColourBox(kRed);
    EXPECT_EQ(c.left, 81);
    EXPECT_EQ(c.top, 81);
    EXPECT_NEAR(c.right, 118, 1);
    EXPECT_NEAR(c.bottom, 118, 1);
    EXPECT_FALSE(IsColour(81, 81, kRed)) << "a circle leaves the corner";
}

TEST_F(Display, ClearingRemovesEarlierOutlinesAndHiddenOnesDrawNothing) {
    OneAstrometryAperture(60, 60, false);
    ast->DrawAstrometryApertures(true);
    ASSERT_TRUE(IsColour(41, 60, kRed));
    // Drawn again elsewhere with clearing: the first outlines are gone.
    ast->SetApertureXY(140, 140, 0, TSetLocMode::slmAstAp, kRed, true);
    ast->DrawAstrometryApertures(true);
    EXPECT_FALSE(IsColour(41, 60, kRed));
    EXPECT_TRUE(IsColour(121, 140, kRed));
    // Hidden: nothing more is drawn.
    ast->ClearApertures(false, true);
    ast->DrawAstrometryApertures(true);
    EXPECT_TRUE(ColourBox(kRed).Empty());
}

TEST_F(Display, ZoomedAstrometryBoxes) {
    image->SetZoomPC(200);
    ASSERT_TRUE(image->ImageBufferToImageDisplay());
    // 13 by 13 at (50, 50): the sky box 31..69 becomes left 62, 78 wide.
    OneAstrometryAperture(50, 50, false);
    ast->DrawAstrometryApertures(true);
    ExpectBox(ColourBox(kRed), 62, 62, 62 + 78 - 1, 62 + 78 - 1);
    // The measuring box: left nearest(44 * 2) = 88.
    EXPECT_TRUE(IsColour(88, 100, kRed));
}

TEST_F(Display, AtSmallZoomTheBoxesStayApart) {
    // Zoom 20, 13 by 13 at (100, 100): the measuring box 94..106 becomes
    // (19, 19, 22, 22), the dead-zone box 92..108 (18, 18, 21, 21), as wide
    // as the measuring box, so it is widened to 5: (18, 18, 23, 23); the
    // sky box 81..119 (16, 16, 24, 24) is wider already. Across row 20:
    // sky, dead zone, measuring box, measuring box, dead zone, sky.
    image->SetZoomPC(20);
    ASSERT_TRUE(image->ImageBufferToImageDisplay());
    OneAstrometryAperture(100, 100, false);
    ast->DrawAstrometryApertures(true);
    std::string row;
    for (int x = 15; x <= 24; ++x) row += IsColour(x, 20, kRed) ? 'R' : '.';
    EXPECT_EQ(row, ".R.RR.RRR.");
}

TEST_F(Display, OneApertureScalesWithTheDisplay) {
    // A display twice as wide as the image and as high: the measuring box
    // is scaled across and down apart, the dead zone and the sky ring by
    // the vertical factor on every side. 13 by 13 with 2 and 11 at
    // (100, 100): inner 87..113 by 94..106, sky 74..126 by 81..119.
    image->ImageDisplay()->SetBounds(0, 0, 400, 200);
    ast->SetApertureDimensions(13, 13, 2, 11, false, 0, TApertureMode::amTarget);
    ast->DrawSingleAperture(100, 100, true, TApertureMode::amTarget, kRed);
    ExpectBox(ColourBox(kRed), 74, 81, 125, 118);
    EXPECT_TRUE(IsColour(87, 100, kRed));
    EXPECT_TRUE(IsColour(85, 100, kRed)) << "the dead zone, 2 pixels out";
    EXPECT_FALSE(IsColour(83, 100, kRed));
}

TEST_F(Display, PhotometryApertureShapes) {
    // A rectangle 20 wide and 10 high at RotAngle 0: an upright rectangle
    // from turned corners, shifted by one pixel. Sky box 77..123, 82..118.
    ast->SetApertureDimensions(10, 20, 2, 11, false, 0, TApertureMode::amTarget);
    ast->SetApertureXY(100, 100, 0, TSetLocMode::slmTarget, kRed, true);
    ast->DrawPhotometryApertures(true);
    EXPECT_TRUE(ast->ShowingPApertures);
    const Box b = ColourBox(kRed);
    ExpectBox(b, 78, 83, 124, 119);

    // The same default aperture drawn on its own is an ellipse, its long
    // axis horizontal, whatever its Circular flag.
    ast->DrawSingleAperture(100, 100, true, TApertureMode::amTarget, kRed);
    const Box e = ColourBox(kRed);
    ASSERT_FALSE(e.Empty());
    EXPECT_GT(e.right - e.left, e.bottom - e.top);
    EXPECT_FALSE(IsColour(b.left, b.top, kRed));

    // A 1 px aperture: rings of radius 1 and up, nothing undefined.
    ast->SetApertureDimensions(1, 2, 0, 0, true, 0, TApertureMode::amTarget);
    ast->DrawSingleAperture(100, 100, true, TApertureMode::amTarget, kRed);
    const Box tiny = ColourBox(kRed);
    ASSERT_FALSE(tiny.Empty());
    EXPECT_GE(tiny.left, 97);
    EXPECT_LE(tiny.right, 103);
}

TEST_F(Display, WithoutADisplayNothingIsDrawn) {
    auto lone = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    lone->AstrometryApertures.assign(1, lone->DefaultAperture);
    lone->AstrometryApertures[0].Visible = true;
    lone->DrawAstrometryApertures(true);
    lone->DrawPhotometryApertures(true);
    lone->DrawSingleAperture(10, 10, true, TApertureMode::amComp, kRed);
    lone->DrawReferences();
    EXPECT_TRUE(lone->ShowingAApertures);
}

// Reference numbers on the chart: cut to two characters, so the 123rd
// reads "12".
TEST_F(Display, ReferenceNumbersOnTheChart) {
    ui::TImage chartImage(nullptr);
    auto chart = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    chart->SetChartImage(&chartImage);
    ast->SetChartBuilder(chart.get());
    ui::TBitmap& bmp = chartImage.Picture().Bitmap();
    auto whiteBox = [](ui::TBitmap& b) { return ColourBoxOf(b.Image(), 0xFFFFFF); };
    // The label of what is written at (110, 90) in the labels' font.
    auto written = [&whiteBox](const char* text) {
        ui::TBitmap ref;
        ref.SetSize(200, 200);
        ref.Canvas().Brush().Color = ui::clBlack;
        ref.Canvas().FillRect(ui::TRect{0, 0, 200, 200});
        ref.Canvas().Brush().Style = ui::TBrushStyle::bsClear;
        ref.Canvas().Font().SetName("Arial");
        ref.Canvas().Font().SetSize(10);
        ref.Canvas().Font().SetColor(ui::clWhite);
        ref.Canvas().TextOut(110, 90, text);
        return whiteBox(ref);
    };
    bmp.SetSize(200, 200);
    bmp.Canvas().Brush().Color = ui::clBlack;
    bmp.Canvas().FillRect(ui::TRect{0, 0, 200, 200});
    // 122 references off the chart, the 123rd at (100, 100).
    TChartObj off{};
    off.X = -1000;
    off.Y = -1000;
    ast->AAChartList().assign(122, off);
    TChartObj last{};
    last.X = 100;
    last.Y = 100;
    ast->AAChartList().push_back(last);
    ast->DrawReferences();
    const Box got = whiteBox(bmp), two = written("12"), three = written("123");
    ASSERT_FALSE(got.Empty());
    EXPECT_EQ(got.left, two.left);
    EXPECT_EQ(got.right, two.right);
    EXPECT_EQ(got.top, two.top);
    EXPECT_LT(two.right, three.right);
}

using vxl::testing::PaintCounter;

// Outlines and labels drawn on a shown control appear: each drawing asks
// for a repaint, which the next turn of the event loop delivers.
TEST_F(Display, DrawingAsksForARepaint) {
    ui::TPictureControl chartPicture(nullptr);
    auto chart = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    chart->SetChartImage(&chartPicture);
    ast->SetChartBuilder(chart.get());
    ui::TIndexedBitmap picture;
    picture.SetSize(200, 200);
    chartPicture.SetPicture(picture);
    chartPicture.SetBounds(0, 0, 200, 200);
    TChartObj obj{};
    obj.X = 100;
    obj.Y = 100;
    ast->AAChartList().assign(1, obj);
    OneAstrometryAperture(100, 100, false);
    ast->SetApertureXY(100, 100, 0, TSetLocMode::slmTarget, kRed, true);

    QWidget* display = image->ImageDisplay()->Widget();
    display->resize(200, 200);
    struct Case {
        const char* what;
        QWidget* widget;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"astrometry apertures", display, [this] { ast->DrawAstrometryApertures(false); }},
        {"photometry apertures", display, [this] { ast->DrawPhotometryApertures(false); }},
        {"one aperture", display, [this] { ast->DrawSingleAperture(50, 50, false, TApertureMode::amComp, kRed); }},
        {"reference numbers", chartPicture.Widget(), [this] { ast->DrawReferences(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.widget->show();
        QCoreApplication::processEvents();
        PaintCounter counter(c.widget);
        QCoreApplication::processEvents();
        ASSERT_EQ(counter.count, 0) << "nothing pending before the drawing";
        c.draw();
        QCoreApplication::processEvents();
        EXPECT_GE(counter.count, 1);
    }
}

}  // namespace
}  // namespace vxl
