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

std::string CutText(std::string_view Text, int Width)
{
    if (Width <= 0) return std::string(Text);
    // ASCII is the same in both code pages: only its length can change.
    if (std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(Text.substr(0, std::size_t(Width)));
    std::string bytes = Utf8ToWin1252(Text);
    if (bytes.size() > std::size_t(Width)) bytes.resize(std::size_t(Width));
    return Win1252ToUtf8(bytes);
}

bool ParseNumber(std::string_view Text, double& Value)
{
    double v = 0;
    if (!rtl::IniTextToFloat(rtl::TrimView(Text), v) || !std::isfinite(v)) return false;
    Value = v;
    return true;
}

bool ReadKey(rtl::TCustomIniFile& Ini, const std::string& Section, const TKey& Key, int Position, db::TValue& Out,
             std::string& Problem)
{
    std::string_view value;
    const bool present = Ini.ReadValue(Section, Key.Key, value);
    switch (Key.Kind) {
    case TKeyKind::True: Out = db::TValue::Boolean(true); return true;
    case TKeyKind::Text: Out = CutText(present ? value : std::string_view(Key.TextDefault), Key.Digits); return true;
    case TKeyKind::PositionName:
        Out = CutText(present ? std::string(value) : Key.TextDefault + std::to_string(Position), Key.Digits);
        return true;
    default: break;
    }
    const std::string_view text = present ? rtl::TrimView(value) : std::string_view();
    if (Key.Kind == TKeyKind::Number) {
        double v = Key.Default;
        if (!text.empty() && !ParseNumber(text, v)) {
            Problem = std::string(Key.Key) + ": \"" + std::string(text) + "\" is not a number";
            return false;
        }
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
    if (v < lo || v > hi) {
        Problem = std::string(Key.Key) + ": " + std::string(text) + " does not fit its field (" +
                  std::to_string(lo) + " to " + std::to_string(hi) + ")";
        return false;
    }
    Out = Key.Kind == TKeyKind::Bool ? db::TValue::Boolean(v != 0) : db::TValue(v);
    return true;
}

}  // namespace vxl::import_values
