#pragma once
// The one way the system replaces a file whole: the new bytes go to a
// temporary file beside the file replaced, which is then renamed over it, so
// a reader sees either the old or the new file, never a part. Every writer
// that replaces a file (texts, INI files, streams, images) goes through it,
// so all share one rule for where the temporary file stands and what it is
// called, for a symbolic link (followed: its target is replaced, the link
// stays) and for a file the user may not write (refused, as a plain open
// for writing would refuse it, and left as it is).
#include <cstddef>
#include <string>
#include <string_view>

namespace vxl::rtl {

// Where a replacement of fileName writes its temporary file before the
// rename: Dir is the folder of the file it replaces (a symbolic link's
// target's folder), and a temporary's name there is Prefix ("." + name +
// ".tmp") followed by six characters. A write stopped before its rename
// (killed, a power cut) leaves such a file.
struct TAtomicTemporaries {
    std::string Dir;     // ends with "/" (empty: the current folder)
    std::string Prefix;
    // Name (without folder) is a temporary of the write.
    bool Matches(std::string_view Name) const;
};
TAtomicTemporaries AtomicWriteTemporaries(const std::string& fileName);

// Removes the temporary files of earlier replacements of fileName that no
// writer holds: a replacement holds its temporary file locked until it is
// renamed or removed, so a lock that can be taken belongs to no live writer.
// Where the file system has no locks nothing is removed.
void RemoveStaleTemporaries(const std::string& fileName);

// A rename that refuses to replace an existing file (false with errno
// EEXIST). On a file system that cannot do that in one step, the check and
// the rename are two.
bool RenameNoReplace(const std::string& from, const std::string& to);

// How a replacement becomes the file.
enum class TAtomicCommit {
    Replace,          // renamed over the file; the descriptor is closed
    ReplaceKeepOpen,  // the same, and the descriptor is given back
    CreateOnly,       // renamed only where no file stands under the name
};

// A replacement of a file under way. The constructor refuses a file that
// exists and that the user may not write (with the error a plain open for
// writing would give) and makes the locked temporary file; Write adds bytes
// to it; Commit makes it the file. A replacement not committed is discarded
// (its temporary file removed) and the file stays as it was. Failures raise
// EInOutError naming the file and the cause, with errno left at the cause.
class TAtomicReplacement {
public:
    explicit TAtomicReplacement(const std::string& fileName);
    ~TAtomicReplacement();
    TAtomicReplacement(const TAtomicReplacement&) = delete;
    TAtomicReplacement& operator=(const TAtomicReplacement&) = delete;

    void Write(const void* data, std::size_t n);
    // The new file's permission bits; by default those of the file it
    // replaces, 0666 less the umask for a new one.
    void SetPermissions(unsigned Mode) { mode_ = Mode & 07777; }
    // The temporary file's descriptor, for what the writer sets on the new
    // file itself (its times); -1 once committed or discarded.
    int Handle() const { return fd_; }
    // The new file gets its permission bits, reaches the disk, and is
    // renamed over the file; then the folder is flushed. ReplaceKeepOpen
    // gives back the new file's descriptor, open for writing at its end
    // (whatever its permission bits), which the caller closes; else -1.
    int Commit(TAtomicCommit How = TAtomicCommit::Replace);
    // Removes the temporary file; the file stays as it was.
    void Discard();

private:
    [[noreturn]] void fail(const char* what, int err);

    std::string fileName_;  // as the caller named it, for messages
    std::string target_;    // the file replaced (a link's target)
    std::string dir_;
    std::string tmp_;
    int fd_ = -1;
    unsigned mode_ = 0;
};

}  // namespace vxl::rtl
