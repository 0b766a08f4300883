/*
 * Checks the orbit kernels, which turn orbital elements and a Julian date into positions, mostly
 * against properties that must hold rather than stored numbers. Solver results are put back into
 * Kepler's equation, paths are differentiated numerically and compared with gravitation, and
 * neighbouring kernels are compared where their orbits coincide. The position tests build their
 * input through Elements around the shared epoch kT, then call a kernel and compare the record or
 * vector it fills. Failure cases start from marked outputs, so that a write made before a refusal
 * shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "astro/ephemeris/orbit_kernels.h"

namespace vxl {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The square of the Gaussian constant is the Sun's attraction in AU cubed per day squared, so what
// is compared with it must be in AU and days.
constexpr double kK2 = KernelGaussK * KernelGaussK;

double Norm(const TRectangular& v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

// SMAxis has two meanings here. The parabolic, near-parabolic and hyperbolic kernels are given the
// perihelion distance q in it, EllipticPosition the semi-major axis a, so an ellipse made from q
// needs SMAxis replaced by q / (1 - e). MeanAnom and OscDate are not set; the elliptic cases fill
// in what they need.
TOrbitalElements Elements(double q, double e, double inc, double node, double peri, double T)
{
    TOrbitalElements el;
    el.SMAxis = q;
    el.OrbEc = e;
    el.OrbInc = inc;
    el.AscNode = node;
    el.ArgPer = peri;
    el.PerihelionJD = T;
    return el;
}

constexpr double kT = 2451545.0;  // perihelion passage used by the cases

TEST(KeplerEquation, SolutionSatisfiesTheEquation)
{
    struct Case {
        double M, e;
    } const cases[] = {
        {0.5, 0.0},   {1.0, 0.1},     {3.0, 0.5},   {-2.0, 0.3},   {1e-6, 0.999},
        {3.14, 0.99}, {100.0, 0.2},   {-50.0, 0.9}, {std::numbers::pi, 0.7},
    };
    for (const Case& c : cases) {
        // Starting from NaN makes a solver that returns true without writing its result fail the
        // comparison below.
        double E = kNaN;
        ASSERT_TRUE(SolveKepler(c.M, c.e, E)) << c.M << " " << c.e;
        // The residual is taken against M as given, not M reduced to one turn. For M = 100 and e =
        // 0.2 the root lies within 0.2 of 100, so an E brought back into 0 to 2 pi would fail.
        EXPECT_NEAR(E - c.e * std::sin(E), c.M, 1e-12) << c.M << " " << c.e;
    }
    double E = 0;
    ASSERT_TRUE(SolveKepler(0.7, 0.0, E));
    // With e = 0 the equation is E = M, so the answer is expected to the last few bits.
    EXPECT_DOUBLE_EQ(E, 0.7);
}

TEST(KeplerEquation, HyperbolicSolutionSatisfiesTheEquation)
{
    // Near e = 1 and for small F the terms e sinh F and F almost cancel. For M = -1e-8 and e =
    // 1.000001 what remains is about 1e-6 F + F^3 / 6, which puts F near -0.0034; neither term can
    // be neglected there.
    struct Case {
        double M, e;
    } const cases[] = {{0.0, 1.5},     {0.3, 1.2},  {10.0, 1.01}, {-5.0, 3.0},
                       {1e4, 1.0001},  {-1e-8, 1.000001}, {1e6, 1.000001}};
    for (const Case& c : cases) {
        double F = kNaN;
        ASSERT_TRUE(SolveHyperbolicKepler(c.M, c.e, F)) << c.M << " " << c.e;
        // The tolerance is absolute up to |M| = 1 and relative beyond: 1e-9 for M = 0.3, but 1e-3
        // for M = 1e6.
        EXPECT_NEAR(c.e * std::sinh(F) - F, c.M, 1e-9 * std::max(1.0, std::fabs(c.M)))
            << c.M << " " << c.e;
    }
}

TEST(KeplerEquation, InvalidArgumentsFail)
{
    // One marker value goes through all the calls, so the single check at the end shows that no
    // failing call wrote to its output.
    double x = 42;
    EXPECT_FALSE(SolveKepler(1.0, 1.0, x));
    EXPECT_FALSE(SolveKepler(1.0, -0.1, x));
    EXPECT_FALSE(SolveKepler(kNaN, 0.1, x));
    EXPECT_FALSE(SolveKepler(std::numeric_limits<double>::infinity(), 0.1, x));
    EXPECT_FALSE(SolveHyperbolicKepler(1.0, 1.0, x));
    EXPECT_FALSE(SolveHyperbolicKepler(1.0, 0.5, x));
    EXPECT_FALSE(SolveHyperbolicKepler(kNaN, 1.5, x));
    // M is finite and e is still above 1, but F would be near 710, where exp(F) exceeds the
    // largest double. Failure is expected here rather than an infinite result.
    EXPECT_FALSE(SolveHyperbolicKepler(1e308, 1.0 + 1e-15, x));
    EXPECT_EQ(x, 42);
}

// Every kernel's path must obey Newton's law about the Sun: the second
// difference of the positions over +-delta is the acceleration -k^2 x / r^3.
// The check knows nothing of the kernels' formulas, and catches a wrong
// orientation, a wrong anomaly or a wrong time scale.
TEST(PositionKernels, PathsObeyTheLawOfGravitation)
{
    // Steps are powers of two so that the dates around a Julian date of 2.45
    // million are exact; the tolerance allows for the rounding of positions
    // in the second difference.
    struct Case {
        const char* what;
        char kernel;  // 'p' parabolic, 'n' near-parabolic, 'h' hyperbolic, 'e' elliptic
        double q, e, inc, node, peri, dt, delta;
    } const cases[] = {
        {"parabola near perihelion", 'p', 0.5, 1.0, 30, 40, 50, 3, 1.0 / 128},
        {"parabola far out", 'p', 1.2, 1.0, 120, 200, 300, -400, 0.5},
        {"near-parabola", 'n', 0.8, 0.97, 15, 100, 10, 20, 1.0 / 32},
        {"near-parabola e=0.93 early", 'n', 2.0, 0.93, 5, 10, 20, -15, 1.0 / 32},
        {"hyperbola", 'h', 1.0, 1.5, 60, 70, 80, 100, 1.0 / 8},
        {"hyperbola, retrograde, far", 'h', 3.0, 1.05, 150, 250, 350, -2000, 1.0},
        {"hyperbola, e near 1", 'h', 0.3, 1.001, 20, 30, 40, 50, 1.0 / 16},
        {"ellipse", 'e', 1.1, 0.3, 10, 300, 170, 123, 1.0 / 16},
    };
    for (const Case& c : cases) {
        const TOrbitalElements el = Elements(c.q, c.e, c.inc, c.node, c.peri, kT);
        const double delta = c.delta;
        TRectangular x[3];
        for (int k = 0; k < 3; ++k) {
            // k = 0, 1, 2 gives the dates one step before, at and one step after dt days from
            // perihelion; the middle one is where the acceleration is compared.
            const double t = kT + c.dt + (k - 1) * delta;
            TPositionRec pr;
            bool ok = false;
            if (c.kernel == 'p') ok = ParabolicPositions(pr, el, t);
            if (c.kernel == 'n') ok = NearParabolicPositions(pr, el, t);
            if (c.kernel == 'h') ok = HyperbolicPositions(pr, el, t);
            if (c.kernel == 'e') {
                TOrbitalElements ell = el;
                // The ellipse needs a instead of q: 1.1 / (1 - 0.3) = 1.571. The law holds at
                // every point of the orbit, so the check does not depend on which phase the date
                // falls in.
                ell.SMAxis = c.q / (1 - c.e);
                ell.OscDate = kT;
                ok = EllipticPosition(ell, t, x[k]);
                // EllipticPosition gives no distance, so SDist is filled from the vector itself.
                // The distance check below therefore bears on the other three kernels, which
                // compute SDist on their own.
                pr.X = x[k].X, pr.Y = x[k].Y, pr.Z = x[k].Z, pr.SDist = Norm(x[k]);
            }
            // ok starts as false, so a kernel letter that matches none of the branches stops the
            // test here too.
            ASSERT_TRUE(ok) << c.what;
            x[k] = {pr.X, pr.Y, pr.Z};
            // A rotation into equatorial axes keeps lengths, so the vector must be as long as the
            // Sun distance; orientation vectors that are not unit length or not perpendicular
            // would break this.
            EXPECT_NEAR(pr.SDist, Norm(x[k]), 1e-11 * pr.SDist) << c.what;
        }
        const double r = Norm(x[1]);
        const double acc[3] = {(x[2].X - 2 * x[1].X + x[0].X) / (delta * delta),
                               (x[2].Y - 2 * x[1].Y + x[0].Y) / (delta * delta),
                               (x[2].Z - 2 * x[1].Z + x[0].Z) / (delta * delta)};
        const double want[3] = {-kK2 * x[1].X / (r * r * r), -kK2 * x[1].Y / (r * r * r),
                                -kK2 * x[1].Z / (r * r * r)};
        const double scale = kK2 / (r * r);
        // The near-parabolic series leaves a small residual away from e = 1.
        const double tol =
            (c.kernel == 'n' ? 2e-5 : 1e-6) * scale + 1e-15 * r * 4 / (delta * delta);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(acc[i], want[i], tol) << c.what << " axis " << i;
    }
}

TEST(PositionKernels, AtPerihelionTheBodyLiesAtQAlongP)
{
    const TOrbitalElements base = Elements(0.7, 1.0, 25, 60, 110, kT);
    // OrbitOrientation takes the angles in the reverse order of Elements, argument of perihelion
    // first and inclination last, and in radians where the elements hold degrees.
    const TOrbitOrientation o = OrbitOrientation(110 / KernelDegrees, 60 / KernelDegrees,
                                                 25 / KernelDegrees, KernelObliquity);
    struct Case {
        const char* what;
        double e;
        bool (*kernel)(TPositionRec&, const TOrbitalElements&, double);
    } const cases[] = {{"parabolic", 1.0, ParabolicPositions},
                       {"near-parabolic", 0.95, NearParabolicPositions},
                       {"hyperbolic", 1.5, HyperbolicPositions}};
    // At the perihelion date the true anomaly is zero whatever the eccentricity, so the same
    // vector q P is expected from all three kernels although e differs.
    for (const Case& c : cases) {
        TOrbitalElements el = base;
        el.OrbEc = c.e;
        TPositionRec pr;
        ASSERT_TRUE(c.kernel(pr, el, kT)) << c.what;
        EXPECT_NEAR(pr.SDist, 0.7, 1e-14) << c.what;
        EXPECT_NEAR(pr.X, 0.7 * o.P.X, 1e-14) << c.what;
        EXPECT_NEAR(pr.Y, 0.7 * o.P.Y, 1e-14) << c.what;
        EXPECT_NEAR(pr.Z, 0.7 * o.P.Z, 1e-14) << c.what;
    }
}

TEST(PositionKernels, NearParabolicAgreesWithItsNeighbours)
{
    // At e = 1 the series is the parabola itself.
    for (double dt : {-200.0, -30.0, 0.5, 45.0, 300.0}) {
        const TOrbitalElements el = Elements(0.9, 1.0, 35, 80, 20, kT);
        TPositionRec a, b;
        ASSERT_TRUE(ParabolicPositions(a, el, kT + dt));
        ASSERT_TRUE(NearParabolicPositions(b, el, kT + dt));
        EXPECT_NEAR(a.X, b.X, 1e-12) << dt;
        EXPECT_NEAR(a.Y, b.Y, 1e-12) << dt;
        EXPECT_NEAR(a.Z, b.Z, 1e-12) << dt;
        EXPECT_NEAR(a.RA20, b.RA20, 1e-9) << dt;
        EXPECT_NEAR(a.DC20, b.DC20, 1e-9) << dt;
        EXPECT_NEAR(a.EDist, b.EDist, 1e-12) << dt;
    }
    // Close to perihelion the series for e = 0.97 follows the ellipse.
    for (double dt : {-20.0, -5.0, 10.0, 25.0}) {
        TOrbitalElements el = Elements(0.6, 0.97, 12, 200, 250, kT);
        TPositionRec np;
        ASSERT_TRUE(NearParabolicPositions(np, el, kT + dt));
        // The same record is turned from q to a = 0.6 / 0.03 = 20, with mean anomaly 0 at the
        // perihelion date, so that both kernels describe one orbit. This must follow the
        // near-parabolic call, which reads SMAxis as q.
        el.SMAxis = 0.6 / (1 - 0.97);
        el.OscDate = kT;
        el.MeanAnom = 0;
        TRectangular x;
        ASSERT_TRUE(EllipticPosition(el, kT + dt, x));
        EXPECT_NEAR(np.X, x.X, 1e-7) << dt;
        EXPECT_NEAR(np.Y, x.Y, 1e-7) << dt;
        EXPECT_NEAR(np.Z, x.Z, 1e-7) << dt;
    }
}

TEST(PositionKernels, GeocentricPlaceIsInRange)
{
    // A parabola over a long stretch: RA in one turn, Dec within the poles,
    // Earth distance consistent with the Sun distance (|EDist - SDist| <= ~1 AU).
    const TOrbitalElements el = Elements(1.0, 1.0, 70, 10, 300, kT);
    for (double dt = -600; dt <= 600; dt += 37) {
        TPositionRec pr;
        ASSERT_TRUE(ParabolicPositions(pr, el, kT + dt)) << dt;
        EXPECT_GE(pr.RA20, 0.0) << dt;
        EXPECT_LT(pr.RA20, 360.0) << dt;
        EXPECT_LE(std::fabs(pr.DC20), 90.0) << dt;
        // By the triangle inequality the two distances differ by at most the Earth's distance from
        // the Sun, which peaks near 1.017 AU.
        EXPECT_LE(std::fabs(pr.EDist - pr.SDist), 1.02) << dt;
    }
}

TEST(PositionKernels, HyperbolaAtPerihelionWithEOneAndAHalf)
{
    TPositionRec pr;
    ASSERT_TRUE(HyperbolicPositions(pr, Elements(1.0, 1.5, 10, 20, 30, kT), kT));
    // For a hyperbola r = a (e cosh F - 1) with a = q / (e - 1). Here a = 1 / 0.5 = 2 and F = 0
    // give r = 2 x 0.5 = 1, with every step exact in binary.
    EXPECT_DOUBLE_EQ(pr.SDist, 1.0);
}

TEST(PositionKernels, FailuresLeaveTheRecordUntouched)
{
    // Each case spoils one thing: the eccentricity, q, the date or an angle. The rest stays valid,
    // so a refusal can be traced to that input.
    struct Case {
        const char* what;
        bool (*kernel)(TPositionRec&, const TOrbitalElements&, double);
        TOrbitalElements el;
        double t;
    } const cases[] = {
        {"hyperbolic e = 1", HyperbolicPositions, Elements(1, 1.0, 10, 20, 30, kT), kT + 5},
        {"hyperbolic e < 1", HyperbolicPositions, Elements(1, 0.5, 10, 20, 30, kT), kT + 5},
        {"hyperbolic q = 0", HyperbolicPositions, Elements(0, 1.2, 10, 20, 30, kT), kT + 5},
        {"parabolic q = 0", ParabolicPositions, Elements(0, 1.0, 10, 20, 30, kT), kT + 5},
        {"parabolic q < 0", ParabolicPositions, Elements(-1, 1.0, 10, 20, 30, kT), kT + 5},
        {"near-parabolic q = 0", NearParabolicPositions, Elements(0, 0.95, 10, 20, 30, kT), kT + 5},
        {"parabolic NaN date", ParabolicPositions, Elements(1, 1.0, 10, 20, 30, kT), kNaN},
        {"parabolic before 1600", ParabolicPositions, Elements(1, 1.0, 10, 20, 30, kT), 2200000.5},
        {"hyperbolic after 3999", HyperbolicPositions, Elements(1, 1.2, 10, 20, 30, kT), 3200000.5},
        {"near-parabolic NaN angle", NearParabolicPositions, Elements(1, 0.95, kNaN, 20, 30, kT), kT},
    };
    for (const Case& c : cases) {
        TPositionRec pr;
        // Nonzero marks in several fields reveal a kernel that clears the record or fills part of
        // it before it finds the input bad.
        pr.JD = 7;
        pr.RA20 = 1;
        pr.X = 2;
        const TPositionRec before = pr;
        EXPECT_FALSE(c.kernel(pr, c.el, c.t)) << c.what;
        EXPECT_EQ(pr, before) << c.what;
    }
}

TEST(EllipticPosition, ReturnsAfterOnePeriodAndVelocityMatchesThePath)
{
    struct Case {
        double a, e, inc, node, peri, M;
    } const cases[] = {{2.77, 0.08, 10.6, 80.3, 73.0, 200.0},
                       {1.46, 0.22, 10.8, 304.3, 178.8, 10.0},
                       {5.0, 0.6, 150.0, 30.0, 240.0, 359.0},
                       {1.0, 0.0, 0.0, 0.0, 0.0, 90.0}};
    for (const Case& c : cases) {
        TOrbitalElements el = Elements(c.a, c.e, c.inc, c.node, c.peri, 0);
        // SMAxis is the real semi-major axis here, and the place in the orbit is set by the mean
        // anomaly at OscDate, which is why the perihelion date is passed as 0.
        el.MeanAnom = c.M;
        el.OscDate = kT;
        // The mean motion is k / a^1.5 radians per day, so a = 1 gives a period of about 365.2569
        // days.
        const double period = 2 * std::numbers::pi / (KernelGaussK / std::pow(c.a, 1.5));
        TRectangular x0, x1, v0, xm, xp;
        ASSERT_TRUE(EllipticPosition(el, kT + 17, x0, &v0));
        ASSERT_TRUE(EllipticPosition(el, kT + 17 + period, x1));
        EXPECT_NEAR(x0.X, x1.X, 1e-11);
        EXPECT_NEAR(x0.Y, x1.Y, 1e-11);
        EXPECT_NEAR(x0.Z, x1.Z, 1e-11);
        const double h = 1.0 / 1024;  // exact around the date
        ASSERT_TRUE(EllipticPosition(el, kT + 17 - h, xm));
        ASSERT_TRUE(EllipticPosition(el, kT + 17 + h, xp));
        // A central difference is wrong by about h^2 / 6 times the third derivative. For the
        // circle with a = 1 that is near 8e-13, well inside the tolerance.
        EXPECT_NEAR(v0.X, (xp.X - xm.X) / (2 * h), 1e-10);
        EXPECT_NEAR(v0.Y, (xp.Y - xm.Y) / (2 * h), 1e-10);
        EXPECT_NEAR(v0.Z, (xp.Z - xm.Z) / (2 * h), 1e-10);
        // Vis-viva: v^2 = k^2 (2/r - 1/a).
        const double v2 = v0.X * v0.X + v0.Y * v0.Y + v0.Z * v0.Z;
        EXPECT_NEAR(v2, kK2 * (2 / Norm(x0) - 1 / c.a), 1e-14);
    }
    // The first call is refused for e = 1 alone; then e is made valid and a set to zero, so the
    // second is refused for the axis alone.
    TOrbitalElements bad = Elements(1.5, 1.0, 1, 2, 3, 0);
    TRectangular x{9, 9, 9};
    EXPECT_FALSE(EllipticPosition(bad, kT, x));
    bad.OrbEc = 0.1;
    bad.SMAxis = 0;
    EXPECT_FALSE(EllipticPosition(bad, kT, x));
    EXPECT_EQ(x.X, 9);
}

}  // namespace
}  // namespace vxl
