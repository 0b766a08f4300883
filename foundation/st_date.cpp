#include "foundation/st_date.h"

#include <cmath>
#include <limits>

namespace vxl {

namespace {

// The calendar formulas below divide with C++'s / and %, which cut toward
// zero: every operand there is non-negative, so they give the floor the
// formulas mean.
constexpr std::int32_t kFirstYear = 1600;
constexpr std::int32_t kLastYear = 3999;
constexpr std::int32_t kDayNumberOfDateTimeZero = 109571;  // 1899-12-30

bool DayNumberValid(std::int32_t n) { return n >= kMinDayNumber && n <= kMaxDayNumber; }

}  // namespace

bool IsLeapYear(int year) {
    if (year % 4 != 0) return false;
    if (year % 4000 == 0) return false;
    if (year % 100 != 0) return true;
    return year % 400 == 0;
}

int ResolveEpoch(int year, int epoch) {
    if (year < 0 || year >= 100) return year;
    // Counted in 64 bits: near the top of the range the widened year does not
    // fit, and the largest year stands for it (no valid date has it).
    const std::int64_t widened = year + (std::int64_t{epoch} / 100) * 100 + (year < epoch % 100 ? 100 : 0);
    return widened > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(widened);
}

int DaysInMonth(int month, int year, int epoch) {
    year = ResolveEpoch(year, epoch);
    if (year < kFirstYear || year > kLastYear) return 0;
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        case 4: case 6: case 9: case 11: return 30;
        case 2: return IsLeapYear(year) ? 29 : 28;
        default: return 0;
    }
}

bool ValidDate(int day, int month, int year, int epoch) {
    year = ResolveEpoch(year, epoch);
    if (day < 1 || year < kFirstYear || year > kLastYear || month < 1 || month > 12) return false;
    return day <= DaysInMonth(month, year, 0);
}

std::int32_t DMYToDayNumber(int day, int month, int year, int epoch) {
    year = ResolveEpoch(year, epoch);
    if (!ValidDate(day, month, year, 0)) return kBadDayNumber;
    // January and February 1600 come before the first March-based year.
    if (year == kFirstYear && month < 3) return month == 1 ? day - 1 : day + 30;
    if (month > 2) {
        month -= 3;
    } else {
        month += 9;
        --year;
    }
    const std::int32_t y = year - kFirstYear;
    return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * month + 2) / 5 + day + 59;
}

void DayNumberToDMY(std::int32_t n, int& day, int& month, int& year) {
    if (!DayNumberValid(n)) {
        day = month = year = 0;
        return;
    }
    if (n <= 59) {
        year = kFirstYear;
        if (n <= 30) {
            month = 1;
            day = n + 1;
        } else {
            month = 2;
            day = n - 30;
        }
        return;
    }
    const std::int32_t i = 4 * (n - 59) - 1;
    const std::int32_t j = ((i % 146097) / 4) * 4 + 3;
    year = (i / 146097) * 100 + j / 1461;
    const std::int32_t k = ((j % 1461) + 4) / 4;
    const std::int32_t l = 5 * k - 3;
    day = ((l % 153) + 5) / 5;
    const std::int32_t m = l / 153;
    if (m < 10) {
        month = m + 3;
    } else {
        month = m - 9;
        ++year;
    }
    year += kFirstYear;
}

TStDayType WeekDayOfDayNumber(std::int32_t n) {
    if (!DayNumberValid(n)) return kBadWeekDay;
    return static_cast<TStDayType>((n + 6) % 7);
}

TStDayType WeekDayOfDate(int day, int month, int year, int epoch) {
    return WeekDayOfDayNumber(DMYToDayNumber(day, month, year, epoch));
}

void SecondsToHMS(std::int32_t t, int& hours, int& minutes, int& secs) {
    if (t < 0 || t > 86399) {
        hours = minutes = secs = 0;
        return;
    }
    hours = t / 3600;
    minutes = (t % 3600) / 60;
    secs = t % 60;
}

std::int32_t HMSToSeconds(int hours, int minutes, int secs) {
    const std::int32_t h = hours & 0xFF, m = minutes & 0xFF, s = secs & 0xFF;
    return ((h % 24) * 3600 + m * 60 + s) % 86400;
}

bool ValidTime(int hours, int minutes, int secs) {
    return hours >= 0 && hours <= 23 && minutes >= 0 && minutes < 60 && secs >= 0 && secs < 60;
}

std::int32_t DateTimeToDayNumber(TDateTime dt) {
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(dt, y, m, d);
    return DMYToDayNumber(d, m, y, 0);
}

std::int32_t DateTimeToSecondsOfDay(TDateTime dt) {
    if (!std::isfinite(dt) || dt < rtl::MinDateTime || dt > rtl::MaxDateTime) return kBadSecondsOfDay;
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(dt, h, m, s, ms);
    return HMSToSeconds(h, m, s);
}

TDateTime DayNumberToDateTime(std::int32_t n) {
    if (!DayNumberValid(n)) return 0.0;
    return static_cast<double>(n - kDayNumberOfDateTimeZero);
}

TDateTime SecondsOfDayToDateTime(std::int32_t t) {
    if (t < 0 || t > 86399) return 0.0;
    return t / rtl::SecsPerDay;
}

double DayNumberToAJD(std::int32_t n) { return n - 0.5 + 2305448.0; }

double DateToAJD(int year, int month, int day, std::int32_t seconds) {
    if (month < 1 || month > 12 || day < 1 || seconds < 0 || seconds > 86399) return kInvalidAJD;
    // February has 29 days by the leap rule of the calendar the date is in
    // (every fourth year in the Julian one), as the day count below has.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool gregorian = year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    const bool leap = year % 4 == 0 && (!gregorian || year % 100 != 0 || year % 400 == 0);
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    if (day > last) return kInvalidAJD;
    // Any int is a year here, so the year before the lowest one must fit.
    std::int64_t y = year;
    if (month <= 2) {
        --y;
        month += 12;
    }
    std::int64_t b = 0;
    if (y > 1582 || (y == 1582 && (month > 10 || (month == 10 && day >= 15)))) {
        const std::int64_t a = y / 100;
        b = 2 - a + a / 4;
    }
    // Whole days of the years since -4716 (floor, so that years before it
    // count correctly too) and of the months since March.
    const double yearDays = std::floor(365.25 * (static_cast<double>(y) + 4716.0));
    const double monthDays = std::floor(30.6001 * (month + 1));
    return yearDays + monthDays + day + static_cast<double>(b) - 1524.5 + seconds / 86400.0;
}

std::int32_t AJDToDayNumber(double jd, bool truncate) {
    const double x = jd + 0.5 - 2305448.0;
    // Only instants of days 0 to the last pass (NaN does not). Truncated,
    // every instant of the last day gives that day; rounded, one from its
    // noon on gives the day after it and is refused below.
    if (!(x >= 0.0 && x < kMaxDayNumber + 1.0)) return kBadDayNumber;
    const double whole = truncate ? std::trunc(x) : std::trunc(x + 0.5);
    if (whole > kMaxDayNumber) return kBadDayNumber;
    return static_cast<std::int32_t>(whole);
}

std::int32_t OvcCurrentDate() { return DateTimeToDayNumber(rtl::Now()); }

std::int32_t OvcCurrentTime() {
    const double t = rtl::Time() * 86400.0;
    if (!(t >= 0.0 && t < 86400.0)) return 0;
    return static_cast<std::int32_t>(t);
}

}  // namespace vxl
