/*
 * Joins a tree of controls to Qt: a control owns one TControlWidget, which drops events for a
 * control being destroyed and passes others to its handlers. Color, font, reading direction and
 * scale travel from parent to child, and flags stop layout changes from feeding back into
 * themselves. Dialog keys and accelerators go to the top-level control before the focused one's
 * handlers, and Qt focus events become paired enter and exit calls. Handlers may free the control,
 * so a TComponentWatch is asked before work goes on. Paint errors move through three lists that
 * keep a failing paint from being reported at every repaint.
 */
#include "platform/ui/docking.h"
#include "platform/ui/controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWidget>

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/control_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"
#include "platform/ui/mouse.h"

namespace vxl::ui {

namespace {

// Key events leave b at its default, so their button items come out clear. Mouse events pass the
// buttons still held, which for a release no longer include the one let go: MouseUp after a plain
// left click gets a shift state without ssLeft.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton)
{
    TShiftState s;
    s.set(TShiftStateItem::ssShift, m.testFlag(Qt::ShiftModifier));
    s.set(TShiftStateItem::ssCtrl, m.testFlag(Qt::ControlModifier));
    s.set(TShiftStateItem::ssAlt, m.testFlag(Qt::AltModifier));
    s.set(TShiftStateItem::ssLeft, b.testFlag(Qt::LeftButton));
    s.set(TShiftStateItem::ssRight, b.testFlag(Qt::RightButton));
    s.set(TShiftStateItem::ssMiddle, b.testFlag(Qt::MiddleButton));
    return s;
}

// False means the button has no TMouseButton, as with the back and forward buttons; out is then
// left untouched and RouteMouseEvent drops the event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out)
{
    switch (b) {
    case Qt::LeftButton: out = TMouseButton::mbLeft; return true;
    case Qt::RightButton: out = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: out = TMouseButton::mbMiddle; return true;
    default: return false;
    }
}

// Cursors without a case here show as the arrow. SetCursor does not pass crDefault on to here: it
// unsets the widget's cursor, so that the one of the widget around it shows.
Qt::CursorShape ShapeOf(TCursor c)
{
    switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The inverse of FocusReasonOfQt for the reasons named here. frProgram takes the default,
// OtherFocusReason, which is read back as frProgram, so the reason given to SetFocus comes out
// unchanged in DoEnter and DoExit.
Qt::FocusReason QtReasonOf(TFocusReason r)
{
    switch (r) {
    case TFocusReason::frMouse: return Qt::MouseFocusReason;
    case TFocusReason::frTab: return Qt::TabFocusReason;
    case TFocusReason::frBacktab: return Qt::BacktabFocusReason;
    case TFocusReason::frAccelerator: return Qt::ShortcutFocusReason;
    case TFocusReason::frActivation: return Qt::ActiveWindowFocusReason;
    default: return Qt::OtherFocusReason;
    }
}

}  // namespace

TFocusReason FocusReasonOfQt(int r)
{
    switch (r) {
    case Qt::MouseFocusReason: return TFocusReason::frMouse;
    case Qt::TabFocusReason: return TFocusReason::frTab;
    case Qt::BacktabFocusReason: return TFocusReason::frBacktab;
    case Qt::ShortcutFocusReason: return TFocusReason::frAccelerator;
    case Qt::ActiveWindowFocusReason: return TFocusReason::frActivation;
    default: return TFocusReason::frProgram;
    }
}

namespace {

// The keys a window may use for moving between its controls or for its default and cancel buttons.
// ProcessKeyPress offers them to the top-level control first, unless the focused control claims
// them through ClaimsKey.
bool IsDialogKey(std::uint16_t key)
{
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE: return true;
    default: return false;
    }
}

// The widget of the control that last lost the focus: the "other" control
// of the DoEnter that follows.
QPointer<QWidget>& LastLeft()
{
    // A QPointer, so that a widget deleted between losing the focus and the next ProcessFocusIn
    // reads as null instead of being looked up.
    static QPointer<QWidget> widget;
    return widget;
}

}  // namespace

namespace {
// Forgets the errors of control's paints, waiting or settled (paint errors,
// at the end of this file).
void DropPaintErrors(const TControl* control) noexcept;
}  // namespace

// The widget of a control: it hands every Qt event of interest to the
// control's handlers inside the exception boundary.
class TControlWidget : public QWidget {
public:
    explicit TControlWidget(TControl* control) : control_(control)
    {
        // Without tracking, Qt sends moves only while a button is held, and MouseMove would miss
        // the rest.
        setMouseTracking(true);
        setFocusPolicy(Qt::NoFocus);
    }
    TControl* Control() const { return control_; }

protected:
    // Events reaching a control that is being freed are dropped: its handlers
    // may belong to parts of it that no longer exist.
    bool Live() const { return !control_->IsDestroying(); }
    // Null for a graphic control, which has no key or focus handling. It is asked at each event
    // and not stored in the constructor, because the widget is made inside TControl's constructor,
    // when the derived part of the control does not exist yet.
    TWinControl* WinControl() const { return dynamic_cast<TWinControl*>(control_); }

    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: {
            if (!Live()) break;
            const bool active = e->type() == QEvent::WindowActivate;
            Guarded(control_, [&] { control_->WindowActivated(active); });
            break;
        }
        case QEvent::WindowStateChange:
            if (Live()) Guarded(control_, [&] { control_->WindowStateChanged(); });
            break;
        case QEvent::Show:
            // Shown again, the control may show something else: a paint that
            // fails now is a new error.
            if (!e->spontaneous()) ForgetPaintErrors(control_);
            // The control's window is created before ShowingChanged is called, so code run from
            // there finds CreateWnd already done.
            if (TWinControl* w = WinControl(); w && Live()) Guarded(control_, [&] { w->HandleNeeded(); });
            // A window minimized or restored by the window system changes
            // nothing the program showed or hid.
            if (!e->spontaneous() && Live()) Guarded(control_, [&] { control_->ShowingChanged(); });
            break;
        case QEvent::Hide:
            if (!e->spontaneous() && Live()) Guarded(control_, [&] { control_->ShowingChanged(); });
            break;
        case QEvent::KeyPress:
            // Before QWidget's own Tab handling: Tab belongs to the form.
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        default: break;
        }
        return QWidget::event(e);
    }

    // Switches off Qt's own Tab chain. The focus moves by the order kept in tabList_, through
    // FindNextControl.
    bool focusNextPrevChild(bool) override { return false; }

    void paintEvent(QPaintEvent*) override
    {
        if (!Live()) return;
        GuardedPaint(control_, [&] { control_->HandlePaint(); });
    }

    void mousePressEvent(QMouseEvent* e) override { RouteMouse(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { RouteMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { RouteMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { RouteMouse(e); }

    void enterEvent(QEnterEvent*) override
    {
        if (!Live()) return;
        Guarded(control_, [&] { control_->MouseEnter(); });
    }

    void leaveEvent(QEvent*) override
    {
        if (!Live()) return;
        Guarded(control_, [&] { control_->MouseLeave(); });
    }

    void wheelEvent(QWheelEvent* e) override
    {
        if (!Live()) return;
        bool handled = false;
        Guarded(control_, [&] { handled = control_->RouteWheelEvent(e); });
        // Qt offers a wheel event that is not accepted to the parent widget, so a control whose
        // handler leaves handled false lets the one around it scroll.
        e->setAccepted(handled);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        // Accepted before anything else: Qt would hand an ignored key to the parent widget, whose
        // control would then process the same key a second time.
        e->accept();
        // A hosted widget's keys went through its host already.
        if (!Live() || focusProxy()) return;
        TWinControl* w = WinControl();
        if (!w) return;
        // Collects the characters that no handler swallowed. This widget has no text of its own to
        // insert them into, so they end here.
        std::u16string passOn;
        Guarded(control_, [&] { w->ProcessKeyPress(e, passOn); });
    }

    void keyReleaseEvent(QKeyEvent* e) override
    {
        e->accept();
        if (!Live() || focusProxy()) return;
        if (TWinControl* w = WinControl()) Guarded(control_, [&] { w->ProcessKeyRelease(e); });
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        // A popup menu takes the focus for a moment and gives it back. Ignoring both halves here
        // and in focusOutEvent leaves entered_ as it is, so opening a menu fires neither DoExit
        // nor DoEnter.
        if (e->reason() == Qt::PopupFocusReason) return;
        if (TWinControl* w = WinControl(); w && Live())
            Guarded(control_, [&] { w->ProcessFocusIn(FocusReasonOfQt(e->reason())); });
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        if (e->reason() == Qt::PopupFocusReason) return;
        if (TWinControl* w = WinControl(); w && Live())
            Guarded(control_, [&] { w->ProcessFocusOut(FocusReasonOfQt(e->reason())); });
    }

    void resizeEvent(QResizeEvent*) override
    {
        if (!Live()) return;
        // Resized, the control shows another part or another layout.
        ForgetPaintErrors(control_);
        // Sizes the control set itself were handled by SetBounds; this is a
        // size the window system gave the widget.
        const TFrameExtents fe = control_->FrameExtents();
        // Qt reports the client size of a window, while width_ and height_ include the frame. A
        // widget 400 wide with extents of 8 on the left and right compares as 416. If SetBounds
        // stored 416 before resizing the widget, the sums agree and Resize does not run twice.
        const int w = width() + fe.Left + fe.Right;
        const int h = height() + fe.Top + fe.Bottom;
        if (w == control_->width_ && h == control_->height_) return;
        control_->width_ = w;
        control_->height_ = h;
        Guarded(control_, [&] {
            control_->Resize();
            if (isWindow()) control_->WindowBoundsChanged();
        });
    }

    void moveEvent(QMoveEvent*) override
    {
        if (!Live()) return;
        if (!isWindow()) return;
        const QPoint p = pos();
        // SetBounds stores the position before it moves the widget, so a move of its own finds
        // equal values and ends here. What goes on is a window moved from outside, for instance
        // dragged by its title bar.
        if (p.x() == control_->left_ && p.y() == control_->top_) return;
        control_->left_ = p.x();
        control_->top_ = p.y();
        Guarded(control_, [&] { control_->WindowBoundsChanged(); });
    }

    void closeEvent(QCloseEvent* e) override
    {
        // Refused first, since Qt would otherwise close the window itself. Whether it closes is
        // left to WindowCloseRequested.
        e->ignore();
        if (!Live()) return;
        Guarded(control_, [&] { control_->WindowCloseRequested(); });
    }

private:
    void RouteMouse(QMouseEvent* e)
    {
        if (!Live()) return;
        const QPoint p = e->position().toPoint();
        Guarded(control_, [&] { control_->RouteMouseEvent(e, {p.x(), p.y()}); });
    }

    TControl* control_;
};

// Translates a Qt key to a virtual key code, or 0 when there is none; the callers then skip
// KeyDown and KeyUp. Qt gives keypad keys the same codes as the main keys plus a modifier, so the
// keypad is looked at first: Key_5 becomes VK_NUMPAD0 + 5 with the modifier and '5' without it.
// Keypad keys not named there, such as Enter or the arrows, fall through to the general table.
std::uint16_t VirtualKeyOf(int k, bool keypad)
{
    if (keypad) {
        if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + (k - Qt::Key_0));
        switch (k) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::uint16_t>('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<std::uint16_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    // Qt names the symbol typed and not the key pressed, so both symbols that share a key on a US
    // keyboard lead to one code: a semicolon and a colon both give 0xBA.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 0xDE;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner)
{
    if (!TApplication::HasGui())
        throw EInvalidOperation("Controls need the user interface, which is not initialized");
    // The widget stays hidden until the control has a parent; see UpdateShowing. It exists for the
    // whole life of the control, so the other methods use widget_ without a test.
    widget_ = std::make_unique<TControlWidget>(this);
    widget_->hide();
    controlStyle_ = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    // A change to the font made by the program turns it into the control's own font. The copy
    // ParentFontChanged makes sets assigningFont_ meanwhile, so that it leaves parentFont_ on and
    // the control keeps following its parent.
    font_.OnChange = [this] {
        if (!assigningFont_) parentFont_ = false;
        FontChanged();
    };
    // Set on every control's widget, so Qt never hands a direction down on
    // its own: ParentBiDiMode does that. Widgets a control hosts inherit it.
    widget_->setLayoutDirection(Qt::LeftToRight);
}

// The tables keyed by the control's address are emptied first, so that a control made later at the
// same address inherits no errors, hooks or docking state. The font's callback captures this and
// is cut before members go, and the canvas lets go of its device before the widget is deleted.
TControl::~TControl()
{
    DropPaintErrors(this);
    ForgetControlHooks(this);
    ForgetDockedControl(this);
    if (parent_) parent_->RemoveControl(this);
    font_.OnChange = nullptr;
    canvas_.Detach();
    widget_.reset();
}

QWidget* TControl::Widget() const
{
    return widget_.get();
}

// Matches the control's own widget only. For a widget somewhere inside a control, use FindControl.
TControl* TControl::FromWidget(const QWidget* widget)
{
    const auto* w = dynamic_cast<const TControlWidget*>(widget);
    return w ? w->Control() : nullptr;
}

// Climbs from any widget, such as an editor hosted inside a control, to the nearest one that
// belongs to a control. Null input and a chain without a control both give nullptr.
TControl* FindControl(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* cw = dynamic_cast<const TControlWidget*>(w)) return cw->Control();
    return nullptr;
}

// The first single ampersand decides; a doubled one stands for a literal ampersand and is skipped.
// In "Save && &Close" the pair at index 5 is passed over and the one at 8 marks the C, so 'c' and
// 'C' both match. An ampersand at the very end marks nothing.
bool IsAccel(char16_t ch, const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return QChar(text[i + 1]).toUpper() == QChar(ch).toUpper();
    }
    return false;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sized = width != width_ || height != height_;
    if (!sized && left == left_ && top == top_) return;
    // Stored before ApplyGeometry, because the resize and move events Qt sends from there compare
    // the widget with these fields to tell the control's own change from one made outside.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Bounds computed by ApplyAnchors must not become the origin they are measured from, or
    // rounding would add up. A control anchored to neither side in a parent that grows twice by 1
    // pixel moves 2 / 2 = 1 from a fixed origin, but 1 / 2 = 0 each time from a moving one.
    if (!anchoring_) RecordAnchorOrigin();
    ApplyGeometry();
    if (sized) Resize();
    // An aligned control that changes its size shifts its siblings. When the call comes from the
    // parent's own AlignControls, aligning_ makes this Realign return at once.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
}

void TControl::SetAnchors(TAnchors value)
{
    if (value == anchors_) return;
    anchors_ = value;
    RecordAnchorOrigin();
}

// Remembers where the control stood and how large its parent's client area was at that time;
// ApplyAnchors works from this pair. Without a parent the size is 0 by 0, which ApplyAnchors takes
// as not yet measured.
void TControl::RecordAnchorOrigin()
{
    anchorBounds_ = BoundsRect();
    anchorParentSize_ = parent_ ? TSize{parent_->ClientWidth(), parent_->ClientHeight()} : TSize{};
}

// Places the control from its recorded origin rather than from its present bounds, so a parent
// that shrinks and grows back brings the control back to where it was, even if its width had been
// clamped to 0 in between.
void TControl::ApplyAnchors()
{
    if (!parent_ || align_ != TAlign::alNone) return;
    const TSize now{parent_->ClientWidth(), parent_->ClientHeight()};
    // While the control is being built, and before the parent had a size,
    // the bounds set are the ones the anchors measure from.
    if (IsLoading() || parent_->scaling_ || anchorParentSize_ == TSize{}) {
        RecordAnchorOrigin();
        return;
    }
    // Works on one axis. Let the parent grow from 400 to 460, a delta of 60, around a control at
    // 100 with width 80. Anchored on both sides it becomes 140 wide; on the far side alone it
    // moves to 160; on neither it moves by half, to 130; on the near side alone it stays as it is.
    auto follow = [](bool nearSide, bool farSide, int pos, int extent, int delta, int& outPos, int& outExtent) {
        outPos = pos;
        outExtent = extent;
        if (nearSide && farSide)
            outExtent = extent + delta;
        else if (farSide)
            outPos = pos + delta;
        else if (!nearSide)
            outPos = pos + delta / 2;
    };
    int l, t, w, h;
    follow(anchors_.contains(TAnchorKind::akLeft), anchors_.contains(TAnchorKind::akRight), anchorBounds_.Left,
           anchorBounds_.Width(), now.cx - anchorParentSize_.cx, l, w);
    follow(anchors_.contains(TAnchorKind::akTop), anchors_.contains(TAnchorKind::akBottom), anchorBounds_.Top,
           anchorBounds_.Height(), now.cy - anchorParentSize_.cy, t, h);
    anchoring_ = true;
    // Clears the flag even if a resize handler throws out of SetBounds; left set, it would stop
    // later calls of SetBounds from recording a new origin.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{anchoring_};
    SetBounds(l, t, w, h);
}

// The bounds of a top-level control include its window frame, but Qt's resize takes the client
// size while move places the frame's corner. Outer bounds of 416 by 338 with extents of 8 left,
// right and bottom and 30 on top therefore resize the widget to 400 by 300. A child's bounds go to
// its widget unchanged.
void TControl::ApplyGeometry()
{
    const TFrameExtents fe = FrameExtents();
    const int cw = std::max(width_ - fe.Left - fe.Right, 0);
    const int ch = std::max(height_ - fe.Top - fe.Bottom, 0);
    if (IsTopLevel()) {
        widget_->move(left_, top_);
        widget_->resize(cw, ch);
    } else {
        widget_->setGeometry(left_, top_, width_, height_);
    }
}

TRect TControl::GetClientRect() const
{
    const TFrameExtents fe = FrameExtents();
    return Rect(0, 0, std::max(width_ - fe.Left - fe.Right, 0), std::max(height_ - fe.Top - fe.Bottom, 0));
}

void TControl::SetClientWidth(int value)
{
    // The difference between the outer and the client width is the frame: 416 - 400 + 500 = 516
    // gives a client area of 500.
    SetBounds(left_, top_, width_ - ClientRect().Right + value, height_);
}

void TControl::SetClientHeight(int value)
{
    SetBounds(left_, top_, width_, height_ - ClientRect().Bottom + value);
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const QPoint g = widget_->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const QPoint l = widget_->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == parent_) return;
    // Walks up from the new parent and throws before anything is changed. A loop in the parent
    // chain would make TopLevel and CanFocus run for ever.
    for (TWinControl* p = parent; p; p = p->parent_)
        if (p == this) throw EInvalidOperation("A control cannot have itself or a control it contains as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
    // A top-level control keeps its separate window even when it has a parent control.
    if (!IsTopLevel()) widget_->setParent(parent ? parent->widget_.get() : nullptr);
    RecordAnchorOrigin();
    ApplyGeometry();
    if (parent) {
        // These take over what the control still follows its parent in; an attribute set on the
        // control itself stays. They come before the scaling, so a followed font, which arrives in
        // the parent's scale, is not scaled again by ChangeScale.
        ParentColorChanged();
        ParentFontChanged();
        ParentBiDiModeChanged();
        // Pixels meant for another density than the parent's (a control
        // made in pixels of 96 per inch on a scaled form) are scaled to it.
        if (parent->currentPPI_ != currentPPI_) ChangeScale(parent->currentPPI_, currentPPI_);
    }
    // Qt hides a widget that is given a new parent, so it has to be shown again, and this is done
    // once its place, font and scale are right.
    UpdateShowing();
    if (parent && align_ != TAlign::alNone) parent->Realign();
}

// The field is set before Realign, since AlignControls counts visible controls only: hiding an
// aligned bar gives its strip back to its siblings, and showing it takes the strip again.
void TControl::SetVisible(bool value)
{
    if (value == visible_) return;
    visible_ = value;
    UpdateShowing();
    VisibleChanged();
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
    DockedControlChanged(this, TDockNotifyKind::dnVisibleChanged);
}

// A control without a parent stays hidden whatever visible_ says, because Qt would show a widget
// without a parent as a window of its own. Top-level controls are not shown or hidden from here.
void TControl::UpdateShowing()
{
    if (!IsTopLevel()) widget_->setVisible(visible_ && parent_ != nullptr);
}

// What is really on the screen as far as Qt knows, and not the Visible property: false as well
// when a control further up is hidden.
bool TControl::Showing() const
{
    return widget_->isVisible();
}

void TControl::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    widget_->setEnabled(value);
    EnabledChanged();
}

void TControl::SetColor(TColor value)
{
    if (value == color_) return;
    color_ = value;
    parentColor_ = false;
    ColorChanged();
}

// Turning this off keeps the color the control has at that moment; turning it on takes the
// parent's color at once.
void TControl::SetParentColor(bool value)
{
    if (value == parentColor_) return;
    parentColor_ = value;
    if (value) ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!parentColor_ || !parent_ || parent_->Color() == color_) return;
    color_ = parent_->Color();
    ColorChanged();
}

void TControl::SetParentFont(bool value)
{
    if (value == parentFont_) return;
    parentFont_ = value;
    if (value) ParentFontChanged();
}

// Also called by the parent whenever its own font changes, so a font travels down the tree until
// it meets controls with parentFont_ off.
void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_) return;
    assigningFont_ = true;
    font_.Assign(parent_->font_);
    assigningFont_ = false;
}

