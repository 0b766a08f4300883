// The empty databases made from schema/: the keys that make the importers'
// "INSERT OR REPLACE" statements replace rows, numeric affinity of values
// written as quoted texts, the columns the readers select, the start-up
// lookup rows, and the builders themselves (C++ and tools/make-empty-dbs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "tests/data/db_test_support.h"

namespace vxl {
namespace {

using testing::TempDatabases;

// The table name is pasted into the statement between backquotes, so it must be a plain
// identifier. count(*) yields one row even for an empty table, so that case gives 0.
std::int64_t Count(db::TConnection& c, const std::string& table) {
    return c.ExecSQLScalar("select count(*) from `" + table + "`").AsInteger();
}

// One table of an importer: the same statement head sent twice with rows of
// the same key, and the row count expected afterwards.
struct ReplaceCase {
    // Selects the schema file and also names the database created in the temporary folder.
    const char* db;
    // Doubles as the name of the generated test case, so it must be unique in the list and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* table;
    const char* first;   // a statement as the importer writes it
    const char* second;  // same keys, other values
    // Distinct keys over both statements. For phobs the first sends (1,1) and (1,2), the second
    // (1,2) and (2,2): 3 rows when (ID, ObsID) is unique, 4 if nothing in the schema enforced it.
    int rowsAfter;
};

class ReplaceOnKey : public ::testing::TestWithParam<ReplaceCase> {};

// SQLite replaces a row only when the new one collides with a primary key or unique index; without
// one, INSERT OR REPLACE simply appends. The row count is therefore enough to reveal a missing
// key, and also a key that is too narrow, which would leave fewer rows than expected. The replaced
// values themselves are not compared.
TEST_P(ReplaceOnKey, SecondImportReplacesRowsOfTheSameKey) {
    const ReplaceCase& c = GetParam();
    TempDatabases dbs;
    dbs.Build(c.db);
    db::TConnection cn;
    cn.SetDatabase(dbs.Path(c.db));
    cn.Open();
    // The statements are passed as written in the list, some ending in a semicolon and some, like
    // those for cameras, without.
    cn.ExecBatch(c.first);
    cn.ExecBatch(c.second);
    EXPECT_EQ(Count(cn, c.table), c.rowsAfter);
}

// Each pair repeats at least one key, and most also hold rows that differ in just one key column,
// to show that this column belongs to the key. In aavso_obscomps, (7,1,1) and (7,1,2) come first;
// then (7,1,2) replaces a row and (7,2,2) adds one, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Importers, ReplaceOnKey,
    ::testing::Values(
        ReplaceCase{"photometry.sdb", "phsess",
                    "INSERT OR REPLACE into phsess (`ID`,`SessName`,`SessDate`) VALUES (1,\"Eros\",45000.1234567);",
                    "INSERT OR REPLACE into phsess (`ID`,`SessName`,`SessDate`) VALUES (1,\"433 Eros\",45000.5);", 1},
        ReplaceCase{"photometry.sdb", "phsesscomps",
                    "INSERT OR REPLACE into phsesscomps (`ID`,`Number`,`Use`,`Name`) VALUES "
                    "(1,1,1,\"A\"),(1,2,1,\"B\"),(2,1,1,\"C\");",
                    "INSERT OR REPLACE into phsesscomps (`ID`,`Number`,`Use`,`Name`) VALUES (1,2,0,\"B2\");", 3},
        ReplaceCase{"photometry.sdb", "phobs",
                    "INSERT OR REPLACE into `phobs` (`ID`,`ObsID`,`UseObs`,`DateTime`,`AirMass`,`ObjMag`,`ObjInstMag`,"
                    "`ObjSNR`) VALUES (1,1,1,45000.5,1.2,14.5,-8.1,120),(1,2,1,45000.6,1.2,14.5,-8.1,120);",
                    "INSERT OR REPLACE into `phobs` (`ID`,`ObsID`,`UseObs`,`DateTime`,`AirMass`,`ObjMag`,`ObjInstMag`,"
                    "`ObjSNR`) VALUES (1,2,0,45000.6,1.3,14.6,-8.0,110),(2,2,1,45001.6,1.3,14.6,-8.0,110);",
                    3},
        ReplaceCase{"photometry.sdb", "phobscomps",
                    "INSERT OR REPLACE into `phobscomps` (`ID`,`ObsID`,`Number`,`Use`,`Mag`,`InstMag`,`SNR`) VALUES "
                    "(1,1,1,1,12.1,-9.1,100),(1,1,2,1,12.2,-9.2,100),(1,2,1,1,12.1,-9.1,100);",
                    "INSERT OR REPLACE into `phobscomps` (`ID`,`ObsID`,`Number`,`Use`,`Mag`,`InstMag`,`SNR`) VALUES "
                    "(1,1,2,0,12.3,-9.3,90);",
                    3},
        ReplaceCase{"aavso.sdb", "aavso_headercomps",
                    "INSERT OR REPLACE into `aavso_headercomps` (`ID`, `Use`, `Number`, `Name`) VALUES \n"
                    "(\"7\",\"1\",\"1\",\"C1\"),\n(\"7\",\"1\",\"2\",\"C2\");",
                    "INSERT OR REPLACE into `aavso_headercomps` (`ID`, `Use`, `Number`, `Name`) VALUES \n"
                    "(\"7\",\"0\",\"2\",\"C2b\");",
                    2},
        ReplaceCase{"aavso.sdb", "aavso_obs",
                    "INSERT OR REPLACE into `aavso_obs` (`ID`, `ObsID`, `UseObs`, `DateTime`) VALUES \n"
                    "(\"7\",\"1\",\"1\",\"45000.5\"),\n(\"7\",\"2\",\"1\",\"45000.6\");",
                    "INSERT OR REPLACE into `aavso_obs` (`ID`, `ObsID`, `UseObs`, `DateTime`) VALUES \n"
                    "(\"7\",\"1\",\"1\",\"45000.7\");",
                    2},
        ReplaceCase{"aavso.sdb", "aavso_obscomps",
                    "INSERT OR REPLACE into `aavso_obscomps` (`ID`, `ObsID`, `Use`, `Number`, `Mag`) VALUES \n"
                    "(\"7\",\"1\",\"1\",\"1\",\"12.1\"),\n(\"7\",\"1\",\"1\",\"2\",\"12.2\");",
                    "INSERT OR REPLACE into `aavso_obscomps` (`ID`, `ObsID`, `Use`, `Number`, `Mag`) VALUES \n"
                    "(\"7\",\"1\",\"1\",\"2\",\"12.5\"),\n(\"7\",\"2\",\"1\",\"2\",\"12.5\");",
                    3},
        // A header imported again replaces the one of its ID.
        ReplaceCase{"aavso.sdb", "aavso_header",
                    "INSERT OR REPLACE INTO aavso_header (ID, VarStarName) VALUES (7, 'SS Cyg');",
                    "INSERT OR REPLACE INTO aavso_header (ID, VarStarName) VALUES (7, 'SS Cyg');", 1},
        ReplaceCase{"doublestars.sdb", "doublesobs",
                    "INSERT OR REPLACE into `doublesobs` (`RefName`, `Use`,`JD`,`Dist`) VALUES "
                    "(\"STF 1\",\"1\",\"2460000.5000000\",\"10.50\"),(\"STF 1\",\"1\",\"2460001.5000000\",\"10.52\");",
                    "INSERT OR REPLACE into `doublesobs` (`RefName`, `Use`,`JD`,`Dist`) VALUES "
                    "(\"STF 1\",\"1\",\"2460000.5000000\",\"10.55\");",
                    2},
        ReplaceCase{"lookups.sdb", "cameras",
                    "INSERT OR REPLACE into `cameras` (`Camera`, `Temp`, `Binning`) VALUES \n('ST-8', -20, 1),\n"
                    "('ST-8', -20, 2)",
                    "INSERT OR REPLACE into `cameras` (`Camera`, `Temp`, `Binning`) VALUES \n('ST-8', -20, 1)", 2}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.table); });

