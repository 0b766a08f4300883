#pragma once
// Whole-file text and byte helpers shared by the string list, the INI file and
// the streams: decoding of the text files the system reads (UTF-8 with or
// without a byte-order mark, UTF-16 with a byte-order mark, and legacy
// Windows-1252 files from version 10 installations) and the atomic
// replacement of a file (temporary file in the same folder, then rename).
#include "platform/rtl/atomic_file.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vxl::rtl {

// Largest file the text readers take: a text above it is refused with an
// error rather than read into memory.
inline constexpr std::int64_t MaxTextFileSize = std::int64_t(256) << 20;

// What identifies the file a reader read: a later rename or mark can check
// that the name still leads to that file and not to one put in its place.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = -1;    // -1: nothing read
    std::int64_t MTimeNs = 0;  // modification time, nanoseconds since 1970
    // Change time (of the contents or the inode), nanoseconds since 1970:
    // no user can set it back, so a file rewritten in place with its size
    // and modification time restored (cp -p, touch -r) still differs. A
    // rename changes it too: SameExceptChangeTime compares without it.
    std::int64_t CTimeNs = 0;
    bool Valid() const { return Size >= 0; }
    bool operator==(const TFileIdentity&) const = default;
    // The same file with the same contents, whatever was done to its name
    // since (a rename of it changes its change time, nothing else).
    bool SameExceptChangeTime(const TFileIdentity& o) const
    {
        return Device == o.Device && Inode == o.Inode && Size == o.Size && MTimeNs == o.MTimeNs;
    }
};

// The identity of the regular file a name leads to now (links followed);
// false when there is none.
bool GetFileIdentity(const std::string& fileName, TFileIdentity& identity);

// How a text was decoded.
struct TDecodeInfo {
    bool Utf16 = false;
    // Bytes that are not part of a valid UTF-8 sequence, each read as
    // Windows-1252; 0 for a clean UTF-8 (or UTF-16) text.
    std::size_t Windows1252Bytes = 0;
};

// True when bytes form valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8 (the five undefined codes map to U+FFFD).
std::string Windows1252ToUtf8(std::string_view bytes);

// The text of a file's bytes as UTF-8: a UTF-16 LE or BE byte-order mark
// selects UTF-16; otherwise a UTF-8 byte-order mark is skipped, every valid
// UTF-8 sequence is taken as it is and every byte that is not part of one is
// read as Windows-1252 (what version 10 wrote without a byte-order mark). A
// file of mostly UTF-8 with one stray byte so keeps its UTF-8 characters;
// info (when given) tells how many bytes were read as Windows-1252.
std::string DecodeText(std::string_view bytes, TDecodeInfo* info = nullptr);
// The same; bytes that are UTF-8 already (no byte-order mark) are handed
// back without a copy.
std::string DecodeText(std::string&& bytes, TDecodeInfo* info = nullptr);

// All bytes of a regular file (links followed). The file is opened without
// blocking and checked before a byte is read: a FIFO, socket or device is
// refused, and so is a file larger than maxSize bytes (when maxSize >= 0), so
// that no reader waits for a writer or reads without end. A file that changes
// while it is read is refused too. Raises EInOutError naming the file and the
// cause. identity (when given) receives what was read.
std::string ReadFileBytes(const std::string& fileName, std::int64_t maxSize = -1,
                          TFileIdentity* identity = nullptr);

// ReadFileBytes (at most MaxTextFileSize bytes) followed by DecodeText.
std::string ReadTextFile(const std::string& fileName, TDecodeInfo* info = nullptr,
                         TFileIdentity* identity = nullptr);

// Replaces (or creates) fileName with bytes atomically (TAtomicReplacement):
// the bytes go to a temporary file in the same folder, which is then renamed
// over the target, so a reader sees either the old or the new file, never a
// part. An existing file keeps its permission bits; a new one gets 0666 less
// the umask. A symbolic link is followed (its target is replaced). A file the
// user may not write is refused as a plain open for writing would refuse it.
// Raises EInOutError naming the file on failure, leaves the file as it was
// and no temporary file behind.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);

// The same, and gives back a descriptor of the new file, open for writing at
// its end (whatever its permission bits), which the caller closes: later
// bytes can go on the file without opening it again.
int WriteFileAtomicKeepOpen(const std::string& fileName, std::string_view bytes);

}  // namespace vxl::rtl
