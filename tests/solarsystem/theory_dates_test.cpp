#include <gtest/gtest.h>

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
