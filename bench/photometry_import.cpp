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
// The importer reads and splits the files, builds the multi-row statements
// and commits each session in its own transaction; the baseline only binds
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

namespace {

using namespace vxl;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kTables[] = {"phsess", "phsesscomps", "phobs", "phobscomps"};

class QuietReporter : public IImportReporter {
public:
    void SetProgress(TImportMeter, int) override {}
    void SetStatus(TImportMeter, const std::string&) override {}
    void ShowProgressWindow() override {}
    void SetProgressTitle(const std::string&) override {}
    void CloseProgressWindow() override {}
    void ProcessMessages() override {}
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return true; }
    bool ConfirmOptions(const std::vector<std::string>&) override { return true; }
    void ShowFailureLog(const std::vector<std::string>&) override {}
    void SetProcessing(bool) override {}
};

using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
struct TableRows {
    std::string insert;
    std::vector<std::vector<Value>> rows;
};

// The rows of the four tables as the importer wrote them.
std::vector<TableRows> ReadRows(const std::string& dbFile)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + dbFile);
    std::vector<TableRows> out;
    for (const char* t : kTables) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + t).c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        TableRows tr;
        const int n = sqlite3_column_count(st);
        std::string cols, marks;
        for (int i = 0; i < n; ++i) {
            cols += std::string(i ? "," : "") + "\"" + sqlite3_column_name(st, i) + "\"";
            marks += i ? ",?" : "?";
        }
        tr.insert = std::string("INSERT INTO ") + t + " (" + cols + ") VALUES (" + marks + ")";
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Value> row;
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: row.emplace_back(std::int64_t(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, i)); break;
                case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
                default: row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                }
            }
            tr.rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        out.push_back(std::move(tr));
    }
    sqlite3_close(db);
    return out;
}

// The baseline: the same rows into an empty database of the same layout,
// one transaction, one prepared statement per table.
double BareInsert(const std::string& dbFile, const std::vector<TableRows>& tables)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + dbFile);
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    };
    exec("PRAGMA locking_mode = NORMAL; PRAGMA synchronous = NORMAL;");
    exec("DELETE FROM phsess; DELETE FROM phsesscomps; DELETE FROM phobs; DELETE FROM phobscomps;");
    const auto t0 = Clock::now();
    exec("BEGIN IMMEDIATE");
    for (const TableRows& t : tables) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, t.insert.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const auto& row : t.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int k = int(i) + 1;
                if (auto p = std::get_if<std::int64_t>(&row[i])) sqlite3_bind_int64(st, k, *p);
                else if (auto d = std::get_if<double>(&row[i])) sqlite3_bind_double(st, k, *d);
                else if (auto s = std::get_if<std::string>(&row[i]))
                    sqlite3_bind_text(st, k, s->data(), int(s->size()), SQLITE_STATIC);
                else sqlite3_bind_null(st, k);
            }
            if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    exec("COMMIT");
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    sqlite3_close(db);
    return seconds;
}

class Scratch {
public:
    Scratch()
    {
        char templ[] = "/tmp/vxl-bench-phot-XXXXXX";
        if (!::mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }

private:
    std::string dir_;
};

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
    const std::vector<TableRows> rows = ReadRows(dbDir + "photometry.sdb");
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

    double importSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyTables();
        bareSeconds += BareInsert(dbDir + "bare.sdb", rows);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        importOnce();
        importSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    if (importer.Counts().RowsWritten != rowCount) state.SkipWithError("rows missing");
    const double total = double(rowCount) * double(state.iterations());
    state.counters["rows_per_s"] = total / importSeconds;
    state.counters["bare_rows_per_s"] = total / bareSeconds;
    state.counters["import_to_bare_rate"] = bareSeconds / importSeconds;
    state.counters["sessions_per_s"] = 200.0 * double(state.iterations()) / importSeconds;
}

void BM_ImportWithoutElements(benchmark::State& state) { ImportBenchmark(state, false); }
void BM_ImportWithElements(benchmark::State& state) { ImportBenchmark(state, true); }

}  // namespace

BENCHMARK(BM_ImportWithoutElements)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportWithElements)->Unit(benchmark::kMillisecond)->UseRealTime();
