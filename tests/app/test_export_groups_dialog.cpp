// The group dialog and the main window's Add, Delete and Clear of export
// groups, offscreen, every question answered through the dialog seam.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <deque>
#include <string>
#include <vector>

#include "app/ui/export_groups_view.h"
#include "app/ui/import_group_form.h"
#include "controls/entry/flex_edit.h"
#include "foundation/global_vars.h"
#include "foundation/root_dirs.h"
#include "platform/rtl/ini_file.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/render.h"
#include "platform/ui/tree_view.h"
#include "tests/app/installation_scope.h"
#include "tests/app/temp_folder.h"
#include "tests/controls/picture_dump.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::TempFolder;

// Answers the seam's requests in turn and records them: file dialogs take
// the next list of paths (an empty list cancels), message boxes the next
// result (OK when none is queued).
class Seam {
public:
    // The handler catches this object by its address and is in force as long as the object lives.
    // Every request is recorded before it is answered, so a cancelled dialog shows up in the list
    // too.
    Seam()
        : scope_([this](const ui::TMessageRequest& r) -> ui::TMessageReply {
              asked.push_back(r);
              if (r.Kind == ui::TDialogKind::dkOpenFile) {
                  // With nothing queued a file dialog is cancelled, while a message box below gets
                  // OK. A test thus needs to queue only the answers it cares about.
                  if (files.empty()) return ui::mrCancel;
                  std::vector<std::string> chosen = files.front();
                  files.pop_front();
                  if (chosen.empty()) return ui::mrCancel;
                  return {ui::mrOk, chosen};
              }
              if (answers.empty()) return ui::mrOk;
              const ui::TModalResult a = answers.front();
              answers.pop_front();
              return a;
          })
    {
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> m;
        // File dialogs are recorded in the same list and left out here, so a test can compare the
        // message texts without counting them.
        for (const auto& r : asked)
            if (r.Kind == ui::TDialogKind::dkMessage) m.push_back(r.Msg);
        return m;
    }

    std::vector<ui::TMessageRequest> asked;
    std::deque<std::vector<std::string>> files;
    std::deque<ui::TModalResult> answers;

private:
    // The handler is declared last and so goes first when the object is destroyed. The queues it
    // reads are still there for as long as it can be called.
    ui::TScopedMessageDlgHandler scope_;
};

class ExportGroupsUi : public ::testing::Test {
protected:
    ExportGroupsUi()
    {
        // The Qt application must exist before the first widget is made, so this comes ahead of
        // everything else.
        ui::testing::TestApp();
        root = tmp.MakeDir("VXLv12");
        // The dialog keeps its state in a file below this folder, so the folder must be there
        // before a dialog is closed.
        tmp.MakeDir("VXLv12/IniFiles/Forms");
        // This points the program's global folders at the temporary installation. The later check
        // of the state file reads VXLIniFilesDir, which must lead here.
        EXPECT_TRUE(LoadRootDirs(root, true));
        dir = tmp.MakeDir("V12Exports/Photometry");
        other = tmp.MakeDir("Elsewhere");
        // The files are chosen for their gaps: B has no OBS file, C has one in another case, and
        // the M123 pair is marked "_P" and differs in case as well.
        for (const char* f : {"A_SESS.ini", "A_OBS.ini", "B_SESS.ini", "c_sess.ini", "C_OBS.INI", "m123_sess_P.ini",
                              "M123_OBS_P.ini"})
            tmp.Write("V12Exports/Photometry/" + std::string(f));
        for (const char* f : {"D_SESS.ini", "D_OBS.ini"}) tmp.Write("Elsewhere/" + std::string(f));
    }

    ui::TOwned<TfrmImportGroup> Dialog() { return ui::MakeOwned<TfrmImportGroup>(nullptr); }

    testing::InstallationScope scope;
    TempFolder tmp;
    Seam seam;
    std::string root, dir, other;
};

std::vector<std::string> Lines(const ui::TListBox& list)
{
    return std::vector<std::string>(list.Items().begin(), list.Items().end());
}

