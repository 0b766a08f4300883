// The four database modules on databases built from schema/: connections on
// the database folder, every table open through its index, master-detail
// links, the connection lookup by name, the attached-database limit, what a
// broken database reports, re-pointing the photometry and AAVSO
// connections, the generic table copy and the template copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/dm_aavso.h"
#include "data/dm_catalogs.h"
#include "data/dm_lookups.h"
#include "data/dm_vxl_sqlite.h"
#include "tests/data/db_test_support.h"

namespace vxl {
namespace {

using testing::TempDatabases;

// Gives each test its own set of database files and a list of the messages that the modules send.
// Tests change the files first and build a module afterwards, because a module opens its tables
// while it is being constructed.
class DataModules : public ::testing::Test {
protected:
    void SetUp() override { dbs.BuildAll(); }

    // The callback keeps a pointer to the fixture. The modules are local to the test bodies, so
    // they are gone before the fixture is.
    TDataModuleMessage Recorder() {
        return [this](const std::string& m) { messages.push_back(m); };
    }
    // Runs sql on a database of the folder before a module opens it.
    void Exec(const std::string& dbFile, const std::string& sql) {
        // The connection lives only for this call, so the module that opens the file next does not
        // share it with the setup.
        db::TConnection cn;
        cn.SetDatabase(dbs.Path(dbFile));
        cn.Open();
        cn.ExecBatch(sql);
    }

    // Points the module's generic table at one table of a database and
    // opens it in the given index's order.
    static db::TTable& OpenGeneric(TdmVXLSQLite& sql, db::TConnection& cn, const std::string& table,
                                   const std::string& index) {
        db::TTable& gen = sql.fdtblGeneric;
        // The table may still be open on an earlier connection, so it is closed before its
        // connection, name and index are replaced.
        gen.Close();
        gen.SetConnection(&cn);
        gen.SetTableName(table);
        gen.SetIndexName(index);
        gen.Open();
        // This is the module's own table, valid only as long as the module. CopyTable works on it
        // as its source and afterwards leaves it on the copy.
        return gen;
    }

