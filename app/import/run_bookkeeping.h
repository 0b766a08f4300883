#pragma once
// The bookkeeping every importer shares: the run's failure list and the
// per-kind failure logs in the Logs folder, the abort flag, the progress of a
// kind (meter, status label, progress window with the elapsed time), and the
// renaming of consumed source files to their processed names.
//
// Nothing here touches a widget; what the user sees goes through the
// IImportReporter the bookkeeping was made with.
//
// A kind runs like this:
//   book.BeginProgress(meter);                       // start time, window
//   for k = 1..n:
//       if (book.Abort) break;                       // the kind ends
//       book.StepProgress(meter, k, n, name);        // meter, label, title, queue
//       if (book.Options.SkipProcessed && IsProcessedFileName(file)) continue;
//       ...import; book.AddFailure(...) per problem...
//       if (ok && book.Options.MarkProcessed && !book.MarkFileProcessed(a, b, text))
//           book.AddFailure(text, "", "");
//   book.FinishKind(meter, FailedPhotometryLog);     // also after an abort
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/import/import_engine.h"
#include "platform/db/busy_wait.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text_file.h"

namespace vxl::db {
class TConnection;
}

namespace vxl {

// --- kind markers inside failure lines, with their blanks
inline constexpr std::string_view FailSkippedFile = " SKIPPED  ";            // a whole file rejected
inline constexpr std::string_view FailSkipped = ": SKIPPED  ";               // one session not imported
inline constexpr std::string_view FailSkippedColon = ": SKIPPED: ";
inline constexpr std::string_view FailCaution = ": CAUTION  ";               // imported, with a warning
inline constexpr std::string_view FailNonFatal = ": NON-FATAL ERROR:  ";     // imported without some derived values
inline constexpr std::string_view FailFatal = ": FATAL ERROR: ";             // statements failed, rolled back
inline constexpr std::string_view FailRenameFailed = ": RENAME FAILED";      // not marked as processed
inline constexpr std::string_view FailNotMarked = ": Data added but not marked PROCESSED";
// The same for a pair an earlier run had marked (imported again under
// "Process"): the mark stays, so the line says so.
inline constexpr std::string_view FailMarkedBefore = ": Data added in part; the file keeps the PROCESSED mark of an earlier run";
inline constexpr std::string_view FailErrorAdding = ":  FAILED  Error adding ";
inline constexpr std::string_view FailDBError = ": DB error. HeaderID: ";

// --- failure log files, one per kind, in the Logs folder
inline constexpr std::string_view FailedPhotometryLog = "FailedPhotometryImport.txt";
inline constexpr std::string_view FailedAAVSOLog = "FailedAAVSOImport.txt";
inline constexpr std::string_view FailedDoubleStarsLog = "FailedDoubleStarsImport.txt";
inline constexpr std::string_view FailedExportsLog = "FailedExportsImport.txt";
inline constexpr std::string_view FailedAstrometryLog = "FailedAstrometryImport.txt";

// Beside a failure log while a kind that wrote lines into it has not
// finished: the log then holds lines of a run that was stopped (killed, a
// power cut), which the next run of the kind keeps. Empty, the whole log is
// kept; holding a byte count (left by a debug run after such a log), only
// that many bytes at its head are.
inline constexpr std::string_view UnfinishedLogSuffix = ".unfinished";

// Milliseconds a statement of an import run waits for another program's
// lock before the lock counts as a failure.
inline constexpr int ImportBusyTimeout = 10000;

// Gives a connection an importer writes the busy time-out (at once when it
// is open, and for later opens); it applies while a run's scope lives
// (TRunSettingsScope), so the window's own statements on the connection
// after the run still find a lock at once.
void PrepareImportConnection(db::TConnection& connection, int milliseconds = ImportBusyTimeout);

// What a run sets on every connection it writes, for as long as it writes:
// the originals of the pages a savepoint (a pair, a set, a session) first
// changes are kept in memory, not spilled to a temporary file beyond 64 KiB
// (a write to the file for every page). The connections are shared with the
// rest of the program, so each connection's own value is remembered and
// given back at the end of the run, however it ends. Memory stays bounded:
// the sub-journal holds the originals of the pages one pair or set touches
// and is emptied when its outermost savepoint is released.
inline constexpr int RunTempStoreMemory = 2;  // PRAGMA temp_store = MEMORY

class TRunConnectionSettings {
public:
    TRunConnectionSettings() = default;
    TRunConnectionSettings(const TRunConnectionSettings&) = delete;
    TRunConnectionSettings& operator=(const TRunConnectionSettings&) = delete;

