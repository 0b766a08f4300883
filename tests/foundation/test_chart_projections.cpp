#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/chart_projections.h"

namespace vxl {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180;
constexpr std::int32_t kCX = 400;
constexpr std::int32_t kCY = 300;

struct Chart {
    double ra0, dec0, half;
};

// The textbook inverse of the Lambert conformal conic (standard parallels
// chosen as the charts choose them), to bring a projected pixel back to the
// sky.
struct LambertInverse {
    double n, F, rho0, scale;

    LambertInverse(const Chart& c, double s) : scale(s)
    {
        double upper = c.dec0 + c.half >= 90 ? 87 : c.dec0 + c.half;
        double lower = c.dec0 - c.half <= -90 ? -87 : c.dec0 - c.half;
        if (std::fabs(c.dec0) < 3) {
            upper = c.dec0 < 0 ? 0 : 3;
            lower = c.dec0 < 0 ? -3 : 0;
        }
        const double p1 = upper * kRad, p2 = lower * kRad;
        auto t = [](double phi) { return std::tan(kPi / 4 + phi / 2); };
        n = std::fabs(p1 - p2) < 1e-12 ? std::sin(p1) : std::log(std::cos(p1) / std::cos(p2)) / std::log(t(p2) / t(p1));
        F = std::cos(p1) * std::pow(t(p1), n) / n;
        rho0 = s * F / std::pow(t(c.dec0 * kRad), n);
    }

