/*
 * Runs a data grid and a navigator that share one data source against a scratch database, and
 * checks that the dataset's record, the grid's current row and the Qt view's current index stay in
 * step. Movement is tested both ways: navigator buttons move the dataset and the grid follows, and
 * a row chosen in the view moves the dataset. Records count from 1 and grid rows from 0, so record
 * n is row n - 1. Other tests switch the source, remove it or close the dataset.
 */
#include <gtest/gtest.h>

#include <QTableView>
#include <QToolButton>

#include <string>
#include <vector>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/ui/db_grid.h"
#include "tests/platform/db_test_support.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;

// Fifty observations ordered by ID, and a second table of three targets.
const char* const kSchema =
    "CREATE TABLE obs (ID INTEGER, Target TEXT, Mag REAL);"
    "CREATE UNIQUE INDEX ObsID ON obs (ID);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
    " INSERT INTO obs SELECT i, 'T' || (51 - i), 10 + i / 10.0 FROM n;"
    "CREATE TABLE targets (Name TEXT);"
    "INSERT INTO targets VALUES ('Vesta'), ('Ceres'), ('Pallas');";

// Both controls start on dsObs; targets is open as well but stays unbound until a test hands
// dsTargets to the grid.
class DbGridTest : public testing::StdControlTest {
protected:
    void SetUp() override
    {
        StdControlTest::SetUp();
        db::testing::CreateDatabase(cn, scratch / "obs.sdb", kSchema);
        obs.SetTableName("obs");
        obs.SetIndexName("ObsID");
        obs.Open();
        targets.SQL().SetText("select * from targets");
        targets.Open();
        grid = PlaceOn<TDBGrid>(form.get(), "grdObs", Bounds(0, 0, 320, 180));
        nav = PlaceOn<TDBNavigator>(form.get(), "navObs", Bounds(0, 190, 240, 25));
        grid->SetDataSource(&dsObs);
        nav->SetDataSource(&dsObs);
        Show();
    }
    void TearDown() override
    {
        StdControlTest::TearDown();
    }
    QTableView* view() { return static_cast<QTableView*>(grid->HostedWidget()); }

    // Members are destroyed in reverse order, so the data sources go before the datasets, those
    // before the connection, and the scratch goes last.
    db::testing::DbScratch scratch;
    db::TConnection cn;
    db::TTable obs{&cn};
    db::TQuery targets{&cn};
    db::TDataSource dsObs{&obs};
    db::TDataSource dsTargets{&targets};
    TDBGrid* grid = nullptr;
    TDBNavigator* nav = nullptr;
};

