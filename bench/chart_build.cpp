// links: catalogs foundation
// Building, sorting and drawing 2000-pixel charts of 1 degree from a
// synthetic 2-million-star VXLSC3 catalog (made here in a temporary folder)
// and the committed catalogs database, beside the readers' own GetData calls
// for the same windows in the same run (the bright stars, LONEOS, user
// stars, VXLSC3 and deep-sky readers, as the build calls them). The summary
// gives reading time / build time, to be at least 0.5: gathering the bodies,
// sorting, drawing and solving cost at most as much as reading.
// The summary also times a clear of the whole 2000 x 2000 chart to the sky
// colour on the same kind of bitmap (median of 50), "fill_ms": what the
// first build on a picture pays. The builds after it clear only the parts
// the last chart (or anything else) drew on, which is a small part of it.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>

#include "bench/area_catalog_bench.h"
#include "catalogs/chart_builder.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/image_control.h"

namespace {

using namespace vxl;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kStars = 2'000'000;
constexpr int kCharts = 200;
constexpr std::int32_t kPixels = 2000;
constexpr double kDegrees = 1.0;

struct Data {
    std::filesystem::path dir;
    std::vector<std::pair<double, double>> centres;
    ~Data() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Data& TheData() {
    static Data data = [] {
        Data d;
        d.dir = std::filesystem::temp_directory_path() / ("vxl-bench-charts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d.dir / "area");
        std::mt19937_64 rng(35);
        vxl::bench::WriteAreaCatalog(d.dir / "area", rng, kStars);
        std::filesystem::copy_file(std::string(VXL_FIXTURES_DIR) + "/catalogs/catalogs.sdb", d.dir / "catalogs.sdb");
        std::uniform_real_distribution<double> u(0, 1);
        for (int i = 0; i < kCharts; ++i)
            d.centres.emplace_back(u(rng) * 360, std::asin(u(rng) * 1.9 - 0.95) * 180 / M_PI);
        return d;
    }();
    return data;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_chart_build";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

struct Builder {
    db::TConnection cn;
    db::TQuery q;
    ui::TOwned<ui::TImage> image;
    ui::TOwned<TChartBuilder> b;
    Builder() {
        App();
        cn.SetDatabase((TheData().dir / "catalogs.sdb").string());
        cn.Open();
        q.SetConnection(&cn);
        image.reset(ui::Construct<ui::TImage>(nullptr));
        b = ui::MakeOwned<TChartBuilder>(nullptr, 0.0);
        b->SetChartImage(image.get());
        b->SetCatQ(&q);
        b->SetPixelsPerSide(kPixels);
        b->SetDegreesPerSide(kDegrees);
        b->SetAsteroidChart(false);
        b->CatalogVXLSC3().SetSourceDirectory((TheData().dir / "area").string());
        b->CatalogAPASS().SetUsed(false);
    }
};

std::map<std::string, double> medians;

void Report(benchmark::State& state, const std::string& name, std::vector<double> ms, double objects) {
    std::sort(ms.begin(), ms.end());
    medians[name] = ms[ms.size() / 2];
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["objects_per_chart"] = objects / double(ms.size());
}

// Times one chart of every centre: chart(ra, dc) returns its objects.
template <class Fn>
void TimeCharts(benchmark::State& state, const std::string& name, Fn chart) {
    ChartStarLimitOn = false;
    for (auto _ : state) {
        std::vector<double> ms;
        double objects = 0;
        for (const auto& [ra, dc] : TheData().centres) {
            const auto t0 = Clock::now();
            objects += double(chart(ra, dc));
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        Report(state, name, ms, objects);
    }
}

void BM_ReadersAlone(benchmark::State& state) {
    Builder bl;
    TChartBuilder& b = *bl.b;
    const double scale = kPixels / kDegrees, half = kDegrees / 2;
    TimeCharts(state, "readers", [&](double ra, double dc) {
        double raMin = 0, raMax = 0, dcMin = 0, dcMax = 0;
        GetChartWindow(ra, dc, half, raMin, raMax, dcMin, dcMax);
        TChartList list;
        for (TDatabaseCatalog* r : {static_cast<TDatabaseCatalog*>(&b.CatalogBrightStars()),
                                    static_cast<TDatabaseCatalog*>(&b.CatalogLONEOS()),
                                    static_cast<TDatabaseCatalog*>(&b.CatalogUserStars())})
            r->GetData(list, ra, dc, raMin, raMax, dcMin, dcMax, kPixels, kPixels / 2, kPixels / 2, scale, half, &bl.q);
        b.CatalogVXLSC3().GetData(list, ra, dc, raMin, raMax, dcMin, dcMax, kPixels, kPixels / 2, kPixels / 2, scale,
                                  half);
        b.CatalogDeepSky().GetData(list, ra, dc, raMin, raMax, dcMin, dcMax, kPixels, kPixels / 2, kPixels / 2, scale,
                                   half, &bl.q);
        return list.size();
    });
}

void BM_BuildSortDraw(benchmark::State& state) {
    Builder bl;
    TChartBuilder& b = *bl.b;
    TimeCharts(state, "build", [&](double ra, double dc) {
        TPositionRec p{};
        p.RA20 = ra;
        p.DC20 = dc;
        b.SetPositions({p});
        if (!b.BuildChart(true, true)) state.SkipWithError("the chart was not built");
        return b.ChartList().size();
    });
}

double MedianFillMs() {
    App();
    ui::TBitmap bitmap;
    bitmap.SetSize(kPixels, kPixels);
    ui::TCanvas& c = bitmap.Canvas();
    c.Brush().Color = 0x00400000;
    c.Brush().Style = ui::TBrushStyle::bsSolid;
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        const auto t0 = Clock::now();
        c.FillRect(ui::TRect{0, 0, kPixels, kPixels});
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_Summary(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (medians.count("readers") && medians.count("build")) {
        const double fill = MedianFillMs();
        state.counters["readers_over_build"] = medians["readers"] / medians["build"];
        state.counters["fill_ms"] = fill;
    }
}

BENCHMARK(BM_ReadersAlone)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSortDraw)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace
