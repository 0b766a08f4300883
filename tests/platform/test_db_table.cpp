// Table datasets: index order, FindKey, ranges, master-detail on "ID;ObsID",
// editing with Append/Edit/Post/Cancel/Delete, record counts and navigation.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/query.h"
#include "platform/db/table.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

using testing::CountRows;

// Observations of two sessions, inserted out of order, and the comparison
// star measurements of each observation.
class DbTable : public ::testing::Test {
protected:
    // Each test starts from its own in-memory database. The insert order gives rowids 1 to 4 to
    // the notes c, b, a, d, while the key (ID, ObsID) sorts them a, b, c, d, so a test can tell
    // rowid order from key order.
    void SetUp() override {
        cn.SetDatabase(":memory:");
        cn.Open();
        cn.ExecBatch(
            "CREATE TABLE phobs (ID INTEGER NOT NULL, ObsID INTEGER NOT NULL, JD REAL, ObjMag REAL, Note TEXT);"
            "CREATE UNIQUE INDEX phobsID ON phobs (ID, ObsID);"
            "CREATE INDEX phobsJD ON phobs (JD DESC);"
            "CREATE TABLE phobscomps (ID INTEGER, ObsID INTEGER, Number INTEGER, Mag REAL);"
            "CREATE INDEX phobscompsID ON phobscomps (ID, ObsID, Number);"
            "CREATE TABLE headers (HeaderID INTEGER, Name TEXT, Settings BLOB);"
            "CREATE INDEX HeaderName ON headers (Name COLLATE NOCASE);"
            "INSERT INTO phobs VALUES (2, 3, 10.5, 14.1, 'c');"
            "INSERT INTO phobs VALUES (1, 2, 10.2, 14.2, 'b');"
            "INSERT INTO phobs VALUES (1, 1, 10.1, 14.3, 'a');"
            "INSERT INTO phobs VALUES (2, 4, 10.0, 14.4, 'd');"
            "INSERT INTO phobscomps VALUES (1, 1, 2, 12.2), (1, 1, 1, 12.1), (1, 2, 1, 12.5),"
            "                              (2, 3, 1, 11.0), (2, 3, 2, 11.1), (2, 3, 3, 11.2);"
            "INSERT INTO headers VALUES (1, 'Backyard', NULL), (2, 'alpha', NULL);");
    }

    // Moves the dataset itself to read the field, so afterwards the cursor is at the end with Eof
    // set. A test that needs a certain row next has to go there again.
    static std::vector<std::string> Column(TDataSet& ds, const char* field) {
        std::vector<std::string> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
        return out;
    }

    TConnection cn;
};

// The observations in key order and their comparison stars following them
// on "ID;ObsID"; neither is open.
struct ObsAndComps {
    // The index of the detail begins with ID and ObsID, the two fields that link it to the master;
    // Number then orders the rows within one observation.
    explicit ObsAndComps(TConnection& cn) : obs(&cn), comps(&cn), dsObservations(&obs) {
        obs.SetTableName("phobs");
        obs.SetIndexName("phobsID");
        comps.SetTableName("phobscomps");
        comps.SetIndexName("phobscompsID");
        comps.SetMasterSource(&dsObservations);
        comps.SetMasterFields("ID;ObsID");
    }
    TTable obs, comps;
    TDataSource dsObservations;
};

TEST_F(DbTable, IndexGivesTheOrder) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.Open();
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"c", "b", "a", "d"}));  // rowid order

    t.SetIndexName("phobsID");
    EXPECT_EQ(t.IndexFields(), (std::vector<std::string>{"ID", "ObsID"}));
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"a", "b", "c", "d"}));

    // Changing the order keeps the current record.
    t.First();
    t.Next();  // "b"
    // JD descending runs 10.5, 10.2, 10.1, 10.0, or c, b, a, d. Row b is second here as it was in
    // key order, so RecNo is 2 again.
    t.SetIndexName("phobsJD");  // descending
    EXPECT_EQ(t.FieldByName("Note").AsString(), "b");
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"c", "b", "a", "d"}));

    // No index covers ObjMag: an order can be given by columns alone, and doing so clears the
    // index name. Magnitudes 14.1 to 14.4 rise in the order c, b, a, d.
    t.SetIndexFieldNames("ObjMag");
    EXPECT_EQ(t.IndexName(), "");
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"c", "b", "a", "d"}));
    t.SetIndexFieldNames("Note");
    EXPECT_EQ(Column(t, "ObsID"), (std::vector<std::string>{"1", "2", "3", "4"}));

    // On an open table a wrong index name is reported at once. On a closed one it is accepted and
    // reported by Open, as OpeningFailuresAreReported checks.
    EXPECT_THROW(t.SetIndexName("NoSuchIndex"), EDatabaseError);
    EXPECT_THROW(t.SetIndexFieldNames("NoSuchColumn"), EDatabaseError);
    EXPECT_EQ(t.GetIndexNames(), (std::vector<std::string>{"phobsID", "phobsJD"}));
}