void TControl::SetBiDiMode(TBiDiMode value)
{
    // Cleared before the comparison, so setting the mode the control already has from its parent
    // still fixes it against later changes of the parent.
    parentBiDiMode_ = false;
    if (value == bidiMode_) return;
    bidiMode_ = value;
    BiDiModeChanged();
}

void TControl::SetParentBiDiMode(bool value)
{
    if (value == parentBiDiMode_) return;
    parentBiDiMode_ = value;
    if (value) ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged()
{
    if (!parentBiDiMode_ || !parent_ || parent_->bidiMode_ == bidiMode_) return;
    bidiMode_ = parent_->bidiMode_;
    BiDiModeChanged();
}

void TControl::BiDiModeChanged()
{
    widget_->setLayoutDirection(UseRightToLeftReading() ? Qt::RightToLeft : Qt::LeftToRight);
    Invalidate();
}

// Converts a length meant for 96 pixels per inch to the control's density: 10 at 144 per inch
// gives 15.
int TControl::ScaleValue(int n) const
{
    return MulDiv(n, currentPPI_, 96);
}

// Scales the control by M / D; equal or non-positive factors are ignored. currentPPI_ is updated
// last, so resize handlers called from SetBounds still see the old density.
void TControl::ChangeScale(int M, int D)
{
    if (M == D || M <= 0 || D <= 0) return;
    if (IsTopLevel()) {
        // A window keeps its place; its client area grows.
        SetClientWidth(MulDiv(ClientWidth(), M, D));
        SetClientHeight(MulDiv(ClientHeight(), M, D));
    } else {
        // The edges are scaled and the size is taken between them, so that controls which touched
        // still touch. At 4 / 3, a control at 2 with width 2 goes to 3 and its right edge from 4
        // to 5, where a neighbour at 4 also lands. Scaling the width by itself would round 2.67 to
        // 3 and overlap that neighbour by a pixel.
        const int x = MulDiv(left_, M, D);
        const int y = MulDiv(top_, M, D);
        const int w = controlStyle_.contains(TControlStyleItem::csFixedWidth) ? width_ : MulDiv(left_ + width_, M, D) - x;
        const int h =
            controlStyle_.contains(TControlStyleItem::csFixedHeight) ? height_ : MulDiv(top_ + height_, M, D) - y;
        SetBounds(x, y, w, h);
    }
    // A font of its own; a parent's font arrives scaled from the parent.
    if (!parentFont_ || !parent_) font_.SetHeight(MulDiv(font_.Height(), M, D));
    currentPPI_ = MulDiv(currentPPI_, M, D);
}

void TControl::SetText(const std::string& value)
{
    if (value == text_) return;
    text_ = value;
    TextChanged();
    DockedControlChanged(this, TDockNotifyKind::dnTextChanged);
}

// Has no early return for an equal text, because SetShowHint calls it with the present hint to set
// or clear the tool tip again. The text is kept even while hints are off.
void TControl::SetHint(const std::string& value)
{
    hint_ = value;
    if (!value.empty()) WatchControlHints();
    widget_->setToolTip(showHint_ ? QString::fromStdString(DisplayText(hint_)) : QString());
}

void TControl::SetShowHint(bool value)
{
    showHint_ = value;
    SetHint(hint_);
}

void TControl::SetAlign(TAlign value)
{
    if (value == align_) return;
    align_ = value;
    if (parent_) parent_->Realign();
}

void TControl::SetCursor(TCursor value)
{
    cursor_ = value;
    if (value == crDefault)
        widget_->unsetCursor();
    else
        widget_->setCursor(ShapeOf(value));
    CursorChanged();
}

void TControl::CursorChanged() {}

void TControl::Invalidate()
{
    widget_->update();
}

// Paints before it returns, while Invalidate leaves the paint to the event loop, where several
// requests merge into one. A widget that is not visible is left alone.
void TControl::Repaint()
{
    if (widget_->isVisible()) widget_->repaint();
}

void TControl::Update()
{
    Repaint();
}

// The end of controls_ is the front and its beginning the back, the same order Qt keeps for the
// widgets. AlignControls also falls back on this order for controls at equal positions. The Tab
// sequence lives in tabList_ and does not change.
void TControl::BringToFront()
{
    widget_->raise();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
}

void TControl::SendToBack()
{
    widget_->lower();
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(list.begin(), this);
    }
}

