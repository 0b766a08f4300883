/*
 * Passes requests from edit controls on to Qt's input method, and skips those calls when there is
 * no GUI application. A commit goes to the installed handler if there is one, otherwise to Qt. The
 * mode is kept as a dynamic property on the widget itself, so no separate table has to follow
 * widget lifetimes.
 */
#include "platform/ui/input_method.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QVariant>
#include <QWidget>

#include <utility>

#include "platform/ui/application.h"

namespace vxl::ui {
namespace {

TInputMethodCommitHandler& CommitHandler()
{
    // Being local, the handler is constructed on first use, whatever the order of static
    // initialisation.
    static TInputMethodCommitHandler handler;
    return handler;
}

}  // namespace

void CommitInputMethod()
{
    if (CommitHandler()) {
        CommitHandler()();
        return;
    }
    if (TApplication::HasGui()) QGuiApplication::inputMethod()->commit();
}

void UpdateInputMethodCursor()
{
    if (TApplication::HasGui()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

namespace {
constexpr const char* kImeModeProperty = "vxlImeMode";
}  // namespace

void SetWidgetImeMode(QWidget* widget, TImeMode mode)
{
    if (!widget) return;
    widget->setProperty(kImeModeProperty, static_cast<int>(mode));
    widget->setAttribute(Qt::WA_InputMethodEnabled, mode != TImeMode::imDisable);
    // Without focus no update is needed, as the query concerns the focused widget.
    if (widget->hasFocus() && TApplication::HasGui()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

TImeMode WidgetImeMode(const QWidget* widget)
{
    const QVariant v = widget ? widget->property(kImeModeProperty) : QVariant();
    return v.isValid() ? static_cast<TImeMode>(v.toInt()) : TImeMode::imDontCare;
}

TInputMethodCommitHandler SetInputMethodCommitHandler(TInputMethodCommitHandler handler)
{
    return std::exchange(CommitHandler(), std::move(handler));
}

}  // namespace vxl::ui