// SQLite reads a double-quoted word that matches no column as a text literal, so only the declared
// column type turns it into a number on insert. A column declared as text would keep the digits as
// text, and comparisons and sorting would then follow text order.
TEST(Schema, QuotedNumbersAreStoredAsNumbers) {
    // The AAVSO importer writes every value between double quotes.
    TempDatabases dbs;
    dbs.Build("aavso.sdb");
    db::TConnection cn;
    cn.SetDatabase(dbs.Path("aavso.sdb"));
    cn.Open();
    // The ID is 2^32 - 1, beyond a signed 32-bit integer, so it also shows that large IDs survive
    // storing and reading. The exponent form 1E-7 must convert as well.
    cn.ExecSQL(
        "INSERT OR REPLACE into `aavso_obscomps` (`ID`, `ObsID`, `Use`, `Number`, `Mag`, `InstMag`, `SNR`) VALUES "
        "(\"4294967295\",\"2\",\"1\",\"3\",\"1E-7\",\"-9.125\",\"100\")");
    db::TQuery q(&cn);
    // typeof reports how the value is stored, after conversion. SNR must come back as integer: a
    // column with REAL affinity would turn "100" into a real.
    q.SQL().Add("select typeof(ID), typeof(Mag), typeof(SNR), ID, Mag, InstMag from aavso_obscomps");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "integer");
    EXPECT_EQ(q.Fields(1).AsString(), "real");
    EXPECT_EQ(q.Fields(2).AsString(), "integer");
    EXPECT_EQ(q.Fields(3).AsInteger(), 4294967295LL);
    EXPECT_DOUBLE_EQ(q.Fields(4).AsFloat(), 1e-7);
    EXPECT_DOUBLE_EQ(q.Fields(5).AsFloat(), -9.125);
}

