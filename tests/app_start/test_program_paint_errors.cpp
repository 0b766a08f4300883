// Errors raised while the program's windows paint or show a page, under the
// program's own start (RunProgram and its error box): the box opens once the
// paint or the show event has returned, once per error, and a control whose
// paint failed is painted again after the box; a paint that fails for good
// gets one box, and the window stays usable.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "app/ui/review_page.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_events.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

// The user clicks a row of the grid's view, as the window system delivers it.
void ClickRow(QTableView* view, int row)
{
    QWidget* viewport = view->viewport();
    const QPointF at = view->visualRect(view->model()->index(row, 1)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    }
}

// A control whose first paint raises, and every paint while raiseAgain
// holds; it counts the paints that drew.
class TFirstPaintFails : public ui::TCustomControl {
public:
    using ui::TCustomControl::TCustomControl;
    int paints = 0;
    int drawn = 0;
    bool raiseAgain = false;

    // Qt is inside the control's paint event.
    bool InPaintEvent() const { return Widget()->testAttribute(Qt::WA_WState_InPaintEvent); }

protected:
    void Paint() override
    {
        if (++paints == 1 || raiseAgain) throw std::runtime_error("Canvas does not allow drawing");
        ++drawn;
        Canvas().Brush().Color = ui::clRed;
        Canvas().FillRect(ui::Rect(0, 0, Width(), Height()));
    }
};

// What the dialog seam saw of one box.
struct TBoxSeen {
    std::string text;
    bool inside = false;  // inside the paint or the show event
};

// The user asks the window to close, a moment after answering a box: asked
// while a box is up, the click does nothing and the user tries again a
// moment later, until the window closes or a few seconds have passed.
// True when the window closed.
bool UserClosesTheWindow(ui::TCustomForm* form, const TUserAtTheBox& user)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        bool clicked = false;
        QTimer::singleShot(150, [&] {
            clicked = true;
            if (!user.BoxUp()) form->Close();
        });
        while (!clicked) ui::Application().ProcessMessages();
        if (!form->Visible()) return ui::Application().Terminated();
    }
    return false;
}

TEST(ProgramPaintErrors, APaintsErrorShowsItsBoxAfterThePaintAndTheControlIsPaintedAgain)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TFirstPaintFails* control = nullptr;
    std::vector<TBoxSeen> boxes;
    int drawnWhenTheBoxWent = -1;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        const bool inPaint = control && control->InPaintEvent();
        boxes.push_back({r.Msg, inPaint});
        // While the box is up the control is uncovered and painted again,
        // and the same error comes back: it is the error the box is about.
        if (control && !inPaint) {
            control->raiseAgain = true;
            control->Repaint();
            control->raiseAgain = false;
            drawnWhenTheBoxWent = control->drawn;
        }
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    int drawn = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        control = ui::Construct<TFirstPaintFails>(form);
        control->SetParent(form);
        control->SetBounds(8, 8, 40, 20);
        control->Invalidate();
        RunUntil([&] { return !boxes.empty() && control->drawn > 0; });
        drawn = control->drawn;
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Canvas does not allow drawing");
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the paint";
    EXPECT_EQ(drawnWhenTheBoxWent, 0);
    EXPECT_GT(drawn, 0) << "the control was not painted again after the box";
}

