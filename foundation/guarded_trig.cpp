/*
 * Computes tangent, direction angle, arc sine and arc cosine from the plain library functions, and
 * switches to a fixed limit value wherever a division by nearly zero would follow. The routines
 * keep no state between calls.
 */
#include "foundation/guarded_trig.h"

#include <cmath>
#include <numbers>

namespace vxl {

namespace {
constexpr double kHuge = 1.7e308;
constexpr double kPi = std::numbers::pi;

double ClampUnit(double x) { return x < -1 ? -1.0 : (x > 1 ? 1.0 : x); }
}  // namespace

double SafeTan(double x)
{
    const double s = std::sin(x);
    const double c = std::cos(x);
    if (std::isnan(c)) return c;  // x is NaN or infinite: no tangent
    if (std::fabs(c) >= TrigGuard) return s / c;
    const bool negative = (s < 0) != (c < 0);
    return negative ? -kHuge : kHuge;
}

double ArcTan2Circle(double x, double y)
{
    if (std::fabs(x) < TrigGuard) return y < 0 ? 3 * kPi / 2 : kPi / 2;
    const double t = std::atan(y / x);
    // atan answers only within -pi/2 .. pi/2, so a point in the left half-plane is turned by pi:
    // (-1, 1) gives -pi/4 + pi = 3*pi/4.
    if (x < 0) return t + kPi;
    if (y < 0) return t + 2 * kPi;
    return t;
}

double SafeArcSin(double x)
{
    if (std::isnan(x)) return x;
    x = ClampUnit(x);
    if (std::fabs(std::fabs(x) - 1) > TrigGuard) return std::atan(x / std::sqrt(1 - x * x));
    return x < 0 ? -kPi / 2 : kPi / 2;
}

double SafeArcCos(double x)
{
    if (std::isnan(x)) return x;
    x = ClampUnit(x);
    if (std::fabs(std::fabs(x) - 1) > TrigGuard) return kPi / 2 - std::atan(x / std::sqrt(1 - x * x));
    return x > 0 ? 0.0 : kPi;
}

}  // namespace vxl
