/*
 * Reads integers, floating point numbers and Booleans from text and writes Booleans back.
 * parseInteger and parseFloat do the reading and report failure by their result. The Try forms
 * wrap them and assign the caller's variable after success, and the raising and defaulting forms
 * are built on the Try forms, so a rule changed in a parser reaches the whole family. Overloads
 * without settings use the shared FormatSettings as it stands at the call.
 */
#include "platform/rtl/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"

namespace vxl::rtl {

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative and
// be stripped as a blank.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view stripBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an integer of `bits` (32 or 64) bits.
bool parseInteger(std::string_view s, int bits, std::int64_t& out)
{
    s = stripBlanks(s);
    bool negative = false;
    // The sign comes before the hexadecimal prefix, so "-$10" reads as -16. A blank after the sign
    // is refused, since blanks were stripped at the ends only.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // Nothing is left after sign and prefix: this refuses "", "-", "$" and "0x" alike.
    if (s.empty()) return false;

    const std::uint64_t signedMax = bits == 32 ? 0x7FFFFFFFull : 0x7FFFFFFFFFFFFFFFull;
    const std::uint64_t unsignedMax = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    // Without a sign a hexadecimal number may use every bit; otherwise the
    // magnitude must fit the signed range (one more for a negative value).
    const std::uint64_t limit = (hex && !negative) ? unsignedMax : signedMax + (negative ? 1 : 0);
    const unsigned base = hex ? 16 : 10;

    std::uint64_t mag = 0;
    for (char c : s) {
        const int d = hex ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return false;
        // Tested before multiplying, so mag cannot wrap. For positive 32-bit decimal text the
        // limit is 2147483647: with mag at 214748364 a next digit 7 gives (2147483647 - 7) / 10 =
        // 214748364 and passes, while 8 gives 214748363 and is refused.
        if (mag > (limit - static_cast<unsigned>(d)) / base) return false;
        mag = mag * base + static_cast<unsigned>(d);
    }
    if (negative) {
        // Negated as unsigned, where wrapping is defined: a magnitude of 2^63 becomes the lowest
        // 64-bit value without signed overflow.
        out = static_cast<std::int64_t>(0 - mag);
    } else if (bits == 32) {
        // Narrowing to 32 bits first puts the sign in its place: $FFFFFFFF becomes -1 and not
        // 4294967295.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(mag));
    } else {
        out = static_cast<std::int64_t>(mag);
    }
    return true;
}

[[noreturn]] void invalidInteger(std::string_view s)
{
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

[[noreturn]] void invalidFloat(std::string_view s)
{
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool parseFloat(std::string_view s, double& out, char decimalSeparator)
{
    s = stripBlanks(s);
    // Validate the shape and copy it with '.' as the decimal point.
    std::string text;
    text.reserve(s.size());
    std::size_t i = 0;
    // The sign stays out of the copied text, because from_chars takes no leading plus, and is
    // applied to the result.
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        text += s[i++];
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        text += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            text += s[i++];
            ++mantissaDigits;
        }
    }
    // Digits on either side of the separator count, so ".5" and "5." pass and a lone separator
    // does not.
    if (mantissaDigits == 0) return false;
    bool tinyExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        text += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            // from_chars reports overflow and underflow with the same error code, so the
            // exponent's sign is kept to tell them apart: "1e-400" reads as zero and "1e400" is
            // refused.
            tinyExponent = s[i] == '-';
            text += s[i++];
        }
        if (i >= s.size() || !isDigit(s[i])) return false;
        while (i < s.size() && isDigit(s[i])) text += s[i++];
    }
    // Whatever was not consumed, such as a second separator or a unit, refuses the text.
    if (i != s.size()) return false;

    double v = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is no value.
        if (!tinyExponent) return false;
        v = 0.0;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) {
        return false;
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace

bool TryStrToInt64(std::string_view s, std::int64_t& value)
{
    std::int64_t v = 0;
    if (!parseInteger(s, 64, v)) return false;
    value = v;
    return true;
}

bool TryStrToInt(std::string_view s, int& value)
{
    std::int64_t v = 0;
    if (!parseInteger(s, 32, v)) return false;
    // Loses nothing, since parseInteger has held the value to 32 bits.
    value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view s)
{
    int v = 0;
    if (!TryStrToInt(s, v)) invalidInteger(s);
    return v;
}

int StrToIntDef(std::string_view s, int def)
{
    int v = def;
    return TryStrToInt(s, v) ? v : def;
}

std::int64_t StrToInt64(std::string_view s)
{
    std::int64_t v = 0;
    if (!TryStrToInt64(s, v)) invalidInteger(s);
    return v;
}

std::int64_t StrToInt64Def(std::string_view s, std::int64_t def)
{
    std::int64_t v = def;
    return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs)
{
    double v = 0.0;
    if (!parseFloat(s, v, fs.DecimalSeparator)) return false;
    value = v;
    return true;
}

bool TryStrToFloat(std::string_view s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

double StrToFloat(std::string_view s, const TFormatSettings& fs)
{
    double v = 0.0;
    if (!TryStrToFloat(s, v, fs)) invalidFloat(s);
    return v;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings); }

double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs)
{
    double v = def;
    return TryStrToFloat(s, v, fs) ? v : def;
}

double StrToFloatDef(std::string_view s, double def) { return StrToFloatDef(s, def, FormatSettings); }

bool TryStrToBool(std::string_view s, bool& value)
{
    const std::string_view t = stripBlanks(s);
    if (SameText(t, "True")) {
        value = true;
        return true;
    }
    if (SameText(t, "False")) {
        value = false;
        return true;
    }
    // Neither word matched, so a number is tried; this reads back the "-1" and "0" that BoolToStr
    // writes by default.
    double v = 0.0;
    if (!parseFloat(t, v, FormatSettings.DecimalSeparator)) return false;
    value = v != 0.0;
    return true;
}

bool StrToBool(std::string_view s)
{
    bool v = false;
    if (!TryStrToBool(s, v))
        throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
    return v;
}

bool StrToBoolDef(std::string_view s, bool def)
{
    bool v = def;
    return TryStrToBool(s, v) ? v : def;
}

std::string BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

}  // namespace vxl::rtl
