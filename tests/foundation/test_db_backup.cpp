// Backing up the installation's databases: file names stamped with the time,
// the progress texts, and the messages of every way it can end.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "foundation/db_backup.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "tests/platform/db_test_support.h"

namespace vxl {
namespace {

using db::testing::DbScratch;

// What the progress window was asked to do, in order.
struct FakeView : IBackupProgressView {
    // Points to the fixture's list, because the backup receives the view in a unique_ptr and the
    // entries must outlive it.
    std::vector<std::string>* log;
    explicit FakeView(std::vector<std::string>* l) : log(l) {}
    void SetFontSize(int points) override { log->push_back("font " + std::to_string(points)); }
    void ShowText(const std::string& text) override { log->push_back(text); }
    // Left out of the log, so the tests do not depend on how often messages are processed.
    void ProcessMessages() override {}
    void SetBusyCursor(bool busy) override { log->push_back(busy ? "busy" : "normal"); }
    // Records the pause without sleeping, which keeps the tests fast.
    void Linger(int ms) override { log->push_back("linger " + std::to_string(ms)); }
};

// std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
std::chrono::system_clock::time_point LocalTime(int y, int mo, int d, int h, int mi) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    // A negative value lets mktime find out whether daylight saving applies; a fixed 0 would move
    // summer times by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class DbBackupRoutine : public ::testing::Test {
protected:
    void SetUp() override {
        // The closing slash is needed, since file names are appended to this string directly.
        dbDir = scratch / "Databases/";
        std::filesystem::create_directories(dbDir);
        for (const char* name : {"photometry.sdb", "settings.sdb", "lookups"}) {
            // Created anew in each pass, so no connection of the fixture is left when a test
            // starts its backup.
            db::TConnection cn;
            cn.SetDatabase(dbDir + name);
            cn.SetOpenMode(db::TOpenMode::omCreate);
            cn.Open();
            cn.ExecBatch("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);");
        }
        services.DatabaseDir = dbDir;
        // The callbacks capture the fixture, which is valid because services is a member of it and
        // does not outlive it.
        services.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        services.CreateProgressView = [this] { return std::make_unique<FakeView>(&view); };
        // A fixed clock makes the stamp 20240305-1407, so whole file names can be compared.
        services.Now = [] { return LocalTime(2024, 3, 5, 14, 7); };
    }
    std::vector<std::string> Files(const std::string& dir) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // directory_iterator gives no particular order, so the names are sorted before comparison.
        std::sort(out.begin(), out.end());
        return out;
    }

    DbScratch scratch;
    std::string dbDir;
    TBackupServices services;
    std::vector<std::string> messages;
    std::vector<std::string> view;
};

TEST_F(DbBackupRoutine, FileNames) {
    const auto t = LocalTime(2024, 3, 5, 14, 7);
    EXPECT_EQ(BackupFileName("/b/", "photometry.sdb", t), "/b/photometry_20240305-1407.sdb");
    EXPECT_EQ(BackupFileName("/b/", "lookups", t), "/b/lookups_20240305-1407");
    // The stamp goes before the last dot only, so earlier dots stay part of the name.
    EXPECT_EQ(BackupFileName("/b/", "my.data.sdb", t), "/b/my.data_20240305-1407.sdb");
}

// The program names no folder of its own: the entries are found in the
// installation's database folder as it is when the backup runs.
TEST_F(DbBackupRoutine, WithoutAFolderTheInstallationDatabaseFolderIsUsed) {
    // This global is shared with the rest of the program, so it is put back right after the call,
    // before the checks.
    const std::string saved = VXLDatabaseDir;
    VXLDatabaseDir = dbDir;
    // An empty folder in the services is what makes the backup fall back to VXLDatabaseDir.
    services.DatabaseDir.clear();
    const std::string dest = scratch / "Backups/";
    BackupDatabases(dest, {"settings.sdb"}, 13, services);
    VXLDatabaseDir = saved;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Files(dest), std::vector<std::string>{"settings_20240305-1407.sdb"});
}

TEST_F(DbBackupRoutine, OneDatabaseWithProgressEndsInSuccess) {
    const std::string dest = scratch / "Backups/";
    BackupDatabases(dest, {"photometry.sdb"}, 13, services);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Files(dest), (std::vector<std::string>{"photometry_20240305-1407.sdb"}));
    // The whole sequence is compared, so order counts: the cursor is back to normal before the
    // success text appears, and the pause comes last to leave that text readable. The total of 2
    // pages is the schema page plus the single page of table t.
    EXPECT_EQ(view, (std::vector<std::string>{"font 13", "Backing up: photometry.sdb", "busy",
                                              "Backing up: photometry.sdb\rPages: 0/2", "normal", "Backup: SUCCESS",
                                              "linger 1000"}));
    db::TConnection copy;
    copy.SetDatabase(dest + "photometry_20240305-1407.sdb");
    copy.Open();
    // The copy is opened as a database of its own, which proves more than its presence: its
    // structure is sound and the three rows are in it.
    EXPECT_EQ(copy.ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
    EXPECT_EQ(copy.ExecSQLScalar("SELECT group_concat(x) FROM t").AsString(), "1,2,3");
}