TEST_F(DbTable, NavigationFlags) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_TRUE(t.Bof());
    EXPECT_FALSE(t.Eof());
    // Last sets Eof at once although row d is still current and readable. Prior clears the flag by
    // moving to row 3.
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("Note").AsString(), "d");
    t.Prior();
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 3);
    t.First();
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.RecNo(), 1);
    // MoveBy stops at the last row and returns the distance really moved: from 1 to 4 is 3, not
    // 10.
    EXPECT_EQ(t.MoveBy(10), 3);
    EXPECT_TRUE(t.Eof());
    t.SetRecNo(2);
    // The bookmark stands for the row and not for its position, so it stays valid through a change
    // of order.
    const TBookmark b = t.GetBookmark();
    t.SetIndexName("phobsJD");
    t.First();
    EXPECT_TRUE(t.BookmarkValid(b));
    t.GotoBookmark(b);
    EXPECT_EQ(t.FieldByName("Note").AsString(), "b");
    EXPECT_THROW(t.FieldByName("Note").SetAsString("x"), EDatabaseError);  // not editing
}

TEST_F(DbTable, FindKeyOnFullAndPartialKeys) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    // A key may have fewer values than the index has columns and then matches on the leading ones:
    // {1} fits (1, 1) and (1, 2), and the first of them is a.
    struct Case {
        std::vector<TValue> key;
        bool found;
        const char* note;
    } cases[] = {
        {{2, 3}, true, "c"},
        {{1}, true, "a"},     // first row of the partial key in index order
        {{"2", "4"}, true, "d"},  // texts compare as numbers with an integer column
        {{2, 5}, false, nullptr},
        {{9}, false, nullptr},
    };
    for (const Case& c : cases) {
        t.Last();
        EXPECT_EQ(t.FindKey(c.key), c.found);
        EXPECT_EQ(t.FieldByName("Note").AsString(), c.found ? c.note : "d");  // not found: does not move
    }
    EXPECT_THROW(t.FindKey({1, 1, 1}), EDatabaseError);

    // The index's collation applies to the key.
    TTable h(&cn);
    h.SetTableName("headers");
    h.SetIndexName("HeaderName");
    h.Open();
    // NOCASE puts alpha before Backyard; a plain byte order would put the capital B first.
    EXPECT_EQ(Column(h, "Name"), (std::vector<std::string>{"alpha", "Backyard"}));
    EXPECT_TRUE(h.FindKey({"BACKYARD"}));
    EXPECT_EQ(h.FieldByName("HeaderID").AsInteger(), 1);

    TTable noIndex(&cn);
    noIndex.SetTableName("phobs");
    noIndex.Open();
    // FindKey takes its columns from the table's index, so a table in rowid order has no key to
    // search.
    EXPECT_THROW(noIndex.FindKey({1}), EDatabaseError);
}

TEST_F(DbTable, RangeOnLeadingKeyColumns) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    // Both ends are included, and a bound of one value takes in every row with that ID, here (2,
    // 3) and (2, 4).
    t.SetRange({2}, {2});
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"c", "d"}));
    EXPECT_FALSE(t.FindKey({1, 1}));  // outside the range

    // Bounds compare as whole keys, the second column deciding when the first is equal. From (1,
    // 2) to (2, 3) leaves out (1, 1) below and (2, 4) above.
    t.SetRange({1, 2}, {2, 3});
    EXPECT_EQ(Column(t, "Note"), (std::vector<std::string>{"b", "c"}));
    EXPECT_THROW(t.SetRange({1, 1, 1}, {}), EDatabaseError);
    // The refused range left the former one in force: Last lands on c, the row at (2, 3). Without
    // a range it would land on d, and the check after CancelRange would fail.
    t.Last();
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName("Note").AsString(), "c");  // still on the same record
}

