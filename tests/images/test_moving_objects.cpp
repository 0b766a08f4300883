// Moving-object candidates, the working star list, its thinning and its
// text files.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/temp_folder.h"
#include "foundation/global_vars.h"
#include "images/imagesets/image_data.h"
#include "images/imagesets/moving_objects.h"
#include "image_set_test_support.h"
#include "platform/rtl/exceptions.h"

namespace vxl {
namespace {

// A star whose current position is its image-1 position unless given.
TDataStar Star(double x1, double y1, double t = 0, const char* image = "/data/a.fit", double cx = NAN, double cy = NAN)
{
    TDataStar s;
    s.Image1X = x1;
    s.Image1Y = y1;
    // NAN stands for a coordinate not given, and X and Y are tested separately. A test by equality
    // would not work, since NAN is not equal to itself.
    s.CurrentImageX = std::isnan(cx) ? x1 : cx;
    s.CurrentImageY = std::isnan(cy) ? y1 : cy;
    s.ImageDateTime = t;
    s.ImageName = image;
    // The fixed magnitude and the flag of 3 differ from zero on purpose of the copy test: an
    // observation takes over the magnitude but starts with flag 0.
    s.InstMag = -8.5;
    s.Flag = 3;
    return s;
}

// Reads raw bytes so that CR LF line ends can be compared. A missing file reads as an empty
// string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Sets the Logs folder for one test and restores it.
struct LogsFolder {
    testing::TempFolder folder;
    // Members are initialised before the constructor's body runs, so this holds the old folder and
    // not the temporary one.
    std::string saved = VXLLogsDir;
    LogsFolder() { VXLLogsDir = folder.Dir(); }
    // The global goes back to its old value before the temporary folder is destroyed, even when a
    // test leaves early.
    ~LogsFolder() { VXLLogsDir = saved; }
};

TEST(MovingObject, ObservationsCopyTheStarAndSortByTime)
{
    TMovingObject obj;
    obj.AddObservation(Star(10, 20, 3.0, "/n/late.fit", 11, 21));
    obj.AddObservation(Star(30, 40, 1.0, "/n/early.fit"));
    ASSERT_EQ(obj.MObjectList.size(), 2u);
    // Refers to a place in the list, not to a star: after SortByDate the same reference would show
    // the other observation.
    const TMovingObjectRec& r = obj.MObjectList[0];
    EXPECT_EQ(r.CurrentImageX, 11);
    EXPECT_EQ(r.CurrentImageY, 21);
    EXPECT_EQ(r.Image1X, 10);
    EXPECT_EQ(r.Image1Y, 20);
    EXPECT_EQ(r.Flag, 0);
    EXPECT_EQ(r.Mag, -8.5);
    EXPECT_EQ(r.ImageName, "/n/late.fit");
    EXPECT_EQ(r.ObjName, "");
    EXPECT_EQ(r.ObjRA, 0);

    obj.SortByDate();
    EXPECT_EQ(obj.MObjectList[0].ImageName, "/n/early.fit");

    TMovingObjectRec out;
    // A marker value: the failed lookups below must leave the record as it was. Index 2 is one
    // past the end and -1 lies before the start.
    out.Mag = 77;
    EXPECT_FALSE(obj.GetTarget(2, out));
    EXPECT_FALSE(obj.GetTarget(-1, out));
    EXPECT_EQ(out.Mag, 77);
    EXPECT_TRUE(obj.GetTarget(1, out));
    EXPECT_EQ(out.ImageName, "/n/late.fit");

    TMovingObject copy;
    copy.Name = "old";
    // Copying from null changes nothing and raises nothing.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Name, "old");
    obj.Name = "Target001";
    copy.Assign(&obj);
    EXPECT_EQ(copy.Name, "Target001");
    EXPECT_EQ(copy.MObjectList, obj.MObjectList);
}

TEST(MovingObjectList, TargetsAreOwnedAndIndexedSafely)
{
    TMovingObjectList list;
    for (const char* name : {"Target001", "Target002", "Target003"}) {
        auto t = std::make_unique<TMovingObject>();
        t->Name = name;
        // The list takes over the target, so t is empty after this call.
        list.AddTarget(std::move(t));
    }
    EXPECT_EQ(list.GetTarget(3), nullptr);
    EXPECT_EQ(list.GetTarget(-1), nullptr);
    // An index equal to the count is ignored, so the next call still removes Target002 from a full
    // list, and Target003 moves down to index 1.
    list.DeleteTarget(3);
    list.DeleteTarget(1);
    ASSERT_EQ(list.TargetCount(), 2);
    EXPECT_EQ(list.GetTarget(1)->Name, "Target003");
    auto other = std::make_unique<TMovingObject>();
    other->Name = "X";
    // Replaces the target at index 0, and the list now owns the new one.
    list.SetTarget(0, std::move(other));
    EXPECT_EQ(list.GetTarget(0)->Name, "X");
}

TEST(MovingObjectList, SortsByPositionAndByTimeThenPosition)
{
    TMovingObjectList list;
    // Two stars share X 5, so Y has to decide between them, and two share time 2.0, so position
    // has to decide there.
    list.AddObservation(Star(5, 1, 2.0));
    list.AddObservation(Star(5, 0.5, 1.0));
    list.AddObservation(Star(1, 9, 2.0));
    list.SortDataStarsByXY();
    std::vector<std::pair<double, double>> xy;
    for (const TDataStar& s : list.StarsList) xy.emplace_back(double{s.Image1X}, double{s.Image1Y});
    EXPECT_EQ(xy, (std::vector<std::pair<double, double>>{{1, 9}, {5, 0.5}, {5, 1}}));
    list.SortDataStarsByDateXY();
    xy.clear();
    for (const TDataStar& s : list.StarsList) xy.emplace_back(double{s.Image1X}, double{s.Image1Y});
    // Time 1.0 comes first although its X is 5; among the two at time 2.0, X 1 comes before X 5.
    EXPECT_EQ(xy, (std::vector<std::pair<double, double>>{{5, 0.5}, {1, 9}, {5, 1}}));
}

// Stars that share a place (within 2 px in X and Y) go, all of them;
// stars alone at their place stay.
TEST(MovingObjectList, ThinningRemovesEveryStarSeenTwiceAtItsPlace)
{
    // The limit holds for X and Y separately and includes the limit itself: from (10, 10) to (12,
    // 8) both differences are 2 and both stars go, while 12.01 is 2.01 away and both stay. Stars
    // close in X but 20 px apart in Y are different places.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> stars;
        std::vector<std::pair<double, double>> left;
    };
    const Case cases[] = {
        {"still star in three images", {{100, 100}, {100.4, 99.8}, {99.7, 100.2}, {300, 50}}, {{300, 50}}},
        {"moves less than 2 px", {{10, 10}, {11.9, 11.9}, {40, 10}}, {{40, 10}}},
        {"exactly 2 px apart counts as one place", {{10, 10}, {12, 8}}, {}},
        {"just over 2 px apart", {{10, 10}, {12.01, 10}}, {{10, 10}, {12.01, 10}}},
        {"near in X only", {{10, 10}, {10.5, 30}}, {{10, 10}, {10.5, 30}}},
        // 10 takes 11.5 with it; 13 is no twin of 10 and stays.
        {"chain of three", {{10, 10}, {11.5, 10}, {13, 10}}, {{13, 10}}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        TMovingObjectList list;
        for (auto [x, y] : c.stars) list.AddObservation(Star(x, y));
        // Thinning is run on a list in order of X and then Y, and the stars left are expected in
        // that order too.
        list.SortDataStarsByXY();
        // True means the pass ran to its end, which also holds for an empty list. The progress
        // function may be null.
        EXPECT_TRUE(list.RemoveStationaryStars(2.0, nullptr)) << c.what;
        std::vector<std::pair<double, double>> left;
        for (const TDataStar& s : list.StarsList) left.emplace_back(double{s.Image1X}, double{s.Image1Y});
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST(MovingObjectList, ThinningReportsProgressAndStopsWhenAsked)
{
    TMovingObjectList list;
    // The stars stand 10 px apart, well over the limit of 2, and each is a tenth of the work, so
    // progress moves in steps of 10 percent.
    for (int i = 0; i < 10; ++i) list.AddObservation(Star(10.0 * i, 0));
    std::vector<int> seen;
    EXPECT_FALSE(list.RemoveStationaryStars(2.0, [&](std::int32_t p) {
        seen.push_back(p);
        // Returning true asks the pass to stop. That happens at the fourth report, so 30 is the
        // last value seen.
        return seen.size() == 4;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(list.StarsList.size(), 10u);
}

TEST(MovingObjectList, StarFileLinesAreRightAlignedWithTheImageFileName)
{
    LogsFolder logs;
    TMovingObjectList list;
    // True writes the list to MOSEARCH_PRE.TXT and false to MOSEARCH_POST.TXT. An empty list still
    // gives a file with its heading.
    list.WriteDataToFile(true);
    EXPECT_EQ(ReadFile(logs.folder.Path("MOSEARCH_PRE.TXT")), "      CI X      CI Y      I1 X      I1 Y\r\n");
    EXPECT_FALSE(logs.folder.Exists("MOSEARCH_POST.TXT"));

    // The current position is written first, then the one in image 1, in columns of 10 characters
    // with two decimals. 1234567.89 fills its column and 12345678.90 takes 11 characters: it is
    // written whole, not cut, so the columns run together. The folder is left off the image name.
    list.AddObservation(Star(1234567.891, 12345678.9, 0, "/night/frames/m67_001.fit", 3.456, -3.456));
    list.AddObservation(Star(0.004, 999.995, 0, "plain.fit", 12.5, 0));
    list.WriteDataToFile(false);
    EXPECT_EQ(ReadFile(logs.folder.Path("MOSEARCH_POST.TXT")),
              "      CI X      CI Y      I1 X      I1 Y\r\n"
              "      3.46     -3.461234567.8912345678.90 m67_001.fit\r\n"
              "     12.50      0.00      0.00   1000.00 plain.fit\r\n");
}

TEST(MovingObjectList, UnwritableLogsFolderRaisesAnInputOutputError)
{
    LogsFolder logs;
    // Neither level of this folder exists, and writing the list does not create them. The old
    // folder is still restored by the destructor.
    VXLLogsDir = logs.folder.Path("missing/deeper");
    TMovingObjectList list;
    EXPECT_THROW(list.WriteDataToFile(true), rtl::EInOutError);
}

// ------------------------------------------------------ the search

// Three frames of a field of stable stars, shifted by up to 50 px, with an
// object moving 12 px right and 9 px down per frame.
testing::ImageSequenceSpec MoverSpec(std::size_t FieldStars = 40)
{
    testing::ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(FieldStars, spec.Width, spec.Height, 60, 11);
    // A frame shows a star at its field position less the offset, so the mover's X in the third
    // frame is 400.5 + 24 + 41 = 465.5.
    spec.Offsets = {{0, 0}, {23.5, -17.25}, {-41, 36.5}};
    spec.HasMover = true;
    // The magnitude -9.1 also serves as a mark by which a test finds the mover among the field
    // stars.
    spec.Mover = {400.5, 300.25, -9.1};
    spec.MoverDX = 12;
    spec.MoverDY = 9;
    return spec;
}

TEST(MovingObjectSearch, FindsTheMoverAloneWithItsObservationsInOrder)
{
    struct Case {
        double dx, dy;  // motion per frame, pixels
        int maxMotion;
    };
    // The limit applies to the whole way from the first frame to the last. The motions are 15, 5
    // and 50 px per frame, so 30, 10 and 100 px in all, under limits of 60, 12 and 110.
    for (const Case& c : {Case{12, 9, 60}, Case{-3, 4, 12}, Case{30, -40, 110}}) {
        testing::ImageSequenceSpec spec = MoverSpec();
        spec.MoverDX = c.dx;
        spec.MoverDY = c.dy;
        auto set = testing::MakeImageSequence(spec);
        TMovingObjectList found;
        set->FindMovingObjects(&found, 2.0, c.maxMotion, nullptr, nullptr);
        // A single target means that no field star was taken for a mover.
        ASSERT_EQ(found.TargetCount(), 1) << c.dx << " " << c.dy;
        const TMovingObject& t = *found.GetTarget(0);
        EXPECT_EQ(t.Name, "Target001");
        ASSERT_EQ(t.MObjectList.size(), 3u);
        for (std::size_t f = 0; f < 3; ++f) {
            const TMovingObjectRec& r = t.MObjectList[f];
            EXPECT_EQ(r.ImageName, testing::SequenceFrameName(spec, f)) << f;
            // Positions in image 1 come from aligning the frames, so 0.1 px is allowed. The
            // frame's own position below is not converted and has to match almost exactly.
            EXPECT_NEAR(r.Image1X, spec.Mover.X + c.dx * f, 0.1) << f;
            EXPECT_NEAR(r.Image1Y, spec.Mover.Y + c.dy * f, 0.1) << f;
            EXPECT_NEAR(r.CurrentImageX, spec.Mover.X + c.dx * f - spec.Offsets[f].X, 1e-9) << f;
            EXPECT_EQ(r.Mag, spec.Mover.Mag);
            EXPECT_EQ(r.ImageDateTime, spec.StartTime + spec.TimeStep * f);
        }
    }
}

TEST(MovingObjectSearch, NumbersContinueAndTheSearchNeedsThreeAlignedImages)
{
    struct Case {
        const char* what;
        std::vector<TCompPos> offsets;
        int targetsBefore;
        std::vector<std::string> names;
    };
    // A new target is numbered by its place in the list, whatever the others are called: after A
    // and B comes Target003. With two or four images nothing is added, and the targets already
    // listed stay.
    const Case cases[] = {
        {"two targets already listed", {{0, 0}, {5, 5}, {-5, 10}}, 2, {"A", "B", "Target003"}},
        {"four images", {{0, 0}, {5, 5}, {-5, 10}, {3, 3}}, 1, {"A"}},
        {"two images", {{0, 0}, {5, 5}}, 0, {}},
    };
    for (const Case& c : cases) {
        testing::ImageSequenceSpec spec = MoverSpec();
        spec.Offsets = c.offsets;
        auto set = testing::MakeImageSequence(spec);
        TMovingObjectList found;
        for (int i = 0; i < c.targetsBefore; ++i) {
            found.AddTarget(std::make_unique<TMovingObject>());
            found.GetTarget(i)->Name = std::string(1, char('A' + i));
        }
        set->FindMovingObjects(&found, 2.0, 60, nullptr, nullptr);
        std::vector<std::string> names;
        for (const auto& t : found.Targets) names.push_back(t->Name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// Frames taken at one time describe no motion: no target, no failure.
TEST(MovingObjectSearch, FramesWithEqualTimesGiveNoTarget)
{
    // All three times equal, then the last two, then the first two.
    const double times[][3] = {{0, 0, 0}, {0, 0.01, 0.01}, {0, 0, 0.02}};
    for (const auto& t : times) {
        auto set = testing::MakeImageSequence(MoverSpec());
        for (int f = 0; f < 3; ++f) {
            TImageData& img = *set->Images[f];
            img.ImageDateTime = 2460000.5 + t[f];
            // The time is held by the image and again by each of its stars, so both are changed to
            // agree.
            for (TDataStar& s : img.DataStarList.StarList) s.ImageDateTime = img.ImageDateTime;
        }
        TMovingObjectList found;
        set->FindMovingObjects(&found, 2.0, 60, nullptr, nullptr);
        EXPECT_EQ(found.TargetCount(), 0) << t[1] << " " << t[2];
    }
}

TEST(MovingObjectSearch, MotionBeyondTheLimitOrOffTheLineIsNoTarget)
{
    struct Case {
        const char* what;
        int maxMotion;
        double secondFrameJog;  // pixels the mover stands off its line in frame 2
        int targets;
    };
    // The mover goes 15 px per frame, 30 px in all, so a limit of 30 is just enough. With a
    // tolerance of 2 px, a jog of 0.9 counts twice as 1.8 and passes, while 1.1 counts as 2.2 and
    // fails.
    const Case cases[] = {
        {"motion 30 px within 30", 30, 0, 1},
        {"motion 30 px beyond 29", 29, 0, 0},
        // the jog counts once in the line test and twice in the other two
        {"0.9 px off the line", 60, 0.9, 1},
        {"1.1 px off the line", 60, 1.1, 0},
    };
    for (const Case& c : cases) {
        testing::ImageSequenceSpec spec = MoverSpec();
        // Motion along X alone puts the jog in Y square to the path.
        spec.MoverDY = 0;
        spec.MoverDX = 15;
        auto set = testing::MakeImageSequence(spec);
        for (TDataStar& s : set->Images[1]->DataStarList.StarList)
            if (s.InstMag == spec.Mover.Mag) s.CurrentImageY += c.secondFrameJog;
        TMovingObjectList found;
        set->FindMovingObjects(&found, 2.0, c.maxMotion, nullptr, nullptr);
        EXPECT_EQ(found.TargetCount(), c.targets) << c.what;
    }
}

// The working list before and after the stationary stars are thinned out,
// as the two star files show it, for a small field.
TEST(MovingObjectSearch, StarFilesOfASmallFieldMatchTheirGoldenCopies)
{
    LogsFolder logs;
    testing::ImageSequenceSpec spec = MoverSpec(8);
    spec.NamePrefix = "/data/night/golden";
    auto set = testing::MakeImageSequence(spec);
    TMovingObjectList found;
    set->FindMovingObjects(&found, 2.0, 60, nullptr, nullptr);
    ASSERT_EQ(found.TargetCount(), 1);

    // The working list is rebuilt from the stars of all frames, so both files can be written
    // around a thinning step run here.
    TMovingObjectList work;
    for (const auto& img : set->Images)
        for (const TDataStar& s : img->DataStarList.StarList) work.AddObservation(s);
    work.SortDataStarsByXY();
    // Has to come before the thinning, which removes stars from this same list.
    work.WriteDataToFile(true);
    ASSERT_TRUE(work.RemoveStationaryStars(2.0, nullptr));
    work.WriteDataToFile(false);
    // Both files are compared byte for byte, line ends included, so a change of column width or
    // rounding shows up here too.
    for (const char* name : {"MOSEARCH_PRE.TXT", "MOSEARCH_POST.TXT"})
        EXPECT_EQ(ReadFile(logs.folder.Path(name)), ReadFile(std::string(VXL_FIXTURES_DIR) + "/mosearch/" + name))
            << name;
}

}  // namespace
}  // namespace vxl