// Prepares the canvas, clears the background and lets the control paint. Pen, brush and font start
// afresh each time, so settings left by one paint do not show up in the next.
void TControl::HandlePaint()
{
    canvas_.Attach(widget_.get());
    // Detaches even when Paint throws. PaintControlBackground reads an attached canvas as a paint
    // in progress, and would refuse to paint for the children if it stayed attached.
    struct Detach {
        TCanvas& c;
        ~Detach() { c.Detach(); }
    } detach{canvas_};
    canvas_.Pen() = TPen{};
    canvas_.Brush() = TBrush{color_, TBrushStyle::bsSolid};
    canvas_.Font().Assign(font_);
    EraseBackground(canvas_);
    Paint();
}

void TControl::EraseBackground(TCanvas& canvas)
{
    // An opaque control covers its whole area in Paint, so filling it first would be wasted work.
    if (controlStyle_.contains(TControlStyleItem::csOpaque)) return;
    canvas.Brush().Color = color_;
    canvas.Brush().Style = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, widget_->width(), widget_->height()));
}

void TControl::Paint() {}

void TControl::Click()
{
    FireEvent(OnClick, this);
}

void TControl::DblClick()
{
    FireEvent(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    FireEvent(OnMouseMove, this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    FireEvent(OnMouseUp, this, button, shift, x, y);
}

void TControl::MouseEnter()
{
    FireEvent(OnMouseEnter, this);
}

void TControl::MouseLeave()
{
    FireEvent(OnMouseLeave, this);
}

bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    FireEvent(OnMouseWheel, this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TControl::RouteMouseEvent(QMouseEvent* e, TPoint pos)
{
    TMouseButton button = TMouseButton::mbLeft;
    TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
    const int x = pos.X;
    const int y = pos.Y;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        if (!ButtonOf(e->button(), button)) return;
        // Set before MouseDown, so a handler that calls CancelMode can withdraw the click that
        // would follow on release.
        if (button == TMouseButton::mbLeft && controlStyle_.contains(TControlStyleItem::csClickEvents)) clicked_ = true;
        MouseDown(button, shift, x, y);
        break;
    case QEvent::MouseButtonDblClick:
        if (!ButtonOf(e->button(), button)) return;
        // Qt sends press, release, double click, release. Click came with the first release;
        // clicked_ is not set again here, so the second release brings MouseUp without another
        // Click.
        shift.insert(TShiftStateItem::ssDouble);
        if (button == TMouseButton::mbLeft && controlStyle_.contains(TControlStyleItem::csDoubleClicks)) DblClick();
        MouseDown(button, shift, x, y);
        break;
    case QEvent::MouseButtonRelease:
        if (!ButtonOf(e->button(), button)) return;
        if (button == TMouseButton::mbLeft && clicked_) {
            // Cleared before Click runs, since the handler may show a dialog or free the control.
            // A release outside the client area drops the click but still gives a MouseUp.
            clicked_ = false;
            if (ClientRect().Contains(pos)) {
                const TComponentWatch self(this);
                Click();
                if (!self.Alive()) return;
            }
        }
        MouseUp(button, shift, x, y);
        break;
    case QEvent::MouseMove: MouseMove(shift, x, y); break;
    default: break;
    }
}

// The handler gets the position in screen coordinates, unlike the other mouse events, which use
// the control's own. Qt counts the delta in eighths of a degree, so one notch of a common wheel
// gives 120 or -120.
bool TControl::RouteWheelEvent(QWheelEvent* e)
{
    const TShiftState shift = ShiftOf(e->modifiers(), e->buttons());
    const QPoint g = e->globalPosition().toPoint();
    return DoMouseWheel(shift, e->angleDelta().y(), {g.x(), g.y()});
}

// Gives up a mouse press in progress: the pending click, the capture, and the pressed look of a
// native button, whether that button is the control's widget or the one it hands its focus to.
void TControl::CancelMode()
{
    clicked_ = false;
    if (GetCaptureControl() == this) ReleaseCapture();
    QWidget* w = Widget();
    if (!w) return;
    for (QWidget* part : {w, w->focusProxy()}) {
        auto* button = qobject_cast<QAbstractButton*>(part);
        if (!button) continue;
        if (button->isDown()) button->setDown(false);
        // The button's own record of the press (which outlives its losing
        // the focus) goes with a release it is handed directly (no control
        // hears of it): a later move over it no longer presses it again, and
        // the real release clicks nothing. A button not pressed ignores it.
        const QPointF at = button->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, at, QCursor::pos(), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Called through QObject, where event is public; in the button class it is protected. A
        // direct call also passes by the event filters that a sent event would go through.
        static_cast<QObject*>(button)->event(&release);
    }
}

void TControl::KeyDown(std::uint16_t&, TShiftState) {}
void TControl::KeyPress(char16_t&) {}
void TControl::KeyUp(std::uint16_t&, TShiftState) {}
void TControl::DoEnter(TFocusReason, TWinControl*) {}
void TControl::DoExit(TFocusReason, TWinControl*) {}
void TControl::FocusChanged(TWinControl*) {}
bool TControl::DialogKey(std::uint16_t, TShiftState) { return false; }

bool TControl::DialogChar(char16_t, TShiftState)
{
    return false;
}

void TControl::Resize()
{
    FireEvent(OnResize, this);
}

void TControl::EnabledChanged()
{
    Invalidate();
}

void TControl::VisibleChanged() {}

void TControl::ColorChanged()
{
    Invalidate();
}

void TControl::FontChanged()
{
    Invalidate();
}

void TControl::TextChanged()
{
    Invalidate();
}

void TControl::WindowActivated(bool) {}

void TControl::WindowCloseRequested() {}

void TControl::WindowStateChanged() {}

void TControl::WindowBoundsChanged() {}

void TControl::PublishProperties(TPropList& list) const
{
    TComponent::PublishProperties(list);
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(OrdProperty<TControl, int>("Left", TTypeKind::tkInteger, &TControl::Left, &TControl::SetLeft));
    list.push_back(OrdProperty<TControl, int>("Top", TTypeKind::tkInteger, &TControl::Top, &TControl::SetTop));
    list.push_back(OrdProperty<TControl, int>("Width", TTypeKind::tkInteger, &TControl::Width, &TControl::SetWidth));
    list.push_back(
        OrdProperty<TControl, int>("Height", TTypeKind::tkInteger, &TControl::Height, &TControl::SetHeight));
    list.push_back(OrdProperty<TControl, TAlign>(
        "Align", TTypeKind::tkEnumeration, &TControl::Align, &TControl::SetAlign,
        {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"}));
    list.push_back(OrdProperty<TControl, bool>("Visible", TTypeKind::tkEnumeration, &TControl::Visible,
                                               &TControl::SetVisible, booleans));
    list.push_back(OrdProperty<TControl, bool>("Enabled", TTypeKind::tkEnumeration, &TControl::Enabled,
                                               &TControl::SetEnabled, booleans));
    list.push_back(
        OrdProperty<TControl, TColor>("Color", TTypeKind::tkInteger, &TControl::Color, &TControl::SetColor));
    list.push_back(OrdProperty<TControl, bool>("ParentColor", TTypeKind::tkEnumeration, &TControl::ParentColor,
                                               &TControl::SetParentColor, booleans));
    list.push_back(ObjectProperty<TControl, TFont>("Font", &TControl::Font));
    list.push_back(OrdProperty<TControl, bool>("ParentFont", TTypeKind::tkEnumeration, &TControl::ParentFont,
                                               &TControl::SetParentFont, booleans));
    list.push_back(OrdProperty<TControl, TBiDiMode>(
        "BiDiMode", TTypeKind::tkEnumeration, &TControl::BiDiMode, &TControl::SetBiDiMode,
        {"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"}));
    list.push_back(OrdProperty<TControl, bool>("ParentBiDiMode", TTypeKind::tkEnumeration, &TControl::ParentBiDiMode,
                                               &TControl::SetParentBiDiMode, booleans));
    list.push_back(StrProperty<TControl>("Hint", &TControl::Hint, &TControl::SetHint));
    list.push_back(OrdProperty<TControl, bool>("ShowHint", TTypeKind::tkEnumeration, &TControl::ShowHint,
                                               &TControl::SetShowHint, booleans));
    list.push_back(OrdProperty<TControl, TAnchors>("Anchors", TTypeKind::tkSet, &TControl::Anchors,
                                                   &TControl::SetAnchors,
                                                   {"akLeft", "akTop", "akRight", "akBottom"}));
}

// ---------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TWinControl::TWinControl(TComponent* owner) : TControl(owner)
{
    Widget()->setFocusPolicy(Qt::ClickFocus);
}

// Frees the children while this control's widget still exists: their widgets are Qt children of
// it, and Qt would otherwise delete them although the children own them. A child is taken off the
// list and loses its parent_ before it is freed, so its destructor does not call back into
// RemoveControl. The list is read anew on each turn because freeing one child may remove others.
TWinControl::~TWinControl()
{
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        controls_.pop_back();
        c->parent_ = nullptr;
        TComponent::Free(c);
    }
}

// Changes the lists and parent_ only; SetParent moves the widget. The new control becomes the
// front one and, if windowed, the last in Tab order. Graphic controls are left out of tabList_, as
// they cannot take the focus.
void TWinControl::InsertControl(TControl* control)
{
    controls_.push_back(control);
    control->parent_ = this;
    if (auto* w = dynamic_cast<TWinControl*>(control)) tabList_.push_back(w);
}

void TWinControl::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Compares addresses without casting control to TWinControl. The call may come from TControl's
    // destructor, where that part of the object is already gone and a dynamic_cast would fail.
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    control->parent_ = nullptr;
}

int TWinControl::TabOrder() const
{
    if (!Parent()) return -1;
    const auto& list = Parent()->tabList_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The position counts after the control has been taken out. With a, b, c in the list, setting c to
// 0 gives c, a, b. A negative or too large value puts the control last.
void TWinControl::SetTabOrder(int value)
{
    if (!Parent()) return;
    auto& list = Parent()->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (value < 0 || value >= static_cast<int>(list.size()))
        list.push_back(this);
    else
        list.insert(list.begin() + value, this);
}

// Depth first: a container comes before what it contains, and its contents before its next
// sibling. This is the order in which Tab and accelerators go through the window.
void TWinControl::AddTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* c : tabList_) {
        list.push_back(c);
        c->AddTabOrderList(list);
    }
}

std::vector<TWinControl*> TWinControl::TabOrderList() const
{
    std::vector<TWinControl*> list;
    AddTabOrderList(list);
    return list;
}

// Goes round the Tab sequence once from current and returns the first control that passes the
// tests, or nullptr when it comes back to current. checkParent limits the search to direct
// children.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const
{
    const std::vector<TWinControl*> list = TabOrderList();
    const int n = static_cast<int>(list.size());
    if (n == 0) return nullptr;
    const auto it = std::find(list.begin(), list.end(), current);
    // A current control that is not in the list, nullptr included, starts just outside it, so the
    // first step lands on the first entry going forward or the last going backward. Among three
    // controls, stepping back from index 1 visits 0 and then (0 - 1 + 3) % 3 = 2.
    int i = it == list.end() ? (goForward ? -1 : n) : static_cast<int>(it - list.begin());
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i - 1 + n) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c == current) break;
        if (checkParent && c->Parent() != this) continue;
        if (checkTabStop && !c->TabStop()) continue;
        if (c->CanFocus()) return c;
    }
    return nullptr;
}

