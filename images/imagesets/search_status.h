#pragma once
// The status output of the image-set searches: the caption of a status
// control, a progress bar, the message queue pumped between steps and the
// hourglass cursor while a search runs.
//
// Tick is called in the inner loops: it tests the abort flag every time and
// pumps the queue at most every few milliseconds, so a long loop stays
// responsive (and the user's Abort reaches the flag) without paying for a
// pump per step.
#include <chrono>
#include <cstdint>
#include <string>

namespace vxl {

namespace ui {
class TControl;
class TProgressBar;
}  // namespace ui

namespace imagesets {

class TSearchStatus {
public:
    // Abort is the caller's stop flag; Panel and Bar may be absent.
    TSearchStatus(ui::TControl* Panel, ui::TProgressBar* Bar, const bool& Abort);
    // Restores the default cursor.
    ~TSearchStatus();
    TSearchStatus(const TSearchStatus&) = delete;
    TSearchStatus& operator=(const TSearchStatus&) = delete;

    // Shows Text and pumps the queue.
    void Caption(const std::string& Text);
    // Sets the bar (when it shows another value) without pumping.
    void Bar(std::int32_t PerCent);
    // Lets every waiting message run.
    void Pump();
    // True when the search is to stop; pumps now and then.
    bool Tick()
    {
        if (FAbort) return true;
        if (++FCalls % kStepsPerClockRead == 0) PumpIfDue();
        return FAbort;
    }

private:
    // Steps between two looks at the clock.
    static constexpr std::uint32_t kStepsPerClockRead = 64;
    // Pumps when the last pump is long enough ago.
    void PumpIfDue();

    ui::TControl* FPanel;
    ui::TProgressBar* FBar;
    const bool& FAbort;
    std::int32_t FShown = -1;
    std::uint32_t FCalls = 0;
    std::chrono::steady_clock::time_point FLastPump;
};

}  // namespace imagesets
}  // namespace vxl
