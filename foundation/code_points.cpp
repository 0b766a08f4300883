/*
 * Decodes UTF-8 into code points and encodes them back. SequenceLength does the checking for both
 * ToCodePoints and CharCount, which step over a bad byte singly, so the count equals the length of
 * the decoded text. FromCodePoints reverses the mapping, turning carried raw bytes back into
 * themselves.
 */
#include "foundation/code_points.h"

namespace vxl {

namespace {

// Added to the raw byte, so 0xE9 is carried as U+DCE9. No decoded character can collide with it,
// because SequenceLength refuses encoded surrogates.
constexpr char32_t kRawByteBase = 0xDC00;

// Length of the well-formed sequence at s[i], or 0 when there is none.
std::size_t SequenceLength(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        // Smallest value that needs this length; it refuses overlong forms such as C0 80, which
        // would decode to 0.
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C2 B0 gives (0x02 << 6) | 0x30 = 0xB0, the degree
        // sign.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::u32string ToCodePoints(std::string_view utf8) {
    std::u32string out;
    // Each character uses up at least one byte, so the byte count is enough room.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = SequenceLength(utf8, i, cp);
        if (len == 0) {
            out.push_back(kRawByteBase + static_cast<unsigned char>(utf8[i]));
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

std::string FromCodePoints(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) {
        // Has to come before the surrogate test below, which would replace these carried bytes
        // with U+FFFD.
        if (c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF) {
            out.push_back(static_cast<char>(c - kRawByteBase));
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c <= 0x10FFFF) {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // The UTF-8 bytes of U+FFFD, the same replacement that stray surrogates get.
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

std::size_t CharCount(std::string_view utf8) {
    std::size_t n = 0, i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = SequenceLength(utf8, i, cp);
        i += len == 0 ? 1 : len;
        ++n;
    }
    return n;
}

}  // namespace vxl
