#include "platform/db/backup.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/db/connection.h"
#include "platform/rtl/text.h"

namespace vxl::db {

namespace {

struct TDbGuard {
    sqlite3* db = nullptr;
    ~TDbGuard() { sqlite3_close_v2(db); }
};

[[noreturn]] void Raise(const std::string& msg, int code = 0) { throw EDatabaseError(msg, code); }

std::string ErrorOf(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

bool IsLockCode(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// A database under the destination's name that cannot be written is left as
// it is, said in words that name the cause.
[[noreturn]] void RaiseDestination(const std::string& dest, const std::string& what, int code)
{
    if (IsLockCode(code))
        Raise(dest + " is locked by another program; it was left as it is (" + what + ")", code);
    Raise("Cannot write " + dest + ": " + what + "; it was left as it is", code);
}

}  // namespace

void TDatabaseBackup::Backup() {
    namespace fs = std::filesystem;
    if (sourceFile_.empty()) Raise("No source database given for the backup");
    if (destFile_.empty()) Raise("No destination file given for the backup");
    std::error_code ec;
    if (!fs::exists(sourceFile_, ec) || fs::is_directory(sourceFile_, ec))
        Raise("Database file not found: " + sourceFile_);
    const bool stood = fs::exists(destFile_, ec);
    if (stood && fs::equivalent(sourceFile_, destFile_, ec))
        Raise("The backup would overwrite its own source: " + destFile_);
    if (stood && !fs::is_regular_file(destFile_, ec))
        Raise("Cannot write " + destFile_ + ": it is no regular file; it was left as it is");
    const bool holdsPages = stood && fs::file_size(destFile_, ec) > 0 && !ec;

    TDbGuard src;
    int rc = sqlite3_open_v2(sourceFile_.c_str(), &src.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) Raise("Cannot open database " + sourceFile_ + ": " + ErrorOf(src.db, rc), rc);
    sqlite3_busy_timeout(src.db, busyTimeout_);

    // A file this backup made is removed when the backup fails; a database
    // that stood there is rolled back by SQLite.
    struct TMadeGuard {
        std::string path;
        bool remove = false;
        ~TMadeGuard() {
            if (!remove) return;
            std::error_code e;
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, e);
        }
    } made{destFile_, !stood};

    TConnection dest;
    dest.SetDatabase(destFile_);
    dest.SetOpenMode(stood ? TOpenMode::omReadWrite : TOpenMode::omCreate);
    bool wal = false;
    dest.SetBusyTimeout(busyTimeout_);
    try {
        dest.Open();
        if (holdsPages) {
            wal = rtl::SameText(dest.ExecSQLScalar("PRAGMA journal_mode").AsString(), "wal");
            if (!wal) {
                // The connection keeps the exclusive lock it takes here until
                // it closes: the backup writes under the very lock the
                // destination was read under.
                dest.ExecSQL("PRAGMA locking_mode = EXCLUSIVE");
                dest.ExecSQL("BEGIN EXCLUSIVE");
                try {
                    if (OnDestinationLocked) OnDestinationLocked(dest);
                } catch (...) {
                    dest.ExecSQL("ROLLBACK");
                    throw;
                }
                dest.ExecSQL("COMMIT");
            }
        }
    } catch (const EDatabaseError& e) {
        if (e.ErrorCode() == 0) throw;
        RaiseDestination(destFile_, e.what(), e.ErrorCode());
    }

    sqlite3_backup* b = sqlite3_backup_init(dest.Handle(), "main", src.db, "main");
    if (!b) Raise("Cannot back up " + sourceFile_ + ": " + ErrorOf(dest.Handle(), SQLITE_ERROR));
    struct TBackupGuard {
        sqlite3_backup* b;
        ~TBackupGuard() {
            if (b) sqlite3_backup_finish(b);
        }
    } guard{b};

    // A step of no page takes the destination's write lock. In WAL mode
    // readers go on reading what was last committed, so the destination is
    // read beside the backup, which no other writer can pass any more.
    rc = sqlite3_backup_step(b, 0);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) RaiseDestination(destFile_, sqlite3_errstr(rc), rc);
    if (wal && OnDestinationLocked) {
        TConnection reader;
        reader.SetDatabase(destFile_);
        reader.SetOpenMode(TOpenMode::omReadOnly);
        reader.SetBusyTimeout(busyTimeout_);
        reader.Open();
        OnDestinationLocked(reader);
    }

    const int step = pagesPerStep_ > 0 ? pagesPerStep_ : -1;
    while (rc == SQLITE_OK) {
        rc = sqlite3_backup_step(b, step);
        if ((rc == SQLITE_OK || rc == SQLITE_DONE) && OnProgress)
            OnProgress(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
    }
    guard.b = nullptr;
    const int finished = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) Raise("Backup of " + sourceFile_ + " failed: " + sqlite3_errstr(rc), rc);
    if (finished != SQLITE_OK) Raise("Cannot finish " + destFile_ + ": " + sqlite3_errstr(finished), finished);
    dest.Close();
    made.remove = false;
}

}  // namespace vxl::db
