/*
 * Keeps all timers in one list and gives each a due time on the shared tick count. On the system
 * clock a timer's own Qt timer ends its wait and leads to Fire; on a manual clock the Qt timers
 * stay stopped and callers pick the next due timer from the list. Either way Fire sets the next
 * due time and then runs the event.
 */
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

// The longest wait given to a Qt timer (about 12 days): Qt takes an int of
// milliseconds and rounds coarse timers up, so a longer interval is waited
// out in parts of at most this length.
constexpr std::uint64_t kLongestWait = std::uint64_t{1} << 30;

int WaitPart(std::uint64_t ms)
{
    return static_cast<int>(std::min(ms, kLongestWait));
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { WaitEnded(); });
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

// Starts the wait from the beginning, so a new interval discards the time already waited.
void TTimer::UpdateTimer()
{
    timer_->stop();
    due_ = os::GetTickCount64() + interval_;
    order_ = NextOrder();
    if (Running() && !os::ManualClockInUse()) timer_->start(WaitPart(interval_));
}

void TTimer::WaitEnded()
{
    // An interval of 2,500,000,000 ms is waited out as two parts of 1,073,741,824 and one of
    // 352,516,352. Shorter intervals need no restart, since the Qt timer repeats by itself.
    if (interval_ > kLongestWait) {
        // Only the due time says whether a long interval has run out.
        const std::uint64_t now = os::GetTickCount64();
        if (now < due_) {
            timer_->start(WaitPart(due_ - now));
            return;
        }
        // Restarted before Fire, because the handler may free this timer.
        timer_->start(WaitPart(interval_));
    }
    Fire();
}

int TTimer::WakeIn() const
{
    return timer_->isActive() ? timer_->remainingTime() : -1;
}

void TTimer::Fire()
{
    if (IsDestroying() || !Running()) return;
    // Counted from the present tick, so a late firing delays the later ones too.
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
        // A timer takes a new order number whenever it fires, so timers sharing a due time take
        // turns.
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
