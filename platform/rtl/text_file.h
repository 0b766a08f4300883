#pragma once
// Whole-file text and byte helpers shared by the string list, the INI file and
// the streams: decoding of the text files the system reads (UTF-8 with or
// without a byte-order mark, UTF-16 with a byte-order mark, and legacy
// Windows-1252 files from version 10 installations) and the atomic
// replacement of a file (temporary file in the same folder, then rename).
#include <string>
#include <string_view>

namespace vxl::rtl {

// True when bytes form valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 bytes to UTF-8 (the five undefined codes map to U+FFFD).
std::string Windows1252ToUtf8(std::string_view bytes);

// The text of a file's bytes as UTF-8: a UTF-8 byte-order mark is skipped;
// a UTF-16 LE or BE byte-order mark selects UTF-16; otherwise valid UTF-8 is
// taken as it is and anything else is read as Windows-1252 (what the original
// run-time library did with a file without byte-order mark).
std::string DecodeText(std::string_view bytes);

// All bytes of a file. Raises EInOutError naming the file when it cannot be
// opened or read.
std::string ReadFileBytes(const std::string& fileName);

// ReadFileBytes followed by DecodeText.
std::string ReadTextFile(const std::string& fileName);

// Replaces (or creates) fileName with bytes atomically: the bytes go to a
// temporary file in the same folder, which is then renamed over the target,
// so a reader sees either the old or the new file, never a part. An existing
// file keeps its permission bits; a new one gets 0666 less the umask. A
// symbolic link is followed (its target is replaced). Raises EInOutError
// naming the file on failure and leaves no temporary file behind.
void WriteFileAtomic(const std::string& fileName, std::string_view bytes);

}  // namespace vxl::rtl
