// The main window while an import runs: every kind lets the window handle
// events, so whatever is enabled can be clicked mid-run. Each run below is
// started with a real click on its Import button, and the clicks made during
// it are real mouse presses delivered through the window, from inside the
// run (a call posted to the event queue that the run lets turn). After
// the run come, in this order, the box of the error that ended it, the
// Review page read again and the Close asked for during it; none of them
// after a press that began no run, nor inside another run.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "app/import/run_bookkeeping.h"
#include "app/ui/astrometry_list.h"
#include "app/ui/export_groups_view.h"
#include "app/ui/import_group_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "app/ui/window_reporter.h"
#include "foundation/global_vars.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "tests/app/main_window_sandbox.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using testing::DuringRun;
using testing::MainWindowSandbox;
using testing::TTestCarryover;

void Keep(const QImage& image, const std::string& name)
{
    const char* dir = std::getenv("VXL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

// A press and release at the middle of the control, given to the window as
// the mouse would give them: a disabled control (or one on a disabled
// parent) never sees them.
void Press(ui::TControl& control)
{
    ui::testing::PressThroughWindow(control.Widget(), QPoint(control.Width() / 2, control.Height() / 2));
}

// The ellipsis button of a folder edit.
ui::TControl& FolderButton(TO32FlexEdit& edit) { return *edit.Controls(0); }

bool Usable(const ui::TControl* c) { return c->Enabled() && c->Widget()->isEnabled(); }


// The window shown on the sandbox's folders.
TTestCarryover& ShownWindow(MainWindowSandbox& sb)
{
    TTestCarryover& w = sb.OpenWindow();
    EXPECT_FALSE(w.StartupFailed());
    EXPECT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    return w;
}

// Export groups of the fixture's photometry files, as the group dialog would
// make them; the first group's node selected.
void AddGroups(MainWindowSandbox& sb, TTestCarryover& w,
               const std::vector<std::pair<std::string, std::vector<std::string>>>& groups)
{
    TExportGroups made;
    for (const auto& [name, files] : groups) {
        auto g = std::make_unique<TCommonGroup>();
        g->APath = sb.PhotometryDir();
        g->AName = name;
        g->FileList = files;
        made.Add(std::move(g));
    }
    ASSERT_TRUE(w.exportsView->MergeGroups(made));
    w.SetControlStates(nullptr);
    w.tvCorvaneExports->SetSelected(w.tvCorvaneExports->Items().TopItem(0));
}

// Ticks "Primary" or "New DB" as a click would.
void ChooseTarget(TTestCarryover& w, TRzRadioButton* target)
{
    target->SetChecked(true);
    w.DBSelected(target);
    ASSERT_TRUE(w.btnProcessExports->Enabled());
}

// Three astrometry files ticked in the list, the header "Home" chosen.
void PrepareAstrometry(MainWindowSandbox& sb, TTestCarryover& w)
{
    sb.Open("astrometry.sdb")->ExecSQL("INSERT INTO headers (HeaderID, Name) VALUES (1, 'Home')");
    w.astImporter->AstHeader.HeaderName = "Home";
    const std::string dir = sb.v10 + "Astrometry/";
    w.astView->AddFiles({dir + "Eros_AST.ini", dir + "LongName_AST.ini", dir + "Vesta_AST.ini"});
    w.SetControlStates(nullptr);
    w.pgcImportFiles->SetActivePage(w.tsAstrometry);
}

bool Running(const TTestCarryover& w) { return const_cast<TTestCarryover&>(w).Engine().Running; }
bool ProgressWindowUp(TTestCarryover& w) { return w.Reporter().Progress().Window() != nullptr; }

// The equipment import's first question.
bool IsEquipmentQuestion(const ui::TMessageRequest& r)
{
    return r.Msg.rfind("The camera/telescope imports should be", 0) == 0;
}

// --- what a run leaves enabled ---------------------------------------------------------------

// Every control that changes what a run reads or starts a run.
std::vector<ui::TControl*> Inputs(TTestCarryover& w)
{
    return {w.ckbxDebug,           w.ckbxEmpty,           w.ckbxMarkProcessed,    w.rbtnSkipProcessed,
            w.rbtnIgnoreProcessed, w.cmbxDefCat,          w.flxV10Path,           w.flxV12Path,
            w.cklstCoreFiles,      w.btnProcessCoreFiles, w.btnAbortCoreFiles,    w.btnProcessProfiles,
            w.btnAbortProfiles,    w.btnProcessCameras,   w.btnAbortCameras,      w.btnProcessTelescopes,
            w.btnAbortTelescopes,  w.tvCorvaneExports,    w.btnAddExports,        w.btnDeleteExports,
            w.btnClearExports,     w.rbtnPrimary,         w.rbtnUser,             w.btnProcessExports,
            w.btnAbortExports,     w.btnSetHeader,        w.cklstAstrometry,      w.btnAddAstrometry,
            w.btnDeleteAstrometry, w.btnSelectAstrometry, w.btnClearAstrometry,   w.btnProcessAstrometry,
            w.btnAbortAstrometry};
}

std::vector<std::string> UsableInputs(TTestCarryover& w)
{
    std::vector<std::string> names;
    for (ui::TControl* c : Inputs(w))
        if (Usable(c)) names.push_back(c->Name());
    return names;
}

// While any kind runs, only that run's Abort can be used, where the run has
// one (the export-set, profiles and equipment runs have none); afterwards the
// enabling table holds again.
TEST(MainWindowRuns, EveryKindsRunLeavesOnlyItsOwnAbortUsable)
{
    struct Case {
        const char* what;
        std::function<ui::TControl*(MainWindowSandbox&, TTestCarryover&)> prepare;  // the Import button
        std::vector<std::string> usable;
    } cases[] = {
        {"core files",
         [](MainWindowSandbox&, TTestCarryover& w) {
             w.cklstCoreFiles->SetSelected(0, true);
             w.ckbxMarkProcessed->SetChecked(false);
             return w.btnProcessCoreFiles;
         },
         {"btnAbortCoreFiles"}},
        {"export sets",
         [](MainWindowSandbox& sb, TTestCarryover& w) {
             AddGroups(sb, w, {{"Eros", {"2024-03-10_Eros_SESS.ini"}}});
             ChooseTarget(w, w.rbtnUser);
             return w.btnProcessExports;
         },
         {}},
        {"astrometry",
         [](MainWindowSandbox& sb, TTestCarryover& w) {
             PrepareAstrometry(sb, w);
             return w.btnProcessAstrometry;
         },
         {"btnAbortAstrometry"}},
        {"profiles", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessProfiles; }, {}},
        {"cameras", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessCameras; }, {}},
        {"telescopes", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessTelescopes; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = ShownWindow(sb);
        ui::TControl* import = c.prepare(sb, w);
        std::vector<std::vector<std::string>> seen;  // at each question of the run
        sb.onRequest = [&](const ui::TMessageRequest&) {
            if (Running(w)) seen.push_back(UsableInputs(w));
        };
        Press(*import);
        sb.onRequest = nullptr;
        ASSERT_FALSE(seen.empty()) << ::testing::PrintToString(sb.Messages());
        for (const auto& usable : seen) EXPECT_EQ(usable, c.usable);

        ASSERT_FALSE(Running(w));
        for (ui::TControl* b : std::vector<ui::TControl*>{w.btnProcessCoreFiles, w.btnProcessProfiles,
                                                          w.btnProcessCameras, w.btnProcessTelescopes,
                                                          w.btnAddExports, w.btnAddAstrometry, w.flxV10Path,
                                                          w.flxV12Path, w.cklstCoreFiles, w.ckbxDebug})
            EXPECT_TRUE(Usable(b)) << b->Name() << " after the run";
        for (ui::TControl* b : std::vector<ui::TControl*>{w.btnAbortCoreFiles, w.btnAbortExports,
                                                          w.btnAbortAstrometry, w.btnAbortProfiles})
            EXPECT_FALSE(b->Enabled()) << b->Name() << " after the run";
    }
}

// --- the export groups under an export-set run ----------------------------------------------

// Clear and Delete pressed while the groups are imported: neither can be
// pressed, so the groups the run reads stay; the run ends with its own boxes
// and its log.
TEST(MainWindowRuns, ClearAndDeleteCannotBePressedDuringAnExportSetRun)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    AddGroups(sb, w, {{"Eros", {"2024-03-10_Eros_SESS.ini"}}, {"Var", {"2024-03-11_Var_SESS.ini"}}});
    ChooseTarget(w, w.rbtnUser);
    std::vector<std::string> asked;
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Msg == "Clear list?" || r.Msg == "Delete selected group?") {
            asked.push_back(r.Msg);
            sb.answers.push_front(ui::mrNo);  // whatever was pressed, keep the groups
        }
    };
    sb.requests.clear();
    bool deleteUsable = true, clearUsable = true;
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); },
        [&] {
            deleteUsable = Usable(w.btnDeleteExports);
            clearUsable = Usable(w.btnClearExports);
            Press(*w.btnDeleteExports);
            Press(*w.btnClearExports);
            Keep(ui::RenderControl(w), "run_exports_mid");
        },
        [&] { Press(*w.btnProcessExports); });
    ASSERT_TRUE(acted);
    EXPECT_FALSE(deleteUsable);
    EXPECT_FALSE(clearUsable);
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(w.ExportGroups.Count(), 2);
    EXPECT_EQ(w.tvCorvaneExports->Items().TopCount(), 2);

    // Its own boxes: the saved databases, the failure memo and its log, the
    // end.
    const std::string v12db = VXLExportsDir + "V12DB/";
    const std::string log = sb.LogsDir() + std::string(FailedExportsLog);
    const std::vector<std::string> said = sb.Messages();
    ASSERT_GE(said.size(), 3u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[said.size() - 3], "error: New database files were saved in " + v12db);
    EXPECT_EQ(said[said.size() - 2], "plain: Errors saved in " + log);
    EXPECT_EQ(said.back(), "error: Processing completed");
    EXPECT_EQ(sb.Forms("Astrometry Import Errors").size(), 1u);
    EXPECT_TRUE(fs::exists(log));
    EXPECT_TRUE(fs::exists(v12db + "Eros.sdb"));
    EXPECT_TRUE(fs::exists(v12db + "Var.sdb"));
    EXPECT_FALSE(w.rbtnUser->Checked());
    EXPECT_TRUE(Usable(w.btnDeleteExports));
    EXPECT_TRUE(Usable(w.btnClearExports));
}

