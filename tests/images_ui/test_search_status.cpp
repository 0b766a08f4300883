// What the moving-object and variable-star searches show while they run,
// and the user's abort reaching them through the event loop.
#include <QAbstractEventDispatcher>
#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "images/imagesets/image_data.h"
#include "images/imagesets/moving_objects.h"
#include "images/imagesets/variables.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/std_controls.h"
#include "tests/images/image_set_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Each pass of the event loop: the phase shown, when it differs from the
// last one seen, the cursor, and then OnPump (a user's click, say).
struct SearchWatcher {
    // Must stay the first member. Members are built in this order, and the label and bar below
    // need the application to exist. The comma expression calls TestApp and then yields true.
    bool appReady = (ui::testing::TestApp(), true);
    ui::TLabel label{nullptr};
    ui::TProgressBar bar{nullptr};
    std::vector<std::string> phases;
    std::vector<int> cursors;
    // Empty unless a test sets it, hence the check before the call.
    std::function<void()> OnPump;
    QMetaObject::Connection connection;

    SearchWatcher()
    {
        // The lambda captures this and is tied to no receiver object, so Qt cannot drop the
        // connection by itself. The destructor has to do it, or later passes of the event loop
        // would write into a dead watcher.
        connection = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] {
            if (phases.empty() || phases.back() != label.Caption()) phases.push_back(label.Caption());
            // Recorded on every pass, unlike the phase, so cursors is usually the longer list.
            cursors.push_back(ui::Screen().Cursor());
            // Comes last, so a phase is already recorded when OnPump reacts to it, for example by
            // aborting.
            if (OnPump) OnPump();
        });
    }
    ~SearchWatcher() { QObject::disconnect(connection); }
};

testing::ImageSequenceSpec MoverSet()
{
    testing::ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(40, spec.Width, spec.Height, 60, 21);
    // Three offsets make three images, the number the search takes. Tests that need another number
    // replace this list.
    spec.Offsets = {{0, 0}, {6, -4}, {-12, 9}};
    spec.HasMover = true;
    spec.Mover = {300, 700, -9};
    spec.MoverDX = -14;
    spec.MoverDY = 6;
    return spec;
}

TEST(SearchStatusTest, MovingObjectSearchShowsItsPhasesUnderTheHourglass)
{
    SearchWatcher w;
    auto set = testing::MakeImageSequence(MoverSet());
    TMovingObjectList found;
    set->FindMovingObjects(&found, 2.0, 60, &w.label, &w.bar);
    EXPECT_EQ(found.TargetCount(), 1);
    // The list holds changes of caption in order, so a skipped, repeated or misplaced phase fails.
    EXPECT_EQ(w.phases, (std::vector<std::string>{"Matching images to Image 1", "Add data to stars list",
                                                  "Eliminating non-moving objects", "Searching for moving targets"}));
    // Without a recorded pass the loop below would check nothing.
    ASSERT_FALSE(w.cursors.empty());
    for (int c : w.cursors) EXPECT_EQ(c, ui::crHourGlass);
    // The hourglass lasts for the search only: the default cursor is back once the call returns.
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    EXPECT_EQ(w.bar.Position(), 0);
}

// The search takes exactly three images; the caption says when the set
// holds any other number once aligned.
TEST(SearchStatusTest, OnlyThreeAlignedImagesAreSearched)
{
    // Four images and two, one on either side of the three required. The empty list further down
    // covers zero.
    for (const std::vector<TCompPos>& offsets : {std::vector<TCompPos>{{0, 0}, {6, -4}, {-12, 9}, {3, 3}},
                                                 std::vector<TCompPos>{{0, 0}, {6, -4}}}) {
        SearchWatcher w;
        testing::ImageSequenceSpec spec = MoverSet();
        spec.Offsets = offsets;
        auto set = testing::MakeImageSequence(spec);
        TMovingObjectList found;
        set->FindMovingObjects(&found, 2.0, 60, &w.label, &w.bar);
        EXPECT_EQ(found.TargetCount(), 0);
        EXPECT_EQ(w.label.Caption(), "One or more images could not be matched to image 1");
    }
    SearchWatcher w;
    TImageDataList empty;
    TMovingObjectList found;
    empty.FindMovingObjects(&found, 2.0, 60, &w.label, &w.bar);
    EXPECT_EQ(w.label.Caption(), "One or more images could not be matched to image 1");
}

// Abort pressed while a phase shows ends the search there, with no target.
TEST(SearchStatusTest, AbortEndsTheMovingObjectSearch)
{
    for (const char* phase : {"Eliminating non-moving objects", "Searching for moving targets"}) {
        SearchWatcher w;
        auto set = testing::MakeImageSequence(MoverSet());
        // The flag is set from inside the event loop while the search is still running, as a
        // user's click would do it.
        w.OnPump = [&] {
            if (w.label.Caption() == phase) set->Abort = true;
        };
        TMovingObjectList found;
        set->Abort = true;  // a stale flag from an earlier search is cleared at the start
        set->FindMovingObjects(&found, 2.0, 60, &w.label, &w.bar);
        EXPECT_EQ(found.TargetCount(), 0) << phase;
        // The aborted phase is the last one shown. For the first of the two phases this means that
        // the search for targets never began, and it also shows that the stale flag did not stop
        // the run earlier.
        EXPECT_EQ(w.phases.back(), phase);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    }
}

TEST(SearchStatusTest, VariableSearchShowsItsPhasesAndEndsWithAnEmptyBar)
{
    SearchWatcher w;
    testing::ImageSequenceSpec spec;
    spec.Field = testing::MakeSequenceField(30, spec.Width, spec.Height, 60, 4);
    spec.Offsets = {{0, 0}, {3, 3}, {-5, 8}};
    // The captions show just the last part of the name, so this prefix gives f002 and f003.
    spec.NamePrefix = "/data/v/f";
    auto set = testing::MakeImageSequence(spec);
    std::vector<int> positions;
    w.OnPump = [&] { positions.push_back(w.bar.Position()); };
    TVariableList vars;
    set->FindVariables(&vars, nullptr, nullptr, 0, 0, 1, 0, testing::SequenceCompPositions(spec, {0, 1}), &w.label,
                       &w.bar, true);
    // The captions of the magnitude computation appear among the search's own, since the same
    // label is passed down. The first image has no "Computing mags" caption: with three images the
    // names start at f002.
    EXPECT_EQ(w.phases, (std::vector<std::string>{"Matching images to Image 1", "Computing differential magnitudes",
                                                  "Finding comp stars in each image", "Setting base comp stars value",
                                                  "Computing mags in: f002", "Computing mags in: f003",
                                                  "Finding matched stars"}));
    ASSERT_FALSE(positions.empty());
    // Asks only that the bar passed the middle, so the exact steps may change without breaking the
    // test.
    EXPECT_GT(*std::max_element(positions.begin(), positions.end()), 50);
    // Read during a pass of the event loop, not after the call, so the emptied bar was there while
    // events still ran.
    EXPECT_EQ(positions.back(), 0);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

}  // namespace
}  // namespace vxl
