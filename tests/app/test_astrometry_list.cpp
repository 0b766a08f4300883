// The astrometry box around its check list of files: Load, Set/Unset,
// Clear and Delete, the Header button with its label, and the box during
// a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/ast_headers_form.h"
#include "app/ui/astrometry_list.h"
#include "controls/entry/check_list.h"
#include "controls/panels/button.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/open_dialog.h"
#include "platform/ui/std_controls.h"
#include "tests/app/astrometry_sandbox.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::AstrometrySandbox;

// Runs the astrometry file list against real controls on a form that is never shown by these
// tests, with a sandbox supplying the importer, the database and the files. Each test clicks
// buttons through the view, answers the resulting dialogs from a prepared list, and then compares
// short strings that sum up the list and the enabled buttons. The view takes its controls from the
// box and its paths from a callback, so SetUp fills the box before it builds the view. The last
// test starts the importer directly and samples the buttons while it works.
class AstrometryListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        box.cklstAstrometry = ui::Construct<TOvcBasicCheckList>(form.get());
        box.cklstAstrometry->SetParent(form.get());
        box.lblAstHeaderName = ui::Construct<ui::TLabel>(form.get());
        box.lblAstHeaderName->SetParent(form.get());
        // The box holds plain TControl pointers, so the loop goes over their addresses and stores
        // each new button through them.
        for (ui::TControl** b : {&box.btnSetHeader, &box.btnAddAstrometry, &box.btnDeleteAstrometry,
                                 &box.btnSelectAstrometry, &box.btnClearAstrometry, &box.btnProcessAstrometry,
                                 &box.btnAbortAstrometry}) {
            auto* button = ui::Construct<ui::TButton>(form.get());
            button->SetParent(form.get());
            *b = button;
        }
        box.btnSelectAstrometry->SetCaption("Set");
        box.odlgAstrometry = ui::Construct<ui::TOpenDialog>(form.get());
        view = std::make_unique<TAstrometryFilesView>(box, *s.importer, *s.dm, form.get());
        // The callback reads the fixture's member at the time of the call, so a test can change
        // folders after SetUp and the view sees it at the next click.
        view->Folders = [this] { return folders; };
        folders = {s.V10Dir(), s.DatabaseDir(), false};
    }
    void TearDown() override
    {
        // The view works on controls that belong to the form, so it has to go first.
        view.reset();
        form.reset();
    }

    // Answers the questions and the file dialog in turn, recording them.
    ui::TScopedMessageDlgHandler Answer(std::vector<ui::TMessageReply> replies)
    {
        // Each call starts a new record, so asked.size() counts only the requests since the latest
        // Answer.
        asked.clear();
        // The replies are captured by copy because the parameter is gone when the handler runs.
        // The returned object must be kept in a variable for as long as dialogs are expected.
        return ui::TScopedMessageDlgHandler([this, replies](const ui::TMessageRequest& r) {
            asked.push_back(r);
            return asked.size() <= replies.size() ? replies[asked.size() - 1] : ui::TMessageReply(ui::mrCancel);
        });
    }
    void Click(ui::TControl* button) { dynamic_cast<ui::TButton*>(button)->PerformClick(); }
    // Joins the entries in list order, with + for ticked and - for unticked, as in "Eros_AST+
    // Vesta_AST-". An empty list gives an empty string.
    std::string Shown() const
    {
        std::string text;
        for (const TAstrometryListEntry& e : view->Entries())
            text += (text.empty() ? "" : " ") + e.ListName + (e.Ticked ? "+" : "-");
        return text;
    }
    // Gives one digit per button in a fixed order, 1 for enabled. "1110000" means that only
    // Header, Load and Delete can be clicked, and "0000001" only Abort.
    std::string Enabled() const
    {
        std::string text;
        for (const ui::TControl* c : {box.btnSetHeader, box.btnAddAstrometry, box.btnDeleteAstrometry,
                                      box.btnSelectAstrometry, box.btnClearAstrometry, box.btnProcessAstrometry,
                                      box.btnAbortAstrometry})
            text += c->Enabled() ? "1" : "0";
        return text;
    }

    // Declared first and so destroyed last, because the view is built on its importer and data
    // module.
    AstrometrySandbox s;
    ui::TOwned<ui::TForm> form;
    TAstrometryBox box;
    std::unique_ptr<TAstrometryFilesView> view;
    TAstrometryFolders folders;
    std::vector<ui::TMessageRequest> asked;
};

