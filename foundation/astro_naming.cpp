/*
 * Converts the shared astronomical values between their stored, packed and readable forms, and
 * does small date and angle calculations. The functions keep no state between calls: the lookup
 * tables are constants, and nearly all failures come back as an empty string, an "unknown" value
 * or a missing-value code. Packing and unpacking of designations lean on each other, because text
 * that already looks packed is first unpacked and then packed again, so it passes the same checks
 * as readable text. Magnitudes pass through common helpers for missing values, rounding and range,
 * and colour indices are computed from the magnitudes in both directions. Orbital elements are
 * read from INI text, which may come from a table row.
 */
#include "foundation/astro_naming.h"

#include <cmath>
#include <numbers>

#include "foundation/number_text.h"
#include "platform/db/dataset.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Plain ASCII comparisons, so the result does not depend on the locale and a negative char is
// simply no match.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }

// Empty text gives false, which is how a bare "P-L" or "T-1" without its number gets rejected by
// the packing code.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// A value longer than width is kept whole, not cut.
std::string ZeroPadded(long value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::string RemoveBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// 0..61 of a base-62 digit, -1 for any other character.
int Base62Value(char c) {
    if (IsDigit(c)) return c - '0';
    if (IsUpper(c)) return c - 'A' + 10;
    if (IsLower(c)) return c - 'a' + 36;
    return -1;
}

// The inverse of Base62Value. There is no range check, so v must be 0..61; PackNumber ensures that
// by passing a remainder of 62.
char Base62Digit(int v) { return v < 10 ? char('0' + v) : v < 36 ? char('A' + v - 10) : char('a' + v - 36); }

constexpr std::int32_t kFirstTildeNumber = 620000;
// Four base-62 digits hold 62^4 = 14776336 values, counted from 620000.
constexpr std::int32_t kLastPackedNumber = kFirstTildeNumber + 62 * 62 * 62 * 62 - 1;  // 15396335

// Expects n >= 1, which PackDesignation checks. Up to 619999 one letter stands for the
// ten-thousands: 123456 gives (123456 - 100000) / 10000 = 2, so 'C', then the remainder "3456".
// Capitals end at 359999 and small letters start at 360000 with 'a'.
std::string PackNumber(std::int32_t n) {
    if (n <= 99999) return ZeroPadded(n, 5);
    if (n <= 359999) return char('A' + (n - 100000) / 10000) + ZeroPadded((n - 100000) % 10000, 4);
    if (n <= 619999) return char('a' + (n - 360000) / 10000) + ZeroPadded((n - 360000) % 10000, 4);
    if (n > kLastPackedNumber) return "";
    std::string s = "~0000";
    int v = n - kFirstTildeNumber;
    // Fills the digits from the right, the least significant first; 620061 leaves 61 and becomes
    // "~000z".
    for (int i = 4; i >= 1; --i) {
        s[i] = Base62Digit(v % 62);
        v /= 62;
    }
    return s;
}

// Expects upper-case text. It looks only at the beginning, so a match is no proof of a valid
// designation; UnpackDesignation does the full check afterwards.
bool LooksPacked(const std::string& u) {
    if (u.size() >= 2 && (u[0] == 'I' || u[0] == 'J' || u[0] == 'K' || u[0] == 'L') && IsDigit(u[1]))
        return true;
    if (u.size() >= 3 && u[0] == 'T' && u[1] >= '1' && u[1] <= '3' && u[2] == 'S') return true;
    return u.rfind("PLS", 0) == 0 || u.rfind("PL ", 0) == 0;
}

bool EndsWith(const std::string& s, std::string_view tail) {
    // The size test must come first, as the unsigned subtraction would wrap for a text shorter
    // than tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The packed provisional designation of "1995XA", "2004MN4", "2007TA418".
std::string PackProvisional(const std::string& w) {
    // Six characters are the minimum: four year digits and two letters. The text must already be
    // free of blanks.
    if (w.size() < 6 || !AllDigits(w.substr(0, 4))) return "";
    const int year = std::stoi(w.substr(0, 4));
    static constexpr char kCenturies[] = {'I', 'J', 'K', 'L', 'M'};  // 18xx .. 22xx
    const int century = year / 100;
    if (century < 18 || century > 22) return "";
    const char half = rtl::UpperCase(w.substr(4, 1))[0];
    const char second = rtl::UpperCase(w.substr(5, 1))[0];
    if (!IsLetter(half) || !IsLetter(second)) return "";
    std::string cycle = "00";
    if (w.size() > 6) {
        const std::string digits = w.substr(6);
        if (!AllDigits(digits) || digits.size() > 3) return "";
        const int c = std::stoi(digits);
        // The cycle has one base-62 digit for the tens and one decimal digit, so 61 * 10 + 9 = 619
        // is the highest count it can hold.
        if (c >= 620) return "";
        // PackedDigit gives "" below 10, so counts under 100 take the zero-padded branch. 418
        // splits into 41 and 8, giving "f8"; 4 gives "04".
        cycle = c >= 100 ? PackedDigit(c / 10) + char('0' + c % 10) : ZeroPadded(c, 2);
    }
    // The second letter goes last, behind the cycle: "2007TA418" becomes K, 07, T, f8, A.
    return kCenturies[century - 18] + ZeroPadded(year % 100, 2) + half + cycle + second;
}

// The readable form of a packed provisional designation "K07Tf8A".
std::string UnpackProvisional(const std::string& s) {
    if (s.size() != 7 || !IsDigit(s[1]) || !IsDigit(s[2]) || !IsLetter(s[3]) || !IsLetter(s[6]) ||
        !IsDigit(s[5]))
        return "";
    std::string century;
    switch (rtl::UpperCase(s.substr(0, 1))[0]) {
        case 'I': century = "18"; break;
        case 'J': century = "19"; break;
        case 'K': century = "20"; break;
        case 'L': century = "21"; break;
        default: return "";
    }
    const int d = s[5] - '0';
    // The case of s[4] matters here, unlike that of the other letters: 'F' is 15 but 'f' is 41, so
    // "f8" reads as 41 * 10 + 8 = 418.
    int count;
    if (IsDigit(s[4]))
        count = (s[4] - '0') * 10 + d;
    else if (IsUpper(s[4]))
        count = (s[4] - 'A' + 10) * 10 + d;
    else if (IsLower(s[4]))
        count = (s[4] - 'a' + 36) * 10 + d;
    else
        return "";
    std::string r = century + s.substr(1, 2) + " " + rtl::UpperCase(s.substr(3, 1)) + rtl::UpperCase(s.substr(6, 1));
    // A zero count is not written, so "J95X00A" gives "1995 XA".
    if (count > 0) r += std::to_string(count);
    return r;
}

// NaN and infinities count as missing too. The small tolerance catches a 99.9 that arithmetic left
// a hair too low.
bool IsMissing(double mag) { return !std::isfinite(mag) || mag >= kMissingMag - 1e-9; }

// RoundTo takes the power of ten to round to, hence the minus sign: 3 decimals are passed as -3.
double RoundDecimals(double x, int decimals) { return rtl::RoundTo(x, -decimals); }

// 1000 gives 3. The scale must be at least 1, which CatalogMagsToFloat checks first; the logarithm
// of 0 has no integer value.
int ScaleDecimals(int scale) { return static_cast<int>(std::nearbyint(std::log10(static_cast<double>(scale)))); }

double IndexOf(double a, double b, int decimals) {
    // The product test is strict, so two magnitudes of 30 (product 900) give no index, while 15.2
    // and 14.7 (223.44) give 0.5.
    if (IsMissing(a) || IsMissing(b) || !(a * b < 900.0)) return kNoColorIndex;
    return RoundDecimals(a - b, decimals);
}

std::int16_t Scaled(double value, int scale) {
    if (IsMissing(value)) return kMissingMagCode;
    const double v = std::nearbyint(value * scale);
    // Checked before the cast, because converting a double outside the 16-bit range is undefined.
    // The upper limit is exclusive so that no real value turns into the missing code: at scale
    // 1000 the largest one kept is 32766, or 32.766.
    if (!(v >= -32768.0 && v < kMissingMagCode)) return kMissingMagCode;
    return static_cast<std::int16_t>(v);
}

std::int16_t ScaledIndex(double a, double b, int scale) {
    // "No index" is the scaled 30, not the missing code, as long as it fits: 30000 at scale 1000.
    if (IsMissing(a) || IsMissing(b) || !(a * b < 900.0)) return Scaled(kNoColorIndex, scale);
    return Scaled(a - b, scale);
}

}  // namespace

// ---------------------------------------------------------------- Julian dates

double DateTimeToJD(rtl::TDateTime dt) { return dt + 2415018.5; }

// For 2000-01-01 at 12.00, day becomes 1.5 and the month counts as 13 of 1999. Then b = 2 - 19 + 4
// = -13, and 730134 + 428 + 1.5 - 13 + 1720994.5 = 2451545.0.
double CalendarToJD(std::int16_t year, std::int16_t month, double day, double time) {
    // The two decimals are minutes, so dividing by 0.6 turns them into a fraction of an hour:
    // 12.30 gives 12 + 0.30 / 0.6 = 12.5 hours.
    day += (std::trunc(time) + (time - std::trunc(time)) / 0.6) / 24.0;
    int y = year, m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    double b = 0;
    // The test uses the original year and month, not the shifted y and m. The skipped dates 5 to
    // 14 October 1582 are treated as Julian.
    if (year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15.0)))) {
        const int a = y / 100;
        b = 2 - a + a / 4;
    }
    // floor rather than integer truncation matters for negative y, where truncation would round
    // the wrong way. The factor 30.6001 instead of 30.6 keeps a product that should be whole from
    // falling just below it.
    return std::floor(365.25 * y) + std::floor(30.6001 * (m + 1)) + day + b + 1720994.5;
}

