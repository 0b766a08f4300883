/*
 * Runs many timed triggers from one timer by comparing clock readings instead of counting ticks.
 * Adding, removing, enabling or changing the interval of a trigger recomputes the shared period
 * and then restarts or stops the timer. At each tick DoTimerTick decides from a trigger's LastTick
 * whether it is due, while ResetTick serves the elapsed time that callers ask for. Events run
 * inside the tick, so a handler may change the list or destroy the pool during the walk.
 */
#include "controls/entry/timer_pool.h"

#include <algorithm>
#include <limits>

#include "controls/entry/entry_exceptions.h"
#include "platform/os/clock.h"
#include "platform/ui/component_watch.h"

namespace vxl {

namespace {

// Applied to intervals passed to Add and to the computed period, but not by SetTriggerInterval.
constexpr std::uint32_t kMinInterval = 55;
// A trigger is due this much early, so that a period dividing its interval
// always catches it.
constexpr std::int64_t kEarly = 27;
constexpr std::int32_t kMaxElapsed = std::numeric_limits<std::int32_t>::max();

std::uint64_t Now()
{
    return os::GetTickCount64();
}

std::int32_t CapElapsed(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kMaxElapsed));
}

}  // namespace

bool SameTriggerCode(const TTriggerEvent& A, const TTriggerEvent& B)
{
    // Empty events match nothing, not even each other.
    if (!A || !B || A.target_type() != B.target_type()) return false;
    using Plain = void (*)(ui::TComponent*, int, std::uint32_t, int);
    // Plain functions of this signature share one pointer type, so the addresses must be compared.
    // A lambda has a type of its own, so equal types are enough, whatever it captured.
    if (const Plain* a = A.target<Plain>()) return *a == *B.target<Plain>();
    return true;
}

TOvcTimerPool::TOvcTimerPool(ui::TComponent* AOwner)
    : TOvcComponent(AOwner), tpTimer(new ui::TTimer(this))
{
    tpTimer->SetEnabled(false);
    tpTimer->OnTimer = [this](ui::TComponent*) { DoTimerTick(); };
}

TOvcTimerPool::~TOvcTimerPool()
{
    // The timer stops before any trigger goes.
    tpInterval = 0;
    tpTimer->SetEnabled(false);
    tpTimer->OnTimer = nullptr;
    tpList.clear();
}

int TOvcTimerPool::NextTriggerHandle() const
{
    // One above the highest handle held: 0, 1 and 4 give 5, and an empty pool gives 0. Once 4 is
    // removed the next handle is 2, so a number can come back for a different trigger.
    int next = 0;
    for (const auto& t : tpList) next = std::max(next, t->Handle + 1);
    return next;
}

TOvcTimerPool::TTriggerRecord* TOvcTimerPool::Find(int Handle) const
{
    for (const auto& t : tpList)
        if (t->Handle == Handle) return t.get();
    return nullptr;
}

TOvcTimerPool::TTriggerRecord& TOvcTimerPool::Require(int Handle) const
{
    TTriggerRecord* t = Find(Handle);
    if (!t) throw EInvalidTriggerHandle();
    return *t;
}

std::vector<int> TOvcTimerPool::Handles() const
{
    std::vector<int> handles;
    for (const auto& t : tpList) handles.push_back(t->Handle);
    return handles;
}

int TOvcTimerPool::Add(TTriggerEvent OnTrigger, std::uint32_t Interval)
{
    auto record = std::make_unique<TTriggerRecord>();
    record->Handle = NextTriggerHandle();
    record->ResetTick = record->LastTick = Now();
    record->Interval = std::max(Interval, kMinInterval);
    record->OnTrigger = std::move(OnTrigger);
    // Copied now because the record is moved into the list on the next line.
    const int handle = record->Handle;
    tpList.push_back(std::move(record));
    RecountEnabled();
    CalcTimerInterval();
    SortTriggers();
    // Comes last, as it reads the count and the period computed above.
    UpdateWindowTimer();
    return handle;
}

