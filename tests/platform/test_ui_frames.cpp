/*
 * Draws borders onto a small in-memory bitmap and reads single pixels back, so that a frame style
 * is pinned down by the colours of its lines and by the rectangle the drawing call returns. The
 * fixture fills the bitmap with a colour no expected frame uses, and a pixel that still has it
 * shows that nothing was drawn there. Two table-driven tests run the styles through one shared
 * probe; the later tests look at corners, chosen sides, nested borders, dots and the interior.
 * Pixels persist between draws, so tests clear the bitmap before drawing over an earlier frame.
 */
#include <gtest/gtest.h>

#include "platform/ui/bitmap.h"
#include "platform/ui/color_math.h"
#include "platform/ui/frames.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using enum TFrameStyleEx;
using testing::TestApp;

constexpr TColor kBackground = clFuchsia;
// Right and Bottom are exclusive: the last framed column is 17. The margin of two pixels leaves
// room to probe just outside the box, at 1 and at 18.
constexpr TRect kBox = Rect(2, 2, 18, 18);

const char* Name(TFrameStyleEx s)
{
    // Indexed by the enumerator's numeric value with no range check, so the strings must stay in
    // the order of the enum and a new style needs its entry here.
    static const char* names[] = {"fsNone",   "fsFlat",       "fsGroove",   "fsBump",
                                  "fsLowered", "fsButtonDown", "fsRaised",   "fsButtonUp",
                                  "fsStatus", "fsPopup",      "fsFlatBold", "fsFlatRounded"};
    return names[static_cast<int>(s)];
}

// The colours expected on the two outermost lines of each side: left and top
// share one pair, right and bottom the other. kBackground for a line left
// untouched.
struct Expected {
    TFrameStyleEx style;
    // Pixels by which each side of the returned rectangle moves inwards. Check also uses it to
    // find the first pixel inside the result, so a style with shrink 1 must have kBackground as
    // both its inner colours.
    int shrink;
    TColor ulOuter, ulInner, lrOuter, lrInner;
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        bmp.SetSize(20, 20);
        Clear();
    }
    void Clear()
    {
        bmp.Canvas().Brush().Color = kBackground;
        bmp.Canvas().FillRect(Rect(0, 0, 20, 20));
    }
    TColor At(int x, int y) { return bmp.Canvas().Pixel(x, y); }

    // Probes the middle of every side and the rectangle returned.
    void Check(const Expected& e, const TRect& result)
    {
        SCOPED_TRACE(Name(e.style));
        EXPECT_EQ(result, InflateRect(kBox, -e.shrink, -e.shrink));
        const int mid = 10;
        EXPECT_EQ(At(kBox.Left, mid), ColorToRGB(e.ulOuter)) << "left outer";
        EXPECT_EQ(At(kBox.Left + 1, mid), ColorToRGB(e.ulInner)) << "left inner";
        EXPECT_EQ(At(mid, kBox.Top), ColorToRGB(e.ulOuter)) << "top outer";
        EXPECT_EQ(At(mid, kBox.Top + 1), ColorToRGB(e.ulInner)) << "top inner";
        EXPECT_EQ(At(kBox.Right - 1, mid), ColorToRGB(e.lrOuter)) << "right outer";
        EXPECT_EQ(At(kBox.Right - 2, mid), ColorToRGB(e.lrInner)) << "right inner";
        EXPECT_EQ(At(mid, kBox.Bottom - 1), ColorToRGB(e.lrOuter)) << "bottom outer";
        EXPECT_EQ(At(mid, kBox.Bottom - 2), ColorToRGB(e.lrInner)) << "bottom inner";
        // Nothing outside the rectangle, nothing inside the result.
        EXPECT_EQ(At(kBox.Left - 1, mid), kBackground);
        EXPECT_EQ(At(kBox.Right, mid), kBackground);
        EXPECT_EQ(At(mid, kBox.Bottom), kBackground);
        // For shrink 2 these are columns 4 and 15, the first ones inside the result; for shrink 0
        // they are columns 2 and 17, the edge of the box itself.
        EXPECT_EQ(At(kBox.Left + e.shrink, mid), kBackground);
        EXPECT_EQ(At(kBox.Right - 1 - e.shrink, mid), kBackground);
    }
    TBitmap bmp;
};

