/*
 * Paints and runs the small buttons a tab control places beside its tabs: a two-part scroller, two
 * close buttons and a button that drops a menu of the tabs. Mouse handlers keep a shared press and
 * hover state, the paint methods turn that state into a face and a glyph, and the result leaves
 * through events such as OnClose. Colours and tab data are read from the owning tab control at the
 * moment of use. An event handler may destroy the button, so the release paths check that its
 * widget still exists before they touch it again.
 */
#include "controls/panels/tab_buttons.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/panels/glyphs.h"
#include "controls/panels/gradients.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/mouse.h"

namespace vxl {

namespace {

// Whether a visual style colours the control's client area (never while the
// system style is the active one, as always here).
bool StyledClient(const ui::TControl* control)
{
    return !IsSystemStyle() && UseStyleClientColor(control);
}

// The arrow of the scroller and the menu button: in the tab control's symbol
// colours when it sets them, else in the classic symbol colour.
void DrawButtonArrow(const IRzTabControl& tc, const ui::TControl* control, ui::TCanvas& canvas, const TRect& r,
                     std::uint8_t direction, bool compact, bool enabled, float scale)
{
    // An active style takes precedence even over symbol colours set on the tab control; clNone
    // means that none was set.
    if (StyledClient(control))
        DrawThemedArrowGlyph(control, canvas, r, slStyleText, direction, compact, enabled, scale);
    else if (tc.ButtonSymbolColor() != ui::clNone)
        DrawStateArrowGlyph(canvas, r, tc.ButtonSymbolColor(), tc.ButtonSymbolColorDisabled(), direction, compact,
                            enabled, scale);
    else
        DrawThemedArrowGlyph(control, canvas, r, slClassic, direction, compact, enabled, scale);
}

}  // namespace

// The fill is taken from the style if one applies, else from the tab control. When pressed and hot
// are both set, pressed wins, so a button held under the pointer darkens instead of lightening.
void DrawTabButtonFace(const IRzTabControl& tc, const ui::TControl* control, ui::TCanvas& canvas, const TRect& r,
                       bool pressed, bool hot, TColor frameColor, bool enabled)
{
    const bool styled = StyledClient(control);
    canvas.Pen().Style = ui::TPenStyle::psSolid;
    canvas.Pen().Color = frameColor;
    canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    if (!enabled) {
        TColor fill = tc.ButtonColorDisabled();
        // clNone stands for "not set" and falls back to a lightened shadow colour. The style test
        // comes afterwards and replaces either choice.
        if (fill == ui::clNone) fill = LightenColor(ui::clBtnShadow, 30);
        if (styled) fill = StyleColorOrNone(control, TStyleColor::scButtonDisabled);
        canvas.Brush().Color = fill;
        canvas.Rectangle(r);
        return;
    }
    const TColor base = styled ? StyleColorOrNone(control, TStyleColor::scButtonNormal) : tc.ButtonColor();
    if (tc.UseGradients()) {
        // Both ends shift by the same amount for pressed or hot, so the gradient keeps its slope
        // and only its brightness moves.
        TColor start = LightenColor(base, 20);
        TColor stop = DarkenColor(base, 20);
        if (pressed) {
            start = DarkenColor(start, 30);
            stop = DarkenColor(stop, 30);
        } else if (hot) {
            start = LightenColor(start, 30);
            stop = LightenColor(stop, 30);
        }
        // The gradient stays one pixel inside r, leaving the outermost ring for the frame drawn
        // next.
        PaintGradient(canvas, ui::InflateRect(r, -1, -1), TGradientDirection::gdHorizontalEnd, start, stop, 1);
        canvas.Pen().Color = frameColor;
        // With a clear brush Rectangle draws just the outline; a solid one would cover the
        // gradient. The brush goes back to solid for whatever is drawn next on this canvas.
        canvas.Brush().Style = ui::TBrushStyle::bsClear;
        canvas.Rectangle(r);
        canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    } else {
        canvas.Brush().Color = pressed ? DarkenColor(base, 30) : hot ? LightenColor(base, 30) : base;
        canvas.Rectangle(r);
    }
}

// --- TRzTabButtonBase -------------------------------------------------------

template <class Base>
TRzTabButtonBase<Base>::TRzTabButtonBase(ui::TComponent* owner)
    : Base(owner), tabControl_(dynamic_cast<IRzTabControl*>(owner))
{
    // dynamic_cast yields null for a null owner as well as for one of another type, so both are
    // refused here. No button can therefore exist without a tab control, and the methods below use
    // it without a null test.
    if (!tabControl_) throw ERzTabControlError("A tab button must be owned by a tab control");
}

template <class Base>
void TRzTabButtonBase<Base>::SetFrameColor(TColor value)
{
    if (value == frameColor_) return;
    frameColor_ = value;
    this->Invalidate();
}

template <class Base>
void TRzTabButtonBase<Base>::MouseEnter()
{
    // At design time the hover state is never set, so the button keeps its normal face under the
    // pointer.
    if (this->ComponentState().contains(ui::TComponentStateItem::csDesigning)) return;
    mouseOver_ = true;
    Base::MouseEnter();
    this->Refresh();
}

template <class Base>
void TRzTabButtonBase<Base>::MouseLeave()
{
    mouseOver_ = false;
    Base::MouseLeave();
    this->Refresh();
}

// Works out the hover state from the real cursor position instead of waiting for an enter or leave
// message. It is needed when the button appears, or moves away, under a resting pointer. A
// disabled button keeps the state it had.
template <class Base>
void TRzTabButtonBase<Base>::SyncHover()
{
    if (!this->Enabled()) return;
    if (ui::FindDragTarget(ui::GetCursorPos(), true) == this)
        MouseEnter();
    else
        MouseLeave();
}

// Two flags describe a press: pressed_ says that it began on this button and is not over, down_
// that the pointer is on the button now. Pressing, dragging off and releasing ends with down_
// false, which cancels the click.
template <class Base>
void TRzTabButtonBase<Base>::PressStarted()
{
    pressed_ = true;
    down_ = true;
    this->Repaint();
}

template <class Base>
void TRzTabButtonBase<Base>::PressMoved(int x, int y)
{
    if (pressed_) {
        const bool on = this->ClientRect().Contains({x, y});
        // Repaints only when the pointer crosses the edge, not for each move inside or outside.
        if (on != down_) {
            down_ = on;
            this->Repaint();
        }
    } else if (!mouseOver_) {
        SyncHover();
    }
}

// Returns whether the release counts as a click. A false result needs no repaint: either no press
// was under way or PressMoved has already drawn the button raised. After true the caller must
// repaint, which Act does.
template <class Base>
bool TRzTabButtonBase<Base>::PressEnded()
{
    pressed_ = false;
    if (!down_) return false;
    down_ = false;
    return true;
}

// Runs an action that may delete this button, for instance a close handler that frees the whole
// tab control. The QPointer becomes null when the widget is destroyed, and then no member may be
// used any more. Otherwise the raised face is drawn and the hover state is read afresh, as the
// action may have moved the button from under the pointer.
template <class Base>
void TRzTabButtonBase<Base>::Act(const std::function<void()>& action)
{
    const QPointer<QWidget> alive = this->Widget();
    action();
    if (!alive) return;
    this->Repaint();
    SyncHover();
}

// A style's shadow colour overrides FrameColor. Without a style, plainFrame gives FrameColor
// unchanged and false gives it lightened; of the buttons here only the active tab's close button
// asks for the plain one.
template <class Base>
TColor TRzTabButtonBase<Base>::FaceFrameColor(bool plainFrame) const
{
    if (StyledClient(this)) return StyleSystemColor(this, ui::clBtnShadow);
    return plainFrame ? frameColor_ : LightenColor(frameColor_, 30);
}

template <class Base>
float TRzTabButtonBase<Base>::ScaleFactor() const
{
    // The density the control's pixels are meant for, as for the tabs
    // around the button.
    return static_cast<float>(this->CurrentPPI()) / ui::ScreenPixelsPerInch;
}

template <class Base>
void TRzTabButtonBase<Base>::PublishProperties(ui::TPropList& list) const
{
    Base::PublishProperties(list);
    using C = TRzTabButtonBase<Base>;
    list.push_back(ui::OrdProperty<C, TColor>("FrameColor", ui::TTypeKind::tkInteger, &C::FrameColor,
                                              &C::SetFrameColor));
}

// The member templates are defined in this source file, so other translation units can link only
// against the bases instantiated here. A button on a further base class needs its own line.
template class TRzTabButtonBase<ui::TCustomControl>;
template class TRzTabButtonBase<ui::TGraphicControl>;

// --- TRzTabScroller ---------------------------------------------------------

TRzTabScroller::TRzTabScroller(ui::TComponent* owner) : TRzTabButtonBase(owner) {}

void TRzTabScroller::SetOrientation(TOrientation value)
{
    if (value == orientation_) return;
    orientation_ = value;
    Invalidate();
}

// Says whether the tabs can scroll no further in the direction of the given half; PaintButton then
// draws that half disabled.
bool TRzTabScroller::AtLimit(TRzTabScrollerBtn button) const
{
    const IRzTabControl& tc = TabControl();
    // Comparing the two tests swaps the ends when exactly one of them fails. Standard sequence
    // with tabs at the top gives true == true, so down-left looks at the first tab; standard
    // sequence with tabs at the right gives true == false, so down-left looks at the last one.
    const bool standard =
        (tc.TabSequence() == TRzTabSequence::tsStandard) == (tc.TabOrientation() != TRzTabOrientation::toRight);
    const bool firstInView = tc.FirstInView() == 0;
    int lastVisible = -1;
    const TRzTabDataList& tabs = tc.TabData();
    for (int i = 0; i < tabs.Count(); ++i)
        if (tabs.Items(i).Visible) lastVisible = i;
    // Hidden tabs are passed over when looking for the end. With no visible tab lastVisible stays
    // -1, which counts as being at the end and keeps -1 from reaching TabInView.
    const bool lastInView = lastVisible < 0 || tc.TabInView(lastVisible);
    const bool downLeftLimit = standard ? firstInView : lastInView;
    const bool upRightLimit = standard ? lastInView : firstInView;
    return button == TRzTabScrollerBtn::sbDownLeft ? downLeftLimit : upRightLimit;
}

// Splits the button at its middle, where the middle pixel belongs to up-right. For a width of 41,
// x = 19 is down-left and x = 20 up-right; for a height of 41, y = 20 is up-right and y = 21
// down-left. Points outside the button also map to a half, so callers that care must test
// ClientRect themselves.
TRzTabScrollerBtn TRzTabScroller::HalfAt(int x, int y) const
{
    const bool upRight = orientation_ == TOrientation::orHorizontal ? x >= Width() / 2 : y <= Height() / 2;
    return upRight ? TRzTabScrollerBtn::sbUpRight : TRzTabScrollerBtn::sbDownLeft;
}

void TRzTabScroller::PaintButton(TRzTabScrollerBtn button)
{
    // The halves overlap so that they share a frame line instead of showing a double one. For a
    // width of 41 the left half spans 0 to 21 and the right half 20 to 41, with the right edges
    // exclusive.
    TRect r = ClientRect();
    std::uint8_t direction;
    const bool horizontal = orientation_ == TOrientation::orHorizontal;
    if (button == TRzTabScrollerBtn::sbDownLeft) {
        if (horizontal)
            r.Right = r.Left + Width() / 2 + 1;
        else
            r.Top = r.Bottom - Height() / 2 - 1;
        direction = horizontal ? adLeft : adDown;
    } else {
        if (horizontal)
            r.Left = r.Right - Width() / 2 - 1;
        else
            r.Bottom = r.Top + Height() / 2 + 1;
        direction = horizontal ? adRight : adUp;
    }
    const bool enabled = !AtLimit(button);
    // The press and hover flags belong to the whole scroller; current_ and over_ narrow them to
    // one half, so the other keeps its normal face.
    DrawTabButtonFace(TabControl(), this, Canvas(), r, down_ && current_ == button, mouseOver_ && over_ == button,
                      FaceFrameColor(false), enabled);
    DrawButtonArrow(TabControl(), this, Canvas(), r, direction, false, enabled, ScaleFactor());
}

void TRzTabScroller::Paint()
{
    PaintButton(TRzTabScrollerBtn::sbDownLeft);
    PaintButton(TRzTabScrollerBtn::sbUpRight);
}

void TRzTabScroller::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseDown(button, shift, x, y);
    // The half must be known before PressStarted, whose repaint uses current_ to choose the half
    // drawn as pressed.
    current_ = HalfAt(x, y);
    PressStarted();
    ui::SetCaptureControl(this);
    // The timer is made at the first press and reused afterwards, with this button as its owner.
    if (!repeatTimer_) {
        repeatTimer_ = ui::Construct<ui::TTimer>(this);
        repeatTimer_->SetEnabled(false);
        repeatTimer_->OnTimer = [this](ui::TComponent*) { TimerTick(); };
    }
    // Turning the timer off and on again makes each press start with the full initial delay,
    // whatever interval the last repeat left behind.
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetInterval(initialDelay_);
    repeatTimer_->SetEnabled(true);
}

