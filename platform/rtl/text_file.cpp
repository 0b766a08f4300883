/*
 * Reads whole files into memory, turns their bytes into UTF-8 and replaces files atomically.
 * ReadTextFile shows the reading path: ReadFileBytes checks and reads one open descriptor, then
 * DecodeText picks the encoding from the mark at the start or, without one, sequence by sequence.
 * Both write functions go through writeAtomic and differ only in whether a descriptor comes back.
 * Failures to open or read surface as EInOutError, while odd bytes in a text never fail: they are
 * converted or become U+FFFD.
 */
#include "platform/rtl/text_file.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxl::rtl {

namespace {

// Picks the shortest form for cp: U+20AC is below 0x10000, so it gives the three bytes E2 82 AC.
// Surrogates and values above 0x10FFFF are not checked here; callers must have dealt with them.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    // Counts whole units only; an odd last byte is left out of the loop and handled after it.
    const std::size_t n = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
        const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (std::uint32_t(b0) << 8 | b1) : (std::uint32_t(b1) << 8 | b0);
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const std::uint32_t lo = unit(i + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra ++i skips the low half, which is used up here.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // unpaired surrogate
        appendUtf8(out, u);
    }
    if (bytes.size() % 2 != 0) appendUtf8(out, 0xFFFD);  // odd trailing byte
    return out;
}

// Takes the error number as an argument, so a caller can save errno before another call changes
// it.
std::string errnoText(int err) { return std::strerror(err); }

// Length of the valid UTF-8 sequence starting at s[i] (1 for ASCII), or 0
// when the bytes there are not one (overlong forms and surrogates included).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Refuses a sequence cut off by the end of the text. With i below s.size() the subtraction
    // cannot wrap, and the loop below stays inside s.
    if (len > s.size() - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // A value that fits a shorter form is overlong: C0 AF would decode to 0x2F, which belongs in
    // one byte.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The code point of a Windows-1252 byte of 0x80 or above.
std::uint32_t windows1252CodePoint(unsigned char c)
{
    // Code points of 0x80..0x9F; 0 marks the five undefined codes.
    static constexpr std::uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c >= 0xA0) return c;
    const std::uint32_t cp = high[c - 0x80];
    return cp ? cp : 0xFFFD;
}

}  // namespace

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        // Plain ASCII, the usual text, eight bytes at a time.
        while (i + 8 <= s.size()) {
            std::uint64_t eight;
            // memcpy reads the eight bytes at any alignment. The mask tests the top bit of each
            // byte, so the byte order of the machine does not matter.
            std::memcpy(&eight, s.data() + i, 8);
            if (eight & 0x8080808080808080u) break;
            i += 8;
        }
        // The fast loop can stop exactly at the end, and s[i] below would then be out of range.
        if (i >= s.size()) break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else
            appendUtf8(out, windows1252CodePoint(c));
    }
    return out;
}

std::string DecodeText(std::string_view bytes, TDecodeInfo* info)
{
    TDecodeInfo local;
    TDecodeInfo& di = info ? *info : local;
    // Clears what an earlier call may have left in the caller's structure, since Windows1252Bytes
    // is only counted up from here.
    di = TDecodeInfo{};
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
        di.Utf16 = true;
        return utf16ToUtf8(bytes.substr(2), false);
    }
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
        di.Utf16 = true;
        return utf16ToUtf8(bytes.substr(2), true);
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // A run of ASCII goes over as it is.
        std::size_t ascii = i;
        while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
        if (ascii > i) {
            out.append(bytes.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        // A stray E9 followed by a blank looks like the start of three bytes but lacks a
        // continuation byte, so the length is 0 and it is read as Windows-1252, U+00E9.
        const std::size_t len = utf8SequenceLength(bytes, i);
        if (len > 0) {
            out.append(bytes.data() + i, len);
            i += len;
        } else {
            appendUtf8(out, windows1252CodePoint(static_cast<unsigned char>(bytes[i])));
            ++di.Windows1252Bytes;
            // Moves on by one byte only, so a valid sequence right behind the stray byte is still
            // recognised.
            ++i;
        }
    }
    return out;
}

