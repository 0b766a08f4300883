// Every road that opens the Review page's table, under the program's own
// start, when another program holds the database's lock (a second
// connection of the test holding BEGIN EXCLUSIVE) or the table has gone:
// the page shown again after an import, the table list closed without a
// pick, the start, and a pick that fails after its first read. Each
// failure leaves the page whole (its lists, grid, sort list and "Records: "
// naming what it showed), is boxed once (naming the locked database) or not
// at all when nothing was picked, and the same database picked once the
// lock has gone shows its rows. On a table a failed reopening left closed,
// a sort pick opens it and a double click shows nothing.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "controls/entry/check_list.h"
#include "platform/db/busy_wait.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_events.h"
#include "tests/app_start/program_installation.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::testing {
namespace {

// What the page names, in its lists and its count, beside what its grid
// shows: the database of the grid's table, the table when it is open, the
// grid's rows. The sort list's entries and choice are kept apart.
struct TPageSeen {
    std::string named;
    std::string shown;
    std::vector<std::string> sorts;
    std::string sort;
    std::string records;
};

TPageSeen SeenOn(TReviewPage& page)
{
    TPageSeen s;
    const db::TTable& table = page.GenericTable();
    std::string database = "(none)";
    if (table.Connection()) {
        database = table.Connection()->Database();
        database = database.substr(database.find_last_of('/') + 1);
        database = database.substr(0, database.find_last_of('.'));
    }
    s.named = page.cmbxDBs->Text() + " / " + page.cmbxTables->Text() + " / " + page.cmbxIndex->Text();
    s.shown = database + " / " + (table.Active() ? table.TableName() : "(closed)") + " / " +
              (table.Active() ? table.IndexName() : "(closed)");
    s.sorts.assign(page.cmbxIndex->Items().begin(), page.cmbxIndex->Items().end());
    s.sort = page.cmbxIndex->Text();
    s.records = page.lblRecords->Caption();
    return s;
}

// Thirty photometry sessions.
void FillSessions(const std::string& file)
{
    db::TConnection cn;
    cn.SetDatabase(file);
    cn.Open();
    cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
                 " INSERT INTO phsess (ID, SessName) SELECT i, 'Session ' || i FROM n;");
}

// The user runs an import from the Convert page (the photometry kind, over
// a folder without sessions, nothing marked) and is back on the Review page
// after it: the run's end closed the page's table.
void ImportFromTheConvertPage(TfrmCarryover& form)
{
    form.nbkMain->SetActivePage(form.tsConvert);
    RunFor(100);
    for (int i = 0; i < form.cklstCoreFiles->Items().Count(); ++i) form.cklstCoreFiles->SetSelected(i, i == 0);
    form.ckbxMarkProcessed->SetChecked(false);
    // The user presses Import in the core files' box.
    form.btnProcessCoreFiles->PerformClick();
    RunFor(200);
}

// The user picks database and then table on the Review page.
void ShowTable(TReviewPage& page, const std::string& database, const std::string& table)
{
    Choose(page.cmbxDBs, database);
    Choose(page.cmbxTables, table);
    RunFor(200);
}

// The boxes the user saw while action ran.
template <class F>
std::vector<std::string> BoxesDuring(const TUserAtTheBox& user, F action)
{
    const std::size_t before = user.texts.size();
    action();
    return {user.texts.begin() + long(before), user.texts.end()};
}

// The box of the Review page for another program's lock on file.
std::string LockBox(const std::string& file)
{
    return "The database " + file + " is locked by another program.\r"
           "Close the program that uses it, then pick the table again.";
}

