// Every road that opens the Review page's table, under the program's own
// start, when another program holds the database's lock (a second
// connection of the test holding BEGIN EXCLUSIVE) or the table has gone:
// the page shown again after an import, the table list closed without a
// pick, the start, and a pick that fails after its first read. Each
// failure leaves the page whole (its lists, grid, sort list and "Records: "
// naming what it showed), is boxed once or not at all when nothing was
// picked, and the same database picked once the lock has gone shows its
// rows.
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
        Choose(page.cmbxDBs, "photometry");
        Choose(page.cmbxTables, "phsess");
        RunFor(200);
        before = SeenOn(page);
        ASSERT_TRUE(page.GenericTable().Active());
        ASSERT_FALSE(before.sorts.empty()) << "a table without sorts shows nothing";

        form->nbkMain->SetActivePage(form->tsConvert);
        RunFor(100);
        for (int i = 0; i < form->cklstCoreFiles->Items().Count(); ++i) form->cklstCoreFiles->SetSelected(i, i == 0);
        form->ckbxMarkProcessed->SetChecked(false);
        // The user presses Import in the core files' box.
        form->btnProcessCoreFiles->PerformClick();
        RunFor(200);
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
    EXPECT_NE(lockBoxes[0].find("locked"), std::string::npos) << lockBoxes[0];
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

}  // namespace
}  // namespace vxl::testing
