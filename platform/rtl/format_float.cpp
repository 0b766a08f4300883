/*
 * Turns doubles and integers into text. A float is first expanded into a Decimal, a digit string
 * with a decimal exponent, and rounding and layout then work on those digits. FloatToStrF lays
 * them out by the chosen format, and FloatToStr is its general case at 15 digits. FormatFloat
 * takes another path: it splits the mask into sections, gets the parsed section from a per-thread
 * cache, works out the digits that section shows and walks its tokens to place them. An empty mask
 * or a value too large for fixed digits goes to FloatToStr. The overloads without settings read
 * the global FormatSettings when called.
 */
#include "platform/rtl/format_float.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace vxl::rtl {

namespace {

constexpr int kDefaultPrecision = 15;
constexpr int kMaxPrecision = 18;
// Integer digits beyond which a picture without exponent prints generally.
constexpr int kMaxFixedDigits = 18;

// A decimal number 0.d1d2d3... x 10^exponent. digits holds no leading or
// trailing zeros; an empty digits string is zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    // Places the decimal point: 123.45 is "12345" with exponent 3, and 0.00123 is "123" with
    // exponent -2. For values of 1 and more it is the count of integer digits.
    int exponent = 0;

    bool zero() const { return digits.empty(); }
    // The digit at decimal position pos, counted from the first integer
    // digit (0) to the right; '0' outside the held digits.
    char at(int pos) const
    {
        return pos >= 0 && pos < static_cast<int>(digits.size()) ? digits[pos] : '0';
    }
};

void stripTrailingZeros(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Zero must have exponent 0, because callers go on to use the exponent as a digit count.
    if (d.digits.empty()) d.exponent = 0;
}

// The finite value with `precision` significant digits, correctly rounded
// from its binary value.
Decimal toDecimal(double value, int precision)
{
    Decimal d;
    // signbit also reports -0.0 as negative, so code that prints a sign has to check zero() as
    // well.
    d.negative = std::signbit(value);
    if (value == 0.0) return d;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, precision - 1);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = s.find('e');
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    std::size_t p = e + 1;
    bool negExp = false;
    if (s[p] == '+' || s[p] == '-') negExp = s[p++] == '-';
    int x = 0;
    std::from_chars(s.data() + p, s.data() + s.size(), x);
    // Scientific text has one digit before the point, a Decimal none: 123.45 arrives as
    // 1.2345e+02, x is 2 and the exponent becomes 3.
    d.exponent = (negExp ? -x : x) + 1;
    stripTrailingZeros(d);
    return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void roundToDigits(Decimal& d, int keep)
{
    if (d.zero() || keep >= static_cast<int>(d.digits.size())) return;
    // Here the value is less than a tenth of the last place kept and cannot round up to it: 0.004
    // at one decimal has exponent -2, so keep is -1 and the result is zero.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    // keep may be 0, and then the first digit alone decides: 0.06 at one decimal has exponent -1,
    // its 6 rounds up, and the carry below turns the empty string into "1" with exponent 0, that
    // is 0.1.
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        // The carry ran off the front: 9.96 at one decimal keeps "99", which becomes "00", then
        // "100" with exponent 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    stripTrailingZeros(d);
}

// Integer digits plus decimals give the significant digits to keep: 2.675 at two decimals keeps 3
// of "2675" and becomes 2.68.
void roundToDecimals(Decimal& d, int decimals) { roundToDigits(d, d.exponent + decimals); }

// The value as it reads in decimal: 15 significant digits (more when asked),
// then rounded half away from zero to `precision` digits.
Decimal decimalView(double value, int precision)
{
    // The first rounding, from the binary value, recovers the decimal number a reader expects; the
    // second works on its digits. Rounding 2.675 straight to 3 digits would give 2.67, since it is
    // stored slightly below the half.
    Decimal d = toDecimal(value, std::max(precision, kDefaultPrecision));
    roundToDigits(d, precision);
    return d;
}

