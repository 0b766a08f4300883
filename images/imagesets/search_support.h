#pragma once
// Helpers the image-set searches share.
//
// Sort keys: a value scaled by a fixed factor and
// rounded half to even, so values closer than half a unit of the scale tie.
// The keys are compared, never their difference, so the orderings are strict
// weak orderings; a value that is not a number sorts after every number.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/types_records.h"

namespace vxl::imagesets {

inline double ScaledKey(double Value, double Factor)
{
    const double k = std::nearbyint(Value * Factor);
    return std::isnan(k) ? std::numeric_limits<double>::infinity() : k;
}

// Scales of the keys: times in millionths of a day, positions in
// hundred-thousandths of a pixel, magnitudes in thousandths.
inline constexpr double kTimeKeyScale = 1000000.0;
inline constexpr double kPositionKeyScale = 100000.0;
inline constexpr double kMagKeyScale = 1000.0;

// True when a star's image name (as its record holds it, cut to 255
// characters) names the image ImageName, letters compared without case.
bool SameImageName(const S255& StarImage, const std::string& ImageName);
bool SameImageName(const std::string& StarImage, const std::string& ImageName);

// True when Idx is a 0-based index into a list of Count entries.
inline bool ValidIndex(int Idx, std::size_t Count) { return Idx >= 0 && static_cast<std::size_t>(Idx) < Count; }

// Measured stars by image-1 X, then image-1 Y.
inline void SortStarsByImage1XY(std::vector<TDataStar>& Stars)
{
    auto key = [](const TDataStar& s) {
        return std::make_tuple(ScaledKey(s.Image1X, kPositionKeyScale), ScaledKey(s.Image1Y, kPositionKeyScale));
    };
    std::stable_sort(Stars.begin(), Stars.end(),
                     [&key](const TDataStar& a, const TDataStar& b) { return key(a) < key(b); });
}

}  // namespace vxl::imagesets
