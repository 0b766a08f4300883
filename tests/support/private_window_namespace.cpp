// Linked into every test program: before any test runs, the process takes a
// window namespace of its own (platform/os/window_messages.h), named after
// its process id. A window class a test listens for is then reached only by
// this process and the programs it starts, never by a parallel shard, by
// another build's tests or by the program the user runs meanwhile.
#include "platform/os/window_messages.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

[[maybe_unused]] const bool kPrivateWindowNamespace = [] {
    const std::string name = "test-" + std::to_string(::getpid());
    return ::setenv(vxl::os::kWindowNamespaceVariable, name.c_str(), 1) == 0;
}();

}  // namespace