std::string nonFinite(double value)
{
    // NaN is tested first, since a comparison with it is false and would let it print as "INF".
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

void appendExponent(std::string& out, int x, bool forceSign, int minDigits)
{
    if (x < 0) {
        out += '-';
        x = -x;
    } else if (forceSign) {
        out += '+';
    }
    std::string n = std::to_string(x);
    if (static_cast<int>(n.size()) < minDigits) out.append(minDigits - n.size(), '0');
    out += n;
}

// General format of a decimal already rounded to `precision` digits.
std::string generalText(const Decimal& d, int precision, int expDigits, char decSep)
{
    if (d.zero()) return "0";
    std::string out = d.negative ? "-" : "";
    const int e = d.exponent;
    const int n = static_cast<int>(d.digits.size());
    // e is one more than the scientific exponent. At precision 15, 1e15 has e = 16 and prints as
    // "1E15"; 0.0001 has e = -3 and stays plain, while 0.00001 has e = -4 and prints as "1E-5".
    if (e > precision || e < -3) {
        out += d.digits[0];
        if (n > 1) {
            if (decSep) out += decSep;
            out.append(d.digits, 1);
        }
        out += 'E';
        appendExponent(out, e - 1, false, expDigits);
    } else if (e <= 0) {
        out += '0';
        if (decSep) out += decSep;
        out.append(-e, '0');
        out += d.digits;
    } else {
        // at() fills in zeros when the digits end before the point: 1200 is "12" with e = 4.
        for (int i = 0; i < e; ++i) out += d.at(i);
        if (n > e) {
            if (decSep) out += decSep;
            out.append(d.digits, e);
        }
    }
    return out;
}

void appendGrouped(std::string& out, const std::string& intDigits, char sep)
{
    const int k = static_cast<int>(intDigits.size());
    for (int i = 0; i < k; ++i) {
        out += intDigits[i];
        // A separator follows a digit that has a positive multiple of three digits to its right:
        // in 1234567 those are the 1 and the 4.
        const int fromRight = k - 1 - i;
        if (sep && fromRight > 0 && fromRight % 3 == 0) out += sep;
    }
}

// Unsigned fixed text of a decimal rounded to `decimals`.
std::string fixedText(const Decimal& d, int decimals, bool grouped, const TFormatSettings& fs)
{
    std::string intDigits;
    for (int i = 0; i < d.exponent; ++i) intDigits += d.at(i);
    if (intDigits.empty()) intDigits.push_back('0');
    std::string out;
    appendGrouped(out, intDigits, grouped ? fs.ThousandSeparator : '\0');
    if (decimals > 0) {
        if (fs.DecimalSeparator) out += fs.DecimalSeparator;
        // Positions before the first held digit read as '0': 0.05 at two decimals has exponent -1,
        // so positions -1 and 0 give "05".
        for (int i = 0; i < decimals; ++i) out += d.at(d.exponent + i);
    }
    return out;
}

// number comes without a sign; the pattern adds the minus or the parentheses. A setting outside
// the listed cases takes pattern 0.
std::string currencyText(const std::string& number, bool negative, const TFormatSettings& fs)
{
    const std::string& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
            case 1: return number + c;
            case 2: return c + " " + number;
            case 3: return number + " " + c;
            default: return c + number;
        }
    }
    const std::string& n = number;
    switch (fs.NegCurrFormat) {
        case 1: return "-" + c + n;
        case 2: return c + "-" + n;
        case 3: return c + n + "-";
        case 4: return "(" + n + c + ")";
        case 5: return "-" + n + c;
        case 6: return n + "-" + c;
        case 7: return n + c + "-";
        case 8: return "-" + n + " " + c;
        case 9: return "-" + c + " " + n;
        case 10: return n + " " + c + "-";
        case 11: return c + " " + n + "-";
        case 12: return c + " -" + n;
        case 13: return n + "- " + c;
        case 14: return "(" + c + " " + n + ")";
        case 15: return "(" + n + " " + c + ")";
        default: return "(" + c + n + ")";
    }
}

