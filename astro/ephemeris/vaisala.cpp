// TEphemeris::FindVaisalaElements: trial orbits with perihelion at the
// second of two observations.
#include <cmath>

#include "astro/ephemeris/ephemeris.h"
#include "astro/ephemeris/precession.h"
#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/astro_naming.h"

namespace vxl {

namespace {

constexpr double kGauss = 0.0172021;
constexpr double kObliquity = 0.409092804;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(V3 a) { return std::sqrt(Dot(a, a)); }
bool Finite(V3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The Sun's geocentric J2000 equatorial vector at a Julian date.
bool SunVector(double jd, V3& s)
{
    const TDayTimePair pair = DayTimeOfJulianDate(jd);
    if (!ValidDayTime(pair)) return false;
    const TSunPlace sun = SunPosition(pair);
    s = {sun.X, sun.Y, sun.Z};
    return Finite(s);
}

// The direction of an observation as (cos a, sin a, tan d): its geocentric
// place at unit distance in the equatorial plane.
bool Direction(const TPositionData& p, V3& l)
{
    if (!(std::fabs(p.DC) < 89.9999)) return false;
    const double a = p.RA / kDegreesPerRadian, d = p.DC / kDegreesPerRadian;
    l = {std::cos(a), std::sin(a), std::tan(d)};
    return Finite(l);
}

}  // namespace

bool TEphemeris::FindVaisalaElements(const TInitPosArray& InitPos, TOrbitalElements& Elems,
                                     TVaisalaElementsArray& VElems,
                                     TVaisalaPositionsArray& VPos) const
{
    for (auto& e : VElems) e = TOrbitalElements{};
    for (auto& p : VPos) p = TVaisalaPos{};
    const double t1 = InitPos[0].JD, t2 = InitPos[1].JD;
    V3 S1, S2, L1, L2;
    if (!(t1 != t2) || !std::isfinite(t1) || !std::isfinite(t2) || !SunVector(t1, S1) ||
        !SunVector(t2, S2) || !Direction(InitPos[0], L1) || !Direction(InitPos[1], L2))
        return false;
    const double ce = std::cos(kObliquity), se = std::sin(kObliquity);
    bool found = false;
    for (int i = 1; i <= 10; ++i) {
        TOrbitalElements& trial = VElems[static_cast<std::size_t>(i - 1)];
        const double rho = 0.5 + 0.2 * (i - 1);
        const V3 r2 = rho * L2 - S2;
        const double r = Norm(r2);
        const double tau = kGauss * (t1 - t2);
        const double r3 = r * r * r;
        const double F = 1 - tau * tau / (2 * r3);
        const double G = tau - tau * tau * tau / (6 * r3);
        const double rho1 = (r * r * F + Dot(S1, r2)) / Dot(L1, r2);
        const V3 u = (1 / G) * (rho1 * L1 - F * r2 - S1);
        const double V = Norm(u);
        const double a = 1 / (2 / r - V * V);
        const double e = 1 - r / a;
        if (!std::isfinite(a) || !std::isfinite(e) || !(r > 0) || !(V > 0)) continue;
        trial.SMAxis = a;
        trial.OrbEc = e;
        if (!(a - r >= 0 && a - r <= 0.5)) continue;

        const V3 P = (1 / r) * r2, Q = (1 / V) * u;
        // Ecliptic z of P and Q: sin i sin w and sin i cos w.
        const double pz = P.z * ce - P.y * se, qz = Q.z * ce - Q.y * se;
        const double sinI = std::hypot(pz, qz);
        // An orbit in the ecliptic has no node: the trial is not used.
        if (!(sinI > 1e-12)) continue;
        const double w = ArcTan2Full(pz, qz);
        const double node =
            ArcTan2Full((P.y * std::cos(w) - Q.y * std::sin(w)) / ce, P.x * std::cos(w) - Q.x * std::sin(w));
        // cos i: the ecliptic z of the orbit's pole P x Q.
        const V3 W = {P.y * Q.z - P.z * Q.y, P.z * Q.x - P.x * Q.z, P.x * Q.y - P.y * Q.x};
        const double cosI = -W.y * se + W.z * ce;
        const double inc = std::atan2(sinI, cosI);
        if (!std::isfinite(w) || !std::isfinite(node) || !std::isfinite(inc)) continue;
        trial.MeanAnom = 0;
        trial.OscDate = t2;
        trial.PerihelionJD = t2;
        trial.ArgPer = w * kDegreesPerRadian;
        trial.AscNode = node * kDegreesPerRadian;
        trial.OrbInc = inc * kDegreesPerRadian;
        Elems = trial;
        found = true;
    }
    return found;
}

}  // namespace vxl
