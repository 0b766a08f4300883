/*
 * Computes an orbiting body's place for one Julian date and derives sky coordinates from it.
 * FindPositions hands the work to ComputePosition, which takes the Sun's place, moves the body
 * along its ellipse, and adds the two vectors to get the direction seen from the Earth. The
 * precession, magnitude, ecliptic, bisector, Moon and galactic steps then work from the J2000
 * place and distances already stored in the record, so they must follow the orbit step. The free
 * functions work in degrees and touch no shared state.
 */
#include "astro/ephemeris/position.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/magnitude.h"
#include "astro/ephemeris/orbit_kernels.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/astro_naming.h"

namespace vxl {

namespace {

double Rad(double deg) { return deg / kDegreesPerRadian; }
double Deg(double rad) { return rad * kDegreesPerRadian; }
// Rounding can leave a computed sine slightly outside -1..1, where asin would return NaN.
double Clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// Light time per AU, days.
constexpr double kLightDaysPerAU = 0.005778;

}  // namespace

// Turns the direction about the x axis by the obliquity. Both arc tangent arguments carry
// cos(dec), so no tan(dec) is needed at the poles.
void EquatorialToEcliptic(double ra, double dec, double& longitude, double& latitude)
{
    const double a = Rad(ra), d = Rad(dec);
    const double ce = std::cos(PositionObliquity), se = std::sin(PositionObliquity);
    const double lambda = ArcTan2Full(std::cos(d) * std::sin(a) * ce + std::sin(d) * se,
                                      std::cos(d) * std::cos(a));
    double lon = Deg(lambda);
    if (lon < 0) lon += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, so this second test keeps the
    // result below 360.
    if (lon >= 360.0) lon -= 360.0;
    longitude = lon;
    latitude = Deg(std::asin(Clamp1(-std::cos(d) * std::sin(a) * se + std::sin(d) * ce)));
}

void EquatorialToGalactic(double ra, double dec, double& l, double& b)
{
    const double dG = Rad(GalacticPoleDec);
    const double D = Rad(GalacticPoleRA - ra);
    const double d = Rad(dec);
    // Both components times cos(dec) instead of tan(dec): same direction,
    // and defined at the celestial poles.
    const double x = Deg(ArcTan2Full(std::sin(D) * std::cos(d),
                                     std::cos(D) * std::sin(dG) * std::cos(d) - std::sin(d) * std::cos(dG)));
    // The constants sum to 302.93191857, so x = 90 gives longitude 212.93191857. The steps below
    // wrap other values into one turn.
    double lon = GalacticLongitudeOfCelestialPole + 180.0 - x;
    lon = std::fmod(lon, 360.0);
    if (lon < 0) lon += 360.0;
    l = lon;
    b = Deg(std::asin(Clamp1(std::sin(d) * std::sin(dG) + std::cos(d) * std::cos(dG) * std::cos(D))));
}

bool PhaseAngleBisector(double longitude, double latitude, double x, double y, double z,
                        double& pabLongitude, double& pabLatitude)
{
    const double lam = Rad(longitude), bet = Rad(latitude);
    const double ce = std::cos(PositionObliquity), se = std::sin(PositionObliquity);
    // The position is equatorial but the given direction is ecliptic; this rotation puts both in
    // one frame before they are added.
    const double hx = x, hy = y * ce + z * se, hz = -y * se + z * ce;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    // Written as a negation so that a NaN length is rejected along with zero.
    if (!(hl > 0) || !std::isfinite(hl)) return false;
    // Adding unit vectors gives both directions equal weight whatever the distances: longitudes 10
    // and 50 at latitude 0 give 30.
    const double bx = std::cos(lam) * std::cos(bet) + hx / hl;
    const double by = std::sin(lam) * std::cos(bet) + hy / hl;
    const double bz = std::sin(bet) + hz / hl;
    const double bl = std::sqrt(bx * bx + by * by + bz * bz);
    if (!(bl > 1e-12)) return false;
    double lon = Deg(ArcTan2Full(by, bx));
    if (lon < 0) lon += 360.0;
    if (lon >= 360.0) lon -= 360.0;
    pabLongitude = lon;
    pabLatitude = Deg(std::asin(Clamp1(bz / bl)));
    return true;
}

// The unnamed double is ignored; the date comes from PR.JD. On failure PR may already be partly
// updated.
bool TEphemeris::FindPositions(TPositionRec& PR, TOrbitalElements AElements, double,
                               double OffSetJD, bool IntPos, bool OffSetOK, bool UseAstMag,
                               bool DoLightTime, bool DoShort)
{
    std::string error;
    if (!ComputePosition(PR, AElements, OffSetJD, IntPos, OffSetOK, UseAstMag, DoLightTime, DoShort,
                         error)) {
        PositionFault("Ooops\r" + error, "Position: " + error);
        return false;
    }
    return true;
}

// Needs PR.JD on entry, and PR.EDist too when DoLightTime is set. Overwrites the AX..BZ members,
// even if Kepler's equation then fails.
bool TEphemeris::ComputePosition(TPositionRec& PR, const TOrbitalElements& el, double OffSetJD,
                                 bool IntPos, bool OffSetOK, bool UseAstMag, bool DoLightTime,
                                 bool DoShort, std::string& error)
{
    // 1. The Sun, and the Earth seen from it.
    const TDayTimePair pair = DayTimeOfJulianDate(PR.JD);
    if (!ValidDayTime(pair)) {
        error = "Date outside the range of the Sun theory";
        return false;
    }
    const TSunPlace sun = SunPosition(pair);
    // The Earth seen from the Sun lies opposite the Sun seen from the Earth: longitude turned by
    // 180 degrees, latitude negated.
    double ethLong = sun.Longitude - 180.0;
    if (ethLong < 0) ethLong += 360.0;
    PR.EthLong = ethLong;
    PR.EthLat = -sun.Latitude;

    // 2-3. Time of the object, mean motion and the semi-minor axis. The
    // elements must describe an ellipse.
    const double a = el.SMAxis;
    const double e = el.OrbEc;
    if (!(a > 0) || !(e >= 0 && e < 1) || !std::isfinite(a) || !std::isfinite(el.MeanAnom) ||
        !std::isfinite(el.ArgPer) || !std::isfinite(el.AscNode) || !std::isfinite(el.OrbInc) ||
        !std::isfinite(el.OscDate)) {
        error = "Invalid floating point operation";
        return false;
    }
    double t = PR.JD;
    // Uses the distance PR held on entry, with no iteration: 2 AU moves the body back 0.011556
    // days. The Sun stays at PR.JD. EDist is replaced below, so a repeated call starts from the
    // new distance.
    if (DoLightTime) t -= PR.EDist * kLightDaysPerAU;
    // Degrees per day by Kepler's third law: a = 4 AU divides the constant by 8, about 0.1232.
    const double n = 0.9856076683 / std::pow(a, 1.5);
    const double b = a * std::sqrt(1.0 - e * e);

    // 4. Gaussian vectors.
    const TOrbitOrientation o = OrbitOrientation(el.ArgPer, el.AscNode, el.OrbInc, PositionObliquity);
    AX = a * o.P.X;
    AY = a * o.P.Y;
    AZ = a * o.P.Z;
    BX = b * o.Q.X;
    BY = b * o.Q.Y;
    BZ = b * o.Q.Z;

    // 5-6. Mean and eccentric anomaly.
    double M;
    // Here the mean anomaly is taken as given, optionally advanced by OffSetJD days, and t affects
    // just the precession. Otherwise it is carried from OscDate to t.
    if (IntPos) {
        M = el.MeanAnom / kDegreesPerRadian;
        if (OffSetOK) M += OffSetJD * n / kDegreesPerRadian;
    } else {
        M = ((t - el.OscDate) * n + el.MeanAnom) / kDegreesPerRadian;
    }
    double E = 0;
    if (!SolveKepler(M, e, E)) {
        error = "Invalid floating point operation";
        return false;
    }

    // 7. Heliocentric and geocentric places.
    const double ce = std::cos(E) - e, se = std::sin(E);
    const double x = AX * ce + BX * se;
    const double y = AY * ce + BY * se;
    const double z = AZ * ce + BZ * se;
    // Heliocentric body plus geocentric Sun gives the geocentric body.
    const double rx = x + sun.X, ry = y + sun.Y, rz = z + sun.Z;
    const double edist = std::sqrt(rx * rx + ry * ry + rz * rz);
    if (!(edist > 0) || !std::isfinite(edist)) {
        error = "Floating point division by zero";
        return false;
    }
    PR.X = x;
    PR.Y = y;
    PR.Z = z;
    PR.SDist = a * (1.0 - e * std::cos(E));
    PR.EDist = edist;
    PR.DC20 = Deg(std::asin(Clamp1(rz / edist)));
    PR.RA20 = Deg(ArcTan2Full(ry, rx));

    // 8. The short position.
    if (DoShort) {
        // The short form returns before the B1950, ecliptic, bisector, Moon and galactic steps, so
        // what those would set stays as it was.
        PrecessToDate(t, PR);
        Magnitude(PR, el.H, el.G, 0, UseAstMag);
        return true;
    }

    // 9. The full position.
    PrecessTo1950(PR);
    PrecessToDate(t, PR);
    Magnitude(PR, el.H, el.G, 0, UseAstMag);

    // HLong and HLat receive the geocentric direction, which is what PhaseAngleBisector expects
    // next.
    EquatorialToEcliptic(PR.RA20, PR.DC20, PR.HLong, PR.HLat);
    // Opposite directions (the object exactly between Sun and Earth) leave
    // no bisector; the record keeps the values it had.
    PhaseAngleBisector(PR.HLong, PR.HLat, PR.X, PR.Y, PR.Z, PR.PABLong, PR.PABLat);

    const TMoonPlace moon = MoonPositionChecked(pair);
    PR.MoonPhase = moon.Illumination;
    const double dm = Rad(moon.Dec), d = Rad(PR.DC20);
    // This is the squared sine of half the separation: both on the equator and 90 degrees apart
    // gives 0.5, and the line below returns 90.
    const double hav = (1 - std::cos(dm - d)) / 2 +
                       std::cos(dm) * std::cos(d) * (1 - std::cos(Rad(moon.RA - PR.RA20))) / 2;
    PR.MoonElong = Deg(2.0 * std::asin(std::sqrt(std::clamp(hav, 0.0, 1.0))));

    EquatorialToGalactic(PR.RA20, PR.DC20, PR.GalLong, PR.GalLat);
    return true;
}

}  // namespace vxl