TEST_F(AstrometryListTest, ButtonsLoadTickClearAndDeleteFiles)
{
    // Header, Load, Delete, Set, Clear, Import, Abort.
    EXPECT_EQ(Enabled(), "1110000");
    EXPECT_EQ(box.lblAstHeaderName->Caption(), "Header: <NONE>");
    {
        const auto answers =
            Answer({ui::TMessageReply(ui::mrOk, {s.AstDir() + "Eros_AST.ini", s.AstDir() + "Vesta_AST.ini"})});
        Click(box.btnAddAstrometry);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Kind, ui::TDialogKind::dkOpenFile);
        EXPECT_EQ(asked[0].Filter, kAstrometryFilter);
        EXPECT_TRUE(asked[0].MultiSelect);
        EXPECT_EQ(asked[0].InitialDir, s.V10Dir());
    }
    EXPECT_EQ(Shown(), "Eros_AST+ Vesta_AST+");
    // Indexes start at 0, so this is the second file. The list shows the bare name, while FullName
    // keeps the folder and extension.
    EXPECT_EQ(view->File(1).FullName, s.AstDir() + "Vesta_AST.ini");
    EXPECT_EQ(box.cklstAstrometry->ItemIndex(), 0);
    EXPECT_EQ(box.btnSelectAstrometry->Caption(), "Unset");
    EXPECT_EQ(Enabled(), "1111110");

    // With both entries ticked the button unticks them all, and the next click ticks them all
    // again.
    Click(box.btnSelectAstrometry);
    EXPECT_EQ(Shown(), "Eros_AST- Vesta_AST-");
    EXPECT_EQ(box.btnSelectAstrometry->Caption(), "Set");
    Click(box.btnSelectAstrometry);
    EXPECT_EQ(Shown(), "Eros_AST+ Vesta_AST+");

    // Loading more ticks every entry again; a file already there comes twice.
    box.cklstAstrometry->SetSelected(0, false);
    {
        const auto answers =
            Answer({ui::TMessageReply(ui::mrOk, {s.AstDir() + "LongName_AST.ini", s.AstDir() + "Eros_AST.ini"})});
        Click(box.btnAddAstrometry);
    }
    EXPECT_EQ(Shown(), "Eros_AST+ Vesta_AST+ LongName_AST+ Eros_AST+");

    // Delete asks, No first, and takes only the entry at the caret.
    box.cklstAstrometry->SetCaretIndex(1);
    // The list is compared only after both passes. Four entries becoming three shows that No
    // removed nothing and Yes removed one.
    for (const ui::TModalResult answer : {ui::mrNo, ui::mrYes}) {
        const auto answers = Answer({answer});
        Click(box.btnDeleteAstrometry);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Msg, "Delete selected items?");
        EXPECT_EQ(asked[0].DefaultButton, ui::TMsgDlgBtn::mbNo);
    }
    EXPECT_EQ(Shown(), "Eros_AST+ LongName_AST+ Eros_AST+");
    // The file records move up together with the list: index 1 was Vesta and is now LongName.
    EXPECT_EQ(view->File(1).FullName, s.AstDir() + "LongName_AST.ini");

    for (const ui::TModalResult answer : {ui::mrNo, ui::mrYes}) {
        const auto answers = Answer({answer});
        Click(box.btnClearAstrometry);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Msg, "Remove all items?");
        EXPECT_EQ(asked[0].DefaultButton, ui::TMsgDlgBtn::mbNo);
    }
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(box.btnSelectAstrometry->Caption(), "Set");
    EXPECT_EQ(Enabled(), "1110000");
}

TEST_F(AstrometryListTest, TheHeaderButtonShowsTheChosenHeaderOrNone)
{
    s.AddHeader(1, "Home");
    s.dm->fdtAstHead.Close();
    // Set up before the click, because the click opens the editor modally and does not return
    // until OK closes it.
    ui::testing::WhenModalShows([](QWidget* modal) {
        auto* editor = dynamic_cast<TfrmAstHeaders*>(ui::TControl::FromWidget(modal));
        ASSERT_NE(editor, nullptr);
        editor->btnOK->PerformClick();
    });
    Click(box.btnSetHeader);
    EXPECT_EQ(box.lblAstHeaderName->Caption(), "Header: Home");
    EXPECT_EQ(s.importer->AstHeader.HeaderName, "Home");

    // A failed check clears the header and says so.
    folders.V10Path = s.Root() + "nowhere";
    // With no replies prepared, the handler answers mrCancel to the message box but still records
    // it.
    const auto answers = Answer({});
    Click(box.btnSetHeader);
    // The precise cause goes to the reporter, while the message box carries only the general text.
    EXPECT_EQ(s.reporter.messages.back(), "The v10 BASE directory is invalid");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Msg, "Could not get astrometry header data");
    EXPECT_EQ(box.lblAstHeaderName->Caption(), "Header: <NONE>");
    EXPECT_EQ(s.importer->AstHeader.HeaderName, "");
}

TEST_F(AstrometryListTest, ARunWorksOnTheTickedEntriesWithOnlyAbortEnabled)
{
    s.AddHeader(1, "Home");
    s.importer->AstHeader.HeaderName = "Home";
    {
        const auto answers = Answer({ui::TMessageReply(ui::mrOk, {s.AstDir() + "Eros_AST.ini",
                                                                  s.AstDir() + "LongName_AST.ini",
                                                                  s.AstDir() + "Vesta_AST.ini"})});
        Click(box.btnAddAstrometry);
    }
    // Index 1 is LongName, which must then be missing from the imported observations.
    box.cklstAstrometry->SetSelected(1, false);
    std::vector<std::string> during;
    // Samples the buttons each time the importer lets messages through, the only moments at which
    // the test can look inside the run.
    s.reporter.onProcessMessages = [&] { during.push_back(Enabled()); };
    // The run is started without the Import button, so the test opens it in the book itself.
    s.engine->Book.BeginRun({});
    ASSERT_TRUE(s.importer->ProcessAstrometry(s.DatabaseDir()));
    // Without at least one sample, front() below would be undefined.
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), "0000001");
    EXPECT_EQ(Enabled(), "1111110");
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(AstName) FROM observations").AsString(), "Eros,Vesta");
    // The list stays as it was.
    EXPECT_EQ(Shown(), "Eros_AST+ LongName_AST- Vesta_AST+");
}

}  // namespace
}  // namespace vxl
