// links: catalogs images cfitsio wcs
// Automatic astrometry on synthetic skies (tests/catalogs/synthetic_sky.h:
// a catalog generated about a field, the image rendered from it, its stars
// extracted by the real extractor, a chart built from the catalog).
//
// BM_Sweep: 220 seeded fields (rotation 0-360 deg, 0.5-3"/px, focal length
// off by up to 10 %, 20-200 catalog stars on the field, 10 % of them missing
// from the image and 10 % spurious image stars) through MatchChartToStarsEx,
// and 40 fields that must be refused (mirrored, of another part of the sky,
// of five stars). Counters: the share solved, the false solutions (a refused
// field accepted, or an accepted one more than 1" off the truth at the
// centre or a corner), the worst error, the worst chart centre (arc seconds
// and pixels) and measured focal length; the failing fields and the share
// solved by turn, star count and scale go to stderr.
//
// BM_Ours / BM_SolveField: one 1024 x 1024 field of about 200 stars, matched
// and solved by MatchChartToStarsEx, and solved by astrometry.net's
// solve-field from the same extracted star list with scale hints (an index
// built from the synthetic catalog by build-astrometry-index). BM_Summary
// reports solve-field's time over ours (the rate ratio). Without solve-field
// on the machine (tools/install-deps --tools) that benchmark says so and is
// skipped.
#include <benchmark/benchmark.h>

#include <fitsio.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "catalogs/chart_builder.h"
#include "foundation/message_dialogs.h"
#include "images/extraction/image_stars.h"
#include "tests/catalogs/synthetic_sky.h"

