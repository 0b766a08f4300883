// Drawing the chart, offscreen: star symbols and their labels, deep-sky
// symbols, bodies on screen and printed, asteroid marks, motion and dates,
// the scale bar, the CCD and guider boxes, the redraw of the chart image.
// Pixel probes; each case also writes its picture to the build folder
// (chart_pictures/) for a look.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "astro/solarsystem/theory_dates.h"
#include "catalogs/chart_builder.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/graphics.h"
#include "platform/ui/image_control.h"
#include "platform/ui/picture_control.h"
#include "tests/catalogs/catalog_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::FixedNow;

constexpr ui::TColor kSky = 0x000000;
constexpr ui::TColor kWhite = 0xFFFFFF;

void SavePicture(const ui::TBitmap& bmp, const std::string& name) {
    const std::string dir = std::string(VXL_BINARY_DIR) + "/chart_pictures/";
    std::filesystem::create_directories(dir);
    bmp.Image().save(QString::fromStdString(dir + name + ".png"));
}

// The bounding box of the pixels that are not the colour `bg` within a
// rectangle (empty when none).
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int Width() const { return right < left ? 0 : right - left + 1; }
    int Height() const { return bottom < top ? 0 : bottom - top + 1; }
};
Box InkBox(const ui::TBitmap& bmp, ui::TColor bg, ui::TRect r = {0, 0, 1 << 20, 1 << 20}) {
    Box b;
    const QImage& img = bmp.Image();
    const QRgb back = ui::ToQColor(bg).rgb();
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, img.height()); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, img.width()); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (back & 0xFFFFFF)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}
ui::TColor At(ui::TBitmap& bmp, int x, int y) { return bmp.Canvas().Pixel(x, y); }

TChartObj Star(double mag, std::int32_t x, std::int32_t y, TCatalogs cat = TCatalogs::tcVXLSC3) {
    TChartObj co{};
    co.Catalog = cat;
    co.Mag = mag;
    co.X = x;
    co.Y = y;
    return co;
}

// A chart of `pixels` a side drawn on a bitmap of `shown` a side (its top
// left part: what is drawn beyond it is clipped, and probes stay quick).
struct Drawing {
    ui::TOwned<TChartBuilder> b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    ui::TBitmap bmp;
    explicit Drawing(std::int32_t pixels = 200, double degrees = 1, int shown = 0) {
        ui::testing::TestApp();
        b->SetPixelsPerSide(pixels);
        b->SetDegreesPerSide(degrees);
        bmp.SetSize(shown > 0 ? shown : pixels, shown > 0 ? shown : pixels);
    }
    ui::TBitmap& Draw(const std::vector<TChartObj>& objects, const std::string& name = "") {
        b->ClearChartList();
        for (const TChartObj& co : objects) b->AppendToChartList(co);
        b->DrawChartOn(bmp, true);
        if (!name.empty()) SavePicture(bmp, name);
        return bmp;
    }
};

// ------------------------------------------------------------ stars

