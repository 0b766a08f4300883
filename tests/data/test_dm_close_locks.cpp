// The database modules under another program's lock (a second connection
// holding BEGIN EXCLUSIVE): closing them, and their going, with master
// tables on rows, raises nothing and closes every connection; the start's
// report of a database that did not open names each of its tables once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dm_aavso.h"
#include "data/dm_vxl_sqlite.h"
#include "tests/data/db_test_support.h"

namespace vxl {
namespace {

using testing::TempDatabases;

class ModulesUnderALock : public ::testing::Test {
protected:
    void SetUp() override { dbs.BuildAll(); }
    void Exec(const std::string& dbFile, const std::string& sql)
    {
        db::TConnection cn;
        cn.SetDatabase(dbs.Path(dbFile));
        cn.Open();
        cn.ExecBatch(sql);
    }
    TempDatabases dbs;
    std::vector<std::string> messages;
    TDataModuleMessage Recorder()
    {
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

// The module of type M on the folder, closing its databases (or going)
// while another program holds database locked.
template <class M>
void CloseUnderTheLock(const TempDatabases& dbs, const std::string& database, bool going)
{
    SCOPED_TRACE(going ? "the module goes" : "the module closes its databases");
    db::TConnection other;
    other.SetDatabase(dbs.Path(database));
    other.Open();
    std::vector<std::string> messages;
    {
        auto module = std::make_unique<M>(dbs.Dir(), [&](const std::string& m) { messages.push_back(m); });
        EXPECT_TRUE(messages.empty()) << messages.front();
        other.ExecSQL("BEGIN EXCLUSIVE");
        if (going) {
            module.reset();
        } else {
            EXPECT_NO_THROW(module->CloseDBs());
            for (db::TConnection* cn : module->Connections()) {
                EXPECT_FALSE(cn->Connected()) << cn->ConnectionName();
                EXPECT_EQ(cn->LastError(), "") << cn->ConnectionName() << ": closing ran a statement";
            }
        }
        EXPECT_TRUE(other.InTransaction());
        other.Rollback();
    }
}

TEST_F(ModulesUnderALock, ClosingAndGoingRaiseNothingAndCloseEveryConnection)
{
    struct TCase {
        const char* database;
        const char* rows;
        void (*close)(const TempDatabases&, const std::string&, bool);
    };
    const std::vector<TCase> cases = {
        {"photometry.sdb",
         "INSERT INTO phsess (ID, SessName) VALUES (1, 'A'), (2, 'B');"
         "INSERT INTO phobs (ID, ObsID) VALUES (1, 1), (1, 2), (2, 1);",
         &CloseUnderTheLock<TdmVXLSQLite>},
        {"doublestars.sdb", "INSERT INTO doubleshead (RefName) VALUES ('STF 1234 AB'), ('BU 1');",
         &CloseUnderTheLock<TdmVXLSQLite>},
        {"aavso.sdb", "INSERT INTO aavso_header (ID, VarStarName) VALUES (1, 'R Cas'), (2, 'SS Cyg');",
         &CloseUnderTheLock<TdmAAVSO>},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.database);
        Exec(c.database, c.rows);
        for (bool going : {false, true}) c.close(dbs, c.database, going);
    }
}

// asteroids.sdb locked when the module opens: one box, in which the
// table that two table objects present (mpcorb) is named once.
TEST_F(ModulesUnderALock, TheStartNamesEachTableOfADatabaseThatDidNotOpenOnce)
{
    db::TConnection other;
    other.SetDatabase(dbs.Path("asteroids.sdb"));
    other.Open();
    other.ExecSQL("BEGIN EXCLUSIVE");
    {
        TdmVXLSQLite sql(dbs.Dir(), Recorder());
        ASSERT_EQ(messages.size(), 1u);
        const std::string& m = messages.front();
        EXPECT_NE(m.find("locked"), std::string::npos) << m;
        EXPECT_NE(m.find("Tables of database \"asteroids.sdb\" not opened, the database did not open: \"mpcorb\""),
                  std::string::npos)
            << m;
        EXPECT_EQ(m.find("\"mpcorb\""), m.rfind("\"mpcorb\"")) << "a table named twice: " << m;
    }
    other.Rollback();
}

}  // namespace
}  // namespace vxl
