/*
 * Draws a frame over a control's edge and keeps an edit's attached label informed. The property
 * setters of TO32Borders compare, store and call Changed, which invalidates the control; the lines
 * themselves wait for a call of DrawBorders, which clears the band and then draws the style from a
 * colour pair and four side switches. The switches live in a TO32BorderSet that reports back to
 * the TO32Borders owning it. TO32CustomEdit passes moves, removals and visibility changes to its
 * label attachment after the base class has handled them.
 */
#include "controls/entry/edit_base.h"

namespace vxl {

using ui::TColor;

namespace {

struct TStyleColors {
    TColor A;
    TColor B;
};

// The first colour goes to the left and top lines, the second to the right and bottom ones or to
// the shifted outline. Raised and Ridge share a pair; what tells them apart is the drawing in
// DrawBorders.
TStyleColors ColorsOf(TO32BorderStyle style)
{
    switch (style) {
    case TO32BorderStyle::bstyRaised:
    case TO32BorderStyle::bstyRidge: return {ui::clBtnHighlight, ui::clBtnShadow};
    case TO32BorderStyle::bstyLowered:
    case TO32BorderStyle::bstyChannel: return {ui::clBtnShadow, ui::clBtnHighlight};
    case TO32BorderStyle::bstyFlat: return {ui::clWindowFrame, ui::clWindowFrame};
    default: return {ui::clWindow, ui::clWindow};
    }
}

struct TSides {
    bool Left, Top, Right, Bottom;
};

// One outline of r: left and top in first, right and bottom in second, each
// only where shown (end points left out, as lines are drawn).
void Outline(ui::TCanvas& c, const ui::TRect& r, TColor first, TColor second, const TSides& sides)
{
    const auto line = [&c](int x1, int y1, int x2, int y2, TColor color) {
        c.Pen().Color = color;
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    };
    if (sides.Left) line(r.Left, r.Top, r.Left, r.Bottom, first);
    if (sides.Top) line(r.Left, r.Top, r.Right, r.Top, first);
    // The right and bottom coordinates lie just outside the rectangle, hence the - 1: with Right
    // at 100 the line stands at x = 99. Drawn after the left and top lines, these two take the
    // shared pixels at the top right and bottom left.
    if (sides.Right) line(r.Right - 1, r.Top, r.Right - 1, r.Bottom, second);
    if (sides.Bottom) line(r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, second);
}

}  // namespace

// Side refers to one of the four switch members, so one routine serves all the setters. Without an
// owner the value is stored and nothing is repainted.
void TO32BorderSet::SetSide(bool& Side, bool Value)
{
    if (Side == Value) return;
    Side = Value;
    if (FOwner) FOwner->BordersChanged();
}

void TO32BorderSet::PublishProperties(ui::TPropList& list) const
{
    using S = TO32BorderSet;
    TPersistent::PublishProperties(list);
    // In the order of the ordinals: False is 0, True is 1.
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(ui::OrdProperty<S, bool>("ShowLeft", ui::TTypeKind::tkEnumeration, &S::ShowLeft, &S::SetShowLeft,
                                            booleans));
    list.push_back(
        ui::OrdProperty<S, bool>("ShowTop", ui::TTypeKind::tkEnumeration, &S::ShowTop, &S::SetShowTop, booleans));
    list.push_back(ui::OrdProperty<S, bool>("ShowRight", ui::TTypeKind::tkEnumeration, &S::ShowRight,
                                            &S::SetShowRight, booleans));
    list.push_back(ui::OrdProperty<S, bool>("ShowBottom", ui::TTypeKind::tkEnumeration, &S::ShowBottom,
                                            &S::SetShowBottom, booleans));
}

// ---------------------------------------------------------------------------

TO32Borders::TO32Borders(ui::TWinControl* AControl)
    : FControl(AControl), FBorderSet(std::make_unique<TO32BorderSet>(this))
{
    // Until here Changed returns at once, so no repaint is asked of a control that may itself
    // still be under construction.
    Creating = false;
}

TO32Borders::~TO32Borders() = default;

void TO32Borders::SetActive(bool Value)
{
    if (Value == FActive) return;
    FActive = Value;
    // Called directly and not through BordersChanged, which is silent once FActive is false:
    // switching the frame off has to repaint too.
    Changed();
}

void TO32Borders::SetBorderStyle(TO32BorderStyle Value)
{
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Changed();
}

void TO32Borders::SetFlatColor(TColor Value)
{
    if (Value == FFlatColor) return;
    FFlatColor = Value;
    if (FBorderStyle == TO32BorderStyle::bstyFlat) Changed();
}

void TO32Borders::BordersChanged()
{
    if (FActive) Changed();
}

void TO32Borders::Changed()
{
    if (Creating || !FControl) return;
    FControl->Invalidate();
}

void TO32Borders::DrawBorders(ui::TCanvas& Canvas, TColor Color) const
{
    if (!FActive || !FControl) return;
    const ui::TRect R = ui::Rect(0, 0, FControl->Width(), FControl->Height());
    Canvas.Pen().Width = 1;
    Canvas.Pen().Style = ui::TPenStyle::psSolid;
    // Clearing, on all four sides whatever is shown.
    ui::TRect clear = R;
    // Works inwards ring by ring: a 100 by 20 control with width 2 clears 0, 0, 100, 20 and then
    // 1, 1, 99, 19. It must come before the style, or a side no longer shown would keep its old
    // lines.
    for (int i = 0; i < FBorderWidth; ++i) {
        Outline(Canvas, clear, Color, Color, {true, true, true, true});
        clear = ui::InflateRect(clear, -1, -1);
    }
    const TSides shown{FBorderSet->ShowLeft(), FBorderSet->ShowTop(), FBorderSet->ShowRight(),
                       FBorderSet->ShowBottom()};
    const auto [A, B] = ColorsOf(FBorderStyle);
    switch (FBorderStyle) {
    case TO32BorderStyle::bstyNone: break;
    case TO32BorderStyle::bstyFlat: {
        // These lines run the control's full length at every depth, so a hidden neighbour leaves
        // no gap at a corner. With one colour their order does not matter.
        for (int i = 0; i < FBorderWidth; ++i) {
            const auto line = [&Canvas, this](int x1, int y1, int x2, int y2) {
                Canvas.Pen().Color = FFlatColor;
                Canvas.MoveTo(x1, y1);
                Canvas.LineTo(x2, y2);
            };
            if (shown.Left) line(R.Left + i, R.Top, R.Left + i, R.Bottom);
            if (shown.Right) line(R.Right - 1 - i, R.Top, R.Right - 1 - i, R.Bottom);
            if (shown.Top) line(R.Left, R.Top + i, R.Right, R.Top + i);
            if (shown.Bottom) line(R.Left, R.Bottom - 1 - i, R.Right, R.Bottom - 1 - i);
        }
        break;
    }
    case TO32BorderStyle::bstyRaised:
    case TO32BorderStyle::bstyLowered: {
        ui::TRect r = R;
        for (int i = 0; i < FBorderWidth; ++i) {
            // The rectangle shrinks on all four sides even where one is hidden, so the inner line
            // then stops a pixel short of that edge.
            Outline(Canvas, r, A, B, shown);
            r = ui::InflateRect(r, -1, -1);
        }
        break;
    }
    case TO32BorderStyle::bstyChannel:
    case TO32BorderStyle::bstyRidge: {
        const int L = R.Left;
        const int T = R.Top;
        const int Rt = R.Right;
        const int Bm = R.Bottom;
        const auto pixel = [&Canvas](bool when, int x, int y, TColor color) {
            if (when) Canvas.SetPixel(x, y, color);
        };
        // The two outlines below are shifted by one pixel and miss two corners. In a 100 by 20
        // control these are 99, 0 and 0, 19, which are set here: in B when the right or bottom
        // side is shown, else in A to lengthen the top or left line.
        if (shown.Right)
            pixel(true, Rt - 1, T, B);
        else
            pixel(shown.Top, Rt - 1, T, A);
        if (shown.Bottom)
            pixel(true, L, Bm - 1, B);
        else
            pixel(shown.Left, L, Bm - 1, A);
        // Where a side is hidden, the line of the neighbouring side would end a pixel early. With
        // top but no left, B's top line starts at x = 1, so the pixel at 0, 1 is added; the next
        // three do the same for the other ends.
        pixel(shown.Top && !shown.Left, L, T + 1, B);
        pixel(shown.Left && !shown.Top, L + 1, T, B);
        pixel(shown.Bottom && !shown.Right, Rt - 1, Bm - 2, A);
        pixel(shown.Right && !shown.Bottom, Rt - 2, Bm - 1, A);
        // The B outline goes first because the two cross: at 98, 1 in a 100 by 20 control A's
        // right line passes over B's top line, and A has to win there.
        Outline(Canvas, ui::Rect(L + 1, T + 1, Rt, Bm), B, B, shown);
        Outline(Canvas, ui::Rect(L, T, Rt - 1, Bm - 1), A, A, shown);
        break;
    }
    }
}

void TO32Borders::PublishProperties(ui::TPropList& list) const
{
    using B = TO32Borders;
    TPersistent::PublishProperties(list);
    list.push_back(ui::ObjectProperty<B, TO32BorderSet>("BorderSet", &B::BorderSet));
    list.push_back(ui::OrdProperty<B, bool>("Active", ui::TTypeKind::tkEnumeration, &B::Active, &B::SetActive,
                                            {"False", "True"}));
    list.push_back(ui::OrdProperty<B, TColor>("FlatColor", ui::TTypeKind::tkInteger, &B::FlatColor, &B::SetFlatColor));
    // The names follow the order of the enumerators; a new style needs its name at the same place.
    list.push_back(ui::OrdProperty<B, TO32BorderStyle>(
        "BorderStyle", ui::TTypeKind::tkEnumeration, &B::BorderStyle, &B::SetBorderStyle,
        {"bstyNone", "bstyRaised", "bstyLowered", "bstyFlat", "bstyChannel", "bstyRidge"}));
}

// ---------------------------------------------------------------------------

TO32CustomEdit::TO32CustomEdit(ui::TComponent* AOwner)
    : TCustomEdit(AOwner), FLabels(std::make_unique<TOvcLabelAttachment>(*this, DefaultLabelPosition))
{
    // The text does not start as the component's name.
    ui::TControlStyle style = ControlStyle();
    // Works on a copy that is written back, so the other style flags of the base constructor stay.
    style.erase(ui::TControlStyleItem::csSetCaption);
    SetControlStyle(style);
}

TO32CustomEdit::~TO32CustomEdit()
{
    FLabels.reset();
}

void TO32CustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FLabels) FLabels->ControlMoved();
}

void TO32CustomEdit::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TCustomEdit::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && FLabels) FLabels->ComponentRemoved(AComponent);
}

void TO32CustomEdit::VisibleChanged()
{
    TCustomEdit::VisibleChanged();
    if (FLabels) FLabels->ControlVisibleChanged();
}

}  // namespace vxl
