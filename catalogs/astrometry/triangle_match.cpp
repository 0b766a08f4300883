/*
 * Finds the scale, turn and shift that lay a list of chart objects over the stars of an image.
 * Triples from both lists become triangles with a canonical vertex order, and triangles of one
 * shape are paired. Each pair yields a trial transform, which is kept if it puts its own three
 * corners in place and then scored by how many chart objects land on a star. The best-scoring
 * transform is fitted again to the objects it matched. Separate checks judge whether the count and
 * the spread of the matches are enough to believe the result.
 */
#include "catalogs/astrometry/triangle_match.h"

#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxl {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

// A NaN on either side makes the comparison false, so a measure that could not be computed counts
// as out of tolerance.
bool Within(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

float DistF(TPointF P, TPointF Q)
{
    const float dx = P.X - Q.X;
    const float dy = P.Y - Q.Y;
    return std::sqrt(dx * dx + dy * dy);
}

// Interior angle in degrees between two sides of lengths l1 and l2 whose
// dot product is dot; the dot product is taken in single precision and the
// cosine clamped, so rounded lengths never push it outside [-1, 1].
double InteriorAngle(double dot, double l1, double l2)
{
    const double c = std::clamp(static_cast<double>(static_cast<float>(dot)) / (l1 * l2), -1.0, 1.0);
    return rtl::RoundTo(std::acos(c) * kDegPerRad, -4);
}

// Dot product of OP and OQ, the two sides that meet at corner O. The coordinates are widened
// before the subtraction, so the differences lose nothing to single precision.
double Dot(TPointF O, TPointF P, TPointF Q)
{
    return (static_cast<double>(P.X) - O.X) * (static_cast<double>(Q.X) - O.X) +
           (static_cast<double>(P.Y) - O.Y) * (static_cast<double>(Q.Y) - O.Y);
}

double LengthRounded(TPointF P, TPointF Q)
{
    return rtl::RoundTo(std::hypot(static_cast<double>(P.X) - Q.X, static_cast<double>(P.Y) - Q.Y), -3);
}

// Orders the points of a triangle, makes the stars follow them and fills
// the measures. PointOf gives a star's single-precision point.
template <class Tri, class Star, class PointOf>
bool MakeTriangle(Tri& T, std::array<Star, 3>& S, double angleSumTol, PointOf pointOf)
{
    // Ordering only swaps whole points, so exact equality with these saved copies is enough to
    // find which star each vertex came from.
    const TTriPoints before{pointOf(S[0]), pointOf(S[1]), pointOf(S[2])};
    TPointF A = before[0], B = before[1], C = before[2];
    OrderTriangleVertices(A, B, C);

    // The star of A first (the first that matches), then the one of B.
    int ia = -1;
    for (int k = 0; k < 3 && ia < 0; ++k)
        if (before[k] == A) ia = k;
    if (ia >= 0) {
        int ib = -1;
        for (int k = 0; k < 3 && ib < 0; ++k)
            if (k != ia && before[k] == B) ib = k;
        // B finds no partner only if its point does not equal itself, as with a NaN. The lowest
        // free index is taken then, so the three indices stay a permutation.
        if (ib < 0) ib = ia == 0 ? 1 : 0;
        // The indices 0, 1 and 2 add up to 3, so the last one is what remains: ia = 2 and ib = 0
        // leave ic = 1.
        const int ic = 3 - ia - ib;
        S = {S[ia], S[ib], S[ic]};
    }

    // Direction from B to A in degrees. MakePair subtracts the chart value from the image value to
    // get the turn, so both kinds of triangle must measure it the same way round.
    T.AngAB = rtl::RoundTo(std::atan2(static_cast<double>(A.Y) - B.Y, static_cast<double>(A.X) - B.X) * kDegPerRad, -4);
    T.LenAB = LengthRounded(A, B);
    T.LenAC = LengthRounded(A, C);
    T.LenBC = LengthRounded(B, C);
    // Coincident stars (one star listed twice) or a non-finite position
    // leave no triangle to measure.
    for (double len : {T.LenAB, T.LenAC, T.LenBC})
        if (!(std::isfinite(len) && len >= kTriMinSide)) return false;

    // The angles come after the side check because InteriorAngle divides by the product of two
    // side lengths.
    T.AngA = InteriorAngle(Dot(A, B, C), T.LenAB, T.LenAC);
    T.AngB = InteriorAngle(Dot(B, A, C), T.LenAB, T.LenBC);
    T.AngC = InteriorAngle(Dot(C, A, B), T.LenAC, T.LenBC);
    const double minAng = std::min({T.AngA, T.AngB, T.AngC});
    // Written as a negated comparison so that a NaN angle is refused as well as one that is too
    // small.
    if (!(minAng >= kTriMinAngle)) return false;
    if (!Within(T.AngA + T.AngB + T.AngC, 180.0, angleSumTol)) return false;

    // OrderTriangleVertices has put the longest side between A and B, so no search for the maximum
    // is needed.
    T.MaxLen = T.LenAB;
    T.MaxAng = std::max({T.AngA, T.AngB, T.AngC});
    T.MinAng = minAng;
    T.TriPoints = {A, B, C};
    return true;
}

TPointF ChartPoint(const TTriStar& s) { return {static_cast<float>(s.CO.X), static_cast<float>(s.CO.Y)}; }
TPointF ImagePoint(const TStarData& s) { return {static_cast<float>(s.X), static_cast<float>(s.Y)}; }

double AngleSum(const TTriMeasures& T) { return T.AngA + T.AngB + T.AngC; }

// Compares extreme angles first and side ratios last. Only lengths and angles are used, so a
// mirrored triangle also passes here; TriMatchPasses drops it later, unless it is so flat that the
// mirrored corner still falls within tolerance.
bool SameShape(const TTriMeasures& K, const TTriMeasures& I)
{
    if (!Within(I.MaxAng, K.MaxAng, kTriPairAngleTol) || !Within(I.MinAng, K.MinAng, kTriPairAngleTol)) return false;
    const double SI = AngleSum(I);
    const double SK = AngleSum(K);
    if (!Within(SI, 180.0, kTriPairAngleTol) || !Within(SK, 180.0, kTriPairAngleTol)) return false;
    if (!Within(SI, SK, kTriPairAngleTol)) return false;
    const double rAB = I.LenAB / K.LenAB;
    const double rAC = I.LenAC / K.LenAC;
    const double rBC = I.LenBC / K.LenBC;
    // Triangles of one shape have the same image-to-chart ratio on all three sides. Ratios of
    // 2.00, 2.01 and 1.99 have the mean 2.00, and each may differ from that mean by at most the
    // tolerance.
    const double r = (rAB + rAC + rBC) / 3;
    return Within(rAB, r, kTriPairRatioTol) && Within(rAC, r, kTriPairRatioTol) && Within(rBC, r, kTriPairRatioTol);
}

// Scale and turn about the origin, without the offset.
TPointF ScaleAndTurn(double scale, double rotAng, TPointF P)
{
    const float s = static_cast<float>(scale);
    const float theta = static_cast<float>(rotAng / kDegPerRad);
    const float c = std::cos(theta);
    const float sn = std::sin(theta);
    const float x = P.X * s;
    const float y = P.Y * s;
    return {x * c - y * sn, x * sn + y * c};
}

// A transformed coordinate rounded to whole pixels; false when it cannot be
// a pixel at all.
bool RoundPixel(float v, std::int32_t& out)
{
    // The bound keeps the conversion to a 32-bit integer in range, and the negated test also
    // refuses a NaN. On false, out is left as it was.
    if (!(std::fabs(v) <= static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2))) return false;
    out = static_cast<std::int32_t>(rtl::Round(v));
    return true;
}

}  // namespace

