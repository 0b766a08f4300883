/*
 * Tests the truncated series that give heliocentric longitude and latitude in radians and the
 * radius in AU for seven planets. Fixed values pin the sums at J2000, one test ties a wrapper to
 * the three series beneath it, and the last measures the truncation error against the complete
 * series. Planets are chosen by name through one table of function pointers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "astro/solarsystem/planet_series.h"
#include "astro/solarsystem/theory_math.h"
#include "tests/solarsystem/reference_places.h"

namespace vxl {
namespace {

using Wrapper = THeliocentricPlace (*)(double);

// The keys must match the planet names in the reference file, since at() throws for an unknown
// one.
const std::map<std::string, Wrapper>& Wrappers()
{
    static const std::map<std::string, Wrapper> wrappers = {
        {"Mercury", ComputeMercury}, {"Venus", ComputeVenus},   {"Mars", ComputeMars},     {"Jupiter", ComputeJupiter},
        {"Saturn", ComputeSaturn},   {"Uranus", ComputeUranus}, {"Neptune", ComputeNeptune},
    };
    return wrappers;
}

TEST(PlanetSeries, ValuesAtJ2000)
{
    struct Case {
        const char* planet;
        double L, B, R;
    } const cases[] = {
        {"Mercury", 4.429346726, -0.052757137, 0.466472691}, {"Venus", 3.187020682, 0.056978419, 0.720213396},
        {"Mars", 6.273542178, -0.024780454, 1.391205293},    {"Jupiter", 0.633461776, -0.020500306, 4.965388319},
        {"Saturn", 0.798005866, -0.040196875, 9.183730288},  {"Uranus", 5.522545758, -0.011951701, 19.923971510},
        {"Neptune", 5.304565290, 0.004223045, 30.120533984},
    };
    for (const Case& c : cases) {
        const THeliocentricPlace p = Wrappers().at(c.planet)(2451545.0);
        EXPECT_NEAR(p.Longitude, c.L, 1e-9) << c.planet;
        EXPECT_NEAR(p.Latitude, c.B, 1e-9) << c.planet;
        EXPECT_NEAR(p.Radius, c.R, 1e-9) << c.planet;
    }
}

TEST(PlanetSeries, LongitudeIsNotReduced)
{
    const THeliocentricPlace p = ComputeMercury(2460000.5);
    // About 96.8 turns. A caller that needs an angle within one turn has to reduce it.
    EXPECT_NEAR(p.Longitude, 608.130514921, 1e-9);
    EXPECT_NEAR(p.Radius, 0.455048846, 1e-9);
}

TEST(PlanetSeries, WrapperPassesPowersOfMillennia)
{
    const double jd = 2488070.0;
    // 36525 days after J2000 are one century, so t is 0.1.
    const double t = (jd - 2451545.0) / 365250.0;
    const THeliocentricPlace p = ComputeSaturn(jd);
    // Exact equality holds only if the wrapper forms the powers by the same products; another
    // order of multiplication could change the last bit.
    EXPECT_EQ(p.Longitude, SaturnLongitude(t, t * t, t * t * t, t * t * t * t, t * t * t * t * t));
    EXPECT_EQ(p.Latitude, SaturnLatitude(t, t * t, t * t * t, t * t * t * t, t * t * t * t * t));
    EXPECT_EQ(p.Radius, SaturnRadius(t, t * t, t * t * t, t * t * t * t, t * t * t * t * t));
}

// Against the complete series (of date) at random instants of 1900-2100: the
// truncation costs at most a few arcseconds in direction.
TEST(PlanetSeries, TruncationErrorAgainstCompleteSeries)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_EQ(ref.helio.size(), 7 * ref.sun.size());
    constexpr double deg = solarsystem_detail::kDegreesPerRadian;
    for (const test::RefHelio& r : ref.helio) {
        const THeliocentricPlace p = Wrappers().at(r.planet)(r.jd);
        EXPECT_LT(test::SeparationArcsec(p.Longitude * deg, p.Latitude * deg, r.L, r.B), 2.5)
            << r.planet << " jd " << r.jd;
        // The limit is relative to the radius: at Neptune's 30 AU it allows about 0.0009 AU.
        EXPECT_LT(std::fabs(p.Radius - r.R), 3e-5 * r.R) << r.planet << " jd " << r.jd;
    }
}

}  // namespace
}  // namespace vxl
