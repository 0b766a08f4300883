/*
 * Reads the clock once and serves the year and month of that moment through two accessors.
 */
#include "controls/entry/day_numbers.h"

namespace vxl {

namespace {

struct TStartDate {
    std::int32_t Year = 0;
    std::uint8_t Month = 0;
};

const TStartDate& StartDate()
{
    // Filled on the first call, so a static initialiser elsewhere may ask before kStartRecorded is
    // set.
    static const TStartDate start = [] {
        int y = 0;
        int m = 0;
        int d = 0;
        rtl::DecodeDate(rtl::Now(), y, m, d);
        return TStartDate{y, static_cast<std::uint8_t>(m)};
    }();
    return start;
}

// Recorded when the program starts.
const bool kStartRecorded = (StartDate(), true);

}  // namespace

std::int32_t DefaultYear()
{
    return StartDate().Year;
}

std::uint8_t DefaultMonth()
{
    return StartDate().Month;
}

}  // namespace vxl
