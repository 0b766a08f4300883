/*
 * Checks bitmaps and their canvases pixel by pixel: copy modes, mirrored and stretched drawing,
 * colour keys, alpha formats, raw scan lines, pattern brushes and assignment. The usual path is to
 * build a small source, draw it onto a target of known colour, and read the target back through
 * the canvas. Row and RowOf turn a line of pixels into a vector of colours and back, so that a
 * whole row is compared at once. Several tests rely on a new bitmap starting out white. Canvas
 * settings such as the brush and the copy mode persist, so they are set before the drawing call
 * that uses them.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::TestApp;

// A bitmap of one row of the given colours.
std::unique_ptr<TBitmap> Row(const std::vector<TColor>& colors)
{
    auto b = std::make_unique<TBitmap>(static_cast<int>(colors.size()), 1);
    for (std::size_t i = 0; i < colors.size(); ++i) b->Canvas().SetPixel(static_cast<int>(i), 0, colors[i]);
    return b;
}

// Reads row y from x = from up to, but not including, x = to.
std::vector<TColor> RowOf(TBitmap& b, int y, int from, int to)
{
    std::vector<TColor> out;
    for (int x = from; x < to; ++x) out.push_back(b.Canvas().Pixel(x, y));
    return out;
}

class BitmapTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(BitmapTest, CopyModesCombineSourceAndDestination)
{
    const TColor src = RGB(0x0F, 0xF0, 0x55);
    const TColor dst = RGB(0x33, 0x55, 0xFF);
    // The expected colours follow from applying the mode to each channel. For cmSrcInvert, 0F xor
    // 33 = 3C, F0 xor 55 = A5 and 55 xor FF = AA. cmSrcErase keeps the source where the
    // destination bits are clear: 0F and not 33 = 0C. cmMergePaint inverts the source before the
    // or: not 0F = F0, and F0 or 33 = F3.
    const struct {
        TCopyMode mode;
        TColor result;
    } cases[] = {
        {cmSrcCopy, RGB(0x0F, 0xF0, 0x55)},  {cmSrcInvert, RGB(0x3C, 0xA5, 0xAA)},
        {cmSrcAnd, RGB(0x03, 0x50, 0x55)},   {cmSrcPaint, RGB(0x3F, 0xF5, 0xFF)},
        {cmNotSrcCopy, RGB(0xF0, 0x0F, 0xAA)}, {cmSrcErase, RGB(0x0C, 0xA0, 0x00)},
        {cmNotSrcErase, RGB(0xC0, 0x0A, 0x00)}, {cmMergePaint, RGB(0xF3, 0x5F, 0xFF)},
        {cmDstInvert, RGB(0xCC, 0xAA, 0x00)}, {cmBlackness, clBlack},
        {cmWhiteness, clWhite},
    };
    auto source = Row({src, src});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Through Draw, and through CopyRect between canvases.
        TBitmap target(4, 1);
        target.Canvas().Brush().Color = dst;
        target.Canvas().FillRect(Rect(0, 0, 4, 1));
        target.Canvas().SetCopyMode(c.mode);
        // Draw fills x = 0 and 1, CopyRect x = 2 and 3, so the one row compared below covers both
        // paths.
        target.Canvas().Draw(0, 0, *source);
        target.Canvas().CopyRect(Rect(2, 0, 4, 1), source->Canvas(), Rect(0, 0, 2, 1));
        EXPECT_EQ(RowOf(target, 0, 0, 4), std::vector<TColor>(4, c.result));
    }
}

// Text put on black and drawn with exclusive or shows inverted against
// what lies beneath, and the black remainder changes nothing.
TEST_F(BitmapTest, InvertedTextOverABar)
{
    TBitmap text(60, 20);
    text.Canvas().Brush().Color = clBlack;
    text.Canvas().FillRect(Rect(0, 0, 60, 20));
    text.Canvas().Font().SetColor(clWhite);
    text.Canvas().Font().SetHeight(-14);
    // A clear brush keeps TextOut from painting a background behind the letters, so the rest of
    // the bitmap stays black.
    text.Canvas().Brush().Style = TBrushStyle::bsClear;
    text.Canvas().TextOut(2, 2, "MMMM");

    TBitmap bar(60, 20);
    bar.Canvas().Brush().Color = clYellow;
    bar.Canvas().FillRect(Rect(0, 0, 30, 20));
    bar.Canvas().SetCopyMode(cmSrcInvert);
    bar.Canvas().Draw(0, 0, text);
    int textPixels = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            // Only the left 30 columns were filled; the others still have the white of a new
            // bitmap.
            const TColor under = x < 30 ? clYellow : clWhite;
            const TColor ink = text.Canvas().Pixel(x, y);
            textPixels += ink != clBlack;
            // The xor holds for each bit of the colour, so the grey edge pixels of smoothed
            // letters satisfy it as well.
            ASSERT_EQ(bar.Canvas().Pixel(x, y), ink ^ under) << x << "," << y;
        }
    // Without any ink the loop above would pass as well, so this makes sure that text was really
    // drawn.
    EXPECT_GT(textPixels, 40);
    // FFFF00 xor FFFFFF leaves 0000FF, which is why white text over the yellow bar shows blue.
    EXPECT_EQ(clYellow ^ clWhite, clBlue);
}

TEST_F(BitmapTest, MirroredStretches)
{
    const TColor r = clRed, g = clLime, b = clBlue, w = clWhite;
    auto rgb = Row({r, g, b});
    const struct {
        const char* what;
        // A rectangle whose left is greater than its right asks for mirroring and covers the same
        // pixels as the ordered one. Rect(7, 0, 1, 1) covers x = 1 to 6, two pixels for each
        // source pixel, and leaves x = 0 white.
        TRect dest;
        std::vector<TColor> row;
    } draws[] = {
        {"plain", Rect(0, 0, 3, 1), {r, g, b, w, w, w, w}},
        {"reversed rectangle", Rect(3, 0, 0, 1), {b, g, r, w, w, w, w}},
        {"reversed and twice as wide", Rect(7, 0, 1, 1), {w, b, b, g, g, r, r}},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.what);
        TBitmap target(7, 1);
        target.Canvas().StretchDraw(d.dest, *rgb);
        EXPECT_EQ(RowOf(target, 0, 0, 7), d.row);
    }

    // StretchBlt counts a negative extent back from its origin pixel; within
    // one bitmap the left half is mirrored into the right one.
    auto half = Row({r, g, b, w, w, w});
    // The origin pixel belongs to the extent: 5 with -3 covers 5, 4 and 3, so red from x = 0 lands
    // at 5. In a reversed rectangle the larger edge is left out instead. Source and destination
    // share a bitmap but do not overlap.
    half->Canvas().StretchBlt(5, 0, -3, 1, half->Canvas(), 0, 0, 3, 1, cmSrcCopy);
    EXPECT_EQ(RowOf(*half, 0, 0, 6), (std::vector<TColor>{r, g, b, b, g, r}));
    // A negative source extent mirrors as well; both together cancel out.
    TBitmap twice(3, 1);
    // The source is read from x = 2 down to 0, giving blue, green, red. In the call after it the
    // destination runs backwards too, so pixel 2 goes to 2 and the order is restored.
    twice.Canvas().StretchBlt(0, 0, 3, 1, rgb->Canvas(), 2, 0, -3, 1, cmSrcCopy);
    EXPECT_EQ(RowOf(twice, 0, 0, 3), (std::vector<TColor>{b, g, r}));
    twice.Canvas().StretchBlt(2, 0, -3, 1, rgb->Canvas(), 2, 0, -3, 1, cmSrcCopy);
    EXPECT_EQ(RowOf(twice, 0, 0, 3), (std::vector<TColor>{r, g, b}));

    // Upside down: a column.
    TBitmap column(1, 3);
    column.Canvas().SetPixel(0, 0, r);
    column.Canvas().SetPixel(0, 1, g);
    column.Canvas().SetPixel(0, 2, b);
    TBitmap flipped(1, 3);
    // Top 3 and bottom 0 mirror vertically, by the same rule as left and right.
    flipped.Canvas().StretchDraw(Rect(0, 3, 1, 0), column);
    EXPECT_EQ(flipped.Canvas().Pixel(0, 0), b);
    EXPECT_EQ(flipped.Canvas().Pixel(0, 2), r);
}

TEST_F(BitmapTest, ColourKeyedDrawing)
{
    const TColor key = clFuchsia;
    // A 4 x 4 picture on the key colour with a blue 2 x 2 centre.
    TBitmap pic(4, 4);
    pic.Canvas().Brush().Color = key;
    pic.Canvas().FillRect(Rect(0, 0, 4, 4));
    pic.Canvas().Brush().Color = clBlue;
    pic.Canvas().FillRect(Rect(1, 1, 3, 3));

    const struct {
        const char* what;
        TTransparentMode mode;
        bool transparent;
        // What the outer pixels of the target should show: the key colour itself when drawn
        // opaque, the lime background when the key is left out.
        TColor corner;
    } cases[] = {
        {"opaque", TTransparentMode::tmAuto, false, key},
        {"bottom-left colour", TTransparentMode::tmAuto, true, clLime},
        {"fixed colour", TTransparentMode::tmFixed, true, clLime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pic.SetTransparent(c.transparent);
        // Setting a colour also switches the mode to tmFixed. In automatic mode the colour comes
        // from the bottom-left pixel, which is the key here, so TransparentColor gives the same
        // answer in all three cases.
        if (c.mode == TTransparentMode::tmFixed)
            pic.SetTransparentColor(key);
        else
            pic.SetTransparentMode(TTransparentMode::tmAuto);
        EXPECT_EQ(pic.TransparentColor(), key);
        TBitmap target(8, 8);
        target.Canvas().Brush().Color = clLime;
        target.Canvas().FillRect(Rect(0, 0, 8, 8));
        // Doubling the size maps the blue centre, 1 to 2 in the source, onto 2 to 5 in the target.
        // So (3, 3) and (5, 4) lie inside it, and the two corners outside.
        target.Canvas().StretchDraw(Rect(0, 0, 8, 8), pic);
        EXPECT_EQ(target.Canvas().Pixel(0, 0), c.corner);
        EXPECT_EQ(target.Canvas().Pixel(7, 7), c.corner);
        EXPECT_EQ(target.Canvas().Pixel(3, 3), clBlue);
        EXPECT_EQ(target.Canvas().Pixel(5, 4), clBlue);
    }

    // A part of a canvas, stretched, without its key colour.
    TBitmap target(8, 4);
    target.Canvas().Brush().Color = clLime;
    target.Canvas().FillRect(Rect(0, 0, 8, 4));
    // The source part, two pixels of the top row, is all key colour, so the lime must survive. The
    // next call takes the blue 2 x 2 centre, which has no key pixel, and so covers the whole
    // target.
    target.Canvas().TransparentBlt(0, 0, 8, 4, pic.Canvas(), 0, 0, 2, 1, key);
    EXPECT_EQ(RowOf(target, 0, 0, 8), std::vector<TColor>(8, clLime));
    target.Canvas().TransparentBlt(0, 0, 8, 4, pic.Canvas(), 1, 1, 2, 2, key);
    EXPECT_EQ(RowOf(target, 0, 0, 8), std::vector<TColor>(8, clBlue));

    // BrushCopy puts the brush where the key colour was.
    target.Canvas().Brush().Color = clRed;
    // Unlike the transparent calls, this one writes to the key pixels as well: (0, 0) was blue
    // from the step before and turns red.
    target.Canvas().BrushCopy(Rect(0, 0, 4, 4), pic, Rect(0, 0, 4, 4), key);
    EXPECT_EQ(target.Canvas().Pixel(0, 0), clRed);
    EXPECT_EQ(target.Canvas().Pixel(1, 1), clBlue);
    EXPECT_EQ(target.Canvas().Pixel(3, 3), clRed);
}

// The same four bytes are drawn three ways over a white target. Ignored alpha gives the plain 128.
// Defined alpha scales the colour first: 128 * 128 / 255 is about 64, plus 127 of the white
// showing through, is 191. Premultiplied colour is added as it stands: 128 + 127 = 255. Green and
// blue are 0 in the source, so only the 127 of white remains.
TEST_F(BitmapTest, ThirtyTwoBitPixelsAreDrawnAsTheirAlphaFormatSays)
{
    // One pixel: blue 0, green 0, red 128, alpha 128.
    const struct {
        TAlphaFormat format;
        TColor onWhite;
    } cases[] = {
        {TAlphaFormat::afIgnored, RGB(128, 0, 0)},
        {TAlphaFormat::afDefined, RGB(191, 127, 127)},       // dark red, half covering
        {TAlphaFormat::afPremultiplied, RGB(255, 127, 127)}, // full red, half covering
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        TBitmap px(1, 1);
        px.SetPixelFormat(TPixelFormat::pf32bit);
        std::uint8_t* p = px.ScanLine(0);
        ASSERT_NE(p, nullptr);
        p[0] = 0, p[1] = 0, p[2] = 128, p[3] = 128;
        px.SetAlphaFormat(c.format);
        TBitmap target(1, 1);
        target.Canvas().Draw(0, 0, px);
        const TColor got = target.Canvas().Pixel(0, 0);
        // Blending may round either way, so each channel may be off by one.
        EXPECT_NEAR(GetRValue(got), GetRValue(c.onWhite), 1);
        EXPECT_NEAR(GetGValue(got), GetGValue(c.onWhite), 1);
        EXPECT_NEAR(GetBValue(got), GetBValue(c.onWhite), 1);
    }

    // A "premultiplied" colour above its alpha cannot spill into the other
    // colours: an all but transparent pixel leaves the background all but
    // unchanged.
    TBitmap bad(1, 1);
    bad.SetPixelFormat(TPixelFormat::pf32bit);
    std::uint8_t* p = bad.ScanLine(0);
    // Green 128 with alpha 1 breaks the rule that a premultiplied channel is at most its alpha.
    // Added unchecked, 128 + about 199 is 327, which does not fit a byte and would carry into the
    // neighbouring channel.
    p[0] = 0, p[1] = 128, p[2] = 0, p[3] = 1;
    bad.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    TBitmap target(1, 1);
    target.Canvas().Brush().Color = RGB(10, 200, 30);
    target.Canvas().FillRect(Rect(0, 0, 1, 1));
    target.Canvas().Draw(0, 0, bad);
    const TColor got = target.Canvas().Pixel(0, 0);
    EXPECT_NEAR(GetRValue(got), 10, 2);
    EXPECT_NEAR(GetGValue(got), 200, 2);
    EXPECT_NEAR(GetBValue(got), 30, 2);
}

TEST_F(BitmapTest, ScanLinesHoldBlueGreenRedAlpha)
{
    TBitmap b(3, 2);
    // Rows outside 0 to height - 1 give a null pointer, not an exception.
    EXPECT_EQ(b.ScanLine(-1), nullptr);
    EXPECT_EQ(b.ScanLine(2), nullptr);
    // Pixels written there are the canvas's, and the other way round.
    TCanvas& canvas = b.Canvas();
    std::uint8_t* row = b.ScanLine(1);
    // A pixel takes four bytes even before the format is set to 32 bits, so bytes 4 to 6 are blue,
    // green and red of x = 1. In the same way, bytes 8 and 10 below are blue and red of x = 2.
    row[4] = 0x30, row[5] = 0x20, row[6] = 0x10;
    EXPECT_EQ(canvas.Pixel(1, 1), RGB(0x10, 0x20, 0x30));
    canvas.SetPixel(2, 0, RGB(0x40, 0x50, 0x60));
    EXPECT_EQ(b.ScanLine(0)[8], 0x60);
    EXPECT_EQ(b.ScanLine(0)[10], 0x40);

    // Becoming 32-bit keeps the colours and makes them opaque.
    b.SetPixelFormat(TPixelFormat::pf32bit);
    // Byte 7 is the alpha of the pixel at x = 1, which was not written above.
    EXPECT_EQ(b.ScanLine(1)[7], 0xFF);
    EXPECT_EQ(b.Canvas().Pixel(1, 1), RGB(0x10, 0x20, 0x30));
}

TEST_F(BitmapTest, APatternBrushTilesFromTheDeviceOrigin)
{
    TCanvas* canvas = nullptr;
    TBitmap target(20, 20);
    canvas = &target.Canvas();
    {
        // The checker of a pressed grouped button; freed before it is used.
        TBitmap pattern(8, 8);
        pattern.Canvas().Brush().Color = clBtnFace;
        pattern.Canvas().FillRect(Rect(0, 0, 8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0) pattern.Canvas().SetPixel(x, y, clSilver);
        // The pattern is destroyed at the end of this block, so the fill below works only if the
        // brush holds on to the pixels itself.
        canvas->Brush().SetBitmap(&pattern);
    }
    canvas->FillRect(Rect(3, 3, 19, 19));
    // The squares alternate by x + y counted from the bitmap's corner: (3, 3) sums to 6 and is
    // silver, (3, 4) sums to 7 and has the face colour. That one is a system colour, so ColorToRGB
    // resolves it before it is compared with a pixel.
    for (int y = 3; y < 19; ++y)
        for (int x = 3; x < 19; ++x)
            ASSERT_EQ(canvas->Pixel(x, y), (x + y) % 2 == 0 ? clSilver : ColorToRGB(clBtnFace)) << x << "," << y;
    // Column 2 lies before the filled rectangle, and 19 is its excluded right and bottom edge, so
    // both pixels keep the white.
    EXPECT_EQ(canvas->Pixel(2, 3), clWhite);
    EXPECT_EQ(canvas->Pixel(19, 19), clWhite);

    // Taking the bitmap away makes the brush fill with its plain colour again.
    canvas->Brush().SetBitmap(nullptr);
    canvas->Brush().Color = clRed;
    canvas->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(canvas->Pixel(1, 0), clRed);
}

TEST_F(BitmapTest, AssignCopiesPixelsAndSettings)
{
    TBitmap a(2, 2);
    a.SetPixelFormat(TPixelFormat::pf32bit);
    a.SetAlphaFormat(TAlphaFormat::afPremultiplied);
    a.SetTransparent(true);
    a.SetTransparentColor(clRed);
    a.Canvas().SetPixel(0, 0, clBlue);
    int changes = 0;
    TBitmap b;
    // Several settings and the pixels change in one Assign, yet the handler must run just once.
    b.OnChange = [&] { ++changes; };
    b.Assign(a);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(b.AlphaFormat(), TAlphaFormat::afPremultiplied);
    EXPECT_TRUE(b.Transparent());
    // The mode was never set directly on a; it became fixed when the colour was set, and the copy
    // must carry that over.
    EXPECT_EQ(b.TransparentMode(), TTransparentMode::tmFixed);
    EXPECT_EQ(b.TransparentColor(), clRed);
    // Painting on the source after the copy must not show in b, whether the pixels were copied at
    // once or shared until the first write.
    a.Canvas().SetPixel(0, 0, clLime);
    EXPECT_EQ(b.Canvas().Pixel(0, 0), clBlue);
}

}  // namespace
}  // namespace vxl::ui