    // Remembers Conn's temp_store and sets MEMORY. Once per open connection
    // (a second call changes nothing); outside a transaction (the temporary
    // storage cannot change inside one: nothing is done there). A connection
    // that refuses it is left as it is: the run goes on, only slower.
    void Apply(db::TConnection& Conn);
    // Gives every connection Apply changed its remembered value and forgets
    // them. Only a value that is still the run's is given back: a connection
    // closed or reopened since (its settings started afresh), or a value
    // someone else set during the run, is left alone. Harmless when nothing
    // was applied. Called while the connections still exist.
    void Restore();
    // Connections changed and not yet restored.
    std::size_t Applied() const { return applied_.size(); }

private:
    struct TApplied {
        db::TConnection* conn;
        std::uint64_t openSerial;  // the open of the connection the value belongs to
        std::int64_t tempStore;
    };
    std::vector<TApplied> applied_;
};

// The status label's text while no kind runs.
inline constexpr std::string_view IdleStatus = "Waiting";

// A failure line: A + two blanks + B + two blanks + C; empty parts keep
// their separators.
std::string FailureLine(std::string_view A, std::string_view B, std::string_view C);

// True when the list has more than one line and its second line is not
// blank (a statement list holding at least one row).
bool HasRows(const rtl::TStringList& List);

// True when the file's name, in any case, ends in "_P.INI": the file was
// marked processed by an earlier run.
bool IsProcessedFileName(std::string_view FileName);

// The line of a pair imported only in part and so not marked: FileName +
// FailNotMarked, or FileName + FailMarkedBefore when it already carries its
// processed name.
std::string NotMarkedLine(const std::string& FileName);

// The processed name of a file: its folder, its base name with "_P"
// appended (not when the base already ends in "_P", any case), its
// extension. The marker goes before the last extension only:
// "2021.05_SESS.ini" gives "2021.05_SESS_P.ini".
std::string ProcessedFileName(std::string_view FileName);

// The name a file marked processed had before: for a name
// IsProcessedFileName holds, its folder, its base name without the "_P" at
// its end, its extension ("X_SESS_P.ini" gives "X_SESS.ini"); any other
// name as it is.
std::string UnprocessedFileName(std::string_view FileName);

// The processed mark of a file name inside a text (a failure line) starts at
// Pos: "_P" (any case) right before an extension ("." and a letter or
// digit), not at the text's start.
bool IsProcessedMarkAt(std::string_view Text, std::size_t Pos);

// The time from start to now as "hh:nn:ss" in whole seconds (parts of a
// second cut); hours go on past 24, a negative span shows as "00:00:00".
std::string ElapsedText(rtl::TDateTime Start, rtl::TDateTime Now);

// The failure log's own file calls (TRunBookkeeping::LogCall).
enum class TLogCall {
    Replace,  // the log written whole (a temporary file renamed over it)
    Marker,   // the unfinished mark beside it written
    Append,   // the log opened to append lines
    AppendHeld,  // lines appended to the log the run holds open (one that
                 // could not be opened to append was written whole and kept open)
    Sync,     // the appended lines flushed to the disk
};

class TRunBookkeeping {
public:
    explicit TRunBookkeeping(IImportReporter& reporter);
    TRunBookkeeping(const TRunBookkeeping&) = delete;
    TRunBookkeeping& operator=(const TRunBookkeeping&) = delete;

    IImportReporter& Reporter() const { return reporter_; }

    // The options of the current request.
    TRunOptions Options;

    // --- run
    // Start of every run (any Import button): takes the request's options,
    // empties the failure list and clears the abort flag, so that an abort
    // of an earlier run never stops this one.
    void BeginRun(const TRunOptions& options);

