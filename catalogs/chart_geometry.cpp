// Chart geometry and queries of TChartBuilder: moving the chart as a whole,
// sorting the chart list, the chart plate constants and the lookups of
// objects at a pixel or a sky position.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "astro/ephemeris/singular_matrix.h"
#include "astro/solarsystem/theory_math.h"
#include "catalogs/area_catalog.h"
#include "catalogs/chart_builder.h"
#include "foundation/astro_naming.h"
#include "foundation/chart_projections.h"
#include "platform/rtl/random.h"
#include "platform/rtl/rounding.h"

namespace vxl {

namespace {

// Multiplying by this takes degrees into the radians of the trigonometric functions; dividing by
// it, as GetChartCursorRADec does, takes an angle back to degrees.
constexpr double kRad = std::numbers::pi / 180.0;

// An angle in degrees taken into 0 <= value < 360 in one step, however far
// outside it lies; a value that is not finite stays not a number.
double Degrees360(double v) { return solarsystem_detail::ReduceToTurn(v, 360.0); }

// A chart coordinate from a computed value: rounded half to even, held
// within the projections' pixel limit so that it always fits.
std::int32_t Pixel(double v) {
    const double lim = ChartPixelLimit;
    return static_cast<std::int32_t>(rtl::Round(std::clamp(v, -lim, lim)));
}

// Magnitude in thousandths; a value that is not a number, or too large to
// round, sorts after every other.
std::int64_t MagKey(double Mag) {
    // A magnitude of 12.3456 gives 12345.6 and so the key 12346. Magnitudes that agree once
    // rounded to a thousandth count as equal, and the next sort key then decides.
    const double k = Mag * 1000.0;
    // The test stands before the rounding because 64 bits end near 9.22e18; infinite magnitudes
    // are caught by these two limits as well.
    if (std::isnan(k) || k >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    if (k <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
    return rtl::Round(k);
}

}  // namespace

namespace {

// The sort keys of one object, copied out of the packed record.
struct SortKeys {
    // std::tie binds references, which the fields of a packed record cannot give in general, so
    // the comparison works on these aligned copies.
    std::int32_t priority;
    std::int64_t mag;
    std::int32_t x, y;
    std::size_t catalog;
    explicit SortKeys(const TChartObj& co)
        : priority(co.Priority), mag(MagKey(co.Mag)), x(co.X), y(co.Y), catalog(Ord(co.Catalog)) {}
};

}  // namespace

// Strict "comes before" test used by Sort: two objects with equal keys give false both ways round,
// as std::stable_sort requires. The keys are compared from left to right, a later one counting
// when all before it tie. Whole-number magnitude keys keep the order consistent even for a
// magnitude that is not a number, which compared as a double would break that requirement.
bool ChartObjectBefore(TSortMethod SortBy, const TChartObj& A, const TChartObj& B) {
    const SortKeys a(A);
    const SortKeys b(B);
    switch (SortBy) {
        case TSortMethod::smBrightestFirst:
            return std::tie(a.mag, a.x, a.y, a.catalog) < std::tie(b.mag, b.x, b.y, b.catalog);
        case TSortMethod::smXY:
            return std::tie(a.x, a.y) < std::tie(b.x, b.y);
        case TSortMethod::smPriorityBrightestFirst:
            return std::tie(a.priority, a.mag, a.x, a.y) < std::tie(b.priority, b.mag, b.x, b.y);
        // With equal priority, magnitude 9 against 5 compares 5000 < 9000 and so comes first. The
        // key for a missing magnitude is the largest one, which puts such an object at the head of
        // its priority here, not at the end.
        case TSortMethod::smPriorityBrightestLast:
            // Fainter first: the magnitude keys compared the other way round.
            return std::tie(a.priority, b.mag, a.x, a.y) < std::tie(b.priority, a.mag, b.x, b.y);
        default:
            return false;
    }
}

// Decides whether an object's pixel and sky position may serve as a reference point in
// GetChartPlateConstants.
bool FitsChartPlate(const TChartObj& CO) {
    switch (CO.Catalog) {
        case TCatalogs::tcAsteroid:
        case TCatalogs::tcAstMo:
        case TCatalogs::tcPosition:
        case TCatalogs::tcZero:
        case TCatalogs::tcUnknown:
            return false;
        // This relies on the order of the TCatalogs values: those from tcSun onwards are refused,
        // so a value inserted before tcSun is accepted unless it is also listed above.
        default:
            // A damaged record's place is no projection of anything.
            return Ord(CO.Catalog) < Ord(TCatalogs::tcSun) && PositionOnSky(CO.RA, CO.DC);
    }
}

// Writes the determinant of a 3 by 3 matrix into place Member of DTerm, counted from 1. The matrix
// lies row by row, element (row, column) at 3 * row + column, and the six products are its
// diagonals: three falling ones added, three rising ones taken off. A Member outside the array
// leaves DTerm as it was.
void Determinant(TDTerm& DTerm, const TMatrix& m, std::int16_t Member) {
    if (Member < 1 || Member > static_cast<std::int16_t>(DTerm.size())) return;
    DTerm[Member - 1] = m[0] * m[4] * m[8] + m[3] * m[7] * m[2] + m[6] * m[1] * m[5] - m[2] * m[4] * m[6] -
                        m[5] * m[7] * m[0] - m[8] * m[1] * m[3];
}

// ------------------------------------------------------------ moving

void TChartBuilder::RotateChart(std::int32_t XOffset, std::int32_t YOffset, double Angle) {
    // Turns the objects about the point (XOffset, YOffset) by Angle in radians. With the offset at
    // (100, 100) and a quarter turn, an object at (110, 100) has dx = 10 and dy = 0 and lands at
    // (100, 110).
    const double c = std::cos(Angle);
    const double s = std::sin(Angle);
    for (auto& co : FChartList) {
        // Both distances are taken before X is overwritten; the new Y needs the old X too. The
        // results are rounded to whole pixels, so many small turns gather more rounding error than
        // one large turn.
        const double dx = static_cast<double>(co->X) - XOffset;
        const double dy = static_cast<double>(co->Y) - YOffset;
        co->X = Pixel(static_cast<double>(Pixel(dx * c - dy * s)) + XOffset);
        co->Y = Pixel(static_cast<double>(Pixel(dx * s + dy * c)) + YOffset);
    }
}

// Stretches the distances from the chart's middle by Scaler: with FMidX = 500 and Scaler = 2, an
// object at X = 600 lies -100 from the middle, which becomes -200, and moves to 700. An empty list
// skips the loop, and with it the division by count.
void TChartBuilder::ScaleChart(double Scaler, double YScaler) {
    if (FOnProgress) FOnProgress(this, 0);
    const std::size_t count = FChartList.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Progress goes out when the rounded percentage is a multiple of 5: of 200 objects, number
        // 20 gives 10 and is reported, number 22 gives 11 and is not. In a long list several
        // objects in a row round to the same percentage and report it again.
        const std::int64_t p = rtl::Round(static_cast<double>(k) / static_cast<double>(count) * 100.0);
        if (p % 5 == 0 && FOnProgress) FOnProgress(this, static_cast<std::int32_t>(p));
        TChartObj& co = *FChartList[k];
        co.X = Pixel(FMidX - static_cast<double>(Pixel((static_cast<double>(FMidX) - co.X) * Scaler)));
        const double y = FMidY - static_cast<double>(Pixel((static_cast<double>(FMidY) - co.Y) * Scaler));
        co.Y = Pixel(y * YScaler);
    }
    if (FOnProgress) FOnProgress(this, 0);
}

// Shifts the objects by the stored offsets, so a second call shifts them again. The sum is formed
// as a double and cannot overflow, but an object held at the pixel limit does not return to its
// old place when the shift is undone.
void TChartBuilder::TranslateChart() {
    if (FOnProgress) FOnProgress(this, 0);
    for (auto& co : FChartList) {
        co->X = Pixel(static_cast<double>(co->X) + FTranslateX);
        co->Y = Pixel(static_cast<double>(co->Y) + FTranslateY);
    }
}

// Mirrors one object left to right about X = FMidX: with the middle at 500, X = 600 becomes 400. A
// deep-sky position angle of 30 becomes 150. For tcAstMo the B and R fields of Mags are treated as
// X coordinates and mirrored too, without rounding.
void TChartBuilder::ReverseObjectEW(TChartObj& CO) const {
    CO.X = Pixel(2.0 * FMidX - CO.X);
    if (CO.Catalog == TCatalogs::tcDeepSky) CO.PosAng = static_cast<std::int16_t>(180 - CO.PosAng);
    if (CO.Catalog == TCatalogs::tcAstMo) {
        CO.ExtMag.Mags.B = 2.0 * FMidX - CO.ExtMag.Mags.B;
        CO.ExtMag.Mags.R = 2.0 * FMidX - CO.ExtMag.Mags.R;
    }
}

void TChartBuilder::ReverseObjectNS(TChartObj& CO) const {
    CO.Y = Pixel(2.0 * FMidY - CO.Y);
    if (CO.Catalog == TCatalogs::tcDeepSky) CO.PosAng = static_cast<std::int16_t>(360 - CO.PosAng);
    if (CO.Catalog == TCatalogs::tcAstMo) {
        CO.ExtMag.Mags.V = 2.0 * FMidY - CO.ExtMag.Mags.V;
        CO.ExtMag.Mags.I = 2.0 * FMidY - CO.ExtMag.Mags.I;
    }
}

// ------------------------------------------------------------ sorting

void TChartBuilder::Sort(TSortMethod SortBy) {
    const char* status = "";
    switch (SortBy) {
        case TSortMethod::smBrightestFirst: status = "Sorting by Brightest"; break;
        case TSortMethod::smXY: status = "Sorting by XY"; break;
        case TSortMethod::smPriorityBrightestFirst: status = "Sorting by Priority-Brightest"; break;
        case TSortMethod::smPriorityBrightestLast: status = "Sorting by Priority-Faintest"; break;
        default: break;
    }
    if (FOnStatus) FOnStatus(this, status);
    // A method without a status text above leaves the list in its present order. A new sort method
    // therefore needs a text here as well as a case in ChartObjectBefore.
    if (*status) {
        // Objects with equal keys keep their earlier order. The sort moves the pointers and not
        // the objects, so references to an object stay valid while an index from GetNodeAtXY may
        // afterwards mean another one.
        std::stable_sort(FChartList.begin(), FChartList.end(),
                         [SortBy](const std::unique_ptr<TChartObj>& a, const std::unique_ptr<TChartObj>& b) {
                             return ChartObjectBefore(SortBy, *a, *b);
                         });
    }
    if (FOnStatus) FOnStatus(this, "");
}

// ------------------------------------------------------------ plate constants

bool TChartBuilder::GetChartPlateConstants(double RAC, double DCC) {
    // Fits six constants by least squares that take a chart pixel to tangent-plane coordinates
    // about RAC and DCC. Found is cleared first, so that after an early return GetChartCursorRADec
    // refuses to answer from an older fit. That method converts back about FChartRACenter and
    // FChartDCCenter, so its positions agree with the fit when both centres are the same.
    FPlateConstants.Found = false;
    if (!std::isfinite(RAC) || !std::isfinite(DCC) || std::fabs(DCC) > 90) return false;
    // Only the first 255 objects may be drawn (the brightest, once sorted).
    const std::size_t window = std::min<std::size_t>(FChartList.size(), 255);
    std::vector<const TChartObj*> candidates;
    for (std::size_t i = 0; i < window; ++i)
        if (FitsChartPlate(*FChartList[i])) candidates.push_back(FChartList[i].get());
    // Each axis has three unknowns, so four objects are the least that leave something over to
    // average out errors. A focal length of 0 would make the divisions by F below fail.
    if (candidates.size() <= 3 || FObsFocalLength == 0) return false;

    const std::size_t n = std::min<std::size_t>(candidates.size(), 50);
    FPlateConstants = TPlateConsts{};
    // The same factor must stand in GetChartCursorRADec: x / F and y / F are taken off here and
    // put back there.
    const double F = FObsFocalLength * 1000.0;
    const double a0 = RAC * kRad;
    const double d0 = DCC * kRad;
    const double sd0 = std::sin(d0);
    const double cd0 = std::cos(d0);

    rtl::TRandom random;
    std::vector<bool> used(candidates.size(), false);
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    double su = 0, sux = 0, suy = 0, sv = 0, svx = 0, svy = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t i;
        // Draws again until an unused index comes up. This ends because n is not larger than the
        // number of candidates; with 50 or fewer all of them are used, with 200 a random 50.
        do {
            i = static_cast<std::size_t>(random.Next(static_cast<std::int32_t>(candidates.size())));
        } while (used[i]);
        used[i] = true;
        const TChartObj& co = *candidates[i];
        const double a = co.RA * kRad;
        const double d = co.DC * kRad;
        // Gnomonic projection onto the plane touching the sky at the centre; h is the cosine of
        // the object's distance from it. At the centre h = 1 and xi = eta = 0; one degree due
        // north gives h = cos(1°) and eta = tan(1°), about 0.01746.
        const double h = std::sin(d) * sd0 + std::cos(d) * cd0 * std::cos(a - a0);
        const double xi = std::cos(d) * std::sin(a - a0) / h;
        const double eta = (std::sin(d) * cd0 - std::cos(d) * sd0 * std::cos(a - a0)) / h;
        const double x = co.X;
        const double y = co.Y;
        // The fit describes what the plain scale x / F leaves over. With F = 2000, x = 100 and xi
        // = 0.0512, the plain part is 0.05 and u is 0.0012.
        const double u = xi - x / F;
        const double v = eta - y / F;
        sx += x; sy += y; sxx += x * x; sxy += x * y; syy += y * y;
        su += u; sux += u * x; suy += u * y;
        sv += v; svx += v * x; svy += v * y;
    }
    const double dn = static_cast<double>(n);
    // Normal matrix of u = c3 + c1 * x + c2 * y. The constant term comes first, which sets the
    // order of the unknowns in solve; v shares the matrix because it depends on the same x and y.
    const TMatrix m{dn, sx, sy, sx, sxx, sxy, sy, sxy, syy};
    TDTerm det{};
    Determinant(det, m, 1);
    const double D = det[0];
    // Objects lying on one straight line give a determinant of zero, so this test has to come
    // before solve divides by D.
    if (NormalMatrixSingular(D, dn, sxx, syy)) return false;

