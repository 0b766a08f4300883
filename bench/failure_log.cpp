// links: carryover_app
// The failure log's cost per mark: every mark puts the lines gathered so far
// on disk first. Two pairs, each run beside its baseline:
// - a run resuming a stopped one (a kept head of K lines, the mark beside
//   the log) against the same run finding a finished run's log (no head);
// - a run whose log cannot be appended to (read-only: opening it to append
//   fails) against one whose log can.
// Each mark adds one line and marks a file already under its processed name
// (nothing is renamed), so what is timed is the log's own work; the per-mark
// figure should not grow with the head or with the run's length.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "app/import/run_bookkeeping.h"
#include "import_bench_support.h"

namespace {

using namespace vxl;
using bench_support::QuietReporter;
using bench_support::Scratch;

// One run of Marks marks, the log found holding Kept lines: an unfinished
// run's (Resumed) or a finished run's. ReadOnly: opening the log to append
// fails as it does for a read-only log (the check runs as root, which
// permissions do not stop).
void RunMarks(benchmark::State& state, bool Resumed, bool ReadOnly)
{
    const int kept = static_cast<int>(state.range(0));
    const int marks = static_cast<int>(state.range(1));
    double seconds = 0;
    for (auto _ : state) {
        Scratch scratch;
        const std::string logs = scratch.Path("Logs");
        std::filesystem::create_directories(logs);
        {
            std::ofstream log(logs + "/" + std::string(FailedPhotometryLog), std::ios::binary);
            for (int i = 0; i < kept; ++i) log << "Kept_" << i << "_SESS.ini S1: CAUTION  kept line  \r\n";
        }
        if (Resumed) std::ofstream(logs + "/" + std::string(FailedPhotometryLog) + std::string(UnfinishedLogSuffix));
        const std::string unit = scratch.Path("U_SESS_P.ini");
        std::ofstream(unit) << "x";
        QuietReporter reporter;
        TRunBookkeeping book(reporter);
        book.LogsDir = logs;
        TRunOptions options;
        options.MarkProcessed = true;
        book.BeginRun(options);
        if (ReadOnly)
            book.LogCall = [](TLogCall call, const std::string&) { return call == TLogCall::Append ? EACCES : 0; };
        book.UseFailureLog(FailedPhotometryLog);
        std::string fail;
        const auto start = bench_support::Clock::now();
        for (int m = 0; m < marks; ++m) {
            book.AddFailure("Unit_" + std::to_string(m) + "_SESS.ini S1", "CAUTION", "a line of this run");
            if (!book.MarkFileProcessed(unit, "", fail)) state.SkipWithError("mark failed");
        }
        const double s = std::chrono::duration<double>(bench_support::Clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
        book.FinishKind(TImportMeter::CoreFiles, FailedPhotometryLog);
    }
    state.counters["us_per_mark"] = seconds * 1e6 / (double(marks) * double(state.iterations()));
}

void BM_ResumedKeptHead(benchmark::State& state) { RunMarks(state, true, false); }
void BM_NoKeptHead(benchmark::State& state) { RunMarks(state, false, false); }
void BM_ReadOnlyLog(benchmark::State& state) { RunMarks(state, false, true); }
void BM_WritableLog(benchmark::State& state) { RunMarks(state, false, false); }

}  // namespace

BENCHMARK(BM_ResumedKeptHead)->Args({10000, 10000})->Args({100000, 10000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_NoKeptHead)->Args({0, 10000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_ReadOnlyLog)->Args({0, 4000})->Args({0, 16000})->Args({0, 50000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_WritableLog)->Args({0, 4000})->Args({0, 16000})->Args({0, 50000})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
