// TAstrometricReductions: the plate solution and the conversions through it.
#include "astro/ephemeris/astrometric_reductions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "astro/ephemeris/precession.h"
#include "astro/ephemeris/singular_matrix.h"
#include "foundation/astro_naming.h"
#include "foundation/message_dialogs.h"
#include "foundation/st_date.h"
#include "foundation/st_sort.h"
#include "platform/rtl/rounding.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kPi = 3.14159265358979323846;

// The plate centre in radians, rounded as the model defines it.
void PlateCentre(const TAstrometryRecord& AR, double& A0, double& D0)
{
    // The fit and both pixel-to-sky conversions take the centre from here. The plate constants
    // hold only for this rounded centre; the step of 1e-7 radians is about 0.02 arc seconds.
    A0 = rtl::RoundTo(AR.Obs.ImageCenterRA / kDegreesPerRadian, -7);
    D0 = rtl::RoundTo(AR.Obs.ImageCenterDC / kDegreesPerRadian, -7);
}

// A difference of right ascensions (radians) taken into (-pi, pi].
double WrapPi(double d)
{
    // fmod keeps the sign and leaves a value within one turn of 0, so a single correction is
    // enough. A difference of 359.9 degrees becomes -0.1, and exactly -pi becomes pi.
    d = std::fmod(d, kTwoPi);
    if (d > kPi) d -= kTwoPi;
    if (d <= -kPi) d += kTwoPi;
    return d;
}

// A key rounded to 1e-4, halves to even; a value with no whole key (not a
// number, infinite, too large) raises EInvalidOp.
std::int64_t RoundedKey(double v) { return rtl::Round(v * 10000.0); }

}  // namespace

bool ReferenceStarBefore(const TAstrometryStar& A, const TAstrometryStar& B)
{
    // Comparing whole keys keeps the order transitive, which a tolerance test would not. Two
    // values tie when they round to the same key: 12.00001 and 12.00004 do, but 12.00004 and
    // 12.00006 give 120000 and 120001. X and Y are rounded only when the keys before them tie, so
    // an unusable position raises only then.
    const std::int64_t am = RoundedKey(A.Mag), bm = RoundedKey(B.Mag);
    if (am != bm) return am < bm;
    const std::int64_t ax = RoundedKey(A.X), bx = RoundedKey(B.X);
    if (ax != bx) return ax < bx;
    return RoundedKey(A.Y) < RoundedKey(B.Y);
}

TAstrometricReductions::TAstrometricReductions()
{
    FAstRecord.Obs.MagBand = "X";
}

void TAstrometricReductions::Clear(bool All)
{
    LastUCode.assign(1, 'U');
    LastUNum = 0;
    FReductionsConsts = TPlateConsts{};
    // Without All the observation keeps its NumStars although the stars are gone.
    // ComputeReductionConstants therefore limits its loops to the stars present.
    FAstRecord.Stars.clear();
    if (All) {
        FAstRecord.Obs = TAstrometryObservation{};
        FAstRecord.Obs.MagBand = "X";
    }
}

void TAstrometricReductions::CopyData(const TAstrometricReductions& ARed)
{
    if (&ARed == this) return;
    *this = ARed;
}

void TAstrometricReductions::SetStars(const std::vector<TAstrometryStar>& SD)
{
    FAstRecord.Stars = SD;
    // NumStars has 16 bits. Without the limit a list of 65537 stars would be counted as 1.
    FAstRecord.Obs.NumStars = static_cast<std::uint16_t>(std::min<std::size_t>(SD.size(), 65535));
}

void TAstrometricReductions::SortStars(std::vector<TAstrometryStar>& SD) const
{
    if (SD.empty()) return;
    ui::TScreen& screen = ui::Screen();
    const ui::TCursor saved = screen.Cursor();
    screen.SetCursor(ui::crHourGlass);
    // Puts the cursor back from its destructor, so that it also happens when a comparison raises
    // EInvalidOp.
    struct Restore {
        ui::TScreen& screen;
        ui::TCursor cursor;
        ~Restore() { screen.SetCursor(cursor); }
    } restore{screen, saved};
    // The support library's record sort orders the stars (its order of stars
    // that tie is the one every star list here follows). The stars hold
    // texts, so it sorts their indexes and the stars are moved once.
    std::vector<std::int32_t> order(SD.size());
    // order[k] will name the star that belongs at place k: magnitudes 12, 10, 11 end as 1, 2, 0.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
    SortRecords(order.data(), sizeof(std::int32_t), static_cast<std::int32_t>(order.size()),
                [&SD](const void* a, const void* b) {
                    std::int32_t ia, ib;
                    std::memcpy(&ia, a, sizeof ia);
                    std::memcpy(&ib, b, sizeof ib);
                    const TAstrometryStar& sa = SD[static_cast<std::size_t>(ia)];
                    const TAstrometryStar& sb = SD[static_cast<std::size_t>(ib)];
                    // Turns the yes-or-no order into the three-way result the sort expects; 0
                    // means that neither star comes before the other.
                    return ReferenceStarBefore(sa, sb) ? -1 : ReferenceStarBefore(sb, sa) ? 1 : 0;
                });
    std::vector<TAstrometryStar> sorted;
    // Reserved before the first star is moved out of SD, so the vector needs no further memory
    // while SD is half emptied.
    sorted.reserve(SD.size());
    for (const std::int32_t i : order) sorted.push_back(std::move(SD[static_cast<std::size_t>(i)]));
    SD = std::move(sorted);
}

