#pragma once
// Frame, border and bevel drawing: lines on chosen sides of a rectangle,
// bevels of several rings, the classic three-dimensional and button borders,
// the named frame styles in system colours or in shades of one base colour,
// and the combined outer / band / inner border of panels and borders.
//
// Every routine draws on a canvas and returns the rectangle left inside what
// it drew, so frames nest. A line whose colour is clNone is not drawn (its
// side still counts). System colours are used as the fixed table gives them
// (visual styles are off).
#include <cstdint>

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/types.h"

namespace vxl::ui {

enum class TSide : std::uint8_t { sdLeft, sdTop, sdRight, sdBottom };
using TSides = TSet<TSide>;
inline constexpr TSides sdAllSides{TSide::sdLeft, TSide::sdTop, TSide::sdRight, TSide::sdBottom};

enum class TFrameStyleEx : std::uint8_t {
    fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup, fsFlatBold,
    fsFlatRounded
};
// The frame styles fsNone .. fsFlatBold (fsFlatRounded is not one of them).
using TFrameStyle = TFrameStyleEx;
inline constexpr int kFrameStyleExCount = 12;

// The upper-left and lower-right system colours of a frame style
// (fsNone .. fsFlatBold).
TColor FrameStyleULColor(TFrameStyle style);
TColor FrameStyleLRColor(TFrameStyle style);

TRect DrawSides(TCanvas& canvas, TRect bounds, TColor ulColor, TColor lrColor, TSides sides);
TRect DrawBevel(TCanvas& canvas, TRect bounds, TColor ulColor, TColor lrColor, int rings, TSides sides);
TRect Draw3DBorder(TCanvas& canvas, TRect bounds, bool sunken, TSides sides = sdAllSides);
TRect DrawButtonBorder(TCanvas& canvas, TRect bounds, bool down, TSides sides);
TRect DrawButtonBorderAll(TCanvas& canvas, TRect bounds, bool down);
TRect DrawColorButtonBorder(TCanvas& canvas, TRect bounds, TColor baseColor, bool down, TSides sides);
TRect DrawColorButtonBorderAll(TCanvas& canvas, TRect bounds, TColor baseColor, bool down);
// fsFlatRounded, which is not a TFrameStyle, is drawn as fsBump.
TRect DrawBorder(TCanvas& canvas, TRect bounds, TFrameStyle style, TSides sides);
TRect DrawBorderAll(TCanvas& canvas, TRect bounds, TFrameStyle style);
TRect DrawColorBorder(TCanvas& canvas, TRect bounds, TColor baseColor, TFrameStyleEx style, TSides sides);
TRect DrawColorBorderAll(TCanvas& canvas, TRect bounds, TColor baseColor, TFrameStyleEx style);
TRect DrawBox(TCanvas& canvas, TRect bounds, TColor color);
TRect DrawDottedBox(TCanvas& canvas, TRect bounds, TColor color);
TRect DrawRoundedBorder(TCanvas& canvas, TRect bounds, TColor color, TSides sides);

// The settings of DrawInnerOuterBorders.
struct TInnerOuterBorder {
    TFrameStyleEx Outer = TFrameStyleEx::fsNone;
    TFrameStyleEx Inner = TFrameStyleEx::fsNone;
    int BorderWidth = 0;
    TSides Sides = sdAllSides;
    int BevelWidth = 1;
    TColor BorderColor = clBtnFace;
    TColor HighlightColor = clBtnHighlight;
    TColor ShadowColor = clBtnShadow;
    TColor FlatColor = clBtnShadow;
    int FlatColorAdjustment = 30;
    TColor ControlColor = clBtnFace;
    TColor ParentColor = clBtnFace;
    bool Transparent = true;
    bool FlatInnerWithoutCorners = false;
};

TRect DrawInnerOuterBorders(TCanvas& canvas, TRect bounds, const TInnerOuterBorder& border);
TRect DrawInnerOuterBorders(TCanvas& canvas, TRect bounds, TFrameStyleEx outer, TFrameStyleEx inner,
                            int borderWidth, TSides sides, int bevelWidth, TColor borderColor,
                            TColor highlightColor, TColor shadowColor, TColor flatColor, int flatColorAdjustment,
                            TColor controlColor, TColor parentColor, bool transparent,
                            bool flatInnerWithoutCorners);

// The window frame of framed edit-like controls, drawn on a canvas covering
// a control of the given size.
void DrawFramedControlBorder(TCanvas& canvas, int width, int height, TFrameStyle style, TColor color,
                             TColor frameColor, TSides sides, bool skipErase);

}  // namespace vxl::ui
