/*
 * Turns the text of one INI key into the typed value its column stores, or into a sentence saying
 * why it cannot. ReadKey branches on the key's kind: texts go through CutText, decimals through
 * ParseNumber, and whole numbers through a range check. A TLostCharacters object passed along
 * collects characters lost in conversion over many calls, until Clear empties it.
 */
#include "app/import/import_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/short_string.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"

namespace vxl::import_values {

namespace {

// Returns false and leaves lo and hi alone for kinds without a range. ReadKey can ignore the
// result because only whole-number kinds reach its call. Bool gets the full 64-bit range, so no
// parsed value is refused.
bool wholeNumberRange(TKeyKind kind, std::int64_t& lo, std::int64_t& hi)
{
    switch (kind) {
    case TKeyKind::Id: lo = 0; hi = std::numeric_limits<std::uint32_t>::max(); return true;
    case TKeyKind::Int32:
        lo = std::numeric_limits<std::int32_t>::min();
        hi = std::numeric_limits<std::int32_t>::max();
        return true;
    case TKeyKind::Word:
    case TKeyKind::Position: lo = 0; hi = std::numeric_limits<std::uint16_t>::max(); return true;
    case TKeyKind::Bool:
        lo = std::numeric_limits<std::int64_t>::min();
        hi = std::numeric_limits<std::int64_t>::max();
        return true;
    default: return false;
    }
}

}  // namespace

namespace {

constexpr int kLostNamed = 3;  // fields named in a CAUTION line

bool IsAscii(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A text converted holds more '?' than it had: characters were lost.
bool LostInConversion(std::string_view Text, std::string_view Bytes)
{
    return std::count(Bytes.begin(), Bytes.end(), '?') > std::count(Text.begin(), Text.end(), '?');
}

}  // namespace

void TLostCharacters::Note(std::string_view Field, std::string_view Text)
{
    // count_ goes on rising after the third field, so that Text can give the rest: five notes name
    // three fields and end in "and 2 more".
    if (count_++ >= kLostNamed) return;
    if (!named_.empty()) named_ += "; ";
    named_.append(Field).append(" \"").append(Text).append("\"");
}

std::string TLostCharacters::Text() const
{
    if (count_ <= kLostNamed) return named_;
    return named_ + "; and " + std::to_string(count_ - kLostNamed) + " more";
}

std::string TLostCharacters::Caution() const
{
    return "Characters the code page cannot hold were stored as '?': " + Text();
}

void TLostCharacters::Clear()
{
    named_.clear();
    count_ = 0;
}

bool FitsCodePage(std::string_view Text) { return IsAscii(Text) || !LostInConversion(Text, Utf8ToWin1252(Text)); }

std::string CutText(std::string_view Text, int Width, std::string_view Field, TLostCharacters* Lost)
{
    // Without a width the text is returned unconverted, so nothing is replaced or noted.
    if (Width <= 0) return std::string(Text);
    // ASCII is the same in both code pages: only its length can change.
    if (IsAscii(Text)) return std::string(Text.substr(0, std::size_t(Width)));
    // Width counts single-byte characters, so the cut is made on converted bytes: "éabc" at width
    // 3 gives "éab", though é takes two bytes in UTF-8.
    std::string bytes = Utf8ToWin1252(Text);
    if (Lost && LostInConversion(Text, bytes)) Lost->Note(Field, Text);
    if (bytes.size() > std::size_t(Width)) bytes.resize(std::size_t(Width));
    return Win1252ToUtf8(bytes);
}

bool ParseNumber(std::string_view Text, double& Value)
{
    double v = 0;
    const std::string_view t = rtl::TrimView(Text);
    // The short form needs a point: "12.50" is read here as 1250 / 100, while "12" goes on to
    // IniTextToFloat. Value is written only on success.
    if (ShortDecimal(t, v)) {
        Value = v;
        return true;
    }
    if (!rtl::IniTextToFloat(t, v) || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

bool ReadKey(rtl::TCustomIniFile& Ini, const std::string& Section, const TKey& Key, int Position, db::TValue& Out,
             std::string& Problem, TLostCharacters* Lost)
{
    std::string_view value;
    const bool present = Ini.ReadValue(Section, Key.Key, value);
    // The field's name is built only for a non-ASCII text with Lost given, which spares most keys
    // the string.
    const auto field = [&] { return Section + " " + Key.Key; };
    switch (Key.Kind) {
    case TKeyKind::True: Out = db::TValue::Boolean(true); return true;
    case TKeyKind::Text:
        Out = CutText(present ? value : std::string_view(Key.TextDefault), Key.Digits,
                      Lost && present && !IsAscii(value) ? field() : std::string(), Lost);
        return true;
    case TKeyKind::PositionName:
        // With TextDefault "Star" and Position 3, a missing key gives "Star3", which is then cut
        // to the width like a text that was read.
        Out = CutText(present ? std::string(value) : Key.TextDefault + std::to_string(Position), Key.Digits,
                      Lost && present && !IsAscii(value) ? field() : std::string(), Lost);
        return true;
    default: break;
    }
    // For the numeric kinds a blank value counts as missing and leaves the default in place.
    const std::string_view text = present ? rtl::TrimView(value) : std::string_view();
    if (Key.Kind == TKeyKind::Number) {
        double v = Key.Default;
        if (!text.empty() && !ParseNumber(text, v)) {
            Problem = std::string(Key.Key) + ": \"" + std::string(text) + "\" is not a number";
            return false;
        }
        // RoundTo takes a power of ten, hence the minus sign: Digits 3 rounds to 10^-3. The
        // default is rounded as well.
        Out = rtl::RoundTo(v, -Key.Digits);
        return true;
    }
    std::int64_t v = Key.Kind == TKeyKind::Position ? Position : std::int64_t(Key.Default);
    if (!text.empty() && !rtl::IniTextToInt64(text, v)) {
        Problem = std::string(Key.Key) + ": \"" + std::string(text) + "\" is not a whole number";
        return false;
    }
    std::int64_t lo = 0, hi = 0;
    wholeNumberRange(Key.Kind, lo, hi);
    // Defaults are checked like read values. A Word key holding 70000 is refused because it
    // exceeds 65535, where storing it in 16 bits would wrap to 4464.
    if (v < lo || v > hi) {
        Problem = std::string(Key.Key) + ": " + std::string(text) + " does not fit its field (" +
                  std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    }
    Out = Key.Kind == TKeyKind::Bool ? db::TValue::Boolean(v != 0) : db::TValue(v);
    return true;
}

}  // namespace vxl::import_values
