/*
 * Converts between angles in degrees and sexagesimal text, in degrees (DMS) or hours (HMS).
 * Readers split the text into fields, convert these to numbers and add them up; the public ones
 * pass the result through AngleOr, so unreadable text gives a sentinel value instead of an
 * exception. The Sep readers follow the caller's separators and form, while the other two accept a
 * fixed set of marks. Writers first round the whole angle in its smallest shown unit and only then
 * split it into fields.
 */
#include "foundation/angles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/code_points.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

using Parts = std::vector<std::string>;

// Splits at every character of seps, keeping empty parts; an empty text has
// no parts.
Parts SplitAtAny(std::string_view text, std::u32string_view seps) {
    Parts parts;
    // Works on code points because the degree sign takes more than one byte in UTF-8 and must
    // match as one separator.
    const std::u32string t = ToCodePoints(text);
    if (t.empty()) return parts;
    std::u32string cur;
    for (char32_t c : t) {
        if (seps.find(c) != std::u32string_view::npos) {
            parts.push_back(FromCodePoints(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(FromCodePoints(cur));
    return parts;
}

// Splits at every occurrence of sep (a text), keeping empty parts.
Parts SplitAtText(std::string_view text, std::string_view sep) {
    Parts parts;
    if (text.empty()) return parts;
    // An empty separator would be found at every position without moving start, and the loop would
    // never end.
    if (sep.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

// A closing unit mark ("36\"", "00s") leaves an empty last part; it is no
// field of its own.
void DropTrailingEmpty(Parts& parts) {
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
}

// Commas count as blank too. The text "::" split at ":" gives three empty parts and is rejected by
// this test.
bool AllBlank(const Parts& parts) {
    std::string joined;
    for (const auto& p : parts) joined += p;
    return rtl::Trim(rtl::StringReplace(joined, ",", "")).empty();
}

// Angle texts always use '.' as decimal point.
const rtl::TFormatSettings& Culture() {
    static const rtl::TFormatSettings culture;
    return culture;
}

std::string Format(std::string_view mask, double v) { return rtl::FormatFloat(mask, v, Culture()); }

bool ReadInt(const std::string& s, int& v) { return rtl::TryStrToInt(s, v); }
bool ReadFloat(const std::string& s, double& v) { return rtl::TryStrToFloat(s, v, Culture()); }

// The angle in whole units of the last field shown: the digits of
// totalUnits (seconds or minutes) rounded to decimals, as the integer count
// and the decimal digits.
struct Rounded {
    std::int64_t whole = 0;
    std::string fraction;  // exactly `decimals` digits
};

// Rounding before the split makes carries come out right. 29.99999 degrees is 107999.964 seconds;
// with one decimal it becomes 108000.0 and shows as 30 00 00.0, where rounding the seconds last
// would show 29 59 60.0.
Rounded RoundToShown(double totalUnits, int decimals) {
    std::string mask = "0";
    if (decimals > 0) mask += "." + std::string(static_cast<std::size_t>(decimals), '0');
    const std::string text = Format(mask, totalUnits);
    Rounded r;
    const std::size_t dot = text.find('.');
    // Without a dot, substr takes the whole text, so zero decimals work the same way.
    r.whole = std::strtoll(text.substr(0, dot).c_str(), nullptr, 10);
    if (dot != std::string::npos) r.fraction = text.substr(dot + 1);
    return r;
}

std::string TwoDigits(std::int64_t v) { return Format("00", static_cast<double>(v)); }

// Joins the last field with the digits already rounded: 7 with fraction "25" gives "07.25".
// Rounding again here could bring back a field of 60.
std::string LastField(std::int64_t whole, const Rounded& r, int decimals) {
    std::string s = TwoDigits(whole);
    if (decimals > 0) s += "." + r.fraction;
    return s;
}

// The readers proper; the public ones below check what they give.

double ReadDMSSep(std::string_view text, std::string_view separators, bool shortForm, bool decimalMinutes) {
    Parts parts = SplitAtAny(text, ToCodePoints(separators));
    // The sign is mandatory in this reader: "12 30 00" is refused, "+12 30 00" is read.
    if (parts.empty() || parts[0].empty() || (parts[0][0] != '+' && parts[0][0] != '-'))
        return kBadDegrees;
    // Both forms fill in missing fields with zeros. The short form also accepts a third field, but
    // its value is never read.
    if (shortForm) {
        if (parts.size() == 1) parts.emplace_back("00");
        if (parts.size() > 3) return kBadDegrees;
    } else {
        if (parts.size() == 1) parts.emplace_back("00");
        if (parts.size() == 2) parts.emplace_back("00");
        if (parts.size() != 3) return kBadDegrees;
    }
    if (AllBlank(parts)) return kBadDegrees;

    int d = 0;
    if (!ReadInt(parts[0], d)) return kBadDegrees;
    // The magnitude in double: the smallest int has no positive counterpart.
    double result = std::fabs(static_cast<double>(d));
    // Refuses the degrees early; the later test against 90 is still needed for texts such as "+90
    // 00 01".
    if (result > 90) return kBadDegrees;

    // Decimal minutes take precedence over the short form, and a seconds field is then ignored.
    if (decimalMinutes) {
        double m = 0;
        if (!ReadFloat(parts[1], m) || m < 0 || m >= 60) return kBadDegrees;
        result += m / 60.0;
    } else if (shortForm) {
        int m = 0;
        if (!ReadInt(parts[1], m) || m < 0 || m > 59) return kBadDegrees;
        result += m / 60.0;
    } else {
        int m = 0;
        double s = 0;
        if (!ReadInt(parts[1], m) || !ReadFloat(parts[2], s)) return kBadDegrees;
        if (m < 0 || m > 59 || s < 0 || s >= 60) return kBadDegrees;
        // For "+12 30 36" this adds 0.5 and 0.01 to 12, giving 12.51.
        result += m / 60.0 + s / 3600.0;
    }
    if (result > 90.0) return kBadDegrees;
    // The sign is taken from the text, because "-00" reads as the integer 0 and "-00 30 00" would
    // otherwise become +0.5.
    return parts[0].find('-') != std::string::npos ? -result : result;
}

double ReadDMS(std::string_view text) {
    std::string t;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        t = std::string(text.substr(1));
        // Handles a padded number such as "+ 5 30": it becomes "05 30". Left as it is, the space
        // would split off an empty first field.
        if (!t.empty() && t[0] == ' ') t = "0" + rtl::Trim(t);
    } else {
        t = std::string(text);
    }
    Parts parts = SplitAtAny(t, U" DMS\u00B0'\":");
    DropTrailingEmpty(parts);
    if (parts.size() < 2) return kBadDegrees;

    double r = 0, m = 0, s = 0;
    if (!ReadFloat(parts[0], r) || !ReadFloat(parts[1], m)) return kBadDegrees;
    r += m / 60.0;
    // Minutes with a decimal point are final, so any seconds after them are ignored. Otherwise
    // seconds count only when there are exactly three parts, which is why trailing empty ones are
    // dropped first.
    if (parts[1].find('.') == std::string::npos && parts.size() == 3) {
        if (!ReadFloat(parts[2], s)) return kBadDegrees;
        r += s / 3600.0;
    }
    if (!text.empty() && text[0] == '-') r = -r;
    // Six decimals, and unlike ReadDMSSep no test against 90 or 60.
    return rtl::RoundTo(r, -6);
}

double ReadHMSSep(std::string_view text, std::string_view separator, bool shortForm, bool decimalMinutes) {
    // Spaces are turned into the separator, so with ":" both "1 30 12" and "1:30:12" split alike.
    // The separator is matched as a whole text, not as a set of characters.
    const std::string t = rtl::StringReplace(text, " ", separator);
    Parts parts = SplitAtText(t, separator);
    if (parts.empty()) return kBadHours;
    if (shortForm) {
        if (parts.size() == 1) parts.emplace_back("00");
    } else {
        if (parts.size() == 1) parts.emplace_back("00");
        if (parts.size() == 2) parts.emplace_back("00");
    }
    if (AllBlank(parts)) return kBadHours;

    // Here hours must be an integer while minutes may have decimals: "2 30.5" gives 30 + 7.625 =
    // 37.625 degrees. Any seconds are ignored.
    if (decimalMinutes || shortForm) {
        int h = 0;
        double m = 0;
        if (!ReadInt(parts[0], h) || !ReadFloat(parts[1], m)) return kBadHours;
        return h * 15.0 + m / 4.0;
    }
    double h = 0, m = 0, s = 0;
    if (!ReadFloat(parts[0], h) || !ReadFloat(parts[1], m) || !ReadFloat(parts[2], s)) return kBadHours;
    // An hour is 15 degrees, a minute of time 1/4 and a second 1/240: "1 30 12" gives 15 + 7.5 +
    // 0.05 = 22.55.
    return h * 15.0 + m / 4.0 + s / 240.0;
}

double ReadHMS(std::string_view text) {
    Parts parts = SplitAtAny(text, U" :HMS");
    DropTrailingEmpty(parts);
    if (parts.size() < 2) return kBadHours;

    double h = 0, m = 0, s = 0;
    if (!ReadFloat(parts[0], h) || !ReadFloat(parts[1], m)) return kBadHours;
    double r = h * 15.0 + m / 4.0;
    // The closing mark in "1H30M12S" would add a fourth, empty part; with it dropped the count is
    // three and the seconds are read.
    if (parts[1].find('.') == std::string::npos && parts.size() == 3) {
        if (!ReadFloat(parts[2], s)) return kBadHours;
        r += s / 240.0;
    }
    return rtl::RoundTo(r, -6);
}

// Every reader's result passes here: a value that is not finite (hours of
// 1e308 times 15) is no angle, and reads as the sentinel like any other text
// the reader cannot read.
double AngleOr(double value, double sentinel) { return std::isfinite(value) ? value : sentinel; }

}  // namespace

double DMSTextToDegreesSep(std::string_view text, std::string_view separators, bool shortForm,
                           bool decimalMinutes) {
    return AngleOr(ReadDMSSep(text, separators, shortForm, decimalMinutes), kBadDegrees);
}

double DMSTextToDegrees(std::string_view text) { return AngleOr(ReadDMS(text), kBadDegrees); }

double HMSTextToDegreesSep(std::string_view text, std::string_view separator, bool shortForm,
                           bool decimalMinutes) {
    return AngleOr(ReadHMSSep(text, separator, shortForm, decimalMinutes), kBadHours);
}

double HMSTextToDegrees(std::string_view text) { return AngleOr(ReadHMS(text), kBadHours); }

std::string DegreesToDMSText(double value, std::string_view separator, std::string_view mask,
                             bool decimalMinutes, int decimals, bool highPrecision) {
    // The limit keeps the count of seconds, at most 3.6e15, well within 64 bits.
    if (!std::isfinite(value) || std::fabs(value) > 1e12) return "";
    // A negative count asks for the default number of decimals.
    if (decimals < 0) decimals = highPrecision ? 3 : 2;
    const std::string sep(separator);
    const std::string m = rtl::Trim(mask).empty() ? std::string("+00;-00") : std::string(mask);
    const double a = std::fabs(value);

    std::string result;
    if (decimalMinutes) {
        const Rounded r = RoundToShown(a * 60.0, decimals);
        result = Format(m, static_cast<double>(r.whole / 60)) + sep + LastField(r.whole % 60, r, decimals);
    } else {
        const Rounded r = RoundToShown(a * 3600.0, decimals);
        result = Format(m, static_cast<double>(r.whole / 3600)) + sep +
                 TwoDigits((r.whole % 3600) / 60) + sep + LastField(r.whole % 60, r, decimals);
    }

    // The mask was given the magnitude only, so the sign is put right here. -0.5 with the default
    // mask first gives "+00" as its degrees; the plus is removed and a minus set in front, which
    // keeps the sign even though the degrees are zero.
    if (value < 0) {
        if (!result.empty() && result[0] == '+') result.erase(0, 1);
        if (result.empty() || result[0] != '-') result.insert(0, 1, '-');
    } else if (m.find('+') != std::string::npos) {
        // A plus is shown only when the mask contains one.
        if (result.empty() || result[0] != '+') result.insert(0, 1, '+');
    } else if (!result.empty() && result[0] == '+') {
        result.erase(0, 1);
    }
    return result;
}

std::string DegreesToHMSText(double value, std::string_view separator, bool decimalMinutes,
                             int decimals, bool highPrecision) {
    if (!std::isfinite(value)) return "";
    if (decimals < 0) decimals = highPrecision ? 3 : 2;
    const std::string sep(separator);
    // Brings any angle into one turn: fmod keeps the sign of its input, so -15 stays -15 and then
    // becomes 345, which is 23 hours.
    double v = std::fmod(value, 360.0);
    if (v < 0) v += 360.0;

    if (decimalMinutes) {
        const Rounded r = RoundToShown(v * 4.0, decimals);  // minutes of time
        const std::int64_t hours = (r.whole / 60) % 24;
        return TwoDigits(hours) + sep + LastField(r.whole % 60, r, decimals);
    }
    const Rounded r = RoundToShown(v * 240.0, decimals);  // seconds of time
    // Rounding can reach a full day: 359.99999 degrees is 86399.9976 seconds, which two decimals
    // turn into 86400.00. The remainder by 24 shows this as 00 hours instead of 24.
    const std::int64_t hours = (r.whole / 3600) % 24;
    return TwoDigits(hours) + sep + TwoDigits((r.whole % 3600) / 60) + sep +
           LastField(r.whole % 60, r, decimals);
}

}  // namespace vxl