TEST_F(ExportGroupsUi, AddKeepsTheFilesWithAnObsPartnerFoundInAnyCase)
{
    auto d = Dialog();
    // Three files are picked and two are kept. The lower-case c_sess.ini finds its partner
    // C_OBS.INI, B_SESS.ini has none and is named in the message.
    seam.files.push_back({dir + "A_SESS.ini", dir + "B_SESS.ini", dir + "c_sess.ini"});
    d->btnAddClick(d.get());

    EXPECT_EQ(seam.Messages(),
              std::vector<std::string>{"The OBS file for B_SESS.ini cannot be found in the same directory.\r\r"
                                       "The SESS file will not be added to the group list."});
    // Request 0 is the file dialog, so the error box about B is request 1.
    EXPECT_EQ(seam.asked[1].DlgType, ui::TMsgDlgType::mtError);
    // The files of one Add become one group. Its folder is held once in APath, and the list has
    // bare names.
    ASSERT_EQ(d->CommonFiles.Count(), 1);
    EXPECT_EQ(d->CommonFiles[0].APath, dir);
    EXPECT_EQ(d->CommonFiles[0].FileList, (std::vector<std::string>{"A_SESS.ini", "c_sess.ini"}));
    EXPECT_EQ(Lines(*d->lbxFiles), (std::vector<std::string>{"A_SESS.ini", "c_sess.ini"}));
    EXPECT_EQ(d->flxGroupName->Text(), "A");
    EXPECT_EQ(d->odlgFiles->InitialDir(), dir);

    const ui::TMessageRequest& open = seam.asked[0];
    EXPECT_EQ(open.Filter, "Corvane Exports (*_SESS*.ini)|*_SESS.ini;*_SESS_P.ini");
    EXPECT_TRUE(open.MultiSelect);

    // A cancelled dialog, and a pick of files all without partner, add nothing.
    seam.files.push_back({});
    // The empty list from before answers the first click with a cancel, this one answers the
    // second with a file that has no partner. Neither may leave an empty group behind.
    seam.files.push_back({dir + "B_SESS.ini"});
    d->btnAddClick(d.get());
    d->btnAddClick(d.get());
    EXPECT_EQ(d->CommonFiles.Count(), 1);

    // The name and folder come from the first file kept, not from one
    // dropped for lacking its partner.
    auto second = Dialog();
    seam.files.push_back({dir + "B_SESS.ini", dir + "c_sess.ini"});
    second->btnAddClick(second.get());
    // B_SESS.ini comes first in the pick but is dropped, so the name is taken from c_sess.ini and
    // raised to upper case.
    EXPECT_EQ(second->flxGroupName->Text(), "C");
    ASSERT_EQ(second->CommonFiles.Count(), 1);
    EXPECT_EQ(second->CommonFiles[0].FileList, std::vector<std::string>{"c_sess.ini"});
}

TEST_F(ExportGroupsUi, DefaultNameIsTheFirstFilesNameUpperCasedBeforeSess)
{
    // The name ends at the first "_SESS" in any case, so "a_SESS_b_SESS" gives "A" and a "_P"
    // behind it plays no part. A name without "_SESS" is taken whole, less its extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/m123_sess_P.ini", "M123"},
        {"/x/2024-03-10_Eros_SESS.ini", "2024-03-10_EROS"},
        {"/x/Plain.ini", "PLAIN"},
        {"/x/a_SESS_b_SESS.ini", "A"},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(DefaultGroupName(file), name) << file;

    // A name typed first is kept.
    auto d = Dialog();
    // The text is trimmed but not raised to upper case. That is done only to a name the dialog
    // makes up itself.
    d->flxGroupName->SetText("  Vesta ");
    seam.files.push_back({dir + "m123_sess_P.ini"});
    d->btnAddClick(d.get());
    EXPECT_EQ(d->CommonFiles[0].AName, "Vesta");
}

