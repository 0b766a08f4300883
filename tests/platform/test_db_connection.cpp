// Connections: opening without create, parameters, the attached-database
// limit, statements and batches, transactions and the list of tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/connection.h"
#include "platform/db/table.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

using testing::CountRows;
using testing::CreateDatabase;
using testing::DbScratch;

TEST(DbConnection, MissingDatabaseFailsClearlyAndCreatesNothing) {
    DbScratch dir;
    const std::string file = dir / "photometry.sdb";
    // The two modes that do not create run the same checks: the call throws, LastError keeps the
    // same text as the exception, the connection stays closed and no empty file appears on the
    // disk.
    for (TOpenMode mode : {TOpenMode::omReadWrite, TOpenMode::omReadOnly}) {
        TConnection cn("fdcnxPhotometry");
        cn.Params().SetText("DriverID=SQLite\nDatabase=" + file + "\nLockingMode=Normal");
        cn.SetOpenMode(mode);
        try {
            cn.Open();
            FAIL() << "a missing database opened";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(std::string(e.what()), "Database file not found: " + file);
        }
        EXPECT_FALSE(cn.Connected());
        EXPECT_EQ(cn.LastError(), "Database file not found: " + file);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // The same path opens once creating is allowed, which shows that the failures above came from
    // the open mode and not from the path or its directory.
    TConnection maker;
    maker.SetDatabase(file);
    maker.SetOpenMode(TOpenMode::omCreate);
    maker.Open();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(DbConnection, FileThatIsNoDatabaseFailsAtOpen) {
    DbScratch dir;
    testing::WriteFile(dir / "notes.sdb", "these are notes, not a database, and long enough to have a header......");
    TConnection cn;
    cn.SetDatabase(dir / "notes.sdb");
    // SQLite opens a file lazily and looks at its header only at the first access, so an error
    // here means that Open itself reads the file instead of leaving the surprise to the first
    // statement.
    EXPECT_THROW(cn.Open(), EDatabaseError);
    EXPECT_FALSE(cn.Connected());
    EXPECT_NE(cn.LastError().find("not a database"), std::string::npos) << cn.LastError();
}

TEST(DbConnection, ParametersAreApplied) {
    DbScratch dir;
    {
        TConnection maker;
        CreateDatabase(maker, dir / "a.sdb", "CREATE TABLE t (x);");
    }
    TConnection cn("fdcnxAsteroids");
    // The operator / binds tighter than +, so each path is joined first and then added to the
    // text. The text holds seven name=value lines, which the count at the end of this test relies
    // on.
    cn.Params().SetText(
        "DriverID=SQLite\nDatabase=" + dir / "a.sdb" +
        "\nDateTimeFormat=DateTime\nLockingMode=Normal\nSynchronous=Normal\nSharedCache=False\nBusyTimeout=10000");
    // Names are looked up without regard to case, and a name that has no line gives an empty
    // string instead of an error.
    EXPECT_EQ(cn.Params().Values("database"), dir / "a.sdb");
    EXPECT_EQ(cn.Params().Values("BUSYTIMEOUT"), "10000");
    EXPECT_EQ(cn.Params().Values("Missing"), "");
    cn.Open();
    EXPECT_EQ(cn.ExecSQLScalar("PRAGMA synchronous").AsInteger(), 1);  // NORMAL
    EXPECT_EQ(cn.ExecSQLScalar("PRAGMA locking_mode").AsString(), "normal");
    // Compared with the canonical path, because a scratch directory reached through a symbolic
    // link would otherwise differ in its text though the file is the same.
    EXPECT_EQ(cn.DatabaseFile(), std::filesystem::canonical(dir / "a.sdb").string());

    cn.Params().SetValues("Database", "");  // an empty value removes the line
    // Seven lines were set and the Database line has gone, which leaves six.
    EXPECT_EQ(cn.Params().Count(), 6);
}

TEST(DbConnection, InvalidParameterValuesRefuseToOpen) {
    DbScratch dir;
    {
        TConnection maker;
        CreateDatabase(maker, dir / "a.sdb", "CREATE TABLE t (x);");
    }
    const char* bad[] = {"DriverID=MySQL", "LockingMode=Sometimes", "Synchronous=Fast", "SharedCache=Maybe",
                         "BusyTimeout=ten", "BusyTimeout=-5"};
    for (const char* line : bad) {
        // Each bad line gets a new connection to a database that exists, so that line is the only
        // cause a refusal can have and no earlier failure carries over.
        TConnection cn;
        cn.SetDatabase(dir / "a.sdb");
        cn.Params().Add(line);
        EXPECT_THROW(cn.Open(), EDatabaseError) << line;
        EXPECT_FALSE(cn.Connected()) << line;
    }
}

TEST(DbConnection, EmptyDatabaseNameGivesAPrivateTemporaryDatabase) {
    TConnection cn("fdcnxGeneric");
    // No database was named and no create mode set, yet this opens: SQLite takes an empty file
    // name as a request for a temporary database of this connection's own, which is gone when the
    // connection closes.
    cn.Open();
    cn.ExecSQL("CREATE TABLE t (x)");
    cn.ExecSQL("INSERT INTO t VALUES (?)", {42});
    EXPECT_EQ(cn.ExecSQLScalar("SELECT x FROM t").AsInteger(), 42);
    EXPECT_EQ(cn.DatabaseFile(), "");
}

TEST(DbConnection, AfterConnectRunsOnEveryOpen) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    int calls = 0;
    cn.AfterConnect = [&](TConnection& c) {
        // The handler runs with the connection already open, so it can execute statements on the
        // connection it is given.
        EXPECT_TRUE(c.Connected());
        ++calls;
    };
    cn.Open();
    cn.Open();  // already open: nothing happens
    cn.Close();
    cn.Open();
    // Two calls for three opens: the first Open and the one after Close count, while the one in
    // between met an open connection.
    EXPECT_EQ(calls, 2);
}

// Attaching one database more than the limit fails in SQLite.
TEST(DbConnection, AttachedDatabaseLimit) {
    DbScratch dir;
    struct Case {
        int limit;
        // SQLite never raises this limit above the one it was built with, 10 by default. A request
        // for 5 is taken as it is, and a request for 50 is cut to 10.
        int expected;
    } cases[] = {{10, 10}, {5, 5}, {50, 10}};
    for (const Case& c : cases) {
        TConnection cn;
        cn.SetDatabase(":memory:");
        cn.Open();
        EXPECT_EQ(cn.SetAttachedLimit(c.limit), c.expected);
        EXPECT_EQ(cn.AttachedLimit(), c.expected);
        // Fills exactly the slots allowed, a0 to a9 for a limit of 10, so that the next ATTACH is
        // the first one over the limit.
        for (int i = 0; i < c.expected; ++i)
            cn.ExecSQL("ATTACH DATABASE ? AS " + std::string("a") + std::to_string(i), {":memory:"});
        EXPECT_THROW(cn.ExecSQL("ATTACH DATABASE ':memory:' AS one_more"), EDatabaseError) << c.limit;
    }
    // The limit belongs to an open SQLite handle, so setting it before Open is an error and not a
    // value kept for later.
    TConnection closed;
    EXPECT_THROW(closed.SetAttachedLimit(10), EDatabaseError);
}

TEST(DbConnection, BatchRunsEveryStatement) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecBatch("CREATE TABLE phsess (ID INTEGER, Name TEXT);");
    const std::int64_t changed = cn.ExecBatch(
        "INSERT INTO phsess VALUES (1, 'a');\n"
        "INSERT INTO phsess VALUES (2, 'b'), (3, 'c');\n"
        "UPDATE phsess SET Name = 'z' WHERE ID = 1;");
    // The result adds up the rows of all the statements, not just the last: 1 and 2 inserted plus
    // 1 updated make 4.
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(CountRows(cn, "phsess"), 3);
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Name FROM phsess WHERE ID = 1").AsString(), "z");
}

