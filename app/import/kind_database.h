#pragma once
// Steps every kind of the core files takes on its version 12 database: point
// the module's connection at the chosen folder's file, and empty the kind's
// tables when the user asked for it.
#include <string>
#include <string_view>

#include "app/import/import_engine.h"

namespace vxl {

class TRunBookkeeping;
namespace db {
class TConnection;
}

// Reopens Conn on File (already resolved), its statements (the reopening's
// own included) waiting up to BusyTimeout ms for another program's lock
// while a run's scope lives
// (TRunSettingsScope; outside one they find it at once). When the file
// does not exist or will not open, Missing (with the error, if any) is shown
// and false returned; a file locked by another program is said to be so.
bool OpenKindDatabase(db::TConnection& Conn, const std::string& File, const std::string& Missing,
                      IImportReporter& Reporter, int BusyTimeout = 10000);

// The box of a run that meets another program's lock on File past its wait:
// the run stops and says what to do.
std::string LockedKindDatabaseText(const std::string& File);

// OpenKindDatabase for a kind's run: the reporter and busy time-out of
// Book, and the run's connection settings on Conn (TRunBookkeeping::UseForRun;
// the kind holds a TRunSettingsScope that gives them back).
bool OpenKindDatabase(TRunBookkeeping& Book, db::TConnection& Conn, const std::string& File,
                      const std::string& Missing);

// When the run asks to empty the tables (and is no debug run): Title in the
// progress window, then Batch in one transaction. When it fails nothing is
// deleted, the line (Failure, the error, "") is added, the kind ends with
// its log LogFile and false is returned.
bool EmptyKindTables(TRunBookkeeping& Book, db::TConnection& Conn, std::string_view Batch, const std::string& Title,
                     std::string_view Failure, TImportMeter Meter, std::string_view LogFile);

// Commits Conn's transaction; when the commit fails, rolls it back and
// returns the cause (empty after a commit).
std::string CommitOrRollback(db::TConnection& Conn);

}  // namespace vxl
