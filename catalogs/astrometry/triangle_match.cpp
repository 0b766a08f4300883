#include "catalogs/astrometry/triangle_match.h"

#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vxl {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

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
        if (ib < 0) ib = ia == 0 ? 1 : 0;
        const int ic = 3 - ia - ib;
        S = {S[ia], S[ib], S[ic]};
    }

    T.AngAB = rtl::RoundTo(std::atan2(static_cast<double>(A.Y) - B.Y, static_cast<double>(A.X) - B.X) * kDegPerRad, -4);
    T.LenAB = LengthRounded(A, B);
    T.LenAC = LengthRounded(A, C);
    T.LenBC = LengthRounded(B, C);
    // Coincident stars (one star listed twice) or a non-finite position
    // leave no triangle to measure.
    for (double len : {T.LenAB, T.LenAC, T.LenBC})
        if (!(std::isfinite(len) && len >= kTriMinSide)) return false;

    T.AngA = InteriorAngle(Dot(A, B, C), T.LenAB, T.LenAC);
    T.AngB = InteriorAngle(Dot(B, A, C), T.LenAB, T.LenBC);
    T.AngC = InteriorAngle(Dot(C, A, B), T.LenAC, T.LenBC);
    const double minAng = std::min({T.AngA, T.AngB, T.AngC});
    if (!(minAng >= kTriMinAngle)) return false;
    if (!Within(T.AngA + T.AngB + T.AngC, 180.0, angleSumTol)) return false;

    T.MaxLen = T.LenAB;
    T.MaxAng = std::max({T.AngA, T.AngB, T.AngC});
    T.MinAng = minAng;
    T.TriPoints = {A, B, C};
    return true;
}

TPointF ChartPoint(const TTriStar& s) { return {static_cast<float>(s.CO.X), static_cast<float>(s.CO.Y)}; }
TPointF ImagePoint(const TStarData& s) { return {static_cast<float>(s.X), static_cast<float>(s.Y)}; }

double AngleSum(const TTriMeasures& T) { return T.AngA + T.AngB + T.AngC; }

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
    if (!(std::fabs(v) <= static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2))) return false;
    out = static_cast<std::int32_t>(rtl::Round(v));
    return true;
}

}  // namespace

void OrderTriangleVertices(TPointF& A, TPointF& B, TPointF& C)
{
    const float dAB = DistF(A, B);
    const float dAC = DistF(A, C);
    const float dBC = DistF(B, C);
    if (!std::isfinite(dAB) || !std::isfinite(dAC) || !std::isfinite(dBC)) return;
    const double m = rtl::RoundTo(std::max({dAB, dAC, dBC}), -4);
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
    std::vector<TTriIdx> out;
    const auto NC = static_cast<std::int32_t>(std::min<std::size_t>(Chart.size(), kTriMaxStarsUsed));
    for (std::int32_t i = 0; i < NC - 4; ++i) {
        const TChartObj& leader = Chart[i];
        if (!(leader.Priority >= 1 && leader.X >= 1 && leader.X <= PixelsPerSide - 1)) continue;
        TTriIdx T;
        int taken = 0;
        for (std::int32_t j = i + 1; j < NC - 4; ++j) {
            const TChartObj& f = Chart[j];
            if (!(f.Priority == 1 && f.X >= 0 && f.X <= PixelsPerSide)) continue;
            if (taken < 3) {
                T.CatStars[taken++] = TTriStar{f, j};
                continue;
            }
            T.Key = i + 1;
            if (MakeChartTriangle(T)) out.push_back(T);
            break;
        }
    }
    return out;
}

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

bool CollectTriangleMatches(const std::vector<TTriIdx>& ChartTriangles, const std::vector<TTriImg>& ImageTriangles,
                            std::vector<TTriMatch>& Matches, std::int32_t& MatchCount)
{
    Matches.clear();
    MatchCount = 0;
    for (const TTriImg& I : ImageTriangles) {
        for (const TTriIdx& K : ChartTriangles) {
            if (!SameShape(K, I)) continue;
            TTriMatch M;
            M.AIdxT = K;
            M.AImgT = I;
            double R = rtl::RoundTo(I.AngAB - K.AngAB, -5);
            R = R - rtl::Int(R * static_cast<double>(1.0f / 360.0f)) * static_cast<double>(360.0f);
            if (R < 0) R += 360;
            M.RotAng = R;
            M.Scale = rtl::RoundTo(I.LenAB / K.LenAB, -7);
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
    return {q.X - Offset.X, q.Y - Offset.Y};
}

TTriTransform TriMatchTransform(const TTriMatch& M)
{
    TTriTransform T;
    T.Scale = M.Scale;
    T.RotAng = M.RotAng;
    const TPointF a = ScaleAndTurn(M.Scale, M.RotAng, M.AIdxT.TriPoints[0]);
    T.Offset = {a.X - M.AImgT.TriPoints[0].X, a.Y - M.AImgT.TriPoints[0].Y};
    return T;
}

bool TriMatchPasses(const TTriMatch& M, const TTriTransform& T)
{
    for (int k = 0; k < 3; ++k)
        if (!(DistF(T.Apply(M.AIdxT.TriPoints[k]), M.AImgT.TriPoints[k]) <= kTriPixelTolerance)) return false;
    return true;
}

std::int32_t MatchChartToImage(const std::vector<TChartObj>& Chart, const std::vector<TStarData>& Stars,
                               const TTriTransform& T, std::vector<TRefMatch>& Refs)
{
    Refs.clear();
    for (const TChartObj& co : Chart) {
        const TPointF p = T.Apply({static_cast<float>(co.X), static_cast<float>(co.Y)});
        TRefMatch r;
        r.ChtStar = co;
        if (!RoundPixel(p.X, r.ChtStar.X) || !RoundPixel(p.Y, r.ChtStar.Y)) continue;
        const auto hit = std::find_if(Stars.begin(), Stars.end(), [&](const TStarData& s) {
            return Within(s.X, r.ChtStar.X, kTriPixelTolerance) && Within(s.Y, r.ChtStar.Y, kTriPixelTolerance);
        });
        if (hit == Stars.end()) continue;
        r.ImgStar = *hit;
        Refs.push_back(r);
    }
    return static_cast<std::int32_t>(Refs.size());
}

TBestTriMatch FindBestTriangleMatch(const std::vector<TTriMatch>& Matches, const std::vector<TChartObj>& Chart,
                                    const std::vector<TStarData>& Stars, const TTriTrialEvent& OnTrial)
{
    TBestTriMatch best;
    std::vector<TRefMatch> work;
    for (std::size_t n = 0; n < Matches.size(); ++n) {
        const TTriTransform T = TriMatchTransform(Matches[n]);
        if (OnTrial) OnTrial(Matches[n], T);
        if (!TriMatchPasses(Matches[n], T)) continue;
        const std::int32_t count = MatchChartToImage(Chart, Stars, T, work);
        if (count > best.MaxMatched) {
            best.Index = static_cast<std::int32_t>(n);
            best.MaxMatched = count;
            best.Transform = T;
            best.Refs = work;
        }
    }
    return best;
}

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