// ----------------------------------------------------- minor-planet designations

std::string PackedDigit(int value) {
    if (value >= 10 && value <= 35) return std::string(1, char('A' + value - 10));
    if (value >= 36 && value <= 61) return std::string(1, char('a' + value - 36));
    return "";
}

// Tries the survey forms before the provisional one and works on text without blanks, so "2040
// P-L" and "2040P-L" both give "PLS2040".
std::string PackDesignation(std::string_view text, std::int32_t number) {
    if (number >= 1) return PackNumber(number);
    if (rtl::Trim(text).empty()) return "";

    std::string u = rtl::UpperCase(text);
    std::string w(text);
    if (LooksPacked(u)) {
        // Unpacked as given: the case of a cycle letter is part of the count.
        bool numbered = false;
        u = UnpackDesignation(text, numbered);
        // Both copies are replaced together, so the tests on u and the packing of w see the same
        // designation. Text that fails to unpack leaves both empty and ends as "".
        w = u;
    }
    w = RemoveBlanks(w);
    u = RemoveBlanks(u);

    if (EndsWith(u, "P-L")) {
        const std::string n = u.substr(0, u.size() - 3);
        return AllDigits(n) ? "PLS" + n : "";
    }
    if (u.size() >= 3 && u.compare(u.size() - 3, 2, "T-") == 0) {
        const char survey = u.back();
        const std::string n = u.substr(0, u.find('T'));
        if (survey < '1' || survey > '3' || !AllDigits(n)) return "";
        return std::string("T") + survey + "S" + n;
    }
    return PackProvisional(w);
}