// Add pressed during the run, with the running group's name and Replace:
// the group's files would be swapped under the run and its last pair lost
// without a word. Add cannot be pressed; every pair of the group is imported
// and marked.
TEST(MainWindowRuns, AddCannotSwapTheFilesOfTheRunningGroup)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    AddGroups(sb, w, {{"Rocks", {"2024-03-10_Eros_SESS.ini", "2024-03-11_Var_SESS.ini"}}});
    ChooseTarget(w, w.rbtnPrimary);
    int dialogs = 0;
    w.exportsView->RunDialog = [&](TfrmImportGroup& d) {
        ++dialogs;
        auto g = std::make_unique<TCommonGroup>();
        g->APath = sb.PhotometryDir();
        g->AName = "Rocks";
        g->FileList = {"Short_SESS.ini"};
        d.CommonFiles.Add(std::move(g));
        return true;
    };
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Msg.rfind("Group Rocks exists", 0) == 0) sb.answers.push_front(ui::mrNo);  // Replace
    };
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); }, [&] { Press(*w.btnAddExports); },
        [&] { Press(*w.btnProcessExports); });
    ASSERT_TRUE(acted);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(w.ExportGroups.Count(), 1);
    EXPECT_EQ(w.ExportGroups[0].FileList,
              (std::vector<std::string>{"2024-03-10_Eros_SESS.ini", "2024-03-11_Var_SESS.ini"}));
    const std::vector<std::string> names = phot_test::FileNames(sb.PhotometryDir());
    for (const char* marked : {"2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini",
                               "2024-03-11_Var_SESS_P.ini", "2024-03-11_Var_OBS_P.ini"})
        EXPECT_NE(std::find(names.begin(), names.end(), marked), names.end()) << marked;
    EXPECT_EQ(sb.Messages().back(), "error: Processing completed");
}

