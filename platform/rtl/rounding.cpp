/*
 * Rounds and splits doubles: the integer results share one range check that throws, and decimal
 * rounding scales by a power of ten, rounds there and scales back.
 */
#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>

namespace vxl::rtl {

namespace {

// 2^63 as a double; every double strictly below it in magnitude (and -2^63
// itself) converts to int64 without overflow.
constexpr double kTwo63 = 9223372036854775808.0;

std::int64_t toInt64(double r)
{
    // NaN fails both comparisons, so it needs its own test; -2^63 passes, being the lowest int64.
    if (std::isnan(r) || r >= kTwo63 || r < -kTwo63)
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<std::int64_t>(r);
}

double pow10(int n)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Powers of ten up to 1e22 are exact as doubles, so the factor itself carries no error.
    if (n >= 0 && n <= 22) return exact[n];
    return std::pow(10.0, n);
}

}  // namespace

std::int64_t Round(double x) { return toInt64(std::nearbyint(x)); }

std::int64_t Trunc(double x) { return toInt64(std::trunc(x)); }

double Int(double x) { return std::trunc(x); }

double Frac(double x) { return x - std::trunc(x); }

double RoundTo(double x, int digit)
{
    if (!std::isfinite(x)) return x;
    digit = std::clamp(digit, -37, 37);
    // Beyond 2^52 every double is already a whole number.
    constexpr double kWhole = 4503599627370496.0;
    if (digit == 0) return std::fabs(x) >= kWhole ? x : std::nearbyint(x);
    if (digit < 0) {
        const double f = pow10(-digit);
        const double scaled = x * f;
        // For a huge x the product can overflow to infinity, so x goes back untouched.
        if (!std::isfinite(scaled) || std::fabs(scaled) >= kWhole) return x;
        return std::nearbyint(scaled) / f;
    }
    // RoundTo(1234, 2) divides by 100 to 12.34, rounds to 12 and returns 1200.
    const double f = pow10(digit);
    const double scaled = x / f;
    if (std::fabs(scaled) >= kWhole) return x;
    return std::nearbyint(scaled) * f;
}

bool SameValue(double a, double b, double epsilon)
{
    // For 1000 against 2000 the tolerance is 1e-9.
    if (epsilon == 0.0)
        epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-15);
    if (a > b) return a - b <= epsilon;
    return b - a <= epsilon;
}

}  // namespace vxl::rtl