// ---- picture masks ---------------------------------------------------------

struct MaskToken {
    enum Kind { Literal, IntDigit, FracDigit, Point, Exponent } kind;
    std::string text;    // Literal
    char ch = 0;         // IntDigit/FracDigit: '0' or '#'; Exponent: 'E' or 'e'
    char expSign = 0;    // Exponent: '+' or '-'
    int expDigits = 0;   // Exponent: least number of digits
};

struct Mask {
    std::vector<MaskToken> tokens;
    int intCount = 0;      // digit places before the point
    // -1 means that no integer zero is forced. "#,##0.00" has intCount 4 and firstIntZero 3, so at
    // least one integer digit prints.
    int firstIntZero = -1; // index of the leftmost '0' among them
    int fracCount = 0;     // digit places after the point
    int lastFracZero = -1; // index of the rightmost '0' among them
    bool grouping = false;
    bool scientific = false;
};

Mask parseMask(std::string_view s)
{
    Mask m;
    bool seenPoint = false;
    bool seenExp = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = s.find(c, i + 1);
            // A quote left open takes the rest of the section as literal text.
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            m.tokens.push_back({MaskToken::Literal, std::string(s.substr(i + 1, end - i - 1))});
            i = end;
            continue;
        }
        // After the exponent, digit places and points are copied as plain text.
        if (seenExp) {
            m.tokens.push_back({MaskToken::Literal, std::string(1, c)});
        } else if (c == '0' || c == '#') {
            if (seenPoint) {
                if (c == '0') m.lastFracZero = m.fracCount;
                ++m.fracCount;
                m.tokens.push_back({MaskToken::FracDigit, {}, c});
            } else {
                if (c == '0' && m.firstIntZero < 0) m.firstIntZero = m.intCount;
                ++m.intCount;
                m.tokens.push_back({MaskToken::IntDigit, {}, c});
            }
        } else if (c == '.') {
            if (!seenPoint) m.tokens.push_back({MaskToken::Point, {}, 0, 0, 0});
            seenPoint = true;
        } else if (c == ',') {
            if (!seenPoint) m.grouping = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            seenExp = true;
            m.scientific = true;
            std::size_t j = i + 2;
            while (j < s.size() && s[j] == '0') ++j;
            MaskToken t{MaskToken::Exponent, {}, c, s[i + 1], static_cast<int>(j - (i + 2))};
            m.tokens.push_back(t);
            // The loop's own increment then moves to the first character after the zeros.
            i = j - 1;
        } else {
            m.tokens.push_back({MaskToken::Literal, std::string(1, c)});
        }
    }
    if (m.scientific) m.grouping = false;
    return m;
}

// Masks are few and used over and over (one per column of every row an
// importer writes): keep each parsed section, per thread.
const Mask& cachedMask(std::string_view s)
{
    thread_local std::unordered_map<std::string, Mask> cache;
    const std::string key(s);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Clearing bounds the memory but ends every reference handed out before, so a result holds
    // only until the next call on this thread. FormatFloat keeps to this by replacing its pointer
    // with each call's result.
    if (cache.size() >= 256) cache.clear();
    return cache.emplace(key, parseMask(s)).first->second;
}

// Semicolons inside quotes do not split. The result has at least one section, and its views point
// into the caller's mask.
std::vector<std::string_view> splitSections(std::string_view mask)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(mask.substr(start, i - start));
            start = i + 1;
            // Anything after a third semicolon is dropped.
            if (out.size() == 3) return out;
        }
    }
    out.push_back(mask.substr(start));
    return out;
}

// The digits a section prints for |value|: the integer digits (without
// leading zeros beyond the mask's least count), the decimal digits and, for
// scientific sections, the exponent. zero reports a result of zero.
struct Digits {
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
    bool zero = true;
    bool tooLarge = false;
};