TEST_F(FrameTest, EveryStyleInSystemColours)
{
    const TColor bg = kBackground;
    const Expected cases[] = {
        {fsNone, 0, bg, bg, bg, bg},
        {fsFlat, 1, cl3DDkShadow, bg, cl3DDkShadow, bg},
        {fsGroove, 2, clBtnShadow, clBtnHighlight, clBtnHighlight, clBtnShadow},
        {fsBump, 2, clBtnHighlight, clBtnShadow, clBtnShadow, clBtnHighlight},
        {fsLowered, 2, clBtnShadow, cl3DDkShadow, clBtnHighlight, cl3DLight},
        {fsButtonDown, 2, clBtnText, clBtnShadow, clBtnText, clBtnShadow},
        {fsRaised, 2, cl3DLight, clBtnHighlight, cl3DDkShadow, clBtnShadow},
        {fsButtonUp, 2, clBtnHighlight, cl3DLight, cl3DDkShadow, clBtnShadow},
        {fsStatus, 1, clBtnShadow, bg, clBtnHighlight, bg},
        {fsPopup, 1, clBtnHighlight, bg, clBtnShadow, bg},
        {fsFlatBold, 2, clBtnShadow, clBtnShadow, clBtnShadow, clBtnShadow},
        {fsFlatRounded, 2, clBtnHighlight, clBtnShadow, clBtnShadow, clBtnHighlight},
    };
    for (const Expected& e : cases) {
        // A one-pixel style expects background on its inner line, where the preceding two-pixel
        // frame would otherwise still show.
        Clear();
        Check(e, DrawBorder(bmp.Canvas(), kBox, e.style, sdAllSides));
    }
}

TEST_F(FrameTest, EveryStyleInShadesOfABaseColour)
{
    const TColor c = RGB(90, 140, 200);
    const TColor d50 = DarkenColor(c, 50), d100 = DarkenColor(c, 100);
    const TColor l40 = LightenColor(c, 40), l50 = LightenColor(c, 50), l100 = LightenColor(c, 100);
    const TColor bg = kBackground;
    const Expected cases[] = {
        {fsNone, 0, bg, bg, bg, bg},
        {fsFlat, 1, d50, bg, d50, bg},
        {fsGroove, 2, d50, l100, l100, d50},
        {fsBump, 2, l100, d50, d50, l100},
        {fsLowered, 2, d50, d100, l100, l50},
        {fsButtonDown, 2, d100, d50, d100, d50},
        {fsRaised, 2, l50, l100, d100, d50},
        {fsButtonUp, 2, l100, l40, d100, d50},
        {fsStatus, 1, d50, bg, l100, bg},
        {fsPopup, 1, l100, bg, d50, bg},
        {fsFlatBold, 2, d50, d50, d50, d50},
        {fsFlatRounded, 2, l100, d50, d50, l100},
    };
    for (const Expected& e : cases) {
        Clear();
        Check(e, DrawColorBorder(bmp.Canvas(), kBox, c, e.style, sdAllSides));
    }
}

TEST_F(FrameTest, EtchedFrameCornersBelongToTheLowerRightColour)
{
    DrawBorder(bmp.Canvas(), kBox, fsGroove, sdAllSides);
    // Column 17, row 2 lies on both the top and the right line; with all sides drawn, the right
    // line's colour has to win.
    EXPECT_EQ(At(kBox.Right - 1, kBox.Top), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(kBox.Left, kBox.Bottom - 1), ColorToRGB(clBtnHighlight));
    // Only the top side: the lines end one pixel short and the corners take
    // the upper-left colour.
    Clear();
    const TRect r = DrawBorder(bmp.Canvas(), kBox, fsGroove, {TSide::sdTop});
    EXPECT_EQ(r, Rect(2, 4, 18, 18));
    EXPECT_EQ(At(kBox.Right - 1, kBox.Top), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(kBox.Left, kBox.Top + 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(kBox.Left, 10), kBackground);
}

TEST_F(FrameTest, SidesAreDrawnAndCountedOnlyWhenAsked)
{
    // No sides: nothing drawn, nothing taken.
    EXPECT_EQ(DrawSides(bmp.Canvas(), kBox, clRed, clBlue, {}), kBox);
    EXPECT_EQ(At(kBox.Left, 10), kBackground);
    // No colour for the upper-left lines: they are not drawn but still
    // counted.
    const TRect r = DrawSides(bmp.Canvas(), kBox, clNone, clBlue, sdAllSides);
    // Left and Top still move from 2 to 3 although nothing was drawn there, so leaving out a
    // colour does not change the layout.
    EXPECT_EQ(r, InflateRect(kBox, -1, -1));
    EXPECT_EQ(At(kBox.Left, 10), kBackground);
    EXPECT_EQ(At(kBox.Right - 1, 10), clBlue);
    // The lower-right lines own the top-right and bottom-left corners.
    EXPECT_EQ(At(kBox.Right - 1, kBox.Top), clBlue);
    // A bevel of no rings draws nothing.
    Clear();
    EXPECT_EQ(DrawBevel(bmp.Canvas(), kBox, clRed, clRed, 0, sdAllSides), kBox);
    EXPECT_EQ(At(kBox.Left, 10), kBackground);
}

TEST_F(FrameTest, MessageWindowBorderIsTwoFlatRingsAndASunkenBorder)
{
    TInnerOuterBorder b;
    b.Outer = fsFlatBold;
    b.Inner = fsLowered;
    const TRect r = DrawInnerOuterBorders(bmp.Canvas(), kBox, b);
    EXPECT_EQ(r, InflateRect(kBox, -4, -4));
    // FlatColor and its adjustment keep their defaults here, and the outer border comes out in
    // this grey instead of the clBtnShadow that DrawBorder gives fsFlatBold.
    const TColor flat = RGB(0xC0, 0xC0, 0xC0);
    const TColor left[] = {flat, flat, ColorToRGB(clBtnShadow), ColorToRGB(cl3DDkShadow)};
    const TColor right[] = {flat, flat, ColorToRGB(clBtnHighlight), ColorToRGB(cl3DLight)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(kBox.Left + i, 10), left[i]) << i;
        EXPECT_EQ(At(10, kBox.Top + i), left[i]) << i;
        EXPECT_EQ(At(kBox.Right - 1 - i, 10), right[i]) << i;
        EXPECT_EQ(At(10, kBox.Bottom - 1 - i), right[i]) << i;
    }
    EXPECT_EQ(At(kBox.Left + 4, 10), kBackground);
}

