#pragma once
// Instants of the solar-system theories: validity of a day/time pair and the
// conversions between the program's date-time values (days since 1899-12-30
// 00:00, the time of day as fraction) and astronomical Julian dates.
#include <cstdint>

#include "astro/solarsystem/solar_types.h"

namespace vxl {

namespace solarsystem_detail {

// Days from 1970-01-01 to the given proleptic Gregorian date.
constexpr std::int64_t CivilDayCount(std::int64_t y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Julian date of the midnight that begins a day number. Stands in for the
// calendar unit's day-number conversion (day - 0.5 + 2305448) until this
// library can call it.
constexpr double DayNumberToJulianDate(std::int32_t day)
{
    return static_cast<double>(day) - 0.5 + 2305448.0;
}

// Date-time value (days since 1899-12-30) of a calendar date at 00:00.
constexpr double DateTimeOfDate(std::int64_t y, int m, int d)
{
    return static_cast<double>(CivilDayCount(y, m, d) - CivilDayCount(1899, 12, 30));
}

}  // namespace solarsystem_detail

// Julian date of date-time 0: the Julian date of 1600-01-01 00:00 minus the
// date-time value of that day, 2305447.5 - (-109571) = 2415018.5. Computed at
// compile time, so it is valid before any static initialisation runs.
inline constexpr double AJDOffset =
    solarsystem_detail::DayNumberToJulianDate(0) - solarsystem_detail::DateTimeOfDate(1600, 1, 1);
static_assert(AJDOffset == 2415018.5);

// First and last valid day numbers (1600-01-01 and 3999-12-31) and the last
// second of a day.
inline constexpr std::int32_t MaxTheoryDay = 876581;
inline constexpr std::int32_t MaxDaySeconds = 86399;

// True when 0 <= Day <= 876581 and 0 <= Seconds <= 86399.
bool ValidDayTime(TDayTimePair pair);

// Date-time value to Julian date and back, by AJDOffset; no range check.
double DateTimeToAJD(double dt);
double AJDToDateTime(double jd);

// The day/time pair of a Julian date: the day that holds the instant and the
// whole seconds since its midnight, the instant first rounded to the
// millisecond (as the date-time routines decode it). Counted from the
// midnight at or before the instant on both sides of date-time 0, where the
// run-time library's encoding of negative date-times would put the time of
// day on the wrong side of the day. {-1, -1} when the date is not a number
// or far outside the theories' range; check the result with ValidDayTime.
TDayTimePair DayTimeOfJulianDate(double jd);

}  // namespace vxl
