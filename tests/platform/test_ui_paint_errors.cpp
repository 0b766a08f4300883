// Errors raised while controls paint, for every kind of control whose
// drawing runs inside Qt's paint: each is reported from the event loop after
// the paint, once; a failure for good is not reported again (nor painted
// again and again) until what the control shows changes; the part that fails
// shows blank and the rest is drawn.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/db_error.h"
#include "platform/db/locate.h"
#include "platform/db/table.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_lists.h"
#include "tests/platform/db_test_support.h"
#include "tests/platform/paint_error_support.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::FailingPaint;
using testing::PlaceOn;
using testing::ProcessEventsFor;
using testing::ProcessEventsUntil;

// A control whose paint raises message while failing holds.
class FailingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool failing = false;
    std::string message = "Canvas does not allow drawing";

protected:
    void Paint() override
    {
        if (failing) throw std::runtime_error(message);
        Canvas().Brush().Color = clRed;
        Canvas().FillRect(Rect(0, 0, Width(), Height()));
    }
};

// A table that counts the rows it reads, each by its position, and reads
// one of them as a damaged row that cannot be read.
class CountingTable : public db::TTable {
public:
    using db::TTable::TTable;
    mutable std::map<int, int> reads;
    int damagedRow = -1;

    int ReadsFrom(int first, int last) const
    {
        int n = 0;
        for (const auto& [pos, count] : reads)
            if (pos >= first && pos <= last) n += count;
        return n;
    }

protected:
    void DoLoadRecord(int pos, std::vector<db::TValue>& values) const override
    {
        ++reads[pos];
        if (pos == damagedRow) throw db::EDatabaseError("database disk image is malformed", 11);
        db::TTable::DoLoadRecord(pos, values);
    }
};

// Rows ("T1", "T2", ...) in a database file that a second connection can
// lock.
class LockableTable {
public:
    explicit LockableTable(int rows = 50)
    {
        db::testing::CreateDatabase(cn, scratch / "obs.sdb",
                                    "CREATE TABLE obs (ID INTEGER, Target TEXT);"
                                    "CREATE UNIQUE INDEX ObsID ON obs (ID);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                        std::to_string(rows) +
                                        ")"
                                        " INSERT INTO obs SELECT i, 'T' || i FROM n;");
        table.SetTableName("obs");
        table.SetIndexName("ObsID");
        table.Open();
        locker.SetDatabase(scratch / "obs.sdb");
        locker.Open();
    }
    // Another connection holds the file's exclusive lock (true) or lets go.
    void Lock(bool on)
    {
        if (on != locked) locker.ExecSQL(on ? "BEGIN EXCLUSIVE" : "COMMIT");
        locked = on;
    }
    bool locked = false;

    db::testing::DbScratch scratch;
    db::TConnection cn;
    CountingTable table{&cn};
    db::TDataSource source{&table};
    db::TConnection locker;
};

// The text of rows first..last of column 1 as the grid keeps them: read
// while another connection holds the lock, a row the grid did not keep
// cannot be read and shows "".
std::vector<std::string> KeptTargets(TDBGrid* grid, LockableTable& db, int first, int last)
{
    const bool was = db.locked;
    db.Lock(true);
    std::vector<std::string> texts;
    for (int row = first; row <= last; ++row) texts.push_back(grid->CellText(row, 1));
    db.Lock(was);
    return texts;
}

std::vector<std::string> Targets(int first, int last)
{
    std::vector<std::string> texts;
    for (int row = first; row <= last; ++row) texts.push_back("T" + std::to_string(row + 1));
    return texts;
}

TOwned<TForm> PlainForm()
{
    auto form = MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 320, 240);
    return form;
}

QWidget* Viewport(THostControl* control)
{
    return static_cast<QAbstractScrollArea*>(control->HostedWidget())->viewport();
}

