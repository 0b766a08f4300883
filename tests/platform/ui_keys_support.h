#pragma once
// Small controls for the tests of keys, focus and forms: a push button with
// the default and cancel roles, and a hosted line edit that logs its focus.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/ui/host_control.h"

namespace vxl::ui::testing {

// A mouse event at pos of w, delivered through its window as the window
// system would deliver it: the window picks the widget under the point.
inline void MouseThroughWindow(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held,
                               Qt::MouseButton button = Qt::LeftButton)
{
    QWindow* window = w->window()->windowHandle();
    const QPointF local = QPointF(w->mapTo(w->window(), pos));
    const QPointF global = QPointF(w->mapToGlobal(pos));
    QMouseEvent e(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(window, &e);
}

// A left-button press and release at pos of w, delivered through its window
// as the window system would (so the press also moves the focus).
inline void PressThroughWindow(QWidget* w, QPoint pos)
{
    MouseThroughWindow(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    MouseThroughWindow(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// A double click at pos of w through its window: press, release, the
// second press as a double click, release.
inline void DoubleClickThroughWindow(QWidget* w, QPoint pos)
{
    PressThroughWindow(w, pos);
    MouseThroughWindow(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    MouseThroughWindow(w, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

// One notch of the wheel (away from the user) at pos of w, through its window.
inline void WheelThroughWindow(QWidget* w, QPoint pos)
{
    QWindow* window = w->window()->windowHandle();
    const QPointF local = QPointF(w->mapTo(w->window(), pos));
    const QPointF global = QPointF(w->mapToGlobal(pos));
    QWheelEvent e(local, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &e);
}

// A key pressed and released in the window of w: it goes where the window's
// focus is.
inline void KeyThroughWindow(QWidget* w, int key, const QString& text = {})
{
    QWindow* window = w->window()->windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(window, &release);
}

// The mouse moved over pos of w through its window, without a button and
// then dragged from pos with the left button held.
inline void MovesThroughWindow(QWidget* w, QPoint pos)
{
    const QPoint next = pos + QPoint(2, 1);
    MouseThroughWindow(w, QEvent::MouseMove, next, Qt::NoButton, Qt::NoButton);
    MouseThroughWindow(w, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    MouseThroughWindow(w, QEvent::MouseMove, next, Qt::LeftButton, Qt::NoButton);
    MouseThroughWindow(w, QEvent::MouseButtonRelease, next, Qt::NoButton);
}

// Every kind of input at pos of w through its window: a click, a double
// click, mouse moves and a drag, a notch of the wheel, and Space, Down and
// "a" typed (they go where the window's focus is).
inline void AllInputThroughWindow(QWidget* w, QPoint pos)
{
    PressThroughWindow(w, pos);
    DoubleClickThroughWindow(w, pos);
    MovesThroughWindow(w, pos);
    WheelThroughWindow(w, pos);
    KeyThroughWindow(w, Qt::Key_Space, " ");
    KeyThroughWindow(w, Qt::Key_Down);
    KeyThroughWindow(w, Qt::Key_A, "a");
}

// Logs each input event the control reports: "down", "up", "click",
// "dblclick", "move", "wheel", "key" and "char".
inline void LogInput(TWinControl* c, std::vector<std::string>& log)
{
    c->OnMouseDown = [&log](TComponent*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
    c->OnMouseUp = [&log](TComponent*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
    c->OnClick = [&log](TComponent*) { log.push_back("click"); };
    c->OnDblClick = [&log](TComponent*) { log.push_back("dblclick"); };
    c->OnMouseMove = [&log](TComponent*, TShiftState, int, int) { log.push_back("move"); };
    c->OnMouseWheel = [&log](TComponent*, TShiftState, int, TPoint, bool&) { log.push_back("wheel"); };
    c->OnKeyDown = [&log](TComponent*, std::uint16_t&, TShiftState) { log.push_back("key"); };
    c->OnKeyPress = [&log](TComponent*, char16_t&) { log.push_back("char"); };
}

inline const char* ReasonName(TFocusReason r)
{
    switch (r) {
    case TFocusReason::frMouse: return "mouse";
    case TFocusReason::frTab: return "tab";
    case TFocusReason::frBacktab: return "backtab";
    case TFocusReason::frAccelerator: return "accel";
    case TFocusReason::frActivation: return "activation";
    default: return "program";
    }
}

// Logs focus events as "enter <name> <reason> from <other>".
inline void LogFocus(std::vector<std::string>* log, const char* what, const TComponent* self, TFocusReason reason,
                     const TComponent* other)
{
    if (log)
        log->push_back(std::string(what) + " " + self->Name() + " " + ReasonName(reason) + " " +
                       (other ? other->Name() : "-"));
}

class TestButton : public TCustomControl, public IButtonControl {
public:
    explicit TestButton(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    bool isDefault = false;
    bool isCancel = false;
    TModalResult modalResult = mrNone;
    int clicks = 0;
    std::vector<std::string>* log = nullptr;
    TWinControl* lastFocusNotice = nullptr;

    bool IsDefaultButton() const override { return isDefault; }
    bool IsCancelButton() const override { return isCancel; }
    void PerformClick() override
    {
        ++clicks;
        if (log) log->push_back("click " + Name());
        if (TCustomForm* f = GetParentForm(this); f && modalResult != mrNone) f->SetModalResult(modalResult);
    }

protected:
    bool DialogChar(char16_t ch, TShiftState) override
    {
        if (!IsAccel(ch, Caption()) || !CanFocus()) return false;
        PerformClick();
        return true;
    }
    void FocusChanged(TWinControl* focused) override { lastFocusNotice = focused; }
    void DoEnter(TFocusReason reason, TWinControl* other) override
    {
        LogFocus(log, "enter", this, reason, other);
        TCustomControl::DoEnter(reason, other);
    }
    void DoExit(TFocusReason reason, TWinControl* other) override
    {
        LogFocus(log, "exit", this, reason, other);
        TCustomControl::DoExit(reason, other);
    }
};

class TestLineEdit : public THostControl {
public:
    explicit TestLineEdit(TComponent* owner) : THostControl(owner) {}
    QLineEdit* Edit() { return static_cast<QLineEdit*>(HostedWidget()); }
    std::vector<std::string>* log = nullptr;
    TDialogCodes codes{TDialogCode::dcWantArrows, TDialogCode::dcWantChars};
    int created = 0;
    // The text kept while the widget is rebuilt.
    std::string text;

protected:
    QWidget* CreateHostedWidget() override { return new QLineEdit; }
    void HostedWidgetCreated(QWidget* w) override
    {
        ++created;
        static_cast<QLineEdit*>(w)->setText(QString::fromStdString(text));
    }
    void HostedWidgetDestroying(QWidget* w) override { text = static_cast<QLineEdit*>(w)->text().toStdString(); }
    TDialogCodes DialogCodes() const override { return codes; }
    void DoEnter(TFocusReason reason, TWinControl* other) override
    {
        LogFocus(log, "enter", this, reason, other);
        THostControl::DoEnter(reason, other);
    }
    void DoExit(TFocusReason reason, TWinControl* other) override
    {
        LogFocus(log, "exit", this, reason, other);
        THostControl::DoExit(reason, other);
    }
};

}  // namespace vxl::ui::testing