// The order of the tests decides between forms that begin alike. "T1234" is the number 291234,
// because a letter with exactly four digits is tried before the survey form "T1S...".
std::string UnpackDesignation(std::string_view packed, bool& isNumbered) {
    isNumbered = false;
    std::string s = rtl::Trim(rtl::StringReplace(packed, "_", " "));
    if (s.empty()) return "";

    if (IsNumericText(s, false)) {
        isNumbered = true;
        return s;
    }
    if (s[0] == '~') {
        if (s.size() != 5) return "";
        std::int32_t v = 0;
        for (int i = 1; i <= 4; ++i) {
            const int d = Base62Value(s[i]);
            if (d < 0) return "";
            v = v * 62 + d;
        }
        isNumbered = true;
        // Four digits at most add 14776335, so the sum stays within 32 bits.
        return std::to_string(kFirstTildeNumber + v);
    }
    if (IsDigit(s[0])) {
        // Text without a blank is split after the fourth character, so "1995XA" reads as "1995
        // XA".
        if (s.find(' ') == std::string::npos) s.insert(std::min<std::size_t>(4, s.size()), 1, ' ');
        const std::size_t blank = s.find(' ');
        const std::string y = rtl::Trim(s.substr(0, blank));
        const std::string r = rtl::Trim(s.substr(blank + 1));
        // At most nine digits, so stoi below cannot overflow.
        if (!AllDigits(y) || y.size() > 9) return "";
        // Survey designations come before the year test, since their leading number is a serial
        // number and may be below 1800.
        if (r == "T-1" || r == "T-2" || r == "T-3" || r == "P-L") return y + " " + r;
        if (std::stoi(y) > 1799 && !r.empty() && IsLetter(r[0])) return s;
        return "";
    }
    if (IsLetter(s[0])) {
        const std::string rest = s.substr(1);
        if (rest.size() == 4 && AllDigits(rest)) {
            // Reverses PackNumber: 'C' is 12, so "C3456" gives 12 * 10000 + 3456 = 123456.
            const int lead = IsUpper(s[0]) ? s[0] - 'A' + 10 : s[0] - 'a' + 36;
            isNumbered = true;
            return std::to_string(lead * 10000 + std::stoi(rest));
        }
        const std::string u = rtl::UpperCase(s);
        if (u.size() >= 2 && u[0] == 'T' && u[1] >= '1' && u[1] <= '3')
            return rtl::Trim(s.size() > 3 ? s.substr(3) : std::string()) + " T-" + s[1];
        // The text is already in readable form and is returned as it stands.
        if (s.find("T-", 1) != std::string::npos) return s;
        if (u.rfind("PLS", 0) == 0) return rtl::Trim(s.substr(3)) + " P-L";
        if (s.find("P-L", 1) != std::string::npos) return s;
        return UnpackProvisional(s);
    }
    return "";
}

