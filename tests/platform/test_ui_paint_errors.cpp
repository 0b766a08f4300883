// Errors raised while controls paint, for every kind of control whose
// drawing runs inside Qt's paint: each is reported from the event loop after
// the paint, once, and again when it comes back after its report.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTableView>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/table.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/std_lists.h"
#include "tests/platform/db_test_support.h"
#include "tests/platform/paint_error_support.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::FailingPaint;
using testing::PlaceOn;

// A control whose paint raises while failing holds.
class FailingControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    bool failing = false;

protected:
    void Paint() override
    {
        if (failing) throw std::runtime_error("Canvas does not allow drawing");
        Canvas().Brush().Color = clRed;
        Canvas().FillRect(Rect(0, 0, Width(), Height()));
    }
};

// Fifty rows in a database file that a second connection can lock.
class LockableTable {
public:
    LockableTable()
    {
        db::testing::CreateDatabase(cn, scratch / "obs.sdb",
                                    "CREATE TABLE obs (ID INTEGER, Target TEXT);"
                                    "CREATE UNIQUE INDEX ObsID ON obs (ID);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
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
    db::TTable table{&cn};
    db::TDataSource source{&table};
    db::TConnection locker;
};

TEST(PaintErrors, AreReportedAfterThePaintOnceAndAgainWhenTheyComeBack)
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
             QWidget* viewport = static_cast<QAbstractScrollArea*>(lb->HostedWidget())->viewport();
             return FailingPaint{viewport, [failing](bool on) { *failing = on; }, "No picture for item 1", {}};
         }},
        // The grid reads its rows while it paints: a locked database fails
        // every row it shows, and the rows are read again once unlocked.
        {"a data grid's rows",
         [&db](TCustomForm* form) {
             db = std::make_unique<LockableTable>();
             auto* grid = PlaceOn<TDBGrid>(form, "grdFailing", Bounds(8, 8, 300, 200));
             grid->SetDataSource(&db->source);
             auto* view = static_cast<QTableView*>(grid->HostedWidget());
             LockableTable* t = db.get();
             return FailingPaint{view->viewport(),
                                 [t](bool on) {
                                     // Rows read before were kept: read them again.
                                     if (on) t->table.Refresh();
                                     t->Lock(on);
                                 },
                                 "database is locked", [grid] {
                                     EXPECT_EQ(grid->CellText(1, 1), "T2");
                                 }};
         }},
    };
    for (const Subject& s : subjects) {
        SCOPED_TRACE(s.name);
        auto form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 240);
        const FailingPaint subject = s.make(form.get());
        ASSERT_TRUE(testing::ShowAndActivate(form.get()));
        testing::ExpectPaintErrorReportedAfterThePaint(subject);
        form.reset();
        db.reset();
    }
}

}  // namespace
}  // namespace vxl::ui
