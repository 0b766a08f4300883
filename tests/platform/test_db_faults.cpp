// The database layer under faults: a transaction SQLite rolled back by
// itself, a database locked by another connection, and the busy time-out
// that lets a run's writer wait for a reader (only inside a run's scope).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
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
    const TBusyWaitScope run;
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

// Reads the table on cn while the holder keeps its exclusive lock for a
// moment longer and then lets it go: true when the read found the lock at
// once, false when it waited the lock out and read. The holder holds the
// lock again afterwards. No clock decides: a read that waits outlasts the
// lock, whatever the machine's load.
bool FindsTheLockAtOnce(TConnection& cn, TConnection& holder, const std::function<void(TConnection&)>& read)
{
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Rollback();
    });
    bool found = false;
    try {
        read(cn);
    } catch (const EDatabaseError& e) {
        found = e.IsLocked();
        if (!found) ADD_FAILURE() << e.what();
    }
    release.join();
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    return found;
}

// Outside a run's scope no statement waits for another connection's lock,
// whatever the connection's busy time-out, on every road a connection takes
// to its statement: open since before, opened under the lock, opened or
// reopened or given its time-out during a scope and used after it, a scope
// ended by an exception, the window's handlers and paints inside a scope.
TEST_F(LockedDatabase, OutsideARunsScopeNoStatementWaitsForALock)
{
    const auto read = [](TConnection& cn) { CountRows(cn, "t"); };
    const auto open = [](TConnection& cn) {
        cn.Close();
        cn.Open();
    };
    struct TRoad {
        const char* name;
        std::function<void(TConnection&)> before;  // with the lock not yet taken
        std::function<void(TConnection&)> statement;
    };
    const std::vector<TRoad> roads = {
        {"open since before the lock", [](TConnection& cn) { cn.Open(); }, read},
        {"opened under the lock", [](TConnection&) {}, open},
        {"opened during a scope, read after it",
         [](TConnection& cn) {
             const TBusyWaitScope run;
             cn.Open();
         },
         read},
        {"reopened after a scope",
         [](TConnection& cn) {
             cn.Open();
             const TBusyWaitScope run;
             cn.ExecSQL("INSERT INTO t VALUES (1)");
         },
         open},
        {"time-out set during a scope, read after it",
         [](TConnection& cn) {
             cn.Open();
             const TBusyWaitScope run;
             cn.SetBusyTimeout(20000);
         },
         read},
        {"a scope ended by an exception",
         [](TConnection& cn) {
             cn.Open();
             try {
                 const TBusyWaitScope run;
                 throw std::runtime_error("the run failed");
             } catch (const std::runtime_error&) {
             }
         },
         read},
        // The window's handlers and paints that run while a run lets the
        // message queue run.
        {"an event handler during a run", [](TConnection& cn) { cn.Open(); },
         [](TConnection& cn) {
             const TBusyWaitScope run;
             std::exception_ptr failed;
             ui::Guarded(nullptr, [&] {
                 try {
                     CountRows(cn, "t");
                 } catch (...) {
                     failed = std::current_exception();
                 }
             });
             if (failed) std::rethrow_exception(failed);
         }},
        {"a paint during a run", [](TConnection& cn) { cn.Open(); },
         [](TConnection& cn) {
             const TBusyWaitScope run;
             std::exception_ptr failed;
             ui::GuardedPaint(nullptr, [&] {
                 try {
                     CountRows(cn, "t");
                 } catch (...) {
                     failed = std::current_exception();
                 }
             });
             if (failed) std::rethrow_exception(failed);
         }},
    };
    for (const TRoad& road : roads) {
        SCOPED_TRACE(road.name);
        TConnection cn;
        cn.SetDatabase(file);
        cn.SetBusyTimeout(20000);
        road.before(cn);
        holder.ExecBatch("BEGIN EXCLUSIVE;");
        const std::uint64_t waitsBefore = BusyWaits();
        EXPECT_TRUE(FindsTheLockAtOnce(cn, holder, road.statement));
        EXPECT_EQ(BusyWaits() - waitsBefore, 0u);
        EXPECT_FALSE(BusyWaitApplies());
        holder.Rollback();
    }
}

// Inside a run's scope a statement waits for the lock, up to its
// connection's time-out: it reads once the lock has gone, and fails as
// locked when the lock outlasts the time-out; a time-out set during the
// scope applies at once. Every sleep of the wait is counted.
TEST_F(LockedDatabase, InsideARunsScopeAStatementWaitsUpToItsTimeOut)
{
    TConnection cn;
    cn.SetDatabase(file);
    cn.Open();
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    {
        const TBusyWaitScope run;
        cn.SetBusyTimeout(20000);
        std::uint64_t waitsBefore = BusyWaits();
        EXPECT_FALSE(FindsTheLockAtOnce(cn, holder, [](TConnection& c) { CountRows(c, "t"); }))
            << "the run's read did not wait for the lock to go";
        EXPECT_GT(BusyWaits() - waitsBefore, 0u);

        // A lock that outlasts the time-out: the wait ends, reported as locked.
        cn.SetBusyTimeout(50);
        waitsBefore = BusyWaits();
        const auto start = std::chrono::steady_clock::now();
        try {
            CountRows(cn, "t");
            ADD_FAILURE() << "read under another's exclusive lock";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.IsLocked()) << e.what();
        }
        RecordProperty("waitedMs", int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
        EXPECT_GT(BusyWaits() - waitsBefore, 0u);

        // No time-out: no wait, even in a run.
        cn.SetBusyTimeout(0);
        waitsBefore = BusyWaits();
        EXPECT_TRUE(FindsTheLockAtOnce(cn, holder, [](TConnection& c) { CountRows(c, "t"); }));
        EXPECT_EQ(BusyWaits() - waitsBefore, 0u);
    }
    holder.Rollback();
}

