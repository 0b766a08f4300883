// links: foundation
// Start-up: from process start to the main window shown with every database
// open, on a demo installation (tools/make-demo-install in a private HOME),
// beside a bare program that only makes a QApplication, opens the same
// twelve databases with sqlite3 and shows an empty window. The two programs
// take turns; the counters give both medians and their ratio (aim <= 1.5).
// Both run on the offscreen platform, so no display is needed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Demo {
    fs::path home;
    fs::path root;
    Demo()
    {
        char tmpl[] = "/tmp/carryover-startup-XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("no scratch folder");
        home = tmpl;
        root = home / "VXLv12";
        const std::string cmd = "HOME='" + home.string() + "' '" VXL_SOURCE_DIR "/tools/make-demo-install' >/dev/null";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("the demo installation could not be made");
    }
    ~Demo()
    {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};

// Runs program with args in folder cwd; the wall time in seconds, or a
// negative value when it failed.
double TimeRun(const Demo& demo, const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> env = {"HOME=" + demo.home.string(), "QT_QPA_PLATFORM=offscreen",
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, demo.root.c_str());
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartupOursBesideBare(benchmark::State& state)
{
    const Demo demo;
    const std::string ours = VXL_BINARY_DIR "/bench/startup_probe_ours";
    const std::string bare = VXL_BINARY_DIR "/bench/startup_probe_bare";
    const std::vector<std::string> bareArgs = {(demo.root / "Databases").string()};
    // The first start completes the installation tree; neither side is timed then.
    if (TimeRun(demo, ours, {}) < 0 || TimeRun(demo, bare, bareArgs) < 0) {
        state.SkipWithError("a start-up probe failed on the demo installation");
        return;
    }
    std::vector<double> oursTimes, bareTimes;
    bool oursFirst = true;
    for (auto _ : state) {
        double o = 0, b = 0;
        if (oursFirst) {
            o = TimeRun(demo, ours, {});
            b = TimeRun(demo, bare, bareArgs);
        } else {
            b = TimeRun(demo, bare, bareArgs);
            o = TimeRun(demo, ours, {});
        }
        oursFirst = !oursFirst;
        if (o < 0 || b < 0) {
            state.SkipWithError("a start-up probe failed");
            return;
        }
        oursTimes.push_back(o);
        bareTimes.push_back(b);
        state.SetIterationTime(o);
    }
    const double om = Median(oursTimes), bm = Median(bareTimes);
    state.counters["ours_ms"] = om * 1e3;
    state.counters["bare_ms"] = bm * 1e3;
    state.counters["ratio"] = om / bm;
}

}  // namespace

BENCHMARK(BM_StartupOursBesideBare)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