TEST_F(ExportGroupsUi, OkRefusesAnEmptyNameAndNoFilesThenNamesEveryGroup)
{
    auto d = Dialog();
    // The name is checked before the files, so the first click complains about the name alone
    // though both are lacking. The second click has a name and gets as far as the files.
    d->btnOKClick(d.get());
    d->flxGroupName->SetText("Ceres");
    d->btnOKClick(d.get());
    EXPECT_EQ(seam.Messages(),
              (std::vector<std::string>{"Please enter a group name", "You must select at least one file"}));
    // A refused OK leaves the result at mrNone, which keeps a modal form open for another try.
    EXPECT_EQ(d->ModalResult(), ui::mrNone);

    // Two Adds from two folders: two groups, each with its folder.
    seam.files.push_back({dir + "A_SESS.ini"});
    seam.files.push_back({other + "D_SESS.ini"});
    d->btnAddClick(d.get());
    // The name changes after the first group was made under "Ceres". OK must give the final,
    // trimmed name to all groups, the early one too.
    d->flxGroupName->SetText("  Pallas  ");
    d->btnAddClick(d.get());
    d->btnOKClick(d.get());
    EXPECT_EQ(d->ModalResult(), ui::mrOk);
    ASSERT_EQ(d->CommonFiles.Count(), 2);
    EXPECT_EQ(d->CommonFiles[0].APath, dir);
    EXPECT_EQ(d->CommonFiles[1].APath, other);
    for (int g = 0; g < 2; ++g) EXPECT_EQ(d->CommonFiles[g].AName, "Pallas");
}

