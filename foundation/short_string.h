#pragma once
// Fixed-length short texts of the packed records: one length byte followed by
// N single-byte characters (Windows-1252). A ShortString<30> takes 31 bytes and
// can be copied, compared and written to a file byte for byte.
//
// Texts enter and leave as UTF-8. On the way in, characters that Windows-1252
// cannot hold become '?', and the result is cut to the capacity; a cut never
// splits a character because every stored character is one byte.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vxl {

// UTF-8 to Windows-1252: each code point that the code page holds becomes its
// byte, any other code point (and every byte of a malformed sequence) '?'.
std::string Utf8ToWin1252(std::string_view utf8);
// Windows-1252 to UTF-8. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control points of the same number,
// so that every byte survives a round trip.
std::string Win1252ToUtf8(std::string_view ansi);

template <std::size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255, "a short string holds 1 to 255 characters");

public:
    static constexpr std::size_t kCapacity = N;

    constexpr ShortString() = default;
    ShortString(std::string_view utf8) { assign(utf8); }  // NOLINT: implicit, like a text assignment
    ShortString(const char* utf8) { assign(std::string_view(utf8 ? utf8 : "")); }
    ShortString(const std::string& utf8) { assign(std::string_view(utf8)); }

    ShortString& operator=(std::string_view utf8) { return assign(utf8); }
    ShortString& operator=(const char* utf8) { return assign(std::string_view(utf8 ? utf8 : "")); }
    ShortString& operator=(const std::string& utf8) { return assign(std::string_view(utf8)); }

    // Stores a UTF-8 text, converted to Windows-1252 and cut to N characters.
    ShortString& assign(std::string_view utf8) { return assignRaw(Utf8ToWin1252(utf8)); }

    // Stores single-byte characters as they are, cut to N. The unused bytes
    // are zeroed so that equal texts are equal byte for byte.
    constexpr ShortString& assignRaw(std::string_view bytes) {
        const std::size_t n = std::min(bytes.size(), N);
        len_ = static_cast<std::uint8_t>(n);
        for (std::size_t i = 0; i < N; ++i) chars_[i] = i < n ? bytes[i] : '\0';
        return *this;
    }

    // The text as UTF-8.
    std::string str() const { return Win1252ToUtf8(raw()); }
    // The stored single-byte characters.
    constexpr std::string_view raw() const { return std::string_view(chars_, length()); }

    // The length byte as stored; never more than N.
    constexpr std::size_t length() const { return std::min<std::size_t>(len_, N); }
    constexpr bool empty() const { return length() == 0; }
    static constexpr std::size_t capacity() { return N; }
    constexpr void clear() { assignRaw(std::string_view()); }

    // Texts compare by their characters (as unsigned bytes); bytes after the
    // length play no part.
    friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
        return a.raw() == b.raw();
    }
    friend constexpr std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
        const int c = a.raw().compare(b.raw());
        return c < 0 ? std::strong_ordering::less
                     : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    // Compared with a UTF-8 text through its UTF-8 form.
    friend bool operator==(const ShortString& a, std::string_view utf8) { return a.str() == utf8; }
    friend bool operator==(const ShortString& a, const std::string& utf8) { return a.str() == utf8; }
    friend bool operator==(const ShortString& a, const char* utf8) {
        return a.str() == std::string_view(utf8 ? utf8 : "");
    }

private:
    std::uint8_t len_ = 0;
    char chars_[N] = {};
};

using S4 = ShortString<4>;
using S5 = ShortString<5>;
using S8 = ShortString<8>;
using S10 = ShortString<10>;
using S15 = ShortString<15>;
using S20 = ShortString<20>;
using S25 = ShortString<25>;
using S30 = ShortString<30>;
using S40 = ShortString<40>;
using S100 = ShortString<100>;
using S255 = ShortString<255>;

static_assert(sizeof(S4) == 5 && alignof(S4) == 1);
static_assert(sizeof(S30) == 31 && alignof(S30) == 1);
static_assert(sizeof(S255) == 256 && alignof(S255) == 1);
static_assert(std::is_trivially_copyable_v<S30>);
static_assert(std::is_standard_layout_v<S30>);

}  // namespace vxl