// --- a second run ------------------------------------------------------------------------------

// The camera and telescope Import buttons cannot start a run inside another
// one: pressed, nothing happens; their handler reached all the same refuses
// with the message every other Import button gives. After the run they work.
TEST(MainWindowRuns, EquipmentImportCannotStartInsideAnotherRun)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    AddGroups(sb, w, {{"Eros", {"2024-03-10_Eros_SESS.ini"}}});
    w.ckbxMarkProcessed->SetChecked(false);  // the second run finds the files again
    for (TRzBitBtn* button : {w.btnProcessCameras, w.btnProcessTelescopes}) {
        SCOPED_TRACE(button->Name());
        sb.requests.clear();
        bool usable = true;
        std::vector<std::string> saidInside;
        ChooseTarget(w, w.rbtnPrimary);
        const bool acted = DuringRun(
            w, [&] { return Running(w) && ProgressWindowUp(w); },
            [&] {
                usable = Usable(button);
                Press(*button);
                const std::size_t before = sb.requests.size();
                w.HandleProcessEquipment(button);
                for (std::size_t i = before; i < sb.requests.size(); ++i) saidInside.push_back(sb.requests[i].Msg);
            },
            [&] { Press(*w.btnProcessExports); });
        ASSERT_TRUE(acted);
        EXPECT_FALSE(usable);
        EXPECT_EQ(saidInside,
                  std::vector<std::string>{"An import is already running.\rWait for it to end, or abort it first."});
        for (const ui::TMessageRequest& r : sb.requests) EXPECT_FALSE(IsEquipmentQuestion(r)) << r.Msg;
        EXPECT_EQ(sb.Messages().back(), "error: Processing completed");

        sb.requests.clear();
        sb.answers.push_back(ui::mrNo);  // the first question: not now
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        Press(*button);
        ASSERT_FALSE(sb.requests.empty());
        EXPECT_TRUE(IsEquipmentQuestion(sb.requests.front())) << sb.requests.front().Msg;
    }
}

// --- the folders under a core-files run ----------------------------------------------------------

// The buttons of the two folder edits pressed during a core-files run, with
// another export tree at hand: no folder is asked for and the run imports
// from the folders it was started with, as it does undisturbed.
TEST(MainWindowRuns, FolderButtonsCannotMoveACoreFilesRun)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    const std::string other = sb.tmp.MakeDir("other/V12Exports");
    sb.tmp.MakeDir("other/V12Exports/Photometry");
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);
    int folderRequests = 0;
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Kind != ui::TDialogKind::dkFolder) return;
        ++folderRequests;
        sb.answers.push_front({ui::mrOk, {other}});
    };
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); },
        [&] {
            Press(FolderButton(*w.flxV10Path));
            Press(FolderButton(*w.flxV12Path));
        },
        [&] { Press(*w.btnProcessCoreFiles); });
    ASSERT_TRUE(acted);
    EXPECT_EQ(folderRequests, 0);
    EXPECT_EQ(w.V10().V10Root, sb.v10);
    EXPECT_EQ(w.flxV10Path->Text(), sb.v10);
    EXPECT_EQ(w.flxV12Path->Text(), sb.databases);
    auto cn = sb.Open("photometry.sdb");
    testing::ExpectTableMatchesGolden(*cn, "photometry", "phsess", "ID");
    const auto memo = sb.Forms("Astrometry Import Errors");
    ASSERT_EQ(memo.size(), 1u);
    std::string failures;
    for (std::size_t i = 0; i < phot_test::kFixtureFailures.size(); ++i)
        failures += (i ? "\r" : "") + phot_test::kFixtureFailures[i];
    EXPECT_EQ(memo[0].Msg, failures);
}

