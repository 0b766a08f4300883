#include "images/fits_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/exceptions.h"

namespace vxl {

TFileFitsSource::TFileFitsSource(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = st.st_size;
    modNs_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

TFileFitsSource::~TFileFitsSource()
{
    if (fd_ >= 0) ::close(fd_);
}

bool TFileFitsSource::Read(std::int64_t offset, void* dst, std::int64_t n)
{
    if (fd_ < 0 || offset < 0 || n < 0 || offset + n > size_) return false;
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, static_cast<std::size_t>(n), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        offset += got;
        n -= got;
    }
    return true;
}

void WriteFileAtomicStreamed(const std::string& fileName, const std::function<bool(const TByteWriter&)>& Produce)
{
    struct stat st {};
    const bool exists = ::stat(fileName.c_str(), &st) == 0;
    const std::size_t slash = fileName.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string tmp = dir + "." + base + ".tmpXXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    auto fail = [&](const char* what, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        throw rtl::EInOutError(std::string(what) + " \"" + fileName + "\". " + std::strerror(err));
    };
    if (fd < 0) throw rtl::EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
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
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (!complete) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return;
    }
    if (::fchmod(fd, exists ? (st.st_mode & 07777) : 0644) != 0 || ::fsync(fd) != 0) fail("Cannot write file", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw rtl::EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
    }
    if (::rename(tmp.c_str(), fileName.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw rtl::EInOutError("Cannot create file \"" + fileName + "\". " + std::strerror(err));
    }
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
