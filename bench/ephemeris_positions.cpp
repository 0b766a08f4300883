// links: ephemeris nova
// Positions per second of the ephemeris component beside libnova's elliptic
// orbit routine (ln_get_ell_body_equ_coords) in the same run:
//  - ComputeEphemeris on the two-body kernel road (EphIndex 1) for a comet
//    of eccentricity 0.95, 64 positions a day apart per call, with horizon
//    coordinates, precessed places and magnitude;
//  - FindPositions, the two-body position of the stepping road, for an
//    asteroid on an elliptic orbit;
//  - libnova's geocentric place on the same two orbits.
// The counter "vs_libnova" is libnova's time per position divided by ours
// (above 1: ours is faster), measured back to back after the main loop.
// libnova takes the Earth from VSOP87, a longer series to higher accuracy
// than our Sun theory; there is no independent routine of our accuracy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

#include <libnova/libnova.h>

#include "astro/ephemeris/ephemeris.h"

namespace {

using namespace vxl;

constexpr int kPositions = 64;
constexpr double kStart = 2460846.5;  // 2025-06-20
constexpr std::int32_t kStartDay = 155399;

TOrbitalElements Comet()
{
    TOrbitalElements el;
    el.H = 6.0;
    el.G = 4.0;
    el.ArgPer = 111.3;
    el.AscNode = 58.4;
    el.OrbInc = 162.3;
    el.OrbEc = 0.95;
    el.SMAxis = 0.9;  // perihelion distance
    el.PerihelionJD = 2460880.0;
    el.OscDate = kStart;
    return el;
}

TOrbitalElements Asteroid()
{
    TOrbitalElements el;
    el.H = 3.34;
    el.G = 0.12;
    el.MeanAnom = 231.5;
    el.ArgPer = 73.29;
    el.AscNode = 80.25;
    el.OrbInc = 10.588;
    el.OrbEc = 0.0796;
    el.SMAxis = 2.7656;
    el.OscDate = 2460800.5;
    return el;
}

ln_ell_orbit NovaOrbit(const TOrbitalElements& el, bool perihelionDistance)
{
    ln_ell_orbit o{};
    o.a = perihelionDistance ? el.SMAxis / (1.0 - el.OrbEc) : el.SMAxis;
    o.e = el.OrbEc;
    o.i = el.OrbInc;
    o.w = el.ArgPer;
    o.omega = el.AscNode;
    o.n = 0.9856076683 / std::pow(o.a, 1.5);
    o.JD = perihelionDistance ? el.PerihelionJD : el.OscDate - el.MeanAnom / o.n;
    return o;
}

ui::TOwned<TEphemeris> MakeEphemeris()
{
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetPJ2000FileName(std::string(VXL_FIXTURES_DIR) + "/ephemeris/ref_pj2000_2025.dat");
    eph->SetLatitude(32.9);
    eph->SetLongitude(-105.5);
    TEphData req;
    req.EphDate = kStartDay;
    req.EphUT = 3600;
    req.EphPos = kPositions;
    req.EphIndex = 1;
    req.EphInt = 1;
    req.EphDays = true;
    req.EphAMag = false;
    eph->SetEphemerisData(req);
    eph->SetElements(Comet());
    return eph;
}

// One call's worth of positions (kPositions), timed by a function.
template <class F>
double SecondsPerPosition(F&& batch, int batches)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batches; ++i) batch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           (double(batches) * kPositions);
}

void NovaBatch(ln_ell_orbit orbit)
{
    for (int i = 0; i < kPositions; ++i) {
        ln_equ_posn p;
        ln_get_ell_body_equ_coords(kStart + i, &orbit, &p);
        benchmark::DoNotOptimize(p);
    }
}

void BM_ComputeEphemeris_KernelRoad(benchmark::State& state)
{
    auto eph = MakeEphemeris();
    auto ours = [&] {
        if (!eph->ComputeEphemeris()) throw std::runtime_error(eph->LastError());
        benchmark::DoNotOptimize(eph->Positions().data());
    };
    for (auto _ : state) ours();
    state.SetItemsProcessed(state.iterations() * kPositions);
    state.SetLabel("libnova: the Earth from VSOP87, a longer series to higher accuracy");
    const ln_ell_orbit orbit = NovaOrbit(Comet(), true);
    const double tOurs = SecondsPerPosition(ours, 200);
    const double tNova = SecondsPerPosition([&] { NovaBatch(orbit); }, 200);
    state.counters["vs_libnova"] = tNova / tOurs;
}

void BM_Libnova_CometElliptic(benchmark::State& state)
{
    const ln_ell_orbit orbit = NovaOrbit(Comet(), true);
    for (auto _ : state) NovaBatch(orbit);
    state.SetItemsProcessed(state.iterations() * kPositions);
}

void BM_FindPositions_Elliptic(benchmark::State& state)
{
    auto eph = MakeEphemeris();
    TOrbitalElements el = Asteroid();
    el.ArgPer /= 57.29577951308232;
    el.AscNode /= 57.29577951308232;
    el.OrbInc /= 57.29577951308232;
    auto ours = [&] {
        for (int i = 0; i < kPositions; ++i) {
            TPositionRec pr;
            pr.JD = kStart + i;
            eph->FindPositions(pr, el, 0, 0, false, false, true, false, false);
            benchmark::DoNotOptimize(pr);
        }
    };
    for (auto _ : state) ours();
    state.SetItemsProcessed(state.iterations() * kPositions);
    const ln_ell_orbit orbit = NovaOrbit(Asteroid(), false);
    const double tOurs = SecondsPerPosition(ours, 200);
    const double tNova = SecondsPerPosition([&] { NovaBatch(orbit); }, 200);
    state.counters["vs_libnova"] = tNova / tOurs;
}

void BM_Libnova_AsteroidElliptic(benchmark::State& state)
{
    const ln_ell_orbit orbit = NovaOrbit(Asteroid(), false);
    for (auto _ : state) NovaBatch(orbit);
    state.SetItemsProcessed(state.iterations() * kPositions);
}

BENCHMARK(BM_ComputeEphemeris_KernelRoad);
BENCHMARK(BM_Libnova_CometElliptic);
BENCHMARK(BM_FindPositions_Elliptic);
BENCHMARK(BM_Libnova_AsteroidElliptic);

}  // namespace
