// Väisälä trial orbits from two places of a known orbit whose perihelion
// falls at the second time: places from libnova's elliptic motion and
// ERFA's Earth (test only), geometric (no light time).
#include <gtest/gtest.h>

#include <erfa.h>
#include <libnova/libnova.h>

#include <cmath>

#include "astro/ephemeris/ephemeris.h"
#include "test_ephemeris_support.h"

namespace vxl {
namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

// The Sun seen from the Earth's centre (ERFA's heliocentric Earth turned
// round), AU, J2000 equator.
Vec Sun(double jd)
{
    double pvh[2][3], pvb[2][3];
    eraEpv00(jd, 0, pvh, pvb);
    return {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
}

Vec Helio(ln_ell_orbit orbit, double jd)
{
    ln_rect_posn p{};
    ln_get_ell_helio_rect_posn(&orbit, jd, &p);
    return {p.X, p.Y, p.Z};
}

TPositionData Place(const ln_ell_orbit& orbit, double jd)
{
    const Vec h = Helio(orbit, jd), s = Sun(jd);
    const double x = h.x + s.x, y = h.y + s.y, z = h.z + s.z;
    TPositionData p;
    p.JD = jd;
    p.RA = std::fmod(std::atan2(y, x) * kDeg + 360.0, 360.0);
    p.DC = std::atan2(z, std::hypot(x, y)) * kDeg;
    return p;
}

// An orbit with the given angles and eccentricity, perihelion at t2, whose
// perihelion lies at a distance rho from the Earth measured in the plane of
// the equator (the trial distance of the search).
ln_ell_orbit OrbitAt(double inc, double node, double argPer, double e, double t2, double rho)
{
    ln_ell_orbit unit{1.0 / (1 - e), e, inc, argPer, node, 0, t2};
    unit.n = ln_get_ell_mean_motion(unit.a);
    const Vec p = Helio(unit, t2);  // perihelion direction, q = 1
    const Vec s = Sun(t2);
    // |(q p + s) in the equator plane| = rho.
    const double A = p.x * p.x + p.y * p.y;
    const double B = 2 * (p.x * s.x + p.y * s.y);
    const double C = s.x * s.x + s.y * s.y - rho * rho;
    const double q = (-B + std::sqrt(B * B - 4 * A * C)) / (2 * A);
    ln_ell_orbit orbit = unit;
    orbit.a = q / (1 - e);
    orbit.n = ln_get_ell_mean_motion(orbit.a);
    return orbit;
}

double AngleDiff(double a, double b)
{
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

TEST(VaisalaOrbits, TheTrialAtTheTrueDistanceFindsTheOrbit)
{
    struct Case {
        const char* what;
        double inc, node, argPer, e, rho, days;
    };
    const Case cases[] = {
        {"low inclination, one day", 8.0, 80.0, 50.0, 0.12, 1.3, 1.0},
        {"steep, two days", 35.0, 210.0, 300.0, 0.2, 1.3, 2.0},
        {"retrograde, farther trial", 150.0, 20.0, 120.0, 0.1, 1.7, 1.0},
    };
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    const double t2 = 2460846.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ln_ell_orbit orbit = OrbitAt(c.inc, c.node, c.argPer, c.e, t2, c.rho);
        TInitPosArray init{};
        init[0] = Place(orbit, t2 - c.days);
        init[1] = Place(orbit, t2);
        TOrbitalElements elems;
        TVaisalaElementsArray velems;
        TVaisalaPositionsArray vpos;
        vpos[3].RA = 5;
        ASSERT_TRUE(eph->FindVaisalaElements(init, elems, velems, vpos));
        const int trial = static_cast<int>(std::lround((c.rho - 0.5) / 0.2));
        const TOrbitalElements& t = velems[static_cast<std::size_t>(trial)];
        EXPECT_NEAR(t.SMAxis, orbit.a, 1e-3);
        EXPECT_NEAR(t.OrbEc, orbit.e, 1e-3);
        EXPECT_LT(AngleDiff(t.OrbInc, orbit.i), 0.05);
        EXPECT_LT(AngleDiff(t.AscNode, orbit.omega), 0.05);
        EXPECT_LT(AngleDiff(t.ArgPer, orbit.w), 0.05);
        EXPECT_EQ(test::V(t.OscDate), t2);
        EXPECT_EQ(test::V(t.PerihelionJD), t2);
        EXPECT_EQ(test::V(t.MeanAnom), 0);
        // Every trial has its a and e; Elems is the last trial accepted.
        int last = -1;
        for (int i = 0; i < 10; ++i) {
            const TOrbitalElements& v = velems[static_cast<std::size_t>(i)];
            EXPECT_TRUE(std::isfinite(v.SMAxis) && v.SMAxis != 0) << i;
            if (v.OscDate != 0) last = i;
        }
        ASSERT_GE(last, trial);
        EXPECT_EQ(elems, velems[static_cast<std::size_t>(last)]);
        for (const TVaisalaPos& p : vpos) EXPECT_EQ(p, TVaisalaPos{});
    }
}

TEST(VaisalaOrbits, DegenerateObservationsFailWithoutNaN)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    const double t2 = 2460846.5;
    const ln_ell_orbit orbit = OrbitAt(8.0, 80.0, 50.0, 0.12, t2, 1.3);
    struct Case {
        const char* what;
        TInitPosArray init;
    };
    TInitPosArray same{}, pole{}, southPole{};
    same[0] = same[1] = Place(orbit, t2);
    pole[0] = Place(orbit, t2 - 1);
    pole[1] = Place(orbit, t2);
    pole[1].DC = 90;
    southPole = pole;
    southPole[0].DC = -90;
    const Case cases[] = {{"identical times", same}, {"declination +90", pole},
                          {"declination -90", southPole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOrbitalElements elems;
        elems.SMAxis = 7;
        TVaisalaElementsArray velems;
        TVaisalaPositionsArray vpos;
        EXPECT_FALSE(eph->FindVaisalaElements(c.init, elems, velems, vpos));
        EXPECT_EQ(test::V(elems.SMAxis), 7);
        for (const TOrbitalElements& v : velems)
            for (double x : {v.SMAxis, v.OrbEc, v.ArgPer, v.AscNode, v.OrbInc})
                EXPECT_TRUE(std::isfinite(x));
    }

    // Two places no trial explains: nothing accepted, a and e still filled.
    TInitPosArray far{};
    far[0] = {2460845.5, 10.0, 10.0};
    far[1] = {2460846.5, 200.0, -60.0};
    TOrbitalElements elems;
    elems.SMAxis = 7;
    TVaisalaElementsArray velems;
    TVaisalaPositionsArray vpos;
    EXPECT_FALSE(eph->FindVaisalaElements(far, elems, velems, vpos));
    EXPECT_EQ(test::V(elems.SMAxis), 7);
    for (const TOrbitalElements& v : velems) {
        EXPECT_NE(test::V(v.SMAxis), 0);
        EXPECT_EQ(test::V(v.OscDate), 0);
    }
}

}  // namespace
}  // namespace vxl
