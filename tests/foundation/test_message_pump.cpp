/*
 * Checks how calls posted from any thread reach the main thread. PostToMainThread queues a call,
 * ProcessPendingEvents runs one round and returns how many ran, PumpMessage tells what it handled,
 * and DelayTicks can pump while it waits. The queue, the installed functions and the quit request
 * belong to the process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/message_pump.h"

namespace vxl {
namespace {

// Leaves the built-in queue, poster, pump and handler as a test found them.
class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override { Drain(); }
    void TearDown() override
    {
        // Null brings the built-in behaviour back; what a test installed would otherwise serve the
        // next one too.
        SetMainThreadPoster(nullptr);
        SetQueuedErrorHandler(nullptr);
        SetMessagePump(nullptr);
        Drain();
    }
    static void Drain()
    {
        // One round is not enough, since a call may post another that waits for the round after.
        while (ProcessPendingEvents() > 0) {
        }
        // The pump leaves a quit request pending, and a leftover one would end the next test's
        // waits early.
        TakeQuitMessage();
    }
};

TEST_F(MessagePumpTest, PostedCallsRunInOrderOnThePumpingThread)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            PostToMainThread([&order, &threads, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Joining first means that all three calls are queued before the round starts. The vectors are
    // then touched by this thread alone and need no lock.
    worker.join();
    EXPECT_EQ(ProcessPendingEvents(), 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(ProcessPendingEvents(), 0);
}

TEST_F(MessagePumpTest, CallsPostedWhileDrainingWaitForTheNextRound)
{
    int runs = 0;
    PostToMainThread([&] {
        ++runs;
        // Held back for the next round, so a call that keeps posting itself cannot keep one round
        // going forever.
        PostToMainThread([&] { ++runs; });
    });
    EXPECT_EQ(ProcessPendingEvents(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ProcessPendingEvents(), 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(MessagePumpTest, AnExceptionIsReportedAndGoesNoFurther)
{
    std::vector<std::string> reported;
    SetQueuedErrorHandler([&](const std::string& text) { reported.push_back(text); });
    bool laterRan = false;
    PostToMainThread([] { throw std::runtime_error("handler failed"); });
    PostToMainThread([&] { laterRan = true; });
    EXPECT_NO_THROW(ProcessPendingEvents());
    EXPECT_EQ(reported, (std::vector<std::string>{"handler failed"}));
    EXPECT_TRUE(laterRan);
}

TEST_F(MessagePumpTest, InstalledPosterReceivesTheCalls)
{
    std::vector<TMainThreadCall> received;
    SetMainThreadPoster([&](TMainThreadCall call) { received.push_back(std::move(call)); });
    int runs = 0;
    PostToMainThread([&] { ++runs; });
    // An installed poster takes the call instead of the built-in queue, so there is nothing to run
    // here until the receiver invokes it.
    EXPECT_EQ(ProcessPendingEvents(), 0);
    ASSERT_EQ(received.size(), 1u);
    received[0]();
    EXPECT_EQ(runs, 1);

    SetMainThreadPoster(nullptr);
    PostToMainThread([&] { ++runs; });
    EXPECT_EQ(ProcessPendingEvents(), 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(MessagePumpTest, PumpMessageResults)
{
    EXPECT_EQ(PumpMessage(), 0u);
    bool ran = false;
    PostToMainThread([&] { ran = true; });
    EXPECT_EQ(PumpMessage(), QueuedCallMessage);
    EXPECT_TRUE(ran);
    PostQuitMessage(7);
    EXPECT_EQ(PumpMessage(), QuitMessage);
    EXPECT_EQ(PumpMessage(), QuitMessage);  // the request stays pending
    std::int32_t code = 0;
    // Taking the request hands over its code and removes it, so the next PumpMessage finds
    // nothing.
    EXPECT_TRUE(TakeQuitMessage(&code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(PumpMessage(), 0u);
}

TEST_F(MessagePumpTest, DelayTicks)
{
    EXPECT_EQ(DelayTicks(0, true), 0u);
    EXPECT_EQ(DelayTicks(-5, true), 0u);

    // Waiting with the pump runs what is posted meanwhile.
    bool ran = false;
    PostToMainThread([&] { ran = true; });
    // The result is 0 although a queued call was handled: only a quit request is reported to the
    // caller.
    EXPECT_EQ(DelayTicks(1, true), 0u);
    EXPECT_TRUE(ran);

    // A quit request ends a long wait at once and stays pending.
    PostQuitMessage(0);
    // A wait this long would hang the test if the quit request did not end it.
    EXPECT_EQ(DelayTicks(39045157, true), QuitMessage);
    EXPECT_TRUE(TakeQuitMessage());

    // Without the pump nothing is handled.
    ran = false;
    PostToMainThread([&] { ran = true; });
    EXPECT_EQ(DelayTicks(1, false), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(MessagePumpTest, InstalledPumpServesDelayTicks)
{
    int pumped = 0;
    // Gives 0 twice and QuitMessage on the third call. A count of exactly 3 shows that DelayTicks
    // goes on after 0 and stops at the quit.
    SetMessagePump([&]() -> std::uint32_t { return ++pumped == 3 ? QuitMessage : 0; });
    EXPECT_EQ(DelayTicks(1000, true), QuitMessage);
    EXPECT_EQ(pumped, 3);
}

}  // namespace
}  // namespace vxl
