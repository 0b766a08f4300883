// links: images cfitsio
// A 4096 x 4096 16-bit image (BZERO 32768) from the page cache: reading and
// writing beside cfitsio, statistics and display levels beside a bare
// two-pass loop with a 65,536-entry table, and the peak memory of a load,
// each reader measured in a fresh process (--memory=ours|cfitsio).
#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "images/ccd_image.h"

namespace {

// Long rather than int, so the products below are long: 4096 * 4096 is 16777216 pixels, or
// 33554432 bytes at two bytes each.
constexpr long kSide = 4096;

// Returns a path prefix, not a folder: callers append an ending, as in "/tmp/vxl-bench-fits-4242"
// + "-src.fits". The process id keeps concurrent runs apart. /dev/shm is preferred because it
// lives in memory, which keeps disk speed out of the timings.
std::string Folder()
{
    const char* shm = "/dev/shm";
    std::ifstream probe(shm);
    return std::string(probe ? shm : "/tmp") + "/vxl-bench-fits-" + std::to_string(::getpid());
}

// A file made by the run (or, in a memory probe, given by its parent).
std::string gGivenFile;

// The path is settled once, on the first call, so a memory probe must set gGivenFile before
// anything calls this.
const std::string& SourceFile()
{
    static const std::string path = [] {
        if (!gGivenFile.empty()) return gGivenFile;
        const std::string p = Folder() + "-src.fits";
        fitsfile* f = nullptr;
        int status = 0;
        long naxes[2] = {kSide, kSide};
        // The leading "!" lets cfitsio replace an existing file. Each call does nothing once
        // status is nonzero, so one check after the close covers them all.
        fits_create_file(&f, ("!" + p).c_str(), &status);
        fits_create_img(f, USHORT_IMG, 2, naxes, &status);
        std::vector<unsigned short> px(static_cast<std::size_t>(kSide * kSide));
        std::uint32_t s = 12345;
        for (auto& v : px) {
            s = s * 1664525u + 1013904223u;
            // s >> 20 is at most 4095, so the background lies in 1000..3999. About 30 pixels in
            // 65536 gain 40000, giving at most 43999, which still fits 16 bits. The fixed seed
            // repeats the same image each run; its first pixel is 1083.
            v = static_cast<unsigned short>(1000 + (s >> 20) % 3000 + ((s & 0xFFFF) < 30 ? 40000 : 0));
        }
        fits_write_img(f, TUSHORT, 1, kSide * kSide, px.data(), &status);
        fits_close_file(f, &status);
        if (status) std::fprintf(stderr, "cfitsio could not write %s (%d)\n", p.c_str(), status);
        return p;
    }();
    return path;
}

// The settings go in before the caller sets the file name, because that is the step that loads the
// image.
vxl::ui::TOwned<vxl::TCCDImage> NewImage()
{
    auto image = vxl::ui::MakeOwned<vxl::TCCDImage>(nullptr, 0.0);
    vxl::TScalingData s = image->ScalingData();
    s.CalcOnLoad = false;
    s.MeanValue = 0;
    image->SetScalingData(s);
    return image;
}

void LoadOurs()
{
    auto image = NewImage();
    image->SetFileName(SourceFile());
    if (!image->ImageLoaded()) std::abort();
    benchmark::DoNotOptimize(image->ImageBuffer().Memory());
}

// The vector is allocated and zero-filled on every call, so that cost is part of the cfitsio
// figure. A failure aborts rather than being timed as a quick read.
void LoadCfitsio()
{
    fitsfile* f = nullptr;
    int status = 0, anynul = 0;
    fits_open_file(&f, SourceFile().c_str(), READONLY, &status);
    std::vector<unsigned short> px(static_cast<std::size_t>(kSide * kSide));
    fits_read_img(f, TUSHORT, 1, kSide * kSide, nullptr, px.data(), &anynul, &status);
    fits_close_file(f, &status);
    if (status) std::abort();
    benchmark::DoNotOptimize(px.data());
}

void BM_ReadOurs(benchmark::State& state)
{
    // Makes the file before the loop, so that generating it is not timed.
    SourceFile();
    for (auto _ : state) LoadOurs();
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 2);
}
BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);

void BM_ReadCfitsio(benchmark::State& state)
{
    SourceFile();
    for (auto _ : state) LoadCfitsio();
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 2);
}
BENCHMARK(BM_ReadCfitsio)->Unit(benchmark::kMillisecond);