std::string DecodeText(std::string&& bytes, TDecodeInfo* info)
{
    const std::string_view b = bytes;
    // The UTF-8 mark is itself valid UTF-8 (U+FEFF), so IsValidUtf8 alone would let it through
    // into the returned text.
    const bool marked = (b.size() >= 2 && (b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF")) ||
                        (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF");
    if (marked || !IsValidUtf8(b)) return DecodeText(b, info);
    if (info) *info = TDecodeInfo{};
    return std::move(bytes);
}

namespace {

TFileIdentity identityOf(const struct stat& st)
{
    TFileIdentity id;
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Size = st.st_size;
    // Widened to 64 bits before the multiplication, as nanoseconds since 1970 do not fit in 32
    // bits.
    id.MTimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.CTimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return id;
}

const char* fileKind(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

}  // namespace

bool GetFileIdentity(const std::string& fileName, TFileIdentity& identity)
{
    struct stat st {};
    // On failure identity keeps its old contents, so the result must be looked at first.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity = identityOf(st);
    return true;
}

std::string ReadFileBytes(const std::string& fileName, std::int64_t maxSize, TFileIdentity* identity)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the check on the
    // open descriptor then refuses anything that is not a regular file.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, because building the message allocates and may change errno.
        const int err = errno;
        throw EInOutError("Cannot open file \"" + fileName + "\". " + errnoText(err));
    }
    // Closes the descriptor and throws, so it never returns and the code after each call relies on
    // that. The errno text is made as its argument, before close can overwrite errno.
    auto refuse = [&](const std::string& why) {
        ::close(fd);
        throw EInOutError("Cannot read file \"" + fileName + "\". " + why);
    };
    struct stat before {};
    if (::fstat(fd, &before) != 0) refuse(errnoText(errno));
    if (!S_ISREG(before.st_mode)) {
        if (S_ISDIR(before.st_mode)) refuse(errnoText(EISDIR));
        refuse(std::string("It is ") + fileKind(before.st_mode) + ", not a file.");
    }
    // A first check on the reported size, before memory is reserved. The loop checks again, as the
    // file can grow in the meantime.
    if (maxSize >= 0 && before.st_size > maxSize)
        refuse("It holds " + std::to_string(before.st_size) + " bytes, more than the " +
               std::to_string(maxSize >> 20) + " MB a text file may have.");
    std::string data;
    if (before.st_size > 0) data.reserve(static_cast<std::size_t>(before.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            // A signal interrupted the read before any data came; nothing is lost by trying again.
            if (errno == EINTR) continue;
            refuse(errnoText(errno));
        }
        if (r == 0) break;
        data.append(buf, static_cast<std::size_t>(r));
        if (maxSize >= 0 && std::int64_t(data.size()) > maxSize)
            refuse("It grew beyond the " + std::to_string(maxSize >> 20) + " MB a text file may have.");
    }
    struct stat after {};
    if (::fstat(fd, &after) != 0) refuse(errnoText(errno));
    const TFileIdentity id = identityOf(after);
    // Size and both times are compared on the same descriptor, so a write during the read does not
    // pass off a mix of old and new contents as one file.
    if (!(id == identityOf(before)))
        refuse("It changed while it was read.");
    ::close(fd);
    // Set only after every check has passed; a caller that catches the error finds its identity
    // unchanged.
    if (identity) *identity = id;
    return data;
}

std::string ReadTextFile(const std::string& fileName, TDecodeInfo* info, TFileIdentity* identity)
{
    return DecodeText(ReadFileBytes(fileName, MaxTextFileSize, identity), info);
}

namespace {

// WriteFileAtomic; Keep: the new file's descriptor is given back open (at
// its end), else -1.
int writeAtomic(const std::string& fileName, std::string_view bytes, bool Keep)
{
    // The target is replaced only by Commit, so all bytes have to be handed to Write before it.
    TAtomicReplacement replacement(fileName);
    replacement.Write(bytes.data(), bytes.size());
    return replacement.Commit(Keep ? TAtomicCommit::ReplaceKeepOpen : TAtomicCommit::Replace);
}

}  // namespace

void WriteFileAtomic(const std::string& fileName, std::string_view bytes)
{
    // The result can be dropped: without Keep it is -1, so there is no descriptor to close.
    writeAtomic(fileName, bytes, false);
}

int WriteFileAtomicKeepOpen(const std::string& fileName, std::string_view bytes)
{
    return writeAtomic(fileName, bytes, true);
}

}  // namespace vxl::rtl
