/*
 * Reduces a chart and an image to short point lists, then tries pairs of stars from one against
 * pairs from the other. The two PairSearch functions pick the points, and FindBestStarPairs runs
 * the search over them. For each pairing that passes the direction test, it moves a copy of the
 * chart points and counts the coincidences. No state is kept between calls; the Node of a point
 * leads back to its source list.
 */
#include "catalogs/astrometry/star_pairs.h"

#include "foundation/astro_naming.h"
#include "platform/rtl/rounding.h"

#include <algorithm>
#include <cmath>

namespace vxl {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

double Distance(const TAstConStar& P, const TAstConStar& Q) { return std::hypot(Q.X - P.X, Q.Y - P.Y); }

}  // namespace

std::vector<TAstConStar> PairSearchChartStars(const std::vector<TChartObj>& Chart, std::int32_t Rows,
                                              std::int32_t Cols, std::int32_t MatchStars)
{
    std::vector<TAstConStar> out;
    // For 1000 rows and 1500 columns, m is 900 and M is 1500, so low is 300, high is 1200 and X
    // from 301 to 1199 passes.
    const std::int64_t m = std::int64_t{std::min(Rows, Cols)} * 9 / 10;
    const std::int64_t M = std::max(Rows, Cols);
    const std::int64_t low = (M - m) / 2, high = (M + m) / 2;
    // A negative MatchStars must become 0 before the cast, or it would turn into a huge unsigned
    // limit.
    const auto want = static_cast<std::size_t>(std::max(MatchStars, 0));
    for (std::int32_t k = 1; k <= 5 && out.size() < want; ++k) {
        for (std::size_t n = 0; n < Chart.size() && out.size() < want; ++n) {
            const TChartObj& co = Chart[n];
            if (co.Priority != k || !(low < co.X && co.X < high)) continue;
            out.push_back({static_cast<double>(co.X), static_cast<double>(co.Y), static_cast<std::int32_t>(n)});
        }
    }
    return out;
}

std::vector<TAstConStar> PairSearchImageStars(const std::vector<TStarData>& Stars, std::int32_t MatchStars,
                                              bool ZeroFlagOnly)
{
    std::vector<TAstConStar> out;
    const auto want = static_cast<std::size_t>(std::max(MatchStars, 0));
    for (std::size_t n = 0; n < Stars.size() && out.size() < want; ++n) {
        const TStarData& s = Stars[n];
        if (ZeroFlagOnly && s.Flag != 0) continue;
        // Written as a negated test so that a NaN magnitude is rejected too.
        if (!(std::fabs(s.Mag) < 90)) continue;
        out.push_back({s.X, s.Y, static_cast<std::int32_t>(n)});
    }
    return out;
}

// The Y difference is taken as P minus Q because Y grows downwards: a Q straight above P gives 90
// degrees.
double PairDirection(const TAstConStar& P, const TAstConStar& Q) { return ArcTan2Full(P.Y - Q.Y, Q.X - P.X) * kDegPerRad; }

bool PairDirectionsAgree(double ChartAng, double ImageAng, std::int32_t MatchAngle)
{
    // Directions 350 and 5 differ by 345, which leaves 165; that is 15 from 180, so a MatchAngle
    // of 20 accepts them.
    const double d = rtl::Frac(std::fabs(ChartAng - ImageAng) / 180) * 180;
    return d <= MatchAngle || std::fabs(180 - d) <= MatchAngle;
}

std::vector<TAstConStar> MovePairOntoPair(const std::vector<TAstConStar>& Chart, const std::vector<TAstConStar>& Image,
                                          std::size_t I, std::size_t J, std::size_t K, std::size_t L, double MidX,
                                          double MidY)
{
    const double theta = (PairDirection(Chart[K], Chart[L]) - PairDirection(Image[I], Image[J])) / kDegPerRad;
    // The chart pair must have a length above zero; FindBestStarPairs skips coinciding stars
    // before calling.
    const double s = Distance(Image[I], Image[J]) / Distance(Chart[K], Chart[L]);
    const double c = std::cos(theta), sn = std::sin(theta);
    std::vector<TAstConStar> moved = Chart;
    for (TAstConStar& p : moved) {
        const double dx = (MidX - (MidX - p.X) * s) - MidX;
        const double dy = (MidY - (MidY - p.Y) * s) - MidY;
        p.X = c * dx - sn * dy + MidX;
        p.Y = sn * dx + c * dy + MidY;
    }
    // Taken before the loop, since the loop also changes moved[K]. With length and direction
    // already matched, L then falls on J.
    const double sx = Image[I].X - moved[K].X, sy = Image[I].Y - moved[K].Y;
    for (TAstConStar& p : moved) {
        p.X += sx;
        p.Y += sy;
    }
    return moved;
}

std::int32_t CountPairMatches(const std::vector<TAstConStar>& Image, const std::vector<TAstConStar>& Moved)
{
    std::vector<bool> used(Moved.size(), false);
    std::int32_t count = 0;
    for (const TAstConStar& a : Image) {
        for (std::size_t b = 0; b < Moved.size(); ++b) {
            if (used[b]) continue;
            if (std::fabs(a.X - Moved[b].X) < kPairStarTolerance && std::fabs(a.Y - Moved[b].Y) < kPairStarTolerance) {
                used[b] = true;
                ++count;
                break;
            }
        }
    }
    return count;
}

TStarPairMatch FindBestStarPairs(const std::vector<TAstConStar>& Chart, const std::vector<TAstConStar>& Image,
                                 double MidX, double MidY, std::int32_t MatchAngle,
                                 const std::function<void()>& EachImagePair)
{
    TStarPairMatch best;
    // Pairs come only from the first n entries of each list, but the full lists are counted for
    // matches. With n = 20 there are 190 pairs a side, so up to 36100 trials.
    const std::size_t n = std::min(Chart.size(), Image.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (EachImagePair) EachImagePair();
            // Two image stars in one place give no direction and no scale.
            if (!(Distance(Image[i], Image[j]) > 0)) continue;
            const double aI = PairDirection(Image[i], Image[j]);
            for (std::size_t k = 0; k < n; ++k) {
                for (std::size_t l = k + 1; l < n; ++l) {
                    if (!(Distance(Chart[k], Chart[l]) > 0)) continue;
                    if (!PairDirectionsAgree(PairDirection(Chart[k], Chart[l]), aI, MatchAngle)) continue;
                    const std::int32_t count = CountPairMatches(Image, MovePairOntoPair(Chart, Image, i, j, k, l, MidX, MidY));
                    // Strictly greater, so a tie keeps the earlier find and a trial without
                    // matches is never recorded.
                    if (count > best.Count) {
                        best = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(j), static_cast<std::int32_t>(k),
                                static_cast<std::int32_t>(l), count};
                    }
                }
            }
        }
    }
    return best;
}

}  // namespace vxl