TEST(PaintErrors, AreReportedAfterThePaintOnceUntilTheControlIsShownAgain)
{
    testing::TestApp();
    struct Subject {
        const char* name;
        std::function<FailingPaint(TCustomForm*)> make;
    };
    std::unique_ptr<LockableTable> db;
    const Subject subjects[] = {
        {"a control's own paint",
         [](TCustomForm* form) {
             auto* c = PlaceOn<FailingControl>(form, "ctlFailing", Bounds(8, 8, 60, 30));
             return FailingPaint{c->Widget(), [c](bool on) { c->failing = on; }, "Canvas does not allow drawing", {}};
         }},
        {"a list box's items",
         [](TCustomForm* form) {
             auto* lb = PlaceOn<TListBox>(form, "lbFailing", Bounds(8, 8, 120, 80));
             lb->Items().SetText("one\ntwo\nthree\n");
             lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
             auto failing = std::make_shared<bool>(false);
             lb->OnDrawItem = [failing](TComponent*, int index, const TRect&, TOwnerDrawState) {
                 if (*failing && index == 1) throw std::runtime_error("No picture for item 1");
             };
             return FailingPaint{Viewport(lb), [failing](bool on) { *failing = on; }, "No picture for item 1", {}};
         }},
        // The grid reads its rows while it paints: a locked database fails
        // every row it shows. Once unlocked the paint after the box reads
        // and keeps the rows that failed.
        {"a data grid's rows",
         [&db](TCustomForm* form) {
             db = std::make_unique<LockableTable>();
             auto* grid = PlaceOn<TDBGrid>(form, "grdFailing", Bounds(8, 8, 300, 200));
             grid->SetDataSource(&db->source);
             LockableTable* t = db.get();
             return FailingPaint{Viewport(grid),
                                 [t](bool on) {
                                     // Rows read before were kept: read them again.
                                     if (on) t->table.Refresh();
                                     t->Lock(on);
                                 },
                                 "database is locked", [grid, t] {
                                     EXPECT_EQ(KeptTargets(grid, *t, 0, 5), Targets(0, 5));
                                 }};
         }},
    };
    for (const Subject& s : subjects) {
        SCOPED_TRACE(s.name);
        auto form = PlainForm();
        const FailingPaint subject = s.make(form.get());
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        testing::ExpectPaintErrorReportedAfterThePaint(subject);
        form.reset();
        db.reset();
    }
}

