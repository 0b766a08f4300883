#pragma once
// The one way a fuzz target reports a broken property: a line naming the
// target and the property, then abort, which libFuzzer and the corpus
// replay both take as a failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vxl::fuzz {

inline void Check(bool ok, const char* target, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// A path of this process in the temporary folder: vxl_fuzz_<name>_<pid><suffix>.
inline std::filesystem::path TempPath(const std::string& name, const std::string& suffix = "")
{
    return std::filesystem::temp_directory_path() /
           ("vxl_fuzz_" + name + "_" + std::to_string(::getpid()) + suffix);
}

// The input as a file, replacing what stood there.
inline void WriteBytes(const std::filesystem::path& p, const void* data, std::size_t size)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace vxl::fuzz
