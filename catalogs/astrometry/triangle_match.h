// Matching a chart to an image by similar triangles, on point lists.
//
// Chart objects (integer chart pixels) and extracted image stars (image
// pixels) are grouped into triangles described by measures that do not change
// under shift, rotation and scaling; triangles of equal shape are paired, each
// pair gives a chart-to-image transform, and the transform that brings the
// most chart objects onto image stars is the best. The astrometry component
// sorts its lists, draws the trials and aligns the chart; what is here works
// on plain lists and never touches an image or a widget.
//
// Numbers: every tolerance test accepts when |x| <= tol, so a NaN fails it;
// triangles with a side shorter than 1 pixel (two catalogs listing one star
// at one pixel) are refused; cosines are clamped before the arc cosine. The
// transform is computed in single precision.
#pragma once

#include "foundation/types_chart.h"
#include "foundation/types_records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace vxl {

// A point of two single-precision floats.
struct TPointF {
    float X = 0;
    float Y = 0;

    friend bool operator==(const TPointF&, const TPointF&) = default;
};

using TTriPoints = std::array<TPointF, 3>;

// One chart vertex: a copy of the chart object and its index in the chart list.
struct TTriStar {
    TChartObj CO;
    std::int32_t Idx = 0;
};

// The measures every triangle carries. Angles in degrees rounded to 4
// decimals, lengths in pixels rounded to 3 decimals; AB is the longest side,
// A its end next to the shorter of the other two sides, C the vertex
// opposite it.
struct TTriMeasures {
    std::int32_t Key = 0;  // 1 + the list index of the triangle's leader
    double AngAB = 0;      // direction of the side from B to A
    double AngA = 0;
    double AngB = 0;
    double AngC = 0;
    double LenAB = 0;
    double LenAC = 0;
    double LenBC = 0;
    double MaxAng = 0;
    double MaxLen = 0;  // LenAB
    double MinAng = 0;
};

// A chart triangle (chart pixels).
struct TTriIdx : TTriMeasures {
    std::array<TTriStar, 3> CatStars;
    TTriPoints TriPoints;
};

// An image triangle (image pixels).
struct TTriImg : TTriMeasures {
    std::array<TStarData, 3> ImgStars;
    TTriPoints TriPoints;
};

// A chart and an image triangle of equal shape.
struct TTriMatch {
    TTriIdx AIdxT;
    TTriImg AImgT;
    double RotAng = 0;  // image AngAB - chart AngAB, in [0, 360)
    double Scale = 0;   // image LenAB / chart LenAB
};

// A chart object placed on the image (X, Y in image pixels) and the image
// star found there.
struct TRefMatch {
    TChartObj ChtStar;
    TStarData ImgStar;
};

// Limits of the matcher.
inline constexpr std::int32_t kTriMinImageStars = 6;
inline constexpr std::int32_t kTriMinChartObjects = 8;
inline constexpr std::int32_t kTriMaxStarsUsed = 1000;
inline constexpr double kTriMinAngle = 10.0;
inline constexpr double kTriMinSide = 1.0;
inline constexpr double kTriChartAngleSumTol = 0.25;
inline constexpr double kTriImageAngleSumTol = 1.0;
inline constexpr double kTriPairAngleTol = 0.1;
inline constexpr double kTriPairRatioTol = 0.01;
inline constexpr std::int32_t kTriMaxMatches = 200;
// Pixels within which transformed vertices and chart objects must meet their
// image counterparts.
inline constexpr double kTriPixelTolerance = 2.0;
// Fewest chart objects on image stars for an alignment to be worth trying
// (the plate needs at least this many reference stars).
inline constexpr std::int32_t kTriMinReferences = 6;

// Puts three points into the vertex order of the triangle records: AB the
// longest side (equal lengths taken in the order AB, AC, BC), A the end of it
// next to the shorter of the other two sides (the end with the smaller X
// when they are of one length), C the vertex opposite. Points with a non-finite
// coordinate stay as they are.
void OrderTriangleVertices(TPointF& A, TPointF& B, TPointF& C);

// Compute the measures of a triangle whose three stars are filled in, and
// reorder the stars to follow the vertices. False when the triangle is too
// thin (an angle below 10 degrees), has a side shorter than 1 pixel, or its
// angles do not sum to 180 within 0.25 (chart) or 1 (image) degrees.
bool MakeChartTriangle(TTriIdx& T);
bool MakeImageTriangle(TTriImg& T);

// The part of the chart whose objects may be triangle vertices: chart
// pixels X0 <= X <= X1 and Y0 <= Y <= Y1 (the image's place on the chart;
// the chart is square and may reach beyond a non-square image).
struct TChartArea {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Holds(double X, double Y) const { return X >= X0 && X <= X1 && Y >= Y0 && Y <= Y1; }
};

// The chart triangles of a chart list sorted brightest first (at most the
// first 1000 objects). Each qualifying leader gives at most one triangle of
// the first three qualifying followers, and only when a fourth exists.
// Leaders lie at least one pixel inside the area, followers within it; the
// first form takes the whole chart square 0..PixelsPerSide.
std::vector<TTriIdx> BuildChartTriangles(const std::vector<TChartObj>& Chart, std::int32_t PixelsPerSide);
std::vector<TTriIdx> BuildChartTriangles(const std::vector<TChartObj>& Chart, const TChartArea& Area);

// Triplets within a window of neighbours in brightness order: every three
// usable stars whose ranks among the usable stars lie less than Window apart
// (so a star swapped with a neighbour or an extra star between them still
// leaves the triangle whole). Chart: objects of priority 1 within the area;
// image: stars with a real magnitude (and a zero flag with ZeroFlagOnly).
// At most (Window - 1) (Window - 2) / 2 triangles per star.
inline constexpr std::int32_t kTriWindow = 8;
std::vector<TTriIdx> BuildWindowChartTriangles(const std::vector<TChartObj>& Chart, const TChartArea& Area,
                                               std::int32_t Window = kTriWindow);
