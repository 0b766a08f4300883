#pragma once
// What the import benchmarks share: a reporter that shows nothing, the rows
// an importer wrote read back from its database, the bare SQLite insert of
// those rows in one transaction (the baseline), a scratch folder, and what
// is built once and kept in the cache folder: synthetic version 10 trees
// (tools/gen-v10-tree) and stored photometry histories.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/import/import_engine.h"
#include "app/import/photometry_importer.h"
#include "app/import/run_bookkeeping.h"
#include "astro/ephemeris/ephemeris.h"
#include "data/dm_vxl_sqlite.h"
#include "platform/db/connection.h"
#include "platform/ui/component.h"
#include "data/schema_builder.h"

namespace bench_support {

using namespace vxl;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietReporter : public IImportReporter {
public:
    void SetProgress(TImportMeter, int) override {}
    void SetStatus(TImportMeter, const std::string&) override {}
    void ShowProgressWindow() override {}
    void SetProgressTitle(const std::string&) override {}
    void CloseProgressWindow() override {}
    void ShowLoadingWindow() override {}
    void CloseLoadingWindow() override {}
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

// The rows of the tables as the importer wrote them (those Where selects,
// when it is given: " WHERE ID > 200000").
inline std::vector<TableRows> ReadRows(const std::string& dbFile, const std::vector<std::string>& tables,
                                       const std::string& where = "")
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + dbFile);
    std::vector<TableRows> out;
    for (const std::string& t : tables) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT * FROM " + t + where).c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        TableRows tr;
        const int n = sqlite3_column_count(st);
        std::string cols, marks;
        for (int i = 0; i < n; ++i) {
            cols += std::string(i ? "," : "") + "\"" + sqlite3_column_name(st, i) + "\"";
            marks += i ? ",?" : "?";
        }
        tr.insert = "INSERT INTO " + t + " (" + cols + ") VALUES (" + marks + ")";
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
inline double BareInsert(const std::string& dbFile, const std::vector<TableRows>& tables, const char* emptyTables)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + dbFile);
    auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    };
    exec("PRAGMA locking_mode = NORMAL; PRAGMA synchronous = NORMAL;");
    exec(emptyTables);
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

// A folder that keeps what the benchmarks build once (trees, stored
// histories) between runs: $VXL_BENCH_CACHE, else /tmp/vxl-bench-cache.
inline std::string CacheDir()
{
    const char* env = std::getenv("VXL_BENCH_CACHE");
    const std::string dir = env && *env ? env : "/tmp/vxl-bench-cache";
    fs::create_directories(dir);
    return dir + "/";
}

// The shape of the synthetic trees: pairs of 20 sessions, 50 observations
// each, 5 comparison stars (per pair 20 "phsess", 100 "phsesscomps", 1000
// "phobs" and 5000 "phobscomps" rows).
constexpr int kSessionsPerPair = 20, kObsPerSession = 50, kComps = 5;
constexpr std::int64_t kRowsPerPair =
    kSessionsPerPair * (1 + kComps + kObsPerSession + std::int64_t(kObsPerSession) * kComps);

inline std::string PhotometrySchema() { return std::string(VXL_SOURCE_DIR) + "/schema/photometry.sql"; }

// A tree of Pairs pairs, made once (with /usr/bin/python3); empty when it
// cannot be made.
inline std::string CachedTree(int pairs)
{
    const std::string tree = CacheDir() + "tree-" + std::to_string(pairs) + "-pairs";
    if (fs::exists(tree + "/.complete")) return tree;
    fs::remove_all(tree);
    const std::string generate = "/usr/bin/python3 '" + std::string(VXL_SOURCE_DIR) + "/tools/gen-v10-tree' '" +
                                 tree + "' --pairs " + std::to_string(pairs) + " --sessions " +
                                 std::to_string(kSessionsPerPair) + " --obs " + std::to_string(kObsPerSession) +
                                 " --comps " + std::to_string(kComps) + " > /dev/null";
    if (std::system(generate.c_str()) != 0) return {};
    std::fclose(std::fopen((tree + "/.complete").c_str(), "w"));
    return tree;
}

inline void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

inline sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return st;
}

inline void Step(sqlite3* db, sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
}

