#include "app/import/run_bookkeeping.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/import/import_units.h"
#include "foundation/global_vars.h"
#include "platform/db/connection.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

std::string FailureLine(std::string_view A, std::string_view B, std::string_view C) {
    std::string line;
    line.reserve(A.size() + B.size() + C.size() + 4);
    line.append(A).append("  ").append(B).append("  ").append(C);
    return line;
}

void PrepareImportConnection(db::TConnection& connection, int milliseconds) {
    connection.SetBusyTimeout(milliseconds);
}

void TRunConnectionSettings::Apply(db::TConnection& Conn) {
    if (!Conn.Connected() || Conn.InTransaction()) return;
    const std::uint64_t open = Conn.OpenSerial();
    for (auto it = applied_.begin(); it != applied_.end(); ++it) {
        if (it->conn != &Conn) continue;
        if (it->openSerial == open) return;
        applied_.erase(it);  // reopened since: its settings started afresh
        break;
    }
    try {
        const std::int64_t tempStore = Conn.ExecSQLScalar("PRAGMA temp_store").AsInteger();
        if (tempStore == RunTempStoreMemory) return;
        Conn.ExecSQL("PRAGMA temp_store = " + std::to_string(RunTempStoreMemory));
        applied_.push_back({&Conn, open, tempStore});
    } catch (const std::exception&) {
        // Not worth failing a run for: it goes on with the connection's own setting.
    }
}

void TRunConnectionSettings::Restore() {
    std::vector<TApplied> applied;
    applied.swap(applied_);
    for (const TApplied& a : applied) {
        if (!a.conn->Connected() || a.conn->OpenSerial() != a.openSerial) continue;
        // Only a value that is still the run's: a connection reopened since
        // (its handle may lie at the same address) started afresh, and a
        // value someone else set during the run stays theirs. Inside a
        // transaction SQLite may refuse the change; the run's value then
        // stays, which costs memory only while a savepoint is open.
        try {
            if (a.conn->ExecSQLScalar("PRAGMA temp_store").AsInteger() == RunTempStoreMemory)
                a.conn->ExecSQL("PRAGMA temp_store = " + std::to_string(a.tempStore));
        } catch (const std::exception&) {
        }
    }
}

bool HasRows(const rtl::TStringList& List) {
    return List.Count() > 1 && !rtl::Trim(List[1]).empty();
}

bool IsProcessedFileName(std::string_view FileName) {
    return rtl::EndsText("_P.INI", FileName);
}

std::string NotMarkedLine(const std::string& FileName) {
    return FileName + std::string(IsProcessedFileName(FileName) ? FailMarkedBefore : FailNotMarked);
}

std::string ProcessedFileName(std::string_view FileName) {
    const std::string folder = rtl::ExtractFilePath(FileName);
    const std::string ext = rtl::ExtractFileExt(FileName);
    std::string base = rtl::ExtractFileBaseName(FileName);
    if (!rtl::EndsText("_P", base)) base += "_P";
    return folder + base + ext;
}

std::string UnprocessedFileName(std::string_view FileName) {
    if (!IsProcessedFileName(FileName)) return std::string(FileName);
    const std::string base = rtl::ExtractFileBaseName(FileName);
    return rtl::ExtractFilePath(FileName) + base.substr(0, base.size() - 2) + rtl::ExtractFileExt(FileName);
}

bool IsProcessedMarkAt(std::string_view Text, std::size_t Pos) {
    return Pos > 0 && Pos + 3 < Text.size() && Text[Pos] == '_' && (Text[Pos + 1] == 'P' || Text[Pos + 1] == 'p') &&
           Text[Pos + 2] == '.' && std::isalnum(static_cast<unsigned char>(Text[Pos + 3]));
}