    // The settings of the connections the current run writes: a kind sets
    // them through UseForRun on each connection it opens, and a
    // TRunSettingsScope around the kind gives the connections their own
    // back when it ends, however it ends.
    TRunConnectionSettings ConnectionSettings;
    void UseForRun(db::TConnection& Conn) { ConnectionSettings.Apply(Conn); }
    void EndRun() { ConnectionSettings.Restore(); }

    // Milliseconds the connections an importer writes wait for another
    // program's lock (ImportBusyTimeout; tests shorten it).
    int BusyTimeout = ImportBusyTimeout;

    // --- abort
    // Set by DoAbort, or by an importer that cannot go on (the rest of the
    // run would be meaningless); tested by the importers between files.
    bool Abort = false;
    // The Abort button: asks "Abort processing?"; on Yes sets Abort and lets
    // the message queue run once. No leaves the run untouched.
    void DoAbort();

    // --- failures
    // The run's failure list (UTF-8 without byte-order mark on disk, lines
    // ending in CR LF: the logs are read on Windows machines too).
    rtl::TStringList FailedSL;
    // Appends FailureLine(A, B, C).
    void AddFailure(std::string_view A, std::string_view B, std::string_view C);
    // The failure log procedure with the kind's file name (in LogsDir):
    // - failures present: the list replaces the file, shows in the memo
    //   window, and "Errors saved in " + path is shown; when the file cannot
    //   be written the memo still shows and the message says why;
    // - no failure: the file is deleted when it exists (a log that is a
    //   symbolic link stays one: the file it leads to is emptied); nothing
    //   is shown.
    // Lines an earlier run of the kind made durable and could not finish
    // (UnfinishedLogSuffix beside the log) stay at the head of the file,
    // before this run's lines; a line of this run that such a line already
    // says (a unit not marked then, or marked and read again now under its
    // processed name) is not written twice. A debug run leaves them kept
    // for the next run. The memo window shows this run's lines; a log that
    // could not be written, or that was not on disk before the marks, is
    // said even when this run has no lines of its own. Temporary files a
    // stopped write of the log left in the folder are removed.
    // Returns the log's full path.
    std::string SaveFailureLog(std::string_view FileName);

    // The failure log of the kind that runs now. From here on, before a file
    // is marked processed (MarkFileProcessed, MarkFilesProcessed), the lines
    // gathered so far are in that log on disk (appended, flushed to the
    // disk), so that a run killed after a mark still has the lines of what
    // it marked; the next run skips the marked files and would never say
    // them again. The end of the kind (SaveFailureLog) writes the log whole.
    // Lines are appended only to the file the run wrote, as the run left it:
    // when another program replaced, deleted, shortened or linked the log
    // meanwhile, the log is written whole again before the mark (and its
    // unfinished mark with it when that is gone). An append that fails (a
    // full disk) is cut back to where it began, so no part of a line stays.
    // A log that cannot be opened to append to (read-only), or whose append
    // failed, is written whole once instead, and the new file is kept open:
    // later lines are appended to it. One that cannot be written at all does
    // not stop the marking: the end of the kind says its lines were not on
    // disk during the run.
    // Calling it again with the same name changes nothing.
    void UseFailureLog(std::string_view FileName);

    // Called before each of the failure log's file calls with the call and
    // the file: a stop point for a debugger, where the crash-safety tests
    // stop a run, and a non-zero return fails the call with that error
    // number (as a disk or a read-only log would).
    std::function<int(TLogCall, const std::string&)> LogCall;
    // Flushes a descriptor of the failure log with appended lines to the
    // disk and gives back 0 or the error number: ::fsync when empty (the
    // tests watch it).
    std::function<int(int)> SyncFile;

    // The Logs folder; empty means VXLLogsDir at the time of saving.
    std::string LogsDir;
    std::string LogFilePath(std::string_view FileName) const;

    // --- progress of a kind
    // The start of the current kind (date-time).
    rtl::TDateTime Elapsed = 0;
    // Where the time comes from (rtl::Now by default; tests set their own).
    std::function<rtl::TDateTime()> Clock;

