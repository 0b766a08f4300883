#pragma once
// A private folder for one test, removed with the object.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vxl::testing {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("vxl-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing '/'.
    std::string Dir() const { return dir_.string() + "/"; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    // Makes a folder (with parents) below this one; returns its path with '/'.
    std::string MakeDir(const std::string& name) const {
        std::filesystem::create_directories(dir_ / name);
        return Path(name) + "/";
    }
    // Writes a file below this one; returns its path.
    std::string Write(const std::string& name, const std::string& text = "x") const {
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return Path(name);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path dir_;
};

}  // namespace vxl::testing
