// links: platform sqlite3
// Inserting photometry-shaped rows (ID, ObsID, a Julian date, three
// magnitudes and a text) in one transaction per run, into a database file
// opened as the program opens its databases:
//   - through the layer with one prepared query and bound parameters, reused
//     for every row;
//   - through the layer with built multi-row "INSERT OR REPLACE" text, the
//     way the importers write sessions (500 rows per statement);
//   - through bare sqlite3 prepared statements: the baseline.
// The layer benchmarks also time the baseline in the same iteration and
// report rows/s of both and the ratio of the median times (layer / bare).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"

namespace {

using namespace vxl::db;
using Clock = std::chrono::steady_clock;

// Measures what the database layer costs over plain SQLite by writing the same generated rows
// through both. LayerBenchmark keeps two database files in one scratch folder, with the same table
// and like settings; in each iteration it empties both, times the bare insert with the benchmark's
// timer paused, then times the layer's insert. The two layer variants are passed in as functions,
// and each run is a single transaction including its commit. BM_BareSqlite runs the baseline by
// itself.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS phobs (ID INTEGER, ObsID INTEGER, JD REAL, ObjMag REAL, ObjInstMag REAL, "
    "ObjSNR REAL, Note TEXT, PRIMARY KEY (ID, ObsID));";

struct Row {
    std::int64_t id, obsId;
    double jd, mag, instMag, snr;
    std::string note;
};

// Depends on i alone, so both sides store equal rows. ObsID grows with i, so the primary key never
// repeats within a run. Row 250 gets id 2, obsId 251 and mag 14 + 56 * 0.01 = 14.56. The note
// holds both kinds of quote, which the built text must escape.
Row MakeRow(int i) {
    return Row{1 + i / 250, 1 + i, 2460000.5 + i * 0.0007, 14.0 + (i % 97) * 0.01, -8.5 + (i % 89) * 0.01,
               50.0 + (i % 50), "obs \"" + std::to_string(i) + "\" O'K"};
}

// A scratch database file with the program's connection parameters.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/vxl-bench-db-XXXXXX";
        if (!::mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Parameters and open mode are set before Open, and the table is made after it. The Bare
// constructor repeats the locking, synchronous and timeout settings; change them together or the
// ratio compares different settings.
void OpenLikeTheProgram(TConnection& cn, const std::string& file) {
    cn.Params().SetText("DriverID=SQLite\nDatabase=" + file +
                        "\nLockingMode=Normal\nSynchronous=Normal\nSharedCache=False\nBusyTimeout=10000");
    cn.SetOpenMode(TOpenMode::omCreate);
    cn.Open();
    cn.ExecBatch(kSchema);
}

// ------------------------------------------------------------- bare sqlite3

class Bare {
public:
    explicit Bare(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        sqlite3_busy_timeout(db_, 10000);
        Exec("PRAGMA locking_mode = NORMAL; PRAGMA synchronous = NORMAL;");
        Exec(kSchema);
        // Preparing compiles the statement against the existing schema, so the table has to be
        // created first.
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO phobs (ID, ObsID, JD, ObjMag, ObjInstMag, ObjSNR, Note) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)",
                               -1, &ins_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~Bare() {
        // The statement goes first: sqlite3_close refuses with SQLITE_BUSY while a prepared
        // statement is still open.
        sqlite3_finalize(ins_);
        sqlite3_close(db_);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void Insert(int n) {
        // One transaction around all rows avoids a commit per row; IMMEDIATE takes the write lock
        // at once and not at the first insert.
        Exec("BEGIN IMMEDIATE");
        for (int i = 0; i < n; ++i) {
            const Row r = MakeRow(i);
            sqlite3_bind_int64(ins_, 1, r.id);
            sqlite3_bind_int64(ins_, 2, r.obsId);
            sqlite3_bind_double(ins_, 3, r.jd);
            sqlite3_bind_double(ins_, 4, r.mag);
            sqlite3_bind_double(ins_, 5, r.instMag);
            sqlite3_bind_double(ins_, 6, r.snr);
            // SQLITE_TRANSIENT makes SQLite copy the text, since r is gone after this pass while
            // the binding stays.
            sqlite3_bind_text(ins_, 7, r.note.data(), int(r.note.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
            // The reset lets the statement run again. Bindings survive it, and the next pass
            // overwrites all seven.
            sqlite3_reset(ins_);
        }
        Exec("COMMIT");
    }
    // Runs the baseline once on an empty table; returns its duration.
    double TimedRun(int n) {
        // Clearing comes before the clock starts, and without it a second run would fail on the
        // primary key.
        Exec("DELETE FROM phobs");
        const auto t0 = Clock::now();
        Insert(n);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* ins_ = nullptr;
};

// ------------------------------------------------------------- the layer

void LayerPrepared(TConnection& cn, TQuery& q, int n) {
    // Expects q to hold the INSERT with named parameters already. The seven lookups by name are
    // repeated for each row and count as part of the layer's time.
    cn.StartTransaction();
    for (int i = 0; i < n; ++i) {
        const Row r = MakeRow(i);
        q.ParamByName("ID").SetAsInteger(r.id);
        q.ParamByName("ObsID").SetAsInteger(r.obsId);
        q.ParamByName("JD").SetAsFloat(r.jd);
        q.ParamByName("ObjMag").SetAsFloat(r.mag);
        q.ParamByName("ObjInstMag").SetAsFloat(r.instMag);
        q.ParamByName("ObjSNR").SetAsFloat(r.snr);
        q.ParamByName("Note").SetAsString(r.note);
        q.ExecSQL();
    }
    cn.Commit();
}

std::string Fixed(double v, int decimals) {
    // Checked first because snprintf would write nan or inf, which are not SQL numbers.
    // Fixed(14.56, 4) gives 14.5600.
    RequireFinite(v, "a magnitude");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Sends 10000 rows as 20 statements; the inner bound on n makes the last one shorter when n is not
// a multiple of 500.
void LayerBuiltText(TConnection& cn, TQuery& q, int n) {
    constexpr int kRowsPerStatement = 500;
    cn.StartTransaction();
    for (int start = 0; start < n; start += kRowsPerStatement) {
        std::string sql = "INSERT OR REPLACE into `phobs` (`ID`,`ObsID`,`JD`,`ObjMag`,`ObjInstMag`,`ObjSNR`,`Note`) VALUES ";
        for (int i = start; i < n && i < start + kRowsPerStatement; ++i) {
            const Row r = MakeRow(i);
            sql += "(" + SQLInteger(r.id) + "," + SQLInteger(r.obsId) + "," + Fixed(r.jd, 7) + "," + Fixed(r.mag, 4) +
                   "," + Fixed(r.instMag, 4) + "," + Fixed(r.snr, 2) + "," + QuotedSQLText(r.note) + "),";
        }
        // Each row was added with a comma after it, and a batch has at least one row because start
        // < n, so the last character is a comma that becomes the closing semicolon.
        sql.back() = ';';
        q.SQL().SetText(sql);
        q.ExecSQL();
    }
    cn.Commit();
}

template <class Run>
void LayerBenchmark(benchmark::State& state, Run run, bool prepared) {
    const int n = int(state.range(0));
    // Declared before the connections so that it is destroyed after them, and the folder is
    // removed once the databases are closed.
    Scratch scratch;
    TConnection cn("fdcnxPhotometry");
    OpenLikeTheProgram(cn, scratch.File("photometry.sdb"));
    Bare bare(scratch.File("bare.sdb"));
    TQuery q(&cn);
    if (prepared)
        q.SQL().SetText(
            "INSERT INTO phobs (ID, ObsID, JD, ObjMag, ObjInstMag, ObjSNR, Note) "
            "VALUES (:ID, :ObsID, :JD, :ObjMag, :ObjInstMag, :ObjSNR, :Note)");
    std::vector<double> layerTimes, bareTimes;
    for (auto _ : state) {
        // The clearing and the baseline run stay out of the time the library reports for the
        // layer.
        state.PauseTiming();
        cn.ExecSQL("DELETE FROM phobs");
        bareTimes.push_back(bare.TimedRun(n));
        state.ResumeTiming();
        // A separate clock is needed as the medians want the time of each run, which the library's
        // own timer does not hand out.
        const auto t0 = Clock::now();
        run(cn, q, n);
        layerTimes.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // Medians: one run slowed by the machine does not move the ratio.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double layerSeconds = median(layerTimes), bareSeconds = median(bareTimes);
    // The table is emptied in each iteration, so this checks the rows of the last run.
    if (cn.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger() != n) state.SkipWithError("rows missing");
    state.counters["rows_per_s"] = double(n) / layerSeconds;
    state.counters["bare_rows_per_s"] = double(n) / bareSeconds;
    // Above 1 the layer is slower: 30 ms against 20 ms gives 1.5.
    state.counters["ratio_layer_to_bare"] = layerSeconds / bareSeconds;
}

void BM_LayerPreparedQuery(benchmark::State& state) { LayerBenchmark(state, LayerPrepared, true); }
void BM_LayerBuiltMultiRowText(benchmark::State& state) { LayerBenchmark(state, LayerBuiltText, false); }

void BM_BareSqlite(benchmark::State& state) {
    const int n = int(state.range(0));
    Scratch scratch;
    Bare bare(scratch.File("bare.sdb"));
    for (auto _ : state) {
        state.PauseTiming();
        bare.Exec("DELETE FROM phobs");
        state.ResumeTiming();
        bare.Insert(n);
    }
    // The library multiplies n by the iterations and divides by the elapsed time: 10000 rows in 20
    // ms per iteration show as 500000 per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Real time is used because waiting for the disk does not count as processor time.
BENCHMARK(BM_BareSqlite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerPreparedQuery)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerBuiltMultiRowText)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
