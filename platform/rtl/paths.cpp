/*
 * Implements path text helpers, Boolean wrappers around POSIX file calls, mask search,
 * case-insensitive lookup and a per-process temporary folder. The text helpers build on each
 * other, and file operations reduce a system call's outcome to their result. MapWindowsPath
 * rewrites a stored path as text and hands it to ResolvePathCase, which corrects it component by
 * component against the folders on disk. FindFiles and FindDirectories filter what FindEntries
 * collects through MatchesMask. Between calls the code keeps one record, the temporary folder with
 * the process that made it; a mutex guards it, and an exit handler clears it.
 */
#include "platform/rtl/paths.h"

#include "platform/rtl/atomic_file.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vxl::rtl {

namespace {

// ---- date-time of file times (days since 1899-12-30, local time). Kept
// small and private; the date-time unit of the run-time library owns the
// general conversions.

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March here, so January and February belong to the year before. That
    // puts the leap day last and keeps it out of the month arithmetic.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted by 399 to round down. The year
    // within the era then stays in 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: March 1 gives 0, April 1 gives (153 + 2) / 5 = 31. The unsigned
    // sum with -3 wraps round to the intended small month index.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself the year
    // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + std::int64_t(doe) - 719468;
}

constexpr std::int64_t kUnixEpochDays = 25569;  // 1970-01-01 as a date-time

double unixTimeToDateTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm lt {};
    // When the local time cannot be worked out, the value falls back to UTC and drops the
    // nanoseconds.
    if (!localtime_r(&t, &lt)) return double(kUnixEpochDays) + double(seconds) / 86400.0;
    const std::int64_t days = daysFromCivil(lt.tm_year + 1900, unsigned(lt.tm_mon + 1), unsigned(lt.tm_mday));
    const double secs = lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + double(nanoseconds) / 1e9;
    return double(days + kUnixEpochDays) + secs / 86400.0;
}

// Inverse of unixTimeToDateTime, through mktime. ts is written only on success, so a caller must
// not use it after false.
bool dateTimeToUnixTime(double dateTime, struct timespec& ts)
{
    // Outside years 1 to 9999 the day arithmetic below would overflow (or
    // convert a double beyond the 64-bit range) and set some other time.
    if (!std::isfinite(dateTime) || dateTime < MinDateTime || dateTime >= std::floor(MaxDateTime) + 1.0) return false;
    // The fraction is taken from the floor, so secs lies between 0 and 86400. For 25569.5, dayPart
    // is 25569 and secs is 43200, which ends as 1970-01-01 12:00 local time.
    const double dayPart = std::floor(dateTime);
    const double secs = (dateTime - dayPart) * 86400.0;
    // Civil date of the day number (days from 1970-01-01).
    const std::int64_t z = std::int64_t(dayPart) - kUnixEpochDays + 719468;
    // Same rounding down as in daysFromCivil, with 146097 days to the 400-year era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365; otherwise the last days of a
    // span would spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: 0 is March, 10 is January, 11 is February. A doy of 306 gives
    // mp 10 and d 1, which is January 1, and y then goes up by one because the calendar year has
    // turned.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    // Whole seconds (a value a hair below a whole second counts as it).
    const std::int64_t whole = std::int64_t(std::floor(secs + 0.0005));
    double frac = secs - double(whole);
    // Rounding up leaves a negative rest: 59.9998 seconds gives whole 60 and frac -0.0002, which
    // becomes 0.
    if (frac < 0) frac = 0;
    struct tm lt {};
    lt.tm_year = int(y - 1900);
    lt.tm_mon = int(m) - 1;
    lt.tm_mday = int(d);
    // whole can reach 86400 just before midnight, giving hour 24; mktime normalizes that to 00:00
    // of the next day.
    lt.tm_hour = int(whole / 3600);
    lt.tm_min = int(whole / 60 % 60);
    lt.tm_sec = int(whole % 60);
    // Lets mktime decide whether daylight saving time applies on that date; 0 would read a summer
    // time as standard time.
    lt.tm_isdst = -1;
    const time_t t = mktime(&lt);
    if (t == time_t(-1)) return false;
    ts.tv_sec = t;
    ts.tv_nsec = long(std::lround(frac * 1e9));
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    return true;
}