// Puts the longest side between A and B and the remaining point in C. For (0, 0), (10, 0) and (8,
// 3) the longest side joins the first two, and X first makes (0, 0) the A. The side from (10, 0)
// to (8, 3) is about 3.6 against 8.5 from (0, 0), so the ends swap and A becomes (10, 0).
void OrderTriangleVertices(TPointF& A, TPointF& B, TPointF& C)
{
    const float dAB = DistF(A, B);
    const float dAC = DistF(A, C);
    const float dBC = DistF(B, C);
    // A non-finite length leaves the points in the order given; MakeTriangle then refuses the
    // triangle by its side lengths.
    if (!std::isfinite(dAB) || !std::isfinite(dAC) || !std::isfinite(dBC)) return;
    // The maximum is rounded, so the sides are compared with it through a small tolerance instead
    // of for equality. When two sides tie for longest, AB is preferred to AC and AC to BC.
    const double m = rtl::RoundTo(std::max({dAB, dAC, dBC}), -4);
    // Copies are needed because the assignments below overwrite A, B and C while still reading the
    // old points.
    const TPointF a = A, b = B, c = C;
    if (Within(dAB, m, 0.0005)) {
        if (b.X >= a.X) A = a, B = b, C = c;
        else A = b, B = a, C = c;
    } else if (Within(dAC, m, 0.0005)) {
        if (c.X >= a.X) A = a, B = c, C = b;
        else A = c, B = a, C = b;
    } else if (Within(dBC, m, 0.0005)) {
        if (c.X < b.X) A = c, B = b, C = a;
        else A = b, B = c, C = a;
    } else {
        return;
    }
    // A is the end of the longest side next to the shorter of the other two,
    // so a triangle keeps its labels however the image is turned (by X alone
    // the ends of the longest side change places on an image turned more
    // than a quarter, and its triangles would pair with no chart triangle).
    // X decides only when the other two sides are of one length.
    if (DistF(B, C) < DistF(A, C) - 0.0005f) std::swap(A, B);
}