// --- the astrometry box under its own run ---------------------------------------------------------

// During an astrometry run the user turns to the export page and presses
// Primary, New DB and Add, then back on the astrometry page presses Clear:
// the box stays disabled but for Abort, its list keeps its files, and Abort
// stops the run.
TEST(MainWindowRuns, AstrometryBoxStaysDisabledButForAbortWhateverElseIsPressed)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    PrepareAstrometry(sb, w);
    int dialogs = 0;
    w.exportsView->RunDialog = [&](TfrmImportGroup&) {
        ++dialogs;
        return false;
    };
    std::vector<std::string> asked;
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Msg == "Abort processing?" || r.Msg == "Remove all items?") {
            asked.push_back(r.Msg);
            sb.answers.push_front(ui::mrYes);
        }
    };
    std::vector<std::string> usableInBox;
    const bool acted = DuringRun(
        w, [&] { return Running(w); },
        [&] {
            w.pgcImportFiles->SetActivePage(w.tsCorvaneExports);
            for (ui::TControl* c : std::vector<ui::TControl*>{w.rbtnPrimary, w.rbtnUser, w.btnAddExports}) Press(*c);
            w.pgcImportFiles->SetActivePage(w.tsAstrometry);
            Press(*w.btnClearAstrometry);
            for (ui::TControl* c : std::vector<ui::TControl*>{
                     w.btnSetHeader, w.cklstAstrometry, w.btnAddAstrometry, w.btnDeleteAstrometry,
                     w.btnSelectAstrometry, w.btnClearAstrometry, w.btnProcessAstrometry, w.btnAbortAstrometry})
                if (Usable(c)) usableInBox.push_back(c->Name());
            Press(*w.btnAbortAstrometry);
        },
        [&] { Press(*w.btnProcessAstrometry); });
    ASSERT_TRUE(acted);
    EXPECT_EQ(usableInBox, std::vector<std::string>{"btnAbortAstrometry"});
    EXPECT_EQ(asked, std::vector<std::string>{"Abort processing?"});
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(w.rbtnPrimary->Checked());
    EXPECT_FALSE(w.rbtnUser->Checked());
    EXPECT_EQ(w.cklstAstrometry->Items().Count(), 3);
    const int stored = sb.Open("astrometry.sdb")->ExecSQLScalar("SELECT count(*) FROM observations").AsInteger();
    EXPECT_LT(stored, 2) << "the abort stopped the run";
    EXPECT_TRUE(Usable(w.btnProcessAstrometry));
    EXPECT_FALSE(w.btnAbortAstrometry->Enabled());
}

// --- closing under a run ---------------------------------------------------------------------------

