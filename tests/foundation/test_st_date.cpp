#include "foundation/st_date.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/astro_naming.h"

namespace vxl {
namespace {

// Rows of a committed CSV fixture (header skipped), as numbers.
std::vector<std::vector<double>> ReadCsv(const std::string& name) {
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/calendar/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::vector<double>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<double> row;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) row.push_back(std::stod(cell));
        rows.push_back(row);
    }
    return rows;
}

TEST(StDate, DayNumbersOfKnownDates) {
    struct Case {
        int d, m, y, epoch;
        std::int32_t n;
    };
    const Case cases[] = {
        {1, 1, 1600, 0, 0},        {29, 2, 1600, 0, 59},      {1, 3, 1600, 0, 60},
        {30, 12, 1899, 0, 109571}, {1, 1, 2000, 0, 146097},   {29, 2, 2000, 0, 146156},
        {10, 12, 2026, 0, 155937}, {31, 12, 3999, 0, 876581}, {5, 3, 26, 2000, 155657},
        // Invalid dates.
        {1, 1, 4000, 0, -1},       {29, 2, 1900, 0, -1},      {31, 4, 2000, 0, -1},
        {1, 13, 2000, 0, -1},      {0, 1, 2000, 0, -1},       {31, 12, 1599, 0, -1},
        {5, 3, 26, 0, -1},  // a two-digit year without epoch stays below 1600
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DMYToDayNumber(c.d, c.m, c.y, c.epoch), c.n) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(OvcDMYToDayNumber(c.d, c.m, c.y, c.epoch), c.n);
    }
    int d = 9, m = 9, y = 9;
    DayNumberToDMY(-1, d, m, y);
    EXPECT_EQ(d + m + y, 0);
    DayNumberToDMY(876582, d, m, y);
    EXPECT_EQ(d + m + y, 0);
}