// What the user or the data changes makes a settled error new: reported
// again, once. A different error of the same control is reported on its
// own.
TEST(PaintErrors, ASettledErrorIsReportedAgainOnceWhatTheControlShowsChanges)
{
    testing::TestApp();
    struct Case {
        const char* name;
        // Places the failing control; returns the widget it paints in.
        std::function<QWidget*(TCustomForm*)> make;
        std::function<void()> change;
        std::string first;
        std::string second;
    };
    std::unique_ptr<LockableTable> db;
    FailingControl* control = nullptr;
    TListBox* list = nullptr;
    TDBGrid* grid = nullptr;
    const auto failingControl = [&control](TCustomForm* form) {
        control = PlaceOn<FailingControl>(form, "ctlFailing", Bounds(8, 8, 60, 30));
        control->failing = true;
        return control->Widget();
    };
    const auto failingList = [&list](TCustomForm* form) {
        list = PlaceOn<TListBox>(form, "lbFailing", Bounds(8, 8, 120, 60));
        for (int i = 0; i < 20; ++i) list->Items().Add("item " + std::to_string(i));
        list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
        list->OnDrawItem = [](TComponent*, int, const TRect&, TOwnerDrawState) {
            throw std::runtime_error("No picture");
        };
        return Viewport(list);
    };
    const auto lockedGrid = [&db, &grid](TCustomForm* form) {
        db = std::make_unique<LockableTable>();
        grid = PlaceOn<TDBGrid>(form, "grdFailing", Bounds(8, 8, 300, 200));
        grid->SetDataSource(&db->source);
        db->Lock(true);
        return Viewport(grid);
    };
    const std::string drawing = "Canvas does not allow drawing";
    const Case cases[] = {
        {"a control resized", failingControl, [&] { control->SetBounds(8, 8, 70, 30); }, drawing, drawing},
        {"a control hidden and shown", failingControl,
         [&] {
             control->Hide();
             control->Show();
         },
         drawing, drawing},
        {"a control's different error", failingControl, [&] { control->message = "Out of memory"; }, drawing,
         "Out of memory"},
        {"a list box's items changed", failingList, [&] { list->Items().Add("one more"); }, "No picture",
         "No picture"},
        {"a list box scrolled", failingList,
         [&] {
             static_cast<QAbstractScrollArea*>(list->HostedWidget())
                 ->verticalScrollBar()
                 ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         },
         "No picture", "No picture"},
        {"a grid's data refreshed", lockedGrid,
         [&] {
             db->Lock(false);
             db->table.Refresh();
             db->Lock(true);
         },
         "database is locked", "database is locked"},
        {"a grid's data source changed", lockedGrid,
         [&] {
             grid->SetDataSource(nullptr);
             grid->SetDataSource(&db->source);
         },
         "database is locked", "database is locked"},
        {"a grid scrolled", lockedGrid,
         [&] {
             static_cast<QAbstractScrollArea*>(grid->HostedWidget())
                 ->verticalScrollBar()
                 ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         },
         "database is locked", "database is locked"},
        {"a grid resized", lockedGrid, [&] { grid->SetBounds(8, 8, 290, 190); }, "database is locked",
         "database is locked"},
        {"a grid scrolled sideways",
         [&](TCustomForm* form) {
             QWidget* painted = lockedGrid(form);
             grid->SetBounds(8, 8, 120, 200);
             return painted;
         },
         [&] {
             static_cast<QAbstractScrollArea*>(grid->HostedWidget())
                 ->horizontalScrollBar()
                 ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
         },
         "database is locked", "database is locked"},
        {"a grid's row edited", lockedGrid,
         [&] {
             db->Lock(false);
             db->table.Edit();
             db->table.FieldByName("Target").SetAsString("edited");
             db->table.Post();
             db->Lock(true);
         },
         "database is locked", "database is locked"},
        {"a grid's dataset closed and opened again", lockedGrid,
         [&] {
             db->Lock(false);
             db->table.Close();
             db->table.Open();
             db->Lock(true);
         },
         "database is locked", "database is locked"},
        {"a grid's row deleted", lockedGrid,
         [&] {
             db->Lock(false);
             db->table.Delete();
             db->Lock(true);
         },
         "database is locked", "database is locked"},
        {"a row being inserted into a grid's dataset", lockedGrid,
         [&] {
             db->Lock(false);
             db->table.Append();
             db->Lock(true);
         },
         "database is locked", "database is locked"},
        // Another statement added a row before the first: the search that
        // finds it reads the rows again.
        {"a search finding the grid's rows changed underneath", lockedGrid,
         [&] {
             db->Lock(false);
             db->cn.ExecSQL("INSERT INTO obs VALUES (0, 'T0')");
             ASSERT_TRUE(db->table.Locate({"Target", db::TLocateOperator::loEqual, db::TValue("T0")},
                                          db::TLocateFrom::lfTop));
             db->Lock(true);
         },
         "database is locked", "database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = PlainForm();
        QWidget* painted = c.make(form.get());
        testing::CaughtExceptions caught(painted);
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        ProcessEventsFor(30);
        painted->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages, std::vector<std::string>{c.first}) << "before the change";
        c.change();
        painted->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages, (std::vector<std::string>{c.first, c.second})) << "after the change";
        form.reset();
        db.reset();
    }
}

