#pragma once
// Small controls for the tests of keys, focus and forms: a push button with
// the default and cancel roles, and a hosted line edit that logs its focus.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/ui/host_control.h"

namespace vxl::ui::testing {

// A left-button press and release at pos of w, delivered through its window
// as the window system would (so the press also moves the focus).
inline void PressThroughWindow(QWidget* w, QPoint pos)
{
    QWindow* window = w->window()->windowHandle();
    const QPointF local = QPointF(w->mapTo(w->window(), pos));
    const QPointF global = QPointF(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window, &release);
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