TEST(ChartDrawing, StarSymbolSizes) {
    struct Case {
        const char* what;
        double degrees;
        bool binned;
        double factor;
        double mag;
        int size;  // of the symbol's box; 1 a single pixel, 0 nothing
    };
    const Case cases[] = {
        {"magnitude 12 on a 1-degree chart", 1, false, 6, 12, 5},
        {"magnitude 17: a single pixel", 1, false, 6, 17, 1},
        {"magnitude 0", 1, false, 6, 0, 61},
        {"fainter than the size formula's limit on 3 degrees: nothing", 3, false, 6, 13.5, 0},
        {"formula size below 2 on 5 degrees: a pixel", 5, false, 1, 13, 1},
        {"formula size below 2 beyond 5.01 degrees: nothing", 6, false, 1, 13, 0},
        {"binned 6.0", 1, true, 6, 6.0, 30},
        {"binned 6.2: a pixel", 1, true, 6, 6.2, 1},
        {"binned 6.6", 1, true, 6, 6.6, 22},
        {"binned 14.4", 1, true, 6, 14.4, 4},
        // The bins go by the magnitude rounded half to even.
        {"binned 6.5: rounds to 6, a pixel", 1, true, 6, 6.5, 1},
        {"binned 8.5: rounds to 8", 1, true, 6, 8.5, 22},
        {"binned 9.5: rounds to 10", 1, true, 6, 9.5, 10},
        {"binned 12.5: rounds to 12", 1, true, 6, 12.5, 10},
        {"binned 12.6", 1, true, 6, 12.6, 4},
        {"binned 14.5: rounds to 14", 1, true, 6, 14.5, 4},
        {"binned 15.2", 1, true, 6, 15.2, 2},
        {"binned 16.5: rounds to 16", 1, true, 6, 16.5, 2},
        {"binned 16.6: a pixel", 1, true, 6, 16.6, 1},
        {"magnitude beyond 90: nothing", 1, false, 6, 95, 0},
        {"magnitude below -2: nothing", 1, false, 6, -2.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d(200, c.degrees);
        d.b->SetBinMags(c.binned);
        d.b->SetBuildChartFactor(c.factor);
        const Box box = InkBox(d.Draw({Star(c.mag, 100, 100)}), kSky);
        EXPECT_EQ(box.Width(), c.size);
        EXPECT_EQ(box.Height(), c.size);
        if (c.size > 1) {
            // The symbol's square has its corner at (X - S div 2, Y - S div 2).
            EXPECT_EQ(box.left, 100 - c.size / 2);
            EXPECT_EQ(box.top, 100 - c.size / 2);
        }
    }
}

TEST(ChartDrawing, StarSizeTables) {
    struct Case {
        double degrees, mag;
        std::int32_t size;
    };
    const Case cases[] = {
        {1, -0.5, 50}, {1, -0.49, 48}, {1, 0.49, 48}, {1, 0.5, 46}, {1, 17.9, 2}, {1, 18.49, 2}, {1, 18.5, 1},
        {2, 8.4, 10},  {2, 8.5, 12},   {2, 9.5, 8},   {2, 14.5, 1}, {3, -3, 34},   {3, 11.4, 2},  {3, 11.5, 1},
    };
    Drawing d;
    for (const Case& c : cases) {
        d.b->SetDegreesPerSide(c.degrees);
        EXPECT_EQ(d.b->GetStarSize(c.mag), c.size) << c.degrees << " " << c.mag;
    }
}

TEST(ChartDrawing, GreekNames) {
    struct Case {
        std::string name;
        bool greek;
        std::string text;
    };
    const Case cases[] = {
        {"Beta", true, "b"},     {" Alpha2 ", true, "a2"}, {"Omega", true, "w"},  {"Omicron0", true, "o0"},
        {"Vega2", false, "Vega2"}, {"beta", false, "beta"}, {"Alpha12", false, "Alpha12"}, {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(BayerNameToSymbolText(name), c.greek) << c.name;
        EXPECT_EQ(name, c.text) << c.name;
    }
    // The Symbol font shows them as Greek letters.
    EXPECT_EQ(ui::FontDisplayText("Symbol", "abgw2"), "\u03B1\u03B2\u03B3\u03C9" "2");
    EXPECT_EQ(ui::FontDisplayText("Arial", "abg"), "abg");
}

TEST(ChartDrawing, StarLabels) {
    // The label as it should look, written straight on a sky of its own.
    auto expected = [](const char* font, int height, const std::string& text, int x, int y, bool bold) {
        ui::TBitmap bmp(200, 200);
        ui::TCanvas& c = bmp.Canvas();
        c.Brush().Color = kSky;
        c.FillRect({0, 0, 200, 200});
        c.Brush().Style = ui::TBrushStyle::bsClear;
        c.Font().SetName(font);
        c.Font().SetHeight(height);
        c.Font().SetStyle(bold ? ui::TFontStyles{ui::TFontStyle::fsBold} : ui::TFontStyles{});
        c.Font().SetColor(kWhite);
        c.TextOut(x, y, text);
        return InkBox(bmp, kSky);
    };
    struct Case {
        const char* what;
        std::string con, name2;
        TCatalogs cat;
        bool landolt;
        const char* font;
        std::string shown;  // what the label shows; empty: no label
    };
    const Case cases[] = {
        {"beta", "Lyr", "Beta", TCatalogs::tcMag7, false, "DejaVu Sans", "\u03B2"},
        {"a plain name", "Lyr", "Vega2", TCatalogs::tcMag7, false, "Times New Roman", "Vega2"},
        {"a user star", "", "", TCatalogs::tcUserStars, false, "Arial", "U"},
        {"a Landolt standard of the user stars", "", "", TCatalogs::tcStdUserStars, true, "Arial", "SL"},
        {"a LONEOS standard", "", "", TCatalogs::tcStdLONEOS, false, "Arial", "S"},
        {"another catalog", "", "", TCatalogs::tcAPASS, false, "Arial", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        TChartObj co = Star(12, 60, 100, c.cat);
        co.Con = c.con;
        co.Name2 = c.name2;
        co.LandoltStd = c.landolt;
        d.b->CatalogUserStars().SetShowLabels(true);
        d.b->CatalogLONEOS().SetShowLabels(true);
        ui::TBitmap& bmp = d.Draw({co}, std::string("label_") + c.what);
        // The symbol is 5 pixels from (58, 98); its label begins 3 pixels
        // after it, centred on the star's row.
        const Box label = InkBox(bmp, kSky, {64, 0, 200, 200});
        if (c.shown.empty()) {
            EXPECT_EQ(label.Width(), 0);
            continue;
        }
        ui::TBitmap probe(10, 10);
        probe.Canvas().Font().SetName(c.font);
        probe.Canvas().Font().SetHeight(20);
        const bool bold = std::string(c.font) == "Arial";
        if (bold) probe.Canvas().Font().SetStyle({ui::TFontStyle::fsBold});
        const int h = probe.Canvas().TextHeight(c.shown);
        const Box want = expected(c.font, 20, c.shown, 58 + 5 + 3, 100 - h / 2, bold);
        EXPECT_EQ(label.left, want.left);
        EXPECT_EQ(label.top, want.top);
        EXPECT_EQ(label.Width(), want.Width());
        EXPECT_EQ(label.Height(), want.Height());
    }

    // Alpha2: alpha with a smaller 2 beside it, lowered.
    Drawing d;
    TChartObj co = Star(12, 60, 100, TCatalogs::tcMag7);
    co.Con = "Cen";
    co.Name2 = "Alpha2";
    ui::TBitmap& bmp = d.Draw({co}, "label_alpha2");
    ui::TBitmap probe(10, 10);
    probe.Canvas().Font().SetName("Symbol");
    probe.Canvas().Font().SetHeight(20);
    const int letterWidth = probe.Canvas().TextWidth("a");
    const Box letter = InkBox(bmp, kSky, {66, 0, 66 + letterWidth, 200});
    const Box digit = InkBox(bmp, kSky, {66 + letterWidth, 0, 200, 200});
    ASSERT_GT(letter.Width(), 0);
    ASSERT_GT(digit.Width(), 0);
    EXPECT_GT(digit.bottom, letter.bottom);
    EXPECT_LT(digit.Height(), letter.Height() + 4);
}

// ------------------------------------------------------------ deep sky

TChartObj DeepSky(const std::string& type, double major, double minor, std::int16_t angle = 0) {
    TChartObj co{};
    co.Catalog = TCatalogs::tcDeepSky;
    co.DSOType = type;
    co.MajAxis = major;
    co.MinAxis = minor;
    co.PosAng = angle;
    co.X = 100;
    co.Y = 100;
    return co;
}

TEST(ChartDrawing, DeepSkySymbols) {
    struct Case {
        const char* what;
        TChartObj co;
        int width, height;
        bool centreInk;  // the globular cluster's cross passes the centre
    };
    const Case cases[] = {
        // w 33 and h 17 grow to 40 by 21.
        {"a small bright nebula", DeepSky("BN", 1, 0.5), 40, 21, false},
        {"a small galaxy turned across", DeepSky("G/Sb", 1, 0.5, 90), 41, 21, false},
        {"a small galaxy upright", DeepSky("G", 1, 0.5, 0), 21, 41, false},
        // No minor axis: the outline falls to a line from the centre to the
        // northern end (P 0) or the eastern one (P 90).
        {"a galaxy without minor axis", DeepSky("G", 1, 0, 0), 1, 21, true},
        {"a galaxy without minor axis turned across", DeepSky("G", 1, 0, 90), 21, 1, true},
        {"a globular cluster", DeepSky("GC/", 1, 0.5), 40, 40, true},
        {"a planetary nebula", DeepSky("PN", 1, 0.5), 40, 21, false},
        {"a large cluster with nebulosity", DeepSky("CNB", 3, 1.5), 100, 50, false},
        {"an unknown type", DeepSky("XX", 3, 1.5), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d(2000, 1, 300);
        ui::TBitmap& bmp = d.Draw({c.co}, std::string("dso_") + c.what);
        const Box box = InkBox(bmp, kSky, {0, 0, 200, 200});
        EXPECT_NEAR(box.Width(), c.width, 1);
        EXPECT_NEAR(box.Height(), c.height, 1);
        EXPECT_EQ(At(bmp, 100, 100) != kSky, c.centreInk);
    }
}

// The box of the pixels where two pictures differ.
Box DiffBox(const ui::TBitmap& a, const ui::TBitmap& b) {
    Box box;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Image().pixel(x, y) != b.Image().pixel(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

TEST(ChartDrawing, DeepSkyLabels) {
    struct Case {
        const char* what;
        std::string type;
        bool drawLabels;
        const char* text;  // the label written, or nothing
        int left;          // where it begins
    };
    // 40 by 21 pixels about (100, 100): L = 80, T = 90.
    const Case cases[] = {
        {"globular: the Messier name", "GC", false, "M31", 116},
        {"galaxy: not without labels", "G", false, nullptr, 0},
        // 5 pixels beyond the first outline point within 10 rows of the
        // centre: point 0, 17 pixels (the focal distance) off the centre.
        {"galaxy: its number with labels", "G", true, "224", 122},
        {"bright nebula: the Messier name", "BN", false, "M31", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d(2000, 1, 300);
        d.b->SetDrawDSOLabels(c.drawLabels);
        TChartObj co = DeepSky(c.type, 1, 0.5, 90);
        co.Name2 = "NGC 224";
        co.Messier = "M31";
        ui::TBitmap labelled;
        labelled.Assign(d.Draw({co}, std::string("dso_label_") + c.what));
        d.b->SetDrawDSOLabels(false);
        co.Messier = "";
        const Box label = DiffBox(labelled, d.Draw({co}));
        if (!c.text) {
            EXPECT_EQ(label.Width(), 0);
            continue;
        }
        ui::TBitmap probe(10, 10);
        probe.Canvas().Font().SetName("Arial");
        probe.Canvas().Font().SetHeight(20);
        probe.Canvas().Font().SetStyle({ui::TFontStyle::fsBold, ui::TFontStyle::fsItalic});
        EXPECT_NEAR(label.Width(), probe.Canvas().TextWidth(c.text), 3);
        EXPECT_NEAR(label.left, c.left, 2);
    }
}

// ------------------------------------------------------------ bodies

TEST(ChartDrawing, SunAndMarsOnScreenAndPrinted) {
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printed" : "screen");
        Drawing d(2000, 1);  // a quarter degree is 500 pixels
        d.b->SetPrintingChart(printing);
        TChartObj sun{};
        sun.Catalog = TCatalogs::tcSun;
        sun.Name1 = "Sun";
        sun.X = 1000;
        sun.Y = 1000;
        TChartObj mars = sun;
        mars.Catalog = TCatalogs::tcMars;
        mars.Name1 = "MARS";  // told by name without regard to case
        mars.X = 1800;
        mars.Y = 200;
        ui::TBitmap& bmp = d.Draw({sun, mars}, printing ? "bodies_printed" : "bodies_screen");
        const ui::TColor bg = printing ? kWhite : kSky;
        // The disc: hatched (some pixels drawn, some not) within r = 500,
        // nothing beyond it.
        const Box disc = InkBox(bmp, bg, {400, 400, 1600, 1600});
        EXPECT_NEAR(disc.Width(), 1000, 2);
        EXPECT_NEAR(disc.Height(), 1000, 2);
        int inked = 0;
        for (int x = 700; x < 800; ++x) inked += At(bmp, x, 1000) != bg;
        EXPECT_GT(inked, 5);
        EXPECT_LT(inked, 95);
        const ui::TColor discColour = printing ? 0x000000 : 0x00FFFF;
        EXPECT_EQ(At(bmp, 500, 1000), discColour);  // the outline
        // Mars: a circle of radius 10, red on screen, black printed.
        const Box m = InkBox(bmp, bg, {1700, 100, 1900, 300});
        EXPECT_NEAR(m.Width(), 20, 1);
        EXPECT_NEAR(m.Height(), 20, 1);
        EXPECT_EQ(At(bmp, 1790, 200), printing ? 0x000000 : 0x0000FF);
    }
}

// Each body's circle of radius 10 in its colour on screen, the Sun's and
// the Moon's under a disc of a quarter degree (50 pixels here).
TEST(ChartDrawing, BodyColoursOnScreen) {
    constexpr ui::TColor kYellow = 0x00FFFF, kAqua = 0xFFFF00, kRed = 0x0000FF;
    struct Case {
        TCatalogs catalog;
        const char* name;  // told by name, without regard to case
        ui::TColor circle;
        ui::TColor disc;  // kSky: none
    };
    const Case cases[] = {
        {TCatalogs::tcMercury, "Mercury", kYellow, kSky}, {TCatalogs::tcVenus, "Venus", kWhite, kSky},
        {TCatalogs::tcMars, "Mars", kRed, kSky},          {TCatalogs::tcJupiter, "jupiter", kYellow, kSky},
        {TCatalogs::tcSaturn, "Saturn", kYellow, kSky},   {TCatalogs::tcUranus, "Uranus", kAqua, kSky},
        {TCatalogs::tcNeptune, "Neptune", kAqua, kSky},   {TCatalogs::tcPluto, "PLUTO", kYellow, kSky},
        {TCatalogs::tcSun, "Sun", kAqua, kYellow},        {TCatalogs::tcMoon, "Moon", kAqua, kWhite},
        // The name decides, not the catalog.
        {TCatalogs::tcMercury, "Venus", kWhite, kSky},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(200, 1);
        TChartObj body{};
        body.Catalog = c.catalog;
        body.Name1 = c.name;
        body.X = 100;
        body.Y = 100;
        ui::TBitmap& bmp = d.Draw({body});
        EXPECT_EQ(At(bmp, 90, 100), c.circle);
        EXPECT_EQ(At(bmp, 100, 90), c.circle);
        EXPECT_EQ(At(bmp, 50, 100), c.disc);
    }
}

TEST(ChartDrawing, NoSunDiscWithoutAScale) {
    Drawing d(200, 1);
    d.b->SetDegreesPerPixel(0);
    TChartObj sun{};
    sun.Catalog = TCatalogs::tcSun;
    sun.Name1 = "Sun";
    sun.X = 100;
    sun.Y = 100;
    const Box box = InkBox(d.Draw({sun}), kSky);
    EXPECT_NEAR(box.Width(), 20, 1);  // the circle of radius 10 only
}

// ------------------------------------------------------------ asteroids

TEST(ChartDrawing, TargetMarkMotionAndDates) {
    const rtl::TDateTime now = rtl::EncodeDateTime(2024, 3, 20, 12, 0, 0, 0);
    FixedNow fixed(now);
    Drawing d(600, 1);
    TChartObj target{};
    target.Catalog = TCatalogs::tcAsteroid;
    target.X = 300;
    target.Y = 300;
    TChartObj motion{};
    motion.Catalog = TCatalogs::tcAstMo;
    motion.JD = DateTimeToAJD(now) - 0.5;  // half a day after the first place
    motion.ExtMag.Mags.B = 100;
    motion.ExtMag.Mags.V = 500;
    motion.ExtMag.Mags.R = 200;
    motion.ExtMag.Mags.I = 500;
    motion.ExtMag.Mags.SG = 14;
    motion.ExtMag.Mags.SR = 15;
    ui::TBitmap& bmp = d.Draw({target, motion}, "asteroids");
    // The mark: four arms from 15 to 35 pixels off the place, none at it.
    EXPECT_EQ(At(bmp, 300, 300), kSky);
    EXPECT_EQ(At(bmp, 300, 270), kWhite);
    EXPECT_EQ(At(bmp, 330, 300), kWhite);
    EXPECT_EQ(At(bmp, 300, 310), kSky);
    // The motion: green at the first place, maroon at the second, a red
    // dot where the asteroid is now; the record follows it.
    EXPECT_EQ(At(bmp, 95, 500), 0x00FF00);
    EXPECT_EQ(At(bmp, 205, 500), 0x000080);
    EXPECT_EQ(At(bmp, 150, 500), 0x0000FF);
    const TChartObj& moved = *d.b->ChartList()[1];
    EXPECT_EQ(+moved.X, 150);
    EXPECT_EQ(+moved.Y, 500);
    EXPECT_DOUBLE_EQ(double{moved.Mag}, 14.5);
    EXPECT_FALSE(FitsChartPlate(moved));
}

TEST(ChartDrawing, AsteroidDatesOnOneDayAreNumbered) {
    Drawing d(600, 1);
    d.b->SetDrawDates(true);
    d.b->SetAsteroidPositions(2);
    TChartObj a{};
    a.Catalog = TCatalogs::tcAsteroid;
    a.X = 200;
    a.Y = 200;
    a.JD = 2460390.3;
    TChartObj b = a;
    b.X = 400;
    b.Y = 220;
    b.JD = 2460390.4;
    ui::TBitmap& bmp = d.Draw({a, b}, "dates_same_day");
    // A flat track: each text centred below its point, 50 pixels down.
    ui::TBitmap probe(10, 10);
    ui::TCanvas& pc = probe.Canvas();
    pc.Font().SetName("Arial");
    pc.Font().SetHeight(36);
    pc.Font().SetStyle({ui::TFontStyle::fsItalic});
    for (const auto& [text, x, y] : {std::tuple{"1", 200, 200}, std::tuple{"2", 400, 220}}) {
        const int w = pc.TextWidth(text);
        const Box ink = InkBox(bmp, kSky, {x - w / 2 - 2, y + 50, x + w / 2 + 3, y + 50 + pc.TextHeight(text)});
        EXPECT_GT(ink.Width(), 3) << text;
        // "1" is narrow, "2" wide: the ink tells them apart.
        if (std::string(text) == "1") {
            EXPECT_LT(ink.Width(), w - 2);
        }
    }
    // Nothing at all when there are no asteroid positions to date.
    d.b->SetAsteroidPositions(0);
    const Box none = InkBox(d.Draw({a, b}), kSky, {0, 260, 600, 600});
    EXPECT_EQ(none.Width(), 0);
}

// ------------------------------------------------------------ scale bar

// The text of the scale bar: the pixels of `text` written as the bar
// writes it (Arial 60 bold in the star colour, clear brush) at (x, y).
void ExpectScaleText(ui::TBitmap& bmp, int x, int y, const std::string& text) {
    ui::TBitmap probe(bmp.Width(), bmp.Height());
    ui::TCanvas& pc = probe.Canvas();
    pc.Brush().Color = kSky;
    pc.Brush().Style = ui::TBrushStyle::bsSolid;
    pc.FillRect({0, 0, probe.Width(), probe.Height()});
    pc.Brush().Style = ui::TBrushStyle::bsClear;
    pc.Font().SetName("Arial");
    pc.Font().SetHeight(60);
    pc.Font().SetStyle({ui::TFontStyle::fsBold});
    pc.Font().SetColor(kWhite);
    pc.TextOut(x, y, text);
    const int w = pc.TextWidth(text), h = pc.TextHeight(text);
    int differing = 0;
    for (int yy = y; yy < std::min(y + h, bmp.Height()); ++yy)
        for (int xx = x; xx < std::min(x + w, bmp.Width()); ++xx)
            differing += bmp.Image().pixel(xx, yy) != probe.Image().pixel(xx, yy);
    EXPECT_EQ(differing, 0) << text;
}

TEST(ChartDrawing, ScaleBar) {
    struct Case {
        const char* what;
        TScaleType type;
        double degrees;
        int length;
        const char* text;
    };
    // 600 pixels a side.
    const Case cases[] = {
        {"one degree", TScaleType::stNormal, 2, 300, "1\u00B0"},
        {"exactly one degree: half", TScaleType::stNormal, 1, 300, "1/2\u00B0"},
        {"half a degree", TScaleType::stNormal, 0.8, 375, "1/2\u00B0"},
        {"exactly half a degree: a quarter", TScaleType::stNormal, 0.5, 300, "1/4\u00B0"},
        {"a quarter", TScaleType::stNormal, 0.3, 500, "1/4\u00B0"},
        {"exactly a quarter: a tenth", TScaleType::stNormal, 0.25, 240, "1/10\u00B0"},
        {"a tenth", TScaleType::stNormal, 0.2, 300, "1/10\u00B0"},
        {"arcminutes", TScaleType::stNormal, 0.05, 300, " 1.5'"},
        {"directions only", TScaleType::stDirectionsOnly, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d(600, c.degrees);
        d.b->SetScaleType(c.type);
        ui::TBitmap& bmp = d.Draw({Star(99, 0, 0)}, std::string("scale_") + c.what);
        if (c.length > 0) {
            // Bars 3 pixels wide from (35, 35) across and down.
            EXPECT_EQ(At(bmp, 35 + c.length - 2, 35), kWhite);
            EXPECT_EQ(At(bmp, 35 + c.length + 3, 36), kSky);
            EXPECT_EQ(At(bmp, 35, 35 + c.length - 2), kWhite);
            EXPECT_GT(InkBox(bmp, kSky, {c.length + 40, 0, c.length + 100, 35}).Width(), 0);  // "W"
            ExpectScaleText(bmp, c.length / 2, 40, c.text);
        } else {
            EXPECT_EQ(At(bmp, 100, 35), kSky);
            EXPECT_GT(InkBox(bmp, kSky, {540, 20, 600, 100}).Width(), 0);   // "W"
            EXPECT_GT(InkBox(bmp, kSky, {20, 540, 100, 600}).Width(), 0);   // "S"
        }
    }
}

// ------------------------------------------------------------ boxes

TEST(ChartDrawing, BoxesShowOnceAndGoAgain) {
    ui::testing::TestApp();
    ui::TImage image(nullptr);
    auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    b->SetPixelsPerSide(200);
    b->SetDegreesPerSide(1);
    image.Picture().Bitmap().SetSize(200, 200);
    b->SetChartImage(&image);
    b->SetCCDBox({20, 20, 120, 90});
    b->SetGuiderBox({150, 150, 180, 170});
    ui::TBitmap& bmp = image.Picture().Bitmap();
    b->DisplayCCDBoxes(true, false);  // before any drawing: nothing
    b->AppendToChartList(Star(99, 0, 0));
    b->DrawChart(true);
    EXPECT_EQ(At(bmp, 20, 50), kSky);
    b->DisplayCCDBoxes(true, false);
    b->DisplayCCDBoxes(true, false);
    SavePicture(bmp, "boxes");
    EXPECT_EQ(At(bmp, 20, 50), 0x0000FF);
    EXPECT_EQ(At(bmp, 20, 20), 0x0000FF);
    EXPECT_EQ(At(bmp, 119, 89), 0x0000FF);
    EXPECT_EQ(At(bmp, 150, 160), 0x00FF00);
    b->DisplayCCDBoxes(false, false);
    EXPECT_EQ(InkBox(bmp, kSky).Width(), 0);
    // With the centre mark.
    b->DisplayCCDBoxes(false, true);
    EXPECT_EQ(At(bmp, 100, 70), kWhite);
}

// ------------------------------------------------------------ redraws

TEST(ChartDrawing, SettersRedrawIntoTheChartImage) {
    ui::testing::TestApp();
    ui::TPictureControl display(nullptr);
    auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
    b->SetChartImage(&display);
    b->SetPixelsPerSide(100);
    b->SetDegreesPerSide(1);
    ui::TIndexedBitmap picture;
    picture.SetSize(100, 100);
    display.SetPicture(picture);
    b->AppendToChartList(Star(5, 50, 50));
    b->SetDrawDates(true);  // a change redraws
    EXPECT_GT(InkBox(display.Surface(), kSky).Width(), 20);
    // Drawing suppressed: nothing changes.
    b->SetAllowRedraw(false);
    b->ClearChartList();
    b->AppendToChartList(Star(5, 20, 20));
    b->SetDrawDates(false);
    EXPECT_EQ(InkBox(display.Surface(), kSky, {0, 0, 35, 35}).Width(), 0);
}

// A chart drawn again on the same picture clears only what was drawn on it
// since the last chart. Whatever drew there (the chart's own symbols and
// labels, the CCD boxes, aperture rings and reference labels drawn through
// the canvas, markers drawn through the raw painter, rows written directly),
// the new chart must come out as it does on a fresh picture.
TEST(ChartDrawing, ANewChartKeepsNothingOfTheLastOneOrOfMarksOnIt) {
    ui::testing::TestApp();
    constexpr int kSide = 300;
    const std::vector<TChartObj> first = {Star(3, 40, 40), Star(9, 250, 60), Star(12, 150, 260)};
    const std::vector<TChartObj> second = {Star(7, 100, 200)};
    auto chart = [](ui::TImage& image) {
        auto b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        b->SetPixelsPerSide(kSide);
        b->SetDegreesPerSide(1);
        image.Picture().Bitmap().SetSize(kSide, kSide);
        b->SetChartImage(&image);
        return b;
    };
    auto draw = [](TChartBuilder& b, const std::vector<TChartObj>& objects) {
        b.ClearChartList();
        for (const TChartObj& co : objects) b.AppendToChartList(co);
        b.DrawChart(true);
    };
    ui::TImage fresh(nullptr);
    draw(*chart(fresh), second);

    const std::pair<const char*, std::function<void(TChartBuilder&, ui::TBitmap&)>> marks[] = {
        {"the last chart alone", [](TChartBuilder&, ui::TBitmap&) {}},
        {"CCD and guider boxes",
         [](TChartBuilder& b, ui::TBitmap&) {
             b.SetCCDBox({20, 150, 120, 220});
             b.SetGuiderBox({200, 200, 260, 240});
             b.DisplayCCDBoxes(true, true);
         }},
        {"aperture rings and reference labels through the canvas",
         [](TChartBuilder&, ui::TBitmap& bmp) {
             ui::TCanvas& c = bmp.Canvas();
             c.Pen().Color = 0x00FFFF;
             c.Brush().Style = ui::TBrushStyle::bsClear;
             c.Ellipse(180, 120, 230, 170);
             c.Font().SetHeight(-14);
             c.TextOut(60, 270, "Ref 12");
         }},
        {"a marker through the raw painter",
         [](TChartBuilder&, ui::TBitmap& bmp) {
             bmp.Canvas().Painter()->fillRect(QRect(270, 130, 6, 6), Qt::magenta);
         }},
        {"rows written directly",
         [](TChartBuilder&, ui::TBitmap& bmp) { std::fill_n(bmp.ScanLine(290), 4 * 20, std::uint8_t(0xFF)); }},
    };
    for (const auto& [what, mark] : marks) {
        SCOPED_TRACE(what);
        ui::TImage image(nullptr);
        auto b = chart(image);
        ui::TBitmap& bmp = image.Picture().Bitmap();
        draw(*b, first);
        mark(*b, bmp);
        draw(*b, second);
        const Box diff = DiffBox(bmp, fresh.Picture().Bitmap());
        EXPECT_EQ(diff.Width(), 0) << "differs from x " << diff.left << ", y " << diff.top;
    }
}

}  // namespace
}  // namespace vxl
