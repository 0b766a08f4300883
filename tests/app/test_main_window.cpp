// The main window end to end: an installation made in a temporary folder,
// the window started on it, the folders typed, a kind ticked, Import
// pressed and the options accepted, as the user would; every question
// answered through the dialog seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "app/ui/window_reporter.h"
#include "platform/ui/application.h"
#include "tests/app/main_window_sandbox.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using phot_test::FileNames;
using phot_test::ReadFile;
using testing::ExpectTableMatchesGolden;
using testing::MainWindowSandbox;
using testing::TTestCarryover;
using testing::TypeInto;

const char* const kTables[][2] = {
    {"phsess", "ID"},
    {"phsesscomps", "ID, Number"},
    {"phobs", "ID, ObsID"},
    {"phobscomps", "ID, ObsID, Number"},
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) s += (i ? "\r" : "") + lines[i];
    return s;
}

void Click(ui::TControl& control)
{
    QWidget* w = control.Widget();
    ui::testing::MouseClick(w, Qt::LeftButton, QPoint(control.Width() / 2, control.Height() / 2));
}

// Ticks an item of a check list with a click into its box.
void TickItem(TOvcBasicCheckList& list, int index)
{
    const ui::TRect r = list.ItemRect(index);
    const int h = list.ItemHeight();
    ui::testing::MouseClick(list.HostedWidget(), Qt::LeftButton, QPoint(r.Left + h / 2, r.Top + h / 2));
}

