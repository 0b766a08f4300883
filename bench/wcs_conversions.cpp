// links: ephemeris wcs
// World coordinates and plate solutions per second:
//  - TWCS: ToRADec then ToXY of each of 10^6 pixels of a 4096 x 4096 TAN
//    frame with a rotated CD matrix;
//  - wcslib: wcsp2s then wcss2p of the same pixels, one point per call, as
//    the image road converts them;
//  - a six-constant plate solution of 75 reference stars.
// The counter "vs_wcslib" is wcslib's time per point divided by ours (above
// 1: ours is faster), both timed in the same iteration.
#include <benchmark/benchmark.h>

#include <wcslib/wcs.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "astro/ephemeris/astrometric_reductions.h"
#include "astro/ephemeris/wcs.h"

namespace {

using namespace vxl;
using Clock = std::chrono::steady_clock;

constexpr int kPoints = 1000000;
// The CD matrix is in degrees per pixel, so this is 1.5 arc seconds per pixel. The two constants
// below turn it by 0.5 radian.
constexpr double kScale = 1.5 / 3600;
const double kCos = std::cos(0.5) * kScale, kSin = std::sin(0.5) * kScale;

// The fixed seed gives each benchmark the same pixels, so their times compare. x and y alternate
// in one array: point i is at 2 * i and 2 * i + 1.
std::vector<double> Pixels()
{
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> px(0, 4096);
    std::vector<double> xy(2 * kPoints);
    for (double& v : xy) v = px(rng);
    return xy;
}

TWCS OurSystem()
{
    TWCS w;
    w.SetCType1("RA---TAN");
    w.CRVal1 = 359.6;
    w.CRVal2 = 25.0;
    // The reference pixel counts from 0 here and from 1 in WcsLib below (2048.5). Both mean the
    // same point, and the two must be changed together.
    w.CRPix1 = 2047.5;
    w.CRPix2 = 2047.5;
    w.CD1_1 = -kCos;
    w.CD1_2 = kSin;
    w.CD2_1 = kSin;
    w.CD2_2 = kCos;
    w.SetHasMatrix();
    w.SetIsValid();
    return w;
}

struct WcsLib {
    wcsprm w{};
    WcsLib()
    {
        // wcslib wants flag at -1 before the first wcsini on a structure; any other value can make
        // it treat the uninitialised pointers as memory of its own.
        w.flag = -1;
        wcsini(1, 2, &w);
        std::snprintf(w.ctype[0], 72, "RA---TAN");
        std::snprintf(w.ctype[1], 72, "DEC--TAN");
        w.crval[0] = 359.6;
        w.crval[1] = 25.0;
        w.crpix[0] = 2048.5;
        w.crpix[1] = 2048.5;
        // Bit 2 of altlin tells wcslib that the CD matrix is given; without it the cd values below
        // would be passed over for the default PC matrix and CDELT.
        w.altlin |= 2;
        w.cd[0] = -kCos;
        w.cd[1] = kSin;
        w.cd[2] = kSin;
        w.cd[3] = kCos;
        // Done here so that the derived values are ready before the clock starts; otherwise the
        // first conversion would do this work inside the timed loop.
        wcsset(&w);
    }
    ~WcsLib() { wcsfree(&w); }
};

// The conversions leave their results in w, so ToXY takes the RA and DC that ToRADec has just
// stored. Summing into sink gives the loop a result that the compiler can't drop.
double OursOnce(TWCS& w, const std::vector<double>& xy, double& sink)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < kPoints; ++i) {
        w.ToRADec(xy[2 * i], xy[2 * i + 1]);
        w.ToXY(w.RA(), w.DC());
        sink += w.XP;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

double WcslibOnce(WcsLib& ref, const std::vector<double>& xy, double& sink)
{
    const auto t0 = Clock::now();
    double pix[2], img[2], phi, theta, world[2];
    int stat = 0;
    for (int i = 0; i < kPoints; ++i) {
        // wcslib counts pixels from 1, the shared list from 0.
        pix[0] = xy[2 * i] + 1;
        pix[1] = xy[2 * i + 1] + 1;
        wcsp2s(&ref.w, 1, 2, pix, img, &phi, &theta, world, &stat);
        wcss2p(&ref.w, 1, 2, world, &phi, &theta, img, pix, &stat);
        sink += pix[0];
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_TWCSRoundTrip(benchmark::State& state)
{
    const auto xy = Pixels();
    TWCS w = OurSystem();
    WcsLib ref;
    double sink = 0, ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += OursOnce(w, xy, sink);
        // Only our loop counts in the reported time. wcslib still runs in each iteration, so a
        // change in machine speed falls on both sums: 0.3 s against 0.1 s gives a ratio of 3.
        state.PauseTiming();
        theirs += WcslibOnce(ref, xy, sink);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.counters["vs_wcslib"] = theirs / ours;
}
BENCHMARK(BM_TWCSRoundTrip)->Unit(benchmark::kMillisecond);

void BM_WcslibRoundTrip(benchmark::State& state)
{
    const auto xy = Pixels();
    WcsLib ref;
    double sink = 0;
    for (auto _ : state) WcslibOnce(ref, xy, sink);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WcslibRoundTrip)->Unit(benchmark::kMillisecond);

void BM_PlateSolution75Stars(benchmark::State& state)
{
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> px(20, 4076);
    std::vector<TAstrometryStar> stars(75);
    TWCS w = OurSystem();
    for (TAstrometryStar& s : stars) {
        s.Use = true;
        s.X = px(rng);
        s.Y = px(rng);
        // The catalog position comes from the pixel through the same TAN system, so the solution
        // has reference stars without measuring noise.
        w.ToRADec(s.X, s.Y);
        s.RA = w.RA();
        s.DC = w.DC();
    }
    TAstrometricReductions red;
    red.AstrometryRecord().Obs.ImageCenterRA = 359.6;
    red.AstrometryRecord().Obs.ImageCenterDC = 25.0;
    red.AstrometryRecord().Obs.MeasuredFL = 1200;
    red.AstrometryRecord().Obs.ObsDate = 45000.5;
    for (auto _ : state) {
        // Handing over the stars is inside the loop, so its cost is part of the time per solution.
        red.SetStars(stars);
        red.ComputeReductionConstants();
        benchmark::DoNotOptimize(red.ReductionsConsts());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlateSolution75Stars);

}  // namespace