bool TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    // With the tab-stop test the whole tree is searched; without it the search stays among the
    // direct children, so the movement does not leave the group.
    TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
    return next && next->SetFocus(goForward ? TFocusReason::frTab : TFocusReason::frBacktab);
}

QWidget* TWinControl::Handle()
{
    HandleNeeded();
    return Widget();
}

// Creates the window part on first need: when the widget is shown, focused or asked for by Handle.
// The flag is set before CreateWnd so that code in there may call Handle without starting over,
// and a control being destroyed creates nothing.
void TWinControl::HandleNeeded()
{
    if (handleAllocated_ || IsDestroying()) return;
    handleAllocated_ = true;
    CreateWnd();
}

// A control that is not visible is only taken down here; its next show event or Handle call builds
// it again. Nothing happens if it was not built yet.
void TWinControl::RecreateWnd()
{
    if (!handleAllocated_) return;
    DestroyWnd();
    handleAllocated_ = false;
    if (Widget()->isVisible()) HandleNeeded();
}

void TWinControl::CreateWnd() {}

void TWinControl::DestroyWnd() {}

TDialogCodes TWinControl::DialogCodes() const
{
    return {};
}

// Tells whether the control wants a key for itself instead of leaving it to the window. Tab and
// the arrows need their own dialog codes, Return accepts dcWantReturns or dcWantAllKeys, and
// Escape needs dcWantAllKeys. Keys that are not dialog keys belong to the control.
bool TWinControl::ClaimsKey(std::uint16_t key) const
{
    const TDialogCodes codes = DialogCodes();
    switch (key) {
    case VK_TAB: return codes.contains(TDialogCode::dcWantTab);
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: return codes.contains(TDialogCode::dcWantArrows);
    case VK_RETURN:
        return codes.contains(TDialogCode::dcWantReturns) || codes.contains(TDialogCode::dcWantAllKeys);
    case VK_ESCAPE: return codes.contains(TDialogCode::dcWantAllKeys);
    default: return true;
    }
}