TEST_F(DbTable, MasterDetailOnTwoFields) {
    ObsAndComps md(cn);
    TTable& obs = md.obs;
    TTable& comps = md.comps;

    comps.Open();  // opened before its master, as the data modules do
    // With its master closed the detail has no key to follow, so it is open but empty instead of
    // showing all six rows.
    EXPECT_EQ(comps.RecordCount(), 0);
    obs.Open();
    // Expected details of the observations in key order: (1, 1), (1, 2), (2, 3), (2, 4). The index
    // sorts the numbers, as (1, 1) was inserted with 2 before 1. The last observation has no
    // comparison stars.
    struct Expect {
        int recordCount;
        std::vector<std::string> numbers;
    } perObservation[] = {{2, {"1", "2"}}, {1, {"1"}}, {3, {"1", "2", "3"}}, {0, {}}};
    for (const Expect& e : perObservation) {
        EXPECT_EQ(comps.RecordCount(), e.recordCount) << obs.FieldByName("ObsID").AsString();
        EXPECT_EQ(Column(comps, "Number"), e.numbers);
        obs.Next();
    }

    // A row appended to the detail takes the master's key.
    obs.First();
    // ID and ObsID are not set here, yet the row is stored under (1, 1), the key of the master's
    // current row.
    comps.Append();
    comps.FieldByName("Number").SetAsInteger(3);
    comps.FieldByName("Mag").SetAsFloat(12.9);
    comps.Post();
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM phobscomps WHERE ID = 1 AND ObsID = 1 AND Number = 3").AsInteger(),
              1);
    EXPECT_EQ(comps.RecordCount(), 3);
    EXPECT_EQ(comps.FieldByName("Number").AsInteger(), 3);

    // Closing the master empties the detail without closing it. Reopened, the master is on (1, 1)
    // again and the detail shows the two original rows and the added one.
    obs.Close();
    EXPECT_EQ(comps.RecordCount(), 0);
    obs.Open();
    EXPECT_EQ(comps.RecordCount(), 3);

    // Explicit detail fields, independent of the detail's order.
    TTable byMag(&cn);
    byMag.SetTableName("phobscomps");
    // An order by Mag contains neither link column, so SetDetailFields has to name them.
    byMag.SetIndexFieldNames("Mag");
    byMag.SetMasterSource(&md.dsObservations);
    byMag.SetMasterFields("ID;ObsID");
    byMag.SetDetailFields("ID;ObsID");
    byMag.Open();
    EXPECT_EQ(Column(byMag, "Mag"), (std::vector<std::string>{"12.1", "12.2", "12.9"}));
}

