#include "astro/ephemeris/orbit_integrator.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

#include "astro/ephemeris/orbit_kernels.h"
#include "foundation/code_points.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

constexpr double kDeg = 57.29577951308232;
// Characters kept of the planetary file's path.
constexpr std::size_t kMaxFileNameChars = 255;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Mean motion (degrees per day) of a = 1 AU: for the starting positions, and
// for the elements derived from the integrated state.
constexpr double kStartMeanMotion = 0.9856076683;
constexpr double kElementsMeanMotion = 0.985607668601425;
// Perihelion distance above which the step is a whole day.
constexpr double kLongStepPerihelion = 1.7;
// A state whose semi-major axis falls below this is not treated as an orbit.
constexpr double kMinSMAxis = 1e-4;
// Corrector: passes until the position stops changing. The passes converge
// to the last bit in a few passes; should they end up alternating between
// neighbouring values, a change this small after the last pass is accepted.
constexpr int kMaxCorrectorPasses = 50;
constexpr double kCorrectorTolerance = 1e-16;
constexpr double kCorrectorAccept = 1e-12;
// Dates within this of each other are the same grid point.
constexpr double kSameDate = 1e-6;

// The difference table of one axis: rows 1..15 (odd rows integer points, even
// rows half points; row 15 the newest point), columns 1..10 (1 second sum,
// 2 first sum, 3 scaled acceleration f, 4..9 first to sixth differences of
// f, 10 corrected position). Index 0 is unused so that the rows and columns
// read as the method is usually written.
using TDiffTable = double[16][11];

double FullCircle(double y, double x)
{
    double a = std::atan2(y, x);
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a -= kTwoPi;
    return a;
}

struct TVec {
    double v[3] = {0, 0, 0};
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

double Norm(const TVec& x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); }
bool Finite(const TVec& x)
{
    return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

std::string JDText(double jd) { return rtl::Format("%.2f", {jd}); }

// Scaled acceleration by the planets at x: -(hk)^2 sum m (B/|B|^3 +
// (x - B)/|x - B|^3). False when x meets a planet.
bool Perturbation(const TVec& x, const TPJ2000& rec, const std::array<double, PJ2000Bodies>& masses,
                  double hk2, TVec& out)
{
    const TPlanetPositions planets = TPlanetaryFile::PlanetPositions(rec);
    out = TVec{};
    for (int b = 0; b < PJ2000Bodies; ++b) {
        const double m = masses[b];
        if (m == 0) continue;
        const double B[3] = {planets[b].X, planets[b].Y, planets[b].Z};
        const double D[3] = {x[0] - B[0], x[1] - B[1], x[2] - B[2]};
        const double rb = std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
        const double rd = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        if (!(rb > 0) || !(rd > 0)) return false;
        const double rb3 = rb * rb * rb, rd3 = rd * rd * rd;
        for (int i = 0; i < 3; ++i) out[i] -= hk2 * m * (B[i] / rb3 + D[i] / rd3);
    }
    return Finite(out);
}

// Scaled acceleration at x: the Sun's pull plus the perturbation P.
bool Acceleration(const TVec& x, const TVec& P, double hk2, TVec& f)
{
    const double r = Norm(x);
    if (!(r > 0)) return false;
    const double r3 = r * r * r;
    for (int i = 0; i < 3; ++i) f[i] = -hk2 * x[i] / r3 + P[i];
    return Finite(f);
}

}  // namespace

void TOrbitIntegrator::SetPJ2000FileName(const std::string& Value)
{
    std::u32string chars = ToCodePoints(Value);
    if (chars.size() > kMaxFileNameChars) chars.resize(kMaxFileNameChars);
    FPJ2000FileName = FromCodePoints(chars);
    ++FGeneration;
}

bool TOrbitIntegrator::Fail(std::string text)
{
    FLastError = std::move(text);
    return false;
}

