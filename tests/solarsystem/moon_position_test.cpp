/*
 * Checks the Moon's place at day and second pairs, and the helper that turns a distance into disc
 * size and parallax. Fixed cases cover rejected pairs and two known phases, a sweep checks the
 * bounds over the valid days, and the last test compares with the reference records. That test
 * joins Moon and Sun records by index and derives the expected phase from both, so the two lists
 * must hold the same instants in the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/theory_math.h"
#include "tests/solarsystem/reference_places.h"

namespace vxl {
namespace {

constexpr double kDeg = solarsystem_detail::kDegreesPerRadian;

TEST(MoonPosition, InvalidPairGivesSentinels)
{
    // Each pair breaks one bound: days run from 0 to 876581 and seconds from 0 to 86399.
    const TDayTimePair invalid[] = {{876582, 0}, {0, 86400}, {-1, 0}, {0, -1}};
    for (const TDayTimePair& pair : invalid) {
        const TMoonPlace m = MoonPositionChecked(pair);
        // Only the right ascension marks a rejected pair beyond doubt: a valid one is never
        // negative, while a declination of -1 can be real.
        EXPECT_EQ(m.RA, -1);
        EXPECT_EQ(m.Dec, -1);
        EXPECT_EQ(m.Illumination, 0);
        EXPECT_EQ(m.Diameter, 0);
        EXPECT_EQ(m.Parallax, 0);
        EXPECT_EQ(m.Elongation, 0);
    }
}

TEST(MoonPosition, DiscAndParallaxFromDistance)
{
    struct Case {
        double distanceKm, diameter, parallax;
    } const cases[] = {{356000, 0.5594, 1.0266}, {407000, 0.4893, 0.8979}};
    for (const Case& c : cases) {
        double diameter = 0, parallax = 0;
        solarsystem_detail::MoonDiscFromDistance(c.distanceKm, diameter, parallax);
        // Half a unit of the fourth decimal, to which the expected degrees are rounded.
        EXPECT_NEAR(diameter, c.diameter, 0.5e-4) << c.distanceKm;
        EXPECT_NEAR(parallax, c.parallax, 0.5e-4) << c.distanceKm;
    }
}

// Day 146097 is 1 January 2000, so 6 January is 146102 and 21 January is 146117.
TEST(MoonPosition, NewAndFullMoonOfJanuary2000)
{
    // New Moon 2000-01-06 18:14, full Moon (a total eclipse) 2000-01-21 04:44.
    const TMoonPlace newMoon = MoonPositionChecked({146102, 18 * 3600 + 14 * 60});
    EXPECT_LT(std::fabs(newMoon.Elongation), 6.0);
    // An elongation of 6 degrees lights (1 - cos 6) / 2 = 0.0027 of the disc, so this limit
    // matches the one above.
    EXPECT_LT(std::fabs(newMoon.Illumination), 0.003);
    const TMoonPlace fullMoon = MoonPositionChecked({146117, 4 * 3600 + 44 * 60});
    EXPECT_GT(std::fabs(fullMoon.Elongation), 179.0);
    EXPECT_GT(std::fabs(fullMoon.Illumination), 0.9999);
}

TEST(MoonPosition, RightAscensionInOneTurnBeforeAndAfter2000)
{
    for (std::int32_t day = 0; day <= 876581; day += 4111) {
        const TMoonPlace m = MoonPositionChecked({day, 1000});
        EXPECT_GE(m.RA, 0.0) << day;
        EXPECT_LT(m.RA, 360.0) << day;
        // The Moon's orbit is tilted about 5.1 degrees to an ecliptic tilted about 23.4, which
        // keeps the declination below about 28.6.
        EXPECT_LE(std::fabs(m.Dec), 30.0) << day;
        EXPECT_GT(m.Diameter, 0.48) << day;
        EXPECT_LT(m.Diameter, 0.57) << day;
    }
}

// Against ERFA moon98 (J2000 equator) at random instants of 1900-2100: the
// direction within the truncated theory's error, and the phase consistent with
// the reference Moon and Sun.
TEST(MoonPosition, AgreesWithReference)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_EQ(ref.moon.size(), ref.sun.size());
    ASSERT_GE(ref.moon.size(), 50u);
    int waning = 0;
    for (std::size_t i = 0; i < ref.moon.size(); ++i) {
        const test::RefMoon& r = ref.moon[i];
        const test::RefSun& s = ref.sun[i];
        const TMoonPlace m = MoonPositionChecked(r.pair);
        EXPECT_LT(test::SeparationArcsec(m.RA, m.Dec, r.ra, r.dec), 10.0) << "day " << r.pair.Day;

        double diameter = 0, parallax = 0;
        solarsystem_detail::MoonDiscFromDistance(r.distanceKm, diameter, parallax);
        // The expected value comes from the same helper, so this tests the distance: 1e-4 degrees
        // is roughly 75 km.
        EXPECT_NEAR(m.Diameter, diameter, 1e-4) << "day " << r.pair.Day;
        EXPECT_NEAR(m.Parallax, parallax, 2e-4) << "day " << r.pair.Day;

        const double sunRA = std::atan2(s.Y, s.X) * kDeg;
        const double sunDec = std::asin(s.Z / std::hypot(s.X, s.Y, s.Z)) * kDeg;
        const double psi = test::SeparationArcsec(r.ra, r.dec, sunRA, sunDec) / 3600.0;
        EXPECT_NEAR(std::fabs(m.Elongation), psi, 0.005) << "day " << r.pair.Day;
        EXPECT_NEAR(std::fabs(m.Illumination), (1.0 - std::cos(psi / kDeg)) / 2.0, 1e-4) << "day " << r.pair.Day;

        // Adding 720 keeps the dividend positive, as fmod keeps its sign. With the Moon at 10 and
        // the Sun at 100, 630 leaves 270: waning.
        const double w = std::fmod(r.ra - sunRA + 720.0, 360.0);
        // Near 0 and 180 a tiny error may flip the sign, so those instants are left out.
        if (std::fabs(w - 180.0) > 0.01 && w > 0.01 && w < 359.99) {
            const bool isWaning = w >= 180.0;
            waning += isWaning;
            EXPECT_EQ(m.Elongation < 0, isWaning) << "day " << r.pair.Day;
            EXPECT_EQ(m.Illumination < 0, isWaning) << "day " << r.pair.Day;
        }
    }
    // Both halves of the month are met.
    EXPECT_GT(waning, 10);
    EXPECT_LT(waning, static_cast<int>(ref.moon.size()) - 10);
}

}  // namespace
}  // namespace vxl