// Climbs to the root of the parent chain. The result is nullptr if that root is not a window, as
// for controls not yet placed on one, so callers test it.
TWinControl* TWinControl::TopLevel()
{
    TWinControl* top = this;
    while (top->Parent()) top = top->Parent();
    return top->IsTopLevel() ? top : nullptr;
}

bool TWinControl::ProcessDialogKey(std::uint16_t, TShiftState, TWinControl*)
{
    return false;
}

bool TWinControl::ProcessDialogChar(char16_t ch, TShiftState shift)
{
    // Every control inside, windowed ones in Tab sequence each followed by
    // the graphic controls on it.
    std::vector<TControl*> list;
    auto addGraphic = [&list](const TWinControl* parent) {
        for (TControl* c : parent->controls_)
            if (!dynamic_cast<TWinControl*>(c)) list.push_back(c);
    };
    // The list is collected before any handler runs. The first control to accept the character
    // ends the search, so of two captions with the same accelerator the earlier in this order
    // wins.
    addGraphic(this);
    for (TWinControl* w : TabOrderList()) {
        list.push_back(w);
        addGraphic(w);
    }
    const TComponentWatch self(this);
    for (TControl* c : list) {
        if (!self.Alive()) return true;
        if (c->Visible() && c->Enabled() && c->DialogChar(ch, shift)) return true;
    }
    return false;
}

