#include "images/fits_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool FileStamp(const std::string& path, std::int64_t& size, std::int64_t& modNs)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = st.st_size;
    modNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace vxl
