/*
 * Checks a pool that fires many triggers from one timer period, on a clock the tests move by hand.
 * The fixture records firings through OnAllTriggers, so triggers without a handler of their own
 * are seen too. Advance lets timers run as time passes; Jump just moves the clock, and the test
 * then ticks or fires the timer itself to see how late or early calls are treated. The last tests
 * look at which handlers the pool accepts and tells apart.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/timer_pool.h"
#include "platform/os/clock.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

class TickedPool : public TOvcTimerPool {
public:
    using TOvcTimerPool::TOvcTimerPool;
    void Tick() { DoTimerTick(); }
};

struct Firing {
    int handle;
    std::uint32_t interval;
    int elapsed;
    friend bool operator==(const Firing&, const Firing&) = default;
};

class TimerPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        pool = ui::MakeOwned<TickedPool>(nullptr);
        pool->OnAllTriggers = [this](ui::TComponent*, int h, std::uint32_t i, int e) { fired.push_back({h, i, e}); };
    }
    // The pool goes first, while the clock and fired still exist. Left to the member order, fired
    // would be destroyed before the pool whose event writes to it.
    void TearDown() override { pool.reset(); }

    // Moves the clock without letting timers fire on the way.
    void Jump(std::uint64_t ms) { os::SetManualClock(clock.Now() + ms); }

    ui::testing::TManualClock clock;
    ui::TOwned<TickedPool> pool;
    std::vector<Firing> fired;
};

TEST_F(TimerPoolTest, PeriodDividesTheIntervals)
{
    struct Case {
        std::uint32_t a, b, period;
    };
    // The period is the greatest common divisor of the intervals, but at least 55: 1000 and 1500
    // give 500, while 100 and 250 give 50, which is raised to 55. A 0 for b means that no second
    // trigger is added.
    for (const Case c : {Case{1000, 1500, 500}, Case{300, 700, 100}, Case{100, 250, 55}, Case{1000, 0, 1000}}) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        pool->RemoveAll();
        EXPECT_EQ(pool->Interval(), 0u);
        pool->Add(nullptr, c.a);
        if (c.b) pool->Add(nullptr, c.b);
        EXPECT_EQ(pool->Interval(), c.period);
    }
    const int h = pool->Add(nullptr, 10);
    EXPECT_EQ(pool->GetTriggerInterval(h), 55u);
    // Add raised the 10 to 55, but this setter stores it as given. The floor still holds for the
    // period of the pool.
    pool->SetTriggerInterval(h, 10);
    EXPECT_EQ(pool->GetTriggerInterval(h), 10u);
    EXPECT_GE(pool->Interval(), 55u);
}

TEST_F(TimerPoolTest, SortedByIntervalInOrderOfAddition)
{
    const int a = pool->Add(nullptr, 700);
    const int b = pool->Add(nullptr, 300);
    const int c = pool->Add(nullptr, 700);
    EXPECT_EQ(pool->Handles(), (std::vector<int>{b, a, c}));
}

TEST_F(TimerPoolTest, HandlesFollowTheLargest)
{
    EXPECT_EQ(pool->Add(nullptr, 100), 0);
    for (int i = 1; i <= 5; ++i) pool->Add(nullptr, 100);
    for (int i = 1; i <= 4; ++i) pool->Remove(i);
    EXPECT_EQ(pool->Handles(), (std::vector<int>{0, 5}));
    EXPECT_EQ(pool->Add(nullptr, 100), 6);
    pool->Remove(6);
    // A new handle is the largest one in use plus 1, so gaps stay unfilled. With 6 gone the
    // largest is 5 and 6 is given out again: a handle kept after its removal can come to name
    // another trigger.
    EXPECT_EQ(pool->Add(nullptr, 100), 6);
    pool->Remove(12345);  // ignored
    EXPECT_EQ(pool->TriggerCount(), 3);
}

TEST_F(TimerPoolTest, DueUpTo27MillisecondsEarly)
{
    pool->Add(nullptr, 1000);
    EXPECT_EQ(pool->Interval(), 1000u);
    // The limit is 1000 - 27 = 973: a tick at 972 is too early, one at 973 fires and reports the
    // true 973.
    Jump(972);
    pool->Tick();
    EXPECT_TRUE(fired.empty());
    Jump(1);
    pool->Tick();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], (Firing{0, 1000, 973}));
}

TEST_F(TimerPoolTest, RunsOnTheClock)
{
    int own = 0;
    pool->Add([&](ui::TComponent* sender, int, std::uint32_t, int) {
        EXPECT_EQ(sender, pool.get());
        ++own;
    }, 1000);
    pool->Add(nullptr, 1500);
    clock.Advance(3000);
    EXPECT_EQ(own, 3);
    EXPECT_EQ(fired.size(), 5u);
}

TEST_F(TimerPoolTest, OneTimeTriggerFiresOnceWithItsOwnValues)
{
    std::vector<Firing> own;
    const TTriggerEvent handler = [&](ui::TComponent*, int h, std::uint32_t i, int e) { own.push_back({h, i, e}); };
    pool->Add(nullptr, 5000);
    pool->AddOneShot(handler, 400);
    const int h = pool->AddOneShot(handler, 600);
    // Both one-shots use the same handler, so the 600 takes the place of the 400. The count of 2
    // is that one and the 5000 trigger.
    EXPECT_EQ(pool->TriggerCount(), 2) << "the second one-shot replaced the first";
    clock.Advance(2000);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].handle, h);
    EXPECT_EQ(own[0].interval, 600u);
    EXPECT_GE(own[0].elapsed, 600 - 27);
    EXPECT_EQ(fired, own);
    EXPECT_THROW(pool->GetTriggerEnabled(h), EInvalidTriggerHandle);
    EXPECT_THROW(pool->SetTriggerInterval(h, 100), EInvalidTriggerHandle);
    EXPECT_EQ(pool->TriggerCount(), 1);
    EXPECT_EQ(std::string(EInvalidTriggerHandle().what()), "Invalid trigger handle");
}

TEST_F(TimerPoolTest, HandlerMayRemoveTriggers)
{
    // Captured by reference, because b gets its handle after the lambda is made. Both triggers are
    // due in the same tick; a comes first and removes b, which must then not fire.
    int b = -1;
    const int a = pool->Add([&](ui::TComponent*, int, std::uint32_t, int) { pool->Remove(b); }, 100);
    b = pool->Add(nullptr, 100);
    clock.Advance(100);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].handle, a);
    EXPECT_EQ(pool->TriggerCount(), 1);
}

TEST_F(TimerPoolTest, ClockJumpFiresEachTriggerOnce)
{
    pool->Add(nullptr, 1000);
    pool->Add(nullptr, 1500);
    Jump(10000);
    // Ten intervals of 1000 and six of 1500 have passed, yet one tick fires each trigger once and
    // does not make up for the missed ones.
    ui::FireNextDueTimer(clock.Now());
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(pool->Interval(), 500u) << "an overdue trigger does not starve the pool";
    fired.clear();
    clock.Advance(1500);
    EXPECT_EQ(fired.size(), 2u) << "every trigger fires again on its own interval";
}

TEST_F(TimerPoolTest, OverdueTriggerKeepsTheFloor)
{
    pool->Add(nullptr, 1000);
    Jump(5000);
    pool->Add(nullptr, 2000);
    // The divisor of 1000 and 2000 would be 1000, but the first trigger is already 4000 late, so
    // the period drops to its minimum.
    EXPECT_EQ(pool->Interval(), 55u);
    clock.Advance(55);
    ASSERT_EQ(fired.size(), 1u) << "the timer still runs for the overdue trigger";
    EXPECT_EQ(fired[0].handle, 0);
}

TEST_F(TimerPoolTest, EnablingAndElapsedTime)
{
    const int h = pool->Add(nullptr, 200);
    pool->SetTriggerEnabled(h, false);
    EXPECT_EQ(pool->Interval(), 0u);
    clock.Advance(1000);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(pool->GetElapsedTriggerTime(h), 1000);
    pool->ResetElapsedTime(h);
    clock.Advance(2500);
    EXPECT_EQ(pool->GetElapsedTriggerTimeSec(h), 2);
    pool->SetTriggerEnabled(h, true);
    EXPECT_EQ(pool->Interval(), 200u);
    // A tick at 173 would already count as due, but with a period of 200 none comes before 200.
    clock.Advance(199);
    EXPECT_TRUE(fired.empty()) << "enabling starts a fresh interval";
    clock.Advance(1);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerPoolTest, DisabledTriggersShapeThePeriodButNeverSetItsStart)
{
    pool->Add(nullptr, 1000);
    const int b = pool->Add(nullptr, 1500);
    pool->SetTriggerEnabled(b, false);
    EXPECT_EQ(pool->Interval(), 500u) << "the period still divides a disabled trigger's interval";
    pool->SetTriggerEnabled(0, false);
    EXPECT_EQ(pool->Interval(), 0u) << "no enabled trigger: no timer";
    clock.Advance(5000);
    EXPECT_TRUE(fired.empty());

    // An overdue disabled trigger does not pull the period down to the floor.
    pool->RemoveAll();
    pool->SetTriggerEnabled(pool->Add(nullptr, 2000), false);
    Jump(5000);
    pool->Add(nullptr, 1000);
    // The disabled trigger is 3000 late and still leaves the period at the common divisor of 2000
    // and 1000.
    EXPECT_EQ(pool->Interval(), 1000u);
}

TEST_F(TimerPoolTest, AFailingHandlerEndsTheTickAndIsReported)
{
    ui::testing::CaughtExceptions caught;
    bool failed = false;
    const int a = pool->Add([&](ui::TComponent*, int, std::uint32_t, int) {
        if (!std::exchange(failed, true)) throw std::runtime_error("trigger failed");
    }, 100);
    const int b = pool->Add(nullptr, 100);
    clock.Advance(100);
    EXPECT_EQ(caught.messages, std::vector<std::string>{"trigger failed"});
    // The exception leaves a's handler before a is recorded, and b, due in the same tick, is not
    // reached.
    EXPECT_TRUE(fired.empty()) << "the rest of the failed tick is dropped";
    clock.Advance(100);
    ASSERT_EQ(fired.size(), 2u) << "the next tick goes on";
    EXPECT_EQ(fired[0].handle, a);
    EXPECT_EQ(fired[1], (Firing{b, 100, 200}));
    EXPECT_EQ(caught.messages.size(), 1u);
}

TEST_F(TimerPoolTest, ResetWorksOnceTheElapsedTimeReachedItsCap)
{
    const int h = pool->Add(nullptr, 1000);
    pool->SetTriggerEnabled(h, false);
    // 2^31 milliseconds is one more than an int can hold, so the elapsed time stops at 2147483647.
    Jump(std::uint64_t{1} << 31);
    EXPECT_EQ(pool->GetElapsedTriggerTime(h), 2147483647);
    pool->ResetElapsedTime(h);
    pool->SetTriggerEnabled(h, true);
    clock.Advance(1000);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].elapsed, 1000) << "a firing after the reset counts from it";
    clock.Advance(500);
    // Firing at 1000 did not restart the elapsed time; it still counts from the reset, 1000 + 500.
    EXPECT_EQ(pool->GetElapsedTriggerTime(h), 1500);
}

// Whether each way of giving the pool an event takes a callable of type F.
template <class F>
constexpr bool kPoolTakes = requires(TOvcTimerPool& pool, F f) { pool.Add(std::move(f), 100u); } ||
                            requires(TOvcTimerPool& pool, F f) { pool.AddOneTime(std::move(f), 100u); } ||
                            requires(TOvcTimerPool& pool, F f) { pool.AddOneShot(std::move(f), 100u); } ||
                            requires(TOvcTimerPool& pool, F f) { pool.SetOnTrigger(0, std::move(f)); };

struct TriggerOwner {
    void Ticked(ui::TComponent*, int, std::uint32_t, int) {}
    void Stopped(ui::TComponent*, int, std::uint32_t, int) {}
};

TEST(TimerPoolCode, BindersThatHideTheirMethodAreRefused)
{
    using namespace std::placeholders;
    TriggerOwner owner;
    const auto ticked = std::bind(&TriggerOwner::Ticked, &owner, _1, _2, _3, _4);
    const auto stopped = std::bind(&TriggerOwner::Stopped, &owner, _1, _2, _3, _4);
    // Both methods have the same signature, so the binders share one type and it cannot tell which
    // method is called. A lambda has a type of its own.
    static_assert(std::is_same_v<decltype(ticked), decltype(stopped)>, "two methods, one binder type");
    EXPECT_FALSE(kPoolTakes<decltype(ticked)>);
    const auto lambda = [&owner](ui::TComponent* s, int h, std::uint32_t i, int e) { owner.Ticked(s, h, i, e); };
    EXPECT_TRUE(kPoolTakes<decltype(lambda)>);
    EXPECT_TRUE(kPoolTakes<TTriggerEvent>);
}

TEST(TimerPoolCode, SameHandlerCode)
{
    auto make = [](int tag) -> TTriggerEvent { return [tag](ui::TComponent*, int, std::uint32_t, int) {}; };
    const TTriggerEvent other = [](ui::TComponent*, int, std::uint32_t, int) {};
    // Both handlers come from one lambda expression and differ just in the captured tag, which
    // does not count.
    EXPECT_TRUE(SameTriggerCode(make(1), make(2)));
    EXPECT_FALSE(SameTriggerCode(make(1), other));
    EXPECT_FALSE(SameTriggerCode(nullptr, other));
}

}  // namespace
}  // namespace vxl
