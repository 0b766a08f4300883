// links: carryover_app sqlite3
// Importing synthetic trees of AAVSO report sets (tools/gen-v10-tree) with the
// AAVSO importer, beside a bare SQLite insert of the same rows in one
// transaction with prepared statements, in the same run. The importer reads
// the four INI files of each set, checks every value, and writes each set
// under its own savepoint, committing the sets it wrote about once a second;
// the baseline only binds and inserts the rows the importer wrote, read back
// from its database.
// - BM_ImportAAVSOSets: 200 sets of 100 observations with 5 comparison stars
//   (200 "aavso_header", 1000 "aavso_headercomps", 20000 "aavso_obs" and
//   100000 "aavso_obscomps" rows).
// - BM_ImportManyAAVSOSets: 1,500 sets of 40 observations with 5 comparison
//   stars, a run of several seconds, long enough for the sets' commits to
//   count.
// Counters: rows and sets per second of both, import_to_bare_rate (import
// rate / bare rate; 0.5 means half the bare insert's rate), and the commits
// one import made (a few per run when the sets gather, one per set when they
// do not).
//
// The trees are made with /usr/bin/python3 from the source tree's tools folder.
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
constexpr int kComps = 5;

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

void ImportAAVSOSets(benchmark::State& state, int sets, int obs)
{
    const std::int64_t expectedRows = std::int64_t(sets) * (1 + kComps + obs + obs * kComps);
    Scratch scratch;
    const std::string tree = scratch.Path("V12Exports");
    const std::string generate = "/usr/bin/python3 '" + std::string(VXL_SOURCE_DIR) + "/tools/gen-v10-tree' '" +
                                 tree + "' --pairs 0 --aavso-sets " + std::to_string(sets) + " --aavso-obs " +
                                 std::to_string(obs) + " --aavso-comps " + std::to_string(kComps) + " > /dev/null";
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
    if (rowCount != expectedRows || importer.Counts().RowsWritten != rowCount ||
        importer.Counts().SetsWritten != sets) {
        state.SkipWithError("the synthetic tree did not import completely");
        return;
    }

    // Each round starts from empty tables, as the baseline does.
    const auto emptyTables = [&] {
        db::TConnection cn;
        cn.SetDatabase(dbDir + "aavso.sdb");
        cn.Open();
        cn.ExecBatch(kEmptyTables);
    };
    const double importSeconds =
        TimeImportBesideBare(state, dbDir + "bare.sdb", rows, rowCount, kEmptyTables, emptyTables, importOnce,
                             [&] { return std::int64_t(importer.Counts().RowsWritten); });
    state.counters["sets_per_s"] = double(sets) * double(state.iterations()) / importSeconds;
    state.counters["bare_sets_per_s"] = state.counters["bare_rows_per_s"].value / double(rowCount) * double(sets);
    state.counters["commits"] = reporter.commits;
}

void BM_ImportAAVSOSets(benchmark::State& state) { ImportAAVSOSets(state, 200, 100); }
void BM_ImportManyAAVSOSets(benchmark::State& state) { ImportAAVSOSets(state, 1500, 40); }

}  // namespace

BENCHMARK(BM_ImportAAVSOSets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportManyAAVSOSets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
