/*
 * Turns a variant into text by visiting the alternative it holds; only floating-point numbers and
 * date-times depend on the caller's format settings.
 */
#include "controls/entry/entry_variant.h"

#include <type_traits>

#include "controls/entry/wide_strings.h"
#include "platform/rtl/format_float.h"

namespace vxl {

std::string VariantToText(const TEntryVariant& Value, const rtl::TFormatSettings& Settings)
{
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // The branch is chosen at compile time, and types not named here must convert to an
            // integer: a std::uint8_t of 65 gives "65", not a letter.
            if constexpr (std::is_same_v<V, std::monostate>) return {};
            else if constexpr (std::is_same_v<V, bool>) return v ? "True" : "False";
            else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>)
                return rtl::FloatToStr(static_cast<double>(v), Settings);
            else if constexpr (std::is_same_v<V, TVarDate>) return rtl::DateTimeToStr(v.Value, Settings);
            else if constexpr (std::is_same_v<V, std::u16string>) return ToUtf8(v);
            else return std::to_string(static_cast<std::int64_t>(v));
        },
        Value);
}

}  // namespace vxl