namespace {

using namespace vxl;
using testing::SkyFieldSpec;
using testing::SyntheticSky;
using Clock = std::chrono::steady_clock;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_auto_astrometry";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// Messages of the matcher are answered at once.
ui::TScopedMessageDlgHandler& Quiet() {
    static ui::TScopedMessageDlgHandler h{[](const TMessageRequest&) -> TMessageReply { return mrOk; }};
    return h;
}

SkyFieldSpec SweepField(testing::FieldRandom& random, std::uint64_t seed) {
    SkyFieldSpec spec;
    spec.Seed = seed;
    spec.RotationDeg = 360 * random.Uniform();
    spec.ArcsecPerPixel = 0.5 + 2.5 * random.Uniform();
    spec.FocalLengthFactor = 0.9 + 0.2 * random.Uniform();
    spec.FieldStars = 20 + static_cast<int>(181 * random.Uniform());
    spec.RACentre = 360 * random.Uniform();
    spec.DecCentre = -70 + 140 * random.Uniform();
    return spec;
}

void BM_Sweep(benchmark::State& state) {
    App();
    Quiet();
    for (auto _ : state) {
        testing::FieldRandom random(36);
        int solved = 0, fields = 0, refused = 0, refusals = 0, falseSolutions = 0;
        // Solved / tried by turn (30-degree bins), by stars on the field
        // (bins of 45) and by scale (bins of 0.5"/px).
        int turn[12][2] = {}, count[5][2] = {}, scale[6][2] = {};
        double worst = 0, solveMs = 0, worstCentre = 0, worstCentrePx = 0, worstFocalPct = 0;
        std::fprintf(stderr, "fields not solved or solved wrongly:\n");
        for (int i = 0; i < 260; ++i) {
            SkyFieldSpec spec = SweepField(random, 5000 + static_cast<std::uint64_t>(i));
            const bool mustRefuse = i >= 220;
            if (mustRefuse) {
                switch (i % 3) {
                    case 0: spec.Mirrored = true; break;
                    case 1: spec.OtherSkyDeg = 2 + 3 * random.Uniform(); break;
                    default: spec.FieldStars = 5, spec.SpuriousFraction = 0, spec.MissingFraction = 0;
                }
            }
            SyntheticSky sky(spec);
            if (!sky.Error().empty()) {
                state.SkipWithError(("field not made: " + sky.Error()).c_str());
                return;
            }
            const auto t0 = Clock::now();
            const bool accepted = sky.Ast().MatchChartToStarsEx();
            solveMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const double error = accepted ? sky.WorstPlateError() : 0;
            if (mustRefuse) {
                ++refusals;
                refused += accepted ? 0 : 1;
                if (accepted) ++falseSolutions;
            } else {
                ++fields;
                if (accepted && error <= 1.0) ++solved;
                if (accepted && error > 1.0) ++falseSolutions;
                if (accepted) {
                    worst = std::max(worst, error);
                    // The chart's centre against the truth at the image pixel
                    // it lies on, and the measured focal length.
                    TChartBuilder& chart = sky.Chart();
                    const double x = chart.ChartImage()->Width() / 2 - chart.MidX() + spec.Width / 2;
                    const double y = chart.ChartImage()->Height() / 2 - chart.MidY() + spec.Height / 2;
                    double ra = 0, dc = 0;
                    if (sky.TruthSky(x, y, ra, dc)) {
                        const double off = testing::SkySeparation(chart.ChartCenterRA(), chart.ChartCenterDC(), ra, dc);
                        worstCentre = std::max(worstCentre, off);
                        worstCentrePx = std::max(worstCentrePx, off / spec.ArcsecPerPixel);
                    }
                    const double fl = sky.Ast().Reductions().AstrometryRecord().Obs.MeasuredFL;
                    worstFocalPct = std::max(worstFocalPct, std::fabs(100 * (fl / sky.TrueFocalLength() - 1)));
                }
                const int ok = accepted && error <= 1.0 ? 1 : 0;
                for (auto [bin, table] : {std::pair{static_cast<int>(spec.RotationDeg / 30) % 12, turn},
                                          std::pair{std::min(4, (spec.FieldStars - 20) / 45), count},
                                          std::pair{std::min(5, static_cast<int>((spec.ArcsecPerPixel - 0.5) / 0.5)),
                                                    scale}}) {
                    table[bin][0] += ok;
                    table[bin][1] += 1;
                }
            }
            if (accepted == mustRefuse || error > 1.0)
                std::fprintf(stderr, "  %s: %s, %zu stars extracted, %d references, error %.2f\"\n",
                             spec.Describe().c_str(), accepted ? "accepted" : "refused",
                             sky.Stars().Stars().size(), int{sky.Ast().Reductions().NumberStars()}, error);
        }
        std::fprintf(stderr, "solved by turn (deg):");
        for (int b = 0; b < 12; ++b) std::fprintf(stderr, " %d-%d %d/%d", b * 30, b * 30 + 30, turn[b][0], turn[b][1]);
        std::fprintf(stderr, "\nsolved by catalog stars on the field:");
        for (int b = 0; b < 5; ++b) std::fprintf(stderr, " %d-%d %d/%d", 20 + b * 45, 65 + b * 45, count[b][0], count[b][1]);
        std::fprintf(stderr, "\nsolved by scale (\"/px):");
        for (int b = 0; b < 6; ++b) std::fprintf(stderr, " %.1f-%.1f %d/%d", 0.5 + b * 0.5, 1.0 + b * 0.5, scale[b][0], scale[b][1]);
        std::fprintf(stderr, "\n");
        state.counters["fields"] = fields;
        state.counters["solved_pct"] = 100.0 * solved / fields;
        state.counters["refused_pct"] = 100.0 * refused / refusals;
        state.counters["false_solutions"] = falseSolutions;
        state.counters["worst_arcsec"] = worst;
        state.counters["worst_chart_centre_arcsec"] = worstCentre;
        state.counters["worst_chart_centre_px"] = worstCentrePx;
        state.counters["worst_focal_length_pct"] = worstFocalPct;
        state.counters["solve_ms_mean"] = solveMs / (fields + refusals);
    }
}
BENCHMARK(BM_Sweep)->Unit(benchmark::kSecond)->Iterations(1);

// ------------------------------------------------------------ one field beside solve-field

SkyFieldSpec BenchField() {
    SkyFieldSpec spec;
    spec.Seed = 77;
    spec.Width = spec.Height = 1024;
    spec.ArcsecPerPixel = 1.5;
    spec.RotationDeg = 57;
    spec.FocalLengthFactor = 1.04;
    spec.FieldStars = 200;
    return spec;
}

double oursMs = 0, theirsMs = 0;

void BM_Ours(benchmark::State& state) {
    App();
    Quiet();
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        SyntheticSky sky(BenchField());
        if (!sky.Error().empty()) {
            state.SkipWithError(sky.Error().c_str());
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool ok = sky.Ast().MatchChartToStarsEx();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        if (!ok || sky.WorstPlateError() > 1.0) {
            state.SkipWithError("the field was not solved");
            return;
        }
        state.counters["references"] = sky.Ast().Reductions().NumberStars();
        state.counters["stars"] = static_cast<double>(sky.Stars().Stars().size());
        state.ResumeTiming();
    }
    std::sort(ms.begin(), ms.end());
    oursMs = ms[ms.size() / 2];
    state.counters["median_ms"] = oursMs;
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Writes a FITS table of columns (name, values); false when cfitsio fails.
bool WriteTable(const std::string& path, const std::vector<std::pair<std::string, std::vector<double>>>& columns) {
    fitsfile* f = nullptr;
    int status = 0;
    std::vector<char*> names, forms;
    std::vector<std::string> keep;
    for (const auto& c : columns) keep.push_back(c.first);
    for (std::string& k : keep) names.push_back(k.data());
    std::string form = "D";
    for (std::size_t i = 0; i < columns.size(); ++i) forms.push_back(form.data());
    std::remove(path.c_str());
    if (fits_create_file(&f, path.c_str(), &status)) return false;
    fits_create_tbl(f, BINARY_TBL, 0, static_cast<int>(columns.size()), names.data(), forms.data(), nullptr, nullptr,
                    &status);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::vector<double> v = columns[i].second;
        fits_write_col(f, TDOUBLE, static_cast<int>(i + 1), 1, 1, static_cast<LONGLONG>(v.size()), v.data(), &status);
    }
    fits_close_file(f, &status);
    return status == 0;
}

int Run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

void BM_SolveField(benchmark::State& state) {
    App();
    Quiet();
    if (Run("{ command -v solve-field && command -v build-astrometry-index; }") != 0) {
        state.SkipWithError("solve-field or build-astrometry-index not found (tools/install-deps --tools installs "
                            "astrometry.net)");
        return;
    }
    SyntheticSky sky(BenchField());
    if (!sky.Error().empty()) {
        state.SkipWithError(sky.Error().c_str());
        return;
    }
    const SkyFieldSpec& spec = sky.Spec();
    const std::string dir = sky.Folder() + "anet/";
    std::filesystem::create_directories(dir);
    // The same catalog and the same extracted stars (FITS pixels from 1).
    std::vector<double> ra, dec, mag, x, y, flux;
    for (const testing::CatalogStar& c : sky.Catalog()) {
        ra.push_back(c.RA);
        dec.push_back(c.Dec);
        mag.push_back(c.Mag);
    }
    for (const TStarData& s : sky.Stars().Stars()) {
        x.push_back(s.X + 1);
        y.push_back(s.Y + 1);
        flux.push_back(std::pow(10.0, -0.4 * s.Mag));
    }
    if (!WriteTable(dir + "catalog.fits", {{"RA", ra}, {"DEC", dec}, {"MAG", mag}}) ||
        !WriteTable(dir + "stars.xy", {{"X", x}, {"Y", y}, {"FLUX", flux}})) {
        state.SkipWithError("cannot write the tables");
        return;
    }
    // Quads of 4 to 22 arc minutes for a field of 25'.
    std::ofstream cfg(dir + "astrometry.cfg");
    for (int p = 2; p <= 6; ++p) {
        const std::string index = dir + "index-" + std::to_string(p) + ".fits";
        if (Run("build-astrometry-index -i " + dir + "catalog.fits -o " + index + " -P " + std::to_string(p) +
                " -E -S MAG -A RA -D DEC -I " + std::to_string(36000 + p)) != 0) {
            state.SkipWithError("build-astrometry-index failed");
            return;
        }
        cfg << "index " << index << "\n";
    }
    cfg << "inparallel\n";
    cfg.close();
    const double scale = spec.ArcsecPerPixel;
    const std::string command = "solve-field --config " + dir + "astrometry.cfg --overwrite --no-plots --no-remove-lines "
                                "--uniformize 0 --no-verify --corr none --rdls none --match none --new-fits none "
                                "--index-xyls none --solved " + dir + "solved --wcs " + dir + "out.wcs "
                                "--width " + std::to_string(spec.Width) + " --height " + std::to_string(spec.Height) +
                                " --scale-units arcsecperpix --scale-low " + std::to_string(scale * 0.85) +
                                " --scale-high " + std::to_string(scale * 1.15) +
                                " --sort-column FLUX -D " + dir + " " + dir + "stars.xy";
    std::vector<double> ms;
    for (auto _ : state) {
        std::filesystem::remove(dir + "solved");
        const auto t0 = Clock::now();
        const int rc = Run(command);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (rc != 0 || !std::filesystem::exists(dir + "solved")) {
            state.SkipWithError("solve-field did not solve the field");
            return;
        }
    }
    std::sort(ms.begin(), ms.end());
    theirsMs = ms[ms.size() / 2];
    state.counters["median_ms"] = theirsMs;
}
BENCHMARK(BM_SolveField)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Summary(benchmark::State& state) {
    for (auto _ : state) {
    }
    if (oursMs > 0 && theirsMs > 0) state.counters["solve_field_over_ours"] = theirsMs / oursMs;
    state.counters["ours_ms"] = oursMs;
    state.counters["solve_field_ms"] = theirsMs;
}
BENCHMARK(BM_Summary)->Iterations(1);

}  // namespace
