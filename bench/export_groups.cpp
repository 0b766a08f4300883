// links: carryover_app sqlite3
// Export-group runs (TExportSetsImporter::ProcessExportSets) of one group of
// 10 synthetic pairs (tools/gen-v10-tree, see import_bench_support.h: 200
// sessions, 61200 rows) against a large stored history, beside a bare
// SQLite insert of the same rows into a copy of the same history, in one
// transaction with prepared statements, in the same run.
//
// BM_ExportGroupNewDb/N: "New DB" into the group's own database, which
// already holds N sessions of the group's earlier pairs (built once with
// bare inserts and kept in the cache folder, see CacheDir). Each round
// starts from an unmarked copy of the tree and a copy of the history; the
// first run marks the pairs processed, then a second run with "Skip" finds
// every pair marked, reads the group's rows, judges every pair held and
// imports nothing. Counters: newdb_s and skip_s per run, rows_per_s and
// bare_rows_per_s of the first run and of the baseline, and
// import_to_bare_rate (import rate / bare rate).
//
// BM_ExportGroupPrimary/N: "Primary" into a photometry.sdb holding N
// sessions (200000 is the history of the photometry import benchmark), then
// the copy of the whole photometry.sdb into the group's database, which
// stands already as a copy of the same history (so the comparison of its
// rows with photometry.sdb's finds nothing missing and the copy goes on).
// Counters: import_s (the pairs into photometry.sdb), copy_s (comparison
// and online backup), total_s, copy_file_s (a plain copy of the finished
// photometry.sdb with fsync, the copy's baseline), backup_only_s (the same
// online backup into a copy of the history without the comparison of rows:
// copy_s - backup_only_s is about what the comparison costs), and the rates
// as above for the import part.
//
// The two history sizes of each show how the run grows with the history:
// per_stored_session_us is the run's time per stored session.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "platform/db/backup.h"
#include "import_bench_support.h"

namespace {

using namespace bench_support;

const std::vector<std::string> kTables = {"phsess", "phsesscomps", "phobs", "phobscomps"};
constexpr int kPairs = 10;
const std::string kGroup = "Campaign 2026";

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Notes when the run starts copying photometry.sdb into the group's file.
class CopyReporter : public QuietReporter {
public:
    Clock::time_point copyStarted{};
    void SetProgressTitle(const std::string& title) override
    {
        if (title == "Copying from temp DB to final DB") copyStarted = Clock::now();
    }
};

// The importer rig with the export-group importer over it, a working copy of
// the tree and a group of its 10 pairs.
struct GroupRig {
    CopyReporter reporter;
    Rig rig{reporter, false};
    TExportSetsImporter exporter{*rig.book, *rig.importer, *rig.dm, rig.userExports};
    std::string tree;
    std::string treeCopy = rig.scratch.Path("Tree/");
    std::string destFile;
    TExportGroups groups;

    explicit GroupRig(const std::string& cachedTree) : tree(cachedTree + "/Photometry/")
    {
        exporter.ExportsDir = rig.scratch.Path("Exports/");
        destFile = exporter.ExportsDir + "V12DB/" + ExportDatabaseFileName(kGroup);
        fs::create_directories(exporter.ExportsDir + "V12DB/");
        auto g = std::make_unique<TCommonGroup>();
        g->APath = treeCopy;
        g->AName = kGroup;
        for (const auto& e : fs::directory_iterator(tree)) {
            const std::string name = e.path().filename().string();
            if (name.find("_SESS") != std::string::npos) g->FileList.push_back(name);
        }
        std::sort(g->FileList.begin(), g->FileList.end());
        groups.Add(std::move(g));
    }

    // The tree's pairs as exported: none marked.
    void FreshTree()
    {
        fs::remove_all(treeCopy);
        fs::copy(tree, treeCopy, fs::copy_options::recursive);
    }

