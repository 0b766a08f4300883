/*
 * Draws a label's text and fits the label's size to it. The setters store a changed value, then
 * resize, repaint or both, depending on what the value affects. AdjustBounds measures and Paint
 * draws with the same TextFlags, so a new flag belongs there, or the measured size no longer fits
 * the drawn text. Resizing waits until loading is over, when Loaded catches up on it.
 */
#include "platform/ui/std_controls.h"

namespace vxl::ui {

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout value)
{
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TLabel::SetAutoSize(bool value)
{
    if (value == autoSize_) return;
    autoSize_ = value;
    // Switching it on fits the label at once; switching it off keeps the current size.
    AdjustBounds();
}

void TLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustBounds();
    // Needed besides AdjustBounds, which does nothing without AutoSize, although the line breaks
    // change.
    Invalidate();
}

void TLabel::SetTransparent(bool value)
{
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

bool TLabel::DialogChar(char16_t ch, TShiftState)
{
    // False means the character was not used here; true is returned only after the focus call.
    if (!showAccelChar_ || !focusControl_ || !IsAccel(ch, Caption()) || !focusControl_->CanFocus()) return false;
    focusControl_->SetFocus(TFocusReason::frAccelerator);
    return true;
}

void TLabel::SetFocusControl(TWinControl* value)
{
    if (value == focusControl_) return;
    if (focusControl_) RemoveFreeNotification(focusControl_);
    focusControl_ = value;
    // Asks for word of the control's removal, so that Notification can clear the pointer before it
    // dangles.
    if (value) FreeNotification(value);
}

void TLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == focusControl_) focusControl_ = nullptr;
}

unsigned TLabel::TextFlags() const
{
    // Left alignment and unbroken lines have no flag of their own; they are what remains when none
    // is set.
    unsigned flags = DT_EXPANDTABS;
    if (alignment_ == TAlignment::taCenter) flags |= DT_CENTER;
    if (alignment_ == TAlignment::taRightJustify) flags |= DT_RIGHT;
    if (wordWrap_) flags |= DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    return flags;
}

void TLabel::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    if (!transparent_) {
        c.Brush().Color = Color();
        c.Brush().Style = TBrushStyle::bsSolid;
        c.FillRect(r);
    }
    c.Brush().Style = TBrushStyle::bsClear;
    const std::string text = Caption();
    // The vertical place is worked out by hand, measuring into a copy because DT_CALCRECT
    // overwrites the rectangle. With 40 pixels of height and 16 of text, 24 are spare: tlCenter
    // starts 12 down, tlBottom 24. Text taller than the label gives a negative spare and starts
    // above its top.
    if (layout_ != TTextLayout::tlTop) {
        TRect calc = r;
        c.DrawText(text, calc, TextFlags() | DT_CALCRECT);
        const int spare = r.Height() - calc.Height();
        r.Top += layout_ == TTextLayout::tlBottom ? spare : spare / 2;
    }
    // A disabled label looks engraved: a light copy one pixel right and down, then the
    // shadow-coloured text over it. The order matters, as the later text must lie on top.
    if (!Enabled()) {
        TRect shifted = OffsetRect(r, 1, 1);
        c.Font().SetColor(clBtnHighlight);
        c.DrawText(text, shifted, TextFlags());
        c.Font().SetColor(clBtnShadow);
    }
    c.DrawText(text, r, TextFlags());
}

void TLabel::AdjustBounds()
{
    if (!autoSize_ || IsLoading()) return;
    TCanvas measure;
    measure.Font().Assign(Font());
    // When wrapping, the present width is the limit for line breaks; otherwise the measuring
    // starts from an empty rectangle.
    TRect r = wordWrap_ ? Rect(0, 0, Width(), 0) : Rect(0, 0, 0, 0);
    // An empty caption is measured as a space, so the label keeps the height of a line.
    const std::string text = Caption().empty() ? std::string(" ") : Caption();
    measure.DrawText(text, r, TextFlags() | DT_CALCRECT);
    int left = Left();
    // Keeps the right edge in place: at Left 100, shrinking from 50 to 30 wide moves Left to 120.
    // Other alignments keep the left edge.
    if (alignment_ == TAlignment::taRightJustify) left += Width() - r.Width();
    SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::TextChanged()
{
    AdjustBounds();
    TGraphicControl::TextChanged();
}

void TLabel::FontChanged()
{
    AdjustBounds();
    TGraphicControl::FontChanged();
}

void TLabel::Loaded()
{
    // The inherited call goes first, because AdjustBounds returns at once while IsLoading holds.
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::PublishProperties(TPropList& list) const
{
    // The entries carry the ordinary setters, so a value set through the list resizes or repaints
    // the label as a direct call would.
    TGraphicControl::PublishProperties(list);
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(StrProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption));
    list.push_back(OrdProperty<TLabel, TAlignment>("Alignment", TTypeKind::tkEnumeration, &TLabel::Alignment,
                                                   &TLabel::SetAlignment,
                                                   {"taLeftJustify", "taRightJustify", "taCenter"}));
    list.push_back(OrdProperty<TLabel, TTextLayout>("Layout", TTypeKind::tkEnumeration, &TLabel::Layout,
                                                    &TLabel::SetLayout, {"tlTop", "tlCenter", "tlBottom"}));
    list.push_back(OrdProperty<TLabel, bool>("AutoSize", TTypeKind::tkEnumeration, &TLabel::AutoSize,
                                             &TLabel::SetAutoSize, booleans));
    list.push_back(OrdProperty<TLabel, bool>("WordWrap", TTypeKind::tkEnumeration, &TLabel::WordWrap,
                                             &TLabel::SetWordWrap, booleans));
    list.push_back(OrdProperty<TLabel, bool>("Transparent", TTypeKind::tkEnumeration, &TLabel::Transparent,
                                             &TLabel::SetTransparent, booleans));
}

}  // namespace vxl::ui
