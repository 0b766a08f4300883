// The window layer's poster and pump: calls posted from a second thread run
// on the widget application's event loop, and PumpMessage / DelayTicks
// handle its events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/message_pump.h"
#include "foundation/window_message_pump.h"
#include "platform/ui/application.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Fixture whose scope member sends PostToMainThread calls to Qt's event loop instead of the
// built-in queue for the length of a test. The scope is built before SetUp and destroyed after
// TearDown, so both run with the redirection in place. The tests share process-wide state: the Qt
// queue, the built-in queue, the pending quit request and the application's exception handler.
// SetUp empties the first three, and TearDown clears what a test may leave behind.
class WindowMessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        QApplication::processEvents();
        while (ProcessPendingEvents() > 0) {
        }
        // A quit request left pending would end the next PumpMessage or DelayTicks before it
        // handled anything.
        TakeQuitMessage();
    }
    void TearDown() override
    {
        TakeQuitMessage();
        // The handler may capture a test's locals by reference, and they are gone by now.
        ui::Application().OnException = nullptr;
    }
    TWindowMessagePumpScope scope;
};

// Runs the application's event loop until done() or two seconds passed.
bool RunLoopUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Each pass runs the loop for about 5 ms, so done() and the deadline are checked only between
    // passes.
    while (!done() && std::chrono::steady_clock::now() < end) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

TEST_F(WindowMessagePumpTest, CallsFromAnotherThreadRunOnTheEventLoop)
{
    std::atomic<bool> posted{false};
    // Needs no atomic: the posted call writes it on the thread that also reads it.
    std::thread::id ranOn;
    std::thread worker([&] {
        PostToMainThread([&] { ranOn = std::this_thread::get_id(); });
        posted = true;
    });
    worker.join();
    ASSERT_TRUE(posted);
    // Not into the built-in queue, which the running program never empties.
    EXPECT_EQ(ProcessPendingEvents(), 0);
    // A default-constructed id stands for no thread, so it marks a call that has not run yet.
    ASSERT_TRUE(RunLoopUntil([&] { return ranOn != std::thread::id(); }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(WindowMessagePumpTest, PumpMessageHandlesTheWindowEvents)
{
    EXPECT_EQ(PumpMessage(), 0u) << "nothing waits";
    int ran = 0;
    ui::PostCall([&] { ++ran; });
    PostToMainThread([&] { ++ran; });
    // One pump runs both waiting calls, taking ran from 0 to 2.
    EXPECT_EQ(PumpMessage(), QueuedCallMessage);
    EXPECT_EQ(ran, 2);
    // A call the window layer posts by itself is handled too, but only what
    // this unit posted counts as a queued call.
    ui::PostCall([&] { ++ran; });
    EXPECT_EQ(PumpMessage(), 0u);
    EXPECT_EQ(ran, 3);
}

TEST_F(WindowMessagePumpTest, DelayTicksRunsWhatIsPostedMeanwhile)
{
    std::vector<std::string> seen;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostToMainThread([&] { seen.push_back("from the worker"); });
    });
    QTimer::singleShot(0, [&] { seen.push_back("timer"); });
    DelayTicks(3, true);
    worker.join();
    // Sorted because the test does not fix which of the two runs first.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"from the worker", "timer"}));
}

TEST_F(WindowMessagePumpTest, AQuitRequestEndsTheDelayAndStaysPending)
{
    int ran = 0;
    ui::PostCall([&] { ++ran; });
    PostQuitMessage(4);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DelayTicks(1000, true), QuitMessage);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ran, 0) << "nothing is handled once the program ends";
    std::int32_t code = 0;
    // Taking the request lets the next pump reach the held-back call, so ran goes from 0 to 1.
    EXPECT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(PumpMessage(), 0u);
    EXPECT_EQ(ran, 1);
}

TEST_F(WindowMessagePumpTest, AnExceptionOfAPostedCallReachesTheApplicationsBoundary)
{
    std::vector<std::string> reported;
    ui::Application().OnException = [&](ui::TComponent*, const std::string& message) {
        reported.push_back(message);
    };
    bool after = false;
    PostToMainThread([] { throw std::runtime_error("broken handler"); });
    // Shows that a throwing call does not drop the one queued behind it.
    PostToMainThread([&] { after = true; });
    PumpMessage();
    EXPECT_EQ(reported, std::vector<std::string>{"broken handler"});
    EXPECT_TRUE(after);
}

// Uses no fixture, whose own scope would still be redirecting calls when this one is posted.
TEST(WindowMessagePumpRemoved, TheBuiltInQueueIsBack)
{
    ui::testing::TestApp();
    { TWindowMessagePumpScope scope; }
    int ran = 0;
    PostToMainThread([&] { ++ran; });
    EXPECT_EQ(ProcessPendingEvents(), 1);
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vxl
