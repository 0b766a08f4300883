/*
 * Copies a list of databases one after another into a folder under time-stamped names, reporting
 * through the callbacks in TBackupServices. BackupDatabases checks the list and the folder first,
 * then runs one TDatabaseBackup object over the entries and stops at the first exception.
 * FailureText turns that exception into the user's message, probing the source again to tell
 * whether a lock is the cause.
 */
#include "foundation/db_backup.h"

#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>

#include "foundation/global_vars.h"
#include "foundation/locked_database.h"
#include "platform/db/backup.h"
#include "platform/db/connection.h"

namespace vxl {

namespace {

std::string WithTrailingDelimiter(std::string dir) {
    // An empty folder stays empty; adding the delimiter would turn it into the root folder.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// File name without folder, split at the last dot into base and extension.
void SplitEntry(const std::string& entry, std::string& base, std::string& ext) {
    const std::size_t slash = entry.find_last_of('/');
    const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    // Only the last dot splits: "a.b.sdb" gives "a.b" and ".sdb". Without a dot the extension is
    // empty.
    const std::size_t dot = name.find_last_of('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Show(const TBackupServices& services, const std::string& text) {
    if (services.ShowMessage)
        services.ShowMessage(text);
    else
        std::cerr << text << '\n';
}

// Whether another program holds File locked now: a read of it finds the
// lock (at once: no statement here waits).
bool LockedNow(const std::string& File) {
    try {
        db::TConnection cn;
        cn.SetDatabase(File);
        cn.SetBusyTimeout(0);
        cn.Open();
        cn.ExecSQLScalar("SELECT count(*) FROM sqlite_master");
        return false;
    } catch (const db::EDatabaseError& e) {
        // Other errors count as not locked, so FailureText falls back on the text of the original
        // exception.
        return e.IsLocked();
    } catch (const std::exception&) {
        return false;
    }
}

// The box of a backup that failed on Source (copied to Dest): the cause, and
// the entries that were not copied (NotCopied, the failed one first).
std::string FailureText(const std::string& Source, const std::string& Dest, const std::exception_ptr& Failure,
                        const std::vector<std::string>& NotCopied) {
    bool locked = false;
    std::string cause;
    try {
        std::rethrow_exception(Failure);
    } catch (const db::EDatabaseError& e) {
        // The lock error alone does not say which file was locked, or whether it still is, so the
        // source is blamed only if the probe finds it locked too.
        locked = e.IsLocked() && LockedNow(Source);
        cause = locked ? LockedDatabaseText(Source) : e.what();
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "An unknown error stopped the copy.";
    }
    std::string text = "Error making backup of " + FileNameOf(Dest) + "\r" + cause + "\rNot backed up: ";
    for (std::size_t i = 0; i < NotCopied.size(); ++i) text += (i > 0 ? ", " : "") + NotCopied[i];
    text += ".";
    if (locked) text += "\rClose the program that uses it; the next backup copies them.";
    return text;
}

// Sets the busy cursor for its lifetime; the default cursor comes back on
// every path.
class TBusyCursor {
public:
    explicit TBusyCursor(IBackupProgressView* view) : view_(view) {
        if (view_) view_->SetBusyCursor(true);
    }
    ~TBusyCursor() {
        if (view_) view_->SetBusyCursor(false);
    }
    // A copy's destructor would bring the default cursor back while the first object still needs
    // the busy one.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    IBackupProgressView* view_;
};

}  // namespace

TBackupServices& DefaultBackupServices() {
    // Built on the first call and shared from then on, so changes made through the reference apply
    // to later backups that pass no services.
    static TBackupServices services;
    return services;
}

std::string BackupFileName(const std::string& destDir, const std::string& entry,
                           std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M", &local);
    std::string base, ext;
    SplitEntry(entry, base, ext);
    return destDir + base + "_" + stamp + ext;
}

void BackupDatabases(const std::string& DestDir, const std::vector<std::string>& Databases, int FontSize) {
    BackupDatabases(DestDir, Databases, FontSize, DefaultBackupServices());
}

void BackupDatabases(const std::string& DestDir, const std::vector<std::string>& Databases, int FontSize,
                     const TBackupServices& services) {
    if (Databases.empty()) {
        Show(services, "At least one database must be included");
        return;
    }
    std::unique_ptr<IBackupProgressView> view;
    if (services.CreateProgressView) view = services.CreateProgressView();
    if (view) view->SetFontSize(FontSize);

    const std::string destDir = WithTrailingDelimiter(DestDir);
    std::error_code ec;
    // The error_code overloads report failure without throwing. An empty destination is refused,
    // as the copies would otherwise land in the working directory.
    bool haveDir = !destDir.empty() && std::filesystem::is_directory(destDir, ec);
    if (!haveDir && !destDir.empty()) {
        std::filesystem::create_directories(destDir, ec);
        // Asks again instead of using the result of create_directories, which is also false when
        // the folder already existed.
        haveDir = std::filesystem::is_directory(destDir, ec);
    }
    if (!haveDir) {
        Show(services, "Cannot create destination path\r" + DestDir);
        return;
    }

    // Without a folder of their own the entries are in the installation's
    // database folder as it is now (an import may have moved it).
    const std::string dbDir =
        WithTrailingDelimiter(services.DatabaseDir.empty() ? VXLDatabaseDir : services.DatabaseDir);
    db::TDatabaseBackup backup;
    backup.SetPagesPerStep(10000);
    backup.SetBusyTimeout(services.BusyTimeout);
    for (auto it = Databases.begin(); it != Databases.end(); ++it) {
        const std::string& entry = *it;
        // Read afresh for each entry, so a copy that starts after a long one carries its own later
        // time.
        const auto now = services.Now ? services.Now() : std::chrono::system_clock::now();
        const std::string destName = BackupFileName(destDir, entry, now);
        const std::string baseMsg = "Backing up: " + entry;
        if (view) view->ShowText(baseMsg);
        try {
            // Declared inside the try block so that unwinding restores the cursor before the
            // handler shows its message.
            TBusyCursor busy(view.get());
            backup.SetSourceFile(dbDir + entry);
            backup.SetDestFile(destName);
            // The lambda refers to baseMsg, a local of this round, so it has to be set anew before
            // each Backup().
            backup.OnProgress = [&](int remaining, int total) {
                if (!view) return;
                view->ShowText(baseMsg + "\r" + "Pages: " + std::to_string(remaining) + "/" + std::to_string(total));
                view->ProcessMessages();
            };
            backup.Backup();
        } catch (...) {
            // The list runs from the failed entry to the end: if b fails among a, b and c, it
            // names b and c.
            Show(services, FailureText(dbDir + entry, destName, std::current_exception(),
                                       std::vector<std::string>(it, Databases.end())));
            return;
        }
    }
    if (view) {
        view->ShowText("Backup: SUCCESS");
        // Reached only when each copy succeeded. The window goes away with view on return, so the
        // pause gives the user time to read the text.
        view->Linger(1000);
    }
}

}  // namespace vxl
