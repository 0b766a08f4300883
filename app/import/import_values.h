#pragma once
// Reading the values of version 10 INI files for the importers that take
// them key by key: a missing or blank key gives its default; a value that is
// present must be what its key holds (a number, a whole number that fits its
// field), otherwise the reader says why instead of storing a default or a
// wrapped number. Texts are taken as stored; a text of a fixed width is cut
// to that many characters of the single-byte code page the records kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/value.h"

namespace vxl::rtl {
class TCustomIniFile;
}

namespace vxl::import_values {

enum class TKeyKind : std::uint8_t {
    Id,            // whole number 0 .. 4294967295 (32 bits without sign)
    Int32,         // whole number of 32 bits with sign
    Word,          // whole number 0 .. 65535 (16 bits without sign)
    Bool,          // whole number, non-zero meaning true; stored 1 or 0
    Number,        // decimal number, rounded to Digits decimals
    Text,          // text; cut to Digits characters when Digits > 0
    Position,      // Word whose default is the section's position
    PositionName,  // Text whose default is TextDefault + the section's position
    True,          // no key: always true
};

struct TKey {
    const char* Key;
    TKeyKind Kind;
    double Default;           // of the numeric kinds
    int Digits;               // decimals of a Number, width of a Text
    const char* TextDefault;  // of the text kinds
    const char* Column;       // the column that receives the value
};

// The texts of one file that held characters the single-byte code page
// cannot hold (stored as '?'): the fields with their texts as read, for
// one CAUTION line per file.
class TLostCharacters {
public:
    void Note(std::string_view Field, std::string_view Text);
    bool Any() const { return count_ > 0; }
    // The fields and texts, the first few of them named: `Section Key
    // "text"; ...; and 3 more`.
    std::string Text() const;
    // The CAUTION line's text after the file's name and FailCaution.
    std::string Caution() const;
    void Clear();

private:
    std::string named_;
    int count_ = 0;
};

// True when every character of the UTF-8 text has a byte in the
// single-byte code page.
bool FitsCodePage(std::string_view Text);

// The value of key in section, as the column stores it (integers for the
// whole-number kinds and Bool, doubles for Number, texts). False, with
// Problem saying which key held what, when the value cannot be taken. A
// text cut to its width that loses characters to the code page is noted in
// Lost (as "Section Key") when it is given.
bool ReadKey(rtl::TCustomIniFile& Ini, const std::string& Section, const TKey& Key, int Position, db::TValue& Out,
             std::string& Problem, TLostCharacters* Lost = nullptr);

// A text cut to Width characters of the single-byte code page (characters
// it cannot hold become '?'), returned as UTF-8; a text that loses
// characters so is noted in Lost under Field when Lost is given.
std::string CutText(std::string_view Text, int Width, std::string_view Field = {}, TLostCharacters* Lost = nullptr);

// A decimal number with '.' as point (blanks around it allowed); false for
// anything else, including values beyond the range of a double.
bool ParseNumber(std::string_view Text, double& Value);

// The usual number of a file in one pass: [sign] digits '.' digits, at most
// 15 significant digits and 22 decimals, read to the same double as
// from_chars reads it (the digits as a whole number and the power of ten
// are both exact, so their one division rounds as from_chars rounds the
// true value). False for any other text, to be read the general way.
// Always inlined: it is called for every number of a file, and a call of its
// own cost as much as the reading (the compiler leaves it out of line).
[[gnu::always_inline]] inline bool ShortDecimal(std::string_view s, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* const digits = p;
    while (p < end && *p == '0') ++p;  // leading zeros
    // Digits beyond 19 wrap m, but then there are more than 15 of them.
    std::uint64_t m = 0;
    const char* const whole = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + std::uint64_t(*p++ - '0');
    std::ptrdiff_t significant = p - whole;
    if (p == end || *p != '.') return false;
    const char* const fraction = ++p;
    if (m == 0)
        while (p < end && *p == '0') ++p;  // zeros before the first significant digit
    const char* const first = p;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10) m = m * 10 + std::uint64_t(*p++ - '0');
    significant += p - first;
    const std::ptrdiff_t decimals = p - fraction;
    if (p != end || p - digits == 1 || significant > 15 || decimals > 22) return false;  // "." alone: no digit
    const double v = double(m) / kPowers[decimals];
    value = negative ? -v : v;
    return true;
}

}  // namespace vxl::import_values
