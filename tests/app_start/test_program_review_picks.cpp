// Picks on the Review page that meet another program's lock, under the
// program's own start: a database, a table or an order picked while a
// second connection holds the picked database's exclusive lock is boxed
// once, and the page goes on showing what it showed, every list naming it;
// once the lock has gone the same pick works. And one box for one action:
// a table picked with the keys in the list, a damaged row reached with a
// key after a scroll.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QTableView>

#include <cstddef>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/rtl/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_events.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

// Rows in the databases the cases pick: forty asteroids whose number, name
// and designation orders differ, thirty double stars and a few of their
// measures.
void FillDatabases(const std::string& databases)
{
    db::TConnection cn;
    cn.SetDatabase(databases + "asteroids.sdb");
    cn.Open();
    cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                 " INSERT INTO mpcorb (Number, Name, Desig)"
                 " SELECT i, printf('Asteroid %02d', 41 - i), printf('D%02d', (i * 7) % 41) FROM n;");
    cn.Close();
    cn.SetDatabase(databases + "doublestars.sdb");
    cn.Open();
    cn.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)"
                 " INSERT INTO doubleshead (RefName) SELECT printf('STF %02d', i) FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)"
                 " INSERT INTO doublesobs (RefName, JD) SELECT printf('STF %02d', i), 2460000.5 + i FROM n;");
}

// What the page's lists and count name, and what its grid shows, in the
// same words: database, table, the first row's value of the sort's first
// column, and the count. The grid's first row is read (the lock has gone),
// and what the named sort puts first is read apart, on a connection of the
// case's own.
struct TPageView {
    std::string named;
    std::string shown;
};

TPageView ViewOf(TReviewPage& page)
{
    TPageView v;
    auto* table = dynamic_cast<db::TTable*>(page.dbgrdGeneric->DataSource()->DataSet());
    if (!table || !table->Connection()) return {"?", "no table"};
    std::string namedFirst;
    std::string shownFirst;
    const std::string sort = page.cmbxIndex->Text();
    if (!sort.empty() && table->Active()) {
        try {
            db::TConnection apart;
            apart.SetDatabase(table->Connection()->Database());
            apart.Open();
            const std::string column = apart.GetIndex(page.cmbxTables->Text(), sort).columns.at(0);
            namedFirst = apart
                             .ExecSQLScalar("SELECT \"" + column + "\" FROM \"" + page.cmbxTables->Text() +
                                            "\" ORDER BY \"" + column + "\", rowid LIMIT 1")
                             .AsString();
            const std::vector<std::string> fields = table->FieldNames();
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i] == column) shownFirst = page.dbgrdGeneric->CellText(0, int(i));
        } catch (const std::exception& e) {
            namedFirst = std::string("(") + e.what() + ")";
        }
    }
    const std::string shownDatabase =
        rtl::ChangeFileExt(rtl::ExtractFileName(table->Connection()->Database()), "");
    v.named = page.cmbxDBs->Text() + " / " + page.cmbxTables->Text() + " / first " + namedFirst + " / " +
              page.lblRecords->Caption();
    v.shown = shownDatabase + " / " + (table->Active() ? table->TableName() : "(closed)") + " / first " +
              shownFirst + " / Records: " + std::to_string(page.dbgrdGeneric->RowCount());
    return v;
}

// One pick met by a lock: what the page showed before it, the database
// locked, the combo and the entry picked, and what the pick shows once it
// works.
struct TLockedPick {
    const char* name;
    std::function<void(TReviewPage&)> before;
    const char* lockedFile;
    std::function<ui::TComboBox*(TReviewPage&)> combo;
    std::string entry;
    std::function<std::string(TReviewPage&)> picked;
};

struct TPickSeen {
    std::string name;
    std::size_t boxes = 0;
    std::string box;
    TPageView afterTheLock;
    std::string pickedAgain;
    TPageView afterTheSecondPick;
};

