/*
 * Tests Pluto's heliocentric place, which comes from a method of its own, first against worked
 * values and then against reference records.
 */
#include <gtest/gtest.h>

#include "astro/solarsystem/pluto.h"
#include "astro/solarsystem/theory_math.h"
#include "tests/solarsystem/reference_places.h"

namespace vxl {
namespace {

constexpr double kDeg = solarsystem_detail::kDegreesPerRadian;

TEST(Pluto, WorkedValues)
{
    struct Case {
        // The longitude is given in both units to check the conversion too: 392.11478 degrees is
        // 6.843694 radians, more than one turn.
        double jd, longitudeDeg, longitudeRad, latitudeDeg, radius;
    } const cases[] = {
        {2451545.0, 250.54546, 4.372843, 11.16129, 30.223585},
        {2488070.0, 392.11478, 6.843694, -16.80012, 48.933233},  // returned unreduced
    };
    for (const Case& c : cases) {
        const THeliocentricPlace p = ComputePluto(c.jd);
        // Half a unit of the fifth decimal, the rounding of the expected value.
        EXPECT_NEAR(p.Longitude * kDeg, c.longitudeDeg, 0.5e-5) << c.jd;
        EXPECT_NEAR(p.Longitude, c.longitudeRad, 0.5e-6) << c.jd;
        EXPECT_NEAR(p.Latitude * kDeg, c.latitudeDeg, 0.5e-5) << c.jd;
        EXPECT_NEAR(p.Radius, c.radius, 0.5e-6) << c.jd;
    }
}

// Against the later published coefficients of the same method (python3-pymeeus)
// at random instants of 1885-2099.
TEST(Pluto, HeliocentricWithinTwentyArcsecondsOfReference)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_GE(ref.pluto.size(), 30u);
    for (const test::RefPluto& r : ref.pluto) {
        const THeliocentricPlace p = ComputePluto(r.jd);
        // The separation depends on the sine of half the difference squared, so an unreduced
        // longitude needs no reduction here.
        EXPECT_LT(test::SeparationArcsec(p.Longitude * kDeg, p.Latitude * kDeg, r.L, r.B), 20.0) << r.jd;
        EXPECT_NEAR(p.Radius, r.r, 2e-3) << r.jd;
    }
}

}  // namespace
}  // namespace vxl
