/*
 * Carries import units from source file to committed and marked rows. Raw bytes pass through
 * DecodeImportText to become text or an INI file, and the identity of what was read goes back to
 * the caller for the later marking. Written units gather in a TCommitGroup that shares one
 * transaction; a unit whose statement fails is taken back with UndoUnit. When UndoUnit returns
 * false, the other units of that transaction are affected too, and the group goes through Lose,
 * which redoes or names them. Helpers around this word failure lines, find duplicate keys and
 * clear leftover temporary files.
 */
#include "app/import/import_units.h"

#include <signal.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <exception>
#include <unordered_map>

#include <sqlite3.h>

#include "app/import/run_bookkeeping.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"

namespace vxl {

namespace {

// 0: not UTF-16 without a mark; 1: little-endian; 2: big-endian. A text of
// Latin letters in UTF-16 has a zero byte in every other place; a text read
// as UTF-8 or Windows-1252 has none at all.
// A text of an odd number of bytes is judged by its bytes before the last.
int utf16WithoutMark(std::string_view b)
{
    // The view is a copy, so the caller's text keeps its last byte. An even length lets n / 2
    // below count whole 16-bit units.
    if (b.size() % 2 != 0) b.remove_suffix(1);
    if (b.size() < 4) return 0;
    if (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF" || b.substr(0, 3) == "\xEF\xBB\xBF") return 0;
    const std::size_t n = std::min<std::size_t>(b.size(), 4096);
    std::size_t zeroEven = 0, zeroOdd = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] == '\0') ++(i % 2 ? zeroOdd : zeroEven);
    const std::size_t units = n / 2;
    // A Latin letter has a zero high byte, which little-endian puts at odd offsets. The eight
    // bytes of DATE give zeroOdd 4 and units 4, and 16 >= 12 returns 1. Up to a quarter of the
    // units may be other characters, but zeros on both sides give 0.
    if (zeroEven == 0 && zeroOdd * 4 >= units * 3) return 1;
    if (zeroOdd == 0 && zeroEven * 4 >= units * 3) return 2;
    return 0;
}

std::string kindOf(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link to a FIFO is named a FIFO. Only when that fails does lstat
    // look at the link itself.
    if (::stat(path.c_str(), &st) != 0) {
        struct stat lst {};
        if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) return "a link that leads to nothing";
        return "not readable";
    }
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    return "not a regular file";
}

}  // namespace

std::string DecodeImportText(std::string&& bytes, rtl::TDecodeInfo* Info)
{
    const int utf16 = utf16WithoutMark(bytes);
    // utf16WithoutMark returns 0 for a marked text, so the mark is tested separately; otherwise a
    // marked text of odd length would pass the length check.
    const bool marked16 = bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0);
    // Its last character lost a byte: the file was cut short (or a byte
    // was added to it), and what it held at its end is not known.
    if ((utf16 != 0 || marked16) && bytes.size() % 2 != 0)
        throw rtl::EInOutError("It is UTF-16 text cut short: " + std::to_string(bytes.size()) +
                               " bytes, an odd number, so its last character is incomplete.");
    if (utf16 == 0) return rtl::DecodeText(std::move(bytes), Info);
    // The byte order found is written in front as a mark, so DecodeText receives it together with
    // the text.
    bytes.insert(0, utf16 == 1 ? "\xFF\xFE" : "\xFE\xFF");
    return rtl::DecodeText(std::string_view(bytes), Info);
}

std::string ReadImportText(const std::string& FileName, rtl::TDecodeInfo* Info, rtl::TFileIdentity* Identity)
{
    return DecodeImportText(rtl::ReadFileBytes(FileName, rtl::MaxTextFileSize, Identity), Info);
}

std::unique_ptr<rtl::TMemIniFile> ReadImportIni(const std::string& FileName, rtl::TFileIdentity& Identity,
                                                std::string& Cause, std::size_t* Windows1252Bytes)
{
    rtl::TDecodeInfo info;
    try {
        std::string text = ReadImportText(FileName, &info, &Identity);
        // Set as soon as the read succeeds; when the read fails, the caller's count keeps its old
        // value.
        if (Windows1252Bytes) *Windows1252Bytes = info.Windows1252Bytes;
        return rtl::TMemIniFile::FromText(std::move(text));
    } catch (const std::exception& e) {
        // A standard exception from reading, decoding or parsing ends here as Cause and nullptr,
        // so callers have to test the pointer.
        Cause = std::string("The file could not be read: ") + e.what();
        return nullptr;
    }
}

