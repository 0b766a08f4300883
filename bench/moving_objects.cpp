// links: images foundation
// The moving-object search over three 4096 x 4096 frames shifted by up to
// 50 px: 150 stable stars, 200 stars per frame seen in that frame only and
// one mover (so 201 stars per frame are left after the stationary ones are
// thinned out). FindMovingObjects (alignment, thinning, the triple test,
// with the message queue of a widget application pumped and the abort flag
// tested) beside the bare triple loop over the same leftover stars: every
// triple tested with the same conditions, no pumping, no abort test. The
// counter "speed_vs_bare" is the bare loop's time over ours (aim >= 0.5);
// ours must stay under 1 s. The argument is MaxMotion: 60 px, and 6000 px,
// where no triple is ruled out by the motion limit.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "images/imagesets/image_data.h"
#include "images/imagesets/moving_objects.h"
#include "tests/images/image_set_test_support.h"

namespace {

using namespace vxl;

constexpr std::size_t kLeftoverPerFrame = 200;

QApplication& App()
{
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_moving_objects";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

testing::ImageSequenceSpec Spec()
{
    testing::ImageSequenceSpec spec;
    spec.Width = 4096;
    spec.Height = 4096;
    spec.Field = testing::MakeSequenceField(150, spec.Width, spec.Height, 60, 3);
    spec.Offsets = {{0, 0}, {31.5, -12.25}, {-47, 44.5}};
    spec.HasMover = true;
    spec.Mover = {2000.5, 1800.25, -9.3};
    spec.MoverDX = 18;
    spec.MoverDY = -11;
    return spec;
}

// The set with 200 one-frame stars (fainter than the pattern stars) added to
// every frame.
std::unique_ptr<TImageDataList> MakeSet()
{
    const testing::ImageSequenceSpec spec = Spec();
    auto set = testing::MakeImageSequence(spec);
    for (std::size_t f = 0; f < 3; ++f) {
        TImageData& img = *set->Images[f];
        for (const testing::SequenceStar& s :
             testing::MakeSequenceField(kLeftoverPerFrame, spec.Width, spec.Height, 80, 100 + f)) {
            TDataStar d = img.DataStarList.StarList.front();
            d.CurrentImageX = s.X - spec.Offsets[f].X;
            d.CurrentImageY = s.Y - spec.Offsets[f].Y;
            d.InstMag = s.Mag + 7;
            img.AddDataStar(d);
        }
    }
    return set;
}

bool Near(const TDataStar& s, const TDataStar& p, double tol)
{
    return std::fabs(s.Image1X - p.Image1X) <= tol && std::fabs(s.Image1Y - p.Image1Y) <= tol;
}

bool NoneNear(const std::vector<TDataStar>& all, const TDataStar& p, const TDataStar& q, double tol)
{
    for (const TDataStar& s : all)
        if (Near(s, p, tol) || Near(s, q, tol)) return false;
    return true;
}

// The triple test written out plainly over the leftover stars of the three
// frames (aligned), returning the number of triples accepted.
int BareTripleLoop(const std::vector<TDataStar> (&left)[3], const std::vector<TDataStar>* const (&all)[3],
                   double tol, double maxMotion)
{
    int found = 0;
    for (const TDataStar& A : left[0])
        for (const TDataStar& B : left[1])
            for (const TDataStar& C : left[2]) {
                if (std::fabs(C.Image1X - A.Image1X) > maxMotion || std::fabs(C.Image1Y - A.Image1Y) > maxMotion)
                    continue;
                const double tA = A.ImageDateTime, tB = B.ImageDateTime, tC = C.ImageDateTime;
                if (tA == tB || tB == tC || tA == tC) continue;
                const double f = (tB - tA) / (tC - tA);
                if (std::fabs(B.Image1X - (A.Image1X + f * (C.Image1X - A.Image1X))) > tol ||
                    std::fabs(B.Image1Y - (A.Image1Y + f * (C.Image1Y - A.Image1Y))) > tol)
                    continue;
                const double g = (tC - tB) / (tB - tA);
                if (std::fabs(C.Image1X - (B.Image1X + g * (B.Image1X - A.Image1X))) > tol ||
                    std::fabs(C.Image1Y - (B.Image1Y + g * (B.Image1Y - A.Image1Y))) > tol)
                    continue;
                const double h = (tB - tA) / (tC - tB);
                if (std::fabs(A.Image1X - (B.Image1X - h * (C.Image1X - B.Image1X))) > tol ||
                    std::fabs(A.Image1Y - (B.Image1Y - h * (C.Image1Y - B.Image1Y))) > tol)
                    continue;
                if (NoneNear(*all[0], B, C, tol) && NoneNear(*all[1], A, C, tol) && NoneNear(*all[2], A, B, tol))
                    ++found;
            }
    return found;
}

// The leftover stars of an aligned set: every star that no other star of
// the set joins at its place.
void Leftovers(const TImageDataList& set, std::vector<TDataStar> (&left)[3])
{
    for (std::size_t f = 0; f < 3; ++f) {
        left[f].clear();
        for (const TDataStar& s : set.Images[f]->DataStarList.StarList) {
            bool alone = true;
            for (std::size_t g = 0; g < 3 && alone; ++g)
                for (const TDataStar& t : set.Images[g]->DataStarList.StarList)
                    if (&t != &s && Near(t, s, XYMatchTol)) {
                        alone = false;
                        break;
                    }
            if (alone) left[f].push_back(s);
        }
    }
}

double BareSeconds(const TImageDataList& aligned, double maxMotion, int& found, std::size_t& leftover)
{
    std::vector<TDataStar> left[3];
    Leftovers(aligned, left);
    leftover = left[0].size();
    const std::vector<TDataStar>* all[3] = {&aligned.Images[0]->DataStarList.StarList,
                                            &aligned.Images[1]->DataStarList.StarList,
                                            &aligned.Images[2]->DataStarList.StarList};
    const auto start = std::chrono::steady_clock::now();
    found = BareTripleLoop(left, all, 2.0, maxMotion);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FindMovingObjects(benchmark::State& state)
{
    App();
    const auto maxMotion = static_cast<std::int32_t>(state.range(0));
    auto set = MakeSet();
    int targets = 0;
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TMovingObjectList found;
        set->FindMovingObjects(&found, 2.0, maxMotion, nullptr, nullptr);
        targets = found.TargetCount();
        benchmark::DoNotOptimize(targets);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ours /= static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    int bareFound = 0;
    std::size_t leftover = 0;
    double bare = 0;
    for (int i = 0; i < 3; ++i) bare += BareSeconds(*set, maxMotion, bareFound, leftover);
    bare /= 3;
    state.counters["targets"] = targets;
    state.counters["bare_targets"] = bareFound;
    state.counters["leftover_per_frame"] = static_cast<double>(leftover);
    state.counters["bare_ms"] = bare * 1000;
    state.counters["speed_vs_bare"] = ours > 0 ? bare / ours : 0;
}
BENCHMARK(BM_FindMovingObjects)->Arg(60)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareTripleLoop(benchmark::State& state)
{
    auto set = MakeSet();
    set->MatchToImage1(nullptr, nullptr, nullptr);
    std::vector<TDataStar> left[3];
    Leftovers(*set, left);
    const std::vector<TDataStar>* all[3] = {&set->Images[0]->DataStarList.StarList,
                                            &set->Images[1]->DataStarList.StarList,
                                            &set->Images[2]->DataStarList.StarList};
    int found = 0;
    for (auto _ : state) {
        found = BareTripleLoop(left, all, 2.0, static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(found);
    }
    state.counters["targets"] = found;
    state.counters["leftover_per_frame"] = static_cast<double>(left[0].size());
}
BENCHMARK(BM_BareTripleLoop)->Arg(60)->Arg(6000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
