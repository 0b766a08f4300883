#pragma once
// A drawing surface with the Windows drawing conventions, over QPainter.
//
// Rectangles exclude their right column and bottom row; LineTo draws from the
// pen position up to, but not including, the end point; a one-pixel solid pen
// and every fill hit exactly the pixels GDI would (no antialiasing). A canvas
// draws only while it is attached to a device: a control's canvas during its
// paint handler, a bitmap's canvas whenever the bitmap has pixels. Drawing on
// a canvas that is not attached does nothing.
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
    QPainter* Painter() const { return painter_; }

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
    // One-pixel frame in the brush colour.
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);

    // clNone outside the device, or when the device cannot be read.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    void TextOut(int x, int y, std::string_view text);
    void TextRect(const TRect& r, int x, int y, std::string_view text);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;
    TSize TextExtent(std::string_view text) const;
    // Draws (or with DT_CALCRECT measures, adjusting r) text formatted by the
    // DT_ flags; returns the height of the text.
    int DrawText(std::string_view text, TRect& r, unsigned format);

    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& r, const TBitmap& bitmap);
    void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);
    // The dotted focus frame, drawn by inverting pixels (drawing it twice
    // removes it).
    void DrawFocusRect(const TRect& r);

    // The bounds of what can be drawn: the clip region or the device.
    TRect ClipRect() const;
    void IntersectClipRect(const TRect& r);
    void SaveState();
    void RestoreState();

private:
    void ApplyPenMode();
    void RestoreMode();
    void HLine(int x1, int x2, int y);
    void VLine(int x, int y1, int y2);
    void SolidLine(TPoint from, TPoint to);
    QImage* image() const;

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    QPaintDevice* device_ = nullptr;
    TPen pen_;
    TBrush brush_;
    TFont font_;
    TPoint penPos_;
};

}  // namespace vxl::ui
