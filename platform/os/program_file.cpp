/*
 * Finds the running program's path through the /proc/self/exe link and derives its folder from it.
 */
#include "platform/os/program_file.h"

#include <unistd.h>

namespace vxl::os {

std::string ProgramFileName()
{
    std::string buf(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        // readlink cuts a long path without an error, so a count equal to the buffer size may mean
        // a cut; the buffer then doubles, from 4096 to 8192, and the link is read again.
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            // A program file replaced while running reads "path (deleted)".
            constexpr const char deleted[] = " (deleted)";
            constexpr std::size_t len = sizeof deleted - 1;
            if (buf.size() > len && buf.compare(buf.size() - len, len, deleted) == 0) buf.resize(buf.size() - len);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string ProgramFileDir()
{
    const std::string exe = ProgramFileName();
    const std::size_t p = exe.rfind('/');
    // For "/opt/app/run" p is 8, and the first 9 characters give "/opt/app/".
    return p == std::string::npos ? std::string() : exe.substr(0, p + 1);
}

}  // namespace vxl::os
