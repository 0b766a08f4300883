/*
 * Keeps a range and a position in its own fields and mirrors them into a QProgressBar once there
 * is one. The setters therefore work before the widget exists, and HostedWidgetCreated shows what
 * they left.
 */
#include "platform/ui/progress_bar.h"

#include <QProgressBar>

#include <algorithm>

namespace vxl::ui {

TProgressBar::TProgressBar(TComponent* owner) : THostControl(owner) { SetBounds(0, 0, 150, 17); }

void TProgressBar::SetRange(int min, int max)
{
    min_ = min;
    // Keeps the bounds valid for clamp: SetRange(10, 5) gives the range 10 to 10 and position 10.
    max_ = std::max(min, max);
    position_ = std::clamp(position_, min_, max_);
    ShowPosition();
}

void TProgressBar::SetPosition(int value)
{
    position_ = std::clamp(value, min_, max_);
    ShowPosition();
}

TDialogCodes TProgressBar::DialogCodes() const { return {}; }

QWidget* TProgressBar::CreateHostedWidget()
{
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

void TProgressBar::HostedWidgetCreated(QWidget* /*widget*/) { ShowPosition(); }

void TProgressBar::ShowPosition()
{
    auto* bar = static_cast<QProgressBar*>(HostedWidgetIfAllocated());
    if (!bar) return;
    bar->setRange(min_, max_);
    bar->setValue(position_);
}

}  // namespace vxl::ui