TEST(Schema, OrbitLookupOfTheSessionImporterRuns) {
    TempDatabases dbs;
    dbs.Build("asteroids.sdb");
    db::TConnection cn;
    cn.SetDatabase(dbs.Path("asteroids.sdb"));
    cn.Open();
    cn.ExecSQL(
        "INSERT INTO mpcorb (Number, Name, Desig, H, G, MeanAnom, ArgPer, AscNode, OrbInc, OrbEc, SMAxis, OscDate, "
        "PerTime) VALUES (433, 'Eros', '1898 DQ', 10.38, 0.46, 310.55, 178.9, 304.3, 10.83, 0.2228, 1.4583, "
        "2460600.5, 2460240.1)");
    db::TQuery q(&cn);
    // The text "433 Eros" equals neither the Name nor the Desig of the inserted row, so the match
    // comes from the last branch, with the number and the name split apart.
    q.SQL().Add(
        "Select * from mpcorb where (((Name = \"433 Eros\") or (Desig = \"433 Eros\")) or ((Number = 433) and  (Name "
        "= \"Eros\")))");
    q.Open();
    // Stops the test here when no row is found, since the field values below need a current row.
    ASSERT_EQ(q.RecordCount(), 1);
    // With "Select *" a column missing from the schema would not fail the query, so each one is
    // looked up by name.
    for (const char* f : {"Number", "Name", "H", "G", "MeanAnom", "ArgPer", "AscNode", "OrbInc", "OrbEc", "SMAxis",
                          "OscDate", "PerTime"})
        EXPECT_NE(q.FindField(f), nullptr) << f;
    EXPECT_EQ(q.FieldByName("Number").AsInteger(), 433);
    EXPECT_DOUBLE_EQ(q.FieldByName("OscDate").AsFloat(), 2460600.5);
}

TEST(Schema, StarCatalogListStartsWithAtlas2) {
    TempDatabases dbs;
    dbs.Build("lookups.sdb");
    db::TConnection cn;
    cn.SetDatabase(dbs.Path("lookups.sdb"));
    cn.Open();
    db::TQuery q(&cn);
    // The test inserts nothing: the rows must come from the schema itself. Opening the query
    // leaves it on the first row, the one with the lowest SortOrder.
    q.SQL().Add("select * from starcatalogs order by SortOrder");
    q.Open();
    ASSERT_GT(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("Catalog").AsString(), "ATLAS2");
}

