/*
 * Computes the Moon's geocentric place, disc size and phase for a day and seconds pair.
 * MoonPositionChecked turns invalid pairs away and hands the others to MoonPosition, which fetches
 * the Sun's place, lets MoonEclipticOfDate sum the periodic terms and MoonDiscFromDistance size
 * the disc, then precesses and tilts the Moon's direction to the J2000 equator. Only there is it
 * compared with the Sun, since the angle between them needs both in one frame. The functions here
 * keep no state between calls.
 */
#include "astro/solarsystem/moon_position.h"

#include <cmath>
#include <span>

#include "astro/solarsystem/ecliptic_precession.h"
#include "astro/solarsystem/moon_terms.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "astro/solarsystem/theory_math.h"

namespace vxl {

namespace solarsystem_detail {

namespace {

constexpr double kEarthRadiusKm = 6378.14;
constexpr double kMeanDistanceKm = 385000.56;
constexpr double kSemidiameterConstant = 358473400.0;  // arcseconds times km
constexpr double kMicrodegreesPerRadian = 57295779.513082325;

// A mean element in degrees reduced to one turn and turned to radians.
double Element(double degrees)
{
    return ReduceToTurn(degrees, 360.0) / kDegreesPerRadian;
}

// The angles are in radians. All six fields must be set before SineSum or CosineSum runs, because
// every term may draw on them.
struct Arguments {
    double D, M, Mp, F;
    double E, E2;
};

double Argument(const MoonTerm& term, const Arguments& a)
{
    return term.d * a.D + term.m * a.M + term.mp * a.Mp + term.f * a.F;
}

// The eccentricity factor of a term: E for m = +-1, E squared for m = +-2.
double EccentricityFactor(const MoonTerm& term, const Arguments& a)
{
    // The factor depends on the size of m, not its sign, and a term without M stays unscaled. At T
    // = 1, E is 0.9974766, so terms with m = 2 shrink by about 0.5 percent.
    switch (term.m) {
    case 1:
    case -1:
        return a.E;
    case 2:
    case -2:
        return a.E2;
    default:
        return 1.0;
    }
}

double SineSum(std::span<const MoonTerm> terms, const Arguments& a)
{
    double s = 0.0;
    for (const MoonTerm& term : terms)
        s += term.coefficient * EccentricityFactor(term, a) * std::sin(Argument(term, a));
    return s;
}

double CosineSum(std::span<const MoonTerm> terms, const Arguments& a)
{
    double s = 0.0;
    for (const MoonTerm& term : terms)
        s += term.coefficient * EccentricityFactor(term, a) * std::cos(Argument(term, a));
    return s;
}

}  // namespace

void MoonDiscFromDistance(double distanceKm, double& diameter, double& parallax)
{
    // At 385000.56 km the ratio is 0.016567, a parallax of about 0.949 degrees; the semidiameter
    // is 931.1 arcseconds, so the diameter is about 0.517 degrees. The distance must not be 0.
    parallax = ClampedArcSin(kEarthRadiusKm / distanceKm) * kDegreesPerRadian;
    diameter = (kSemidiameterConstant / distanceKm) * 2.0 / 3600.0;
}

void MoonEclipticOfDate(double jd, double& longitude, double& latitude, double& distanceKm)
{
    const double T = JulianCenturies(jd);
    const double T2 = T * T;
    const double T3 = T2 * T;
    const double T4 = T3 * T;

    // The linear terms run through many turns, which Element removes: at T = 1 the sum is
    // 481486.196 degrees, reduced to 166.196.
    const double Lp = Element(218.3164591 + 481267.88134236 * T - 0.0013268 * T2 + T3 / 538841.0 - T4 / 65194000.0);
    Arguments a;
    a.D = Element(297.8502042 + 445267.1115168 * T - 0.00163 * T2 + T3 / 545868.0 - T4 / 113065000.0);
    a.M = Element(357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000.0);
    a.Mp = Element(134.9634114 + 477198.8676313 * T + 0.008997 * T2 + T3 / 69699.0 - T4 / 14712000.0);
    a.F = Element(93.2720993 + 483202.0175273 * T - 0.0034029 * T2 - T3 / 3526000.0 + T4 / 863310000.0);
    const double A1 = Element(119.75 + 131.849 * T);
    const double A2 = Element(53.09 + 479264.29 * T);
    const double A3 = Element(313.45 + 481266.484 * T);
    a.E = 1.0 - 0.002516 * T - 0.0000074 * T2;
    a.E2 = a.E * a.E;

    double sl = SineSum(kMoonLongitudeTerms, a);
    const double sr = CosineSum(kMoonDistanceTerms, a);
    double sb = SineSum(kMoonLatitudeTerms, a);

    // These additions to longitude and latitude carry no eccentricity factor, so they stay outside
    // SineSum. They are in 1e-6 degree like the table sums and must go in before the division
    // below.
    sl += 3958.0 * std::sin(A1) + 1962.0 * std::sin(Lp - a.F) + 318.0 * std::sin(A2);
    sb += -2235.0 * std::sin(Lp) + 382.0 * std::sin(A3) + 175.0 * std::sin(A1 - a.F) + 175.0 * std::sin(A1 + a.F)
          + 127.0 * std::sin(Lp - a.Mp) - 115.0 * std::sin(Lp + a.Mp);

    longitude = Lp + sl / kMicrodegreesPerRadian;
    latitude = sb / kMicrodegreesPerRadian;
    // The distance sum is in metres, hence the division by 1000.
    distanceKm = kMeanDistanceKm + sr / 1000.0;
}

}  // namespace solarsystem_detail

using namespace solarsystem_detail;

TMoonPlace MoonPositionChecked(TDayTimePair pair)
{
    if (!ValidDayTime(pair)) {
        TMoonPlace place;
        // Test RA to recognise this result: -1 is also a possible declination, but a computed
        // right ascension is not negative.
        place.RA = -1;
        place.Dec = -1;
        return place;
    }
    return MoonPosition(pair);
}

TMoonPlace MoonPosition(TDayTimePair pair)
{
    TMoonPlace place;

    // The Sun, J2000 equator.
    const TSunPlace sun = SunPosition(pair);
    const double sunRA = CircleArcTan(sun.Y, sun.X);
    const double sunDec = ClampedArcSin(sun.Z / sun.Distance);

    const double jd = JulianDateOfPair(pair);
    double lambda = 0, beta = 0, distance = 0;
    MoonEclipticOfDate(jd, lambda, beta, distance);
    MoonDiscFromDistance(distance, place.Diameter, place.Parallax);

    // Ecliptic of date to the J2000 ecliptic, then to the J2000 equator.
    const EclipticPrecession precession(JulianCenturies(jd));
    const double cb = std::cos(beta);
    const TRectangular e = precession.ToJ2000({cb * std::cos(lambda), cb * std::sin(lambda), std::sin(beta)});
    const double ce = std::cos(kObliquityJ2000), se = std::sin(kObliquityJ2000);
    const double x = e.X;
    const double y = e.Y * ce - e.Z * se;
    const double z = e.Y * se + e.Z * ce;
    const double ra = CircleArcTan(y, x);
    const double dec = ClampedArcSin(z / std::sqrt(x * x + y * y + z * z));
    place.RA = ra * kDegreesPerRadian;
    place.Dec = dec * kDegreesPerRadian;

    // Phase from the angle between the Moon and the Sun.
    double cosPsi = std::sin(sunDec) * std::sin(dec) + std::cos(sunDec) * std::cos(dec) * std::cos(sunRA - ra);
    // Rounding can push the cosine just past 1 or -1; the clamp keeps the illuminated fraction
    // within 0 to 1. A cosine of 1 gives 0 (new), 0 gives 0.5 and -1 gives 1 (full).
    if (cosPsi > 1.0)
        cosPsi = 1.0;
    else if (cosPsi < -1.0)
        cosPsi = -1.0;
    place.Illumination = (1.0 - cosPsi) / 2.0;
    const double psi = ClampedArcCos(cosPsi) * kDegreesPerRadian;

    // Waning while the Moon's right ascension leads the Sun's by 180 degrees or more.
    double w = place.RA - sunRA * kDegreesPerRadian;
    // Wraps the difference into one turn: Moon at 10 and Sun at 350 give -340, then 20, so waxing;
    // Moon at 350 and Sun at 10 give 340, so waning.
    if (w < 0.0)
        w += 360.0;
    if (w >= 180.0) {
        place.Illumination = -place.Illumination;
        place.Elongation = -psi;
    } else {
        place.Elongation = psi;
    }
    return place;
}

}  // namespace vxl
