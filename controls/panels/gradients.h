#pragma once
// Gradient, bitmap and parent-background drawing of the panel controls.
//
// Gradients run between two colours in ten directions and are painted in
// bands of one colour: a band is at least as wide as the smoothing factor
// and grows while the colour does not change, so few fills cover large
// areas. Colours step per channel in 16.16 fixed point. Edge and centre
// gradients paint an 8-pixel strip and replicate it; box gradients paint
// the top-left quarter and mirror it. Nothing here keeps any state.
#include <cstdint>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace vxl {

using ui::TCanvas;
using ui::TColor;
using ui::TRect;

enum class TGradientDirection : std::uint8_t {
    gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox,
    gdVerticalEnd, gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};

// The minimum width of one colour band, 1 (finest) to 8. A value above 8
// asks for bands of 255 / factor + 1 pixels (256 / factor + 1 in box
// gradients).
using TSmoothFactor = int;

// The gradient over rect. gdHorizontalEnd (start colour at the top) and
// gdVerticalEnd (start colour at the left) are smooth linear fills without
// bands; every other direction goes through DrawGradientBitmap.
void PaintGradient(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                   TColor stopColor, TSmoothFactor factor);
// Builds the banded gradient in a bitmap the size of rect and draws it at
// rect's top-left corner. An empty rectangle draws nothing.
void DrawGradientBitmap(TCanvas& canvas, const TRect& rect, TGradientDirection direction, TColor startColor,
                        TColor stopColor, TSmoothFactor factor);

// The painters DrawGradientBitmap uses; colours are RGB. An 8-pixel strip of
// bands: vertical bands (columns, rows 0..7) when xSplit is not 0, else
// horizontal bands (rows, columns 0..7). A split of -1 runs from c1 at
// position 0 to c2 at length; a split s >= 0 has c2 at s and c1 at both
// ends.
void PaintEdgeGradient(TCanvas& canvas, int xSplit, int ySplit, int length, TColor c1, TColor c2,
                       TSmoothFactor factor);
// Nested bands over the top-left quarter of width x height: c2 in the
// centre (flat over 2 x inset), c1 at the rim. Smaller than 5 x 5, or with
// equal colours, the area is filled with c1.
void PaintBoxGradient(TCanvas& canvas, int width, int height, int insetX, int insetY, TColor c1, TColor c2,
                      TSmoothFactor factor);
// Diagonal bands over |signedWidth| x height: with a positive width from c1
// in the bottom-left corner to c2 in the top-right one, otherwise from c2 in
// the bottom-right corner to c1 in the top-left one. An area with no
// diagonal to speak of (both sizes 0) draws nothing.
void PaintDiagonalGradient(TCanvas& canvas, int signedWidth, int height, TColor c1, TColor c2,
                           TSmoothFactor factor);

// One copy of ReplicateBlt: the block at the origin copied to (X, Y),
// Width x Height pixels of it.
struct TReplicateCopy {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TReplicateCopy&, const TReplicateCopy&) = default;
};
// The copies that grow a painted block of filledWidth x filledHeight at
// (x, y) to width x height by doubling: downwards first, then alternately
// right and down.
std::vector<TReplicateCopy> ReplicateCopies(int x, int y, int width, int height, int filledWidth,
                                            int filledHeight);
// Fills (x, y, width, height) by copying its painted top-left block.
void ReplicateBlt(TCanvas& canvas, int x, int y, int width, int height, int filledWidth, int filledHeight,
                  ui::TCopyMode rop);
// Mirrors the top-left quarter of (x, y, width, height) into the bottom-left
// one, then the left half into the right half.
void MirrorBlt(TCanvas& canvas, int x, int y, int width, int height, ui::TCopyMode rop);

// The bitmap repeated over rect from its top-left corner on; the tiles of
// the right column and the bottom row are cut to rect.
void TileBitmap(TCanvas& canvas, ui::TBitmap& bitmap, const TRect& rect);
// The source part of the bitmap stretched onto dest, its pixels of the
// transparent colour left out.
void StretchTransparentDraw(TCanvas& canvas, ui::TBitmap& bitmap, const TRect& dest, const TRect& source,
                            TColor transparentColor);

// Paints the control's parent under the control (ui::PaintControlBackground).
// The parent is never invalidated from here, whatever invalidatePlainParent
// says: under Qt that would repaint the control, which would ask again.
void PaintParentBackground(ui::TControl* control, TCanvas& canvas, bool invalidatePlainParent);

}  // namespace vxl