// Repeats the click while a half is held: the first tick comes after initialDelay_, later ones
// every delay_. The press itself does not click but the release does, so a hold with three
// effective ticks clicks four times and a short press once.
void TRzTabScroller::TimerTick()
{
    repeatTimer_->SetInterval(delay_);
    // The timer keeps running while the pointer is off the pressed half, so repeating resumes when
    // it returns. Without the mouse capture a tick does nothing.
    if (!down_ || ui::GetCaptureControl() != this) return;
    try {
        Click(current_);
    } catch (...) {
        // A failing click stops the repeat; the failure goes on to the
        // exception boundary.
        repeatTimer_->SetEnabled(false);
        throw;
    }
}

void TRzTabScroller::MouseMove(ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseMove(shift, x, y);
    if (pressed_) {
        // The other half counts as outside: dragging from one half to the other raises the pressed
        // one and pauses the repeat, but does not press the second.
        const bool onPressed = ClientRect().Contains({x, y}) && HalfAt(x, y) == current_;
        if (onPressed != down_) {
            down_ = onPressed;
            Repaint();
        }
    } else if (mouseOver_) {
        // Within the scroller no enter or leave message marks the step from one half to the other,
        // so the hot half is tracked here.
        const TRzTabScrollerBtn over = HalfAt(x, y);
        if (over != over_) {
            over_ = over;
            Repaint();
        }
    } else {
        SyncHover();
    }
}

