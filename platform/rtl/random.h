#pragma once
// The program's random draws. Every draw comes from a TRandom started from
// the process-wide seed, so a computation that draws (the chart plate
// solution picks its objects at random) gives the same result each time it
// runs on the same data, and a test fixes the seed to fix the draws.
#include <cstdint>
#include <random>

namespace vxl::rtl {

// The seed new generators start from; a fixed value until SetRandomSeed.
std::uint64_t RandomSeed();
void SetRandomSeed(std::uint64_t Seed);

class TRandom {
public:
    TRandom() : TRandom(RandomSeed()) {}
    explicit TRandom(std::uint64_t Seed) : FEngine(Seed) {}
    // A whole number uniform in 0 .. Range - 1; 0 when Range is below 1.
    std::int32_t Next(std::int32_t Range);

private:
    std::mt19937_64 FEngine;
};

}  // namespace vxl::rtl