std::string ElapsedText(rtl::TDateTime Start, rtl::TDateTime Now) {
    // Whole seconds gone by, cut as a clock shows them (1.6 s is 00:00:01);
    // the span is first taken to the millisecond, so a span a hair short of
    // a whole second through the date-time's rounding still counts it.
    const double span = (Now - Start) * 86400000.0;
    std::int64_t seconds = 0;
    if (std::isfinite(span) && span > 0) seconds = rtl::Round(span) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

TRunBookkeeping::TRunBookkeeping(IImportReporter& reporter) : reporter_(reporter) {
    FailedSL.SetWriteBOM(false);
    FailedSL.SetLineBreak("\r\n");
}

rtl::TDateTime TRunBookkeeping::now() const { return Clock ? Clock() : rtl::Now(); }

void TRunBookkeeping::BeginRun(const TRunOptions& options) {
    Options = options;
    FailedSL.Clear();
    Abort = false;
    forgetDurableLog();
}

void TRunBookkeeping::DoAbort() {
    if (!reporter_.AskYesNo("Abort processing?")) return;
    Abort = true;
    reporter_.ProcessMessages();
}

void TRunBookkeeping::AddFailure(std::string_view A, std::string_view B, std::string_view C) {
    // A part read from a hostile file (a session name of 50 MB) is cut: the
    // log says what it was and how long, and stays small.
    if (A.size() > MaxFailureText || B.size() > MaxFailureText || C.size() > MaxFailureText) {
        FailedSL.Add(FailureLine(CutFailureText(A), CutFailureText(B), CutFailureText(C)));
        return;
    }
    FailedSL.Add(FailureLine(A, B, C));
}

std::string TRunBookkeeping::LogFilePath(std::string_view FileName) const {
    const std::string& dir = LogsDir.empty() ? VXLLogsDir : LogsDir;
    return dir.empty() ? std::string(FileName) : rtl::JoinPath(dir, FileName);
}

namespace {

// A line with the processed marks of the file names in it taken away
// ("X_SESS_P.ini" reads "X_SESS.ini"), and where in that key they stood.
struct TLineShape {
    std::string key;
    std::vector<std::size_t> marks;
};

TLineShape ShapeOf(std::string_view Line) {
    TLineShape shape;
    shape.key.reserve(Line.size());
    for (std::size_t i = 0; i < Line.size(); ++i) {
        if (IsProcessedMarkAt(Line, i)) {
            shape.marks.push_back(shape.key.size());
            ++i;  // "_P" left out, the dot follows
            continue;
        }
        shape.key += Line[i];
    }
    return shape;
}

}  // namespace

TRunBookkeeping::TKeptLines::TKeptLines(std::string_view Bytes) {
    while (!Bytes.empty()) {
        const std::size_t end = Bytes.find("\r\n");
        TLineShape shape = ShapeOf(Bytes.substr(0, end));
        std::vector<TVariant>& variants = byKey_[std::move(shape.key)];
        const auto same = std::find_if(variants.begin(), variants.end(),
                                       [&](const TVariant& v) { return v.marks == shape.marks; });
        if (same != variants.end())
            ++same->left;
        else
            variants.push_back({std::move(shape.marks), 1});
        ++left_;
        Bytes.remove_prefix(end == std::string_view::npos ? Bytes.size() : end + 2);
    }
}

bool TRunBookkeeping::TKeptLines::Take(std::string_view Line) {
    if (left_ == 0) return false;
    const TLineShape shape = ShapeOf(Line);
    const auto it = byKey_.find(shape.key);
    if (it == byKey_.end()) return false;
    // The same line first; else one naming some of its files without their
    // processed marks (marked by the stopped run since it said them). A
    // kept line with a mark this line lacks is another file's.
    TVariant* taken = nullptr;
    for (TVariant& v : it->second) {
        if (v.left == 0) continue;
        if (v.marks == shape.marks) {
            taken = &v;
            break;
        }
        if (!taken && std::includes(shape.marks.begin(), shape.marks.end(), v.marks.begin(), v.marks.end()))
            taken = &v;
    }
    if (!taken) return false;
    --taken->left;
    --left_;
    return true;
}

TRunBookkeeping::TFileHandle& TRunBookkeeping::TFileHandle::operator=(TFileHandle&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

TRunBookkeeping::TFileHandle::~TFileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// The text of List's lines from First on, each with the list's line break,
// leaving out a line that says one Kept still holds (and counting it off).
std::string LinesText(const rtl::TStringList& List, int First, TRunBookkeeping::TKeptLines& Kept) {
    std::string text;
    for (int i = First; i < List.Count(); ++i) {
        if (!Kept.Empty() && Kept.Take(List[i])) continue;
        text.append(List[i]).append(List.LineBreak());
    }
    return text;
}

// What the lines already in the durable log carry as their object: lines are
// only added at the end or deleted, so those lines stay a prefix of the list,
// and one look at the last of them tells whether any was taken away.
char DurableLine;

// The head of the log an unfinished run left (none without the mark beside
// it): the whole log, or as many bytes as the mark names; its last line
// ends with CR LF even when the run was stopped in the middle of it.
std::string KeptLog(const std::string& Path, const std::string& Unfinished) {
    if (!rtl::FileExists(Unfinished) || !rtl::FileExists(Path)) return {};
    std::string kept = rtl::ReadFileBytes(Path, rtl::MaxTextFileSize);
    // The mark holds a byte count or nothing; anything else (too long to be
    // a count, unreadable) counts as nothing: the whole log is kept.
    std::string mark;
    try {
        mark = rtl::Trim(rtl::ReadFileBytes(Unfinished, 64));
    } catch (const rtl::Exception&) {
    }
    if (!mark.empty() && mark.size() < 19 &&
        std::all_of(mark.begin(), mark.end(), [](char c) { return c >= '0' && c <= '9'; }))
        kept.resize(std::min<std::size_t>(kept.size(), std::stoull(mark)));
    if (!kept.empty() && !std::string_view(kept).ends_with("\r\n")) kept += "\r\n";
    return kept;
}

// Removes the temporary files a write of the log (or of its mark) left when
// it was stopped before its rename, where the atomic writer puts them (for a
// log that is a symbolic link, beside the link's target).
void RemoveLeftTemporaries(const std::string& Path) {
    for (const std::string& file : {Path, Path + std::string(UnfinishedLogSuffix)}) {
        const rtl::TAtomicTemporaries temporaries = rtl::AtomicWriteTemporaries(file);
        DIR* d = ::opendir(temporaries.Dir.empty() ? "." : temporaries.Dir.c_str());
        if (!d) continue;
        std::vector<std::string> left;
        while (const dirent* e = ::readdir(d))
            if (temporaries.Matches(e->d_name)) left.emplace_back(e->d_name);
        ::closedir(d);
        for (const std::string& n : left) ::unlink((temporaries.Dir + n).c_str());
    }
}

}  // namespace

void TRunBookkeeping::logCall(TLogCall Call, const std::string& File) const {
    if (!LogCall) return;
    if (const int err = LogCall(Call, File))
        throw rtl::EInOutError("Cannot write file \"" + File + "\". " + std::strerror(err));
}

namespace {

// Writes Bytes at the end of the open file Fd and flushes them to the disk
// (Sync: the log's LogCall, then the flush); 0 or the error number.
int WriteDurably(int Fd, std::string_view Bytes, const std::function<int(int)>& Sync) {
    std::size_t done = 0;
    while (done < Bytes.size()) {
        const ssize_t w = ::write(Fd, Bytes.data() + done, Bytes.size() - done);
        if (w < 0 && errno != EINTR) return errno;
        if (w > 0) done += std::size_t(w);
    }
    return Sync(Fd);
}

}  // namespace

void TRunBookkeeping::UseFailureLog(std::string_view FileName) {
    if (log_.name == FileName) return;
    forgetDurableLog();
    log_.name = std::string(FileName);
}

// The kept head and this run's lines replace the log on disk; the kept
// lines still to be said are counted afresh. A log that could not be opened
// to append is held open as written, for the next lines.
void TRunBookkeeping::writeLogWhole(const std::string& Path) {
    log_.held = TFileHandle();
    TKeptLines left(log_.kept);
    const std::string text = log_.kept + LinesText(FailedSL, 0, left);
    logCall(TLogCall::Replace, Path);
    TFileHandle written(rtl::WriteFileAtomicKeepOpen(Path, text));
    struct stat st {};
    if (::fstat(written.Fd(), &st) != 0) st = {};  // no file matches: the next lines write it whole again
    log_.dev = std::uint64_t(st.st_dev);
    log_.ino = std::uint64_t(st.st_ino);
    log_.size = text.size();
    if (log_.appendFailed) log_.held = std::move(written);
    log_.keptLeft = std::move(left);
}

// The file under the log's name is the one the run last wrote, as long as
// the run left it (nobody replaced, deleted, shortened or added to it
// since), and so is Fd when given.
bool TRunBookkeeping::isRunsLog(const std::string& Path, int Fd) const {
    struct stat named {}, open {};
    const auto runs = [&](const struct stat& st) {
        return std::uint64_t(st.st_dev) == log_.dev && std::uint64_t(st.st_ino) == log_.ino;
    };
    return ::stat(Path.c_str(), &named) == 0 && runs(named) && S_ISREG(named.st_mode) &&
           std::uint64_t(named.st_size) == log_.size && (Fd < 0 || (::fstat(Fd, &open) == 0 && runs(open)));
}

// This run's lines not yet on disk go to the end of the log: through the
// file held open when the log could not be opened to append, else opened by
// its name. False when the file under the name is not the log as the run
// left it (another program replaced, deleted or changed it), before the
// lines are written or after: the caller writes the log whole. An append that fails is cut back to
// where it began, so no part of a line stays, and raises. The kept lines the
// appended ones say are counted off at once: when the append fails the
// caller writes the log whole, which counts them afresh.
bool TRunBookkeeping::appendLines(const std::string& Path) {
    TFileHandle opened;
    int fd = log_.held.Fd();
    if (fd >= 0) {
        if (!isRunsLog(Path, fd)) return false;
        logCall(TLogCall::AppendHeld, Path);
    } else {
        logCall(TLogCall::Append, Path);
        // Not created: a log deleted meanwhile is written whole. Nothing
        // waits on a FIFO put in its place.
        opened = TFileHandle(::open(Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
        if (opened.Fd() < 0) {
            const int err = errno;
            if (err == ENOENT) return false;
            throw rtl::EInOutError("Cannot open file \"" + Path + "\". " + std::strerror(err));
        }
        fd = opened.Fd();
        if (!isRunsLog(Path, fd)) return false;
    }
    const std::string text = LinesText(FailedSL, log_.written, log_.keptLeft);
    const auto sync = [&](int appendedTo) {
        if (LogCall)
            if (const int err = LogCall(TLogCall::Sync, Path)) return err;
        if (SyncFile) return SyncFile(appendedTo);
        return ::fsync(appendedTo) == 0 ? 0 : errno;
    };
    if (const int err = WriteDurably(fd, text, sync)) {
        if (::ftruncate(fd, off_t(log_.size)) == 0) ::fsync(fd);
        throw rtl::EInOutError("Cannot write file \"" + Path + "\". " + std::strerror(err));
    }
    log_.size += text.size();
    // Replaced while the lines went to the disk: the caller writes it whole.
    return isRunsLog(Path, fd);
}

// The lines gathered so far go to the kind's log before a file is marked.
// The first time, an unfinished run's log is kept (its head) or a finished
// run's log gives way. The log is written before the mark beside it says it
// is an unfinished run's: a kill before the mark leaves a log the next run
// replaces (nothing was marked yet), a kill after it this run's lines after
// those kept; never the log of a run that finished.
void TRunBookkeeping::makeLinesDurable() {
    if (log_.name.empty() || log_.failed || Options.Debug) return;
    const int n = FailedSL.Count();
    // The lines on disk are still the first of the list.
    const bool intact =
        log_.written == 0 || (n >= log_.written && FailedSL.Objects(log_.written - 1) == &DurableLine);
    const std::string path = LogFilePath(log_.name);
    // Nothing new, and the log on disk is still the run's.
    if (log_.started ? intact && n == log_.written && isRunsLog(path) : n == 0) return;
    const std::string unfinished = path + std::string(UnfinishedLogSuffix);
    try {
        bool appended = false;
        if (!log_.started) {
            RemoveLeftTemporaries(path);
            log_.kept = KeptLog(path, unfinished);
            const std::string dir = rtl::ExtractFilePath(path);
            if (!dir.empty()) rtl::ForceDirectories(dir);
        } else if (intact) {
            try {
                appended = appendLines(path);
            } catch (const rtl::Exception&) {
                // The log cannot be opened to append (read-only), or the
                // append failed: written whole, and from then on held open.
                log_.appendFailed = true;
            }
        }
        // Written whole the first time; when lines on disk were taken back
        // (a unit imported again after a write error, a repair whose rename
        // failed); when the append failed; and when the file under the
        // log's name is not the one the run wrote (replaced, deleted or
        // changed by another program meanwhile). The mark follows the log
        // (again, when it was deleted with the log).
        if (!appended) {
            writeLogWhole(path);
            if (!log_.started || !rtl::FileExists(unfinished)) {
                logCall(TLogCall::Marker, unfinished);
                rtl::WriteFileAtomic(unfinished, "");
            }
            log_.started = true;
        }
        for (int i = log_.written; i < n; ++i) FailedSL.SetObjects(i, &DurableLine);
        log_.written = n;
    } catch (const rtl::Exception& e) {
        // Said at the end of the kind, when the log is saved once more.
        log_.failed = true;
        log_.error = e.Message();
    }
}

std::string TRunBookkeeping::SaveFailureLog(std::string_view FileName) {
    const std::string path = LogFilePath(FileName);
    const std::string unfinished = path + std::string(UnfinishedLogSuffix);
    std::string saveError;
    // Why the lines were not on disk before the marks, when they were not.
    const std::string notDurable = log_.name == FileName && log_.failed ? log_.error : std::string();
    // What a run that did not finish left in the log stays at its head.
    std::string kept;
    if (log_.name == FileName && log_.started) {
        kept = log_.kept;
    } else {
        try {
            kept = KeptLog(path, unfinished);
        } catch (const rtl::Exception& e) {
            saveError = e.Message();
        }
    }
    forgetDurableLog();
    if (saveError.empty()) {
        try {
            RemoveLeftTemporaries(path);
            if (FailedSL.IsEmpty() && kept.empty()) {
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                    // A log that is a link stays one: the log it leads to is emptied.
                    if (rtl::FileExists(path)) {
                        logCall(TLogCall::Replace, path);
                        rtl::WriteFileAtomic(path, "");
                    }
                } else if (rtl::FileExists(path)) {
                    rtl::DeleteFile(path);
                }
            } else {
                const std::string dir = rtl::ExtractFilePath(path);
                if (!dir.empty()) rtl::ForceDirectories(dir);
                // A debug run leaves the kept head to the next run: the mark
                // beside the log names its length before the debug run's
                // lines follow it.
                if (Options.Debug && !kept.empty()) {
                    logCall(TLogCall::Marker, unfinished);
                    rtl::WriteFileAtomic(unfinished, std::to_string(kept.size()));
                }
                TKeptLines left(kept);
                const std::string text = kept + LinesText(FailedSL, 0, left);
                logCall(TLogCall::Replace, path);
                rtl::WriteFileAtomic(path, text);
            }
            if (!(Options.Debug && !kept.empty()) && rtl::FileExists(unfinished)) rtl::DeleteFile(unfinished);
        } catch (const rtl::Exception& e) {
            saveError = e.Message();
        }
    }
    if (FailedSL.IsEmpty() && saveError.empty() && notDurable.empty()) return path;
    if (!FailedSL.IsEmpty()) {
        std::vector<std::string> lines;
        lines.reserve(static_cast<std::size_t>(FailedSL.Count()));
        for (const auto& line : FailedSL) lines.push_back(line);
        reporter_.ShowFailureLog(lines);
    }
    if (!saveError.empty())
        reporter_.ShowMessage("The errors could not be saved in " + path + "\r" + saveError +
                              (notDurable.empty() ? std::string()
                                                  : "\rThe lines were not on disk before the files were marked "
                                                    "PROCESSED either.") +
                              "\rCheck that the Logs folder exists and can be written.");
    else if (!notDurable.empty())
        reporter_.ShowMessage("Errors saved in " + path + "\rThe lines were not on disk before the files were " +
                              "marked PROCESSED: a run stopped before its end would have lost them.\r" +
                              notDurable);
    else
        reporter_.ShowPlainMessage("Errors saved in " + path);
    return path;
}

void TRunBookkeeping::BeginProgress(TImportMeter /*meter*/) {
    Elapsed = now();
    reporter_.ShowProgressWindow();
}

void TRunBookkeeping::StepMeter(TImportMeter meter, int k, int n) {
    int percent = 0;
    if (n > 0) percent = static_cast<int>(std::clamp<std::int64_t>(rtl::Round(double(k) / n * 100.0), 0, 100));
    reporter_.SetProgress(meter, percent);
}

void TRunBookkeeping::StepProgress(TImportMeter meter, int k, int n, const std::string& name) {
    StepMeter(meter, k, n);
    reporter_.SetStatus(meter, name);
    reporter_.SetProgressTitle(name + "\rElapsed: " + ElapsedText(Elapsed, now()));
    reporter_.ProcessMessages();
}

void TRunBookkeeping::ProgressTitle(const std::string& title) {
    reporter_.SetProgressTitle(title);
    reporter_.ProcessMessages();
}

void TRunBookkeeping::EndProgress(TImportMeter meter) {
    forgetDurableLog();
    reporter_.CloseProgressWindow();
    reporter_.SetProgress(meter, 0);
    reporter_.SetStatus(meter, std::string(IdleStatus));
}

void TRunBookkeeping::FinishKind(TImportMeter meter, std::string_view FileName) {
    reporter_.CloseProgressWindow();
    SaveFailureLog(FileName);
    reporter_.SetProgress(meter, 0);
    reporter_.SetStatus(meter, std::string(IdleStatus));
}

namespace {

// The name is still the file that was read (no identity given: any file).
// RenamedSince: our own rename of it changed its change time since.
bool SameFileAsRead(const std::string& fileName, const rtl::TFileIdentity* read, bool RenamedSince = false) {
    if (!read || !read->Valid()) return true;
    rtl::TFileIdentity now;
    if (!rtl::GetFileIdentity(fileName, now)) return false;
    return RenamedSince ? now.SameExceptChangeTime(*read) : now == *read;
}

const std::string_view ChangedSinceRead = " (the file was replaced or changed after it was read)";

// Renames from to to when from is still the file that was read; checks the
// renamed file again, so a file swapped in between the check and the rename
// is put back under its name. Fills FailText on failure.
bool RenameIfSame(const std::string& from, const std::string& to, const rtl::TFileIdentity* read,
                  const std::function<void(const std::string&, const std::string&)>& before, std::string& FailText) {
    if (!SameFileAsRead(from, read)) {
        FailText = from + std::string(FailRenameFailed) + std::string(ChangedSinceRead);
        return false;
    }
    if (before) before(from, to);
    if (!rtl::RenameFile(from, to)) {
        FailText = from + std::string(FailRenameFailed);
        return false;
    }
    if (!SameFileAsRead(to, read, true)) {
        FailText = from + std::string(FailRenameFailed) + std::string(ChangedSinceRead);
        if (!rtl::RenameFile(to, from))
            FailText += "\r" + to + ": could not be renamed back to " + rtl::ExtractFileName(from);
        return false;
    }
    return true;
}

}  // namespace

bool TRunBookkeeping::MarkFileProcessed(const std::string& FileName1, const std::string& FileName2,
                                        std::string& FailText, const rtl::TFileIdentity* Identity1,
                                        const rtl::TFileIdentity* Identity2) {
    const std::vector<rtl::TFileIdentity> ids{Identity1 ? *Identity1 : rtl::TFileIdentity{},
                                              Identity2 ? *Identity2 : rtl::TFileIdentity{}};
    return MarkFilesProcessed({FileName1, FileName2}, FailText, &ids);
}

bool TRunBookkeeping::MarkFilesProcessed(const std::vector<std::string>& FileNames, std::string& FailText,
                                         const std::vector<rtl::TFileIdentity>* Identities) {
    FailText.clear();
    if (Options.Debug) return true;
    // The lines of what is marked are on disk before its mark.
    makeLinesDurable();
    // (original name, processed name) of the files renamed so far.
    std::vector<std::pair<std::string, std::string>> renamed;
    for (std::size_t i = 0; i < FileNames.size(); ++i) {
        const std::string& file = FileNames[i];
        if (rtl::Trim(file).empty()) continue;
        const rtl::TFileIdentity* read = Identities && i < Identities->size() ? &(*Identities)[i] : nullptr;
        const std::string marked = ProcessedFileName(file);
        if (rtl::SameText(file, marked)) {
            if (SameFileAsRead(file, read)) continue;
            FailText = file + std::string(FailRenameFailed) + std::string(ChangedSinceRead);
        } else if (RenameIfSame(file, marked, read, BeforeRename, FailText)) {
            renamed.emplace_back(file, marked);
            continue;
        }
        // Keep the files together: a file marked without its partners would
        // never be found with them again.
        for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
            if (!rtl::RenameFile(it->second, it->first))
                FailText += "\r" + it->second + ": could not be renamed back to " + rtl::ExtractFileName(it->first);
        return false;
    }
    return true;
}

namespace {

// The names of a folder found by their upper-case form (the tree comes from a
// case-insensitive file system), so that a folder of many thousand files is
// searched once per look-up, not through every name.
class TFolderNames {
public:
    explicit TFolderNames(std::string dir) : dir_(std::move(dir)) { Reload(); }
    void Reload()
    {
        byUpper_.clear();
        for (std::string& n : rtl::FindFiles(dir_, "*")) byUpper_.emplace(rtl::UpperCase(n), std::move(n));
    }
    // The name as it stands in the folder, or "" when none matches.
    std::string Find(const std::string& name) const
    {
        const auto it = byUpper_.find(rtl::UpperCase(name));
        return it == byUpper_.end() ? std::string() : it->second;
    }

private:
    std::string dir_;
    std::unordered_map<std::string, std::string> byUpper_;
};

}  // namespace

bool TRunBookkeeping::renameWithLine(const std::string& From, const std::string& To, const std::string& Line,
                                     const std::string& FailLine) {
    AddFailure(Line, "", "");
    makeLinesDurable();
    if (BeforeRename) BeforeRename(From, To);
    if (rtl::RenameFile(From, To)) return true;
    FailedSL.Delete(FailedSL.Count() - 1);
    AddFailure(FailLine, "", "");
    makeLinesDurable();
    return false;
}

int TRunBookkeeping::RepairHalfMarkedPairs(std::string_view LogName, const std::string& Dir,
                                           std::string_view FirstMask,
                                           const std::function<std::string(const std::string&)>& PartnerOf) {
    return RepairHalfMarkedPairs(LogName, Dir, rtl::FindFiles(rtl::IncludeTrailingPathDelimiter(Dir), FirstMask),
                                 PartnerOf);
}

int TRunBookkeeping::RepairHalfMarkedPairs(std::string_view LogName, const std::string& Dir,
                                           const std::vector<std::string>& Firsts,
                                           const std::function<std::string(const std::string&)>& PartnerOf) {
    UseFailureLog(LogName);
    const std::string dir = rtl::IncludeTrailingPathDelimiter(Dir);
    TFolderNames names(dir);
    const auto find = [&](const std::string& name) { return names.Find(name); };
    int mended = 0;
    for (const std::string& first : Firsts) {
        const bool firstMarked = IsProcessedFileName(first);
        std::string from, to, why, otherFirst;
        if (firstMarked) {
            // X_SESS_P.ini beside X_OBS.ini (and no X_OBS_P.ini): finish.
            const std::string unmarkedFirst = UnprocessedFileName(first);
            const std::string partner = PartnerOf(unmarkedFirst);
            if (rtl::SameText(partner, unmarkedFirst)) continue;
            const std::string unmarked = find(partner);
            if (unmarked.empty() || !find(ProcessedFileName(partner)).empty()) continue;
            from = unmarked;
            to = ProcessedFileName(unmarked);
            why = " marked PROCESSED like " + first + " (an earlier run stopped between the two renames)";
            otherFirst = find(unmarkedFirst);
        } else {
            // X_SESS.ini beside X_OBS_P.ini (and no X_OBS.ini): undo.
            const std::string partner = PartnerOf(first);
            if (rtl::SameText(partner, first) || !find(partner).empty()) continue;
            const std::string marked = find(ProcessedFileName(partner));
            if (marked.empty()) continue;
            from = marked;
            to = rtl::ExtractFileName(partner);
            why = " renamed back to " + to + " to match the unmarked " + first + "; the pair will be imported again";
            otherFirst = find(ProcessedFileName(first));
        }
        if (!otherFirst.empty()) {
            // Both names of the first file stand (a pair exported again, a
            // copy): which of them the partner goes with is not ours to say.
            AddFailure(dir + from + ": left as it is: both " + first + " and " + otherFirst +
                           " stand beside it (half of a pair marked PROCESSED, or a pair exported again)",
                       "", "");
            continue;
        }
        if (Options.Debug) {
            AddFailure(dir + from + ": half of a pair marked PROCESSED; left as it is (debug run)", "", "");
            continue;
        }
        if (renameWithLine(dir + from, dir + to, dir + from + ":" + why,
                           dir + from + std::string(FailRenameFailed) + " (half of a pair marked PROCESSED beside " +
                               first + ")")) {
            ++mended;
            names.Reload();
        }
    }
    return mended;
}

int TRunBookkeeping::RepairHalfMarkedSets(
    std::string_view LogName, const std::string& Dir, std::string_view FirstMask,
    const std::function<std::vector<std::string>(const std::string&)>& PartnersOf) {
    UseFailureLog(LogName);
    const std::string dir = rtl::IncludeTrailingPathDelimiter(Dir);
    TFolderNames names(dir);
    const auto find = [&](const std::string& name) { return names.Find(name); };
    int mended = 0;
    for (const std::string& first : rtl::FindFiles(dir, FirstMask)) {
        const bool firstMarked = IsProcessedFileName(first);
        std::string unmarkedFirst = first;
        if (firstMarked) {
            unmarkedFirst = UnprocessedFileName(first);
            if (!find(unmarkedFirst).empty()) continue;  // both names stand: not ours to decide
        } else if (!find(ProcessedFileName(first)).empty()) {
            continue;
        }
        // (from, to) of each partner to rename.
        std::vector<std::pair<std::string, std::string>> renames;
        for (const std::string& partner : PartnersOf(unmarkedFirst)) {
            const std::string unmarked = find(partner), marked = find(ProcessedFileName(partner));
            if (firstMarked && !unmarked.empty() && marked.empty())
                renames.emplace_back(unmarked, ProcessedFileName(unmarked));
            else if (!firstMarked && unmarked.empty() && !marked.empty())
                renames.emplace_back(marked, partner);
        }
        if (renames.empty()) continue;
        if (Options.Debug) {
            AddFailure(dir + first + ": a set half marked PROCESSED; left as it is (debug run)", "", "");
            continue;
        }
        bool all_ok = true;
        for (const auto& [from, to] : renames) {
            if (!renameWithLine(dir + from, dir + to,
                                dir + from + ":" +
                                    (firstMarked ? " marked PROCESSED like " + first +
                                                       " (an earlier run stopped between the renames of a set)"
                                                 : " renamed back to " + to + " to match the unmarked " + first +
                                                       "; the set will be imported again"),
                                dir + from + std::string(FailRenameFailed) +
                                    " (part of a set half marked PROCESSED with " + first + ")"))
                all_ok = false;
        }
        if (all_ok) ++mended;
        names.Reload();
    }
    return mended;
}

}  // namespace vxl
