#pragma once
// Loading a dynamic library by its full path (the Windows LoadLibrary /
// GetProcAddress / FreeLibrary of a DLL named by path), over dlopen.
//
// Only an absolute path is accepted: a bare name or a relative path would
// make the loader search the system's library folders or the current
// folder, which is never what a caller naming "the file in the Programs
// folder" means. Symbols are bound at load time (RTLD_NOW), so a library
// with unresolved dependencies fails to load instead of failing later, and
// its symbols stay private to it (RTLD_LOCAL).
//
// The library stays loaded while the object lives; the loader counts
// references, so loading one file twice maps it once.
#include <memory>
#include <string>
#include <string_view>

namespace vxl::os {

class TDynamicLibrary {
public:
    ~TDynamicLibrary();
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // The path it was loaded from, as given.
    const std::string& FileName() const { return fileName_; }
    // The address of an exported symbol; nullptr when the library has none
    // of that name (the reason in *errorText when given).
    void* Symbol(std::string_view name, std::string* errorText = nullptr) const;

private:
    friend std::unique_ptr<TDynamicLibrary> LoadDynamicLibrary(std::string_view, std::string*);
    TDynamicLibrary(std::string fileName, void* handle) : fileName_(std::move(fileName)), handle_(handle) {}
    std::string fileName_;
    void* handle_ = nullptr;
};

// Loads the library at the absolute path fileName. nullptr when the path is
// not absolute, the file is missing or is not a loadable library for this
// machine; the loader's reason goes to *errorText when given.
std::unique_ptr<TDynamicLibrary> LoadDynamicLibrary(std::string_view fileName, std::string* errorText = nullptr);

}  // namespace vxl::os