// On false T may already hold reordered stars and some of the measures, so the builders use a
// fresh T for each attempt and store it only on true.
bool MakeChartTriangle(TTriIdx& T)
{
    return MakeTriangle(T, T.CatStars, kTriChartAngleSumTol, ChartPoint);
}

bool MakeImageTriangle(TTriImg& T)
{
    return MakeTriangle(T, T.ImgStars, kTriImageAngleSumTol, ImagePoint);
}

std::vector<TTriIdx> BuildChartTriangles(const std::vector<TChartObj>& Chart, std::int32_t PixelsPerSide)
{
    return BuildChartTriangles(Chart, TChartArea{0, 0, static_cast<double>(PixelsPerSide), static_cast<double>(PixelsPerSide)});
}

// Each usable leader gives at most one triangle, made of the next three usable objects after it.
// The leader itself is no corner; it only supplies the key.
std::vector<TTriIdx> BuildChartTriangles(const std::vector<TChartObj>& Chart, const TChartArea& Area)
{
    std::vector<TTriIdx> out;
    // Leaders must lie a pixel inside the area on every side, while the corners may lie anywhere
    // the full area holds.
    const TChartArea inner{Area.X0 + 1, Area.Y0 + 1, Area.X1 - 1, Area.Y1 - 1};
    const auto NC = static_cast<std::int32_t>(std::min<std::size_t>(Chart.size(), kTriMaxStarsUsed));
    // Leaders and corners both stop short of the last four entries, and a list of four or fewer
    // gives nothing. With ten usable objects the indices run from 0 to 5: leader 0 takes 1, 2, 3
    // and leader 1 takes 2, 3, 4.
    for (std::int32_t i = 0; i < NC - 4; ++i) {
        const TChartObj& leader = Chart[i];
        if (!(leader.Priority >= 1 && inner.Holds(leader.X, leader.Y))) continue;
        TTriIdx T;
        int taken = 0;
        for (std::int32_t j = i + 1; j < NC - 4; ++j) {
            const TChartObj& f = Chart[j];
            if (!(f.Priority == 1 && Area.Holds(f.X, f.Y))) continue;
            if (taken < 3) {
                T.CatStars[taken++] = TTriStar{f, j};
                continue;
            }
            // Reached at the fourth usable object after the leader, which closes the triangle but
            // is not part of it. A leader followed by only three usable objects therefore gives
            // none. The key is the leader's index counted from 1.
            T.Key = i + 1;
            if (MakeChartTriangle(T)) out.push_back(T);
            break;
        }
    }
    return out;
}

// Same walk as for the chart: the leader gives the key and the next three accepted stars are the
// corners. The magnitude test applies to the leader alone, and the flag test to the corners alone.
std::vector<TTriImg> BuildImageTriangles(const std::vector<TStarData>& Stars, bool ZeroFlagOnly)
{
    std::vector<TTriImg> out;
    const auto NI = static_cast<std::int32_t>(std::min<std::size_t>(Stars.size(), kTriMaxStarsUsed));
    for (std::int32_t i = 0; i < NI - 4; ++i) {
        // A leader without a real magnitude gives no triangle.
        if (!(std::fabs(Stars[i].Mag) <= 90)) continue;
        TTriImg T;
        int taken = 0;
        for (std::int32_t j = i + 1; j < NI - 4; ++j) {
            if (ZeroFlagOnly && Stars[j].Flag != 0) continue;
            if (taken < 3) {
                T.ImgStars[taken++] = Stars[j];
                continue;
            }
            T.Key = i + 1;
            if (MakeImageTriangle(T)) out.push_back(T);
            break;
        }
    }
    return out;
}

namespace {

// Every triple of the usable indices, in list order, whose three members lie
// within Window places of each other.
template <class F>
void ForEachWindowTriple(const std::vector<std::int32_t>& Usable, std::int32_t Window, F&& Use)
{
    // The window counts places in the usable list, not in the original one, so skipped entries do
    // not use it up. With Window 4 and a = 0 the triples are (0, 1, 2), (0, 1, 3) and (0, 2, 3); a
    // window below 3 gives none.
    const auto n = static_cast<std::int32_t>(Usable.size());
    for (std::int32_t a = 0; a < n; ++a)
        for (std::int32_t b = a + 1; b < n && b < a + Window; ++b)
            for (std::int32_t c = b + 1; c < n && c < a + Window; ++c) Use(Usable[a], Usable[b], Usable[c]);
}

}  // namespace

