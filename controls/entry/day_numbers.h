#pragma once
// Day-number dates and times for the entry controls: the routines with
// their Ovc names live in foundation/st_date.h (days since 1600-01-01,
// seconds of the day, two-digit years widened against an epoch). Here: the
// year and month the program started in, which date pictures without a year
// or month field fall back on.
#include <cstdint>

#include "foundation/st_date.h"

namespace vxl {

// Recorded once, when the program starts (from the run-time library's
// clock), and never updated.
std::int32_t DefaultYear();
std::uint8_t DefaultMonth();

}  // namespace vxl
