#pragma once
// Text to number and Boolean conversions.
//
// Every reader accepts blanks and control characters before and after the
// number (" 12.5 " reads 12.5), as text from files and entry fields often has
// them. Nothing else is skipped: thousands separators ("1,500"), a second
// decimal separator, "nan", "inf", hexadecimal floats and empty text are
// rejected. The Str... forms raise EConvertError, the Try... forms return
// false and leave the result untouched, the ...Def forms return the default.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/format_settings.h"

namespace vxl::rtl {

// Integers: optional sign, then decimal digits, or hexadecimal digits after
// "$" or "0x"/"0X". A decimal value must lie in the type's range; unsigned
// hexadecimal may use the full width of the type and then reads as its two's
// complement ("$FFFFFFFF" is -1 for StrToInt). Error text:
// "'<text>' is not a valid integer value".
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& value);
std::int64_t StrToInt64(std::string_view s);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
bool TryStrToInt64(std::string_view s, std::int64_t& value);

// Floats: optional sign, digits with at most one decimal separator of the
// settings (".5" and "5." read), optional exponent "e"/"E" with sign and
// digits. A value beyond the double range is rejected; one too small for it
// reads as zero. Error text: "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& fs);
double StrToFloatDef(std::string_view s, double def);
double StrToFloatDef(std::string_view s, double def, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs);

// Booleans: "True" / "False" in any case, or a number (non-zero is true).
// Error text: "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view s);
bool StrToBoolDef(std::string_view s, bool def);
bool TryStrToBool(std::string_view s, bool& value);
// "-1" / "0", or "True" / "False" when useBoolStrs.
std::string BoolToStr(bool value, bool useBoolStrs = false);

}  // namespace vxl::rtl
