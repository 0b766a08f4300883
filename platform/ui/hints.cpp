#include "platform/ui/hints.h"

#include <QApplication>
#include <QString>
#include <QToolTip>
#include <QWidget>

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

// --- how long the hints of controls stay up ---------------------------------

namespace vxl::ui {

namespace {

// Gives a widget's tool tip the application's hide pause just before Qt
// shows it.
class THintPauseFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip && watched->isWidgetType())
            static_cast<QWidget*>(watched)->setToolTipDuration(Application().HintHidePause);
        return false;
    }
};

}  // namespace

void WatchControlHints()
{
    static bool installed = false;
    if (installed || !TApplication::HasGui()) return;
    installed = true;
    auto* filter = new THintPauseFilter;
    filter->setParent(qApp);  // the application frees it
    qApp->installEventFilter(filter);
}

}  // namespace vxl::ui
