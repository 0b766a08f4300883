/*
 * Checks the message and folder dialogs in three settings: with a handler that answers in place of
 * a box, with neither handler nor widget application, and with a real QMessageBox on screen. A
 * handler receives the whole request and its reply becomes the call's result. A real box blocks
 * the call until it is answered, so those tests first register a callback with WhenModalShows,
 * which inspects the box and presses a button or key. The handler and the monitor list outlive a
 * single call, so tests put them back.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using enum TMsgDlgBtn;
using testing::TestApp;
using testing::WhenModalShows;

TEST(MessageSeam, AHandlerAnswersAndSeesTheRequestAsGiven)
{
    std::vector<TMessageRequest> seen;
    // Declared after seen, so it is destroyed first and its handler does not outlive the vector it
    // captures.
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        seen.push_back(r);
        return mrRetry;
    });
    EXPECT_EQ(MessageDlgPosHelp("a\rb", TMsgDlgType::mtWarning, {mbRetry, mbCancel}, 0, 10, 20, "", mbCancel),
              mrRetry);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Kind, TDialogKind::dkMessage);
    // The handler gets the carriage return untouched; a real box shows it as a line break.
    EXPECT_EQ(seen[0].Msg, "a\rb");
    EXPECT_EQ(seen[0].DlgType, TMsgDlgType::mtWarning);
    EXPECT_EQ(seen[0].Buttons, (TMsgDlgButtons{mbRetry, mbCancel}));
    EXPECT_EQ(seen[0].DefaultButton, mbCancel);
    EXPECT_EQ(seen[0].X, 10);
    EXPECT_EQ(seen[0].Y, 20);

    std::string folder = "/start";
    SetMessageDlgHandler([&](const TMessageRequest& r) {
        seen.push_back(r);
        // A folder reply carries a result and a path: mrOk makes SelectDirectory return true and
        // the path replaces folder, whose old value went out as InitialDir.
        return TMessageReply(mrOk, {"/chosen"});
    });
    EXPECT_TRUE(SelectDirectory("Pick", "", folder));
    EXPECT_EQ(folder, "/chosen");
    EXPECT_EQ(seen.back().Kind, TDialogKind::dkFolder);
    EXPECT_EQ(seen.back().Title, "Pick");
    EXPECT_EQ(seen.back().InitialDir, "/start");
}

TEST(MessageSeam, ScopedHandlerPutsTheEarlierOneBack)
{
    SetMessageDlgHandler([](const TMessageRequest&) { return mrNo; });
    {
        TScopedMessageDlgHandler inner([](const TMessageRequest&) { return mrYes; });
        EXPECT_EQ(MessageDlgCaptions("?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}, mbNo, {}, 0), mrYes);
    }
    EXPECT_EQ(MessageDlgCaptions("?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}, mbNo, {}, 0), mrNo);
    // The handler set above would otherwise go on answering in later tests, including those that
    // need a real box.
    SetMessageDlgHandler(nullptr);
}

// Without a handler and without a widget application nothing is shown and
// nothing waits: the default button answers. Run in a fresh process, where
// no application exists.
TEST(MessageSeam, HeadlessUseAnswersWithTheDefaultButton)
{
    // In this style the child process runs the test binary anew instead of just forking from this
    // one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code is its number of wrong answers, so 0 means that all held.
    // SelectDirectory must return false and leave dir as it was. The pattern is matched against
    // the child's standard error, where the caption and text are written.
    EXPECT_EXIT(
        {
            if (TApplication::HasGui()) std::exit(2);
            int failures = 0;
            failures += MessageDlgPosHelp("Make a full backup?", TMsgDlgType::mtConfirmation,
                                          {mbYes, mbNo, mbCancel}, 0, -1, -1, "", mbYes) != mrYes;
            failures += MessageDlgPosHelp("x", TMsgDlgType::mtError, {mbOK, mbAbort}, 0, -1, -1, "", mbAbort) !=
                        mrAbort;
            // A default the box does not show: its first button.
            failures += MessageDlgPosHelp("x", TMsgDlgType::mtError, {mbRetry, mbIgnore}, 0, -1, -1, "", mbOK) !=
                        mrRetry;
            std::string dir = "/x";
            failures += SelectDirectory("Pick", "", dir) || dir != "/x";
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "Confirm: Make a full backup\\?");
}

// Gives the tests a widget application and, after each, drops any monitors a test has set, so that
// the next does not inherit them.
class RealMessageBox : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { Screen().SetMonitors({}); }
};

TEST_F(RealMessageBox, ShowsTheButtonsInOrderAndAnswersForThePressedOne)
{
    std::vector<std::string> texts;
    std::string defaultText, title, body;
    // Registered before the call, because MessageDlgPosHelp does not return until the box is
    // closed.
    WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle().toStdString();
        body = box->text().toStdString();
        auto buttons = box->findChildren<QPushButton*>();
        // findChildren does not promise the order on screen, so the buttons are sorted from left
        // to right. Index 1 is then "&No", hence mrNo.
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (QPushButton* b : buttons) texts.push_back(b->text().toStdString());
        defaultText = box->defaultButton() ? box->defaultButton()->text().toStdString() : "";
        buttons.at(1)->click();
    });
    EXPECT_EQ(MessageDlgPosHelp("First\rSecond", TMsgDlgType::mtConfirmation, {mbYes, mbNo, mbCancel}, 0, -1, -1,
                                "", mbYes),
              mrNo);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
    EXPECT_EQ(defaultText, "&Yes");
    EXPECT_EQ(title, "Confirm");
    EXPECT_EQ(body, "First\nSecond");
}

// The box's top-left corner goes where it is asked, unless the box would
// then lie outside the screen's work area: it is moved back inside it. With
// no position it is centred on the screen. The screen here has a panel along
// its left and top edges, outside the work area.
TEST_F(RealMessageBox, EscapePressesCancelAndPositionIsTheTopLeftCorner)
{
    const TRect wa = Rect(120, 90, 1000, 760);
    Screen().SetMonitors({TMonitor{0, Rect(0, 0, 1000, 760), wa, true}});
    struct Case {
        const char* what;
        int x, y;
        // The corner expected, from the box's frame size.
        std::function<QPoint(QSize)> at;
    };
    // Each axis is corrected on its own: (10, 110) becomes (120, 110) and (150, 0) becomes (150,
    // 90). From (990, 750) the box moves until its far corner is at (1000, 760).
    const Case cases[] = {
        {"inside", wa.Left + 1, wa.Top + 1, [wa](QSize) { return QPoint(wa.Left + 1, wa.Top + 1); }},
        {"past the right and bottom edges", wa.Right - 10, wa.Bottom - 10,
         [wa](QSize box) { return QPoint(wa.Right - box.width(), wa.Bottom - box.height()); }},
        {"left of the left edge", 10, wa.Top + 20, [wa](QSize) { return QPoint(wa.Left, wa.Top + 20); }},
        {"above the top edge", wa.Left + 30, 0, [wa](QSize) { return QPoint(wa.Left + 30, wa.Top); }},
        {"no position", -1, -1, [](QSize box) { return QPoint((1000 - box.width()) / 2, (760 - box.height()) / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPoint at;
        QSize size;
        WhenModalShows([&](QWidget* modal) {
            // Read while the box is on screen, since it is closed by the time the call returns.
            at = modal->frameGeometry().topLeft();
            size = modal->frameGeometry().size();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(modal, &esc);
        });
        EXPECT_EQ(MessageDlgPosHelp("x", TMsgDlgType::mtError, {mbOK, mbCancel}, 0, c.x, c.y, "", mbOK), mrCancel);
        // The expected corner can depend on the box's size, which is known only after it was
        // shown.
        const QPoint want = c.at(size);
        EXPECT_EQ(at.x(), want.x());
        EXPECT_EQ(at.y(), want.y());
    }
}

TEST_F(RealMessageBox, HelpLeavesTheBoxOpen)
{
    int shown = 0;
    // A named std::function, because the callback has to register itself again.
    std::function<void(QWidget*)> press = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        ++shown;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == (shown == 1 ? "&Help" : "OK")) {
                // Registered again before the click: Help does not end the dialog, so the callback
                // runs a second time and then presses OK. Two runs and an mrOk show that Help gave
                // no answer.
                if (shown == 1) WhenModalShows(press);
                b->click();
                return;
            }
        }
    };
    WhenModalShows(press);
    EXPECT_EQ(MessageDlgPosHelp("x", TMsgDlgType::mtInformation, {mbOK, mbHelp}, 0, -1, -1, "", mbOK), mrOk);
    EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace vxl::ui