// ------------------------------------------------------------------- names

std::string FilterName(std::uint8_t code) {
    // Indexed by the code itself. The empty entries for 13 to 18 keep the later names in their
    // places.
    static constexpr const char* kNames[] = {"CV", "CR", "CBB", "U",  "B",  "V",  "R",  "I",  "SU",
                                             "SG", "SR", "SI",  "SZ", "",   "",   "",   "",   "",
                                             "",   "TB", "TB",  "TR", "GB", "GG", "GR"};
    return code < std::size(kNames) ? kNames[code] : "";
}

std::string MagBandName(TFilters filter) {
    // Indexed by the ordinal of TFilters, so the order must follow the enumeration.
    static constexpr const char* kNames[] = {"B",  "V",  "R",  "I",  "PG", "PR", "PI", "PZ",
                                             "PW", "SG", "SR", "SI", "SZ", "C",  ""};
    const auto i = static_cast<std::size_t>(filter);
    return i < std::size(kNames) ? kNames[i] : "";
}

namespace {
// Used in both directions, by MagBandNameEx and MagBandFromName, so the order must match the
// ordinals of TMagBand.
constexpr const char* kBandNames[] = {"B",  "V",  "R",  "I",  "SG", "SR", "SI", "SZ",
                                      "PG", "PR", "PI", "PZ", "PW", "GG", "GB", "GR"};
// This table and the hyphenated one must keep the same length and order: ColorIndexName checks the
// bounds of this one only, and ColorIndexFromName returns the position found here as the
// enumerator.
constexpr const char* kIndexNames[] = {"None", "BV", "VR", "VI", "PGR", "PRI", "PIZ", "SGR", "SRI", "SIZ"};
constexpr const char* kIndexNamesHyphen[] = {"None", "B-V",  "V-R", "V-I", "PG-R",
                                             "PR-I", "PI-Z", "SG-R", "SR-I", "SI-Z"};
}  // namespace

