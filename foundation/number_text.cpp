/*
 * Converts between numbers and text, tests and tidies typed numbers, and offers small helpers for
 * strings, lists and INI files. The number readers share ReadFloat, so text that does not parse or
 * is not finite counts as unreadable throughout. Separators come from one fixed culture, not from
 * the user's locale. Failures are reported through a default, an empty text or false.
 */
#include "foundation/number_text.h"

#include <cmath>

#include "foundation/code_points.h"
#include "foundation/st_strl.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// The program culture: '.' decimal point, '-' date and ':' time separator.
const rtl::TFormatSettings& ProgramCulture() {
    static const rtl::TFormatSettings culture;
    return culture;
}

// The finite test keeps infinities and NaN out of the callers' comparisons and rounding. On false,
// v may already have been changed, so callers must not use it.
bool ReadFloat(std::string_view s, double& v) { return rtl::TryStrToFloat(s, v) && std::isfinite(v); }

}  // namespace

double TextToFloatDef(std::string_view text, double epsilon, double def) {
    const std::string t = rtl::Trim(text);
    double v = 0;
    if (t.empty() || !ReadFloat(t, v)) return def;
    // An epsilon of 0 selects the built-in tolerance. A value within the tolerance yields def just
    // as unreadable text does, so "0.0" with def 5 gives 5.
    if (epsilon == 0) epsilon = 1e-12;
    return std::fabs(v) <= epsilon ? def : v;
}

std::string ZeroTextToDefault(std::string_view text, std::string_view def) {
    const std::string t = rtl::Trim(text);
    double v = 0;
    const bool zero = t.empty() || t == "0" || !ReadFloat(t, v) || std::fabs(v) <= 1e-7;
    if (!zero) return t;
    if (!rtl::Trim(def).empty()) return std::string(def);
    // Without a usable default, blank text and a plain "0" come back as they are, while "0.00" or
    // unreadable text becomes empty.
    return t.empty() || t == "0" ? t : std::string();
}

double TextToRoundedFloat(std::string_view text, double def, unsigned steps) {
    // The default goes through the same rounding as a value read from the text.
    double x = def;
    double v = 0;
    if (!rtl::Trim(text).empty() && ReadFloat(text, v)) x = v;
    const double scaled = x * steps;
    // A value whose scaled form overflows is a whole number, already a
    // multiple of 1/steps.
    if (steps == 0 || !std::isfinite(scaled)) return x;
    // In the default rounding mode halves go to the even neighbour. With steps 4, 2.3 scales to
    // 9.2, rounds to 9 and gives 2.25; 0.125 scales to 0.5, rounds to 0 and gives 0.
    return std::nearbyint(scaled) / steps;
}

std::string FormatFloatRight(double value, int width, int decimals) {
    // Only the low byte counts: 256 decimals act as 0, and -1 acts as 255.
    const int d = decimals & 0xFF;
    const std::string mask = d == 0 ? std::string("#0") : "#0." + std::string(static_cast<std::size_t>(d), '0');
    return LeftPad(rtl::FormatFloat(mask, value), width);
}

// Blanks and control characters are dropped even between digits, so "1 234..5" ends as "1234.5". A
// forbidden character returns false with text untouched, but a surplus separator is found only
// after text has been rewritten. Passing does not prove that the text parses, since the order of
// signs, digits and 'E' is not checked.
bool CleanNumberText(std::string& text, bool emptyResult) {
    const char dec = ProgramCulture().DecimalSeparator;
    auto allowed = [dec](char c) {
        return c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == dec;
    };
    std::string cleaned;
    for (char c : text) {
        if (allowed(c))
            cleaned.push_back(c);
        else if (static_cast<unsigned char>(c) > 32)
            return false;
    }
    text = cleaned;
    if (text.empty()) return emptyResult;

    const std::string twice(2, dec);
    const std::size_t pair = text.find(twice);
    // Only one doubled separator is forgiven: "1...5" becomes "1..5" here and fails the count
    // below.
    if (pair != std::string::npos) text.erase(pair, 1);

    std::size_t count = 0;
    for (char c : text)
        if (c == dec) ++count;
    if (count > 1) return false;
    if (text.front() == dec)
        text.insert(0, 1, '0');
    else if (text.back() == dec)
        text.push_back('0');
    return true;
}

std::string NormalizeDecimalSeparator(std::string_view text, bool toPoint) {
    std::string t(text);
    const char dec = ProgramCulture().DecimalSeparator;
    for (char& c : t) {
        if (toPoint && c == dec)
            c = '.';
        else if (!toPoint && c == '.')
            c = dec;
    }
    return t;
}

// Looks at the characters and not at their order, so dates and times such as "2024-01-31" or
// "12:30" pass; at least one digit is required.
bool IsNumberChars(std::string_view text) {
    const auto& fs = ProgramCulture();
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '-' && c != fs.DateSeparator && c != fs.DecimalSeparator &&
                 c != fs.TimeSeparator)
            return false;
    }
    return digit;
}

