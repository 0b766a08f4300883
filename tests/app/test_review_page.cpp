// The Review page on databases built from schema/: every database and table
// lists and opens with its row count, the index list, the searches from the
// top, forward and backward, hostile search texts, the date picker and the
// switch between the two modules' tables.
#include <QCalendarWidget>
#include <QTableView>

#include <optional>

#include "platform/db/query.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/render.h"
#include "tests/controls/date_field_clicks.h"
#include "tests/controls/picture_dump.h"

#include "tests/app/review_page_rig.h"

namespace vxl {
namespace {

using testing::ReviewPageRig;

// The rig supplies the page, its form, the databases and the helpers such as Show, Choose and
// Entries. The empty subclass only gives the tests their suite name.
class ReviewPage : public ReviewPageRig {};

TEST_F(ReviewPage, EveryDatabaseAndTableListsAndOpensWithItsRecordCount)
{
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(Entries(page->cmbxDBs), (std::vector<std::string>{"aavso", "alcdef", "asteroids", "astrometry",
                                                                "doublestars", "families", "photometry",
                                                                "searches", "settings"}));
    // At start: "asteroids", its first table, ordered by its first index.
    EXPECT_EQ(page->CurrentDB, "asteroids");
    EXPECT_EQ(page->cmbxDBs->Text(), "asteroids");
    EXPECT_EQ(page->cmbxTables->Text(), "mpcorb");
    EXPECT_EQ(Entries(page->cmbxIndex), (std::vector<std::string>{"MPCDesig", "MPCName", "MPCNumber"}));
    EXPECT_EQ(page->cmbxIndex->Text(), "MPCDesig");
    EXPECT_EQ(page->lblRecords->Caption(), "Records: 8");
    EXPECT_EQ(page->dbgrdGeneric->RowCount(), 8);
    // The first row in the order of MPCDesig, which shows that the index is applied to the data
    // and not just shown in the list.
    EXPECT_EQ(CurrentField("Desig"), "2001 QB");
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    testing::KeepPicture(ui::RenderControl(*form), "review_page");

    for (const std::string& database : Entries(page->cmbxDBs)) {
        Choose(page->cmbxDBs, database);
        EXPECT_EQ(page->CurrentDB, database);
        // DoAA tells which module's table the page shows, and it is true for "aavso" alone.
        EXPECT_EQ(page->DoAA, database == "aavso");
        // The tables the file holds, read independently.
        db::TConnection cn;
        // A connection of the test's own, so the expected tables and counts do not come through
        // the page that is being checked.
        cn.SetDatabase(dbs.Path(database + ".sdb"));
        cn.Open();
        std::vector<std::string> expected;
        {
            db::TQuery q(&cn);
            // Names starting with "sqlite" are SQLite's own tables and are not offered. Sorting by
            // lower(name) keeps capital letters from coming first.
            q.SQL().SetText("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"
                            " ORDER BY lower(name)");
            for (q.Open(); !q.Eof(); q.Next()) expected.push_back(q.Fields(0).AsString());
        }
        // An ASSERT, because the loop below chooses tables by these names and would say little if
        // the lists differed.
        ASSERT_EQ(Entries(page->cmbxTables), expected) << database;
        for (const std::string& table : expected) {
            Choose(page->cmbxTables, table);
            // The table name is quoted as an identifier, so a name that is also an SQL keyword
            // would still work.
            const std::int64_t count = cn.ExecSQLScalar("SELECT count(*) FROM \"" + table + "\"").AsInteger();
            EXPECT_EQ(page->lblRecords->Caption(), "Records: " + std::to_string(count)) << database << "." << table;
            EXPECT_EQ(page->dbgrdGeneric->RowCount(), count) << database << "." << table;
            EXPECT_EQ(page->GenericTable().TableName(), table);
            // SQLite names the indexes it makes itself "sqlite_autoindex_...", so a name with
            // "SQL" in it would mean one had slipped into the list.
            for (const std::string& index : Entries(page->cmbxIndex))
                EXPECT_EQ(rtl::UpperCase(index).find("SQL"), std::string::npos) << index;
            // Where indexes are offered, the first one must be in use at once. A table without any
            // has nothing to compare.
            if (page->cmbxIndex->Items().Count() > 0) {
                EXPECT_EQ(page->GenericTable().IndexName(), page->cmbxIndex->Items()[0]);
            }
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ReviewPage, OnlyNamedColumnIndexesAreOffered)
{
    Show("searches", "uniqcodes");
    EXPECT_TRUE(Entries(page->cmbxIndex).empty());  // only "sqlite_autoindex_uniqcodes_1"
    // An empty index name means that the table is open without a sort, so its rows come in their
    // natural order.
    EXPECT_EQ(page->GenericTable().IndexName(), "");
    EXPECT_EQ(CurrentField("Code"), "zz");  // natural order
    Show("searches", "exprs");
    EXPECT_EQ(Entries(page->cmbxIndex), std::vector<std::string>{"ObjName"});
    EXPECT_EQ(CurrentField("Name"), "a");
    EXPECT_EQ(Entries(page->cmbxTables), (std::vector<std::string>{"exprs", "uniqcodes"}));  // no view
}

TEST_F(ReviewPage, ChoosingAnIndexReordersAndGoesToTheFirstRow)
{
    Choose(page->cmbxIndex, "MPCName");
    EXPECT_EQ(page->GenericTable().IndexName(), "MPCName");
    // Digits sort before letters, which puts "100% pure" first.
    EXPECT_EQ(CurrentField("Name"), "100% pure");
    EXPECT_EQ(page->dbgrdGeneric->CurrentRow(), 0);
    // Moves away from the first row, so that being on it afterwards can only come from the new
    // choice of index.
    page->GenericTable().Last();
    Choose(page->cmbxIndex, "MPCNumber");
    // RecNo counts from 1, while the grid's CurrentRow, checked above, counts from 0.
    EXPECT_EQ(page->GenericTable().RecNo(), 1);
    EXPECT_EQ(page->GenericTable().FieldByName("Number").AsInteger(), 0);
}

TEST_F(ReviewPage, TheSameTablePickedAgainIsReopenedAndTheSameDatabaseIsNot)
{
    // The row is added behind the page's back, so the caption works as a marker: "Records: 8"
    // means that the table has not been opened again, "Records: 9" that it has.
    Exec("asteroids.sdb", "INSERT INTO mpcorb (Number, Name) VALUES (9, 'Metis')");
    // Choosing the database shown again does nothing.
    page->cmbxDBsDropDown(page->cmbxDBs);
    Choose(page->cmbxDBs, "asteroids");
    EXPECT_EQ(page->lblRecords->Caption(), "Records: 8");
    // Closing the table list without a pick does nothing either.
    if (page->cmbxTables->OnCloseUp) page->cmbxTables->OnCloseUp(page->cmbxTables);
    // Lets pending events run first, so that a reopening put off until later would also be caught.
    ui::Application().ProcessMessages();
    EXPECT_EQ(page->lblRecords->Caption(), "Records: 8");
    // The table shown picked again is opened again.
    Choose(page->cmbxTables, "mpcorb");
    ui::Application().ProcessMessages();
    // Picking the shown table again is the way to refresh it: the inserted ninth row now counts.
    EXPECT_EQ(page->lblRecords->Caption(), "Records: 9");
    EXPECT_EQ(page->dbgrdGeneric->RowCount(), 9);
    // Its table closed (as an import closes it), the database shown picked
    // again opens the table again, in its first sort.
    Choose(page->cmbxIndex, "MPCName");
    page->GenericTable().Close();
    // A closed table shows the label without a number, not a zero.
    EXPECT_EQ(page->lblRecords->Caption(), "Records: ");
    // The same pick did nothing earlier because the table was open. Now that it is closed, the
    // page opens it again.
    Choose(page->cmbxDBs, "asteroids");
    EXPECT_TRUE(page->GenericTable().Active());
    EXPECT_EQ(page->GenericTable().TableName(), "mpcorb");
    EXPECT_EQ(page->cmbxIndex->Text(), "MPCDesig");
    EXPECT_EQ(page->GenericTable().IndexName(), "MPCDesig");
    EXPECT_EQ(page->lblRecords->Caption(), "Records: 9");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The search controls' texts, character for character: the search box's
// hint, the options' caption, entries and first choice, the picker's
// format, the sort list's label.
TEST_F(ReviewPage, TheSearchControlsTextsAreTheirOwn)
{
    const ui::TStrings& options = page->rgSearchOption->Items();
    // The entries are joined with "|", so that one comparison covers their number, order and
    // spelling, including the space at the start of each.
    std::string entries;
    for (int i = 0; i < options.Count(); ++i) entries += (i ? "|" : "") + options[i];
    // An ItemIndex of -1 means that no option is chosen. The check for it gives an empty text,
    // which then fails the comparison, instead of an index outside the list.
    const struct {
        const char* what;
        std::string shown;
        std::string expected;
    } texts[] = {
        {"search hint", page->srchTable->Hint(),
         "Names: case-insensitive, partial match\rNumbers: Exact match\rDates: >=; Use picker to convert to a "
         "numeric value (not a JD) "},
        {"options caption", page->rgSearchOption->Caption(), " Start from "},
        {"options", entries, " Top| Here| Back"},
        {"option chosen at start", page->rgSearchOption->ItemIndex() >= 0 ? options[page->rgSearchOption->ItemIndex()] : "",
         " Top"},
        {"picker format", page->dtpStart->Format(), "yyyy-MM-dd"},
        {"sort label", page->lblIndex->Caption(), "Sort"},
    };
    for (const auto& t : texts) EXPECT_EQ(t.shown, t.expected) << t.what;
    EXPECT_TRUE(page->srchTable->ShowHint());
}

TEST_F(ReviewPage, TheAAVSODatabaseIsShownThroughTheAAVSOModule)
{
    TdmAAVSO& aavso = *vxl->dmAAVSO();
    TdmVXLSQLite& sql = *vxl->dmSQL();
    // The second round tests the way back from the settings database to the AAVSO one, which a
    // single pass would not reach.
    for (int round = 0; round < 2; ++round) {
        Show("aavso", "aavso_header");
        EXPECT_TRUE(page->DoAA);
        // The grid and the navigator must switch together; otherwise the buttons would move
        // through a table that is not on view.
        EXPECT_EQ(page->dbgrdGeneric->DataSource(), &aavso.dsTGeneric);
        EXPECT_EQ(page->dbnavGeneric->DataSource(), &aavso.dsTGeneric);
        // Addresses are compared, because the page must hand out the module's own table and not
        // another one with equal contents.
        EXPECT_EQ(&page->GenericTable(), &aavso.fdtGeneric);
        EXPECT_EQ(aavso.fdtGeneric.Connection(), &aavso.fdcnxAAVSO);
        EXPECT_EQ(page->lblRecords->Caption(), "Records: 2");
        EXPECT_EQ(page->dbgrdGeneric->CellText(1, 1), "RR Lyr");
        Show("settings", "transforms");
        EXPECT_FALSE(page->DoAA);
        // Back to the other module, and its shared table must be tied to the settings connection
        // as well.
        EXPECT_EQ(page->dbgrdGeneric->DataSource(), &sql.dsGeneric);
        EXPECT_EQ(sql.fdtblGeneric.Connection(), &sql.fdcnxSettings);
        EXPECT_EQ(page->lblRecords->Caption(), "Records: 3");
    }
}

// One search: open the table, sort by index, go to the row holding start, type the text and invoke
// the search from the chosen option. The result is read from field, which need not be the field
// that is searched.
struct SearchCase {
    const char* database;
    const char* table;
    const char* index;
    const char* start;  // a value of the index's first field: the row the search starts on
    const char* typed;
    int option;                        // 0 Top, 1 Here, 2 Back
    std::optional<std::string> found;  // the row's value of `field`; nullopt: the row stays
    const char* field;
};

TEST_F(ReviewPage, EachSearchKindFindsTheFirstHitFromTopHereAndBack)
{
    // In name order, "Vesta" comes before "a_b" and "axb", as capitals sort before small letters.
    // "Here" leaves out the current row: "A" typed on "Pallas" gives "Vesta", and typed on "Vesta"
    // gives "a_b", though both starting names contain an "a". "2024" typed on day 45000 counts as
    // day 2024, so the next row, "Ceres night", is found and not "Vesta 2024".
    const SearchCase cases[] = {
        // Text: partial, any letter case, in index order.
        {"asteroids", "mpcorb", "MPCName", "Vesta", "al", 0, "Pallas", "Name"},
        {"asteroids", "mpcorb", "MPCName", "Pallas", "A", 1, "Vesta", "Name"},
        {"asteroids", "mpcorb", "MPCName", "Vesta", "A", 1, "a_b", "Name"},
        {"asteroids", "mpcorb", "MPCName", "axb", "ES", 2, "Vesta", "Name"},
        {"asteroids", "mpcorb", "MPCName", "100% pure", "ES", 2, std::nullopt, "Name"},
        {"asteroids", "mpcorb", "MPCName", "axb", "zz", 0, std::nullopt, "Name"},
        // Numbers: exact match.
        {"asteroids", "mpcorb", "MPCNumber", "7", "4", 0, "Vesta", "Name"},
        {"asteroids", "mpcorb", "MPCNumber", "0", "0", 1, "100% pure", "Name"},
        {"asteroids", "mpcorb", "MPCNumber", "7", "0", 2, "axb", "Name"},
        {"asteroids", "mpcorb", "MPCNumber", "1", " 2 ", 0, "Pallas", "Name"},
        // Identifiers.
        {"photometry", "phsess", "phsessID", "1", "3", 0, "Vesta 2024", "SessName"},
        {"photometry", "phsess", "phsessID", "3", "1", 2, "Ceres night", "SessName"},
        {"photometry", "phsess", "phsessID", "3", "1", 1, std::nullopt, "SessName"},
        // Dates: the first row on or after the day count.
        {"photometry", "phsess", "phsessSessDate", "45000", "45292", 0, "Ceres night", "SessName"},
        {"photometry", "phsess", "phsessSessDate", "45292.3", "45292", 1, "Vesta 2024", "SessName"},
        {"photometry", "phsess", "phsessSessDate", "45300.5", "45292", 2, "Vesta 2024", "SessName"},
        {"photometry", "phsess", "phsessSessDate", "45000", "45292.5", 0, "Vesta 2024", "SessName"},
        // Not a number: the date field is skipped and the next field tried;
        // a number is a day count first.
        {"photometry", "phsess", "phsessSessDate", "45300.5", "ceres", 0, "Ceres night", "SessName"},
        {"photometry", "phsess", "phsessSessDate", "45000", "2024", 1, "Ceres night", "SessName"},
    };
    for (const SearchCase& c : cases) {
        const std::string what = std::string(c.index) + " '" + c.typed + "' from " + std::to_string(c.option);
        Show(c.database, c.table);
        Choose(page->cmbxIndex, c.index);
        db::TTable& t = page->GenericTable();
        const std::string first = t.IndexFields().front();
        // The empty loop stops on the first row in index order with the starting value. This
        // matters for Number 0, which several rows share.
        for (t.First(); !t.Eof() && t.FieldByName(first).AsString() != c.start; t.Next()) {}
        // If the value was not found, the search would start somewhere else and prove nothing, so
        // the test ends here.
        ASSERT_EQ(t.FieldByName(first).AsString(), c.start) << what;
        // Kept for the cases without a hit, where the row must not move.
        const std::string before = CurrentField(c.field);
        page->rgSearchOption->SetItemIndex(c.option);
        page->srchTable->SetText(c.typed);
        // Sends a real Return key to the hosted edit, so the path from the key to the search is
        // tested too.
        ui::testing::KeyClick(page->srchTable->HostedWidget(), Qt::Key_Return, "\r");
        EXPECT_EQ(CurrentField(c.field), c.found.value_or(before)) << what;
        // The grid must follow the table; the 1 is taken off because RecNo starts at 1 and grid
        // rows at 0.
        EXPECT_EQ(page->dbgrdGeneric->CurrentRow(), t.RecNo() - 1) << what;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ReviewPage, HostileTextsFindWhatMatchesAndRaiseNothing)
{
    struct Case {
        const char* table;
        const char* index;
        const char* typed;
        std::optional<std::string> found;  // Name or SessName; nullopt: the row stays
    };
    // "%" and "_" must count as plain characters. As an SQL wildcard, "_" would stand for any
    // character and stop at the first row, "100% pure"; taken literally, it finds "a_b". "1e400"
    // is too large for a double, and like the other texts that are not usable numbers it leaves
    // the row alone.
    const Case cases[] = {
        {"mpcorb", "MPCName", "o'b", "O'Brien"},
        {"mpcorb", "MPCName", "'", "O'Brien"},
        {"mpcorb", "MPCName", "%", "100% pure"},
        {"mpcorb", "MPCName", "_", "a_b"},
        {"mpcorb", "MPCName", "x' OR '1'='1", std::nullopt},
        {"mpcorb", "MPCName", "\"Name\"", std::nullopt},
        {"mpcorb", "MPCNumber", "Vesta", std::nullopt},
        {"mpcorb", "MPCNumber", "4; DROP TABLE mpcorb", std::nullopt},
        {"mpcorb", "MPCNumber", "", std::nullopt},
        {"phsess", "phsessID", "abc", std::nullopt},
        {"phsess", "phsessID", "1e400", std::nullopt},
        {"phsess", "phsessSessDate", "'45292'", std::nullopt},
    };
    for (const Case& c : cases) {
        // The comparison with a std::string compares the letters; two char pointers would compare
        // addresses.
        Show(c.table == std::string("mpcorb") ? "asteroids" : "photometry", c.table);
        Choose(page->cmbxIndex, c.index);
        const char* field = c.table == std::string("mpcorb") ? "Name" : "SessName";
        // Starts on the last row, so that a hit from the top has to move and a search without a
        // hit has to stay.
        page->GenericTable().Last();
        const std::string before = CurrentField(field);
        page->rgSearchOption->SetItemIndex(0);
        page->srchTable->SetText(c.typed);
        page->srchTable->OnInvokeSearch(page->srchTable);
        EXPECT_EQ(CurrentField(field), c.found.value_or(before)) << c.typed;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // All eight rows are still there, so the typed DROP TABLE was not run.
    EXPECT_EQ(Scalar("asteroids.sdb", "SELECT count(*) FROM mpcorb").AsInteger(), 8);
}

TEST_F(ReviewPage, PickingADateWritesItsDayCount)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    page->dtpStart->DropDown();
    ASSERT_TRUE(page->dtpStart->DroppedDown());
    QCalendarWidget* calendar = page->dtpStart->Calendar();
    // This only marks the day in the calendar; the Return key below is what accepts it.
    calendar->setSelectedDate(QDate(2024, 1, 1));
    // The calendar widget keeps its days in an inner table view, and the key has to go to that
    // view.
    auto* view = calendar->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    ui::testing::KeyClick(view, Qt::Key_Return, "\r");
    EXPECT_EQ(page->dtpStart->DisplayText(), "2024-01-01");
    // 2024-01-01 is 45292 days after 1899-12-30, day 0 of the count. The picker writes the number
    // into the search box as text.
    EXPECT_EQ(page->srchTable->Text(), "45292");

    // And it finds the sessions of that night from the top.
    Show("photometry", "phsess");
    Choose(page->cmbxIndex, "phsessSessDate");
    // No search option is set here, so the search uses the one chosen at start, " Top".
    page->srchTable->OnInvokeSearch(page->srchTable);
    EXPECT_EQ(CurrentField("SessName"), "Ceres night");
}

// A click on the year or the day of the start date and digits typed change
// that field, and the day count follows.
TEST_F(ReviewPage, DigitsTypedAfterAClickOnTheStartDateChangeIt)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    page->dtpStart->SetDate(rtl::EncodeDate(2024, 1, 20));
    // In "2024-01-20", position 2 lies within the year and position 9, used further down, within
    // the day.
    ASSERT_TRUE(ui::testing::ClickDateField(*page->dtpStart, 2));
    ui::testing::TypeDigits("2025");
    EXPECT_EQ(page->dtpStart->DisplayText(), "2025-01-20");
    // 2024 is a leap year, so 2025-01-01 is 45292 + 366 = 45658, and 19 days later, on the 20th,
    // it is 45677.
    EXPECT_EQ(page->srchTable->Text(), "45677");
    ASSERT_TRUE(ui::testing::ClickDateField(*page->dtpStart, 9));
    ui::testing::TypeDigits("01");
    EXPECT_EQ(page->dtpStart->DisplayText(), "2025-01-01");
    EXPECT_EQ(page->srchTable->Text(), "45658");
}

TEST_F(ReviewPage, AnUnknownOrUnreadableDatabaseIsReported)
{
    // A name that is not in the list is reported once, and the page keeps its database and its
    // list text.
    page->SetViewCombos("nosuch", page->cmbxDBs, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "nosuch is not a recognized database");
    EXPECT_EQ(page->CurrentDB, "asteroids");
    EXPECT_EQ(page->cmbxDBs->Text(), "asteroids");

    // A table removed behind the page's back: the error is shown, nothing
    // raised, and the page shows the table it showed.
    boxes.clear();
    Choose(page->cmbxDBs, "settings");
    const std::string shown = page->GenericTable().TableName();
    // The table to be dropped must not be the one on view, or there would be no intact table to
    // return to.
    ASSERT_NE(shown, "transforms");
    // Remembered to show that the earlier table comes back with all its rows, and not just its
    // name.
    const int rows = page->dbgrdGeneric->RowCount();
    Exec("settings.sdb", "DROP TABLE transforms");
    // The list was filled before the table was dropped, so it still offers the name.
    Choose(page->cmbxTables, "transforms");
    ASSERT_EQ(boxes.size(), 1u);
    // Only the table's name is required in the error text, not its exact wording.
    EXPECT_NE(boxes[0].find("transforms"), std::string::npos) << boxes[0];
    EXPECT_EQ(page->cmbxTables->Text(), shown);
    EXPECT_EQ(page->GenericTable().TableName(), shown);
    EXPECT_TRUE(page->GenericTable().Active());
    EXPECT_EQ(page->lblRecords->Caption(), "Records: " + std::to_string(rows));
    EXPECT_EQ(page->dbgrdGeneric->RowCount(), rows);
}

TEST_F(ReviewPage, TheContainerGoingFirstLeavesThePageInert)
{
    // Ties the page to a module's table first, so that there is a link to undo when the container
    // goes.
    Show("settings", "profiles");
    // Destroys the container before the page. The page must let go of its data sources by itself,
    // since they would otherwise point at destroyed objects.
    vxl.reset();
    EXPECT_EQ(page->dbgrdGeneric->DataSource(), nullptr);
    EXPECT_EQ(page->dbmdSettings->DataSource(), nullptr);
    // The handlers can still be called after that. With no table behind them, each has to return
    // without opening a box.
    Choose(page->cmbxTables, "transforms");
    page->srchTable->OnInvokeSearch(page->srchTable);
    page->dbgrdGeneric->OnDblClick(page->dbgrdGeneric);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace vxl