    TempDatabases dbs;
    std::vector<std::string> messages;
};

// One expected table: the object in the module, the name it must carry and the index it must use.
struct OpenTable {
    db::TTable* table;
    const char* name;
    const char* index;  // "" for a table ordered by columns
};

void ExpectOpenThroughIndex(const std::vector<OpenTable>& tables) {
    for (const OpenTable& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.table->Active());
        EXPECT_EQ(t.table->TableName(), t.name);
        EXPECT_EQ(t.table->IndexName(), t.index);
        // Index fields must be known even for a table without an index name, since such a table is
        // ordered by columns.
        EXPECT_FALSE(t.table->IndexFields().empty());
    }
}

TEST_F(DataModules, EveryModuleOpensItsTablesThroughTheirIndexes) {
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    TdmAAVSO aavso(dbs.Dir(), Recorder());
    TdmCatalogs catalogs(dbs.Dir(), Recorder());
    TdmLookups lookups(dbs.Dir(), Recorder());
    // front() is evaluated only if the check fails, so an empty list is never read.
    EXPECT_TRUE(messages.empty()) << messages.front();

    ExpectOpenThroughIndex({{&sql.fdtblAsteroids, "mpcorb", "MPCName"},
                            {&sql.fdtblSess, "phsess", "phsessID"},
                            {&sql.fdtblSessComps, "phsesscomps", "phsesscompsID"},
                            {&sql.fdtblObs, "phobs", "phobsID"},
                            {&sql.fdtblObsComps, "phobscomps", "phobscompsID"},
                            {&sql.fdtSetLast, "lastprofile", "MRProfile"},
                            {&sql.fdtALMeta, "metadata", "MDID"},
                            {&sql.fdtALMDImport, "mdimport", "MDIID"},
                            {&sql.fdtALCompImport, "compstarimport", "CSID"},
                            {&sql.fdtALLCImport, "lcimport", "LCID"},
                            {&sql.fdtAstHead, "headers", "HeaderID"},
                            {&sql.fdtAstObs, "observations", "ObsHeaderID"},
                            {&sql.fdtDblHead, "doubleshead", ""},
                            {&sql.fdtDblObs, "doublesobs", ""},
                            {&sql.fdtAstFamilies, "astfamilies", "AFName"},
                            {&sql.fdtAstMembers, "familymembers", "FMName"},
                            {&aavso.fdtAAHead, "aavso_header", "HeaderID"},
                            {&aavso.fdtAAHeadComps, "aavso_headercomps", "AAHCHeaderID"},
                            {&aavso.fdtAAObs, "aavso_obs", "ObsHeaderID"},
                            {&aavso.fdtAAObsComps, "aavso_obscomps", "AAOCHeaderID"},
                            {&aavso.fdtAABin, "aavso_bin_lookup", "BinLU"},
                            {&aavso.fdtAADType, "aavso_datetype_lookup", "XOPLUFlag"},
                            {&aavso.fdtAAFilter, "aavso_filter_lookup", "AAVSOFilterLU"},
                            {&aavso.fdtAAXOPH, "aavso_xop_header", "XOPHeaderID"},
                            {&aavso.fdtAAXOPO, "aavso_xop_obs", "XOPHeaderIDObs"},
                            {&catalogs.fdtDiscover, "discover", "DISCNumber"},
                            {&catalogs.fdtHenden, "hendencenters", "HCRA"},
                            {&catalogs.fdtWDS, "wds", "WDSRA"},
                            {&lookups.fdtLUTel, "telescopes", "TELU"},
                            {&lookups.fdtLUCam, "cameras", "CAMCamera"},
                            {&lookups.fdtLUCI, "ciband_lookup", "CISortOrder"},
                            {&lookups.fdtLUFilter, "filter_lookup", "FILSortOrder"},
                            {&lookups.fdtLUFLUnits, "flunits_Lookup", "FLUnits"},
                            {&lookups.fdtLUBand, "magband_lookup", "MBSortOrder"}});
    // This table was listed above with an empty index name. Its order comes from the column
    // RefName instead.
    EXPECT_EQ(sql.fdtDblObs.IndexFieldNames(), "RefName");
    EXPECT_TRUE(sql.fdtblGeneric.Active());

    // Left closed: the profiles, the submissions, the second generic table
    // and the generic tables of the other modules; no query is open.
    for (db::TDataSet* ds : std::vector<db::TDataSet*>{&sql.fdtSetPro, &sql.fdtAstSub, &sql.fdtblGeneric2,
                                                        &aavso.fdtGeneric, &aavso.fdtGeneric2, &catalogs.fdtGeneric,
                                                        &lookups.fdtGeneric, &sql.fdqGeneric, &lookups.fdqGeneric})
        EXPECT_FALSE(ds->Active()) << ds->Name();

    // Every connection is open on the database folder.
    for (TVXLDataModule* m : std::vector<TVXLDataModule*>{&sql, &aavso, &catalogs, &lookups})
        for (db::TConnection* c : m->Connections()) {
            EXPECT_TRUE(c->Connected()) << c->ConnectionName();
            // The generic connection is open but has no file in the folder, so the prefix check
            // would fail for it.
            if (c != &sql.fdcnxGeneric) {
                // Searching backwards from position 0 can match only at the start, which makes
                // this a prefix test.
                EXPECT_EQ(c->Database().rfind(dbs.Dir(), 0), 0u) << c->Database();
            }
        }
    EXPECT_EQ(sql.fdcnxPhotometry.Database(), dbs.Path("photometry.sdb"));
    EXPECT_EQ(sql.fdcnxGeneric.Database(), "");
}

// Every table a module describes with a table name opens on databases made
// from schema/, through the index it names; those the modules leave closed
// at start-up are opened here, so a bound index that the schema lacks is
// caught wherever it is.
TEST_F(DataModules, EveryDescribedTableOpensThroughItsIndex) {
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    TdmAAVSO aavso(dbs.Dir(), Recorder());
    TdmCatalogs catalogs(dbs.Dir(), Recorder());
    TdmLookups lookups(dbs.Dir(), Recorder());
    for (TVXLDataModule* m : std::vector<TVXLDataModule*>{&sql, &aavso, &catalogs, &lookups}) {
        // An empty list would let the loop below pass without checking a single table.
        EXPECT_FALSE(m->Tables().empty());
        for (db::TTable* t : m->Tables()) {
            if (t->TableName().empty()) continue;  // a generic table before its first use
            SCOPED_TRACE(t->Name());
            if (!t->Active()) {
                // The exception becomes a test failure and the loop goes on, so one run names all
                // the tables that do not open.
                try {
                    t->Open();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
            }
            // Tables ordered by columns have no index name, so they only have to open.
            if (!t->IndexName().empty()) {
                EXPECT_FALSE(t->IndexFields().empty()) << t->IndexName();
            }
        }
    }
    // These tables are closed after start-up. If the module did not list them, the loop above
    // would have skipped them without a failure.
    const std::vector<db::TTable*>& described = sql.Tables();
    for (db::TTable* closedAtStart : {&sql.fdtAstSub, &sql.fdtSetPro, &sql.fdtblGeneric2}) {
        EXPECT_NE(std::find(described.begin(), described.end(), closedAtStart), described.end())
            << closedAtStart->Name();
    }
}

TEST_F(DataModules, DBListHoldsTheEightDatabasesInComponentOrder) {
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // The list is reached through a pointer, so a null one has to stop the test here.
    ASSERT_TRUE(sql.DBList);
    std::vector<std::string> names;
    for (int i = 0; i < sql.DBList->Count(); ++i) names.push_back(sql.DBList->Strings(i));
    // The whole vector is compared, so order counts as well as content. The generic connection,
    // which has no database file, does not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"asteroids", "photometry", "alcdef", "astrometry", "doublestars",
                                               "families", "searches", "settings"}));
}