// Close pressed during an export-set run, with the automatic backup on: the
// window asks, stays open and makes no backup while the run writes; Yes
// closes it once the run has ended, with the backup made then (it holds the
// run's sessions); No, and the question's default (Enter), leave it open.
TEST(MainWindowRuns, CloseDuringARunWaitsForTheRunToEnd)
{
    struct Case {
        const char* what;
        std::optional<ui::TModalResult> answer;  // none: the default button
        bool closes;
    } cases[] = {{"Yes", ui::mrYes, true}, {"No", ui::mrNo, false}, {"the default", std::nullopt, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = ShownWindow(sb);
        const std::string backups = sb.tmp.Dir() + "backups/";
        w.PD->ObsMisc.AutoBackup = true;
        w.PD->ObsMisc.AutoBackupPrompt = false;
        w.PD->ObsMisc.AutoBackupPath = backups;
        AddGroups(sb, w, {{"Eros", {"2024-03-10_Eros_SESS.ini"}}, {"Var", {"2024-03-11_Var_SESS.ini"}}});
        ChooseTarget(w, w.rbtnPrimary);
        std::vector<std::string> asked;
        sb.onRequest = [&](const ui::TMessageRequest& r) {
            if (r.Msg.rfind("An import is running", 0) == 0) {
                asked.push_back(r.Msg);
                if (c.answer) sb.answers.push_front(*c.answer);
            }
        };
        bool visibleAfterClose = false, backupDuringRun = true;
        const bool acted = DuringRun(
            w, [&] { return Running(w) && ProgressWindowUp(w); },
            [&] {
                Press(*w.btnClose);
                visibleAfterClose = w.Visible();
                backupDuringRun = fs::exists(backups);
            },
            [&] { Press(*w.btnProcessExports); });
        ASSERT_TRUE(acted);
        EXPECT_EQ(asked, std::vector<std::string>{"An import is running.\rClose the window when it has ended?"});
        EXPECT_TRUE(visibleAfterClose);
        EXPECT_FALSE(backupDuringRun);
        const std::vector<std::string> said = sb.Messages();
        EXPECT_NE(std::find(said.begin(), said.end(), "error: Processing completed"), said.end());
        EXPECT_EQ(w.Visible(), !c.closes);
        EXPECT_EQ(fs::exists(backups), c.closes);
        if (c.closes) {
            std::string photometry;
            std::size_t copies = 0;
            for (const auto& e : fs::directory_iterator(backups)) {
                ++copies;
                if (e.path().filename().string().rfind("photometry_", 0) == 0) photometry = e.path().string();
            }
            EXPECT_EQ(copies, FullBackupDatabases.size());
            ASSERT_FALSE(photometry.empty());
            db::TConnection copy;
            copy.SetDatabase(photometry);
            copy.Open();
            const int sessions = sb.Open("photometry.sdb")->ExecSQLScalar("select count(*) from phsess").AsInteger();
            EXPECT_GT(sessions, 0);
            EXPECT_EQ(copy.ExecSQLScalar("select count(*) from phsess").AsInteger(), sessions);
        }
        w.PD->ObsMisc.AutoBackup = false;
    }
}

// --- however a run ends -------------------------------------------------------------------

// A session whose camera and telescope an equipment run brings up to date,
// and a group file (one line) with its updates file in the export tree's
// Equipment folder; the group file's path.
std::string PrepareEquipment(MainWindowSandbox& sb, const std::string& kind, const std::string& line,
                             const std::string& update)
{
    sb.Open("photometry.sdb")
        ->ExecSQL("insert into phsess (ID, SessName, Camera, Telescope, FocalLen) values (1, 'A', 'old', 'old', 1)");
    const std::string dir = sb.tmp.MakeDir("data/V12Exports/Equipment");
    const std::string groups = dir + kind + "Groups1.csv";
    std::ofstream(groups, std::ios::binary) << line << "\n";
    std::ofstream(dir + kind + "Updates1.sql", std::ios::binary) << update << "\n";
    return groups;
}

// The session's camera and telescope, as the Review page shows its current
// row and as the database holds that row now.
std::string ShownEquipment(TReviewPage& page)
{
    const db::TTable& t = page.GenericTable();
    return t.FieldByName("Camera").AsString() + " / " + t.FieldByName("Telescope").AsString();
}

// The Review page showing table of database, then the " Convert " page
// brought back to the front.
void ShowOnReview(TTestCarryover& w, const std::string& database, const std::string& table)
{
    TReviewPage& page = *w.ReviewPage;
    w.nbkMain->SetActivePage(w.tsReview);
    page.SetViewCombos(database, page.cmbxDBs, false);
    page.cmbxTables->SetItemIndex(page.cmbxTables->Items().IndexOf(table));
    page.SetViewCombos(table, page.cmbxTables, false);
    ASSERT_EQ(page.GenericTable().TableName(), table);
    w.nbkMain->SetActivePage(w.tsConvert);
}

std::string StoredEquipment(MainWindowSandbox& sb, int id)
{
    auto cn = sb.Open("photometry.sdb");
    const std::string where = " from phsess where ID = " + std::to_string(id);
    return cn->ExecSQLScalar("select Camera" + where).AsString() + " / " +
           cn->ExecSQLScalar("select Telescope" + where).AsString();
}

// However a run ends, normally or on an error that leaves the importer: the
// error is reported once, the window is unlocked as it was before the run,
// the Review page, in view since the middle of the run, shows the sessions
// as the database holds them now, and the Close asked for during the run
// closes the window.
TEST(MainWindowRuns, WhateverEndsARunTheWindowFollowsItsEnd)
{
    struct Case {
        const char* what;
        // Prepares the run and gives its Import button.
        std::function<ui::TControl*(MainWindowSandbox&, TTestCarryover&)> prepare;
        // The request of the run that raises, none when nothing does.
        std::function<bool(const ui::TMessageRequest&)> raisesAt;
    };
    const auto equipment = [](const char* kind, const char* line, const char* update,
                              TRzBitBtn* TTestCarryover::*button) {
        return [=](MainWindowSandbox& sb, TTestCarryover& w) -> ui::TControl* {
            const std::string groups = PrepareEquipment(sb, kind, line, update);
            sb.answers = {ui::mrYes, ui::mrYes, {ui::mrOk, {groups}}};  // continue, commit, the file
            return w.*button;
        };
    };
    const auto cameras = equipment("Camera", "'ST8';-20;1", "UPDATE phsess SET Camera = 'ST8' WHERE ID = 1;",
                                   &TTestCarryover::btnProcessCameras);
    const auto done = [](const ui::TMessageRequest& r) {
        return r.Msg.find("files processed successfully") != std::string::npos;
    };
    const Case cases[] = {
        {"cameras", cameras, nullptr},
        {"telescopes",
         equipment("Telescope", "'LX200';3000", "UPDATE phsess SET Telescope = 'LX200' WHERE ID = 1;",
                   &TTestCarryover::btnProcessTelescopes),
         nullptr},
        {"cameras, the last box raising", cameras, done},
        {"core files, the failure memo raising",
         [](MainWindowSandbox&, TTestCarryover& w) -> ui::TControl* {
             w.cklstCoreFiles->SetSelected(0, true);
             w.ckbxMarkProcessed->SetChecked(false);
             return w.btnProcessCoreFiles;
         },
         [](const ui::TMessageRequest& r) { return r.Kind == ui::TDialogKind::dkForm; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = ShownWindow(sb);
        ui::TControl* import = c.prepare(sb, w);
        TReviewPage& page = *w.ReviewPage;
        ShowOnReview(w, "photometry", "phsess");
        const std::vector<std::string> before = UsableInputs(w);

        ui::testing::CaughtExceptions reported;
        // The Review page looked at and Close pressed (Yes) during the run:
        // at its first turn of the event queue, or at its first box if that
        // comes first.
        bool closeAsked = false;
        const auto lookAndClose = [&] {
            if (closeAsked) return;
            closeAsked = true;
            // The click first brings the main window to the front again.
            ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
            sb.answers.push_front(ui::mrYes);
            Press(*w.btnClose);
            w.nbkMain->SetActivePage(w.tsReview);
        };
        sb.onRequest = [&](const ui::TMessageRequest& r) {
            if (!Running(w) || r.Msg.rfind("An import is running", 0) == 0) return;
            if (r.Kind == ui::TDialogKind::dkMessage) lookAndClose();
            if (c.raisesAt && c.raisesAt(r)) throw std::runtime_error("disk full");
        };
        DuringRun(
            w, [&] { return Running(w) && ProgressWindowUp(w); }, lookAndClose, [&] { Press(*import); });
        sb.onRequest = nullptr;

        ASSERT_TRUE(closeAsked);
        EXPECT_EQ(reported.messages, c.raisesAt ? std::vector<std::string>{"disk full"} : std::vector<std::string>{});
        EXPECT_FALSE(Running(w));
        EXPECT_EQ(UsableInputs(w), before);
        const int rows = sb.Open("photometry.sdb")->ExecSQLScalar("select count(*) from phsess").AsInteger();
        ASSERT_GT(rows, 0);
        ASSERT_TRUE(page.GenericTable().Active());
        EXPECT_EQ(page.lblRecords->Caption(), "Records: " + std::to_string(rows));
        EXPECT_EQ(ShownEquipment(page), StoredEquipment(sb, page.GenericTable().FieldByName("ID").AsInteger()));
        EXPECT_FALSE(w.Visible());
    }
}

// --- what follows an Import press ----------------------------------------------------------

// The application's report of an error that leaves a handler, as the
// program installs it for its life: the error box, through the dialog seam.
class TErrorBoxReport {
public:
    TErrorBoxReport() : previous_(ui::Application().OnException) { ui::Application().OnException = ShowHandlerError; }
    ~TErrorBoxReport() { ui::Application().OnException = previous_; }
    TErrorBoxReport(const TErrorBoxReport&) = delete;
    TErrorBoxReport& operator=(const TErrorBoxReport&) = delete;

private:
    ui::TExceptionEvent previous_;
};

// A camera run that ends on an error (its last box raises) while the Close
// asked for during it waits: the error's box is shown while the window is
// still open, and the window closes once the box is gone.
TEST(MainWindowRuns, TheErrorThatEndsARunIsShownBeforeTheWindowCloses)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    const std::string groups =
        PrepareEquipment(sb, "Camera", "'ST8';-20;1", "UPDATE phsess SET Camera = 'ST8' WHERE ID = 1;");
    sb.answers = {ui::mrYes, ui::mrYes, {ui::mrOk, {groups}}};  // continue, commit, the file
    TErrorBoxReport report;
    bool closeAsked = false;
    std::vector<bool> windowShownAtTheError;  // at each box of the error
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Msg == "disk full") {
            windowShownAtTheError.push_back(w.Visible());
            return;
        }
        if (!Running(w) || r.Msg.rfind("An import is running", 0) == 0) return;
        if (!closeAsked && r.Kind == ui::TDialogKind::dkMessage) {
            // Close pressed (Yes) at the run's first box.
            closeAsked = true;
            ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
            sb.answers.push_front(ui::mrYes);
            Press(*w.btnClose);
        }
        if (r.Msg.find("files processed successfully") != std::string::npos) throw std::runtime_error("disk full");
    };
    Press(*w.btnProcessCameras);
    sb.onRequest = nullptr;
    ASSERT_TRUE(closeAsked);
    EXPECT_EQ(windowShownAtTheError, std::vector<bool>{true});
    EXPECT_FALSE(w.Visible());
}

