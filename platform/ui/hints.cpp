#include "platform/ui/hints.h"

#include <QApplication>
#include <QString>
#include <QToolTip>

#include "platform/ui/application.h"

namespace vxl::ui {

namespace {

// The window system fades a hidden hint out over a moment, so what is shown
// is kept here.
std::string& HintText()
{
    static std::string text;
    return text;
}

}  // namespace

void ActivateHint(TPoint pos, const std::string& text)
{
    HintText() = text;
    if (!TApplication::HasGui()) return;
    QToolTip::showText(QPoint(pos.X, pos.Y), QString::fromStdString(text), nullptr, QRect(),
                       Application().HintHidePause);
}

void CancelHint()
{
    HintText().clear();
    if (TApplication::HasGui()) QToolTip::hideText();
}

std::string ShownHint()
{
    if (TApplication::HasGui() && !QToolTip::isVisible()) HintText().clear();
    return HintText();
}

}  // namespace vxl::ui