    void Sky(const Chart& c, std::int32_t x, std::int32_t y, double& ra, double& dec) const
    {
        const double X = kCX - x;
        const double Y = rho0 - (kCY - y);
        const double sign = n < 0 ? -1 : 1;
        const double rho = sign * std::hypot(X, Y);
        const double theta = std::atan2(sign * X, sign * Y);
        dec = (2 * std::atan(std::pow(scale * F / rho, 1 / n)) - kPi / 2) / kRad;
        ra = c.ra0 + theta / n / kRad;
    }
};

double RAGap(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

TEST(ConformalConic, CentreProjectsToCentrePixel)
{
    const Chart charts[] = {{180, 0, 5}, {100, 30, 10}, {250, -45, 8}, {10, 60, 15}, {300, 80, 5},
                            {45, -2, 4}, {0, 89.9, 0}, {120, 88.5, 1.5}, {200, -88.5, 1.5}};
    for (const auto& c : charts) {
        std::int32_t x = 0, y = 0;
        ProjectConformalConic(c.ra0, c.dec0, 20000, c.half, c.ra0, c.dec0, 0, 360, kCX, kCY, x, y);
        EXPECT_EQ(x, kCX) << c.dec0;
        EXPECT_EQ(y, kCY) << c.dec0;
    }
}

TEST(ConformalConic, PointsProjectAndComeBack)
{
    // Near the equator the parallels are 0 and 3 degrees (or -3 and 0);
    // near a pole they may coincide (88.5 +- 1.5 meets the 87-degree hold on
    // both sides; a half-field cut to zero at 89.9).
    const Chart charts[] = {{180, 0, 5},  {100, 30, 10},   {250, -45, 8},    {10, 60, 15},
                            {300, 80, 5}, {45, -2, 4},     {0, 89.9, 0},     {120, 88.5, 1.5},
                            {200, -88.5, 1.5}, {60, 89, 0.9}};
    const double scale = 20000;  // pixels per radian: one pixel is about 10 arc seconds
    for (const auto& c : charts) {
        const LambertInverse inverse(c, scale);
        const double reach = std::max(c.half, 0.05);
        for (double dd : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
            for (double dr : {-1.0, -0.4, 0.0, 0.7, 1.0}) {
                const double dec = std::clamp(c.dec0 + dd * reach, -89.99, 89.99);
                const double ra = c.ra0 + dr * std::min(reach / std::cos(dec * kRad), 60.0);
                std::int32_t x = 0, y = 0;
                ProjectConformalConic(ra, dec, scale, c.half, c.ra0, c.dec0, 0, 360, kCX, kCY, x, y);
                ASSERT_LT(std::abs(x), ChartPixelLimit);
                ASSERT_LT(std::abs(y), ChartPixelLimit);
                double ra2 = 0, dec2 = 0;
                inverse.Sky(c, x, y, ra2, dec2);
                const double pixel = 1 / scale / kRad;  // degrees
                EXPECT_NEAR(dec2, dec, 1.5 * pixel) << "chart " << c.dec0 << " at " << ra << ", " << dec;
                EXPECT_NEAR(RAGap(ra2, ra) * std::cos(dec * kRad), 0, 1.5 * pixel)
                    << "chart " << c.dec0 << " at " << ra << ", " << dec;
            }
        }
    }
}

TEST(ConformalConic, NorthIsUpAndEastIsLeft)
{
    std::int32_t x = 0, y = 0;
    ProjectConformalConic(150, 41, 5000, 5, 150, 40, 0, 360, kCX, kCY, x, y);
    EXPECT_EQ(x, kCX);
    EXPECT_LT(y, kCY);
    ProjectConformalConic(151, 40, 5000, 5, 150, 40, 0, 360, kCX, kCY, x, y);
    EXPECT_LT(x, kCX);
}

TEST(ConformalConic, ChartThroughZeroHours)
{
    // A chart from 350 to 10 degrees centred on 359: a star at 1 degree lies
    // 2 degrees east of the centre, as on the same chart described with
    // negative right ascensions.
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ProjectConformalConic(1, 20, 8000, 10, 359, 20, 350, 10, kCX, kCY, x1, y1);
    ProjectConformalConic(1, 20, 8000, 10, -1, 20, -10, 10, kCX, kCY, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    EXPECT_LT(x1, kCX);
    EXPECT_GT(x1, kCX - 300);
}

TEST(ConformalConic, NearThePolesPixelsStayFinite)
{
    const Chart charts[] = {{0, 89.9, 0}, {90, 88.5, 1.5}, {270, -88.5, 1.5}, {30, 89.95, 0.01}};
    for (const auto& c : charts) {
        for (double dec : {89.999, 89.5, 88.0, 85.0, -89.999, -85.0}) {
            for (double ra : {0.0, 90.0, 179.0, 181.0, 300.0}) {
                std::int32_t x = 0, y = 0;
                ProjectConformalConic(ra, dec, 20000, c.half, c.ra0, c.dec0, 0, 360, kCX, kCY, x, y);
                EXPECT_LE(std::abs(x), ChartPixelLimit);
                EXPECT_LE(std::abs(y), ChartPixelLimit);
                // A star on the chart's own side of the equator, near its
                // centre, lands a sensible distance away.
                if (dec * c.dec0 > 0 && std::fabs(dec - c.dec0) < 2) {
                    EXPECT_LT(std::hypot(x - kCX, y - kCY), 20000 * 5 * kRad) << c.dec0 << " " << dec;
                }
            }
        }
    }
    // The pole opposite the cone has no place on it: held at the limit.
    std::int32_t x = 0, y = 0;
    ProjectConformalConic(0, -90, 20000, 5, 0, 60, 0, 360, kCX, kCY, x, y);
    EXPECT_EQ(std::abs(y), ChartPixelLimit);
}

TEST(ProjectPolar, KnownPoints)
{
    struct Case {
        double ra, dec, scale;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {123, 90, 10, 0, 0},   // the pole is the centre
        {0, 80, 10, 0, 100},   // 0 h below the centre
        {90, 80, 10, -100, 0},
        {180, 80, 10, 0, -100},
        {270, 80, 10, 100, 0},
        {0, -80, 10, 0, 100},  // the south pole the same way
        {45, 85, 4, -14, 14},  // 20 px at 45 degrees: 14.14 rounds to 14
    };
    for (const auto& c : cases) {
        std::int32_t x = 0, y = 0;
        ProjectPolar(c.ra, c.dec, c.scale, kCX, kCY, x, y);
        EXPECT_EQ(x - kCX, c.dx) << c.ra << ", " << c.dec;
        EXPECT_EQ(y - kCY, c.dy) << c.ra << ", " << c.dec;
    }
}

TEST(ProjectPolar, PointsProjectAndComeBack)
{
    const double scale = 400;  // pixels per degree
    for (double dec : {89.9, 88.0, 86.5, 85.0, -87.0}) {
        for (double ra = 5; ra < 360; ra += 37) {
            std::int32_t x = 0, y = 0;
            ProjectPolar(ra, dec, scale, kCX, kCY, x, y);
            const double dx = x - kCX, dy = kCY - y;
            const double r = std::hypot(dx, dy) / scale;
            const double ra2 = 270 - std::atan2(dy, dx) / kRad;
            EXPECT_NEAR(90 - r, std::fabs(dec), 1 / scale);
            EXPECT_NEAR(RAGap(ra2, ra) * (90 - std::fabs(dec)) * kRad, 0, 1 / scale) << ra << ", " << dec;
        }
    }
}

TEST(ProjectRectangular, OffsetsScaleAndWrap)
{
    struct Case {
        double ra, dec, scale, ra0, dec0, raMin, raMax;
        std::int32_t dx, dy;
    };
    const Case cases[] = {
        {100, 20, 50, 100, 20, 90, 110, 0, 0},
        {101, 21, 50, 100, 20, 90, 110, -50, -50},
        {99.5, 19.75, 50, 100, 20, 90, 110, 25, 12},      // 12.5 rounds to even
        {1, 0, 10, 359, 0, 350, 10, -20, 0},              // through 0 h
        {1, 0, 10, 359, 0, 0, 360, 3580, 0},              // no wrap asked for
    };
    for (const auto& c : cases) {
        std::int32_t x = 0, y = 0;
        ProjectRectangular(c.ra, c.dec, c.scale, 0, c.ra0, c.dec0, c.raMin, c.raMax, kCX, kCY, x, y);
        EXPECT_EQ(x - kCX, c.dx) << c.ra << ", " << c.dec;
        EXPECT_EQ(y - kCY, c.dy) << c.ra << ", " << c.dec;
    }
}

}  // namespace
}  // namespace vxl