TEST(DatabaseOnFolder, KeepsOnlyTheTrimmedFileName) {
    // Both kinds of slash end a folder name, and blanks around the path are cut. A path that ends
    // in a slash has no file name and gives an empty text, not the folder itself, so it cannot be
    // taken for a database.
    const struct {
        const char* design;
        const char* expected;
    } cases[] = {
        {"C:\\VXL\\Other Folder\\photometry.sdb ", "/inst/Databases/photometry.sdb"},
        {"/somewhere/else/asteroids.sdb", "/inst/Databases/asteroids.sdb"},
        {"  lookups.sdb", "/inst/Databases/lookups.sdb"},
        {"", ""},
        {"C:\\VXL\\", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DatabaseOnFolder(c.design, "/inst/Databases"), c.expected) << c.design;
}

TEST_F(DataModules, GetDBConnectionByBaseName) {
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // The lookup ignores case and wants the name without its extension. An empty name means the
    // generic connection. Databases that belong to another module, such as aavso and lookups, give
    // null, so a caller has to check the result.
    const struct {
        const char* name;
        db::TConnection* expected;
    } cases[] = {{"photometry", &sql.fdcnxPhotometry}, {"PHOTOMETRY", &sql.fdcnxPhotometry},
                 {"asteroids", &sql.fdcnxAsteroids},   {"settings", &sql.fdcnxSettings},
                 {"", &sql.fdcnxGeneric},              {"photometry.sdb", nullptr},
                 {"aavso", nullptr},                   {"lookups", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(sql.GetDBConnection(c.name), c.expected) << "'" << c.name << "'";
}

TEST_F(DataModules, AttachedDatabaseLimitPerModule) {
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    TdmCatalogs catalogs(dbs.Dir(), Recorder());
    // An alias may be used once per connection, so the loop numbers them. In-memory databases need
    // no files and leave the folder as it was.
    auto attach = [&](db::TConnection& c, int n) {
        for (int i = 0; i < n; ++i)
            c.ExecSQL("ATTACH DATABASE ':memory:' AS extra" + std::to_string(i));
    };
    // Both limits are tested on their edge: the last database that fits and the first that does
    // not. The asteroid connection takes ten and the catalogue connection takes five.
    EXPECT_NO_THROW(attach(sql.fdcnxAsteroids, 10));
    EXPECT_THROW(sql.fdcnxAsteroids.ExecSQL("ATTACH DATABASE ':memory:' AS eleventh"), db::EDatabaseError);
    EXPECT_NO_THROW(attach(catalogs.fdcnxCatalogs, 5));
    EXPECT_THROW(catalogs.fdcnxCatalogs.ExecSQL("ATTACH DATABASE ':memory:' AS sixth"), db::EDatabaseError);
}

TEST_F(DataModules, DetailTablesFollowTheirMasters) {
    // The rows are chosen so that a broken link shows as a wrong count. Session 1 has two
    // comparison stars and one observation, and session 2 has one star and two observations.
    Exec("photometry.sdb",
         "INSERT INTO phsess (ID, SessName) VALUES (1, 'A'), (2, 'B');"
         "INSERT INTO phsesscomps (ID, Number, Name) VALUES (1, 1, 'a1'), (1, 2, 'a2'), (2, 1, 'b1');"
         "INSERT INTO phobs (ID, ObsID) VALUES (1, 10), (2, 11), (2, 12);"
         "INSERT INTO phobscomps (ID, ObsID, Number) VALUES (1, 10, 1), (2, 11, 1), (2, 12, 1), (2, 12, 2);");
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // Moving the master is enough: the detail tables are not reopened or refreshed by hand before
    // they are counted.
    sql.fdtblSess.First();
    EXPECT_EQ(sql.fdtblSessComps.RecordCount(), 2);
    EXPECT_EQ(sql.fdtblObs.RecordCount(), 1);
    sql.fdtblSess.Next();
    EXPECT_EQ(sql.fdtblSess.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(sql.fdtblSessComps.RecordCount(), 1);
    // The step below moves to the last observation, so there must be rows to move through.
    ASSERT_EQ(sql.fdtblObs.RecordCount(), 2);
    sql.fdtblObs.Last();
    EXPECT_EQ(sql.fdtblObs.FieldByName("ObsID").AsInteger(), 12);
    // The third level follows both the session and the observation. Session 2 has three rows in
    // phobscomps, and two of them belong to observation 12.
    EXPECT_EQ(sql.fdtblObsComps.RecordCount(), 2);
}

TEST_F(DataModules, BrokenTableIsReportedAndTheOthersOpen) {
    // One table and one index are removed in different databases, so the test covers both kinds of
    // failure and shows that neither stops the opening.
    Exec("photometry.sdb", "DROP TABLE phobs;");
    Exec("settings.sdb", "DROP INDEX MRProfile;");
    TdmVXLSQLite sql(dbs.Dir(), Recorder());

    ASSERT_EQ(messages.size(), 1u);  // one message for the whole opening
    // The errors are read by index below, so the test stops here if the count is wrong.
    ASSERT_EQ(sql.OpenErrors().size(), 2u);
    // The quotes are part of the search. Without them "phobs" would also be found inside
    // "phobscomps".
    EXPECT_NE(sql.OpenErrors()[0].find("\"phobs\""), std::string::npos) << sql.OpenErrors()[0];
    EXPECT_NE(sql.OpenErrors()[0].find("\"photometry.sdb\""), std::string::npos) << sql.OpenErrors()[0];
    EXPECT_NE(sql.OpenErrors()[1].find("\"lastprofile\""), std::string::npos) << sql.OpenErrors()[1];
    EXPECT_NE(sql.OpenErrors()[1].find("\"MRProfile\""), std::string::npos) << sql.OpenErrors()[1];
    EXPECT_NE(sql.OpenErrors()[1].find("\"settings.sdb\""), std::string::npos) << sql.OpenErrors()[1];

    EXPECT_FALSE(sql.fdtblObs.Active());
    EXPECT_FALSE(sql.fdtSetLast.Active());
    // phobscomps is a detail of the table that was dropped and still opens, as do the other tables
    // of both damaged and sound databases listed here.
    for (db::TTable* t : {&sql.fdtblObsComps, &sql.fdtblSessComps, &sql.fdtblSess, &sql.fdtALMeta, &sql.fdtAstHead,
                          &sql.fdtAstMembers, &sql.fdtblAsteroids})
        EXPECT_TRUE(t->Active()) << t->Name();
}

TEST_F(DataModules, MissingDatabaseIsReportedAndTheOthersOpen) {
    // The file goes before the module is built, so the connection itself fails and not just a
    // table on it.
    std::filesystem::remove(dbs.Path("astrometry.sdb"));
    TdmVXLSQLite sql(dbs.Dir(), Recorder());

    ASSERT_EQ(messages.size(), 1u);
    const std::string& m = messages.front();
    EXPECT_NE(m.find("\"astrometry.sdb\""), std::string::npos) << m;
    // The one message names the file and also both tables that could not open because of it.
    EXPECT_NE(m.find("\"headers\""), std::string::npos) << m;
    EXPECT_NE(m.find("\"observations\""), std::string::npos) << m;
    // SQLite can create an empty database when it is asked to open a file that does not exist.
    // That would hide the loss behind tables that are not there.
    EXPECT_FALSE(std::filesystem::exists(dbs.Path("astrometry.sdb")));  // never created
    EXPECT_FALSE(sql.fdcnxAstrometry.Connected());
    EXPECT_TRUE(sql.fdcnxPhotometry.Connected());  // opened after the failing one
    for (db::TTable* t : {&sql.fdtblSess, &sql.fdtDblHead, &sql.fdtAstFamilies, &sql.fdtblAsteroids})
        EXPECT_TRUE(t->Active()) << t->Name();
}

TEST_F(DataModules, ChangePhotometryDBReopensTheFourTables) {
    // The sessions are inserted as 5 and then 3, so reading 3 first later on proves that the index
    // order is in use and not the order of insertion.
    Exec("tmpphotometry.sdb", "INSERT INTO phsess (ID, SessName) VALUES (5, 'E'), (3, 'C');");
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // The module already has its photometry tables open on the first file. The call has to move
    // the connection and open the four tables again.
    sql.ChangePhotometryDB(dbs.Path("tmpphotometry.sdb"));
    EXPECT_EQ(sql.fdcnxPhotometry.Database(), dbs.Path("tmpphotometry.sdb"));
    for (db::TTable* t : {&sql.fdtblObsComps, &sql.fdtblSessComps, &sql.fdtblObs, &sql.fdtblSess})
        EXPECT_TRUE(t->Active()) << t->Name();
    EXPECT_EQ(sql.fdtblSess.RecordCount(), 2);
    EXPECT_EQ(sql.fdtblSess.FieldByName("ID").AsInteger(), 3);  // first in "phsessID" order

    // A copy without its comparison-star table: the failure names it and the
    // other three tables are open.
    dbs.Build("group.sdb");
    Exec("group.sdb", "DROP TABLE phsesscomps;");
    // The error is raised only after the other tables have been tried, which is why three of them
    // are open afterwards. A caller that catches it is left with a partly opened database.
    try {
        sql.ChangePhotometryDB(dbs.Path("group.sdb"));
        // ADD_FAILURE records the failure without throwing, so the checks after the handler still
        // run.
        ADD_FAILURE() << "a missing table must raise";
    } catch (const db::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("\"phsesscomps\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"group.sdb\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sql.fdtblSessComps.Active());
    for (db::TTable* t : {&sql.fdtblObsComps, &sql.fdtblObs, &sql.fdtblSess}) EXPECT_TRUE(t->Active()) << t->Name();

    // A path without a file raises and leaves no new file behind, as at start-up.
    EXPECT_THROW(sql.ChangePhotometryDB(dbs.Path("nowhere.sdb")), db::EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dbs.Path("nowhere.sdb")));
}

TEST_F(DataModules, ChangeAAVSODBReopensTheHeaderAndObservationTables) {
    CreateDatabaseFromSchema(TempDatabases::SchemaPath("aavso.sdb"), dbs.Path("aavso2.sdb"));
    // The header rows go in as 9 and then 4, so the index order shows in the first record. Two
    // observations belong to header 4 and one to header 9.
    Exec("aavso2.sdb",
         "INSERT INTO aavso_header (ID, VarStarName) VALUES (9, 'Z'), (4, 'A');"
         "INSERT INTO aavso_obs (ID, ObsID) VALUES (4, 1), (4, 2), (9, 3);");
    TdmAAVSO aavso(dbs.Dir(), Recorder());
    aavso.ChangeAAVSODB(dbs.Path("aavso2.sdb"));
    for (db::TTable* t : {&aavso.fdtAAHeadComps, &aavso.fdtAAObsComps, &aavso.fdtAAObs, &aavso.fdtAAHead})
        EXPECT_TRUE(t->Active()) << t->Name();
    EXPECT_EQ(aavso.fdtAAHead.FieldByName("ID").AsInteger(), 4);
    // A count of 2 shows that the link to the header still filters after the change of file.
    // Without it all three rows would be counted.
    EXPECT_EQ(aavso.fdtAAObs.RecordCount(), 2);
}

TEST_F(DataModules, CopyTableMakesAnEmptyCopyWithRenamedIndexes) {
    // This row is used at the end of the test, where a refused copy must leave it in place.
    Exec("settings.sdb", "INSERT INTO profiles (ProfileName, Settings) VALUES ('P', x'41');");
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    db::TTable& gen = OpenGeneric(sql, sql.fdcnxPhotometry, "phsess", "phsessID");

    sql.CopyTable("Results2024", false);
    EXPECT_TRUE(gen.Active());
    // The table name keeps the case that was asked for, while the suffix of the index name is
    // lower case.
    EXPECT_EQ(gen.TableName(), "Results2024");
    EXPECT_EQ(gen.IndexName(), "phsessID_results2024");
    EXPECT_EQ(gen.RecordCount(), 0);
    const db::TIndexInfo ix = sql.fdcnxPhotometry.GetIndex("results2024", "phsessID_results2024");
    // Both the uniqueness and the indexed column have to come over with the renamed index.
    EXPECT_TRUE(ix.unique);
    EXPECT_EQ(ix.columns, std::vector<std::string>{"ID"});
    const std::vector<db::TColumnInfo> cols = sql.fdcnxPhotometry.GetColumns("results2024");
    const std::vector<db::TColumnInfo> src = sql.fdcnxPhotometry.GetColumns("phsess");
    // The loop reads both lists with one index, so unequal lengths must stop the test first.
    ASSERT_EQ(cols.size(), src.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name, src[i].name);
        EXPECT_EQ(cols[i].declaredType, src[i].declaredType);
        EXPECT_EQ(cols[i].notNull, src[i].notNull);
    }

    // Copying again replaces the copy; copying onto the source is refused
    // and leaves it as it was.
    sql.fdcnxPhotometry.ExecSQL("INSERT INTO results2024 (ID) VALUES (1)");
    // After the first copy the generic table stands on the copy, so it has to go back to phsess to
    // be the source again.
    OpenGeneric(sql, sql.fdcnxPhotometry, "phsess", "phsessID");
    sql.CopyTable("results2024", true);
    // The row inserted into the first copy is gone, so the table was replaced and not kept.
    EXPECT_EQ(gen.RecordCount(), 0);

    OpenGeneric(sql, sql.fdcnxSettings, "profiles", "");
    // SQLite ignores case in table names, so PROFILES is the source itself. Replacing the target
    // first would destroy the rows to be protected.
    EXPECT_THROW(sql.CopyTable("PROFILES", false), db::EDatabaseError);
    EXPECT_EQ(sql.fdcnxSettings.ExecSQLScalar("select count(*) from profiles").AsInteger(), 1);
}

// The copy is made from the table's own definition, so what a rebuild from
// columns would drop comes along: a UNIQUE column, a CHECK, AUTOINCREMENT,
// a partial index and an index on an expression, under names written in
// every quoting SQLite allows.
TEST_F(DataModules, CopyTableKeepsConstraintsAndEveryKindOfIndex) {
    // The names use double quotes, back quotes, brackets and single quotes. The table name also
    // contains quotes and blanks, so a search for a plain word would not find it in its
    // definition.
    Exec("settings.sdb",
         "CREATE TABLE \"odd \"\"name\"\" src\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
         "`Code` TEXT UNIQUE, Mag REAL DEFAULT 9.5 CHECK (Mag < 30), 'Band' TEXT NOT NULL);"
         "CREATE INDEX [by band] ON \"odd \"\"name\"\" src\" (lower(Band));"
         "CREATE INDEX byMag ON \"odd \"\"name\"\" src\"(Mag DESC) WHERE Mag IS NOT NULL;"
         "INSERT INTO \"odd \"\"name\"\" src\" (Code, Band) VALUES ('a', 'V');");
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // Here the name is given as it reads, with single inner quotes. Quoting it for SQL is left to
    // the code that builds the statements.
    db::TTable& gen = OpenGeneric(sql, sql.fdcnxSettings, "odd \"name\" src", "byMag");

    sql.CopyTable("Copy2", false);
    EXPECT_TRUE(gen.Active());
    EXPECT_EQ(gen.IndexName(), "byMag_copy2");
    EXPECT_EQ(gen.RecordCount(), 0);
    db::TConnection& cn = sql.fdcnxSettings;
    // The source already has a row with this code. That the copy accepts it once and refuses it
    // the second time shows that it starts empty and has its own UNIQUE constraint.
    cn.ExecSQL("INSERT INTO copy2 (Code, Band) VALUES ('a', 'V')");
    EXPECT_THROW(cn.ExecSQL("INSERT INTO copy2 (Code, Band) VALUES ('a', 'B')"), db::EDatabaseError);  // UNIQUE
    EXPECT_THROW(cn.ExecSQL("INSERT INTO copy2 (Mag, Band) VALUES (31, 'B')"), db::EDatabaseError);     // CHECK
    EXPECT_THROW(cn.ExecSQL("INSERT INTO copy2 (Code) VALUES ('b')"), db::EDatabaseError);             // NOT NULL
    EXPECT_EQ(cn.ExecSQLScalar("SELECT Mag FROM copy2").AsFloat(), 9.5);                               // DEFAULT
    // AUTOINCREMENT never gives a removed key again.
    cn.ExecSQL("DELETE FROM copy2");
    // The first row had key 1. Without AUTOINCREMENT the emptied table would start again at 1, so
    // key 2 shows that the keyword was copied.
    cn.ExecSQL("INSERT INTO copy2 (Band) VALUES ('R')");
    EXPECT_EQ(cn.ExecSQLScalar("SELECT ID FROM copy2").AsInteger(), 2);
    // SQLite sets this column to 1 for an index with a WHERE clause.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT partial FROM pragma_index_list('copy2') WHERE name = 'byMag_copy2'").AsInteger(),
              1);
    // SQLite reports an indexed expression with column number -2, because it stands for no column
    // of the table.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM pragma_index_xinfo('by band_copy2') WHERE cid = -2").AsInteger(),
              1);  // the expression column
    // The source keeps its row and its indexes.
    EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM \"odd \"\"name\"\" src\"").AsInteger(), 1);
    // Equal counts show that the indexes were copied and not moved from the source.
    EXPECT_EQ(cn.GetIndexNames("odd \"name\" src").size(), cn.GetIndexNames("copy2").size());
}

