// make_star_field: writes a synthetic star field and its truth, for the
// reference scripts in tools/ (the tests make the same fields in memory).
// Usage: make_star_field OUT.fits TRUTH.csv WIDTH HEIGHT STARS MINFLUX MAXFLUX SEED
#include <cstdio>
#include <cstdlib>

#include "star_field.h"

int main(int argc, char** argv)
{
    if (argc != 9) {
        std::fprintf(stderr, "usage: make_star_field OUT.fits TRUTH.csv WIDTH HEIGHT STARS MINFLUX MAXFLUX SEED\n");
        return 64;
    }
    vxl::testing::StarFieldSpec spec;
    spec.Width = std::atoi(argv[3]);
    spec.Height = std::atoi(argv[4]);
    spec.Seed = std::strtoull(argv[8], nullptr, 10);
    const auto list = vxl::testing::RandomStarList(spec, std::atoi(argv[5]), std::atof(argv[6]), std::atof(argv[7]));
    const auto field = vxl::testing::MakeStarField(spec, list);
    if (!vxl::testing::WriteStarFieldFits(field, spec, argv[1]) || !vxl::testing::WriteTruthCsv(field, argv[2])) {
        std::fprintf(stderr, "make_star_field: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