void TAstrometricReductions::Determinant(TReductionDeterminant& DTerm,
                                         const TReductionMatrix& Matrix, int Member)
{
    const auto& a = Matrix;
    // at() throws std::out_of_range for a Member outside 0 to 4 instead of writing past the array.
    DTerm.at(static_cast<std::size_t>(Member)) =
        a[0][0] * a[1][1] * a[2][2] + a[1][0] * a[2][1] * a[0][2] + a[2][0] * a[0][1] * a[1][2] -
        a[0][2] * a[1][1] * a[2][0] - a[1][2] * a[2][1] * a[0][0] - a[2][2] * a[0][1] * a[1][0];
}

void TAstrometricReductions::NoSolution()
{
    // Only Found is cleared; the six constants keep their earlier values, so a reader has to test
    // Found before using them.
    FReductionsConsts.Found = false;
    FAstRecord.Obs.RMSRA = kNoSolutionRMS;
    FAstRecord.Obs.RMSDC = kNoSolutionRMS;
}

// A least-squares fit. Each used star's catalogue place is projected to zeta and eta, and X / F
// and Y / F are taken off. What remains is fitted as a constant plus a term in X and one in Y.
// Both axes share one 3 x 3 matrix and differ only in the right-hand side. The solved constants
// then go through ComputeRADec to give the residuals. A return through NoSolution comes before
// that step and leaves the stars' residuals as they were.
void TAstrometricReductions::ComputeReductionConstants()
{
    TAstrometryObservation& obs = FAstRecord.Obs;
    std::vector<TAstrometryStar>& stars = FAstRecord.Stars;
    FReductionsConsts.Found = false;
    // The count of the observation, never past the stars there are.
    const std::size_t count = std::min<std::size_t>(obs.NumStars, stars.size());

    if (obs.NumStars < 4) return NoSolution();
    FNumberStars = static_cast<std::int16_t>(
        std::count_if(stars.begin(), stars.begin() + static_cast<std::ptrdiff_t>(count),
                      [](const TAstrometryStar& s) { return s.Use; }));
    // Each axis has three unknowns, so four stars are the fewest that leave a divisor of at least
    // 1 in the RMS below; three would divide by 0.
    if (FNumberStars < 4) return NoSolution();

    double A0, D0;
    PlateCentre(FAstRecord, A0, D0);
    const double F = obs.MeasuredFL * 1000.0;
    if (F == 0) return NoSolution();

    if (DateTimeToDayNumber(obs.ObsDate) == kBadDayNumber)
        ShowMessageDlg("Invalid date in Photo Date", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                       TMsgDlgType::mtError, 0, 0, 0);

    // Entries follow the star index, with gaps for stars not in use. resize does not clear
    // existing entries, so a gap may hold the place from an earlier solution.
    Comps.resize(obs.NumStars);
    const double sD0 = std::sin(D0), cD0 = std::cos(D0);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    double su = 0, sux = 0, suy = 0, sv = 0, svx = 0, svy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TAstrometryStar& s = stars[i];
        if (!s.Use) continue;
        const double alpha = s.RA / kDegreesPerRadian, delta = s.DC / kDegreesPerRadian;
        Comps[i] = {alpha, delta};
        const double sd = std::sin(delta), cd = std::cos(delta), ca = std::cos(alpha - A0);
        // H is the cosine of the star's angle from the plate centre. A star at the centre has H =
        // 1 and zeta = eta = 0.
        const double H = sd * sD0 + cd * cD0 * ca;
        const double zeta = cd * std::sin(alpha - A0) / H;
        const double eta = (sd * cD0 - cd * sD0 * ca) / H;
        // The part of the projected place that the focal length alone does not explain; this is
        // what the constants are fitted to.
        const double u = zeta - s.X / F, v = eta - s.Y / F;
        n += 1;
        sx += s.X;
        sy += s.Y;
        sxx += s.X * s.X;
        sxy += s.X * s.Y;
        syy += s.Y * s.Y;
        su += u;
        sux += u * s.X;
        suy += u * s.Y;
        sv += v;
        svx += v * s.X;
        svy += v * s.Y;
    }
    FNumberStars = static_cast<std::int16_t>(n);

    TReductionMatrix m{{{n, sx, sy}, {sx, sxx, sxy}, {sy, sxy, syy}}};
    TReductionDeterminant dt{};
    // Index 1 keeps the determinant of the unchanged matrix. The solves write only indexes 2 to 4,
    // and D is copied out for them to divide by.
    Determinant(dt, m, 1);
    const double D = dt[1];
    // Cramer's rule: column k - 1 replaced by the right-hand side.
    auto solve = [&](double r0, double r1, double r2, double& cx, double& cy, double& c0) {
        for (int k = 2; k <= 4; ++k) {
            TReductionMatrix mk = m;
            const std::size_t col = static_cast<std::size_t>(k - 2);
            mk[0][col] = r0;
            mk[1][col] = r1;
            mk[2][col] = r2;
            Determinant(dt, mk, k);
        }
        // The matrix columns run constant, X, Y, so dt[2] belongs to the constant term, dt[3] to X
        // and dt[4] to Y. The outputs are named in the order of the plate constants, where the
        // constant comes last.
        cx = dt[3] / D;
        cy = dt[4] / D;
        c0 = dt[2] / D;
    };
    // All used stars on one line in the pixel frame leave no solution.
    if (NormalMatrixSingular(D, n, sxx, syy)) return NoSolution();
    // Locals first: TPlateConsts is packed, its fields take no references.
    double k1 = 0, k2 = 0, k3 = 0, k4 = 0, k5 = 0, k6 = 0;
    solve(su, sux, suy, k1, k2, k3);
    solve(sv, svx, svy, k4, k5, k6);
    TPlateConsts c;
    c.Const1 = k1;
    c.Const2 = k2;
    c.Const3 = k3;
    c.Const4 = k4;
    c.Const5 = k5;
    c.Const6 = k6;
    for (double v : {c.Const1, c.Const2, c.Const3, c.Const4, c.Const5, c.Const6})
        if (!std::isfinite(v)) return NoSolution();
    c.Found = false;
    // Stored before the residual loop because ComputeRADec reads the constants from the member.
    // Found stays false until the residuals are done.
    FReductionsConsts = c;

    double sra = 0, sdc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        TAstrometryStar& s = stars[i];
        if (!s.Use) {
            s.RAResidual = kUnusedResidual;
            s.DCResidual = kUnusedResidual;
            continue;
        }
        double ac = 0, dc = 0;
        ComputeRADec(s.X, s.Y, FAstRecord, ac, dc);
        const double alpha = s.RA / kDegreesPerRadian, delta = s.DC / kDegreesPerRadian;
        // WrapPi matters for stars on either side of RA 0: a computed 6.28318 against a catalogue
        // 0.00001 is about -3.2 arc seconds, not almost a full turn. The cosine turns the RA
        // difference into a distance on the sky.
        s.RAResidual = WrapPi(ac - alpha) * kArcSecondsPerRadian * std::cos(dc);
        s.DCResidual = (dc - delta) * kArcSecondsPerRadian;
        sra += s.RAResidual * s.RAResidual;
        sdc += s.DCResidual * s.DCResidual;
    }
    FReductionsConsts.Found = true;
    // Divides by the star count less the three fitted unknowns: four stars whose squared residuals
    // add up to 0.04 give 0.2.
    obs.RMSRA = rtl::RoundTo(std::sqrt(sra / (FNumberStars - 3)), -4);
    obs.RMSDC = rtl::RoundTo(std::sqrt(sdc / (FNumberStars - 3)), -4);
}

