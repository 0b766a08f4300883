#pragma once
// The three chart projections: right ascension and declination (degrees) to
// chart pixels, x to the right and y downwards; east is to the left and north
// up.
//
// Pixels are rounded half to even. A position far off the chart (or one the
// projection cannot place, such as the pole opposite a conic's cone) is
// clamped to +-ChartPixelLimit, so that sums and differences of two chart
// coordinates still fit in 32 bits.
#include <cstdint>

namespace vxl {

inline constexpr std::int32_t ChartPixelLimit = 1 << 30;

// Lambert conformal conic with the standard parallels at CenterDec +- HalfWidth
// (held to +-87 degrees; 0 and 3, or -3 and 0 south of the equator, for
// centres within 3 degrees of it). Scale in pixels per radian. When RAMin >
// RAMax the chart spans 0 h and right ascensions above 180 are taken minus
// 360. Where the two parallels coincide, the cone of a single standard
// parallel is used.
void ProjectConformalConic(double RA, double Dec, double Scale, double HalfWidth, double CenterRA,
                           double CenterDec, double RAMin, double RAMax, std::int32_t XC, std::int32_t YC,
                           std::int32_t& X, std::int32_t& Y);

// Plain rectangular chart, Scale in pixels per degree; HalfWidth is not used.
void ProjectRectangular(double RA, double Dec, double Scale, double HalfWidth, double CenterRA,
                        double CenterDec, double RAMin, double RAMax, std::int32_t XC, std::int32_t YC,
                        std::int32_t& X, std::int32_t& Y);

// Polar chart about either pole (the declination enters by its absolute
// value), Scale in pixels per degree; right ascension 0 h lies below the
// centre.
void ProjectPolar(double RA, double Dec, double Scale, std::int32_t XC, std::int32_t YC, std::int32_t& X,
                  std::int32_t& Y);

}  // namespace vxl
