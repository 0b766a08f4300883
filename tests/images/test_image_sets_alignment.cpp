// Alignment of image sets on their first image, comparison stars and
// differential magnitudes, on synthetic sequences with known offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "images/imagesets/image_data.h"
#include "platform/rtl/exceptions.h"
#include "tests/images/image_set_test_support.h"

namespace vxl {
namespace {

using testing::Num;

using testing::ImageSequenceSpec;
using testing::MakeImageSequence;
using testing::MakeSequenceField;

ImageSequenceSpec FieldSpec(std::vector<TCompPos> offsets, std::uint64_t seed = 7)
{
    ImageSequenceSpec spec;
    spec.Field = MakeSequenceField(60, spec.Width, spec.Height, 60, seed);
    spec.Offsets = std::move(offsets);
    return spec;
}

// --------------------------------------------------------- whole sequences

struct SequenceCase {
    const char* name;
    std::vector<TCompPos> offsets;
    double noise;
};

class AlignSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(AlignSequenceTest, EveryFrameLandsOnTheFirstWithinATenthOfAPixel)
{
    ImageSequenceSpec spec = FieldSpec(GetParam().offsets);
    spec.PositionNoise = GetParam().noise;
    auto set = MakeImageSequence(spec);
    set->MatchToImage1(nullptr, nullptr, nullptr);
    ASSERT_EQ(set->Images.size(), spec.Offsets.size());

