/*
 * Sends mouse, key and focus events through Qt to a control on a shown form and checks which
 * handlers run, in what order and with what values. LoggingControl appends a line to its log in
 * its handlers, and the fixture empties that log once the form is up, so a test sees just what it
 * caused. Other tests cover painting, exceptions thrown in handlers, colours and fonts taken from
 * the parent, ownership, alignment, label sizing and handlers that replace themselves. The last
 * test needs a process where no application exists and starts its own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/timers.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::CaughtExceptions;
using testing::KeyClick;
using testing::MouseClick;
using testing::MouseDoubleClick;
using testing::SendMouse;
using testing::PixelAt;
using testing::Render;
using testing::TestApp;

// A windowed control that logs the handlers Qt events reach.
class LoggingControl : public TCustomControl {
public:
    explicit LoggingControl(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
    std::vector<std::string> log;
    // Makes KeyDown set its key to 0, which marks the key as handled, so no KeyPress follows.
    bool swallowKeys = false;
    bool throwInPaint = false;
    int paints = 0;

protected:
    // Claims the arrow keys as input, so that Left arrives at KeyDown instead of moving the focus
    // to another control.
    TDialogCodes DialogCodes() const override { return {TDialogCode::dcWantArrows}; }
    void Paint() override
    {
        // Counted before the throw, so a failed paint counts too.
        ++paints;
        if (throwInPaint) throw std::runtime_error("paint failed");
        // Paints just a 4 by 4 corner, so the rest shows the background that was there before
        // Paint.
        Canvas().Brush().Color = clRed;
        Canvas().FillRect(Rect(0, 0, 4, 4));
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
    {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y) +
                      (s.contains(TShiftStateItem::ssDouble) ? " double" : "") +
                      (b == TMouseButton::mbRight ? " right" : ""));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override
    {
        log.push_back("up");
        TCustomControl::MouseUp(b, s, x, y);
    }
    void Click() override
    {
        log.push_back("click");
        TCustomControl::Click();
    }
    void DblClick() override { log.push_back("dblclick"); }
    void KeyDown(std::uint16_t& key, TShiftState s) override
    {
        log.push_back("keydown " + std::to_string(key) + (s.contains(TShiftStateItem::ssCtrl) ? " ctrl" : ""));
        if (swallowKeys) key = 0;
    }
    void KeyPress(char16_t& key) override { log.push_back(std::string("keypress ") + static_cast<char>(key)); }
    void KeyUp(std::uint16_t& key, TShiftState) override { log.push_back("keyup " + std::to_string(key)); }
    void DoEnter(TFocusReason, TWinControl*) override { log.push_back("enter"); }
    void DoExit(TFocusReason, TWinControl*) override { log.push_back("exit"); }
    void Resize() override
    {
        log.push_back("resize " + std::to_string(Width()) + "x" + std::to_string(Height()));
        TCustomControl::Resize();
    }
    void EnabledChanged() override
    {
        log.push_back(Enabled() ? "enabled" : "disabled");
        TCustomControl::EnabledChanged();
    }
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 200, 100);
        ctl = new LoggingControl(form.get());
        ctl->SetParent(form.get());
        ctl->SetBounds(10, 10, 50, 30);
        form->Show();
        // Showing the form queues resize, focus and paint work; it has to run before the log is
        // emptied or its lines would turn up in the tests.
        QApplication::processEvents();
        ctl->log.clear();
    }
    void TearDown() override { form.reset(); }
    TOwned<TForm> form;
    LoggingControl* ctl = nullptr;
};

TEST_F(ControlTest, MousePressAndReleaseGiveDownClickUp)
{
    MouseClick(ctl->Widget(), Qt::LeftButton, QPoint(5, 6));
    // Click precedes the up line, although MouseUp logs before it calls its base, so the click is
    // raised ahead of MouseUp.
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"down 5,6", "click", "up"}));
    ctl->log.clear();
    // Released outside the control: no click.
    SendMouse(ctl->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 6));
    SendMouse(ctl->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(500, 6));
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"down 5,6", "up"}));
    ctl->log.clear();
    MouseClick(ctl->Widget(), Qt::RightButton, QPoint(1, 1));
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"down 1,1 right", "up"}));
    ctl->log.clear();
    MouseDoubleClick(ctl->Widget(), QPoint(2, 3));
    // The first press and release are a full click. The second press gives DblClick, then a down
    // marked double, and its release gives no second click.
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"down 2,3", "click", "up", "dblclick", "down 2,3 double", "up"}));
}

TEST_F(ControlTest, KeysGiveVirtualKeyCodesAndCharacters)
{
    KeyClick(ctl->Widget(), Qt::Key_A, "a");
    // 65 is the virtual key code of the A key, the same with or without Shift; the typed letter
    // comes separately, through KeyPress.
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"keydown 65", "keypress a", "keyup 65"}));
    ctl->log.clear();
    KeyClick(ctl->Widget(), Qt::Key_Return, "\r");
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"keydown 13", "keypress \r", "keyup 13"}));
    ctl->log.clear();
    KeyClick(ctl->Widget(), Qt::Key_Left, {}, Qt::ControlModifier);
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"keydown 37 ctrl", "keyup 37"}));
    ctl->log.clear();
    // A key the KeyDown handler takes (sets to 0) gives no character.
    ctl->swallowKeys = true;
    KeyClick(ctl->Widget(), Qt::Key_B, "b");
    // Zeroing the key changed only KeyDown's argument, so KeyUp still reports 66.
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"keydown 66", "keyup 66"}));
}

TEST_F(ControlTest, FocusEnterAndExitFollowTheFocusBetweenControls)
{
    auto* other = new LoggingControl(form.get());
    other->SetParent(form.get());
    other->SetBounds(100, 10, 50, 30);
    // (Showing the form gave the first control the focus.)
    ASSERT_TRUE(other->SetFocus());
    // Drops the exit logged as the focus left ctl, so the events sent by hand start from a control
    // without the focus.
    ctl->log.clear();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(ctl->Widget(), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(ctl->Widget(), &out);
    // The whole window losing the focus is no exit.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(ctl->Widget(), &deactivated);
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(ControlTest, SizeAndEnabledChangesReachTheirHandlers)
{
    ctl->SetBounds(10, 10, 60, 30);
    ctl->SetBounds(12, 10, 60, 30);  // moved only
    ctl->SetEnabled(false);
    ctl->SetEnabled(false);
    // (Disabling the focused control also moves the focus away.)
    std::erase(ctl->log, "exit");
    // Four calls give two lines: the move keeps the size at 60x30, and the second
    // SetEnabled(false) changes nothing.
    EXPECT_EQ(ctl->log, (std::vector<std::string>{"resize 60x30", "disabled"}));
    EXPECT_FALSE(ctl->Widget()->isEnabled());
}

TEST_F(ControlTest, NothingThrownInAHandlerEscapesIntoQt)
{
    CaughtExceptions caught;
    ctl->OnClick = [](TComponent*) { throw std::runtime_error("click failed"); };
    ctl->throwInPaint = true;
    MouseClick(ctl->Widget(), Qt::LeftButton, QPoint(5, 5));
    ctl->Repaint();
    // A paint's error is reported once the paint has returned, and once
    // only while its report waits.
    ctl->Repaint();
    ASSERT_EQ(caught.messages.size(), 1u);
    EXPECT_EQ(caught.messages[0], "click failed");
    // Turned off before the events are processed, so that the repaint after the report succeeds
    // instead of queuing another report.
    ctl->throwInPaint = false;
    const int paints = ctl->paints;
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(caught.messages.size(), 2u);
    EXPECT_EQ(caught.messages[1], "paint failed");
    EXPECT_GT(ctl->paints, paints) << "painted again after the report";
    // The boundary survives a failing reporter too.
    Application().OnException = [](TComponent*, const std::string&) { throw 42; };
    ctl->throwInPaint = true;
    ctl->Repaint();
    ctl->throwInPaint = false;
    // There is nothing to compare here: the check is that the 42 does not escape from this call.
    QApplication::processEvents();
}

TEST_F(ControlTest, PaintDrawsOverTheControlsBackgroundColour)
{
    ctl->SetColor(clYellow);
    const QImage img = Render(form->Widget());
    // Positions are in the form, where ctl starts at (10,10). So (10,10) is in ctl's red corner,
    // (20,20) is ctl's (10,10) outside that corner, and (5,5) is the form itself.
    EXPECT_EQ(PixelAt(img, 10, 10), clRed);
    EXPECT_EQ(PixelAt(img, 20, 20), clYellow);
    // clBtnFace is a system colour, so it must be resolved before it can be compared with a pixel.
    EXPECT_EQ(PixelAt(img, 5, 5), ColorToRGB(clBtnFace));
}

TEST_F(ControlTest, ParentColourAndFontFlowToChildrenUntilSetOwnValues)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    EXPECT_EQ(label->Color(), clBtnFace);
    form->SetColor(clAqua);
    EXPECT_EQ(label->Color(), clAqua);
    form->Font().SetName("Verdana");
    EXPECT_EQ(label->Font().Name(), "Verdana");
    EXPECT_TRUE(label->ParentFont());
    // Changing one attribute cuts the whole font loose from the parent, so the later name change
    // to Tahoma no longer arrives.
    label->Font().SetHeight(-20);
    EXPECT_FALSE(label->ParentFont());
    form->Font().SetName("Tahoma");
    EXPECT_EQ(label->Font().Name(), "Verdana");
    label->SetColor(clWhite);
    form->SetColor(clBlack);
    EXPECT_EQ(label->Color(), clWhite);
}

TEST_F(ControlTest, AParentFreesItsChildrenAndTheOwnerForgetsThem)
{
    auto* panel = new TCustomControl(form.get());
    panel->SetParent(form.get());
    auto* inner = new LoggingControl(form.get());
    inner->SetParent(panel);
    const int owned = form->ComponentCount();
    TComponent::Free(panel);
    // Both are owned by the form, but inner is also the panel's child and is freed with it, so the
    // form's list shrinks by two.
    EXPECT_EQ(form->ComponentCount(), owned - 2);
    // And freeing a child takes it off its parent.
    TComponent::Free(ctl);
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(ControlTest, AControlCannotContainItsOwnParent)
{
    auto* panel = new TCustomControl(form.get());
    panel->SetParent(form.get());
    // Either call would close a loop in the parent chain: form inside panel inside form, or panel
    // inside itself.
    EXPECT_THROW(form->SetParent(panel), EInvalidOperation);
    EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
}

TEST_F(ControlTest, AlignedControlsShareTheClientArea)
{
    auto* top = new TCustomControl(form.get());
    top->SetParent(form.get());
    top->SetHeight(20);
    top->SetAlign(TAlign::alTop);
    auto* bottom = new TCustomControl(form.get());
    bottom->SetParent(form.get());
    bottom->SetHeight(30);
    bottom->SetAlign(TAlign::alBottom);
    auto* client = new TCustomControl(form.get());
    client->SetParent(form.get());
    client->SetAlign(TAlign::alClient);
    // The form has no border, so 200 by 100 is all client area. Top takes rows 0 to 20, bottom the
    // last 30 from 70, and client what is left, 20 to 70. At 300 by 200 the bottom starts at 170.
    // ctl has no alignment and takes no space.
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 20));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 70, 200, 100));
    EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 200, 70));
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(client->BoundsRect(), Rect(0, 20, 300, 170));
}

TEST_F(ControlTest, LabelSizesToItsTextAndWrapsInsideItsWidth)
{
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption("Short");
    const int oneLine = label->Height();
    EXPECT_GT(label->Width(), 10);
    label->SetWordWrap(true);
    label->SetWidth(100);
    label->SetCaption("A caption made of words long enough to need several lines");
    EXPECT_LE(label->Width(), 100);
    EXPECT_GE(label->Height(), 3 * oneLine);
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 40, 10);
    label->SetCaption("Other");
    EXPECT_EQ(label->Height(), 10);
}

TEST_F(ControlTest, GraphicControlsLetTheParentShowThrough)
{
    class Dot : public TGraphicControl {
    public:
        using TGraphicControl::TGraphicControl;

    protected:
        void Paint() override { Canvas().SetPixel(0, 0, clBlue); }
    };
    form->SetColor(clLime);
    auto* dot = new Dot(form.get());
    dot->SetParent(form.get());
    dot->SetBounds(100, 50, 20, 20);
    const QImage img = Render(form->Widget());
    EXPECT_EQ(PixelAt(img, 100, 50), clBlue);
    // (110,60) is the dot's own (10,10), which Paint never touches, so the form's colour must
    // show.
    EXPECT_EQ(PixelAt(img, 110, 60), clLime);
}

// What a self-reassigning handler sees; statics, so that reading them never
// touches the handler's own (possibly destroyed) captures.
std::weak_ptr<int> runningCapture;
std::vector<std::string> capturesAfterReassign;

// Sets *event to a handler that, when it fires, assigns *event (to
// replacement, or to nothing) and only then uses what it captured.
template <class Event>
void InstallSelfReassigning(Event* event, const char* name, Event replacement = nullptr)
{
    // After this function returns only the handler holds the token, so runningCapture expires when
    // the handler's last copy is destroyed.
    auto token = std::make_shared<int>(7);
    runningCapture = token;
    *event = [token, event, name, replacement](auto&&...) {
        // Copied to a local first, because name is itself a capture and may be gone after the
        // assignment.
        const std::string label = name;
        *event = replacement;
        // The weak pointer is asked first, so token is read only if the captures are still alive.
        const bool alive = !runningCapture.expired() && *token == 7;
        capturesAfterReassign.push_back(label + (alive ? " kept" : " lost"));
    };
}

TEST_F(ControlTest, HandlersMayReassignTheirOwnEventWhileRunning)
{
    struct Case {
        const char* name;
        std::function<void(LoggingControl*)> install;
        std::function<void(LoggingControl*)> fire;
    };
    // OnClick is replaced by another handler and the rest by nothing, to cover both. Each handler
    // replaces itself, so it fires once and is out of the way of the later cases. OnResize needs a
    // real size change, from 50x30 to 60x40.
    const std::vector<Case> cases = {
        {"OnClick", [](LoggingControl* c) { InstallSelfReassigning(&c->OnClick, "OnClick", TNotifyEvent([](TComponent*) {})); },
         [](LoggingControl* c) { MouseClick(c->Widget(), Qt::LeftButton, QPoint(5, 6)); }},
        {"OnMouseDown", [](LoggingControl* c) { InstallSelfReassigning(&c->OnMouseDown, "OnMouseDown"); },
         [](LoggingControl* c) { MouseClick(c->Widget(), Qt::LeftButton, QPoint(5, 6)); }},
        {"OnMouseUp", [](LoggingControl* c) { InstallSelfReassigning(&c->OnMouseUp, "OnMouseUp"); },
         [](LoggingControl* c) { MouseClick(c->Widget(), Qt::LeftButton, QPoint(5, 6)); }},
        {"OnMouseMove", [](LoggingControl* c) { InstallSelfReassigning(&c->OnMouseMove, "OnMouseMove"); },
         [](LoggingControl* c) { SendMouse(c->Widget(), QEvent::MouseMove, Qt::NoButton, QPoint(7, 7)); }},
        {"OnResize", [](LoggingControl* c) { InstallSelfReassigning(&c->OnResize, "OnResize"); },
         [](LoggingControl* c) { c->SetBounds(10, 10, 60, 40); }},
    };
    for (const Case& c : cases) {
        capturesAfterReassign.clear();
        c.install(ctl);
        c.fire(ctl);
        EXPECT_EQ(capturesAfterReassign, (std::vector<std::string>{std::string(c.name) + " kept"}));
        EXPECT_TRUE(runningCapture.expired()) << c.name << ": the replaced handler is released after it ran";
    }

    TTimer timer(nullptr);
    timer.SetInterval(1);
    capturesAfterReassign.clear();
    InstallSelfReassigning(&timer.OnTimer, "OnTimer");
    // Stops at the first tick, with a limit of 200 rounds in case the timer does not fire.
    for (int i = 0; i < 200 && capturesAfterReassign.empty(); ++i) Application().HandleMessage();
    timer.SetEnabled(false);
    EXPECT_EQ(capturesAfterReassign, (std::vector<std::string>{"OnTimer kept"}));
}

// The other tests of this program start the application, so this one runs
// in a fresh process of its own, where nothing has started it: exit code 0
// when the control refuses to be made, 1 when it is made, 2 when something
// else is thrown, 3 when the application exists after all.
TEST(ControlsWithoutGui, CannotBeCreatedWithoutTheApplication)
{
    // This style runs the test program anew for the child; a plain fork would inherit the
    // application the earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child at once, with no static destructors run, so the exit code is the one
    // chosen here.
    EXPECT_EXIT(
        {
            int code = 1;
            if (TApplication::HasGui()) {
                code = 3;
            } else {
                try {
                    TCustomControl control(nullptr);
                } catch (const EInvalidOperation&) {
                    code = 0;
                } catch (...) {
                    code = 2;
                }
            }
            std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vxl::ui
