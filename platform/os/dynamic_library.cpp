#include "platform/os/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <functional>
#include <map>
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

namespace {

// Loads path with dlopen, or with dlmopen into namespace *space when given
// (LM_ID_NEWLM: a new one, whose identifier is then stored there). The
// caller holds loaderLock.
void* openLibrary(const std::string& path, Lmid_t* space, std::string* errorText)
{
    if (path.empty() || path.front() != '/') {
        setError(errorText, "Not a full path of a library: \"" + path + "\"");
        return nullptr;
    }
    ::dlerror();
    void* h = space ? ::dlmopen(*space, path.c_str(), RTLD_NOW | RTLD_LOCAL)
                    : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = ::dlerror();
        setError(errorText, e ? std::string(e) : "Could not load " + path);
        return nullptr;
    }
    if (space && *space == LM_ID_NEWLM && ::dlinfo(h, RTLD_DI_LMID, space) != 0) {
        const char* e = ::dlerror();
        setError(errorText, "Could not place " + path + ": " + (e ? e : "no namespace"));
        ::dlclose(h);
        return nullptr;
    }
    return h;
}

}  // namespace

std::unique_ptr<TDynamicLibrary> LoadDynamicLibrary(std::string_view fileName, std::string* errorText)
{
    std::string path(fileName);
    std::lock_guard lock(loaderLock());
    void* h = openLibrary(path, nullptr, errorText);
    if (!h) return nullptr;
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(std::move(path), h));
}

std::unique_ptr<TDynamicLibrary> LoadDynamicLibraryApart(std::string_view fileName, const TDynamicLibrary* companion,
                                                         std::string* errorText)
{
    // The namespace made for each file loaded apart without a companion, by
    // the file's real path (installations link to the system's files).
    // Namespaces are few (the C library allows 16) and one that held a C
    // library is never given back, so a file loaded again goes to its own.
    static std::map<std::string, Lmid_t, std::less<>> madeFor;
    std::string path(fileName);
    std::string real;
    if (char* r = path.empty() || path.front() != '/' ? nullptr : ::realpath(path.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    Lmid_t space = LM_ID_NEWLM;
    std::lock_guard lock(loaderLock());
    if (companion) {
        if (::dlinfo(companion->handle_, RTLD_DI_LMID, &space) != 0) {
            setError(errorText, "No namespace of " + companion->fileName_);
            return nullptr;
        }
    } else if (const auto it = madeFor.find(real); it != madeFor.end()) {
        space = it->second;
    }
    const bool fresh = space == LM_ID_NEWLM;
    void* h = openLibrary(path, &space, errorText);
    // With every namespace taken, the ordinary load still tells whether the
    // library loads.
    if (!h && fresh && !real.empty()) h = openLibrary(path, nullptr, errorText);
    else if (h && fresh && !real.empty()) madeFor.emplace(real, space);
    if (!h) return nullptr;
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(std::move(path), h));
}

}  // namespace vxl::os
