#include "astro/ephemeris/precession.h"

#include <algorithm>
#include <cmath>

#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/astro_naming.h"

namespace vxl {

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;

double Radians(double degrees) { return degrees / kDegreesPerRadian; }
double Degrees(double radians) { return radians * kDegreesPerRadian; }

// Brings an angle in degrees into 0 <= x < 360.
double Wrap360(double x)
{
    double r = std::fmod(x, 360.0);
    if (r < 0) r += 360.0;
    if (r >= 360.0) r = 0.0;
    return r;
}

// sin and cos of latitude-like values must stay within one; rounding can push
// a computed sine a hair beyond it.
double Clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

}  // namespace

TPrecessionAngles PrecessionAnglesFromJ2000(double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    TPrecessionAngles a;
    a.Zeta = (2306.2181 * t + 0.30188 * t2 + 0.017998 * t3) / kArcSecondsPerRadian;
    a.Z = (2306.2181 * t + 1.09468 * t2 + 0.018203 * t3) / kArcSecondsPerRadian;
    a.Theta = (2004.3109 * t - 0.42665 * t2 - 0.041833 * t3) / kArcSecondsPerRadian;
    return a;
}

TPrecessionAngles PrecessionAngles(double T, double t)
{
    const double T2 = T * T;
    const double t2 = t * t;
    const double rate = 2306.2181 + 1.39656 * T - 0.000139 * T2;
    TPrecessionAngles a;
    a.Zeta = (rate * t + (0.30188 - 0.000344 * T) * t2) / kArcSecondsPerRadian;
    a.Z = (rate * t + (1.09468 + 0.000066 * T) * t2) / kArcSecondsPerRadian;
    a.Theta = ((2004.3109 - 0.8533 * T - 0.000217 * T2) * t - (0.42665 + 0.000217 * T) * t2) /
              kArcSecondsPerRadian;
    return a;
}

TPrecessionAngles Inverse(const TPrecessionAngles& angles)
{
    return {-angles.Z, -angles.Zeta, -angles.Theta};
}

namespace {

// RotatePlace with the cosine and sine of angles.Theta given.
void RotatePlaceWith(const TPrecessionAngles& angles, double ct, double st, double& ra,
                     double& dec, bool nearPole)
{
    const double a = Radians(ra);
    const double d = Radians(dec);
    const double cd = std::cos(d);
    const double sd = std::sin(d);
    const double az = a + angles.Zeta;
    const double A = cd * std::sin(az);
    const double B = ct * cd * std::cos(az) - st * sd;
    const double C = st * cd * std::cos(az) + ct * sd;
    double a2 = ArcTan2Full(A, B) + angles.Z;
    a2 = std::fmod(a2, kTwoPi);
    if (a2 < 0) a2 += kTwoPi;
    double d2;
    if (nearPole) {
        d2 = std::acos(std::min(1.0, std::sqrt(A * A + B * B)));
        if (C < 0) d2 = -d2;
    } else {
        d2 = std::asin(Clamp1(C));
    }
    ra = Wrap360(Degrees(a2));
    dec = Degrees(d2);
}

// The rotation from J2000 to B1950, its angle theta's cosine and sine
// taken once.
struct TFixedRotation {
    TPrecessionAngles angles;
    double ct, st;
    explicit TFixedRotation(const TPrecessionAngles& a)
        : angles(a), ct(std::cos(a.Theta)), st(std::sin(a.Theta))
    {
    }
};

}  // namespace

void RotatePlace(const TPrecessionAngles& angles, double& ra, double& dec, bool nearPole)
{
    RotatePlaceWith(angles, std::cos(angles.Theta), std::sin(angles.Theta), ra, dec, nearPole);
}

void PrecessJ2000ToDate(double jd, double& ra, double& dec)
{
    const bool nearPole = std::fabs(dec) > 85.0;
    RotatePlace(PrecessionAnglesFromJ2000((jd - kJ2000) / 36525.0), ra, dec, nearPole);
}

void PrecessDateToJ2000(double jd, double& ra, double& dec)
{
    const bool nearPole = std::fabs(dec) > 85.0;
    RotatePlace(Inverse(PrecessionAnglesFromJ2000((jd - kJ2000) / 36525.0)), ra, dec, nearPole);
}

void PrecessJ2000ToB1950(double& ra, double& dec)
{
    static const TFixedRotation toB1950(PrecessionAnglesFromJ2000(kB1950Centuries));
    RotatePlaceWith(toB1950.angles, toB1950.ct, toB1950.st, ra, dec, false);
}

void PrecessB1950ToJ2000(double& ra, double& dec)
{
    const bool nearPole = 90.0 - std::fabs(dec) < 5.0;
    RotatePlace(PrecessionAngles(kB1950Centuries, -kB1950Centuries), ra, dec, nearPole);
}

double LocalSiderealTime(double jd, double longitude)
{
    const double d = jd - kJ2000;
    const double T = d / 36525.0;
    const double x = (280.46061837 + 360.98564736629 * d + 0.000387933 * T * T -
                      T * T * T / 38710000.0 + longitude) /
                     360.0;
    double lst = (x - std::trunc(x)) * 360.0;
    if (lst < 0) lst += 360.0;
    return lst;
}

void HorizonCoordinates(double jd, double ra, double dec, double latitude, double longitude,
                        double& altitude, double& azimuth)
{
    PrecessJ2000ToDate(jd, ra, dec);
    HorizonCoordinatesOfDate(jd, ra, dec, latitude, longitude, altitude, azimuth);
}