// A definition whose copy cannot be made raises, and what was there before
// stays: the copy's earlier table with its rows, the source, and the generic
// table on the source. A CHECK or a partial index's WHERE that names its own
// table cannot be made on the copy; a comment between an index's name and ON
// is not read as a plain CREATE INDEX.
TEST_F(DataModules, CopyTableThatCannotBeMadeLeavesEveryTableAsItWas) {
    // Each definition has to be valid for q itself and fail only when it is carried over to
    // another table name.
    struct Case {
        const char* definition;  // of table q
        const char* raised;      // part of the error
    };
    const Case cases[] = {
        {"CREATE TABLE q (a, CHECK (q.a > 0));", "no such column: q.a"},
        {"CREATE TABLE q (a); CREATE INDEX qa ON q (a) WHERE q.a > 0;", "no such column: q.a"},
        {"CREATE TABLE q (a); CREATE INDEX qa /* by a */ ON q (a);", "not a plain CREATE INDEX statement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // The rounds share one database file, so q and copy are dropped first. The old copy has a
        // different column and holds the value 2, which makes it easy to tell from a newly made
        // one.
        Exec("settings.sdb", std::string("DROP TABLE IF EXISTS q; DROP TABLE IF EXISTS copy; ") + c.definition +
                                 "INSERT INTO q (a) VALUES (1); CREATE TABLE copy (b); INSERT INTO copy VALUES (2);");
        // Built inside the loop, so the module is gone before the next round changes the file.
        TdmVXLSQLite sql(dbs.Dir(), Recorder());
        db::TTable& gen = OpenGeneric(sql, sql.fdcnxSettings, "q", "");
        try {
            sql.CopyTable("Copy", false);
            ADD_FAILURE() << "the copy must raise";
        } catch (const db::EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.raised), std::string::npos) << e.what();
        }
        db::TConnection& cn = sql.fdcnxSettings;
        // The copy may fail halfway, after the earlier table has been dropped, and an open
        // transaction would leave that undecided.
        EXPECT_FALSE(cn.InTransaction());
        // The text "2" needs the old column b and its one row, so this fails for an emptied or a
        // replaced table alike.
        EXPECT_EQ(cn.ExecSQLScalar("SELECT group_concat(b) FROM copy").AsString(), "2");
        EXPECT_EQ(cn.ExecSQLScalar("SELECT count(*) FROM q").AsInteger(), 1);
        EXPECT_TRUE(gen.Active());
        // A successful copy would have moved the generic table to the new name. After a failure it
        // has to be open on the source with its row.
        EXPECT_EQ(gen.TableName(), "q");
        EXPECT_EQ(gen.RecordCount(), 1);
    }
}

