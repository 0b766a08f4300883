#pragma once
// TDatabaseBackup: SQLite's online backup of a whole database file into
// another file, in steps of PagesPerStep pages, with the pages still to copy
// and the source's page count reported after each step.
//
// The source is opened read-only and never created: a missing source is an
// EDatabaseError and no destination file appears. The copy is written into
// the destination through SQLite (its pager, journal or WAL, and locks), as
// one write transaction: a backup that fails leaves a database that stood
// under the destination's name as it was (SQLite rolls the transaction
// back, also after a kill), and removes a file it made. The destination's
// lock is taken waiting up to BusyTimeout; a database another program keeps
// locked longer is left as it is. A file under the destination's name that
// is no regular file or no SQLite database is never written. The source may
// be open in other connections.
#include <functional>
#include <string>

#include "platform/db/db_error.h"

namespace vxl::db {

class TConnection;

class TDatabaseBackup {
public:
    const std::string& SourceFile() const { return sourceFile_; }
    void SetSourceFile(std::string path) { sourceFile_ = std::move(path); }
    const std::string& DestFile() const { return destFile_; }
    void SetDestFile(std::string path) { destFile_ = std::move(path); }
    // Pages per step; 0 or less copies everything in one step.
    int PagesPerStep() const { return pagesPerStep_; }
    void SetPagesPerStep(int pages) { pagesPerStep_ = pages; }
    // Milliseconds a step waits for a writer's lock on the source, and the
    // wait for the lock of the database under the destination's name.
    int BusyTimeout() const { return busyTimeout_; }
    void SetBusyTimeout(int ms) { busyTimeout_ = ms; }

    // After each step: pages still to copy, total pages of the source.
    std::function<void(int remaining, int total)> OnProgress;

    // Called once the backup holds the write lock of a database that stood
    // under the destination's name (not called for a new or empty file),
    // before any page of it changes, with a connection reading it as last
    // committed: no other program can change it from then until the copy
    // is complete. An exception from it leaves the destination as it is and
    // passes out of Backup.
    std::function<void(TConnection& Destination)> OnDestinationLocked;

    // Runs the backup; EDatabaseError on any failure.
    void Backup();

private:
    std::string sourceFile_;
    std::string destFile_;
    int pagesPerStep_ = 10000;
    int busyTimeout_ = 10000;
};

}  // namespace vxl::db
