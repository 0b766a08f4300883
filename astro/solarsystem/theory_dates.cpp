/*
 * Range checks and shifts between day counts, where a Julian date is rounded to milliseconds
 * before it is split into day and second.
 */
#include "astro/solarsystem/theory_dates.h"

#include <cmath>

namespace vxl {

bool ValidDayTime(TDayTimePair pair)
{
    return pair.Day >= 0 && pair.Day <= MaxTheoryDay && pair.Seconds >= 0 && pair.Seconds <= MaxDaySeconds;
}

double DateTimeToAJD(double dt)
{
    return dt + AJDOffset;
}

double AJDToDateTime(double jd)
{
    return jd - AJDOffset;
}

TDayTimePair DayTimeOfJulianDate(double jd)
{
    constexpr std::int64_t kMSecsPerDay = 86400000;
    const double dt = AJDToDateTime(jd);
    // Far enough outside 1600..3999 that the integer conversion below is safe
    // and the result is invalid anyway.
    if (!(std::fabs(dt) < 1e7)) return {-1, -1};
    const auto ms = static_cast<std::int64_t>(std::nearbyint(dt * static_cast<double>(kMSecsPerDay)));
    std::int64_t days = ms / kMSecsPerDay;
    std::int64_t msOfDay = ms % kMSecsPerDay;
    // Division truncates toward zero, so an instant before date-time 0 leaves a negative
    // remainder: -0.25 gives day 0 and -21600000 ms, corrected to day -1 and 64800000 ms, 18:00.
    if (msOfDay < 0) {
        msOfDay += kMSecsPerDay;
        --days;
    }
    const auto dayOfDateTimeZero = static_cast<std::int64_t>(-solarsystem_detail::DateTimeOfDate(1600, 1, 1));
    return {static_cast<std::int32_t>(days + dayOfDateTimeZero), static_cast<std::int32_t>(msOfDay / 1000)};
}

}  // namespace vxl
