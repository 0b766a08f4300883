#include "foundation/file_copy.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxl {

namespace {

constexpr std::size_t kBlock = 4096;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : FFd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes the descriptor; false when the close reported an error (a
    // delayed write failure).
    bool Close()
    {
        if (FFd < 0) return true;
        const int rc = ::close(FFd);
        FFd = -1;
        return rc == 0;
    }

private:
    int FFd;
};

ssize_t ReadSome(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int32_t CopyOpened(int source, int target, const struct stat& info)
{
    std::array<unsigned char, kBlock> buffer;
    for (;;) {
        const ssize_t n = ReadSome(source, buffer.data(), buffer.size());
        if (n < 0) return CopyReadError;
        if (!WriteAll(target, buffer.data(), static_cast<std::size_t>(n))) return CopyWriteError;
        if (static_cast<std::size_t>(n) < kBlock) break;
    }
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (::futimens(target, times) != 0) return CopyDateNotSet;
    // Permission bits are kept where the target's file system can hold them;
    // one that cannot (a FAT volume) still gets the copy.
    (void)::fchmod(target, info.st_mode & 07777);
    return CopyOk;
}

}  // namespace

std::int32_t CopyFileKeepDate(const std::string& Source, const std::string& Target)
{
    struct stat info {};
    if (::stat(Source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return CopySourceUnreadable;
    FileDescriptor source(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.Valid()) return CopySourceUnreadable;

    // Replacing the source by itself would truncate it before it is read.
    struct stat existing {};
    if (::stat(Target.c_str(), &existing) == 0 && existing.st_dev == info.st_dev &&
        existing.st_ino == info.st_ino)
        return CopyTargetNotCreated;

    FileDescriptor target(::open(Target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!target.Valid()) return CopyTargetNotCreated;
    // Only a regular file is a copy's target (and only such a file is ever
    // deleted again on failure).
    struct stat created {};
    if (::fstat(target.Get(), &created) != 0 || !S_ISREG(created.st_mode)) return CopyTargetNotCreated;

    std::int32_t result = CopyOpened(source.Get(), target.Get(), info);
    if (!target.Close() && result == CopyOk) result = CopyWriteError;
    if (result != CopyOk) ::unlink(Target.c_str());
    return result;
}

}  // namespace vxl