TEST(ProgramPaintErrors, AnErrorReopeningTheReviewTableShowsItsBoxAfterTheShowEvent)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    bool inShow = false;
    std::vector<TBoxSeen> boxes;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back({r.Msg, inShow});
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    bool pageShown = false;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        ASSERT_FALSE(page.CurrentDB.empty());
        // The shown table has gone from the database since it was opened:
        // coming back to the page cannot open it again.
        page.cmbxTables->Items().Add("zz_dropped");
        page.cmbxTables->SetItemIndex(page.cmbxTables->Items().IndexOf("zz_dropped"));
        page.GenericTable().Close();
        page.GenericTable().SetTableName("zz_dropped");
        inShow = true;
        form->nbkMain->SetActivePage(form->tsReview);
        inShow = false;
        pageShown = page.Showing();
        RunUntil([&] { return !boxes.empty(); });
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(pageShown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("zz_dropped"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the page's show event";
}

// The Review page's grid reads its rows as it draws them. While another
// program holds the database's lock no row can be read: the grid's error
// gets one box, after the paint, and once the lock has gone (while the box
// shows) the rows are read again and shown.
TEST(ProgramPaintErrors, AnUnreadableRowOfTheReviewTableShowsItsBoxAfterThePaintAndIsReadAgain)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    QWidget* viewport = nullptr;
    db::TConnection other;
    bool locked = false;
    std::vector<TBoxSeen> boxes;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back({r.Msg, viewport && viewport->testAttribute(Qt::WA_WState_InPaintEvent)});
        if (locked) other.ExecSQL("COMMIT");
        locked = false;
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    std::vector<std::string> shown;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TReviewPage& page = *form->ReviewPage;
        db::TTable& table = page.GenericTable();
        ASSERT_EQ(table.TableName(), "mpcorb");
        other.SetDatabase(table.Connection()->Database());
        other.Open();
        other.ExecSQL("INSERT INTO mpcorb (Number, Name) VALUES (1, 'Ceres'), (2, 'Pallas'), (3, 'Juno')");
        // The page's connection waits ten seconds for a lock; the case not.
        table.Connection()->SetBusyTimeout(0);
        form->nbkMain->SetActivePage(form->tsReview);
        viewport = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget())->viewport();
        table.Refresh();
        other.ExecSQL("BEGIN EXCLUSIVE");
        locked = true;
        viewport->update();
        RunUntil([&] { return !boxes.empty() && !locked && page.dbgrdGeneric->RowCount() == 3; });
        for (int row = 0; row < page.dbgrdGeneric->RowCount(); ++row)
            shown.push_back(page.dbgrdGeneric->CellText(row, 1));
        form->Close();
    });

    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("database is locked"), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(boxes[0].inside) << "the box opened inside the grid's paint";
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Ceres", "Juno", "Pallas"}));
}

// The dark pixels of each of the view's rows from first on, as it draws them
// now.
std::vector<int> InkPerRow(QTableView* view, int first, int rows)
{
    const QImage image = view->viewport()->grab().toImage();
    std::vector<int> ink;
    for (int row = first; row < first + rows; ++row) {
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        int dark = 0;
        for (int y = std::max(cell.top(), 0); y <= std::min(cell.bottom(), image.height() - 1); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) ++dark;
        ink.push_back(dark);
    }
    return ink;
}

