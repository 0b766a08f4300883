/*
 * Paints a push button on a canvas and turns clicks and the space key into a modal result for the
 * parent form. State setters only invalidate, and Paint rebuilds the look from the current fields,
 * focus and enabled state.
 */
#include "platform/ui/button.h"

#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"
#include "platform/ui/frames.h"

namespace vxl::ui {

TButton::TButton(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csClickEvents, TControlStyleItem::csOpaque});
    SetTabStop(true);
    SetColor(clBtnFace);
    SetParentColor(false);
    SetBounds(Left(), Top(), 75, 25);
}

void TButton::SetDefault(bool value)
{
    if (value == default_) return;
    default_ = value;
    Invalidate();
}

void TButton::Click()
{
    // A handler run by the inherited Click may destroy this button, so the watch is asked before
    // any member is read. The modal result is read afterwards, so a value set by the handler
    // counts.
    const TComponentWatch self(this);
    TCustomControl::Click();
    if (!self.Alive() || modalResult_ == mrNone) return;
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
}

void TButton::KeyPress(char16_t& key)
{
    TCustomControl::KeyPress(key);
    if (key == u' ') {
        // The key is consumed before Click, after which this object may be gone.
        key = 0;
        Click();
    }
}

void TButton::EnabledChanged()
{
    TCustomControl::EnabledChanged();
    Invalidate();
}

void TButton::TextChanged()
{
    TCustomControl::TextChanged();
    Invalidate();
}

void TButton::Paint()
{
    TCanvas& c = Canvas();
    TRect r = ClientRect();
    c.Brush() = TBrush{Color(), TBrushStyle::bsSolid};
    c.FillRect(r);
    if (default_ || Focused()) {
        c.Brush().Color = clWindowFrame;
        c.FrameRect(r);
        // The border moves inside the frame: a 75 x 25 button keeps 73 x 23 for it.
        r = InflateRect(r, -1, -1);
    }
    DrawButtonBorderAll(c, r, false);
    // Assigned anew on each paint, so the grey of a disabled button does not stay.
    c.Font().Assign(Font());
    if (!Enabled()) c.Font().SetColor(clGrayText);
    // With a solid brush DrawText would fill a box behind the caption.
    c.Brush().Style = TBrushStyle::bsClear;
    TRect text = ClientRect();
    c.DrawText(Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) c.DrawFocusRect(InflateRect(ClientRect(), -4, -4));
}

void TButton::PublishProperties(TPropList& list) const
{
    TCustomControl::PublishProperties(list);
    using C = TButton;
    list.push_back(OrdProperty<C, bool>("Default", TTypeKind::tkEnumeration, &C::Default, &C::SetDefault,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("Cancel", TTypeKind::tkEnumeration, &C::Cancel, &C::SetCancel,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, int>("ModalResult", TTypeKind::tkInteger, &C::ModalResult, &C::SetModalResult));
}

}  // namespace vxl::ui
