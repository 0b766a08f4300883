#include "platform/os/dynamic_library.h"

#include <dlfcn.h>
#include <mutex>

namespace vxl::os {

namespace {

// dlerror keeps one message per thread, but two threads loading at once
// could still read each other's state between the call and dlerror on
// some C libraries; one lock keeps call and message together.
std::mutex& loaderLock()
{
    static std::mutex m;
    return m;
}

void setError(std::string* errorText, std::string text)
{
    if (errorText) *errorText = std::move(text);
}

}  // namespace

TDynamicLibrary::~TDynamicLibrary()
{
    if (handle_) {
        std::lock_guard lock(loaderLock());
        ::dlclose(handle_);
    }
}

void* TDynamicLibrary::Symbol(std::string_view name, std::string* errorText) const
{
    const std::string n(name);
    std::lock_guard lock(loaderLock());
    ::dlerror();
    void* p = ::dlsym(handle_, n.c_str());
    if (!p) {
        const char* e = ::dlerror();
        setError(errorText, e ? std::string(e) : "Symbol " + n + " is null in " + fileName_);
    }
    return p;
}

std::unique_ptr<TDynamicLibrary> LoadDynamicLibrary(std::string_view fileName, std::string* errorText)
{
    std::string path(fileName);
    if (path.empty() || path.front() != '/') {
        setError(errorText, "Not a full path of a library: \"" + path + "\"");
        return nullptr;
    }
    std::lock_guard lock(loaderLock());
    ::dlerror();
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        setError(errorText, e ? std::string(e) : "Could not load " + path);
        return nullptr;
    }
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(std::move(path), h));
}

}  // namespace vxl::os