TEST_F(FrameTest, BandAndFlatInnerFrameWithoutCorners)
{
    TInnerOuterBorder b;
    b.Outer = fsNone;
    b.BorderWidth = 2;
    b.BorderColor = clRed;
    b.Inner = fsFlat;
    b.FlatColor = clBlue;
    b.FlatColorAdjustment = 0;
    b.FlatInnerWithoutCorners = true;
    b.Sides = {TSide::sdTop};  // the band follows the sides, the inner frame does not
    const TRect r = DrawInnerOuterBorders(bmp.Canvas(), kBox, b);
    // The band takes rows 2 and 3 at the top only, which leaves (2, 4, 18, 18); the flat frame
    // then takes one pixel from each side of that.
    EXPECT_EQ(r, Rect(3, 5, 17, 17));
    EXPECT_EQ(At(10, 2), clRed);
    EXPECT_EQ(At(10, 3), clRed);
    EXPECT_EQ(At(10, 4), clBlue);
    EXPECT_EQ(At(2, 10), clBlue);
    EXPECT_EQ(At(17, 10), clBlue);
    EXPECT_EQ(At(2, 4), kBackground);    // corner left out
    EXPECT_EQ(At(17, 17), kBackground);  // corner left out
}

TEST_F(FrameTest, RoundedBorderCutsItsCorners)
{
    const TRect r = DrawRoundedBorder(bmp.Canvas(), kBox, clRed, sdAllSides);
    // The pixel at (3, 3) joins the top line, which starts at column 4, to the left line, which
    // starts at row 4. It lies one pixel further in, so the result must shrink by two to leave it
    // out.
    EXPECT_EQ(r, InflateRect(kBox, -2, -2));
    EXPECT_EQ(At(2, 2), kBackground);
    EXPECT_EQ(At(3, 2), kBackground);
    EXPECT_EQ(At(3, 3), clRed);
    EXPECT_EQ(At(4, 2), clRed);
    EXPECT_EQ(At(2, 4), clRed);
    EXPECT_EQ(At(16, 16), clRed);
    EXPECT_EQ(At(17, 17), kBackground);
    EXPECT_EQ(At(17, 15), clRed);
    EXPECT_EQ(At(17, 16), kBackground);
}

TEST_F(FrameTest, DottedBoxAndBox)
{
    // With clNone the dots come out black. Of the pixels probed, those whose coordinates add up to
    // an odd number are set, as at (2, 3), and the even ones, as at (2, 4), are left alone.
    EXPECT_EQ(DrawDottedBox(bmp.Canvas(), kBox, clNone), InflateRect(kBox, -1, -1));
    EXPECT_EQ(At(kBox.Left, kBox.Top + 1), clBlack);
    EXPECT_EQ(At(kBox.Left, kBox.Top + 2), kBackground);
    EXPECT_EQ(At(kBox.Left + 1, kBox.Top), clBlack);
    EXPECT_EQ(At(kBox.Left + 2, kBox.Top), kBackground);
    Clear();
    EXPECT_EQ(DrawBox(bmp.Canvas(), kBox, clGreen), InflateRect(kBox, -1, -1));
    EXPECT_EQ(At(kBox.Left, kBox.Top), clGreen);
    EXPECT_EQ(At(kBox.Right - 1, kBox.Bottom - 1), clGreen);
}

TEST_F(FrameTest, FramedControlBorderErasesThenFrames)
{
    DrawFramedControlBorder(bmp.Canvas(), 20, 20, fsFlat, clWindow, clRed, sdAllSides, false);
    EXPECT_EQ(At(0, 10), clRed);
    // Column 0 is the one-pixel frame, so column 1 is the first pixel of the interior, white
    // because clWindow was filled in there. With the last argument true the interior is left as it
    // was.
    EXPECT_EQ(At(1, 10), clWhite);
    Clear();
    DrawFramedControlBorder(bmp.Canvas(), 20, 20, fsFlat, clWindow, clRed, sdAllSides, true);
    EXPECT_EQ(At(1, 10), kBackground);
}

}  // namespace
}  // namespace vxl::ui