// A change of what a control shows that comes while its error's box shows
// leaves the error free to be boxed once more after OK: the change may have
// made it a new one.
// What the control shows changes while each of its boxes shows: the error
// is boxed once more after the first box, and that second box settles it.
TEST(PaintErrors, AChangeWhileTheBoxShowsLetsTheSameErrorBeBoxedOnceMore)
{
    testing::TestApp();
    struct Case {
        const char* name;
        std::function<QWidget*(TCustomForm*)> make;
        std::function<void(int)> change;
        std::string message;
    };
    std::unique_ptr<LockableTable> db;
    FailingControl* control = nullptr;
    TDBGrid* grid = nullptr;
    const Case cases[] = {
        {"a control resized",
         [&](TCustomForm* form) {
             control = PlaceOn<FailingControl>(form, "ctlFailing", Bounds(8, 8, 60, 30));
             control->failing = true;
             return control->Widget();
         },
         [&](int round) { control->SetBounds(8, 8, 60 + 10 * round, 30); }, "Canvas does not allow drawing"},
        {"a grid's data refreshed",
         [&](TCustomForm* form) {
             db = std::make_unique<LockableTable>();
             grid = PlaceOn<TDBGrid>(form, "grdFailing", Bounds(8, 8, 300, 200));
             grid->SetDataSource(&db->source);
             db->Lock(true);
             return Viewport(grid);
         },
         [&](int) {
             db->Lock(false);
             db->table.Refresh();
             db->Lock(true);
         },
         "database is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = PlainForm();
        QWidget* painted = c.make(form.get());
        testing::CaughtExceptions caught(painted);
        caught.whileReported = [&] { c.change(int(caught.messages.size())); };
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        for (int paint = 0; paint < 4; ++paint) {
            painted->repaint();
            ProcessEventsFor(40);
        }
        EXPECT_EQ(caught.messages, (std::vector<std::string>{c.message, c.message}));
        form.reset();
        db.reset();
    }
}

// A change that comes while another error of the control shows its box
// comes outside the first error's box: it forgets the allowance a change
// during the first error's own box gave it. Raised again, that error is new
// (boxed, and boxed once more when a change comes during that box too).
TEST(PaintErrors, AChangeDuringAnotherErrorsBoxForgetsAnErrorsAllowance)
{
    testing::TestApp();
    auto form = PlainForm();
    auto* c = PlaceOn<FailingControl>(form.get(), "ctlFailing", Bounds(8, 8, 60, 30));
    const std::string drawing = "Canvas does not allow drawing";
    const std::string memory = "Out of memory";
    c->message = drawing;
    testing::CaughtExceptions caught(c->Widget());
    // Inside each box: the control resized, and the error its paints raise
    // from then on.
    const std::vector<std::string> raisedAfter = {memory, drawing, drawing, drawing, drawing};
    caught.whileReported = [&] {
        const int box = int(caught.messages.size());
        c->SetBounds(8, 8, 60 + 10 * box, 30);
        c->message = raisedAfter[std::size_t(std::min(box, 5) - 1)];
    };
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    c->failing = true;
    for (int paint = 0; paint < 6; ++paint) {
        c->Widget()->repaint();
        ProcessEventsFor(40);
    }
    EXPECT_EQ(caught.messages, (std::vector<std::string>{drawing, memory, drawing, drawing}));
}

// Minimized and restored by the window system, a window shows what it
// showed: its controls' settled errors stay settled. Shown again by the
// program, they are new (above).
TEST(PaintErrors, AWindowRestoredByTheWindowSystemDoesNotBoxASettledErrorAgain)
{
    testing::TestApp();
    auto form = PlainForm();
    auto* c = PlaceOn<FailingControl>(form.get(), "ctlFailing", Bounds(8, 8, 60, 30));
    c->failing = true;
    testing::CaughtExceptions caught(c->Widget());
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    ProcessEventsFor(30);
    ASSERT_EQ(caught.messages, std::vector<std::string>{"Canvas does not allow drawing"});
    form->SetWindowState(TWindowState::wsMinimized);
    ProcessEventsFor(10);
    form->SetWindowState(TWindowState::wsNormal);
    ProcessEventsFor(10);
    c->Widget()->repaint();
    ProcessEventsFor(30);
    EXPECT_EQ(caught.messages.size(), 1u);
}

// Two controls failing in the same round of the event loop get a box each,
// once; a change of one forgets its own settled error, not the other's.
TEST(PaintErrors, ControlsFailingTogetherAreBoxedOnceEachAndForgetOnlyTheirOwnErrors)
{
    testing::TestApp();
    auto form = PlainForm();
    auto* a = PlaceOn<FailingControl>(form.get(), "ctlA", Bounds(8, 8, 60, 30));
    auto* b = PlaceOn<FailingControl>(form.get(), "ctlB", Bounds(8, 48, 60, 30));
    a->message = "A cannot draw";
    b->message = "B cannot draw";
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    testing::CaughtExceptions caught;
    a->failing = b->failing = true;
    a->Widget()->repaint();
    b->Widget()->repaint();
    ProcessEventsFor(50);
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"A cannot draw", "B cannot draw"}));

    a->SetBounds(8, 8, 70, 30);
    a->Widget()->repaint();
    b->Widget()->repaint();
    ProcessEventsFor(50);
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"A cannot draw", "B cannot draw", "A cannot draw"}));
}

