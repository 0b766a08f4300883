#pragma once
// What the import benchmarks share: a reporter that shows nothing, the rows
// an importer wrote read back from its database, the bare SQLite insert of
// those rows in one transaction (the baseline), and a scratch folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "app/import/import_engine.h"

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
