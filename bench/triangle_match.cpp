// links: catalogs foundation
// The triangle matcher over 500 seeded field pairs (scale 0.8-1.25, any
// rotation, shifts up to 30 % of the field, 0.1-0.3 px noise, 10-30 % of the
// stars dropped, 10-20 % spurious, magnitude noise 0.05-0.3) and their
// mirror images: the time per field beside a plain copy and sort of the two
// lists (the baseline), and as counters the share of fields matched (at
// least 6 chart objects on image stars), of those whose best pair's own
// transform lies within 0.5 px and 2 px of the truth over the field, of those
// whose references fix the field within 0.5 px, and the mirrored fields
// accepted (must be 0), and the worst errors of the matched fields. A table
// of the rates by magnitude noise, dropped share, shift, scale, spurious
// share, position noise and star count goes to stderr.
//
// With VXL_TRIANGLE_LISTS=<file> the pairs are also written there, one JSON
// line each, for tools/triangle_astroalign.py.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalogs/astrometry/triangle_match.h"
#include "tests/catalogs/triangle_fields.h"

namespace {

using namespace vxl;
using namespace vxl::testfields;

constexpr int kPairs = 500;

const std::vector<TFieldPair>& Pairs(bool mirrored)
{
    static const auto make = [](bool m) {
        std::vector<TFieldPair> v;
        for (int seed = 1; seed <= kPairs; ++seed) v.push_back(MakeFieldPair(seed, m));
        return v;
    };
    static const std::vector<TFieldPair> plain = make(false);
    static const std::vector<TFieldPair> mirror = make(true);
    return mirrored ? mirror : plain;
}

void DumpPairs()
{
    const char* fn = std::getenv("VXL_TRIANGLE_LISTS");
    if (!fn) return;
    std::FILE* f = std::fopen(fn, "w");
    if (!f) return;
    for (bool mirrored : {false, true}) {
        int seed = 0;
        for (const TFieldPair& p : Pairs(mirrored)) {
            const TFieldTruth& t = p.Truth;
            std::fprintf(f, "{\"seed\":%d,\"mirrored\":%s,\"truth\":[%.17g,%.17g,%.17g,%.17g],\"side\":%g,\"chart\":[",
                         ++seed, mirrored ? "true" : "false", t.Scale, t.RotDeg, t.ShiftX, t.ShiftY, kFieldSide);
            for (std::size_t i = 0; i < p.Chart.size(); ++i)
                std::fprintf(f, "%s[%d,%d,%.6f]", i ? "," : "", p.Chart[i].X, p.Chart[i].Y, p.Chart[i].Mag);
            std::fprintf(f, "],\"stars\":[");
            for (std::size_t i = 0; i < p.Stars.size(); ++i)
                std::fprintf(f, "%s[%.6f,%.6f,%.6f]", i ? "," : "", p.Stars[i].X, p.Stars[i].Y, p.Stars[i].Mag);
            std::fprintf(f, "]}\n");
        }
    }
    std::fclose(f);
}

struct Rates {
    int fields = 0, matched = 0, within05 = 0, within2 = 0, refsFit = 0;
    double worst = 0, worstRefs = 0;  // over the matched fields, px
    void Add(const TFieldPair& p, const TBestTriMatch& b)
    {
        ++fields;
        if (b.MaxMatched < kTriMinReferences) return;
        ++matched;
        const double e = FieldError(p, b.Transform);
        const double f = ReferenceFitError(p, b.Refs);
        within05 += e <= 0.5;
        within2 += e <= 2.0;
        refsFit += f <= 0.5;
        if (!(e <= worst)) worst = e;
        if (!(f <= worstRefs)) worstRefs = f;
    }
};

void PrintTable(const std::vector<TFieldPair>& pairs, const std::vector<TBestTriMatch>& best)
{
    struct Bin {
        const char* what;
        bool (*in)(const TFieldPair&);
    } bins[] = {
        {"magnitude noise < 0.15", [](const TFieldPair& p) { return p.MagNoise < 0.15; }},
        {"magnitude noise >= 0.15", [](const TFieldPair& p) { return p.MagNoise >= 0.15; }},
        {"dropped < 20 %", [](const TFieldPair& p) { return p.Dropped < 0.2; }},
        {"dropped >= 20 %", [](const TFieldPair& p) { return p.Dropped >= 0.2; }},
        {"shift < 15 % both axes",
         [](const TFieldPair& p) { return std::max(std::abs(p.Truth.ShiftX), std::abs(p.Truth.ShiftY)) < 0.15 * kFieldSide; }},
        {"shift >= 15 % an axis",
         [](const TFieldPair& p) { return std::max(std::abs(p.Truth.ShiftX), std::abs(p.Truth.ShiftY)) >= 0.15 * kFieldSide; }},
        {"scale < 1", [](const TFieldPair& p) { return p.Truth.Scale < 1; }},
        {"scale >= 1", [](const TFieldPair& p) { return p.Truth.Scale >= 1; }},
        {"spurious < 15 %", [](const TFieldPair& p) { return p.Spurious < 0.15; }},
        {"spurious >= 15 %", [](const TFieldPair& p) { return p.Spurious >= 0.15; }},
        {"position noise < 0.2 px", [](const TFieldPair& p) { return p.Noise < 0.2; }},
        {"position noise >= 0.2 px", [](const TFieldPair& p) { return p.Noise >= 0.2; }},
        {"under 120 chart stars", [](const TFieldPair& p) { return p.Chart.size() < 120; }},
        {"120 chart stars or more", [](const TFieldPair& p) { return p.Chart.size() >= 120; }},
        {"all", [](const TFieldPair&) { return true; }},
    };
    std::fprintf(stderr, "%-26s %6s %8s %8s %8s %8s %8s\n", "fields", "count", "matched", "<=0.5px", "<=2px", "refs0.5",
                 "worst");
    for (const Bin& bin : bins) {
        Rates r;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (bin.in(pairs[i])) r.Add(pairs[i], best[i]);
        auto pc = [&](int n) { return r.fields ? 100.0 * n / r.fields : 0.0; };
        std::fprintf(stderr, "%-26s %6d %7.1f%% %7.1f%% %7.1f%% %7.1f%% %6.2fpx\n", bin.what, r.fields, pc(r.matched),
                     pc(r.within05), pc(r.within2), pc(r.refsFit), r.worst);
    }
}

void BM_TriangleMatchSweep(benchmark::State& state)
{
    const auto& pairs = Pairs(false);
    const auto& mirrors = Pairs(true);
    std::vector<TBestTriMatch> best(pairs.size());
    int mirroredAccepted = 0;
    for (auto _ : state) {
        mirroredAccepted = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            best[i] = MatchListsByTriangles(pairs[i].Chart, 1024, pairs[i].Stars, false);
        for (const TFieldPair& m : mirrors)
            mirroredAccepted += MatchListsByTriangles(m.Chart, 1024, m.Stars, false).MaxMatched >= kTriMinReferences;
    }
    Rates r;
    for (std::size_t i = 0; i < pairs.size(); ++i) r.Add(pairs[i], best[i]);
    state.counters["fields"] = r.fields;
    state.counters["matched_pc"] = 100.0 * r.matched / r.fields;
    state.counters["within_0.5px_pc"] = 100.0 * r.within05 / r.fields;
    state.counters["within_2px_pc"] = 100.0 * r.within2 / r.fields;
    state.counters["refs_fit_0.5px_pc"] = 100.0 * r.refsFit / r.fields;
    state.counters["worst_px"] = r.worst;
    state.counters["worst_refs_fit_px"] = r.worstRefs;
    state.counters["mirrored_accepted"] = mirroredAccepted;
    state.counters["fields_per_s"] = benchmark::Counter(2.0 * pairs.size(), benchmark::Counter::kIsIterationInvariantRate);
    PrintTable(pairs, best);
}
BENCHMARK(BM_TriangleMatchSweep)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: copying and sorting the same lists by magnitude, the least any
// matcher does with them.
void BM_CopyAndSortLists(benchmark::State& state)
{
    const auto& pairs = Pairs(false);
    for (auto _ : state) {
        for (int rep = 0; rep < 2; ++rep)
            for (const TFieldPair& p : pairs) {
                auto c = p.Chart;
                auto s = p.Stars;
                std::stable_sort(c.begin(), c.end(), [](const TChartObj& a, const TChartObj& b) { return a.Mag < b.Mag; });
                std::stable_sort(s.begin(), s.end(), [](const TStarData& a, const TStarData& b) { return a.Mag < b.Mag; });
                benchmark::DoNotOptimize(c.data());
                benchmark::DoNotOptimize(s.data());
            }
    }
    state.counters["fields_per_s"] = benchmark::Counter(2.0 * pairs.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyAndSortLists)->Unit(benchmark::kMillisecond);

const bool dumped = (DumpPairs(), true);

}  // namespace