// ---- small file helpers

bool statPath(const std::string& p, struct stat& st) { return !p.empty() && ::stat(p.c_str(), &st) == 0; }

// lstat looks at the entry itself, so a link that points to nothing still counts as existing.
// Rename, copy and case resolution need that, since such a name is taken.
bool existsNoFollow(const std::string& p)
{
    struct stat st {};
    return !p.empty() && ::lstat(p.c_str(), &st) == 0;
}

// Bytes outside A to Z pass unchanged, so UTF-8 sequences are never altered.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Index of the next UTF-8 character: steps over one byte and then its continuation bytes
// (10xxxxxx). i must be less than s.size().
std::size_t nextChar(std::string_view s, std::size_t i)
{
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Names that CompareText finds equal are ordered by their bytes, so "Form" comes before "form".
// This makes the sort and the choice in ResolvePathCase independent of the order in which readdir
// delivers entries.
bool nameLess(const std::string& a, const std::string& b)
{
    const int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Empty components are dropped: "//a/b/" gives "a" and "b", and "/" gives nothing. Leading and
// trailing delimiters are lost, so callers that need them must note them beforehand.
std::vector<std::string> splitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') ++i;
        const std::size_t j = path.find('/', i);
        const std::size_t end = j == std::string_view::npos ? path.size() : j;
        if (end > i) parts.emplace_back(path.substr(i, end - i));
        i = end;
    }
    return parts;
}

}  // namespace

// ------------------------------------------------------------------ names

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    // An empty path turns into "/", the root. JoinPath and FindEntries therefore deal with an
    // empty folder before calling this.
    if (r.empty() || r.back() != PathDelim) r += PathDelim;
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    if (r.size() > 1 && r.back() == PathDelim) r.pop_back();
    return r;
}

std::string ExtractFilePath(std::string_view fileName)
{
    const std::size_t p = fileName.rfind(PathDelim);
    return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}

std::string ExtractFileDir(std::string_view fileName)
{
    const std::size_t p = fileName.rfind(PathDelim);
    if (p == std::string_view::npos) return std::string();
    if (p == 0) return "/";
    return std::string(fileName.substr(0, p));
}

std::string ExtractFileName(std::string_view fileName)
{
    const std::size_t p = fileName.rfind(PathDelim);
    return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}

std::string ExtractFileExt(std::string_view fileName)
{
    const std::size_t slash = fileName.rfind(PathDelim);
    const std::size_t dot = fileName.rfind(ExtensionSeparator);
    // A dot before the last delimiter belongs to a folder: "a.d/b" has no extension, while
    // "x.tar.gz" has ".gz".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string();
    return std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension)
{
    // The extension is a suffix of fileName, so cutting its length off the end leaves the stem.
    // "a.d/b" with ".txt" gives "a.d/b.txt", the folder's dot untouched.
    const std::string ext = ExtractFileExt(fileName);
    std::string r(fileName.substr(0, fileName.size() - ext.size()));
    r += extension;
    return r;
}