// An Import press that begins no run (its options declined, its folders
// refused) leaves the Review page as it was: back on it, the shown table is
// still on the row the user had moved to.
TEST(MainWindowRuns, AnImportPressThatBeginsNoRunLeavesTheReviewPageAsItWas)
{
    struct Case {
        const char* what;
        TRzBitBtn* TTestCarryover::*button;
        std::string v10Below;  // appended to the version 10 folder
        std::vector<ui::TMessageReply> answers;
        std::vector<std::string> said;
        std::size_t confirmations;
    };
    const Case cases[] = {
        {"core files, the options declined", &TTestCarryover::btnProcessCoreFiles, "", {ui::mrCancel}, {}, 1},
        {"profiles, the options declined", &TTestCarryover::btnProcessProfiles, "", {ui::mrCancel}, {}, 1},
        {"core files, the folders refused",
         &TTestCarryover::btnProcessCoreFiles,
         "Gone/",
         {},
         {"error: The v10 and/or v12 paths are invlalid"},
         0},
    };
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TReviewPage& page = *w.ReviewPage;
    ShowOnReview(w, "asteroids", "mpcorb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.nbkMain->SetActivePage(w.tsReview);
        page.GenericTable().Last();
        const int row = page.GenericTable().RecNo();
        ASSERT_GT(row, 1);
        w.nbkMain->SetActivePage(w.tsConvert);
        w.flxV10Path->SetText(sb.v10 + c.v10Below);
        sb.requests.clear();
        sb.answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        Press(*(w.*c.button));
        EXPECT_EQ(sb.Messages(), c.said);
        EXPECT_EQ(sb.Forms("frmConfirmOptions").size(), c.confirmations);

        w.nbkMain->SetActivePage(w.tsReview);
        ASSERT_TRUE(page.GenericTable().Active());
        EXPECT_EQ(page.GenericTable().RecNo(), row);
        EXPECT_EQ(page.dbgrdGeneric->CurrentRow(), row - 1);
    }
}