TEST(DbConnection, FailingStatementOfABatchInATransactionLeavesNothing) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecBatch("CREATE TABLE phsess (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL);");
    const std::string batch =
        "INSERT INTO phsess VALUES (1, 'a');\n"
        "INSERT INTO phsess VALUES (2, NULL);\n"
        "INSERT INTO phsess VALUES (3, 'c');";

    cn.StartTransaction();
    EXPECT_TRUE(cn.InTransaction());
    try {
        cn.ExecBatch(batch);
        FAIL() << "the batch did not fail";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("NOT NULL"), std::string::npos) << e.what();
        // By SQLite's default a NOT NULL failure undoes only its own statement and leaves the
        // transaction open. Row 1 is still pending here, and it takes the caller's Rollback to
        // remove it.
        cn.Rollback();
    }
    EXPECT_FALSE(cn.InTransaction());
    EXPECT_EQ(CountRows(cn, "phsess"), 0);

    // Without a transaction the statements before the failure stay done and
    // the ones after it never run, as sqlite3_exec does.
    EXPECT_THROW(cn.ExecBatch(batch), EDatabaseError);
    EXPECT_EQ(CountRows(cn, "phsess"), 1);
}

TEST(DbConnection, TransactionMisuseIsReported) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    EXPECT_THROW(cn.Commit(), EDatabaseError);
    // Unlike Commit, Rollback without a transaction does nothing, so clean-up code may call it
    // without asking first.
    EXPECT_NO_THROW(cn.Rollback());
    cn.StartTransaction();
    // The refused second start leaves the first transaction as it was: the table created next is
    // committed with it.
    EXPECT_THROW(cn.StartTransaction(), EDatabaseError);
    cn.ExecSQL("CREATE TABLE t (x)");
    cn.Commit();
    EXPECT_FALSE(cn.InTransaction());
    EXPECT_TRUE(cn.TableExists("T"));
}