Digits sectionDigits(const Mask& m, double magnitude)
{
    Digits r;
    Decimal d = toDecimal(magnitude, kDefaultPrecision);
    d.negative = false;
    if (m.scientific) {
        roundToDigits(d, std::max(m.intCount + m.fracCount, 1));
        r.zero = d.zero();
        // The mantissa shows intCount digits before the point, so the exponent drops by as many:
        // 12345 with "00.0E+0" keeps "123", has exponent 5 - 2 = 3 and prints as "12.3E+3".
        if (!d.zero()) r.exponent = d.exponent - m.intCount;
        const int shift = d.zero() ? 0 : m.intCount;  // integer digits of the mantissa
        for (int i = 0; i < shift; ++i) r.intDigits += d.at(i);
        for (int i = 0; i < m.fracCount; ++i) r.fracDigits += d.at(shift + i);
    } else {
        if (d.exponent > kMaxFixedDigits) {
            r.tooLarge = true;
            r.zero = false;
            return r;
        }
        roundToDecimals(d, m.fracCount);
        r.zero = d.zero();
        // The exponent is read after rounding, because a carry can add an integer digit, as when
        // 9.96 becomes 10.0.
        for (int i = 0; i < d.exponent; ++i) r.intDigits += d.at(i);
        for (int i = 0; i < m.fracCount; ++i) r.fracDigits += d.at(d.exponent + i);
    }
    // The leftmost '0' forces a digit at its own place and at all integer places to its right:
    // "0##" gives 3.
    const int minInt = m.firstIntZero >= 0 ? m.intCount - m.firstIntZero : 0;
    if (static_cast<int>(r.intDigits.size()) < minInt)
        r.intDigits.insert(0, minInt - r.intDigits.size(), '0');
    // Decimal places marked '#' drop their trailing zeros.
    std::size_t keep = r.fracDigits.size();
    while (keep > static_cast<std::size_t>(m.lastFracZero + 1) && r.fracDigits[keep - 1] == '0') --keep;
    // With "0.0#" lastFracZero is 0, so 1.5 drops its second decimal while 1 still prints as
    // "1.0".
    r.fracDigits.resize(keep);
    return r;
}

std::string applyMask(const Mask& m, const Digits& dg, bool minus, const TFormatSettings& fs)
{
    std::string out;
    if (minus) out += '-';
    const char group = m.grouping ? fs.ThousandSeparator : '\0';
    const int k = static_cast<int>(dg.intDigits.size());
    auto putIntDigit = [&](int fromRight) {
        out += dg.intDigits[k - 1 - fromRight];
        if (group && fromRight > 0 && fromRight % 3 == 0) out += group;
    };
    int p = 0;  // integer places passed
    std::size_t q = 0;  // decimal places passed
    for (const MaskToken& t : m.tokens) {
        switch (t.kind) {
            case MaskToken::Literal:
                out += t.text;
                break;
            case MaskToken::IntDigit: {
                const int fromRight = m.intCount - 1 - p;
                // The first place also prints the digits to its left: 1234 with "0" has fromRight
                // 0 and prints all four here. Later places print one digit, or nothing where the
                // number is shorter: 7 with "###" prints at the last place alone.
                if (p == 0) {
                    for (int r = k - 1; r >= fromRight; --r) putIntDigit(r);
                } else if (fromRight < k) {
                    putIntDigit(fromRight);
                }
                ++p;
                break;
            }
            case MaskToken::Point:
                // A section such as ".00" has no integer place, so the integer digits go out just
                // before the point: 12.5 gives "12.50".
                if (m.intCount == 0)
                    for (int r = k - 1; r >= 0; --r) putIntDigit(r);
                if (!dg.fracDigits.empty() && fs.DecimalSeparator) out += fs.DecimalSeparator;
                break;
            case MaskToken::FracDigit:
                if (q < dg.fracDigits.size()) out += dg.fracDigits[q];
                ++q;
                break;
            case MaskToken::Exponent:
                out += t.ch;
                appendExponent(out, dg.exponent, t.expSign == '+', std::max(t.expDigits, 1));
                break;
        }
    }
    return out;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value)) return nonFinite(value);
    if (mask.empty()) return FloatToStr(value, fs);

    const std::vector<std::string_view> sections = splitSections(mask);
    auto usable = [&](std::size_t i) { return i < sections.size() && !sections[i].empty(); };

    std::size_t sec = 0;
    if (value < 0 && usable(1)) sec = 1;
    else if (value == 0 && usable(2)) sec = 2;

    const Mask* m = &cachedMask(sections[sec]);
    Digits dg = sectionDigits(*m, std::fabs(value));
    if (dg.tooLarge) return FloatToStr(value, fs);
    // A section of its own for negatives shows them in its own way: -5 with "0;(0)" gives "(5)",
    // with "0" it gives "-5".
    bool minus = value < 0 && sec == 0;
    if (dg.zero && value != 0) {
        // Rounded away to nothing: print as zero, never as "-0".
        sec = usable(2) ? 2 : 0;
        // Sections may differ in their digit places, so the digits are worked out again. -0.004
        // with "0.00;(0.00)" starts in the negative section, rounds to zero and ends in the first
        // one as "0.00".
        m = &cachedMask(sections[sec]);
        dg = sectionDigits(*m, 0.0);
        minus = false;
    }
    return applyMask(*m, dg, minus, fs);
}

