// Another program holding a database of the installation locked (a second
// connection of the test holding BEGIN EXCLUSIVE), under the program's own
// start: no read the window makes waits for the lock, whatever the
// connection's busy time-out and whether an import run has been before;
// each action that meets the lock says so in one box; a database locked
// when the program starts is used once the lock has gone.
//
// "Did not wait" is counted, not timed: db::BusyWaits() counts every sleep
// a statement makes waiting for a lock, and none may come from the window.
// The time each action took is recorded beside it, never held to a limit.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/import/import_request.h"
#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/search_box.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_events.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

// What one action of the user did while another program held the lock.
struct TActionSeen {
    std::string name;
    std::uint64_t busyWaits = 0;
    int boxes = 0;
    qint64 ms = 0;  // recorded, not held to a limit
    std::string firstBox;
};

// Runs action while other holds its lock, then lets the window settle (a
// posted box, the grid's next tries) for a moment.
TActionSeen UnderTheLock(const std::string& name, TOtherProgram& other, TUserAtTheBox& boxes,
                         const std::function<void()>& action)
{
    TActionSeen seen;
    seen.name = name;
    const std::size_t boxesBefore = boxes.texts.size();
    other.Lock();
    const std::uint64_t waitsBefore = db::BusyWaits();
    QElapsedTimer clock;
    clock.start();
    action();
    seen.ms = clock.elapsed();
    RunFor(600);
    seen.busyWaits = db::BusyWaits() - waitsBefore;
    other.Unlock();
    seen.boxes = int(boxes.texts.size() - boxesBefore);
    if (seen.boxes > 0) seen.firstBox = boxes.texts[boxesBefore];
    return seen;
}

void Expect(const std::vector<TActionSeen>& actions, std::size_t count)
{
    ASSERT_EQ(actions.size(), count) << "not every action ran";
    for (const TActionSeen& a : actions) {
        SCOPED_TRACE(a.name);
        ::testing::Test::RecordProperty(a.name + "Ms", int(a.ms));
        ::testing::Test::RecordProperty(a.name + "Boxes", a.boxes);
        EXPECT_EQ(a.busyWaits, 0u) << "the window waited for the lock (" << a.ms << " ms)";
        EXPECT_EQ(a.boxes, 1) << "boxes for one action that met the lock";
        EXPECT_NE(a.firstBox.find("locked"), std::string::npos) << a.firstBox;
    }
}

// The Review page shows asteroids, whose connection waits ten seconds for a
// lock in a run. Under another program's lock each read the user asks of
// the page finds the lock at once and says so once: a letter typed into the
// grid (its incremental search reads rows outside any paint), the page's
// search, another order, the table picked again, the table reopened when
// the page comes into view again, and another database.
TEST(ProgramLocks, EveryReadOfTheReviewPageFindsTheLockAtOnce)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TUserAtTheBox boxes;
    std::vector<TActionSeen> actions;
    const int status = RunProgram([&] {
        // A planted wait of ten seconds per action still ends.
        EndAfterAWhile(120000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TReviewPage& page = *form->ReviewPage;
        db::TTable& table = page.GenericTable();
        ASSERT_EQ(table.TableName(), "mpcorb");
        ASSERT_GT(table.Connection()->BusyTimeout(), 0) << "a connection that never waits shows nothing";
        TOtherProgram other(table.Connection()->Database());
        TOtherProgram doubles(installation.root + "Databases/doublestars.sdb");
        other.cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                           " INSERT INTO mpcorb (Number, Name) SELECT i, 'Asteroid ' || i FROM n;");
        form->nbkMain->SetActivePage(form->tsReview);
        table.Refresh();
        RunFor(300);
        ASSERT_EQ(page.dbgrdGeneric->RowCount(), 40);
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());

        // The rows read again (a new read of the table), then a letter typed
        // before any paint has read them.
        table.Refresh();
        actions.push_back(UnderTheLock("typeAhead", other, boxes, [&] { PressKey(view, Qt::Key_A, "A"); }));
        RunFor(300);
        actions.push_back(UnderTheLock("search", other, boxes, [&] {
            page.srchTable->SetText("Asteroid 7");
            PressKey(page.srchTable->HostedWidget(), Qt::Key_Return);
        }));
        ASSERT_GE(page.cmbxIndex->Items().Count(), 2);
        actions.push_back(UnderTheLock("order", other, boxes, [&] {
            Choose(page.cmbxIndex, page.cmbxIndex->Items()[1]);
        }));
        RunFor(300);
        // The only table picked again: it is opened again.
        actions.push_back(UnderTheLock("table", other, boxes, [&] { Choose(page.cmbxTables, "mpcorb"); }));
        RunFor(300);
        // The shown table closed (as an import closes it) while the page is
        // out of view; it is opened again when the page comes into view.
        form->nbkMain->SetActivePage(form->tsConvert);
        RunFor(100);
        table.Close();
        actions.push_back(UnderTheLock("reopen", other, boxes, [&] {
            form->nbkMain->SetActivePage(form->tsReview);
        }));
        RunFor(300);
        actions.push_back(UnderTheLock("database", doubles, boxes, [&] { Choose(page.cmbxDBs, "doublestars"); }));
        form->Close();
    });

    EXPECT_EQ(status, 0);
    Expect(actions, 6);
}