void TRzTabScroller::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseUp(button, shift, x, y);
    // The timer, the capture and the press flags are all settled before Click, so a handler that
    // opens a dialog or deletes the scroller leaves no repeat or press behind.
    if (repeatTimer_) repeatTimer_->SetEnabled(false);
    if (ui::GetCaptureControl() == this) ui::ReleaseCapture();
    pressed_ = false;
    if (down_) {
        down_ = false;
        // The click may destroy the scroller; the repaint below is allowed only while its widget
        // lives.
        const QPointer<QWidget> alive = Widget();
        Click(current_);
        if (!alive) return;
    }
    Repaint();
}

void TRzTabScroller::Click(TRzTabScrollerBtn button)
{
    if (button == TRzTabScrollerBtn::sbDownLeft)
        DoDownLeftClick();
    else
        DoUpRightClick();
}

void TRzTabScroller::DoDownLeftClick()
{
    ui::FireEvent(OnDownLeftClick, this);
}

void TRzTabScroller::DoUpRightClick()
{
    ui::FireEvent(OnUpRightClick, this);
}

void TRzTabScroller::PublishProperties(ui::TPropList& list) const
{
    TRzTabButtonBase::PublishProperties(list);
    using C = TRzTabScroller;
    list.push_back(ui::OrdProperty<C, TOrientation>("Orientation", ui::TTypeKind::tkEnumeration, &C::Orientation,
                                                    &C::SetOrientation, {"orHorizontal", "orVertical"}));
}

