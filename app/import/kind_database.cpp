/*
 * Points a connection at a kind's database file, empties the kind's tables in one transaction and
 * commits with a fallback to rollback. Errors the steps catch become a message box, a failure line
 * or a returned text, and a false result tells the caller to stop the kind.
 */
#include "app/import/kind_database.h"

#include <exception>

#include "app/import/run_bookkeeping.h"
#include "foundation/locked_database.h"
#include "platform/db/connection.h"
#include "platform/rtl/paths.h"

namespace vxl {

// The photometry importer also shows this text for a lock on the asteroids database, so it must
// not name a kind.
std::string LockedKindDatabaseText(const std::string& File)
{
    return LockedDatabaseText(File) + "\rClose the program that uses it and import again.";
}

bool OpenKindDatabase(db::TConnection& Conn, const std::string& File, const std::string& Missing,
                      IImportReporter& Reporter, int BusyTimeout)
{
    // Tested before Conn is touched: a missing file leaves the connection on the database it had.
    if (!rtl::FileExists(File)) {
        Reporter.ShowMessage(Missing);
        return false;
    }
    try {
        // The run's time-out first: whatever the reopening runs waits for
        // another program's lock as the run's statements do.
        PrepareImportConnection(Conn, BusyTimeout);
        Conn.Close();
        // Cleared before Open, so a handler set for the earlier database does not run on this one.
        Conn.AfterConnect = nullptr;
        Conn.SetDatabase(File);
        Conn.Open();
    } catch (const db::EDatabaseError& e) {
        if (e.IsLocked())
            Reporter.ShowMessage(LockedKindDatabaseText(File));
        else
            Reporter.ShowMessage(Missing + "\r" + e.what());
        return false;
    } catch (const std::exception& e) {
        Reporter.ShowMessage(Missing + "\r" + e.what());
        return false;
    }
    return true;
}

bool OpenKindDatabase(TRunBookkeeping& Book, db::TConnection& Conn, const std::string& File,
                      const std::string& Missing)
{
    // UseForRun comes only after a successful opening.
    if (!OpenKindDatabase(Conn, File, Missing, Book.Reporter(), Book.BusyTimeout)) return false;
    Book.UseForRun(Conn);
    return true;
}

bool EmptyKindTables(TRunBookkeeping& Book, db::TConnection& Conn, std::string_view Batch, const std::string& Title,
                     std::string_view Failure, TImportMeter Meter, std::string_view LogFile)
{
    // True means the run may go on, not that anything was deleted.
    if (!Book.Options.EmptyTables || Book.Options.Debug) return true;
    Book.ProgressTitle(Title);
    try {
        Conn.StartTransaction();
        Conn.ExecBatch(Batch);
        Conn.Commit();
        return true;
    } catch (const std::exception& e) {
        // If a later statement of Batch fails, the deletes before it are undone too.
        Conn.Rollback();
        Book.AddFailure(Failure, e.what(), "");
        Book.FinishKind(Meter, LogFile);
        return false;
    }
}

std::string CommitOrRollback(db::TConnection& Conn)
{
    try {
        Conn.Commit();
        return {};
    } catch (const std::exception& e) {
        // A failing rollback is swallowed so that the caller still gets the commit's error.
        try {
            Conn.Rollback();
        } catch (const std::exception&) {
        }
        return e.what();
    }
}

}  // namespace vxl