// Review page on photometry / phsess; an import run from the Convert page
// (the photometry kind, over a folder without sessions); another program
// locks photometry.sdb; the Review tab clicked. The page's try to open its
// table again is boxed once, waits for nothing, and leaves every list
// naming phsess and its sorts, "Records: " with no count of rows it does
// not show. Once the lock has gone, photometry picked again in the
// database list shows phsess's rows.
TEST(ProgramReviewReopen, ThePageShownAgainAfterAnImportUnderALockShowsItsTableOnceTheLockHasGone)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    installation.tmp.MakeDir("home/VXL/V12Exports/Photometry");
    FillSessions(installation.root + "Databases/photometry.sdb");
    TUserAtTheBox user;
    TPageSeen before;
    std::vector<std::string> runBoxes;
    std::vector<std::string> lockBoxes;
    std::uint64_t lockWaits = 0;
    TPageSeen underTheLock;
    TPageSeen afterTheLock;
    TPageSeen pickedAgain;
    int rows = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        ShowTable(page, "photometry", "phsess");
        before = SeenOn(page);
        ASSERT_TRUE(page.GenericTable().Active());
        ASSERT_FALSE(before.sorts.empty()) << "a table without sorts shows nothing";

        ImportFromTheConvertPage(*form);
        runBoxes = user.texts;
        ASSERT_FALSE(page.GenericTable().Active()) << "the run's end left the page's table open: nothing to reopen";

        TOtherProgram other(installation.root + "Databases/photometry.sdb");
        other.Lock();
        const std::uint64_t waitsBefore = db::BusyWaits();
        form->nbkMain->SetActivePage(form->tsReview);
        RunFor(400);
        lockWaits = db::BusyWaits() - waitsBefore;
        lockBoxes.assign(user.texts.begin() + long(runBoxes.size()), user.texts.end());
        underTheLock = SeenOn(page);
        other.Unlock();
        RunFor(400);
        afterTheLock = SeenOn(page);
        Choose(page.cmbxDBs, "photometry");
        RunFor(300);
        pickedAgain = SeenOn(page);
        rows = page.dbgrdGeneric->RowCount();
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(before.named, "photometry / phsess / " + before.sort);
    EXPECT_EQ(before.shown, before.named);
    // The run: the options confirmed, and no sessions in its folder.
    EXPECT_NE(std::find(runBoxes.begin(), runBoxes.end(), "No Sess[_P]/Obs[_P] pairs found"), runBoxes.end());
    EXPECT_EQ(lockWaits, 0u) << "the page waited for the lock";
    ASSERT_EQ(lockBoxes.size(), 1u) << "boxes for the page shown again under the lock";
    EXPECT_EQ(lockBoxes[0], LockBox(installation.root + "Databases/photometry.sdb"));
    for (const TPageSeen* s : {&underTheLock, &afterTheLock}) {
        SCOPED_TRACE(s == &underTheLock ? "under the lock" : "after the lock, before a pick");
        EXPECT_EQ(s->named, before.named) << "the lists name what the page showed";
        EXPECT_EQ(s->sorts, before.sorts) << "the sort list offers the sorts of the table it names";
        EXPECT_EQ(s->records, "Records: ") << "a count of rows the grid does not show";
    }
    EXPECT_EQ(pickedAgain.named, pickedAgain.shown) << "photometry picked again once the lock had gone";
    EXPECT_EQ(pickedAgain.named, before.named);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(pickedAgain.records, "Records: 30");
    EXPECT_EQ(user.texts.size(), runBoxes.size() + 1) << "boxes in all";
}

// The user opens the table list while another program holds the lock and
// closes it with Escape: nothing was picked, nothing is read, no box. The
// page goes on showing its table.
TEST(ProgramReviewReopen, TheTableListClosedWithoutAPickUnderALockDoesNothing)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TUserAtTheBox user;
    TPageSeen before;
    TPageSeen after;
    bool closed = false;
    std::uint64_t waits = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "doublestars");
        RunFor(100);
        before = SeenOn(page);
        ASSERT_TRUE(page.GenericTable().Active());
        TOtherProgram other(installation.root + "Databases/doublestars.sdb");
        other.Lock();
        const std::uint64_t waitsBefore = db::BusyWaits();
        page.cmbxTables->SetDroppedDown(true);
        RunFor(50);
        ASSERT_TRUE(page.cmbxTables->DroppedDown());
        auto* box = static_cast<QComboBox*>(page.cmbxTables->HostedWidget());
        PressKey(box->view(), Qt::Key_Escape);
        RunFor(400);
        closed = !page.cmbxTables->DroppedDown();
        waits = db::BusyWaits() - waitsBefore;
        other.Unlock();
        RunFor(100);
        after = SeenOn(page);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closed) << "Escape did not close the list";
    EXPECT_EQ(user.texts, std::vector<std::string>{}) << "boxes for a list closed without a pick";
    EXPECT_EQ(waits, 0u);
    EXPECT_EQ(after.named, before.named);
    EXPECT_EQ(after.shown, before.shown);
    EXPECT_EQ(after.records, before.records);
}

