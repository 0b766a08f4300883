#pragma once
// Paths and files of the run-time library, on Linux.
//
// The delimiter is '/'. Name helpers work on the text only. File operations
// report failure by their Boolean result and raise nothing, unless stated.
//
// Case: version 10 trees and installations come from a case-insensitive file
// system. The plain operations (FileExists, DirectoryExists, FindFiles, ...)
// take a path exactly as given. Case-insensitive lookup is explicit: the
// caller resolves a path first with ResolvePathCase (or uses one of the
// *AnyCase helpers, which do exactly that), so every place that relies on it
// can be seen. MapWindowsPath resolves as part of its job.
//
// Date-time values are days since 1899-12-30 (local time), as TDateTime
// counts them in the Windows run-time library.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxl::rtl {

inline constexpr char PathDelim = '/';
inline constexpr char ExtensionSeparator = '.';

// --- names
std::string IncludeTrailingPathDelimiter(std::string_view path);
// Removes one trailing '/'; the root "/" stays "/".
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Folder part including its final '/' ("" when there is none).
std::string ExtractFilePath(std::string_view fileName);
// Folder part without its final '/' (except the root: "/a" gives "/").
std::string ExtractFileDir(std::string_view fileName);
// Part after the last '/'.
std::string ExtractFileName(std::string_view fileName);
// Extension of the name part including its '.' ("" when none; ".bashrc" is
// all extension, as the Windows run-time library has it).
std::string ExtractFileExt(std::string_view fileName);
// Replaces the extension (or appends extension when there is none);
// extension includes its '.', or is empty to remove it.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
// The name part without its extension.
std::string ExtractFileBaseName(std::string_view fileName);
// Absolute form of fileName relative to the current folder, with "." and
// ".." folded and repeated '/' collapsed (symbolic links are not resolved).
std::string ExpandFileName(std::string_view fileName);
// Joins a folder and a name with exactly one '/' between them.
std::string JoinPath(std::string_view dir, std::string_view name);

// --- current folder
std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dir);

// --- existence and information
bool FileExists(const std::string& fileName);       // a file (not a folder); links followed
bool DirectoryExists(const std::string& dir);
// Size in bytes, -1 when the file does not exist.
std::int64_t FileSizeOf(const std::string& fileName);
// Modification time as a date-time; false when the file does not exist.
bool FileAge(const std::string& fileName, double& dateTime);
// Sets the modification (and access) time; false on failure.
bool FileSetDate(const std::string& fileName, double dateTime);

// --- folders and files
// Creates dir and every missing parent; true when dir exists afterwards.
bool ForceDirectories(const std::string& dir);
bool CreateDir(const std::string& dir);
bool RemoveDir(const std::string& dir);  // an empty folder
bool DeleteFile(const std::string& fileName);
// Renames (moves) a file or folder. Like the Windows MoveFile, it fails when
// newName already exists (a rename onto itself succeeds).
bool RenameFile(const std::string& oldName, const std::string& newName);
// Copies contents, permission bits and modification time. With failIfExists
// an existing target makes it fail; otherwise the target is replaced, as
// every file is (TAtomicReplacement: a link followed, a file the user may not
// write refused). A copy that fails leaves no partial target and sets errno.
bool CopyFile(const std::string& source, const std::string& target, bool failIfExists);

// --- search
// True when name matches mask: '*' any run of characters, '?' exactly one
// character, anything else itself without regard to (ASCII) case. "*.*"
// matches every name, as on Windows.
bool MatchesMask(std::string_view name, std::string_view mask);

struct TFileEntry {
    std::string Name;          // without folder
    bool IsDirectory = false;
    bool IsRegular = false;    // a regular file (links followed): not a FIFO, socket or device
    std::int64_t Size = 0;
    double Time = 0;           // modification date-time
};
// Entries of dir (not its sub-folders) whose names match mask, sorted by name
// without regard to case ("." and ".." left out). A missing dir gives none.
std::vector<TFileEntry> FindEntries(const std::string& dir, std::string_view mask);
// Names (without folder) of the regular files / sub-folders of dir matching
// mask, sorted. FIFOs, sockets, devices and links to them or to nothing are
// not files here: nothing that lists files to read would wait on one.
std::vector<std::string> FindFiles(const std::string& dir, std::string_view mask);
std::vector<std::string> FindDirectories(const std::string& dir, std::string_view mask);

// --- case-insensitive resolution
// The existing path that path names on a case-insensitive file system: each
// component that does not exist exactly is replaced by the entry of its folder
// that equals it without regard to case (the first in name order when several
// do). From the first component that matches nothing on, the rest is kept as
// given. A relative path stays relative; a trailing '/' is kept.
// "INIFILES/forms" finds an existing "IniFiles/Forms".
std::string ResolvePathCase(std::string_view path);
bool FileExistsAnyCase(std::string_view fileName);
bool DirectoryExistsAnyCase(std::string_view dir);

// --- Windows paths
// True when path looks like a stored Windows path: a drive ("C:", "C:\...",
// "C:/...") or a backslash in it.
bool IsWindowsPath(std::string_view path);
// Maps a stored Windows path into this system: the drive root (any letter),
// a leading "\" or a leading "\\" becomes root (the user's home folder when
// root is empty), every '\' becomes '/', and the result is resolved with
// ResolvePathCase. "C:\VXLv12\Databases\x.sdb" gives "~/VXLv12/Databases/x.sdb".
// A path that is not a Windows path is returned unchanged.
std::string MapWindowsPath(std::string_view path, std::string_view root = {});
// The user's home folder ($HOME, else the password database), without trailing '/'.
std::string HomeDir();

// --- private temporary folder
// The process's own temporary folder ("carryover-XXXXXX" under $TMPDIR or
// /tmp), made on first use with mode 0700 and removed with its contents when
// the process exits. Ends in '/'. Raises EInOutError when it cannot be made.
std::string PrivateTempDir();
// A new, empty file in the private temporary folder, named
// prefix + unique part + extension; returns its full path.
std::string UniqueTempFileName(std::string_view prefix = "tmp", std::string_view extension = ".tmp");

}  // namespace vxl::rtl