TEST_F(ExportGroupsUi, DeleteAndClearAskAndKeepListAndGroupsTogether)
{
    auto d = Dialog();
    seam.files.push_back({dir + "A_SESS.ini", dir + "c_sess.ini"});
    seam.files.push_back({other + "D_SESS.ini"});
    d->btnAddClick(d.get());
    d->btnAddClick(d.get());
    // The list box shows the files of all groups one below the other, so the importer of a click
    // must map a row back to its group: rows 0 and 1 belong to the first and row 2 to the second.
    ASSERT_EQ(Lines(*d->lbxFiles), (std::vector<std::string>{"A_SESS.ini", "c_sess.ini", "D_SESS.ini"}));

    // The selection reaches across both groups. One is left with a file and the other with none,
    // which are the two outcomes a delete has to handle.
    d->lbxFiles->SetSelected(1, true);
    d->lbxFiles->SetSelected(2, true);
    // The first click is answered No and must change nothing, the second is answered Yes.
    seam.answers = {ui::mrNo, ui::mrYes};
    d->btnDeleteClick(d.get());
    EXPECT_EQ(d->lbxFiles->Count(), 3);
    d->btnDeleteClick(d.get());
    // The reference points into the list of requests and holds only until the next request is
    // added, so it is used up before the next click.
    const ui::TMessageRequest& q = seam.asked.back();
    EXPECT_EQ(q.Msg, "Delete selected item(s)?");
    EXPECT_EQ(q.DefaultButton, ui::TMsgDlgBtn::mbNo);
    EXPECT_EQ(q.Captions, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(Lines(*d->lbxFiles), std::vector<std::string>{"A_SESS.ini"});
    ASSERT_EQ(d->CommonFiles.Count(), 1);  // the second group lost its only file
    EXPECT_EQ(d->CommonFiles[0].FileList, std::vector<std::string>{"A_SESS.ini"});

    seam.answers = {ui::mrNo, ui::mrYes};
    d->btnClearClick(d.get());
    EXPECT_EQ(d->CommonFiles.Count(), 1);
    d->btnClearClick(d.get());
    EXPECT_EQ(seam.asked.back().Msg, "Delete all items in the list");
    EXPECT_EQ(d->lbxFiles->Count(), 0);
    // The groups are checked besides the list box, as OK looks at what is kept and not only at
    // what is shown.
    EXPECT_TRUE(d->CommonFiles.IsEmpty());
}

// --- the main window's buttons

class ExportGroupsViewTest : public ExportGroupsUi {
protected:
    // The view works on the groups and the tree given to it, which the tests then read directly.
    // It is declared after them and so destroyed before them.
    ExportGroupsViewTest()
    {
        window = ui::MakeOwned<ui::TForm>(nullptr);
        tree = new ui::TTreeView(window.get());
        tree->SetParent(window.get());
        view = std::make_unique<TExportGroupsView>(tree, groups, window.get());
        view->OnChanged = [this] { ++changed; };
    }

    // The dialog's groups as a run of it with these Adds would leave them.
    void DialogAdds(std::vector<std::vector<std::string>> adds, const std::string& name)
    {
        // The lambda runs later, from the view's Add, when this call is long over. It therefore
        // holds its own copies of the picks and the name, and queues the files only at that
        // moment.
        view->RunDialog = [adds, name, this](TfrmImportGroup& d) {
            for (const auto& a : adds) {
                seam.files.push_back(a);
                d.btnAddClick(&d);
            }
            // The name is set after the Adds, in place of the default one that the first of them
            // filled in.
            d.flxGroupName->SetText(name);
            d.btnOKClick(&d);
            return d.ModalResult() == ui::mrOk;
        };
    }

    std::vector<std::string> TreeTexts()
    {
        // A group's files follow it with two blanks in front, so a single list shows both the
        // order and the level of the nodes.
        std::vector<std::string> t;
        ui::TTreeNodes& items = tree->Items();
        for (int i = 0; i < items.TopCount(); ++i) {
            t.push_back(items.TopItem(i)->Text());
            for (int c = 0; c < items.TopItem(i)->Count(); ++c) t.push_back("  " + items.TopItem(i)->Item(c)->Text());
        }
        return t;
    }

    ui::TOwned<ui::TForm> window;
    ui::TTreeView* tree = nullptr;
    TExportGroups groups;
    std::unique_ptr<TExportGroupsView> view;
    int changed = 0;
};

TEST_F(ExportGroupsViewTest, AddShowsTheDialogModallyAndKeepsItsGroupsCollapsed)
{
    // This test runs the real modal dialog, where the others drive it through DialogAdds without
    // showing it.
    view->RunDialog = [](TfrmImportGroup& d) { return d.ShowModal() == ui::mrOk; };
    // Add doesn't return until the dialog is closed, so the clicks are arranged beforehand and are
    // made while it is up.
    ui::testing::WhenModalShows([this](QWidget*) {
        auto* d = dynamic_cast<TfrmImportGroup*>(ui::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Caption(), "Select Common Object Files");
        EXPECT_EQ(d->ClientWidth(), 248);
        EXPECT_EQ(d->ClientHeight(), 392);
        seam.files.push_back({dir + "A_SESS.ini", dir + "c_sess.ini"});
        d->btnAdd->PerformClick();
        testing::KeepPicture(ui::RenderControl(*d), "import_group_dialog");
        d->btnOK->PerformClick();
    });
    tree->FullExpand();
    view->Add();

    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"A", "  A_SESS.ini", "  c_sess.ini"}));
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups[0].AName, "A");
    EXPECT_TRUE(view->HasGroups());
    EXPECT_EQ(changed, 1);
    auto* widget = static_cast<QTreeWidget*>(tree->HostedWidget());
    for (QTreeWidgetItemIterator it(widget); *it; ++it) EXPECT_FALSE((*it)->isExpanded());

    // The dialog's state file went into the installation's "Forms" folder.
    const std::string state = VXLIniFilesDir + "Forms/ImportGroups.ini";
    // The folder's name is checked in both spellings, because on a file system that tells case
    // apart a wrong one would quietly make a second folder.
    EXPECT_TRUE(std::filesystem::exists(state));
    EXPECT_FALSE(std::filesystem::exists(VXLIniFilesDir + "FORMS"));
    EXPECT_EQ(rtl::TMemIniFile(state).ReadString("Components", "odlgFiles.InitialDir", ""), dir);

    // The next dialog starts in the folder kept.
    ui::TOwned<TfrmImportGroup> again = ui::MakeOwned<TfrmImportGroup>(nullptr);
    // A new dialog object has only the state file to learn this folder from, so the value was both
    // written and read back.
    EXPECT_EQ(again->odlgFiles->InitialDir(), dir);
}

