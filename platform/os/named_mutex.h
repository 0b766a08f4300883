#pragma once
// Named mutex of the Windows services, backed by a lock file.
//
// CreateNamedMutex(name) opens (creating when needed) the lock file of name
// and tries to take an exclusive flock on it without waiting:
// - the lock was free: this object holds it until it is destroyed or
//   Release is called; AlreadyExisted() is false (first instance);
// - another holder has it (another process, or another TNamedMutex of this
//   process): AlreadyExisted() is true and this object holds nothing (as a
//   Windows named mutex that reports ERROR_ALREADY_EXISTS).
// A lock held by a process that ends is released by the system, so a crash
// never leaves a stale "already existed".
//
// Lock files live in $XDG_RUNTIME_DIR/carryover-locks/ when that variable
// names a folder, else in /tmp/carryover-locks-<uid>/ (made with mode 0700
// and refused when it is not the user's own folder). The name is kept
// readable but made safe: letters, digits, '.' and '-' stay, every other
// byte becomes "_XX" (its hexadecimal code), so different names never share
// a file; a very long name is cut and completed by a hash. Lock files are
// left in place when released (removing them would race with a new holder).
#include <memory>
#include <string>
#include <string_view>

namespace vxl::os {

class TNamedMutex {
public:
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& LockFileName() const { return lockFile_; }
    // Another holder had the mutex when this object was created.
    bool AlreadyExisted() const { return alreadyExisted_; }
    // This object holds the mutex.
    bool Owned() const { return fd_ >= 0; }
    // Gives the mutex up (nothing when not owned).
    void Release();

private:
    friend std::unique_ptr<TNamedMutex> CreateNamedMutex(std::string_view, std::string*);
    TNamedMutex() = default;
    std::string name_;
    std::string lockFile_;
    bool alreadyExisted_ = false;
    int fd_ = -1;
};

// Creates or opens the named mutex. Returns nullptr when the lock folder or
// file cannot be made (the reason in *errorText when given); the program's
// callers then go on without it, as if they were the first instance.
std::unique_ptr<TNamedMutex> CreateNamedMutex(std::string_view name, std::string* errorText = nullptr);

// The lock file name used for a mutex name (without folder).
std::string NamedMutexFileName(std::string_view name);

// The folder of the lock files (made when missing); empty on failure.
std::string NamedMutexFolder(std::string* errorText = nullptr);

}  // namespace vxl::os
