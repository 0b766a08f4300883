/*
 * Follows forms and their components from creation to destruction, along with the timers, monitors
 * and window states around them. Most tests let handlers write to a log and compare it whole, so
 * that the order of calls is checked as well as their number. Nothing here waits for real time:
 * posted calls run when the test pumps the Qt event loop, and the timers run when a manual clock
 * is advanced. Exceptions thrown by hooks, posted calls and timer handlers are expected at the
 * application's handler, with the remaining work carried on.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::CaughtExceptions;
using testing::TestApp;

class FormLifeTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // Screen() outlives a single test, so monitors installed by one would carry over into the
    // next; the empty list takes them back.
    void TearDown() override { Screen().SetMonitors({}); }
};

// A form whose own handlers log; components add hooks while it is built.
class HookedForm : public TForm {
public:
    // The handlers are only wired here; they run later, the create ones once construction is
    // complete. The form keeps the bare log pointer and writes to it even while being destroyed,
    // so the log must outlive the form.
    HookedForm(TComponent* owner, std::vector<std::string>* log) : TForm(owner)
    {
        OnCreate = [log](TComponent*) { log->push_back("form create"); };
        OnCloseQuery = [log](TComponent*, bool&) { log->push_back("form closequery"); };
        OnDestroy = [log](TComponent*) { log->push_back("form destroy"); };
        for (const char* name : {"first", "second"}) {
            // The form owns these components. Their names are what the tests use to find them
            // again with FindComponent.
            auto* c = new TComponent(this);
            c->SetName(name);
            const std::string n = name;
            AddCreateHook(c, [log, n](TComponent*) { log->push_back(n + " create"); });
            AddCloseQueryHook(c, [log, n](TComponent*, bool& canClose) {
                log->push_back(n + " closequery " + (canClose ? "yes" : "no"));
            });
            AddDestroyHook(c, [log, n](TComponent*) { log->push_back(n + " destroy"); });
        }
    }
};

TEST_F(FormLifeTest, HooksRunInTheOrderAddedAroundTheFormsOwnHandlers)
{
    // Declared before the form and therefore destroyed after it, which keeps it valid for the
    // destroy hooks.
    std::vector<std::string> log;
    TOwned<HookedForm> f = MakeOwned<HookedForm>(nullptr, &log);
    EXPECT_EQ(log, (std::vector<std::string>{"form create", "first create", "second create"}));
    log.clear();
    EXPECT_TRUE(f->CloseQuery());
    EXPECT_EQ(log, (std::vector<std::string>{"form closequery", "first closequery yes", "second closequery yes"}));
    // A hook may refuse the close; later hooks see the refusal.
    log.clear();
    // These two hooks go behind the ones from the constructor. The first sets canClose to false
    // and the second reads the same variable, so it logs "no".
    f->AddCloseQueryHook(f->FindComponent("first"), [](TComponent*, bool& canClose) { canClose = false; });
    f->AddCloseQueryHook(f->FindComponent("second"), [&log](TComponent*, bool& canClose) {
        log.push_back(std::string("after the refusal ") + (canClose ? "yes" : "no"));
    });
    EXPECT_FALSE(f->CloseQuery());
    EXPECT_EQ(log.back(), "after the refusal no");
    log.clear();
    f.reset();
    // The order is turned round against creation: the hooks run first and the form's own OnDestroy
    // last.
    EXPECT_EQ(log, (std::vector<std::string>{"first destroy", "second destroy", "form destroy"}));
}

TEST_F(FormLifeTest, AComponentFreedBeforeItsFormLeavesNoHookBehind)
{
    std::vector<std::string> log;
    TOwned<HookedForm> f = MakeOwned<HookedForm>(nullptr, &log);
    // Freeing the component must take its hooks along; one left behind would still log "first
    // closequery" or "first destroy".
    TComponent::Free(f->FindComponent("first"));
    log.clear();
    f->CloseQuery();
    // Comes after the close query, so "second" still appears there once, while its destroy hook is
    // gone before the form is.
    f->RemoveHooks(f->FindComponent("second"));
    f.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"form closequery", "second closequery yes", "form destroy"}));
}

TEST_F(FormLifeTest, AFailingHookGoesToTheBoundaryAndTheOthersStillRun)
{
    CaughtExceptions caught;
    std::vector<std::string> log;
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    auto* c = new TComponent(f.get());
    // MakeOwned has already run the form's creation, so this hook is too late to be called and
    // "restore failed" is not among the caught messages.
    f->AddCreateHook(c, [](TComponent*) { throw std::runtime_error("restore failed"); });
    f->AddCloseQueryHook(c, [](TComponent*, bool&) { throw std::runtime_error("save failed"); });
    f->AddCloseQueryHook(c, [&](TComponent*, bool&) { log.push_back("later hook"); });
    // The hook threw without touching canClose, so the answer stays true: a failure does not count
    // as a refusal.
    EXPECT_TRUE(f->CloseQuery());
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"save failed"}));
    EXPECT_EQ(log, (std::vector<std::string>{"later hook"}));
}

TEST_F(FormLifeTest, ACallPostedToAComponentIsDroppedOnceItIsFreedOrBeingDestroyed)
{
    std::vector<std::string> ran;
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    auto* kept = new TComponent(f.get());
    auto* freed = new TComponent(f.get());
    // The call captures a pointer that dangles once the component is freed.
    ASSERT_TRUE(PostCall(kept, [&, kept] { ran.push_back("kept " + std::to_string(kept->ComponentIndex())); }));
    ASSERT_TRUE(PostCall(freed, [&, freed] { ran.push_back("freed " + freed->Name()); }));
    // The call is already queued at this point and reads freed->Name(); running it would touch a
    // deleted object.
    TComponent::Free(freed);
    // Posted while its form is being destroyed: dropped too.
    struct Poster : TComponent {
        using TComponent::TComponent;
        std::vector<std::string>* ran = nullptr;
        // Runs at the start of destruction, while the object is still whole. The call it posts
        // could only run after the object is gone, so it must be dropped.
        void BeforeDestruction() override
        {
            PostCall(this, [this] { ran->push_back("late " + Name()); });
        }
    };
    auto* poster = new Poster(f.get());
    poster->ran = &ran;
    TComponent::Free(poster);
    // Posted calls run here and not before. Only the one for the surviving component is left, and
    // that component has index 0 in the form.
    QApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"kept 0"}));
    // Sender of a failing call is the component.
    CaughtExceptions caught;
    TComponent* sender = nullptr;
    Application().OnException = [&](TComponent* s, const std::string&) { sender = s; };
    PostCall(kept, [] { throw std::runtime_error("posted failed"); });
    QApplication::processEvents();
    EXPECT_EQ(sender, kept);
}

TEST_F(FormLifeTest, TimersOfTheManualClockFireInDueOrder)
{
    // The clock starts at 5000, and the handlers subtract that to log the milliseconds since the
    // start.
    testing::TManualClock clock(5000);
    std::vector<std::string> fired;
    TOwned<TTimer> fast = MakeOwned<TTimer>(nullptr);
    TOwned<TTimer> slow = MakeOwned<TTimer>(nullptr);
    fast->SetInterval(60);
    slow->SetInterval(100);
    fast->OnTimer = [&](TComponent*) { fired.push_back("60@" + std::to_string(os::GetTickCount64() - 5000)); };
    slow->OnTimer = [&](TComponent*) { fired.push_back("100@" + std::to_string(os::GetTickCount64() - 5000)); };
    // Nothing runs by itself on the manual clock.
    QApplication::processEvents();
    EXPECT_TRUE(fired.empty());
    // One jump of 1000 ms still fires each timer at its own due time: a handler reads the tick
    // count of that moment, giving "60@60" and then "100@100", not 1000 for both.
    clock.Advance(1000);
    std::vector<std::string> expected;
    for (int t = 1; t <= 1000; ++t) {
        // The 100 ms timer is listed first because it goes first when both are due. At 300 it last
        // fired at 200 and the other at 240, so it has waited longer; the same happens at 600 and
        // 900.
        if (t % 100 == 0) expected.push_back("100@" + std::to_string(t));
        if (t % 60 == 0) expected.push_back("60@" + std::to_string(t));
    }
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock.Now(), 6000u);
}

TEST_F(FormLifeTest, ATimerHandlerMayFailOrStopTimersAndTheClockGoesOn)
{
    testing::TManualClock clock;
    CaughtExceptions caught;
    TOwned<TTimer> failing = MakeOwned<TTimer>(nullptr);
    TOwned<TTimer> other = MakeOwned<TTimer>(nullptr);
    failing->SetInterval(10);
    other->SetInterval(25);
    int otherTicks = 0;
    failing->OnTimer = [](TComponent*) { throw std::runtime_error("tick failed"); };
    other->OnTimer = [&](TComponent*) {
        // The second tick comes at 50 and switches off a timer that is due at that very moment,
        // which must then not fire any more.
        if (++otherTicks == 2) failing->SetEnabled(false);
    };
    clock.Advance(100);
    // Ticks at 25, 50, 75 and 100. The exceptions of the other timer neither stop the clock nor
    // disturb this one.
    EXPECT_EQ(otherTicks, 4);
    // 10, 20, 30, 40; at 50 both are due and the one waiting longer (the
    // other, last fired at 25) fires first and stops it.
    EXPECT_EQ(caught.messages.size(), 4u);
    // A timer freed inside its own handler.
    TTimer* once = Construct<TTimer>(nullptr);
    once->SetInterval(5);
    int onceTicks = 0;
    once->OnTimer = [&](TComponent* t) {
        ++onceTicks;
        // Free comes last because the handler belongs to the timer being freed; nothing captured
        // is used afterwards. The clock must not touch the timer again either, although 10, 15 and
        // 20 would also have been due.
        TComponent::Free(t);
    };
    clock.Advance(20);
    EXPECT_EQ(onceTicks, 1);
}

TEST_F(FormLifeTest, BeepsGoThroughTheSeam)
{
    testing::TBeepCounter beeps;
    MessageBeep();
    MessageBeep(0x30);
    EXPECT_EQ(beeps.Count(), 2);
    // A call without an argument is recorded as type 0.
    EXPECT_EQ(beeps.Types(), (std::vector<unsigned>{0, 0x30}));
}

TEST_F(FormLifeTest, WindowStateAndPlacementKeepTheNormalRectangle)
{
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    f->SetBounds(100, 80, 400, 300);
    EXPECT_EQ(f->PixelsPerInch(), 96);
    EXPECT_EQ(f->ShowCmd(), SW_SHOWNORMAL);
    f->SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(f->ShowCmd(), SW_SHOWMAXIMIZED);
    // Bounds set while maximized change the rectangle it returns to.
    f->SetBounds(120, 90, 500, 350);
    EXPECT_EQ(f->NormalRect(), Bounds(120, 90, 500, 350));
    f->SetWindowState(TWindowState::wsMinimized);
    // Minimizing a maximized form sets the flag that it returns to maximized, while NormalPosition
    // still holds the rectangle of the normal state.
    TWindowPlacement p = f->GetWindowPlacement();
    EXPECT_EQ(p.ShowCmd, SW_SHOWMINIMIZED);
    EXPECT_EQ(p.Flags, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(p.NormalPosition, Bounds(120, 90, 500, 350));
    f->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(f->BoundsRect(), Bounds(120, 90, 500, 350));

    struct Case {
        int showCmd;
        TWindowState state;
        bool visible;
    };
    const Case cases[] = {
        {SW_HIDE, TWindowState::wsNormal, false},          {SW_SHOWNORMAL, TWindowState::wsNormal, true},
        {SW_SHOWMAXIMIZED, TWindowState::wsMaximized, true}, {SW_MINIMIZE, TWindowState::wsMinimized, true},
        {SW_RESTORE, TWindowState::wsNormal, true},
    };
    // One form passes through all the cases, so each starts in the state the case before left
    // behind.
    for (const Case& c : cases) {
        TWindowPlacement q;
        q.ShowCmd = c.showCmd;
        // Rect takes edges where Bounds takes sizes: this is a form 300 wide and 200 high. It must
        // arrive as the normal rectangle even when the form is hidden, maximized or minimized.
        q.NormalPosition = Rect(10, 20, 310, 220);
        f->SetWindowPlacement(q);
        EXPECT_EQ(f->WindowState(), c.state) << c.showCmd;
        EXPECT_EQ(f->Visible(), c.visible) << c.showCmd;
        EXPECT_EQ(f->NormalRect(), Rect(10, 20, 310, 220)) << c.showCmd;
    }
}

TEST_F(FormLifeTest, MonitorsCanBeGivenAndAFormIsKeptOnItsOwnMonitor)
{
    TMonitor left;
    left.BoundsRect = Rect(0, 0, 1000, 800);
    left.WorkareaRect = Rect(0, 0, 1000, 760);
    TMonitor right;
    right.BoundsRect = Rect(1000, 0, 2280, 1024);
    right.WorkareaRect = Rect(1000, 30, 2280, 1024);
    right.Primary = true;
    Screen().SetMonitors({left, right});
    ASSERT_EQ(Screen().MonitorCount(), 2);
    EXPECT_EQ(Screen().PrimaryMonitor().BoundsRect, right.BoundsRect);
    EXPECT_EQ(Screen().Monitors(1).MonitorNum, 1);
    // The desktop is the union of both monitors, 0 to 2280 across and 0 to 1024 down, while
    // WorkAreaRect is that of the primary monitor alone.
    EXPECT_EQ(Screen().DesktopRect(), Rect(0, 0, 2280, 1024));
    EXPECT_EQ(Screen().WorkAreaRect(), right.WorkareaRect);
    struct Case {
        TRect r;
        TMonitorDefaultTo to;
        int expectedNum;  // -1: none
    };
    // The larger overlap decides: 900 to 1300 covers 100 pixels of the left monitor and 300 of the
    // right, 700 to 1100 the reverse. The last three rectangles touch neither, so the chosen
    // default decides.
    const Case cases[] = {
        {Rect(900, 100, 1300, 300), TMonitorDefaultTo::mdNearest, 0},   // more of it on the right one
        {Rect(700, 100, 1100, 300), TMonitorDefaultTo::mdNearest, 1},   // more of it on the left one
        {Rect(-500, 100, -100, 300), TMonitorDefaultTo::mdNearest, 1},  // off every monitor, nearest left
        {Rect(-500, 100, -100, 300), TMonitorDefaultTo::mdPrimary, 0},
        {Rect(-500, 100, -100, 300), TMonitorDefaultTo::mdNull, -1},
    };
    for (const Case& c : cases) {
        const TMonitor m = Screen().MonitorFromRect(c.r, c.to);
        // Here 0 means the right monitor and 1 the left, told apart by their bounds and not by
        // MonitorNum, of which only a negative value matters: no monitor found.
        const int num = m.MonitorNum < 0 ? -1 : (m.BoundsRect == right.BoundsRect ? 0 : 1);
        EXPECT_EQ(num, c.expectedNum) << c.r.Left << "," << c.r.Right;
    }
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    f->SetBounds(2000, 900, 400, 300);
    f->Show();
    EXPECT_EQ(f->Monitor().BoundsRect, right.BoundsRect);
    // Show moves the form back onto its monitor without resizing it: 2280 - 400 = 1880 and 1024 -
    // 300 = 724.
    EXPECT_EQ(f->BoundsRect(), Bounds(1880, 724, 400, 300));
}

TEST_F(FormLifeTest, AnchoredControlsFollowTheirParentsSize)
{
    struct Case {
        const char* name;
        TAnchors anchors;
        TRect expected;
    };
    using A = TAnchorKind;
    // The parent grows by 100 across and 60 down. Right and bottom anchors move the child by that
    // much (120, 90), opposite anchors stretch it (150 by 100), and without anchors it moves by
    // half (20 + 50, 30 + 30).
    const Case cases[] = {
        {"left top", {A::akLeft, A::akTop}, Bounds(20, 30, 50, 40)},
        {"right bottom", {A::akRight, A::akBottom}, Bounds(120, 90, 50, 40)},
        {"all four", {A::akLeft, A::akTop, A::akRight, A::akBottom}, Bounds(20, 30, 150, 100)},
        {"none", {}, Bounds(70, 60, 50, 40)},
    };
    for (const Case& c : cases) {
        TOwned<TForm> f = MakeOwned<TForm>(nullptr);
        f->SetBorderStyle(TFormBorderStyle::bsNone);
        f->SetBounds(0, 0, 200, 150);
        auto* child = new TCustomControl(f.get());
        child->SetParent(f.get());
        child->SetBounds(20, 30, 50, 40);
        // Set while the parent still has its first size, so the distances to be kept are those
        // within 200 by 150.
        child->SetAnchors(c.anchors);
        f->SetBounds(0, 0, 300, 210);
        EXPECT_EQ(child->BoundsRect(), c.expected) << c.name;
    }
}

TEST_F(FormLifeTest, CreateWndRunsOnceWhenTheWindowIsFirstNeeded)
{
    class Counting : public TCustomControl {
    public:
        using TCustomControl::TCustomControl;
        int created = 0;

    protected:
        void CreateWnd() override
        {
            // The count shows how often a window is really made; the inherited call must follow,
            // since it does the making.
            ++created;
            TCustomControl::CreateWnd();
        }
    };
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    auto* shown = new Counting(f.get());
    shown->SetParent(f.get());
    auto* asked = new Counting(f.get());
    asked->SetParent(f.get());
    asked->SetVisible(false);
    EXPECT_FALSE(shown->HandleAllocated());
    f->Show();
    EXPECT_EQ(shown->created, 1);
    // Showing the form makes windows only for visible children; the hidden one gets its window
    // when Handle() asks for it.
    EXPECT_FALSE(asked->HandleAllocated());
    EXPECT_NE(asked->Handle(), nullptr);
    EXPECT_EQ(asked->created, 1);
    f->Hide();
    f->Show();
    // Hiding and showing the form again keeps the existing window.
    EXPECT_EQ(shown->created, 1);
    shown->RecreateWnd();
    // A control that is showing gets its new window at once.
    EXPECT_EQ(shown->created, 2);
    asked->RecreateWnd();  // not showing: made again when next needed
    EXPECT_FALSE(asked->HandleAllocated());
    EXPECT_EQ(asked->created, 1);
}

}  // namespace
}  // namespace vxl::ui
