/*
 * Checks who owns what and when events arrive in menus, mouse capture and hints. A popup goes to
 * an installed handler or, when there is none, to a real QMenu whose item clicks are queued until
 * the event loop runs; the tests therefore trigger an action and then process events. The mouse
 * tests send Qt events to one control and read from the recorded strings which control received
 * them and in what coordinates. The popup handler, the capture and the shown hint live outside the
 * test objects, so each has to be put back before the next test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/hints.h"
#include "platform/ui/image_list.h"
#include "platform/ui/menus.h"
#include "platform/ui/mouse.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::MouseClick;
using testing::SendMouse;
using testing::TestApp;

// --- Popup menus ------------------------------------------------------------

// Records the popups instead of showing them.
class PopupRecorder {
public:
    PopupRecorder()
    {
        // SetPopupHandler hands back the handler it replaces, and the destructor reinstalls that
        // one. It has to, because the lambda holds this and would otherwise write into a recorder
        // that is gone.
        previous_ = SetPopupHandler([this](TPopupMenu& menu, TPoint at) {
            menus.push_back(&menu);
            points.push_back(at);
        });
    }
    ~PopupRecorder() { SetPopupHandler(std::move(previous_)); }
    std::vector<TPopupMenu*> menus;
    std::vector<TPoint> points;

private:
    TPopupHandler previous_;
};

TEST(PopupMenuTest, TheMenuOwnsItsItemsAndFreesThemOnce)
{
    TestApp();
    auto menu = MakeOwned<TPopupMenu>(nullptr);
    TMenuItem* a = menu->NewItem("a");
    menu->NewItem("b");
    TMenuItem* c = menu->NewItem("c");
    EXPECT_EQ(menu->Count(), 3);
    EXPECT_EQ(a->Owner(), menu.get());
    EXPECT_EQ(menu->ComponentCount(), 3);

    // An item freed on its own leaves the list.
    TComponent::Free(c);
    EXPECT_EQ(menu->Count(), 2);
    menu->Delete(0);
    ASSERT_EQ(menu->Count(), 1);
    EXPECT_EQ(menu->Items(0)->Caption(), "b");
    menu->Clear();
    EXPECT_EQ(menu->Count(), 0);
    EXPECT_EQ(menu->ComponentCount(), 0);

    menu->NewItem("x");
    menu->NewItem("y");
    menu.reset();  // frees the two items with it; the sanitizer run sees no second free
}

TEST(PopupMenuTest, AnImageListThatGoesIsForgotten)
{
    TestApp();
    auto menu = MakeOwned<TPopupMenu>(nullptr);
    auto images = MakeOwned<TImageList>(nullptr);
    menu->SetImages(images.get());
    EXPECT_EQ(menu->Images(), images.get());
    images.reset();
    EXPECT_EQ(menu->Images(), nullptr);
}

TEST(PopupMenuTest, PopupGoesToTheHandlerWithItsPoint)
{
    TestApp();
    PopupRecorder recorder;
    auto menu = MakeOwned<TPopupMenu>(nullptr);
    menu->NewItem("one");
    menu->SetAlignment(TPopupAlignment::paRight);
    menu->Popup(120, 45);
    ASSERT_EQ(recorder.menus.size(), 1u);
    EXPECT_EQ(recorder.menus[0], menu.get());
    // The handler and PopupPoint both get the point as it was passed in; paRight does not shift
    // it.
    EXPECT_EQ(recorder.points[0], Point(120, 45));
    EXPECT_EQ(menu->PopupPoint(), Point(120, 45));
}

// The menu Qt shows for a popup without a handler.
QMenu* ShownMenu()
{
    // A popup menu is a top-level window in Qt, so it turns up here; menus that exist but are
    // hidden are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
    return nullptr;
}

TEST(PopupMenuTest, ChoosingAnItemClicksItFromTheEventLoop)
{
    TestApp();
    auto menu = MakeOwned<TPopupMenu>(nullptr);
    TMenuItem* first = menu->NewItem("First");
    TMenuItem* second = menu->NewItem("Second");
    second->SetChecked(true);
    first->SetEnabled(false);
    std::vector<std::string> clicked;
    second->OnClick = [&](TComponent* sender) { clicked.push_back(static_cast<TMenuItem*>(sender)->Caption()); };
    menu->Popup(10, 10);
    QMenu* shown = ShownMenu();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->actions().size(), 2);
    EXPECT_FALSE(shown->actions()[0]->isEnabled());
    EXPECT_TRUE(shown->actions()[1]->isChecked());
    shown->actions()[1]->trigger();
    EXPECT_TRUE(clicked.empty()) << "the click waits for the event loop";
    QApplication::processEvents();
    EXPECT_EQ(clicked, std::vector<std::string>{"Second"});
}

TEST(PopupMenuTest, AClickMayFreeTheMenuAndAQueuedClickOfAFreedMenuIsDropped)
{
    TestApp();
    auto menu = MakeOwned<TPopupMenu>(nullptr);
    TMenuItem* item = menu->NewItem("Close");
    int clicks = 0;
    // The handler destroys the menu, and with it the item whose OnClick is running. Whoever
    // delivers the click must therefore not touch the item or the menu after the call.
    item->OnClick = [&](TComponent*) {
        ++clicks;
        menu.reset();
    };
    menu->Popup(10, 10);
    ASSERT_NE(ShownMenu(), nullptr);
    ShownMenu()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(menu, nullptr);

    auto other = MakeOwned<TPopupMenu>(nullptr);
    other->NewItem("Gone")->OnClick = [&](TComponent*) { ++clicks; };
    other->Popup(10, 10);
    ASSERT_NE(ShownMenu(), nullptr);
    ShownMenu()->actions()[0]->trigger();
    // The menu goes after its click was queued and before the event loop runs, so the click must
    // not reach the freed item; clicks stays at 1.
    other.reset();
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
}

// --- Mouse capture, cursor and the control under a point --------------------

// A control that records the mouse events it receives.
class Recording : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // One entry per event, such as "down 10,10", in the control's own coordinates; button and
    // shift state are not recorded.
    std::vector<std::string> events;

protected:
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Add("down", x, y); }
    void MouseMove(TShiftState, int x, int y) override { Add("move", x, y); }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { Add("up", x, y); }

private:
    void Add(const char* what, int x, int y)
    {
        events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(50, 60, 200, 100);
        a = Make(Rect(0, 0, 50, 50));
        b = Make(Rect(100, 20, 160, 80));
        form->Show();
        QApplication::processEvents();
    }
    // The capture is not held by the fixture, so a test that ends with it still set must not hand
    // it to the next one.
    void TearDown() override { ReleaseCapture(); }
    Recording* Make(TRect r)
    {
        // The form is both owner and parent, so it frees the control and the fixture keeps only
        // borrowed pointers.
        auto* c = new Recording(form.get());
        c->SetParent(form.get());
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        return c;
    }
    TOwned<TForm> form;
    Recording* a = nullptr;
    Recording* b = nullptr;
};

TEST_F(MouseTest, TheCaptureTakesTheEventsMeantForOtherControls)
{
    SendMouse(a->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
    // The press hands the capture over; what follows reaches b in its own
    // coordinates.
    SetCaptureControl(b);
    EXPECT_EQ(GetCaptureControl(), b);
    SendMouse(a->Widget(), QEvent::MouseMove, Qt::LeftButton, QPoint(20, 30));
    SendMouse(a->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(20, 30));
    EXPECT_EQ(a->events, std::vector<std::string>{"down 10,10"});
    // The point (20, 30) in a is the same in the form, since a sits at its origin; b starts at
    // (100, 20), which gives 20 - 100 = -80 and 30 - 20 = 10.
    EXPECT_EQ(b->events, (std::vector<std::string>{"move -80,10", "up -80,10"}));

    ReleaseCapture();
    EXPECT_EQ(GetCaptureControl(), nullptr);
    MouseClick(a->Widget(), Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(a->events.back(), "up 5,5");
    EXPECT_EQ(b->events.size(), 2u);
}

TEST_F(MouseTest, TheCaptureEndsWithItsControl)
{
    SetCaptureControl(b);
    TComponent::Free(b);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    MouseClick(a->Widget(), Qt::LeftButton, QPoint(5, 5));
    EXPECT_EQ(a->events.size(), 2u);
}

TEST_F(MouseTest, TheCursorPositionCanBeSetAndFindsTheControlUnderIt)
{
    const TPoint inB = form->ClientToScreen(Point(120, 30));
    SetCursorPos(inB);
    EXPECT_EQ(GetCursorPos(), inB);
    EXPECT_EQ(FindDragTarget(inB, false), b);
    EXPECT_EQ(FindDragTarget(form->ClientToScreen(Point(70, 70)), false), form.get());

    b->SetEnabled(false);
    // The second argument decides whether a disabled control counts: with true b is still found,
    // with false the search falls through to the form behind it.
    EXPECT_EQ(FindDragTarget(inB, true), b);
    EXPECT_EQ(FindDragTarget(inB, false), form.get());
}

TEST(HintTest, AShownHintCanBeCancelled)
{
    TestApp();
    // Holds only while no earlier test in the same process has left a hint showing.
    EXPECT_EQ(ShownHint(), "");
    ActivateHint(Point(30, 40), "Tab hint");
    EXPECT_EQ(ShownHint(), "Tab hint");
    ActivateHint(Point(30, 40), "Another");
    EXPECT_EQ(ShownHint(), "Another");
    CancelHint();
    EXPECT_EQ(ShownHint(), "");
}

}  // namespace
}  // namespace vxl::ui
