/*
 * Solves the triangle of Sun, Earth and object for one position record, then turns its sides and
 * phase angle into a brightness. JD, EDist and SDist must be set beforehand; the Sun's distance is
 * computed from JD. The phase angle is stored first because HGMagnitude takes it as input. Each
 * failing path of ApparentMagnitude writes kFailedMagnitude, so an earlier magnitude does not
 * survive.
 */
#include "astro/ephemeris/magnitude.h"

#include <algorithm>
#include <cmath>

#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"

namespace vxl {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool PositiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

double ClampedArcCosDegrees(double c) { return std::acos(std::clamp(c, -1.0, 1.0)) * kDegreesPerRadian; }

}  // namespace

bool HGMagnitude(double H, double G, double r, double delta, double beta, double& mag)
{
    const double rd = r * delta;
    if (!PositiveFinite(rd) || !std::isfinite(beta)) return false;
    double phi1 = 1.0;
    double phi2 = 1.0;
    // At exactly 0 degrees the tangent below is 0 and would be refused, and near 180 it grows
    // without bound, so both ends skip it.
    if (!(std::fabs(beta) <= 1.0 || std::fabs(beta - 180.0) <= 1.0)) {
        const double t = std::tan(beta / 2.0 / kDegreesPerRadian);
        if (!(t > 0.0)) return false;
        phi1 = std::exp(-3.33 * std::pow(t, 0.63));
        phi2 = std::exp(-1.87 * std::pow(t, 1.22));
    }
    const double light = (1.0 - G) * phi1 + G * phi2;
    if (!PositiveFinite(light)) return false;
    // With H = 15, r = 2, delta = 1 and beta = 0, light is 1 and m = 15 + 5 log10(2), about 16.51.
    const double m = H + 5.0 * std::log10(rd) - 2.5 * std::log10(light);
    if (!std::isfinite(m)) return false;
    mag = m;
    return true;
}

bool ApparentMagnitude(TPositionRec& pr, double stdMag, double phaseCoef, bool useAstMag,
                       std::string& error)
{
    const TDayTimePair pair = DayTimeOfJulianDate(pr.JD);
    if (!ValidDayTime(pair)) {
        pr.Mag = kFailedMagnitude;
        error = "Date outside the range of the Sun theory";
        return false;
    }
    const double R = SunPosition(pair).Distance;
    const double delta = pr.EDist;
    const double r = pr.SDist;
    if (!PositiveFinite(delta) || !PositiveFinite(r) || !PositiveFinite(R)) {
        pr.Mag = kFailedMagnitude;
        error = "Floating point division by zero";
        return false;
    }
    // Law of cosines, each angle opposite the side subtracted. With r = 2, delta = 1 and R = 1 the
    // cosines are 1 and -1: phase angle 0, elongation 180, an opposition.
    pr.PA = ClampedArcCosDegrees((r * r + delta * delta - R * R) / (2.0 * delta * r));
    pr.Elong = ClampedArcCosDegrees((R * R + delta * delta - r * r) / (2.0 * R * delta));
    if (useAstMag) {
        if (!HGMagnitude(stdMag, phaseCoef, r, delta, pr.PA, pr.Mag)) {
            pr.Mag = kFailedMagnitude;
            error = "Invalid floating point operation";
            return false;
        }
    } else {
        const double m = stdMag + 5.0 * std::log10(delta) + 2.5 * phaseCoef * std::log10(r);
        if (!std::isfinite(m)) {
            pr.Mag = kFailedMagnitude;
            error = "Invalid floating point operation";
            return false;
        }
        pr.Mag = m;
    }
    return true;
}

}  // namespace vxl
