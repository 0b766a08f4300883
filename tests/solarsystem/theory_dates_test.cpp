#include <gtest/gtest.h>

#include <cmath>

#include "astro/solarsystem/theory_dates.h"
#include "astro/solarsystem/theory_math.h"

namespace vxl {
namespace {

// Day number of 2000-01-01: JD 2451544.5 at its midnight.
constexpr std::int32_t kDay2000 = 146097;

TEST(TheoryDates, ValidDayTimeAcceptsExactlyTheRange)
{
    struct Case {
        std::int32_t day, seconds;
        bool valid;
    } const cases[] = {
        {0, 0, true},       {876581, 86399, true}, {kDay2000, 43200, true}, {-1, 0, false},
        {876582, 0, false}, {0, -1, false},        {0, 86400, false},       {INT32_MIN, INT32_MIN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidDayTime({c.day, c.seconds}), c.valid) << c.day << " " << c.seconds;
}

TEST(TheoryDates, DateTimeAndJulianDateConvertByTheFixedOffset)
{
    EXPECT_EQ(AJDOffset, 2415018.5);
    EXPECT_EQ(DateTimeToAJD(0), 2415018.5);
    EXPECT_EQ(DateTimeToAJD(36526.5), 2451545.0);  // 2000-01-01 12:00
    EXPECT_EQ(AJDToDateTime(2451545.0), 36526.5);
    for (double dt : {-109571.0, -1.25, 0.0, 12345.678, 36526.5, 767010.999})
        EXPECT_NEAR(AJDToDateTime(DateTimeToAJD(dt)), dt, 1e-9);
}

TEST(TheoryDates, PairJulianDateAndTimeArguments)
{
    using namespace solarsystem_detail;
    EXPECT_EQ(JulianDateOfPair({0, 0}), 2305447.5);
    const double jd = JulianDateOfPair({kDay2000, 43200});
    EXPECT_EQ(jd, 2451545.0);
    EXPECT_EQ(JulianMillennia(jd), 0.0);
    EXPECT_EQ(JulianCenturies(jd), 0.0);
    // The last second of the range.
    EXPECT_NEAR(JulianDateOfPair({876581, 86399}), 2305447.5 + 876581 + 86399.0 / 86400.0, 1e-9);
}

// The instant of a Julian date counts from the midnight at or before it, on
// either side of date-time 0 (1899-12-30): a date-time below zero must not be
// read the way the run-time library encodes negative date-times (the whole
// days toward zero and the time of day as a positive fraction).
TEST(TheoryDates, DayTimeOfJulianDateCountsFromTheMidnightBefore)
{
    struct Case {
        double jd;
        std::int32_t day, seconds;
    } const cases[] = {
        {2305447.5, 0, 0},                                 // 1600-01-01 00:00
        {2305448.0, 0, 43200},                             // 1600-01-01 12:00
        {2391598.5 + 0.3, 86151, 25920},                   // 1835-11-16 07:12
        {2415017.25, 109569, 64800},                       // 1899-12-28 18:00
        {2415017.75, 109570, 21600},                       // 1899-12-29 06:00
        {2415018.5, 109571, 0},                            // 1899-12-30 00:00
        {2415019.0, 109571, 43200},                        // 1899-12-30 12:00
        {2451545.0, kDay2000, 43200},                      // 2000-01-01 12:00
        {2460846.5 + 12600.0 / 86400.0, 155399, 12600},    // 2025-06-20 03:30
        {2451544.5 - 0.0004 / 86400.0, kDay2000, 0},       // 0.4 ms before midnight
        {2451544.5 - 0.7 / 86400.0, kDay2000 - 1, 86399},  // 0.7 s before midnight
        {2305447.5 + 876581 + 86399.0 / 86400.0, 876581, 86399},
    };
    for (const Case& c : cases) {
        const TDayTimePair pair = DayTimeOfJulianDate(c.jd);
        EXPECT_EQ(pair.Day, c.day) << std::fixed << c.jd;
        EXPECT_EQ(pair.Seconds, c.seconds) << std::fixed << c.jd;
        EXPECT_TRUE(ValidDayTime(pair)) << std::fixed << c.jd;
    }
    for (double jd : {2305447.5 - 0.25, 2305447.5 + 876582, -1e300, 1e300, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(ValidDayTime(DayTimeOfJulianDate(jd))) << jd;
}

TEST(TheoryDates, ReduceToTurnStaysInsideTheTurn)
{
    using namespace solarsystem_detail;
    struct Case {
        double x, turn, expected;
    } const cases[] = {
        {370.0, 360.0, 10.0}, {-10.0, 360.0, 350.0}, {-720.0, 360.0, 0.0}, {720.0, 360.0, 0.0}, {0.0, 360.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReduceToTurn(c.x, c.turn), c.expected, 1e-12) << c.x;
    // A value a hair below a multiple of the turn must not come out as a whole turn.
    const double r = ReduceToTurn(-1e-300, kTwoPi);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, kTwoPi);
}

}  // namespace
}  // namespace vxl