// Walks the calendar a day at a time from 1600-01-01 with nothing but the
// month lengths and the leap rule, and compares every valid day both ways.
TEST(StDate, EveryDayOfTheRangeMatchesAWalkedCalendar) {
    int d = 1, m = 1, y = 1600;
    for (std::int32_t n = 0; n <= kMaxDayNumber; ++n) {
        ASSERT_EQ(DMYToDayNumber(d, m, y, 0), n) << y << "-" << m << "-" << d;
        int dd = 0, mm = 0, yy = 0;
        DayNumberToDMY(n, dd, mm, yy);
        ASSERT_TRUE(dd == d && mm == m && yy == y) << n;
        static constexpr int kLen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int len = m == 2 && leap ? 29 : kLen[m - 1];
        if (++d > len) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    EXPECT_EQ(y, 4000);
}

TEST(StDate, LeapYearsEpochsAndMonthLengths) {
    for (int y : {1600, 2000, 2004, 2400}) EXPECT_TRUE(IsLeapYear(y)) << y;
    for (int y : {1700, 1900, 2001, 2100, 4000}) EXPECT_FALSE(IsLeapYear(y)) << y;

    EXPECT_EQ(ResolveEpoch(5, 1950), 2005);
    EXPECT_EQ(ResolveEpoch(60, 1950), 1960);
    EXPECT_EQ(ResolveEpoch(49, 1950), 2049);
    EXPECT_EQ(ResolveEpoch(50, 1950), 1950);
    EXPECT_EQ(ResolveEpoch(99, 2000), 2099);
    EXPECT_EQ(ResolveEpoch(1999, 1950), 1999);
    EXPECT_EQ(ResolveEpoch(5, 0), 5);
    // A negative year is no two-digit year: -1 is what a year field that
    // cannot be read gives, and it must stay invalid.
    EXPECT_EQ(ResolveEpoch(-1, 1950), -1);
    EXPECT_EQ(ResolveEpoch(-5, 1950), -5);
    EXPECT_FALSE(ValidDate(1, 1, -1, 1950));
    // An epoch at the top of the range widens to no valid year, never around
    // to a negative one.
    EXPECT_EQ(ResolveEpoch(99, INT_MAX), INT_MAX);
    EXPECT_EQ(ResolveEpoch(5, INT_MAX), INT_MAX);
    EXPECT_FALSE(ValidDate(1, 1, 5, INT_MAX));

    EXPECT_EQ(DaysInMonth(2, 0, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 1700, 0), 28);
    EXPECT_EQ(DaysInMonth(4, 2024, 0), 30);
    EXPECT_EQ(DaysInMonth(13, 2024, 0), 0);
    EXPECT_EQ(DaysInMonth(1, 1599, 0), 0);
}

TEST(StDate, WeekDays) {
    EXPECT_EQ(WeekDayOfDayNumber(0), TStDayType::Saturday);
    EXPECT_EQ(WeekDayOfDayNumber(146097), TStDayType::Saturday);
    EXPECT_EQ(OvcDayOfWeek(155937), TStDayType::Thursday);
    EXPECT_EQ(WeekDayOfDayNumber(-1), kBadWeekDay);
    EXPECT_EQ(static_cast<int>(kBadWeekDay), 7);
    EXPECT_EQ(WeekDayOfDate(5, 3, 2024, 0), TStDayType::Tuesday);
    EXPECT_EQ(WeekDayOfDate(30, 2, 2024, 0), kBadWeekDay);
}

TEST(StDate, SecondsOfDay) {
    // Each part is taken as an 8-bit unsigned value first: 256 wraps to 0
    // and -1 reads as 255; the hours then wrap at 24 and the sum at a day.
    struct Case {
        int h, m, s;
        std::int32_t expected;
    };
    for (const Case& c : {Case{25, 0, 0, 3600},
                          Case{23, 59, 59, 86399},
                          Case{0, 0, 0, 0},
                          Case{256, 0, 0, 0},
                          Case{257, 1, 1, 3661},
                          Case{0, 300, 0, 44 * 60},
                          Case{0, 0, 261, 5},
                          Case{-1, 0, 0, 15 * 3600},
                          Case{0, -1, 0, 255 * 60},
                          Case{0, 0, -1, 255},
                          Case{23, 255, 255, 11955}}) {
        EXPECT_EQ(HMSToSeconds(c.h, c.m, c.s), c.expected) << c.h << ":" << c.m << ":" << c.s;
    }
    int h = 0, m = 0, s = 0;
    SecondsToHMS(86399, h, m, s);
    EXPECT_TRUE(h == 23 && m == 59 && s == 59);
    SecondsToHMS(3723, h, m, s);
    EXPECT_TRUE(h == 1 && m == 2 && s == 3);
    for (std::int32_t bad : {-1, 86400}) {
        SecondsToHMS(bad, h, m, s);
        EXPECT_EQ(h + m + s, 0) << bad;
    }
    EXPECT_TRUE(ValidTime(23, 59, 59));
    EXPECT_FALSE(ValidTime(24, 0, 0));
    EXPECT_FALSE(ValidTime(0, 60, 0));
    EXPECT_FALSE(ValidTime(0, 0, 60));
    EXPECT_FALSE(ValidTime(-1, 0, 0));
}

TEST(StDate, DateTimes) {
    EXPECT_EQ(DateTimeToDayNumber(0.0), 109571);
    EXPECT_EQ(DateTimeToDayNumber(-109571.0), 0);
    EXPECT_EQ(DateTimeToDayNumber(-109572.0), -1);   // 1599-12-31
    EXPECT_EQ(DateTimeToDayNumber(767010.5), 876581);  // 3999-12-31 12:00
    EXPECT_EQ(DateTimeToDayNumber(767011.0), -1);      // 4000-01-01
    EXPECT_EQ(DateTimeToDayNumber(-1.25), 109570);   // 1899-12-29 06:00
    EXPECT_EQ(DateTimeToSecondsOfDay(-1.25), 21600);
    EXPECT_EQ(DateTimeToSecondsOfDay(0.5), 43200);
    EXPECT_EQ(DateTimeToSecondsOfDay(0.5 + 0.9 / 86400), 43200);  // milliseconds dropped
    EXPECT_EQ(DateTimeToDayNumber(NAN), -1);
    EXPECT_EQ(DateTimeToSecondsOfDay(NAN), -1);
    EXPECT_EQ(DateTimeToSecondsOfDay(INFINITY), -1);

    // A time that rounds to midnight belongs to the next day, in both parts.
    const double almost = 100.0 + (86400.0 - 0.0002) / 86400.0;
    EXPECT_EQ(DateTimeToDayNumber(almost), DateTimeToDayNumber(101.0));
    EXPECT_EQ(DateTimeToSecondsOfDay(almost), 0);

    EXPECT_EQ(DayNumberToDateTime(109571), 0.0);
    EXPECT_EQ(DayNumberToDateTime(0), -109571.0);
    EXPECT_EQ(DayNumberToDateTime(-1), 0.0);
    EXPECT_EQ(SecondsOfDayToDateTime(43200), 0.5);
    EXPECT_EQ(SecondsOfDayToDateTime(-1), 0.0);
    EXPECT_EQ(SecondsOfDayToDateTime(86400), 0.0);

    for (std::int32_t n : {0, 59, 60, 109571, 146097, 876581})
        EXPECT_EQ(OvcDateTimeToDayNumber(OvcDayNumberToDateTime(n)), n);
    for (std::int32_t n : {109571, 146097, 876581})
        EXPECT_EQ(DateTimeToSecondsOfDay(DayNumberToDateTime(n) + SecondsOfDayToDateTime(45296)), 45296);
}

TEST(StDate, JulianDatesOfKnownDates) {
    EXPECT_EQ(DayNumberToAJD(0), 2305447.5);
    EXPECT_EQ(DateToAJD(1582, 10, 15, 0), 2299160.5);
    EXPECT_EQ(DateToAJD(1582, 10, 4, 0), 2299159.5);
    EXPECT_EQ(DateToAJD(2000, 1, 1, 43200), 2451545.0);
    EXPECT_EQ(DateToAJD(1600, 1, 1, 0), 2305447.5);
    for (auto [y, m, d, s] : {std::array{2000, 2, 30, 0}, std::array{2000, 3, 1, 86400},
                              std::array{2000, 3, 1, -1}, std::array{2000, 0, 1, 0},
                              std::array{2000, 13, 1, 0}, std::array{1900, 2, 29, 0},
                              std::array{2000, 3, 0, 0}})
        EXPECT_EQ(DateToAJD(y, m, d, s), kInvalidAJD) << y << "-" << m << "-" << d << " " << s;
    // Leap days by the calendar of the date: 1500 and 100 are Julian leap
    // years, 1700 is no Gregorian one.
    EXPECT_EQ(DateToAJD(1500, 2, 29, 0), 2268991.5);
    EXPECT_EQ(DateToAJD(100, 2, 29, 0), 1757641.5);
    EXPECT_EQ(DateToAJD(1700, 2, 29, 0), kInvalidAJD);
    // Any year is accepted, the extremes included: January and February count
    // in the year before without leaving the range of the year's type.
    EXPECT_EQ(DateToAJD(INT_MIN, 3, 1, 0) - DateToAJD(INT_MIN, 1, 1, 0), 60.0);
    EXPECT_EQ(DateToAJD(INT_MAX, 3, 1, 0) - DateToAJD(INT_MAX, 2, 28, 0), 1.0);

    EXPECT_EQ(AJDToDayNumber(2305447.5, true), 0);
    EXPECT_EQ(AJDToDayNumber(2305447.0, true), -1);
    EXPECT_EQ(AJDToDayNumber(2305447.5 + 0.75, true), 0);
    EXPECT_EQ(AJDToDayNumber(2305447.5 + 0.75, false), 1);
    EXPECT_EQ(AJDToDayNumber(DayNumberToAJD(876581) + 0.9, true), 876581);
    EXPECT_EQ(AJDToDayNumber(DayNumberToAJD(876582), true), -1);
    // Rounded, the last day's morning is the last day and its afternoon
    // would be the day after, which is none.
    EXPECT_EQ(AJDToDayNumber(DayNumberToAJD(876581) + 0.25, false), 876581);
    EXPECT_EQ(AJDToDayNumber(DayNumberToAJD(876581) + 0.75, false), -1);
    EXPECT_EQ(AJDToDayNumber(NAN, true), -1);
    EXPECT_EQ(AJDToDayNumber(INFINITY, false), -1);
}

// Julian dates of both calendars over the whole range against ERFA and an
// independent Julian-calendar count (tools/gen_calendar_reference.py).
TEST(StDate, JulianDatesAgreeWithTheReference) {
    const auto rows = ReadCsv("julian_dates.csv");
    ASSERT_GT(rows.size(), 1000u);
    int dayNumbersChecked = 0;
    for (const auto& r : rows) {
        const int y = int(r[0]), m = int(r[1]), d = int(r[2]), s = int(r[3]);
        const double jd = r[4];
        EXPECT_NEAR(DateToAJD(y, m, d, s), jd, 1e-6) << y << "-" << m << "-" << d;
        EXPECT_NEAR(CalendarToJD(std::int16_t(y), std::int16_t(m), d + s / 86400.0, 0.0), jd, 1e-6)
            << y << "-" << m << "-" << d;
        if (y >= 1600 && y <= 3999) {
            const std::int32_t n = DMYToDayNumber(d, m, y, 0);
            EXPECT_NEAR(DayNumberToAJD(n) + s / 86400.0, jd, 1e-6) << y << "-" << m << "-" << d;
            EXPECT_EQ(AJDToDayNumber(jd, true), n);
            ++dayNumbersChecked;
        }
    }
    EXPECT_GT(dayNumbersChecked, 300);
}

TEST(StDate, JulianDatesFallOnTheReferenceDay) {
    for (const auto& r : ReadCsv("jd_to_calendar.csv")) {
        int d = 0, m = 0, y = 0;
        DayNumberToDMY(AJDToDayNumber(r[0], true), d, m, y);
        EXPECT_TRUE(y == int(r[1]) && m == int(r[2]) && d == int(r[3])) << std::fixed << r[0];
    }
}

}  // namespace
}  // namespace vxl