// --- TRzTabClickButton ------------------------------------------------------

void TRzTabClickButton::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseDown(button, shift, x, y);
    PressStarted();
    // The capture brings moves and the release here even when the pointer has left the button,
    // which PressMoved and PressEnded need to cancel a press.
    ui::SetCaptureControl(this);
}

void TRzTabClickButton::MouseMove(ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseMove(shift, x, y);
    PressMoved(x, y);
}

void TRzTabClickButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseUp(button, shift, x, y);
    // The capture is given up before the action, so a menu or dialog opened by Released does not
    // start with the mouse still bound to this button.
    if (ui::GetCaptureControl() == this) ui::ReleaseCapture();
    if (PressEnded()) Act([this] { Released(); });
}

// --- TRzTabControlCloseButton -----------------------------------------------

TRzTabControlCloseButton::TRzTabControlCloseButton(ui::TComponent* owner) : TRzTabClickButton(owner) {}

void TRzTabControlCloseButton::Paint()
{
    const TRect r = ClientRect();
    DrawTabButtonFace(TabControl(), this, Canvas(), r, down_, mouseOver_, FaceFrameColor(false), true);
    const TColor symbol = TabControl().ButtonSymbolColor();
    if (StyledClient(this))
        DrawThemedCloseGlyph(this, Canvas(), r, slStyleText, true, ScaleFactor());
    else if (symbol != ui::clNone)
        DrawCloseGlyph(Canvas(), r, symbol, ScaleFactor());
    else
        DrawThemedCloseGlyph(this, Canvas(), r, slClassic, true, ScaleFactor());
}

