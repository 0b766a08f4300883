// links: foundation
// The record sort against the C library's qsort on the same records and
// compare routine. BM_SortRecordsBesideQsort times both in turns on copies
// of the same records and reports both medians and the ratio (our time /
// qsort's; aim <= 1.0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "foundation/st_sort.h"

namespace {

// Only mag is filled in and compared. The other fields stay zero and are there for their size,
// since a sort that moves whole records pays for every byte of them.
struct Star {
    double x, y, mag, ra, dc;
    std::int32_t flag;
};

// Compares with < instead of returning the difference, which would be cut to an int: 5.2 - 5.6 =
// -0.4 would become 0 and make two different magnitudes equal. Equal magnitudes give 0, so their
// order is left to the sort.
int ByMagnitude(const void* a, const void* b)
{
    const double x = static_cast<const Star*>(a)->mag;
    const double y = static_cast<const Star*>(b)->mag;
    return x < y ? -1 : (y < x ? 1 : 0);
}

std::vector<Star> Stars(std::size_t n)
{
    // The fixed seed gives the same records for the same n, so separately run benchmarks sort
    // identical input.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> mag(5, 20);
    std::vector<Star> v(n);
    for (auto& s : v) s.mag = mag(random);
    return v;
}

void BM_SortRecords(benchmark::State& state)
{
    const auto stars = Stars(static_cast<std::size_t>(state.range(0)));
    const vxl::TStSortCompare compare = ByMagnitude;
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so each iteration needs a fresh copy; otherwise all but the
        // first would sort records already in order. The copy is made with the timer paused.
        auto v = stars;
        state.ResumeTiming();
        vxl::SortRecords(v.data(), sizeof(Star), static_cast<std::int32_t>(v.size()), compare);
        benchmark::DoNotOptimize(v.data());
    }
}

void BM_Qsort(benchmark::State& state)
{
    const auto stars = Stars(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto v = stars;
        state.ResumeTiming();
        std::qsort(v.data(), v.size(), sizeof(Star), ByMagnitude);
        benchmark::DoNotOptimize(v.data());
    }
}

// Takes its own copy because it sorts. The list must not be empty. For an even count it returns
// the upper of the two middle values: with 4 entries, index 2, the third smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_SortRecordsBesideQsort(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const auto stars = Stars(static_cast<std::size_t>(state.range(0)));
    const vxl::TStSortCompare compare = ByMagnitude;
    std::vector<double> ours, theirs;
    bool oursFirst = true;
    auto timeOurs = [&] {
        // Copied before the clock starts, so only the sort is in the recorded time. The
        // benchmark's own time covers both copies and both sorts; read the counters instead.
        auto v = stars;
        const auto t0 = Clock::now();
        vxl::SortRecords(v.data(), sizeof(Star), static_cast<std::int32_t>(v.size()), compare);
        ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(v.data());
    };
    auto timeQsort = [&] {
        auto v = stars;
        const auto t0 = Clock::now();
        std::qsort(v.data(), v.size(), sizeof(Star), ByMagnitude);
        theirs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(v.data());
    };
    for (auto _ : state) {
        if (oursFirst) {
            timeOurs();
            timeQsort();
        } else {
            timeQsort();
            timeOurs();
        }
        // Swapping the order each round keeps either sort from always running on caches the other
        // has warmed.
        oursFirst = !oursFirst;
    }
    state.counters["ours_us"] = Median(ours);
    state.counters["qsort_us"] = Median(theirs);
    // The ratio of the two medians, not the median of the ratios per round.
    state.counters["ratio"] = Median(ours) / Median(theirs);
}

BENCHMARK(BM_SortRecordsBesideQsort)->Arg(1000)->Arg(20000);
BENCHMARK(BM_SortRecords)->Arg(1000)->Arg(20000);
BENCHMARK(BM_Qsort)->Arg(1000)->Arg(20000);

}  // namespace