bool IsNumericText(std::string_view text, bool emptyResult) {
    const std::string t = rtl::Trim(text);
    if (t.empty()) return emptyResult;
    const char dec = ProgramCulture().DecimalSeparator;
    bool numberChar = false;
    for (char c : t)
        if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == dec) numberChar = true;
    double v = 0;
    return numberChar && ReadFloat(t, v);
}

std::string BoolToText(bool value, bool longForm, bool blankFalse, BoolTextKind kind) {
    struct Words {
        const char* trueLong;
        const char* falseLong;
        const char* trueShort;
        const char* falseShort;
    };
    static constexpr Words kWords[5] = {
        {"Yes", "No", "Y", "N"},
        {"True", "False", "T", "F"},
        {"One", "Zero", "1", "0"},
        {"Success", "Fail", "S", "F"},
        {"On", "Off", "On", "Off"},
    };
    int k = static_cast<int>(kind);
    // A kind beyond the table uses the True/False row instead of reading past its end.
    if (k > 4) k = 1;
    if (!value && blankFalse) {
        // The blanks match the width of the words they replace: four for "Zero", one for "0".
        if (kind == BoolTextKind::btkOneZero) return longForm ? "    " : " ";
        return "";
    }
    const Words& w = kWords[k];
    if (longForm) return value ? w.trueLong : w.falseLong;
    return value ? w.trueShort : w.falseShort;
}

// The length is taken modulo 256: 300 gives 44 blanks, and -1 gives 255.
std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n & 0xFF), ' '); }

std::string RepeatChar(char32_t ch, int n) {
    return FromCodePoints(std::u32string(static_cast<std::size_t>(n & 0xFF), ch));
}

std::string ReplaceBlanks(std::string_view text, std::string_view with) {
    return rtl::StringReplace(text, " ", with);
}

std::string CopySubstring(std::string_view text, int start, int count, bool trimIt) {
    const std::u32string t = ToCodePoints(text);
    // start is zero-based and counts code points, not bytes. The part lying before the text uses
    // up count: start -2 with count 5 copies the first three characters.
    if (start < 0) {
        count += start;
        start = 0;
    }
    std::string s;
    if (count > 0 && static_cast<std::size_t>(start) < t.size())
        s = FromCodePoints(t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
    return trimIt ? rtl::Trim(s) : s;
}

int FindInList(const rtl::TStringList& list, int start, int count, std::string_view text) {
    // The slice is trimmed but text is not, so a search text with outer blanks finds nothing.
    for (int i = 0; i < list.Count(); ++i)
        if (rtl::SameText(CopySubstring(list[i], start, count, true), text)) return i;
    return -1;
}

std::string DeleteCharsIn(std::string_view text, std::string_view chars) { return RemoveChars(text, chars); }

std::string FilterCharsIn(std::string_view text, std::string_view chars) { return KeepCharsOnly(text, chars); }

int SignOf(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

std::int32_t Cube(std::int32_t n) {
    // Multiplied unsigned because signed overflow is undefined; a large cube wraps instead, 2000
    // giving -589934592.
    const std::uint32_t u = static_cast<std::uint32_t>(n);
    return static_cast<std::int32_t>(u * u * u);
}

double Haversine(double x) { return (1.0 - std::cos(x)) / 2.0; }

std::unique_ptr<rtl::TStringList> NewStringList() {
    auto list = std::make_unique<rtl::TStringList>();
    list->SetWriteBOM(false);
    return list;
}

// Section names come from parsing the same lines, and the first line that matches each header gets
// a blank line before it. A header at the top, or one already preceded by a blank line, is left
// alone, so a second run adds nothing.
void SpaceIniSectionLines(rtl::TStringList& lines) {
    rtl::TStringList sections;
    rtl::TMemIniFile::FromText(lines.Text())->ReadSections(sections);
    for (const std::string& name : sections) {
        const std::string header = "[" + name + "]";
        for (int i = 0; i < lines.Count(); ++i) {
            if (!rtl::SameText(rtl::Trim(lines[i]), header)) continue;
            if (i > 0 && !rtl::Trim(lines[i - 1]).empty()) lines.Insert(i, "");
            break;
        }
    }
}

void SpaceIniSections(const std::string& fileName) {
    if (!rtl::FileExists(fileName)) return;
    rtl::TStringList sections;
    rtl::TMemIniFile(fileName).ReadSections(sections);
    // A file without sections is not rewritten.
    if (sections.IsEmpty()) return;

    auto lines = NewStringList();
    lines->LoadFromFile(fileName);
    SpaceIniSectionLines(*lines);
    lines->SaveToFile(fileName);
}

}  // namespace vxl