// A Close asked for during a core-files run and cancelled at the backup
// question once the run has ended leaves the window open; the next Import
// press, whether it begins a run or not, neither asks again nor closes it.
TEST(MainWindowRuns, ACloseCancelledAtTheBackupQuestionIsNotTakenUpByTheNextImport)
{
    struct Case {
        const char* what;
        std::vector<ui::TMessageReply> answers;  // of the next press
    } cases[] = {{"the next press declined at its options", {ui::mrCancel}}, {"the next press runs", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = ShownWindow(sb);
        const std::string backups = sb.tmp.Dir() + "backups/";
        w.PD->ObsMisc.AutoBackup = true;
        w.PD->ObsMisc.AutoBackupPrompt = true;
        w.PD->ObsMisc.AutoBackupPath = backups;
        w.cklstCoreFiles->SetSelected(0, true);
        w.ckbxMarkProcessed->SetChecked(false);  // the next run finds the files again
        int backupQuestions = 0;
        sb.onRequest = [&](const ui::TMessageRequest& r) {
            if (r.Msg.rfind("An import is running", 0) == 0) sb.answers.push_front(ui::mrYes);
            if (r.Msg == "Make a full backup of databases?" && ++backupQuestions == 1)
                sb.answers.push_front(ui::mrCancel);
        };
        const bool acted = DuringRun(
            w, [&] { return Running(w) && ProgressWindowUp(w); }, [&] { Press(*w.btnClose); },
            [&] { Press(*w.btnProcessCoreFiles); });
        ASSERT_TRUE(acted);
        ASSERT_EQ(backupQuestions, 1);
        ASSERT_TRUE(w.Visible());

        sb.requests.clear();
        sb.answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        Press(*w.btnProcessCoreFiles);
        EXPECT_EQ(sb.Forms("frmConfirmOptions").size(), 1u);
        EXPECT_EQ(backupQuestions, 1);
        EXPECT_TRUE(w.Visible());
        EXPECT_FALSE(fs::exists(backups));
        w.PD->ObsMisc.AutoBackup = false;
    }
}

// A camera import's handler reached during an export-set run is refused and
// leaves what follows a run to that run's end: the Review page, looked at
// after the refusal, shows the rows of the whole run once it has ended.
TEST(MainWindowRuns, ARequestRefusedInsideARunLeavesTheReviewToThatRunsEnd)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    TReviewPage& page = *w.ReviewPage;
    ShowOnReview(w, "photometry", "phsess");
    AddGroups(sb, w, {{"Eros", {"2024-03-10_Eros_SESS.ini"}}, {"Var", {"2024-03-11_Var_SESS.ini"}}});
    ChooseTarget(w, w.rbtnPrimary);
    // Showing the table took the window's activation: the click brings it
    // back first.
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    std::vector<std::string> saidInside;
    std::string shownDuringRun;
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); },
        [&] {
            const std::size_t before = sb.requests.size();
            w.HandleProcessEquipment(w.btnProcessCameras);
            for (std::size_t i = before; i < sb.requests.size(); ++i) saidInside.push_back(sb.requests[i].Msg);
            w.nbkMain->SetActivePage(w.tsReview);
            shownDuringRun = page.lblRecords->Caption();
        },
        [&] { Press(*w.btnProcessExports); });
    ASSERT_TRUE(acted) << ::testing::PrintToString(sb.Messages());
    EXPECT_EQ(saidInside,
              std::vector<std::string>{"An import is already running.\rWait for it to end, or abort it first."});
    const int rows = sb.Open("photometry.sdb")->ExecSQLScalar("select count(*) from phsess").AsInteger();
    ASSERT_GT(rows, 0);
    EXPECT_NE(shownDuringRun, "Records: " + std::to_string(rows)) << "the run had more to write";
    ASSERT_TRUE(page.Showing());
    ASSERT_TRUE(page.GenericTable().Active());
    EXPECT_EQ(page.lblRecords->Caption(), "Records: " + std::to_string(rows));
}