// asteroids.sdb is locked when the program starts: one box for the start,
// the database's own. A later pick of it while the lock holds is a new
// action and gets its box; once the lock has gone the pick shows it.
TEST(ProgramReviewReopen, APickAfterAStartUnderALockIsBoxedAgain)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TUserAtTheBox user;
    TOtherProgram other(installation.root + "Databases/asteroids.sdb");
    other.cn.ExecSQL("INSERT INTO mpcorb (Number, Name) VALUES (1, 'Ceres'), (2, 'Pallas'), (3, 'Juno')");
    other.Lock();
    std::size_t startBoxes = 0;
    std::vector<std::string> pickBoxes;
    TPageSeen underTheLock;
    TPageSeen afterTheLock;
    int rows = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        RunFor(300);
        startBoxes = user.texts.size();
        TReviewPage& page = *form->ReviewPage;
        form->nbkMain->SetActivePage(form->tsReview);
        RunFor(100);
        Choose(page.cmbxDBs, "asteroids");
        RunFor(200);
        pickBoxes.assign(user.texts.begin() + long(startBoxes), user.texts.end());
        underTheLock = SeenOn(page);
        other.Unlock();
        Choose(page.cmbxDBs, "asteroids");
        RunFor(300);
        afterTheLock = SeenOn(page);
        rows = page.dbgrdGeneric->RowCount();
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(startBoxes, 1u) << "boxes for the start";
    ASSERT_EQ(pickBoxes.size(), 1u) << "boxes for the pick under the lock";
    EXPECT_NE(pickBoxes[0].find("locked"), std::string::npos) << pickBoxes[0];
    EXPECT_EQ(underTheLock.named, " /  / ") << "the page shows nothing yet";
    EXPECT_EQ(afterTheLock.named, afterTheLock.shown);
    EXPECT_EQ(afterTheLock.named, "asteroids / mpcorb / " + afterTheLock.sort);
    EXPECT_EQ(rows, 3);
}

// doublestars shown; another program drops the table doublesobs, which
// the table list still offers, and the user picks it. The pick's first
// read passes and its opening fails: one box, and while it shows the page
// holds no read of the database (the other program takes its write lock).
// The page shows doubleshead as before.
TEST(ProgramReviewReopen, AFailedPickHoldsNoReadWhileItsBoxShows)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TOtherProgram other(installation.root + "Databases/doublestars.sdb");
    std::vector<std::string> boxes;
    std::vector<std::string> lockedDuringTheBox;
    const ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back(r.Msg);
        try {
            other.Lock();
            other.Unlock();
        } catch (const std::exception& e) {
            lockedDuringTheBox.push_back(e.what());
        }
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    TPageSeen before;
    TPageSeen after;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "doublestars");
        RunFor(100);
        before = SeenOn(page);
        ASSERT_EQ(page.GenericTable().TableName(), "doubleshead");
        other.cn.ExecSQL("DROP TABLE doublesobs");
        Choose(page.cmbxTables, "doublesobs");
        RunFor(200);
        after = SeenOn(page);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("doublesobs"), std::string::npos) << boxes[0];
    EXPECT_EQ(lockedDuringTheBox, std::vector<std::string>{}) << "the page held its read while the box showed";
    EXPECT_EQ(after.named, before.named);
    EXPECT_EQ(after.shown, before.shown);
    EXPECT_EQ(after.records, before.records);
}