TEST(DbConnection, TextsThatCouldSilentlyLoseStatementsAreRefused) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecSQL("CREATE TABLE t (x)");
    // ExecSQL runs one statement: a second one is an error, not ignored.
    EXPECT_THROW(cn.ExecSQL("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)"), EDatabaseError);
    EXPECT_EQ(CountRows(cn, "t"), 0);
    // A trailing comment and an empty statement do not count as a second statement. The result is
    // the number of rows inserted.
    EXPECT_EQ(cn.ExecSQL("INSERT INTO t VALUES (1); -- done\n;"), 1);
    // A NUL would make SQLite stop reading the text there.
    const std::string withNul("INSERT INTO t VALUES (2);\0INSERT INTO t VALUES (3);", 51);
    // The text is 25 characters, the NUL and 25 more, hence the explicit length of 51; without it
    // the string would end at the NUL. The whole text is refused before its first statement runs,
    // so the count below stays at 1.
    EXPECT_THROW(cn.ExecBatch(withNul), EDatabaseError);
    EXPECT_EQ(CountRows(cn, "t"), 1);
    EXPECT_THROW(cn.ExecSQL("INSERT INTO t VALUES (?, ?)", {1}), EDatabaseError);
}

TEST(DbConnection, TableListAndSchemaQueries) {
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.Open();
    cn.ExecBatch(
        "CREATE TABLE phsess (ID INTEGER PRIMARY KEY AUTOINCREMENT, SessName VARCHAR(40) NOT NULL DEFAULT 'x');"
        "CREATE TABLE Cameras (Camera TEXT UNIQUE);"
        "CREATE TABLE aavso_obs (ID INTEGER, ObsID INTEGER);"
        "CREATE INDEX ObsHeaderID ON aavso_obs (ID DESC, ObsID);"
        "CREATE VIEW v AS SELECT * FROM phsess;");
    // Tables only (no view, no sqlite_sequence), sorted without regard to case.
    EXPECT_EQ(cn.GetTableNames(), (std::vector<std::string>{"aavso_obs", "Cameras", "phsess"}));
    EXPECT_TRUE(cn.TableExists("cameras"));
    EXPECT_FALSE(cn.TableExists("v"));

    const auto cols = cn.GetColumns("phsess");
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[1].name, "SessName");
    EXPECT_EQ(cols[1].declaredType, "VARCHAR(40)");
    EXPECT_TRUE(cols[1].notNull);
    // The default comes back as the SQL text of the expression, quotes included, and not as the
    // value x.
    EXPECT_EQ(cols[1].defaultValue, "'x'");
    EXPECT_EQ(cols[0].primaryKey, 1);

    // The index is found without regard to case. The lists in the result run in parallel: entry i
    // of columns and entry i of descending describe the same key column.
    const TIndexInfo idx = cn.GetIndex("aavso_obs", "obsheaderid");
    EXPECT_EQ(idx.columns, (std::vector<std::string>{"ID", "ObsID"}));
    EXPECT_EQ(idx.descending, (std::vector<bool>{true, false}));
    EXPECT_NE(idx.sql.find("CREATE INDEX"), std::string::npos);
    // The automatic index of the UNIQUE column is listed too.
    const auto names = cn.GetIndexNames("Cameras");
    ASSERT_EQ(names.size(), 1u);
    // SQLite makes up the name of such an index from the table's name and a number, so only the
    // fixed part is compared.
    EXPECT_NE(names[0].find("sqlite_autoindex"), std::string::npos);
    EXPECT_THROW(cn.GetIndex("aavso_obs", "NoSuchIndex"), EDatabaseError);
}

