/*
 * Paints arrows, close marks, gradient frames and radio buttons onto white bitmaps and checks
 * which pixels changed. White makes the surface, Inked returns the set of pixels that are no
 * longer white, and the tests compare that set with a shape, a count or bounds worked out by hand.
 * The tinted radio layers are also read as raw bytes. The gradient frame tests switch the global
 * HiColorDisplay and put it back before they end, because tests in one process share it. Stripping
 * accelerators and rotating a font are checked without a bitmap.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "controls/panels/glyphs.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::RGB;
using ui::TBitmap;

std::unique_ptr<TBitmap> White(int width, int height)
{
    ui::testing::TestApp();
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->Canvas().Brush().Color = ui::clWhite;
    bitmap->Canvas().FillRect(ui::Rect(0, 0, width, height));
    return bitmap;
}

// Ink is whatever differs from white, so a glyph drawn in white would go unseen here. The set is
// ordered by x and then by y, and the arrow test relies on that order.
std::set<std::pair<int, int>> Inked(TBitmap& b)
{
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Canvas().Pixel(x, y) != ui::clWhite) points.insert({x, y});
    return points;
}

TEST(ArrowGlyphTest, RowsOrColumnsGrowByTwoFromThePoint)
{
    struct Case {
        std::uint8_t direction;
        bool compact;
        std::vector<int> widths;  // rows top to bottom, or columns left to right
    };
    // The full arrow has four lines and 1 + 3 + 5 + 7 = 16 pixels, the compact one three lines and
    // 9 pixels. Up and left start at the point; down and right end with it.
    const std::vector<Case> cases = {
        {adUp, false, {1, 3, 5, 7}},    {adDown, false, {7, 5, 3, 1}}, {adLeft, false, {1, 3, 5, 7}},
        {adRight, false, {7, 5, 3, 1}}, {adUp, true, {1, 3, 5}},       {adDown, true, {5, 3, 1}},
        {adLeft, true, {1, 3, 5}},      {adRight, true, {5, 3, 1}},
    };
    for (const auto& c : cases) {
        auto b = White(21, 21);
        DrawArrowGlyph(b->Canvas(), ui::Rect(0, 0, 21, 21), ui::clBlack, c.direction, c.compact, 1.0f);
        std::map<int, std::vector<int>> lines;  // line -> positions across it
        const bool vertical = c.direction == adUp || c.direction == adDown;
        // The points arrive sorted, so the positions within each line are ascending and front()
        // and back() are its two ends.
        for (const auto& [x, y] : Inked(*b)) lines[vertical ? y : x].push_back(vertical ? x : y);
        std::vector<int> widths;
        for (const auto& [line, across] : lines) {
            widths.push_back(static_cast<int>(across.size()));
            // Each line is one unbroken run centred on the middle (10).
            EXPECT_EQ(across.back() - across.front() + 1, static_cast<int>(across.size()));
            // A run of 5 centred on 10 covers 8 to 12, and 8 + 12 = 20. A run shifted by one pixel
            // would give 18 or 22.
            EXPECT_EQ(across.front() + across.back(), 20);
        }
        EXPECT_EQ(widths, c.widths) << "direction " << int(c.direction) << (c.compact ? " compact" : "");
    }
}

TEST(ArrowGlyphTest, UnknownDirectionDrawsNothingAndDisabledUsesItsColour)
{
    auto b = White(21, 21);
    // Direction 4 is none of the four that the test above draws.
    DrawArrowGlyph(b->Canvas(), ui::Rect(0, 0, 21, 21), ui::clBlack, 4, false, 1.0f);
    EXPECT_TRUE(Inked(*b).empty());
    DrawStateArrowGlyph(b->Canvas(), ui::Rect(0, 0, 21, 21), ui::clBlack, RGB(0, 200, 0), adUp, false, false, 1.0f);
    for (const auto& [x, y] : Inked(*b)) EXPECT_EQ(b->Canvas().Pixel(x, y), RGB(0, 200, 0));
    // Without this count the loop above would pass on an empty bitmap. 16 pixels is the full
    // arrow, not the compact one.
    EXPECT_EQ(Inked(*b).size(), 16u);
}

TEST(CloseGlyphTest, PairsOfDiagonalsScaleWithTheControl)
{
    struct Case {
        float scale;
        int c;  // diagonals are c + 1 pixels long
        int t;  // pairs
    };
    // 1.5 x 3 = 4.5 rounds to the even 4.
    for (const Case k : {Case{1.0f, 6, 3}, Case{1.5f, 9, 4}, Case{2.0f, 12, 6}}) {
        auto b = White(40, 40);
        DrawCloseGlyph(b->Canvas(), ui::Rect(0, 0, 40, 40), ui::clBlack, k.scale);
        const auto inked = Inked(*b);
        // With no ink the minimum search below would leave x0 and y0 at 40 and the comparison
        // would mean little.
        ASSERT_FALSE(inked.empty());
        int x0 = 40, y0 = 40;
        for (const auto& [x, y] : inked) x0 = std::min(x0, x), y0 = std::min(y0, y);
        std::set<std::pair<int, int>> expected;
        for (int i = 0; i < k.t; ++i) {
            // For c = 6 and t = 3 the top row holds offsets 0 to 2 and 6 to 8. At s = 3 both
            // diagonals meet on offsets 3 to 5, where the set merges the duplicates.
            for (int s = 0; s <= k.c; ++s) {
                expected.insert({x0 + i + s, y0 + s});
                expected.insert({x0 + i + k.c - s, y0 + s});
            }
        }
        EXPECT_EQ(inked, expected) << "scale " << k.scale;
        // Centred: x = (40 - c) / 2 - t / 2, y = (40 - c) / 2.
        EXPECT_EQ(x0, (40 - k.c) / 2 - k.t / 2);
        EXPECT_EQ(y0, (40 - k.c) / 2);
    }
}

TEST(GradientFrameTest, OnlyTheOutermostPixelsAndOnlyOnAColourDisplay)
{
    const bool saved = HiColorDisplay;
    auto b = White(20, 20);
    // The same call has to draw nothing while the flag is off, so the bitmap is still white for
    // the second call.
    HiColorDisplay = false;
    DrawGradientFrame(b->Canvas(), ui::Rect(2, 2, 18, 18), TGradientDirection::gdHorizontalEnd, ui::clBlack,
                      ui::clBlack);
    EXPECT_TRUE(Inked(*b).empty());
    HiColorDisplay = true;
    DrawGradientFrame(b->Canvas(), ui::Rect(2, 2, 18, 18), TGradientDirection::gdHorizontalEnd, RGB(0, 0, 0),
                      RGB(0, 0, 150));
    HiColorDisplay = saved;
    // The rectangle is 16 x 16, so its outline has 4 x 16 pixels less the 4 corners counted twice,
    // which is 60.
    EXPECT_EQ(Inked(*b).size(), 4u * 15u);
    EXPECT_EQ(b->Canvas().Pixel(10, 2), RGB(0, 0, 0));
    // The bottom edge of the rectangle is exclusive, so its last row is 17 and not 18.
    EXPECT_EQ(b->Canvas().Pixel(10, 17), RGB(0, 0, 150));
    // The clipping is the canvas's own again: the whole bitmap can be drawn.
    b->Canvas().SetPixel(10, 10, RGB(1, 1, 1));
    EXPECT_EQ(b->Canvas().Pixel(10, 10), RGB(1, 1, 1));
}

// A caller that clipped its canvas gets the frame inside its clipping, and
// its clipping back: what it draws next stays clipped.
TEST(GradientFrameTest, KeepsTheCallersClipping)
{
    const bool saved = HiColorDisplay;
    HiColorDisplay = true;
    auto b = White(20, 20);
    // The clipping cuts through the frame: columns 2 to 9 may be painted, columns 10 to 17 may
    // not.
    b->Canvas().IntersectClipRect(ui::Rect(0, 0, 10, 20));
    DrawGradientFrame(b->Canvas(), ui::Rect(2, 2, 18, 18), TGradientDirection::gdHorizontalEnd, RGB(0, 0, 0),
                      RGB(0, 0, 150));
    HiColorDisplay = saved;
    b->Canvas().Brush().Color = RGB(200, 0, 0);
    // This fill is wider than the clipping on purpose. If the frame had reset the clipping, red
    // would reach column 19.
    b->Canvas().FillRect(ui::Rect(0, 0, 20, 20));
    // The pixel lies inside the frame, in the last column the clipping allows, so it also shows
    // that the frame's interior can be painted again.
    EXPECT_EQ(b->Canvas().Pixel(9, 10), RGB(200, 0, 0));
    for (const auto& [x, y] : Inked(*b)) ASSERT_LT(x, 10) << "drawn outside the clipping at " << x << "," << y;
}

TEST(RadioGlyphTest, TintedLayersArePremultipliedWithNoColourAboveItsAlpha)
{
    ui::testing::TestApp();
    for (const auto resource : {kRadioBackgroundResource, kRadioFrameResource, kRadioCheckmarkResource}) {
        for (const TColor tint : {ui::clWhite, RGB(255, 128, 0), ui::clHighlight}) {
            auto layer = TintRadioLayer(resource, tint, 1.0f);
            // These stop the test at a wrong size, because the loops below read 13 rows of 13
            // pixels straight from memory.
            ASSERT_EQ(layer->Width(), 13);
            ASSERT_EQ(layer->Height(), 13);
            EXPECT_EQ(layer->PixelFormat(), ui::TPixelFormat::pf32bit);
            EXPECT_EQ(layer->AlphaFormat(), ui::TAlphaFormat::afPremultiplied);
            int partial = 0;
            for (int y = 0; y < 13; ++y) {
                const std::uint8_t* row = layer->ScanLine(y);
                for (int x = 0; x < 13; ++x) {
                    const int alpha = row[4 * x + 3];
                    // A pixel is four bytes: blue, green, red, alpha. A premultiplied colour has
                    // already been scaled by its alpha, so no colour byte can exceed it.
                    for (int k = 0; k < 3; ++k) ASSERT_LE(row[4 * x + k], alpha) << resource << " " << x << "," << y;
                    if (alpha > 0 && alpha < 255) ++partial;
                }
            }
            EXPECT_GT(partial, 0) << "the edges are smooth";
        }
    }
    // Fully covered pixels carry the tint itself.
    auto disc = TintRadioLayer(kRadioBackgroundResource, RGB(255, 128, 0), 1.0f);
    // Pixel (6, 6) is the middle of the 13 x 13 layer. Its alpha is 255, so premultiplying leaves
    // the tint unchanged.
    EXPECT_EQ(disc->ScanLine(6)[4 * 6 + 0], 0);    // blue
    EXPECT_EQ(disc->ScanLine(6)[4 * 6 + 1], 128);  // green
    EXPECT_EQ(disc->ScanLine(6)[4 * 6 + 2], 255);  // red
    EXPECT_EQ(disc->ScanLine(6)[4 * 6 + 3], 255);
    EXPECT_EQ(disc->ScanLine(0)[3], 0) << "the corner is outside the disc";
    EXPECT_EQ(TintRadioLayer(kRadioFrameResource, ui::clBlack, 2.0f)->Width(), 26);
}

struct RadioCase {
    bool checked;
    TRadioGlyphState state;
    bool focused;
    bool readOnly;
    // Decides between two claims on the fill: a focused read-only button shows the focus colour
    // when this is false and the read-only colour when it is true.
    bool readOnlyColorOnFocus;
    TRzButtonHotTrackStyle hotTrack;
    TColor centre;  // the disc's fill, or the dot
    TColor frame;
};

TEST(RadioGlyphTest, ColoursFollowStateFocusAndReadOnly)
{
    using enum TRadioGlyphState;
    using enum TRzButtonHotTrackStyle;
    // The colours differ from one another so that a wrong choice shows up in the pixel compared.
    constexpr TColor frame = RGB(10, 10, 10), check = RGB(0, 90, 0), fill = RGB(250, 250, 200),
                     focus = RGB(200, 220, 255), disabled = RGB(180, 180, 180), hotFrame = RGB(255, 0, 0),
                     readOnlyColor = RGB(230, 230, 230);
    // The rows fix the precedence: disabled wins over focus, and focus wins over read-only unless
    // readOnlyColorOnFocus is set. The hot frame colour needs both the hot state and htsFrame.
    // Pressed darkens the focus colour even when the button has no focus.
    const std::vector<RadioCase> cases = {
        {false, rgsNormal, false, false, false, htsInterior, fill, frame},
        {false, rgsNormal, true, false, false, htsInterior, focus, frame},
        {false, rgsNormal, false, true, false, htsInterior, readOnlyColor, frame},
        {false, rgsNormal, true, true, false, htsInterior, focus, frame},
        {false, rgsNormal, true, true, true, htsInterior, readOnlyColor, frame},
        {false, rgsHot, false, false, false, htsInterior, fill, frame},
        {false, rgsHot, false, false, false, htsFrame, fill, hotFrame},
        {false, rgsPressed, false, false, false, htsFrame, DarkenColor(focus, 20), frame},
        {false, rgsDisabled, true, false, false, htsInterior, disabled, frame},
        {true, rgsNormal, false, false, false, htsInterior, check, frame},
        {true, rgsDisabled, false, false, false, htsInterior, ui::ColorToRGB(ui::clBtnShadow), frame},
    };
    for (const auto& c : cases) {
        auto b = White(30, 30);
        // RGB(1, 2, 3), RGB(4, 5, 6) and RGB(7, 8, 9) are expected in no row, so using one of them
        // at a probed pixel fails the case.
        DrawRadioGlyph(b->Canvas(), ui::Rect(5, 7, 29, 29), c.checked, c.state, c.focused, c.hotTrack, frame, check,
                       fill, focus, disabled, RGB(1, 2, 3), hotFrame, RGB(4, 5, 6), false, RGB(7, 8, 9), c.readOnly,
                       c.readOnlyColorOnFocus, readOnlyColor, 1.0f);
        const auto inked = Inked(*b);
        // 13 x 13 at the rectangle's top-left corner.
        int x0 = 30, y0 = 30, x1 = 0, y1 = 0;
        for (const auto& [x, y] : inked) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        // The rectangle passed in is 24 x 22, larger than the glyph, so a centred glyph would
        // fail. With no ink the bounds stay reversed and fail as well.
        EXPECT_EQ(ui::Rect(x0, y0, x1 + 1, y1 + 1), ui::Rect(5, 7, 18, 20));
        EXPECT_EQ(b->Canvas().Pixel(5 + 6, 7 + 6), c.centre) << "case " << (&c - cases.data());
        // One row below the top of the glyph, in its middle column, the pixel belongs to the frame
        // ring.
        EXPECT_EQ(b->Canvas().Pixel(5 + 6, 7 + 1), c.frame) << "case " << (&c - cases.data());
    }
}

TEST(StripAcceleratorsTest, AmpersandsOfAcceleratorsGo)
{
    // An ampersand goes and the character after it stays, even if that is another ampersand: in
    // "a&&&b" the first keeps the second and the third keeps "b". An ampersand at the end has
    // nothing to mark and stays. The last row has two-byte characters on both sides, which must
    // stay whole.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"&", "&"},
        {"&File", "File"},
        {"Save && Load", "Save & Load"},
        {"Tab&", "Tab&"},
        {"&&", "&"},
        {"a&&&b", "a&b"},
        {"&&&&", "&&"},
        {"Gr\xC3\xBC&\xC3\x9F", "Gr\xC3\xBC\xC3\x9F"},
    };
    for (const auto& [text, stripped] : cases) EXPECT_EQ(StripAccelerators(text), stripped) << text;
}

TEST(RotatedFontTest, KeepsTheFontAndTurnsIt)
{
    ui::TFont font;
    font.SetName("Verdana");
    font.SetHeight(-13);
    font.SetStyle({ui::TFontStyle::fsBold, ui::TFontStyle::fsItalic});
    const ui::TFont turned = CreateRotatedFont(font, 90);
    // The angle is passed in degrees, while Orientation counts tenths of a degree: 90 becomes 900.
    EXPECT_EQ(turned.Orientation(), 900);
    EXPECT_EQ(turned.Name(), "Verdana");
    EXPECT_EQ(turned.Height(), -13);
    EXPECT_EQ(turned.Style(), font.Style());
    // The font passed in must not be turned along with the result.
    EXPECT_EQ(font.Orientation(), 0);
}

}  // namespace
}  // namespace vxl