bool TAstrometricReductions::ComputeRADec(double X, double Y, const TAstrometryRecord& AR,
                                          double& RA, double& Dec)
{
    double A0, D0;
    PlateCentre(AR, A0, D0);
    const double F = AR.Obs.MeasuredFL * 1000.0;
    if (F == 0) return false;
    // Found is not tested here, because the fit itself calls this method before setting it. Other
    // callers have to check it themselves.
    const TPlateConsts& c = FReductionsConsts;
    const double zeta = c.Const1 * X + c.Const2 * Y + c.Const3 + X / F;
    const double eta = c.Const4 * X + c.Const5 * Y + c.Const6 + Y / F;
    const double q = std::cos(D0) - eta * std::sin(D0);
    const double r = std::sqrt(zeta * zeta + q * q);
    double ra = A0 + std::atan(zeta / q);
    const double dec = std::atan((std::sin(D0) + eta * std::cos(D0)) / r);
    if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
    // Members and results are written only after the finite check, so a failed call leaves the
    // standard coordinates of the last good one.
    ZetaObject = zeta;
    EtaObject = eta;
    // atan adds at most a quarter turn to A0, so with a centre between 0 and 2 pi one correction
    // either way is enough.
    if (ra >= kTwoPi) ra -= kTwoPi;
    if (ra < 0) ra += kTwoPi;
    RA = rtl::RoundTo(ra, -7);
    Dec = rtl::RoundTo(dec, -7);
    return true;
}