std::string MagBandNameEx(TMagBand band) {
    const auto i = static_cast<std::size_t>(band);
    return i < std::size(kBandNames) ? kBandNames[i] : "X";
}

TMagBand MagBandFromName(std::string_view name) {
    // Needs its own test, because the table holds this band as "GG".
    if (rtl::SameText(name, "G")) return TMagBand::mbGaiaG;
    for (std::size_t i = 0; i < std::size(kBandNames); ++i)
        if (rtl::SameText(name, kBandNames[i])) return static_cast<TMagBand>(i);
    return TMagBand::mbUnknown;
}

std::string ColorIndexName(TCIBand band, bool withHyphen) {
    const auto i = static_cast<std::size_t>(band);
    if (i >= std::size(kIndexNames)) return "";
    return withHyphen ? kIndexNamesHyphen[i] : kIndexNames[i];
}

TCIBand ColorIndexFromName(std::string_view name) {
    const std::string n = rtl::StringReplace(name, "-", "");
    for (std::size_t i = 0; i < std::size(kIndexNames); ++i)
        if (rtl::SameText(n, kIndexNames[i])) return static_cast<TCIBand>(i);
    return TCIBand::cibNone;
}

// --------------------------------------------------------- catalog magnitudes

TCatalogMagsF CatalogMagsToFloat(const TCatalogMagsI& mags, int scale) {
    TCatalogMagsF f;
    if (scale < 1) {
        // Field by field: the record is packed, and the result may be built
        // in place inside another packed record, so no pointer to a field
        // may be taken.
        f.B = f.V = f.R = f.I = f.SG = f.SR = f.SI = f.SZ = kMissingMag;
        f.BV = f.VR = f.VI = f.SGR = f.SRI = f.SIZ = kMissingMag;
        return f;
    }
    const int d = ScaleDecimals(scale);
    auto mag = [&](std::int16_t v) {
        return v == kMissingMagCode ? kMissingMag : RoundDecimals(static_cast<double>(v) / scale, d);
    };
    f.B = mag(mags.B);
    f.V = mag(mags.V);
    f.R = mag(mags.R);
    f.I = mag(mags.I);
    f.SG = mag(mags.SG);
    f.SR = mag(mags.SR);
    f.SI = mag(mags.SI);
    f.SZ = mag(mags.SZ);
    // The difference of two rounded magnitudes is rounded again inside IndexOf, as the subtraction
    // can leave a binary residue.
    f.BV = IndexOf(f.B, f.V, d);
    f.VR = IndexOf(f.V, f.R, d);
    f.VI = IndexOf(f.V, f.I, d);
    f.SGR = IndexOf(f.SG, f.SR, d);
    f.SRI = IndexOf(f.SR, f.SI, d);
    f.SIZ = IndexOf(f.SI, f.SZ, d);
    return f;
}

TCatalogMagsI CatalogMagsToInteger(const TCatalogMagsF& mags, int scale) {
    TCatalogMagsI r;
    if (scale < 1) {
        r.B = r.V = r.R = r.I = r.SG = r.SR = r.SI = r.SZ = kMissingMagCode;
        r.BV = r.VR = r.VI = r.SGR = r.SRI = r.SIZ = kMissingMagCode;
        return r;
    }
    r.B = Scaled(mags.B, scale);
    r.V = Scaled(mags.V, scale);
    r.R = Scaled(mags.R, scale);
    r.I = Scaled(mags.I, scale);
    r.SG = Scaled(mags.SG, scale);
    r.SR = Scaled(mags.SR, scale);
    r.SI = Scaled(mags.SI, scale);
    r.SZ = Scaled(mags.SZ, scale);
    // Indices come from the unrounded magnitudes, not from the scaled integers above, and may
    // differ from their difference by a unit. At scale 1000, 12.3456 and 12.3444 are stored as
    // 12346 and 12344, but their index 1.2 becomes 1.
    r.BV = ScaledIndex(mags.B, mags.V, scale);
    r.VR = ScaledIndex(mags.V, mags.R, scale);
    r.VI = ScaledIndex(mags.V, mags.I, scale);
    r.SGR = ScaledIndex(mags.SG, mags.SR, scale);
    r.SRI = ScaledIndex(mags.SR, mags.SI, scale);
    r.SIZ = ScaledIndex(mags.SI, mags.SZ, scale);
    return r;
}

