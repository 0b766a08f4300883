/*
 * Reads byte ranges of an image file through one descriptor, and writes files through a callback
 * that streams into a replacement. The source's constructor records why a path cannot be used in
 * failure_, while a failed Read puts its reason in readFailure_ and returns false. Size and
 * modification time are taken once, at opening, and Read checks its ranges against that size.
 * FileStamp takes the same pair afresh from a path.
 */
#include "images/fits_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/atomic_file.h"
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
    // Checked again on the descriptor itself, since the path may name something else by now than
    // it did at the first look.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure_ = NotAFile(path, st.st_mode);
        ::close(fd_);
        // Keeps the destructor from closing the same descriptor number twice, and makes Read
        // refuse.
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
    // pread may return fewer bytes than asked: for 100 wanted and 60 got, the next turn asks for
    // 40 at offset + 60. A request for 0 bytes succeeds without a read.
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, static_cast<std::size_t>(n), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            readFailure_ = std::strerror(errno);
            return false;
        }
        // End of file inside a range that fitted size_ at opening.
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

void WriteFileAtomicStreamed(const std::string& fileName, const std::function<bool(const TByteWriter&)>& Produce)
{
    rtl::RemoveStaleTemporaries(fileName);
    rtl::TAtomicReplacement replacement(fileName);
    const TByteWriter write = [&](const void* data, std::size_t n) { replacement.Write(data, n); };
    // An exception from Produce, like a false result, skips the commit.
    if (Produce(write)) replacement.Commit();
}

// On failure size and modNs keep the caller's values.
bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modNs)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = st.st_size;
    modNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace vxl
