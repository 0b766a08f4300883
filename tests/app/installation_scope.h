#pragma once
// Keeps the directory globals, the current folder and the messages of the
// directory routines to one test.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/global_vars.h"
#include "foundation/root_dirs.h"

namespace vxl::testing {

class InstallationScope {
public:
    InstallationScope() : cwd_(std::filesystem::current_path()) {
        for (const TRootDirKey& k : RootDirKeys()) saved_.push_back(*k.Global);
        SetRootDirsMessage([this](const std::string& text, bool) { messages.push_back(text); });
        SetRootFolderQuestion([](const std::string&, std::string&) { return false; });
    }
    ~InstallationScope() {
        std::size_t i = 0;
        for (const TRootDirKey& k : RootDirKeys()) *k.Global = saved_[i++];
        SetRootDirsMessage({});
        SetRootFolderQuestion({});
        std::error_code ec;
        std::filesystem::current_path(cwd_, ec);
    }
    std::vector<std::string> messages;

private:
    std::filesystem::path cwd_;
    std::vector<std::string> saved_;
};

}  // namespace vxl::testing