std::vector<TTriImg> BuildWindowImageTriangles(const std::vector<TStarData>& Stars, bool ZeroFlagOnly,
                                               std::int32_t Window = kTriWindow);

// The image triangles of a star list sorted by magnitude (at most the first
// 1000 stars); with ZeroFlagOnly stars with a non-zero flag are no vertex.
std::vector<TTriImg> BuildImageTriangles(const std::vector<TStarData>& Stars, bool ZeroFlagOnly);

// The scales (image length over chart length) a pair may have: pairs of
// another scale cannot give a plate the observer's focal length allows and
// are not collected. The default takes every scale.
struct TScaleRange {
    double Lo = 0;
    double Hi = std::numeric_limits<double>::infinity();
    bool Holds(double S) const { return S >= Lo && S <= Hi; }
};

// How far the focal length found may lie from the profile's: 15 %.
inline constexpr double kTriFocalLengthTolerance = 0.15;
// The scales of pairs within the tolerance about the expected one.
TScaleRange ScaleRangeAbout(double ExpectedScale, double Tolerance = kTriFocalLengthTolerance);

// Pairs image triangles (outer loop) with chart triangles of equal shape, at
// most 200 pairs. True when at least one pair was found.
bool CollectTriangleMatches(const std::vector<TTriIdx>& ChartTriangles, const std::vector<TTriImg>& ImageTriangles,
                            std::vector<TTriMatch>& Matches, std::int32_t& MatchCount, const TScaleRange& Scales = {});

// The same pairing for the many triangles of windowed triplets: the chart
// triangles are sorted by their largest angle and each image triangle meets
// only those within the tolerance of its own, so the work grows with the
// number of triangles rather than with their product. Pairs come in the
// order of the image triangles, at most MaxMatches.
inline constexpr std::int32_t kTriMaxWindowMatches = 5000;
bool CollectWindowTriangleMatches(const std::vector<TTriIdx>& ChartTriangles,
                                  const std::vector<TTriImg>& ImageTriangles, std::vector<TTriMatch>& Matches,
                                  const TScaleRange& Scales, std::int32_t MaxMatches = kTriMaxWindowMatches);

// The chart-to-image transform of a pair, in single precision: scale, turn
// about the origin by RotAng degrees, then subtract Offset (which makes the
// two A vertices coincide).
struct TTriTransform {
    double Scale = 1;
    double RotAng = 0;
    TPointF Offset;

    TPointF Apply(TPointF P) const;
};

TTriTransform TriMatchTransform(const TTriMatch& M);

// True when all three transformed chart vertices lie within the pixel
// tolerance of the image vertices. A mirrored pair (equal shape, opposite
// handedness) brings A and B together but not C, and fails.
bool TriMatchPasses(const TTriMatch& M, const TTriTransform& T);

// Places every chart object on the image with T (rounded to whole pixels)
// and keeps those with an image star within the pixel tolerance in X and in
// Y: the nearest such star (the first of equals in list order). One image
// star serves one chart object only, the nearest (the first in chart order
// of equals); the others find none. Refs keeps the chart's order; the
// result is their number.
std::int32_t MatchChartToImage(const std::vector<TChartObj>& Chart, const std::vector<TStarData>& Stars,
                               const TTriTransform& T, std::vector<TRefMatch>& Refs);

// The pair whose transform brings the most chart objects onto image stars;
// on a tie the earlier pair. Index is -1 and MaxMatched 0 when no pair passes.
struct TBestTriMatch {
    std::int32_t Index = -1;
    std::int32_t MaxMatched = 0;
    TTriTransform Transform;
    std::vector<TRefMatch> Refs;
};

// OnTrial, when given, sees each pair and its transform before the pair is
// tested (the astrometry component draws the trial).
using TTriTrialEvent = std::function<void(const TTriMatch&, const TTriTransform&)>;
TBestTriMatch FindBestTriangleMatch(const std::vector<TTriMatch>& Matches, const std::vector<TChartObj>& Chart,
                                    const std::vector<TStarData>& Stars, const TTriTrialEvent& OnTrial = {});

// The whole matcher on two lists: the chart sorted brightest first, the
// stars sorted by magnitude. Nothing is tried with fewer than 6 stars or 8
// chart objects, or when no pair of triangles is found.
// Whether a best match can be a plate of the image rather than a few chance
// coincidences: the chart objects the transform puts on the image (W x H
// pixels) are counted, and the matched ones must be at least 6 and at least
// a quarter of those objects or of the image stars, whichever is fewer;
// and the matched stars must spread over the image (their scatter in each
// axis at least a tenth of the image's side, where stars strewn evenly give
// 0.29).
inline constexpr double kTriMinMatchedShare = 0.25;
inline constexpr double kTriMinSpread = 0.1;
std::int32_t ReferencesNeeded(const std::vector<TChartObj>& Chart, std::size_t ImageStars, const TTriTransform& T,
                              std::int32_t W, std::int32_t H);
bool SpreadOverImage(const std::vector<TPointF>& Points, std::int32_t W, std::int32_t H);
bool PlausiblePlate(const TBestTriMatch& Best, const std::vector<TChartObj>& Chart, std::size_t ImageStars,
                    std::int32_t W, std::int32_t H);

TBestTriMatch MatchListsByTriangles(const std::vector<TChartObj>& Chart, std::int32_t PixelsPerSide,
                                    const std::vector<TStarData>& Stars, bool ZeroFlagOnly);

}  // namespace vxl