    for (std::size_t f = 0; f < set->Images.size(); ++f) {
        SCOPED_TRACE(f);
        const TImageData& img = *set->Images[f];
        EXPECT_EQ(img.ImageName, testing::SequenceFrameName(spec, f));
        // Every measured star stands at its field position in the frame of
        // image 1.
        ASSERT_EQ(img.DataStarList.StarList.size(), spec.Field.size());
        for (const TDataStar& star : img.DataStarList.StarList) {
            const double truthX = star.CurrentImageX + spec.Offsets[f].X;
            const double truthY = star.CurrentImageY + spec.Offsets[f].Y;
            EXPECT_NEAR(Num(star.Image1X), truthX, 0.1);
            EXPECT_NEAR(Num(star.Image1Y), truthY, 0.1);
        }
        for (const TConstellationStar& star : img.ConstellationList.StarList) {
            EXPECT_NEAR(star.Image1X - star.CurrentImageX, spec.Offsets[f].X, 0.1);
            EXPECT_NEAR(star.Image1Y - star.CurrentImageY, spec.Offsets[f].Y, 0.1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignSequenceTest,
    ::testing::Values(
        // Identical star lists: every pair finds its own twin.
        SequenceCase{"identical", {{0, 0}, {0, 0}}, 0},
        SequenceCase{"three_exact", {{0, 0}, {12.5, -7.25}, {-30, 41}}, 0},
        SequenceCase{"five_noisy", {{0, 0}, {50, 50}, {-50, -50}, {49.5, -3}, {-0.3, 0.2}}, 0.08},
        SequenceCase{"ten_noisy",
                     {{0, 0}, {3, 4}, {6, 8}, {9, 12}, {-20, 15}, {25, -25}, {-48, 2}, {1, -49}, {33.3, 33.3}, {0.5, 0.5}},
                     0.08}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlignSequenceTest, OffsetsAreAPureShift)
{
    ImageSequenceSpec spec = FieldSpec({{0, 0}, {17.3, -42.1}});
    spec.PositionNoise = 0.05;
    auto set = MakeImageSequence(spec);
    TImageData* ref = set->Images[0].get();
    TImageData* img = set->Images[1].get();
    ref->SortConstellationStarsByMag();
    img->SortConstellationStarsByMag();
    double x = -1;
    double y = -1;
    double rotation = 99;
    ASSERT_TRUE(set->ComputeXYOffset(ref->ConstellationList, img->ConstellationList, x, y, rotation));
    EXPECT_NEAR(x, 17.3, 0.1);
    EXPECT_NEAR(y, -42.1, 0.1);
    EXPECT_EQ(rotation, 0.0);
}

TEST(AlignSequenceTest, FramesThatCannotAlignAreDropped)
{
    ImageSequenceSpec spec = FieldSpec({{0, 0}, {5, 5}, {-5, 10}, {20, -20}});
    auto set = MakeImageSequence(spec);
    // Frame 3 shows another field.
    ImageSequenceSpec other = FieldSpec({{0, 0}}, 99);
    other.NamePrefix = "/data/other/frame";
    set->SetImageData(2, testing::MakeSequenceFrame(other, 0));
    // Frame 4 shows too few stars to align.
    set->Images[3]->ConstellationList.StarList.resize(3);

    set->MatchToImage1(nullptr, nullptr, nullptr);
    ASSERT_EQ(set->Images.size(), 2u);
    EXPECT_EQ(set->Images[0]->ImageName, testing::SequenceFrameName(spec, 0));
    EXPECT_EQ(set->Images[1]->ImageName, testing::SequenceFrameName(spec, 1));
    EXPECT_NEAR(set->Images[1]->DataStarList.StarList[0].Image1X -
                    set->Images[1]->DataStarList.StarList[0].CurrentImageX,
                5.0, 1e-9);
}

TEST(AlignSequenceTest, ASetOfOneIsOnlyPreparedAndAnEmptySetIsAnError)
{
    ImageSequenceSpec spec = FieldSpec({{3, 4}});
    auto set = MakeImageSequence(spec);
    set->Images[0]->AddCompStar({{1, 1}, 1});
    set->Images[0]->CompStarCount = 1;
    set->MatchToImage1(nullptr, nullptr, nullptr);
    ASSERT_EQ(set->Images.size(), 1u);
    const TImageData& img = *set->Images[0];
    EXPECT_EQ(img.CompStarCount, 0);
    EXPECT_EQ(img.CompStarListCount(), 0);
    for (const TDataStar& s : img.DataStarList.StarList) EXPECT_EQ(Num(s.Image1X), Num(s.CurrentImageX));
    // The pattern is sorted and its geometry built.
    const auto& pattern = img.ConstellationList.StarList;
    ASSERT_GE(pattern.size(), 2u);
    EXPECT_LE(pattern[0].InstMag, pattern[1].InstMag);
    EXPECT_EQ(pattern[1].DeltaNextX, pattern[0].CurrentImageX - pattern[1].CurrentImageX);

    TImageDataList empty;
    EXPECT_THROW(empty.MatchToImage1(nullptr, nullptr, nullptr), rtl::EListError);
}

// ------------------------------------------------------------ pattern pairs

// A reference pattern and the same stars seen shifted by (100, -50) with
// per-star measuring errors. Stars stand on a row from right to left at
// uneven spacings, so that each star's first free partner is the next one
// and its pair vector points to the right (a direction near 0 or 360).
struct PairCase {
    const char* name;
    std::vector<double> refDY;  // Y of each reference star above the row
    std::vector<double> errX;   // measuring errors of the shifted stars
    std::vector<double> errY;
    bool aligned;
    double meanX;  // expected offsets when aligned
    double meanY;
};

TConstellationStarList RowPattern(const std::vector<double>& dy, const std::vector<double>& errX,
                                  const std::vector<double>& errY, double shiftX, double shiftY)
{
    static const double kX[] = {900, 800, 670, 500, 280, 0, -350, -780, -1300};
    TConstellationStarList list;
    for (std::size_t i = 0; i < dy.size(); ++i) {
        TConstellationStar s;
        s.CurrentImageX = 2000 + kX[i] - shiftX + (i < errX.size() ? errX[i] : 0);
        s.CurrentImageY = 500 + dy[i] - shiftY + (i < errY.size() ? errY[i] : 0);
        s.InstMag = -10 + 0.3 * static_cast<double>(i);
        list.StarList.push_back(s);
    }
    return list;
}

class PatternPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PatternPairTest, OffsetsFromMatchedPairs)
{
    const PairCase& c = GetParam();
    const TConstellationStarList ref = RowPattern(c.refDY, {}, {}, 0, 0);
    const TConstellationStarList cur = RowPattern(c.refDY, c.errX, c.errY, -100, 50);
    TImageDataList set;
    double x = -7;
    double y = -7;
    double rotation = -7;
    EXPECT_EQ(set.ComputeXYOffset(ref, cur, x, y, rotation), c.aligned);
    if (c.aligned) {
        EXPECT_NEAR(x, c.meanX, 1e-9);
        EXPECT_NEAR(y, c.meanY, 1e-9);
        EXPECT_EQ(rotation, 0.0);
    } else {
        // A failure leaves the outputs as they were.
        EXPECT_EQ(x, -7);
        EXPECT_EQ(y, -7);
        EXPECT_EQ(rotation, -7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternPairTest,
    ::testing::Values(
        // n identical stars give n - 1 matched pairs (the last star has no
        // free partner): six stars align, five do not even with exact
        // offsets.
        PairCase{"six_stars", {0, 0, 0, 0, 0, 0}, {}, {}, true, -100, 50},
        PairCase{"five_stars", {0, 0, 0, 0, 0}, {}, {}, false, 0, 0},
        // Reference pairs point just above the row (direction near 360),
        // the measured pairs just below it (near 0): the same directions.
        PairCase{"across_zero", {0, 0.2, 0.4, 0.6, 0.8, 1.0}, {}, {0, -0.4, -0.8, -1.2, -1.6, -2.0}, true, -100, 50.8},
        // Offsets drifting 1.9 px from star to star stay within the pair
        // tolerance; over 6 matches their scatter is 3.55 px (accepted),
        // over 7 it is 4.10 px (rejected).
        PairCase{"drift_six", {0, 0, 0, 0, 0, 0, 0}, {0, 1.9, 3.8, 5.7, 7.6, 9.5, 11.4}, {}, true, -104.75, 50},
        PairCase{"drift_seven", {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1.9, 3.8, 5.7, 7.6, 9.5, 11.4, 13.3}, {}, false, 0,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternPairTest, ListsOfAnyLengthWork)
{
    // As many stars as a byte cannot count: the pattern loops must not wrap.
    ImageSequenceSpec spec = FieldSpec({{0, 0}, {-8, 6}});
    spec.Field = MakeSequenceField(256, 4096, 4096, 60, 3);
    spec.Width = spec.Height = 4096;
    spec.PatternStars = 256;
    auto set = MakeImageSequence(spec);
    double x = 0;
    double y = 0;
    double rotation = 0;
    ASSERT_TRUE(set->ComputeXYOffset(set->Images[0]->ConstellationList, set->Images[1]->ConstellationList, x, y,
                                     rotation));
    EXPECT_NEAR(x, -8, 1e-9);
    EXPECT_NEAR(y, 6, 1e-9);
}

TEST(ApplyXYOffsetTest, ShiftsThenTurnsAboutTheImageCentre)
{
    struct Case {
        double rotation;
        double x, y;        // current position
        double image1X, image1Y;
    };
    // Image 100 x 60 (centre 50, 30), shift (10, -5).
    const Case cases[] = {
        {0, 20.25, 40.5, 30.25, 35.5},
        {90, 40, 35, 50 + 0 + 0, 30 - 0 + 0},  // (50, 30) after the shift: the centre stays
        {90, 50, 45, 50 + 10, 30 - 10},        // (60, 40) after the shift
        {180, 50, 45, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        TImageData img;
        img.ImageWidth = 100;
        img.ImageHeight = 60;
        TConstellationStar p;
        p.CurrentImageX = c.x;
        p.CurrentImageY = c.y;
        img.AddConstellationStar(p);
        TDataStar d;
        d.CurrentImageX = c.x;
        d.CurrentImageY = c.y;
        img.AddDataStar(d);
        TImageDataList set;
        set.ApplyXYOffset(&img, 10, -5, c.rotation);
        EXPECT_NEAR(img.ConstellationList.StarList[0].Image1X, c.image1X, 1e-9);
        EXPECT_NEAR(img.ConstellationList.StarList[0].Image1Y, c.image1Y, 1e-9);
        EXPECT_NEAR(Num(img.DataStarList.StarList[0].Image1X), c.image1X, 1e-9);
        EXPECT_NEAR(Num(img.DataStarList.StarList[0].Image1Y), c.image1Y, 1e-9);
    }
}

}  // namespace
}  // namespace vxl
