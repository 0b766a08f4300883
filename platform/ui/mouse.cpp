/*
 * Routes mouse events to one captured control while the pointer is over other widgets.
 * SetCaptureControl stores the control and its widget in one process-wide record and sees to it
 * that a filter sits on the application; the filter reads that record for each event. After a
 * release the filter stays installed and lets events through.
 */
#include "platform/ui/mouse.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace vxl::ui {

namespace {

struct Capture {
    TControl* control = nullptr;
    // Cleared by Qt when the control's widget goes, that is with the control.
    QPointer<QWidget> widget;
};

Capture& TheCapture()
{
    static Capture capture;
    return capture;
}

bool IsMouseButtonEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

// Sends the mouse events meant for other widgets to the capture's widget.
class CaptureFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* target = TheCapture().widget;
        // The test against target also ends the recursion: the event sent below passes this filter
        // again and must go through.
        if (!target || !watched->isWidgetType() || watched == target || !IsMouseButtonEvent(event->type()))
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF global = e->globalPosition();
        // With the target's corner at screen point (100, 50), a pointer at (90, 70) becomes (-10,
        // 20), so handlers can get negative coordinates.
        QMouseEvent redirected(e->type(), target->mapFromGlobal(global), global, e->button(), e->buttons(),
                               e->modifiers());
        QApplication::sendEvent(target, &redirected);
        return true;
    }
};

void EnsureFilter()
{
    static CaptureFilter* filter = nullptr;
    // Before the application exists nothing is recorded, so a later capture tries again.
    if (filter || !QApplication::instance()) return;
    filter = new CaptureFilter;
    filter->setParent(QApplication::instance());
    QApplication::instance()->installEventFilter(filter);
}

}  // namespace

TControl* GetCaptureControl()
{
    Capture& c = TheCapture();
    // Once the widget is gone the control pointer may be stale, so it is dropped instead of
    // returned.
    if (!c.widget) c.control = nullptr;
    return c.control;
}

void SetCaptureControl(TControl* control)
{
    Capture& c = TheCapture();
    c.control = control;
    c.widget = control ? control->Widget() : nullptr;
    if (control) EnsureFilter();
}

void ReleaseCapture()
{
    SetCaptureControl(nullptr);
}

TPoint GetCursorPos()
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetCursorPos(TPoint pos)
{
    QCursor::setPos(pos.X, pos.Y);
}

// Unless allowDisabled is set, a disabled button on an enabled panel gives the panel; the result
// is null when no enabled parent remains.
TControl* FindDragTarget(TPoint pos, bool allowDisabled)
{
    if (!QApplication::instance()) return nullptr;
    TControl* control = FindControl(QApplication::widgetAt(QPoint(pos.X, pos.Y)));
    while (control && !allowDisabled && !control->Enabled()) control = control->Parent();
    return control;
}

}  // namespace vxl::ui
