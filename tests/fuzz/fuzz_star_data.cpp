// One extractor star file read into the star list, then sorted every way
// the program sorts it. Every kept star has finite numbers and lies within
// the search floor; an empty file is reported as such; the file left behind
// (sorted, CR LF) reads back as the same stars.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"

#include "images/extraction/image_stars.h"

namespace {

void Check(bool ok, const char* what) { vxl::fuzz::Check(ok, "star data", what); }

constexpr double kSearchFloor = 30;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vxl;
    if (size > 1 << 18) return 0;
    const std::string fn = fuzz::TempPath("stars", "_STAR.DAT").string();
    fuzz::WriteBytes(fn, data, size);

    ui::TOwned<TImageStars> stars = ui::MakeOwned<TImageStars>(nullptr, 0.0);
    std::vector<int> errors;
    stars->OnSpawnError = [&](TEventSender, std::uint16_t code, const std::string&) { errors.push_back(code); };
    stars->SetSearchFloor(kSearchFloor);
    stars->SetStarDataFile(fn);
    stars->ReadStarData();

    if (size == 0) Check(stars->LastError() == 8 && errors == std::vector<int>{8}, "an empty file not reported");
    if (!errors.empty()) Check(stars->Stars().empty(), "stars kept from a refused file");
    const std::vector<TStarData> first = stars->Stars();
    for (const TStarData& s : first)
        Check(std::isfinite(s.X) && std::isfinite(s.Y) && std::isfinite(s.Mag) && s.Mag <= kSearchFloor,
              "a kept star with a number that is not finite or beyond the floor");
    // Brightest first, wherever magnitudes are within the range of the sort key
    // (ten-thousandths in 64 bits); beyond it they compare as its ends.
    for (std::size_t i = 1; i < first.size(); ++i)
        if (std::fabs(first[i - 1].Mag) < 1e14 && std::fabs(first[i].Mag) < 1e14)
            Check(first[i - 1].Mag <= first[i].Mag + 1e-4, "stars not brightest first");

    if (!first.empty()) {
        stars->SortStarsByXY();
        stars->SortStarsByFaintest();
        stars->ExcludeNonZeroFlags();
        for (const TStarData& s : stars->Stars()) Check(s.Flag == 0, "a star with a flag kept");
    }

    // The file left behind reads back as the same stars.
    if (errors.empty()) {
        stars->ReadStarData();
        Check(stars->Stars() == first, "the rewritten star file reads back differently");
    }
    std::filesystem::remove(fn);
    return 0;
}