TEST_F(DbTable, AMasterThatMovesPostsItsDetailsPendingChange) {
    struct Case {
        const char* name;
        bool append;
        const char* written;  // the row that must be in the file afterwards
    };
    // Both queries ask for ID = 1 and ObsID = 1: the change must be stored under the key the
    // master is leaving, not under (1, 2), where it goes. The edit turns Number 1 with Mag 12.1
    // into Number 9; the insert sets no Mag, so that column is NULL.
    const Case cases[] = {
        {"an edit", false, "SELECT count(*) FROM phobscomps WHERE ID = 1 AND ObsID = 1 AND Number = 9 AND Mag = 12.1"},
        {"an insert", true, "SELECT count(*) FROM phobscomps WHERE ID = 1 AND ObsID = 1 AND Number = 9 AND Mag IS NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObsAndComps md(cn);
        TTable& obs = md.obs;
        TTable& comps = md.comps;
        obs.Open();
        comps.Open();
        // The rollback at the end of each pass takes the posted change back, so the second case
        // starts from the same rows as the first.
        cn.StartTransaction();
        ASSERT_EQ(obs.FieldByName("ObsID").AsInteger(), 1);
        if (c.append)
            comps.Append();
        else
            comps.Edit();
        comps.FieldByName("Number").SetAsInteger(9);
        obs.Next();
        EXPECT_EQ(comps.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(cn.ExecSQLScalar(c.written).AsInteger(), 1);
        EXPECT_EQ(Column(comps, "Number"), std::vector<std::string>{"1"}) << "the rows of the master's new row";
        cn.Rollback();
    }
}

TEST_F(DbTable, DataSourceAndTablesMayGoInAnyOrder) {
    // The unique pointers let the test destroy the master and then the source while objects that
    // refer to them are still alive.
    auto master = std::make_unique<TTable>(&cn);
    auto source = std::make_unique<TDataSource>(master.get());
    TTable detail(&cn);
    master->SetTableName("phobs");
    master->SetIndexName("phobsID");
    detail.SetTableName("phobscomps");
    detail.SetIndexName("phobscompsID");
    detail.SetMasterSource(source.get());
    detail.SetMasterFields("ID;ObsID");
    master->Open();
    detail.Open();
    EXPECT_EQ(detail.RecordCount(), 2);
    master.reset();  // the source lets go of its dataset
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(detail.RecordCount(), 0);
    source.reset();  // the detail lets go of its source
    EXPECT_EQ(detail.MasterSource(), nullptr);
    // Without a master source the rows are no longer filtered, though MasterFields is still set:
    // Refresh reads all 2 + 1 + 3 of them.
    detail.Refresh();
    EXPECT_EQ(detail.RecordCount(), 6);
}

TEST_F(DbTable, AppendPostCancelEditDelete) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();

    t.Append();
    t.FieldByName("ID").SetAsInteger(3);
    t.FieldByName("ObsID").SetAsInteger(5);
    t.FieldByName("Note").SetAsString("O'Brien; \"x\" -- ID");
    t.Cancel();  // writes nothing
    EXPECT_EQ(CountRows(cn, "phobs"), 4);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse);

    t.Append();
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    // Key (0, 5) sorts before (1, 1), which is why the appended row is record 1 after Post.
    t.FieldByName("ID").SetAsInteger(0);
    t.FieldByName("ObsID").SetAsString("5");
    // The quotes, the semicolon and the dashes all have a meaning in SQL text; here they must come
    // back unchanged as data.
    t.FieldByName("Note").SetAsString("O'Brien; \"x\" -- ID");
    t.Post();
    EXPECT_EQ(CountRows(cn, "phobs"), 5);
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(t.RecNo(), 1);  // the new row, placed by the index
    EXPECT_EQ(t.FieldByName("Note").AsString(), "O'Brien; \"x\" -- ID");
    EXPECT_EQ(cn.ExecSQLScalar("SELECT typeof(ObsID) FROM phobs WHERE ID = 0").AsString(), "integer");
    EXPECT_TRUE(t.FieldByName("JD").IsNull());  // not set: the column's default

    // Edit writes the changed fields only, and a key change moves the row.
    t.Edit();
    // Going from (0, 5) to (9, 5) sends the row to the end, and the cursor follows it to record 5.
    t.FieldByName("ID").SetAsInteger(9);
    t.Post();
    EXPECT_EQ(t.RecNo(), 5);
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Note FROM phobs WHERE ID = 9").AsString(), "O'Brien; \"x\" -- ID");

    t.Edit();
    t.FieldByName("Note").SetAsString("changed");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("Note").AsString(), "O'Brien; \"x\" -- ID");

    // Moving posts a pending edit.
    t.Edit();
    t.FieldByName("Note").SetAsString("kept");
    t.First();
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Note FROM phobs WHERE ID = 9").AsString(), "kept");

    t.Last();
    // The deleted row was the last, so no row follows it and the cursor falls back to the new last
    // one, (2, 4).
    t.Delete();
    EXPECT_EQ(CountRows(cn, "phobs"), 4);
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName("Note").AsString(), "d");
}

TEST_F(DbTable, FailedPostKeepsTheEditAndCancelDiscardsIt) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    t.Append();
    t.FieldByName("ID").SetAsInteger(1);
    t.FieldByName("ObsID").SetAsInteger(1);  // duplicate of the unique key
    // The unique index refuses a second (1, 1). The table stays in insert state with the values
    // entered, and it takes Cancel to end the insert.
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    EXPECT_EQ(t.FieldByName("ObsID").AsInteger(), 1);
    t.Cancel();
    EXPECT_EQ(CountRows(cn, "phobs"), 4);

    t.Append();  // a required column left empty
    t.FieldByName("ID").SetAsInteger(8);
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(DbTable, EditOfAnEmptyTableAppends) {
    cn.ExecSQL("DELETE FROM headers");
    TTable h(&cn);
    h.SetTableName("headers");
    h.Open();
    EXPECT_TRUE(h.IsEmpty());
    // With no row to edit, Edit starts an insert, so a caller need not check for an empty table
    // first.
    h.Edit();
    EXPECT_EQ(h.State(), TDataSetState::dsInsert);
    h.FieldByName("HeaderID").SetAsInteger(0);
    h.FieldByName("Name").SetAsString("first");
    const std::string ini = "[PROFILE]\r\nProfileName=Default\r\n";
    h.FieldByName("Settings").SetAsBlob(ini);
    // Refresh follows the post so that the comparison is made after the record has been read
    // again, line ends included.
    h.Post();
    h.Refresh();
    EXPECT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h.FieldByName("Settings").AsString(), ini);
    EXPECT_EQ(cn.ExecSQLScalar("SELECT typeof(Settings) FROM headers").AsString(), "blob");
}

