#pragma once
// Small numeric helpers shared by the theories: constants, time arguments and
// guarded inverse trigonometry. The guarded forms never produce a NaN from a
// rounding error just outside [-1, 1] and never divide by zero; they stand in
// for the routine library's guarded trigonometry until this library can use it.
#include <cmath>
#include <numbers>

#include "astro/solarsystem/solar_types.h"
#include "astro/solarsystem/theory_dates.h"

namespace vxl::solarsystem_detail {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kJ2000 = 2451545.0;
// Fixed obliquity of the J2000 ecliptic, radians.
inline constexpr double kObliquityJ2000 = 0.409092804;

// Julian date of a day/time pair (the seconds converted before the division).
inline double JulianDateOfPair(TDayTimePair pair)
{
    return DayNumberToJulianDate(pair.Day) + static_cast<double>(pair.Seconds) / 86400.0;
}

// Julian millennia and centuries from J2000.
inline double JulianMillennia(double jd) { return (jd - kJ2000) / 365250.0; }
inline double JulianCenturies(double jd) { return (jd - kJ2000) / 36525.0; }

// x reduced to [0, turn): the signed fraction of x / turn (x minus x truncated
// toward zero) times turn, plus one turn when negative. A tiny negative
// fraction can round up to a whole turn; that is folded back to 0.
inline double ReduceToTurn(double x, double turn)
{
    const double q = x / turn;
    double r = (q - std::trunc(q)) * turn;
    if (r < 0.0)
        r += turn;
    if (r >= turn)
        r = 0.0;
    return r;
}

// Direction of the point (x, y) in radians, 0 <= value < 2*pi; 0 for the
// origin.
inline double CircleArcTan(double y, double x)
{
    double a = std::atan2(y, x);
    if (a < 0.0)
        a += kTwoPi;
    if (a >= kTwoPi)
        a = 0.0;
    return a;
}

// Arc sine and arc cosine with the argument clamped into [-1, 1], so that a
// value a rounding error past the limit gives the limit's angle. NaN stays NaN.
inline double ClampedArcSin(double v)
{
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    return std::asin(v);
}

inline double ClampedArcCos(double v)
{
    if (v > 1.0)
        v = 1.0;
    else if (v < -1.0)
        v = -1.0;
    return std::acos(v);
}

}  // namespace vxl::solarsystem_detail