// The Review page shows a table whose second row cannot be read. The row
// gets one box; after its OK the page shows the table with that row blank
// and every other row drawn, no second box comes however long the program
// runs on, and the window closes when asked.
TEST(ProgramPaintErrors, ADamagedRowOfTheReviewTableGetsOneBoxAndTheOtherRowsAreDrawn)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    DamageTheSecondSession(installation.root + "Databases/photometry.sdb");
    if (HasFatalFailure()) return;
    TUserAtTheBox user(300);
    const std::vector<std::string>& boxes = user.texts;
    std::size_t boxesAfterAWhile = 0;
    std::vector<int> ink;
    std::string secondRow = "?";
    bool closed = false;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "photometry");
        Choose(page.cmbxTables, "phsess");
        ASSERT_EQ(page.dbgrdGeneric->RowCount(), 30);
        RunUntil([&] { return !boxes.empty(); });
        RunFor(3000);
        boxesAfterAWhile = boxes.size();
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());
        ink = InkPerRow(view, 0, 12);
        secondRow = page.dbgrdGeneric->CellText(1, 1);
        closed = UserClosesTheWindow(form, user);
    });

    EXPECT_EQ(status, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("malformed"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxesAfterAWhile, 1u) << "boxes while the program ran on";
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(ink.size(), 12u);
    EXPECT_EQ(ink[1], 0) << "the damaged row";
    EXPECT_EQ(secondRow, "");
    for (int row : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_GT(ink[std::size_t(row)], 0) << "row " << row;
    EXPECT_TRUE(closed) << "the window did not close";
}

// The user moves about the table whose second row cannot be read, with that
// row in view: Down and Up keys, clicks on rows. The row was boxed once when
// the table opened; the moves change no row shown and bring no box.
TEST(ProgramPaintErrors, MovesAboutATableWithADamagedRowInViewBringNoFurtherBox)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    DamageTheSecondSession(installation.root + "Databases/photometry.sdb");
    if (HasFatalFailure()) return;
    TUserAtTheBox user;
    std::size_t boxesBeforeTheMoves = 0;
    int downKeys = 0;
    int clicks = 0;
    int lastRow = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        TfrmCarryover* form = ShowReviewPage();
        ASSERT_NE(form, nullptr);
        TReviewPage& page = *form->ReviewPage;
        Choose(page.cmbxDBs, "photometry");
        Choose(page.cmbxTables, "phsess");
        RunUntil([&] { return !user.texts.empty(); });
        RunFor(300);
        boxesBeforeTheMoves = user.texts.size();
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());
        const auto click = [&](int row) {
            ClickRow(view, row);
            ++clicks;
            RunFor(60);
        };
        const auto key = [&](int k) {
            PressKey(view, k);
            RunFor(60);
        };
        click(3);
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 5; ++i, ++downKeys) key(Qt::Key_Down);
            for (int i = 0; i < 5; ++i) key(Qt::Key_Up);
        }
        for (int row : {4, 6, 8, 5}) click(row);
        lastRow = page.dbgrdGeneric->CurrentRow();
        RunFor(500);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(boxesBeforeTheMoves, 1u);
    EXPECT_EQ(downKeys, 20);
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(lastRow, 5) << "the moves did not reach the grid";
    EXPECT_EQ(user.texts.size(), boxesBeforeTheMoves) << "boxes brought by the moves";
}

