#include "platform/rtl/random.h"

namespace vxl::rtl {

namespace {
std::uint64_t gSeed = 20250101;
}

std::uint64_t RandomSeed() { return gSeed; }
void SetRandomSeed(std::uint64_t Seed) { gSeed = Seed; }

std::int32_t TRandom::Next(std::int32_t Range) {
    if (Range < 1) return 0;
    // Rejection keeps every value equally likely; the standard distributions
    // differ between libraries, this does not.
    const std::uint64_t range = static_cast<std::uint64_t>(Range);
    const std::uint64_t limit = FEngine.max() - FEngine.max() % range;
    std::uint64_t v;
    do {
        v = FEngine();
    } while (v >= limit);
    return static_cast<std::int32_t>(v % range);
}

}  // namespace vxl::rtl