std::vector<TTriIdx> BuildWindowChartTriangles(const std::vector<TChartObj>& Chart, const TChartArea& Area,
                                               std::int32_t Window)
{
    // Filtering comes first so that the window slides over usable objects only. The stored values
    // are still indices into Chart, which the key and the star records need.
    std::vector<std::int32_t> usable;
    const auto NC = static_cast<std::int32_t>(std::min<std::size_t>(Chart.size(), kTriMaxStarsUsed));
    for (std::int32_t i = 0; i < NC; ++i)
        if (Chart[i].Priority == 1 && Area.Holds(Chart[i].X, Chart[i].Y)) usable.push_back(i);
    std::vector<TTriIdx> out;
    ForEachWindowTriple(usable, Window, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        TTriIdx T;
        // Unlike in BuildChartTriangles, the object that gives the key is itself a corner here.
        T.Key = a + 1;
        T.CatStars = {TTriStar{Chart[a], a}, TTriStar{Chart[b], b}, TTriStar{Chart[c], c}};
        if (MakeChartTriangle(T)) out.push_back(T);
    });
    return out;
}

std::vector<TTriImg> BuildWindowImageTriangles(const std::vector<TStarData>& Stars, bool ZeroFlagOnly,
                                               std::int32_t Window)
{
    std::vector<std::int32_t> usable;
    const auto NI = static_cast<std::int32_t>(std::min<std::size_t>(Stars.size(), kTriMaxStarsUsed));
    // Every corner has to pass both the magnitude and the flag test here, not just the leader or
    // the followers. A NaN magnitude fails the comparison and is left out.
    for (std::int32_t i = 0; i < NI; ++i)
        if (std::fabs(Stars[i].Mag) <= 90 && !(ZeroFlagOnly && Stars[i].Flag != 0)) usable.push_back(i);
    std::vector<TTriImg> out;
    ForEachWindowTriple(usable, Window, [&](std::int32_t a, std::int32_t b, std::int32_t c) {
        TTriImg T;
        T.Key = a + 1;
        T.ImgStars = {Stars[a], Stars[b], Stars[c]};
        if (MakeImageTriangle(T)) out.push_back(T);
    });
    return out;
}

TScaleRange ScaleRangeAbout(double ExpectedScale, double Tolerance)
{
    // Zero, negative, infinite and NaN scales all end here and give a default-constructed range.
    if (!(ExpectedScale > 0 && std::isfinite(ExpectedScale))) return {};
    // The tolerance is a factor both ways, not an equal step: scale 2 with tolerance 0.25 gives
    // 1.6 to 2.5.
    return {ExpectedScale / (1 + Tolerance), ExpectedScale * (1 + Tolerance)};
}

namespace {

TTriMatch MakePair(const TTriIdx& K, const TTriImg& I)
{
    TTriMatch M;
    M.AIdxT = K;
    M.AImgT = I;
    // The turn is the change in the direction of side AB. It is brought into one positive turn by
    // dropping whole turns and adding 360 to a negative rest: image -170 less chart 150 is -320,
    // which becomes 40.
    double R = rtl::RoundTo(I.AngAB - K.AngAB, -5);
    R = R - rtl::Int(R * static_cast<double>(1.0f / 360.0f)) * static_cast<double>(360.0f);
    if (R < 0) R += 360;
    M.RotAng = R;
    // Image length per chart length, taken from AB because the longest side suffers least from
    // errors in position.
    M.Scale = rtl::RoundTo(I.LenAB / K.LenAB, -7);
    return M;
}

}  // namespace

// Finds the same kind of pairs as CollectTriangleMatches, but sorts the chart triangles by largest
// angle so that each image triangle meets only those in a narrow band. This matters because
// windows produce far more triangles than single leaders do.
bool CollectWindowTriangleMatches(const std::vector<TTriIdx>& ChartTriangles,
                                  const std::vector<TTriImg>& ImageTriangles, std::vector<TTriMatch>& Matches,
                                  const TScaleRange& Scales, std::int32_t MaxMatches)
{
    Matches.clear();
    std::vector<std::int32_t> order(ChartTriangles.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::int32_t>(k);
    // Indices are sorted instead of the triangles, which stay untouched. The stable sort keeps
    // list order among equal angles, so the pairs that fit under MaxMatches are the same on every
    // run.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return ChartTriangles[a].MaxAng < ChartTriangles[b].MaxAng;
    });
    // A plain array of the sorted angles for the binary search. Position k here belongs to chart
    // triangle order[k]: angles 100, 90, 95 give order 1, 2, 0.
    std::vector<double> maxAng(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) maxAng[k] = ChartTriangles[order[k]].MaxAng;
    for (const TTriImg& I : ImageTriangles) {
        // Sorting by the largest angle cannot bring a NaN; such a triangle
        // pairs with nothing anyway.
        if (!std::isfinite(I.MaxAng)) continue;
        // The band is a hair wider than the tolerance, so rounding at its edge cannot hide a pair
        // that SameShape would accept; SameShape makes the real decision.
        const auto first = std::lower_bound(maxAng.begin(), maxAng.end(), I.MaxAng - kTriPairAngleTol - 1e-9);
        for (auto it = first; it != maxAng.end() && *it <= I.MaxAng + kTriPairAngleTol + 1e-9; ++it) {
            const TTriIdx& K = ChartTriangles[order[static_cast<std::size_t>(it - maxAng.begin())]];
            if (!SameShape(K, I)) continue;
            TTriMatch M = MakePair(K, I);
            if (!Scales.Holds(M.Scale)) continue;
            Matches.push_back(std::move(M));
            // Tested after the pair is added, so a full list still counts as success and the pairs
            // not yet looked at are dropped.
            if (static_cast<std::int32_t>(Matches.size()) >= MaxMatches) return true;
        }
    }
    return !Matches.empty();
}