void HorizonCoordinatesOfDate(double jd, double ra, double dec, double latitude,
                              double longitude, double& altitude, double& azimuth)
{
    const double H = Radians(LocalSiderealTime(jd, longitude) - ra);
    const double d = Radians(dec);
    const double phi = Radians(latitude);
    altitude = Degrees(std::asin(Clamp1(std::sin(d) * std::sin(phi) +
                                        std::cos(d) * std::cos(phi) * std::cos(H))));
    // The arc tangent of both components rather than tan(dec): at a pole the
    // tangent has no value, and the direction is the same for cos(dec) > 0.
    const double y = std::sin(H) * std::cos(d);
    const double x = std::cos(H) * std::sin(phi) * std::cos(d) - std::sin(d) * std::cos(phi);
    double az = Degrees(ArcTan2Full(y, x)) + 180.0;
    if (az >= 360.0) az -= 360.0;
    azimuth = az;
}

double AirMassAtAltitude(double altitude)
{
    if (!(altitude > 0.0)) return 0.0;
    const double s = 1.0 / std::cos(Radians(90.0 - altitude));
    const double s1 = s - 1.0;
    // The polynomial grows with sec z only up to about 2.85 degrees above the
    // horizon; below that it falls, below 1 and then below 0. No air mass
    // there, as below the horizon.
    const double slope = 1.0 - 0.0018167 - 2.0 * 0.002875 * s1 - 3.0 * 0.0008083 * s1 * s1;
    if (!(slope > 0.0)) return 0.0;
    return s - 0.0018167 * s1 - 0.002875 * s1 * s1 - 0.0008083 * s1 * s1 * s1;
}

bool TopocentricPlace(double jd, double parallax, double latitude, double longitude,
                      int elevation, double& ra, double& dec)
{
    if (!std::isfinite(ra) || !std::isfinite(dec) || !std::isfinite(parallax) || parallax < 0 ||
        parallax >= kTwoPi / 4.0)
        return false;
    double raDate = Degrees(ra);
    double decDate = Degrees(dec);
    PrecessJ2000ToDate(jd, raDate, decDate);
    const double alpha = Radians(raDate);
    const double delta = Radians(decDate);

    double H = std::fmod(Radians(LocalSiderealTime(jd, longitude)), kTwoPi) - alpha;
    if (H < 0) H += kTwoPi;
    const double phi = Radians(latitude);
    const double u = std::atan(0.99664719 * std::tan(phi));
    const double h = elevation / 6378140.0;
    const double rhoSin = 0.99664719 * std::sin(u) + h * std::sin(phi);
    const double rhoCos = std::cos(u) + h * std::cos(phi);
    const double sp = std::sin(parallax);
    // The place as a unit vector on the hour-angle frame, moved by the
    // observer's offset from the Earth's centre in units of the object's
    // distance (sin p). Same result as the quotient formulas, and it has an
    // answer at the pole too.
    const double x = std::cos(delta) * std::cos(H) - rhoCos * sp;
    const double y = std::cos(delta) * std::sin(H);
    const double z = std::sin(delta) - rhoSin * sp;
    const double H2 = std::atan2(y, x);
    const double alpha2 = alpha + (H - H2);
    const double delta2 = std::atan2(z, std::hypot(x, y));

    double raOut = Degrees(alpha2);
    double decOut = Degrees(delta2);
    PrecessDateToJ2000(jd, raOut, decOut);
    ra = Wrap360(raOut);
    dec = decOut;
    return true;
}

void NormaliseEclipticElements(TOrbitalElements& elements)
{
    // Both ecliptic epochs are 2000.0: eta = 0 and p = 0, so only the
    // reference direction Pi remains.
    constexpr double Pi = 3.052168684781931;
    constexpr double eta = 0.0;
    const double i = Radians(elements.OrbInc);
    const double node = Radians(elements.AscNode);
    const double w = Radians(elements.ArgPer);
    const double si = std::sin(i);
    if (std::fabs(si) < 1e-12) return;  // no node to refer anything to
    const double A = si * std::sin(node - Pi);
    const double B = -std::sin(eta) * std::cos(i) + std::cos(eta) * si * std::cos(node - Pi);
    const double node2 = ArcTan2Full(A, B) + Pi;
    const double C = std::cos(eta) * std::cos(i) + std::sin(eta) * si * std::cos(node - Pi);
    const double i2 = std::atan2(std::sqrt(A * A + B * B), C);
    const double w2 = w + ArcTan2Full(-std::sin(eta) * std::sin(node - Pi),
                                      si * std::cos(eta) - std::cos(i) * std::sin(eta) *
                                                               std::cos(node - Pi));
    double nodeDeg = Degrees(node2);
    double wDeg = Degrees(w2);
    if (std::fabs(nodeDeg) >= 360.0) nodeDeg = Wrap360(nodeDeg);
    if (std::fabs(wDeg) >= 360.0) wDeg = Wrap360(wDeg);
    elements.AscNode = nodeDeg;
    elements.ArgPer = wDeg;
    elements.OrbInc = Degrees(i2);
}

bool IsBeforeOpposition(const TPositionRec& pr)
{
    const TDayTimePair pair = DayTimeOfJulianDate(pr.JD);
    if (!ValidDayTime(pair)) return false;
    double sunRA = 0, sunDec = 0;
    SunRADec(pair, sunRA, sunDec);
    if (sunRA < 0) return false;
    double diff = sunRA - pr.RA20;
    if (diff < 0) diff += 360.0;
    return diff < 180.0;
}

}  // namespace vxl
