/*
 * Each projection computes a floating-point distance from the chart centre and passes it to Offset
 * or ToPixel, which round and clamp it before the integer cast. The conic and rectangular charts
 * first put both right ascensions on one continuous scale with WrapThroughZero; the polar chart
 * needs no such step, as its angle goes only into sine and cosine.
 */
#include "foundation/chart_projections.h"

#include <cmath>
#include <numbers>

namespace vxl {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180;

// Parallels closer than this (radians) are taken as one.
constexpr double kSameParallel = 1e-9;

std::int32_t ToPixel(double v)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(v)) return -ChartPixelLimit;
    if (v >= ChartPixelLimit) return ChartPixelLimit;
    if (v <= -ChartPixelLimit) return -ChartPixelLimit;
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Offset of a pixel from the centre pixel, clamped like a pixel.
std::int32_t Offset(std::int32_t centre, double delta)
{
    // Rounding delta first keeps the result independent of the centre's parity: 101 and 2.5 give
    // 99, where rounding 98.5 would give 98.
    return ToPixel(static_cast<double>(centre) - std::nearbyint(delta));
}

void WrapThroughZero(double& RA, double& CenterRA, double RAMin, double RAMax)
{
    if (RAMin > RAMax) {
        if (RA > 180) RA -= 360;
        if (CenterRA > 180) CenterRA -= 360;
    }
}

double PowerOf(double base, double n) { return std::exp(n * std::log(base)); }

}  // namespace

void ProjectConformalConic(double RA, double Dec, double Scale, double HalfWidth, double CenterRA,
                           double CenterDec, double RAMin, double RAMax, std::int32_t XC, std::int32_t YC,
                           std::int32_t& X, std::int32_t& Y)
{
    WrapThroughZero(RA, CenterRA, RAMin, RAMax);
    double dRA = (RA - CenterRA) * kRad;
    const double dec = Dec * kRad;
    const double dec0 = CenterDec * kRad;

    double upper = CenterDec + HalfWidth >= 90 ? 87.0 : CenterDec + HalfWidth;
    double lower = CenterDec - HalfWidth <= -90 ? -87.0 : CenterDec - HalfWidth;
    // Parallels equally far north and south of the equator would give n = 0, and F divides by n.
    if (std::fabs(CenterDec) < 3) {
        upper = CenterDec < 0 ? 0.0 : 3.0;
        lower = CenterDec < 0 ? -3.0 : 0.0;
    }
    const double phiU = upper * kRad;
    const double phiL = lower * kRad;

    double n;
    // Both logarithms go to zero as the parallels meet, leaving 0/0; the sine is the limit.
    if (std::fabs(phiU - phiL) < kSameParallel)
        n = std::sin(phiU);
    else
        n = std::log(std::cos(phiU) / std::cos(phiL)) /
            std::log(std::tan(kPi / 4 + phiL / 2) / std::tan(kPi / 4 + phiU / 2));

    const double F = std::cos(phiU) * PowerOf(std::tan(kPi / 4 + phiU / 2), n) / n;
    const double rho0 = Scale * F / PowerOf(std::tan(kPi / 4 + dec0 / 2), n);
    const double rho = Scale * F / PowerOf(std::tan(kPi / 4 + dec / 2), n);

    // Whole turns matter because theta is scaled by n: a difference of 345 degrees has to become
    // -15 first.
    if (dRA > kPi) dRA -= 2 * kPi;
    if (dRA < -kPi) dRA += 2 * kPi;
    const double theta = n * dRA;

    // When n is negative, F and rho are too, so the signs cancel and east stays to the left.
    X = Offset(XC, rho * std::sin(theta));
    Y = Offset(YC, rho0 - rho * std::cos(theta));
}

void ProjectRectangular(double RA, double Dec, double Scale, double /*HalfWidth*/, double CenterRA,
                        double CenterDec, double RAMin, double RAMax, std::int32_t XC, std::int32_t YC,
                        std::int32_t& X, std::int32_t& Y)
{
    WrapThroughZero(RA, CenterRA, RAMin, RAMax);
    X = Offset(XC, (RA - CenterRA) * Scale);
    Y = Offset(YC, (Dec - CenterDec) * Scale);
}

void ProjectPolar(double RA, double Dec, double Scale, std::int32_t XC, std::int32_t YC, std::int32_t& X,
                  std::int32_t& Y)
{
    // Right ascension 0 gives sine -1: with Dec 80 and Scale 10 the point lies 100 pixels below
    // YC.
    const double theta = (270 - RA) * kRad;
    const double r = (90 - std::fabs(Dec)) * Scale;
    X = ToPixel(static_cast<double>(XC) + std::nearbyint(r * std::cos(theta)));
    Y = Offset(YC, r * std::sin(theta));
}

}  // namespace vxl
