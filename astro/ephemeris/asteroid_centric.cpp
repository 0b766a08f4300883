// TEphemeris::ComputeAsteroidCentricEclipticValues: the Sun and the Earth
// seen from the asteroid for lists of photometric observations.
#include <algorithm>
#include <cmath>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/orbit_kernels.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"

namespace vxl {

namespace {

constexpr double kObliquity = 0.409092804;
// Light time, days per AU.
constexpr double kLightTime = 0.00577552;
// MinPhase of an empty list; it lies above any real phase angle, which is at most 180 degrees.
constexpr double kNoPhase = 1e10;

// Vectors from the asteroid to the Sun and to the Earth, ecliptic J2000, with lengths in AU and
// the phase angle between them in degrees.
struct TGeometry {
    double sun[3];
    double sunDist;
    double earth[3];
    double earthDist;
    double phase;
};

// Equatorial to ecliptic J2000 (a rotation about x).
void ToEcliptic(double X, double Y, double Z, double out[3])
{
    const double ce = std::cos(kObliquity), se = std::sin(kObliquity);
    out[0] = X;
    out[1] = Y * ce + Z * se;
    out[2] = -Y * se + Z * ce;
}

// The geometry at jd by two-body motion from el (angles in degrees); false
// for elements that are not elliptic, a date outside the Sun theory or a
// degenerate place.
bool Geometry(const TOrbitalElements& el, double jd, TGeometry& g)
{
    const double a = el.SMAxis, e = el.OrbEc;
    // The tests are written as negations so that a NaN element fails them too.
    if (!(a > 0) || !(e >= 0 && e < 1) || !std::isfinite(jd)) return false;
    // Mean daily motion in degrees by Kepler's third law: a = 4 AU gives 0.9856 / 8, about 0.1232
    // degrees a day.
    const double n = 0.9856076683 / std::pow(a, 1.5);
    const double b = a * std::sqrt(1 - e * e);
    // The axes P and Q come out equatorial through kObliquity, and ToEcliptic turns them back.
    // Both must use the same value or the orbit plane would be tilted.
    const TOrbitOrientation o =
        OrbitOrientation(el.ArgPer / kDegreesPerRadian, el.AscNode / kDegreesPerRadian,
                         el.OrbInc / kDegreesPerRadian, kObliquity);
    const double M = (el.MeanAnom + (jd - el.OscDate) * n) / kDegreesPerRadian;
    double E = 0;
    if (!SolveKepler(M, e, E)) return false;
    const double c = std::cos(E) - e, s = std::sin(E);
    double x[3];
    ToEcliptic(a * o.P.X * c + b * o.Q.X * s, a * o.P.Y * c + b * o.Q.Y * s,
               a * o.P.Z * c + b * o.Q.Z * s, x);
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);

    const TDayTimePair pair = DayTimeOfJulianDate(jd);
    if (!ValidDayTime(pair)) return false;
    const TSunPlace sun = SunPosition(pair);
    double sv[3];
    ToEcliptic(sun.X, sun.Y, sun.Z, sv);
    double d2 = 0, dot = 0;
    for (int k = 0; k < 3; ++k) {
        g.sun[k] = -x[k];
        // x runs from the Sun to the asteroid and sv from the Earth to the Sun, so the Earth as
        // seen from the asteroid is -x - sv.
        g.earth[k] = -x[k] - sv[k];
        d2 += g.earth[k] * g.earth[k];
        dot += g.sun[k] * g.earth[k];
    }
    g.sunDist = r;
    g.earthDist = std::sqrt(d2);
    if (!(r > 0) || !(g.earthDist > 0) || !std::isfinite(r) || !std::isfinite(g.earthDist))
        return false;
    // Rounding can push the cosine just past 1 near opposition, where acos would return NaN; hence
    // the clamp.
    g.phase = std::acos(std::clamp(dot / (r * g.earthDist), -1.0, 1.0)) * kDegreesPerRadian;
    return std::isfinite(g.phase);
}

void Store(const TGeometry& g, TAsteroidCentricPoint& p)
{
    p.Phase = g.phase;
    p.SunX = g.sun[0];
    p.SunY = g.sun[1];
    p.SunZ = g.sun[2];
    p.SunDist = g.sunDist;
    p.EarthX = g.earth[0];
    p.EarthY = g.earth[1];
    p.EarthZ = g.earth[2];
    p.EarthDist = g.earthDist;
}

}  // namespace

// Each point is worked on as a copy and written back only when all its checks pass. A false return
// from the loop leaves the earlier points converted and MinPhase unset.
bool TEphemeris::ComputeAsteroidCentricEclipticValues(std::vector<TAsteroidCentricPoint*>& AList,
                                                      bool LTC, bool Reduced, bool IsSparse,
                                                      double& MinPhase) const
{
    const TOrbitalElements el = FElements;
    double minimum = kNoPhase, sum = 0;
    for (TAsteroidCentricPoint* item : AList) {
        if (item == nullptr) return false;
        TAsteroidCentricPoint p = *item;
        TGeometry g;
        if (!Geometry(el, p.JD, g)) return false;
        if (!LTC) {
            // One light-time step without iteration: at 2 AU the date moves back 0.01155 days. The
            // shifted date is stored in the point, so a later call on the same list must pass LTC
            // true or it shifts again.
            p.JD -= g.earthDist * kLightTime;
            if (!Geometry(el, p.JD, g)) return false;
        }
        Store(g, p);
        const double rd = g.sunDist * g.earthDist;
        if (IsSparse) {
            // Sparse values are magnitudes: with the Sun at 2 AU and the Earth at 1 AU, 5 log10(2)
            // = 1.505 is taken off.
            if (!Reduced) p.Value -= 5 * std::log10(rd);
        } else if (Reduced) {
            if (!(p.Value > 0)) return false;
            p.Value = p.Value / (rd * rd);
        }
        if (!std::isfinite(p.Value)) return false;
        const double phase = p.Phase;
        minimum = std::min(minimum, phase);
        *item = p;
        sum += p.Value;
    }
    MinPhase = minimum;
    if (!IsSparse && Reduced && !AList.empty()) {
        // Needs the sum over the whole list, hence a second pass. It scales the values to a mean
        // of 1: 2 and 4 become 0.667 and 1.333.
        const double mean = sum / static_cast<double>(AList.size());
        if (!(mean > 0) || !std::isfinite(mean)) return false;
        for (TAsteroidCentricPoint* item : AList) item->Value /= mean;
    }
    return true;
}

}  // namespace vxl
