#pragma once
// The small buttons of the tab control: the scroller (two arrow buttons
// that scroll a single row of tabs, repeating while held), the close button
// at the end of the tab row, the close button drawn on the current tab, and
// the menu button that drops a menu of the tabs. Each is owned by its tab
// control (the owner must implement IRzTabControl), reads its colours from
// it and draws its face with DrawTabButtonFace.
#include <cstdint>
#include <functional>

#include "controls/panels/colors.h"
#include "controls/panels/tab_support.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"
#include "platform/ui/timers.h"

namespace vxl {

// The face of every tab button over r: a gradient (or a flat fill) in the
// tab control's ButtonColor, darker when pressed, lighter when hot, framed
// in frameColor; ButtonColorDisabled (a light grey when clNone) when not
// enabled.
void DrawTabButtonFace(const IRzTabControl& tabControl, const ui::TControl* control, ui::TCanvas& canvas,
                       const TRect& r, bool pressed, bool hot, TColor frameColor, bool enabled);

// What the tab buttons share: their tab control, frame colour and the
// pressed and hover state.
template <class Base>
class TRzTabButtonBase : public Base {
public:
    // Raises ERzTabControlError when owner is not a tab control.
    explicit TRzTabButtonBase(ui::TComponent* owner);

    TColor FrameColor() const { return frameColor_; }
    virtual void SetFrameColor(TColor value);
    IRzTabControl& TabControl() const { return *tabControl_; }

    // From the press to the release.
    bool Pressed() const { return pressed_; }
    // Drawn pressed: pressed with the pointer on the button.
    bool Down() const { return down_; }
    bool MouseOverButton() const { return mouseOver_; }

protected:
    void MouseEnter() override;
    void MouseLeave() override;
    // Marks the pointer over the button or not, from the control under the
    // cursor (when the button is enabled).
    void SyncHover();
    // The press of a button that acts on a release over it: pressed and
    // drawn pressed; while pressed, drawn pressed exactly while the pointer
    // is over the button (otherwise a move looks for the pointer); at the
    // release, true when the button was drawn pressed and so acts.
    void PressStarted();
    void PressMoved(int x, int y);
    bool PressEnded();
    // Runs the button's action, then, unless the action freed the button,
    // repaints and looks for the pointer.
    void Act(const std::function<void()>& action);
    // The frame colour the face is drawn with (frameColor lightened by 30,
    // or as it is with plainFrame).
    TColor FaceFrameColor(bool plainFrame) const;
    float ScaleFactor() const;
    void PublishProperties(ui::TPropList& list) const override;

    bool pressed_ = false;
    bool down_ = false;
    bool mouseOver_ = false;

private:
    IRzTabControl* tabControl_;
    TColor frameColor_ = ui::clBtnShadow;
};

enum class TRzTabScrollerBtn : std::uint8_t { sbDownLeft, sbUpRight };

// Two arrow buttons side by side (horizontal) or stacked (vertical). A press
// clicks once at the release while the pointer is still on the pressed
// button, and while held clicks after 400 ms and then every 100 ms.
class TRzTabScroller : public TRzTabButtonBase<ui::TCustomControl> {
public:
    explicit TRzTabScroller(ui::TComponent* owner);

    TOrientation Orientation() const { return orientation_; }
    virtual void SetOrientation(TOrientation value);
    // The half pressed last, and the half under the pointer.
    TRzTabScrollerBtn Current() const { return current_; }
    TRzTabScrollerBtn Over() const { return over_; }
    // Whether the button cannot scroll further (drawn disabled; a click on
    // it still fires its event).
    bool AtLimit(TRzTabScrollerBtn button) const;
    // The repeat timer, from the first press on.
    ui::TTimer* RepeatTimer() const { return repeatTimer_; }

    ui::TNotifyEvent OnUpRightClick;
    ui::TNotifyEvent OnDownLeftClick;

protected:
    void EraseBackground(ui::TCanvas&) override {}
    void Paint() override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    virtual void DoDownLeftClick();
    virtual void DoUpRightClick();
    void PublishProperties(ui::TPropList& list) const override;

private:
    // The half a press at (x, y) is on.
    TRzTabScrollerBtn HalfAt(int x, int y) const;
    void Click(TRzTabScrollerBtn button);
    void TimerTick();
    void PaintButton(TRzTabScrollerBtn button);

    TOrientation orientation_ = TOrientation::orHorizontal;
    TRzTabScrollerBtn over_ = TRzTabScrollerBtn::sbDownLeft;
    TRzTabScrollerBtn current_ = TRzTabScrollerBtn::sbDownLeft;
    ui::TTimer* repeatTimer_ = nullptr;
    unsigned initialDelay_ = 400;
    unsigned delay_ = 100;
};

// A windowed tab button that acts when released while the pointer is still
// on it; it holds the mouse capture from the press to the release.
class TRzTabClickButton : public TRzTabButtonBase<ui::TCustomControl> {
public:
    using TRzTabButtonBase::TRzTabButtonBase;

protected:
    void EraseBackground(ui::TCanvas&) override {}
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    // The button's action.
    virtual void Released() = 0;
};

// The close button at the end of the tab row: a release on it fires
// OnClose.
class TRzTabControlCloseButton : public TRzTabClickButton {
public:
    explicit TRzTabControlCloseButton(ui::TComponent* owner);
    ui::TNotifyEvent OnClose;

protected:
    void Paint() override;
    void Released() override;
    virtual void DoClose();
};

// The close button drawn on the current tab: only its glyph until the
// pointer is over it; a left-button release on it fires OnClose.
class TRzActiveTabCloseButton : public TRzTabButtonBase<ui::TGraphicControl> {
public:
    explicit TRzActiveTabCloseButton(ui::TComponent* owner);
    ui::TNotifyEvent OnClose;

protected:
    void Paint() override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    virtual void DoClose();
};

// The button that drops a menu of the visible tabs; choosing an item selects
// its tab. The button owns the menu and its items.
class TRzTabMenuButton : public TRzTabClickButton {
public:
    explicit TRzTabMenuButton(ui::TComponent* owner);

    ui::TPopupMenu& Menu() const { return *menu_; }
    // Fills the menu with the visible tabs (sorted by caption with the tab
    // control's SortTabMenu) and pops it up beside the button, away from the
    // tabs. OnDisplayMenu fires just before it shows.
    virtual void DisplayMenu();
    ui::TNotifyEvent OnDisplayMenu;

protected:
    void Paint() override;
    void Released() override { DisplayMenu(); }

private:
    ui::TPopupMenu* menu_;
};

}  // namespace vxl
