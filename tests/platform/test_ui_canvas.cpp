/*
 * Draws on small in-memory bitmaps and reads the pixels back to pin down which ones a canvas call
 * sets, and checks text measuring, font substitution and font change notices. Pixel() is the usual
 * way back from a drawing, so the expected values are exact coordinates and colours, while text is
 * judged by the box around its ink or by its measured size. The last fixture covers
 * FillBackground, which remembers what was drawn since the fill before; its tests therefore depend
 * on the order of fill, draw and fill again. TestApp() is called before any of the bitmap tests
 * draws.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::TestApp;

// A small white bitmap to draw on.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        bmp.SetSize(20, 20);
    }
    TColor At(int x, int y) { return bmp.Canvas().Pixel(x, y); }
    TBitmap bmp;
};

TEST_F(CanvasTest, FillRectLeavesOutRightColumnAndBottomRow)
{
    bmp.Canvas().Brush().Color = clRed;
    // The right and bottom edges are exclusive: this fills columns 2 to 5 and rows 3 to 7, so (5,
    // 7) is the last red pixel, and (6, 7) and (5, 8) stay white.
    bmp.Canvas().FillRect(Rect(2, 3, 6, 8));
    EXPECT_EQ(At(2, 3), clRed);
    EXPECT_EQ(At(5, 7), clRed);
    EXPECT_EQ(At(6, 7), clWhite);
    EXPECT_EQ(At(5, 8), clWhite);
    EXPECT_EQ(At(1, 3), clWhite);
}

TEST_F(CanvasTest, LineToLeavesOutItsEndPixel)
{
    struct Case {
        TPoint from, to, lastDrawn;
    };
    const Case cases[] = {
        {{1, 1}, {6, 1}, {5, 1}},    // right
        {{6, 2}, {1, 2}, {2, 2}},    // left
        {{3, 2}, {3, 9}, {3, 8}},    // down
        {{4, 9}, {4, 2}, {4, 3}},    // up
        {{10, 10}, {15, 15}, {14, 14}},  // diagonal
    };
    for (const Case& c : cases) {
        // The bitmap is shared by all rows of the table, so it is whitened first; otherwise a line
        // from an earlier row could satisfy or spoil a later check.
        bmp.Canvas().Brush().Color = clWhite;
        bmp.Canvas().FillRect(Rect(0, 0, 20, 20));
        bmp.Canvas().Pen().Color = clBlue;
        bmp.Canvas().MoveTo(c.from.X, c.from.Y);
        bmp.Canvas().LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(At(c.from.X, c.from.Y), clBlue) << c.from.X << "," << c.from.Y;
        EXPECT_EQ(At(c.lastDrawn.X, c.lastDrawn.Y), clBlue) << c.lastDrawn.X << "," << c.lastDrawn.Y;
        EXPECT_EQ(At(c.to.X, c.to.Y), clWhite) << c.to.X << "," << c.to.Y;
        // The pen still moves to the pixel left out, so a following LineTo() starts there and a
        // chain of lines has no gap.
        EXPECT_EQ(bmp.Canvas().PenPos(), c.to);
    }
}

// Lines to far points (a projected place near the edge of a projection)
// draw what falls on the bitmap, at once, like shorter lines do.
TEST_F(CanvasTest, LinesToFarPointsDrawTheirVisiblePart)
{
    // Each coordinate fits a 32-bit int, whose limit is 2147483647, but the distance from -kFar to
    // kFar is 4000000000 and does not. Stepping along such a line pixel by pixel would also take
    // billions of steps.
    constexpr int kFar = 2000000000;
    struct Case {
        const char* what;
        TPoint from, to;
        std::vector<TPoint> drawn;     // some pixels on the bitmap it must set
        std::vector<TPoint> untouched; // and some it must leave
    };
    // Expected pixels follow from the line's equation. "steep" moves one column over two billion
    // rows, so it is still in column 10 at row 19. "passing by" is y = x + 10: it enters the
    // bitmap at (0, 10), leaves it at (9, 19) and misses both upper corners. "outside" runs along
    // y = -5 and must set nothing.
    const std::vector<Case> cases = {
        {"right", {0, 5}, {kFar, 5}, {{0, 5}, {10, 5}, {19, 5}}, {{0, 4}, {0, 6}}},
        {"left", {19, 7}, {-kFar, 7}, {{19, 7}, {0, 7}}, {{19, 6}}},
        {"both ends far", {-kFar, 9}, {kFar, 9}, {{0, 9}, {19, 9}}, {{5, 8}}},
        {"down", {3, 0}, {3, kFar}, {{3, 0}, {3, 19}}, {{2, 0}, {4, 19}}},
        {"up", {4, 19}, {4, -kFar}, {{4, 19}, {4, 0}}, {{5, 10}}},
        {"diagonal", {0, 0}, {kFar, kFar}, {{0, 0}, {7, 7}, {19, 19}}, {{1, 0}, {0, 1}}},
        {"steep", {10, 0}, {11, kFar}, {{10, 0}, {10, 19}}, {{9, 5}, {12, 5}}},
        {"passing by", {-kFar, -kFar + 10}, {kFar, kFar + 10}, {{0, 10}, {9, 19}}, {{10, 0}, {19, 0}}},
        {"outside", {-kFar, -5}, {kFar, -5}, {}, {{0, 0}, {19, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bmp.Canvas().Brush().Color = clWhite;
        bmp.Canvas().FillRect(Rect(0, 0, 20, 20));
        bmp.Canvas().Pen().Color = clBlack;
        bmp.Canvas().MoveTo(c.from.X, c.from.Y);
        bmp.Canvas().LineTo(c.to.X, c.to.Y);
        for (const TPoint& p : c.drawn) EXPECT_EQ(At(p.X, p.Y), clBlack) << p.X << "," << p.Y;
        for (const TPoint& p : c.untouched) EXPECT_EQ(At(p.X, p.Y), clWhite) << p.X << "," << p.Y;
    }
}

TEST_F(CanvasTest, RectangleDrawsItsOutlineInsideAndFillsTheInterior)
{
    bmp.Canvas().Pen().Color = clBlack;
    bmp.Canvas().Brush().Color = clYellow;
    // The outline takes up columns 2 and 7 and rows 2 and 5, inside the exclusive edges 8 and 6;
    // the brush fills what lies between.
    bmp.Canvas().Rectangle(2, 2, 8, 6);
    EXPECT_EQ(At(2, 2), clBlack);
    EXPECT_EQ(At(7, 5), clBlack);
    EXPECT_EQ(At(7, 2), clBlack);
    EXPECT_EQ(At(2, 5), clBlack);
    EXPECT_EQ(At(3, 3), clYellow);
    EXPECT_EQ(At(8, 5), clWhite);
    EXPECT_EQ(At(7, 6), clWhite);
}

TEST_F(CanvasTest, SystemColoursDrawAsTheFixedWindowsDefaults)
{
    const struct {
        TColor system;
        TColor rgb;
    } cases[] = {
        {clBtnFace, RGB(0xF0, 0xF0, 0xF0)},     {clBtnShadow, RGB(0xA0, 0xA0, 0xA0)},
        {clBtnHighlight, RGB(0xFF, 0xFF, 0xFF)}, {cl3DDkShadow, RGB(0x69, 0x69, 0x69)},
        {cl3DLight, RGB(0xE3, 0xE3, 0xE3)},      {clWindow, RGB(0xFF, 0xFF, 0xFF)},
        {clHighlight, RGB(0x00, 0x78, 0xD7)},    {clInfoBk, RGB(0xFF, 0xFF, 0xE1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorToRGB(c.system), c.rgb);
        // The bitmap stores the resolved colour, so reading the pixel gives the RGB value and not
        // the system constant that was passed in.
        bmp.Canvas().SetPixel(0, 0, c.system);
        EXPECT_EQ(At(0, 0), c.rgb);
    }
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    // Red sits in the lowest byte and blue in the highest of the three, the reverse of the usual
    // 0xRRGGBB notation.
    EXPECT_EQ(clRed, 0x0000FF);
}

TEST_F(CanvasTest, PixelOutsideTheBitmapIsNoColour)
{
    EXPECT_EQ(At(-1, 0), clNone);
    EXPECT_EQ(At(20, 5), clNone);
}

TEST_F(CanvasTest, ACanvasWithoutADeviceDrawsNothing)
{
    TCanvas canvas;
    canvas.FillRect(Rect(0, 0, 5, 5));
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5);
    EXPECT_FALSE(canvas.Active());
    // The pen position is kept by the canvas itself, so it moves even though there is nothing to
    // draw on.
    EXPECT_EQ(canvas.PenPos(), Point(5, 5));
    EXPECT_EQ(canvas.Pixel(0, 0), clNone);
}

TEST_F(CanvasTest, ResizingKeepsThePictureAndFillsNewPixelsWithTheBrush)
{
    bmp.Canvas().SetPixel(3, 3, clRed);
    bmp.Canvas().Brush().Color = clGreen;
    // One call widens the bitmap from 20 to 30 and cuts its height from 20 to 10. Column 25 is new
    // and takes the brush colour, which must therefore be set before the resize.
    bmp.SetSize(30, 10);
    EXPECT_EQ(At(3, 3), clRed);
    EXPECT_EQ(At(25, 5), clGreen);
    EXPECT_EQ(bmp.Height(), 10);
}

TEST_F(CanvasTest, WordWrappedTextMeasuresTallerThanOneLine)
{
    TCanvas& c = bmp.Canvas();
    c.Font().SetName("Tahoma");
    c.Font().SetHeight(-11);
    TRect one = Rect(0, 0, 1000, 0);
    // With DT_CALCRECT the call writes the needed size into the rectangle, which is why each one
    // starts with height 0. For the wrapped text below, the width of 60 passed in is the limit at
    // which DT_WORDBREAK breaks lines.
    c.DrawText("word", one, DT_CALCRECT);
    TRect wrapped = Rect(0, 0, 60, 0);
    c.DrawText("several words that cannot fit on one line", wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(one.Height(), 0);
    EXPECT_GE(wrapped.Height(), 2 * one.Height());
    TRect twoLines = Rect(0, 0, 1000, 0);
    c.DrawText("line\rline", twoLines, DT_CALCRECT);
    EXPECT_EQ(twoLines.Height(), 2 * one.Height());
}

// The bounding box of the pixels that are not white.
TRect InkBounds(TCanvas& c, int w, int h)
{
    // Starts inside out so that the first inked pixel sets all four sides: a lone pixel at (3, 4)
    // gives {3, 4, 4, 5}, with right and bottom exclusive. Without any ink the result stays inside
    // out, so callers check IsEmpty() before they trust the sides.
    TRect r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.Pixel(x, y) != clWhite) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                                std::max(r.Bottom, y + 1)};
    return r;
}

TEST(CanvasTextTurned, RunsFromItsStartPointInTheFontsOrientation)
{
    TestApp();
    // Orientation counts tenths of a degree, counter-clockwise: 900 runs upward and 2700 downward.
    // The start point is the corner of the text cell where the text begins, so the cell extends to
    // the right of x = 50 in one case and to the left of x = 70 in the other.
    const struct {
        int orientation;
        bool taller;
        int startX, startY;  // where the text starts on a 120 x 120 bitmap
        TRect within;        // where all of it must lie
    } cases[] = {
        {0, false, 10, 50, Rect(10, 50, 120, 80)},
        {900, true, 50, 110, Rect(50, 0, 80, 110)},     // upward, cell to the right
        {2700, true, 70, 10, Rect(40, 10, 70, 120)},    // downward, cell to the left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        TBitmap bmp(120, 120);
        TCanvas& canvas = bmp.Canvas();
        canvas.Font().SetName("Tahoma");
        canvas.Font().SetHeight(-16);
        canvas.Font().SetOrientation(c.orientation);
        canvas.Brush().Style = TBrushStyle::bsClear;
        canvas.TextOut(c.startX, c.startY, "Wide text");
        const TRect ink = InkBounds(canvas, 120, 120);
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_EQ(ink.Height() > ink.Width(), c.taller) << ink.Width() << "x" << ink.Height();
        EXPECT_GE(ink.Left, c.within.Left);
        EXPECT_GE(ink.Top, c.within.Top);
        EXPECT_LE(ink.Right, c.within.Right);
        EXPECT_LE(ink.Bottom, c.within.Bottom);
        // The extent is measured along the baseline, whatever the turn.
        EXPECT_GT(canvas.TextWidth("Wide text"), canvas.TextHeight("Wide text"));
    }
}

TEST(CanvasTextTurned, TextRectClipsTurnedText)
{
    TestApp();
    TBitmap bmp(60, 60);
    TCanvas& canvas = bmp.Canvas();
    canvas.Font().SetHeight(-14);
    canvas.Font().SetOrientation(900);
    canvas.Brush().Style = TBrushStyle::bsClear;
    // The text starts at the bottom edge, y = 58, and runs upward, so it reaches the top of the
    // clip after 28 pixels; ink above row 30 would mean that the clip was ignored or turned with
    // the text.
    canvas.TextRect(Rect(10, 30, 40, 58), 12, 58, "Caption text");
    const TRect ink = InkBounds(canvas, 60, 60);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Top, 30);
    EXPECT_LE(ink.Bottom, 58);
}

TEST(CanvasTextMetrics, HeightAndAverageWidthOfTheFont)
{
    TestApp();
    TBitmap bmp(10, 10);
    TCanvas& c = bmp.Canvas();
    c.Font().SetName("Lucida Console");
    c.Font().SetHeight(-13);
    TTextMetric tm = c.GetTextMetrics();
    EXPECT_EQ(tm.tmHeight, c.TextHeight("Xg"));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 13);
    // In a fixed-pitch face every character is as wide as the average.
    EXPECT_EQ(c.TextWidth("MMMMil"), 6 * tm.tmAveCharWidth);
    // The flag reads against its name: in Windows text metrics, TMPF_FIXED_PITCH is set for a
    // variable-pitch face and clear for a fixed-pitch one. Hence 0 here and non-zero for Tahoma
    // below.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
    EXPECT_EQ(tm.tmWeight, 400);

    c.Font().SetName("Tahoma");
    c.Font().SetStyle({TFontStyle::fsBold});
    tm = c.GetTextMetrics();
    EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(tm.tmWeight, 700);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_LT(tm.tmAveCharWidth, tm.tmHeight);
}

TEST(CanvasText, CarriageReturnsBecomeLineBreaks)
{
    // A carriage return followed by a line feed counts as one break, so "b\r\nc" gets no empty
    // line between b and c.
    EXPECT_EQ(DisplayText("a\rb\r\nc\nd"), "a\nb\nc\nd");
    EXPECT_EQ(DisplayText("\r"), "\n");
}

TEST(Fonts, DesignFacesAreSubstituted)
{
    EXPECT_EQ(SubstituteFontName("Segoe UI"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFontName("tahoma"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFontName("Verdana"), "DejaVu Sans");
    EXPECT_EQ(SubstituteFontName("Lucida Console"), "DejaVu Sans Mono");
    // A name without a substitute comes back unchanged. The lower-case "tahoma" above shows that
    // the lookup ignores case.
    EXPECT_EQ(SubstituteFontName("Some Face"), "Some Face");
}

TEST(Fonts, SizeAndHeightAreTiedAtNinetySixPixelsPerInch)
{
    TFont f;
    f.SetSize(13);
    // 13 points at 96 pixels per inch are 13 * 96 / 72 = 17.33 pixels, rounded to 17. The minus
    // sign follows the Windows convention for a character height as opposed to a cell height. The
    // other way round, 11 * 72 / 96 = 8.25 gives size 8.
    EXPECT_EQ(f.Height(), -17);
    f.SetHeight(-11);
    EXPECT_EQ(f.Size(), 8);
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    f.SetStyle({TFontStyle::fsBold});
    // Setting the style the font already has is no change and must not call OnChange again.
    f.SetStyle({TFontStyle::fsBold});
    EXPECT_EQ(changes, 1);
}

TEST(Fonts, OrientationIsPartOfTheFont)
{
    TFont turned;
    int changes = 0;
    turned.OnChange = [&] { ++changes; };
    turned.SetOrientation(900);
    EXPECT_EQ(changes, 1);
    TFont copy;
    EXPECT_TRUE(copy.SameAs(TFont()));
    copy.Assign(turned);
    EXPECT_EQ(copy.Orientation(), 900);
    EXPECT_TRUE(copy.SameAs(turned));
}

// ------------------------------------------------------------ background fills

// FillBackground fills again only what was drawn on since the last one: a
// drawing call that left its pixels unnoted would keep them through the
// next fill. Each case draws a mark in the middle of a bitmap of many tiles
// and fills the background again: no pixel of the mark may be left.
class CanvasFillBackground : public ::testing::Test {
protected:
    static constexpr int kW = 300, kH = 200;
    static constexpr TColor kSky = 0x400000;
    void SetUp() override
    {
        TestApp();
        bmp.SetSize(kW, kH);
        Fill(kSky);
    }
    // Leaves the brush solid and in the given colour, so a test that draws afterwards has to set
    // its own brush colour first.
    void Fill(TColor colour)
    {
        TCanvas& c = bmp.Canvas();
        c.Brush().Color = colour;
        c.Brush().Style = TBrushStyle::bsSolid;
        c.FillBackground(Rect(0, 0, kW, kH));
    }
    // Pixels not of the colour (at most the first few named).
    std::string Stray(TColor colour)
    {
        std::string out;
        int count = 0;
        // The count goes up inside the condition, so every differing pixel is counted but only the
        // first three are named. An empty string means that the whole bitmap has the colour.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (bmp.Canvas().Pixel(x, y) != colour && ++count <= 3)
                    out += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
        return count == 0 ? "" : std::to_string(count) + " pixels, first " + out;
    }
    // A pixel written into the bitmap's memory behind the canvas's back.
    void WriteUnnoted(int x, int y, QRgb value)
    {
        // Writing through the image's memory bypasses the canvas, so nothing records the change.
        // The offset assumes four bytes per pixel, and there is no range check: x and y must lie
        // on the bitmap.
        auto& image = const_cast<QImage&>(bmp.Image());
        std::memcpy(image.bits() + y * image.bytesPerLine() + x * 4, &value, 4);
    }
    TBitmap bmp;
};

TEST_F(CanvasFillBackground, ClearsWhatEveryDrawingCallLeft)
{
    TBitmap stamp(12, 9);
    stamp.Canvas().Brush().Color = clYellow;
    stamp.Canvas().FillRect(Rect(0, 0, 12, 9));
    // The cases run in turn on one canvas, so a case that changes the pen width, pen style, font
    // orientation or origin puts it back itself; the loop resets just the pen and brush colours,
    // the brush style and the font height. StretchDraw gets a rectangle with left and right, and
    // top and bottom, swapped to mirror the picture.
    const std::pair<const char*, std::function<void(TCanvas&)>> cases[] = {
        {"FillRect", [](TCanvas& c) { c.FillRect(Rect(140, 90, 150, 97)); }},
        {"Rectangle", [](TCanvas& c) { c.Rectangle(140, 90, 170, 120); }},
        {"FrameRect", [](TCanvas& c) { c.FrameRect(Rect(140, 90, 170, 120)); }},
        {"SetPixel", [](TCanvas& c) { c.SetPixel(151, 99, clWhite); }},
        {"LineTo across", [](TCanvas& c) { c.MoveTo(130, 99); c.LineTo(200, 99); }},
        {"LineTo down", [](TCanvas& c) { c.MoveTo(130, 60); c.LineTo(130, 150); }},
        {"LineTo slanted", [](TCanvas& c) { c.MoveTo(100, 60); c.LineTo(220, 150); }},
        {"LineTo wide pen", [](TCanvas& c) { c.Pen().Width = 7; c.MoveTo(100, 100); c.LineTo(220, 120); c.Pen().Width = 1; }},
        {"LineTo dashed", [](TCanvas& c) { c.Pen().Style = TPenStyle::psDash; c.MoveTo(100, 130); c.LineTo(220, 70); c.Pen().Style = TPenStyle::psSolid; }},
        {"Polygon", [](TCanvas& c) { c.Polygon({{150, 60}, {190, 140}, {110, 140}}); }},
        {"Ellipse", [](TCanvas& c) { c.Ellipse(130, 80, 171, 121); }},
        {"RoundRect", [](TCanvas& c) { c.RoundRect(130, 80, 190, 121, 10, 10); }},
        {"TextOut", [](TCanvas& c) { c.TextOut(120, 90, "Mjy@|"); }},
        {"TextOut turned", [](TCanvas& c) { c.Font().SetOrientation(1350); c.TextOut(150, 100, "Turned text"); c.Font().SetOrientation(0); }},
        {"TextRect", [](TCanvas& c) { c.TextRect(Rect(120, 90, 200, 110), 121, 91, "Clipped text"); }},
        {"DrawText", [](TCanvas& c) { TRect r = Rect(120, 90, 200, 130); c.DrawText("Two\nlines", r, DT_LEFT); }},
        {"DrawText unclipped", [](TCanvas& c) { TRect r = Rect(150, 100, 152, 102); c.DrawText("Far beyond its box", r, DT_NOCLIP | DT_SINGLELINE); }},
        {"Draw", [&stamp](TCanvas& c) { c.Draw(145, 95, stamp); }},
        {"StretchDraw mirrored", [&stamp](TCanvas& c) { c.StretchDraw(Rect(190, 130, 130, 90), stamp); }},
        {"CopyRect", [&stamp](TCanvas& c) { c.CopyRect(Rect(140, 90, 160, 105), stamp.Canvas(), Rect(0, 0, 12, 9)); }},
        {"StretchBlt inverting", [&stamp](TCanvas& c) { c.StretchBlt(140, 90, 30, 20, stamp.Canvas(), 0, 0, 12, 9, cmDstInvert); }},
        {"TransparentBlt", [&stamp](TCanvas& c) { c.TransparentBlt(140, 90, 24, 18, stamp.Canvas(), 0, 0, 12, 9, clNone); }},
        {"BrushCopy", [&stamp](TCanvas& c) { c.BrushCopy(Rect(140, 90, 152, 99), stamp, Rect(0, 0, 12, 9), clBlack); }},
        {"DrawFocusRect", [](TCanvas& c) { c.DrawFocusRect(Rect(120, 80, 181, 121)); }},
        {"moved origin", [](TCanvas& c) { c.SaveState(); c.OffsetViewportOrg(100, 50); c.FillRect(Rect(40, 40, 60, 60)); c.RestoreState(); }},
        {"the painter itself", [](TCanvas& c) { c.Painter()->fillRect(QRect(150, 100, 3, 3), Qt::white); }},
    };
    for (const auto& [what, draw] : cases) {
        SCOPED_TRACE(what);
        Fill(clBlack);  // another colour: a whole fill, whatever the case before left
        Fill(kSky);
        TCanvas& c = bmp.Canvas();
        c.Pen().Color = clWhite;
        c.Brush().Color = clRed;
        c.Font().SetHeight(-20);
        draw(c);
        // Without this check a call that drew nothing would pass the final comparison for the
        // wrong reason.
        ASSERT_NE(Stray(kSky), "") << "the case drew nothing";
        // Same colour as the fill before the drawing, so just the noted areas are painted again.
        // If a call noted too small an area, the rest of its mark survives and is named by the
        // next check.
        Fill(kSky);
        EXPECT_EQ(Stray(kSky), "");
    }
}

TEST_F(CanvasFillBackground, RowsWrittenDirectlyAreClearedToo)
{
    std::uint8_t* row = bmp.ScanLine(120);
    // Turns pixels 200 to 209 of row 120 white, at four bytes each. The write comes after
    // ScanLine() has returned, so the row has to count as drawn on from the moment its pointer is
    // handed out.
    std::memset(row + 4 * 200, 0xFF, 4 * 10);
    Fill(kSky);
    EXPECT_EQ(Stray(kSky), "");
}

TEST_F(CanvasFillBackground, FillsOnlyWhatWasDrawnOnWhileTheColourStays)
{
    // A pixel changed where no call of the canvas can see it stays: the fill
    // was partial. Another colour, or another bitmap size, fills everything.
    WriteUnnoted(250, 20, 0xFFFFFFFF);
    Fill(kSky);
    EXPECT_EQ(bmp.Canvas().Pixel(250, 20), clWhite);
    Fill(clGreen);
    EXPECT_EQ(Stray(clGreen), "");
    WriteUnnoted(250, 20, 0xFFFFFFFF);
    // The size ends up as it was, yet the next fill must cover everything: the resizing in between
    // is enough to end the partial fills, even with the same colour.
    bmp.SetSize(kW, kH + 1);
    bmp.SetSize(kW, kH);
    Fill(clGreen);
    EXPECT_EQ(Stray(clGreen), "");
}

}  // namespace
}  // namespace vxl::ui
