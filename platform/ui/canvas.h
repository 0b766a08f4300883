#pragma once
// A drawing surface with the Windows drawing conventions, over QPainter.
//
// Rectangles exclude their right column and bottom row; LineTo draws from the
// pen position up to, but not including, the end point; a one-pixel solid pen
// and every fill hit exactly the pixels GDI would (no antialiasing). A canvas
// draws only while it is attached to a device: a control's canvas during its
// paint handler, a bitmap's canvas whenever the bitmap has pixels. Drawing on
// a canvas that is not attached does nothing.
//
// Copies between canvases and drawn bitmaps go through CopyMode, a raster
// operation. A source or destination width or height below zero mirrors the
// picture: in StretchBlt the origin is then the first pixel of the mirrored
// run (x, x-1, ... for |w| pixels), in a rectangle whose Right is left of its
// Left (or Bottom above Top) the picture is mirrored into the pixels the
// rectangle would cover the right way round.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphics.h"
#include "platform/ui/types.h"

class QImage;
class QPainter;
class QPaintDevice;
class QRect;

namespace vxl::ui {

class TBitmap;
class TRegion;

// Raster operations of copies (CopyMode), with their Windows codes. Codes
// that take the brush as a pattern are not supported and copy as cmSrcCopy.
using TCopyMode = std::uint32_t;
inline constexpr TCopyMode cmBlackness = 0x00000042;
inline constexpr TCopyMode cmDstInvert = 0x00550009;
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6;
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;
inline constexpr TCopyMode cmSrcErase = 0x00440328;
inline constexpr TCopyMode cmSrcInvert = 0x00660046;
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;

// Metrics of the canvas's font, in pixels.
struct TTextMetric {
    int tmHeight = 0;            // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;   // part of tmHeight above the character height
    int tmExternalLeading = 0;   // advised gap between lines
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;            // 400 normal, 700 bold
    std::uint8_t tmPitchAndFamily = 0;
};
// Bits of tmPitchAndFamily. As in Windows, TMPF_FIXED_PITCH set means a
// proportional font.
inline constexpr std::uint8_t TMPF_FIXED_PITCH = 0x01;
inline constexpr std::uint8_t TMPF_TRUETYPE = 0x04;

// Flags of DrawText.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_EXPANDTABS = 0x40;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_EDITCONTROL = 0x2000;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
inline constexpr unsigned DT_RTLREADING = 0x20000;
inline constexpr unsigned DT_HIDEPREFIX = 0x100000;

// Text as the system stores it, made ready for display: "\r\n" and a lone
// '\r' become '\n'.
std::string DisplayText(std::string_view text);

class TCanvas {
public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Attaches the canvas to a device (ending any earlier drawing) or, with
    // an existing painter, to that painter, which stays the caller's.
    void Attach(QPaintDevice* device);
    void Attach(QPainter* painter);
    void Detach();
    bool Active() const { return painter_ != nullptr; }
    // The painter itself, to draw what the canvas has no call for. What is
    // drawn through it is not known to the canvas, so on a bitmap the next
    // FillBackground fills everything.
    QPainter* Painter() const;

    TPen& Pen() { return pen_; }
    TBrush& Brush() { return brush_; }
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

    TPoint PenPos() const { return penPos_; }
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);

    // Outline with the pen (inside the rectangle) and interior with the brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    // FillRect, for a picture that is cleared and drawn anew again and
    // again. A bitmap's canvas notes which parts of the bitmap every drawing
    // call touches; when the last FillBackground filled the same rectangle
    // with the same solid colour (no pattern, clipping or moved origin then
    // or now), only the parts drawn on since are filled again. The pixels are
    // the same as FillRect's.
    void FillBackground(const TRect& r);
    // Says the pixels were changed other than through this canvas (a
    // bitmap's rows written directly): the next FillBackground fills all.
    void DrawnElsewhere() const;
    // One-pixel frame in the brush colour.
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);

    // clNone outside the device, or when the device cannot be read.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Text with its cell's top-left corner at (x, y), turned about that
    // point by the font's Orientation.
    void TextOut(int x, int y, std::string_view text);
    void TextRect(const TRect& r, int x, int y, std::string_view text);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TSize TextExtent(std::string_view text) const;
    // Draws (or with DT_CALCRECT measures, adjusting r) text formatted by the
    // DT_ flags; returns the height of the text.
    int DrawText(std::string_view text, TRect& r, unsigned format);
    // Measures of the font, unturned (empty without the user interface).
    TTextMetric GetTextMetrics() const;

    TCopyMode CopyMode() const { return copyMode_; }
    void SetCopyMode(TCopyMode value) { copyMode_ = value; }

    // Bitmaps are drawn as they say (bitmap.h): blended by their alpha, with
    // their transparent colour left out, otherwise through CopyMode.
    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& r, const TBitmap& bitmap);
    // Copies of the pixels of a bitmap's canvas (this one included) through
    // CopyMode; a source that is not a bitmap's gives nothing.
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    void StretchBlt(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, int sw, int sh,
                    TCopyMode rop);
    void BitBlt(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, TCopyMode rop)
    {
        StretchBlt(x, y, w, h, source, sx, sy, w, h, rop);
    }
    // StretchBlt as cmSrcCopy, leaving out the source pixels of one colour.
    void TransparentBlt(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, int sw, int sh,
                        TColor transparent);
    // The bitmap's source part stretched into dest, its pixels of the given
    // colour replaced by this canvas's brush.
    void BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source, TColor color);
    // The dotted focus frame, drawn by inverting pixels (drawing it twice
    // removes it).
    void DrawFocusRect(const TRect& r);

    // The bounds of what can be drawn: the clip region or the device.
    TRect ClipRect() const;
    void IntersectClipRect(const TRect& r);
    // Leaves the rectangle out of what can be drawn.
    void ExcludeClipRect(const TRect& r);
    // Replaces the clipping by the region (in the canvas's coordinates), or
    // with nullptr removes it.
    void SelectClipRgn(const TRegion* region);
    // Moves what is drawn by (dx, dy) on the device.
    void OffsetViewportOrg(int dx, int dy);
    void SaveState();
    void RestoreState();

private:
    void ApplyPenMode();
    void RestoreMode();
    void HLine(int x1, int x2, int y);
    void VLine(int x, int y1, int y2);
    void SolidLine(TPoint from, TPoint to);
    void PaintText(int x, int y, std::string_view text);
    void ApplyBrush();
    // Puts a picture on |w| x |h| pixels from (x, y) on, mirrored as the
    // signs of w and h say, through rop; blend draws a picture's alpha.
    void PutPicture(QImage picture, int x, int y, int w, int h, TCopyMode rop, bool blend);
    QImage SourcePart(const TCanvas& source, int sx, int sy, int sw, int sh) const;
    QImage* image() const;
    // Notes that r (in the painter's coordinates) may have been drawn on.
    void Drawn(const QRect& r);

    // Where a bitmap was drawn on since its last FillBackground.
    struct TDrawnTiles;
    std::unique_ptr<TDrawnTiles> drawn_;
    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QPaintDevice* device_ = nullptr;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
    TCopyMode copyMode_ = cmSrcCopy;
};

}  // namespace vxl::ui
