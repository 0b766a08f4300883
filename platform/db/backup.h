#pragma once
// TDatabaseBackup: SQLite's online backup of a whole database file into
// another file, in steps of PagesPerStep pages, with the pages still to copy
// and the source's page count reported after each step.
//
// The source is opened read-only and never created: a missing source is an
// EDatabaseError and no destination file appears. The copy is written beside
// the destination under a temporary name and renamed onto it only when it is
// complete, so a failed backup leaves no partial file and an earlier file of
// the same name untouched. The source may be open in other connections.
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
    // wait for the lock of a database under the destination's name.
    int BusyTimeout() const { return busyTimeout_; }
    void SetBusyTimeout(int ms) { busyTimeout_ = ms; }

    // After each step: pages still to copy, total pages of the source.
    std::function<void(int remaining, int total)> OnProgress;

    // Called with the database under the destination's name locked (on the
    // connection holding the lock), just before the copy replaces it; not
    // called when none stands there. An exception from it leaves the
    // destination as it is and passes out of Backup.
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