TEST_F(ExportGroupsViewTest, AnExistingNameIsAppendedToReplacedOrLeftAsTheUserAnswers)
{
    struct Case {
        const char* what;
        ui::TModalResult answer;
        std::string path;
        std::vector<std::string> tree;
        int changes;
    };
    // Entries that are appended are not compared with those already there, so A_SESS.ini stands
    // twice. A group has one folder, so a file appended from elsewhere is listed with its full
    // path. Replacing takes over the new group's folder, and its file needs only the bare name.
    const Case cases[] = {
        {"append", ui::mrYes, dir, {"CERES", "  A_SESS.ini", "  A_SESS.ini", "  " + other + "D_SESS.ini"}, 1},
        {"replace", ui::mrNo, other, {"CERES", "  D_SESS.ini"}, 1},
        {"cancel", ui::mrCancel, dir, {"CERES", "  A_SESS.ini", "  A_SESS.ini"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Groups and tree are emptied together, as the view expects the two to match when the next
        // case begins.
        groups.Clear();
        tree->Items().Clear();
        DialogAdds({{dir + "A_SESS.ini"}}, "CERES");
        view->Add();
        seam.asked.clear();
        // The first group of the dialog is appended, the second as answered.
        seam.answers = {ui::mrYes, c.answer};
        changed = 0;
        // Two Adds, one from another folder, named Ceres (another case).
        DialogAdds({{dir + "A_SESS.ini"}, {other + "D_SESS.ini"}}, "Ceres");
        view->Add();
        std::vector<ui::TMessageRequest> questions;
        for (const auto& r : seam.asked)
            if (r.Kind == ui::TDialogKind::dkMessage) questions.push_back(r);
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[0].Msg, "Group Ceres exists\rAppend to existing list or replace list?");
        EXPECT_EQ(questions[0].Captions, (std::vector<std::string>{"Append", "Replace", "Cancel"}));
        EXPECT_EQ(questions[0].DefaultButton, ui::TMsgDlgBtn::mbYes);
        ASSERT_EQ(groups.Count(), 1);
        // The name is matched in any case and the group keeps its first spelling, even when its
        // list is replaced.
        EXPECT_EQ(groups[0].AName, "CERES");
        EXPECT_EQ(groups[0].APath, c.path);
        EXPECT_EQ(TreeTexts(), c.tree);
        EXPECT_EQ(changed, c.changes);
        // Every entry still leads to its file.
        for (std::size_t i = 0; i < groups[0].FileList.size(); ++i)
            EXPECT_TRUE(std::filesystem::exists(groups[0].FilePath(i))) << groups[0].FilePath(i);
    }
}

TEST_F(ExportGroupsViewTest, DeleteRemovesOnlyASelectedGroupAndClearEverything)
{
    DialogAdds({{dir + "A_SESS.ini"}}, "Ceres");
    view->Add();
    DialogAdds({{other + "D_SESS.ini"}}, "Vesta");
    view->Add();
    // The copy goes straight into the groups, past the view, so the tree doesn't show it. A delete
    // by name must still find it.
    groups.Add(std::make_unique<TCommonGroup>(groups[0])).AName = "CERES";  // same group, another case
    seam.asked.clear();

    // A selected file node and no selection at all are both passed over without a question, which
    // the empty list of requests shows.
    tree->SetSelected(tree->Items().TopItem(0)->Item(0));  // a file node
    view->Delete();
    tree->SetSelected(nullptr);
    view->Delete();
    EXPECT_TRUE(seam.asked.empty());

    tree->SetSelected(tree->Items().TopItem(0));
    seam.answers = {ui::mrNo, ui::mrYes};
    view->Delete();
    EXPECT_EQ(groups.Count(), 3);
    view->Delete();
    EXPECT_EQ(seam.asked[0].Msg, "Delete selected group?");
    EXPECT_EQ(seam.asked[0].DlgType, ui::TMsgDlgType::mtConfirmation);
    // Both spellings of Ceres are gone with one delete, which takes three groups down to one.
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups[0].AName, "Vesta");
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Vesta", "  D_SESS.ini"}));

    // The first Clear is answered No and must keep the group, the second empties tree and groups
    // alike.
    seam.answers = {ui::mrNo, ui::mrYes};
    view->Clear();
    EXPECT_TRUE(view->HasGroups());
    view->Clear();
    EXPECT_EQ(seam.asked.back().Msg, "Clear list?");
    EXPECT_FALSE(view->HasGroups());
    EXPECT_TRUE(groups.IsEmpty());
}

TEST_F(ExportGroupsViewTest, DialogClosedWithoutOkAddsNothing)
{
    view->RunDialog = [](TfrmImportGroup& d) {
        // The dialog leaves a group behind but reports no OK. The view has to go by the answer and
        // not by what it finds in the dialog.
        d.CommonFiles.Add(std::make_unique<TCommonGroup>()).AName = "x";
        return false;
    };
    view->Add();
    EXPECT_FALSE(view->HasGroups());
    // OnChanged is still called once, so a handler can't take the call as proof that a group was
    // added.
    EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace vxl