// Tries every image triangle against every chart triangle in list order. MatchCount follows the
// size of Matches, and collecting stops with success once kTriMaxMatches is reached.
bool CollectTriangleMatches(const std::vector<TTriIdx>& ChartTriangles, const std::vector<TTriImg>& ImageTriangles,
                            std::vector<TTriMatch>& Matches, std::int32_t& MatchCount, const TScaleRange& Scales)
{
    Matches.clear();
    MatchCount = 0;
    for (const TTriImg& I : ImageTriangles) {
        for (const TTriIdx& K : ChartTriangles) {
            if (!SameShape(K, I)) continue;
            TTriMatch M = MakePair(K, I);
            if (!Scales.Holds(M.Scale)) continue;
            Matches.push_back(M);
            MatchCount = static_cast<std::int32_t>(Matches.size());
            if (MatchCount >= kTriMaxMatches) return true;
        }
    }
    return MatchCount > 0;
}

TPointF TTriTransform::Apply(TPointF P) const
{
    const TPointF q = ScaleAndTurn(Scale, RotAng, P);
    // The offset is subtracted, not added; code that fills Offset must use the same sign, as
    // TriMatchTransform and RefineOnReferences do.
    return {q.X - Offset.X, q.Y - Offset.Y};
}

TTriTransform TriMatchTransform(const TTriMatch& M)
{
    TTriTransform T;
    T.Scale = M.Scale;
    T.RotAng = M.RotAng;
    // The offset is chosen so that chart corner A falls on image corner A. If A scales and turns
    // to (120, 50) and the image has it at (100, 40), the offset is (20, 10).
    const TPointF a = ScaleAndTurn(M.Scale, M.RotAng, M.AIdxT.TriPoints[0]);
    T.Offset = {a.X - M.AImgT.TriPoints[0].X, a.Y - M.AImgT.TriPoints[0].Y};
    return T;
}

bool TriMatchPasses(const TTriMatch& M, const TTriTransform& T)
{
    // Corner A fits by construction apart from rounding, so the test really falls on B and C. A
    // NaN distance fails it.
    for (int k = 0; k < 3; ++k)
        if (!(DistF(T.Apply(M.AIdxT.TriPoints[k]), M.AImgT.TriPoints[k]) <= kTriPixelTolerance)) return false;
    return true;
}

