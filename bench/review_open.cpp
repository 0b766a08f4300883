// links: platform sqlite3
// Opening a table of 10^6 rows as the Review page does: a connection with
// the program's parameters, the table in the order of its first index
// ("MPCDesig" of the asteroids database), its row count, a move to the last
// row and a field of it. The layer counts the rows and reads the row
// identities of the first and the last block only, never every row.
// Timed beside two sqlite3 runs of the same iteration:
//   - count(*) and the last row by "ORDER BY ... DESC LIMIT 1": the least
//     SQLite can do to answer the same three questions;
//   - every rowid in index order: what reading all identities on open costs.
// The counters give the layer's time over each. The layer and the first
// baseline take turns at going first, so neither profits from the caches
// the other warmed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/table.h"

namespace {

using namespace vxl::db;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 1'000'000;

// The asteroids database with kRows orbits whose designations come in an
// order unrelated to the rows', made once per run.
class OrbitDatabase {
public:
    OrbitDatabase() {
        char templ[] = "/tmp/vxl-bench-review-XXXXXX";
        if (!::mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
        dir_ = templ;
        std::ifstream in(std::string(VXL_SOURCE_DIR) + "/schema/asteroids.sql");
        std::stringstream schema;
        schema << in.rdbuf();
        TConnection cn;
        cn.SetDatabase(File());
        cn.SetOpenMode(TOpenMode::omCreate);
        cn.Open();
        cn.ExecBatch(schema.str());
        cn.StartTransaction();
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(cn.Handle(),
                           "INSERT INTO mpcorb (Number, Name, Desig, H, G, MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, "
                           "SMAxis, OscDate, PerTime) VALUES (?, ?, ?, 15.1, 0.15, 12.5, 80.3, 100.7, 5.2, 0.12, "
                           "2.7, 2460000.5, 2459800.25)",
                           -1, &ins, nullptr);
        std::uint32_t x = 12345;
        for (int i = 0; i < kRows; ++i) {
            x = x * 1664525u + 1013904223u;
            const std::string desig = std::to_string(1990 + (x >> 8) % 35) + " " + char('A' + (x >> 13) % 24) +
                                      char('A' + (x >> 18) % 25) + std::to_string((x >> 3) % 400);
            const std::string name = "Asteroid " + std::to_string(i);
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, desig.c_str(), int(desig.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(cn.Handle()));
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        cn.Commit();
    }
    ~OrbitDatabase() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string File() const { return dir_ + "/asteroids.sdb"; }

private:
    std::string dir_;
};

const OrbitDatabase& Orbits() {
    static const OrbitDatabase db;
    return db;
}

// The layer, as the page opens a table. Returns the last row's designation.
std::string LayerOpen(const std::string& file, int& count) {
    TConnection cn("fdcnxAsteroids");
    cn.Params().SetText("DriverID=SQLite\nDatabase=" + file +
                        "\nLockingMode=Normal\nSynchronous=Normal\nSharedCache=False\nBusyTimeout=10000");
    cn.Open();
    TTable t(&cn);
    t.SetTableName("mpcorb");
    t.SetIndexName("MPCDesig");
    t.Open();
    count = t.RecordCount();
    t.Last();
    return t.FieldByName("Desig").AsString();
}

sqlite3* BareOpen(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("open failed");
    sqlite3_busy_timeout(db, 10000);
    return db;
}

void Step(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// sqlite3: count(*) and the last row in index order.
std::string BareCountAndLast(const std::string& file, int& count) {
    sqlite3* db = BareOpen(file);
    Step(db, "SELECT count(*) FROM mpcorb", [&](sqlite3_stmt* st) { count = sqlite3_column_int(st, 0); });
    std::string desig;
    Step(db, "SELECT * FROM mpcorb ORDER BY Desig DESC, rowid DESC LIMIT 1", [&](sqlite3_stmt* st) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) sqlite3_column_text(st, c);
        desig = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    });
    sqlite3_close(db);
    return desig;
}

// sqlite3: every rowid in index order.
std::size_t BareRowIds(const std::string& file) {
    sqlite3* db = BareOpen(file);
    std::vector<std::int64_t> ids;
    Step(db, "SELECT rowid FROM mpcorb ORDER BY Desig, rowid",
         [&](sqlite3_stmt* st) { ids.push_back(sqlite3_column_int64(st, 0)); });
    sqlite3_close(db);
    return ids.size();
}

template <class F>
double Seconds(F f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_OpenCountLastRow(benchmark::State& state) {
    const std::string file = Orbits().File();
    double layer = 0, bare = 0, bareIds = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        int n = 0, m = 0;
        std::string ours, theirs;
        state.PauseTiming();
        bareIds += Seconds([&] { benchmark::DoNotOptimize(BareRowIds(file)); });
        if (bareFirst) bare += Seconds([&] { theirs = BareCountAndLast(file, m); });
        state.ResumeTiming();
        layer += Seconds([&] { ours = LayerOpen(file, n); });
        if (!bareFirst) {
            state.PauseTiming();
            bare += Seconds([&] { theirs = BareCountAndLast(file, m); });
            state.ResumeTiming();
        }
        bareFirst = !bareFirst;
        if (n != kRows || m != kRows || ours != theirs) state.SkipWithError("the two disagree");
    }
    const double it = double(state.iterations());
    state.counters["layer_ms"] = 1000 * layer / it;
    state.counters["sqlite_count_last_ms"] = 1000 * bare / it;
    state.counters["sqlite_rowids_ms"] = 1000 * bareIds / it;
    state.counters["ratio_to_count_last"] = layer / bare;
    state.counters["ratio_to_rowids"] = layer / bareIds;
}

}  // namespace

BENCHMARK(BM_OpenCountLastRow)->Unit(benchmark::kMillisecond)->MinTime(2.0);