std::string FormatFloat(std::string_view mask, double value)
{
    return FormatFloat(mask, value, FormatSettings);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs)
{
    if (!std::isfinite(value)) return nonFinite(value);
    precision = std::clamp(precision, 1, kMaxPrecision);
    Decimal d = decimalView(value, precision);

    switch (format) {
        case TFloatFormat::ffGeneral:
            return generalText(d, precision, std::clamp(digits, 0, 4), fs.DecimalSeparator);
        case TFloatFormat::ffExponent: {
            std::string out = d.negative && !d.zero() ? "-" : "";
            out += d.at(0);
            if (precision > 1) {
                if (fs.DecimalSeparator) out += fs.DecimalSeparator;
                for (int i = 1; i < precision; ++i) out += d.at(i);
            }
            out += 'E';
            // Zero is tested apart because its exponent of 0 would otherwise print as -1.
            appendExponent(out, d.zero() ? 0 : d.exponent - 1, true, std::clamp(digits, 0, 4));
            return out;
        }
        case TFloatFormat::ffFixed:
        case TFloatFormat::ffNumber:
        case TFloatFormat::ffCurrency: {
            // This tests the value already rounded to precision: 999.6 at precision 3 has become
            // 1000 with exponent 4, so it prints as "1E3".
            if (d.exponent > precision) return generalText(d, precision, 0, fs.DecimalSeparator);
            digits = std::clamp(digits, 0, kMaxPrecision);
            roundToDecimals(d, digits);
            // The sign is decided after the rounding to decimals, so that -0.004 at two decimals
            // prints without a minus.
            const bool negative = d.negative && !d.zero();
            const std::string number = fixedText(d, digits, format != TFloatFormat::ffFixed, fs);
            if (format == TFloatFormat::ffCurrency) return currencyText(number, negative, fs);
            return negative ? "-" + number : number;
        }
    }
    return {};
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::string FloatToStr(double value, const TFormatSettings& fs)
{
    return FloatToStrF(value, TFloatFormat::ffGeneral, kDefaultPrecision, 0, fs);
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

namespace {
std::string hexText(std::uint64_t v, int digits)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The body runs once even for 0, which gives "0".
    do {
        out.insert(out.begin(), hex[v & 0xF]);
        v >>= 4;
    } while (v);
    if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
    return out;
}
}  // namespace

std::string IntToHex(std::int32_t value, int digits)
{
    // The cast to 32 bits comes first; widening a negative value directly would extend its sign to
    // sixteen digits.
    return hexText(static_cast<std::uint32_t>(value), digits);
}

std::string IntToHex(std::int64_t value, int digits)
{
    return hexText(static_cast<std::uint64_t>(value), digits);
}

}  // namespace vxl::rtl