int TOvcTimerPool::AddOneTime(TTriggerEvent OnTrigger, std::uint32_t Interval)
{
    const int handle = Add(std::move(OnTrigger), Interval);
    Require(handle).Recurring = false;
    return handle;
}

int TOvcTimerPool::AddOneShot(TTriggerEvent OnTrigger, std::uint32_t Interval)
{
    if (OnTrigger) {
        for (const auto& t : tpList)
            if (SameTriggerCode(t->OnTrigger, OnTrigger)) {
                Remove(t->Handle);
                // Remove changes the list being walked, so the loop must end at once; only the
                // first match goes.
                break;
            }
    }
    return AddOneTime(std::move(OnTrigger), Interval);
}

void TOvcTimerPool::RemoveAt(std::size_t Index)
{
    tpList.erase(tpList.begin() + static_cast<std::ptrdiff_t>(Index));
    RecountEnabled();
    CalcTimerInterval();
    UpdateWindowTimer();
}

void TOvcTimerPool::Remove(int Handle)
{
    for (std::size_t i = 0; i < tpList.size(); ++i)
        if (tpList[i]->Handle == Handle) {
            RemoveAt(i);
            return;
        }
}

void TOvcTimerPool::RemoveAll()
{
    while (!tpList.empty()) tpList.pop_back();
    tpEnabledCount = 0;
    tpInterval = 0;
    UpdateWindowTimer();
}

void TOvcTimerPool::ResetElapsedTime(int Handle)
{
    // The time starts again from 0, also once it had reached its cap.
    TTriggerRecord& t = Require(Handle);
    // LastTick is left alone, so the next firing is not put off.
    t.ResetTick = Now();
    t.Elapsed = 0;
}

int TOvcTimerPool::GetElapsedTriggerTime(int Handle)
{
    TTriggerRecord& t = Require(Handle);
    // The clock is monotonic: the time since the reset is never negative.
    t.Elapsed = CapElapsed(static_cast<std::int64_t>(Now() - t.ResetTick));
    return t.Elapsed;
}

bool TOvcTimerPool::GetTriggerEnabled(int Handle) const
{
    return Require(Handle).Enabled;
}

void TOvcTimerPool::SetTriggerEnabled(int Handle, bool Value)
{
    TTriggerRecord& t = Require(Handle);
    if (t.Enabled == Value) return;
    t.Enabled = Value;
    // The wait starts afresh, so time spent disabled does not make the trigger due at once.
    if (Value) t.LastTick = Now();
    RecountEnabled();
    CalcTimerInterval();
    UpdateWindowTimer();
}

std::uint32_t TOvcTimerPool::GetTriggerInterval(int Handle) const
{
    return Require(Handle).Interval;
}

void TOvcTimerPool::SetTriggerInterval(int Handle, std::uint32_t Value)
{
    TTriggerRecord& t = Require(Handle);
    if (t.Interval == Value) return;
    // LastTick stays, so the new interval counts from the last firing: 400 ms into a wait, a
    // change to 300 makes the trigger overdue and it fires at the next tick.
    t.Interval = Value;
    CalcTimerInterval();
    UpdateWindowTimer();
}

TTriggerEvent TOvcTimerPool::GetOnTrigger(int Handle) const
{
    return Require(Handle).OnTrigger;
}

void TOvcTimerPool::SetOnTrigger(int Handle, TTriggerEvent Value)
{
    Require(Handle).OnTrigger = std::move(Value);
}

void TOvcTimerPool::RecountEnabled()
{
    tpEnabledCount = static_cast<int>(std::count_if(tpList.begin(), tpList.end(), [](const auto& t) {
        return t->Enabled;
    }));
}

