#include "platform/db/backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/connection.h"

namespace vxl::db {

namespace {

struct TDbGuard {
    sqlite3* db = nullptr;
    ~TDbGuard() { sqlite3_close_v2(db); }
};

[[noreturn]] void Raise(const std::string& msg, int code = 0) { throw EDatabaseError(msg, code); }

std::string ErrorOf(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

}  // namespace

void TDatabaseBackup::Backup() {
    namespace fs = std::filesystem;
    if (sourceFile_.empty()) Raise("No source database given for the backup");
    if (destFile_.empty()) Raise("No destination file given for the backup");
    std::error_code ec;
    if (!fs::exists(sourceFile_, ec) || fs::is_directory(sourceFile_, ec))
        Raise("Database file not found: " + sourceFile_);
    if (fs::exists(destFile_, ec) && fs::equivalent(sourceFile_, destFile_, ec))
        Raise("The backup would overwrite its own source: " + destFile_);

    TDbGuard src;
    int rc = sqlite3_open_v2(sourceFile_.c_str(), &src.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr);
    if (rc != SQLITE_OK) Raise("Cannot open database " + sourceFile_ + ": " + ErrorOf(src.db, rc), rc);
    sqlite3_busy_timeout(src.db, busyTimeout_);

    // The copy goes to a temporary file beside the destination and replaces
    // the destination only when complete.
    const std::string temp = destFile_ + ".part-" + std::to_string(::getpid());
    struct TTempGuard {
        std::string path;
        bool keep = false;
        ~TTempGuard() {
            if (keep) return;
            std::error_code e;
            fs::remove(path, e);
            fs::remove(path + "-journal", e);
        }
    } tempGuard{temp};

    {
        TDbGuard dst;
        rc = sqlite3_open_v2(temp.c_str(), &dst.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr);
        if (rc != SQLITE_OK) Raise("Cannot create " + destFile_ + ": " + ErrorOf(dst.db, rc), rc);

        sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
        if (!b) Raise("Cannot back up " + sourceFile_ + ": " + ErrorOf(dst.db, SQLITE_ERROR));
        const int step = pagesPerStep_ > 0 ? pagesPerStep_ : -1;
        do {
            rc = sqlite3_backup_step(b, step);
            if (rc == SQLITE_OK || rc == SQLITE_DONE) {
                if (OnProgress) {
                    try {
                        OnProgress(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
                    } catch (...) {
                        sqlite3_backup_finish(b);
                        throw;
                    }
                }
            }
        } while (rc == SQLITE_OK);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) {
            Raise("Backup of " + sourceFile_ + " failed: " + sqlite3_errstr(rc), rc);
        }
        rc = sqlite3_close(dst.db);
        dst.db = nullptr;
        if (rc != SQLITE_OK) Raise("Cannot finish " + destFile_ + ": " + sqlite3_errstr(rc), rc);
    }
    // The database the copy replaces is locked through the rename.
    TConnection lock;
    if (fs::is_regular_file(destFile_, ec)) {
        lock.SetDatabase(destFile_);
        lock.SetBusyTimeout(busyTimeout_);
        try {
            lock.Open();
            lock.ExecSQL("BEGIN EXCLUSIVE");
        } catch (const EDatabaseError& e) {
            lock.Close();
            if (e.IsLocked())
                Raise(destFile_ + " is locked by another program; it was left as it is (" + e.what() + ")",
                      e.ErrorCode());
            if ((e.ErrorCode() & 0xFF) != SQLITE_NOTADB) Raise(e.what(), e.ErrorCode());
            // Not a database: nothing there to keep a lock on.
        }
        if (lock.Connected() && OnDestinationLocked) OnDestinationLocked(lock);
    }
    fs::rename(temp, destFile_, ec);
    if (ec) Raise("Cannot write " + destFile_ + ": " + ec.message());
    tempGuard.keep = true;
    if (lock.Connected()) {
        try {
            lock.ExecSQL("ROLLBACK");
        } catch (const EDatabaseError&) {
            // The replaced file's lock goes with its connection.
        }
        lock.Close();
    }
}

}  // namespace vxl::db