std::vector<std::pair<std::string, std::string>> FindSpecialFiles(const std::string& Dir, std::string_view Mask)
{
    std::vector<std::pair<std::string, std::string>> special;
    const std::string dir = rtl::IncludeTrailingPathDelimiter(Dir);
    for (const rtl::TFileEntry& e : rtl::FindEntries(dir, Mask))
        if (!e.IsDirectory && !e.IsRegular) special.emplace_back(e.Name, "not a regular file (" + kindOf(dir + e.Name) + ")");
    return special;
}

namespace {

// The cut of a text of Size bytes that begins with Head (at least its first
// 257 bytes).
std::string CutText(std::string_view Head, std::size_t Size)
{
    // Head[256] is the first byte left out. If a two-byte character occupies bytes 255 and 256,
    // keep steps back to 255, its lead byte, and the whole character is dropped.
    std::size_t keep = 256;
    // Not inside a UTF-8 character: back up over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(Head[keep]) & 0xC0) == 0x80) --keep;
    return std::string(Head.substr(0, keep)) + "... (cut: " + std::to_string(Size) + " bytes in all)";
}

}  // namespace

std::string CutFailureText(std::string_view Text)
{
    if (Text.size() <= MaxFailureText) return std::string(Text);
    return CutText(Text, Text.size());
}

std::string JoinedFailureText(std::initializer_list<std::string_view> Parts)
{
    std::size_t size = 0;
    for (std::string_view p : Parts) size += p.size();
    std::string text;
    if (size <= MaxFailureText) {
        text.reserve(size);
        for (std::string_view p : Parts) text += p;
        return text;
    }
    // Gathers exactly 257 bytes: the 256 a cut may keep and the one CutText inspects to find a
    // character's edge. The total is above MaxFailureText here, so the parts hold enough, and size
    // still carries the full length.
    for (std::string_view p : Parts) {
        if (text.size() > 256) break;
        text += p.substr(0, 257 - text.size());
    }
    return CutText(text, size);
}