// As above, the page's table left closed by its reopening under the lock.
// A sort picked while the lock holds says why in one box and leaves the
// page as it was; picked once the lock has gone it opens the table, as a
// table pick does, in that sort. No box about a closed dataset.
TEST(ProgramReviewReopen, ASortPickOnTheTableAFailedReopenLeftClosedOpensIt)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    installation.tmp.MakeDir("home/VXL/V12Exports/Photometry");
    const std::string file = installation.root + "Databases/photometry.sdb";
    FillSessions(file);
    TUserAtTheBox user;
    TPageSeen before;
    std::vector<std::string> reopenBoxes, lockedPickBoxes, pickBoxes;
    TPageSeen underTheLock;
    TPageSeen picked;
    std::string sort;
    int rows = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        ShowTable(page, "photometry", "phsess");
        before = SeenOn(page);
        ASSERT_FALSE(before.sorts.empty());
        sort = before.sorts.back();
        ImportFromTheConvertPage(*form);
        TOtherProgram other(file);
        other.Lock();
        reopenBoxes = BoxesDuring(user, [&] {
            form->nbkMain->SetActivePage(form->tsReview);
            RunFor(400);
        });
        ASSERT_FALSE(page.GenericTable().Active());
        lockedPickBoxes = BoxesDuring(user, [&] {
            Choose(page.cmbxIndex, sort);
            RunFor(200);
        });
        underTheLock = SeenOn(page);
        other.Unlock();
        pickBoxes = BoxesDuring(user, [&] {
            Choose(page.cmbxIndex, sort);
            RunFor(300);
        });
        picked = SeenOn(page);
        rows = page.dbgrdGeneric->RowCount();
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(reopenBoxes, std::vector<std::string>{LockBox(file)});
    EXPECT_EQ(lockedPickBoxes, std::vector<std::string>{LockBox(file)}) << "the sort picked under the lock";
    EXPECT_EQ(underTheLock.shown, "photometry / (closed) / (closed)");
    EXPECT_EQ(underTheLock.sorts, before.sorts);
    EXPECT_EQ(underTheLock.records, "Records: ");
    EXPECT_EQ(pickBoxes, std::vector<std::string>{}) << "the sort picked once the lock had gone";
    EXPECT_EQ(picked.shown, "photometry / phsess / " + sort);
    EXPECT_EQ(picked.named, picked.shown);
    EXPECT_EQ(picked.sorts, before.sorts);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(picked.records, "Records: 30");
}

// Review page on settings / profiles (the settings memo bound); an import;
// another program locks settings.sdb; the Review tab: the table's reopening
// fails. A double click on the empty grid, under the lock and after it,
// shows nothing and boxes nothing; once the table is picked again, a
// double click shows the row's settings.
TEST(ProgramReviewReopen, ADoubleClickOnTheTableAFailedReopenLeftClosedShowsNothing)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    installation.tmp.MakeDir("home/VXL/V12Exports/Photometry");
    const std::string file = installation.root + "Databases/settings.sdb";
    TOtherProgram other(file);
    other.cn.ExecSQL("INSERT INTO profiles (ProfileName, Settings) VALUES ('Tester', CAST('[OBSERVER]' AS BLOB))");
    TUserAtTheBox user;
    std::vector<std::string> reopenBoxes, clickBoxes;
    std::vector<std::string> memos;  // the texts of the memo windows shown
    bool closed = false;
    int memosOnTheClosedTable = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        // The user double-clicks the grid's first row; a memo window that
        // shows is read and closed.
        auto* view = static_cast<QAbstractItemView*>(page.dbgrdGeneric->HostedWidget());
        auto doubleClick = [&] {
            ui::testing::WhenModalShows([&](QWidget* modal) {
                auto* memo = dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(modal));
                if (!memo) return;
                memos.push_back(memo->Memo->Lines().Text());
                memo->btnCancel->PerformClick();
            });
            ui::testing::MouseDoubleClick(view->viewport(), {20, 8});
            RunFor(100);
        };
        ShowTable(page, "settings", "profiles");
        ASSERT_TRUE(page.GenericTable().Active());
        ImportFromTheConvertPage(*form);
        other.Lock();
        reopenBoxes = BoxesDuring(user, [&] {
            form->nbkMain->SetActivePage(form->tsReview);
            RunFor(400);
        });
        closed = !page.GenericTable().Active();
        clickBoxes = BoxesDuring(user, [&] {
            doubleClick();
            other.Unlock();
            doubleClick();
        });
        memosOnTheClosedTable = int(memos.size());
        Choose(page.cmbxTables, "profiles");
        RunFor(200);
        doubleClick();
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(closed) << "the reopening under the lock did not fail";
    EXPECT_EQ(reopenBoxes, std::vector<std::string>{LockBox(file)});
    EXPECT_EQ(clickBoxes, std::vector<std::string>{}) << "boxes for double clicks on the closed table";
    EXPECT_EQ(memosOnTheClosedTable, 0);
    ASSERT_EQ(memos.size(), 1u) << "the memo once the table was picked again";
    EXPECT_NE(memos[0].find("[OBSERVER]"), std::string::npos) << memos[0];
}

}  // namespace
}  // namespace vxl::testing
