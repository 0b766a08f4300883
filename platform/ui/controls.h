#pragma once
// Controls: components with a place on the screen.
//
// Every control has a Qt widget of its own, created with it and destroyed
// with it. The visual parent (Parent) is separate from the owner: the owner
// frees the control, the parent shows it; a windowed parent that is freed
// frees its child controls as well. Qt events of the widget arrive at the
// protected virtual handlers below (paint, key, mouse, focus, enable, size),
// each inside the exception boundary (application.h).
//
// Positions are in pixels relative to the parent's client area; Width and
// Height include a form's window frame, ClientWidth and ClientHeight do not.
//
// Keys. A key pressed in the focused control first meets the dialog step:
// Tab, the arrows, Return and Escape that the control does not claim
// (DialogCodes) go to its form (forms.h), which moves the focus or clicks a
// button; only keys nobody took reach KeyDown and OnKeyDown. A character
// reaches KeyPress unless KeyDown took its key (set it to 0); characters the
// control does not claim (dcWantChars), and every character typed with Alt,
// are first offered to the accelerator step of the form (DialogChar of its
// controls); Alt with a character never reaches KeyPress.
//
// Focus. DoEnter and DoExit tell why the focus moved (TFocusReason) and
// where from or to. An exit handler that moves the focus back keeps it
// there: the control that was to receive it gets neither DoEnter nor DoExit,
// and SetFocus or SelectNext, which started the move, returns false. A
// window that loses activation does not make its control exit; when it is
// activated again the control it left focused does not enter again.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/busy_wait.h"
#include "platform/ui/canvas.h"
#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/region.h"
#include "platform/ui/types.h"

class QWidget;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace vxl::ui {

class TWinControl;
class TControlWidget;

// Misuse of a control (for example making a control its own parent).
class EInvalidOperation : public rtl::Exception {
public:
    using Exception::Exception;
};

enum class TControlStyleItem : std::uint8_t {
    csAcceptsControls, csCaptureMouse, csClickEvents, csFramed, csSetCaption, csOpaque, csDoubleClicks,
    csFixedWidth, csFixedHeight, csNoStdEvents, csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;

using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TComponent* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TComponent* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char16_t& Key)>;

// Why the focus moved.
enum class TFocusReason : std::uint8_t { frMouse, frTab, frBacktab, frAccelerator, frProgram, frActivation };

// The keys a windowed control claims for itself (the window's dialog codes);
// a key it does not claim goes to its form first. dcWantReturns claims Return,
// dcWantAllKeys Return and Escape, dcWantChars the characters.
enum class TDialogCode : std::uint8_t { dcWantTab, dcWantArrows, dcWantReturns, dcWantAllKeys, dcWantChars };
using TDialogCodes = TSet<TDialogCode>;

// The sides of its parent a control keeps its distance to when the parent
// is resized. Left and right together stretch the control; neither keeps it
// centred where it was (likewise top and bottom).
enum class TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// What a push button offers to its form's dialog keys: Return clicks the
// focused button, or the default button when no button has the focus;
// Escape clicks the cancel button. Buttons derive from a control and from
// this interface.
class IButtonControl {
public:
    virtual ~IButtonControl() = default;
    // The Default and Cancel properties.
    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // Clicks the button as the user would (OnClick; a modal result goes to
    // the form).
    virtual void PerformClick() = 0;
};

// Non-client thickness of a window frame on each side.
struct TFrameExtents {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    QWidget* Widget() const;
    // The control whose widget this is, or nullptr.
    static TControl* FromWidget(const QWidget* widget);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }

    // The client area in the control's own coordinates.
    TRect ClientRect() const { return GetClientRect(); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);