// --- the lists' look --------------------------------------------------------------------------------

// The pixels of a check list's text column (right of the boxes): how many
// are near black, and how many grey.
struct TTextInk {
    int black = 0;
    int grey = 0;
};

// Adds the ink of the rectangle r of img to ink.
void AddInk(const QImage& img, const ui::TRect& r, TTextInk& ink)
{
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, img.height()); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, img.width()); ++x) {
            const ui::TColor c = ui::PixelColor(img, x, y);
            const int red = ui::GetRValue(c), g = ui::GetGValue(c), b = ui::GetBValue(c);
            if (red < 0x50 && g < 0x50 && b < 0x50) ++ink.black;
            else if (std::abs(red - g) < 12 && std::abs(g - b) < 12 && red >= 0x60 && red < 0xD0) ++ink.grey;
        }
}

TTextInk TextInk(TOvcBasicCheckList& list)
{
    const QImage img = ui::RenderControl(list);
    TTextInk ink;
    for (int i = 0; i < list.Count(); ++i) {
        ui::TRect r = list.ItemRect(i);
        r.Left += list.ItemHeight() + 2;
        AddInk(img, r, ink);
    }
    return ink;
}

// The core-files list and the astrometry list, disabled during a run, draw
// their text grey; idle, black.
TEST(MainWindowRuns, DisabledFileListsDrawGreyText)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    PrepareAstrometry(sb, w);
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);
    for (TOvcBasicCheckList* list : {w.cklstCoreFiles, w.cklstAstrometry}) {
        SCOPED_TRACE(list->Name());
        const TTextInk idle = TextInk(*list);
        EXPECT_GT(idle.black, 20);
    }
    std::vector<TTextInk> during;
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); },
        [&] {
            for (TOvcBasicCheckList* list : {w.cklstCoreFiles, w.cklstAstrometry}) during.push_back(TextInk(*list));
            Keep(ui::RenderControl(w), "run_core_files_mid");
        },
        [&] { Press(*w.btnProcessCoreFiles); });
    ASSERT_TRUE(acted);
    ASSERT_EQ(during.size(), 2u);
    for (const TTextInk& ink : during) {
        EXPECT_EQ(ink.black, 0);
        EXPECT_GT(ink.grey, 20);
    }
}

// The base settings during a run: the folder edits draw their text and the
// dots of their "..." buttons grey, as the labels do; idle, black.
TEST(MainWindowRuns, BaseSettingsDrawDisabledDuringARun)
{
    MainWindowSandbox sb;
    TTestCarryover& w = ShownWindow(sb);
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);
    // What each control of the base settings box draws: the whole of a
    // label; the text column and the button of a folder edit.
    struct TPart {
        std::string what;
        ui::TRect rect;  // in the box
    };
    std::vector<TPart> parts;
    for (ui::TControl* label : std::vector<ui::TControl*>{w.lblV10Path, w.lblV12Path, w.lblDefCat})
        parts.push_back({label->Name(), label->BoundsRect()});
    for (TO32FlexEdit* edit : {w.flxV10Path, w.flxV12Path}) {
        const ui::TRect e = edit->BoundsRect();
        const ui::TRect b = FolderButton(*edit).BoundsRect();
        parts.push_back({edit->Name() + " text", ui::Rect(e.Left + 4, e.Top + 4, e.Left + b.Left - 2, e.Bottom - 4)});
        parts.push_back({edit->Name() + " button", ui::Rect(e.Left + b.Left + 2, e.Top + b.Top + 2,
                                                             e.Left + b.Right - 2, e.Top + b.Bottom - 2)});
    }
    const auto inks = [&] {
        const QImage img = ui::RenderControl(*w.gbxBaseSettings);
        std::vector<TTextInk> out;
        for (const TPart& p : parts) {
            TTextInk ink;
            AddInk(img, p.rect, ink);
            out.push_back(ink);
        }
        return out;
    };
    const std::vector<TTextInk> idle = inks();
    std::vector<TTextInk> during;
    const bool acted = DuringRun(
        w, [&] { return Running(w) && ProgressWindowUp(w); },
        [&] {
            during = inks();
            Keep(ui::RenderControl(w), "run_base_settings_mid");
        },
        [&] { Press(*w.btnProcessCoreFiles); });
    ASSERT_TRUE(acted);
    ASSERT_EQ(during.size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].what);
        EXPECT_GT(idle[i].black, 0);
        EXPECT_EQ(during[i].black, 0);
        EXPECT_GT(during[i].grey, 0);
    }
}

}  // namespace
}  // namespace vxl
