#pragma once
// Helpers of the extraction tests: an extractor folder with a fake or the
// real extractor, an image on disk, and pumping until a run ends.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "foundation/message_pump.h"
#include "image_test_support.h"
#include "images/extraction/image_stars.h"
#include "star_field.h"

namespace vxl::testing {

// Pumps the queue until done() or the time runs out; false on time-out.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ProcessPendingEvents();
    return true;
}

// A bash program in place of the extractor: it records its arguments
// (args.txt, one a line) and process group (pgid.txt) in its working folder,
// then runs body.
inline void WriteFakeExtractor(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/bash\n"
                           "printf '%s\\n' \"$@\" > args.txt\n"
                           "ps -o pgid= $$ | tr -d ' ' > pgid.txt\n"
                        << body << "\n";
    ::chmod(path.c_str(), 0755);
}

// The installation's extractor (tools/extractor) put into folder as
// "Extract.exe" with its files.
inline std::string InstallRealExtractor(const std::string& folder)
{
    const std::string cmd = std::string(VXL_SOURCE_DIR) + "/tools/install-extractor '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return folder + "Extract.exe";
}

// While it lives, the calling thread is refused what file permissions refuse,
// as for any other user, also when the tests run as root: root's override of
// file permissions is taken out of the thread's effective capabilities (and
// put back at the end). Capabilities are per thread, so the rest of the
// process and the programs it starts keep theirs.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~PermissionsBind()
    {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;
    // False when the tests run as root and the override could not be dropped.
    bool Active() const { return ::geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// What a run reported.
struct RunLog {
    std::vector<std::pair<int, std::string>> errors;
    int ends = 0;
    int timeouts = 0;

    void Attach(TImageStars& stars)
    {
        stars.OnSpawnError = [this](TEventSender, std::uint16_t code, const std::string& text) {
            errors.emplace_back(code, text);
        };
        stars.OnSpawnEnd = [this](ui::TComponent*) { ++ends; };
        stars.OnSpawnTimeout = [this](ui::TComponent*) { ++timeouts; };
    }
};

}  // namespace vxl::testing
