#include "images/fits_format.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace vxl {

namespace {

// What a path that is not a regular file is, for a message.
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

std::string NotAFile(const std::string& path, mode_t mode)
{
    return "Cannot read \"" + path + "\": it is " + KindOf(mode) + ", not an image file";
}

}  // namespace

TFileFitsSource::TFileFitsSource(const std::string& path)
{
    // Looked at before it is opened: opening a device can act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        failure_ = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        failure_ = NotAFile(path, st.st_mode);
        return;
    }
    // Without O_NONBLOCK the open of a pipe put in the file's place meanwhile
    // would wait for a writer for ever.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) {
        failure_ = "Cannot open \"" + path + "\": " + std::strerror(errno);
        return;
    }
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure_ = NotAFile(path, st.st_mode);
        ::close(fd_);
        fd_ = -1;
        return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    size_ = st.st_size;
    modNs_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

TFileFitsSource::~TFileFitsSource()
{
    if (fd_ >= 0) ::close(fd_);
}

bool TFileFitsSource::Read(std::int64_t offset, void* dst, std::int64_t n)
{
    if (fd_ < 0 || offset < 0 || n < 0 || offset + n > size_) {
        readFailure_ = "the bytes are not all there";
        return false;
    }
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, static_cast<std::size_t>(n), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            readFailure_ = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            readFailure_ = "the file became shorter while it was read";
            return false;
        }
        p += got;
        offset += got;
        n -= got;
    }
    return true;
}

namespace {

// Removes the temporary files of earlier writes of dir + base that no
// writer holds: a write holds its temporary file locked until it is renamed
// or removed, so a lock that can be taken belongs to no live writer.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base)
{
    const std::string prefix = "." + base + ".tmp";
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string path = dir + name;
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

// A new temporary file beside the target, locked; -1 with errno on failure.
// Where the file system has no locks the file stays unlocked, and no write
// there takes another's temporary file for a stale one either.
int CreateLockedTemporary(std::string& tmp, const std::string& pattern)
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

void WriteFileAtomicStreamed(const std::string& fileName, const std::function<bool(const TByteWriter&)>& Produce)
{
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    const std::size_t slash = fileName.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    RemoveStaleTemporaries(dir, base);
    std::string tmp;
    const int fd = CreateLockedTemporary(tmp, dir + "." + base + ".tmpXXXXXX");
    if (fd < 0) throw rtl::EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    // The temporary file is removed while it is still held, so no other
    // write's clean-up meets it unlocked.
    bool discarded = false;
    auto discard = [&] {
        if (discarded) return;
        discarded = true;
        ::unlink(tmp.c_str());
        ::close(fd);
    };
    auto fail = [&](const char* what, int err) {
        discard();
        throw rtl::EInOutError(std::string(what) + " \"" + fileName + "\". " + std::strerror(err));
    };
    const TByteWriter write = [&](const void* data, std::size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail("Cannot write file", errno);
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    bool complete = false;
    try {
        complete = Produce(write);
    } catch (...) {
        discard();
        throw;
    }
    if (!complete) {
        discard();
        return;
    }
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : 0644) != 0 || ::fsync(fd) != 0) fail("Cannot write file", errno);
    // Renamed while still locked; the bytes are on the disk already, so the
    // close that follows has nothing left to report.
    if (::rename(tmp.c_str(), fileName.c_str()) != 0) fail("Cannot create file", errno);
    ::close(fd);
}

bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modNs)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = st.st_size;
    modNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace vxl
