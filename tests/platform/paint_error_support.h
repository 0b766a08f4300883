#pragma once
// The road of an error raised while a control paints, checked the same way
// for every kind of control that draws inside Qt's paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <functional>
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
    // What the control shows once it has been painted again after its
    // report; unset: only the paint is checked.
    std::function<void()> expectShown;
};

// Runs the event loop until done() holds, for a bounded number of rounds.
inline bool ProcessEventsUntil(const std::function<bool()>& done)
{
    for (int round = 0; round < 50 && !done(); ++round) QApplication::processEvents();
    return done();
}

// Two paints that fail report nothing inside the paint; the event loop then
// reports the error once, though the control is painted again while the
// report shows and fails the same way; once the report has gone (and the
// failure with it) the control is painted again; and the same failure
// coming back later is a new error, reported again.
inline void ExpectPaintErrorReportedAfterThePaint(const FailingPaint& c)
{
    CaughtExceptions caught(c.painted);
    bool cleared = false;
    caught.whileReported = [&] {
        // (A report inside the paint is a failure below; painting again
        // from inside it would only recurse.)
        if (!c.painted->testAttribute(Qt::WA_WState_InPaintEvent)) c.painted->repaint();
        c.fail(false);
        cleared = true;
    };
    c.fail(true);
    c.painted->repaint();
    c.painted->repaint();
    EXPECT_EQ(caught.messages, std::vector<std::string>{}) << "reported inside the paint";
    EXPECT_EQ(caught.inPaint, std::vector<bool>{});
    {
        vxl::testing::PaintCounter painted(c.painted);
        ProcessEventsUntil([&] { return cleared && painted.count > 1; });
        EXPECT_EQ(caught.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(caught.inPaint, std::vector<bool>{false});
        EXPECT_GT(painted.count, 1) << "not painted again after the report";
        if (c.expectShown) c.expectShown();
    }

    caught.whileReported = [&] { c.fail(false); };
    c.fail(true);
    c.painted->repaint();
    ProcessEventsUntil([&] { return caught.messages.size() > 1; });
    EXPECT_EQ(caught.messages, (std::vector<std::string>{c.message, c.message})) << "the error coming back";
    EXPECT_EQ(caught.inPaint, (std::vector<bool>{false, false}));
    c.fail(false);
}

}  // namespace vxl::ui::testing