// A stored history of Sessions sessions, made once with bare inserts and
// kept in the cache folder as Name: sessions of a thousand asteroids, a
// fortieth of a day apart from 1909 on, 5 comparison stars and 22 or 23
// observations each (22.5 on average; no observation's comparison rows).
// The sessions are named SessName, or after their asteroid when it is
// empty.
inline std::string HistoryDatabase(const std::string& name, std::int64_t sessions, const std::string& sessName)
{
    const std::string file = CacheDir() + name;
    if (fs::exists(file)) return file;
    const std::string part = file + ".part";
    fs::remove(part);
    CreateDatabaseFromSchema(PhotometrySchema(), part);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(part.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + part);
    Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
    sqlite3_stmt* sess = Prepare(db,
                                 "INSERT INTO phsess (ID, SessName, SessDate, SessDateStr, Catalog, Filter, MagBand, "
                                 "Telescope, Camera, Temp, Exposure) VALUES (?,?,?,'',?,'C','V','C14 SCT','ST-8XME',-10,120)");
    sqlite3_stmt* comp = Prepare(db,
                                 "INSERT INTO phsesscomps (ID, Number, Use, Name, RA, DC, Mag, CI) VALUES "
                                 "(?,?,1,?,?,?,?,0.5)");
    sqlite3_stmt* obs = Prepare(db,
                                "INSERT INTO phobs (ID, ObsID, UseObs, DateTime, AirMass, ObjMag, ObjInstMag, ObjSNR) "
                                "VALUES (?,?,1,?,1.2,14.5,-8.2,120)");
    std::int64_t obsID = 0;
    char asteroid[64];
    for (std::int64_t i = 1; i <= sessions; ++i) {
        std::snprintf(asteroid, sizeof asteroid, "%lld Minor%lld", static_cast<long long>(i % 997 + 1000),
                      static_cast<long long>(i % 997));
        const double date = 40000.0 + double(i) * 0.025;
        sqlite3_bind_int64(sess, 1, i);
        sqlite3_bind_text(sess, 2, sessName.empty() ? asteroid : sessName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(sess, 3, date);
        sqlite3_bind_text(sess, 4, "ATLAS2", -1, SQLITE_STATIC);
        Step(db, sess);
        for (int c = 1; c <= kComps; ++c) {
            sqlite3_bind_int64(comp, 1, i);
            sqlite3_bind_int64(comp, 2, c);
            sqlite3_bind_text(comp, 3, "TYC 1234-567-1", -1, SQLITE_STATIC);
            sqlite3_bind_double(comp, 4, 150.0 + c);
            sqlite3_bind_double(comp, 5, 10.0 + c);
            sqlite3_bind_double(comp, 6, 12.0 + c * 0.1);
            Step(db, comp);
        }
        const int n = i % 2 == 0 ? 23 : 22;
        for (int j = 0; j < n; ++j) {
            sqlite3_bind_int64(obs, 1, i);
            sqlite3_bind_int64(obs, 2, ++obsID);
            sqlite3_bind_double(obs, 3, date + j * 0.001);
            Step(db, obs);
        }
    }
    sqlite3_finalize(sess);
    sqlite3_finalize(comp);
    sqlite3_finalize(obs);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    if (obsID != sessions / 2 * 23 + (sessions - sessions / 2) * 22)
        throw std::runtime_error("the history holds the wrong number of observations");
    fs::rename(part, file);
    return file;
}

// The history of an observer's years of work: 200000 sessions, 4500000
// observations.
inline constexpr const char* kLargeHistory = "photometry-history-200k-4.5M.sdb";

// A copy of a stored history, on disk before the clock starts: its pages
// are not left for the first commit of the timed work to write.
inline void CopyDurably(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const int fd = ::open(to.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot write " + to);
    ::close(fd);
}

// The processor time of the process so far, in seconds.
inline double CpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The peak resident memory of the process so far, in MB.
inline double PeakRssMB()
{
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

class Scratch {
public:
    Scratch()
    {
        char templ[] = "/tmp/vxl-bench-import-XXXXXX";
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

// The importer with its data module and ephemeris over the databases of a
// scratch folder.
struct Rig {
    Scratch scratch;
    std::string dbDir = scratch.Path("Databases/");
    QuietReporter* reporter;
    std::unique_ptr<TdmVXLSQLite> dm;
    ui::TOwned<TEphemeris> eph;
    db::TConnection userExports;
    std::unique_ptr<TRunBookkeeping> book;
    std::unique_ptr<TPhotometryImporter> importer;
    TRunOptions options;

    explicit Rig(QuietReporter& r, bool withElements) : reporter(&r)
    {
        fs::create_directories(dbDir);
        CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", dbDir);
        CreateDatabaseFromSchema(PhotometrySchema(), dbDir + "bare.sdb");
        if (withElements) {
            db::TConnection ast;
            ast.SetDatabase(dbDir + "asteroids.sdb");
            ast.Open();
            ast.ExecSQL("INSERT INTO mpcorb (Number, Name, Desig, H, G, MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, "
                        "SMAxis, OscDate, PerTime) VALUES (433, 'Eros', '1898 DQ', 10.38, 0.46, 100.0, 178.93, "
                        "304.28, 10.828, 0.2228, 1.458, 2460380.5, 2460201.87912517)");
        }
        dm = std::make_unique<TdmVXLSQLite>(dbDir);
        eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
        eph->SetPJ2000FileName(std::string(VXL_FIXTURES_DIR) + "/import/PJ2000.DAT");
        book = std::make_unique<TRunBookkeeping>(r);
        book->LogsDir = scratch.Path("Logs/");
        importer = std::make_unique<TPhotometryImporter>(*book, *dm, *eph, userExports);
        options.EmptyTables = false;
        options.SkipProcessed = true;
        options.MarkProcessed = false;
        options.Debug = false;
    }

    void ImportOnce(const std::string& tree)
    {
        book->BeginRun(options);
        importer->ResetCounts();
        if (!importer->DoPHSessObsImport(dbDir, tree + "/Photometry"))
            throw std::runtime_error("the import did not run to its end");
    }
};

// Times importOnce beside the bare insert of the same rows, each iteration
// after emptying the import's tables, and sets the rate counters; the
// import's rows written must equal the rows read back. Returns the seconds
// the import took in all.
template <class EmptyTables, class ImportOnce, class RowsWritten>
double TimeImportBesideBare(benchmark::State& state, const std::string& bareFile,
                            const std::vector<TableRows>& rows, std::int64_t rowCount, const char* emptySql,
                            EmptyTables emptyTables, ImportOnce importOnce, RowsWritten rowsWritten)
{
    double importSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyTables();
        bareSeconds += BareInsert(bareFile, rows, emptySql);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        importOnce();
        importSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    if (rowsWritten() != rowCount) state.SkipWithError("rows missing");
    const double total = double(rowCount) * double(state.iterations());
    state.counters["rows_per_s"] = total / importSeconds;
    state.counters["bare_rows_per_s"] = total / bareSeconds;
    state.counters["import_to_bare_rate"] = bareSeconds / importSeconds;
    return importSeconds;
}

}  // namespace bench_support