// Takes one key through the window's dialog handling, KeyDown, accelerators and KeyPress. True
// means the key is used up; false lets a hosted widget handle it, with passOn holding the
// characters that remain. A plain 'a' in a control that wants characters ends with "a" in passOn
// and false. A text whose characters were all swallowed gives true, and an arrow key, which has no
// text, gives false so that the widget can still move its caret.
bool TWinControl::ProcessKeyPress(QKeyEvent* e, std::u16string& passOn)
{
    passOn.clear();
    std::uint16_t key = VirtualKeyOf(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
    const TShiftState shift = ShiftOf(e->modifiers());
    const TComponentWatch self(this);
    if (key != 0 && IsDialogKey(key) && !ClaimsKey(key)) {
        if (TWinControl* top = TopLevel(); top && top->ProcessDialogKey(key, shift, this)) return true;
        if (!self.Alive()) return true;
    }
    if (key != 0) {
        KeyDown(key, shift);
        // A handler swallows the key by setting it to 0; its characters are then not offered to
        // KeyPress either.
        if (!self.Alive() || key == 0) return true;
    }
    // Ctrl with Alt is how Windows reports AltGr, which types ordinary characters on many
    // keyboards, so it does not count as Alt here.
    const bool alt = shift.contains(TShiftStateItem::ssAlt) && !shift.contains(TShiftStateItem::ssCtrl);
    const bool wantsChars = DialogCodes().contains(TDialogCode::dcWantChars);
    for (const QChar qc : e->text()) {
        char16_t ch = qc.unicode();
        // Characters below 0x20 come from keys such as Backspace and Return and cannot be
        // accelerators. A control that wants characters gives them up to accelerators only while
        // Alt is down.
        if ((alt || !wantsChars) && ch >= 0x20) {
            TWinControl* top = TopLevel();
            if (top && top->ProcessDialogChar(ch, shift)) return true;
            if (!self.Alive()) return true;
        }
        if (alt) continue;
        KeyPress(ch);
        if (!self.Alive()) return true;
        // KeyPress gets the character by reference: the handler may have replaced it, or set it to
        // 0 to swallow it.
        if (ch != 0) passOn.push_back(ch);
    }
    return passOn.empty() && !e->text().isEmpty();
}

void TWinControl::ProcessKeyRelease(QKeyEvent* e)
{
    // While a key is held down Qt sends repeated releases as well; they are skipped so that KeyUp
    // comes once, when the key is really let go.
    if (e->isAutoRepeat()) return;
    std::uint16_t key = VirtualKeyOf(e->key(), e->modifiers().testFlag(Qt::KeypadModifier));
    if (key == 0) return;
    KeyUp(key, ShiftOf(e->modifiers()));
}

void TWinControl::NoteFocusedInWindow()
{
    if (auto* form = dynamic_cast<TCustomForm*>(TopLevel())) form->NoteActiveControl(this);
}

// Turns a Qt focus event into DoEnter. It first settles what the control left behind still owes,
// then marks this control as entered, runs hooks and handler, and tells the form. Any handler on
// the way may free this control, hence the repeated questions to self.
void TWinControl::ProcessFocusIn(TFocusReason reason)
{
    if (focusQuiet_) return;
    // Its own exit handler gave the focus back: it never left.
    if (exiting_) {
        entered_ = true;
        NoteFocusedInWindow();
        return;
    }
    TWinControl* other = dynamic_cast<TWinControl*>(FindControl(LastLeft().data()));
    LastLeft() = nullptr;
    // After the window was deactivated and activated again, the widget that last lost the focus is
    // this control's own, and a control does not come from itself.
    if (other == this) other = nullptr;
    const TComponentWatch self(this);
    TWinControl* top = TopLevel();
    // A control of the same window that still counts as focused (the window
    // lost activation while it had the focus) exits first.
    if (top) {
        std::vector<TWinControl*> list = top->TabOrderList();
        // TabOrderList leaves out the control it starts from, but the top-level control can hold
        // the focus too.
        list.push_back(top);
        for (TWinControl* w : list) {
            if (w == this || !w->entered_) continue;
            const TComponentWatch stale(w);
            if (!other) other = w;
            // The state changes before the handler is called and whether or not a hook swallows
            // the exit, so enter and exit stay paired. exiting_ lets a focus change made by the
            // handler be recognised as a return to w.
            w->entered_ = false;
            w->exiting_ = true;
            if (!CallControlHooks(w, {TControlHookKind::hkExit, reason, this})) w->DoExit(reason, this);
            if (stale.Alive()) w->exiting_ = false;
            if (!self.Alive()) return;
            break;
        }
    }
    if (entered_) return;  // the window was activated again
    entered_ = true;
    NoteFocusedInWindow();
    if (!CallControlHooks(this, {TControlHookKind::hkEnter, reason, other})) DoEnter(reason, other);
    if (!self.Alive()) return;
    // The window is looked up again, since DoEnter may have moved the control elsewhere.
    if (auto* form = dynamic_cast<TCustomForm*>(TopLevel())) form->BroadcastFocusChanged(this);
}

void TWinControl::ProcessFocusOut(TFocusReason reason)
{
    if (focusQuiet_) return;
    // Noted even when only the window loses activation, in which case the control stays entered
    // and its DoExit waits. If another control of the window gets the focus next, ProcessFocusIn
    // exits this one first.
    LastLeft() = Widget();
    // The window losing activation is no exit.
    if (reason == TFocusReason::frActivation || !entered_) return;
    auto* other = dynamic_cast<TWinControl*>(FindControl(QApplication::focusWidget()));
    entered_ = false;
    // If the exit handler refuses to let go, as a failed validation does by calling SetFocus, the
    // focus returns while this flag is set, and ProcessFocusIn marks the control entered again
    // without a DoEnter.
    exiting_ = true;
    const TComponentWatch self(this);
    if (!CallControlHooks(this, {TControlHookKind::hkExit, reason, other})) DoExit(reason, other);
    if (self.Alive()) exiting_ = false;
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

// Both policies let a click focus the control. What decides about Tab is tabStop_, which
// FindNextControl reads.
void TWinControl::SetTabStop(bool value)
{
    tabStop_ = value;
    Widget()->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

// One hidden or disabled control on the way up is enough to say no. Whether the window itself is
// showing is not asked of Qt.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

// Returns true only if the focus really ended up here; a handler run during the change may have
// sent it elsewhere.
bool TWinControl::SetFocus(TFocusReason reason)
{
    if (!CanFocus()) return false;
    const TComponentWatch self(this);
    HandleNeeded();
    QWidget* window = Widget()->window();
    // The enter and exit handlers run inside setFocus and may free this control or the whole
    // window; both are checked before either is used again.
    QPointer<QWidget> windowAlive = window;
    Widget()->setFocus(QtReasonOf(reason));
    if (!self.Alive() || !windowAlive) return false;
    // Asks the window and not the application: in an inactive window Qt merely remembers the focus
    // widget and sends no focus event until activation. For that case the form is told of its
    // active control here. FindControl also accepts a hosted widget that took the focus for this
    // control.
    const QWidget* focus = window->focusWidget();
    const bool arrived = focus && FindControl(focus) == this;
    if (arrived && !window->isActiveWindow()) NoteFocusedInWindow();
    return arrived;
}

bool TWinControl::Focused() const
{
    return Widget()->hasFocus();
}

TWinControl* TWinControl::FocusedControl()
{
    if (!TApplication::HasGui()) return nullptr;
    return dynamic_cast<TWinControl*>(FindControl(QApplication::focusWidget()));
}

void TWinControl::SetWindowRgn(const TRegion& region, bool redraw)
{
    // An empty region removes the mask and so shows the whole control, rather than hiding all of
    // it.
    if (region.IsEmpty())
        Widget()->clearMask();
    else
        Widget()->setMask(region.ToQRegion());
    if (redraw) Invalidate();
}

void TWinControl::Realign()
{
    // The SetBounds calls made while aligning ask the parent to realign again; without this test
    // they would recurse.
    if (aligning_) return;
    aligning_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{aligning_};
    TRect r = ClientRect();
    AlignControls(r);
}

// Hands out the client area in a fixed order and narrows r as it goes. In 400 by 300, a top bar of
// 30, a bottom bar of 20 and a left panel of 100 leave 300 by 250 at (100, 30) for alClient.
// Several alClient controls get the same rest and lie on top of each other.
void TWinControl::AlignControls(TRect& r)
{
    auto aligned = [this](TAlign a) {
        std::vector<TControl*> list;
        for (TControl* c : controls_)
            if (c->Visible() && c->Align() == a) list.push_back(c);
        // Controls on one edge are stacked by where they are now, the nearest to that edge first,
        // so moving a bar past another swaps them. Equal positions keep the order of controls_.
        std::stable_sort(list.begin(), list.end(), [a](const TControl* x, const TControl* y) {
            switch (a) {
            case TAlign::alTop: return x->Top() < y->Top();
            case TAlign::alBottom: return x->Top() + x->Height() > y->Top() + y->Height();
            case TAlign::alLeft: return x->Left() < y->Left();
            case TAlign::alRight: return x->Left() + x->Width() > y->Left() + y->Width();
            default: return false;
            }
        });
        return list;
    };
    for (TControl* c : aligned(TAlign::alTop)) {
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
    }
    for (TControl* c : aligned(TAlign::alBottom)) {
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
        r.Bottom -= c->Height();
    }
    for (TControl* c : aligned(TAlign::alLeft)) {
        c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
        r.Left += c->Width();
    }
    for (TControl* c : aligned(TAlign::alRight)) {
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
        r.Right -= c->Width();
    }
    for (TControl* c : aligned(TAlign::alClient)) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    // A copy, because resize handlers may add or remove children. Controls anchored left and top
    // are skipped, since a change of the parent's size does not move them.
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children)
        if (c->Align() == TAlign::alNone &&
            c->Anchors() != TAnchors{TAnchorKind::akLeft, TAnchorKind::akTop})
            c->ApplyAnchors();
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
    FireEvent(OnKeyDown, this, key, shift);
}

void TWinControl::KeyPress(char16_t& key)
{
    FireEvent(OnKeyPress, this, key);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift)
{
    FireEvent(OnKeyUp, this, key, shift);
}

void TWinControl::DoEnter(TFocusReason, TWinControl*)
{
    FireEvent(OnEnter, this);
}

void TWinControl::DoExit(TFocusReason, TWinControl*)
{
    FireEvent(OnExit, this);
}

void TWinControl::Resize()
{
    // The children are in their new places before OnResize fires, so the handler can rely on their
    // bounds.
    Realign();
    TControl::Resize();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    // Walks a copy, as a handler may change the child list. Children that follow their parent pass
    // the change on to their own children in turn.
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) c->ParentColorChanged();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) c->ParentFontChanged();
}