// The cases show that folder and letter case are ignored, and that a name matching no schema, such
// as "2024 AB_1_x.sdb", falls back to the photometry schema.
TEST(SchemaBuilder, SchemaFileOfEachDatabase) {
    const std::pair<const char*, const char*> cases[] = {
        {"asteroids.sdb", "asteroids.sql"},   {"photometry.sdb", "photometry.sql"},
        {"tmpphotometry.sdb", "photometry.sql"}, {"/x/Databases/LOOKUPS.SDB", "lookups.sql"},
        {"2024 AB_1_x.sdb", "photometry.sql"},   {"settings.sdb", "settings.sql"}};
    for (const auto& [db, sql] : cases) EXPECT_EQ(SchemaFileOf(db), sql) << db;
    for (const std::string& f : V12DatabaseFiles())
        EXPECT_TRUE(std::filesystem::exists(TempDatabases::SchemaDir() + SchemaFileOf(f))) << f;
}

TEST(SchemaBuilder, NeverOverwritesAndLeavesNoFileOnFailure) {
    TempDatabases dbs;
    dbs.Build("settings.sdb");
    // The file already exists from the line before, so the builder must raise.
    EXPECT_THROW(dbs.Build("settings.sdb"), db::EDatabaseError);

    const std::string bad = dbs.Path("bad.sql");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before it is read. Its first CREATE succeeds and the second fails on the duplicate name,
    // which makes the failure happen midway through the build.
    std::ofstream(bad) << "CREATE TABLE a (x INTEGER);\nCREATE TABLE a (y INTEGER);\n";
    try {
        CreateDatabaseFromSchema(bad, dbs.Path("bad.sdb"));
        ADD_FAILURE() << "a failing schema must raise";
    } catch (const db::EDatabaseError& e) {
        // The error must name the schema file.
        EXPECT_NE(std::string(e.what()).find("bad.sql"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dbs.Path("bad.sdb")));
    EXPECT_THROW(CreateDatabaseFromSchema(dbs.Path("missing.sql"), dbs.Path("m.sdb")), db::EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dbs.Path("m.sdb")));
}

TEST(SchemaBuilder, ScriptBuildsTheSameDatabasesAndKeepsExistingOnes) {
    // Without the command the test is skipped, not failed.
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "sqlite3 command not installed";
    TempDatabases dbs;
    const std::string script = std::string(VXL_SOURCE_DIR) + "/tools/make-empty-dbs";
    // Single quotes keep paths with spaces as one argument. Only standard output is dropped, so
    // error messages still show.
    const std::string run = "'" + script + "' '" + dbs.Dir() + "' >/dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);

    // A second object gets its own folder, so the two sets of files cannot collide.
    TempDatabases reference;
    reference.BuildAll();
    auto schemaOf = [](const std::string& path) {
        db::TConnection cn;
        cn.SetDatabase(path);
        cn.Open();
        db::TQuery q(&cn);
        // sql is NULL for indexes SQLite creates by itself, and joining NULL would make the whole
        // line NULL, hence ifnull. Sorting makes the order of creation irrelevant. The stored
        // CREATE text is compared, not the rows.
        q.SQL().Add("select type || ' ' || name || ' ' || ifnull(sql, '') from sqlite_master order by type, name");
        q.Open();
        std::string all;
        for (q.First(); !q.Eof(); q.Next()) all += q.Fields(0).AsString() + "\n";
        return all;
    };
    for (const std::string& f : V12DatabaseFiles()) {
        EXPECT_EQ(schemaOf(dbs.Path(f)), schemaOf(reference.Path(f))) << f;
        EXPECT_TRUE(std::filesystem::exists(dbs.Path("EmptyDB/" + f))) << f;
    }

    // A second run keeps a database that holds data; the template is rebuilt.
    {
        // The inner scope destroys this connection before the script runs again.
        db::TConnection cn;
        cn.SetDatabase(dbs.Path("settings.sdb"));
        cn.Open();
        cn.ExecSQL("INSERT INTO profiles (ProfileName) VALUES ('Mine')");
    }
    ASSERT_EQ(std::system(run.c_str()), 0);
    db::TConnection cn;
    cn.SetDatabase(dbs.Path("settings.sdb"));
    cn.Open();
    // The inserted row is the only one expected; a rebuilt database would have lost it and give 0.
    EXPECT_EQ(Count(cn, "profiles"), 1);
}

}  // namespace
}  // namespace vxl
