/*
 * Sends keys and mouse presses to the Qt widgets of a small dialog and checks where they end up:
 * at a default or cancel button, an accelerator, an ancestor's DialogKey, the next control in tab
 * order or the hosted widget itself. The edits and buttons share one log, whose focus entries read
 * as enter or exit, the control, the reason and the other control, and buttons also count their
 * clicks. Tests usually set the focus, clear the log and then act, so that the comparison sees the
 * act alone. Two tests at the end check the key code and accelerator functions without a form.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <string>
#include <vector>

#include "platform/ui/control_hook.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/test_support.h"
#include "tests/platform/ui_keys_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::KeyClick;
using testing::PressThroughWindow;
using testing::ShowAndActivate;
using testing::TestApp;
using testing::TestButton;
using testing::TestLineEdit;

// Makes a control under the given parent but passes the parent's form to its constructor, falling
// back to the parent if there is no form. The two differ for nested controls: edtChild sits in
// pnlInner, yet its constructor gets the form.
template <class T>
T* Place(TWinControl* parent, const char* name, TRect bounds)
{
    auto* c = new T(GetParentForm(parent) ? static_cast<TComponent*>(GetParentForm(parent)) : parent);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return c;
}

// A dialog: two line edits, an OK (default) and a Cancel button.
class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetName("dlg");
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 300, 200);
        // Creation order sets the tab order that the tests rely on: edtName, edtPlace, btnOK,
        // btnCancel.
        edit = Place<TestLineEdit>(form.get(), "edtName", Bounds(10, 10, 100, 22));
        edit2 = Place<TestLineEdit>(form.get(), "edtPlace", Bounds(10, 40, 100, 22));
        ok = Place<TestButton>(form.get(), "btnOK", Bounds(10, 150, 75, 25));
        ok->SetCaption("&OK");
        ok->isDefault = true;
        // Lets a test see the OK click in the form's ModalResult. Cancel is given no result, so
        // Escape is seen in its click count instead.
        ok->modalResult = mrOk;
        cancel = Place<TestButton>(form.get(), "btnCancel", Bounds(100, 150, 75, 25));
        cancel->SetCaption("Cancel");
        cancel->isCancel = true;
        for (TestLineEdit* e : {edit, edit2}) e->log = &log;
        for (TestButton* b : {ok, cancel}) b->log = &log;
        // A fatal failure in SetUp keeps the test body from running, so tests can count on an
        // active form with the focus in edtName.
        ASSERT_TRUE(ShowAndActivate(form.get()));
        ASSERT_TRUE(edit->SetFocus());
        // Showing the form and setting the focus may log entries of their own; tests start from an
        // empty log.
        log.clear();
    }
    // log is declared after form and would be destroyed before it. Resetting the form here ends it
    // while the vector its controls point to still exists.
    void TearDown() override { form.reset(); }

    TOwned<TForm> form;
    TestLineEdit* edit = nullptr;
    TestLineEdit* edit2 = nullptr;
    TestButton* ok = nullptr;
    TestButton* cancel = nullptr;
    std::vector<std::string> log;
};

TEST_F(DialogKeysTest, ReturnClicksTheDefaultButtonAndEscapeTheCancelButtonWithoutModifiers)
{
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int okClicks;
        int cancelClicks;
    };
    // The keypad flag does not count as a modifier, so keypad Enter clicks OK just as Return does,
    // while the Ctrl, Shift and Alt rows click neither button.
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, 0},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, 0, 0},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, 0, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0, 1},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, 0, 0},
        {"Alt+Escape", Qt::Key_Escape, Qt::AltModifier, 0, 0},
    };
    for (const Case& c : cases) {
        // An earlier Return leaves counts and an mrOk behind, which would spoil the next row.
        ok->clicks = cancel->clicks = 0;
        form->SetModalResult(mrNone);
        KeyClick(edit->Edit(), c.key, c.key == Qt::Key_Escape ? "\x1b" : "\r", c.mods);
        EXPECT_EQ(ok->clicks, c.okClicks) << c.name;
        EXPECT_EQ(cancel->clicks, c.cancelClicks) << c.name;
        EXPECT_EQ(form->ModalResult(), c.okClicks ? mrOk : mrNone) << c.name;
    }
    // A disabled default button is not clicked.
    ok->clicks = 0;
    ok->SetEnabled(false);
    KeyClick(edit->Edit(), Qt::Key_Return, "\r");
    EXPECT_EQ(ok->clicks, 0);
}

TEST_F(DialogKeysTest, ReturnClicksTheFocusedButtonAndAControlThatClaimsReturnKeepsIt)
{
    ASSERT_TRUE(cancel->SetFocus());
    // A focused button takes over the default role from btnOK, so Return clicks Cancel here. The
    // role goes back to btnOK when an edit gets the focus.
    EXPECT_EQ(form->ActiveDefaultButton(), cancel);
    KeyClick(cancel->Widget(), Qt::Key_Return, "\r");
    EXPECT_EQ(cancel->clicks, 1);
    EXPECT_EQ(ok->clicks, 0);

    ASSERT_TRUE(edit->SetFocus());
    EXPECT_EQ(form->ActiveDefaultButton(), ok);
    // With this code the edit claims Return for itself: the key arrives as one VK_RETURN key down
    // and the default button is passed over.
    edit->codes.insert(TDialogCode::dcWantReturns);
    std::vector<std::uint16_t> keys;
    edit->OnKeyDown = [&](TComponent*, std::uint16_t& key, TShiftState) { keys.push_back(key); };
    KeyClick(edit->Edit(), Qt::Key_Return, "\r");
    EXPECT_EQ(ok->clicks, 0);
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{VK_RETURN}));
}

TEST_F(DialogKeysTest, CtrlTabIsOfferedToTheAncestorsOfTheFocusedControlNearestFirst)
{
    // Logs each offer and answers with claims. False lets the search go on to the next ancestor;
    // true ends it and uses up the key.
    class Panel : public TCustomControl {
    public:
        using TCustomControl::TCustomControl;
        bool claims = false;
        std::vector<std::string>* log = nullptr;

    protected:
        bool DialogKey(std::uint16_t key, TShiftState shift) override
        {
            log->push_back("offered " + Name() + (shift.contains(TShiftStateItem::ssCtrl) ? " ctrl" : "") +
                           (key == VK_TAB ? " tab" : ""));
            return claims;
        }
    };
    auto* outer = Place<Panel>(form.get(), "pnlOuter", Bounds(150, 10, 140, 120));
    auto* inner = Place<Panel>(outer, "pnlInner", Bounds(5, 5, 130, 100));
    auto* child = Place<TestLineEdit>(inner, "edtChild", Bounds(5, 5, 100, 22));
    outer->log = inner->log = &log;
    // The inner panel declines and the outer one accepts, so both offers are logged and the focus
    // stays in edtChild.
    outer->claims = true;
    ASSERT_TRUE(child->SetFocus());
    // Leaving edtName logged an exit, which must not mix with the offers.
    log.clear();
    KeyClick(child->Edit(), Qt::Key_Tab, "\t", Qt::ControlModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"offered pnlInner ctrl tab", "offered pnlOuter ctrl tab"}));
    EXPECT_TRUE(child->Focused());
    // A plain Tab is not offered: it moves the focus on.
    log.clear();
    KeyClick(child->Edit(), Qt::Key_Tab, "\t");
    // rfind from position 0 can match at the start alone, so this asks whether the first entry
    // begins with "offered". Focus entries are allowed.
    EXPECT_TRUE(log.empty() || log.front().rfind("offered", 0) != 0);
    EXPECT_FALSE(child->Focused());
}

TEST_F(DialogKeysTest, AltWithALetterReachesTheControlCarryingThatAccelerator)
{
    auto* label = Place<TLabel>(form.get(), "lblPlace", Bounds(120, 40, 60, 16));
    label->SetCaption("&Place");
    // A label takes no focus itself: its accelerator, the P of "&Place", sends the focus to this
    // control.
    label->SetFocusControl(edit2);
    struct Case {
        const char* name;
        int key;
        const char* text;
        Qt::KeyboardModifiers mods;
        int okClicks;
        const char* focused;
        std::string editText;
    };
    // The Alt rows expect an empty edit, since a character typed with Alt must not land in the
    // text even when no control answers to it.
    const Case cases[] = {
        {"Alt+O clicks &OK", Qt::Key_O, "o", Qt::AltModifier, 1, "edtName", ""},
        {"Alt+P focuses the label's control", Qt::Key_P, "p", Qt::AltModifier, 0, "edtPlace", ""},
        {"Alt+Z reaches nobody", Qt::Key_Z, "z", Qt::AltModifier, 0, "edtName", ""},
        {"o typed in an edit stays there", Qt::Key_O, "o", Qt::NoModifier, 0, "edtName", "o"},
    };
    for (const Case& c : cases) {
        // The Alt+P row leaves the focus on edtPlace and the last row leaves text behind, so each
        // row starts by restoring both.
        ASSERT_TRUE(edit->SetFocus());
        edit->Edit()->clear();
        ok->clicks = 0;
        log.clear();
        KeyClick(edit->Edit(), c.key, c.text, c.mods);
        EXPECT_EQ(ok->clicks, c.okClicks) << c.name;
        // Asserted, not expected, because the next line dereferences the pointer.
        ASSERT_NE(TWinControl::FocusedControl(), nullptr) << c.name;
        EXPECT_EQ(TWinControl::FocusedControl()->Name(), c.focused) << c.name;
        EXPECT_EQ(edit->Edit()->text().toStdString(), c.editText) << c.name;
    }
    // The label's accelerator moved the focus with the accelerator reason.
    ASSERT_TRUE(edit->SetFocus());
    log.clear();
    KeyClick(edit->Edit(), Qt::Key_P, "p", Qt::AltModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"exit edtName accel edtPlace", "enter edtPlace accel edtName"}));
    // A character typed on a control that takes no characters goes to the
    // accelerators too.
    ASSERT_TRUE(cancel->SetFocus());
    ok->clicks = 0;
    KeyClick(cancel->Widget(), Qt::Key_O, "o");
    EXPECT_EQ(ok->clicks, 1);
}

TEST_F(DialogKeysTest, DoEnterAndDoExitTellTheReasonAndTheOtherControl)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // Each act starts with the focus on edtName. Qt reports Shift+Tab as Key_Backtab, and from the
    // first control it wraps round to the last, btnCancel. The exit is logged before the enter,
    // and each names the other control.
    const std::vector<Case> cases = {
        {"mouse press", [&] { PressThroughWindow(edit2->Edit(), QPoint(3, 3)); },
         {"exit edtName mouse edtPlace", "enter edtPlace mouse edtName"}},
        {"Tab", [&] { KeyClick(edit->Edit(), Qt::Key_Tab, "\t"); },
         {"exit edtName tab edtPlace", "enter edtPlace tab edtName"}},
        {"Shift+Tab", [&] { KeyClick(edit->Edit(), Qt::Key_Backtab, "", Qt::ShiftModifier); },
         {"exit edtName backtab btnCancel", "enter btnCancel backtab edtName"}},
        {"SetFocus", [&] { edit2->SetFocus(); },
         {"exit edtName program edtPlace", "enter edtPlace program edtName"}},
        {"arrow down on a button", [&] {
             // This row must start from a button, so it moves the focus itself and clears the
             // entries of that move. On a button the arrow acts as Tab and is logged with that
             // reason.
             ok->SetFocus();
             log.clear();
             KeyClick(ok->Widget(), Qt::Key_Down);
         },
         {"exit btnOK tab btnCancel", "enter btnCancel tab btnOK"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(edit->SetFocus()) << c.name;
        log.clear();
        c.act();
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST_F(DialogKeysTest, AnExitHandlerThatTakesTheFocusBackKeepsIt)
{
    int exits = 0;
    // Takes the focus back while the move to the other control is still under way.
    edit->OnExit = [&](TComponent*) {
        ++exits;
        edit->SetFocus();
    };
    // SetFocus reports the refused move by returning false. One exit and no enter in the log show
    // that edtPlace was never entered, that edtName was not entered anew and that the handler did
    // not run a second time.
    EXPECT_FALSE(edit2->SetFocus());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"exit edtName program edtPlace"}));
    EXPECT_EQ(form->ActiveControl(), edit);
    // Tab is refused the same way; once the handler lets go the focus moves.
    KeyClick(edit->Edit(), Qt::Key_Tab, "\t");
    EXPECT_TRUE(edit->Focused());
    edit->OnExit = nullptr;
    EXPECT_TRUE(edit2->SetFocus());
    EXPECT_EQ(form->ActiveControl(), edit2);
}

TEST_F(DialogKeysTest, AWindowsFirstActivationEntersItsControlAndLosingActivationIsNoExit)
{
    TOwned<TForm> other = MakeOwned<TForm>(nullptr);
    other->SetBorderStyle(TFormBorderStyle::bsNone);
    other->SetBounds(400, 0, 200, 100);
    auto* otherEdit = Place<TestLineEdit>(other.get(), "edtOther", Bounds(5, 5, 100, 22));
    otherEdit->log = &log;
    ASSERT_TRUE(ShowAndActivate(other.get()));
    // The enter names edtName as the other control, yet edtName logs no exit: it stays the active
    // control of its own form.
    EXPECT_EQ(log, (std::vector<std::string>{"enter edtOther activation edtName"}));
    log.clear();
    ASSERT_TRUE(ShowAndActivate(form.get()));
    // Going back to a form that was active before logs nothing, neither an enter for edtName nor
    // an exit for edtOther.
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    EXPECT_TRUE(edit->Focused());
}

TEST_F(DialogKeysTest, TabFollowsTabOrderAndSkipsWhatCannotTakeTheFocus)
{
    std::vector<std::string> names;
    // ASSERT_TRUE returns from the enclosing function, so in this lambda a failure ends the
    // tabbing and the comparison below still runs.
    [&] {
        ASSERT_TRUE(edit->SetFocus());
        // Four presses go round all four controls and back to edtName. Each goes to the widget
        // that has the focus at that moment.
        for (int i = 0; i < 4; ++i) {
            KeyClick(QApplication::focusWidget(), Qt::Key_Tab, "\t");
            names.push_back(TWinControl::FocusedControl()->Name());
        }
    }();
    EXPECT_EQ(names, (std::vector<std::string>{"edtPlace", "btnOK", "btnCancel", "edtName"}));
    // Moving Cancel to the front pushes edtName from 0 to 1, giving btnCancel, edtName, edtPlace,
    // btnOK.
    cancel->SetTabOrder(0);
    ok->SetTabStop(false);
    edit2->SetEnabled(false);
    EXPECT_EQ(cancel->TabOrder(), 0);
    EXPECT_EQ(edit->TabOrder(), 1);
    // Going forward from edtName, edtPlace is disabled and btnOK is no tab stop, so the search
    // wraps to btnCancel. With the last argument false the tab stop is ignored and btnOK is found,
    // but the disabled edtPlace is still passed over.
    EXPECT_EQ(form->FindNextControl(edit, true, true), cancel);
    EXPECT_EQ(form->FindNextControl(cancel, true, true), edit);
    EXPECT_EQ(form->FindNextControl(edit, false, true), cancel);
    EXPECT_EQ(form->FindNextControl(edit, true, false), ok);
}

TEST_F(DialogKeysTest, ActiveControlFollowsTheFocusAndEveryControlHearsOfIt)
{
    ASSERT_TRUE(edit2->SetFocus());
    EXPECT_EQ(form->ActiveControl(), edit2);
    // The buttons neither lose nor gain the focus here, yet they are told which control now has
    // it.
    EXPECT_EQ(ok->lastFocusNotice, edit2);
    EXPECT_EQ(cancel->lastFocusNotice, edit2);
    PressThroughWindow(edit->Edit(), QPoint(2, 2));
    EXPECT_EQ(form->ActiveControl(), edit);
    EXPECT_EQ(ok->lastFocusNotice, edit);
}

TEST_F(DialogKeysTest, HostedWidgetSeesOnlyWhatTheControlsHandlersLeave)
{
    // Setting the key to 0 drops the keystroke before it becomes a character. The key is a virtual
    // key code, hence 'X' for a typed "x".
    edit->OnKeyDown = [](TComponent*, std::uint16_t& key, TShiftState) {
        if (key == 'X') key = 0;
    };
    // Runs on the character that is left: a changed one is what the widget receives, and 0 drops
    // it.
    edit->OnKeyPress = [](TComponent*, char16_t& ch) {
        if (ch == u'a') ch = u'b';
        if (ch == u'q') ch = 0;
    };
    // Of a, x, q, c the first becomes b, x is dropped on key down, q on key press, and c passes,
    // which leaves "bc".
    for (auto [key, text] : std::vector<std::pair<int, const char*>>{
             {Qt::Key_A, "a"}, {Qt::Key_X, "x"}, {Qt::Key_Q, "q"}, {Qt::Key_C, "c"}})
        KeyClick(edit->Edit(), key, text);
    EXPECT_EQ(edit->Edit()->text(), "bc");
    // Arrows are the edit's own.
    edit->Edit()->setCursorPosition(2);
    KeyClick(edit->Edit(), Qt::Key_Left);
    EXPECT_EQ(edit->Edit()->cursorPosition(), 1);
    EXPECT_TRUE(edit->Focused());
}

TEST_F(DialogKeysTest, TheHostCarriesItsPropertiesToTheWidgetAndRebuildsIt)
{
    edit->SetFrameWidth(2);
    // The 100 by 22 control loses 2 on every side, so the widget is 96 by 18 at (2, 2).
    EXPECT_EQ(edit->Edit()->geometry(), QRect(2, 2, 96, 18));
    edit->SetEnabled(false);
    EXPECT_FALSE(edit->Edit()->isEnabled());
    edit->SetEnabled(true);
    // Qt takes the focus off a widget that is disabled, so it has to be set again before the
    // rebuild is tested.
    ASSERT_TRUE(edit->SetFocus());
    log.clear();
    edit->SetColor(clYellow);
    EXPECT_EQ(FromQColor(edit->Edit()->palette().color(QPalette::Base)), clYellow);
    edit->Font().SetColor(clRed);
    EXPECT_EQ(FromQColor(edit->Edit()->palette().color(QPalette::Text)), clRed);
    edit->SetCursor(crHandPoint);
    EXPECT_EQ(edit->Edit()->cursor().shape(), Qt::PointingHandCursor);

    edit->Edit()->setText("kept");
    // Kept for comparing addresses; it must not be dereferenced after RecreateWnd.
    QLineEdit* before = edit->Edit();
    // Still 1: the property changes above reached the existing widget without a rebuild.
    ASSERT_EQ(edit->created, 1);
    edit->RecreateWnd();
    EXPECT_EQ(edit->created, 2);
    EXPECT_NE(edit->Edit(), before);
    EXPECT_EQ(edit->Edit()->text(), "kept");
    EXPECT_EQ(edit->Edit()->geometry(), QRect(2, 2, 96, 18));
    // It kept the focus, without leaving and entering.
    EXPECT_TRUE(edit->Focused());
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}

TEST_F(DialogKeysTest, AHookSeesFocusAndChangeEventsAndMaySwallowThem)
{
    TOwned<TComponent> validator = MakeOwned<TComponent>(nullptr);
    std::vector<std::string> seen;
    // Captured by reference, so the test can change the hook's answer between events.
    bool swallow = true;
    // The hook is tied to validator, which is why destroying validator below removes it.
    AddControlHook(edit2, validator.get(), [&](TControl* c, const TControlHookMessage& m) {
        const char* kind = m.Kind == TControlHookKind::hkEnter ? "enter" : m.Kind == TControlHookKind::hkExit ? "exit" : "change";
        seen.push_back(std::string(kind) + " " + c->Name() + " " + (m.Other ? m.Other->Name() : "-"));
        return swallow;
    });
    // Swallowing the enter does not stop the move: SetFocus succeeds, and just the control's own
    // enter is withheld.
    ASSERT_TRUE(edit2->SetFocus());
    // True because the hook swallowed the change. With no hook left, the same call returns false.
    EXPECT_TRUE(NotifyControlChange(edit2));
    swallow = false;
    ASSERT_TRUE(edit->SetFocus());
    EXPECT_EQ(seen, (std::vector<std::string>{"enter edtPlace edtName", "change edtPlace -", "exit edtPlace edtName"}));
    // The swallowed enter never reached the control; the exit did.
    EXPECT_EQ(log, (std::vector<std::string>{"exit edtName program edtPlace", "exit edtPlace program edtName",
                                             "enter edtName program edtPlace"}));
    validator.reset();
    EXPECT_FALSE(HasControlHooks(edit2));
    EXPECT_FALSE(NotifyControlChange(edit2));
}

TEST(VirtualKeys, KeypadKeysGiveTheNumericKeypadCodes)
{
    struct Case {
        int key;
        bool keypad;
        std::uint16_t vk;
    };
    // The keypad flag decides the code: Key_7 gives 0x67 with it and '7' without. Enter and Home
    // keep their ordinary codes on the keypad.
    const Case cases[] = {
        {Qt::Key_0, true, VK_NUMPAD0}, {Qt::Key_7, true, 0x67},      {Qt::Key_9, true, VK_NUMPAD9},
        {Qt::Key_Asterisk, true, VK_MULTIPLY}, {Qt::Key_Plus, true, VK_ADD}, {Qt::Key_Minus, true, VK_SUBTRACT},
        {Qt::Key_Period, true, VK_DECIMAL}, {Qt::Key_Slash, true, VK_DIVIDE}, {Qt::Key_Enter, true, VK_RETURN},
        {Qt::Key_Home, true, VK_HOME},     {Qt::Key_7, false, '7'},      {Qt::Key_Minus, false, 0xBD},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.key, c.keypad), c.vk) << std::hex << c.key;
}

TEST(Accelerators, TheCharacterAfterASingleAmpersandIgnoringCase)
{
    struct Case {
        char16_t ch;
        const char* caption;
        bool accel;
    };
    // A doubled ampersand stands for the character itself, so "Save && &Send" answers to s and "A
    // && B" to nothing. An ampersand at the very end has no character to mark.
    const Case cases[] = {
        {u'o', "&OK", true},          {u'O', "&ok", true},     {u'k', "&OK", false},
        {u's', "Save && &Send", true}, {u'&', "A && B", false}, {u'x', "No accelerator", false},
        {u'c', "trailing &", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAccel(c.ch, c.caption), c.accel) << c.caption;
}

}  // namespace
}  // namespace vxl::ui