// The window shown, the two folders typed, " PHSESS/PHOBS" ticked.
void PrepareRun(MainWindowSandbox& sb, TTestCarryover& w)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    TypeInto(*w.flxV10Path, sb.v10);
    TypeInto(*w.flxV12Path, sb.databases);
    EXPECT_EQ(w.flxV10Path->Text(), sb.v10);
    EXPECT_EQ(w.flxV12Path->Text(), sb.databases);
    TickItem(*w.cklstCoreFiles, 0);
    ASSERT_TRUE(w.cklstCoreFiles->Selected(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(w.cklstCoreFiles->Selected(i));
}

TEST(MainWindowRun, TypedFoldersTickedKindAndAcceptedOptionsImportThePhotometryPairs)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    PrepareRun(sb, w);

    // What the window shows while the run waits on the failure memo.
    bool busyDuringRun = false, progressClosedBeforeLog = false;
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Kind != ui::TDialogKind::dkForm || r.Title != "Astrometry Import Errors") return;
        busyDuringRun = !w.gbxProfiles->Enabled() && !w.pgcImportFiles->Enabled() && w.gbxCoreFiles->Enabled() &&
                        !w.btnProcessCoreFiles->Enabled() && w.btnAbortCoreFiles->Enabled() &&
                        !w.cklstCoreFiles->Enabled();
        progressClosedBeforeLog = w.Reporter().Progress().Window() == nullptr;
    };
    sb.requests.clear();
    Click(*w.btnProcessCoreFiles);

    // The options window with the seven lines, answered "Accept All".
    const auto confirm = sb.Forms("frmConfirmOptions");
    ASSERT_EQ(confirm.size(), 1u);
    EXPECT_EQ(confirm[0].Msg, Joined(ConfirmationLines(TRunOptions{})));
    EXPECT_EQ(confirm[0].Captions, (std::vector<std::string>{"Accept All", "Change"}));

    // The rows, the failure memo and its log, the messages.
    auto cn = sb.Open("photometry.sdb");
    for (const auto& t : kTables) ExpectTableMatchesGolden(*cn, "photometry", t[0], t[1]);
    const auto memo = sb.Forms("Astrometry Import Errors");
    ASSERT_EQ(memo.size(), 1u);
    EXPECT_EQ(memo[0].Msg, Joined(phot_test::kFixtureFailures));
    const std::string log = sb.LogsDir() + "FailedPhotometryImport.txt";
    std::string logText;
    for (const auto& l : phot_test::kFixtureFailures) logText += l + "\r\n";
    EXPECT_EQ(ReadFile(log), logText);
    EXPECT_EQ(sb.Messages(), std::vector<std::string>{"plain: Errors saved in " + log});
    EXPECT_TRUE(w.mdlgErrors->ReadOnly());
    EXPECT_FALSE(w.mdlgErrors->ShowSaveButton);

    // Processed files renamed; the window idle again.
    EXPECT_EQ(FileNames(sb.PhotometryDir()), phot_test::kFixtureNamesAfterMarking);
    EXPECT_TRUE(busyDuringRun);
    EXPECT_TRUE(progressClosedBeforeLog);
    EXPECT_EQ(w.mtrCoreFile->Percent(), 0);
    EXPECT_EQ(w.mtrCoreFile->ValueString(), "0%");
    EXPECT_EQ(w.lblCoreFile->Caption(), "Waiting");
    EXPECT_TRUE(w.gbxProfiles->Enabled() && w.pgcImportFiles->Enabled() && w.btnProcessCoreFiles->Enabled());
    EXPECT_FALSE(w.btnAbortCoreFiles->Enabled());
    EXPECT_FALSE(w.Processing());
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST(MainWindowRun, AbortAfterTheFirstPairKeepsItsRowsWritesNoHalfPairAndSavesTheLog)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    PrepareRun(sb, w);

    // The user presses Abort while the second pair is read.
    struct Watch {
        bool clicked = false;
        int polls = 0;
        ui::TPoint windowAt{-1, -1};
        int titleSize = 0;
        ui::TCursor cursor = ui::crDefault;
    };
    auto watch = std::make_shared<Watch>();
    std::function<void()> poll;
    poll = [&w, &sb, &poll, watch] {
        if (watch->clicked || ++watch->polls > 100000) return;
        if (w.lblCoreFile->Caption() == "2024-03-11_Var") {
            watch->clicked = true;
            if (TfrmModlessMsg* pw = w.Reporter().Progress().Window()) {
                watch->windowAt = {pw->Left(), pw->Top()};
                watch->titleSize = pw->lblTitle->Font().Size();
            }
            watch->cursor = ui::Screen().Cursor();
            // The click activates the main window again, then presses the
            // button; the question is answered Yes (not its default).
            ui::testing::ShowAndActivate(&w);
            sb.answers.push_back(ui::TMessageReply(ui::mrYes));
            Click(*w.btnAbortCoreFiles);
            return;
        }
        ui::PostCall(&w, poll);
    };
    ui::PostCall(&w, poll);
    sb.requests.clear();
    Click(*w.btnProcessCoreFiles);
    ASSERT_TRUE(watch->clicked);

    // The question, and the progress window as it stood.
    const auto messages = sb.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "question: Abort processing?") << ::testing::PrintToString(messages);
    // No is the default: a Return pressed during the run leaves it going.
    for (const ui::TMessageRequest& r : sb.requests) {
        if (r.Msg == "Abort processing?") {
            EXPECT_EQ(r.DefaultButton, ui::TMsgDlgBtn::mbNo);
        }
    }
    const ui::TPoint expected = TModlessProgress::Placement(ui::Screen().Width(), ui::Screen().Height(), 360, 79);
    EXPECT_EQ(watch->windowAt.X, expected.X);
    EXPECT_EQ(watch->windowAt.Y, expected.Y);
    EXPECT_EQ(watch->titleSize, 13);
    EXPECT_EQ(watch->cursor, ui::crHourGlass);

    // Only the first pair is in the database, each of its sessions whole:
    // its rows are those of the full run's first sessions.
    auto cn = sb.Open("photometry.sdb");
    const auto ids = testing::QuotedRows(*cn, "phsess", "ID");
    ASSERT_FALSE(ids.empty());
    for (const auto& t : kTables) {
        const auto got = testing::TableAsGolden(*cn, t[0], t[1]);
        const auto golden = testing::SplitLines(testing::ReadWholeFile(testing::GoldenPath("photometry", t[0])));
        ASSERT_LE(got.size(), golden.size());
        for (std::size_t r = 0; r < got.size(); ++r) EXPECT_EQ(got[r], golden[r]) << t[0] << " row " << r;
        const std::string lastID = ids.back()[0];
        // Every row of the first pair's sessions is there.
        std::size_t expectedRows = 1;
        while (expectedRows < golden.size() &&
               std::stoll(testing::SplitTabs(golden[expectedRows])[0]) <= std::stoll(lastID))
            ++expectedRows;
        EXPECT_EQ(got.size(), expectedRows) << t[0];
    }
    const auto names = FileNames(sb.PhotometryDir());
    EXPECT_NE(std::find(names.begin(), names.end(), "2024-03-10_Eros_SESS_P.ini"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "2024-03-11_Var_SESS.ini"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Bad_SESS.ini"), names.end());

    // The log holds what was found before the abort, and was shown.
    const std::string log = ReadFile(sb.LogsDir() + "FailedPhotometryImport.txt");
    EXPECT_NE(log.find("2024-03-10_Eros_SESS.ini"), std::string::npos);
    EXPECT_EQ(log.find("Bad_SESS.ini"), std::string::npos);
    EXPECT_EQ(sb.Forms("Astrometry Import Errors").size(), 1u);
    EXPECT_EQ(w.lblCoreFile->Caption(), "Waiting");
    EXPECT_EQ(w.mtrCoreFile->Percent(), 0);
    EXPECT_FALSE(w.Abort());
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

TEST(MainWindowRun, RequestsThatDoNotRunTellTheUserWhy)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        TRzBitBtn* button;
        std::vector<ui::TMessageReply> answers;
        std::vector<std::string> messages;
        std::size_t confirmations;
    } cases[] = {
        {"missing version 10 folder", [&] { w.flxV10Path->SetText(sb.v10 + "Gone/"); }, w.btnProcessCoreFiles, {},
         {"error: The v10 and/or v12 paths are invlalid"}, 0},
        {"options not accepted", [&] {}, w.btnProcessCoreFiles, {ui::mrCancel}, {}, 1},
        {"user catalogs", [&] { w.cklstCoreFiles->SetSelected(3, true); }, w.btnProcessCoreFiles, {},
         {"error: This import is not implemented as this time"}, 1},
        {"export sets without groups", [&] {}, w.btnProcessExports, {},
         {"error: You must have at least one item in the Exports list"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.flxV10Path->SetText(sb.v10);
        for (int i = 0; i < 4; ++i) w.cklstCoreFiles->SetSelected(i, false);
        c.setUp();
        sb.requests.clear();
        sb.answers.assign(c.answers.begin(), c.answers.end());
        c.button->PerformClick();
        EXPECT_EQ(sb.Messages(), c.messages);
        EXPECT_EQ(sb.Forms("frmConfirmOptions").size(), c.confirmations);
        EXPECT_EQ(w.lblCoreFile->Caption(), "Waiting");
    }
    // The debug choice is taken even when the options were not accepted.
    w.ckbxDebug->SetChecked(true);
    sb.requests.clear();
    sb.answers = {ui::mrCancel};
    w.btnProcessCoreFiles->PerformClick();
    EXPECT_TRUE(w.Debug);
    ASSERT_EQ(sb.Forms("frmConfirmOptions").size(), 1u);
    EXPECT_NE(sb.Forms("frmConfirmOptions")[0].Msg.find("Commit data to tables: NO?"), std::string::npos);
}

// A question whose buttons carry the run's own captions: OK and Cancel
// shown as given, OK the default, true only for OK.
TEST(MainWindowRun, OkCancelQuestionsCarryTheirCaptions)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    const std::string question = "This will delete observations and submissions\rThe headers tables will NOT be cleared";
    const std::size_t before = sb.requests.size();  // the start-up's own
    sb.answers.push_back(ui::TMessageReply{ui::mrOk});
    sb.answers.push_back(ui::TMessageReply{ui::mrCancel});
    EXPECT_TRUE(w.Reporter().AskOkCancel(question, "Clear tables", "Cancel"));
    EXPECT_FALSE(w.Reporter().AskOkCancel(question, "Clear tables", "Cancel"));
    ASSERT_EQ(sb.requests.size(), before + 2);
    const ui::TMessageRequest& r = sb.requests[before];
    EXPECT_EQ(r.Msg, question);
    EXPECT_EQ(r.Captions, (std::vector<std::string>{"Clear tables", "Cancel"}));
    EXPECT_EQ(r.Buttons, (ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbOK, ui::TMsgDlgBtn::mbCancel}));
    EXPECT_EQ(r.DefaultButton, ui::TMsgDlgBtn::mbOK);
}

}  // namespace
}  // namespace vxl
