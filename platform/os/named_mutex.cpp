/*
 * Turns a mutex name into a lock file and holds an exclusive flock on it for as long as the object
 * keeps the descriptor. CreateNamedMutex takes the folder from NamedMutexFolder and the file name
 * from NamedMutexFileName, and stores the descriptor in fd_ only when it got the lock. Ownership
 * therefore means fd_ >= 0, which Release and the destructor rely on.
 */
#include "platform/os/named_mutex.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxl::os {

namespace {

void setError(std::string* errorText, const std::string& text)
{
    if (errorText) *errorText = text;
}

// lstat does not follow links, so a symbolic link in the folder's place fails S_ISDIR. The mask
// 0077 demands no permission for group and others, so mode 0750 is refused.
bool isOwnPrivateDir(const std::string& dir)
{
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}

}  // namespace

std::string NamedMutexFileName(std::string_view name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(name.size() + 8);
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // '_' is not among the kept characters because it starts an escape: "a_b" becomes "a_5Fb"
        // and "a b" becomes "a_20b".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
            r += ch;
        } else {
            r += '_';
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    constexpr std::size_t maxLen = 200;
    if (r.size() > maxLen) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a of the whole name
        for (char ch : name) {
            h ^= static_cast<unsigned char>(ch);
            h *= 1099511628211ull;
        }
        char buf[24];
        std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
        // 183 characters plus '~' and 16 hexadecimal digits make 200 again.
        r.resize(maxLen - 17);
        r += buf;
    }
    return r + ".lock";
}

std::string NamedMutexFolder(std::string* errorText)
{
    std::string dir;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && isOwnPrivateDir(x)) {
        dir = std::string(x) + "/carryover-locks";
    } else {
        dir = "/tmp/carryover-locks-" + std::to_string(::getuid());
    }
    // EEXIST is no failure here, since the folder stays between runs; the check that follows
    // decides whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(errorText, "Cannot create the lock folder \"" + dir + "\". " + std::strerror(errno));
        return std::string();
    }
    if (!isOwnPrivateDir(dir)) {
        setError(errorText, "The lock folder \"" + dir + "\" is not a private folder of this user");
        return std::string();
    }
    return dir + "/";
}

std::unique_ptr<TNamedMutex> CreateNamedMutex(std::string_view name, std::string* errorText)
{
    const std::string dir = NamedMutexFolder(errorText);
    if (dir.empty()) return nullptr;
    std::unique_ptr<TNamedMutex> m(new TNamedMutex);
    m->name_ = std::string(name);
    m->lockFile_ = dir + NamedMutexFileName(name);
    const int fd = ::open(m->lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setError(errorText, "Cannot open the lock file \"" + m->lockFile_ + "\". " + std::strerror(errno));
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m->fd_ = fd;
        return m;
    }
    // close may change errno, so the reason for the failed lock is saved first.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
        m->alreadyExisted_ = true;
        return m;
    }
    setError(errorText, "Cannot lock \"" + m->lockFile_ + "\". " + std::strerror(err));
    return nullptr;
}

void TNamedMutex::Release()
{
    // fd_ is -1 after a release, so a second call, such as the destructor's, does nothing.
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

TNamedMutex::~TNamedMutex() { Release(); }

}  // namespace vxl::os
