#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/guarded_trig.h"

namespace vxl {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(GuardedTrig, ArcTan2CircleQuadrants)
{
    struct Case {
        double x, y, angle;
    };
    const Case cases[] = {
        {1, 0, 0},
        {-1, 0, kPi},
        {0, 1, kPi / 2},
        {0, -1, 3 * kPi / 2},
        {1, -1, 7 * kPi / 4},
        {1, 1, kPi / 4},
        {-1, 1, 3 * kPi / 4},
        {-1, -1, 5 * kPi / 4},
        {1e-13, 5, kPi / 2},  // x inside the guard
        {-1e-13, -5, 3 * kPi / 2},
    };
    for (const auto& c : cases) EXPECT_NEAR(ArcTan2Circle(c.x, c.y), c.angle, 1e-15) << c.x << ", " << c.y;
}

TEST(GuardedTrig, ArcSinAndArcCosAtTheEnds)
{
    struct Case {
        double x, asin, acos;
    };
    const Case cases[] = {
        {1, kPi / 2, 0},
        // A declination of -90 degrees reads -90, not 270.
        {-1, -kPi / 2, kPi},
        {0, 0, kPi / 2},
        {1 - 1e-13, kPi / 2, 0},  // within the guard of 1
        // Beyond 1 (a rounding remainder of a dot product) the value is held
        // at the end instead of giving NaN.
        {1 + 1e-9, kPi / 2, 0},
        {-1.5, -kPi / 2, kPi},
        {7, kPi / 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(SafeArcSin(c.x), c.asin) << c.x;
        EXPECT_DOUBLE_EQ(SafeArcCos(c.x), c.acos) << c.x;
    }
    EXPECT_TRUE(std::isnan(SafeArcSin(NAN)));
    EXPECT_TRUE(std::isnan(SafeArcCos(NAN)));
}

TEST(GuardedTrig, ArcSinAndArcCosInside)
{
    for (double x = -0.999; x < 1; x += 0.037) {
        EXPECT_NEAR(SafeArcSin(x), std::asin(x), 1e-14) << x;
        EXPECT_NEAR(SafeArcCos(x), std::acos(x), 1e-14) << x;
    }
}

TEST(GuardedTrig, TanKeepsTheSignOfTheTangent)
{
    EXPECT_DOUBLE_EQ(SafeTan(kPi / 4), 1.0);
    EXPECT_NEAR(SafeTan(-1.0), std::tan(-1.0), 1e-15);
    EXPECT_NEAR(SafeTan(2.0), std::tan(2.0), 1e-15);

    struct Case {
        double x, result;
    };
    const Case cases[] = {
        {kPi / 2, 1.7e308},            // from below: +infinity side
        {kPi / 2 + 1e-13, -1.7e308},   // just past pi/2 the tangent is hugely negative
        {-kPi / 2, -1.7e308},
        {-kPi / 2 - 1e-13, 1.7e308},
        {3 * kPi / 2, 1.7e308},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeTan(c.x), c.result) << c.x;
    // No angle, no tangent: not a huge value of either sign.
    for (const double x : {double(NAN), HUGE_VAL, -HUGE_VAL}) EXPECT_TRUE(std::isnan(SafeTan(x))) << x;
}

}  // namespace
}  // namespace vxl
