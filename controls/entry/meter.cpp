/*
 * Draws a percentage bar and keeps its settings. Most setters store a changed value and ask for a
 * repaint. Paint then works in MemBM: it draws the frame, splits the inner length into a used part
 * u and an unused part n, hands both to DrawHorizontal or DrawVertical, adds the percent text or
 * calls the owner-draw handler, and copies the finished bitmap to the control's canvas. The
 * percent text is built ahead in SetPercent, so painting only reads it.
 */
#include "controls/entry/meter.h"

#include <algorithm>
#include <cmath>

#include "controls/entry/misc_routines.h"
#include "platform/rtl/format.h"
#include "platform/ui/frames.h"

namespace vxl {

namespace {

// A ring of width 1 on the edge of r, top and left in one colour, bottom and
// right in another; r shrinks by one pixel on every side.
void Frame3D(ui::TCanvas& c, ui::TRect& r, ui::TColor topColor, ui::TColor bottomColor)
{
    c.Pen().Style = ui::TPenStyle::psSolid;
    r = ui::DrawSides(c, r, topColor, bottomColor, ui::sdAllSides);
}

// Makes sure bm exists with the size asked; a bitmap of another size is
// replaced by a fresh (white) one.
void EnsureBitmap(std::unique_ptr<ui::TBitmap>& bm, int width, int height)
{
    if (bm && (bm->Width() != width || bm->Height() != height)) bm.reset();
    if (!bm) bm = std::make_unique<ui::TBitmap>(width, height);
}

int RoundHalfEven(double x)
{
    // In the default rounding mode nearbyint sends halves to the even neighbour: 2.5 gives 2 and
    // 3.5 gives 4. The cast then drops no fraction.
    return static_cast<int>(std::nearbyint(x));
}

}  // namespace

TOvcCustomMeter::TOvcCustomMeter(ui::TComponent* AOwner) : TOvcGraphicControl(AOwner)
{
    // csOpaque declares that the control covers its own area, which Paint does by copying a bitmap
    // of the full client size.
    SetControlStyle(ControlStyle() + ui::TControlStyle{ui::TControlStyleItem::csOpaque});
    SetBounds(Left(), Top(), 200, 24);
}

TOvcCustomMeter::~TOvcCustomMeter() = default;

int TOvcCustomMeter::ClampedPercent() const
{
    // Only the result is limited, FPercent keeps what was set: 150 gives 100 and -5 gives 0.
    return MaxInteger(0, MinInteger(FPercent, 100));
}

void TOvcCustomMeter::SetBorderStyle(TMeterBorderStyle Value)
{
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Invalidate();
}

void TOvcCustomMeter::SetCtl3D(bool Value)
{
    if (Value == FCtl3D) return;
    FCtl3D = Value;
    Invalidate();
}

void TOvcCustomMeter::SetInvertPercent(bool Value)
{
    if (Value == FInvertPercent) return;
    FInvertPercent = Value;
    // The flag affects nothing but the percent text, so a hidden text needs no repaint.
    if (FShowPercent) Invalidate();
}

void TOvcCustomMeter::SetOrientation(TMeterOrientation Value)
{
    if (Value == FOrientation) return;
    FOrientation = Value;
    // Turning the bar swaps its sides, 200 by 24 becoming 24 by 200. The size stays as it is
    // during loading, and also when a used picture is set.
    if (!IsLoading() && FUsedImage.Empty()) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TOvcCustomMeter::SetPercent(int Value)
{
    if (Value == FPercent) return;
    FPercent = Value;
    // Must come before Repaint, which draws this string. The text takes the clamped value, so 150
    // reads "100%".
    FValueString = rtl::Format("%d%%", {ClampedPercent()});
    Repaint();
}

void TOvcCustomMeter::SetShowPercent(bool Value)
{
    if (Value == FShowPercent) return;
    FShowPercent = Value;
    Invalidate();
}

void TOvcCustomMeter::SetUsedColor(ui::TColor Value)
{
    if (Value == FUsedColor) return;
    FUsedColor = Value;
    Invalidate();
}

void TOvcCustomMeter::SetUnusedColor(ui::TColor Value)
{
    if (Value == FUnusedColor) return;
    FUnusedColor = Value;
    Invalidate();
}

void TOvcCustomMeter::SetUsedImage(const ui::TBitmap& Value)
{
    SetImage(FUsedImage, Value);
}

void TOvcCustomMeter::SetUnusedImage(const ui::TBitmap& Value)
{
    SetImage(FUnusedImage, Value);
}

void TOvcCustomMeter::SetImage(ui::TBitmap& Target, const ui::TBitmap& Value)
{
    Target.Assign(Value);
    // Only in the designer, and only for a non-empty picture, does the control take its size and
    // direction from the picture. Elsewhere the picture is just assigned and the bar repainted.
    if (!Value.Empty() && ComponentState().contains(ui::TComponentStateItem::csDesigning)) {
        int extra = 0;
        if (FBorderStyle == TMeterBorderStyle::bsSingle) extra = FCtl3D ? 2 : 1;
        const int w = Value.Width() + extra;
        const int h = Value.Height() + extra;
        SetBounds(Left(), Top(), w, h);
        // Written to the field directly, because SetOrientation could swap the width and height
        // just set. A square picture counts as horizontal.
        FOrientation = w < h ? TMeterOrientation::moVertical : TMeterOrientation::moHorizontal;
    }
    Invalidate();
}

void TOvcCustomMeter::Paint()
{
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    // Without any client area there is nothing to draw and no bitmap size to ask for.
    if (cw <= 0 || ch <= 0) return;
    EnsureBitmap(MemBM, cw, ch);
    // Taken after EnsureBitmap, which may have replaced the bitmap; a canvas fetched earlier could
    // belong to the freed one.
    ui::TCanvas& C = MemBM->Canvas();

    ui::TRect R = ClientRect();
    if (FBorderStyle == TMeterBorderStyle::bsSingle) {
        if (FCtl3D) {
            // Each call shrinks R, so the second ring lies just inside the first and the bar
            // starts two pixels in from every edge.
            Frame3D(C, R, ui::clBtnShadow, ui::clBtnHighlight);
            Frame3D(C, R, ui::clBlack, ui::clBtnHighlight);
        } else {
            Frame3D(C, R, ui::clBlack, ui::clBlack);
        }
    }

    const int W = R.Right - R.Left + 1;
    const int H = R.Bottom - R.Top + 1;
    const int L = FOrientation == TMeterOrientation::moVertical ? H : W;
    // The product is formed before the division, which rounds down. With L = 197 and 33 percent, u
    // = 6501 / 100 = 65 and n = 197 - 65 - 1 = 131.
    int u = ClampedPercent() * L / 100;
    int n = 0;
    // A used part under three pixels is dropped and the unused part takes the full length: 1
    // percent of 197 gives u = 1, which becomes 0.
    if (u < 3) {
        u = 0;
        n = L;
    } else if (u == L) {
        n = 0;
    } else {
        // Short of the full length, at least two pixels stay unused, so an almost full bar differs
        // from a full one. With L = 197, 99 percent gives 195, cut to 194, and n = 2.
        u = std::min(u, L - 3);
        n = L - u - 1;
    }
    C.Brush().Style = ui::TBrushStyle::bsSolid;
    if (FOrientation == TMeterOrientation::moVertical)
        DrawVertical(C, R, W, H, L, u, n);
    else
        DrawHorizontal(C, R, W, H, L, u, n);

    if (FShowPercent) {
        DrawPercentText(R, W, H);
    } else if (OnOwnerDraw) {
        // The handler draws into the off-screen bitmap, so its output reaches the screen in the
        // same copy as the bar. Its rectangle spans the whole control, frame included.
        ui::FireEvent(OnOwnerDraw, C, ui::Rect(0, 0, Width(), Height()));
    }

    ui::TCanvas& target = Canvas();
    target.SetCopyMode(ui::cmSrcCopy);
    target.Draw(0, 0, *MemBM);
}

void TOvcCustomMeter::DrawHorizontal(ui::TCanvas& C, const ui::TRect& R, int W, int H, int L, int u, int n)
{
    C.SetCopyMode(ui::cmSrcCopy);
    // The unused part goes first: its picture is stretched over the whole bar, and the used part
    // then covers the left end. Reversing the order would let that picture hide the used part.
    if (n > 0) {
        if (FUnusedImage.Empty()) {
            C.Brush().Color = FUnusedColor;
            C.FillRect(ui::Rect(R.Left + u, R.Top, R.Left + W - 1, R.Top + H - 1));
        } else {
            C.CopyRect(ui::Rect(R.Left, R.Top, R.Left + W, R.Top + H - 1), FUnusedImage.Canvas(),
                       ui::Rect(0, 0, FUnusedImage.Width(), FUnusedImage.Height()));
        }
    }
    if (u > 0) {
        if (FUsedImage.Empty()) {
            C.Brush().Color = FUsedColor;
            C.FillRect(ui::Rect(R.Left, R.Top, R.Left + u - 1, R.Top + H - 1));
        } else {
            // The used picture is uncovered in step with the bar, not squeezed into it: for a
            // picture 100 wide, u = 65 and L = 197 give 33 source columns.
            const int part = RoundHalfEven(static_cast<double>(FUsedImage.Width()) * u / L);
            C.CopyRect(ui::Rect(R.Left, R.Top, R.Left + u, R.Top + H - 1), FUsedImage.Canvas(),
                       ui::Rect(0, 0, part - 1, FUsedImage.Height() - 1));
        }
    }
}

void TOvcCustomMeter::DrawVertical(ui::TCanvas& C, const ui::TRect& R, int W, int H, int L, int u, int n)
{
    C.SetCopyMode(ui::cmSrcCopy);
    // Here the used part goes first, its picture spanning the whole bar, and the unused part is
    // laid over the top. The used part therefore appears to grow from the bottom.
    if (u > 0) {
        if (FUsedImage.Empty()) {
            C.Brush().Color = FUsedColor;
            C.FillRect(ui::Rect(R.Left, R.Top + n - 1, R.Left + W - 1, R.Top + H - 1));
        } else {
            C.CopyRect(ui::Rect(R.Left, R.Top, R.Left + W - 1, R.Top + H - 1), FUsedImage.Canvas(),
                       ui::Rect(0, 0, FUsedImage.Width(), FUsedImage.Height()));
        }
    }
    if (n > 0) {
        if (FUnusedImage.Empty()) {
            C.Brush().Color = FUnusedColor;
            C.FillRect(ui::Rect(R.Left, R.Top, R.Left + W - 1, n + 1));
        } else {
            // Index of the last source row to copy, hence the -1: a picture 100 high with n = 131
            // and L = 197 gives 65.5, rounded to 66.
            const int part = RoundHalfEven(static_cast<double>(FUnusedImage.Height()) * n / L - 1);
            C.CopyRect(ui::Rect(R.Left, R.Top, R.Left + W - 1, R.Top + n - 1), FUnusedImage.Canvas(),
                       ui::Rect(0, 0, FUnusedImage.Width() - 1, part));
        }
    }
}

void TOvcCustomMeter::DrawPercentText(const ui::TRect& R, int W, int H)
{
    ui::TCanvas& C = MemBM->Canvas();
    if (FInvertPercent) {
        EnsureBitmap(TxtBM, ClientWidth(), ClientHeight());
        ui::TCanvas& T = TxtBM->Canvas();
        T.Brush().Style = ui::TBrushStyle::bsSolid;
        // The text bitmap is kept between paints, so it is blacked out first to remove the
        // previous text.
        T.Brush().Color = ui::clBlack;
        T.FillRect(ui::Rect(0, 0, TxtBM->Width(), TxtBM->Height()));
        T.Font().Assign(Font());
        T.Font().SetColor(ui::clWhite);
        T.Brush().Style = ui::TBrushStyle::bsClear;
        // A text wider than the bar makes the offset negative, so it sticks out on both sides.
        const int x = R.Left + (W - T.TextWidth(FValueString)) / 2;
        const int y = R.Top + (H - T.TextHeight(FValueString)) / 2;
        T.TextOut(x, y, FValueString);
        // The copy combines by exclusive or: black leaves the bar as it is, and the white letters
        // invert the pixels under them, so the text contrasts with both parts.
        C.SetCopyMode(ui::cmSrcInvert);
        C.Draw(0, 0, *TxtBM);
        C.SetCopyMode(ui::cmSrcCopy);
    } else {
        C.Font().Assign(Font());
        C.Brush().Style = ui::TBrushStyle::bsClear;
        const int x = R.Left + (W - C.TextWidth(FValueString)) / 2;
        const int y = R.Top + (H - C.TextHeight(FValueString)) / 2;
        C.TextOut(x, y, FValueString);
        // Undoes the clear brush that let the bar show through behind the letters.
        C.Brush().Style = ui::TBrushStyle::bsSolid;
    }
}

void TOvcCustomMeter::PublishProperties(ui::TPropList& list) const
{
    // Inherited properties come first. The name lists below follow the order of the enumerators,
    // so a change to either enum must be made here too.
    TOvcGraphicControl::PublishProperties(list);
    using C = TOvcCustomMeter;
    using ui::OrdProperty;
    using ui::TTypeKind;
    list.push_back(OrdProperty<C, TMeterBorderStyle>("BorderStyle", TTypeKind::tkEnumeration, &C::BorderStyle,
                                                     &C::SetBorderStyle, {"bsNone", "bsSingle"}));
    list.push_back(OrdProperty<C, bool>("Ctl3D", TTypeKind::tkEnumeration, &C::Ctl3D, &C::SetCtl3D,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("InvertPercent", TTypeKind::tkEnumeration, &C::InvertPercent,
                                        &C::SetInvertPercent, {"False", "True"}));
    list.push_back(OrdProperty<C, TMeterOrientation>("Orientation", TTypeKind::tkEnumeration, &C::Orientation,
                                                     &C::SetOrientation, {"moHorizontal", "moVertical"}));
    list.push_back(OrdProperty<C, int>("Percent", TTypeKind::tkInteger, &C::Percent, &C::SetPercent));
    list.push_back(OrdProperty<C, bool>("ShowPercent", TTypeKind::tkEnumeration, &C::ShowPercent,
                                        &C::SetShowPercent, {"False", "True"}));
    list.push_back(OrdProperty<C, ui::TColor>("UsedColor", TTypeKind::tkInteger, &C::UsedColor, &C::SetUsedColor));
    list.push_back(
        OrdProperty<C, ui::TColor>("UnusedColor", TTypeKind::tkInteger, &C::UnusedColor, &C::SetUnusedColor));
    list.push_back(ui::ObjectProperty<C, ui::TBitmap>("UsedImage", &C::UsedImage, &C::SetUsedImage));
    list.push_back(ui::ObjectProperty<C, ui::TBitmap>("UnusedImage", &C::UnusedImage, &C::SetUnusedImage));
}

namespace {
// The constant exists for its initializer, which registers TOvcMeter during static initialization.
const bool kMeterRegistered = ui::RegisterClass<TOvcMeter>();
}  // namespace

}  // namespace vxl