namespace {

// The image stars by cells of a few pixels, to find the stars about a point
// without walking the whole list.
class TStarGrid {
public:
    // Builds the grid by a counting sort: stars are counted per cell, the counts become start
    // positions, and the star indices are then written cell by cell into one flat array.
    explicit TStarGrid(const std::vector<TStarData>& Stars) : FStars(Stars)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (const TStarData& s : Stars) {
            // Copies: the record is packed, its fields cannot be bound to references.
            const double x = s.X, y = s.Y;
            // Wild positions do not take part in the bounds, otherwise a single one would stretch
            // the grid to an enormous number of cells.
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) continue;
            if (!any) x0 = x1 = x, y0 = y1 = y, any = true;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        // With no usable star the cell counts stay 0, which is how Nearest knows to answer -1.
        if (!any) return;
        // One spare cell is left before the first star and at least part of one after the last.
        // For X from 10.5 to 30 the grid starts at 6 and has 8 cells, reaching to 38.
        FX0 = std::floor(x0) - kCell;
        FY0 = std::floor(y0) - kCell;
        FNX = static_cast<std::int32_t>((x1 - FX0) / kCell) + 2;
        FNY = static_cast<std::int32_t>((y1 - FY0) / kCell) + 2;
        FStart.assign(static_cast<std::size_t>(FNX) * FNY + 1, 0);
        std::vector<std::int64_t> cellOf(Stars.size(), -1);
        for (std::size_t i = 0; i < Stars.size(); ++i) {
            const std::int64_t c = Cell(Stars[i].X, Stars[i].Y);
            if (c < 0) continue;
            cellOf[i] = c;
            // Counting one place ahead makes the running sum give starts. Cells with 2, 0 and 1
            // stars give 0, 2, 0, 1 and then 0, 2, 2, 3, so cell c owns FIndex from FStart[c] up
            // to but not including FStart[c + 1].
            ++FStart[static_cast<std::size_t>(c) + 1];
        }
        for (std::size_t c = 1; c < FStart.size(); ++c) FStart[c] += FStart[c - 1];
        FIndex.assign(FStart.back(), 0);
        // The write positions move forward as cells fill, so they are a copy; FStart itself has to
        // keep the starts for Nearest.
        std::vector<std::int32_t> fill(FStart.begin(), FStart.end() - 1);
        for (std::size_t i = 0; i < Stars.size(); ++i)
            if (cellOf[i] >= 0) FIndex[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[i])]++)] = static_cast<std::int32_t>(i);
    }

    // The nearest star within the pixel tolerance in X and in Y of (X, Y);
    // the first in list order of equals; -1 when none.
    std::int32_t Nearest(double X, double Y, double& Dist2) const
    {
        std::int32_t best = -1;
        if (FNX == 0) return best;
        const auto cx = static_cast<std::int64_t>(std::floor((X - FX0) / kCell));
        const auto cy = static_cast<std::int64_t>(std::floor((Y - FY0) / kCell));
        // A cell is wider than the tolerance, so a star within reach lies in the point's own cell
        // or one of its eight neighbours.
        for (std::int64_t gy = cy - 1; gy <= cy + 1; ++gy) {
            if (gy < 0 || gy >= FNY) continue;
            for (std::int64_t gx = cx - 1; gx <= cx + 1; ++gx) {
                if (gx < 0 || gx >= FNX) continue;
                const auto c = static_cast<std::size_t>(gy * FNX + gx);
                for (std::int32_t k = FStart[c]; k < FStart[c + 1]; ++k) {
                    const std::int32_t i = FIndex[static_cast<std::size_t>(k)];
                    const TStarData& s = FStars[static_cast<std::size_t>(i)];
                    if (!Within(s.X, X, kTriPixelTolerance) || !Within(s.Y, Y, kTriPixelTolerance)) continue;
                    const double d2 = (s.X - X) * (s.X - X) + (s.Y - Y) * (s.Y - Y);
                    // Cells are walked by place and not by list order, so equal distances need the
                    // index test to make the earlier star win. Dist2 is written only when a star
                    // is found.
                    if (best < 0 || d2 < Dist2 || (d2 == Dist2 && i < best)) best = i, Dist2 = d2;
                }
            }
        }
        return best;
    }

private:
    static constexpr double kCell = 4.0;  // at least twice the tolerance
    std::int64_t Cell(double X, double Y) const
    {
        if (!std::isfinite(X) || !std::isfinite(Y)) return -1;
        const double gx = std::floor((X - FX0) / kCell), gy = std::floor((Y - FY0) / kCell);
        if (gx < 0 || gy < 0 || gx >= FNX || gy >= FNY) return -1;
        return static_cast<std::int64_t>(gy) * FNX + static_cast<std::int64_t>(gx);
    }

    // A reference, so the star list must outlive the grid and must not change while the grid is in
    // use.
    const std::vector<TStarData>& FStars;
    double FX0 = 0, FY0 = 0;
    std::int32_t FNX = 0, FNY = 0;
    std::vector<std::int32_t> FStart, FIndex;
};

// Works in two passes: each chart object first picks its nearest star, then each star keeps one
// object. An object that loses its star is not offered another. Refs comes out in chart order, and
// Indices, when given, receives the chart index of each entry.
std::int32_t MatchOnGrid(const std::vector<TChartObj>& Chart, const std::vector<TStarData>& Stars,
                         const TStarGrid& Grid, const TTriTransform& T, std::vector<TRefMatch>& Refs,
                         std::vector<std::size_t>* Indices = nullptr)
{
    Refs.clear();
    if (Indices) Indices->clear();
    struct Hit {
        std::int32_t Star = -1;
        double Dist2 = 0;
        TChartObj Placed;
    };
    std::vector<Hit> hits;
    hits.reserve(Chart.size());
    for (const TChartObj& co : Chart) {
        Hit h;
        // The copy gets its X and Y replaced by the rounded image pixel, so Refs no longer carries
        // the chart position. RefineOnReferences needs Indices for that reason.
        h.Placed = co;
        const TPointF p = T.Apply({static_cast<float>(co.X), static_cast<float>(co.Y)});
        if (RoundPixel(p.X, h.Placed.X) && RoundPixel(p.Y, h.Placed.Y))
            h.Star = Grid.Nearest(h.Placed.X, h.Placed.Y, h.Dist2);
        // Objects without a star are stored too, which keeps the position in hits equal to the
        // index in Chart.
        hits.push_back(h);
    }
    // One star, one object: the nearest object keeps it.
    std::vector<std::int32_t> owner(Stars.size(), -1);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const std::int32_t s = hits[k].Star;
        if (s < 0) continue;
        std::int32_t& o = owner[static_cast<std::size_t>(s)];
        // The strict comparison leaves the star with the earlier object on a tie. If objects 3 and
        // 7 both pick star 5 at squared distances 1.0 and 0.25, object 7 owns it and object 3
        // stays unmatched.
        if (o < 0 || hits[k].Dist2 < hits[static_cast<std::size_t>(o)].Dist2) o = static_cast<std::int32_t>(k);
    }
    for (std::size_t k = 0; k < hits.size(); ++k) {
        const std::int32_t s = hits[k].Star;
        if (s < 0 || owner[static_cast<std::size_t>(s)] != static_cast<std::int32_t>(k)) continue;
        Refs.push_back(TRefMatch{hits[k].Placed, Stars[static_cast<std::size_t>(s)]});
        if (Indices) Indices->push_back(k);
    }
    return static_cast<std::int32_t>(Refs.size());
}

