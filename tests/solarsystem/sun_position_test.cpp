#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_math.h"
#include "tests/solarsystem/reference_places.h"

namespace vxl {
namespace {

constexpr std::int32_t kDay2000 = 146097;

TEST(SunPosition, InvalidPairGivesSentinels)
{
    const TDayTimePair invalid[] = {{876582, 0}, {0, 86400}, {-1, 0}, {0, -1}};
    for (const TDayTimePair& pair : invalid) {
        const TSunPlace s = SunPosition(pair);
        for (double v : {s.X, s.Y, s.Z, s.Distance, s.Longitude, s.Latitude})
            EXPECT_EQ(v, -99) << pair.Day << " " << pair.Seconds;
        double ra = 0, dec = 0;
        SunRADec(pair, ra, dec);
        EXPECT_EQ(ra, -1);
        EXPECT_EQ(dec, -99);
    }
}

TEST(SunPosition, WorkedValueAtJ2000)
{
    const TSunPlace s = SunPosition({kDay2000, 43200});
    EXPECT_NEAR(s.Distance, 0.98333, 0.5e-5);
    EXPECT_NEAR(s.Longitude, 280.378, 0.5e-3);
    // At t = 0 the distance is the R0 series alone.
    EXPECT_NEAR(s.Distance, 0.9833275023, 1e-9);
}

TEST(SunPosition, LongitudeInOneTurnAndVectorConsistent)
{
    // Every 37 days (and an odd second) across the whole valid range, so that
    // both signs of t and every season are met.
    for (std::int32_t day = 0; day <= 876581; day += 37 * 53) {
        const TDayTimePair pair{day, (day * 7) % 86400};
        const TSunPlace s = SunPosition(pair);
        EXPECT_GE(s.Longitude, 0.0);
        EXPECT_LT(s.Longitude, 360.0);
        EXPECT_NEAR(std::hypot(s.X, s.Y, s.Z), s.Distance, 1e-9);
        const TRectangular v = GeocentricSunVector(solarsystem_detail::JulianDateOfPair(pair));
        EXPECT_EQ(v.X, s.X);
        EXPECT_EQ(v.Y, s.Y);
        EXPECT_EQ(v.Z, s.Z);
        double ra = 0, dec = 0;
        SunRADec(pair, ra, dec);
        EXPECT_GE(ra, 0.0);
        EXPECT_LT(ra, 360.0);
        EXPECT_LE(std::fabs(dec), 23.5);
    }
}

// The place of an instant is the same bits whatever was asked before: the
// same instant again, its neighbours a second or a day away, an invalid
// pair in between. The reference for each comes from a thread that asks for
// nothing else.
TEST(SunPosition, PlaceDoesNotDependOnWhatWasAskedBefore)
{
    const TDayTimePair pairs[] = {
        {155399, 3600}, {155399, 3600}, {155399, 3601}, {155399, 3600}, {155400, 3600},
        {155399, 3600}, {155399, 0},    {155399, -1},   {155399, 0},    {155399, 86399},
        {-700000, 0},   {155399, 86399}, {155398, 86399}, {155399, 3601},
    };
    for (const TDayTimePair& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair.Day) + " " + std::to_string(pair.Seconds));
        TSunPlace fresh;
        std::thread([&] { fresh = SunPosition(pair); }).join();
        const TSunPlace place = SunPosition(pair);
        EXPECT_EQ(std::memcmp(&place, &fresh, sizeof place), 0);
        double ra = 0, dec = 0, freshRA = 0, freshDec = 0;
        std::thread([&] { SunRADec(pair, freshRA, freshDec); }).join();
        SunRADec(pair, ra, dec);
        EXPECT_EQ(ra, freshRA);
        EXPECT_EQ(dec, freshDec);
    }
}

// Against the Earth of ERFA epv00 at random instants of 1900-2100.
TEST(SunPosition, AgreesWithReferenceWithinTwoArcsecondsAndFiveMicroAU)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_GE(ref.sun.size(), 50u);
    constexpr double deg = solarsystem_detail::kDegreesPerRadian;
    for (const test::RefSun& r : ref.sun) {
        const TSunPlace s = SunPosition(r.pair);
        double ra = 0, dec = 0;
        SunRADec(r.pair, ra, dec);
        const double rr = std::hypot(r.X, r.Y, r.Z);
        const double refRA = std::atan2(r.Y, r.X) * deg;
        const double refDec = std::asin(r.Z / rr) * deg;
        EXPECT_LT(test::SeparationArcsec(ra, dec, refRA, refDec), 2.0) << "day " << r.pair.Day;
        EXPECT_LT(std::fabs(s.Distance - rr), 5e-6) << "day " << r.pair.Day;
        EXPECT_LT(std::hypot(s.X - r.X, s.Y - r.Y, s.Z - r.Z), 5e-6 + rr * 2.0 / 206264.8) << "day " << r.pair.Day;
    }
}

}  // namespace
}  // namespace vxl
