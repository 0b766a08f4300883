// Image sets re-measured on their pixels by the astrometry component's
// centroid before they are aligned: synthetic frames of one field, shifted
// by known offsets, whose extracted positions are off by up to 0.3 px.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogs/astrometry/astrometry.h"
#include "images/ccd_image.h"
#include "images/imagesets/image_data.h"
#include "platform/ui/component.h"
#include "tests/images/image_set_test_support.h"

namespace vxl {
namespace {

using testing::Num;

namespace fs = std::filesystem;

// Gaussian stars (FWHM 3 px, flux from the magnitude) on a flat sky of
// 100, written as a FITS file with a one-second exposure.
void WriteFrame(const testing::ImageSequenceSpec& spec, std::size_t frame, const std::string& path)
{
    TCCDImage image(nullptr, 0.0);
    ASSERT_TRUE(image.CreateEmptyFITS(spec.Height, spec.Width, -32));
    image.HeaderData().AddData("EXPTIME", "1.0", true, "", false);
    std::vector<double> pixels(static_cast<std::size_t>(spec.Width * spec.Height), 100.0);
    const double sigma = 3.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const double k = 1.0 / (sigma * std::sqrt(2.0));
    for (const testing::SequenceStar& s : testing::SequenceFrameStars(spec, frame)) {
        const double x = s.X - spec.Offsets[frame].X;
        const double y = s.Y - spec.Offsets[frame].Y;
        const double flux = std::pow(10.0, -0.4 * s.Mag);
        for (int r = static_cast<int>(y) - 8; r <= static_cast<int>(y) + 8; ++r)
            for (int c = static_cast<int>(x) - 8; c <= static_cast<int>(x) + 8; ++c) {
                const double gx = 0.5 * (std::erf((c + 0.5 - x) * k) - std::erf((c - 0.5 - x) * k));
                const double gy = 0.5 * (std::erf((r + 0.5 - y) * k) - std::erf((r - 0.5 - y) * k));
                pixels[static_cast<std::size_t>(r * spec.Width + c)] += flux * gx * gy;
            }
    }
    for (int r = 0; r < spec.Height; ++r)
        for (int c = 0; c < spec.Width; ++c)
            image.SetImageBufferValue(r, c, pixels[static_cast<std::size_t>(r * spec.Width + c)]);
    std::string bytes;
    ASSERT_TRUE(image.WriteHeaderAndImage(bytes, false)) << image.LastError();
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ImageSetRemeasureTest, CentroidsReplaceTheExtractedPositionsBeforeAligning)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("image_set_remeasure_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    testing::ImageSequenceSpec spec;
    spec.Width = spec.Height = 256;
    // Stars at least 15 px apart (blended stars pull each other's
    // centroids), flux 10^4 to 10^4.8.
    for (const testing::SequenceStar& s : testing::MakeSequenceField(40, spec.Width, spec.Height, 40, 21)) {
        bool apart = true;
        for (const testing::SequenceStar& t : spec.Field) apart = apart && std::hypot(s.X - t.X, s.Y - t.Y) >= 15;
        if (apart) spec.Field.push_back({s.X, s.Y, -11 + (s.Mag + 12) / 3});
    }
    ASSERT_GE(spec.Field.size(), 20u);
    spec.Offsets = {{0, 0}, {6.4, -3.7}, {-11.2, 8.5}};
    spec.PositionNoise = 0.3;
    spec.NamePrefix = (dir / "frame").string();
    for (std::size_t f = 0; f < spec.Offsets.size(); ++f) WriteFrame(spec, f, testing::SequenceFrameName(spec, f));

    auto set = testing::MakeImageSequence(spec);
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->ThresholdConst = 0.5;
    ast->Saturation = 60000.0;
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    set->MatchToImage1(ast.get(), image.get(), nullptr);
    ASSERT_EQ(set->Images.size(), 3u);

    double zeroPoint = std::nan("");
    for (std::size_t f = 0; f < set->Images.size(); ++f) {
        SCOPED_TRACE(f);
        const TImageData& img = *set->Images[f];
        ASSERT_EQ(img.DataStarList.StarList.size(), spec.Field.size());
        for (const TDataStar& s : img.DataStarList.StarList) {
            // The measured position lies on a field star, in this frame and
            // in the frame of image 1.
            const testing::SequenceStar* truth = nullptr;
            for (const auto& t : spec.Field)
                if (std::hypot(t.X - spec.Offsets[f].X - s.CurrentImageX, t.Y - spec.Offsets[f].Y - s.CurrentImageY) < 1)
                    truth = &t;
            ASSERT_NE(truth, nullptr);
            EXPECT_NEAR(Num(s.CurrentImageX), truth->X - spec.Offsets[f].X, 0.05);
            EXPECT_NEAR(Num(s.CurrentImageY), truth->Y - spec.Offsets[f].Y, 0.05);
            EXPECT_NEAR(Num(s.Image1X), truth->X, 0.1);
            EXPECT_NEAR(Num(s.Image1Y), truth->Y, 0.1);
            // The magnitude is the centroid's instrumental one: the field
            // magnitude plus one zero point.
            if (std::isnan(zeroPoint)) zeroPoint = s.InstMag - truth->Mag;
            EXPECT_NEAR(s.InstMag - truth->Mag, zeroPoint, 0.01);
            if (f == 0) {
                EXPECT_EQ(Num(s.Image1X), Num(s.CurrentImageX));
            }
        }
    }
    fs::remove_all(dir);
}

TEST(ImageSetRemeasureTest, AnImageThatDoesNotLoadKeepsItsStars)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("image_set_unloaded_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    testing::ImageSequenceSpec spec;
    spec.Width = spec.Height = 64;
    spec.Field = {{20, 20, -10}, {40, 44, -10.5}};
    spec.Offsets = {{0, 0}, {1, 1}};
    spec.NamePrefix = (dir / "frame").string();
    WriteFrame(spec, 0, testing::SequenceFrameName(spec, 0));  // the second frame has no file

    auto set = testing::MakeImageSequence(spec);
    ui::TOwned<TAstrometry> ast = ui::MakeOwned<TAstrometry>(nullptr, 0.0);
    ast->ThresholdConst = 0.5;
    ast->Saturation = 60000.0;
    ui::TOwned<TCCDImage> image = ui::MakeOwned<TCCDImage>(nullptr, 0.0);
    image->SetPromptOnError(false);
    set->ConvertToAstCompMags(ast.get(), image.get(), set->Images[0].get());
    EXPECT_NE(Num(set->Images[0]->DataStarList.StarList[0].InstMag), -10);  // measured

    // The first frame's pixels are still in the image component; the
    // second frame's stars are not measured on them.
    TImageData* second = set->Images[1].get();
    const std::vector<TDataStar> before = second->DataStarList.StarList;
    set->ConvertToAstCompMags(ast.get(), image.get(), second);
    EXPECT_EQ(second->DataStarList.StarList, before);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vxl