TEST_F(DbGridTest, ShowsTitlesAndRowsReadByPositionWithoutMovingTheDataset)
{
    EXPECT_EQ(grid->RowCount(), 50);
    ASSERT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(view()->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Target");
    // Row 0 is ID 1, whose target is 'T' || (51 - 1), or T50. Row 50 is one past the end and gives
    // empty text, not an error.
    EXPECT_EQ(grid->CellText(0, 1), "T50");
    EXPECT_EQ(grid->CellText(49, 0), "50");
    EXPECT_EQ(grid->CellText(50, 0), "");
    EXPECT_EQ(obs.RecNo(), 1);
    // RecordAt counts from 1 and leaves the cursor alone: record 50 holds T1 (51 - 50) while RecNo
    // stays 1.
    EXPECT_EQ(obs.RecordAt(50)[1].AsString(), "T1");
    EXPECT_EQ(obs.RecNo(), 1);
    EXPECT_THROW(obs.RecordAt(51), db::EDatabaseError);
    EXPECT_THROW(obs.RecordAt(0), db::EDatabaseError);
}

TEST_F(DbGridTest, NavigatorMovesTheDatasetAndTheGridsCurrentRowFollows)
{
    struct Step {
        TNavigateBtn button;
        int recNo;
        bool firstEnabled;
        bool lastEnabled;
    };
    // Steps build on one another, so their order matters. The Prior from 2 to 1 leaves First
    // enabled, whereas the First button turns it off at once.
    const Step steps[] = {
        {TNavigateBtn::nbLast, 50, true, false},  {TNavigateBtn::nbPrior, 49, true, true},
        {TNavigateBtn::nbFirst, 1, false, true},  {TNavigateBtn::nbNext, 2, true, true},
        {TNavigateBtn::nbRefresh, 2, true, true}, {TNavigateBtn::nbPrior, 1, true, true},
        // A Prior that cannot move still tells the navigator it is at the start.
        {TNavigateBtn::nbPrior, 1, false, true},
    };
    // Indexing by int(button) needs the child order to match the enum's values.
    const auto buttons = nav->HostedWidget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(buttons.size(), 5);
    std::vector<TNavigateBtn> clicked;
    nav->OnClick = [&](TComponent*, TNavigateBtn b) { clicked.push_back(b); };
    for (const Step& s : steps) {
        buttons[int(s.button)]->click();
        EXPECT_EQ(obs.RecNo(), s.recNo) << int(s.button);
        EXPECT_EQ(grid->CurrentRow(), s.recNo - 1) << int(s.button);
        EXPECT_EQ(view()->currentIndex().row(), s.recNo - 1) << int(s.button);
        EXPECT_EQ(buttons[int(TNavigateBtn::nbFirst)]->isEnabled(), s.firstEnabled) << int(s.button);
        EXPECT_EQ(buttons[int(TNavigateBtn::nbLast)]->isEnabled(), s.lastEnabled) << int(s.button);
    }
    // The Prior that moved nothing is reported too, so seven clicks give seven entries.
    EXPECT_EQ(clicked.size(), std::size(steps));
    // Refresh shows rows written meanwhile.
    cn.ExecSQL("UPDATE obs SET Target = 'changed' WHERE ID = 2");
    nav->BtnClick(TNavigateBtn::nbRefresh);
    EXPECT_EQ(grid->CellText(1, 1), "changed");
    // Choosing a row in the grid moves the dataset.
    view()->setCurrentIndex(view()->model()->index(9, 0));
    EXPECT_EQ(obs.RecNo(), 10);
}

TEST_F(DbGridTest, SwitchingTheDataSourceRebindsAndADoubleClickFiresOnDblClick)
{
    grid->SetDataSource(&dsTargets);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->ColumnCount(), 1);
    EXPECT_EQ(grid->CellText(2, 0), "Pallas");
    // The old source's moves no longer reach the grid.
    obs.Last();
    // targets goes from its first record to its second, while obs now stands on record 50.
    targets.Next();
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(view()->currentIndex().row(), 1);
    grid->SetDataSource(nullptr);
    EXPECT_EQ(grid->RowCount(), 0);
    grid->SetDataSource(&dsObs);
    EXPECT_EQ(grid->RowCount(), 50);
    // The grid takes up the record where its new source stands: obs was left on 50, hence row 49.
    EXPECT_EQ(view()->currentIndex().row(), 49);

    int dbl = 0;
    grid->OnDblClick = [&](TComponent*) { ++dbl; };
    testing::MouseDoubleClick(view()->viewport(), {20, 8});
    EXPECT_EQ(dbl, 1);
    // Read-only: a double click opens no editor.
    EXPECT_EQ(view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view()->indexWidget(view()->currentIndex()), nullptr);
}

TEST_F(DbGridTest, AClosedDatasetEmptiesTheGridAndDisablesTheNavigator)
{
    obs.Close();
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_FALSE(nav->ButtonEnabled(TNavigateBtn::nbRefresh));
    // No expectation here: the press on a closed dataset passes if it throws nothing.
    nav->BtnClick(TNavigateBtn::nbNext);
    obs.Open();
    // The binding outlives the close, so opening again refills the grid without another
    // SetDataSource.
    EXPECT_EQ(grid->RowCount(), 50);
    EXPECT_TRUE(nav->ButtonEnabled(TNavigateBtn::nbNext));
}

}  // namespace
}  // namespace vxl::ui