TEST(ProgramReviewPicks, APickMetByALockLeavesThePageShowingWhatItShowedAndWorksOnceTheLockHasGone)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    FillDatabases(installation.root + "Databases/");
    TUserAtTheBox user;
    const auto show = [](const std::string& database, const std::string& table) {
        return [database, table](TReviewPage& page) {
            Choose(page.cmbxDBs, database);
            Choose(page.cmbxTables, table);
        };
    };
    const TLockedPick picks[] = {
        {"a database", show("doublestars", "doubleshead"), "asteroids.sdb",
         [](TReviewPage& p) { return p.cmbxDBs; }, "asteroids", [](TReviewPage& p) { return p.CurrentDB; }},
        {"a table", show("doublestars", "doubleshead"), "doublestars.sdb",
         [](TReviewPage& p) { return p.cmbxTables; }, "doublesobs",
         [](TReviewPage& p) { return p.GenericTable().TableName(); }},
        {"an order", show("asteroids", "mpcorb"), "asteroids.sdb", [](TReviewPage& p) { return p.cmbxIndex; },
         "MPCName", [](TReviewPage& p) { return p.GenericTable().IndexName(); }},
    };
    std::vector<TPickSeen> seen;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        for (const TLockedPick& pick : picks) {
            TPickSeen s;
            s.name = pick.name;
            pick.before(page);
            RunFor(100);
            const std::size_t boxesBefore = user.texts.size();
            db::TConnection other;
            other.SetDatabase(installation.root + "Databases/" + pick.lockedFile);
            other.Open();
            other.ExecSQL("BEGIN EXCLUSIVE");
            Choose(pick.combo(page), pick.entry);
            RunFor(200);
            s.boxes = user.texts.size() - boxesBefore;
            if (s.boxes > 0) s.box = user.texts[boxesBefore];
            other.ExecSQL("COMMIT");
            RunFor(400);
            s.afterTheLock = ViewOf(page);
            Choose(pick.combo(page), pick.entry);
            RunFor(200);
            s.pickedAgain = pick.picked(page);
            s.afterTheSecondPick = ViewOf(page);
            seen.push_back(s);
        }
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(seen.size(), std::size(picks));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const TPickSeen& s = seen[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.boxes, 1u) << "boxes for the pick under the lock";
        // The database and the cause, and what to do.
        EXPECT_EQ(s.box, "The database " + installation.root + "Databases/" + picks[i].lockedFile +
                             " is locked by another program.\rClose the program that uses it, then pick the table "
                             "again.");
        EXPECT_EQ(s.afterTheLock.named, s.afterTheLock.shown) << "the pick under the lock";
        EXPECT_EQ(s.pickedAgain, picks[i].entry) << "the same pick once the lock had gone";
        EXPECT_EQ(s.afterTheSecondPick.named, s.afterTheSecondPick.shown) << "the second pick";
    }
}

// The user opens the table list while another program holds the lock, goes
// down one entry with the key and takes it with Return: one box. Once the
// lock has gone the same keys take that table.
TEST(ProgramReviewPicks, ATablePickedWithTheKeysUnderALockIsBoxedOnce)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    FillDatabases(installation.root + "Databases/");
    TUserAtTheBox user;
    std::size_t boxes = 0;
    std::string box;
    TPageView afterTheLock;
    std::string pickedAgain;
    TPageView afterTheSecondPick;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "doublestars");
        ASSERT_EQ(page.cmbxTables->Text(), "doubleshead");
        RunFor(100);
        auto* box = static_cast<QComboBox*>(page.cmbxTables->HostedWidget());
        const auto pickTheNextWithTheKeys = [&] {
            page.cmbxTables->SetDroppedDown(true);
            RunFor(50);
            ASSERT_TRUE(page.cmbxTables->DroppedDown());
            PressKey(box->view(), Qt::Key_Down);
            PressKey(box->view(), Qt::Key_Return);
            RunFor(200);
        };
        db::TConnection other;
        other.SetDatabase(installation.root + "Databases/doublestars.sdb");
        other.Open();
        other.ExecSQL("BEGIN EXCLUSIVE");
        pickTheNextWithTheKeys();
        boxes = user.texts.size();
        other.ExecSQL("COMMIT");
        RunFor(400);
        afterTheLock = ViewOf(page);
        pickTheNextWithTheKeys();
        pickedAgain = page.GenericTable().TableName();
        afterTheSecondPick = ViewOf(page);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxes, 1u) << "boxes for one pick";
    EXPECT_EQ(afterTheLock.named, afterTheLock.shown) << "the pick under the lock";
    EXPECT_EQ(pickedAgain, "doublesobs");
    EXPECT_EQ(afterTheSecondPick.named, afterTheSecondPick.shown);
    EXPECT_EQ(user.texts.size(), 1u) << "boxes in all";
}

// The Review page shows thirty sessions whose second cannot be read: boxed
// once when drawn. The user scrolls it out of view and then moves onto it
// with a key from the row before: the move is boxed, and the grid drawn
// under that box and after it reads the row again, the same error. One box
// for the move.
TEST(ProgramReviewPicks, ADamagedRowReachedWithAKeyAfterAScrollIsBoxedOnce)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    DamageTheSecondSession(installation.root + "Databases/photometry.sdb");
    if (HasFatalFailure()) return;
    TUserAtTheBox user(300);
    std::size_t boxesAtOpen = 0;
    int firstRowInView = -1;
    std::size_t boxesAfterTheScroll = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "photometry");
        Choose(page.cmbxTables, "phsess");
        RunUntil([&] { return !user.texts.empty(); });
        RunFor(300);
        boxesAtOpen = user.texts.size();
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());
        ASSERT_EQ(page.dbgrdGeneric->CurrentRow(), 0);
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        RunFor(200);
        firstRowInView = view->rowAt(0);
        boxesAfterTheScroll = user.texts.size();
        PressKey(view, Qt::Key_Down);
        RunFor(1000);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxesAtOpen, 1u);
    EXPECT_GT(firstRowInView, 1) << "the damaged row stayed in view";
    EXPECT_EQ(boxesAfterTheScroll, boxesAtOpen) << "the scroll showed no damaged row";
    EXPECT_EQ(user.texts.size(), boxesAtOpen + 1) << "boxes for the move onto the damaged row";
    for (const std::string& text : user.texts) EXPECT_NE(text.find("malformed"), std::string::npos) << text;
}

}  // namespace
}  // namespace vxl::testing
