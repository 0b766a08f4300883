/*
 * Converts a TValue between the kinds it can hold. The As... readers turn null and blank text into
 * zero, false or empty and raise EConvertError for other text that does not fit, while ConvertedTo
 * leaves such a value unchanged. Both rest on the same strict parsers, and numbers become text
 * through FloatToText or to_string, so the locale's decimal point plays no part.
 */
#include "platform/db/value.h"

#include <charconv>
#include <cmath>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"

namespace vxl::db {

namespace {

// Control characters count as blanks too. The cast keeps bytes above 127, such as those of UTF-8
// letters, from comparing as negative and being cut off.
std::string_view TrimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool ParseInteger(std::string_view s, std::int64_t& out) {
    s = TrimView(s);
    // from_chars accepts a leading '-' but no '+'.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up: "12abc" stops at 'a' and is refused, as is a number beyond
    // 64 bits.
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseFloat(std::string_view s, double& out) {
    s = TrimView(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    // from_chars also reads "inf" and "nan"; the last test refuses them.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

std::string BytesText(const TBytes& b) { return std::string(b.begin(), b.end()); }

// A whole double inside the 64-bit range converts to an integer exactly.
bool WholeToInteger(double d, std::int64_t& out) {
    // The upper bound is 2^63, one more than the largest integer, so it is excluded, while -2^63
    // itself fits. Casting a double outside these bounds would be undefined.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

}  // namespace

TFieldType FieldTypeOfDeclaredType(std::string_view declaredType) {
    const std::string t = rtl::UpperCase(declaredType);
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    // The first match wins: "timestamp int" gives ftDateTime, because TIME is tested before INT.
    if (has("BOOL")) return TFieldType::ftBoolean;
    if (has("DATE") || has("TIME")) return TFieldType::ftDateTime;
    if (has("INT")) return TFieldType::ftInteger;
    if (has("CHAR") || has("CLOB") || has("TEXT")) return TFieldType::ftString;
    if (has("BLOB")) return TFieldType::ftBlob;
    if (TrimView(t).empty()) return TFieldType::ftUnknown;
    return TFieldType::ftFloat;  // REAL, FLOAT, DOUBLE and NUMERIC affinity
}

std::int64_t TValue::AsInteger() const {
    switch (GetKind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return *IfInteger();
    case Kind::Float: {
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(*IfFloat());
        std::int64_t i = 0;
        if (!WholeToInteger(r, i))
            throw rtl::EConvertError("'" + FloatToText(*IfFloat()) + "' is not a valid integer value");
        return i;
    }
    case Kind::Text:
    case Kind::Blob: {
        const std::string s = GetKind() == Kind::Text ? *IfText() : BytesText(*IfBlob());
        if (TrimView(s).empty()) return 0;
        std::int64_t i = 0;
        // Text is not rounded: "2.5" raises, although the double 2.5 reads as 2.
        if (!ParseInteger(s, i)) throw rtl::EConvertError("'" + s + "' is not a valid integer value");
        return i;
    }
    }
    return 0;
}

double TValue::AsFloat() const {
    switch (GetKind()) {
    case Kind::Null: return 0.0;
    case Kind::Integer: return static_cast<double>(*IfInteger());
    case Kind::Float: return *IfFloat();
    case Kind::Text:
    case Kind::Blob: {
        const std::string s = GetKind() == Kind::Text ? *IfText() : BytesText(*IfBlob());
        if (TrimView(s).empty()) return 0.0;
        double d = 0;
        if (!ParseFloat(s, d)) throw rtl::EConvertError("'" + s + "' is not a valid floating point value");
        return d;
    }
    }
    return 0.0;
}

std::string TValue::AsString() const {
    switch (GetKind()) {
    case Kind::Null: return std::string();
    case Kind::Integer: return std::to_string(*IfInteger());
    case Kind::Float: return FloatToText(*IfFloat());
    case Kind::Text: return *IfText();
    case Kind::Blob: return BytesText(*IfBlob());
    }
    return std::string();
}

bool TValue::AsBoolean() const {
    switch (GetKind()) {
    case Kind::Null: return false;
    case Kind::Integer: return *IfInteger() != 0;
    case Kind::Float: return *IfFloat() != 0.0;
    case Kind::Text:
    case Kind::Blob: {
        const std::string s = GetKind() == Kind::Text ? *IfText() : BytesText(*IfBlob());
        const std::string_view t = TrimView(s);
        if (t.empty()) return false;
        // The words count in any case; other text must be a number, so "0.0" is false, "2" is true
        // and "yes" raises.
        if (rtl::SameText(t, "true")) return true;
        if (rtl::SameText(t, "false")) return false;
        double d = 0;
        if (ParseFloat(t, d)) return d != 0.0;
        throw rtl::EConvertError("'" + s + "' is not a valid boolean value");
    }
    }
    return false;
}

TBytes TValue::AsBlob() const {
    if (const TBytes* b = IfBlob()) return *b;
    // A value that is not a blob gives the bytes of its text: the integer 12 becomes the two
    // characters '1' and '2', and a null gives no bytes.
    const std::string s = AsString();
    return TBytes(s.begin(), s.end());
}

TValue TValue::ConvertedTo(TFieldType type) const {
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean: {
        std::int64_t i = 0;
        double d = 0;
        // 3.0 becomes the integer 3, but 3.5 stays a double so that no fraction is lost.
        if (const double* f = IfFloat()) return WholeToInteger(*f, i) ? TValue(i) : *this;
        if (const std::string* s = IfText()) {
            // Trying the integer first keeps all digits of values above 2^53, which a double could
            // round. "1e3" fails here and becomes 1000 through ParseFloat; "2.5" becomes the
            // double 2.5.
            if (ParseInteger(*s, i)) return TValue(i);
            if (ParseFloat(*s, d)) return WholeToInteger(d, i) ? TValue(i) : TValue(d);
        }
        return *this;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftDateTime: {
        double d = 0;
        if (const std::int64_t* i = IfInteger()) return TValue(static_cast<double>(*i));
        if (const std::string* s = IfText())
            if (ParseFloat(*s, d)) return TValue(d);
        return *this;
    }
    case TFieldType::ftString:
        // Only numbers turn into text; a blob keeps its kind.
        if (IfInteger() || IfFloat()) return TValue(AsString());
        return *this;
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
        return *this;
    }
    return *this;
}

std::string FloatToText(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    // to_chars keeps '.' whatever LC_NUMERIC says (printf would follow it).
    char buf[40];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads "0.3". Sign, digits, point and exponent
    // stay well below 40 characters, so the buffer cannot run out.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    const std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // "1.5e-07" -> "1.5E-7", "1e+20" -> "1E20"
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    std::string sign;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        if (exp[0] == '-') sign = "-";
        exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mant + "E" + sign + exp;
}

}  // namespace vxl::db