    const TExportGroupReport& Run(TExportTarget target, bool skip)
    {
        TRunOptions o = rig.options;
        o.SkipProcessed = skip;
        o.MarkProcessed = true;
        rig.book->BeginRun(o);
        if (!exporter.ProcessExportSets(rig.dbDir, groups, target) || exporter.Reports().size() != 1)
            throw std::runtime_error("the run did not go through the group: " + exporter.StopReason());
        return exporter.Reports().front();
    }
};

std::int64_t StoredSessions(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file);
    sqlite3_stmt* st = Prepare(db, "SELECT count(*) FROM phsess");
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

void SetRates(benchmark::State& state, double importSeconds, double bareSeconds)
{
    const double total = double(kPairs * kRowsPerPair) * double(state.iterations());
    state.counters["rows_per_s"] = total / importSeconds;
    state.counters["bare_rows_per_s"] = total / bareSeconds;
    state.counters["import_to_bare_rate"] = bareSeconds / importSeconds;
    state.counters["bare_s"] = bareSeconds / double(state.iterations());
}

void BM_ExportGroupNewDb(benchmark::State& state)
{
    const std::int64_t stored = state.range(0);
    const std::string history =
        HistoryDatabase("group-history-" + std::to_string(stored) + ".sdb", stored, kGroup);
    const std::string tree = CachedTree(kPairs);
    if (tree.empty()) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    GroupRig g(tree);
    const std::string bare = g.rig.dbDir + "bare.sdb";

    // One run outside the timing gives the rows of the baseline.
    g.FreshTree();
    CopyDurably(history, g.destFile);
    const TExportGroupReport& first = g.Run(TExportTarget::NewDatabase, true);
    if (first.Counts.RowsWritten != kPairs * kRowsPerPair || first.Counts.SessionsReplaced != 0) {
        state.SkipWithError("the group did not import completely");
        return;
    }
    const std::vector<TableRows> rows = ReadRows(g.destFile, kTables, " WHERE ID > " + std::to_string(stored));

    double newdbSeconds = 0, skipSeconds = 0, bareSeconds = 0;
    bool sound = true;
    for (auto _ : state) {
        state.PauseTiming();
        g.FreshTree();
        CopyDurably(history, g.destFile);
        CopyDurably(history, bare);
        bareSeconds += BareInsert(bare, rows, "");
        state.ResumeTiming();
        auto t0 = Clock::now();
        const TPhotometryImportCounts imported = g.Run(TExportTarget::NewDatabase, true).Counts;
        newdbSeconds += Since(t0);
        t0 = Clock::now();
        const TPhotometryImportCounts skipped = g.Run(TExportTarget::NewDatabase, true).Counts;
        skipSeconds += Since(t0);
        sound = sound && imported.RowsWritten == kPairs * kRowsPerPair && imported.PairsMarked == kPairs &&
                skipped.PairsSkippedProcessed == kPairs && skipped.SessionsWritten == 0;
    }
    if (!sound || StoredSessions(g.destFile) != stored + kPairs * kSessionsPerPair)
        state.SkipWithError("the runs did not import, mark and skip as intended");
    const double n = double(state.iterations());
    SetRates(state, newdbSeconds, bareSeconds);
    state.counters["newdb_s"] = newdbSeconds / n;
    state.counters["skip_s"] = skipSeconds / n;
    state.counters["newdb_to_bare_s"] = newdbSeconds / bareSeconds;
    state.counters["skip_to_bare_s"] = skipSeconds / bareSeconds;
    state.counters["per_stored_session_us"] = (newdbSeconds + skipSeconds) / n / double(stored) * 1e6;
    state.counters["stored_sessions"] = double(stored);
}

void BM_ExportGroupPrimary(benchmark::State& state)
{
    const std::int64_t stored = state.range(0);
    const std::string history = HistoryDatabase(
        stored == 200000 ? std::string(kLargeHistory) : "photometry-history-" + std::to_string(stored) + ".sdb",
        stored, "");
    const std::string tree = CachedTree(kPairs);
    if (tree.empty()) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    GroupRig g(tree);
    const std::string main = g.rig.dbDir + "photometry.sdb";
    const std::string bare = g.rig.dbDir + "bare.sdb";
    const std::string plainCopy = g.rig.scratch.Path("plain-copy.sdb");
    const std::string backupOnly = g.rig.scratch.Path("backup-only.sdb");

    // One run outside the timing gives the rows of the baseline.
    g.FreshTree();
    CopyDurably(history, main);
    CopyDurably(history, g.destFile);
    const TExportGroupReport& first = g.Run(TExportTarget::Primary, true);
    if (first.Counts.RowsWritten != kPairs * kRowsPerPair || !first.Copied) {
        state.SkipWithError("the group did not import and copy completely");
        return;
    }
    const std::vector<TableRows> rows = ReadRows(main, kTables, " WHERE ID > " + std::to_string(stored));

    double importSeconds = 0, copySeconds = 0, bareSeconds = 0, copyFileSeconds = 0, backupSeconds = 0;
    bool sound = true;
    for (auto _ : state) {
        state.PauseTiming();
        g.FreshTree();
        CopyDurably(history, main);
        CopyDurably(history, g.destFile);
        CopyDurably(history, bare);
        bareSeconds += BareInsert(bare, rows, "");
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const TExportGroupReport& r = g.Run(TExportTarget::Primary, true);
        const auto t1 = Clock::now();
        sound = sound && r.Copied && r.Counts.RowsWritten == kPairs * kRowsPerPair && r.Counts.PairsMarked == kPairs;
        importSeconds += std::chrono::duration<double>(g.reporter.copyStarted - t0).count();
        copySeconds += std::chrono::duration<double>(t1 - g.reporter.copyStarted).count();
        state.PauseTiming();
        const auto c0 = Clock::now();
        CopyDurably(main, plainCopy);
        copyFileSeconds += Since(c0);
        CopyDurably(history, backupOnly);
        const auto b0 = Clock::now();
        db::TDatabaseBackup backup;
        backup.SetSourceFile(main);
        backup.SetDestFile(backupOnly);
        backup.Backup();
        backupSeconds += Since(b0);
        state.ResumeTiming();
    }
    if (!sound || StoredSessions(g.destFile) != stored + kPairs * kSessionsPerPair)
        state.SkipWithError("the run did not import, copy and mark as intended");
    const double n = double(state.iterations());
    SetRates(state, importSeconds, bareSeconds);
    state.counters["import_s"] = importSeconds / n;
    state.counters["copy_s"] = copySeconds / n;
    state.counters["total_s"] = (importSeconds + copySeconds) / n;
    state.counters["copy_file_s"] = copyFileSeconds / n;
    state.counters["copy_to_copy_file"] = copySeconds / copyFileSeconds;
    state.counters["backup_only_s"] = backupSeconds / n;
    state.counters["per_stored_session_us"] = (importSeconds + copySeconds) / n / double(stored) * 1e6;
    state.counters["stored_sessions"] = double(stored);
    state.counters["db_mb"] = double(fs::file_size(main)) / 1e6;
}

}  // namespace

BENCHMARK(BM_ExportGroupNewDb)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportGroupPrimary)->Arg(10000)->Arg(200000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