    bool Visible() const { return visible_; }
    // Virtual, like SetColor, so that a control with rules of its own (a
    // page that only its page control shows) keeps them however it is
    // reached: through a base pointer, Show and Hide, or the published
    // property.
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and on a visible window.
    bool Showing() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    TColor Color() const { return color_; }
    virtual void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);

    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    // Virtual, like SetVisible, so that a control that keeps its text
    // elsewhere (an edit's window, an entry field's value) gives and takes
    // it however it is reached: through a base pointer or the published
    // property. Caption is the same text under another name: it reads Text
    // and writes through SetText.
    virtual std::string Caption() const { return Text(); }
    virtual void SetCaption(const std::string& value) { SetText(value); }
    virtual std::string Text() const { return text_; }
    virtual void SetText(const std::string& value);

    std::string Hint() const { return hint_; }
    virtual void SetHint(const std::string& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);

    TAlign Align() const { return align_; }
    // Virtual, for a control that keeps an alignment of its own (a
    // background on an MDI parent form keeps alClient).
    virtual void SetAlign(TAlign value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle value) { controlStyle_ = value; }

    // Reading order and layout. A control with ParentBiDiMode (the default)
    // follows its parent; setting BiDiMode clears ParentBiDiMode. The Qt
    // widget takes the matching layout direction, so hosted widgets (edits,
    // pickers, lists) read and lay out as the control does.
    TBiDiMode BiDiMode() const { return bidiMode_; }
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return parentBiDiMode_; }
    void SetParentBiDiMode(bool value);
    // Mirrored layout: bdRightToLeft only.
    bool UseRightToLeftAlignment() const { return bidiMode_ == TBiDiMode::bdRightToLeft; }
    // Right-to-left reading: any mode but bdLeftToRight.
    bool UseRightToLeftReading() const { return bidiMode_ != TBiDiMode::bdLeftToRight; }

    // Scaling by M/D (a form designed for D pixels per inch shown on a
    // screen of M): the bounds, and the font when it is the control's own;
    // windowed controls scale their child controls too. Controls with pixel
    // settings of their own override it and scale those as well.
    virtual void ChangeScale(int M, int D);
    // The density the control's pixels are meant for: 96 until ChangeScale
    // scales the control (a form built for 96 pixels per inch and shown on
    // a screen of 144 makes it 144).
    int CurrentPPI() const { return currentPPI_; }
    // n pixels at 96 pixels per inch in the control's density.
    int ScaleValue(int n) const;

    // Default [akLeft, akTop]: the control stays where it is.
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors value);

    // Marks the control for painting when the event loop next runs.
    void Invalidate();
    // Paints the control now (when it is showing).
    void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();
    void SendToBack();
    // Cancels a mouse press under way on the control (the window system's
    // cancel-mode request): the capture is let go when the control holds
    // it and the press is forgotten, so the release that ends it clicks
    // nothing. A button held down springs back.
    virtual void CancelMode();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;

protected:
    friend class TControlWidget;
    friend class TWinControl;
    friend class TCustomForm;

    virtual TRect GetClientRect() const;
    // The window frame around the client area (forms only).
    virtual TFrameExtents FrameExtents() const { return {}; }

    // Paint handlers: EraseBackground fills the background (windowed controls
    // that are not opaque), then Paint draws on Canvas.
    virtual void EraseBackground(TCanvas& canvas);
    virtual void Paint();
    TCanvas& PaintCanvas() { return canvas_; }

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    // True when the wheel turn was used.
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void KeyUp(std::uint16_t& key, TShiftState shift);
    // The focus arrived (from other, or nullptr) or left (to other).
    virtual void DoEnter(TFocusReason reason, TWinControl* other);
    virtual void DoExit(TFocusReason reason, TWinControl* other);
    // Every control of a form hears that the focus moved to focused.
    virtual void FocusChanged(TWinControl* focused);
    // A dialog key that the focused control did not claim, offered by the
    // form (Return and Escape to every control, Ctrl+Tab to the ancestors of
    // the focused one); true when this control took it.
    virtual bool DialogKey(std::uint16_t key, TShiftState shift);
    // The accelerator step: a character (Alt held or not) offered by the
    // form to each of its controls; true when this control took it (for
    // example the character is its caption's accelerator, see IsAccel).
    virtual bool DialogChar(char16_t ch, TShiftState shift);
    virtual void Resize();
    virtual void EnabledChanged();
    virtual void VisibleChanged();
    virtual void ColorChanged();
    virtual void FontChanged();
    virtual void TextChanged();
    virtual void CursorChanged();
    virtual void BiDiModeChanged();
    // The control's value changed by the user (the framework's change
    // notice); nothing by default, for descendants that keep data.
    virtual void Changed() {}
    // The window of a top-level control became active or inactive, or the
    // user asked to close it.
    virtual void WindowActivated(bool active);
    virtual void WindowCloseRequested();
    // A top-level control's window changed its state (minimized, maximized,
    // normal) or was moved or sized by the window system.
    virtual void WindowStateChanged();
    virtual void WindowBoundsChanged();
    // Shows or hides the widget for the Visible property.
    virtual void UpdateShowing();
    // Showing() changed: the control's own visibility or that of an
    // enclosing control (a form or page shown or hidden). Nothing by default.
    virtual void ShowingChanged() {}
    // A top-level control's widget has no parent widget.
    virtual bool IsTopLevel() const { return false; }

    // The parent's colour changed or a parent was set; every child hears it,
    // whatever its ParentColor (which decides only whether Color follows).
    virtual void ParentColorChanged();
    void ParentFontChanged();
    void ParentBiDiModeChanged();
    void ApplyGeometry();
    void PublishProperties(TPropList& list) const override;

    // Hands a Qt mouse or wheel event to the handlers above (Click, DblClick,
    // MouseDown, MouseMove, MouseUp, DoMouseWheel); pos in client
    // coordinates. Returns whether a wheel turn was used.
    void RouteMouseEvent(QMouseEvent* e, TPoint pos);
    bool RouteWheelEvent(QWheelEvent* e);