TEST_F(DbBackupRoutine, DeepDestinationWithoutDelimiterAndAnEntryWithoutExtension) {
    // None of these folders exists yet, so all levels have to be made. Without an added delimiter
    // the file would become one/two/threesettings_20240305-1407.sdb, next to the wanted folder.
    const std::string dest = scratch / "one/two/three";
    BackupDatabases(dest, {"settings.sdb", "lookups"}, 13, services);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Files(dest), (std::vector<std::string>{"lookups_20240305-1407", "settings_20240305-1407.sdb"}));
}

TEST_F(DbBackupRoutine, MissingDatabaseIsReportedCreatesNothingAndStopsTheList) {
    const std::string dest = scratch / "Backups/";
    // The missing entry stands in the middle, to show both sides: the copy before it is kept and
    // photometry.sdb after it is not attempted.
    BackupDatabases(dest, {"settings.sdb", "asteroids.sdb", "photometry.sdb"}, 13, services);
    // An ASSERT, because the next lines read messages[0] and would go out of bounds on an empty
    // list.
    ASSERT_EQ(messages.size(), 1u);
    // The copy, its cause (the database layer's words), and what was not copied.
    EXPECT_TRUE(messages[0].starts_with("Error making backup of asteroids_20240305-1407.sdb\r")) << messages[0];
    EXPECT_NE(messages[0].find(dbDir + "asteroids.sdb"), std::string::npos) << messages[0];
    EXPECT_TRUE(messages[0].ends_with("\rNot backed up: asteroids.sdb, photometry.sdb.")) << messages[0];
    EXPECT_EQ(Files(dest), (std::vector<std::string>{"settings_20240305-1407.sdb"}));  // the earlier copy stays
    EXPECT_FALSE(std::filesystem::exists(dbDir + "asteroids.sdb"));                  // not made empty
    // An earlier copy succeeded, but the success text belongs to the whole list and must not
    // appear.
    EXPECT_EQ(std::count(view.begin(), view.end(), "Backup: SUCCESS"), 0);
    EXPECT_EQ(view.back(), "normal");  // the cursor came back
}

// Another program holds a database of the list locked past the copy's wait:
// the box names it and the lock, and says which databases were not copied.
TEST_F(DbBackupRoutine, ALockedDatabaseIsNamedWithTheDatabasesNotBackedUp) {
    db::TConnection other;
    other.SetDatabase(dbDir + "photometry.sdb");
    other.Open();
    // An exclusive transaction keeps other connections from reading the file, and it stays open
    // until the backup has returned.
    other.ExecSQL("BEGIN EXCLUSIVE");
    // Kept small because the lock is never released during the call, so the full wait is spent.
    services.BusyTimeout = 50;
    const std::string dest = scratch / "Backups/";
    BackupDatabases(dest, {"settings.sdb", "photometry.sdb", "lookups"}, 13, services);
    other.Rollback();
    // Unlike the message for a missing file, this one ends with advice, since the next backup can
    // succeed once the lock is gone. The locked database heads the list of those not copied.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Error making backup of photometry_20240305-1407.sdb\rThe database " + dbDir +
                            "photometry.sdb is locked by another program.\rNot backed up: photometry.sdb, lookups.\r"
                            "Close the program that uses it; the next backup copies them."}));
    // The failed copy leaves no partial photometry file behind.
    EXPECT_EQ(Files(dest), (std::vector<std::string>{"settings_20240305-1407.sdb"}));
}

TEST_F(DbBackupRoutine, NothingToDoOrNowhereToWrite) {
    // An empty list is refused before anything else happens: no progress view is used and the
    // destination folder is not created.
    BackupDatabases(scratch / "Backups/", {}, 13, services);
    EXPECT_EQ(messages, (std::vector<std::string>{"At least one database must be included"}));
    EXPECT_TRUE(view.empty());
    EXPECT_FALSE(std::filesystem::exists(scratch / "Backups"));

    // The fixture gathers messages over the whole test, so the first one is removed before the
    // second call.
    messages.clear();
    // A regular file in the place of a parent folder makes creation fail whatever rights the test
    // runs with, which a permission setting would not ensure.
    db::testing::WriteFile(scratch / "blocker", "a file where a folder should be");
    const std::string dest = scratch / "blocker/Backups/";
    BackupDatabases(dest, {"photometry.sdb"}, 13, services);
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot create destination path\r" + dest}));
}

}  // namespace
}  // namespace vxl
