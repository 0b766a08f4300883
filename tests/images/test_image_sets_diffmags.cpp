// Comparison stars and differential magnitudes of image sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "images/imagesets/image_data.h"
#include "tests/images/image_set_test_support.h"

namespace vxl {
namespace {

using testing::Num;

using testing::ImageSequenceSpec;

// Alignment has to come first: comparison stars are looked up by their position in image 1's
// frame, which MatchToImage1 fills in for each star. The magnitudes are then measured against each
// image's own comparison average.
TEST(DifferentialMagsTest, SequenceMagnitudesAgainstStableComparisonStars)
{
    ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(60, spec.Width, spec.Height, 60, 5);
    spec.Offsets = {{0, 0}, {20, -10}, {-35, 44}, {7.5, 7.5}, {-50, -50}};
    // One shift per offset, added to the stars of that frame as a change in transparency would be.
    // Frame 0 has none, so its average equals that of the field.
    spec.FrameMagShift = {0, 0.12, -0.2, 0.4, 0.05};
    // The variable is not among the comparison indexes, so its changes stay out of the averages.
    spec.VariableIndex = 9;
    spec.VariableAmplitude = 0.3;
    const std::vector<std::size_t> compIndexes = {2, 4, 30};
    const TCompPosArray comps = testing::SequenceCompPositions(spec, compIndexes);
    double compMean = 0;
    // The divisor is the number of comparison indexes and has to change with that list.
    for (std::size_t i : compIndexes) compMean += spec.Field[i].Mag / 3;

    auto set = testing::MakeImageSequence(spec);
    set->MatchToImage1(nullptr, nullptr, nullptr);
    set->ComputeDifferentialMags(comps, nullptr);
    ASSERT_EQ(set->Images.size(), spec.Offsets.size());

    // Image 1 sets the base average and keeps its stars as they were.
    EXPECT_NEAR(set->Images[0]->CompStarSum, compMean, 1e-9);
    // Despite its name, CompStarSum holds the mean of the comparison stars found, not their total;
    // CompStarCount says how many went into it.
    EXPECT_EQ(set->Images[0]->CompStarCount, 3);
    for (const TDataStar& s : set->Images[0]->DataStarList.StarList) EXPECT_EQ(Num(s.DiffMag), 0);

    for (std::size_t f = 1; f < set->Images.size(); ++f) {
        SCOPED_TRACE(f);
        const TImageData& img = *set->Images[f];
        EXPECT_EQ(img.CompStarCount, 3);
        EXPECT_NEAR(img.CompStarSum, compMean + spec.FrameMagShift[f], 1e-9);
        // In frame 3 the shift is 0.4: a stable star of field magnitude m measures m + 0.4 and the
        // average is compMean + 0.4, so the difference is m - compMean, as in the other frames.
        for (const TDataStar& s : img.DataStarList.StarList) {
            EXPECT_EQ(Num(s.CompAvg), img.CompStarSum);
            EXPECT_DOUBLE_EQ(Num(s.DiffMag), s.InstMag - img.CompStarSum);
        }
        // The transparency change is gone from the differential magnitudes:
        // a stable star reads its field magnitude less the comparison mean,
        // the variable as much fainter in odd frames.
        for (std::size_t i : {std::size_t{0}, std::size_t{9}}) {
            const TCompPos truth{spec.Field[i].X, spec.Field[i].Y};
            const TDataStar* found = nullptr;
            // The star is found by its aligned position, not by its index, so this also depends on
            // the alignment being good to a tenth of a pixel.
            for (const TDataStar& s : img.DataStarList.StarList)
                if (std::fabs(s.Image1X - truth.X) < 0.1 && std::fabs(s.Image1Y - truth.Y) < 0.1) found = &s;
            ASSERT_NE(found, nullptr);
            // Star 0 is stable and star 9 is the variable, which is 0.3 fainter in frames 1 and 3
            // and at its field magnitude in frames 2 and 4.
            const double variation = (i == 9 && f % 2 == 1) ? 0.3 : 0.0;
            EXPECT_NEAR(Num(found->DiffMag), spec.Field[i].Mag - compMean + variation, 1e-9);
        }
    }
}

// A small set on exact positions: comparison positions (100, 100) and
// (200, 200); every image holds a star on each, with magnitudes 10 and 12,
// plus one other star.
TDataStar StarAt(double x, double y, double mag)
{
    // The position in image 1's frame is set equal to the measured one, so sets built from these
    // stars count as aligned and the tests can skip MatchToImage1.
    TDataStar s;
    s.CurrentImageX = s.Image1X = x;
    s.CurrentImageY = s.Image1Y = y;
    s.InstMag = mag;
    return s;
}

// The tests rely on the order of the stars: index 0 is the other star, 1 and 2 are on the
// comparison positions, so pop_back() removes the second comparison star. File names count from 1,
// so Images[1] is img2.
std::unique_ptr<TImageDataList> SmallSet(std::size_t images)
{
    auto set = std::make_unique<TImageDataList>();
    for (std::size_t i = 0; i < images; ++i) {
        auto img = std::make_unique<TImageData>();
        img->ImageName = "/night/img" + std::to_string(i + 1) + ".fit";
        img->AddDataStar(StarAt(50, 60, 13));
        img->AddDataStar(StarAt(100, 100, 10));
        img->AddDataStar(StarAt(200, 200, 12));
        set->AddImage(std::move(img));
    }
    return set;
}

const TCompPosArray kComps = {{100, 100}, {200, 200}};

struct MissingCase {
    const char* name;
    // The star of the second comparison position in image 3, moved by
    // (dx, dy); "remove" takes it away.
    double dx, dy;
    // When set, the star is removed and dx and dy are not used.
    bool remove;
    bool kept;
};

class ComparisonLookupTest : public ::testing::TestWithParam<MissingCase> {};

// The average of magnitudes 10 and 12 is 11, and the other star of magnitude 13 then reads 13 - 11
// = 2. These values are exact in binary, so they are compared without a tolerance.
TEST_P(ComparisonLookupTest, ImagesLackingAComparisonStarAreDropped)
{
    auto set = SmallSet(4);
    auto& stars = set->Images[2]->DataStarList.StarList;
    if (GetParam().remove) {
        stars.pop_back();
    } else {
        stars[2].Image1X += GetParam().dx;
        stars[2].Image1Y += GetParam().dy;
    }
    set->ComputeDifferentialMags(kComps, nullptr);
    ASSERT_EQ(set->Images.size(), GetParam().kept ? 4u : 3u);
    // Image 1 is skipped because it only supplies the base average and gets no differential
    // magnitudes.
    for (std::size_t i = 1; i < set->Images.size(); ++i) {
        const TImageData& img = *set->Images[i];
        EXPECT_EQ(img.CompStarCount, 2);
        EXPECT_EQ(img.CompStarSum, 11);
        EXPECT_EQ(Num(img.DataStarList.StarList[0].DiffMag), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ComparisonLookupTest,
                         ::testing::Values(MissingCase{"near", 1.99, -1.99, false, true},
                                           MissingCase{"x_two", 2.0, 0, false, false},
                                           MissingCase{"y_two", 0, -2.0, false, false},
                                           MissingCase{"missing", 0, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counting stars instead of positions would give two here and let the image pass as complete, with
// an average of (10 + 11) / 2 = 10.5 instead of 10.
TEST(ComparisonLookupTest, APositionTakesOneStarOnly)
{
    // Image 2 has two stars on the first position and none on the second:
    // one position is found, not two.
    auto set = SmallSet(3);
    TImageData* img = set->Images[1].get();
    img->DataStarList.StarList[2] = StarAt(101, 99, 11);
    set->ResetCompAverage(img, kComps);
    EXPECT_EQ(img->CompStarCount, 1);
    EXPECT_EQ(img->CompStarSum, 10);
    TCompStar comp;
    ASSERT_TRUE(img->GetCompStar(0, comp));
    EXPECT_EQ(comp, (TCompStar{{100, 100}, 10}));

    // The same image is looked up again, finds one of the two positions and is dropped, so img3
    // moves up to index 1.
    set->ComputeDifferentialMags(kComps, nullptr);
    ASSERT_EQ(set->Images.size(), 2u);
    EXPECT_EQ(set->Images[1]->ImageName, "/night/img3.fit");

    // A star near two positions counts for the first only.
    TImageData single;
    // The star is one pixel from both positions on each axis, well within the limit of either.
    // Once the first has taken it, the second stays without a star.
    single.AddDataStar(StarAt(150, 150, 9));
    set->ResetCompAverage(&single, {{149, 149}, {151, 151}});
    EXPECT_EQ(single.CompStarCount, 1);
}

// The rule that drops incomplete images does not apply to image 1. It stays as the base with an
// average from the one star it has, 10, while image 2 finds both and averages 11.
TEST(ComparisonLookupTest, ImageOneKeepsWhatItFinds)
{
    auto set = SmallSet(2);
    set->Images[0]->DataStarList.StarList.pop_back();  // image 1 lacks the second star
    set->ComputeDifferentialMags(kComps, nullptr);
    ASSERT_EQ(set->Images.size(), 2u);
    EXPECT_EQ(set->Images[0]->CompStarCount, 1);
    EXPECT_EQ(set->Images[0]->CompStarSum, 10);
    EXPECT_EQ(set->Images[1]->CompStarSum, 11);
}

TEST(ComparisonLookupTest, WithoutComparisonPositionsNothingIsMeasured)
{
    auto set = SmallSet(3);
    // A value other than the default 0, so that any write to the differential magnitude would
    // show.
    set->Images[1]->DataStarList.StarList[0].DiffMag = 0.5;
    set->ComputeDifferentialMags({}, nullptr);
    ASSERT_EQ(set->Images.size(), 3u);
    const TDataStar& s = set->Images[1]->DataStarList.StarList[0];
    EXPECT_EQ(Num(s.DiffMag), 0.5);
    EXPECT_EQ(Num(s.CompAvg), 0);
    EXPECT_EQ(set->Images[1]->CompStarSum, 0);
    // An average over no positions would be 0 / 0, a NaN, so an empty position list has to end the
    // work before the division.
    EXPECT_FALSE(std::isnan(set->Images[1]->CompStarSum));
}

// CompStarCount is reset on each call but CompStarSum is replaced only when a star is found. After
// a failed lookup the sum is left from earlier, so the count has to be consulted before using it.
// The second call gives 2 and 11, showing that nothing accumulates.
TEST(ComparisonLookupTest, ResetCompAverageKeepsTheOldValueWhenNothingIsFound)
{
    auto set = SmallSet(1);
    TImageData* img = set->Images[0].get();
    img->CompStarSum = 4.25;
    set->ResetCompAverage(img, {{900, 900}});
    EXPECT_EQ(img->CompStarSum, 4.25);
    EXPECT_EQ(img->CompStarCount, 0);
    set->ResetCompAverage(img, kComps);
    EXPECT_EQ(img->CompStarSum, 11);
    EXPECT_EQ(img->CompStarCount, 2);
}

// An empty set is accepted here, unlike in MatchToImage1, which throws for one.
TEST(ComparisonLookupTest, AnEmptySetIsLeftAlone)
{
    TImageDataList set;
    set.ComputeDifferentialMags(kComps, nullptr);
    EXPECT_EQ(set.Count(), 0);
}

}  // namespace
}  // namespace vxl