void TWinControl::BiDiModeChanged()
{
    TControl::BiDiModeChanged();
    const std::vector<TControl*> children = controls_;
    for (TControl* c : children) c->ParentBiDiModeChanged();
}

void TWinControl::PublishProperties(TPropList& list) const
{
    TControl::PublishProperties(list);
    list.push_back(OrdProperty<TWinControl, bool>("TabStop", TTypeKind::tkEnumeration, &TWinControl::TabStop,
                                                  &TWinControl::SetTabStop, {"False", "True"}));
    list.push_back(
        OrdProperty<TWinControl, int>("TabOrder", TTypeKind::tkInteger, &TWinControl::TabOrder, &TWinControl::SetTabOrder));
}

void TWinControl::ChangeScale(int M, int D)
{
    if (M == D || M <= 0 || D <= 0) return;
    {
        // The children first, then this control, whose font reaches the
        // children that take their parent's. Anchors do not move the
        // children while this control grows: they were scaled already.
        scaling_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{scaling_};
        const std::vector<TControl*> children = controls_;
        for (TControl* c : children) c->ChangeScale(M, D);
        TControl::ChangeScale(M, D);
        // The children were scaled while this control had its old size, so their origins still
        // hold that size. Take a client width going from 400 to 600 and a right-anchored child
        // already moved from 300 to 450: measured from the old 400, Realign would add the 200
        // again and put it at 650.
        for (TControl* c : controls_) c->RecordAnchorOrigin();
    }
    Realign();
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

// --- Painting a control's surroundings -------------------------------------

bool PaintControlBackground(TControl* control, TCanvas& canvas)
{
    TWinControl* parent = control ? control->Parent() : nullptr;
    // The parent's canvas is attached exactly while it paints: in its own
    // paint handler or for a request further up the chain.
    if (!parent || !canvas.Active() || parent->canvas_.Active()) return false;
    TCanvas& pc = parent->canvas_;
    canvas.SaveState();
    // Undoes both steps even if the parent's Paint throws. The parent's canvas borrows the painter
    // of this one, so it lets go before the saved state comes back.
    struct Restore {
        TCanvas& pc;
        TCanvas& canvas;
        ~Restore()
        {
            pc.Detach();
            canvas.RestoreState();
        }
    } restore{pc, canvas};
    // Shifts the origin so that the parent paints in its own coordinates: for a control at (40,
    // 10), the parent's point (40, 10) falls on the control's (0, 0). The clip then keeps the
    // painting inside the parent's client area.
    canvas.OffsetViewportOrg(-control->Left(), -control->Top());
    const TRect client = parent->ClientRect();
    canvas.IntersectClipRect(Rect(0, 0, client.Width(), client.Height()));
    pc.Attach(canvas.Painter());
    pc.Pen() = TPen{};
    pc.Brush() = TBrush{parent->color_, TBrushStyle::bsSolid};
    pc.Font().Assign(parent->font_);
    pc.SetCopyMode(cmSrcCopy);
    parent->EraseBackground(pc);
    parent->Paint();
    return true;
}

void InvalidateRect(TControl* control, const TRect* rect, bool)
{
    if (!control) return;
    if (rect)
        control->Widget()->update(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()));
    else
        control->Widget()->update();
}

