// links: carryover_app sqlite3
// Importing synthetic version 10 trees (tools/gen-v10-tree: pairs of 20
// sessions, 50 observations each, 5 comparison stars: per pair 20 "phsess",
// 100 "phsesscomps", 1000 "phobs" and 5000 "phobscomps" rows) with the
// photometry importer, beside a bare SQLite insert of the same rows in one
// transaction with prepared statements, in the same run.
//
// BM_ImportIntoHistory: 100 pairs into a database that already holds an
// observer's years of work: 200000 sessions with 5 comparison stars each and
// 4500000 observations (built once with bare inserts and kept in the cache
// folder, see CacheDir). Each round starts from a copy of it, for the import
// and the baseline alike; the baseline inserts the rows of the first 10
// pairs 10 times over (identifiers moved on each time). The run reads the
// stored sessions and the highest identifiers once, at its start.
//   - /0: the asteroid lookup finds no elements, so no ephemeris is computed;
//   - /1: every session finds its elements and the ephemeris component
//     computes its values (three positions each).
// BM_ImportSeries/N: N pairs (100, 1000, 10000) into empty tables, as a new
// user's first run, every session with its elements and ephemeris values:
// the tree is made once and kept in the cache folder. The
// baseline inserts the rows of the first 10 pairs N/10 times (identifiers
// moved on each time), so it writes as many rows of the same shape.
// Counters per tenth of the pairs (tenth_1_s .. tenth_10_s) show whether the
// import slows down as the tables grow; peak_rss_mb is the process's peak.
// Run one size per process for its memory, e.g. under /usr/bin/time -v:
//   photometry_import --benchmark_filter='BM_ImportSeries/10000$'
//
// The importer reads and splits the files, checks every value, binds each
// row to a prepared statement (a savepoint per pair and per session) and
// commits the pairs together about once a second; the baseline only binds
// and inserts the rows the importer wrote, read back from its database.
// Counters: rows per second of both, and import_to_bare_rate (import rate /
// bare rate; 0.5 means half the bare insert's rate); import_to_bare_cpu is
// the same ratio in processor time, which a machine busy with other work
// disturbs less than the real time.
//
// The trees are made with /usr/bin/python3 from the source tree's tools folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/import_engine.h"
#include "app/import/photometry_importer.h"
#include "import_bench_support.h"

namespace {

using namespace bench_support;

const std::vector<std::string> kTables = {"phsess", "phsesscomps", "phobs", "phobscomps"};
constexpr std::int64_t kHistorySessions = 200000;
constexpr std::int64_t kHistoryObservations = 4500000;

// Notes when each tenth of the pairs was reached, in real and in processor
// time (the latter holds on a machine that is busy with other work).
class TenthsReporter : public QuietReporter {
public:
    std::array<Clock::time_point, 11> at{};
    std::array<double, 11> cpu{};
    int reached = 0;
    void Start()
    {
        reached = 0;
        at[0] = Clock::now();
        cpu[0] = CpuSeconds();
    }
    void SetProgress(TImportMeter, int percent) override
    {
        while (reached < 9 && percent >= (reached + 1) * 10) note();
    }
    void Stop()
    {
        while (reached < 10) note();
    }

private:
    void note()
    {
        ++reached;
        at[std::size_t(reached)] = Clock::now();
        cpu[std::size_t(reached)] = CpuSeconds();
    }
};

// The rows of the first 10 pairs Times times over, their sessions' and
// observations' identifiers moved on each time, in one transaction.
double BareInsertRepeated(const std::string& dbFile, const std::vector<TableRows>& tables, std::int64_t times)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + dbFile);
    Exec(db, "PRAGMA locking_mode = NORMAL; PRAGMA synchronous = NORMAL;");
    const auto t0 = Clock::now();
    Exec(db, "BEGIN IMMEDIATE");
    std::vector<sqlite3_stmt*> st;
    for (const TableRows& t : tables) st.push_back(Prepare(db, t.insert.c_str()));
    for (std::int64_t k = 0; k < times; ++k) {
        for (std::size_t ti = 0; ti < tables.size(); ++ti) {
            // phobs and phobscomps: the observation's identifier follows the session's.
            const bool obsIDs = ti >= 2;
            for (const auto& row : tables[ti].rows) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const int c = int(i) + 1;
                    if (auto p = std::get_if<std::int64_t>(&row[i])) {
                        std::int64_t v = *p;
                        if (i == 0) v += k * 10 * kSessionsPerPair;
                        if (i == 1 && obsIDs) v += k * 10 * kSessionsPerPair * kObsPerSession;
                        sqlite3_bind_int64(st[ti], c, v);
                    } else if (auto d = std::get_if<double>(&row[i])) {
                        sqlite3_bind_double(st[ti], c, *d);
                    } else if (auto s = std::get_if<std::string>(&row[i])) {
                        sqlite3_bind_text(st[ti], c, s->data(), int(s->size()), SQLITE_STATIC);
                    } else {
                        sqlite3_bind_null(st[ti], c);
                    }
                }
                Step(db, st[ti]);
            }
        }
    }
    for (sqlite3_stmt* s : st) sqlite3_finalize(s);
    Exec(db, "COMMIT");
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    sqlite3_close(db);
    return seconds;
}

