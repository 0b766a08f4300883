// Matching a chart to an image by pairs of stars, on point lists.
//
// When the image is turned against the chart by no more than a known angle,
// a pair of image stars and a pair of chart stars whose directions agree
// give a scale, a turn and a shift; the chart is moved with them and the
// chart stars that land on image stars are counted. The pair of pairs that
// brings the most stars together is the best. The astrometry component
// chooses the stars, draws them and aligns the chart; what is here works on
// plain lists and never touches an image or a widget.
#pragma once

#include "foundation/types_chart.h"
#include "foundation/types_records.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vxl {

// One star of the pair search: chart pixels (chart stars) or image pixels
// (image stars), and its index in the chart list or the image star list.
struct TAstConStar {
    double X = 0;
    double Y = 0;
    std::int32_t Node = 0;
};

// Pixels (exclusive) in X and in Y within which a moved chart star lies on
// an image star.
inline constexpr double kPairStarTolerance = 2.0;

// The chart stars of the search: objects of priority 1 to 5 in that order
// (list order within a priority) whose X lies strictly inside the middle of
// the image's longer side, (M - m) div 2 < X < (M + m) div 2 with m = 90 % of
// the shorter side and M the longer; at most MatchStars. Y is not tested.
std::vector<TAstConStar> PairSearchChartStars(const std::vector<TChartObj>& Chart, std::int32_t Rows,
                                              std::int32_t Cols, std::int32_t MatchStars);

// The image stars of the search, from a list sorted by magnitude: those
// with a magnitude (absolute value below 90), with ZeroFlagOnly only those
// whose flag is 0; at most MatchStars.
std::vector<TAstConStar> PairSearchImageStars(const std::vector<TStarData>& Stars, std::int32_t MatchStars,
                                              bool ZeroFlagOnly);

// Direction of the step from star P to star Q in degrees, 0 to 360,
// counter-clockwise on the screen (Y down).
double PairDirection(const TAstConStar& P, const TAstConStar& Q);

// True when a chart pair of direction ChartAng may be laid on an image pair
// of direction ImageAng (degrees): their difference, taken modulo 180, is
// within MatchAngle of 0 or of 180.
bool PairDirectionsAgree(double ChartAng, double ImageAng, std::int32_t MatchAngle);

// The chart stars moved so that chart pair (K, L) lies on image pair (I, J):
// scaled about (MidX, MidY) by the ratio of the pair lengths, turned about
// it by the difference of their directions, then shifted so that K lies on I.
std::vector<TAstConStar> MovePairOntoPair(const std::vector<TAstConStar>& Chart, const std::vector<TAstConStar>& Image,
                                          std::size_t I, std::size_t J, std::size_t K, std::size_t L, double MidX,
                                          double MidY);

// Chart stars lying on image stars, each star of either list counted once:
// for each image star in order, the first unused moved chart star within
// the tolerance.
std::int32_t CountPairMatches(const std::vector<TAstConStar>& Image, const std::vector<TAstConStar>& Moved);

// The pair of image stars (I, J) and of chart stars (K, L) whose move brings
// the most stars together; on a tie the earlier in the search order (image
// pairs outer, chart pairs inner). Count is 0 and the indices -1 when no
// pair of pairs was tried. EachImagePair, when given, runs before each image
// pair (the caller lets its interface breathe).
struct TStarPairMatch {
    std::int32_t I = -1;
    std::int32_t J = -1;
    std::int32_t K = -1;
    std::int32_t L = -1;
    std::int32_t Count = 0;
};

TStarPairMatch FindBestStarPairs(const std::vector<TAstConStar>& Chart, const std::vector<TAstConStar>& Image,
                                 double MidX, double MidY, std::int32_t MatchAngle,
                                 const std::function<void()>& EachImagePair = {});

}  // namespace vxl
