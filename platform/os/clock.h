#pragma once
// The millisecond clock of the Windows services: a monotonic count of
// milliseconds (the system's steady clock, which on Linux counts from boot),
// unaffected by changes of the wall-clock time.
#include <cstdint>

namespace vxl::os {

// Milliseconds of the monotonic clock, 64-bit (never wraps).
std::uint64_t GetTickCount64();

// The same count cut to 32 bits: wraps to 0 after about 49.7 days, like the
// original GetTickCount. Differences taken in 32-bit unsigned arithmetic
// (now - start) stay right across one wrap.
std::uint32_t GetTickCount();

}  // namespace vxl::os
