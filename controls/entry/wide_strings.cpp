/*
 * Edits, searches and converts UTF-16 strings, and tidies number texts held as UTF-8. Positions
 * are zero-based; one past the end appends on insertion and does nothing on deletion. Editing
 * functions change their argument and return it, so calls can be chained. Integer parsing goes
 * through ParseInt64PChar, which normalises the text, and ReadInteger, which checks and converts
 * it.
 */
#include "controls/entry/wide_strings.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <limits>

#include "foundation/short_string.h"

namespace vxl {

namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

// The low `count` digits of value in base 2^bits, most significant first.
std::u16string Digits(std::uint32_t value, int bits, int count)
{
    std::u16string s(static_cast<std::size_t>(count), u'0');
    const std::uint32_t mask = (1U << bits) - 1;
    for (int i = count - 1; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kDigits[value & mask];
        value >>= bits;
    }
    return s;
}

int DigitValue(char16_t c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
    else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
    // The base is tested last: 'A' is 10, so it is refused in base 10 and taken in base 16.
    // Characters that are no digit keep -1.
    return v < base ? v : -1;
}

// The integer conversion of the run-time library: blanks, a sign, '$', 'x'
// or 'X' for hexadecimal, digits, nothing after them. On failure errorPos is
// the one-based position of the first character that does not fit.
bool ReadInteger(std::u16string_view s, std::int64_t& value, std::size_t& errorPos)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    bool negative = false;
    // The index moves past either sign, but only '-' sets the flag.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    int base = 10;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    }
    const std::size_t firstDigit = i;
    std::uint64_t magnitude = 0;
    // Decimal texts reach 2^63 at most (the negative end); hexadecimal ones
    // take 64 bits, as the run-time library's conversion does.
    const std::uint64_t limit = base == 16 ? std::numeric_limits<std::uint64_t>::max()
                                           : std::uint64_t{1} << 63;
    for (; i < s.size(); ++i) {
        const int d = DigitValue(s[i], base);
        // Testing before multiplying keeps magnitude from wrapping. In decimal, 922337203685477580
        // may still take the digit 8, which reaches 2^63, but not 9. A negative d must be caught
        // first, as the casts would turn it into a huge number.
        if (d < 0 || magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
            errorPos = i + 1;
            return false;
        }
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    // No digits were read, as in "" or "-", so the error position is one past the end.
    if (i == firstDigit) {
        errorPos = i + 1;
        return false;
    }
    // The loop lets 2^63 through for the sake of the negative end; without a minus sign it does
    // not fit, and the last character is reported.
    if (base == 10 && !negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        errorPos = s.size();
        return false;
    }
    // Negating in unsigned arithmetic lets 2^63 become the lowest 64-bit value without signed
    // overflow. Hexadecimal texts wrap by design: "$FFFFFFFFFFFFFFFF" gives -1.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

std::u16string LongToBinaryPChar(std::uint32_t L) { return Digits(L, 1, 32); }
// Eleven octal digits cover 32 bits, so the first of the twelve is always 0: the highest value
// gives "037777777777".
std::u16string LongToOctalPChar(std::uint32_t L) { return Digits(L, 3, 12); }
std::u16string LongToHexPChar(std::uint32_t L) { return Digits(L, 4, 8); }
std::u16string WordToHexPChar(std::uint16_t W) { return Digits(W, 4, 4); }
std::u16string CharStrPChar(char16_t C, std::size_t Len) { return std::u16string(Len, C); }

std::u16string& DeleteCharPChar(std::u16string& P, std::size_t Pos)
{
    if (Pos < P.size()) P.erase(Pos, 1);
    return P;
}

std::u16string& DeleteCharsPChar(std::u16string& P, std::size_t Pos, std::size_t Count)
{
    if (Pos < P.size()) P.erase(Pos, std::min(Count, P.size() - Pos));
    return P;
}

std::u16string& InsertCharPChar(std::u16string& P, char16_t C, std::size_t Pos)
{
    P.insert(std::min(Pos, P.size()), 1, C);
    return P;
}

std::u16string& InsertStrPChar(std::u16string& Dest, std::u16string_view S, std::size_t Pos)
{
    if (!S.empty()) Dest.insert(std::min(Pos, Dest.size()), S);
    return Dest;
}

std::u16string CopyRangePChar(std::u16string_view Src, std::size_t Pos, std::size_t Count)
{
    // Tested first because substr throws for a position beyond the end; a Count that is too large
    // is simply cut.
    if (Pos >= Src.size()) return {};
    return std::u16string(Src.substr(Pos, Count));
}

bool FindCharPChar(std::u16string_view P, char16_t C, std::size_t& Pos)
{
    const std::size_t at = P.find(C);
    // Pos keeps its old value on failure, whereas FindStrPChar sets it to 0.
    if (at == std::u16string_view::npos) return false;
    Pos = at;
    return true;
}

bool FindStrPChar(std::u16string_view P, std::u16string_view S, std::size_t& Pos)
{
    // An empty S counts as not found, although find would report a match at 0. A Pos of 0
    // therefore means a match only when the result is true.
    const std::size_t at = S.empty() ? std::u16string_view::npos : P.find(S);
    Pos = at == std::u16string_view::npos ? 0 : at;
    return at != std::u16string_view::npos;
}

// Strips tabs, line ends and other control characters as well as blanks; TrimSpacesPChar takes
// blanks only.
std::u16string& TrimRightPChar(std::u16string& P)
{
    while (!P.empty() && P.back() <= u' ') P.pop_back();
    return P;
}

std::u16string& TrimSpacesPChar(std::u16string& P)
{
    while (!P.empty() && P.back() == u' ') P.pop_back();
    const std::size_t first = P.find_first_not_of(u' ');
    P.erase(0, first == std::u16string::npos ? P.size() : first);
    return P;
}

char16_t UpperCaseChar(char16_t C) { return QChar(C).toUpper().unicode(); }
char16_t LowerCaseChar(char16_t C) { return QChar(C).toLower().unicode(); }

bool ParseInt64PChar(std::u16string_view S, std::int64_t& Value)
{
    constexpr std::size_t kMaxLength = 255;
    // Too long a text is refused unread, with -1 in Value, which no other failure gives.
    if (S.size() > kMaxLength) {
        Value = -1;
        return false;
    }
    std::u16string text(S);
    TrimRightPChar(text);
    // ReadInteger takes '$' but not "0x", so the first "0x" is rewritten: "-0x1F" becomes "-$1F"
    // and gives -31. Only the lower-case form is replaced.
    const std::size_t hex = text.find(u"0x");
    if (hex != std::u16string::npos) text.replace(hex, 2, u"$");
    std::size_t errorPos = 0;
    if (ReadInteger(text, Value, errorPos)) return true;
    // On failure Value holds the zero-based index of the first character that does not fit,
    // counted in the trimmed and rewritten text: "12a" gives 2.
    Value = static_cast<std::int64_t>(errorPos) - 1;
    return false;
}

std::string TrimTrailingZeros(const std::string& S)
{
    // Without a point the zeros are significant, so "100" is returned as it is. "12.500" becomes
    // "12.5", and "3.000" loses its point too and becomes "3".
    if (S.find('.') == std::string::npos) return S;
    std::string s = S;
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string TrimExponentZeros(const std::string& S)
{
    const std::size_t e = S.find('E');
    if (e == std::string::npos) return S;
    std::string mantissa = S.substr(0, e);
    std::string exponent = S.substr(e + 1);
    // Only zeros after a point may go; "100E+05" must keep its mantissa.
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    }
    // The sign is skipped so that only the zeros behind it are removed: "1.500E+005" becomes
    // "1.5E+5" and "2.0E-000" becomes "2E-0".
    const std::size_t digits = !exponent.empty() && (exponent[0] == '+' || exponent[0] == '-') ? 1 : 0;
    std::size_t zeros = digits;
    while (zeros < exponent.size() && exponent[zeros] == '0') ++zeros;
    // An exponent of zeros only keeps its last zero.
    if (zeros == exponent.size() && zeros > digits) --zeros;
    exponent.erase(digits, zeros - digits);
    return mantissa + 'E' + exponent;
}

bool IsAnsiRepresentable(std::string_view S)
{
    // The text qualifies when converting it to Windows-1252 and back gives the same bytes.
    return S.empty() || Win1252ToUtf8(Utf8ToWin1252(S)) == S;
}

std::u16string ToUtf16(std::string_view utf8)
{
    // Malformed UTF-8 does not fail: Qt puts replacement characters in its place.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

std::string ToUtf8(std::u16string_view utf16)
{
    return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size())).toUtf8().toStdString();
}

std::string FirstCharactersUtf8(std::string_view S, std::size_t Count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(S[i]) & 0xC0) == 0x80;
        // The cut falls where the character after the last wanted one starts, so no multi-byte
        // sequence is split. With Count 2, "aéb" is cut before 'b' and returns three bytes. Code
        // points are counted, so a combining mark counts as a character of its own.
        if (!continuation && characters++ == Count) return std::string(S.substr(0, i));
    }
    return std::string(S);
}

}  // namespace vxl