void TRzTabControlCloseButton::Released()
{
    DoClose();
}

void TRzTabControlCloseButton::DoClose()
{
    ui::FireEvent(OnClose, this);
}

// --- TRzActiveTabCloseButton ------------------------------------------------

TRzActiveTabCloseButton::TRzActiveTabCloseButton(ui::TComponent* owner) : TRzTabButtonBase(owner) {}

// Until the pointer is over it, only the cross is drawn and the tab shows through. Hovering adds
// the face and switches the cross to the highlight colour; otherwise it uses the symbol colour, or
// FrameColor if that is clNone.
void TRzActiveTabCloseButton::Paint()
{
    const TRect r = ClientRect();
    TColor glyph;
    if (mouseOver_) {
        DrawTabButtonFace(TabControl(), this, Canvas(), r, down_, true, FaceFrameColor(true), true);
        glyph = TabControl().TabColors().HighlightBar();
    } else {
        glyph = TabControl().ButtonSymbolColor() != ui::clNone ? TabControl().ButtonSymbolColor() : FrameColor();
    }
    DrawCloseGlyph(Canvas(), r, glyph, ScaleFactor());
}

void TRzActiveTabCloseButton::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseDown(button, shift, x, y);
    // Other mouse buttons start no press, so releasing one by itself finds down_ false and closes
    // nothing.
    if (button == ui::TMouseButton::mbLeft) PressStarted();
}

void TRzActiveTabCloseButton::MouseMove(ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseMove(shift, x, y);
    PressMoved(x, y);
}

void TRzActiveTabCloseButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzTabButtonBase::MouseUp(button, shift, x, y);
    if (PressEnded()) Act([this] { DoClose(); });
}

void TRzActiveTabCloseButton::DoClose()
{
    ui::FireEvent(OnClose, this);
}

// --- TRzTabMenuButton -------------------------------------------------------

TRzTabMenuButton::TRzTabMenuButton(ui::TComponent* owner)
    : TRzTabClickButton(owner), menu_(ui::Construct<ui::TPopupMenu>(this))
{
}