bool TAstrometricReductions::GetRADec(double X, double Y, const TAstrometryRecord& AR, double& RA,
                                      double& DC) const
{
    // Set before any test, so every false return hands back these values and never an earlier
    // place.
    RA = -1;
    DC = 99;
    if (!FReductionsConsts.Found || AR.Obs.MeasuredFL == 0) return false;
    double A0, D0;
    PlateCentre(AR, A0, D0);
    const double F = AR.Obs.MeasuredFL * 1000.0;
    const TPlateConsts& c = FReductionsConsts;
    const double zeta = c.Const1 * X + c.Const2 * Y + c.Const3 + X / F;
    const double eta = c.Const4 * X + c.Const5 * Y + c.Const6 + Y / F;
    const double q = std::cos(D0) - eta * std::sin(D0);
    const double r = std::sqrt(zeta * zeta + q * q);
    // zeta and q go in separately so that their signs are still known; the quotient used in
    // ComputeRADec loses them. q turns negative for places beyond the pole.
    double ra = (A0 + ArcTan2Full(zeta, q)) * kDegreesPerRadian;
    const double dec = std::atan((std::sin(D0) + eta * std::cos(D0)) / r) * kDegreesPerRadian;
    if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
    ra = std::fmod(ra, 360.0);
    if (ra < 0) ra += 360.0;
    ra = rtl::RoundTo(ra, -7);
    // Rounding can bring back the full circle: 359.99999996 becomes 360.0 and has to end as 0.
    if (ra >= 360.0) ra -= 360.0;
    RA = ra;
    DC = rtl::RoundTo(dec, -7);
    return true;
}

bool TAstrometricReductions::FindXY(double RA, double DC, std::int32_t MaxX, std::int32_t MaxY,
                                    std::int32_t& X, std::int32_t& Y, double Tol,
                                    std::int32_t MD) const
{
    if (MD <= 0) {
        X = -1;
        Y = -1;
        return false;
    }
    const TAstrometryRecord& AR = FAstRecord;
    auto distance = [&](double x, double y) {
        double ra, dc;
        GetRADec(x, y, AR, ra, dc);
        return AngularSeparation(RA, DC, ra, dc);
    };
    // Widened to 64 bits so that i * MaxX cannot overflow in the scans.
    const std::int64_t md = MD;
    X = 0;
    Y = 0;
    std::int32_t bestX = 0, bestY = 0;
    double best = 1e7;
    // Probes run from -MaxX up to one step short of MaxX: with MaxX 1000 and MD 10 they are -1000,
    // -900 and so on to 900. The strict comparison keeps the first of equally near probes.
    for (std::int64_t i = -md; i < md; ++i) {
        const auto x = static_cast<std::int32_t>(i * MaxX / md);
        const double d = distance(x, 0);
        if (d < best) {
            best = d;
            bestX = x;
        }
    }
    // The column scan starts afresh and does not use bestX. Where the pixel axes are at right
    // angles on the sky, the two scans find the feet of the perpendiculars from the target, which
    // together give its pixel.
    best = 1e7;
    for (std::int64_t i = -md; i < md; ++i) {
        const auto y = static_cast<std::int32_t>(i * MaxY / md);
        const double d = distance(0, y);
        if (d < best) {
            best = d;
            bestY = y;
        }
    }
    best = 1e8;
    // Half a probe step to each side, so the boxes of neighbouring probes meet: a step of 100
    // gives 50 and a fine search of 101 x 101 pixels. A larger MD makes this box smaller but the
    // scans longer. When MD exceeds MaxX or MaxY, that half width is 0 and only the probe's own
    // column or row is searched.
    const std::int32_t hx = (MaxX / MD) / 2, hy = (MaxY / MD) / 2;
    std::int32_t fx = 0, fy = 0;
    for (std::int32_t x = bestX - hx; x <= bestX + hx; ++x)
        for (std::int32_t y = bestY - hy; y <= bestY + hy; ++y) {
            const double d = distance(x, y);
            if (d < best) {
                best = d;
                fx = x;
                fy = y;
            }
        }
    // A separation equal to Tol still counts. Otherwise X and Y keep the 0 set before the scans,
    // so the result tells a miss from a real hit at pixel (0, 0).
    if (Tol >= best) {
        X = fx;
        Y = fy;
        return true;
    }
    return false;
}

}  // namespace vxl
