#pragma once
// The road of an error raised while a control paints, checked the same way
// for every kind of control that draws inside Qt's paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/ui_test_support.h"
#include "tests/support/paint_counter.h"

namespace vxl::ui::testing {

// A control made to fail while it paints.
struct FailingPaint {
    // The widget whose paint event runs the control's drawing.
    QWidget* painted = nullptr;
    // Makes that drawing raise message (true) or draw again (false).
    std::function<void(bool fail)> fail;
    std::string message;
    // Checks what the control shows once it has been painted again after
    // its failure went away; unset: only the paint is checked.
    std::function<void()> expectShown;
};

// Runs the event loop until done() holds, for a bounded number of rounds.
inline bool ProcessEventsUntil(const std::function<bool()>& done)
{
    for (int round = 0; round < 50 && !done(); ++round) QApplication::processEvents();
    return done();
}

// Runs a fixed number of rounds of the event loop: what keeps coming back
// (a box after every box) comes back in them.
inline void ProcessEventsFor(int rounds)
{
    for (int round = 0; round < rounds; ++round) QApplication::processEvents();
}

// A control that fails on every paint: two paints report nothing inside the
// paint; the event loop then reports the error once, though the control is
// painted again while the report shows and fails the same way; once the
// report has gone the control is painted again, and then no more: that
// paint and later ones, failing the same way, report nothing. Shown again,
// the control's failure is a new error, reported again; cleared while its
// report shows, the control is painted again and shows its content.
inline void ExpectPaintErrorReportedAfterThePaint(const FailingPaint& c)
{
    TControl* control = FindControl(c.painted);
    ASSERT_NE(control, nullptr);
    CaughtExceptions caught(c.painted);
    std::optional<vxl::testing::PaintCounter> paintedAfterTheBox;
    caught.whileReported = [&] {
        // The box uncovers the control. (A report inside the paint is a
        // failure below; painting again from inside it would only recurse.)
        if (!c.painted->testAttribute(Qt::WA_WState_InPaintEvent)) c.painted->repaint();
        paintedAfterTheBox.emplace(c.painted);
    };
    c.fail(true);
    c.painted->repaint();
    c.painted->repaint();
    EXPECT_EQ(caught.messages, std::vector<std::string>{}) << "reported inside the paint";
    EXPECT_EQ(caught.inPaint, std::vector<bool>{});
    ProcessEventsFor(50);
    EXPECT_EQ(caught.messages, std::vector<std::string>{c.message}) << "a failure for good";
    EXPECT_EQ(caught.inPaint, std::vector<bool>{false});
    ASSERT_TRUE(paintedAfterTheBox);
    EXPECT_GE(paintedAfterTheBox->count, 1) << "not painted again after the report";
    {
        vxl::testing::PaintCounter painted(c.painted);
        ProcessEventsFor(20);
        EXPECT_EQ(painted.count, 0) << "asked for painting again and again";
    }
    c.painted->repaint();
    ProcessEventsFor(20);
    EXPECT_EQ(caught.messages.size(), 1u) << "a paint failing the same way again";

    bool cleared = false;
    caught.whileReported = [&] {
        c.fail(false);
        cleared = true;
        paintedAfterTheBox.emplace(c.painted);
    };
    control->Hide();
    control->Show();
    c.painted->repaint();
    ProcessEventsUntil([&] { return cleared && paintedAfterTheBox->count > 0; });
    EXPECT_EQ(caught.messages, (std::vector<std::string>{c.message, c.message})) << "shown again";
    EXPECT_EQ(caught.inPaint, (std::vector<bool>{false, false}));
    EXPECT_GT(paintedAfterTheBox->count, 0) << "not painted again after the report";
    if (c.expectShown) c.expectShown();
    c.fail(false);
}

}  // namespace vxl::ui::testing
