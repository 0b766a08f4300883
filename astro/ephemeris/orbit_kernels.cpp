#include "astro/ephemeris/orbit_kernels.h"

#include <cmath>
#include <numbers>

#include "astro/solarsystem/sun_position.h"
#include "astro/solarsystem/theory_dates.h"
#include "foundation/astro_naming.h"
#include "foundation/guarded_trig.h"

namespace vxl {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Newton iterations allowed before a solver gives up. Each halves the
// bracket at worst, so this is far more than any finite case needs.
constexpr int kMaxSolverSteps = 200;

bool Finite(double x) { return std::isfinite(x); }
bool Finite(const TRectangular& v) { return Finite(v.X) && Finite(v.Y) && Finite(v.Z); }

// The real root s of s + s^3/3 = 2w/3, that is s^3 + 3s = 2w, by Cardano:
// s = Y - 1/Y with Y the cube root of w + sqrt(w^2 + 1). s is odd in w; the
// root is taken for |w| and given the sign of w, so that w + sqrt(w^2 + 1)
// never cancels to nothing for large negative w.
double CardanoRoot(double w)
{
    const double aw = std::fabs(w);
    const double y = std::exp(std::log(aw + std::sqrt(aw * aw + 1)) / 3);
    const double s = y - 1 / y;
    return w < 0 ? -s : s;
}

// Common last step of the position kernels: the geocentric place of the
// heliocentric position helio at t. False (PR untouched) when the Sun's
// theory does not cover t or the place is not defined.
bool FinishPlace(TPositionRec& PR, const TRectangular& helio, double r, double t)
{
    if (!Finite(helio) || !Finite(r) || !Finite(t)) return false;
    const TDayTimePair pair = DayTimeOfJulianDate(t);
    if (!ValidDayTime(pair)) return false;
    const TSunPlace sun = SunPosition(pair);
    const double gx = helio.X + sun.X;
    const double gy = helio.Y + sun.Y;
    const double gz = helio.Z + sun.Z;
    const double dist = std::sqrt(gx * gx + gy * gy + gz * gz);
    if (!(dist > 0) || !Finite(dist)) return false;
    double ra = ArcTan2Full(gy, gx) * KernelDegrees;
    if (ra >= 360) ra -= 360;
    PR.X = helio.X;
    PR.Y = helio.Y;
    PR.Z = helio.Z;
    PR.SDist = r;
    PR.EDist = dist;
    PR.DC20 = SafeArcSin(gz / dist) * KernelDegrees;
    PR.RA20 = ra;
    return true;
}

TOrbitOrientation OrientationOf(const TOrbitalElements& el, double obliquity)
{
    return OrbitOrientation(el.ArgPer / KernelDegrees, el.AscNode / KernelDegrees,
                            el.OrbInc / KernelDegrees, obliquity);
}

TRectangular Combine(const TOrbitOrientation& o, double p, double q)
{
    return {o.P.X * p + o.Q.X * q, o.P.Y * p + o.Q.Y * q, o.P.Z * p + o.Q.Z * q};
}

}  // namespace

bool SolveKepler(double M, double e, double& E)
{
    if (!Finite(M) || !Finite(e) || e < 0 || e >= 1) return false;
    // Work on the turn nearest zero, where the root is bracketed by M and
    // M + e (towards the sign of M) and by 0 and +-pi.
    const double m = std::remainder(M, kTwoPi);
    const double turns = M - m;
    double lo = m >= 0 ? m : std::max(m - e, -std::numbers::pi);
    double hi = m >= 0 ? std::min(m + e, std::numbers::pi) : m;
    double x = m;
    for (int i = 0; i < kMaxSolverSteps; ++i) {
        const double g = x - e * std::sin(x) - m;
        if (g < 0) lo = std::max(lo, x);
        else if (g > 0) hi = std::min(hi, x);
        double next = x - g / (1 - e * std::cos(x));
        // Outside the bracket Newton has lost its way: halve the bracket.
        if (!(next >= lo && next <= hi)) next = (lo + hi) / 2;
        const double step = next - x;
        x = next;
        if (std::fabs(step) < 1e-10) {
            E = x + turns;
            return Finite(E);
        }
    }
    return false;
}

bool SolveHyperbolicKepler(double M, double e, double& F)
{
    if (!Finite(M) || !Finite(e) || !(e > 1)) return false;
    // e sinh F - F grows with F and is odd: solve for |M|. The root lies
    // between asinh(|M|/e) and asinh(|M|/(e - 1)), since
    // (e - 1) sinh F <= e sinh F - F <= e sinh F for F >= 0.
    const double m = std::fabs(M);
    double lo = std::asinh(m / e);
    double hi = std::asinh(m / (e - 1));
    if (!Finite(lo) || !Finite(hi)) return false;
    double x = lo;
    for (int i = 0; i < kMaxSolverSteps; ++i) {
        const double g = e * std::sinh(x) - x - m;
        if (!Finite(g)) return false;
        if (g < 0) lo = std::max(lo, x);
        else if (g > 0) hi = std::min(hi, x);
        double next = x - g / (e * std::cosh(x) - 1);
        if (!(next >= lo && next <= hi)) next = (lo + hi) / 2;
        const double step = next - x;
        x = next;
        if (std::fabs(step) < 1e-9) {
            F = M < 0 ? -x : x;
            return true;
        }
    }
    return false;
}

