// Online backup: a complete, consistent copy in page steps with progress; a
// missing or unreadable source creates nothing and spoils nothing; an
// existing destination is written through SQLite under its own lock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/db/backup.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

using testing::CreateDatabase;
using testing::DbScratch;

// A database of a few hundred pages (page size 1024).
void MakeSource(const std::string& file, int rows) {
    TConnection cn;
    cn.SetDatabase(file);
    cn.SetOpenMode(TOpenMode::omCreate);
    cn.Open();
    cn.ExecBatch("PRAGMA page_size = 1024; CREATE TABLE phobs (ID INTEGER, ObsID INTEGER, JD REAL, Note TEXT);");
    cn.StartTransaction();
    for (int i = 0; i < rows; ++i)
        cn.ExecSQL("INSERT INTO phobs VALUES (?, ?, ?, ?)", {i / 10, i, 2460000.5 + i, std::string(100, 'x')});
    cn.Commit();
}

TEST(DbBackup, CopyIsCompleteWithProgressInSteps) {
    DbScratch dir;
    MakeSource(dir / "photometry.sdb", 2000);
    TConnection open;  // the program's own connection stays open meanwhile
    open.SetDatabase(dir / "photometry.sdb");
    open.Open();
    const std::int64_t pages = open.ExecSQLScalar("PRAGMA page_count").AsInteger();
    ASSERT_GT(pages, 200);

    TDatabaseBackup b;
    b.SetSourceFile(dir / "photometry.sdb");
    b.SetDestFile(dir / "photometry_20240305-1407.sdb");
    b.SetPagesPerStep(100);
    std::vector<std::pair<int, int>> progress;
    b.OnProgress = [&](int remaining, int total) { progress.emplace_back(remaining, total); };
    b.Backup();

    ASSERT_EQ(progress.size(), std::size_t((pages + 99) / 100));
    EXPECT_EQ(progress.front(), std::make_pair(int(pages - 100), int(pages)));
    EXPECT_EQ(progress.back(), std::make_pair(0, int(pages)));

    TConnection copy;
    copy.SetDatabase(dir / "photometry_20240305-1407.sdb");
    copy.Open();
    EXPECT_EQ(copy.ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
    EXPECT_EQ(copy.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 2000);
    EXPECT_EQ(copy.ExecSQLScalar("SELECT sum(ObsID) FROM phobs").AsInteger(),
              open.ExecSQLScalar("SELECT sum(ObsID) FROM phobs").AsInteger());
    // Nothing but the source and the copy remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(DbBackup, FailuresLeaveNoFileAndSpoilNoEarlierCopy) {
    DbScratch dir;
    testing::WriteFile(dir / "text.sdb", std::string(4096, 'x'));
    testing::WriteFile(dir / "earlier.sdb", "earlier copy");
    struct Case {
        const char* source;
        const char* dest;
        const char* message;
    } cases[] = {
        {"missing.sdb", "missing_copy.sdb", "Database file not found: "},
        {"text.sdb", "text_copy.sdb", "not a database"},
        {"text.sdb", "earlier.sdb", "not a database"},
    };
    for (const Case& c : cases) {
        TDatabaseBackup b;
        b.SetSourceFile(dir / c.source);
        b.SetDestFile(dir / c.dest);
        try {
            b.Backup();
            FAIL() << c.source;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "missing.sdb"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing_copy.sdb"));
    EXPECT_FALSE(std::filesystem::exists(dir / "text_copy.sdb"));
    EXPECT_EQ(std::filesystem::file_size(dir / "earlier.sdb"), 12u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);

    TDatabaseBackup self;  // a copy onto its own source
    MakeSource(dir / "p.sdb", 1);
    self.SetSourceFile(dir / "p.sdb");
    self.SetDestFile(dir / "p.sdb");
    EXPECT_THROW(self.Backup(), EDatabaseError);
    TConnection check;
    check.SetDatabase(dir / "p.sdb");
    check.Open();
    EXPECT_EQ(check.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 1);
}

std::unique_ptr<TConnection> OpenDb(const std::string& file) {
    auto cn = std::make_unique<TConnection>();
    cn->SetDatabase(file);
    cn->Open();
    return cn;
}

// Another program keeps the destination open in WAL mode, idle: the copy
// goes through the WAL, so that program and every new reader see the copy,
// never the old pages beside a new file.
TEST(DbBackup, ADestinationOpenInWalModeElsewhereReadsAsTheCopy) {
    DbScratch dir;
    MakeSource(dir / "source.sdb", 300);
    MakeSource(dir / "dest.sdb", 5);
    auto otherDb = OpenDb(dir / "dest.sdb");
    TConnection& other = *otherDb;
    other.ExecSQLScalar("PRAGMA journal_mode = WAL");
    other.ExecSQL("INSERT INTO phobs VALUES (99, 99, 0, 'other')");
    ASSERT_EQ(other.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 6);

    TDatabaseBackup b;
    b.SetSourceFile(dir / "source.sdb");
    b.SetDestFile(dir / "dest.sdb");
    std::int64_t seen = -1;
    b.OnDestinationLocked = [&](TConnection& d) {
        seen = d.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger();
        // No write can slip in between this read and the copy.
        try {
            other.ExecSQL("INSERT INTO phobs VALUES (98, 98, 0, 'lost')");
            ADD_FAILURE() << "another program wrote the destination while the copy held it";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.IsLocked()) << e.what();
        }
    };
    b.Backup();
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(other.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 300);
    other.Close();
    auto fresh = OpenDb(dir / "dest.sdb");
    EXPECT_EQ(fresh->ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 300);
    EXPECT_EQ(fresh->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
}

// Another program's write lock is waited for; what it committed meanwhile is
// what the copy's caller is shown before anything changes, and a refusal
// then leaves it all. A lock held past the wait leaves the destination.
TEST(DbBackup, TheDestinationIsReadAndWrittenUnderItsLockAfterAnotherProgramsCommit) {
    DbScratch dir;
    MakeSource(dir / "source.sdb", 50);
    MakeSource(dir / "dest.sdb", 5);
    auto otherDb = OpenDb(dir / "dest.sdb");
    TConnection& other = *otherDb;
    other.ExecSQL("BEGIN EXCLUSIVE");
    other.ExecSQL("INSERT INTO phobs VALUES (99, 99, 0, 'other')");
    std::thread commitLater([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.ExecSQL("COMMIT");
    });
    const TBusyWaitScope waitAsARunDoes;
    TDatabaseBackup b;
    b.SetSourceFile(dir / "source.sdb");
    b.SetDestFile(dir / "dest.sdb");
    b.SetBusyTimeout(5000);
    std::int64_t seen = -1;
    b.OnDestinationLocked = [&](TConnection& d) {
        seen = d.ExecSQLScalar("SELECT count(*) FROM phobs WHERE Note = 'other'").AsInteger();
        other.SetBusyTimeout(0);
        try {  // not even the start of a write
            other.ExecSQL("BEGIN IMMEDIATE");
            ADD_FAILURE() << "another program wrote the destination while the copy held it";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.IsLocked()) << e.what();
        }
        throw EDatabaseError("kept");
    };
    try {
        b.Backup();
        ADD_FAILURE() << "refused by the caller";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "kept");
    }
    commitLater.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(other.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 6);

    other.ExecSQL("BEGIN EXCLUSIVE");
    b.SetBusyTimeout(100);
    b.OnDestinationLocked = nullptr;
    try {
        b.Backup();
        FAIL() << "a lock held past the wait";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what();
        EXPECT_NE(std::string(e.what()).find("is locked by another program; it was left as it is"), std::string::npos)
            << e.what();
    }
    other.ExecSQL("ROLLBACK");
    EXPECT_EQ(other.ExecSQLScalar("SELECT count(*) FROM phobs").AsInteger(), 6);
}

}  // namespace
}  // namespace vxl::db