    // Start of a kind: Elapsed := now, the progress window and hourglass.
    void BeginProgress(TImportMeter meter);
    // The k-th of n files (k from 1, also for files then skipped): meter
    // Round(k / n * 100), status label name, window title name + "\r" +
    // "Elapsed: " + hh:nn:ss, one run of the message queue.
    void StepProgress(TImportMeter meter, int k, int n, const std::string& name);
    // The meter alone for the k-th of n: Round(k / n * 100).
    void StepMeter(TImportMeter meter, int k, int n);
    // Title of the progress window alone (for example "Deleting existing data").
    void ProgressTitle(const std::string& title);
    // End of a kind without a log: window freed, cursor back, meter 0, label "Waiting".
    void EndProgress(TImportMeter meter);
    // End of a kind, however it ends (finished, aborted, stopped by an
    // error): EndProgress, then the failure log procedure with FileName, so
    // that no failure collected so far is lost.
    void FinishKind(TImportMeter meter, std::string_view FileName);

    // --- processed marking
    // Renames FileName1, and FileName2 when it is not blank, to their
    // processed names. A file already under its processed name counts as
    // done. When the first rename fails: FailText := FileName1 + ": RENAME
    // FAILED", false, the second is not touched. When the second fails:
    // the first is renamed back (so the pair is found again by the next
    // run), FailText := FileName2 + ": RENAME FAILED" (and a second line
    // when even the undo failed), false. An existing file under the
    // processed name is never replaced. A debug run renames nothing and
    // returns true.
    //
    // Identity1 and Identity2, when given and valid, are what the importer
    // read: a name that leads to another file now (replaced, or changed,
    // since it was read) is not marked, and FailText says so.
    bool MarkFileProcessed(const std::string& FileName1, const std::string& FileName2, std::string& FailText,
                           const rtl::TFileIdentity* Identity1 = nullptr,
                           const rtl::TFileIdentity* Identity2 = nullptr);
    // The same for a set of files that belong together (blank names are left
    // out): either every file gets its processed name or, when one cannot be
    // renamed (or is no longer the file read: Identities, by position), those
    // renamed before it are given their names back and FailText names the
    // file that failed.
    bool MarkFilesProcessed(const std::vector<std::string>& FileNames, std::string& FailText,
                            const std::vector<rtl::TFileIdentity>* Identities = nullptr);

    // Puts the lines gathered so far on disk in the failure log, as before a
    // mark: called before a change that a later run could not undo (a
    // group's database written). A debug run writes nothing.
    void MakeLinesDurable() { makeLinesDurable(); }

    // Called before each rename of a source file (from, to), the repairs'
    // too: a stop point for a debugger, and where the crash-safety tests
    // kill a run.
    std::function<void(const std::string&, const std::string&)> BeforeRename;

    // Pairs an earlier run left half marked: it was stopped between the two
    // renames of MarkFileProcessed, or a rename back failed. In Dir, each
    // first file matching FirstMask is paired with PartnerOf(its name).
    // - a marked first file beside an unmarked partner: the partner is
    //   marked too (a first file is renamed only after its data committed);
    // - an unmarked first file beside a marked partner: the partner's mark
    //   is undone, so the pair is found and imported again;
    // - either of them while the first file stands under both its names: the
    //   pair is left alone, with a line naming the three files.
    // Each change, and each pair that could not be mended, is one failure
    // line, on disk in the kind's log (UseFailureLog) before the rename, so
    // a run stopped at the rename keeps it. A debug run changes nothing and
    // writes a line per pair found. LogName is the kind's failure log: the
    // repair makes it the log in use (UseFailureLog) before its first line.
    // Returns the number of pairs mended.
    int RepairHalfMarkedPairs(std::string_view LogName, const std::string& Dir, std::string_view FirstMask,
                              const std::function<std::string(const std::string&)>& PartnerOf);
    // The same for the first files named in Firsts (names in Dir as they
    // stand there, marked or not), the rest of the folder left alone.
    int RepairHalfMarkedPairs(std::string_view LogName, const std::string& Dir,
                              const std::vector<std::string>& Firsts,
                              const std::function<std::string(const std::string&)>& PartnerOf);