// One triangle fixes the transform only as well as its three stars are
// measured: the best pair's transform is fitted again, by least squares, to
// every chart object it matched (a turn, a scale and a shift, as a pair
// gives), and the objects matched again with it; kept when it matches no
// fewer.
void RefineOnReferences(TBestTriMatch& Best, const std::vector<TChartObj>& Chart, const std::vector<TStarData>& Stars,
                        const TStarGrid& Grid)
{
    if (Best.Index < 0 || Best.MaxMatched < kTriMinReferences) return;
    // Chart points z (as objects lie on the chart) and image points w.
    std::vector<TRefMatch> matched;
    std::vector<std::size_t> index;
    // Matched once more with the same transform only to learn the chart indices, since Best.Refs
    // holds objects already moved to image pixels.
    MatchOnGrid(Chart, Stars, Grid, Best.Transform, matched, &index);
    std::vector<std::pair<double, double>> z, w;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        z.emplace_back(double(Chart[index[k]].X), double(Chart[index[k]].Y));
        w.emplace_back(double(matched[k].ImgStar.X), double(matched[k].ImgStar.Y));
    }
    if (z.size() < static_cast<std::size_t>(kTriMinReferences)) return;
    const auto n = static_cast<double>(z.size());
    double zx = 0, zy = 0, wx = 0, wy = 0;
    for (std::size_t k = 0; k < z.size(); ++k) zx += z[k].first, zy += z[k].second, wx += w[k].first, wy += w[k].second;
    // Taking both sets about their means removes the shift from the fit, leaving only scale and
    // turn to solve.
    zx /= n, zy /= n, wx /= n, wy /= n;
    // w - w0 = a (z - z0) with a = s e^(i theta), a complex number.
    double re = 0, im = 0, zz = 0;
    for (std::size_t k = 0; k < z.size(); ++k) {
        const double ax = z[k].first - zx, ay = z[k].second - zy, bx = w[k].first - wx, by = w[k].second - wy;
        // Sums w times the conjugate of z, real and imaginary part, and the squared length of z;
        // the fitted factor is (re + i im) / zz. Chart points (1, 0) and (-1, 0) seen at (0, 2)
        // and (0, -2) give re = 0, im = 4, zz = 2, so scale 2 and turn 90.
        re += bx * ax + by * ay;
        im += by * ax - bx * ay;
        zz += ax * ax + ay * ay;
    }
    // Zero means that all matched chart points coincide, which fixes neither scale nor turn; the
    // unrefined result stays.
    if (!(zz > 0)) return;
    TTriTransform T;
    T.Scale = std::hypot(re, im) / zz;
    T.RotAng = std::atan2(im, re) * kDegPerRad;
    if (T.RotAng < 0) T.RotAng += 360;
    if (!(std::isfinite(T.Scale) && T.Scale > 0 && std::isfinite(T.RotAng))) return;
    // The least-squares line-up carries the chart mean onto the image mean, so the offset follows
    // from the two means alone.
    const TPointF c = ScaleAndTurn(T.Scale, T.RotAng, {static_cast<float>(zx), static_cast<float>(zy)});
    T.Offset = {static_cast<float>(c.X - wx), static_cast<float>(c.Y - wy)};
    std::vector<TRefMatch> refs;
    const std::int32_t count = MatchOnGrid(Chart, Stars, Grid, T, refs);
    // An equal count is accepted because the fit rests on more stars than one triangle. Best.Index
    // still names the pair the fit started from.
    if (count < Best.MaxMatched) return;
    Best.MaxMatched = count;
    Best.Transform = T;
    Best.Refs = std::move(refs);
}

}  // namespace

// Builds a new grid on each call; FindBestTriangleMatch shares one grid among its trials instead.
std::int32_t MatchChartToImage(const std::vector<TChartObj>& Chart, const std::vector<TStarData>& Stars,
                               const TTriTransform& T, std::vector<TRefMatch>& Refs)
{
    const TStarGrid grid(Stars);
    return MatchOnGrid(Chart, Stars, grid, T, Refs);
}

