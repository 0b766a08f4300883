#pragma once
// A value of any kind as the controls take and give it through AsVariant:
// nothing (empty), a Boolean, an integer of one of the stored sizes, a
// floating-point number, a date-time or a text.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/date_time.h"
#include "platform/rtl/format_settings.h"

namespace vxl {

// A date-time held as a date (not as a plain number).
struct TVarDate {
    rtl::TDateTime Value = 0;
    friend bool operator==(const TVarDate&, const TVarDate&) = default;
};
using TEntryVariant = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, std::int64_t,
                                   float, double, TVarDate, std::u16string>;

// The value as text: "True"/"False", integers in decimal, numbers in the
// general format and date-times by the given settings; nothing gives "".
std::string VariantToText(const TEntryVariant& Value, const rtl::TFormatSettings& Settings);

}  // namespace vxl