// Forty asteroids on a database whose connection waits ten seconds for
// another program's lock in an import run. While another program holds the
// lock, the user scrolls the Review page's grid to rows it has not read,
// moves to such rows (a click, a key, the navigator), chooses another
// order, uncovers part of the grid, goes to the other page and back: no
// paint and no move waits for the lock (no busy wait is made; the longest
// gap between the ticks of a timer is recorded beside it). Once the lock
// has gone the rows are read without the user doing anything, and the
// window closes without waiting when asked while a lock is held again.
TEST(ProgramPaintErrors, ALockedDatabaseNeverFreezesTheWindowAndItsRowsShowOnceTheLockGoes)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    TUserAtTheBox user;
    db::TConnection other;
    qint64 longestGapMs = -1;
    std::vector<int> inkAfterTheLock;
    qint64 closeMs = -1;
    std::uint64_t waitsDuringTheLock = 1;
    std::uint64_t waitsClosing = 1;
    int movesBoxed = -1;
    int orderBoxed = -1;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        ui::testing::WaitForActivation(form);
        TReviewPage& page = *form->ReviewPage;
        db::TTable& table = page.GenericTable();
        ASSERT_EQ(table.TableName(), "mpcorb");
        other.SetDatabase(table.Connection()->Database());
        other.Open();
        other.ExecBatch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                        " INSERT INTO mpcorb (Number, Name) SELECT i, 'Asteroid ' || i FROM n;");
        ASSERT_GT(table.Connection()->BusyTimeout(), 0) << "a connection that never waits shows nothing";
        form->nbkMain->SetActivePage(form->tsReview);
        table.Refresh();
        auto* view = static_cast<QTableView*>(page.dbgrdGeneric->HostedWidget());
        RunFor(300);
        ASSERT_EQ(page.dbgrdGeneric->RowCount(), 40);

        other.ExecSQL("BEGIN EXCLUSIVE");
        const std::uint64_t waitsBefore = db::BusyWaits();
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        ticks.start(10);
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        RunFor(500);
        // Rows the user moves to: a click, a key, the navigator's Next.
        const int rowsBefore = int(user.texts.size());
        ClickRow(view, view->rowAt(view->viewport()->height() / 2));
        RunFor(300);
        PressKey(view, Qt::Key_Down);
        RunFor(300);
        const auto navButtons =
            page.dbnavGeneric->HostedWidget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        ASSERT_GE(navButtons.size(), 3);
        navButtons[2]->click();  // First, Prior, Next, ...
        RunFor(300);
        movesBoxed = int(user.texts.size()) - rowsBefore;
        // Another order chosen for the rows.
        ASSERT_GE(page.cmbxIndex->Items().Count(), 2);
        Choose(page.cmbxIndex, page.cmbxIndex->Items()[1]);
        RunFor(300);
        orderBoxed = int(user.texts.size()) - rowsBefore - movesBoxed;
        view->viewport()->update(QRect(5, 5, 5, 5));
        RunFor(500);
        form->nbkMain->SetActivePage(form->tsConvert);
        RunFor(300);
        form->nbkMain->SetActivePage(form->tsReview);
        RunFor(500);
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        RunFor(500);
        ticks.stop();
        longestGapMs = longest;
        waitsDuringTheLock = db::BusyWaits() - waitsBefore;

        // The lock goes; the user does nothing for a second. What the grid
        // read meanwhile it shows when painted with the lock held again.
        other.ExecSQL("COMMIT");
        RunFor(1000);
        other.ExecSQL("BEGIN EXCLUSIVE");
        const int first = view->rowAt(0);
        const int last = view->rowAt(view->viewport()->height() - 1);
        inkAfterTheLock = InkPerRow(view, first, (last >= 0 ? last : page.dbgrdGeneric->RowCount() - 1) - first + 1);
        other.ExecSQL("COMMIT");

        // Asked to close just after a paint of rows not read yet began.
        table.Refresh();
        other.ExecSQL("BEGIN EXCLUSIVE");
        const std::uint64_t waitsBeforeClosing = db::BusyWaits();
        QElapsedTimer closing;
        closing.start();
        view->viewport()->update();
        QTimer::singleShot(100, [form] { form->Close(); });
        RunUntil([&] { return !form->Visible(); });
        closeMs = closing.elapsed();
        waitsClosing = db::BusyWaits() - waitsBeforeClosing;
        other.ExecSQL("COMMIT");
    });

    RecordProperty("longestGapMs", int(longestGapMs));
    RecordProperty("closeMs", int(closeMs));
    RecordProperty("boxes", int(user.texts.size()));
    RecordProperty("movesBoxed", movesBoxed);
    RecordProperty("orderBoxed", orderBoxed);
    EXPECT_EQ(status, 0);
    EXPECT_GE(longestGapMs, 0);
    EXPECT_EQ(waitsDuringTheLock, 0u) << "the window waited for the lock; longest gap " << longestGapMs << " ms";
    ASSERT_FALSE(user.texts.empty());
    EXPECT_NE(user.texts[0].find("database is locked"), std::string::npos) << user.texts[0];
    EXPECT_EQ(movesBoxed, 3) << "a move to a locked row is reported at once";
    EXPECT_EQ(orderBoxed, 1) << "an order chosen while locked is reported at once";
    ASSERT_FALSE(inkAfterTheLock.empty());
    for (std::size_t row = 0; row < inkAfterTheLock.size(); ++row)
        EXPECT_GT(inkAfterTheLock[row], 0) << "row " << row << " after the lock went";
    EXPECT_GE(closeMs, 0);
    EXPECT_EQ(waitsClosing, 0u) << "closing waited for the lock (" << closeMs << " ms)";
}

}  // namespace
}  // namespace vxl::testing
