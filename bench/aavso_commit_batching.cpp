// links: carryover_app sqlite3
// The AAVSO kind on a run of several seconds: 1,500 report sets
// (tools/gen-v10-tree: 40 observations with 5 comparison stars each), long
// enough for the sets' commits to count. The importer commits the sets it wrote
// about once a second; the baseline is a bare SQLite insert of the same rows
// in one transaction with prepared statements, in the same run.
// Counters: sets per second of both, import_to_bare_rate (import rate / bare
// rate), and the commits one import made (a few per run when the sets
// gather, one per set when they do not).
//
// The tree is made with /usr/bin/python3 from the source tree's tools folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/import/aavso_importer.h"
#include "app/import/run_bookkeeping.h"
#include "data/dm_aavso.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "import_bench_support.h"

namespace {

using namespace bench_support;

const std::vector<std::string> kTables = {"aavso_header", "aavso_headercomps", "aavso_obs", "aavso_obscomps"};
const char* const kEmptyTables =
    "DELETE FROM aavso_header; DELETE FROM aavso_headercomps; DELETE FROM aavso_obs; DELETE FROM aavso_obscomps;";
constexpr int kSets = 1500, kObs = 40, kComps = 5;
constexpr std::int64_t kRows = kSets * (1 + kComps + kObs + kObs * kComps);

// Counts the commits of the connection the kind opened (the hook is set
// again whenever the kind lets the message queue run).
class CommitCounter : public QuietReporter {
public:
    explicit CommitCounter(db::TConnection& cn) : cn_(cn) {}
    void ProcessMessages() override
    {
        if (cn_.Connected()) sqlite3_commit_hook(cn_.Handle(), count, &commits);
    }
    int commits = 0;

private:
    static int count(void* n)
    {
        ++*static_cast<int*>(n);
        return 0;
    }
    db::TConnection& cn_;
};

void BM_ImportManyAAVSOSets(benchmark::State& state)
{
    Scratch scratch;
    const std::string tree = scratch.Path("V12Exports");
    const std::string generate = "/usr/bin/python3 '" + std::string(VXL_SOURCE_DIR) + "/tools/gen-v10-tree' '" +
                                 tree + "' --pairs 0 --aavso-sets " + std::to_string(kSets) + " --aavso-obs " +
                                 std::to_string(kObs) + " --aavso-comps " + std::to_string(kComps) + " > /dev/null";
    if (std::system(generate.c_str()) != 0) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    const std::string dbDir = scratch.Path("Databases/");
    fs::create_directories(dbDir);
    CreateDatabaseFromSchema(std::string(VXL_SOURCE_DIR) + "/schema/aavso.sql", dbDir + "aavso.sdb");
    CreateDatabaseFromSchema(std::string(VXL_SOURCE_DIR) + "/schema/aavso.sql", dbDir + "bare.sdb");

    TdmAAVSO dm(dbDir);
    CommitCounter reporter(dm.fdcnxAAVSO);
    TRunBookkeeping book(reporter);
    book.LogsDir = scratch.Path("Logs/");
    TAAVSOImporter importer(book, dm);
    TRunOptions options;
    options.EmptyTables = false;
    options.SkipProcessed = true;
    options.MarkProcessed = false;
    options.Debug = false;

    const auto importOnce = [&] {
        book.BeginRun(options);
        importer.ResetCounts();
        reporter.commits = 0;
        if (!importer.DoAAVSO(dbDir, tree + "/AAVSO")) throw std::runtime_error("the import did not run to its end");
    };

    importOnce();
    const std::vector<TableRows> rows = ReadRows(dbDir + "aavso.sdb", kTables);
    std::int64_t rowCount = 0;
    for (const auto& t : rows) rowCount += std::int64_t(t.rows.size());
    if (rowCount != kRows || importer.Counts().SetsWritten != kSets) {
        state.SkipWithError("the synthetic tree did not import completely");
        return;
    }

    const auto emptyTables = [&] {
        db::TConnection cn;
        cn.SetDatabase(dbDir + "aavso.sdb");
        cn.Open();
        cn.ExecBatch(kEmptyTables);
    };
    const double importSeconds =
        TimeImportBesideBare(state, dbDir + "bare.sdb", rows, rowCount, kEmptyTables, emptyTables, importOnce,
                             [&] { return std::int64_t(importer.Counts().RowsWritten); });
    const double sets = double(kSets) * double(state.iterations());
    state.counters["sets_per_s"] = sets / importSeconds;
    state.counters["bare_sets_per_s"] = state.counters["bare_rows_per_s"].value / double(rowCount) * double(kSets);
    state.counters["commits"] = reporter.commits;
}

}  // namespace

BENCHMARK(BM_ImportManyAAVSOSets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