TOrbitOrientation OrbitOrientation(double argPer, double ascNode, double inc, double obliquity)
{
    const double so = std::sin(argPer), co = std::cos(argPer);
    const double sn = std::sin(ascNode), cn = std::cos(ascNode);
    const double si = std::sin(inc), ci = std::cos(inc);
    const double se = std::sin(obliquity), ce = std::cos(obliquity);
    TOrbitOrientation o;
    const double py = co * sn + so * cn * ci;
    o.P = {co * cn - so * sn * ci, py * ce - so * si * se, py * se + so * si * ce};
    const double qy = co * cn * ci - so * sn;
    o.Q = {-so * cn - co * sn * ci, qy * ce - co * si * se, qy * se + co * si * ce};
    return o;
}

bool EllipticPosition(const TOrbitalElements& el, double jd, TRectangular& pos, TRectangular* vel,
                      double k, double obliquity)
{
    const double a = el.SMAxis;
    const double e = el.OrbEc;
    if (!Finite(a) || !(a > 0) || !Finite(jd) || !Finite(el.OscDate) || !Finite(k)) return false;
    const double n = k / (a * std::sqrt(a));
    const double M = el.MeanAnom / KernelDegrees + n * (jd - el.OscDate);
    double E = 0;
    if (!SolveKepler(M, e, E)) return false;
    const TOrbitOrientation o = OrientationOf(el, obliquity);
    const double b = a * std::sqrt(1 - e * e);
    const double cosE = std::cos(E), sinE = std::sin(E);
    const TRectangular p = Combine(o, a * (cosE - e), b * sinE);
    if (!Finite(p)) return false;
    if (vel) {
        const double rate = n / (1 - e * cosE);  // dE/dt
        const TRectangular v = Combine(o, -a * sinE * rate, b * cosE * rate);
        if (!Finite(v)) return false;
        *vel = v;
    }
    pos = p;
    return true;
}

bool ParabolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t)
{
    const double q = el.SMAxis;
    if (!Finite(q) || !(q > 0)) return false;
    const TOrbitOrientation o = OrientationOf(el, KernelObliquity);
    // Barker's equation s + s^3/3 = W with s = tan(nu/2).
    const double W = KernelGaussK * (t - el.PerihelionJD) / std::sqrt(2 * q * q * q);
    const double s = CardanoRoot(1.5 * W);
    const double nu = 2 * std::atan(s);
    // r = 2q / (1 + cos nu), written as q (1 + s^2) so that it stays exact
    // far from perihelion, where 1 + cos nu cancels.
    const double r = q * (1 + s * s);
    return FinishPlace(PR, Combine(o, r * std::cos(nu), r * std::sin(nu)), r, t);
}

bool NearParabolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t)
{
    const double q = el.SMAxis;
    const double e = el.OrbEc;
    if (!Finite(q) || !(q > 0) || !Finite(e) || !(e > -1)) return false;
    const double W = std::sqrt(1 + e) * KernelGaussK * (t - el.PerihelionJD) / (2 * std::sqrt(q * q * q));
    const double s = CardanoRoot(1.5 * W);
    const double s2 = s * s;
    const double s3 = s * s2, s5 = s3 * s2, s7 = s5 * s2, s9 = s7 * s2, s11 = s9 * s2;
    const double s13 = s11 * s2, s15 = s13 * s2, s17 = s15 * s2;
    const double l1 = std::log(1 + s2);
    const double A1 = (0.6666666666666666 * s3 + 0.4 * s5) / (1 + s2);
    const double A2 = (0.7333333333333333 * s5 + 1.3936507936507936 * s7 + 0.9428571428571428 * s9 +
                       0.21142857142857144 * s11) /
                      std::exp(3 * l1);
    const double A3 = (0.926984126984127 * s7 + 2.7964726631393297 * s9 + 3.6430335097001763 * s11 +
                       2.4685714285714284 * s13 + 0.8497777777777777 * s15 +
                       0.11682539682539683 * s17) /
                      std::exp(5 * l1);
    const double lambda = (1 - e) / (1 + e);
    const double sigma = s + A1 * lambda + A2 * lambda * lambda + A3 * lambda * lambda * lambda;
    const double denom = 1 + lambda * sigma * sigma;
    if (!Finite(sigma) || !(denom > 0)) return false;
    const double r = q * (1 + sigma * sigma) / denom;
    const double u = el.ArgPer / KernelDegrees + 2 * std::atan(sigma);
    const double node = el.AscNode / KernelDegrees;
    const double inc = el.OrbInc / KernelDegrees;
    const double cu = std::cos(u), su = std::sin(u);
    const double x = r * (cu * std::cos(node) - su * std::sin(node) * std::cos(inc));
    const double y = r * (cu * std::sin(node) + su * std::cos(node) * std::cos(inc));
    const double z = r * su * std::sin(inc);
    const double ce = std::cos(KernelObliquity), se = std::sin(KernelObliquity);
    return FinishPlace(PR, TRectangular{x, y * ce - z * se, y * se + z * ce}, r, t);
}

bool HyperbolicPositions(TPositionRec& PR, const TOrbitalElements& el, double t)
{
    const TOrbitOrientation o = OrientationOf(el, KernelObliquity);
    const double e = el.OrbEc;
    const double q = el.SMAxis;
    if (!Finite(e) || std::fabs(1 - e) == 0) return false;
    if (!(e > 1) || !Finite(q) || !(q > 0)) return false;
    const double invA = std::fabs(1 - e) / q;
    const double M = KernelGaussK * std::sqrt(invA * invA * invA) * (t - el.PerihelionJD);
    double F = 0;
    if (!SolveHyperbolicKepler(M, e, F)) return false;
    const double a = 1 / invA;
    const double xi = a * (e - std::cosh(F));
    const double eta = a * std::sinh(F) * std::sqrt(e * e - 1);
    const double r = a * (e * std::cosh(F) - 1);
    return FinishPlace(PR, Combine(o, xi, eta), r, t);
}

}  // namespace vxl
