// links: solarsystem nova erfa
// Positions per second of the Sun, Moon and planet theories, each beside
// independent baselines in the same run: libnova's solar, lunar and planet
// routines and ERFA's epv00, moon98 and plan94. Every call gets a different
// date (libnova caches the last one). The counter "vs_<baseline>" is the
// baseline's time per position divided by ours (above 1: ours is faster),
// measured back to back after the main loop.
//
// Like for like: ERFA's moon98 computes only the Moon's place (and velocity),
// so BM_MoonSeries_Ours sets our lunar series alone beside it;
// BM_Moon_Ours is the whole call (the series, the Sun for the phase, RA/Dec).
// The Sun's baselines (libnova's VSOP87 Earth, ERFA's epv00) and libnova's
// planets are longer series to higher accuracy than our short theories;
// ERFA's plan94, a short theory, is the nearer planet baseline.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

#include <erfa.h>
#include <libnova/libnova.h>

#include "astro/solarsystem/moon_position.h"
#include "astro/solarsystem/planet_positions.h"
#include "astro/solarsystem/planet_series.h"
#include "astro/solarsystem/pluto.h"
#include "astro/solarsystem/sun_position.h"

namespace {

using namespace vxl;

constexpr int kDates = 1024;

// Julian dates spread over 1900-2100, each on a whole second.
const std::array<double, kDates>& Dates()
{
    static const std::array<double, kDates> dates = [] {
        std::array<double, kDates> d{};
        std::uint32_t x = 12345;
        for (double& jd : d) {
            x = x * 1664525u + 1013904223u;
            const std::int32_t day = 109573 + static_cast<std::int32_t>(x % 73414u);  // 1900-01-01 + up to 201 years
            jd = day - 0.5 + 2305448 + static_cast<double>((x >> 8) % 86400u) / 86400.0;
        }
        return d;
    }();
    return dates;
}

TDayTimePair PairOf(double jd)
{
    const double days = jd + 0.5 - 2305448;
    const auto day = static_cast<std::int32_t>(days);
    return {day, static_cast<std::int32_t>((days - day) * 86400.0 + 0.5) % 86400};
}

template <class F>
double SecondsPerCall(F&& f, int calls)
{
    const auto& dates = Dates();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        f(dates[i % kDates]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

template <class F>
void Run(benchmark::State& state, F&& f)
{
    const auto& dates = Dates();
    int i = 0;
    for (auto _ : state) {
        f(dates[i]);
        i = (i + 1) % kDates;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Ours, class Baseline>
void Compare(benchmark::State& state, const char* name, Ours&& ours, Baseline&& baseline)
{
    constexpr int kCalls = 4000;
    const double tOurs = SecondsPerCall(ours, kCalls);
    const double tBase = SecondsPerCall(baseline, kCalls);
    state.counters[std::string("vs_") + name] = tBase / tOurs;
}

// Ours
auto sunOurs = [](double jd) { benchmark::DoNotOptimize(SunPosition(PairOf(jd))); };
auto moonOurs = [](double jd) { benchmark::DoNotOptimize(MoonPositionChecked(PairOf(jd))); };
// Baselines
auto sunNova = [](double jd) {
    ln_helio_posn p;
    ln_get_solar_geom_coords(jd, &p);
    benchmark::DoNotOptimize(p);
};
auto sunErfa = [](double jd) {
    double pvh[2][3], pvb[2][3];
    benchmark::DoNotOptimize(eraEpv00(jd, 0.0, pvh, pvb));
    benchmark::DoNotOptimize(pvh);
};
auto moonNova = [](double jd) {
    ln_equ_posn p;
    ln_get_lunar_equ_coords(jd, &p);
    benchmark::DoNotOptimize(p);
};
auto moonErfa = [](double jd) {
    double pv[2][3];
    eraMoon98(jd, 0.0, pv);
    benchmark::DoNotOptimize(pv);
};

void BM_Sun_Ours(benchmark::State& state)
{
    Run(state, sunOurs);
    state.SetLabel("baselines: longer series (VSOP87, epv00) to higher accuracy");
    Compare(state, "libnova", sunOurs, sunNova);
    Compare(state, "erfa_epv00", sunOurs, sunErfa);
}
void BM_Sun_Libnova(benchmark::State& state) { Run(state, sunNova); }
void BM_Sun_ErfaEpv00(benchmark::State& state) { Run(state, sunErfa); }

void BM_Moon_Ours(benchmark::State& state)
{
    Run(state, moonOurs);
    state.SetLabel("ours: series + Sun + phase + RA/Dec; moon98: the place only");
    Compare(state, "libnova", moonOurs, moonNova);
    Compare(state, "erfa_moon98", moonOurs, moonErfa);
}
void BM_Moon_Libnova(benchmark::State& state) { Run(state, moonNova); }

// The lunar series alone (ecliptic place of date) beside moon98.
auto moonSeries = [](double jd) {
    double lon = 0, lat = 0, dist = 0;
    solarsystem_detail::MoonEclipticOfDate(jd, lon, lat, dist);
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(dist);
};
void BM_MoonSeries_Ours(benchmark::State& state)
{
    Run(state, moonSeries);
    state.SetLabel("the series alone, the same work as moon98");
    Compare(state, "erfa_moon98", moonSeries, moonErfa);
}
void BM_Moon_ErfaMoon98(benchmark::State& state) { Run(state, moonErfa); }

BENCHMARK(BM_Sun_Ours);
BENCHMARK(BM_Sun_Libnova);
BENCHMARK(BM_Sun_ErfaEpv00);
BENCHMARK(BM_Moon_Ours);
BENCHMARK(BM_Moon_Libnova);
BENCHMARK(BM_MoonSeries_Ours);
BENCHMARK(BM_Moon_ErfaMoon98);

// Heliocentric planet places: ours, libnova's and ERFA plan94's (body number).
struct Planet {
    const char* name;
    THeliocentricPlace (*ours)(double);
    void (*nova)(double, ln_helio_posn*);
    int plan94;  // 0: none
};

const Planet kPlanets[] = {
    {"Mercury", ComputeMercury, ln_get_mercury_helio_coords, 1},
    {"Venus", ComputeVenus, ln_get_venus_helio_coords, 2},
    {"Mars", ComputeMars, ln_get_mars_helio_coords, 4},
    {"Jupiter", ComputeJupiter, ln_get_jupiter_helio_coords, 5},
    {"Saturn", ComputeSaturn, ln_get_saturn_helio_coords, 6},
    {"Uranus", ComputeUranus, ln_get_uranus_helio_coords, 7},
    {"Neptune", ComputeNeptune, ln_get_neptune_helio_coords, 8},
    {"Pluto", ComputePluto, ln_get_pluto_helio_coords, 0},
};

void BM_Planet_Ours(benchmark::State& state)
{
    const Planet& p = kPlanets[state.range(0)];
    auto ours = [&](double jd) { benchmark::DoNotOptimize(p.ours(jd)); };
    auto nova = [&](double jd) {
        ln_helio_posn h;
        p.nova(jd, &h);
        benchmark::DoNotOptimize(h);
    };
    Run(state, ours);
    state.SetLabel(std::string(p.name) + (p.plan94 ? "; libnova: longer series; plan94: a short theory nearer ours"
                                                   : "; libnova: longer series"));
    Compare(state, "libnova", ours, nova);
    if (p.plan94 != 0) {
        auto erfa = [&](double jd) {
            double pv[2][3];
            benchmark::DoNotOptimize(eraPlan94(jd, 0.0, p.plan94, pv));
            benchmark::DoNotOptimize(pv);
        };
        Compare(state, "erfa_plan94", ours, erfa);
    }
}

void BM_Planet_Libnova(benchmark::State& state)
{
    const Planet& p = kPlanets[state.range(0)];
    state.SetLabel(p.name);
    Run(state, [&](double jd) {
        ln_helio_posn h;
        p.nova(jd, &h);
        benchmark::DoNotOptimize(h);
    });
}

BENCHMARK(BM_Planet_Ours)->DenseRange(0, 7);
BENCHMARK(BM_Planet_Libnova)->DenseRange(0, 7);

// The chart builder's call: geocentric places of all eight bodies.
void BM_AllPlanetsGeocentric_Ours(benchmark::State& state)
{
    TPlanetPlaces places;
    Run(state, [&](double jd) {
        ComputePlanetPositions(jd, places);
        benchmark::DoNotOptimize(places);
    });
    state.SetItemsProcessed(state.iterations() * PlanetPlaceCount);
}
BENCHMARK(BM_AllPlanetsGeocentric_Ours);

}  // namespace
