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
#include <fcntl.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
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
constexpr std::int64_t kHistorySessions = 200000;
constexpr std::int64_t kHistoryObservations = 4500000;
constexpr int kSessionsPerPair = 20, kObsPerSession = 50, kComps = 5;
constexpr std::int64_t kRowsPerPair =
    kSessionsPerPair * (1 + kComps + kObsPerSession + std::int64_t(kObsPerSession) * kComps);

std::string Schema() { return std::string(VXL_SOURCE_DIR) + "/schema/photometry.sql"; }

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    return st;
}

void Step(sqlite3* db, sqlite3_stmt* st)
{
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
}

// The stored history (see above), made once: sessions of a thousand
// asteroids over 14 years, 22 or 23 observations each.
std::string HistoryDatabase()
{
    const std::string file = CacheDir() + "photometry-history-200k-4.5M.sdb";
    if (fs::exists(file)) return file;
    const std::string part = file + ".part";
    fs::remove(part);
    CreateDatabaseFromSchema(Schema(), part);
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
    char name[64];
    for (std::int64_t i = 1; i <= kHistorySessions; ++i) {
        std::snprintf(name, sizeof name, "%lld Minor%lld", static_cast<long long>(i % 997 + 1000),
                      static_cast<long long>(i % 997));
        const double date = 40000.0 + double(i) * 0.025;
        sqlite3_bind_int64(sess, 1, i);
        sqlite3_bind_text(sess, 2, name, -1, SQLITE_TRANSIENT);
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
        const int n = i % 2 == 0 ? 23 : 22;  // 22.5 on average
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
    if (obsID != kHistoryObservations) throw std::runtime_error("the history holds the wrong number of observations");
    fs::rename(part, file);
    return file;
}

// A tree of Pairs pairs, made once.
std::string CachedTree(int pairs)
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

void CopyFile(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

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
        CreateDatabaseFromSchema(Schema(), dbDir + "bare.sdb");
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

// The processor time of the process so far, in seconds.
double CpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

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

// A copy of the stored history, on disk before the clock starts: its pages
// are not left for the first commit of the timed work to write.
void CopyDurably(const std::string& from, const std::string& to)
{
    CopyFile(from, to);
    const int fd = ::open(to.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot write " + to);
    ::close(fd);
}

void BM_ImportIntoHistory(benchmark::State& state)
{
    const bool withElements = state.range(0) != 0;
    constexpr int kPairs = 100;
    const std::string history = HistoryDatabase();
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