    // Cramer's rule: column c of the normal matrix replaced by the sums.
    auto solve = [&](double s0, double s1, double s2, double& c3, double& c1, double& c2) {
        TDTerm t{};
        for (std::int16_t col = 0; col < 3; ++col) {
            TMatrix r = m;
            r[col] = s0;
            r[3 + col] = s1;
            r[6 + col] = s2;
            Determinant(t, r, static_cast<std::int16_t>(col + 1));
        }
        // Column 0 belongs to the constant term, so the first determinant gives c3 and the other
        // two the factors of x and y. The calls below pass their targets in that order.
        c3 = t[0] / D;
        c1 = t[1] / D;
        c2 = t[2] / D;
    };
    double c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0;
    solve(su, sux, suy, c3, c1, c2);
    solve(sv, svx, svy, c6, c4, c5);
    FPlateConstants.Const1 = c1;
    FPlateConstants.Const2 = c2;
    FPlateConstants.Const3 = c3;
    FPlateConstants.Const4 = c4;
    FPlateConstants.Const5 = c5;
    FPlateConstants.Const6 = c6;
    FPlateConstants.Found = true;
    return true;
}

// Reverses the fit: the pixel gives xi and eta from the constants, and the inverse gnomonic
// projection gives RA and DC in degrees. With xi = eta = 0 the declination comes out as
// FChartDCCenter. When the method returns false, RA and DC keep the caller's values.
bool TChartBuilder::GetChartCursorRADec(std::int32_t XI, std::int32_t YI, double& RA, double& DC) const {
    if (!FPlateConstants.Found || FObsFocalLength == 0) return false;
    const TPlateConsts& p = FPlateConstants;
    const double F = FObsFocalLength * 1000.0;
    const double x = XI;
    const double y = YI;
    const double xi = p.Const1 * x + p.Const2 * y + p.Const3 + x / F;
    const double eta = p.Const4 * x + p.Const5 * y + p.Const6 + y / F;
    const double d0 = FChartDCCenter * kRad;
    // Beyond the pole den turns negative: with the centre at 89 degrees and eta = tan(2°) it is
    // about -0.0175. The arctangent therefore takes xi and den separately, since their quotient
    // would lose the side of the pole.
    const double den = std::cos(d0) - eta * std::sin(d0);
    const double ra = FChartRACenter + ArcTan2Full(xi, den) / kRad;
    const double dc = std::atan2(std::sin(d0) + eta * std::cos(d0), std::sqrt(xi * xi + den * den)) / kRad;
    if (!std::isfinite(ra) || !std::isfinite(dc)) return false;
    RA = Degrees360(ra);
    DC = dc;
    return true;
}

// ------------------------------------------------------------ queries

std::vector<TChartObj> TChartBuilder::GetChartObjectsAtXY(std::int32_t X, std::int32_t Y,
                                                          std::int32_t Radius) const {
    // Radius is in pixels and applies to X and Y separately, so the area searched is a square and
    // not a circle. The caller gets copies. An empty chart gives an empty result, without the
    // cursor entry.
    std::vector<TChartObj> found;
    if (FChartList.empty()) return found;
    // A scaler of 0 would send every pixel to infinity: the Y stays as given.
    const double scaler = FChartScalerX2Y == 0 ? 1.0 : FChartScalerX2Y;
    // Takes the Y stretch back out about the middle: with FMidY = 500, a scaler of 0.5 and Y =
    // 600, the distance -100 becomes -200 and y is 700.
    const std::int32_t y = Pixel(FMidY - static_cast<double>(Pixel((static_cast<double>(FMidY) - Y) / scaler)));
    for (const auto& co : FChartList) {
        if (std::abs(static_cast<std::int64_t>(X) - co->X) <= Radius &&
            std::abs(static_cast<std::int64_t>(y) - co->Y) <= Radius)
            found.push_back(*co);
    }
    double ra = 0, dc = 0;
    // When the plate constants are known, the sky position under the cursor is added as the last
    // entry, marked tcPosition, even if no object lies near.
    if (GetChartCursorRADec(X, y, ra, dc)) {
        TChartObj cursor{};
        cursor.Catalog = TCatalogs::tcPosition;
        cursor.Name1 = "Cursor";
        cursor.Name2 = "Position";
        cursor.RA = ra;
        cursor.DC = dc;
        found.push_back(cursor);
    }
    return found;
}

std::vector<TChartObj> TChartBuilder::GetObjectsAtRADec(double RA, double DC, TProcessedCatalogs /*Cats*/,
                                                        std::int32_t Radius) const {
    // Compares the position worked out from an object's pixel, not its stored RA and DC, so
    // without plate constants the result is empty. Radius is in arcseconds: a separation of 0.01
    // degrees counts as 36.
    std::vector<TChartObj> found;
    for (const auto& co : FChartList) {
        double ra = 0, dc = 0;
        if (GetChartCursorRADec(co->X, co->Y, ra, dc) && AngularSeparation(ra, dc, RA, DC) * 3600.0 <= Radius)
            found.push_back(*co);
    }
    return found;
}

// Returns the index of the first object in list order within 3 pixels on both axes, so the current
// sort decides between close neighbours. Y is compared as given, without the rescaling of
// GetChartObjectsAtXY. On -1 CO is left unchanged.
std::int32_t TChartBuilder::GetNodeAtXY(std::int32_t X, std::int32_t Y, TChartObj& CO) const {
    for (std::size_t i = 0; i < FChartList.size(); ++i) {
        const TChartObj& co = *FChartList[i];
        if (std::abs(static_cast<std::int64_t>(co.X) - X) < 4 && std::abs(static_cast<std::int64_t>(co.Y) - Y) < 4) {
            CO = co;
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace vxl

namespace vxl {

// Gives the RA and DC limits of a window reaching H degrees to either side of the centre. RAMin
// may be larger than RAMax, which means the window runs through 0: RA = 1, Dec = 0 and H = 2 give
// about 358.999 to 3.001.
void GetChartWindow(double RA, double Dec, double H, double& RAMin, double& RAMax, double& DCMin,
                    double& DCMax) {
    if (!std::isfinite(RA) || !std::isfinite(Dec) || !std::isfinite(H)) {
        RAMin = RAMax = DCMin = DCMax = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    bool wholeCircle = false;
    if (std::fabs(Dec) < 90 - H) {
        DCMin = Dec - H;
        DCMax = Dec + H;
        // RA circles shrink towards the pole, so the edge nearest to it needs the widest RA range.
        // For Dec = 60 and H = 5 that is cos(65°) = 0.4226, and the half width grows from 5 to
        // about 11.8 degrees.
        const double cosE = std::cos((Dec >= 0 ? DCMax : DCMin) * kRad);
        // Widened to half a circle or more the window holds every RA; kept
        // as a span it would wrap round onto a part of the circle only.
        if (cosE <= 0 || H / cosE >= 180) {
            wholeCircle = true;
        } else {
            RAMin = Degrees360(RA - H / cosE);
            RAMax = Degrees360(RA + H / cosE);
        }
    } else {
        wholeCircle = true;
        if (Dec >= 0) {
            DCMax = 90;
            DCMin = 90 - H;
        } else {
            DCMin = -90;
            DCMax = H - 90;
        }
    }
    if (wholeCircle) {
        RAMin = 0;
        // Kept just below 360, because reduced to 0 <= RA < 360 a full turn would become 0 and the
        // window would be empty.
        RAMax = 359.99999999;
    }
}

// Takes the middle of the list by index, not by value, so the positions should come in their order
// along the path. An empty list leaves RA and DC as they were.
void GetChartCentre(const std::vector<TPositionRec>& Positions, double& RA, double& DC) {
    const std::size_t n = Positions.size();
    if (n == 0) return;
    if (n % 2 == 1) {
        RA = Degrees360(Positions[n / 2].RA20);
        DC = Positions[n / 2].DC20;
        return;
    }
    const TPositionRec& a = Positions[n / 2 - 1];
    const TPositionRec& b = Positions[n / 2];
    DC = (a.DC20 + b.DC20) / 2;
    // The remainder is the short way round from a to b. For 359 and 3 the difference -356 becomes
    // 4, half of it gives 361 and so RA = 1, where a plain mean would give 181 on the far side of
    // the sky.
    RA = Degrees360(a.RA20 + std::remainder(b.RA20 - a.RA20, 360.0) / 2);
}

}  // namespace vxl
