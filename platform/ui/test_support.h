#pragma once
// Support for tests of windows and controls: a manual clock that fires the
// timers as it advances, showing and activating a form, counting beeps, and
// the fixed look (Fusion style, its standard palette) that makes rendered
// pixels the same on every machine.
#include <cstdint>
#include <vector>

#include "platform/ui/application.h"

namespace vxl::ui {

class TCustomForm;

namespace testing {

// While it lives, the program's millisecond source is a manual count
// (os::UseManualClock) and running timers wait for Advance. Destruction
// goes back to the system clock and restarts the timers on it.
class TManualClock {
public:
    explicit TManualClock(std::uint64_t start = 1'000'000);
    ~TManualClock();
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;

    std::uint64_t Now() const;
    // Moves the count on by ms. Each timer that falls due on the way fires
    // at its due time, in due order, as often as it falls due, inside the
    // exception boundary; the count then stands at the end.
    void Advance(std::uint64_t ms);
};

// Shows the form, makes its window the active one and waits (up to
// timeoutMs of real time) until the window system says so. The wait ends as
// soon as it does; the long limit is for sanitizer builds on a busy machine.
bool ShowAndActivate(TCustomForm* form, int timeoutMs = 10000);
// Processes events until the form's window is active or timeoutMs passed.
bool WaitForActivation(TCustomForm* form, int timeoutMs = 10000);

// Counts the beeps (MessageBeep) made while it lives, instead of sounding
// them.
class TBeepCounter {
public:
    TBeepCounter();
    ~TBeepCounter();
    TBeepCounter(const TBeepCounter&) = delete;
    TBeepCounter& operator=(const TBeepCounter&) = delete;

    int Count() const { return static_cast<int>(types_.size()); }
    // The sound type of each beep, in order.
    const std::vector<unsigned>& Types() const { return types_; }

private:
    std::vector<unsigned> types_;
    TBeepHandler previous_;
};

// Gives the widget application the Fusion style with its standard palette.
void UseTestLook();

}  // namespace testing
}  // namespace vxl::ui
