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
// BM_Conditions: ordinary-image conditions, each changed alone from an easy
// baseline, all drawn together, ideal fields and fields to refuse (see its
// comment below); solved / false / refused per condition and the time of
// the match.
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
#include <functional>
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
        std::fprintf(stderr, "sweep: solved %d of %d (%.1f %%), false %d, refused %d of %d to refuse; match mean %.0f ms\n",
                     solved, fields, 100.0 * solved / fields, falseSolutions, refused, refusals,
                     solveMs / (fields + refusals));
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

// ------------------------------------------------------------ conditions of ordinary images
//
// BM_Conditions: fields of an easy baseline (1024 x 1024, 1-2"/px, turned
// within 5 degrees, 60-120 catalog stars, nothing missing or extra, catalog
// magnitudes right to 0.03, the focal length right to 2 %, the hint 5 % of
// the field off) with one condition changed at a time, the same conditions
// all drawn at random together, ideal fields, and fields that must be
// refused; coarse-scale fields (4 and 5"/px) are among the conditions.
// VXL_SWEEP_PER_LEVEL sets the fields per level (default 8);
// VXL_SWEEP_ONLY keeps the conditions whose name holds it. To stderr: a line
// per level, then a table of solved / false / refused per condition with
// the lines "one condition changed" and "all fields", the median and 95th
// percentile time of the match on 1024 x 1024 fields and on all fields, and
// the slowest 1024 x 1024 matches; counters give the same totals.

struct SweepLevel {
    std::string condition;  // the row of the table
    std::string level;
    std::function<void(SkyFieldSpec&, testing::FieldRandom&)> change;
    bool mustRefuse = false;
};

SkyFieldSpec BaselineField(testing::FieldRandom& random, std::uint64_t seed) {
    SkyFieldSpec spec;
    spec.Seed = seed;
    spec.RotationDeg = std::fmod(360 + 10 * (random.Uniform() - 0.5), 360.0);
    spec.ArcsecPerPixel = 1.0 + random.Uniform();
    spec.FocalLengthFactor = 0.98 + 0.04 * random.Uniform();
    spec.FieldStars = 60 + static_cast<int>(61 * random.Uniform());
    spec.RACentre = 360 * random.Uniform();
    spec.DecCentre = -60 + 120 * random.Uniform();
    spec.MissingFraction = 0;
    spec.SpuriousFraction = 0;
    return spec;
}