// The demand grows with what could match at all: the smaller of the chart objects landing on the
// image and the stars found there. With 40 objects landing and 25 stars the share is taken of 25
// and rounded up, but never falls below kTriMinReferences.
std::int32_t ReferencesNeeded(const std::vector<TChartObj>& Chart, std::size_t ImageStars, const TTriTransform& T,
                              std::int32_t W, std::int32_t H)
{
    std::size_t onImage = 0;
    for (const TChartObj& co : Chart) {
        const TPointF p = T.Apply({static_cast<float>(co.X), static_cast<float>(co.Y)});
        if (p.X >= 0 && p.Y >= 0 && p.X <= W - 1 && p.Y <= H - 1) ++onImage;
    }
    const double fewer = static_cast<double>(std::min(onImage, ImageStars));
    return std::max(kTriMinReferences, static_cast<std::int32_t>(std::ceil(kTriMinMatchedShare * fewer)));
}

bool SpreadOverImage(const std::vector<TPointF>& Points, std::int32_t W, std::int32_t H)
{
    // A single point has no spread, and an empty image size would make any spread pass.
    if (Points.size() < 2 || W <= 0 || H <= 0) return false;
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    for (const TPointF& p : Points) sx += p.X, sy += p.Y, sxx += double{p.X} * p.X, syy += double{p.Y} * p.Y;
    const auto n = static_cast<double>(Points.size());
    // Mean square less squared mean, per axis: X values 0 and 100 give 5000 - 2500, a deviation of
    // 50. Rounding can push the difference slightly below zero for points in a line, so it is held
    // at 0 before the root.
    const double vx = std::max(0.0, sxx / n - (sx / n) * (sx / n));
    const double vy = std::max(0.0, syy / n - (sy / n) * (sy / n));
    // Both axes must pass, so matches crowded along one row or column are refused however long the
    // row is.
    return std::sqrt(vx) >= kTriMinSpread * W && std::sqrt(vy) >= kTriMinSpread * H;
}

bool PlausiblePlate(const TBestTriMatch& Best, const std::vector<TChartObj>& Chart, std::size_t ImageStars,
                    std::int32_t W, std::int32_t H)
{
    // A negative index means that no pair was chosen, so there is no transform to judge.
    if (Best.Index < 0) return false;
    if (Best.MaxMatched < ReferencesNeeded(Chart, ImageStars, Best.Transform, W, H)) return false;
    std::vector<TPointF> at;
    for (const TRefMatch& r : Best.Refs)
        at.push_back({static_cast<float>(r.ImgStar.X), static_cast<float>(r.ImgStar.Y)});
    return SpreadOverImage(at, W, H);
}

// Scores every pair against one shared grid and refines only the winner, after the loop.
TBestTriMatch FindBestTriangleMatch(const std::vector<TTriMatch>& Matches, const std::vector<TChartObj>& Chart,
                                    const std::vector<TStarData>& Stars, const TTriTrialEvent& OnTrial)
{
    TBestTriMatch best;
    std::vector<TRefMatch> work;
    const TStarGrid grid(Stars);
    for (std::size_t n = 0; n < Matches.size(); ++n) {
        const TTriTransform T = TriMatchTransform(Matches[n]);
        // Called before the corner test, so the listener also sees pairs that are then rejected.
        if (OnTrial) OnTrial(Matches[n], T);
        if (!TriMatchPasses(Matches[n], T)) continue;
        const std::int32_t count = MatchOnGrid(Chart, Stars, grid, T, work);
        // Only a higher count replaces the best, so among equals the earliest pair wins and the
        // order in which the pairs were collected matters.
        if (count > best.MaxMatched) {
            best.Index = static_cast<std::int32_t>(n);
            best.MaxMatched = count;
            best.Transform = T;
            best.Refs = work;
        }
    }
    RefineOnReferences(best, Chart, Stars, grid);
    return best;
}

// Runs the whole chain with the leader-based builders. Lists that are too short, or that give no
// pair, return a default result; the caller still has to judge a found one, as PlausiblePlate is
// not called here.
TBestTriMatch MatchListsByTriangles(const std::vector<TChartObj>& Chart, std::int32_t PixelsPerSide,
                                    const std::vector<TStarData>& Stars, bool ZeroFlagOnly)
{
    if (Stars.size() < static_cast<std::size_t>(kTriMinImageStars) ||
        Chart.size() < static_cast<std::size_t>(kTriMinChartObjects))
        return {};
    std::vector<TTriMatch> matches;
    std::int32_t count = 0;
    if (!CollectTriangleMatches(BuildChartTriangles(Chart, PixelsPerSide), BuildImageTriangles(Stars, ZeroFlagOnly),
                                matches, count))
        return {};
    return FindBestTriangleMatch(matches, Chart, Stars);
}

}  // namespace vxl
