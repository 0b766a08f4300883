#pragma once
// Calendar day numbers and seconds of the day.
//
// A day number counts days since 1600-01-01 in the Gregorian calendar: 0 is
// 1600-01-01, 109571 is 1899-12-30 (date-time 0), 146097 is 2000-01-01 and
// 876581 is 3999-12-31, the last valid day; -1 is the invalid day number.
// Seconds of the day run from 0 to 86399; -1 is the invalid time. Years 0 to
// 99 are widened against an epoch year (ResolveEpoch); an epoch of 0 leaves
// them as they are, and negative years are never widened, so both fail the
// 1600..3999 range.
//
// Every routine is pure and never raises: invalid input gives -1, 7 (week
// day), 0 (days in month, date-times) or kInvalidAJD.
#include <cstdint>

#include "platform/rtl/date_time.h"

namespace vxl {

using rtl::TDateTime;

enum class TStDayType : std::uint8_t { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

constexpr std::int32_t kMinDayNumber = 0;
constexpr std::int32_t kMaxDayNumber = 876581;
constexpr std::int32_t kBadDayNumber = -1;
constexpr std::int32_t kBadSecondsOfDay = -1;
// The week day of the invalid day number.
constexpr TStDayType kBadWeekDay = static_cast<TStDayType>(7);
// The astronomical Julian date of an invalid date.
constexpr double kInvalidAJD = -2147483647.0;

// Divisible by 4, not by 4000, and either not by 100 or by 400.
bool IsLeapYear(int year);
// A year of 0..99 widened against epoch: year + 100 * (epoch div 100), plus
// 100 more when year is below epoch mod 100. Other years are returned as
// they are; an epoch of 0 changes nothing.
int ResolveEpoch(int year, int epoch);
// Days of the month of the (widened) year; 0 outside 1600..3999 or 1..12.
int DaysInMonth(int month, int year, int epoch);
bool ValidDate(int day, int month, int year, int epoch);

std::int32_t DMYToDayNumber(int day, int month, int year, int epoch);
// All three 0 for a day number outside 0..876581.
void DayNumberToDMY(std::int32_t dayNumber, int& day, int& month, int& year);
// (dayNumber + 6) mod 7 (day 0 is a Saturday); kBadWeekDay when invalid.
TStDayType WeekDayOfDayNumber(std::int32_t dayNumber);
TStDayType WeekDayOfDate(int day, int month, int year, int epoch);

// All three 0 for a time outside 0..86399.
void SecondsToHMS(std::int32_t seconds, int& hours, int& minutes, int& secs);
// ((hours mod 24) * 3600 + minutes * 60 + secs) mod 86400, each part taken
// as an 8-bit unsigned value.
std::int32_t HMSToSeconds(int hours, int minutes, int secs);
bool ValidTime(int hours, int minutes, int secs);

// The date part of a date-time (decoded to the millisecond, so a time that
// rounds to midnight belongs to the next day); -1 outside 1600..3999.
std::int32_t DateTimeToDayNumber(TDateTime dt);
// The time part in whole seconds (milliseconds dropped); -1 for a date-time
// that does not decode.
std::int32_t DateTimeToSecondsOfDay(TDateTime dt);
// Midnight of the day; 0 for an invalid day number.
TDateTime DayNumberToDateTime(std::int32_t dayNumber);
// The time of day as a fraction of a day; 0 for an invalid time.
TDateTime SecondsOfDayToDateTime(std::int32_t seconds);

// The astronomical Julian date of midnight of the day: d - 0.5 + 2305448.
double DayNumberToAJD(std::int32_t dayNumber);
// Julian date of a calendar date (Julian calendar up to 1582-10-04, Gregorian
// from 1582-10-15, any year) and seconds of that day; kInvalidAJD for a month
// outside 1..12, a day outside the month (by the leap rule of its calendar)
// or seconds outside 0..86399.
double DateToAJD(int year, int month, int day, std::int32_t seconds);
// The day number of a Julian date, x = jd + 0.5 - 2305448 cut to a whole day
// with truncate, else rounded to the nearest one; -1 when x is negative or
// not a number or the day lies beyond 876581.
std::int32_t AJDToDayNumber(double jd, bool truncate);

// The names the entry controls use for the same routines.
inline bool OvcIsLeapYear(int year) { return IsLeapYear(year); }
inline int OvcResolveTwoDigitYear(int year, int epoch) { return ResolveEpoch(year, epoch); }
inline int OvcDaysInMonth(int month, int year, int epoch) { return DaysInMonth(month, year, epoch); }
inline bool OvcValidDate(int day, int month, int year, int epoch) {
    return ValidDate(day, month, year, epoch);
}
inline std::int32_t OvcDMYToDayNumber(int day, int month, int year, int epoch) {
    return DMYToDayNumber(day, month, year, epoch);
}
inline void OvcDayNumberToDMY(std::int32_t julian, int& day, int& month, int& year) {
    DayNumberToDMY(julian, day, month, year);
}
inline TStDayType OvcDayOfWeek(std::int32_t julian) { return WeekDayOfDayNumber(julian); }
inline TStDayType OvcDayOfWeekDMY(int day, int month, int year, int epoch) {
    return WeekDayOfDate(day, month, year, epoch);
}
inline std::int32_t OvcHMSToSeconds(int hours, int minutes, int secs) {
    return HMSToSeconds(hours, minutes, secs);
}
inline void OvcSecondsToHMS(std::int32_t seconds, int& hours, int& minutes, int& secs) {
    SecondsToHMS(seconds, hours, minutes, secs);
}
inline bool OvcValidTime(int hours, int minutes, int secs) { return ValidTime(hours, minutes, secs); }
inline std::int32_t OvcDateTimeToDayNumber(TDateTime dt) { return DateTimeToDayNumber(dt); }
inline std::int32_t OvcDateTimeToSecondsOfDay(TDateTime dt) { return DateTimeToSecondsOfDay(dt); }
inline TDateTime OvcDayNumberToDateTime(std::int32_t julian) { return DayNumberToDateTime(julian); }
inline TDateTime OvcSecondsOfDayToDateTime(std::int32_t seconds) {
    return SecondsOfDayToDateTime(seconds);
}
// Today's day number and the current seconds of the day, from the local
// clock.
std::int32_t OvcCurrentDate();
std::int32_t OvcCurrentTime();

}  // namespace vxl