std::vector<SweepLevel> SweepLevels() {
    using R = testing::FieldRandom;
    std::vector<SweepLevel> v;
    v.push_back({"ideal", "baseline", [](SkyFieldSpec&, R&) {}});
    for (double m : {0.1, 0.2, 0.3})
        v.push_back({"magnitude error", "sigma " + std::to_string(m).substr(0, 3), [m](SkyFieldSpec& s, R&) { s.MagNoise = m; }});
    for (double k : {0.5, 1.0, 1.5})
        v.push_back({"colour term", "k " + std::to_string(k).substr(0, 3), [k](SkyFieldSpec& s, R&) { s.ColourTerm = k; }});
    for (double e : {0.3, 0.6, 1.0})
        v.push_back({"extra image stars", std::to_string(static_cast<int>(e * 100)) + " %",
                     [e](SkyFieldSpec& s, R&) { s.SpuriousFraction = e; }});
    for (double m : {0.1, 0.2, 0.3})
        v.push_back({"catalog stars missing", std::to_string(static_cast<int>(m * 100)) + " %",
                     [m](SkyFieldSpec& s, R&) { s.MissingFraction = m; }});
    v.push_back({"hot pixels, cosmic rays", "100 + 20", [](SkyFieldSpec& s, R&) { s.HotPixels = 100, s.CosmicRays = 20; }});
    v.push_back({"hot pixels, cosmic rays", "300 + 50", [](SkyFieldSpec& s, R&) { s.HotPixels = 300, s.CosmicRays = 50; }});
    for (auto [w, h] : {std::pair{2048, 512}, std::pair{512, 2048}, std::pair{768, 768}, std::pair{2048, 2048}})
        v.push_back({"image shape", std::to_string(w) + "x" + std::to_string(h),
                     [w, h](SkyFieldSpec& s, R&) { s.Width = w, s.Height = h; }});
    v.push_back({"dense small image", "512x512, 120 stars",
                 [](SkyFieldSpec& s, R&) { s.Width = s.Height = 512, s.FieldStars = 120, s.ArcsecPerPixel *= 2; }});
    v.push_back({"dense small image", "768x768, 250 stars",
                 [](SkyFieldSpec& s, R&) { s.Width = s.Height = 768, s.FieldStars = 250, s.ArcsecPerPixel *= 2; }});
    for (double o : {0.2, 0.35, 0.5})
        v.push_back({"hint offset", std::to_string(o).substr(0, 4) + " field", [o](SkyFieldSpec& s, R&) { s.PointingError = o; }});
    for (double f : {0.9, 0.95, 1.05, 1.1})
        v.push_back({"focal length off", "x " + std::to_string(f).substr(0, 4), [f](SkyFieldSpec& s, R&) { s.FocalLengthFactor = f; }});
    v.push_back({"rotation", "0-360", [](SkyFieldSpec& s, R& r) { s.RotationDeg = 360 * r.Uniform(); }});
    v.push_back({"mirror", "image and profile mirrored", [](SkyFieldSpec& s, R&) { s.Mirrored = s.ProfileReverseEW = true; }});
    for (double d : {-88.0, -75.0, 75.0, 88.0})
        v.push_back({"declination", std::to_string(static_cast<int>(d)),
                     [d](SkyFieldSpec& s, R& r) { s.DecCentre = d + (d > 0 ? -1 : 1) * r.Uniform(); }});
    v.push_back({"all at random", "mix", [](SkyFieldSpec& s, R& r) {
                     s.MagNoise = 0.03 + 0.27 * r.Uniform();
                     s.ColourTerm = 1.5 * r.Uniform();
                     s.SpuriousFraction = r.Uniform();
                     s.MissingFraction = 0.3 * r.Uniform();
                     if (r.Uniform() < 0.5) s.HotPixels = static_cast<int>(300 * r.Uniform()), s.CosmicRays = static_cast<int>(50 * r.Uniform());
                     const std::pair<int, int> shapes[] = {{1024, 1024}, {2048, 512}, {512, 2048}, {768, 768}, {2048, 2048}, {1024, 1536}};
                     const auto [w, h] = shapes[static_cast<int>(6 * r.Uniform()) % 6];
                     s.Width = w, s.Height = h;
                     s.FieldStars = 20 + static_cast<int>(180 * r.Uniform());
                     s.PointingError = 0.5 * r.Uniform();
                     s.FocalLengthFactor = 0.9 + 0.2 * r.Uniform();
                     s.RotationDeg = 360 * r.Uniform();
                     s.Mirrored = s.ProfileReverseEW = r.Uniform() < 0.5;
                     s.DecCentre = -88 + 176 * r.Uniform();
                 }});
    v.push_back({"must refuse", "image mirrored, profile not", [](SkyFieldSpec& s, R&) { s.Mirrored = true; }, true});
    v.push_back({"must refuse", "profile mirrored, image not", [](SkyFieldSpec& s, R&) { s.ProfileReverseEW = true; }, true});
    v.push_back({"must refuse", "another part of the sky", [](SkyFieldSpec& s, R& r) { s.OtherSkyDeg = 2 + 3 * r.Uniform(); }, true});
    v.push_back({"must refuse", "another sky, dense 768x768",
                 [](SkyFieldSpec& s, R& r) {
                     s.OtherSkyDeg = 2 + 3 * r.Uniform();
                     s.Width = s.Height = 768, s.FieldStars = 250, s.ArcsecPerPixel *= 2;
                 }, true});
    // Non-square images to refuse go through every disc of the chart.
    v.push_back({"must refuse", "another sky, 2048x512, hint off 0.5",
                 [](SkyFieldSpec& s, R& r) {
                     s.OtherSkyDeg = 2 + 3 * r.Uniform();
                     s.Width = 2048, s.Height = 512, s.PointingError = 0.5, s.RotationDeg = 360 * r.Uniform();
                 }, true});
    v.push_back({"must refuse", "image mirrored, 512x2048, hint off 0.5",
                 [](SkyFieldSpec& s, R& r) {
                     s.Mirrored = true, s.Width = 512, s.Height = 2048, s.PointingError = 0.5;
                     s.RotationDeg = 360 * r.Uniform();
                 }, true});
    v.push_back({"must refuse", "five stars", [](SkyFieldSpec& s, R&) { s.FieldStars = 5; }, true});
    // Last, so that the fields of the conditions before keep their seeds.
    // Coarse scales: 140 to 160 catalog stars, the image half a magnitude
    // deeper than the catalog, 5 % of the stars missing and 5 % extra, star
    // images of 1.2 px (FWHM), whose centroids scatter by a quarter of an
    // arc second and more.
    for (double a : {4.0, 5.0})
        v.push_back({"coarse scale", std::to_string(static_cast<int>(a)) + "\"/px", [a](SkyFieldSpec& s, R& r) {
                         s.ArcsecPerPixel = a, s.FieldStars = 140 + static_cast<int>(21 * r.Uniform());
                         s.ImageDeeperMag = 0.5, s.MissingFraction = 0.05, s.SpuriousFraction = 0.05, s.FWHM = 1.2;
                     }});
    v.push_back({"coarse scale", "4-5\"/px, FWHM 1.2-2, turned, FL off", [](SkyFieldSpec& s, R& r) {
                     s.ArcsecPerPixel = 4 + r.Uniform(), s.FieldStars = 140 + static_cast<int>(21 * r.Uniform());
                     s.ImageDeeperMag = 0.5, s.MissingFraction = 0.05, s.SpuriousFraction = 0.05;
                     s.FWHM = 1.2 + 0.8 * r.Uniform();
                     s.RotationDeg = 360 * r.Uniform(), s.FocalLengthFactor = 0.9 + 0.2 * r.Uniform();
                 }});
    return v;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void BM_Conditions(benchmark::State& state) {
    App();
    Quiet();
    const char* per = std::getenv("VXL_SWEEP_PER_LEVEL");
    const int perLevel = per ? std::max(1, std::atoi(per)) : 8;
    const char* only = std::getenv("VXL_SWEEP_ONLY");
    for (auto _ : state) {
        struct Tally {
            int fields = 0, solved = 0, wrong = 0, refused = 0;
        };
        std::vector<std::pair<std::string, Tally>> rows;
        auto row = [&rows](const std::string& name) -> Tally& {
            for (auto& r : rows)
                if (r.first == name) return r.second;
            rows.push_back({name, {}});
            return rows.back().second;
        };
        Tally total, oneChanged;
        std::vector<double> ms1024, msAll;
        std::vector<std::pair<double, std::string>> slowest1024;
        const std::vector<SweepLevel> levels = SweepLevels();
        std::fprintf(stderr, "fields not solved or solved wrongly:\n");
        for (std::size_t li = 0; li < levels.size(); ++li) {
            const SweepLevel& level = levels[li];
            if (only && level.condition.find(only) == std::string::npos) continue;
            const int n = level.condition == "all at random" ? 6 * perLevel : level.condition == "ideal" ? 4 * perLevel : perLevel;
            Tally t;
            for (int i = 0; i < n; ++i) {
                const std::uint64_t seed = 90000 + 1000 * li + static_cast<std::uint64_t>(i);
                testing::FieldRandom random(seed * 31 + 7);
                SkyFieldSpec spec = BaselineField(random, seed);
                level.change(spec, random);
                SyntheticSky sky(spec);
                if (!sky.Error().empty()) {
                    state.SkipWithError(("field not made: " + sky.Error()).c_str());
                    return;
                }
                const auto t0 = Clock::now();
                const bool accepted = sky.Ast().MatchChartToStarsEx();
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                msAll.push_back(ms);
                if (spec.Width == 1024 && spec.Height == 1024) {
                    ms1024.push_back(ms);
                    slowest1024.emplace_back(ms, "[" + level.condition + " " + level.level + "] " + spec.Describe());
                }
                const double error = accepted ? sky.WorstPlateError() : 0;
                const bool wrong = accepted && (level.mustRefuse || error > 1.0);
                ++t.fields;
                t.wrong += wrong;
                t.solved += accepted && !wrong;
                t.refused += !accepted;
                if (wrong || (!accepted && !level.mustRefuse))
                    std::fprintf(stderr, "  [%s %s] %s: %s, %zu stars extracted, %d references, error %.2f\", %.0f ms\n",
                                 level.condition.c_str(), level.level.c_str(), spec.Describe().c_str(),
                                 accepted ? "WRONG PLATE" : "refused", sky.Stars().Stars().size(),
                                 int{sky.Ast().Reductions().NumberStars()}, error, ms);
            }
            Tally& r = row(level.condition);
            for (Tally* x : {&r, &total}) {
                x->fields += t.fields, x->solved += t.solved, x->wrong += t.wrong, x->refused += t.refused;
            }
            if (level.condition != "all at random" && level.condition != "ideal" && !level.mustRefuse) {
                oneChanged.fields += t.fields, oneChanged.solved += t.solved, oneChanged.wrong += t.wrong,
                    oneChanged.refused += t.refused;
            }
            std::fprintf(stderr, "%-24s %-28s solved %3d  false %d  refused %3d  of %3d\n", level.condition.c_str(),
                         level.level.c_str(), t.solved, t.wrong, t.refused, t.fields);
        }
        // The table to quote: per condition, the fields changed in one
        // condition alone, and every field.
        std::fprintf(stderr, "\n%-24s %16s %6s %16s %7s\n", "condition", "solved", "false", "refused", "fields");
        auto line = [](const std::string& name, const Tally& t) {
            const double n = std::max(1, t.fields);
            std::fprintf(stderr, "%-24s %6d (%5.1f %%) %6d %6d (%5.1f %%) %7d\n", name.c_str(), t.solved, 100.0 * t.solved / n,
                         t.wrong, t.refused, 100.0 * t.refused / n, t.fields);
        };
        for (const auto& [name, t] : rows) line(name, t);
        line("one condition changed", oneChanged);
        line("all fields", total);
        std::fprintf(stderr, "match time: 1024x1024 median %.0f ms, 95th percentile %.0f ms (%zu fields); all fields median "
                     "%.0f ms, 95th percentile %.0f ms (%zu fields)\n", Percentile(ms1024, 0.5), Percentile(ms1024, 0.95),
                     ms1024.size(), Percentile(msAll, 0.5), Percentile(msAll, 0.95), msAll.size());
        std::sort(slowest1024.rbegin(), slowest1024.rend());
        std::fprintf(stderr, "slowest 1024x1024 matches:\n");
        for (std::size_t k = 0; k < std::min<std::size_t>(8, slowest1024.size()); ++k)
            std::fprintf(stderr, "  %.0f ms %s\n", slowest1024[k].first, slowest1024[k].second.c_str());
        state.counters["fields"] = total.fields;
        state.counters["false_plates"] = total.wrong;
        state.counters["one_changed_solved_pct"] = 100.0 * oneChanged.solved / std::max(1, oneChanged.fields);
        for (const auto& [name, t] : rows) {
            if (name == "all at random") state.counters["mix_solved_pct"] = 100.0 * t.solved / t.fields;
            if (name == "ideal") state.counters["ideal_solved_pct"] = 100.0 * t.solved / t.fields;
            if (name == "must refuse") state.counters["must_refuse_refused_pct"] = 100.0 * t.refused / t.fields;
        }
        state.counters["match_ms_1024_median"] = Percentile(ms1024, 0.5);
        state.counters["match_ms_1024_p95"] = Percentile(ms1024, 0.95);
    }
}
BENCHMARK(BM_Conditions)->Unit(benchmark::kSecond)->Iterations(1);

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