void BM_ImportSeries(benchmark::State& state)
{
    const int pairs = int(state.range(0));
    const std::string tree = CachedTree(pairs);
    if (tree.empty()) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    TenthsReporter reporter;
    // Every session finds its elements: the run writes no failure line per
    // session, whose list would grow with the run whatever the importer keeps.
    Rig rig(reporter, true);
    double importSeconds = 0;
    for (auto _ : state) {
        reporter.Start();
        rig.ImportOnce(tree);
        reporter.Stop();
        importSeconds = std::chrono::duration<double>(reporter.at[10] - reporter.at[0]).count();
    }
    const std::int64_t rowCount = std::int64_t(pairs) * kRowsPerPair;
    if (rig.importer->Counts().RowsWritten != rowCount) {
        state.SkipWithError("the synthetic tree did not import completely");
        return;
    }
    const double peak = PeakRssMB();
    const std::vector<TableRows> first =
        ReadRows(rig.dbDir + "photometry.sdb", kTables, " WHERE ID <= " + std::to_string(10 * kSessionsPerPair));
    const double bareCpu0 = CpuSeconds();
    const double bareSeconds = BareInsertRepeated(rig.dbDir + "bare.sdb", first, pairs / 10);
    const double bareCpu = CpuSeconds() - bareCpu0;
    state.counters["rows_per_s"] = double(rowCount) / importSeconds;
    state.counters["bare_cpu_s"] = bareCpu;
    state.counters["import_to_bare_cpu"] = bareCpu / (reporter.cpu[10] - reporter.cpu[0]);
    state.counters["bare_rows_per_s"] = double(rowCount) / bareSeconds;
    state.counters["import_to_bare_rate"] = bareSeconds / importSeconds;
    state.counters["import_s"] = importSeconds;
    state.counters["peak_rss_mb"] = peak;
    state.counters["failure_lines"] = double(rig.book->FailedSL.Count());
    state.counters["import_cpu_s"] = reporter.cpu[10] - reporter.cpu[0];
    for (std::size_t t = 1; t <= 10; ++t) {
        state.counters["tenth_" + std::to_string(t) + "_s"] =
            std::chrono::duration<double>(reporter.at[t] - reporter.at[t - 1]).count();
        state.counters["tenth_" + std::to_string(t) + "_cpu_s"] = reporter.cpu[t] - reporter.cpu[t - 1];
    }
}

void BM_ImportIntoHistory(benchmark::State& state)
{
    const bool withElements = state.range(0) != 0;
    constexpr int kPairs = 100;
    const std::string history = HistoryDatabase(kLargeHistory, kHistorySessions, "");
    const std::string tree = CachedTree(kPairs);
    if (tree.empty()) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    QuietReporter reporter;
    Rig rig(reporter, withElements);
    const std::string target = rig.dbDir + "photometry.sdb";
    const std::string bare = rig.dbDir + "bare.sdb";

    // One run outside the timing gives the rows of the baseline: those of
    // the first 10 pairs, inserted 10 times over.
    CopyDurably(history, target);
    rig.ImportOnce(tree);
    const std::vector<TableRows> first =
        ReadRows(target, kTables,
                 " WHERE ID > " + std::to_string(kHistorySessions) + " AND ID <= " +
                     std::to_string(kHistorySessions + 10 * kSessionsPerPair));
    const TPhotometryImportCounts& counts = rig.importer->Counts();
    const std::int64_t rowCount = kPairs * kRowsPerPair;
    if (counts.RowsWritten != rowCount || counts.SessionsWritten != kPairs * kSessionsPerPair ||
        counts.SessionsReplaced != 0 || first[0].rows.size() != std::size_t(10 * kSessionsPerPair)) {
        state.SkipWithError("the synthetic tree did not import completely");
        return;
    }
    if (withElements != (first[0].rows.front()[29] != Value(std::string()))) {
        state.SkipWithError("the sessions' elements were not found as intended");
        return;
    }

    // Each round starts from the stored history, for both.
    double importSeconds = 0, bareSeconds = 0, importCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyDurably(history, target);
        CopyDurably(history, bare);
        const double bareCpu0 = CpuSeconds();
        bareSeconds += BareInsertRepeated(bare, first, kPairs / 10);
        bareCpu += CpuSeconds() - bareCpu0;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const double cpu0 = CpuSeconds();
        rig.ImportOnce(tree);
        importCpu += CpuSeconds() - cpu0;
        importSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    if (rig.importer->Counts().RowsWritten != rowCount) state.SkipWithError("rows missing");
    const double total = double(rowCount) * double(state.iterations());
    state.counters["rows_per_s"] = total / importSeconds;
    state.counters["bare_rows_per_s"] = total / bareSeconds;
    state.counters["import_to_bare_rate"] = bareSeconds / importSeconds;
    state.counters["import_to_bare_cpu"] = bareCpu / importCpu;
    state.counters["sessions_per_s"] = double(kPairs * kSessionsPerPair) * double(state.iterations()) / importSeconds;
    state.counters["stored_sessions"] = double(kHistorySessions);
    state.counters["stored_observations"] = double(kHistoryObservations);
}

}  // namespace

BENCHMARK(BM_ImportIntoHistory)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSeries)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
