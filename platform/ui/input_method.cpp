#include "platform/ui/input_method.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <utility>

#include "platform/ui/application.h"

namespace vxl::ui {
namespace {

TInputMethodCommitHandler& CommitHandler()
{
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

TInputMethodCommitHandler SetInputMethodCommitHandler(TInputMethodCommitHandler handler)
{
    return std::exchange(CommitHandler(), std::move(handler));
}

}  // namespace vxl::ui
