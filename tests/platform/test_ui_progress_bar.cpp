/*
 * Drives one progress bar through a table of position and range changes and checks after each that
 * the control and the QProgressBar it hosts hold the same values.
 */
#include <gtest/gtest.h>

#include <QProgressBar>

#include "platform/ui/progress_bar.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;
using testing::StdControlTest;

TEST_F(StdControlTest, ProgressBarKeepsItsPositionInsideTheRangeAndShowsIt)
{
    auto* bar = PlaceOn<TProgressBar>(form.get(), "pbStatus", Bounds(10, 10, 200, 17));
    struct Step {
        bool range;  // SetRange(a, b), else SetPosition(a)
        int a, b;
        int shownMin, shownMax, shownPosition;
    };
    // The steps share one bar, so their order counts. Position 0 from the third step lies below
    // the new range 10 to 20 and becomes 10; the last step turns 30 to 20 into 30 to 30 and lifts
    // position 15 to 30.
    const Step steps[] = {
        {false, 40, 0, 0, 100, 40},  // default range 0..100
        {false, 150, 0, 0, 100, 100},
        {false, -5, 0, 0, 100, 0},
        {true, 10, 20, 10, 20, 10},  // the position moves into a new range
        {false, 15, 0, 10, 20, 15},
        {true, 30, 20, 30, 30, 30},  // a maximum below the minimum takes the minimum
    };
    for (const Step& s : steps) {
        if (s.range)
            bar->SetRange(s.a, s.b);
        else
            bar->SetPosition(s.a);
        EXPECT_EQ(bar->Min(), s.shownMin);
        EXPECT_EQ(bar->Max(), s.shownMax);
        EXPECT_EQ(bar->Position(), s.shownPosition);
        auto* q = static_cast<QProgressBar*>(bar->HostedWidget());
        EXPECT_EQ(q->minimum(), s.shownMin);
        EXPECT_EQ(q->maximum(), s.shownMax);
        EXPECT_EQ(q->value(), s.shownPosition);
    }
}

}  // namespace
}  // namespace vxl::ui