TEST(CreateStatementCopy, RenamesOnlyTheNamesItsStatementDeclares) {
    struct Case {
        const char* sql;
        const char* onTable;  // "" for a table
        const char* copy;     // "" when it raises
    };
    // Only the declared names change. A column called "t" and the literal 't' in a CHECK stay as
    // they are, and so do the keywords' case and the tab after ON. New names are put in back
    // quotes whatever the old quoting was. The last five rows raise: a virtual table, no blank
    // after TABLE, an unclosed quote, an index without ON, and an empty statement.
    const Case cases[] = {
        {"CREATE TABLE t(a, b)", "", "CREATE TABLE `n`(a, b)"},
        {"CREATE TABLE \"t \"\"x\"\"\" (\"t\" TEXT)", "", "CREATE TABLE `n` (\"t\" TEXT)"},
        {"CREATE TABLE [my t] (a CHECK (a <> 't'))", "", "CREATE TABLE `n` (a CHECK (a <> 't'))"},
        {"CREATE INDEX `i``x` ON 't' (a) WHERE a > 0", "c", "CREATE INDEX `n` ON `c` (a) WHERE a > 0"},
        {"create unique index i on\tt(lower(a))", "c", "create unique index `n` on\t`c`(lower(a))"},
        {"CREATE VIRTUAL TABLE t USING fts5(a)", "", ""},
        {"CREATE TABLEt(a)", "", ""},
        {"CREATE TABLE \"t(a)", "", ""},
        {"CREATE INDEX i (a)", "c", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The empty text marks a row that must raise, since a successful copy is never empty.
        if (*c.copy) {
            EXPECT_EQ(CreateStatementCopy(c.sql, "it", "n", c.onTable), c.copy);
        } else {
            EXPECT_THROW(CreateStatementCopy(c.sql, "it", "n", c.onTable), db::EDatabaseError);
        }
    }
}

TEST_F(DataModules, CreateV12DBTablesCopiesTheTemplates) {
    TempDatabases oldRoot, newRoot;
    // The templates are looked up in Databases/EmptyDB below the old root, and the copies go to
    // Databases below the new root.
    std::filesystem::create_directories(oldRoot.Path("Databases/EmptyDB"));
    CreateDatabaseFromSchema(TempDatabases::SchemaPath("settings.sdb"), oldRoot.Path("Databases/EmptyDB/settings.sdb"));
    CreateDatabaseFromSchema(TempDatabases::SchemaPath("aavso.sdb"), oldRoot.Path("Databases/EmptyDB/aavso.sdb"));
    std::filesystem::create_directories(newRoot.Path("Databases"));
    {
        // An existing database of the same name is replaced by the template.
        db::TConnection cn;
        // The connection is confined to this block, so it is gone before the template is copied
        // over the file.
        cn.SetDatabase(newRoot.Path("Databases/settings.sdb"));
        // The file does not exist yet, so the connection has to be told to create it.
        cn.SetOpenMode(db::TOpenMode::omCreate);
        cn.Open();
        // This table marks the old file. If it is still there after the copy, the database was not
        // replaced.
        cn.ExecSQL("CREATE TABLE other (x)");
    }

    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    sql.CreateV12DBTables(&sql, oldRoot.Dir(), newRoot.Dir());
    // After a successful copy the module's connections are closed, so its tables cannot be used
    // until something opens them again.
    for (db::TConnection* c : sql.Connections()) EXPECT_FALSE(c->Connected()) << c->ConnectionName();
    db::TConnection cn;
    cn.SetDatabase(newRoot.Path("Databases/settings.sdb"));
    cn.Open();
    // The table from the template is there and the marker is not, so the whole file was exchanged
    // and nothing was merged.
    EXPECT_TRUE(cn.TableExists("profiles"));
    EXPECT_FALSE(cn.TableExists("other"));
    EXPECT_TRUE(std::filesystem::exists(newRoot.Path("Databases/aavso.sdb")));
}

TEST_F(DataModules, CreateV12DBTablesWithoutTemplatesChangesNothing) {
    TempDatabases oldRoot, newRoot;
    TdmVXLSQLite sql(dbs.Dir(), Recorder());
    // Both roots are empty and the target folder does not exist, so the call has nothing to copy
    // and must not begin.
    sql.CreateV12DBTables(&sql, oldRoot.Dir(), newRoot.Dir() + "Sub/");
    // Unlike a successful copy, this leaves the connections open, so the module can still be used.
    for (db::TConnection* c : sql.Connections()) EXPECT_TRUE(c->Connected()) << c->ConnectionName();
    EXPECT_FALSE(std::filesystem::exists(newRoot.Path("Sub")));
}

}  // namespace
}  // namespace vxl
