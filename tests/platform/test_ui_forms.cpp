/*
 * Checks how forms are created, placed, shown, closed and released, and how timers and posted
 * calls reach the application's event loop. Tests of asynchronous behaviour first queue something,
 * such as a single-shot timer, a posted call or a Release, and then run the loop, because nothing
 * queued happens before that. Handlers report through local logs and counters, and exceptions they
 * throw are collected at the application's boundary instead of leaving the loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/region.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::IsTransparentAt;
using testing::Render;
using testing::TestApp;

// A form built the way the program's windows are: components made in the
// constructor, handlers wired to its own methods.
class LifeForm : public TForm {
public:
    // SetVisible in the constructor only records the wish: the form appears after OnCreate, as the
    // log order shows. The destroy handler reads the label's name, so the label must still be
    // alive at that point. The log must outlive the form.
    LifeForm(TComponent* owner, std::vector<std::string>* log, bool visible) : TForm(owner), log_(log)
    {
        label = new TLabel(this);
        label->SetName("lblTitle");
        label->SetParent(this);
        OnCreate = [this](TComponent*) { log_->push_back("create, loading " + std::to_string(label->IsLoading())); };
        OnShow = [this](TComponent*) { log_->push_back("show"); };
        OnDestroy = [this](TComponent*) { log_->push_back("destroy, label " + label->Name()); };
        SetVisible(visible);
    }
    TLabel* label;

private:
    std::vector<std::string>* log_;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(FormTest, CreationHandlerRunsAfterConstructionThenAVisibleFormShows)
{
    std::vector<std::string> log;
    TOwned<LifeForm> f = MakeOwned<LifeForm>(nullptr, &log, true);
    // "loading 0" means that the label had finished loading by the time OnCreate ran.
    EXPECT_EQ(log, (std::vector<std::string>{"create, loading 0", "show"}));
    EXPECT_TRUE(f->Widget()->isVisible());
    log.clear();
    f.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"destroy, label lblTitle"}));
}

TEST_F(FormTest, AnInvisibleFormWaitsForShow)
{
    std::vector<std::string> log;
    TOwned<LifeForm> f = MakeOwned<LifeForm>(nullptr, &log, false);
    EXPECT_FALSE(f->Widget()->isVisible());
    f->Show();
    EXPECT_EQ(log.back(), "show");
    EXPECT_TRUE(f->Showing());
}

TEST_F(FormTest, ClientSizeExcludesTheWindowFrame)
{
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    f->SetBorderStyle(TFormBorderStyle::bsSingle);
    f->SetClientWidth(738);
    f->SetClientHeight(612);
    // The frame adds 12 pixels across and 38 down: 738 + 12 = 750 and 612 + 38 = 650. The Qt
    // widget itself has the client size.
    EXPECT_EQ(f->Width(), 750);
    EXPECT_EQ(f->Height(), 650);
    EXPECT_EQ(f->Widget()->width(), 738);
    f->SetBorderStyle(TFormBorderStyle::bsNone);
    // Removing the border keeps the client area and shrinks the outer size to it.
    EXPECT_EQ(f->Width(), 738);
    EXPECT_EQ(f->ClientHeight(), 612);
}

TEST_F(FormTest, PositionCentresOnTheScreenOrOwnerAndKeepsTheFormOnScreen)
{
    TOwned<TForm> owner = MakeOwned<TForm>(nullptr);
    owner->SetBorderStyle(TFormBorderStyle::bsNone);
    owner->SetBounds(100, 50, 400, 300);
    owner->Show();

    // This form and the two below belong to the first one and are freed with it.
    auto* centred = Construct<TForm>(owner.get());
    centred->SetBorderStyle(TFormBorderStyle::bsNone);
    centred->SetBounds(0, 0, 200, 100);
    centred->SetPosition(TPosition::poOwnerFormCenter);
    centred->Show();
    EXPECT_EQ(centred->Left(), 100 + (400 - 200) / 2);
    EXPECT_EQ(centred->Top(), 50 + (300 - 100) / 2);

    auto* screenCentred = Construct<TForm>(owner.get());
    screenCentred->SetBorderStyle(TFormBorderStyle::bsNone);
    // Odd sizes make the rounding visible: the halved difference is cut to a whole pixel.
    screenCentred->SetBounds(0, 0, 201, 101);
    screenCentred->SetPosition(TPosition::poScreenCenter);
    screenCentred->Show();
    EXPECT_EQ(screenCentred->Left(), (Screen().Width() - 201) / 2);
    EXPECT_EQ(screenCentred->Top(), (Screen().Height() - 101) / 2);

    auto* offScreen = Construct<TForm>(owner.get());
    offScreen->SetBorderStyle(TFormBorderStyle::bsNone);
    // Sticks out 150 pixels on the right and 40 at the top. Show pushes it back until its right
    // and top edges lie on those of the work area, with the size unchanged.
    offScreen->SetBounds(Screen().Width() - 50, -40, 200, 100);
    offScreen->Show();
    const TRect wa = Screen().WorkAreaRect();
    EXPECT_EQ(offScreen->Left() + offScreen->Width(), wa.Right);
    EXPECT_EQ(offScreen->Top(), wa.Top);
}

TEST_F(FormTest, CloseAsksCloseQueryThenOnClose)
{
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    bool allow = false;
    std::vector<std::string> log;
    f->OnCloseQuery = [&](TComponent*, bool& canClose) {
        log.push_back("query");
        canClose = allow;
    };
    f->OnClose = [&](TComponent*, TCloseAction& action) {
        log.push_back("close");
        // caHide is the action proposed to the handler; left as it is, it hides the form and does
        // not free it.
        EXPECT_EQ(action, TCloseAction::caHide);
    };
    f->Show();
    // The query refuses, so OnClose is not reached and the form stays visible.
    f->Close();
    EXPECT_TRUE(f->Visible());
    allow = true;
    f->Close();
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(log, (std::vector<std::string>{"query", "query", "close"}));
}

TEST_F(FormTest, ShowModalRunsUntilAModalResultIsSet)
{
    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    // Queued beforehand because ShowModal does not return until a result is set; the timer fires
    // inside its loop.
    QTimer::singleShot(0, [&] { f->SetModalResult(mrYes); });
    EXPECT_EQ(f->ShowModal(), mrYes);
    EXPECT_FALSE(f->Visible());
    // Closing a modal form (the window's close box) gives Cancel.
    QTimer::singleShot(0, [&] { f->Widget()->close(); });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    // A refused close query keeps the modal loop going.
    int queries = 0;
    // The first query gives 1 > 1 and refuses, the second 2 > 1 and agrees. So mrOk is turned
    // down, the loop goes on, and mrNo five milliseconds later ends it.
    f->OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = ++queries > 1; };
    QTimer::singleShot(0, [&] { f->SetModalResult(mrOk); });
    QTimer::singleShot(5, [&] { f->SetModalResult(mrNo); });
    EXPECT_EQ(f->ShowModal(), mrNo);
    f->Show();
    // A form that is already visible cannot be shown modally.
    EXPECT_THROW(f->ShowModal(), EInvalidOperation);
}

TEST_F(FormTest, RoundRectRegionShapesTheWindow)
{
    // Right and bottom edges are exclusive, so the last pixel is (359, 78). The corner ellipse is
    // 10 across, a radius of 5: (0, 0) and (1, 0) are cut away, while (5, 0) and, on the far side,
    // (354, 78) are inside.
    const TRegion r = CreateRoundRectRgn(0, 0, 360, 79, 10, 10);
    EXPECT_EQ(r.BoundingRect(), Rect(0, 0, 360, 79));
    EXPECT_FALSE(r.Contains(0, 0));
    EXPECT_FALSE(r.Contains(1, 0));
    EXPECT_TRUE(r.Contains(5, 0));
    EXPECT_TRUE(r.Contains(0, 5));
    EXPECT_TRUE(r.Contains(180, 40));
    EXPECT_FALSE(r.Contains(359, 78));
    EXPECT_TRUE(r.Contains(354, 78));
    EXPECT_FALSE(r.Contains(360, 40));

    TOwned<TForm> f = MakeOwned<TForm>(nullptr);
    f->SetBorderStyle(TFormBorderStyle::bsNone);
    f->SetBounds(0, 0, 360, 79);
    f->SetWindowRgn(r, true);
    f->Show();
    // The cut corners have to show up as transparent pixels in the rendered window, not just in
    // the region.
    const QImage img = Render(f->Widget());
    EXPECT_TRUE(IsTransparentAt(img, 0, 0));
    EXPECT_FALSE(IsTransparentAt(img, 5, 0));
    EXPECT_TRUE(IsTransparentAt(img, 359, 78));
}

TEST_F(FormTest, ReleaseFreesTheFormOnceEventsRun)
{
    std::vector<std::string> log;
    // Held by a bare pointer because Release frees the form; an owning one would free it a second
    // time.
    auto* f = Construct<LifeForm>(nullptr, &log, true);
    f->OnClick = [f](TComponent*) { f->Release(); };
    testing::MouseClick(f->Widget(), Qt::LeftButton, QPoint(1, 1));
    // The form must survive its own click handler, which is still running when Release is called.
    // It is destroyed only when the event loop runs next.
    EXPECT_NE(log.back(), "destroy, label lblTitle");
    QApplication::processEvents();
    EXPECT_EQ(log.back(), "destroy, label lblTitle");
}

TEST_F(FormTest, TimerFiresInsideTheBoundary)
{
    testing::CaughtExceptions caught;
    TTimer timer(nullptr);
    timer.SetInterval(1);
    int fired = 0;
    timer.OnTimer = [&](TComponent*) {
        ++fired;
        // Switched off before the throw, so the failing handler runs once and the count stays 1.
        timer.SetEnabled(false);
        throw std::runtime_error("timer failed");
    };
    // The limit of 200 rounds ends the loop even when the timer does not fire, and the check below
    // then fails.
    for (int i = 0; i < 200 && fired == 0; ++i) Application().HandleMessage();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"timer failed"}));
}

TEST_F(FormTest, ATimerLongerThanAQtTimerTakesStillWaits)
{
    TTimer timer(nullptr);
    // Three billion milliseconds is more than a signed 32-bit count can hold (2,147,483,647), so
    // one Qt timer with an int interval cannot cover it.
    timer.SetInterval(3'000'000'000u);
    EXPECT_TRUE(timer.Running());
    EXPECT_GT(timer.WakeIn(), 1'000'000'000) << "the event loop waits for it in parts";
    timer.SetEnabled(false);
    // A stopped timer answers -1, which sets it apart from one that is due now.
    EXPECT_EQ(timer.WakeIn(), -1);
    timer.SetInterval(50);
    timer.SetEnabled(true);
    EXPECT_GT(timer.WakeIn(), 0);
}

TEST_F(FormTest, PostedCallsRunLaterInsideTheBoundary)
{
    testing::CaughtExceptions caught;
    std::vector<int> order;
    ASSERT_TRUE(PostCall([&] { order.push_back(1); }));
    ASSERT_TRUE(PostCall([&] { throw std::runtime_error("posted failed"); }));
    // Runs before both posted calls although it stands after them, which is why the order is 0, 1.
    order.push_back(0);
    Application().ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"posted failed"}));
}

TEST_F(FormTest, HourglassCursorIsSetAndRestored)
{
    Screen().SetCursor(crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().SetCursor(crDefault);
    // Qt keeps override cursors on a stack and returns null only when it is empty, so going back
    // to the default must remove the hourglass and not put another cursor over it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace vxl::ui
