// links: ephemeris nova
// The orbit integrator and the two-body kernels.
//
// Integration: whole runs of the integrator over the committed planetary
// file (400 days), counted in integration steps per second, for a main-belt
// orbit (whole-day steps) and a near-Earth orbit (quarter-day steps).
//
// Kernels: positions per second of our two-body kernels beside libnova's
// (ln_get_ell/par/hyp_helio_rect_posn) in the same run. Every call gets a
// different date. The counter "vs_libnova" is libnova's time per position
// divided by ours (above 1: ours is faster), measured back to back after
// the main loop; "max_diff_AU" is the largest difference of the two
// heliocentric positions over the dates, a check that both compute the same
// thing. Our parabolic and hyperbolic kernels also compute the geocentric
// place (with the Sun theory), which libnova's heliocentric routines do not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <libnova/libnova.h>

#include "astro/ephemeris/orbit_integrator.h"
#include "astro/ephemeris/orbit_kernels.h"

namespace {

using namespace vxl;

// Joined once during static initialization, before the benchmarks run. VXL_FIXTURES_DIR has to be
// a string literal supplied by the build.
const std::string kPlanetaryFile = std::string(VXL_FIXTURES_DIR) + "/ephemeris/common/PJ2000.DAT";

// Builds elements from a perihelion date T and an osculation date osc, deriving the mean anomaly
// so that the two dates agree. Angles are in degrees, a in AU, dates in Julian days.
TOrbitalElements Orbit(double a, double e, double inc, double node, double peri, double T, double osc)
{
    TOrbitalElements el;
    el.SMAxis = a;
    el.OrbEc = e;
    el.OrbInc = inc;
    el.AscNode = node;
    el.ArgPer = peri;
    el.PerihelionJD = T;
    el.OscDate = osc;
    // Mean motion in degrees per day (0.9856... / a^1.5) times the days since perihelion. fmod
    // keeps the sign, so an osculation date before perihelion gives a negative anomaly: a = 1.458
    // and osc - T = -149.5 give about 0.5598 * -149.5 = -83.7.
    el.MeanAnom = std::fmod(0.9856076683 / std::pow(a, 1.5) * (osc - T), 360.0);
    return el;
}

// ------------------------------------------------------------- integration

void BM_Integration(benchmark::State& state)
{
    const bool nearEarth = state.range(0) != 0;
    const TOrbitalElements start = nearEarth
                                       ? Orbit(1.458, 0.223, 10.8, 304.3, 178.8, 2455950.0, 2455800.5)
                                       : Orbit(2.77, 0.08, 10.6, 80.3, 73.0, 2456554.0, 2455800.5);
    TOrbitIntegrator integ;
    integ.SetPJ2000FileName(kPlanetaryFile);
    std::int64_t outputs = 0;
    // The callback only counts, so the integrator's output path is exercised at almost no cost.
    // The count runs on over all iterations and is averaged per run below.
    integ.SetOnFindPositions([&](TPositionRec&, TOrbitalElements, double, double, bool, bool, bool, bool,
                                 bool) { ++outputs; });
    std::vector<TPositionRec> positions(20);
    std::int64_t steps = 0;
    for (auto _ : state) {
        // Each run gets its own copy, so nothing a run may do to its elements reaches the next
        // one.
        TOrbitalElements el = start;
        // The first date is 20 days after the osculation date 2455800.5; twenty dates 20 days
        // apart end 400 days after it. A failed run ends the benchmark here, before any counter is
        // set.
        if (!integ.DoOrbInt(2455820.5, 20, 20, true, true, 0, el, positions)) {
            state.SkipWithError(integ.LastError().c_str());
            return;
        }
        steps += integ.StepsTaken();
    }
    state.SetLabel(nearEarth ? "near-Earth, quarter-day steps" : "main belt, whole-day steps");
    // A kIsRate counter is divided by the measured time, which is CPU time here because
    // UseRealTime is not requested.
    state.counters["steps_per_second"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["outputs"] = double(outputs) / double(std::max<std::int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_Integration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------- kernels

constexpr int kDates = 1024;

// The table is filled on the first call and shared by all kernels, so ours and libnova's see the
// same dates in the same order.
const std::array<double, kDates>& Dates()
{
    static const std::array<double, kDates> dates = [] {
        std::array<double, kDates> d{};
        std::uint32_t x = 2024;
        for (double& jd : d) {
            // Linear congruential step; the unsigned product wraps modulo 2^32 by design. From the
            // seed 2024 the first x is 87935527, the remainder 3935527, and the date 2448545 +
            // 3935.527 = 2452480.527.
            x = x * 1664525u + 1013904223u;
            jd = 2451545.0 - 3000.0 + double(x % 6000000u) / 1000.0;  // 2000 +- 8 years
        }
        return d;
    }();
    return dates;
}

// Mean wall time of one call over 20000 calls, cycling through the date table about 19.5 times.
// The result of f is dropped, so f itself must pass it to DoNotOptimize or the work could be
// removed.
template <class F>
double SecondsPerCall(F&& f)
{
    constexpr int kCalls = 20000;
    const auto& dates = Dates();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) f(dates[i % kDates]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

template <class F>
void Run(benchmark::State& state, F&& f)
{
    // Fetched before the timed loop, so filling the table is never part of the measurement.
    const auto& dates = Dates();
    int i = 0;
    for (auto _ : state) {
        f(dates[i]);
        // Wraps at the table's end, since the library chooses the iteration count and it may far
        // exceed 1024.
        i = (i + 1) % kDates;
    }
    state.SetItemsProcessed(state.iterations());
}

// Largest distance between our heliocentric position and libnova's.
template <class Ours, class Nova>
double MaxDifference(Ours&& ours, Nova&& nova)
{
    double worst = 0;
    // Runs outside the timed loop. Both callables must return heliocentric positions in the same
    // axes and in AU, or the distance means nothing.
    for (double jd : Dates()) {
        const TRectangular a = ours(jd);
        const ln_rect_posn b = nova(jd);
        worst = std::max(worst, std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                                          (a.Z - b.Z) * (a.Z - b.Z)));
    }
    return worst;
}

// Osculation is 545 days after perihelion, so Orbit sets a mean anomaly of about 116.5 degrees.
const TOrbitalElements kEllipse = [] {
    TOrbitalElements el = Orbit(2.77, 0.08, 10.6, 80.3, 73.0, 2451000.0, 2451545.0);
    return el;
}();
// Restates kEllipse in libnova's form, which fixes the place on the orbit by a perihelion date
// instead of a mean anomaly at an epoch.
ln_ell_orbit NovaEllipse()
{
    ln_ell_orbit o{};
    o.a = kEllipse.SMAxis;
    o.e = kEllipse.OrbEc;
    o.i = kEllipse.OrbInc;
    o.w = kEllipse.ArgPer;
    o.omega = kEllipse.AscNode;
    o.n = KernelGaussK * KernelDegrees / std::pow(o.a, 1.5);
    // Goes back from the epoch by M / n days: 116.5 / 0.2138 is about 545, which returns the
    // perihelion date 2451000.
    o.JD = kEllipse.OscDate - kEllipse.MeanAnom / o.n;
    return o;
}

void BM_EllipticPosition(benchmark::State& state)
{
    auto ours = [](double jd) {
        TRectangular x;
        EllipticPosition(kEllipse, jd, x);
        // Needed inside the lambda because Run and SecondsPerCall ignore the returned value; only
        // MaxDifference uses it.
        benchmark::DoNotOptimize(x);
        return x;
    };
    ln_ell_orbit orbit = NovaEllipse();
    auto nova = [&orbit](double jd) {
        ln_rect_posn p;
        ln_get_ell_helio_rect_posn(&orbit, jd, &p);
        benchmark::DoNotOptimize(p);
        return p;
    };
    Run(state, ours);
    // Measured after Run, so these extra calls do not enter the benchmark's own time. The libnova
    // time is the numerator, so a larger value favours our kernel.
    state.counters["vs_libnova"] = SecondsPerCall(nova) / SecondsPerCall(ours);
    state.counters["max_diff_AU"] = MaxDifference(ours, nova);
}
BENCHMARK(BM_EllipticPosition);

// The same libnova call in the main loop, giving it a time and a rate of its own beside the ratio
// above.
void BM_EllipticPosition_Libnova(benchmark::State& state)
{
    ln_ell_orbit orbit = NovaEllipse();
    Run(state, [&orbit](double jd) {
        ln_rect_posn p;
        ln_get_ell_helio_rect_posn(&orbit, jd, &p);
        benchmark::DoNotOptimize(p);
    });
}
BENCHMARK(BM_EllipticPosition_Libnova);

// Here SMAxis carries the perihelion distance q, not a semi-major axis. Perihelion falls in the
// middle of the date table, so the dates reach up to 3000 days to either side of it.
TOrbitalElements Comet(double q, double e)
{
    TOrbitalElements el;
    el.SMAxis = q;
    el.OrbEc = e;
    el.OrbInc = 70.0;
    el.AscNode = 10.0;
    el.ArgPer = 300.0;
    el.PerihelionJD = 2451545.0;
    return el;
}

void BM_ParabolicPositions(benchmark::State& state)
{
    const TOrbitalElements el = Comet(1.1, 1.0);
    auto ours = [&el](double jd) {
        TPositionRec pr;
        ParabolicPositions(pr, el, jd);
        benchmark::DoNotOptimize(pr);
        return TRectangular{pr.X, pr.Y, pr.Z};
    };
    // Filled by position: q, inclination, argument of perihelion, node, perihelion date. The
    // argument comes before the node, the reverse of Orbit's parameters; swapping them would still
    // compile and show up only in max_diff_AU.
    ln_par_orbit orbit{el.SMAxis, el.OrbInc, el.ArgPer, el.AscNode, el.PerihelionJD};
    auto nova = [&orbit](double jd) {
        ln_rect_posn p;
        ln_get_par_helio_rect_posn(&orbit, jd, &p);
        benchmark::DoNotOptimize(p);
        return p;
    };
    Run(state, ours);
    state.counters["vs_libnova"] = SecondsPerCall(nova) / SecondsPerCall(ours);
    state.counters["max_diff_AU"] = MaxDifference(ours, nova);
}
BENCHMARK(BM_ParabolicPositions);

// Eccentricity 0.97, just below the parabola. Only our own speed is measured, with no libnova
// ratio or difference.
void BM_NearParabolicPositions(benchmark::State& state)
{
    const TOrbitalElements el = Comet(1.1, 0.97);
    Run(state, [&el](double jd) {
        TPositionRec pr;
        NearParabolicPositions(pr, el, jd);
        benchmark::DoNotOptimize(pr);
    });
}
BENCHMARK(BM_NearParabolicPositions);

void BM_HyperbolicPositions(benchmark::State& state)
{
    const TOrbitalElements el = Comet(1.1, 1.2);
    auto ours = [&el](double jd) {
        TPositionRec pr;
        HyperbolicPositions(pr, el, jd);
        benchmark::DoNotOptimize(pr);
        return TRectangular{pr.X, pr.Y, pr.Z};
    };
    // Same order as the parabolic orbit, with the eccentricity inserted after q.
    ln_hyp_orbit orbit{el.SMAxis, el.OrbEc, el.OrbInc, el.ArgPer, el.AscNode, el.PerihelionJD};
    auto nova = [&orbit](double jd) {
        ln_rect_posn p;
        ln_get_hyp_helio_rect_posn(&orbit, jd, &p);
        benchmark::DoNotOptimize(p);
        return p;
    };
    Run(state, ours);
    state.counters["vs_libnova"] = SecondsPerCall(nova) / SecondsPerCall(ours);
    state.counters["max_diff_AU"] = MaxDifference(ours, nova);
}
BENCHMARK(BM_HyperbolicPositions);

}  // namespace