void BM_WriteOurs(benchmark::State& state)
{
    auto image = NewImage();
    image->SetFileName(SourceFile());
    const std::string out = Folder() + "-ours.fits";
    for (auto _ : state) {
        std::int32_t error = 0;
        if (!image->SaveImage(out, out, vxl::TSaveFormat::sfAsFITS, error, 0)) std::abort();
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);

void BM_WriteCfitsio(benchmark::State& state)
{
    auto image = NewImage();
    image->SetFileName(SourceFile());
    // Both writers save the same pixels; px points into the image's buffer, so image must outlive
    // the loop.
    const auto* px = reinterpret_cast<const unsigned short*>(image->ImageBuffer().Memory());
    const std::string out = Folder() + "-cfitsio.fits";
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long naxes[2] = {kSide, kSide};
        fits_create_file(&f, ("!" + out).c_str(), &status);
        fits_create_img(f, USHORT_IMG, 2, naxes, &status);
        fits_write_img(f, TUSHORT, 1, kSide * kSide, const_cast<unsigned short*>(px), &status);
        fits_close_file(f, &status);
        if (status) std::abort();
    }
    std::remove(out.c_str());
}
BENCHMARK(BM_WriteCfitsio)->Unit(benchmark::kMillisecond);

void BM_StatisticsAndLevels(benchmark::State& state)
{
    auto image = NewImage();
    image->SetFileName(SourceFile());
    for (auto _ : state) {
        image->ComputeStdDevValues();
        image->DisplayImage();
        benchmark::DoNotOptimize(image->ImageBitmap().ScanLine(0));
    }
}
BENCHMARK(BM_StatisticsAndLevels)->Unit(benchmark::kMillisecond);

// The baseline: mean, then the sum of squared deviations, then every
// pixel's level through a 65,536-entry table.
void BM_BareTwoPassWithTable(benchmark::State& state)
{
    auto image = NewImage();
    image->SetFileName(SourceFile());
    const auto* px = reinterpret_cast<const std::uint16_t*>(image->ImageBuffer().Memory());
    const std::size_t n = static_cast<std::size_t>(kSide * kSide);
    std::vector<std::uint8_t> levels(n);
    std::vector<std::uint8_t> table(65536);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += px[i];
        const double mean = sum / n;
        double ssd = 0;
        for (std::size_t i = 0; i < n; ++i) ssd += (mean - px[i]) * (mean - px[i]);
        const double sd = std::sqrt(ssd / (n - 1));
        // Levels span four deviations, from mean - sd to mean + 3 sd. With mean 2500 and sd 800,
        // black is 1700 and slope 12.5, so value 2500 gets level 64 and values from 4887 up get
        // 255.
        const double black = std::max(0.0, mean - sd), slope = 4 * sd / 256;
        for (std::size_t v = 0; v < 65536; ++v) {
            const double l = v > black ? (v - black) / slope : 0;
            table[v] = l >= 255 ? 255 : static_cast<std::uint8_t>(std::nearbyint(l));
        }
        // A 16-bit pixel cannot index past the 65536 entries, so no bounds check is needed.
        for (std::size_t i = 0; i < n; ++i) levels[i] = table[px[i]];
        benchmark::DoNotOptimize(levels.data());
    }
}
BENCHMARK(BM_BareTwoPassWithTable)->Unit(benchmark::kMillisecond);

// The key includes its colon; stol skips the blanks after it and stops before the unit, so "VmHWM:
// 5120 kB" gives 5120. Returns -1 when no line matches.
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--memory=", 0) == 0 && i + 1 < argc) {
            gGivenFile = argv[i + 1];
            auto warm = NewImage();  // the libraries' own first allocations
            // VmHWM is a high-water mark that does not fall when memory is freed, so a second load
            // in the same process could hide behind the first.
            const long before = StatusKb("VmHWM:");
            if (a == "--memory=ours")
                LoadOurs();
            else
                LoadCfitsio();
            const long peak = StatusKb("VmHWM:");
            // The parent parses this output with "%ld", so the number must come first on stdout.
            std::printf("%ld\n", peak - before);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Peak memory of one load in a fresh process each.
    const double imageKb = kSide * kSide * 2 / 1024.0;
    for (const char* who : {"ours", "cfitsio"}) {
        // popen runs the command through a shell, where /proc/self would mean another process; the
        // explicit id names this program. The child reads the parent's file, so generating it does
        // not count towards its peak.
        const std::string cmd = std::string("/proc/") + std::to_string(::getpid()) + "/exe --memory=" + who + " " + SourceFile();
        FILE* p = ::popen(cmd.c_str(), "r");
        long kb = -1;
        // A child that aborts prints no number, and its result shows as -1.
        if (p && std::fscanf(p, "%ld", &kb) != 1) kb = -1;
        if (p) ::pclose(p);
        std::printf("peak memory of a load (%s): %ld kB = %.2f x the image's bytes\n", who, kb, kb / imageKb);
    }
    // Removed only now, since both probes read it.
    std::remove(SourceFile().c_str());
    return 0;
}
