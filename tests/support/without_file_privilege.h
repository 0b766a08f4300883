#pragma once
// Tests run as root, which reads and writes files whatever their
// permissions; this takes that privilege from the calling thread while the
// object lives, so that permission faults can be made and seen.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace vxl::testing {

// Takes from this thread, while it lives, the privilege that lets root read
// and write any file, so that file permissions apply to root as to anyone else.
class WithoutFilePrivilege {
public:
    WithoutFilePrivilege()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFilePrivilege()
    {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFilePrivilege(const WithoutFilePrivilege&) = delete;
    WithoutFilePrivilege& operator=(const WithoutFilePrivilege&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace vxl::testing
