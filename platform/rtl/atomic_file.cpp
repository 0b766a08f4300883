#include "platform/rtl/atomic_file.h"

#include "platform/rtl/exceptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxl::rtl {

namespace {

// The file a replacement of fileName replaces: a symbolic link's target (so
// that the link stays and its target changes), else the name itself.
std::string replacedFile(const std::string& fileName)
{
    std::string target = fileName;
    struct stat lst {};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

// The temporary name's pattern beside the file replaced: "." + name +
// ".tmp" and six characters mkostemp fills in.
constexpr std::string_view TempMark = ".tmp";
constexpr std::size_t TempRandom = 6;

TAtomicTemporaries temporariesOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    TAtomicTemporaries t;
    t.Dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    t.Prefix = "." + (slash == std::string::npos ? target : target.substr(slash + 1)) + std::string(TempMark);
    return t;
}

// The process's umask without changing it (umask() would, racing with other
// threads): read from /proc/self/status, 022 when that is not available.
mode_t currentUmask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 022;
    char buf[4096];
    const ssize_t r = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (r <= 0) return 022;
    buf[r] = 0;
    const char* p = std::strstr(buf, "Umask:");
    if (!p) return 022;
    return static_cast<mode_t>(std::strtol(p + 6, nullptr, 8));
}

// Makes a rename in dir survive a crash; best effort (some file systems
// refuse fsync on a folder, and the data itself is already on the disk).
void syncFolder(const std::string& dir)
{
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A new temporary file from pattern, locked; -1 with errno on failure.
// Where the file system has no locks the file stays unlocked, and no
// clean-up there takes another's temporary file for a stale one either.
int createLockedTemporary(std::string& tmp, const std::string& pattern)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        tmp = pattern;
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX) != 0) return fd;
        // Another write's clean-up may have taken the new file for a stale
        // one between its creation and the lock; then it is gone.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

TAtomicTemporaries AtomicWriteTemporaries(const std::string& fileName)
{
    return temporariesOf(replacedFile(fileName));
}

bool TAtomicTemporaries::Matches(std::string_view Name) const
{
    return Name.size() == Prefix.size() + TempRandom && Name.starts_with(Prefix);
}

void RemoveStaleTemporaries(const std::string& fileName)
{
    const TAtomicTemporaries temporaries = AtomicWriteTemporaries(fileName);
    DIR* d = ::opendir(temporaries.Dir.empty() ? "." : temporaries.Dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!temporaries.Matches(e->d_name)) continue;
        const std::string path = temporaries.Dir + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
        if (fd < 0) continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

TAtomicReplacement::TAtomicReplacement(const std::string& fileName) : fileName_(fileName)
{
    if (fileName.empty()) throw EInOutError("Cannot create file \"\". No file name");
    target_ = replacedFile(fileName);
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        // Renaming over the file needs only the folder's permission; the
        // file itself is replaced only where a plain open could write it.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            fail("Cannot create file", errno);
        mode_ = st.st_mode & 07777;
    } else {
        mode_ = 0666 & ~currentUmask();
    }
    const TAtomicTemporaries temporaries = temporariesOf(target_);
    dir_ = temporaries.Dir;
    fd_ = createLockedTemporary(tmp_, dir_ + temporaries.Prefix + std::string(TempRandom, 'X'));
    if (fd_ < 0) fail("Cannot create file", errno);
}

TAtomicReplacement::~TAtomicReplacement() { Discard(); }

void TAtomicReplacement::Discard()
{
    if (fd_ < 0) return;
    // Removed while still held, so no other write's clean-up meets it
    // unlocked.
    ::unlink(tmp_.c_str());
    ::close(fd_);
    fd_ = -1;
}

void TAtomicReplacement::fail(const char* what, int err)
{
    EInOutError error(std::string(what) + " \"" + fileName_ + "\". " + std::strerror(err));
    Discard();
    errno = err;
    throw error;
}

void TAtomicReplacement::Write(const void* data, std::size_t n)
{
    if (fd_ < 0) throw EInOutError("Cannot write file \"" + fileName_ + "\". It is no longer being written");
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) fail("Cannot write file", errno);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

int TAtomicReplacement::Commit(TAtomicCommit How)
{
    const bool Keep = How == TAtomicCommit::ReplaceKeepOpen;
    if (fd_ < 0) throw EInOutError("Cannot write file \"" + fileName_ + "\". It is no longer being written");
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) fail("Cannot write file", errno);
    // The bytes reach the disk before the rename makes them the file: without
    // this a crash soon after can leave an empty or partial file in place of
    // both the old and the new one.
    if (::fsync(fd_) != 0) fail("Cannot write file", errno);
    if (Keep) {
        // Later writes through the descriptor go to the file's end.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_APPEND) != 0) fail("Cannot write file", errno);
    }
    // Renamed while still locked; the bytes are on the disk already, so the
    // close that follows has nothing left to report.
    if (How == TAtomicCommit::CreateOnly ? !RenameNoReplace(tmp_, target_)
                                         : ::rename(tmp_.c_str(), target_.c_str()) != 0)
        fail("Cannot create file", errno);
    const int fd = fd_;
    fd_ = -1;
    syncFolder(dir_);
    if (!Keep) {
        ::close(fd);
        return -1;
    }
    // No longer a temporary file: the file kept open holds no lock.
    ::flock(fd, LOCK_UN);
    return fd;
}

}  // namespace vxl::rtl