// One control whose paint raises one error and, while that one's report
// still waits, another; then what the control shows changes before either
// box. Each waiting error keeps its own mark of the change, so each report
// ends unsettled and the error still raised is boxed once more, then no
// more.
TEST(PaintErrors, TwoErrorsOfOneControlWaitingAtOnceEachKeepTheChangeMadeMeanwhile)
{
    testing::TestApp();
    auto form = PlainForm();
    auto* c = PlaceOn<FailingControl>(form.get(), "ctlFailing", Bounds(8, 8, 60, 30));
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    testing::CaughtExceptions caught;
    c->failing = true;
    c->message = "Canvas does not allow drawing";
    c->Widget()->repaint();
    c->message = "Out of system resources";
    c->Widget()->repaint();
    c->SetBounds(8, 8, 70, 30);
    ProcessEventsFor(50);
    c->Widget()->repaint();
    ProcessEventsFor(20);
    EXPECT_EQ(caught.messages, (std::vector<std::string>{"Canvas does not allow drawing", "Out of system resources",
                                                         "Out of system resources"}));
}

// Made where a freed control of the same kind was, a control is a new one:
// the errors of the freed control's paints are not its.
class RecycledControl : public FailingControl {
public:
    using FailingControl::FailingControl;
    static void* operator new(std::size_t size)
    {
        if (size > sizeof(place)) throw std::bad_alloc();
        return place;
    }
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static inline unsigned char place[65536];
};

TEST(PaintErrors, AControlMadeWhereAFreedOneWasHasNoneOfItsErrors)
{
    testing::TestApp();
    auto form = PlainForm();
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    testing::CaughtExceptions caught;
    const RecycledControl* before = nullptr;
    for (const bool waitForTheBox : {true, false}) {
        SCOPED_TRACE(waitForTheBox ? "its error settled" : "its error's report waiting");
        for (int made = 0; made < 2; ++made) {
            auto* c = PlaceOn<RecycledControl>(form.get(), "ctlFailing", Bounds(8, 8, 60, 30));
            if (before) {
                ASSERT_EQ(c, before) << "the fixture makes every control at one place";
            }
            before = c;
            c->failing = true;
            c->Widget()->repaint();
            if (waitForTheBox) ProcessEventsFor(10);
            TComponent::Free(c);
        }
        ProcessEventsFor(10);
    }
    EXPECT_EQ(caught.messages, std::vector<std::string>(4, "Canvas does not allow drawing"));
}