TEST_F(DbTable, OpeningFailuresAreReported) {
    TTable t(&cn);
    EXPECT_THROW(t.Open(), EDatabaseError);  // no table name
    t.SetTableName("nosuchtable");
    // The table name is checked by Open, not when it is set. A failed Open leaves the table
    // closed, and the same object opens once its names are right.
    EXPECT_THROW(t.Open(), EDatabaseError);
    EXPECT_FALSE(t.Active());
    t.SetTableName("phobs");
    t.SetIndexName("HeaderName");  // an index of another table
    EXPECT_THROW(t.Open(), EDatabaseError);
    t.SetIndexName("phobsID");
    t.Open();
    EXPECT_TRUE(t.Active());
}

TEST_F(DbTable, TableAndQuerySeeEachOthersChangesAfterRefresh) {
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    cn.ExecSQL("INSERT INTO phobs (ID, ObsID, Note) VALUES (0, 0, 'new')");
    // The count dates from Open and misses the row inserted by SQL, while FindKey does reach it.
    // Refresh then counts 5 and stays on the row found.
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_TRUE(t.FindKey({0, 0}));  // found although read before the insert
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 5);
    EXPECT_EQ(t.FieldByName("Note").AsString(), "new");
}

// A value SQLite refuses to bind (beyond the length limit) fails the post;
// the record is not written with a null in its place.
TEST_F(DbTable, RefusedValueFailsThePost) {
    // The limit belongs to this connection and is lowered after SetUp has filled the tables, so it
    // affects the 2000-character notes below and not the test data.
    sqlite3_limit(cn.Handle(), SQLITE_LIMIT_LENGTH, 1000);
    TTable t(&cn);
    t.SetTableName("phobs");
    t.SetIndexName("phobsID");
    t.Open();
    t.Append();
    t.FieldByName("ID").SetValue(9);
    t.FieldByName("ObsID").SetValue(9);
    t.FieldByName("Note").SetValue(std::string(2000, 'n'));
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(CountRows(cn, "phobs"), 4);

    t.First();
    // The same must hold for an existing row. All four rows start with a note, so a null written
    // in place of the refused value would make the last count 1.
    t.Edit();
    t.FieldByName("Note").SetValue(std::string(2000, 'n'));
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM phobs WHERE Note IS NULL").AsInteger(), 0);
}

// A record that cannot be read (another connection holds the file locked)
// is an error, never a record of nulls that looks like data.
TEST(DbTableLocked, UnreadableRecordIsAnError) {
    // Declared first, the directory is destroyed last, after both connections. The test needs a
    // file because each plain :memory: connection has a database of its own.
    testing::DbScratch dir;
    TConnection writer;
    testing::CreateDatabase(writer, dir / "obs.db",
                            "CREATE TABLE obs (ID INTEGER, Mag REAL);"
                            "INSERT INTO obs VALUES (1, 12.5), (2, 13.25), (3, 14.0);");
    TConnection reader;
    reader.SetDatabase(dir / "obs.db");
    TTable t(&reader);
    t.SetTableName("obs");
    t.SetIndexFieldNames("ID");
    t.Open();
    ASSERT_EQ(t.FieldByName("Mag").AsFloat(), 12.5);

    writer.ExecBatch("BEGIN EXCLUSIVE");
    writer.ExecSQL("UPDATE obs SET Mag = 0 WHERE ID = 2");
    // Moving to row 2 needs a read from the file, which the writer's open transaction blocks; the
    // error must reach the caller.
    EXPECT_THROW(t.Next(), EDatabaseError);
    EXPECT_THROW(t.Refresh(), EDatabaseError);
    writer.Rollback();

    // The errors do not spoil the table: it reads again without being reopened. The rollback also
    // undid Mag = 0, so row 2 still has 13.25.
    t.First();
    t.Next();
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("Mag").AsFloat(), 13.25);
}

}  // namespace
}  // namespace vxl::db