std::string ExtractFileBaseName(std::string_view fileName)
{
    const std::string name = ExtractFileName(fileName);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

std::string JoinPath(std::string_view dir, std::string_view name)
{
    if (dir.empty()) return std::string(name);
    // Leading delimiters of name are dropped, so an absolute name still lands under dir: "/a" and
    // "/b" give "/a/b". A ".." in name is not folded.
    std::size_t skip = 0;
    while (skip < name.size() && name[skip] == PathDelim) ++skip;
    return IncludeTrailingPathDelimiter(dir) + std::string(name.substr(skip));
}

std::string ExpandFileName(std::string_view fileName)
{
    if (fileName.empty()) return std::string();
    std::string full = fileName[0] == PathDelim ? std::string(fileName)
                                                : IncludeTrailingPathDelimiter(GetCurrentDir()) + std::string(fileName);
    // Noted before splitting, which loses the final delimiter.
    const bool trailing = full.size() > 1 && full.back() == PathDelim;
    std::vector<std::string> out;
    for (auto& part : splitComponents(full)) {
        if (part == ".") continue;
        if (part == "..") {
            // out works as a stack, so ".." removes the component before it; at the root it does
            // nothing. "/a/./b/../c/" becomes "/a/c/", and "/../a" becomes "/a".
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    std::string r;
    for (const auto& part : out) (r += PathDelim) += part;
    if (r.empty()) return "/";
    if (trailing) r += PathDelim;
    return r;
}

// --------------------------------------------------------- current folder

std::string GetCurrentDir()
{
    std::string buf(4096, '\0');
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) {
            buf.resize(std::strlen(buf.c_str()));
            return buf;
        }
        // ERANGE means the buffer was too small, and it is doubled for another try. Any other
        // error gives an empty string.
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool SetCurrentDir(const std::string& dir) { return !dir.empty() && ::chdir(dir.c_str()) == 0; }

// ------------------------------------------------ existence and information

bool FileExists(const std::string& fileName)
{
    struct stat st {};
    // Whatever is not a folder counts, FIFOs and devices included. A link to nothing does not,
    // because stat follows it.
    return statPath(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dir)
{
    struct stat st {};
    return statPath(dir, st) && S_ISDIR(st.st_mode);
}

std::int64_t FileSizeOf(const std::string& fileName)
{
    struct stat st {};
    // A folder gives -1 too, just like a missing file.
    if (!statPath(fileName, st) || S_ISDIR(st.st_mode)) return -1;
    return st.st_size;
}

bool FileAge(const std::string& fileName, double& dateTime)
{
    struct stat st {};
    // Folders have an age as well; on failure dateTime keeps its old value.
    if (!statPath(fileName, st)) return false;
    dateTime = unixTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool FileSetDate(const std::string& fileName, double dateTime)
{
    struct timespec times[2] {};
    // Leaves the access time as it is; times[1] carries the new modification time.
    times[0].tv_nsec = UTIME_OMIT;
    if (!dateTimeToUnixTime(dateTime, times[1])) return false;
    return !fileName.empty() && ::utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

// ----------------------------------------------------- folders and files

bool ForceDirectories(const std::string& dir)
{
    if (dir.empty()) return false;
    if (DirectoryExists(dir)) return true;
    // The final delimiter goes first, so that the parent of "a/b/" is "a" and not "a/b".
    const std::string parent = ExtractFileDir(ExcludeTrailingPathDelimiter(dir));
    // Recurses upward until a folder exists, then creates downward on the way back. An empty
    // parent means dir lies directly in the current folder, and parent equal to dir means the
    // root; both end the recursion.
    if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
    if (::mkdir(dir.c_str(), 0777) == 0) return true;
    // Another process may have made the folder since the check above, which is a success. EEXIST
    // also comes up when a plain file has the name, hence the second look.
    return errno == EEXIST && DirectoryExists(dir);
}

bool CreateDir(const std::string& dir) { return !dir.empty() && ::mkdir(dir.c_str(), 0777) == 0; }

bool RemoveDir(const std::string& dir) { return !dir.empty() && ::rmdir(dir.c_str()) == 0; }

bool DeleteFile(const std::string& fileName)
{
    struct stat st {};
    // lstat keeps a link to a folder deletable: the link itself is removed and its target stays.
    // Real folders are refused and belong to RemoveDir.
    if (fileName.empty() || ::lstat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(fileName.c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || newName.empty()) return false;
    // Compares the expanded forms, so "b" and "a/../b" count as one path. This has to come first,
    // since newName exists in that case and would otherwise be taken as an obstacle.
    if (ExpandFileName(oldName) == ExpandFileName(newName)) return existsNoFollow(oldName);
    return RenameNoReplace(oldName, newName);
}

namespace {

// Copies the open file in (whose status is st) to target through a
// replacement of target; false with errno on failure.
bool copyInto(int in, const struct stat& st, const std::string& source, const std::string& target,
              bool failIfExists)
{
    try {
        TAtomicReplacement copy(target);
        copy.SetPermissions(st.st_mode);
        char buf[65536];
        for (;;) {
            const ssize_t r = ::read(in, buf, sizeof buf);
            // A signal interrupted the read before any data arrived, so it is simply repeated.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) throw EInOutError("Cannot read file \"" + source + "\". " + std::strerror(errno));
            if (r == 0) break;
            copy.Write(buf, std::size_t(r));
        }
        // Set after the last Write, as writing would move the modification time again, and before
        // Commit, so the target appears with its final times.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::futimens(copy.Handle(), times) != 0)
            throw EInOutError("Cannot write file \"" + target + "\". " + std::strerror(errno));
        // The existence check in CopyFile may be out of date by now, so failIfExists is passed on
        // to the commit too.
        copy.Commit(failIfExists ? TAtomicCommit::CreateOnly : TAtomicCommit::Replace);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists)
{
    if (source.empty() || target.empty()) return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    bool ok = false;
    // Asks the open descriptor rather than the path, so the status belongs to the very file being
    // read even if the name is replaced meanwhile.
    if (::fstat(in, &st) == 0 && !S_ISDIR(st.st_mode)) {
        // An early refusal that spares copying the contents; a link to nothing also counts as an
        // existing target.
        if (failIfExists && existsNoFollow(target))
            errno = EEXIST;
        else
            ok = copyInto(in, st, source, target, failIfExists);
    }
    // close may overwrite errno, which callers read after a failure.
    const int err = errno;
    ::close(in);
    errno = err;
    return ok;
}

// ------------------------------------------------------------------ search

bool MatchesMask(std::string_view name, std::string_view mask)
{
    // "*.*" needs its own case, since the loop below would demand a dot and reject "Makefile".
    if (mask == "*.*" || mask == "*") return true;
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starM = std::string_view::npos;
    std::size_t starN = 0;
    // Matches greedily and remembers the last '*'. On a mismatch that star takes in one more
    // character and matching restarts behind it; earlier stars need no second try. With name
    // "abcbd" and mask "a*bd", "b" fits at index 1 but "d" meets "c"; the star grows to cover
    // "bc", and "bd" then matches.
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n = nextChar(name, n);
        } else if (m < mask.size() && lowerAscii(mask[m]) == lowerAscii(name[n])) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            // Grows by a whole UTF-8 character, so a retry never begins inside a multi-byte
            // sequence.
            starN = nextChar(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Mask left over after the name ends must have been stars alone: "ab*" matches "ab", but "abc"
    // does not.
    return m == mask.size();
}

std::vector<TFileEntry> FindEntries(const std::string& dir, std::string_view mask)
{
    std::vector<TFileEntry> r;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return r;
    // With an empty dir the names stay relative to the current folder; adding a delimiter would
    // point them at the root.
    const std::string base = dir.empty() ? std::string() : IncludeTrailingPathDelimiter(dir);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (!MatchesMask(name, mask)) continue;
        TFileEntry fe;
        fe.Name = name;
        struct stat st {};
        const std::string full = base + name;
        // stat classifies a link by its target. For a link to nothing lstat steps in, so the entry
        // is listed with both flags false. If both fail, say because the entry has just vanished,
        // it is listed with default values.
        if (::stat(full.c_str(), &st) == 0 || ::lstat(full.c_str(), &st) == 0) {
            fe.IsDirectory = S_ISDIR(st.st_mode);
            fe.IsRegular = S_ISREG(st.st_mode);
            fe.Size = fe.IsDirectory ? 0 : st.st_size;
            fe.Time = unixTimeToDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        }
        r.push_back(std::move(fe));
    }
    ::closedir(d);
    std::sort(r.begin(), r.end(), [](const TFileEntry& a, const TFileEntry& b) { return nameLess(a.Name, b.Name); });
    return r;
}

std::vector<std::string> FindFiles(const std::string& dir, std::string_view mask)
{
    std::vector<std::string> r;
    for (auto& e : FindEntries(dir, mask))
        if (e.IsRegular) r.push_back(std::move(e.Name));
    return r;
}

std::vector<std::string> FindDirectories(const std::string& dir, std::string_view mask)
{
    std::vector<std::string> r;
    // Links to folders are included, because FindEntries classifies a link by its target.
    for (auto& e : FindEntries(dir, mask))
        if (e.IsDirectory) r.push_back(std::move(e.Name));
    return r;
}

// ------------------------------------------------------ case resolution

std::string ResolvePathCase(std::string_view path)
{
    if (path.empty()) return std::string();
    const bool absolute = path[0] == PathDelim;
    const bool trailing = path.size() > 1 && path.back() == PathDelim;
    const std::vector<std::string> parts = splitComponents(path);
    // cur holds the resolved part and, once not empty, ends in '/', so it can be opened as a
    // folder and be prefixed to the next component.
    std::string cur = absolute ? "/" : "";
    // A path that exists as given has every component as given: one look
    // instead of one per component (the usual case, many times a start).
    bool resolving = !existsNoFollow(std::string(path));
    for (const auto& part : parts) {
        std::string chosen = part;
        if (resolving && part != "." && part != "..") {
            const std::string candidate = cur + part;
            // An exact spelling wins over variants in other case; the folder is read only when it
            // is missing.
            if (!existsNoFollow(candidate)) {
                std::string best;
                // A folder that cannot be opened leaves best empty, which ends the resolving just
                // as a missing match does.
                if (DIR* d = ::opendir(cur.empty() ? "." : cur.c_str())) {
                    while (const dirent* e = ::readdir(d)) {
                        const std::string name = e->d_name;
                        // Keeps the smallest match in nameLess order, so the result does not
                        // depend on the folder's own order.
                        if (SameText(name, part) && (best.empty() || nameLess(name, best))) best = name;
                    }
                    ::closedir(d);
                }
                if (best.empty())
                    resolving = false;  // nothing matches: keep the rest as given
                else
                    chosen = best;
            }
        }
        // Components after a failed match are appended as given, which suits files yet to be
        // created: if only "/data" exists, "/Data/new.txt" becomes "/data/new.txt".
        cur += chosen;
        cur += PathDelim;
    }
    if (cur.empty()) return std::string(path);
    // Each component was added with a '/', so the last one goes unless the input had it; the root
    // keeps its own.
    if (!trailing && cur.size() > 1) cur.pop_back();
    return cur;
}

bool FileExistsAnyCase(std::string_view fileName) { return FileExists(ResolvePathCase(fileName)); }

bool DirectoryExistsAnyCase(std::string_view dir) { return DirectoryExists(ResolvePathCase(dir)); }

// --------------------------------------------------------- Windows paths

bool IsWindowsPath(std::string_view path)
{
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // One backslash anywhere is enough, although Linux allows it in file names.
    return drive || path.find('\\') != std::string_view::npos;
}

std::string HomeDir()
{
    // An empty HOME counts as unset and falls through to the password database, and "/" is the
    // last resort.
    if (const char* h = std::getenv("HOME"); h && *h) return ExcludeTrailingPathDelimiter(h);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return ExcludeTrailingPathDelimiter(pw->pw_dir);
    return "/";
}

std::string MapWindowsPath(std::string_view path, std::string_view root)
{
    if (!IsWindowsPath(path)) return std::string(path);
    // "C:\...", "C:..." and "\..." / "\\server\share\..." are rooted; the rest is relative.
    const bool drive = path.size() >= 2 && path[1] == ':';
    // path[0] can be read here because IsWindowsPath is false for an empty path.
    const bool rooted = drive || path[0] == '\\';
    // The drive letter is dropped, so "C:\x" and "D:\x" map to the same place.
    std::string rest(drive ? path.substr(2) : path);
    std::replace(rest.begin(), rest.end(), '\\', PathDelim);
    if (!rooted) return ResolvePathCase(rest);
    std::size_t skip = 0;
    while (skip < rest.size() && rest[skip] == PathDelim) ++skip;
    const std::string base = root.empty() ? HomeDir() : std::string(root);
    // The base takes part in the case resolution as well. "D:\Data\a.txt" with root "/srv" becomes
    // "/srv/Data/a.txt", and then "/srv/data/a.txt" if that is how it is stored.
    return ResolvePathCase(IncludeTrailingPathDelimiter(base) + rest.substr(skip));
}

// ------------------------------------------------- private temporary folder

namespace {

// lock guards dir and owner together. owner is the process that made dir, and 0 means that none
// has been made yet.
struct TempDirState {
    std::mutex lock;
    std::string dir;  // with trailing '/', empty until made
    pid_t owner = 0;
};

TempDirState& tempState()
{
    static TempDirState* state = new TempDirState;  // never destroyed: used from atexit
    return *state;
}

// Runs at exit. The error_code form of remove_all keeps a failed removal from throwing there, and
// clearing dir makes a later PrivateTempDir call create a new folder.
void removeTempDir()
{
    TempDirState& s = tempState();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.dir.empty() || s.owner != ::getpid()) return;  // a forked child leaves it to its parent
    std::error_code ec;
    std::filesystem::remove_all(s.dir, ec);
    s.dir.clear();
}

}  // namespace

std::string PrivateTempDir()
{
    TempDirState& s = tempState();
    std::lock_guard<std::mutex> g(s.lock);
    // The folder is used again only by the process that made it and while it still exists. A
    // forked child thus gets its own, and one deleted from outside is replaced.
    if (!s.dir.empty() && s.owner == ::getpid() && DirectoryExists(s.dir)) return s.dir;
    std::string base = "/tmp";
    // TMPDIR counts only if it names an existing folder; otherwise "/tmp" is used.
    if (const char* t = std::getenv("TMPDIR"); t && *t && DirectoryExists(t)) base = t;
    std::string templ = IncludeTrailingPathDelimiter(base) + "carryover-XXXXXX";
    if (!::mkdtemp(templ.data()))
        throw EInOutError("Cannot create the temporary folder in \"" + base + "\". " + std::strerror(errno));
    // Must be read before owner is overwritten. A forked child inherits registered exit handlers,
    // so one registration serves it too, and further folders do not add more.
    const bool first = s.owner == 0;
    s.dir = IncludeTrailingPathDelimiter(templ);
    s.owner = ::getpid();
    if (first) std::atexit(removeTempDir);
    return s.dir;
}

std::string UniqueTempFileName(std::string_view prefix, std::string_view extension)
{
    std::string p(prefix);
    // A delimiter in prefix or extension would lead into another folder, so "a/b" becomes "a_b".
    std::replace(p.begin(), p.end(), PathDelim, '_');
    std::string ext(extension);
    std::replace(ext.begin(), ext.end(), PathDelim, '_');
    std::string templ = PrivateTempDir() + p + "XXXXXX" + ext;
    // The second argument is the number of characters after the X's, 4 for ".tmp". The call fills
    // in the unique part within templ and creates the file, which stays after the close and so
    // reserves the name.
    const int fd = ::mkostemps(templ.data(), int(ext.size()), O_CLOEXEC);
    if (fd < 0)
        throw EInOutError("Cannot create a temporary file in \"" + PrivateTempDir() + "\". " + std::strerror(errno));
    ::close(fd);
    return templ;
}

}  // namespace vxl::rtl