// A control made where a freed one was while the freed one's report still
// waits: its own error gets its own box, once, however often it paints.
TEST(PaintErrors, AControlMadeWhereAFreedOneWasIsBoxedOnceForItsOwnError)
{
    testing::TestApp();
    auto form = PlainForm();
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    testing::CaughtExceptions caught;
    auto* freed = PlaceOn<RecycledControl>(form.get(), "ctlFreed", Bounds(8, 8, 60, 30));
    freed->failing = true;
    freed->Widget()->repaint();
    TComponent::Free(freed);
    auto* c = PlaceOn<RecycledControl>(form.get(), "ctlFailing", Bounds(8, 8, 60, 30));
    ASSERT_EQ(static_cast<void*>(c), static_cast<void*>(freed)) << "the fixture makes every control at one place";
    c->failing = true;
    c->Widget()->repaint();
    ProcessEventsFor(50);
    c->Widget()->repaint();
    ProcessEventsFor(30);
    EXPECT_EQ(caught.messages, std::vector<std::string>(2, "Canvas does not allow drawing"));
    TComponent::Free(c);
}

// While another program holds the database's lock the grid's rows cannot be
// read. The user's OK comes at once: one box however long the lock lasts;
// while it waits or shows no row is read; a paint after it reads until the
// first row finds the lock. Once the lock has gone the next paint reads and
// keeps the rows.
TEST(GridPaintErrors, ALockedDatabaseIsBoxedOnceWhileTheLockLastsAndItsRowsAreReadWhenItGoes)
{
    testing::TestApp();
    LockableTable db(30);
    auto form = PlainForm();
    auto* grid = PlaceOn<TDBGrid>(form.get(), "grdLocked", Bounds(8, 8, 300, 200));
    grid->SetDataSource(&db.source);
    QWidget* viewport = Viewport(grid);
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    ASSERT_EQ(grid->CellText(5, 1), "T6");

    testing::CaughtExceptions caught(viewport);
    int readsWhileReported = -1;
    caught.whileReported = [&] {
        const int before = db.table.ReadsFrom(0, 29);
        viewport->repaint();
        grid->CellText(7, 1);
        readsWhileReported = db.table.ReadsFrom(0, 29) - before;
    };
    db.table.Refresh();
    db.Lock(true);
    viewport->repaint();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) QApplication::processEvents();
    EXPECT_EQ(caught.messages, std::vector<std::string>{"database is locked"});
    EXPECT_EQ(caught.inPaint, std::vector<bool>{false});
    EXPECT_EQ(readsWhileReported, 0) << "rows read while the report showed";

    const int before = db.table.ReadsFrom(0, 29);
    viewport->repaint();
    EXPECT_EQ(db.table.ReadsFrom(0, 29) - before, 1) << "reads in one paint of the locked grid";
    EXPECT_EQ(grid->CellText(1, 1), "");

    db.Lock(false);
    viewport->update();
    ProcessEventsUntil([&] { return db.table.reads[5] > 1; });
    EXPECT_EQ(KeptTargets(grid, db, 0, 5), Targets(0, 5));
    ProcessEventsFor(10);
    EXPECT_EQ(caught.messages.size(), 1u);
}

