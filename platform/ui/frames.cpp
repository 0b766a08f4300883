/*
 * Draws frames out of one-pixel lines, where each routine takes a rectangle by value and most
 * return the smaller one left inside, so a caller feeds the result of one ring into the next. Most
 * styles come down to DrawSides, which draws one ring and moves in only the sides it was given;
 * bevels, 3-D borders and button borders call it repeatedly from the outside inwards. Etched,
 * rounded and dotted frames also set single pixels where straight lines do not give the shape.
 * DrawBorder and DrawColorBorder choose a routine from the style, in system colours or in shades
 * of a base colour. The pen is shared state: colour is set before lines are drawn, while width is
 * set only by DrawBevel.
 */
#include "platform/ui/frames.h"

#include <array>

#include "platform/ui/color_math.h"

namespace vxl::ui {

namespace {

using enum TFrameStyleEx;

// The ul colour goes to the left and top lines, the lr colour to the right and bottom ones. The
// table below is indexed by the numeric value of the style, so its rows must stay in the order of
// TFrameStyleEx.
struct StyleColors {
    TColor ul;
    TColor lr;
};

// Upper-left and lower-right colours, fsNone .. fsFlatBold.
constexpr std::array<StyleColors, 11> kStyleColors{{
    {clWindow, clWindow},              // fsNone
    {cl3DDkShadow, cl3DDkShadow},      // fsFlat
    {clBtnShadow, clBtnHighlight},     // fsGroove
    {clBtnHighlight, clBtnShadow},     // fsBump
    {clBtnShadow, clBtnHighlight},     // fsLowered
    {clNone, clNone},                  // fsButtonDown
    {cl3DDkShadow, clBtnFace},         // fsRaised
    {clNone, clNone},                  // fsButtonUp
    {clBtnShadow, clBtnHighlight},     // fsStatus
    {clBtnHighlight, clBtnShadow},     // fsPopup
    {clBtnShadow, clBtnShadow},        // fsFlatBold
}};

// Moves in only the sides in the set: (0,0,10,10) with left and top by 2 gives (2,2,10,10).
// Nothing is clamped, so a rectangle narrower than the total inset comes back with its edges
// crossed.
TRect Shrink(TRect r, TSides sides, int by)
{
    if (sides.contains(TSide::sdLeft)) r.Left += by;
    if (sides.contains(TSide::sdTop)) r.Top += by;
    if (sides.contains(TSide::sdRight)) r.Right -= by;
    if (sides.contains(TSide::sdBottom)) r.Bottom -= by;
    return r;
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// The two-line etched frame of fsGroove and fsBump: u the upper-left colour
// of the outer line, w the other.
TRect DrawEtched(TCanvas& c, TRect r, TColor u, TColor w, TSides s)
{
    // The frame is two rings offset by one pixel: w fills (Left+1, Top+1) to the lower right, u
    // the same size from the upper left. For (0,0,10,10) the w ring covers 1..9 and the u ring
    // 0..8 on both axes.
    const bool left = s.contains(TSide::sdLeft), top = s.contains(TSide::sdTop);
    const bool right = s.contains(TSide::sdRight), bottom = s.contains(TSide::sdBottom);
    // SetPixel gets the colour directly, so clNone has to be filtered here; DrawSides does that
    // for its own lines.
    auto dot = [&c](int x, int y, TColor color) {
        if (color != clNone) c.SetPixel(x, y, color);
    };
    // Neither ring reaches the upper-right and lower-left corner pixels, (9,0) and (0,9) in a 10
    // by 10 frame. They belong to the w line of the right or bottom side if it is drawn, otherwise
    // they finish the u line of the top or left side.
    if (right)
        dot(r.Right - 1, r.Top, w);
    else if (top)
        dot(r.Right - 1, r.Top, u);
    if (bottom)
        dot(r.Left, r.Bottom - 1, w);
    else if (left)
        dot(r.Left, r.Bottom - 1, u);
    // Where a neighbouring side is absent, one of the two lines stops a pixel short of the open
    // end. With top but no left, the w line starts at x = 1, so (0,1) is added to carry it to the
    // edge; the next three lines do the same for the other sides.
    if (top && !left) dot(r.Left, r.Top + 1, w);
    if (left && !top) dot(r.Left + 1, r.Top, w);
    if (bottom && !right) dot(r.Right - 1, r.Bottom - 2, u);
    if (right && !bottom) dot(r.Right - 2, r.Bottom - 1, u);
    // The w ring must come first, because the rings cross at two pixels, (8,1) and (1,8) in a 10
    // by 10 frame, and u has to win there.
    DrawSides(c, Rect(r.Left + 1, r.Top + 1, r.Right, r.Bottom), w, w, s);
    DrawSides(c, Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1), u, u, s);
    return Shrink(r, s, 2);
}

// A one-line ring in one colour on every side in the set (no shrinking).
void Ring(TCanvas& c, TRect r, TColor color, TSides s)
{
    DrawSides(c, r, color, color, s);
}

}  // namespace

// A style beyond the table, such as fsFlatRounded with value 11, gives clNone, which DrawSides
// takes as nothing to draw.
TColor FrameStyleULColor(TFrameStyle style)
{
    const auto i = static_cast<std::size_t>(style);
    return i < kStyleColors.size() ? kStyleColors[i].ul : clNone;
}

TColor FrameStyleLRColor(TFrameStyle style)
{
    const auto i = static_cast<std::size_t>(style);
    return i < kStyleColors.size() ? kStyleColors[i].lr : clNone;
}

// Rectangles are half-open: the right line lies at Right - 1 and the bottom one at Bottom - 1. The
// lr lines are drawn last, so they own the upper-right and lower-left corners they share with the
// ul lines. A clNone colour skips its lines, yet the result still shrinks by 1 on every side in
// the set, which keeps layouts the same whether or not a line is visible.
TRect DrawSides(TCanvas& c, TRect r, TColor ul, TColor lr, TSides sides)
{
    if (ul != clNone) {
        c.Pen().Color = ul;
        if (sides.contains(TSide::sdLeft)) Line(c, r.Left, r.Top, r.Left, r.Bottom);
        if (sides.contains(TSide::sdTop)) Line(c, r.Left, r.Top, r.Right, r.Top);
    }
    if (lr != clNone) {
        c.Pen().Color = lr;
        if (sides.contains(TSide::sdRight)) Line(c, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
        if (sides.contains(TSide::sdBottom)) Line(c, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
    }
    return Shrink(r, sides, 1);
}

// Each pass draws inside the rectangle left by the one before, so 2 rings on (0,0,20,20) return
// (2,2,18,18). With rings at 0 or below the rectangle comes back unchanged, but the pen width is
// still set to 1 and stays so afterwards.
TRect DrawBevel(TCanvas& c, TRect r, TColor ul, TColor lr, int rings, TSides sides)
{
    c.Pen().Width = 1;
    for (int i = 0; i < rings; ++i) r = DrawSides(c, r, ul, lr, sides);
    return r;
}

// Two nested rings, outer first. Sunken puts the dark colours on the upper left and the light ones
// on the lower right; raised swaps them, as if light fell from the upper left.
TRect Draw3DBorder(TCanvas& c, TRect r, bool sunken, TSides sides)
{
    if (sunken) {
        r = DrawSides(c, r, clBtnShadow, clBtnHighlight, sides);
        return DrawSides(c, r, cl3DDkShadow, cl3DLight, sides);
    }
    r = DrawSides(c, r, cl3DLight, cl3DDkShadow, sides);
    return DrawSides(c, r, clBtnHighlight, clBtnShadow, sides);
}

TRect DrawButtonBorder(TCanvas& c, TRect r, bool down, TSides sides)
{
    // The pressed look uses one colour all round in each ring, so the relief disappears; only the
    // raised look below has a light and a dark half.
    if (down) {
        r = DrawSides(c, r, clBtnText, clBtnText, sides);
        return DrawSides(c, r, clBtnShadow, clBtnShadow, sides);
    }
    r = DrawSides(c, r, clBtnHighlight, cl3DDkShadow, sides);
    return DrawSides(c, r, cl3DLight, clBtnShadow, sides);
}

TRect DrawButtonBorderAll(TCanvas& c, TRect r, bool down)
{
    return DrawButtonBorder(c, r, down, sdAllSides);
}

// Same ring structure as DrawButtonBorder, with each system colour replaced by a shade of base.
// The outer ring takes the stronger shift of 100 and the inner one 40 or 50, so the edge fades
// towards the face.
TRect DrawColorButtonBorder(TCanvas& c, TRect r, TColor base, bool down, TSides sides)
{
    if (down) {
        r = DrawSides(c, r, DarkenColor(base, 100), DarkenColor(base, 100), sides);
        return DrawSides(c, r, DarkenColor(base, 50), DarkenColor(base, 50), sides);
    }
    r = DrawSides(c, r, LightenColor(base, 100), DarkenColor(base, 100), sides);
    return DrawSides(c, r, LightenColor(base, 40), DarkenColor(base, 50), sides);
}

TRect DrawColorButtonBorderAll(TCanvas& c, TRect r, TColor base, bool down)
{
    return DrawColorButtonBorder(c, r, base, down, sdAllSides);
}

// The inset depends on the style: 0 for fsNone, 1 for fsFlat, fsStatus and fsPopup, 2 for the
// rest. Code that places content must use the returned rectangle rather than assume one width.
TRect DrawBorder(TCanvas& c, TRect r, TFrameStyle style, TSides sides)
{
    switch (style) {
    case fsNone: return r;
    case fsFlat:
    case fsStatus:
    case fsPopup: return DrawSides(c, r, FrameStyleULColor(style), FrameStyleLRColor(style), sides);
    case fsFlatBold: return DrawBevel(c, r, FrameStyleULColor(style), FrameStyleLRColor(style), 2, sides);
    case fsLowered: return Draw3DBorder(c, r, true, sides);
    case fsRaised: return Draw3DBorder(c, r, false, sides);
    case fsButtonDown: return DrawButtonBorder(c, r, true, sides);
    case fsButtonUp: return DrawButtonBorder(c, r, false, sides);
    case fsGroove:
    case fsBump: return DrawEtched(c, r, FrameStyleULColor(style), FrameStyleLRColor(style), sides);
    case fsFlatRounded:
        // The colours are asked for as fsBump because the table has no row for this style; passing
        // style itself would yield clNone twice and draw nothing.
        return DrawEtched(c, r, FrameStyleULColor(fsBump), FrameStyleLRColor(fsBump), sides);
    }
    return r;
}

TRect DrawBorderAll(TCanvas& c, TRect r, TFrameStyle style)
{
    return DrawBorder(c, r, style, sdAllSides);
}

// Mirrors the cases of DrawBorder with the same insets, so switching between system and shaded
// colours does not move the content. A style added to one switch needs a case in the other, or it
// falls through to the plain return and draws nothing.
TRect DrawColorBorder(TCanvas& c, TRect r, TColor base, TFrameStyleEx style, TSides sides)
{
    switch (style) {
    case fsNone: return r;
    case fsFlat: return DrawSides(c, r, DarkenColor(base, 50), DarkenColor(base, 50), sides);
    case fsStatus: return DrawSides(c, r, DarkenColor(base, 50), LightenColor(base, 100), sides);
    case fsPopup: return DrawSides(c, r, LightenColor(base, 100), DarkenColor(base, 50), sides);
    case fsFlatBold: return DrawBevel(c, r, DarkenColor(base, 50), DarkenColor(base, 50), 2, sides);
    case fsLowered:
        r = DrawSides(c, r, DarkenColor(base, 50), LightenColor(base, 100), sides);
        return DrawSides(c, r, DarkenColor(base, 100), LightenColor(base, 50), sides);
    case fsRaised:
        r = DrawSides(c, r, LightenColor(base, 50), DarkenColor(base, 100), sides);
        return DrawSides(c, r, LightenColor(base, 100), DarkenColor(base, 50), sides);
    case fsButtonDown: return DrawColorButtonBorder(c, r, base, true, sides);
    case fsButtonUp: return DrawColorButtonBorder(c, r, base, false, sides);
    case fsGroove: return DrawEtched(c, r, DarkenColor(base, 50), LightenColor(base, 100), sides);
    case fsBump:
    case fsFlatRounded: return DrawEtched(c, r, LightenColor(base, 100), DarkenColor(base, 50), sides);
    }
    return r;
}

TRect DrawColorBorderAll(TCanvas& c, TRect r, TColor base, TFrameStyleEx style)
{
    return DrawColorBorder(c, r, base, style, sdAllSides);
}

TRect DrawBox(TCanvas& c, TRect r, TColor color)
{
    DrawSides(c, r, color, color, sdAllSides);
    // All four sides were drawn, so moving each edge in by one equals the result DrawSides
    // returned.
    return InflateRect(r, -1, -1);
}

TRect DrawDottedBox(TCanvas& c, TRect r, TColor color)
{
    // Unlike the line routines, clNone here means black, not invisible.
    const TColor dot = color == clNone ? clBlack : color;
    // Dots sit at odd offsets from the upper-left corner: on (0,0,10,10) at 1, 3, 5, 7 and 9 along
    // each edge. The corner (0,0) thus stays empty, and opposite edges have their dots level with
    // each other.
    for (int y = r.Top + 1; y < r.Bottom; y += 2) {
        c.SetPixel(r.Left, y, dot);
        c.SetPixel(r.Right - 1, y, dot);
    }
    for (int x = r.Left + 1; x < r.Right; x += 2) {
        c.SetPixel(x, r.Top, dot);
        c.SetPixel(x, r.Bottom - 1, dot);
    }
    return InflateRect(r, -1, -1);
}

// Each line stops two pixels short of a corner whose other side is also drawn, and one diagonal
// pixel joins them. On (0,0,10,10) the top line covers x = 2..7 and the corner pixel is (1,1). At
// an end where the neighbouring side is absent, the line runs right to the edge.
TRect DrawRoundedBorder(TCanvas& c, TRect r, TColor color, TSides sides)
{
    const bool left = sides.contains(TSide::sdLeft), top = sides.contains(TSide::sdTop);
    const bool right = sides.contains(TSide::sdRight), bottom = sides.contains(TSide::sdBottom);
    const int rowFrom = r.Top + (top ? 2 : 0);
    const int rowTo = r.Bottom - (bottom ? 2 : 0);
    const int colFrom = r.Left + (left ? 2 : 0);
    const int colTo = r.Right - (right ? 2 : 0);
    c.Pen().Color = color;
    if (left) Line(c, r.Left, rowFrom, r.Left, rowTo);
    if (top) Line(c, colFrom, r.Top, colTo, r.Top);
    if (right) Line(c, r.Right - 1, rowFrom, r.Right - 1, rowTo);
    if (bottom) Line(c, colFrom, r.Bottom - 1, colTo, r.Bottom - 1);
    if (left && top) c.SetPixel(r.Left + 1, r.Top + 1, color);
    if (top && right) c.SetPixel(r.Right - 2, r.Top + 1, color);
    if (right && bottom) c.SetPixel(r.Right - 2, r.Bottom - 2, color);
    if (bottom && left) c.SetPixel(r.Left + 1, r.Bottom - 2, color);
    return Shrink(r, sides, 2);
}

// Three stages, each drawing inside the rectangle left by the last: outer frame, plain band of
// BorderWidth rings, inner frame.
TRect DrawInnerOuterBorders(TCanvas& c, TRect r, const TInnerOuterBorder& b)
{
    const TColor f = AdjustLuminance(b.FlatColor, b.FlatColorAdjustment);
    // True when something other than the control's face follows the outer frame; it decides which
    // colour shows behind the rounded outer corners.
    const bool band = b.BorderWidth > 0 || b.Inner != fsNone;

    switch (b.Outer) {
    case fsFlat: r = DrawBevel(c, r, f, f, 1, b.Sides); break;
    case fsFlatBold: r = DrawBevel(c, r, f, f, 2, b.Sides); break;
    case fsFlatRounded:
        // A rounded frame leaves pixels uncovered at its corners, so the two rings beneath it are
        // painted first: the outermost in the parent's colour, the next in that of the band or
        // control. They must precede DrawRoundedBorder, which draws over them. When transparent,
        // the outermost ring is left alone so the background shows through.
        if (!b.Transparent) {
            Ring(c, r, b.ParentColor, b.Sides);
            Ring(c, InflateRect(r, -1, -1), band ? b.BorderColor : b.ControlColor, b.Sides);
        } else if (band) {
            Ring(c, InflateRect(r, -1, -1), b.BorderColor, b.Sides);
        }
        r = DrawRoundedBorder(c, r, f, b.Sides);
        break;
    case fsPopup: r = DrawBevel(c, r, b.HighlightColor, b.ShadowColor, b.BevelWidth, b.Sides); break;
    case fsStatus: r = DrawBevel(c, r, b.ShadowColor, b.HighlightColor, b.BevelWidth, b.Sides); break;
    // The remaining styles use system colours and ignore BevelWidth and FlatColor; fsNone passes
    // the rectangle on unchanged.
    default: r = DrawBorder(c, r, b.Outer, b.Sides); break;
    }

    if (b.BorderWidth > 0) r = DrawBevel(c, r, b.BorderColor, b.BorderColor, b.BorderWidth, b.Sides);

    switch (b.Inner) {
    case fsFlat:
        // The four lines omit the corner pixels, which keep the colour already there: on
        // (0,0,10,10) the top line covers x = 1..8. This variant works on all four edges and
        // insets them all, without consulting Sides.
        if (b.FlatInnerWithoutCorners) {
            c.Pen().Color = f;
            Line(c, r.Left, r.Top + 1, r.Left, r.Bottom - 1);
            Line(c, r.Left + 1, r.Top, r.Right - 1, r.Top);
            Line(c, r.Right - 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
            Line(c, r.Left + 1, r.Bottom - 1, r.Right - 1, r.Bottom - 1);
            return InflateRect(r, -1, -1);
        }
        r = DrawBevel(c, r, f, f, 1, b.Sides);
        break;
    case fsFlatBold: r = DrawBevel(c, r, f, f, 2, b.Sides); break;
    case fsFlatRounded:
        // Here the surroundings are the band, so the outermost ring takes BorderColor, and the
        // ring within it ControlColor unless transparent.
        if (!b.Transparent) {
            Ring(c, r, b.BorderColor, b.Sides);
            Ring(c, InflateRect(r, -1, -1), b.ControlColor, b.Sides);
        } else {
            Ring(c, r, b.BorderColor, b.Sides);
        }
        r = DrawRoundedBorder(c, r, f, b.Sides);
        break;
    case fsPopup: r = DrawBevel(c, r, b.HighlightColor, b.ShadowColor, b.BevelWidth, b.Sides); break;
    case fsStatus: r = DrawBevel(c, r, b.ShadowColor, b.HighlightColor, b.BevelWidth, b.Sides); break;
    default: r = DrawBorder(c, r, b.Inner, b.Sides); break;
    }
    return r;
}

// Packs the loose arguments into the settings struct and forwards. A new setting in
// TInnerOuterBorder keeps its default on this path until it is added here too.
TRect DrawInnerOuterBorders(TCanvas& c, TRect r, TFrameStyleEx outer, TFrameStyleEx inner, int borderWidth,
                            TSides sides, int bevelWidth, TColor borderColor, TColor highlightColor,
                            TColor shadowColor, TColor flatColor, int flatColorAdjustment, TColor controlColor,
                            TColor parentColor, bool transparent, bool flatInnerWithoutCorners)
{
    TInnerOuterBorder b;
    b.Outer = outer;
    b.Inner = inner;
    b.BorderWidth = borderWidth;
    b.Sides = sides;
    b.BevelWidth = bevelWidth;
    b.BorderColor = borderColor;
    b.HighlightColor = highlightColor;
    b.ShadowColor = shadowColor;
    b.FlatColor = flatColor;
    b.FlatColorAdjustment = flatColorAdjustment;
    b.ControlColor = controlColor;
    b.ParentColor = parentColor;
    b.Transparent = transparent;
    b.FlatInnerWithoutCorners = flatInnerWithoutCorners;
    return DrawInnerOuterBorders(c, r, b);
}

void DrawFramedControlBorder(TCanvas& c, int width, int height, TFrameStyle style, TColor color,
                             TColor frameColor, TSides sides, bool skipErase)
{
    const TRect r = Rect(0, 0, width, height);
    // Clears two pixels on all sides, whatever the set says, since two is the deepest frame drawn
    // below. Without it, a change to a thinner style or to fewer sides would leave parts of the
    // old frame standing.
    if (!skipErase) DrawBevel(c, r, color, color, 2, sdAllSides);
    if (style == fsFlat)
        DrawSides(c, r, frameColor, frameColor, sides);
    else if (style == fsFlatBold)
        DrawBevel(c, r, frameColor, frameColor, 2, sides);
    else if (color == clWindow)
        DrawBorder(c, r, style, sides);
    else
        DrawColorBorder(c, r, color, style, sides);
}

}  // namespace vxl::ui
