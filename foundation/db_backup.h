#pragma once
// Database backup with progress: copies databases of the installation's
// database folder into a backup folder, each under its base name, "_", the
// local time of the copy as "yyyymmdd-hhnn" and its extension
// ("photometry.sdb" -> "photometry_20240305-1407.sdb"), through SQLite's
// online backup in steps of 10000 pages.
//
// Nothing here touches a widget. What the user sees goes through two seams
// in TBackupServices:
// - CreateProgressView makes the small progress window for the duration of
//   one BackupDatabases call (none: no window is shown);
// - ShowMessage shows a plain message (the error dialog with an OK button,
//   centred). When it is not set the message is written to standard error,
//   so that nothing is lost; tests set it to collect the messages.
// The program fills DefaultBackupServices() at start-up; tests pass their own.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vxl {

// The progress window of a backup (implemented by the user interface).
class IBackupProgressView {
public:
    virtual ~IBackupProgressView() = default;
    // Point size of the title label's text.
    virtual void SetFontSize(int points) = 0;
    // New title text (lines broken by '\r'), painted at once.
    virtual void ShowText(const std::string& text) = 0;
    // Lets the message queue run once so that the window paints and stays responsive.
    virtual void ProcessMessages() = 0;
    // The hourglass cursor on (true) or the default cursor back (false).
    virtual void SetBusyCursor(bool busy) = 0;
    // Keeps the window showing its last text for ms milliseconds.
    virtual void Linger(int ms) = 0;
};

struct TBackupServices {
    // The folder the entries of the list are file names in; empty: the
    // installation's database folder (VXLDatabaseDir) at the time of the
    // backup.
    std::string DatabaseDir;
    std::function<void(const std::string& text)> ShowMessage;
    std::function<std::unique_ptr<IBackupProgressView>()> CreateProgressView;
    // The clock read for each entry's time stamp (default: the system clock).
    std::function<std::chrono::system_clock::time_point()> Now;
    // Milliseconds a copy waits for another program's lock on its source.
    int BusyTimeout = 10000;
};

TBackupServices& DefaultBackupServices();

// The backup file name for database file name entry at local time t:
// destDir + base name + "_" + "yyyymmdd-hhnn" + extension (with its dot).
std::string BackupFileName(const std::string& destDir, const std::string& entry,
                           std::chrono::system_clock::time_point t);

// Copies each entry of Databases (file names inside the database folder) into
// DestDir, in order, showing progress; FontSize is the point size of the
// progress text. The outcome is shown to the user: "Backup: SUCCESS" in the
// progress window, or one message naming the failure ("Error making backup
// of " and the copy's file name), its cause (a database another program
// holds locked is named as such) and the entries not copied: the failed one
// and the remaining ones, which are not tried (copies made before stay). A missing or
// unreadable source creates no file. DestDir is created with its parents
// when missing; a missing trailing delimiter is added.
void BackupDatabases(const std::string& DestDir, const std::vector<std::string>& Databases, int FontSize);
void BackupDatabases(const std::string& DestDir, const std::vector<std::string>& Databases, int FontSize,
                     const TBackupServices& services);

}  // namespace vxl
