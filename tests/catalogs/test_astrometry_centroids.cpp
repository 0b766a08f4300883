// Star measurement of the astrometry component on synthetic Gaussian stars,
// against the truth and against photutils and sep measurements of the same
// pixels (tools/gen_centroid_reference.py makes the fixture; the generator
// below repeats its pixels exactly).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "catalogs/astrometry/astrometry.h"
#include "images/ccd_image.h"
#include "platform/ui/component.h"

namespace vxl {
namespace {

// splitmix64 with Box-Muller normals, as the fixture script draws them.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        s_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = s_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>((Next() >> 11) + 1) * (1.0 / 9007199254740992.0); }
    double Normal() {
        const double u1 = Uniform(), u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    }

private:
    std::uint64_t s_;
};

struct StarCase {
    int size = 64;
    double x = 0, y = 0, fwhm = 0, flux = 0, sky = 0;
    std::uint64_t seed = 0;
    double pixelSum = 0, puX = 0, puY = 0, sepHFR = 0, aperFlux = 0, ringSky = 0;
};

std::vector<StarCase> LoadCases() {
    std::ifstream in(std::string(VXL_FIXTURES_DIR) + "/centroids/gaussian_stars.txt");
    std::vector<StarCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        StarCase c;
        s >> c.size >> c.x >> c.y >> c.fwhm >> c.flux >> c.sky >> c.seed >> c.pixelSum >> c.puX >> c.puY >>
            c.sepHFR >> c.aperFlux >> c.ringSky;
        cases.push_back(c);
    }
    return cases;
}

// Fills `im` with the star of `c`: a pixel-integrated Gaussian on a flat
// sky with shot noise, whole counts. Returns the pixel sum.
double MakeStar(TCCDImage& im, const StarCase& c) {
    EXPECT_TRUE(im.CreateEmptyFITS(c.size, c.size, -64));
    const double sigma = c.fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const double k = 1.0 / (sigma * std::sqrt(2.0));
    std::vector<double> gx(c.size), gy(c.size);
    for (int i = 0; i < c.size; ++i) {
        gx[i] = 0.5 * (std::erf((i + 0.5 - c.x) * k) - std::erf((i - 0.5 - c.x) * k));
        gy[i] = 0.5 * (std::erf((i + 0.5 - c.y) * k) - std::erf((i - 0.5 - c.y) * k));
    }
    SplitMix rng(c.seed);
    double sum = 0;
    for (int r = 0; r < c.size; ++r)
        for (int col = 0; col < c.size; ++col) {
            const double signal = c.flux * gx[col] * gy[r];
            const double v = std::nearbyint(c.sky + signal + std::sqrt(c.sky + signal) * rng.Normal());
            im.SetImageBufferValue(r, col, v);
            sum += v;
        }
    return sum;
}

struct Measuring : ::testing::Test {
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    Measuring() {
        // The components module's measuring settings.
        ast->ThresholdConst = 0.5;
        ast->Saturation = 60000.0;
        ast->SetCCDImage(image.get());
    }
};

// SNR 20 to 1000, FWHM 2 to 6 px, centred and off-centre. The measuring
// circle of 13 px truncates the wings of a 6 px star, which pulls its
// centroid toward the aperture centre and costs it a few per cent of flux;
// photutils on the same cut pixels shows the same pull.
TEST_F(Measuring, GaussianStarsAgainstTruthPhotutilsAndSep) {
    const std::vector<StarCase> cases = LoadCases();
    ASSERT_FALSE(cases.empty());
    const bool dump = std::getenv("VXL_DUMP_CENTROIDS") != nullptr;
    for (const StarCase& c : cases) {
        SCOPED_TRACE("fwhm " + std::to_string(c.fwhm) + " flux " + std::to_string(c.flux) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        ASSERT_DOUBLE_EQ(MakeStar(*image, c), c.pixelSum) << "the pixels are not the fixture's";
        const int x = static_cast<int>(std::lround(c.x)), y = static_cast<int>(std::lround(c.y));
        const bool ok = ast->GetCentroid(x, y, image.get(), false, TApertureMode::amAstrometry);
        const TCentroidData& cd = ast->CentroidData;
        // Star SNR in the 13 px aperture, shot noise of star and sky.
        const double snr = c.flux / std::sqrt(c.flux + std::numbers::pi * 6.5 * 6.5 * c.sky);
        if (snr < 20) continue;
        ASSERT_TRUE(ok);
        if (dump)
            std::printf("%4.1f %9.0f %6.2f %6.2f | %8.4f %8.4f pu %8.4f %8.4f | sky %d %7.1f | flux %9.1f "
                        "sep %9.1f | fwhm %6.3f hfr %6.3f sep %6.3f snr %.0f\n",
                        c.fwhm, c.flux, c.x, c.y, cd.XCentroid, cd.YCentroid, c.puX, c.puY, cd.Threshold,
                        c.ringSky, cd.TotalPix / ast->EPerADU, c.aperFlux, cd.FWHM, cd.HFRadius, c.sepHFR, snr);
        EXPECT_NEAR(cd.Threshold, c.ringSky, 2.0) << "sky level (clipped mean against clipped median)";
        const bool wide = c.fwhm > 4;
        if (snr > 100) {
            EXPECT_NEAR(cd.XCentroid, c.x, wide ? 0.1 : 0.02);
            EXPECT_NEAR(cd.YCentroid, c.y, wide ? 0.1 : 0.02);
            EXPECT_NEAR(cd.XCentroid, c.puX, wide ? 0.03 : 0.02);
            EXPECT_NEAR(cd.YCentroid, c.puY, wide ? 0.03 : 0.02);
            EXPECT_NEAR(cd.TotalPix / ast->EPerADU, c.aperFlux, (wide ? 0.04 : 0.01) * c.aperFlux);
            // The walks run over whole pixels from the brightest one: a star
            // off the pixel centre widens by up to 9 %.
            if (c.fwhm >= 3) {
                const bool centred = c.x == x && c.y == y;
                EXPECT_NEAR(cd.FWHM, c.fwhm, (centred ? 0.05 : 0.09) * c.fwhm);
            }
            EXPECT_GT(cd.HFRadius, 0.3 * c.sepHFR);
            EXPECT_LT(cd.HFRadius, c.sepHFR);
        } else {
            EXPECT_NEAR(cd.XCentroid, c.x, 0.3);
            EXPECT_NEAR(cd.YCentroid, c.y, 0.3);
        }
        // No exposure: SNR from the flux alone, no magnitudes.
        EXPECT_DOUBLE_EQ(cd.SNR, std::sqrt(static_cast<double>(cd.TotalPix)));
        EXPECT_EQ(cd.ObjectMag, 99.9);
        EXPECT_EQ(cd.ObjectInstMag, 99.9);
        EXPECT_FALSE(cd.ProfileData.empty());
    }
}

}  // namespace
}  // namespace vxl