// The statements that read indexes are kept between calls: they must see
// the schema as it is now, hold nothing between uses (another connection
// writes, this one vacuums and detaches) and belong to the file now open.
TEST(DbConnection, IndexQueriesFollowTheSchemaAndHoldNothingBetweenCalls) {
    DbScratch dir;
    TConnection cn;
    CreateDatabase(cn, dir / "a.sdb",
                   "CREATE TABLE t (a INTEGER, b TEXT); CREATE INDEX ia ON t (a); INSERT INTO t VALUES (1, 'x');");
    EXPECT_EQ(cn.GetIndex("t", "IA").columns, (std::vector<std::string>{"a"}));
    EXPECT_THROW(cn.GetIndex("t", "ib"), EDatabaseError);  // a failed call leaves them usable too

    cn.ExecBatch("DROP INDEX ia; CREATE INDEX ib ON t (b COLLATE NOCASE, a DESC);");
    // The calls above have already used the kept statements, so this one fails if they still
    // answer from the schema before the DROP.
    EXPECT_EQ(cn.GetIndexNames("t"), (std::vector<std::string>{"ib"}));
    const TIndexInfo ib = cn.GetIndex("t", "ib");
    EXPECT_EQ(ib.columns, (std::vector<std::string>{"b", "a"}));
    // A key column without a COLLATE clause is reported with SQLite's default, BINARY, so the list
    // has an entry for every column.
    EXPECT_EQ(ib.collations, (std::vector<std::string>{"NOCASE", "BINARY"}));
    EXPECT_EQ(ib.descending, (std::vector<bool>{false, true}));

    TConnection other;
    other.SetDatabase(dir / "a.sdb");
    other.Open();
    // With no time-out, a read lock left behind by cn's index queries would make the insert below
    // fail at once instead of being waited out.
    other.SetBusyTimeout(0);
    EXPECT_NO_THROW(other.ExecSQL("INSERT INTO t VALUES (2, 'y')"));
    EXPECT_FALSE(cn.InTransaction());
    // SQLite refuses VACUUM inside a transaction or while another statement of the connection is
    // still running, so a kept statement that was not reset would show up here.
    EXPECT_NO_THROW(cn.ExecSQL("VACUUM"));
    cn.ExecSQL("ATTACH DATABASE ':memory:' AS side");
    EXPECT_NO_THROW(cn.ExecSQL("DETACH DATABASE side"));

    cn.Close();
    CreateDatabase(cn, dir / "b.sdb", "CREATE TABLE t (c INTEGER); CREATE INDEX ic ON t (c);");
    // Both files have a table named t, but ic exists only in b.sdb. Statements prepared on the
    // first file's handle must not survive the Close, or they would belong to a handle that is
    // gone.
    EXPECT_EQ(cn.GetIndexNames("t"), (std::vector<std::string>{"ic"}));
    EXPECT_EQ(cn.GetIndex("t", "ic").columns, (std::vector<std::string>{"c"}));
}

TEST(DbConnection, ClosingOrDestroyingTheConnectionClosesItsDatasetsAndRollsBack) {
    DbScratch dir;
    auto cn = std::make_unique<TConnection>();
    CreateDatabase(*cn, dir / "a.sdb", "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    // From here on the connection opens only a file that exists, so the reopening through the
    // table below cannot create one.
    cn->SetOpenMode(TOpenMode::omReadWrite);
    TTable table(cn.get());
    table.SetTableName("t");
    table.Open();
    cn->StartTransaction();
    cn->ExecSQL("INSERT INTO t VALUES (2)");
    cn->Close();  // the unfinished transaction is rolled back
    EXPECT_FALSE(table.Active());
    table.Open();  // opens the connection again, as the data-access layer does
    EXPECT_TRUE(cn->Connected());
    // One row, the one committed at creation: the insert of 2 went with the rollback, and the
    // reopened table reads the file afresh.
    EXPECT_EQ(table.RecordCount(), 1);
    cn.reset();
    EXPECT_FALSE(table.Active());
    // The table outlives its connection here. The connection clears the table's pointer as it
    // goes, so a later Open raises an error instead of reaching a destroyed object.
    EXPECT_EQ(table.Connection(), nullptr);
    EXPECT_THROW(table.Open(), EDatabaseError);
}

}  // namespace
}  // namespace vxl::db