void TRzTabMenuButton::Paint()
{
    const TRect r = ClientRect();
    DrawTabButtonFace(TabControl(), this, Canvas(), r, down_, mouseOver_, FaceFrameColor(false), true);
    std::uint8_t direction = adDown;
    switch (TabControl().TabOrientation()) {
    case TRzTabOrientation::toTop: direction = adDown; break;
    case TRzTabOrientation::toLeft: direction = adRight; break;
    case TRzTabOrientation::toBottom: direction = adUp; break;
    case TRzTabOrientation::toRight: direction = adLeft; break;
    }
    DrawButtonArrow(TabControl(), this, Canvas(), r, direction, true, true, 1.0f);
}

// Rebuilds the menu from the current tabs each time, so captions, checks and enabled states need
// no upkeep between showings.
void TRzTabMenuButton::DisplayMenu()
{
    const IRzTabControl& tc = TabControl();
    menu_->Clear();
    menu_->SetImages(tc.Images());

    const TRzTabDataList& tabs = tc.TabData();
    std::vector<int> listed;
    for (int i = 0; i < tabs.Count(); ++i)
        if (tabs.Items(i).Visible) listed.push_back(i);
    // The sort is stable, so tabs whose captions compare equal stay in tab order.
    if (tc.SortTabMenu())
        std::stable_sort(listed.begin(), listed.end(), [&tabs](int a, int b) {
            return rtl::CompareText(tabs.Items(a).Caption, tabs.Items(b).Caption) < 0;
        });
    for (const int index : listed) {
        const TRzTabData& tab = tabs.Items(index);
        ui::TMenuItem* item = menu_->NewItem(tab.Caption);
        item->SetEnabled(tab.Enabled);
        item->SetChecked(index == tc.TabIndex());
        item->SetHint(tab.Hint);
        item->SetImageIndex(!tab.Enabled && tab.DisabledIndex != -1 ? tab.DisabledIndex : tab.ImageIndex);
        // The tag keeps the tab's own index, since hiding and sorting shift the menu positions.
        // With tabs Beta, a hidden one and Alpha, listed is {0, 2}, sorted {2, 0}, and the first
        // item carries 2.
        item->SetTag(index);
        item->OnClick = [this](ui::TComponent* sender) { TabControl().SetTabIndex(static_cast<int>(sender->Tag())); };
    }

    ui::TPoint at{0, 0};
    ui::TPopupAlignment alignment = ui::TPopupAlignment::paLeft;
    const bool standard = tc.TabSequence() == TRzTabSequence::tsStandard;
    // Picks the corner of the button to open from, in client coordinates; paRight makes the point
    // the menu's right edge. A button 20 by 20 over standard top tabs gives (19, 20), so the menu
    // hangs below and extends left. For tabs at the right the point stays (0, 0).
    switch (tc.TabOrientation()) {
    case TRzTabOrientation::toTop:
        at = standard ? ui::TPoint{Width() - 1, Height()} : ui::TPoint{0, Height()};
        alignment = standard ? ui::TPopupAlignment::paRight : ui::TPopupAlignment::paLeft;
        break;
    case TRzTabOrientation::toLeft:
        at = {Width(), 0};
        break;
    case TRzTabOrientation::toBottom:
        at = standard ? ui::TPoint{Width(), 0} : ui::TPoint{0, 0};
        alignment = standard ? ui::TPopupAlignment::paRight : ui::TPopupAlignment::paLeft;
        break;
    case TRzTabOrientation::toRight:
        alignment = ui::TPopupAlignment::paRight;
        break;
    }
    menu_->SetAlignment(alignment);
    const ui::TPoint screen = ClientToScreen(at);
    // The event comes after the items are built and before the menu shows, so a handler can still
    // change them. The screen point is already fixed by then.
    ui::FireEvent(OnDisplayMenu, this);
    menu_->Popup(screen.X, screen.Y);
}

}  // namespace vxl
