/*
 * Draws a two-state switch and turns clicks and the Space key into state changes. Both inputs end
 * in SetState, which stores the value, asks for a repaint and then calls the base class's Click to
 * raise the event. Painting derives the track, thumb, caption and focus frame from the client size
 * and the state.
 */
#include "platform/ui/toggle_switch.h"

namespace vxl::ui {

namespace {

constexpr int kTrackWidth = 50;
constexpr int kTrackHeight = 20;

}  // namespace

TToggleSwitch::TToggleSwitch(TComponent* owner) : TCustomControl(owner)
{
    SetTabStop(true);
    SetBounds(0, 0, 180, 22);
}

void TToggleSwitch::SetState(TToggleSwitchState value)
{
    if (value == state_) return;
    state_ = value;
    Invalidate();
    // The call names the base class on purpose: this class's own Click would flip the state again.
    // Setting the state from code raises the event as well, and handlers already see the new
    // state.
    TCustomControl::Click();
}

void TToggleSwitch::SetCaptionOn(const std::string& value)
{
    if (value == captionOn_) return;
    captionOn_ = value;
    Invalidate();
}

void TToggleSwitch::SetCaptionOff(const std::string& value)
{
    if (value == captionOff_) return;
    captionOff_ = value;
    Invalidate();
}

// Centres the track and shrinks it to a small control: a client area of 180 by 22 gives top 1, so
// the track spans 0 to 50 across and 1 to 21 down.
TRect TToggleSwitch::SwitchRect() const
{
    const int top = std::max(0, (ClientHeight() - kTrackHeight) / 2);
    return Rect(0, top, std::min(kTrackWidth, ClientWidth()), top + std::min(kTrackHeight, ClientHeight()));
}

void TToggleSwitch::Click()
{
    if (!Enabled()) return;
    // Focus is taken before the flip, so focus handlers still see the old state.
    if (CanFocus() && !Focused()) SetFocus(TFocusReason::frMouse);
    SetState(IsOn() ? TToggleSwitchState::tssOff : TToggleSwitchState::tssOn);
}

void TToggleSwitch::KeyPress(char16_t& key)
{
    TCustomControl::KeyPress(key);
    if (key != u' ') return;
    // Space is consumed even when the control is disabled.
    key = 0;
    if (Enabled()) SetState(IsOn() ? TToggleSwitchState::tssOff : TToggleSwitchState::tssOn);
}

void TToggleSwitch::EnabledChanged()
{
    TCustomControl::EnabledChanged();
    Invalidate();
}

void TToggleSwitch::Paint()
{
    TCanvas& c = Canvas();
    c.Brush().Style = TBrushStyle::bsSolid;
    c.Brush().Color = Color();
    c.FillRect(ClientRect());
    const TRect track = SwitchRect();
    const TColor ink = Enabled() ? clWindowText : clGrayText;
    // The track: filled when on; the thumb at the side of the state.
    c.Pen().Color = ink;
    c.Brush().Color = IsOn() && Enabled() ? clHighlight : Color();
    c.RoundRect(track.Left, track.Top, track.Right, track.Bottom, track.Height(), track.Height());
    // The thumb keeps 4 pixels from the track's edge. A 50 by 20 track gives a diameter of 12,
    // with x at 4 when off and 34 when on.
    const int d = track.Height() - 8;
    const int x = IsOn() ? track.Right - 4 - d : track.Left + 4;
    c.Pen().Color = IsOn() && Enabled() ? clHighlightText : ink;
    c.Brush().Color = IsOn() && Enabled() ? clHighlightText : ink;
    c.Ellipse(x, track.Top + 4, x + d, track.Top + 4 + d);
    c.Brush().Style = TBrushStyle::bsClear;
    c.Font().SetColor(ink);
    TRect text = Rect(track.Right + 4, 0, ClientWidth(), ClientHeight());
    c.DrawText(StateCaption(), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (Focused()) {
        TRect focus = text;
        // DT_CALCRECT only measures. A text 16 high in a client height of 22 gets a frame from 2
        // to 20, one pixel beyond the text above and below.
        c.DrawText(StateCaption(), focus, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
        focus = Rect(text.Left - 1, std::max(0, (ClientHeight() - focus.Height()) / 2 - 1), text.Left + focus.Width() + 1,
                     std::min(ClientHeight(), (ClientHeight() + focus.Height()) / 2 + 1));
        c.DrawFocusRect(focus);
    }
}

void TToggleSwitch::PublishProperties(TPropList& list) const
{
    TCustomControl::PublishProperties(list);
    // The names stand in the order of the enumeration's values.
    list.push_back(OrdProperty<TToggleSwitch, TToggleSwitchState>("State", TTypeKind::tkEnumeration,
                                                                  &TToggleSwitch::State, &TToggleSwitch::SetState,
                                                                  {"tssOff", "tssOn"}));
}

}  // namespace vxl::ui