    // The same for sets of files (an AAVSO set: a header and three partners).
    // PartnersOf gives the partners' names (without folder) of an unmarked
    // first file's name, none for a name that is not a first file. A marked
    // first file beside unmarked partners: the partners are marked too (the
    // first file is renamed first, after the data committed). An unmarked
    // first file beside marked partners: their marks are undone, so the set
    // is imported again. A line for each change (on disk before its rename,
    // as for the pairs) or each file that could not be renamed; a debug run
    // changes nothing and writes a line per set. LogName as for the pairs.
    // Returns the number of sets mended.
    int RepairHalfMarkedSets(std::string_view LogName, const std::string& Dir, std::string_view FirstMask,
                             const std::function<std::vector<std::string>(const std::string&)>& PartnersOf);

private:
    IImportReporter& reporter_;
    rtl::TDateTime now() const;

public:
    // The lines of a kept head not yet said again by a line of this run. A
    // line of this run says a kept line when it is that line, or that line
    // with processed marks added to file names in it (a unit the stopped
    // run marked, read again under its processed name); a kept line naming
    // a processed file stands for that file only, never for its unmarked
    // twin.
    class TKeptLines {
    public:
        TKeptLines() = default;
        explicit TKeptLines(std::string_view Bytes);  // lines ending in CR LF
        // Counts off a kept line Line says and returns true; false when none.
        bool Take(std::string_view Line);
        bool Empty() const { return left_ == 0; }

    private:
        struct TVariant {
            std::vector<std::size_t> marks;  // where processed marks stood in the key
            int left;
        };
        // By the line without its processed marks.
        std::unordered_map<std::string, std::vector<TVariant>> byKey_;
        std::size_t left_ = 0;
    };

private:
    // A descriptor closed when it is dropped.
    class TFileHandle {
    public:
        TFileHandle() = default;
        explicit TFileHandle(int fd) : fd_(fd) {}
        TFileHandle(TFileHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
        TFileHandle& operator=(TFileHandle&& o) noexcept;
        TFileHandle(const TFileHandle&) = delete;
        TFileHandle& operator=(const TFileHandle&) = delete;
        ~TFileHandle();
        int Fd() const { return fd_; }

    private:
        int fd_ = -1;
    };

    // The durable failure log of the kind (UseFailureLog).
    struct TDurableLog {
        std::string name;        // the log's file name; empty: none
        bool started = false;    // the log on disk is this run's (with kept)
        bool failed = false;     // a write failed: no more tries in this kind
        std::string error;       // why (said at the end of the kind)
        bool appendFailed = false;  // opening it to append failed: written whole, held open
        TFileHandle held;        // the log as last written whole (appendFailed)
        // The file the run last wrote under the log's name, and its length
        // as the run left it: lines are appended only to that file.
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::string kept;        // the bytes of the log an unfinished run left
        TKeptLines keptLeft;     // the lines of kept not yet said by this run
        int written = 0;         // lines of FailedSL in the file after kept
    };
    TDurableLog log_;
    void makeLinesDurable();
    bool appendLines(const std::string& Path);
    bool isRunsLog(const std::string& Path, int Fd = -1) const;
    void forgetDurableLog() { log_ = TDurableLog{}; }
    void logCall(TLogCall Call, const std::string& File) const;
    void writeLogWhole(const std::string& Path);
    // A line before the rename it tells of, on disk; when the rename fails
    // the line gives way to FailLine.
    bool renameWithLine(const std::string& From, const std::string& To, const std::string& Line,
                        const std::string& FailLine);
};

// Held by a kind's run for as long as it writes (the connections it writes
// outlive it): while it lives the run's statements wait for another
// program's lock (up to their connection's busy time-out, see
// db::TBusyWaitScope; nothing else waits); its end, by return, abort or
// exception, ends that wait and restores the settings of every connection
// the run changed (TRunBookkeeping::EndRun).
class TRunSettingsScope {
public:
    explicit TRunSettingsScope(TRunBookkeeping& Book) : book_(Book) {}
    ~TRunSettingsScope() { book_.EndRun(); }
    TRunSettingsScope(const TRunSettingsScope&) = delete;
    TRunSettingsScope& operator=(const TRunSettingsScope&) = delete;

private:
    TRunBookkeeping& book_;
    db::TBusyWaitScope runWaits_;
};

}  // namespace vxl