// A database that could not be opened because another program held it
// locked is opened by the connection's next statement once the lock has
// gone; a connection closed on purpose stays closed.
TEST_F(LockedDatabase, AnOpenThatMetALockIsTriedAgainByTheNextStatement)
{
    TConnection cn("fdcnxLocked");
    cn.SetDatabase(file);
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    try {
        cn.Open();
        FAIL() << "opened a database held exclusively";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what();
    }
    ASSERT_FALSE(cn.Connected());
    // Still locked: the statement says so, not that the connection is closed.
    try {
        cn.GetTableNames();
        FAIL() << "read the table names under the lock";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what();
    }
    holder.Rollback();
    EXPECT_EQ(cn.GetTableNames(), std::vector<std::string>{"t"});
    EXPECT_TRUE(cn.Connected());

    cn.Close();
    EXPECT_THROW(cn.GetTableNames(), EDatabaseError);
    EXPECT_FALSE(cn.Connected()) << "a connection closed on purpose opened again";

    // After a failed open that was no lock (a missing file), nothing opens.
    TConnection missing;
    missing.SetDatabase(scratch / "missing.sdb");
    EXPECT_THROW(missing.Open(), EDatabaseError);
    EXPECT_THROW(missing.GetTableNames(), EDatabaseError);
    EXPECT_FALSE(missing.Connected());
}


// The window's handlers and paints that a run lets the message queue run
// find the lock at once (a turn of their own); once each has ended, the run
// waits again for the rest of the run, however the turn ended.
TEST_F(LockedDatabase, AHandlerDuringARunGivesTheRunItsWaitBack)
{
    struct TTurn {
        const char* name;
        std::function<void()> turn;
    };
    const std::vector<TTurn> turns = {
        {"a turn of its own", [] { const TNoBusyWaitTurn turn; }},
        {"an event handler", [] { ui::Guarded(nullptr, [] {}); }},
        {"a paint", [] { ui::GuardedPaint(nullptr, [] {}); }},
        {"nested turns", [] {
             const TNoBusyWaitTurn outer;
             const TNoBusyWaitTurn inner;
         }},
    };
    TConnection cn;
    cn.SetDatabase(file);
    cn.SetBusyTimeout(20000);
    cn.Open();
    holder.ExecBatch("BEGIN EXCLUSIVE;");
    for (const TTurn& t : turns) {
        SCOPED_TRACE(t.name);
        const TBusyWaitScope run;
        t.turn();
        EXPECT_TRUE(BusyWaitApplies());
        const std::uint64_t waitsBefore = BusyWaits();
        EXPECT_FALSE(FindsTheLockAtOnce(cn, holder, [](TConnection& c) { CountRows(c, "t"); }))
            << "the run stopped waiting for the lock after the handler";
        EXPECT_GT(BusyWaits() - waitsBefore, 0u);
    }
    EXPECT_FALSE(BusyWaitApplies());
    holder.Rollback();
}

// An open that met a lock is tried again by the next statement only while
// that was the last thing that happened to the connection: closed on
// purpose, or opened again and failed for another cause, it stays closed
// once the lock has gone (and the cause has gone).
TEST_F(LockedDatabase, OnlyTheLastOpensLockIsTriedAgain)
{
    struct TAfter {
        const char* name;
        std::function<void(TConnection&)> step;  // after the locked open, the lock still held
        std::function<void(TConnection&)> mend;  // once the lock has gone
    };
    const std::vector<TAfter> roads = {
        {"closed on purpose", [](TConnection& cn) { cn.Close(); }, [](TConnection&) {}},
        {"opened again with a value it cannot take",
         [](TConnection& cn) {
             cn.Params().SetValues("Synchronous", "Sometimes");
             EXPECT_THROW(cn.Open(), EDatabaseError);
         },
         [](TConnection& cn) { cn.Params().SetValues("Synchronous", "Normal"); }},
        {"opened again on a file that is gone",
         [this](TConnection& cn) {
             std::filesystem::rename(file, file + ".away");
             try {
                 cn.Open();
                 ADD_FAILURE() << "opened a missing file";
             } catch (const EDatabaseError& e) {
                 EXPECT_FALSE(e.IsLocked()) << e.what();
             }
         },
         [this](TConnection&) { std::filesystem::rename(file + ".away", file); }},
    };
    for (const TAfter& road : roads) {
        SCOPED_TRACE(road.name);
        TConnection cn("fdcnxLocked");
        cn.SetDatabase(file);
        holder.ExecBatch("BEGIN EXCLUSIVE;");
        EXPECT_THROW(cn.Open(), EDatabaseError);
        road.step(cn);
        holder.Rollback();
        road.mend(cn);
        try {
            cn.GetTableNames();
            ADD_FAILURE() << "the statement opened the connection again";
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(e.IsLocked()) << e.what();
        }
        EXPECT_FALSE(cn.Connected());
    }
}

}  // namespace
}  // namespace vxl::db
