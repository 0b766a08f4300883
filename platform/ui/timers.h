#pragma once
// A timer component: OnTimer fires every Interval milliseconds while the
// timer is Enabled and the event loop runs, inside the exception boundary.
//
// Timers run on the program's one millisecond source (os::GetTickCount64):
// each enabled timer is due Interval milliseconds after it was started or
// last fired. On the system clock Qt wakes the event loop for them; while a
// manual clock is in use (os::UseManualClock, ui test support) nothing fires
// by itself, and FireNextDueTimer fires them as the manual count passes their
// due times.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/component.h"

class QTimer;

namespace vxl::ui {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    // 0 stops the timer (it keeps its Enabled setting).
    void SetInterval(unsigned value);
    // Whether the timer runs (enabled with an interval) and when it is due
    // next on the tick count.
    bool Running() const { return enabled_ && interval_ != 0; }
    std::uint64_t DueAt() const { return due_; }
    // Milliseconds until the event loop wakes for this timer on the system
    // clock; -1 when it will not (stopped, or the manual clock is in use).
    // An interval longer than a Qt timer takes is waited out in parts.
    int WakeIn() const;

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    friend bool FireNextDueTimer(std::uint64_t now);
    friend void RestartTimers();
    void UpdateTimer();
    // The Qt timer's wait ended: fires when the interval has run out.
    void WaitEnded();
    // Fires now: the next due time is set first, so the handler may free
    // the timer.
    void Fire();

    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
    std::uint64_t due_ = 0;
    std::uint64_t order_ = 0;
};

// The earliest due time of the running timers, or nothing when none runs.
std::optional<std::uint64_t> NextTimerDue();
// Fires the running timer due first at or before now (of two due at the same
// time, the one started first); false when none is due.
bool FireNextDueTimer(std::uint64_t now);
// Starts every running timer again from the present tick count, on the
// source now in use (after the manual clock was switched on or off).
void RestartTimers();

}  // namespace vxl::ui