std::string DuplicateKeysText(const std::vector<std::pair<std::string, std::string>>& Keys)
{
    // The map's views point into Keys, which must stay unchanged while the map lives.
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(Keys.size());
    std::string text;
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        // emplace leaves an existing entry alone, so each repeat is paired with the first place: a
        // key in A, B and C gives "A and B", then "A and C".
        const auto [it, fresh] = first.emplace(Keys[i].first, i);
        if (fresh) continue;
        if (!text.empty()) text += "; ";
        text += Keys[i].first + " in " + Keys[it->second].second + " and " + Keys[i].second;
    }
    return text;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& Target, std::string_view Infix)
{
    std::vector<std::string> removed;
    const std::string dir = rtl::ExtractFilePath(Target);
    const std::string prefix = rtl::ExtractFileName(Target) + std::string(Infix);
    for (const rtl::TFileEntry& e : rtl::FindEntries(dir.empty() ? "./" : dir, prefix + "*")) {
        // The mask is a first filter; this exact comparison ensures that substr below starts right
        // after the prefix.
        if (e.IsDirectory || e.Name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string pid = e.Name.substr(prefix.size());
        if (pid.size() > 8 && pid.compare(pid.size() - 8, 8, "-journal") == 0) pid.resize(pid.size() - 8);
        // At most nine digits keep the number within a 32-bit pid_t, and stol cannot throw on what
        // is left.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        const long id = std::stol(pid);
        // A file of a run still going (this one, or another program's) stays.
        if (id == long(::getpid()) || id <= 0 || ::kill(pid_t(id), 0) == 0 || errno != ESRCH) continue;
        const std::string path = dir + e.Name;
        if (::unlink(path.c_str()) == 0)
            removed.push_back(path);
        else
            removed.push_back(path + " (could not be removed: " + std::strerror(errno) + ")");
    }
    return removed;
}

// Making a file in a folder takes both write and search permission on it, so both are asked for
// together.
std::string FolderNotWritable(const std::string& Folder)
{
    // By the effective identity, the one the copy will be made under.
    if (::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    return "The folder " + Folder + " cannot be written: " + std::strerror(errno);
}

bool IsWriteError(int Code)
{
    // SQLite keeps the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 & 0xFF is
    // 10, SQLITE_IOERR.
    const int primary = Code & 0xFF;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

int ErrorCodeOf(const std::exception& E)
{
    const auto* d = dynamic_cast<const db::EDatabaseError*>(&E);
    // 0 is no write error to IsWriteError, so an exception of another type never makes Lose redo a
    // group.
    return d ? d->ErrorCode() : 0;
}

void TCommitGroup::Lose(const std::string& Cause, int Code)
{
    std::vector<TImportUnit> units;
    // The list is emptied before any callback runs, so a Redo that uses this group again does not
    // meet the lost units in it.
    units.swap(units_);
    const bool redo = IsWriteError(Code) && !redoing_;
    if (redo) {
        // The first pass's lines go (the second pass writes its own), the
        // latest first so the earlier positions hold.
        for (auto it = units.rbegin(); it != units.rend(); ++it) {
            if (!it->Redo || it->EndLine > std::size_t(book_.FailedSL.Count())) continue;
            for (std::size_t i = it->EndLine; i > it->FirstLine; --i) book_.FailedSL.Delete(int(i - 1));
        }
    }
    for (const TImportUnit& u : units) {
        // Abort is read again for each unit: once a redo sets it, the remaining units are reported
        // through Lost instead of being imported.
        if (redo && u.Redo && !book_.Abort) {
            redoing_ = true;
            try {
                u.Redo();
            } catch (...) {
                // The flag has to fall on a throw as well, or later groups would never be redone.
                redoing_ = false;
                throw;
            }
            redoing_ = false;
        } else if (u.Lost) {
            u.Lost(Cause);
        }
    }
}

bool TCommitGroup::Commit(db::TConnection& Conn, const std::function<void(const TImportUnit&)>& Marked)
{
    // An empty group returns true without touching Conn.
    if (units_.empty()) return true;
    std::string error;
    int code = 0;
    if (!Conn.InTransaction()) {
        // Nothing to commit: the database undid the transaction already.
        error = Conn.TransactionLostError().empty() ? std::string("The transaction was rolled back by the database")
                                                    : Conn.TransactionLostError();
        // Without a recorded error the code stays 0, so the units are named and not redone.
        if (!Conn.TransactionLostError().empty()) code = Conn.TransactionLostErrorCode();
    } else {
        try {
            Conn.Commit();
        } catch (const std::exception& e) {
            error = e.what();
            code = ErrorCodeOf(e);
            try {
                // A failing rollback is swallowed so that the commit's own message stays the
                // cause.
                Conn.Rollback();
            } catch (const std::exception&) {
            }
        }
    }
    // Passing code 0 for a single unit keeps Lose from treating the failure as a write error.
    if (!error.empty()) {
        // A unit alone that cannot be written is the one to name.
        Lose(error, units_.size() > 1 ? code : 0);
        return false;
    }
    std::vector<TImportUnit> units;
    units.swap(units_);
    if (!book_.Options.MarkProcessed || book_.Options.Debug) return true;
    for (const TImportUnit& u : units) {
        std::string failText;
        // The rows are already committed, so a unit that cannot be marked adds a failure line but
        // does not change the result.
        if (book_.MarkFilesProcessed(u.Files, failText, &u.Identities)) {
            if (Marked) Marked(u);
        } else {
            book_.AddFailure(failText, FailNotMarked, "");
        }
    }
    return true;
}

bool UndoUnit(db::TConnection& Conn, std::string_view Savepoint, std::string& Cause, int* Code)
{
    try {
        // Only this path returns true: the unit's rows are gone and the transaction stays open
        // with the earlier units in it.
        if (Conn.InTransaction() && Conn.RollbackToSavepoint(Savepoint)) return true;
    } catch (const std::exception& e) {
        Cause = e.what();
        if (Code) *Code = ErrorCodeOf(e);
    }
    // The error that ended the transaction replaces the one from the savepoint attempt, which is
    // merely its consequence.
    if (!Conn.TransactionLostError().empty()) {
        Cause = Conn.TransactionLostError();
        if (Code) *Code = Conn.TransactionLostErrorCode();
    }
    try {
        // If the savepoint could not be restored, the unit's partial rows cannot be told from the
        // others, so the whole transaction is rolled back.
        if (Conn.InTransaction()) Conn.Rollback();
    } catch (const std::exception&) {
    }
    return false;
}

}  // namespace vxl
