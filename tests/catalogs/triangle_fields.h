#pragma once
// Seeded pairs of a chart list and an image star list of one field, for the
// triangle matcher's tests and benchmark: the image is the chart scaled,
// turned about the field's middle and shifted, with position and magnitude
// noise, stars dropped and spurious stars added, optionally mirrored.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "catalogs/astrometry/triangle_match.h"

namespace vxl::testfields {

inline constexpr double kFieldSide = 1024;

struct TFieldTruth {
    double Scale = 1;
    double RotDeg = 0;
    double ShiftX = 0;
    double ShiftY = 0;
    bool Mirrored = false;

    // Chart pixels to image pixels.
    void Map(double x, double y, double& ix, double& iy) const
    {
        const double h = kFieldSide / 2;
        const double t = RotDeg * std::numbers::pi / 180;
        const double dx = (x - h) * Scale, dy = (y - h) * Scale;
        ix = h + dx * std::cos(t) - dy * std::sin(t) + ShiftX;
        iy = h + dx * std::sin(t) + dy * std::cos(t) + ShiftY;
        if (Mirrored) ix = kFieldSide - 1 - ix;
    }
    // Image pixels to chart pixels (the inverse of Map).
    void Unmap(double ix, double iy, double& x, double& y) const
    {
        const double h = kFieldSide / 2;
        if (Mirrored) ix = kFieldSide - 1 - ix;
        const double t = RotDeg * std::numbers::pi / 180;
        const double dx = ix - h - ShiftX, dy = iy - h - ShiftY;
        x = h + (dx * std::cos(t) + dy * std::sin(t)) / Scale;
        y = h + (-dx * std::sin(t) + dy * std::cos(t)) / Scale;
    }
};

struct TFieldPair {
    std::vector<TChartObj> Chart;  // brightest first
    std::vector<TStarData> Stars;  // by magnitude
    TFieldTruth Truth;
    double Noise = 0;
    double MagNoise = 0;
    double Dropped = 0;
    double Spurious = 0;
};

// A magnitude from a field's luminosity function: ever more stars fainter.
inline double FieldMagnitude(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(1e-6, 1);
    return std::max(6.0, 15.0 + std::log10(u(rng)) / 0.35);
}

inline TFieldPair MakeFieldPair(std::uint64_t seed, bool mirrored = false)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    auto in = [&](double a, double b) { return a + (b - a) * u(rng); };
    TFieldPair p;
    p.Truth.Scale = in(0.8, 1.25);
    p.Truth.RotDeg = in(0, 360);
    p.Truth.ShiftX = in(-0.3, 0.3) * kFieldSide;
    p.Truth.ShiftY = in(-0.3, 0.3) * kFieldSide;
    p.Truth.Mirrored = mirrored;
    p.Noise = in(0.1, 0.3);
    p.MagNoise = in(0.05, 0.3);
    p.Dropped = in(0.1, 0.3);
    p.Spurious = in(0.1, 0.2);
    std::normal_distribution<double> g(0, 1);

    const int n = 80 + static_cast<int>(u(rng) * 120);
    for (int i = 0; i < n; ++i) {
        TChartObj co;
        co.Priority = 1;
        co.X = static_cast<std::int32_t>(u(rng) * kFieldSide);
        co.Y = static_cast<std::int32_t>(u(rng) * kFieldSide);
        co.Mag = FieldMagnitude(rng);
        p.Chart.push_back(co);
        if (u(rng) < p.Dropped) continue;
        double ix, iy;  // TStarData is packed: no references to its fields
        p.Truth.Map(co.X, co.Y, ix, iy);
        TStarData s;
        s.X = ix + g(rng) * p.Noise;
        s.Y = iy + g(rng) * p.Noise;
        s.Mag = co.Mag + 2.5 + g(rng) * p.MagNoise;
        if (s.X >= 0 && s.X < kFieldSide && s.Y >= 0 && s.Y < kFieldSide) p.Stars.push_back(s);
    }
    const auto extra = static_cast<std::size_t>(std::lround(p.Stars.size() * p.Spurious));
    for (std::size_t i = 0; i < extra; ++i) {
        TStarData s;
        s.X = u(rng) * kFieldSide;
        s.Y = u(rng) * kFieldSide;
        s.Mag = FieldMagnitude(rng) + 2.5;
        p.Stars.push_back(s);
    }
    std::stable_sort(p.Chart.begin(), p.Chart.end(), [](const TChartObj& a, const TChartObj& b) { return a.Mag < b.Mag; });
    std::stable_sort(p.Stars.begin(), p.Stars.end(), [](const TStarData& a, const TStarData& b) { return a.Mag < b.Mag; });
    return p;
}

// The largest distance, over a 5 x 5 grid of the image field, between where
// place(cx, cy, u, v) puts a chart point and where the truth puts it.
template <class Place>
double WorstOverField(const TFieldPair& p, Place place)
{
    double worst = 0;
    for (int gy = 0; gy <= 4; ++gy)
        for (int gx = 0; gx <= 4; ++gx) {
            const double ix = gx * (kFieldSide - 1) / 4, iy = gy * (kFieldSide - 1) / 4;
            double cx, cy, u, v;
            p.Truth.Unmap(ix, iy, cx, cy);
            place(cx, cy, u, v);
            const double e = std::hypot(u - ix, v - iy);
            if (!(e <= worst)) worst = e;
        }
    return worst;
}

// How far a transform puts the chart from the truth, over the field.
inline double FieldError(const TFieldPair& p, const TTriTransform& t)
{
    return WorstOverField(p, [&](double cx, double cy, double& u, double& v) {
        const TPointF q = t.Apply({static_cast<float>(cx), static_cast<float>(cy)});
        u = q.X, v = q.Y;
    });
}

// The similarity transform (scale, turn, shift) fitted by least squares to
// the chart objects and image stars of a match, set against the truth over
// the field: how well the matched references fix the field. The chart
// positions are found again by magnitude; the few stars that share one (the
// brightest are all cut to 6.0) cannot be told apart and are left out.
inline double ReferenceFitError(const TFieldPair& p, const std::vector<TRefMatch>& refs)
{
    double n = 0, sx = 0, sy = 0, su = 0, sv = 0;
    std::vector<std::array<double, 4>> pts;
    for (const TRefMatch& r : refs) {
        auto sameMag = [&](const TChartObj& co) { return co.Mag == r.ChtStar.Mag; };
        const auto it = std::find_if(p.Chart.begin(), p.Chart.end(), sameMag);
        if (it == p.Chart.end() || std::count_if(p.Chart.begin(), p.Chart.end(), sameMag) != 1) continue;
        pts.push_back({double(it->X), double(it->Y), r.ImgStar.X, r.ImgStar.Y});
        n += 1, sx += it->X, sy += it->Y, su += r.ImgStar.X, sv += r.ImgStar.Y;
    }
    if (n < 2) return std::numeric_limits<double>::infinity();
    const double mx = sx / n, my = sy / n, mu = su / n, mv = sv / n;
    double sxx = 0, a = 0, b = 0;
    for (const auto& q : pts) {
        const double x = q[0] - mx, y = q[1] - my, u = q[2] - mu, v = q[3] - mv;
        sxx += x * x + y * y;
        a += x * u + y * v;
        b += x * v - y * u;
    }
    a /= sxx, b /= sxx;
    return WorstOverField(p, [&](double cx, double cy, double& u, double& v) {
        u = mu + a * (cx - mx) - b * (cy - my);
        v = mv + b * (cx - mx) + a * (cy - my);
    });
}

}  // namespace vxl::testfields
