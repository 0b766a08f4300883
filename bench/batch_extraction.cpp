// links: images cfitsio wcs
// Batch star extraction of 20 frames of 4096 x 4096 (one field of 2000
// stars, each frame shifted by up to 50 pixels): BatchProcess through the
// installation's extractor, building the image records, beside
// source-extractor run directly on the same frames with the same settings
// (a pass before and one after the batch, in the same benchmark).
// The batch's overhead per frame is the difference; its budget per frame is
// the extraction's two fixed waits of 9 ticks (nominally 990 ms; timed here
// as the tick delay gives them), one 55-ms polling tick and 10 % of the
// direct run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/images/star_field.h"
#include "foundation/message_pump.h"
#include "images/extraction/image_stars.h"
#include "images/imagesets/image_data.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 20;
constexpr int kSide = 4096;
// Pairs of fixed waits timed on their own.
constexpr int kWaitSamples = 5;

struct Setup {
    fs::path root;
    std::string extractor;  // folder, ending in '/'
    std::vector<std::string> frames;
};

// The frames are made once per run (it takes a while) and removed at exit.
const Setup& TheSetup()
{
    static const Setup setup = [] {
        Setup s;
        s.root = fs::temp_directory_path() / ("vxl-bench-batch-" + std::to_string(::getpid()));
        fs::create_directories(s.root / "save");
        s.extractor = (s.root / "Extract").string() + "/";
        const std::string install = std::string(VXL_SOURCE_DIR) + "/tools/install-extractor '" + s.extractor + "'";
        if (std::system(install.c_str()) != 0) std::abort();
        vxl::testing::StarFieldSpec base;
        base.Width = base.Height = kSide;
        base.Seed = 2020;
        const auto field = vxl::testing::RandomStarList(base, 2000, 3e3, 5e5);
        s.frames.resize(kFrames);
        // The fields are drawn two at a time and written one at a time (the
        // writer goes through one scratch name per process).
        std::mutex writing;
        const auto make = [&](int k) {
            vxl::testing::StarFieldSpec spec = base;
            spec.Seed = base.Seed + static_cast<std::uint64_t>(k) + 1;
            char date[32];
            std::snprintf(date, sizeof date, "2024-03-01T22:%02d:00", 10 + 2 * k);
            spec.DateObs = date;
            // Up to 50 pixels from the first frame, along a slow spiral.
            const double r = 50.0 * k / (kFrames - 1), a = 0.7 * k;
            const auto frame =
                vxl::testing::MakeStarField(spec, vxl::testing::ShiftStarList(base, field, r * std::cos(a), r * std::sin(a)));
            s.frames[static_cast<std::size_t>(k)] = (s.root / ("frame" + std::to_string(k) + ".fits")).string();
            const std::lock_guard lock(writing);
            if (!vxl::testing::WriteStarFieldFits(frame, spec, s.frames[static_cast<std::size_t>(k)])) std::abort();
        };
        std::vector<std::thread> workers;
        for (int t = 0; t < 2; ++t)
            workers.emplace_back([&, t] {
                for (int k = t; k < kFrames; k += 2) make(k);
            });
        for (std::thread& w : workers) w.join();
        std::atexit([] { fs::remove_all(TheSetup().root); });
        return s;
    }();
    return setup;
}

// source-extractor run directly on every frame with the installation's
// settings, started through the shell; seconds for all frames.
double DirectPass(const Setup& s, benchmark::State& state)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& frame : s.frames) {
        const std::string cmd = "cd '" + s.extractor + "' && source-extractor '" + frame +
                                "' -c SEARCH.SEX -CATALOG_NAME direct.txt -CATALOG_TYPE ASCII "
                                "-PARAMETERS_NAME extract.param -VERBOSE_TYPE QUIET";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("source-extractor failed");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Where the batch's overhead goes: the installation's extractor alone (the
// wrapper and source-extractor, started through the shell as the direct run
// is), and loading the frames into the image component.
void BM_ExtractorProgram(benchmark::State& state)
{
    const Setup& s = TheSetup();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& frame : s.frames) {
            const std::string cmd = "cd '" + s.extractor + "' && ./Extract.exe '" + frame + "' -c SEARCH.SEX";
            if (std::system(cmd.c_str()) != 0) state.SkipWithError("extractor failed");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["per_frame_ms"] = total / static_cast<double>(state.iterations()) / kFrames * 1000;
}
BENCHMARK(BM_ExtractorProgram)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFrames(benchmark::State& state)
{
    const Setup& s = TheSetup();
    auto image = vxl::ui::MakeOwned<vxl::TCCDImage>(nullptr, 0.0);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& frame : s.frames) {
            image->SetFileName(frame);
            if (!image->ImageLoaded()) state.SkipWithError("frame not loaded");
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["per_frame_ms"] = total / static_cast<double>(state.iterations()) / kFrames * 1000;
}
BENCHMARK(BM_LoadFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchProcess(benchmark::State& state)
{
    const Setup& s = TheSetup();
    auto image = vxl::ui::MakeOwned<vxl::TCCDImage>(nullptr, 0.0);
    auto stars = vxl::ui::MakeOwned<vxl::TImageStars>(nullptr, 0.0);
    stars->SetCCDImage(image.get());
    stars->SetExtractEXE(s.extractor + "Extract.exe");
    stars->SetSearchFloor(99);
    vxl::rtl::TStringList errors;
    stars->SetErrorList(&errors);
    vxl::rtl::TStringList files;
    for (const std::string& frame : s.frames) files.Add(frame);
    const vxl::TObjInfoRec object{150.0, 20.0, "bench", 0};
    double total = 0, direct = 0, measured = 0;
    for (auto _ : state) {
        // The direct passes before and after the batch share the machine's
        // load with it.
        state.PauseTiming();
        direct += DirectPass(s, state) / 2;
        state.ResumeTiming();
        vxl::TImageDataList records;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = stars->BatchProcess("BENCH", (s.root / "save").string() + "/", object, files, records, false);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok || records.Count() != kFrames || errors.Count() != 0) state.SkipWithError("batch failed");
        state.PauseTiming();
        for (const auto& r : records.Images) measured += r->DataStarList.Count();
        direct += DirectPass(s, state) / 2;
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double perFrame = total / iterations / kFrames;
    const double directPerFrame = direct / iterations / kFrames;
    state.counters["per_frame_ms"] = perFrame * 1000;
    state.counters["stars_per_frame"] = measured / iterations / kFrames;
    state.counters["direct_per_frame_ms"] = directPerFrame * 1000;
    state.counters["overhead_per_frame_ms"] = (perFrame - directPerFrame) * 1000;
    // The two fixed waits as the tick delay gives them here (it ends on a
    // tick boundary, so 9 ticks last from 9 to 10 ticks), and nominally.
    const auto w0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 2 * kWaitSamples; ++i) vxl::DelayTicks(9, true);
    const double waits = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() / kWaitSamples;
    state.counters["fixed_waits_ms"] = waits * 1000;
    state.counters["budget_per_frame_ms"] = (waits + 0.055 + 0.1 * directPerFrame) * 1000;
    state.counters["nominal_budget_per_frame_ms"] = 990 + 55 + 0.1 * directPerFrame * 1000;
    state.counters["ratio"] = perFrame / directPerFrame;
}
BENCHMARK(BM_BatchProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
