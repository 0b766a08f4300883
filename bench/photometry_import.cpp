// links: carryover_app sqlite3
// Importing a synthetic version 10 tree (tools/gen-v10-tree: 10 pairs of 20
// sessions, 50 observations each, 5 comparison stars: 200 "phsess", 1000
// "phsesscomps", 10000 "phobs" and 50000 "phobscomps" rows) with the
// photometry importer, beside a bare SQLite insert of the same rows in one
// transaction with prepared statements, in the same run:
//   - ImportWithoutElements: the asteroid lookup finds no elements, so no
//     ephemeris is computed;
//   - ImportWithElements: every session finds its elements and the
//     ephemeris component computes its values (three positions each).
// The importer reads and splits the files, checks every value, binds each
// row to a prepared statement (a savepoint per pair and per session) and
// commits the pairs together about once a second; the baseline only binds
// and inserts the rows the importer wrote, read back from its database.
// Counters: rows per second of both, and import_to_bare_rate (import rate /
// bare rate; 0.5 means half the bare insert's rate).
//
// The tree is made with /usr/bin/python3 from the source tree's tools folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/import/import_engine.h"
#include "app/import/photometry_importer.h"
#include "app/import/run_bookkeeping.h"
#include "astro/ephemeris/ephemeris.h"
#include "data/dm_vxl_sqlite.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/ui/component.h"
#include "import_bench_support.h"

namespace {

using namespace bench_support;

const std::vector<std::string> kTables = {"phsess", "phsesscomps", "phobs", "phobscomps"};
const char* const kEmptyTables = "DELETE FROM phsess; DELETE FROM phsesscomps; DELETE FROM phobs; DELETE FROM phobscomps;";

void ImportBenchmark(benchmark::State& state, bool withElements)
{
    Scratch scratch;
    const std::string tree = scratch.Path("V12Exports");
    const std::string generate = "/usr/bin/python3 '" + std::string(VXL_SOURCE_DIR) + "/tools/gen-v10-tree' '" +
                                 tree + "' --pairs 10 --sessions 20 --obs 50 --comps 5 > /dev/null";
    if (std::system(generate.c_str()) != 0) {
        state.SkipWithError("tools/gen-v10-tree failed (needs /usr/bin/python3)");
        return;
    }
    const std::string dbDir = scratch.Path("Databases/");
    fs::create_directories(dbDir);
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", dbDir);
    CreateDatabaseFromSchema(std::string(VXL_SOURCE_DIR) + "/schema/photometry.sql", dbDir + "bare.sdb");
    if (withElements) {
        db::TConnection ast;
        ast.SetDatabase(dbDir + "asteroids.sdb");
        ast.Open();
        ast.ExecSQL("INSERT INTO mpcorb (Number, Name, Desig, H, G, MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, "
                    "SMAxis, OscDate, PerTime) VALUES (433, 'Eros', '1898 DQ', 10.38, 0.46, 100.0, 178.93, 304.28, "
                    "10.828, 0.2228, 1.458, 2460380.5, 2460201.87912517)");
    }

    QuietReporter reporter;
    TdmVXLSQLite dm(dbDir);
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    eph->SetPJ2000FileName(std::string(VXL_FIXTURES_DIR) + "/import/PJ2000.DAT");
    db::TConnection userExports;
    TRunBookkeeping book(reporter);
    book.LogsDir = scratch.Path("Logs/");
    TPhotometryImporter importer(book, dm, *eph, userExports);
    TRunOptions options;
    options.EmptyTables = false;
    options.SkipProcessed = true;
    options.MarkProcessed = false;
    options.Debug = false;

    const auto importOnce = [&] {
        book.BeginRun(options);
        importer.ResetCounts();
        if (!importer.DoPHSessObsImport(dbDir, tree + "/Photometry"))
            throw std::runtime_error("the import did not run to its end");
    };
    const auto emptyTables = [&] {
        db::TConnection cn;
        cn.SetDatabase(dbDir + "photometry.sdb");
        cn.Open();
        cn.ExecBatch("DELETE FROM phsess; DELETE FROM phsesscomps; DELETE FROM phobs; DELETE FROM phobscomps;");
    };

    // One run outside the timing gives the rows of the baseline.
    importOnce();
    const std::vector<TableRows> rows = ReadRows(dbDir + "photometry.sdb", kTables);
    std::int64_t rowCount = 0;
    for (const auto& t : rows) rowCount += std::int64_t(t.rows.size());
    if (rowCount != 61200 || importer.Counts().RowsWritten != rowCount || importer.Counts().SessionsWritten != 200) {
        state.SkipWithError("the synthetic tree did not import completely");
        return;
    }
    if (withElements != (rows[0].rows.front()[29] != Value(std::string()))) {
        state.SkipWithError("the sessions' elements were not found as intended");
        return;
    }

    const double importSeconds =
        TimeImportBesideBare(state, dbDir + "bare.sdb", rows, rowCount, kEmptyTables, emptyTables, importOnce,
                             [&] { return std::int64_t(importer.Counts().RowsWritten); });
    state.counters["sessions_per_s"] = 200.0 * double(state.iterations()) / importSeconds;
}

void BM_ImportWithoutElements(benchmark::State& state) { ImportBenchmark(state, false); }
void BM_ImportWithElements(benchmark::State& state) { ImportBenchmark(state, true); }

}  // namespace

BENCHMARK(BM_ImportWithoutElements)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWithElements)->Unit(benchmark::kMillisecond)->UseRealTime();
