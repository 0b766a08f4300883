/*
 * Converts the bounds of an entry field between raw bytes, text and stream form, and supplies a
 * starting value that fits them. A bound is ten bytes without a type tag, so the data type passed
 * along decides how they are read, and it must match the one used for writing. NormalizeRange
 * widens bounds given in their native size to the form that RangeToText, TextToRange and
 * InitialValue share: 64-bit for the small integers, extended real for the float types except
 * fsubReal. InitialValue goes the other way and returns native size. The parsing and reading
 * functions change their output only on success.
 */
#include "controls/entry/entry_field_values.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "controls/entry/intl_support.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/wide_strings.h"
#include "foundation/st_date.h"

namespace vxl {

// Load and Store copy at most ten bytes, which is exactly the payload of this format. A wider long
// double would lose part of its value.
static_assert(sizeof(long double) >= 10 && LDBL_MANT_DIG == 64, "bounds need the 80-bit extended real");

namespace {

template <class T>
T Load(const std::array<std::uint8_t, 10>& b)
{
    // Starting from zero gives defined contents to the bytes of T beyond the ten copied, as with a
    // 16-byte long double.
    T v{};
    std::memcpy(&v, b.data(), sizeof(T) < 10 ? sizeof(T) : 10);
    return v;
}

template <class T>
void Store(std::array<std::uint8_t, 10>& b, T v)
{
    // Clears what a wider value left behind, so a short value is followed by zeros and equal
    // values give equal bytes.
    b.fill(0);
    std::memcpy(b.data(), &v, sizeof(T) < 10 ? sizeof(T) : 10);
}

bool IsIntegerType(std::uint8_t t) { return t >= fsubLongInt && t <= fsubShortInt; }
// These four types share the extended real form in a bound. fsubReal is left out because its bound
// is held as a double.
bool IsExtType(std::uint8_t t) { return t >= fsubExtended && t <= fsubComp; }

int IntegerSize(std::uint8_t t)
{
    switch (t) {
    case fsubWord:
    case fsubInteger: return 2;
    case fsubByte:
    case fsubShortInt: return 1;
    default: return 4;
    }
}

const TOvcIntlSup& IntlOf(const TRangeTextFormat& fmt) { return fmt.IntlSup ? *fmt.IntlSup : DefaultIntlSup(); }

std::u16string DateTimePicture(const TOvcIntlSup& intl)
{
    // RangeToText and TextToRange both build the picture here. The parser compares text length
    // with this picture, so the two must keep using the same one.
    return intl.InternationalDate(true) + u' ' + intl.InternationalTime(false);
}

// The decimals of a float bound: the mask characters after the picture's
// '.', within MaxLength; DecimalPlaces without a '.'.
int RangeDecimals(const TRangeTextFormat& fmt)
{
    const std::u16string& pic = fmt.Picture;
    auto dot = pic.find(u'.');
    if (dot == std::u16string::npos) return fmt.DecimalPlaces;
    int last = fmt.MaxLength - 1;
    if (static_cast<int>(dot) >= last) return 0;
    // Positions beyond the picture repeat its last character. "999.99" gives 2 decimals with
    // MaxLength 6 and 4 with MaxLength 8.
    auto maskAt = [&](int i) { return i < static_cast<int>(pic.size()) ? pic[i] : pic.back(); };
    int d = 0;
    for (int i = static_cast<int>(dot) + 1; i <= last && IsPictureMaskChar(maskAt(i)); ++i) ++d;
    return d;
}

std::u16string FloatText(long double value, const TRangeTextFormat& fmt)
{
    const bool negative = value < 0;
    // The number is formatted without its sign, which is put back by hand in both notations.
    const double v = static_cast<double>(std::fabs(value));
    const int d = RangeDecimals(fmt);
    std::string text;
    char buf[400];
    bool exponent = fmt.Picture.find(u'E') != std::u16string::npos;
    if (!exponent) {
        std::snprintf(buf, sizeof buf, "%.*f", d, v);
        text = buf;
        if (negative) text.insert(0, "-");
        // Without a point the zeros are part of the number, as in "100", so they must stay.
        text = text.find('.') != std::string::npos ? TrimTrailingZeros(text) : text;
        // Fixed notation that does not fit falls through to the exponent form below.
        if (static_cast<int>(text.size()) > fmt.MaxLength) exponent = true;
    }
    if (exponent) {
        // Width w in exponent notation: sign, one digit, point, mantissa
        // digits and a five-place exponent ("E+308").
        int width = (d > 0 && d + 9 < fmt.MaxLength) ? d + 9 : fmt.MaxLength;
        // The 8 places are the sign, digit, point and exponent, which leaves d + 1 mantissa digits
        // when the width fits. With d = 2 and MaxLength 15 the width is 11, and 1234567.5 becomes
        // 1.235E+06. At least one digit is kept, so a very small MaxLength can be exceeded.
        int digits = std::max(1, width - 8);
        std::snprintf(buf, sizeof buf, "%.*E", digits, v);
        text = buf;
        if (negative) text.insert(0, "-");
        text = TrimExponentZeros(text);
    }
    std::u16string result = ToUtf16(text);
    // Done last, because the trimming and the search for '.' above work on the plain C form.
    if (auto dot = result.find(u'.'); dot != std::u16string::npos) result[dot] = IntlOf(fmt).DecimalChar();
    return result;
}

std::u16string IntegerText(std::int64_t value, std::uint8_t dataType, TIntegerBase base)
{
    const auto low = static_cast<std::uint32_t>(value);
    const int size = IntegerSize(dataType);
    switch (base) {
    case TIntegerBase::ibHexadecimal: {
        std::u16string s = LongToHexPChar(low);
        // Keeps two digits per byte, so the sign extension of a small negative value is not shown:
        // -1 as fsubInteger gives FFFF.
        return size < 4 ? s.substr(s.size() - 2 * size) : s;
    }
    case TIntegerBase::ibOctal: {
        std::u16string s = LongToOctalPChar(low);
        return size < 4 ? s.substr(12 - 4 * size) : s;
    }
    case TIntegerBase::ibBinary: {
        std::u16string s = LongToBinaryPChar(low);
        return size < 4 ? s.substr(32 - 8 * size) : s;
    }
    case TIntegerBase::ibDecimal: break;
    }
    // The low 32 bits are read as signed. A Word still prints as 0 to 65535, since its bound is
    // held widened.
    return ToUtf16(std::to_string(static_cast<std::int32_t>(low)));
}

bool ParseInteger(std::u16string text, std::uint8_t dataType, TIntegerBase base, std::int64_t& out)
{
    text = text.substr(0, MaxEditLen);
    TrimSpacesPChar(text);
    std::int64_t v = 0;
    // Blank text counts as 0, which must still pass the range check below.
    if (text.empty()) {
        v = 0;
    } else if (base == TIntegerBase::ibBinary) {
        if (text.size() > 32) return false;
        std::uint32_t bits = 0;
        for (char16_t c : text) {
            if (c != u'0' && c != u'1') return false;
            bits = (bits << 1) | static_cast<std::uint32_t>(c - u'0');
        }
        // Going through 32 bits lets a full pattern stand for a negative number: 32 ones give -1.
        v = static_cast<std::int32_t>(bits);
    } else if (base == TIntegerBase::ibOctal) {
        std::uint32_t bits = 0;
        for (char16_t c : text) {
            if (c < u'0' || c > u'7') return false;
            if (bits >> 29) return false;  // the digit would push bits out of the low 32
            bits = (bits << 3) | static_cast<std::uint32_t>(c - u'0');
        }
        v = static_cast<std::int32_t>(bits);
    } else {
        // The '$' prefix marks the digits as hexadecimal for the parser; text that already has it
        // is left alone.
        if (base == TIntegerBase::ibHexadecimal && text.front() != u'$') text.insert(0, u"$");
        if (!ParseInt64PChar(text, v)) return false;
        // Eight hexadecimal digits may stand for a negative LongInt: FFFFFFFF parses as 4294967295
        // and becomes -1. Without this step the range check would refuse it.
        if (base == TIntegerBase::ibHexadecimal && dataType == fsubLongInt && v >= 0 && v <= 0xFFFFFFFFLL)
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    // The binary and octal branches yield any 32-bit value, so this check is what holds all bases
    // to the size of the type.
    switch (dataType) {
    case fsubWord: if (v < 0 || v > 65535) return false; break;
    case fsubInteger: if (v < -32768 || v > 32767) return false; break;
    case fsubByte: if (v < 0 || v > 255) return false; break;
    case fsubShortInt: if (v < -128 || v > 127) return false; break;
    default: if (v < INT32_MIN || v > INT32_MAX) return false; break;
    }
    out = v;
    return true;
}

bool ParseFloat(const std::u16string& text, long double& out)
{
    std::u16string t = text;
    TrimSpacesPChar(t);
    if (t.empty()) {
        out = 0;
        return true;
    }
    std::string s = ToUtf8(t);
    char* end = nullptr;
    errno = 0;
    long double v = std::strtold(s.c_str(), &end);
    // Trailing characters fail the parse. The finite test also turns away "inf" and "nan", which
    // strtold accepts, and numbers too large for it.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// These accessors are views of the same ten bytes, not separate fields. A setter replaces the
// whole bound, and reading through another accessor reinterprets the bytes without converting the
// value.
std::int64_t TRangeType::Long() const { return Load<std::int64_t>(rt10); }
void TRangeType::SetLong(std::int64_t v) { Store(rt10, v); }
double TRangeType::Real() const { return Load<double>(rt10); }
void TRangeType::SetReal(double v) { Store(rt10, v); }
long double TRangeType::Ext() const { return Load<long double>(rt10); }
void TRangeType::SetExt(long double v) { Store(rt10, v); }
char16_t TRangeType::Char() const { return Load<char16_t>(rt10); }
void TRangeType::SetChar(char16_t v) { Store(rt10, v); }
std::int32_t TRangeType::Int32() const { return Load<std::int32_t>(rt10); }
void TRangeType::SetInt32(std::int32_t v) { Store(rt10, v); }

bool HasStoredRange(std::uint8_t dataType)
{
    const std::uint8_t t = dataType & 0x3F;
    return t != fsubString && t != fsubBoolean && t != fsubYesNo;
}

void WriteRange(rtl::TStream& stream, const TRangeType& range) { stream.Write(range.rt10.data(), 10); }

bool ReadRange(rtl::TStream& stream, TRangeType& range, std::uint8_t dataType, bool high)
{
    // Reading into a local leaves the caller's range as it was when the stream ends early.
    TRangeType r;
    if (stream.Read(r.rt10.data(), 10) != 10) return false;
    switch (dataType & 0x3F) {
    case fsubExtended: {
        const long double limit = 1.7e308L;
        long double v = r.Ext();
        // NaN would pass both comparisons below unnoticed, so it first becomes the outermost limit
        // of its side.
        if (std::isnan(v)) v = high ? limit : -limit;
        if (high && v > limit) v = limit;
        if (!high && v < -limit) v = -limit;
        // The round trip through double drops the extra precision of the stored value, matching
        // RangeToText, which also formats as double.
        r.SetExt(static_cast<long double>(static_cast<double>(v)));
        break;
    }
    case fsubInteger:
    // Sign-extends from the low 16 bits so that Long() sees the right number: the bytes FF FF
    // followed by zeros read as 65535 before this and -1 after.
    case fsubShortInt: r.SetLong(Load<std::int16_t>(r.rt10)); break;
    case fsubLongInt: r.SetLong(Load<std::int32_t>(r.rt10)); break;
    default: break;
    }
    range = r;
    return true;
}

std::u16string RangeToText(const TRangeType& range, std::uint8_t dataType, const TRangeTextFormat& fmt)
{
    const std::uint8_t t = dataType & 0x3F;
    if (t == fsubChar) {
        char16_t c = range.Char();
        // Space and control characters would be invisible, so they are written as their code: a
        // space gives "#32", which TextToRange reads back.
        if (c > 32) return std::u16string(1, c);
        return u"#" + ToUtf16(std::to_string(c));
    }
    if (IsIntegerType(t)) return IntegerText(range.Long(), t, IntegerBaseOfPicture(fmt.Picture));
    if (t == fsubReal) return FloatText(range.Real(), fmt);
    if (IsExtType(t)) return FloatText(static_cast<double>(range.Ext()), fmt);
    const TOvcIntlSup& def = DefaultIntlSup();
    if (t == fsubDate) {
        const std::int32_t d = range.Int32();
        // -1 marks a date without a value and shows as empty text; the time branch does the same.
        return d == -1 ? u"" : def.DateToDateString(def.InternationalDate(true), d, false);
    }
    if (t == fsubTime) {
        const std::int32_t s = range.Int32();
        return s == -1 ? u"" : def.TimeToTimeString(def.InternationalTime(false), s, false);
    }
    if (t == fsubDateTime) {
        const double dt = range.Real();
        if (dt == 0.0) return u"";
        // Only the combined date and time follows the field's own settings; plain dates and times
        // use the default ones. TextToRange makes the same split, and both must change together.
        const TOvcIntlSup& intl = IntlOf(fmt);
        return intl.DateTimeToDate(DateTimePicture(intl), dt, false);
    }
    return u"";
}

bool TextToRange(const std::u16string& text, std::uint8_t dataType, const TRangeTextFormat& fmt, TRangeType& range)
{
    const std::uint8_t t = dataType & 0x3F;
    TRangeType r;
    if (t == fsubChar) {
        if (text.empty()) {
            r.SetChar(u' ');
        } else if (text.front() == u'#') {
            std::int64_t code = 0;
            // At most three digits are read after '#', so "#65" gives 'A' and "#1234" is read as
            // code 123. Digits that do not parse give a space instead of a failure.
            const std::u16string digits = text.substr(1, 3);
            r.SetChar(ParseInt64PChar(digits, code) && code >= 0 && code <= 0xFFFF ? static_cast<char16_t>(code)
                                                                                     : u' ');
        } else {
            r.SetChar(text.front());
        }
    } else if (IsIntegerType(t)) {
        std::int64_t v = 0;
        if (!ParseInteger(text, t, IntegerBaseOfPicture(fmt.Picture), v)) return false;
        r.SetLong(v);
    } else if (t == fsubReal) {
        long double v = 0;
        // The text is parsed with extended range, so a value that is finite there can still be too
        // large for the double stored here.
        if (!ParseFloat(text, v) || std::fabs(v) > DBL_MAX) return false;
        r.SetReal(static_cast<double>(v));
    } else if (IsExtType(t)) {
        long double v = 0;
        if (!ParseFloat(text, v)) return false;
        const long double a = std::fabs(v);
        // The limits lie just under the largest value of each type, so the narrowing casts in
        // InitialValue stay in range. fsubExtended has only the finite test of ParseFloat.
        if ((t == fsubDouble && a > 1.7e308L) || (t == fsubSingle && a > 3.4e38L) || (t == fsubComp && a > 9.2e18L))
            return false;
        r.SetExt(v);
    } else if (t == fsubDate || t == fsubTime) {
        const TOvcIntlSup& def = DefaultIntlSup();
        const std::u16string pic = t == fsubDate ? def.InternationalDate(true) : def.InternationalTime(false);
        // Text of another length is refused before parsing, and that includes empty text.
        if (text.size() != pic.size()) return false;
        const std::int32_t v =
            t == fsubDate ? def.DateStringToDate(pic, text, fmt.Epoch) : def.TimeStringToTime(pic, text);
        if (v == -1) return false;
        r.SetInt32(v);
    } else if (t == fsubDateTime) {
        const TOvcIntlSup& intl = IntlOf(fmt);
        const std::u16string pic = DateTimePicture(intl);
        if (text.size() != pic.size()) return false;
        // Both calls get the full picture and the full text, and each takes its own part. The day
        // number and the fraction of a day are then added into one double.
        const std::int32_t d = intl.DateStringToDate(pic, text, fmt.Epoch);
        const std::int32_t s = intl.TimeStringToTime(pic, text);
        if (d == -1 || s == -1) return false;
        r.SetReal(DayNumberToDateTime(d) + SecondsOfDayToDateTime(s));
    }
    range = r;
    return true;
}

// Expects the native value at the start of the bytes, so a Byte of FF becomes 255 and a ShortInt
// of FF becomes -1. Run it once per bound: a second pass over Double, Single or Comp would read
// the extended real bytes as the native type and give a wrong value. Types without a case are
// returned as given.
TRangeType NormalizeRange(const TRangeType& given, std::uint8_t dataType)
{
    TRangeType r = given;
    switch (dataType & 0x3F) {
    case fsubWord: r.SetLong(Load<std::uint16_t>(given.rt10)); break;
    case fsubInteger: r.SetLong(Load<std::int16_t>(given.rt10)); break;
    case fsubByte: r.SetLong(Load<std::uint8_t>(given.rt10)); break;
    case fsubShortInt: r.SetLong(Load<std::int8_t>(given.rt10)); break;
    case fsubDouble: r.SetExt(Load<double>(given.rt10)); break;
    case fsubSingle: r.SetExt(Load<float>(given.rt10)); break;
    case fsubComp: r.SetExt(static_cast<long double>(Load<std::int64_t>(given.rt10))); break;
    default: break;
    }
    return r;
}

TRangeType InitialValue(std::uint8_t dataType, const TRangeType& lo, const TRangeType& hi)
{
    const std::uint8_t t = dataType & 0x3F;
    TRangeType v;
    if (t == fsubChar) {
        // A space is the natural start; when it lies outside the bounds the lower one is used, so
        // 'A' to 'Z' starts at 'A'.
        v.SetChar(lo.Char() > u' ' || hi.Char() < u' ' ? lo.Char() : u' ');
    } else if (IsIntegerType(t)) {
        // Zero when the bounds allow it, otherwise the lower bound: -5 to 5 gives 0, 5 to 10 gives
        // 5, and -10 to -3 gives -10. The float branches follow the same rule.
        const std::int64_t x = lo.Long() > 0 || hi.Long() < 0 ? lo.Long() : 0;
        // Stores at the width of the type, because the result is a field value and not a widened
        // bound.
        switch (t) {
        case fsubWord: Store(v.rt10, static_cast<std::uint16_t>(x)); break;
        case fsubInteger: Store(v.rt10, static_cast<std::int16_t>(x)); break;
        case fsubByte: Store(v.rt10, static_cast<std::uint8_t>(x)); break;
        case fsubShortInt: Store(v.rt10, static_cast<std::int8_t>(x)); break;
        default: Store(v.rt10, static_cast<std::int32_t>(x)); break;
        }
    } else if (t == fsubReal) {
        v.SetReal(lo.Real() > 0 || hi.Real() < 0 ? lo.Real() : 0.0);
    } else if (IsExtType(t)) {
        const long double x = lo.Ext() > 0 || hi.Ext() < 0 ? lo.Ext() : 0.0L;
        switch (t) {
        case fsubSingle: Store(v.rt10, static_cast<float>(x)); break;
        // A Comp holds whole numbers, so a fractional bound is rounded, with halves away from
        // zero: 2.5 becomes 3.
        case fsubComp: Store(v.rt10, static_cast<std::int64_t>(std::llroundl(x))); break;
        default: Store(v.rt10, static_cast<double>(x)); break;
        }
    } else if (t == fsubDate || t == fsubTime) {
        // Dates and times start without a value, whatever the bounds are.
        v.SetInt32(-1);
    }
    return v;
}

// Amounts are rounded to whole hundredths: 0.125 gives 12 and 0.375 gives 38.
std::int32_t ValueToCents(double value)
{
    const double c = std::nearbyint(value * 100.0);  // the default rounding mode: halves to even
    // Written as a negated range test so that NaN, which fails every comparison, also returns 0.
    // The test must come before the cast, which is undefined for values that do not fit.
    if (!(c >= INT32_MIN && c <= INT32_MAX)) return 0;
    return static_cast<std::int32_t>(c);
}

std::string EntryErrorText(int code, const std::string& controllerErrorText)
{
    if (code >= 0x8000) return controllerErrorText;
    // The seven codes map onto consecutive messages, 256 to 30179 and 262 to 30185. Other codes
    // below 0x8000 share the general message 30278.
    if (code >= 256 && code <= 262) return GetLibraryMessage(static_cast<std::uint16_t>(30179 + code - 256));
    return GetLibraryMessage(30278);
}

}  // namespace vxl
