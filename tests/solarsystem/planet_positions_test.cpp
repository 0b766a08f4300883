/*
 * Tests the steps that turn heliocentric places into directions seen from the Earth: the arc
 * tangent over a full turn, the turn from ecliptic to equator, the precession to J2000, and the
 * final right ascension, declination and elongation. The helpers are checked with simple cases,
 * ComputePlanetPositions with reference records and with dates far outside their range. Results
 * are read from TPlanetPlaces by position, so the name tables here must follow its order, Mercury
 * at 0 to Neptune at 6.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include "astro/solarsystem/ecliptic_precession.h"
#include "astro/solarsystem/planet_positions.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_math.h"
#include "tests/solarsystem/reference_places.h"

namespace vxl {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = solarsystem_detail::kDegreesPerRadian;

TEST(PlanetPositions, QuadrantArcTanCases)
{
    // The caller passes the plain arc tangent of y / x as the third argument, and the function
    // moves it to the right quadrant. For y = 1, x = -1 it is -pi/4, and adding pi gives 3 pi/4.
    // With x = 0 the sign of y decides, and a zero y counts with the negative ones, giving 3 pi/2.
    const double a = std::atan(-0.5 / 2.0);
    struct Case {
        double y, x, a, expected;
    } const cases[] = {
        {1, 0, 0, kPi / 2},      {-1, 0, 0, 3 * kPi / 2}, {0, 0, 0, 3 * kPi / 2},
        {0, 1, 0, 0},            {0, -1, 0, kPi},         {-0.5, 2, a, a + 2 * kPi},
        {1, 1, kPi / 4, kPi / 4}, {1, -1, -kPi / 4, 3 * kPi / 4}, {-1, -1, kPi / 4, 5 * kPi / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(QuadrantArcTan(c.y, c.x, c.a), c.expected, 1e-15) << c.y << " " << c.x;
    // A direction a hair below the x axis stays inside the turn.
    EXPECT_LT(QuadrantArcTan(-1e-300, 1, -1e-300), 2 * kPi);
}

TEST(PlanetPositions, SunDirectionThroughGeocentricRADec)
{
    const double jd = 2460000.5;
    const TRectangular sun = GeocentricSunVector(jd);
    // With a zero second vector the result is the Sun's own direction, which SunRADec must reach
    // as well from a day and second pair.
    const TPlanetPlace p = GeocentricRADec(sun, TRectangular{}, false);
    // Day 0 begins at JD 2305447.5, so this midnight is day 2460001 - 2305448 = 154553, second 0.
    const double day = jd + 0.5 - 2305448;
    double ra = 0, dec = 0;
    SunRADec({static_cast<std::int32_t>(day), 0}, ra, dec);
    EXPECT_NEAR(p.RA, ra, 1e-9);
    EXPECT_NEAR(p.Dec, dec, 1e-9);
    EXPECT_EQ(p.Elongation, 0);
    // A zero vector has no direction but gives no NaN either.
    const TPlanetPlace zero = GeocentricRADec(TRectangular{}, TRectangular{}, false);
    EXPECT_EQ(zero.RA, 0);
    EXPECT_EQ(zero.Dec, 0);
}

TEST(PlanetPositions, EclipticToEquatorialRotatesByTheObliquity)
{
    // In radians, about 23.4393 degrees. A point on the ecliptic at longitude pi/2 is lifted by
    // just this angle, so its Y and Z are the cosine and sine.
    const double eps = 0.409092804;
    struct Case {
        double L, B, R, X, Y, Z;
    } const cases[] = {
        {0, 0, 2, 2, 0, 0},
        {kPi / 2, 0, 1, 0, std::cos(eps), std::sin(eps)},
        {0, kPi / 2, 1, 0, -std::sin(eps), std::cos(eps)},
    };
    for (const Case& c : cases) {
        const TRectangular v = EclipticToEquatorial(c.L, c.B, c.R);
        EXPECT_NEAR(v.X, c.X, 1e-15);
        EXPECT_NEAR(v.Y, c.Y, 1e-15);
        EXPECT_NEAR(v.Z, c.Z, 1e-15);
    }
}

TEST(PlanetPositions, PrecessionOfDateToJ2000AgainstReference)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_GE(ref.precess.size(), 50u);
    for (const test::RefPrecess& r : ref.precess) {
        const solarsystem_detail::EclipticPrecession precession(solarsystem_detail::JulianCenturies(r.jd));
        double lon = 0, lat = 0;
        // The rotation works in radians while the records are in degrees, hence the conversions on
        // both sides.
        precession.ToJ2000(r.lonDate / kDeg, r.latDate / kDeg, lon, lat);
        EXPECT_LT(test::SeparationArcsec(lon * kDeg, lat * kDeg, r.lonJ2000, r.latJ2000), 0.5) << r.jd;
    }
    // No rotation at J2000 itself.
    double lon = 0, lat = 0;
    solarsystem_detail::EclipticPrecession(0.0).ToJ2000(1.0, 0.5, lon, lat);
    EXPECT_NEAR(lon, 1.0, 1e-15);
    EXPECT_NEAR(lat, 0.5, 1e-15);
}

// Geocentric J2000 places against the complete series turned to the ICRS by
// ERFA and the Earth of ERFA epv00, at random instants of 1900-2100. The
// heliocentric truncation error (a few arcseconds) and the Sun's error are
// magnified by r / delta as seen from the Earth. The coarser ERFA plan94 is a
// second, independent check with its own published error added.
TEST(PlanetPositions, GeocentricPlacesAgainstReference)
{
    const auto& ref = test::LoadReferencePlaces();
    // Each Sun record goes with seven planet records; Pluto has a list of its own.
    ASSERT_EQ(ref.geo.size(), 7 * ref.sun.size());
    const std::map<std::string, std::pair<int, double>> planets = {
        // index, largest heliocentric longitude error of plan94 1800-2100 (arcsec)
        {"Mercury", {0, 7}}, {"Venus", {1, 7}},   {"Mars", {2, 26}},   {"Jupiter", {3, 78}},
        {"Saturn", {4, 87}}, {"Uranus", {5, 86}}, {"Neptune", {6, 11}},
    };
    // Allowance in arcseconds for the Earth's place in the second check. It adds to the planet's
    // own: Mercury gets 3 + 7 + 9 = 19 before scaling.
    constexpr double kEarthPlan94 = 9.0;
    for (const test::RefGeo& r : ref.geo) {
        TPlanetPlaces places;
        ComputePlanetPositions(r.jd, places);
        const auto& [index, plan94] = planets.at(r.planet);
        const TPlanetPlace& p = places[index];
        // An angular error at the Sun grows with the distances r and 1 AU and is seen from delta
        // away. Venus at r = 0.72 and delta = 0.28 gives 1.72 / 0.28 = 6.1, so 3 arcseconds become
        // about 18.
        const double scale = (r.r + 1.0) / r.delta;
        EXPECT_LT(test::SeparationArcsec(p.RA, p.Dec, r.ra, r.dec), 3.0 * scale) << r.planet << " jd " << r.jd;
        EXPECT_LT(test::SeparationArcsec(p.RA, p.Dec, r.ra94, r.dec94), (3.0 + plan94 + kEarthPlan94) * scale)
            << r.planet << " jd " << r.jd;
    }
}

TEST(PlanetPositions, PlutoAgainstReference)
{
    const auto& ref = test::LoadReferencePlaces();
    ASSERT_GE(ref.pluto.size(), 30u);
    for (const test::RefPluto& r : ref.pluto) {
        TPlanetPlaces places;
        ComputePlanetPositions(r.jd, places);
        const TPlanetPlace& p = places[static_cast<int>(TPlanetIndex::Pluto)];
        EXPECT_LT(test::SeparationArcsec(p.RA, p.Dec, r.ra, r.dec), 20.0) << r.jd;
    }
}

// Elongations against the reference places of the planet and the Sun.
TEST(PlanetPositions, ElongationsFromTheSun)
{
    const auto& ref = test::LoadReferencePlaces();
    const std::map<std::string, int> index = {{"Mercury", 0}, {"Venus", 1},  {"Mars", 2},   {"Jupiter", 3},
                                              {"Saturn", 4},  {"Uranus", 5}, {"Neptune", 6}};
    for (std::size_t i = 0; i < ref.geo.size(); ++i) {
        const test::RefGeo& r = ref.geo[i];
        // Records 0 to 6 share Sun record 0, records 7 to 13 share record 1, so the file must keep
        // the seven planets of an instant together.
        const test::RefSun& s = ref.sun[i / 7];
        TPlanetPlaces places;
        ComputePlanetPositions(r.jd, places);
        const double sunRA = std::atan2(s.Y, s.X) * kDeg;
        const double sunDec = std::asin(s.Z / std::hypot(s.X, s.Y, s.Z)) * kDeg;
        const double expected = test::SeparationArcsec(r.ra, r.dec, sunRA, sunDec) / 3600.0;
        const TPlanetPlace& p = places[index.at(r.planet)];
        EXPECT_NEAR(p.Elongation, expected, 0.01) << r.planet << " jd " << r.jd;
        if (r.planet == "Mercury") {
            EXPECT_LT(p.Elongation, 28.5);
        } else if (r.planet == "Venus") {
            // An inner planet cannot stray farther from the Sun: for Venus the sine is at most
            // about 0.728 / 0.983, or 47.8 degrees.
            EXPECT_LT(p.Elongation, 47.9);
        }
    }
}

TEST(PlanetPositions, EightPlacesInRangeAlsoFarFromTheSeriesRange)
{
    // The last two dates lie about 4000 years before and 4200 years after J2000, where the powers
    // of time in the series grow large.
    for (double jd : {2451545.0, 2305447.5, 2415020.5, 2488070.0, 1000000.0, 4000000.0}) {
        TPlanetPlaces places;
        // An entry that the call leaves unwritten keeps its -1 and fails the range checks below.
        places.fill(TPlanetPlace{-1, -1, -1});
        ComputePlanetPositions(jd, places);
        for (const TPlanetPlace& p : places) {
            EXPECT_TRUE(std::isfinite(p.RA) && std::isfinite(p.Dec) && std::isfinite(p.Elongation)) << jd;
            EXPECT_GE(p.RA, 0.0) << jd;
            EXPECT_LT(p.RA, 360.0) << jd;
            EXPECT_LE(std::fabs(p.Dec), 90.0) << jd;
            EXPECT_GE(p.Elongation, 0.0) << jd;
            EXPECT_LE(p.Elongation, 180.0) << jd;
        }
    }
}

}  // namespace
}  // namespace vxl