bool TOrbitIntegrator::DoOrbInt(double EphemStart, std::int32_t NumPos, double Interval, bool InDays,
                                bool UseAMag, double MC, TOrbitalElements& WkAst,
                                std::vector<TPositionRec>& Positions)
{
    FLastError.clear();
    FStepsTaken = 0;
    ++FGeneration;
    if (!FOnFindPositions) throw rtl::Exception("Find Positions event handler not assigned");
    TPlanetaryFile file;
    if (!file.Open(FPJ2000FileName)) {
        FLastError = file.LastError();
        throw rtl::EInOutError(file.LastError());
    }
    return Kernel(file, EphemStart, NumPos, Interval, InDays, UseAMag, MC, WkAst, Positions);
}

bool TOrbitIntegrator::Kernel(TPlanetaryFile& file, double EphemStart, std::int32_t NumPos,
                              double Interval, bool InDays, bool UseAMag, double MC,
                              TOrbitalElements& WkAst, std::vector<TPositionRec>& Positions)
{
    TDiffTable T[3] = {};

    // Which road; where the target lies on the 0h UT grid.
    FIntegratePos = InDays && std::isfinite(Interval) && rtl::Frac(Interval) == 0;
    bool offSetOK = false;
    double offSetJD = 0;
    if (!std::isfinite(EphemStart)) return Fail("The target date is not a date");
    double tT = EphemStart;
    if (std::fabs(rtl::Frac(tT - 0.5)) > 0.0005) {
        if (FIntegratePos) {
            offSetOK = true;
            offSetJD = tT;
            tT = rtl::Frac(tT) > 0.5 ? rtl::Int(tT) + 0.5 : rtl::Int(tT) - 0.5;
            offSetJD -= tT;
        } else {
            tT = rtl::Int(tT + 0.5);
        }
    } else {
        tT = rtl::Int(tT) + 0.5;
    }
    const double d = WkAst.OscDate > tT ? -1.0 : 1.0;

    // The angles are radians from here on, whatever happens.
    WkAst.AscNode /= kDeg;
    WkAst.ArgPer /= kDeg;
    WkAst.OrbInc /= kDeg;

    const double a = WkAst.SMAxis;
    const double e = WkAst.OrbEc;
    if (!(std::isfinite(a) && std::isfinite(e) && std::isfinite(WkAst.AscNode) &&
          std::isfinite(WkAst.ArgPer) && std::isfinite(WkAst.OrbInc) &&
          std::isfinite(WkAst.MeanAnom) && std::isfinite(WkAst.OscDate) &&
          std::isfinite(WkAst.PerihelionJD)))
        return Fail("The orbital elements are not numbers");
    if (!(a > 0) || !(e >= 0 && e < 1))
        return Fail("The orbit is not elliptic: it cannot be integrated");

    const double q = a * (1 - e);
    const double h = q > kLongStepPerihelion ? 1.0 : 0.25;
    FStep = h;
    const double hk = h * IntegratorGaussK * d;
    const double hk2 = hk * hk;

    // The outputs and the end of the run.
    if (FIntegratePos) {
        if (NumPos < 1) return Fail("No output date asked for");
        if (Positions.size() < static_cast<std::size_t>(NumPos))
            return Fail("Too few position records for the output dates");
    }
    double tEnd = tT;
    if (FIntegratePos) {
        for (std::size_t i = 0; i < Positions.size(); ++i) {
            Positions[i] = TPositionRec{};
            Positions[i].JD = tT + double(i) * Interval;
        }
        if (d > 0) {
            tEnd = tT + double(NumPos - 1) * Interval;
            FPC = 0;
        } else {
            FPC = NumPos - 1;
        }
    } else {
        for (TPositionRec& p : Positions) p = TPositionRec{};
    }
    if (!std::isfinite(tEnd)) return Fail("The output dates are not dates");

    // Every step must land on a record of the file and the last one on the
    // target: an osculation date off the target's step grid is first moved to
    // the nearest grid point by two-body motion (the starting positions come
    // from the time of perihelion; the mean anomaly follows for the record).
    {
        const double steps = std::nearbyint((tEnd - WkAst.OscDate) / h);
        const double onGrid = tEnd - steps * h;
        if (std::fabs(onGrid - WkAst.OscDate) > kSameDate) {
            WkAst.MeanAnom += kStartMeanMotion / std::pow(a, 1.5) * (onGrid - WkAst.OscDate);
        }
        WkAst.OscDate = onGrid;
    }
    const double osc = WkAst.OscDate;

    FBaseJD = file.BaseJD();
    TPJ2000 rec;
    auto readRecord = [&](double t) {
        const std::int64_t index = file.IndexOf(t);
        if (index < 0)
            return Fail("JD " + JDText(t) + " lies outside the planetary file " + file.FileName());
        if (!file.ReadRecord(index, rec)) return Fail(file.LastError());
        return true;
    };

    // Starting positions: seven two-body points around the osculation date.
    const TOrbitOrientation o = OrbitOrientation(WkAst.ArgPer, WkAst.AscNode, WkAst.OrbInc,
                                                 IntegratorObliquity);
    const double b = a * std::sqrt(1 - e * e);
    const double startMotion = kStartMeanMotion / std::pow(a, 1.5) / kDeg;  // radians per day
    TVec x0, v0;
    for (int m = 1; m <= 7; ++m) {
        const double t = osc + double(m - 4) * h * d;
        double E = 0;
        if (!SolveKepler(startMotion * (t - WkAst.PerihelionJD), e, E))
            return Fail("Kepler's equation has no solution for these elements");
        const double cE = std::cos(E), sE = std::sin(E);
        const TVec x{{a * (cE - e) * o.P.X + b * sE * o.Q.X, a * (cE - e) * o.P.Y + b * sE * o.Q.Y,
                      a * (cE - e) * o.P.Z + b * sE * o.Q.Z}};
        const double r = a * (1 - e * cE);
        const double vs = hk / (r * std::sqrt(a));
        const TVec v{{vs * (b * cE * o.Q.X - a * sE * o.P.X), vs * (b * cE * o.Q.Y - a * sE * o.P.Y),
                      vs * (b * cE * o.Q.Z - a * sE * o.P.Z)}};
        if (!readRecord(t)) return false;
        TVec P, f;
        if (!Perturbation(x, rec, FPlanetMasses, hk2, P) || !Acceleration(x, P, hk2, f))
            return Fail("The starting positions are not defined");
        for (int i = 0; i < 3; ++i) T[i][2 * m - 1][3] = f[i];
        if (m == 4) {
            x0 = x;
            v0 = v;
        }
    }

    for (int i = 0; i < 3; ++i) {
        auto& t = T[i];
        for (int c = 4; c <= 9; ++c)
            for (int r = c - 2; r <= 16 - c; r += 2) t[r][c] = t[r + 1][c - 1] - t[r - 1][c - 1];
        t[8][2] = v0[i] + t[7][3] / 2 + (t[8][4] + t[6][4]) / 24 - 11 * (t[8][6] + t[6][6]) / 1440;
        t[7][1] = x0[i] - t[7][3] / 12 + t[7][5] / 240 - 31 * t[7][7] / 60480;
        t[6][2] = t[8][2] - t[7][3];
        t[4][2] = t[6][2] - t[5][3];
        t[2][2] = t[4][2] - t[3][3];
        t[10][2] = t[8][2] + t[9][3];
        t[12][2] = t[10][2] + t[11][3];
        t[14][2] = t[12][2] + t[13][3];
        t[5][1] = t[7][1] - t[6][2];
        t[3][1] = t[5][1] - t[4][2];
        t[1][1] = t[3][1] - t[2][2];
        t[9][1] = t[7][1] + t[8][2];
        t[11][1] = t[9][1] + t[10][2];
        t[13][1] = t[11][1] + t[12][2];
        t[15][1] = t[13][1] + t[14][2];
    }

    const std::int64_t N = static_cast<std::int64_t>(std::nearbyint(std::fabs(osc - tEnd) / h));
    std::int32_t handedOut = 0;

    auto handOut = [&](TPositionRec& pr) {
        if (offSetOK) pr.JD += offSetJD;
        FOnFindPositions(pr, WkAst, MC, offSetJD, true, offSetOK, UseAMag, false, false);
        FPC += static_cast<std::int32_t>(d);
        ++handedOut;
    };

    // Elements osculating at the centre row (date tc) from its position and
    // the velocity of the central differences; written into WkAst.
    auto deriveElements = [&](double tc) -> bool {
        TVec x, v;
        for (int i = 0; i < 3; ++i) {
            const auto& t = T[i];
            x[i] = t[7][10];
            v[i] = ((t[8][2] + t[6][2]) / 2 - ((t[8][4] + t[6][4]) / 2) / 12 +
                    11 * ((t[8][6] + t[6][6]) / 2) / 720 - 191 * ((t[8][8] + t[6][8]) / 2) / 60480) /
                   hk;
        }
        const double r = Norm(x);
        if (!(r > 0) || !Finite(v)) return false;
        const double rv = x[0] * v[0] + x[1] * v[1] + x[2] * v[2];
        const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double energy = 2 / r - v2;
        if (!(energy > 0)) return false;
        const double na = 1 / energy;
        if (!(na >= kMinSMAxis) || !std::isfinite(na)) return false;
        const double sa = std::sqrt(na);
        const double eSinE = rv / sa;
        const double eCosE = r * v2 - 1;
        const double ne = std::hypot(eSinE, eCosE);
        if (!(ne < 1)) return false;
        const double p = na * (1 - ne * ne);
        const double E = FullCircle(eSinE, eCosE);
        const double cE = std::cos(E), sE = std::sin(E);
        const double se2 = std::sqrt(1 - ne * ne);
        TVec P, Q, W;
        for (int i = 0; i < 3; ++i) {
            P[i] = x[i] / r * cE - v[i] * sa * sE;
            Q[i] = x[i] / r * sE / se2 + v[i] * sa * (cE - ne) / se2;
        }
        const double sp = std::sqrt(p);
        W[0] = (x[1] * v[2] - x[2] * v[1]) / sp;
        W[1] = (x[2] * v[0] - x[0] * v[2]) / sp;
        W[2] = (x[0] * v[1] - x[1] * v[0]) / sp;
        const double ce = std::cos(IntegratorObliquity), se = std::sin(IntegratorObliquity);
        // The orbit's pole in ecliptic coordinates is (sin i sin Node,
        // -sin i cos Node, cos i); the inclination comes from both its sine
        // and cosine, so that retrograde orbits keep i > 90 degrees.
        const double sinISinO = W[0];
        const double sinICosO = -(W[1] * ce + W[2] * se);
        const double cosI = -W[1] * se + W[2] * ce;
        const double sinI = std::hypot(sinISinO, sinICosO);
        double inc = std::atan2(sinI, cosI);
        double node = 0;
        double peri = 0;
        if (sinI > 1e-12) {
            node = FullCircle(sinISinO, sinICosO);
            peri = FullCircle(P[2] * ce - P[1] * se, Q[2] * ce - Q[1] * se);
        } else {
            // In the plane of the ecliptic the node is undefined: take it as
            // 0 and measure the perihelion from the equinox.
            const double pyEcl = P[1] * ce + P[2] * se;
            peri = FullCircle(pyEcl * (cosI < 0 ? -1 : 1), P[0]);
        }
        const double n = kElementsMeanMotion / std::sqrt(na * na * na);
        const double M = (E - ne * sE) * kDeg;
        const double perihelion = tc - M / n;
        if (!std::isfinite(inc) || !std::isfinite(node) || !std::isfinite(peri) ||
            !std::isfinite(M) || !std::isfinite(perihelion))
            return false;
        WkAst.SMAxis = na;
        WkAst.OrbEc = ne;
        WkAst.OrbInc = inc;
        WkAst.AscNode = node;
        WkAst.ArgPer = peri;
        WkAst.MeanAnom = M;
        WkAst.PerihelionJD = perihelion;
        WkAst.OscDate = tc;
        return true;
    };

    try {
        if (N < 1) {
            // The osculation date is the target: the elements are already
            // those asked for. On the per-date road they are handed out.
            if (FIntegratePos && NumPos == 1) handOut(Positions[FPC]);
        }
        double tStep = osc + 4 * h * d;
        for (std::int64_t s = 1; s <= N; ++s, tStep += h * d) {
            FStepsTaken = s;
            // Predict.
            TVec xp;
            for (int i = 0; i < 3; ++i) {
                const auto& t = T[i];
                xp[i] = t[15][1] + (t[13][3] + t[12][4]) / 12 + 0.07916667 * t[11][5] +
                        0.075 * t[10][6] + 0.07135 * t[9][7] + 0.0682 * t[8][8] + 0.065 * t[7][9];
            }
            if (!readRecord(tStep)) return false;
            TVec P, f;
            if (!Perturbation(xp, rec, FPlanetMasses, hk2, P) || !Acceleration(xp, P, hk2, f))
                return Fail("The integration failed at JD " + JDText(tStep));
            for (int i = 0; i < 3; ++i) T[i][15][3] = f[i];

            // Correct until the position stops changing.
            TVec prev = xp, x;
            double worst = 0;
            bool settled = false;
            for (int pass = 0; pass < kMaxCorrectorPasses && !settled; ++pass) {
                for (int i = 0; i < 3; ++i) {
                    auto& t = T[i];
                    t[14][4] = t[15][3] - t[13][3];
                    t[13][5] = t[14][4] - t[12][4];
                    t[12][6] = t[13][5] - t[11][5];
                    t[11][7] = t[12][6] - t[10][6];
                    t[10][8] = t[11][7] - t[9][7];
                    t[9][9] = t[10][8] - t[8][8];
                    x[i] = t[15][1] + t[15][3] / 12 - (t[13][5] + t[12][6]) / 240 - 0.00365 * t[11][7] -
                           0.0031 * t[10][8] - 0.003 * t[9][9];
                }
                if (!Finite(x) || !Acceleration(x, P, hk2, f))
                    return Fail("The integration failed at JD " + JDText(tStep));
                worst = 0;
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(x[i] - prev[i]));
                bool changed = false;
                for (int i = 0; i < 3; ++i)
                    if (std::fabs(f[i] - T[i][15][3]) > kCorrectorTolerance) changed = true;
                if (changed)
                    for (int i = 0; i < 3; ++i) T[i][15][3] = f[i];
                for (int i = 0; i < 3; ++i) T[i][15][10] = x[i];
                prev = x;
                settled = worst <= kCorrectorTolerance;
            }
            if (!settled && !(worst <= kCorrectorAccept * std::max(1.0, Norm(x))))
                return Fail("The corrector did not converge at JD " + JDText(tStep));

            // Shift the table up by one point.
            for (int i = 0; i < 3; ++i) {
                auto& t = T[i];
                // Rows 3..15 move to 1..13 (column 0 is unused and stays 0).
                std::memmove(&t[1][0], &t[3][0], sizeof(double) * 13 * 11);
                t[15][10] = 0;
                for (int c = 1; c <= 9; ++c) t[14][c] = 0;
                for (int c = 2; c <= 9; ++c) t[15][c] = 0;
                t[14][2] = t[12][2] + t[13][3];
                t[15][1] = t[13][1] + t[14][2];
            }

            // The centre row (row 7) now stands for tStep - 3h. It holds a
            // corrected position from the fourth step on.
            const double tc = tStep - 3 * h * d;
            const bool doPos = FIntegratePos && FPC >= 0 && FPC < NumPos &&
                               std::fabs(Positions[FPC].JD + 3 * h * d - tStep) <= kSameDate;
            if (doPos || s == N) {
                if (s < 4)
                    return Fail("An output date lies within three steps of the osculation date " +
                                JDText(osc));
                if (!deriveElements(tc))
                    return Fail("The orbit is no longer elliptic at JD " + JDText(tc));
                if (doPos) handOut(Positions[FPC]);
            }
        }
    } catch (const std::exception& ex) {
        return Fail(ex.what());
    }

    WkAst.OscDate = tEnd;
    if (FIntegratePos && handedOut != NumPos)
        return Fail("Not every output date could be reached from the osculation date " + JDText(osc));
    return true;
}

}  // namespace vxl
