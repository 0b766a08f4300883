// Phase angle, elongation and magnitude: hand-computed triangles and the
// H, G phase functions, the comet formula, and the faults that must not pass
// as results.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/magnitude.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/st_date.h"

namespace vxl {
namespace {

constexpr double kJD = 2460858.25;  // 2025-07-01 18:00 UT

double SunDistance(double jd)
{
    const double dt = AJDToDateTime(jd);
    return SunPosition(TDayTimePair{DateTimeToDayNumber(dt), DateTimeToSecondsOfDay(dt)}).Distance;
}

// A record whose triangle Sun-Earth-object has the given phase angle (beta)
// and Earth distance; r follows from the Sun's distance R on the date.
TPositionRec Triangle(double betaDeg, double delta)
{
    const double R = SunDistance(kJD);
    const double b = betaDeg * 3.14159265358979323846 / 180.0;
    // R^2 = r^2 + delta^2 - 2 r delta cos(beta), solved for r.
    const double r = delta * std::cos(b) + std::sqrt(R * R - delta * delta * std::sin(b) * std::sin(b));
    TPositionRec pr;
    pr.JD = kJD;
    pr.EDist = delta;
    pr.SDist = r;
    return pr;
}

TEST(Magnitude, RightAngledTriangle)
{
    const double R = SunDistance(kJD);
    TPositionRec pr;
    pr.JD = kJD;
    pr.EDist = R / std::sqrt(2.0);
    pr.SDist = R / std::sqrt(2.0);
    std::string error;
    ASSERT_TRUE(ApparentMagnitude(pr, 10.0, 0.15, true, error));
    EXPECT_NEAR(pr.PA, 90.0, 1e-9);
    EXPECT_NEAR(pr.Elong, 45.0, 1e-9);
}

TEST(Magnitude, PhaseFunctionsAndTheirOneDegreeZones)
{
    struct Case {
        double beta;
        bool unitPhase;  // both phase functions taken as 1
    };
    const Case cases[] = {{0.5, true}, {1.5, false}, {20.0, false}, {90.0, false}, {178.5, false},
                          {179.5, true}};
    for (const Case& c : cases) {
        TPositionRec pr = Triangle(c.beta, 0.8);
        std::string error;
        ASSERT_TRUE(ApparentMagnitude(pr, 12.0, 0.25, true, error)) << c.beta;
        ASSERT_NEAR(pr.PA, c.beta, 1e-7);
        const double geometric = 12.0 + 5.0 * std::log10(pr.SDist * pr.EDist);
        if (c.unitPhase) {
            EXPECT_NEAR(pr.Mag, geometric, 1e-12) << c.beta;
        } else {
            const double t = std::tan(c.beta / 2.0 * 3.14159265358979323846 / 180.0);
            const double p1 = std::exp(-3.33 * std::pow(t, 0.63));
            const double p2 = std::exp(-1.87 * std::pow(t, 1.22));
            EXPECT_NEAR(pr.Mag, geometric - 2.5 * std::log10(0.75 * p1 + 0.25 * p2), 1e-9) << c.beta;
            EXPECT_GT(double{pr.Mag}, geometric);
        }
    }
}

TEST(Magnitude, HGSystemPublishedValue)
{
    // H = 10, G = 0.15 at r = 2.5, delta = 1.5, beta = 20 degrees: phase
    // functions 0.32762 and 0.79845, magnitude 13.8698 (by hand).
    double mag = 0;
    ASSERT_TRUE(HGMagnitude(10.0, 0.15, 2.5, 1.5, 20.0, mag));
    EXPECT_NEAR(mag, 13.8698, 1e-4);
}

TEST(Magnitude, CometFormula)
{
    TPositionRec pr = Triangle(30.0, 1.0);
    pr.SDist = 10.0;  // the comet formula does not need a closed triangle
    pr.EDist = 1.0;
    std::string error;
    // The cosines go beyond 1 here; they are clamped, not failed.
    ASSERT_TRUE(ApparentMagnitude(pr, 10.0, 4.0, false, error));
    EXPECT_NEAR(pr.Mag, 20.0, 1e-12);
}

TEST(Magnitude, OppositionAndConjunctionRoundingIsClamped)
{
    // Exactly collinear triangles, where rounding pushes the cosine a few
    // units beyond 1: the angle is 0 or 180, no fault.
    const double R = SunDistance(kJD);
    struct Case {
        double delta, r, beta, elong;
    };
    const Case cases[] = {{0.3 * R, 1.3 * R, 0.0, 180.0},   // opposition
                          {1.7 * R, 0.7 * R, 0.0, 0.0},     // beyond the Sun
                          {0.3 * R, 0.7 * R, 180.0, 0.0}};  // between Earth and Sun
    for (const Case& c : cases) {
        TPositionRec pr;
        pr.JD = kJD;
        pr.EDist = c.delta;
        pr.SDist = c.r;
        std::string error;
        ASSERT_TRUE(ApparentMagnitude(pr, 5.0, 0.15, true, error)) << error;
        EXPECT_NEAR(pr.PA, c.beta, 1e-5);
        EXPECT_NEAR(pr.Elong, c.elong, 1e-5);
        EXPECT_NEAR(pr.Mag, 5.0 + 5.0 * std::log10(c.delta * c.r), 1e-9);
    }
}

TEST(Magnitude, FaultsGiveTheFailedMagnitude)
{
    struct Case {
        const char* what;
        double jd, delta, r, G;
        bool useAstMag;
    };
    const Case cases[] = {
        {"zero Earth distance", kJD, 0.0, 1.0, 0.15, true},
        {"zero Sun distance", kJD, 1.0, 0.0, 0.15, true},
        {"negative distance", kJD, -1.0, 1.0, 0.15, false},
        {"NaN distance", kJD, std::nan(""), 1.0, 0.15, true},
        {"date outside the Sun theory", 1e8, 1.0, 1.0, 0.15, true},
        {"no light left by the phase functions", kJD, 0.5, 1.2, -5.0, true},
    };
    for (const Case& c : cases) {
        TPositionRec pr;
        pr.JD = c.jd;
        pr.EDist = c.delta;
        pr.SDist = c.r;
        pr.PA = -7;
        std::string error;
        EXPECT_FALSE(ApparentMagnitude(pr, 10.0, c.G, c.useAstMag, error)) << c.what;
        EXPECT_EQ(double{pr.Mag}, kFailedMagnitude) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Magnitude, ComponentShowsOopsOutsideAComputation)
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    std::vector<std::string> shown;
    eph->OnMessage = [&](const std::string& text) { shown.push_back(text); };
    TPositionRec pr;
    pr.JD = kJD;
    pr.PA = 12.5;
    eph->Magnitude(pr, 10.0, 0.15, 0.0, true);  // delta = 0
    EXPECT_EQ(double{pr.Mag}, kFailedMagnitude);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Oops: 12.50000\rFloating point division by zero");

    // MagConst has no effect.
    TPositionRec a = Triangle(40.0, 1.1), b = a;
    eph->Magnitude(a, 10.0, 0.15, 0.0, true);
    eph->Magnitude(b, 10.0, 0.15, 123.0, true);
    EXPECT_EQ(a, b);
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
}  // namespace vxl