namespace {

// The paint errors whose report waits in the event loop or shows its box;
// each one's number tells it from a later error of the same control and
// message (the control freed meanwhile, another made at its address). What
// the control shows changed while it waited: the error is not settled at
// the report's end, unless the report is already the one more that such a
// change allowed.
struct TPendingPaintError {
    // Used for comparison only, not followed. The entry is taken out when the control is
    // destroyed.
    const TControl* control;
    std::string message;
    std::uint64_t number;
    // Set by ForgetPaintErrors while the report is under way.
    bool changed = false;
    // Set by AddWaiting when the same error was in the once-more list; TReportEnd then settles it
    // despite a change.
    bool onceMore = false;
};

// The first station of an error. AddWaiting enters it here, and TReportEnd takes it out and files
// it as settled or as to be reported once more.
std::vector<TPendingPaintError>& PendingPaintErrors()
{
    static std::vector<TPendingPaintError> pending;
    return pending;
}

// The paint errors whose report has been handled, until their control's
// display changes.
struct TSettledPaintError {
    const TControl* control;
    std::string message;
};

std::vector<TSettledPaintError>& SettledPaintErrors()
{
    static std::vector<TSettledPaintError> settled;
    return settled;
}

// The paint errors left unsettled by a change during their box: reported
// once more, that report settles them whatever changes during it, so that
// a control whose display keeps changing does not box its error for ever.
// Forgotten with the control's next change outside a box.
std::vector<TSettledPaintError>& OnceMorePaintErrors()
{
    static std::vector<TSettledPaintError> onceMore;
    return onceMore;
}

void DropPaintErrors(const TControl* control) noexcept
{
    // With its entry gone, a report still under way for this control finds nothing under its
    // number and files nothing.
    std::erase_if(PendingPaintErrors(), [control](const TPendingPaintError& p) { return p.control == control; });
    ForgetPaintErrors(control);
}

}  // namespace

bool PaintErrorWaits(const TControl* control) noexcept
{
    const auto& pending = PendingPaintErrors();
    return std::any_of(pending.begin(), pending.end(),
                       [control](const TPendingPaintError& p) { return p.control == control; });
}

// Called when the control is shown or resized. Settled errors are dropped, so the next failing
// paint is reported again; errors still waiting are merely marked, because their report has yet to
// end.
void ForgetPaintErrors(const TControl* control) noexcept
{
    const auto its = [control](const TSettledPaintError& p) { return p.control == control; };
    std::erase_if(SettledPaintErrors(), its);
    for (TPendingPaintError& p : PendingPaintErrors())
        if (p.control == control) p.changed = true;
    // An error whose report waits is never among these: the change comes
    // outside their boxes.
    std::erase_if(OnceMorePaintErrors(), its);
}

namespace {

bool Waits(const TControl* control, const std::string& message)
{
    const auto& pending = PendingPaintErrors();
    return std::any_of(pending.begin(), pending.end(), [control, &message](const TPendingPaintError& p) {
        return p.control == control && p.message == message;
    });
}

// The error of control with message waits for its report from now on; its
// number.
std::uint64_t AddWaiting(const TControl* control, const std::string& message)
{
    static std::uint64_t lastNumber = 0;
    // Counting starts at 1, so the 0 the callers begin with matches no entry.
    const std::uint64_t number = ++lastNumber;
    auto& onceMore = OnceMorePaintErrors();
    const auto same = [control, &message](const TSettledPaintError& p) {
        return p.control == control && p.message == message;
    };
    const bool again = std::any_of(onceMore.begin(), onceMore.end(), same);
    // The permission for one more report is used up here and lives on as the onceMore flag of the
    // waiting entry.
    std::erase_if(onceMore, same);
    PendingPaintErrors().push_back({control, message, number, false, again});
    return number;
}

// Ends the report of error number however the report ends: the error no
// longer waits; it is settled while its control lives (and still had it
// waiting, with no change of what it shows meanwhile).
class TReportEnd {
public:
    TReportEnd(const TComponentWatch& watch, const TControl* control, const std::string& message,
               std::uint64_t number)
        : watch_(watch), control_(control), message_(message), number_(number)
    {
    }
    TReportEnd(const TReportEnd&) = delete;
    TReportEnd& operator=(const TReportEnd&) = delete;
    ~TReportEnd()
    {
        const auto ours = [this](const TPendingPaintError& p) { return p.number == number_; };
        auto& list = PendingPaintErrors();
        // Searched by number and not by control and message, which a newer error could share. No
        // match means the control was destroyed while its report ran.
        const auto it = std::find_if(list.begin(), list.end(), ours);
        const bool waited = it != list.end();
        // An error reported without a change meanwhile is settled. With a change it goes to the
        // once-more list, and its next report settles it even if the display changes again, so a
        // steadily changing control brings two boxes and not an endless row.
        const bool settles = waited && (!it->changed || it->onceMore);
        std::erase_if(list, ours);
        if (!waited || !watch_.Alive()) return;
        // A destructor must not let an exception out. If there is no memory for the entry, the
        // error is simply not remembered and may be reported again.
        try {
            auto& into = settles ? SettledPaintErrors() : OnceMorePaintErrors();
            const bool there = std::any_of(into.begin(), into.end(), [this](const TSettledPaintError& p) {
                return p.control == control_ && p.message == message_;
            });
            if (!there) into.push_back({control_, message_});
        } catch (...) {
        }
    }

private:
    // Held by reference, like the message: both must outlive this object. The callers see to it by
    // giving it an inner scope.
    const TComponentWatch& watch_;
    const TControl* control_;
    const std::string& message_;
    std::uint64_t number_;
};

// Painted again now that the box has gone, with the widgets it holds: a
// view's viewport is not painted again with its parent. That paint raising
// the error again leaves it as it is.
void PaintAgain(const TComponentWatch& watch, TControl* control)
{
    // Tested before control is touched, since the pointer may be stale once the report has run.
    if (!watch.Alive()) return;
    control->Invalidate();
    for (QWidget* w : control->Widget()->findChildren<QWidget*>()) w->update();
}

}  // namespace

// Queues the report instead of showing it from inside the paint. An error with the same control
// and message that is already waiting or settled is dropped, so repaints during the wait or after
// the box add no further reports.
void ReportPaintError(TControl* control, const std::string& message) noexcept
{
    std::uint64_t number = 0;
    try {
        if (Waits(control, message)) return;
        const auto& settled = SettledPaintErrors();
        if (std::any_of(settled.begin(), settled.end(), [control, &message](const TSettledPaintError& p) {
                return p.control == control && p.message == message;
            }))
            return;
        number = AddWaiting(control, message);
        // The watch cannot be copied, so the posted call shares it.
        auto watch = std::make_shared<TComponentWatch>(control);
        const bool posted = PostCall([watch, control, message, number] {
            {
                // Ends before PaintAgain: by then the error has been filed, and a repaint that
                // fails in the same way finds it settled and stays quiet.
                const TReportEnd end{*watch, control, message, number};
                // The report is the application's: a control's error box,
                // the one it waits for already.
                Application().HandleException(watch->Get() ? control : nullptr, message);
            }
            PaintAgain(*watch, control);
        });
        if (posted) return;
        // The call will not run, so its entry is taken back; left there, it would silence this
        // error for as long as the control lives.
        std::erase_if(PendingPaintErrors(), [number](const TPendingPaintError& p) { return p.number == number; });
    } catch (...) {
    }
    // No event loop to wait for: reported here.
    Application().HandleException(control, message);
}

// Runs a report at once, with the error entered as waiting, so that paints failing with the same
// message while the box is open do not queue a second one. The caller's report must not throw, as
// an exception leaving this noexcept function ends the program.
void ReportControlError(TControl* control, const std::string& message, const std::function<void()>& report) noexcept
{
    std::uint64_t number = 0;
    std::unique_ptr<TComponentWatch> watch;
    try {
        // With the control being destroyed or the same error already waiting, the report still
        // runs, but without bookkeeping or a repaint afterwards.
        if (!control->IsDestroying() && !Waits(control, message)) {
            watch = std::make_unique<TComponentWatch>(control);
            number = AddWaiting(control, message);
        }
    } catch (...) {
        // Without memory for the record the error is still reported, just not remembered; watch
        // being null selects that path below.
        watch.reset();
    }
    if (!watch) {
        report();
        return;
    }
    {
        const TReportEnd end{*watch, control, message, number};
        report();
    }
    try {
        PaintAgain(*watch, control);
    } catch (...) {
    }
}

}  // namespace vxl::ui
