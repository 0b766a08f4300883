/*
 * Runs the memo dialogs through their real modal loop, first with plain lines and then bound to a
 * database field. Execute blocks until the window closes, so a test hands its clicks and checks to
 * InModal beforehand and looks at the result, the lines or the table afterwards. Questions, save
 * dialogs and error messages go to a scoped handler that records each request and supplies the
 * reply, so nothing waits for a user. The dialogs are built on an owner form that each fixture
 * releases in TearDown.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTimer>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/entry/memo_dialogs.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/render.h"
#include "tests/controls/picture_dump.h"
#include "tests/platform/rtl_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// The memo window now running modally.
TOvcfrmMemoDlg* ModalWindow()
{
    // The cast gives null when the modal window is of another kind, which InModal reports as a
    // failure.
    return dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(QApplication::activeModalWidget()));
}

// Runs action inside the next modal loop.
void InModal(std::function<void(TOvcfrmMemoDlg&)> action)
{
    // Only registers the action; it runs later, inside Execute, so InModal has to come first. The
    // action is moved into the callback because InModal has returned by then. Tests may capture
    // locals by reference as long as Execute is called in the same scope.
    ui::testing::WhenModalShows([action = std::move(action)](QWidget*) {
        TOvcfrmMemoDlg* form = ModalWindow();
        ASSERT_NE(form, nullptr);
        action(*form);
    });
}

// What the user types replaces the memo's text.
void Type(TOvcfrmMemoDlg& form, const char* text)
{
    // Sets the text in the Qt editor instead of through the memo's Lines. The tests count on this
    // being seen as a change, for example when Cancel asks first.
    form.Memo->Editor()->setPlainText(text);
}

// Gives each test a new two-line dialog on a hidden form. The dialog pointer does not own: it is
// valid only until owner is reset. The list asked collects the requests that the handler from
// Answer receives.
class MemoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is created.
        ui::testing::TestApp();
        owner = ui::MakeOwned<ui::TForm>(nullptr);
        dialog = ui::Construct<TOvcMemoDialog>(owner.get());
        dialog->Lines().SetText("first\nsecond\n");
    }
    void TearDown() override { owner.reset(); }

    // Answers every question with the replies in turn, recording them.
    ui::TScopedMessageDlgHandler Answer(std::vector<ui::TMessageReply> replies)
    {
        // The handler works only while the returned object lives, so a test must keep it in a
        // variable until Execute is done. The replies are copied into it, but asked is reached
        // through the fixture.
        return ui::TScopedMessageDlgHandler([this, replies](const ui::TMessageRequest& r) {
            asked.push_back(r);
            // The request has already been added, so the first question finds size 1 and takes
            // replies[0]. Once the replies run out the answer is mrCancel.
            return asked.size() <= replies.size() ? replies[asked.size() - 1] : ui::TMessageReply(ui::mrCancel);
        });
    }

    ui::TOwned<ui::TForm> owner;
    TOvcMemoDialog* dialog = nullptr;
    std::vector<ui::TMessageRequest> asked;
};

TEST_F(MemoDialogTest, OkKeepsOrReplacesTheLines)
{
    InModal([](TOvcfrmMemoDlg& f) {
        EXPECT_EQ(f.Memo->Lines().Text(), "first\nsecond\n");
        EXPECT_TRUE(f.btnOK->Visible());
        EXPECT_FALSE(f.lblReadOnly->Visible());
        testing::KeepPicture(ui::RenderControl(f), "memo_dialog");
        f.btnOK->PerformClick();
    });
    // OK returns true even when nothing was edited.
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->Lines().Text(), "first\nsecond\n");

    InModal([](TOvcfrmMemoDlg& f) {
        Type(f, "changed\nlines");
        f.btnOK->PerformClick();
    });
    EXPECT_TRUE(dialog->Execute());
    // The typed text has no line break at its end; reading it back through Lines adds one after
    // the last line.
    EXPECT_EQ(dialog->Lines().Text(), "changed\nlines\n");
}

TEST_F(MemoDialogTest, CancelAfterAChangeAsksFirst)
{
    auto answers = Answer({ui::mrNo, ui::mrYes});
    InModal([](TOvcfrmMemoDlg& f) {
        Type(f, "lost");
        f.btnCancel->PerformClick();
        // Asked once (answered No): the window is still there; Cancel again.
        QTimer::singleShot(0, [&f] {
            // Runs on a later pass of the modal loop, when the first click and its question are
            // over. The reference to the window still holds, because Execute has not returned.
            EXPECT_TRUE(f.Visible());
            f.btnCancel->PerformClick();
        });
    });
    EXPECT_FALSE(dialog->Execute());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Msg, "Cancel and lose changes?");
    EXPECT_EQ(asked[0].Buttons, (ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbYes, ui::TMsgDlgBtn::mbNo}));
    // Confirming the loss leaves the dialog's lines as they were before Execute: the edit stayed
    // in the window's memo.
    EXPECT_EQ(dialog->Lines().Text(), "first\nsecond\n");

    // Also restarts the replies, which are picked by the size of asked. The handler is still in
    // place, so an unwanted question would be recorded here and answered No.
    asked.clear();
    dialog->IgnoreModified = true;
    InModal([](TOvcfrmMemoDlg& f) {
        Type(f, "lost");
        f.btnCancel->PerformClick();
    });
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(asked.empty());
}

TEST_F(MemoDialogTest, ReadOnlyShowsCloseAndTheLabel)
{
    dialog->SetReadOnly(true);
    dialog->ShowSaveButton = false;
    // Without word wrap, long lines need a horizontal bar too, hence ssBoth below.
    dialog->SetWordWrap(false);
    InModal([](TOvcfrmMemoDlg& f) {
        EXPECT_FALSE(f.btnOK->Visible());
        EXPECT_FALSE(f.btnSave->Visible());
        EXPECT_FALSE(f.btnHelp->Visible());
        EXPECT_TRUE(f.btnCancel->Visible());
        EXPECT_EQ(f.btnCancel->Caption(), "Close");
        EXPECT_TRUE(f.lblReadOnly->Visible());
        EXPECT_EQ(f.lblReadOnly->Caption(), "Read only");
        EXPECT_TRUE(f.Memo->ReadOnly());
        EXPECT_EQ(f.Memo->ScrollBars(), ui::TScrollStyle::ssBoth);
        testing::KeepPicture(ui::RenderControl(f), "memo_dialog_read_only");
        f.btnCancel->PerformClick();
    });
    // With OK hidden, Close is the cancel button under another caption, so a read-only dialog
    // returns false.
    EXPECT_FALSE(dialog->Execute());
}

TEST_F(MemoDialogTest, SaveWritesTheLines)
{
    rtl::testing::ScratchFolder dir;
    const std::string file = dir / "errors.txt";
    // The save dialog goes through the same handler as the questions; its reply carries the chosen
    // file name along with mrOk.
    auto answers = Answer({ui::TMessageReply(ui::mrOk, {file})});
    InModal([](TOvcfrmMemoDlg& f) {
        Type(f, "one\ntwo");
        f.btnSave->PerformClick();
        // Saving clears the modified mark, so the Cancel that follows closes without a question.
        EXPECT_FALSE(f.Memo->Modified());
        f.btnCancel->PerformClick();
    });
    // Saving to a file is not accepting: Execute still returns false after Cancel.
    EXPECT_FALSE(dialog->Execute());
    ASSERT_EQ(asked.size(), 1u) << "only the save dialog: the saved memo is no longer changed";
    EXPECT_EQ(asked[0].Kind, ui::TDialogKind::dkSaveFile);
    // Lines are written with CR LF, the last one included, although the memo itself separates them
    // with a single LF.
    EXPECT_EQ(rtl::testing::ReadBytes(file), "one\r\ntwo\r\n");
}

// Centred: the window's top at half the room the screen leaves above and
// below it; centred at the top: at a third.
TEST_F(MemoDialogTest, CentredPlacements)
{
    // A made-up monitor of 1920 by 1080 makes the expected places independent of the machine: a
    // height of 480 leaves 600, so the tops are 300 and 200, and the left edge is 640.
    ui::Screen().SetMonitors({ui::TMonitor{0, ui::Rect(0, 0, 1920, 1080), ui::Rect(0, 0, 1920, 1080), true}});
    const struct {
        TOvcDialogPosition position;
        int top;
    } cases[] = {{TOvcDialogPosition::mpCenter, (1080 - 480) / 2}, {TOvcDialogPosition::mpCenterTop, (1080 - 480) / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        dialog->Placement().Position = c.position;
        dialog->Placement().Height = 480;
        dialog->Placement().Width = 640;
        dialog->SetCaption("Astrometry Import Errors");
        InModal([&](TOvcfrmMemoDlg& f) {
            EXPECT_EQ(f.Height(), 480);
            EXPECT_EQ(f.Top(), c.top);
            EXPECT_EQ(f.Left(), (1920 - 640) / 2);
            EXPECT_EQ(f.Caption(), "Astrometry Import Errors");
            f.btnCancel->PerformClick();
        });
        dialog->Execute();
    }
    // Removes the made-up monitor, as the screen object is shared with later tests.
    ui::Screen().SetMonitors({});
}

// The window stays on top when the form active at the call does, and only
// then.
TEST_F(MemoDialogTest, StaysOnTopLikeTheActiveForm)
{
    for (ui::TFormStyle style : {ui::TFormStyle::fsStayOnTop, ui::TFormStyle::fsNormal}) {
        SCOPED_TRACE(static_cast<int>(style));
        owner->SetFormStyle(style);
        // The dialog takes its style from the form active when Execute is called, so the owner has
        // to be active before that.
        ASSERT_TRUE(ui::testing::ShowAndActivate(owner.get()));
        ASSERT_EQ(ui::Screen().ActiveForm(), owner.get());
        // Starts with a style that neither round expects, so the check fails if the action never
        // runs.
        ui::TFormStyle shown = ui::TFormStyle::fsMDIChild;
        InModal([&](TOvcfrmMemoDlg& f) {
            shown = f.FormStyle();
            f.btnCancel->PerformClick();
        });
        dialog->Execute();
        EXPECT_EQ(shown, style);
    }
}

// What a window description gives a memo dialog: its published settings,
// the placement's corner kept only for a placement of one's own.
TEST_F(MemoDialogTest, SettingsArePublished)
{
    // The settings are reached by name, as text or as ordinals with 1 for true and 0 for false. A
    // dot leads into a nested object such as Placement or MemoFont.
    ui::SetStrProp(*dialog, "Caption", "Errors");
    ui::SetOrdProp(*dialog, "ReadOnly", 1);
    ui::SetOrdProp(*dialog, "WordWrap", 0);
    ui::SetOrdProp(*dialog, "Placement.Width", 640);
    ui::SetStrProp(*dialog, "MemoFont.Name", "Lucida Console");
    EXPECT_EQ(dialog->Caption(), "Errors");
    EXPECT_TRUE(dialog->ReadOnly());
    EXPECT_FALSE(dialog->WordWrap());
    EXPECT_EQ(dialog->Placement().Width, 640);
    EXPECT_EQ(dialog->MemoFont().Name(), "Lucida Console");
    for (const char* name : {"Font", "Options", "Lines", "Placement.Position", "Placement.Height"})
        EXPECT_TRUE(ui::IsPublishedProp(*dialog, name)) << name;
    // The corner is stored only while the position is mpCustom. Each round goes back to mpCenter,
    // so that the second corner also starts from a position that does not store it.
    for (const char* corner : {"Placement.Top", "Placement.Left"}) {
        EXPECT_FALSE(ui::IsStoredProp(*dialog, corner)) << corner;
        dialog->Placement().Position = TOvcDialogPosition::mpCustom;
        EXPECT_TRUE(ui::IsStoredProp(*dialog, corner)) << corner;
        dialog->Placement().Position = TOvcDialogPosition::mpCenter;
    }
}

// Gives each test its own in-memory database, filled from a script, with a dialog bound to the
// open table. Members are destroyed in reverse order, so the source goes before the table and the
// table before the connection.
class DbMemoDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        std::ifstream sql(std::string(VXL_FIXTURES_DIR) + "/memo_dialogs/settings.sql");
        std::stringstream text;
        text << sql.rdbuf();
        // An SQLite database under this name lives only as long as its connection, so edits in one
        // test cannot reach the next.
        cn.SetDatabase(":memory:");
        cn.Open();
        cn.ExecBatch(text.str());
        table.SetConnection(&cn);
        table.SetTableName("profiles");
        // Connection, table name and index are set before Open. The tests then work on the record
        // the table stands on after opening, the one with ID 1.
        table.SetIndexName("ProfileID");
        table.Open();
        source.SetDataSet(&table);
        owner = ui::MakeOwned<ui::TForm>(nullptr);
        dialog = ui::Construct<TOvcDbMemoDialog>(owner.get());
        dialog->SetDataSource(&source);
    }
    void TearDown() override { owner.reset(); }

    db::TConnection cn;
    db::TTable table;
    db::TDataSource source;
    ui::TOwned<ui::TForm> owner;
    TOvcDbMemoDialog* dialog = nullptr;
};

TEST_F(DbMemoDialogTest, BlobShownWholeAndIntegerReadOnly)
{
    dialog->SetDataField("Settings");
    InModal([](TOvcfrmMemoDlg& f) {
        EXPECT_EQ(f.Memo->Lines().Count(), 5);
        EXPECT_EQ(f.Memo->Lines()[4], "Longitude=-0.5");
        EXPECT_FALSE(f.Memo->ReadOnly());
        // Nothing was typed, so Cancel closes without a question; no handler is set up in this
        // test to answer one.
        f.btnCancel->PerformClick();
    });
    EXPECT_FALSE(dialog->Execute());

    // An integer field is shown as text but cannot be edited, although ReadOnly was never set on
    // the dialog.
    dialog->SetDataField("ID");
    InModal([](TOvcfrmMemoDlg& f) {
        EXPECT_EQ(f.Memo->Lines().Text(), "1\n");
        EXPECT_TRUE(f.Memo->ReadOnly());
        EXPECT_FALSE(f.btnOK->Visible());
        EXPECT_EQ(f.btnCancel->Caption(), "Close");
        f.btnCancel->PerformClick();
    });
    dialog->Execute();
}

TEST_F(DbMemoDialogTest, EditedTextIsPosted)
{
    dialog->SetDataField("Name");
    InModal([](TOvcfrmMemoDlg& f) {
        Type(f, "Hilltop");
        f.btnOK->PerformClick();
    });
    EXPECT_TRUE(dialog->Execute());
    // Back in browse state: the dialog has posted the edit itself and does not leave the record
    // open for editing.
    EXPECT_EQ(table.State(), db::TDataSetState::dsBrowse);
    // Reads the value with a query of its own, so it sees what was written and not the table's
    // record buffer.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Name FROM profiles WHERE ID = 1").AsString(), "Hilltop");
}

TEST_F(DbMemoDialogTest, FailedPostIsReportedAndCancelled)
{
    // Declared before the handler that refers to it, so it is destroyed after it.
    std::vector<ui::TMessageRequest> asked;
    ui::TScopedMessageDlgHandler handler([&](const ui::TMessageRequest& r) {
        asked.push_back(r);
        return ui::TMessageReply(ui::mrOk);
    });
    dialog->SetDataField("Name");
    InModal([](TOvcfrmMemoDlg& f) {
        // These 40 characters are more than the field takes, so the post after OK fails.
        Type(f, "A name far longer than twenty characters");
        f.btnOK->PerformClick();
    });
    // Execute returns false although OK was clicked: the result tells whether the text was stored,
    // and the failure is shown as one error message instead of an exception.
    EXPECT_FALSE(dialog->Execute());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].DlgType, ui::TMsgDlgType::mtError);
    EXPECT_EQ(table.State(), db::TDataSetState::dsBrowse);
    // The failed edit was cancelled, so the table is browsing again and the old name is still in
    // the database.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Name FROM profiles WHERE ID = 1").AsString(), "Backyard");
}

}  // namespace
}  // namespace vxl