// A list item or a grid row that fails to draw for good is reported once and
// shows blank; the items and rows after it are drawn, and the grid tries the
// row again on later paints, so that it shows once it reads.
TEST(PaintErrors, APartThatFailsForGoodShowsBlankAndTheRestIsDrawn)
{
    testing::TestApp();
    {
        SCOPED_TRACE("a list box's item");
        auto form = PlainForm();
        auto* lb = PlaceOn<TListBox>(form.get(), "lbFailing", Bounds(8, 8, 120, 80));
        lb->Items().SetText("one\ntwo\nthree\n");
        lb->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
        std::vector<int> drawn;
        lb->OnDrawItem = [&drawn](TComponent*, int index, const TRect&, TOwnerDrawState) {
            if (index == 1) throw std::runtime_error("No picture for item 1");
            drawn.push_back(index);
        };
        testing::CaughtExceptions caught(Viewport(lb));
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        ProcessEventsFor(50);
        drawn.clear();
        Viewport(lb)->repaint();
        EXPECT_EQ(drawn, (std::vector<int>{0, 2}));
        EXPECT_EQ(caught.messages, std::vector<std::string>{"No picture for item 1"});
    }
    {
        SCOPED_TRACE("a data grid's row");
        LockableTable db(30);
        db.table.damagedRow = 1;
        auto form = PlainForm();
        auto* grid = PlaceOn<TDBGrid>(form.get(), "grdDamaged", Bounds(8, 8, 300, 200));
        grid->SetDataSource(&db.source);
        testing::CaughtExceptions caught(Viewport(grid));
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        ProcessEventsFor(50);
        EXPECT_EQ(caught.messages, std::vector<std::string>{"database disk image is malformed"});
        EXPECT_EQ(grid->CellText(1, 1), "");
        // The rows after it were read and kept; it is read on every paint.
        const int triesBefore = db.table.reads[1];
        Viewport(grid)->repaint();
        EXPECT_EQ(db.table.reads[1], triesBefore + 1);
        EXPECT_EQ(KeptTargets(grid, db, 2, 6), Targets(2, 6));
        EXPECT_EQ(db.table.reads[2], 1);

        db.table.damagedRow = -1;
        Viewport(grid)->repaint();
        EXPECT_EQ(KeptTargets(grid, db, 0, 6), Targets(0, 6));
        ProcessEventsFor(10);
        EXPECT_EQ(caught.messages.size(), 1u);
    }
}

// A move of the dataset's current record (the navigator's buttons, a row
// chosen in the grid or with the keys, a search) changes no row shown: the
// rows read are kept and a row's settled error stays settled.
TEST(GridPaintErrors, AMoveOfTheCurrentRecordKeepsTheRowsReadAndTheSettledError)
{
    testing::TestApp();
    struct Move {
        const char* name;
        std::function<void(db::TTable&, QTableView*)> move;
    };
    const Move moves[] = {
        {"Next, Next and Prior",
         [](db::TTable& t, QTableView*) {
             t.Next();
             t.Next();
             t.Prior();
         }},
        {"First", [](db::TTable& t, QTableView*) { t.First(); }},
        {"a row chosen in the grid", [](db::TTable&, QTableView* v) { v->setCurrentIndex(v->model()->index(6, 1)); }},
        {"the Down key", [](db::TTable&, QTableView* v) { testing::KeyClick(v, Qt::Key_Down); }},
        {"a search landing on a row",
         [](db::TTable& t, QTableView*) {
             ASSERT_TRUE(t.Locate({"Target", db::TLocateOperator::loEqual, db::TValue("T7")}, db::TLocateFrom::lfTop));
         }},
        {"a key found", [](db::TTable& t, QTableView*) { ASSERT_TRUE(t.FindKey({db::TValue(std::int64_t(6))})); }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        LockableTable db(30);
        db.table.damagedRow = 1;
        db.table.SetRecNo(5);
        auto form = PlainForm();
        auto* grid = PlaceOn<TDBGrid>(form.get(), "grdDamaged", Bounds(8, 8, 300, 200));
        grid->SetDataSource(&db.source);
        auto* view = static_cast<QTableView*>(grid->HostedWidget());
        testing::CaughtExceptions caught(view->viewport());
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        ProcessEventsFor(50);
        ASSERT_EQ(caught.messages, std::vector<std::string>{"database disk image is malformed"});
        const int readsBefore = db.table.ReadsFrom(2, 3);
        const int recNo = db.table.RecNo();
        m.move(db.table, view);
        EXPECT_NE(db.table.RecNo(), recNo) << "the move did not move";
        view->viewport()->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages.size(), 1u) << "the settled error boxed again";
        EXPECT_EQ(db.table.ReadsFrom(2, 3), readsBefore) << "rows read again";
        EXPECT_EQ(grid->CurrentRow(), db.table.RecNo() - 1);
    }
}