void TOvcTimerPool::CalcTimerInterval()
{
    const std::uint64_t now = Now();
    // Remaining times in signed 64 bits, an overdue trigger counting as 0.
    std::int64_t candidate = -1;
    for (const auto& t : tpList) {
        if (!t->Enabled) continue;
        const std::int64_t interval = t->Interval;
        const std::int64_t remaining =
            std::max<std::int64_t>(interval - static_cast<std::int64_t>(now - t->LastTick), 0);
        const std::int64_t c = std::min(interval, remaining);
        candidate = candidate < 0 ? c : std::min(candidate, c);
    }
    if (candidate < 0) {
        tpInterval = 0;
        return;
    }
    // Start from the shortest remaining time and subtract remainders until it divides the
    // intervals or reaches the floor. For fresh triggers of 200 and 300, i starts at 200, 300
    // leaves 100, and i becomes 100, which divides both. For 100 and 250 it drops to 50 and the
    // result is raised to 55. Each pass makes i smaller but keeps it above 0, so the loop ends.
    // Disabled triggers take part in this step, though not in the starting value.
    std::int64_t i = std::max<std::int64_t>(candidate, kMinInterval);
    bool again = true;
    while (again && i > kMinInterval) {
        again = false;
        for (const auto& t : tpList) {
            const std::int64_t r = static_cast<std::int64_t>(t->Interval) % i;
            if (r != 0) {
                i -= r;
                again = true;
                break;
            }
        }
    }
    tpInterval = static_cast<std::uint32_t>(std::max<std::int64_t>(i, kMinInterval));
}

void TOvcTimerPool::SortTriggers()
{
    // Stable: triggers of equal interval keep their order of addition.
    std::stable_sort(tpList.begin(), tpList.end(),
                     [](const auto& a, const auto& b) { return a->Interval < b->Interval; });
}

void TOvcTimerPool::UpdateWindowTimer()
{
    // The timer is off while its period changes, and stays off when no trigger is enabled.
    tpTimer->SetEnabled(false);
    if (tpInterval == 0 || tpEnabledCount == 0) return;
    tpTimer->SetInterval(tpInterval);
    tpTimer->SetEnabled(true);
}

void TOvcTimerPool::DoTimerTick()
{
    // Read once, so the whole walk uses one instant. A trigger added by a handler later than this
    // has a LastTick after it; the difference turns negative and it is not due.
    const std::uint64_t now = Now();
    const ui::TComponentWatch self(this);
    for (std::size_t i = 0; i < tpList.size(); ++i) {
        TTriggerRecord& t = *tpList[i];
        if (!t.Enabled) continue;
        const std::int64_t d = static_cast<std::int64_t>(now - t.LastTick);
        // An interval of 1000 is due from 973 ms on.
        if (d < static_cast<std::int64_t>(t.Interval) - kEarly) continue;
        // Set before the event runs. Missed periods are not made up: after a gap of 3500 ms a 1000
        // ms trigger fires once.
        t.LastTick = now;
        t.Elapsed = t.Elapsed == kMaxElapsed ? kMaxElapsed : CapElapsed(std::int64_t{t.Elapsed} + d);
        // The values fired with are copied first: a one-time trigger is gone
        // before its event runs, and a handler may remove any trigger.
        const int handle = t.Handle;
        const std::uint32_t interval = t.Interval;
        const int elapsed = t.Elapsed;
        const TTriggerEvent event = t.OnTrigger;
        if (!t.Recurring) {
            RemoveAt(i);
            // Stepping back makes the loop visit the trigger that moved into this place. At 0 the
            // unsigned index wraps, and the loop's increment brings it back to 0.
            --i;
        }
        ui::FireEvent(event, this, handle, interval, elapsed);
        // A handler may destroy the pool, so no member may be touched before this check.
        if (!self.Alive()) return;
        ui::FireEvent(OnAllTriggers, this, handle, interval, elapsed);
        if (!self.Alive()) return;
    }
}

void TOvcTimerPool::PublishProperties(ui::TPropList& list) const
{
    TOvcComponent::PublishProperties(list);
}

}  // namespace vxl
