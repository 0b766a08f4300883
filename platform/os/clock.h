#pragma once
// The millisecond clock of the Windows services: a monotonic count of
// milliseconds (the system's steady clock, which on Linux counts from boot),
// unaffected by changes of the wall-clock time.
//
// Everything timed in the program reads this one source: the tick delays, the
// launch time-outs and the window timers (ui::TTimer). Tests replace it with
// a manual count (UseManualClock) that only moves when they set it; the
// window layer's manual clock (ui test support) also fires the timers that
// fall due as it advances.
#include <cstdint>

namespace vxl::os {

// Milliseconds of the monotonic clock, 64-bit (never wraps).
std::uint64_t GetTickCount64();

// The same count cut to 32 bits: wraps to 0 after about 49.7 days, as the
// Windows GetTickCount does. Differences taken in 32-bit unsigned arithmetic
// (now - start) stay right across one wrap.
std::uint32_t GetTickCount();

// Replaces the source by a manual count that starts at now and changes only
// through SetManualClock (for tests). Safe from any thread.
void UseManualClock(std::uint64_t now);
// Sets the manual count; a value below the present one is ignored (the clock
// never runs backwards). Does nothing while the system clock is in use.
void SetManualClock(std::uint64_t now);
// Goes back to the system's steady clock.
void UseSystemClock();
bool ManualClockInUse();

}  // namespace vxl::os
