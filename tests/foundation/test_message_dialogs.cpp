/*
 * Checks the message dialogs in three settings. With a TScopedMessageDlgHandler in place, the
 * request is recorded and answered by the test; in a fresh process without a GUI, the default
 * button answers; with a real Qt box, a callback measures or clicks it. The callback is registered
 * before the dialog call, because that call does not return until the box has closed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/message_dialogs.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using enum TMsgDlgBtn;

// The ways the program asks, and the code each answer gives.
struct Use {
    const char* name;
    TMsgDlgButtons buttons;
    TMsgDlgBtn defaultButton;
    TMsgDlgType kind;
    // Where this differs from defaultButton, a function that merely returned the default would
    // fail.
    TMsgDlgBtn pressed;
    // Written as a plain number, not taken from ModalResultOf, so that a changed button code shows
    // up here.
    int code;
};

// The code belongs to the button, not to its place in the set: mbNo gives 7 in the two-button
// question and in the three-button one.
const Use kUses[] = {
    {"error report", {mbOK}, mbOK, TMsgDlgType::mtError, mbOK, 1},
    {"yes/no, yes", {mbYes, mbNo}, mbNo, TMsgDlgType::mtConfirmation, mbYes, 6},
    {"yes/no, no", {mbYes, mbNo}, mbNo, TMsgDlgType::mtConfirmation, mbNo, 7},
    {"backup question, cancel", {mbYes, mbNo, mbCancel}, mbYes, TMsgDlgType::mtConfirmation, mbCancel, 2},
    {"backup question, no", {mbYes, mbNo, mbCancel}, mbYes, TMsgDlgType::mtConfirmation, mbNo, 7},
    {"error with abort", {mbOK, mbAbort}, mbAbort, TMsgDlgType::mtError, mbAbort, 3},
    {"retry/ignore", {mbRetry, mbIgnore}, mbRetry, TMsgDlgType::mtWarning, mbIgnore, 5},
    {"all", {mbYesToAll, mbNoToAll, mbAll, mbClose}, mbAll, TMsgDlgType::mtCustom, mbNoToAll, 13},
};

TEST(ShowMessageDlg, EachButtonGivesItsCode)
{
    for (const Use& u : kUses) {
        SCOPED_TRACE(u.name);
        // A list instead of a single request, so that its size proves the handler was asked
        // exactly once.
        std::vector<TMessageRequest> seen;
        TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
            seen.push_back(r);
            return ui::ModalResultOf(u.pressed);
        });
        EXPECT_EQ(ShowMessageDlg("text", u.buttons, u.defaultButton, u.kind, 0, 0, 0), u.code);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Buttons, u.buttons);
        EXPECT_EQ(seen[0].DefaultButton, u.defaultButton);
        EXPECT_EQ(seen[0].DlgType, u.kind);
    }
}

TEST(ShowMessageDlg, ACoordinateBelowOneCentresTheBox)
{
    // One coordinate below 1 is enough to turn both into -1, as {0, 200} shows; {1, 1} is the
    // smallest pair that is kept.
    const struct {
        int x, y, wantX, wantY;
    } cases[] = {
        {0, 200, -1, -1}, {200, 0, -1, -1}, {-5, -5, -1, -1}, {1, 1, 1, 1}, {300, 200, 300, 200},
    };
    for (const auto& c : cases) {
        TMessageRequest seen;
        TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
            seen = r;
            return mrOk;
        });
        ShowMessageDlg("Could not load SSL libaries\rThe application will terminate", {mbOK}, mbOK,
                       TMsgDlgType::mtError, 0, c.x, c.y);
        EXPECT_EQ(seen.X, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(seen.Y, c.wantY) << c.x << "," << c.y;
        EXPECT_EQ(seen.Msg, "Could not load SSL libaries\rThe application will terminate");
    }
}

// The shown box fits its title and keeps every line of its text whole: a
// short text does not cut the title short, and long lines break only where
// the text breaks them.
TEST(ShowMessageDlg, TheBoxFitsItsTitleAndEveryLineOfItsText)
{
    ui::testing::TestApp();
    const struct {
        const char* name;
        TMsgDlgType kind;
        const char* title;
        std::string text;
    } cases[] = {
        {"short information", TMsgDlgType::mtInformation, "Information", "Done."},
        {"short error", TMsgDlgType::mtError, "Error", "x"},
        {"profiles' backup folder", TMsgDlgType::mtConfirmation, "Confirm",
         "To continue, you must specify a default directory for making database backups\reven if you will not "
         "select the AutoBackup option in the profiles."},
        {"camera warning", TMsgDlgType::mtConfirmation, "Confirm",
         "The camera/telescope imports should be \rdone AFTER importing sessions.\r\rIt is highly recommended "
         "that you make a backup of \rthe v12 photometry files before proceeding.\r\rIf you did not create "
         "camera/telescope groups when exporting v10 data,\ryou should exit now.\r\rContinue?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are copied out inside the callback, while the box is on screen. A width still
        // 0 afterwards means that no message box came up.
        int boxWidth = 0;
        int titleWidth = 0;
        int labelWidth = 0;
        std::vector<int> lineWidths;
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return;
            boxWidth = box->width();
            // The title is measured in the bold title bar font, not in the font of the box's text,
            // since the two can differ in width.
            QFont bold = QApplication::font("QMdiSubWindowTitleBar");
            bold.setBold(true);
            titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            // This is the object name Qt gives the text label of a QMessageBox. If it is not
            // found, lineWidths stays empty and the assertion after the call reports it.
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            if (label) {
                // The contents rectangle leaves out the label's frame and margins, so this is the
                // width the text really has.
                labelWidth = label->contentsRect().width();
                for (const QString& line : label->text().split('\n'))
                    lineWidths.push_back(label->fontMetrics().horizontalAdvance(line));
            }
            // Ends the modal loop; without it ShowMessageDlg would go on waiting.
            box->done(0);
        });
        ShowMessageDlg(c.text, {mbOK}, mbOK, c.kind, 0, 0, 0);
        ASSERT_GT(boxWidth, 0) << "no message box was shown";
        // Room for the title, and for the title bar's icon and buttons.
        EXPECT_GE(boxWidth, titleWidth + 120);
        ASSERT_FALSE(lineWidths.empty());
        for (int w : lineWidths) EXPECT_LE(w, labelWidth) << "a line of the text is wrapped";
        // And no wider than the title or the longest line asks for, with the
        // icon and the margins: a short text keeps the box narrow.
        const int widest = *std::max_element(lineWidths.begin(), lineWidths.end());
        // With a title 60 wide and a longest line of 300, the box may be at least 180 (60 + 120)
        // and at most 500 (300 + 200) wide.
        EXPECT_LE(boxWidth, std::max(titleWidth + 200, widest + 200)) << "the box grew past what it holds";
    }
}

TEST(ShowCaptionDlg, IsACentredConfirmationWithTheCallersCaptions)
{
    TMessageRequest seen;
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        seen = r;
        return mrNo;
    });
    // The answer mrNo gives 7 although that button reads "Drop": captions change the text, not the
    // code. The call takes no coordinates, and the request says -1 for centred.
    EXPECT_EQ(ShowCaptionDlg("Keep?", {mbYes, mbNo, mbCancel}, mbYes, {"Keep", "Drop", "Stop"}, 0), 7);
    EXPECT_EQ(seen.DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(seen.X, -1);
    EXPECT_EQ(seen.Captions, (std::vector<std::string>{"Keep", "Drop", "Stop"}));
}

// With nobody to answer and no windows, every use returns its default
// button's code at once. Runs in a fresh process, where no application
// exists.
TEST(ShowMessageDlg, HeadlessUseGivesTheDefaultButtonsCode)
{
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // an application made by an earlier test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each wrong result adds 1 to the exit code, so 0 means that all five calls were right, and
    // 100 is kept for a GUI that should not exist. The pattern is matched against the child's
    // error output, where the question must appear after its title.
    EXPECT_EXIT(
        {
            if (ui::TApplication::HasGui()) std::exit(100);
            int failures = 0;
            failures += ShowMessageDlg("e", {mbOK}, mbOK, TMsgDlgType::mtError, 0, 0, 0) != 1;
            failures += ShowMessageDlg("q", {mbYes, mbNo}, mbNo, TMsgDlgType::mtConfirmation, 0, 0, 0) != 7;
            failures += ShowMessageDlg("Make a full backup of databases?", {mbYes, mbNo, mbCancel}, mbYes,
                                       TMsgDlgType::mtConfirmation, 0, 0, 0) != 6;
            failures += ShowMessageDlg("a", {mbOK, mbAbort}, mbAbort, TMsgDlgType::mtError, 0, 0, 0) != 3;
            failures += ShowCaptionDlg("c", {mbYes, mbNo, mbCancel}, mbCancel, {"A", "B", "C"}, 0) != 2;
            std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "Confirm: Make a full backup of databases\\?");
}

// The real box, shown offscreen and answered from inside its event loop.
TEST(ShowCaptionDlg, RelabelsTheShownButtonsInOrder)
{
    ui::testing::TestApp();
    std::vector<std::string> texts;
    bool isMessageBox = false;
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        isMessageBox = box != nullptr;
        if (!box) return;
        auto buttons = box->findChildren<QPushButton*>();
        // findChildren does not promise the order on screen, so the buttons are sorted by position
        // before their texts are compared.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (QPushButton* b : buttons) texts.push_back(b->text().toStdString());
        // Index 1 is the middle button, mbNo under the caption "Skip", which is why the call
        // returns 7.
        buttons.at(1)->click();
    });
    EXPECT_EQ(ShowCaptionDlg("Import the file?", {mbYes, mbNo, mbCancel}, mbYes, {"Import", "Skip", "Stop"}, 0), 7);
    EXPECT_TRUE(isMessageBox);
    EXPECT_EQ(texts, (std::vector<std::string>{"Import", "Skip", "Stop"}));
}

TEST(ShowCaptionDlg, ButtonsBeyondTheCaptionsKeepTheirOwn)
{
    ui::testing::TestApp();
    std::vector<std::string> texts;
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto buttons = modal->findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        for (QPushButton* b : buttons) texts.push_back(b->text().toStdString());
        buttons.at(0)->click();
    });
    // One caption for two buttons: the first becomes "Go" and still gives 1 for mbOK, the second
    // keeps "Cancel".
    EXPECT_EQ(ShowCaptionDlg("?", {mbOK, mbCancel}, mbOK, {"Go"}, 0), 1);
    EXPECT_EQ(texts, (std::vector<std::string>{"Go", "Cancel"}));
}

}  // namespace
}  // namespace vxl