private:
    void HandlePaint();
    // Follows the parent's new client size as the anchors say.
    void ApplyAnchors();
    void RecordAnchorOrigin();

    std::unique_ptr<TControlWidget> widget_;
    TCanvas canvas_;
    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = true;
    TFont font_;
    bool parentFont_ = true;
    bool assigningFont_ = false;
    int currentPPI_ = 96;
    TBiDiMode bidiMode_ = TBiDiMode::bdLeftToRight;
    bool parentBiDiMode_ = true;
    std::string text_;
    std::string hint_;
    bool showHint_ = false;
    TAlign align_ = TAlign::alNone;
    TCursor cursor_ = crDefault;
    TControlStyle controlStyle_;
    bool clicked_ = false;
    TAnchors anchors_{TAnchorKind::akLeft, TAnchorKind::akTop};
    // The bounds and the parent's client size the anchors measure from.
    TRect anchorBounds_;
    TSize anchorParentSize_;
    bool anchoring_ = false;

    friend bool PaintControlBackground(TControl* control, TCanvas& canvas);
};

// A control drawn on its parent's surface: it takes no focus and paints no
// background of its own, so what lies under it shows through.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    // Valid for drawing inside Paint.
    TCanvas& Canvas() { return PaintCanvas(); }

protected:
    void EraseBackground(TCanvas&) override {}
};

// A control that can hold other controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
    bool ContainsControl(const TControl* control) const;

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value);
    // Position among the parent's windowed controls in the Tab sequence,
    // 0 first (the order they were put on the parent, until changed). A value
    // out of range moves the control to the end.
    int TabOrder() const;
    void SetTabOrder(int value);
    bool CanFocus() const;
    // Gives the control the focus; true when it has it afterwards (false
    // when it cannot take it or an exit handler kept the focus elsewhere).
    // On a window that is not active the control becomes the one focused
    // when the window is activated.
    bool SetFocus(TFocusReason reason = TFocusReason::frProgram);
    bool Focused() const;
    // The control with the keyboard focus in the application, or nullptr.
    static TWinControl* FocusedControl();

    // The windowed controls inside this one in Tab sequence: each control
    // followed by those inside it.
    std::vector<TWinControl*> TabOrderList() const;
    // The control after (or before) current in the Tab sequence of this
    // control that can take the focus (and has TabStop with checkTabStop),
    // wrapping around; nullptr when there is none. Without current the
    // search starts at the beginning (or end).
    // With checkParent only the controls whose parent is this one count
    // (arrow keys step among siblings).
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                 bool checkParent = false) const;
    // Focuses FindNextControl (checkParent when not checkTabStop) with the
    // reason Tab (Backtab backwards); true when the focus arrived.
    bool SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

    // Scales each child control, then itself.
    void ChangeScale(int M, int D) override;

    // The window: CreateWnd runs once, when the control is first shown or
    // when something needs the window (Handle); RecreateWnd destroys the
    // window (DestroyWnd) and creates it again at once when the control is
    // showing, else when it is next needed.
    bool HandleAllocated() const { return handleAllocated_; }
    QWidget* Handle();
    void HandleNeeded();
    void RecreateWnd();

    // Places the aligned child controls in the client area.
    void Realign();
    // Windows' window region: only the part of the window inside it shows.
    // An empty region removes the shaping.
    void SetWindowRgn(const TRegion& region, bool redraw);

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class TControl;
    friend class TControlWidget;
    friend class TCustomForm;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void KeyUp(std::uint16_t& key, TShiftState shift) override;
    void DoEnter(TFocusReason reason, TWinControl* other) override;
    void DoExit(TFocusReason reason, TWinControl* other) override;
    void Resize() override;
    void ColorChanged() override;
    void FontChanged() override;
    void BiDiModeChanged() override;
    void PublishProperties(TPropList& list) const override;
    virtual void AlignControls(TRect& rect);
    // The keys this control claims (WM_GETDLGCODE); none by default.
    virtual TDialogCodes DialogCodes() const;
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // The form's part of the key step (TCustomForm): a dialog key that the
    // focused control did not claim, and the accelerator step over the
    // controls inside this one (each control's DialogChar, in Tab sequence,
    // graphic controls included). True when the key was used.
    virtual bool ProcessDialogKey(std::uint16_t key, TShiftState shift, TWinControl* focused);
    bool ProcessDialogChar(char16_t ch, TShiftState shift);

    // The key and focus steps of the class comment, for the control's own
    // widget and for a widget it hosts. ProcessKeyPress returns true when
    // the key was used up; otherwise passOn is the text the widget should
    // still receive (KeyPress may have changed or removed characters).
    bool ProcessKeyPress(QKeyEvent* e, std::u16string& passOn);
    void ProcessKeyRelease(QKeyEvent* e);
    void ProcessFocusIn(TFocusReason reason);
    void ProcessFocusOut(TFocusReason reason);
    // The window's active control, without moving the focus.
    void NoteFocusedInWindow();
    // While set, focus events of the control's widgets are not handled (the
    // control moves the focus between its own widgets).
    bool focusQuiet_ = false;

private:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void AddTabOrderList(std::vector<TWinControl*>& list) const;
    bool ClaimsKey(std::uint16_t key) const;
    // The top-level control (a form) this one sits in, or nullptr.
    TWinControl* TopLevel();

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    bool tabStop_ = false;
    bool aligning_ = false;
    // Inside ChangeScale.
    bool scaling_ = false;
    bool handleAllocated_ = false;
    // Has had DoEnter without DoExit since.
    bool entered_ = false;
    // Inside its own DoExit.
    bool exiting_ = false;
};

// A windowed control that paints itself on Canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    TCanvas& Canvas() { return PaintCanvas(); }
};

// Key code of a Qt key (0 when it has none); keypad keys (Qt's keypad
// modifier) give the numeric keypad codes VK_NUMPAD0 .. VK_DIVIDE.
std::uint16_t VirtualKeyOf(int qtKey, bool keypad = false);

// The reason of a Qt focus event (a Qt::FocusReason value).
TFocusReason FocusReasonOfQt(int qtReason);

// The control a widget belongs to: the control whose own widget it is or
// lies in (a hosted widget and its parts), or nullptr.
TControl* FindControl(const QWidget* widget);

// Whether ch is the accelerator of caption: the character after a single
// '&' ("&&" is a literal ampersand), compared without regard to case.
bool IsAccel(char16_t ch, const std::string& caption);

// --- Painting a control's surroundings -------------------------------------

// Paints what the control's parent paints itself (its background and its
// Paint, not its other child controls) onto canvas, in the control's
// coordinates and cut to the parent's client area, so that the control can
// look transparent. Returns false, painting nothing, without a parent or
// while the parent is painting already: during its own paint, or further up
// a chain of such requests (a parent asking for its own parent's background
// is fine; a request that would come back to a control being painted is not).
bool PaintControlBackground(TControl* control, TCanvas& canvas);

// Marks the rectangle of the control (all of it for nullptr) for painting
// when the event loop next runs. The control repaints its background there
// in any case, so erase only keeps the Windows signature.
void InvalidateRect(TControl* control, const TRect* rect, bool erase);

// The exception boundary of a paint. An exception that leaves a control's
// drawing is not reported inside the paint: a box opened there would be
// modal inside it, and the control would stay unpainted once it closed. The
// report goes to the event loop (TApplication::HandleException, with the
// control as sender while it exists), and once it has been handled the
// control is painted again. Each error is reported once: the same message
// raised again by the control's paints while its report waits or its box
// shows (the box uncovering the control, for example) is that error, and
// once its report has been handled it is settled: the control's paints that
// raise it again are left as they are, unreported and not asked for again,
// until ForgetPaintErrors. A different message gets its own report.
void ReportPaintError(TControl* control, const std::string& message) noexcept;
// An error of control's own handlers (a key, a click, a move it makes):
// report shows its box, at once. While it shows, the same message raised by
// the control's paints is that error, and once it has gone the error is
// settled as a paint's would be and the control is painted again: one box
// for one error of the control, whichever of its roads raised it first.
// Every error that reaches the application's boundary with a control as its
// sender is reported so (TApplication::HandleException).
void ReportControlError(TControl* control, const std::string& message, const std::function<void()>& report) noexcept;
// An error of control's paints (or handlers) waits for its report or its
// box shows.
bool PaintErrorWaits(const TControl* control) noexcept;
// What control shows has changed (its data, its size, its scroll position,
// it was shown again): the errors of its paints that were settled are
// forgotten, so that raised again they are reported again. Reports still
// waiting are kept, but their errors are not settled when they end: raised
// again after the box, such an error is reported once more. Called for
// every control on a resize and on being shown again by the program, and
// when it is destroyed (with its waiting reports dropped).
void ForgetPaintErrors(const TControl* control) noexcept;

// Runs paint, the drawing of control, inside that boundary (as a handler,
// it never waits for another program's lock).
template <class F>
void GuardedPaint(TControl* control, F&& paint) noexcept
{
    const db::TNoBusyWaitTurn windowsTurn;
    try {
        paint();
    } catch (const std::exception& e) {
        ReportPaintError(control, e.what());
    } catch (...) {
        ReportPaintError(control, "Unknown exception");
    }
}

}  // namespace vxl::ui
