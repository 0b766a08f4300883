// links: catalogs foundation
// Chart windows read from a synthetic 2-million-star area-indexed catalog
// (about 46 MB) and from an ATLAS2 tree of a 20 x 20 degree patch, both made
// here in a temporary folder (and removed at the end). For 1000 random
// windows of 1 degree the readers' median and 95th-percentile milliseconds
// per window are set beside two baselines of the same run: a brute-force
// scan of every record (decoding each position, converting and placing those
// inside the window) and a plain read of the bytes of the same areas or
// tiles (opening the files, no conversion). The summary gives the ratios:
// scan time / reader time, and plain-read time / reader time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <vector>

#include "bench/area_catalog_bench.h"
#include "catalogs/area_catalog.h"
#include "catalogs/area_readers.h"
#include "catalogs/catalog_atlas2.h"
#include "catalogs/catalog_files.h"
#include "foundation/byte_order.h"
#include "foundation/global_vars.h"

namespace {

using namespace vxl;
using Clock = std::chrono::steady_clock;

// The benchmarks share one data set: the first call of TheData() writes both catalogs and draws
// two lists of windows, and the folder goes when that static object is destroyed at exit. Each
// timed benchmark hands TimeWindows a function that treats one window, and Report stores the
// resulting figures both in the benchmark's counters and, under a fixed name, in the results map.
// BM_Summary only reads that map, so it has to run after the others. Reader, plain read and scan
// of a catalog take their windows from the same list, the scans just its first few.
constexpr std::size_t kStars = 2'000'000;
constexpr int kWindows = 1000;
constexpr int kScanWindows = 5;  // the brute-force scan is slow: a few windows
constexpr double kHalf = 0.5;

// Bounds are in degrees. raMin greater than raMax is a valid state: it marks a window that crosses
// RA 0, and Contains then accepts either side of the crossing. With raMin 359.7 and raMax 0.7, an
// RA of 0.1 is inside because it is below raMax, and 180 fails both tests.
struct Window {
    double ra, dc, raMin, raMax, dcMin, dcMax;
    bool Contains(double r, double d) const {
        if (d < dcMin || d > dcMax) return false;
        return raMin <= raMax ? r >= raMin && r <= raMax : r >= raMin || r <= raMax;
    }
};

// The RA half-width is widened by 1/cos(Dec), so the window spans at least kHalf degrees of sky on
// both sides at every Dec it covers. At dc = 60 the edge is 60.5 and dRA is 0.5 / 0.4924, about
// 1.015 degrees. The edge must stay short of the pole, where the cosine reaches zero.
Window MakeWindow(double ra, double dc) {
    Window w{ra, dc, 0, 0, dc - kHalf, dc + kHalf};
    // The edge farther from the equator has the smaller cosine, so it gives the widest dRA.
    const double edge = dc >= 0 ? w.dcMax : w.dcMin;
    const double dRA = kHalf / std::cos(edge * M_PI / 180);
    // std::fmod keeps the sign of its argument, so 360 is added first: 0.2 - 0.5 becomes 359.7 and
    // not -0.3.
    w.raMin = std::fmod(ra - dRA + 360, 360.0);
    w.raMax = std::fmod(ra + dRA + 360, 360.0);
    return w;
}

struct Data {
    std::filesystem::path dir;
    std::vector<Window> skyWindows, patchWindows;
    ~Data() {
        // The error_code overload reports a failed removal without throwing, as an exception must
        // not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Writes one file per square degree, 400 tiles of 600 records. The puts must follow the field
// order that TCatalogATLAS2 decodes, as the record carries no field names.
void WriteAtlasPatch(const std::filesystem::path& dir, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    for (int col = 100; col < 120; ++col)
        for (int row = 10; row < 30; ++row) {
            const std::string rel = TCatalogATLAS2::TilePath(col, row);
            std::filesystem::create_directories((dir / rel).parent_path());
            std::ofstream f(dir / rel, std::ios::binary);
            for (int k = 0; k < 600; ++k) {
                std::array<std::uint8_t, kATLAS2RecordSize> rec{};
                LEWriter w(rec);
                // The number is unique across the patch because k stays below 1000 and row below
                // 100: column 100, row 10, k 5 gives 10010005.
                w.put(std::uint32_t(col * 100000 + row * 1000 + k));
                w.put(std::uint8_t(6));
                for (char c : std::string("STAR00")) w.put(std::uint8_t(c));
                // Positions are degrees times 1e8, written as a double: 105.25 becomes
                // 10525000000, too large for 32 bits. Since u is below 1, the star lies in the
                // square degree its tile is named for.
                w.put((col + u(rng)) * 1e8);
                w.put(std::int16_t(u(rng) * 2000 - 1000));
                w.put((row + u(rng)) * 1e8);
                w.put(std::int16_t(u(rng) * 2000 - 1000));
                // v runs from 8 to 18, so the eight magnitudes lie between 7.3 and 18.6. In
                // thousandths that is at most 18600, within an int16.
                const double v = 8 + 10 * u(rng);
                for (double m : {v + 0.4, v - 0.2, v - 0.4, v - 0.5, v + 0.6, v, v - 0.3, v - 0.7})
                    w.put(std::int16_t(m * 1000));
                f.write(reinterpret_cast<const char*>(rec.data()), std::streamsize(rec.size()));
            }
        }
}

// Callers fetch the data before their timing loop, so the cost of building it falls outside the
// measured windows. One seeded generator feeds the area catalog, the patch and the windows in that
// order; an extra draw in an early step changes everything after it.
Data& TheData() {
    static Data data = [] {
        Data d;
        // The process id keeps two runs at the same time from writing to, or removing, each
        // other's folder.
        d.dir = std::filesystem::temp_directory_path() / ("vxl-bench-catalogs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d.dir / "area");
        std::filesystem::create_directories(d.dir / "atlas2");
        std::mt19937_64 rng(34);
        vxl::bench::WriteAreaCatalog(d.dir / "area", rng, kStars);
        WriteAtlasPatch(d.dir / "atlas2", rng);
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < kWindows; ++i) {
            // The arcsine of a uniform value spreads the centres evenly over the sphere instead of
            // crowding them at high Dec. The limit of 0.98 keeps them within about 78.5 degrees of
            // the equator, clear of the vanishing cosine in MakeWindow.
            d.skyWindows.push_back(MakeWindow(u(rng) * 360, std::asin(u(rng) * 1.96 - 0.98) * 180 / M_PI));
            // Centres keep 1 degree from the patch's edges, and dRA is at most 0.5 / cos(29.5),
            // about 0.57, so these windows lie wholly on written tiles and never cross RA 0.
            d.patchWindows.push_back(MakeWindow(101 + u(rng) * 18, 11 + u(rng) * 18));
        }
        return d;
    }();
    return data;
}

struct Figures {
    double median = 0, p95 = 0;
};
// Filled by Report and read by BM_Summary with the same literal names; a name changed in one place
// only turns its ratio into 0.
std::map<std::string, Figures> results;

// Needs at least one time. The copy is sorted and indexed: 1000 times give elements 500 and 950,
// and 5 scan times give elements 2 and 4, so the p95 of a scan is its slowest window.
Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void Report(benchmark::State& state, const std::string& name, const std::vector<double>& ms) {
    const Figures f = Summarise(ms);
    results[name] = f;
    state.counters["median_ms"] = f.median;
    state.counters["p95_ms"] = f.p95;
}

// Times the first count windows one by one, since a median needs separate times and not a total.
// count must not exceed the list's size.
template <class Fn>
std::vector<double> TimeWindows(const std::vector<Window>& windows, int count, Fn fn) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        fn(windows[std::size_t(i)]);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return ms;
}

// A fresh list for each window keeps objects from piling up. The numbers describe a chart 1000
// pixels wide with its centre at 500, 500 and 1000 pixels per degree, which matches the window's 2
// * kHalf = 1 degree.
std::size_t ReadWindow(TChartCatalog& reader, const Window& w) {
    TChartList list;
    reader.GetData(list, w.ra, w.dc, w.raMin, w.raMax, w.dcMin, w.dcMax, 1000, 500, 500, 1000, kHalf);
    return list.size();
}

// ----------------------------------------------------------- area catalog

void BM_AreaReader(benchmark::State& state) {
    Data& d = TheData();
    ChartStarLimitOn = false;
    TCatalogVXLSC3 reader;
    reader.SetSourceDirectory((d.dir / "area").string());
    std::size_t objects = 0;
    for (auto _ : state)
        Report(state, "area reader", TimeWindows(d.skyWindows, kWindows, [&](const Window& w) { objects += ReadWindow(reader, w); }));
    // objects adds up over all iterations but is divided by one round of windows, so the average
    // relies on Iterations(1).
    state.counters["objects_per_window"] = double(objects) / kWindows;
}

void BM_AreaPlainRead(benchmark::State& state) {
    Data& d = TheData();
    std::vector<std::uint8_t> buf;
    for (auto _ : state)
        Report(state, "area plain read", TimeWindows(d.skyWindows, kWindows, [&](const Window& w) {
                   // The files are opened for each window, as the reader opens them.
                   TCatalogFile dat((d.dir / "area/VXLSC3.dat").string()), idx((d.dir / "area/VXLSC3.idx").string());
                   for (std::uint16_t a : AreasOfWindow(w.raMin, w.raMax, w.dcMin, w.dcMax, kHalf)) {
                       std::array<std::uint8_t, 10> e{};
                       // Area numbers start at 1 and index entries are 10 bytes, so area 3 is read
                       // from byte 20.
                       idx.ReadAt(std::uint64_t(a - 1) * 10, e.data(), e.size());
                       LEReader r(e);
                       // The entry's leading 16-bit field is read only to move on to the first
                       // record number and the count.
                       r.get<std::uint16_t>();
                       const std::uint64_t first = r.get<std::uint32_t>();
                       const std::int32_t count = r.get<std::int32_t>();
                       // A negative count is taken as 0. Otherwise first = 1000 and count = 50
                       // read 1150 bytes from offset 23000.
                       buf.resize(std::size_t(std::max(count, 0)) * 23);
                       benchmark::DoNotOptimize(dat.ReadUpTo(first * 23, buf.data(), buf.size()));
                   }
               }));
}

void BM_AreaBruteForceScan(benchmark::State& state) {
    Data& d = TheData();
    // No source directory is set: this reader only converts and places records, and the loop below
    // reads the file itself.
    TCatalogVXLSC3 reader;
    for (auto _ : state)
        Report(state, "area scan", TimeWindows(d.skyWindows, kScanWindows, [&](const Window& w) {
                   TCatalogFile dat((d.dir / "area/VXLSC3.dat").string());
                   std::vector<std::uint8_t> buf(1 << 20);
                   TChartList list;
                   for (std::uint64_t off = 0; off < dat.Size();) {
                       // The request is cut to whole 23-byte records, 1048570 of the 1048576
                       // bytes, so that each full read ends where the next record starts.
                       const std::size_t got = dat.ReadUpTo(off, buf.data(), buf.size() / 23 * 23);
                       for (std::size_t k = 0; k + 23 <= got; k += 23) {
                           LEReader r(std::span<const std::uint8_t>(buf.data() + k, 23));
                           // RA (unsigned) and Dec (signed) come first in the record, in
                           // millionths of a degree. Testing them here spares records outside the
                           // window the full conversion.
                           const double ra = r.get<std::uint32_t>() / 1e6, dc = r.get<std::int32_t>() / 1e6;
                           if (!w.Contains(ra, dc)) continue;
                           TChartObj co;
                           if (reader.ConvertRecord(std::span<const std::uint8_t>(buf.data() + k, 23), co))
                               reader.CheckData(list, w.ra, w.dc, w.raMin, w.raMax, w.dcMin, w.dcMax, 1000, 500, 500,
                                                1000, kHalf, co);
                       }
                       off += got;
                   }
                   benchmark::DoNotOptimize(list.size());
               }));
}

// ----------------------------------------------------------------- ATLAS2

void BM_Atlas2Reader(benchmark::State& state) {
    Data& d = TheData();
    ChartStarLimitOn = false;
    TCatalogATLAS2 reader;
    reader.SetSourceDirectory((d.dir / "atlas2").string());
    // A constant time keeps whatever the reader derives from its clock the same in each run.
    reader.Clock = [] { return 45000.0; };
    std::size_t objects = 0;
    for (auto _ : state)
        Report(state, "atlas2 reader",
               TimeWindows(d.patchWindows, kWindows, [&](const Window& w) { objects += ReadWindow(reader, w); }));
    state.counters["objects_per_window"] = double(objects) / kWindows;
}

// Both edges count, so a window with Dec 19.7 to 20.7 and RA 104.77 to 105.83 gives rows 20 and 19
// with columns 104 and 105, four tiles. A window crossing RA 0 would give none, which the patch
// windows never do. Dec needs floor because int() would round -0.3 to 0 and not to -1.
std::vector<std::string> TilesOf(const std::filesystem::path& root, const Window& w) {
    std::vector<std::string> tiles;
    for (int row = int(std::floor(w.dcMax)); row >= int(std::floor(w.dcMin)); --row)
        for (int col = int(w.raMin); col <= int(w.raMax); ++col) {
            const auto p = root / TCatalogATLAS2::TilePath(col, row);
            if (std::filesystem::exists(p)) tiles.push_back(p.string());
        }
    return tiles;
}

void BM_Atlas2PlainRead(benchmark::State& state) {
    Data& d = TheData();
    std::vector<std::uint8_t> buf;
    for (auto _ : state)
        Report(state, "atlas2 plain read", TimeWindows(d.patchWindows, kWindows, [&](const Window& w) {
                   // The tile search, with its file-exists checks, runs inside the timed function
                   // and is part of the plain-read time.
                   for (const std::string& t : TilesOf(d.dir / "atlas2", w)) {
                       TCatalogFile f(t);
                       buf.resize(f.Size());
                       benchmark::DoNotOptimize(f.ReadUpTo(0, buf.data(), buf.size()));
                   }
               }));
}

void BM_Atlas2BruteForceScan(benchmark::State& state) {
    Data& d = TheData();
    TCatalogATLAS2 reader;
    std::vector<std::string> all;
    // The folder is walked once before timing; opening and reading every tile is still charged to
    // each window.
    for (const auto& e : std::filesystem::recursive_directory_iterator(d.dir / "atlas2"))
        if (e.is_regular_file()) all.push_back(e.path().string());
    std::vector<std::uint8_t> buf;
    for (auto _ : state)
        Report(state, "atlas2 scan", TimeWindows(d.patchWindows, kScanWindows, [&](const Window& w) {
                   TChartList list;
                   for (const std::string& t : all) {
                       TCatalogFile f(t);
                       buf.resize(f.Size());
                       const std::size_t got = f.ReadUpTo(0, buf.data(), buf.size());
                       for (std::size_t k = 0; k + kATLAS2RecordSize <= got; k += kATLAS2RecordSize) {
                           TChartObj co;
                           // Unlike the area scan, each record is converted before its position is
                           // tested, as the test uses co. A failed conversion ends the condition
                           // before co is looked at.
                           if (!reader.ConvertRecord(std::span<const std::uint8_t>(buf.data() + k, kATLAS2RecordSize),
                                                     0, co) ||
                               !w.Contains(co.RA, co.DC))
                               continue;
                           reader.CheckData(list, w.ra, w.dc, w.raMin, w.raMax, w.dcMin, w.dcMax, 1000, 500, 500, 1000,
                                            kHalf, co);
                       }
                   }
                   benchmark::DoNotOptimize(list.size());
               }));
}

void BM_Summary(benchmark::State& state) {
    // The library expects the state to be iterated, so the loop runs empty and the counters are
    // set after it.
    for (auto _ : state) {
    }
    // Divides medians: a scan of 200 ms against a reader of 2 ms gives 100. It returns 0 when
    // either benchmark did not run, for example under a name filter.
    auto ratio = [](const std::string& a, const std::string& b) {
        return results.count(a) && results.count(b) ? results[a].median / results[b].median : 0.0;
    };
    state.counters["area_scan_over_reader"] = ratio("area scan", "area reader");
    state.counters["area_plain_over_reader"] = ratio("area plain read", "area reader");
    state.counters["atlas2_scan_over_reader"] = ratio("atlas2 scan", "atlas2 reader");
    state.counters["atlas2_plain_over_reader"] = ratio("atlas2 plain read", "atlas2 reader");
}

// Benchmarks run in the order of registration by default, which puts BM_Summary last. One
// iteration is enough because each already goes through its whole list of windows.
BENCHMARK(BM_AreaReader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaPlainRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaBruteForceScan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Atlas2Reader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Atlas2PlainRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Atlas2BruteForceScan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace
