// links: images cfitsio wcs
// Star extraction of a 4096 x 4096 synthetic field with 2000 stars: the
// component (ExtractStars through the installation's extractor, reading and
// sorting the star file) beside source-extractor run directly on the same
// file with the same settings, and ReadStarData alone. The component's
// overhead is the difference; its budget is the two fixed waits of 9 ticks
// (990 ms) plus 10 % of the direct run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../tests/images/star_field.h"
#include "foundation/message_pump.h"
#include "images/extraction/image_stars.h"

namespace {

namespace fs = std::filesystem;

// What the benchmarks here share: the installed extractor's folder, the synthetic image and the
// number of stars put into it.
struct Setup {
    std::string folder;     // with the extractor, ending in '/'
    std::string image;
    std::size_t truthStars = 0;
};

const Setup& TheSetup()
{
    // Built on the first call and then reused, so the installation and the image are made once per
    // process, outside the timed loops.
    static const Setup setup = [] {
        Setup s;
        const fs::path root = fs::temp_directory_path() / ("vxl-bench-extract-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // The closing slash matters: the benchmarks append file names such as "Extract.exe"
        // directly to this string.
        s.folder = (root / "Extract").string() + "/";
        const std::string install = std::string(VXL_SOURCE_DIR) + "/tools/install-extractor '" + s.folder + "'";
        // Without the extractor there is nothing to measure, so a failed installation ends the
        // whole run.
        if (std::system(install.c_str()) != 0) std::abort();
        vxl::testing::StarFieldSpec spec;
        spec.Width = spec.Height = 4096;
        spec.Seed = 4096;
        // The same spec goes into the star list, the field and the FITS file, so that size and
        // seed agree among them.
        const auto field = vxl::testing::MakeStarField(spec, vxl::testing::RandomStarList(spec, 2000, 3e3, 5e5));
        s.truthStars = field.Stars.size();
        s.image = (root / "field.fits").string();
        if (!vxl::testing::WriteStarFieldFits(field, spec, s.image)) std::abort();
        std::atexit([] { fs::remove_all(fs::path(TheSetup().folder).parent_path().parent_path()); });
        return s;
    }();
    return setup;
}

// Mean seconds of one direct run, left here by BM_SourceExtractorDirect for BM_ExtractStars. It
// stays 0 if the direct benchmark has not run, for example when a filter leaves it out.
double gDirectSeconds = 0;

void BM_SourceExtractorDirect(benchmark::State& state)
{
    const Setup& s = TheSetup();
    // The cd lets SEARCH.SEX and extract.param be found by their bare names. The catalog goes to
    // direct.txt, apart from the STAR.DAT that BM_ReadStarData reads.
    const std::string cmd = "cd '" + s.folder + "' && source-extractor '" + s.image +
                            "' -c SEARCH.SEX -CATALOG_NAME direct.txt -CATALOG_TYPE ASCII "
                            "-PARAMETERS_NAME extract.param -VERBOSE_TYPE QUIET";
    double total = 0;
    for (auto _ : state) {
        // Timed by hand as well, because the mean is needed later by another benchmark.
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("source-extractor failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gDirectSeconds = total / static_cast<double>(state.iterations());
}
// Real time is needed because the work happens in a child process, whose CPU time does not count
// as this process's. Registered before BM_ExtractStars, which uses its result.
BENCHMARK(BM_SourceExtractorDirect)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The installation's extractor alone (the wrapper and source-extractor),
// started through the shell as the direct run is.
void BM_ExtractorProgram(benchmark::State& state)
{
    const Setup& s = TheSetup();
    const std::string cmd = "cd '" + s.folder + "' && ./Extract.exe '" + s.image + "' -c SEARCH.SEX";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("extractor failed");
}
BENCHMARK(BM_ExtractorProgram)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times a whole extraction as a caller sees it: ExtractStars starts it, then the loop waits until
// Extracting() turns false. The image and star objects are made once and reused, so their
// construction is not timed.
void BM_ExtractStars(benchmark::State& state)
{
    const Setup& s = TheSetup();
    auto image = vxl::ui::MakeOwned<vxl::TCCDImage>(nullptr, 0.0);
    image->SetFileName(s.image);
    auto stars = vxl::ui::MakeOwned<vxl::TImageStars>(nullptr, 0.0);
    stars->SetCCDImage(image.get());
    stars->SetExtractEXE(s.folder + "Extract.exe");
    double total = 0, started = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stars->ExtractStars("SEARCH.SEX");
        // The part of the time the caller is blocked before ExtractStars returns; total goes on to
        // the end of the extraction.
        started += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Events are processed on this thread while waiting. The 1 ms sleep avoids a busy loop and
        // can add about that much to the measured time.
        while (stars->Extracting()) {
            vxl::ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (stars->LastError() != 0) state.SkipWithError("extraction failed");
    }
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["start_ms"] = started / static_cast<double>(state.iterations()) * 1000;
    // Reported beside truth_stars for the reader to compare; a difference does not fail the
    // benchmark.
    state.counters["stars"] = static_cast<double>(stars->Stars().size());
    state.counters["truth_stars"] = static_cast<double>(s.truthStars);
    // Without a direct time there is nothing to compare with, and the ratio would divide by zero.
    if (gDirectSeconds > 0) {
        state.counters["direct_ms"] = gDirectSeconds * 1000;
        state.counters["overhead_ms"] = (ours - gDirectSeconds) * 1000;
        // For a direct run of 2 s the budget is 990 + 0.1 * 2 * 1000 = 1190 ms, to be held against
        // overhead_ms, not against the total time.
        state.counters["budget_ms"] = 990 + 0.1 * gDirectSeconds * 1000;
        state.counters["ratio"] = ours / gDirectSeconds;
    }
}
BENCHMARK(BM_ExtractStars)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the reading alone. It does not start the extractor, so STAR.DAT must already be in the
// folder; the benchmarks that run the extractor are registered earlier.
void BM_ReadStarData(benchmark::State& state)
{
    const Setup& s = TheSetup();
    auto stars = vxl::ui::MakeOwned<vxl::TImageStars>(nullptr, 0.0);
    stars->SetExtractEXE(s.folder + "Extract.exe");
    stars->SetSearchFloor(99);
    for (auto _ : state) {
        stars->SetStarDataFile(s.folder + "STAR.DAT");
        stars->ReadStarData();
        benchmark::DoNotOptimize(stars->Stars().data());
    }
    state.counters["stars"] = static_cast<double>(stars->Stars().size());
}
BENCHMARK(BM_ReadStarData)->Unit(benchmark::kMillisecond);

}  // namespace