// ----------------------------------------------------------------- geometry

double AngularSeparation(double ra1, double dec1, double ra2, double dec2) {
    constexpr double rad = std::numbers::pi / 180.0;
    const double p1 = dec1 * rad, p2 = dec2 * rad;
    // h is the squared sine of half the distance. For two points on the equator 90 degrees apart
    // it is 0.5, whose root has the arc sine 45 degrees, doubled to 90.
    const double h = Haversine(p1 - p2) + std::cos(p1) * std::cos(p2) * Haversine((ra1 - ra2) * rad);
    // Rounding may take h a hair outside 0..1 for coincident or opposite points.
    const double clamped = h < 0 ? 0 : h > 1 ? 1 : h;
    return 2.0 * std::asin(std::sqrt(clamped)) / rad;
}

double ArcTan2Full(double y, double x) {
    constexpr double pi = std::numbers::pi;
    // Tested first to avoid dividing by zero. The zero vector lands here as well and gives 3 pi/2,
    // unlike std::atan2.
    if (x == 0) return y > 0 ? pi / 2 : 3 * pi / 2;
    if (y == 0) return x > 0 ? 0 : pi;
    const double a = std::atan(y / x);
    // atan covers only the right half-plane, so the left half is turned by pi: (-1, -1) gives 45 +
    // 180 = 225 degrees. Below the axis on the right a full turn is added, so y = -1, x = 1 gives
    // 315.
    if (x < 0) return a + pi;
    if (y < 0) return a + 2 * pi;
    return a;
}

// --------------------------------------------------------------- the rest

std::string NumberedName(std::int32_t number, std::string_view name) {
    if (number <= 0) return std::string(name);
    // The brackets keep the number apart from a designation that starts with a year; "433 1995 XA"
    // would be hard to read.
    if (!name.empty() && name[0] >= '1' && name[0] <= '9')
        return "(" + std::to_string(number) + ") " + std::string(name);
    return std::to_string(number) + " " + std::string(name);
}

TOrbitalElements ReadElementsFromNotes(std::string_view notes) {
    TOrbitalElements e;
    rtl::TMemIniFile ini;
    ini.SetText(notes);
    constexpr std::string_view kSection = "ORBITAL_ELEMENTS";
    // Without the section the record is returned as constructed, whereas a section that lacks only
    // Number gives -1 there.
    if (!ini.SectionExists(kSection)) return e;
    e.Number = ini.ReadInteger(kSection, "Number", -1);
    e.Name = ini.ReadString(kSection, "Name", "");
    e.H = ini.ReadFloat(kSection, "H", 0);
    e.G = ini.ReadFloat(kSection, "G", 0);
    e.MeanAnom = ini.ReadFloat(kSection, "MeanAnom", 0);
    e.ArgPer = ini.ReadFloat(kSection, "ArgPer", 0);
    e.AscNode = ini.ReadFloat(kSection, "AscNode", 0);
    e.OrbInc = ini.ReadFloat(kSection, "OrbInc", 0);
    e.OrbEc = ini.ReadFloat(kSection, "OrbEc", 0);
    e.SMAxis = ini.ReadFloat(kSection, "SMAxis", 0);
    e.OscDate = ini.ReadFloat(kSection, "OscDate", 0);
    // The key is "PerJD", shorter than the field's name; notes already stored depend on this
    // spelling.
    e.PerihelionJD = ini.ReadFloat(kSection, "PerJD", 0);
    return e;
}

TOrbitalElements ReadTempElements(const db::TDataSet& table) {
    // Parses the notes afresh on each call, so the result follows the table's current row.
    return ReadElementsFromNotes(table.FieldByName("Notes").AsString());
}

}  // namespace vxl
