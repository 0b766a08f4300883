#include "platform/ui/timers.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/application.h"

namespace vxl::ui {

namespace {

std::vector<TTimer*>& AllTimers()
{
    static std::vector<TTimer*> timers;
    return timers;
}

std::uint64_t NextOrder()
{
    static std::uint64_t order = 0;
    return ++order;
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Fire(); });
    AllTimers().push_back(this);
    UpdateTimer();
}

TTimer::~TTimer()
{
    timer_->stop();
    std::erase(AllTimers(), this);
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
    due_ = os::GetTickCount64() + interval_;
    order_ = NextOrder();
    if (Running() && !os::ManualClockInUse()) timer_->start(static_cast<int>(interval_));
}

void TTimer::Fire()
{
    if (IsDestroying() || !Running()) return;
    due_ = os::GetTickCount64() + interval_;
    order_ = NextOrder();
    Guarded(this, [this] { Timer(); });
}

void TTimer::Timer()
{
    FireEvent(OnTimer, this);
}

std::optional<std::uint64_t> NextTimerDue()
{
    std::optional<std::uint64_t> next;
    for (const TTimer* t : AllTimers())
        if (t->Running() && !t->IsDestroying() && (!next || t->DueAt() < *next)) next = t->DueAt();
    return next;
}

bool FireNextDueTimer(std::uint64_t now)
{
    TTimer* first = nullptr;
    for (TTimer* t : AllTimers()) {
        if (!t->Running() || t->IsDestroying() || t->due_ > now) continue;
        if (!first || t->due_ < first->due_ || (t->due_ == first->due_ && t->order_ < first->order_)) first = t;
    }
    if (!first) return false;
    first->Fire();
    return true;
}

void RestartTimers()
{
    const std::vector<TTimer*> timers = AllTimers();
    for (TTimer* t : timers) t->UpdateTimer();
}

}  // namespace vxl::ui
