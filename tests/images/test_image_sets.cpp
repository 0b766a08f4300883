// Image star lists and image data sets: pattern geometry, index checks,
// the reference image and the sorts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "images/imagesets/image_data.h"
#include "images/imagesets/image_star_lists.h"
#include "tests/images/image_set_test_support.h"

namespace vxl {
namespace {

using testing::Num;

// Both star types name these three fields alike, so one template serves them. The other fields
// keep what the star type's default construction gives them, so two stars built from the same
// arguments compare equal.
template <class Star>
Star StarAt(double x, double y, double mag)
{
    Star s;
    s.CurrentImageX = x;
    s.CurrentImageY = y;
    s.InstMag = mag;
    return s;
}

TConstellationStar PatternStar(double x, double y, double mag = 0) { return StarAt<TConstellationStar>(x, y, mag); }
TDataStar DataStar(double x, double y, double mag = 0) { return StarAt<TDataStar>(x, y, mag); }

// ------------------------------------------------------------ pattern geometry

struct GeometryCase {
    // Used as the test name's suffix, so it must be unique within the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<TConstellationStar> stars;
    // Expected vector and direction of each star in turn.
    std::vector<std::array<double, 3>> expected;
};

// The parameterised cases run under the suite name "Cases/BuildConstellationTest", so the plain
// TEST of the same name further down forms a suite of its own.
class BuildConstellationTest : public ::testing::TestWithParam<GeometryCase> {};

// The vector is the neighbour's position minus the star's own. In case "two" star 0 at (10, 20)
// has star 1 at (10, 10) as its neighbour: (10 - 10, 10 - 20) = (0, -10), which points up in the
// image and reads 90.
TEST_P(BuildConstellationTest, VectorsPointToThePreviousStar)
{
    TConstellationStarList list;
    list.StarList = GetParam().stars;
    list.BuildConstellation();
    // The loop indexes the expected values by star, so a list of another length must stop the test
    // here and not read past their end.
    ASSERT_EQ(list.StarList.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < list.StarList.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(list.StarList[i].DeltaNextX, GetParam().expected[i][0]);
        EXPECT_DOUBLE_EQ(list.StarList[i].DeltaNextY, GetParam().expected[i][1]);
        // The expected angles are written with seven decimals, hence the wider tolerance than for
        // the vectors.
        EXPECT_NEAR(list.StarList[i].AngleNextPoint, GetParam().expected[i][2], 1e-6);
        // The positions themselves stay.
        EXPECT_EQ(list.StarList[i].CurrentImageX, GetParam().stars[i].CurrentImageX);
    }
}

// In "four", star 0 wraps round to star 3 at (-10, -10): the vector is (-10, -10), left and up, so
// 135. Star 1 at (10, -10) looks back to star 0 at the origin: (-10, 10), left and down, so 225.
// An empty list must pass through without the wrap to the last star touching an element.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildConstellationTest,
    ::testing::Values(
        // A lone star is its own neighbour: no vector, direction 270.
        GeometryCase{"one", {PatternStar(5, 5)}, {{0, 0, 270}}},
        // Each is the other's neighbour: opposite vectors 180 degrees apart;
        // image Y grows downwards, so a neighbour above (smaller Y) is at 90.
        GeometryCase{"two", {PatternStar(10, 20), PatternStar(10, 10)}, {{0, -10, 90}, {0, 10, 270}}},
        // The first star's neighbour is the last; each other star's the one
        // before it. Directions in all four quadrants.
        GeometryCase{"four",
                     {PatternStar(0, 0), PatternStar(10, -10), PatternStar(0, -20), PatternStar(-10, -10)},
                     {{-10, -10, 135}, {-10, 10, 225}, {10, 10, 315}, {10, -10, 45}}},
        // Just below the X axis the direction is near 360, never negative.
        GeometryCase{"near360", {PatternStar(0, 0), PatternStar(100, -0.1)}, {{100, -0.1, 0.0572957}, {-100, 0.1, 180.0572957}}},
        GeometryCase{"empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Star 0's neighbour lies at (100, 0.1), slightly lower in the image, so the raw angle is about
// -0.0572957 degrees. Adding 360 gives 359.9427043. The second check keeps the range half open:
// 360 itself must not appear, since that direction is 0.
TEST(BuildConstellationTest, DirectionJustUnderTheAxisWrapsBelow360)
{
    TConstellationStarList list;
    list.StarList = {PatternStar(0, 0), PatternStar(100, 0.1)};
    list.BuildConstellation();
    EXPECT_NEAR(list.StarList[0].AngleNextPoint, 359.9427043, 1e-6);
    EXPECT_LT(list.StarList[0].AngleNextPoint, 360.0);
}

// ---------------------------------------------------------------- index checks

TEST(ImageStarListsTest, OutOfRangeIndexesReadAndWriteNothing)
{
    TConstellationStarList patterns;
    patterns.StarList = {PatternStar(1, 2), PatternStar(3, 4)};
    TDataStarList data;
    data.StarList = {DataStar(1, 2), DataStar(3, 4)};
    TImageData img;
    img.AddConstellationStar(PatternStar(1, 2));
    img.AddDataStar(DataStar(1, 2));
    img.AddCompStar({{1, 2}, 3});

    // No star in the lists has the value -7, so a marker shows both kinds of damage: an output
    // overwritten by a failed read, and a list entry overwritten by a write that should have been
    // ignored.
    const TConstellationStar patternMarker = PatternStar(-7, -7, -7);
    TDataStar dataMarker = DataStar(-7, -7, -7);
    const TCompStar compMarker{{-7, -7}, -7};
    // One index below the range, the first one past the end of the two-star lists, and one far
    // outside.
    for (std::int32_t idx : {-1, 2, 1000}) {
        SCOPED_TRACE(idx);
        TConstellationStar p = patternMarker;
        EXPECT_FALSE(patterns.GetStar(idx, p));
        EXPECT_EQ(p, patternMarker);
        TDataStar d = dataMarker;
        EXPECT_FALSE(data.GetStar(idx, d));
        EXPECT_EQ(d, dataMarker);
        // A write at Count() must not append either, which is why the counts are compared after
        // it.
        patterns.SetStar(idx, patternMarker);
        data.SetStar(idx, dataMarker);
        EXPECT_EQ(patterns.Count(), 2);
        EXPECT_EQ(data.Count(), 2);

        // For one star the first index past the end is 1, so 2 is mapped to 1 to keep testing that
        // boundary; -1 and 1000 are outside both lengths.
        const std::int32_t imgIdx = idx == 2 ? 1 : idx;  // the image's lists hold one star
        p = patternMarker;
        d = dataMarker;
        TCompStar c = compMarker;
        EXPECT_FALSE(img.GetConstellationStar(imgIdx, p));
        EXPECT_FALSE(img.GetDataStars(imgIdx, d));
        EXPECT_FALSE(img.GetCompStar(imgIdx, c));
        EXPECT_EQ(p, patternMarker);
        EXPECT_EQ(d, dataMarker);
        EXPECT_EQ(c, compMarker);
        img.SetConstellationStar(imgIdx, patternMarker);
        img.SetDataStars(imgIdx, dataMarker);
        img.SetCompStar(imgIdx, compMarker);
    }
    // The last entries are the ones a write clamped to the end of the list would have hit.
    EXPECT_EQ(patterns.StarList[1], PatternStar(3, 4));
    EXPECT_EQ(data.StarList[1], DataStar(3, 4));
    TCompStar c;
    ASSERT_TRUE(img.GetCompStar(0, c));
    // The extra parentheses keep the commas of the braced value from being taken as separators of
    // macro arguments.
    EXPECT_EQ(c, (TCompStar{{1, 2}, 3}));
    ASSERT_EQ(img.ConstellationList.Count(), 1);
    EXPECT_EQ(img.ConstellationList.StarList[0], PatternStar(1, 2));

    // A valid index reads and writes.
    img.SetDataStars(0, dataMarker);
    TDataStar d;
    ASSERT_TRUE(img.GetDataStars(0, d));
    EXPECT_EQ(d, dataMarker);
}

// ------------------------------------------------------------------ TImageData

TEST(ImageDataTest, SetAsImage1GivesEveryStarItsOwnPositionNameAndTime)
{
    TImageData img;
    // The name is 312 characters long: 7 for the folder, 300 letters and 5 for the extension.
    // Pattern stars keep all of it, while data stars hold the first 255 characters, so code
    // comparing names across the two lists must allow for the cut.
    img.ImageName = "/night/" + std::string(300, 'n') + ".fits";
    // This time and the fractional positions below are exact in binary, so the copies can be
    // compared for equality without a tolerance.
    img.ImageDateTime = 2460000.25;
    img.AddConstellationStar(PatternStar(10.5, 20.25));
    img.AddConstellationStar(PatternStar(30, 40));
    img.AddDataStar(DataStar(10.5, 20.25));
    img.AddDataStar(DataStar(-3, 7));
    img.SetAsImage1();
    for (const TConstellationStar& s : img.ConstellationList.StarList) {
        EXPECT_EQ(s.Image1X, s.CurrentImageX);
        EXPECT_EQ(s.Image1Y, s.CurrentImageY);
        EXPECT_EQ(s.ImageName, img.ImageName);
        EXPECT_EQ(s.ImageDateTime, 2460000.25);
    }
    for (const TDataStar& s : img.DataStarList.StarList) {
        EXPECT_EQ(Num(s.Image1X), Num(s.CurrentImageX));
        EXPECT_EQ(Num(s.Image1Y), Num(s.CurrentImageY));
        EXPECT_EQ(s.ImageName.str(), img.ImageName.substr(0, 255));
        EXPECT_EQ(Num(s.ImageDateTime), 2460000.25);
    }
}

TEST(ImageDataTest, PatternStarsSortBrightestFirst)
{
    TImageData img;
    for (double mag : {-8.0, -12.5, 3.0, -9.0, -12.6}) img.AddConstellationStar(PatternStar(mag, 0, mag));
    img.SortConstellationStarsByMag();
    std::vector<double> mags;
    for (const TConstellationStar& s : img.ConstellationList.StarList) mags.push_back(s.InstMag);
    EXPECT_EQ(mags, (std::vector<double>{-12.6, -12.5, -9.0, -8.0, 3.0}));
}

// --------------------------------------------------------------- TImageDataList

std::unique_ptr<TImageData> Image(const std::string& name, double time)
{
    auto img = std::make_unique<TImageData>();
    img->ImageName = name;
    img->ImageDateTime = time;
    return img;
}

// Names identify the images after a call has moved, replaced or removed entries, so a whole list
// can be compared in one check.
std::vector<std::string> Names(const TImageDataList& list)
{
    std::vector<std::string> names;
    for (const auto& img : list.Images) names.push_back(img->ImageName);
    return names;
}

// Reads outside the list return a null pointer, including index 0 of an empty list, so callers
// have to test the result before using it.
TEST(ImageDataListTest, IndexesOutsideTheListGiveAndChangeNothing)
{
    TImageDataList list;
    EXPECT_FALSE(list.Abort);
    EXPECT_EQ(list.GetImageData(0), nullptr);
    list.AddImage(Image("a", 1));
    list.AddImage(Image("b", 2));
    EXPECT_EQ(list.GetImageData(-1), nullptr);
    EXPECT_EQ(list.GetImageData(list.Count()), nullptr);
    ASSERT_NE(list.GetImageData(1), nullptr);
    EXPECT_EQ(list.GetImageData(1)->ImageName, "b");

    // Setting never appends: index 2 equals Count() here, and the image passed in is simply
    // dropped. Only AddImage makes the list longer.
    list.SetImageData(-1, Image("x", 0));
    list.SetImageData(2, Image("y", 0));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b"}));
    list.SetImageData(0, Image("c", 3));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b"}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageDataListTest, SortImagesByDateEarliestFirst)
{
    TImageDataList list;
    list.AddImage(Image("c", 2460000.30));
    // A NaN compares false with every number. Under a plain less-than it would seem equal to all
    // its neighbours and break the ordering a sort relies on, so it stands in the middle of the
    // input, where such a comparison could leave the rest unsorted.
    list.AddImage(Image("nan", std::numeric_limits<double>::quiet_NaN()));
    list.AddImage(Image("a", 2460000.10));
    list.AddImage(Image("b", 2460000.20));
    list.AddImage(Image("a2", 2460000.1000004));  // equal to "a" at the sort's resolution
    list.SortImagesByDate();
    const std::vector<std::string> names = Names(list);
    // The checks below index five names, so a lost image must end the test first.
    ASSERT_EQ(names.size(), 5u);
    // The two equal times come first in either order; a time that is not a
    // number sorts last.
    EXPECT_TRUE((names[0] == "a" && names[1] == "a2") || (names[0] == "a2" && names[1] == "a"));
    EXPECT_EQ(names[2], "b");
    EXPECT_EQ(names[3], "c");
    EXPECT_EQ(names[4], "nan");

    // Times a microday apart or more are in order, whichever came first:
    // exposures 30 seconds, 0.1 seconds and one microday apart.
    for (double gap : {30.0 / 86400, 0.1 / 86400, 1e-6}) {
        // The later image is added first, so a sort that took the two times as equal could leave
        // them in the wrong order. The smallest gap, 1e-6 day, is the limit: the 4e-7 between "a"
        // and "a2" above counts as equal.
        TImageDataList pair;
        pair.AddImage(Image("later", 2460000.10 + gap));
        pair.AddImage(Image("earlier", 2460000.10));
        pair.SortImagesByDate();
        EXPECT_EQ(Names(pair), (std::vector<std::string>{"earlier", "later"})) << gap;
    }
}

}  // namespace
}  // namespace vxl
