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
#include "images/imagesets/moving_objects.h"
#include "platform/rtl/exceptions.h"

namespace vxl {
namespace {

// A star whose current position is its image-1 position unless given.
TDataStar Star(double x1, double y1, double t = 0, const char* image = "/data/a.fit", double cx = NAN, double cy = NAN)
{
    TDataStar s;
    s.Image1X = x1;
    s.Image1Y = y1;
    s.CurrentImageX = std::isnan(cx) ? x1 : cx;
    s.CurrentImageY = std::isnan(cy) ? y1 : cy;
    s.ImageDateTime = t;
    s.ImageName = image;
    s.InstMag = -8.5;
    s.Flag = 3;
    return s;
}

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
    std::string saved = VXLLogsDir;
    LogsFolder() { VXLLogsDir = folder.Dir(); }
    ~LogsFolder() { VXLLogsDir = saved; }
};

TEST(MovingObject, ObservationsCopyTheStarAndSortByTime)
{
    TMovingObject obj;
    obj.AddObservation(Star(10, 20, 3.0, "/n/late.fit", 11, 21));
    obj.AddObservation(Star(30, 40, 1.0, "/n/early.fit"));
    ASSERT_EQ(obj.MObjectList.size(), 2u);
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
    out.Mag = 77;
    EXPECT_FALSE(obj.GetTarget(2, out));
    EXPECT_FALSE(obj.GetTarget(-1, out));
    EXPECT_EQ(out.Mag, 77);
    EXPECT_TRUE(obj.GetTarget(1, out));
    EXPECT_EQ(out.ImageName, "/n/late.fit");

    TMovingObject copy;
    copy.Name = "old";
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
        list.AddTarget(std::move(t));
    }
    EXPECT_EQ(list.GetTarget(3), nullptr);
    EXPECT_EQ(list.GetTarget(-1), nullptr);
    list.DeleteTarget(3);
    list.DeleteTarget(1);
    ASSERT_EQ(list.TargetCount(), 2);
    EXPECT_EQ(list.GetTarget(1)->Name, "Target003");
    auto other = std::make_unique<TMovingObject>();
    other->Name = "X";
    list.SetTarget(0, std::move(other));
    EXPECT_EQ(list.GetTarget(0)->Name, "X");
}

TEST(MovingObjectList, SortsByPositionAndByTimeThenPosition)
{
    TMovingObjectList list;
    list.AddObservation(Star(5, 1, 2.0));
    list.AddObservation(Star(5, 0.5, 1.0));
    list.AddObservation(Star(1, 9, 2.0));
    list.SortDataStarsByXY();
    std::vector<std::pair<double, double>> xy;
    for (const TDataStar& s : list.StarsList) xy.emplace_back(s.Image1X, s.Image1Y);
    EXPECT_EQ(xy, (std::vector<std::pair<double, double>>{{1, 9}, {5, 0.5}, {5, 1}}));
    list.SortDataStarsByDateXY();
    xy.clear();
    for (const TDataStar& s : list.StarsList) xy.emplace_back(s.Image1X, s.Image1Y);
    EXPECT_EQ(xy, (std::vector<std::pair<double, double>>{{5, 0.5}, {1, 9}, {5, 1}}));
}

// Stars that share a place (within 2 px in X and Y) go, all of them;
// stars alone at their place stay.
TEST(MovingObjectList, ThinningRemovesEveryStarSeenTwiceAtItsPlace)
{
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
        list.SortDataStarsByXY();
        EXPECT_TRUE(list.RemoveStationaryStars(2.0, nullptr)) << c.what;
        std::vector<std::pair<double, double>> left;
        for (const TDataStar& s : list.StarsList) left.emplace_back(s.Image1X, s.Image1Y);
        EXPECT_EQ(left, c.left) << c.what;
    }
}

TEST(MovingObjectList, ThinningReportsProgressAndStopsWhenAsked)
{
    TMovingObjectList list;
    for (int i = 0; i < 10; ++i) list.AddObservation(Star(10.0 * i, 0));
    std::vector<int> seen;
    EXPECT_FALSE(list.RemoveStationaryStars(2.0, [&](std::int32_t p) {
        seen.push_back(p);
        return seen.size() == 4;
    }));
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(list.StarsList.size(), 10u);
}

TEST(MovingObjectList, StarFileLinesAreRightAlignedWithTheImageFileName)
{
    LogsFolder logs;
    TMovingObjectList list;
    list.WriteDataToFile(true);
    EXPECT_EQ(ReadFile(logs.folder.Path("MOSEARCH_PRE.TXT")), "      CI X      CI Y      I1 X      I1 Y\r\n");
    EXPECT_FALSE(logs.folder.Exists("MOSEARCH_POST.TXT"));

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
    VXLLogsDir = logs.folder.Path("missing/deeper");
    TMovingObjectList list;
    EXPECT_THROW(list.WriteDataToFile(true), rtl::EInOutError);
}

}  // namespace
}  // namespace vxl