// An import run reopens the photometry database's connection with the
// run's wait of ten seconds. After the run, the page's reads of that
// database under another program's lock still find it at once: the wait
// ended with the run.
TEST(ProgramLocks, AfterAnImportRunTheReviewPagesReadsStillFindTheLockAtOnce)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    const std::string v10Photometry = installation.tmp.MakeDir("home/VXL/V12Exports/Photometry");
    TUserAtTheBox boxes;
    std::vector<TActionSeen> actions;
    int runTimeout = -1;
    std::vector<std::string> runBoxes;
    const int status = RunProgram([&] {
        // A planted wait of ten seconds per action still ends.
        EndAfterAWhile(120000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TReviewPage& page = *form->ReviewPage;
        TOtherProgram other(installation.root + "Databases/photometry.sdb");
        other.cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                           " INSERT INTO phobs (ID, ObsID) SELECT i, i FROM n;");

        // A photometry run over a folder without session files.
        TImportEngine& engine = form->Engine();
        engine.V12Path = installation.root + "Databases/";
        engine.V10.V10Photometry = v10Photometry;
        ASSERT_TRUE(engine.Routines.PhSessObs);
        engine.Routines.PhSessObs(engine, TImportMeter::CoreFiles);
        runBoxes = boxes.texts;
        page.ImportEnded();

        form->nbkMain->SetActivePage(form->tsReview);
        Choose(page.cmbxDBs, "photometry");
        RunFor(300);
        db::TTable& table = page.GenericTable();
        ASSERT_TRUE(table.Active());
        ASSERT_EQ(table.TableName(), "phobs");
        runTimeout = table.Connection()->BusyTimeout();
        ASSERT_EQ(page.dbgrdGeneric->RowCount(), 40);
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());

        table.Refresh();
        actions.push_back(UnderTheLock("typeAhead", other, boxes, [&] { PressKey(view, Qt::Key_1, "1"); }));
        RunFor(300);
        actions.push_back(UnderTheLock("table", other, boxes, [&] { Choose(page.cmbxTables, "phsess"); }));
        RunFor(300);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(runBoxes, std::vector<std::string>{"No Sess[_P]/Obs[_P] pairs found"});
    EXPECT_GT(runTimeout, 0) << "the run left the connection without a time-out: the case shows nothing";
    Expect(actions, 2);
}

// asteroids.sdb is locked by another program when the program starts. The
// start does not wait for the lock: the window shows with no wait made, and
// what could not be opened says it is locked. Once the lock has gone, the
// user picks asteroids on the Review page and its rows show.
TEST(ProgramLocks, ADatabaseLockedAtTheStartIsUsedOnceTheLockGoes)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TUserAtTheBox boxes;
    TOtherProgram other(installation.root + "Databases/asteroids.sdb");
    other.cn.ExecSQL("INSERT INTO mpcorb (Number, Name) VALUES (1, 'Ceres'), (2, 'Pallas'), (3, 'Juno')");
    other.Lock();
    std::uint64_t startWaits = 0;
    std::vector<std::string> startBoxes;
    qint64 startMs = -1;
    std::string shownTable;
    int rows = -1;
    std::string secondName;
    std::uint64_t waitsBefore = db::BusyWaits();
    QElapsedTimer clock;
    clock.start();
    const int status = RunProgram([&] {
        startMs = clock.elapsed();
        // A planted wait of ten seconds per action still ends.
        EndAfterAWhile(120000);
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        RunFor(300);
        startWaits = db::BusyWaits() - waitsBefore;
        startBoxes = boxes.texts;
        other.Unlock();

        TReviewPage& page = *form->ReviewPage;
        form->nbkMain->SetActivePage(form->tsReview);
        RunFor(100);
        // The user picks asteroids.
        Choose(page.cmbxDBs, "asteroids");
        RunFor(300);
        shownTable = page.GenericTable().TableName();
        rows = page.dbgrdGeneric->RowCount();
        if (rows >= 2) secondName = page.dbgrdGeneric->CellText(1, 1);
        form->Close();
    });

    RecordProperty("startMs", int(startMs));
    RecordProperty("startBoxes", int(startBoxes.size()));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(startWaits, 0u) << "the start waited for the lock (" << startMs << " ms to the window)";
    // One box for the one start: the database's own, not the Review page's
    // try of it once more.
    ASSERT_EQ(startBoxes.size(), 1u) << "the locked database was not reported once";
    EXPECT_NE(startBoxes[0].find("locked"), std::string::npos) << startBoxes[0];
    EXPECT_EQ(std::vector<std::string>(boxes.texts.begin() + long(startBoxes.size()), boxes.texts.end()),
              std::vector<std::string>{});
    EXPECT_EQ(shownTable, "mpcorb");
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(secondName, "Pallas");
}

}  // namespace
}  // namespace vxl::testing
