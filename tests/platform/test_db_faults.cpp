// The database layer under faults: a transaction SQLite rolled back by
// itself, a database locked by another connection, and the busy time-out
// that lets a writer wait for a reader.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/db/connection.h"
#include "tests/platform/db_test_support.h"

namespace vxl::db {
namespace {

using testing::CountRows;
using testing::CreateDatabase;
using testing::DbScratch;

// interrupt(): an SQL function that interrupts its own statement, after
// which SQLite rolls back the whole transaction (as after a full disk or an
// I/O error in the middle of a write).
void InterruptFunction(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_interrupt(sqlite3_context_db_handle(ctx));
    sqlite3_result_int(ctx, 1);
}

TEST(DbFaults, FirstErrorSurvivesTheRollbackSQLiteDidItself)
{
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.SetOpenMode(TOpenMode::omCreate);
    cn.Open();
    ASSERT_EQ(sqlite3_create_function(cn.Handle(), "interrupt", 0, SQLITE_UTF8, nullptr, InterruptFunction, nullptr,
                                      nullptr),
              SQLITE_OK);
    cn.ExecSQL("CREATE TABLE t (x)");
    cn.StartTransaction();
    cn.ExecSQL("INSERT INTO t VALUES (1)");
    cn.Savepoint("s1");
    std::string first;
    try {
        cn.ExecSQL("INSERT INTO t SELECT interrupt() FROM t");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        first = e.what();
    }
    ASSERT_FALSE(cn.InTransaction()) << "the fault did not end the transaction";
    // Nothing is left to undo, and undoing it does not raise "no such savepoint".
    EXPECT_FALSE(cn.RollbackToSavepoint("s1"));
    EXPECT_EQ(cn.TransactionLostError(), first);
    try {
        cn.Commit();
        FAIL() << "the commit of a lost transaction succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(first), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("savepoint"), std::string::npos) << e.what();
    }
    EXPECT_EQ(CountRows(cn, "t"), 0);
    // A new transaction starts clean.
    cn.StartTransaction();
    EXPECT_EQ(cn.TransactionLostError(), "");
    cn.Commit();
}

TEST(DbFaults, SavepointRollbackUndoesOnlyItsPart)
{
    TConnection cn;
    cn.SetDatabase(":memory:");
    cn.SetOpenMode(TOpenMode::omCreate);
    cn.Open();
    cn.ExecSQL("CREATE TABLE t (x)");
    cn.StartTransaction();
    cn.ExecSQL("INSERT INTO t VALUES (1)");
    cn.Savepoint("s1");
    cn.ExecSQL("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(cn.RollbackToSavepoint("s1"));
    cn.Commit();
    EXPECT_EQ(CountRows(cn, "t"), 1);
    EXPECT_THROW(cn.Savepoint("s; DROP TABLE t"), EDatabaseError);
}

class LockedDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        TConnection make;
        CreateDatabase(make, file, "CREATE TABLE t (x);");
        make.Close();
        holder.SetDatabase(file);
        holder.Open();
    }
    DbScratch scratch;
    std::string file = scratch / "locked.sdb";
    TConnection holder;
};

TEST_F(LockedDatabase, OpenWhileAnotherHoldsItReportsLocked)
{
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    TConnection cn;
    cn.SetDatabase(file);
    try {
        cn.Open();
        FAIL() << "opened a database held exclusively";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what() << " code " << e.ErrorCode();
    }
    holder.Rollback();
}

TEST_F(LockedDatabase, WriterWaitsForAReaderWithinTheBusyTimeout)
{
    TConnection writer;
    writer.SetDatabase(file);
    writer.Open();
    writer.SetBusyTimeout(5000);
    // A reader holds its shared lock for a moment, as another program
    // browsing the tables does; the writer's commit waits for it.
    holder.ExecBatch("BEGIN; SELECT count(*) FROM t;");
    writer.StartTransaction();
    writer.ExecSQL("INSERT INTO t VALUES (1)");
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.Commit();
    });
    EXPECT_NO_THROW(writer.Commit());
    reader.join();
    EXPECT_EQ(CountRows(writer, "t"), 1);

    // Without a time-out the same commit fails at once, reported as locked.
    writer.SetBusyTimeout(0);
    holder.ExecBatch("BEGIN; SELECT count(*) FROM t;");
    writer.StartTransaction();
    writer.ExecSQL("INSERT INTO t VALUES (2)");
    try {
        writer.Commit();
        FAIL() << "committed under a reader's lock";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what();
    }
    writer.Rollback();
    holder.Commit();
}

// A read that must not keep the window waiting holds the connection's busy
// wait off; holds nest (a paint's read inside a user's move) and a time-out
// set meanwhile waits for the last hold to end.
TEST_F(LockedDatabase, AHeldBusyWaitFindsTheLockAtOnceUntilTheLastHoldEnds)
{
    TConnection cn;
    cn.SetDatabase(file);
    cn.Open();
    cn.SetBusyTimeout(5000);
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    const auto lockedAtOnce = [&](const char* when) {
        const auto start = std::chrono::steady_clock::now();
        try {
            CountRows(cn, "t");
            ADD_FAILURE() << when << ": read under another's exclusive lock";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.IsLocked()) << when << ": " << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << when;
    };
    {
        const TNoBusyWait outer(&cn);
        {
            const TNoBusyWait inner(&cn);
            lockedAtOnce("inner hold");
        }
        lockedAtOnce("outer hold after the inner one ended");
        cn.SetBusyTimeout(5000);
        lockedAtOnce("time-out set during the hold");
    }
    // Every hold has ended: the read waits for the lock again.
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Rollback();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(CountRows(cn, "t"));
    other.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace vxl::db