// The user scrolls the grid so that its damaged row, boxed when it was first
// drawn, goes out of view, and then moves onto it with a key: the move's read
// fails and is boxed, and the grid painted under that box and after it
// raises the same error, which is the one boxed. One box for the move.
TEST(GridPaintErrors, AMoveOntoADamagedRowAfterAScrollIsBoxedOnce)
{
    testing::TestApp();
    struct Move {
        const char* name;
        int from;  // the current row before (0-based)
        int key;
    };
    const Move moves[] = {{"Down from the row before", 0, Qt::Key_Down}, {"Up from the row after", 2, Qt::Key_Up}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        LockableTable db(30);
        db.table.damagedRow = 1;
        db.table.SetRecNo(m.from + 1);
        auto form = PlainForm();
        auto* grid = PlaceOn<TDBGrid>(form.get(), "grdDamaged", Bounds(8, 8, 300, 200));
        grid->SetDataSource(&db.source);
        auto* view = static_cast<QTableView*>(grid->HostedWidget());
        testing::CaughtExceptions caught(view->viewport());
        caught.whileReported = [&] {
            // The box uncovers the grid.
            if (!view->viewport()->testAttribute(Qt::WA_WState_InPaintEvent)) view->viewport()->repaint();
        };
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        ProcessEventsFor(50);
        ASSERT_EQ(caught.messages, std::vector<std::string>{"database disk image is malformed"});
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        ProcessEventsFor(30);
        ASSERT_GT(view->rowAt(0), 1) << "the damaged row is still in view";
        ASSERT_EQ(caught.messages.size(), 1u);
        testing::KeyClick(view, m.key);
        ProcessEventsFor(50);
        EXPECT_EQ(caught.messages, (std::vector<std::string>(2, "database disk image is malformed")));
        view->viewport()->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages.size(), 2u);
    }
}

// A paint's read finds another connection's lock at once, however long the
// connection waits for a lock otherwise; a run's statements still wait.
// Once the lock has gone, the grid shows its rows without anything else
// painting it.
TEST(GridPaintErrors, APaintDoesNotWaitForALockAndTheRowsComeBackOnceItGoes)
{
    testing::TestApp();
    constexpr int kWaitMs = 1000;
    LockableTable db(30);
    db.cn.SetBusyTimeout(kWaitMs);
    auto form = PlainForm();
    auto* grid = PlaceOn<TDBGrid>(form.get(), "grdLocked", Bounds(8, 8, 300, 200));
    grid->SetDataSource(&db.source);
    QWidget* viewport = Viewport(grid);
    ASSERT_TRUE(testing::ShowAndActivate(form.get()));
    testing::CaughtExceptions caught(viewport);
    db.table.Refresh();
    db.Lock(true);
    viewport->repaint();
    ProcessEventsUntil([&] { return !caught.messages.empty(); });
    ASSERT_EQ(caught.messages, std::vector<std::string>{"database is locked"});
    const int readsBefore = db.table.ReadsFrom(0, 29);
    QElapsedTimer clock;
    clock.start();
    viewport->repaint();
    EXPECT_LT(clock.elapsed(), kWaitMs / 2) << "the paint waited for the lock";
    EXPECT_EQ(db.table.ReadsFrom(0, 29) - readsBefore, 1) << "reads in one paint of the locked grid";

    clock.restart();
    {
        const db::TBusyWaitScope run;
        EXPECT_THROW(db.cn.ExecSQL("SELECT count(*) FROM obs"), db::EDatabaseError);
    }
    EXPECT_GE(clock.elapsed(), kWaitMs - 50) << "a run's statement no longer waits for a lock";

    db.Lock(false);
    clock.restart();
    const int fifthRowReads = db.table.reads[5];
    while (db.table.reads[5] == fifthRowReads && clock.elapsed() < 3000) QApplication::processEvents();
    EXPECT_EQ(KeptTargets(grid, db, 0, 5), Targets(0, 5));
    EXPECT_EQ(caught.messages.size(), 1u);
}

}  // namespace
}  // namespace vxl::ui
