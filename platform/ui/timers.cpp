#include "platform/ui/timers.h"

#include <QTimer>

#include "platform/ui/application.h"

namespace vxl::ui {

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Guarded(this, [this] { Timer(); }); });
    UpdateTimer();
}

TTimer::~TTimer()
{
    timer_->stop();
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned value)
{
    if (value == interval_) return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    timer_->stop();
    if (enabled_ && interval_ != 0) timer_->start(static_cast<int>(interval_));
}

void TTimer::Timer()
{
    FireEvent(OnTimer, this);
}

}  // namespace vxl::ui
