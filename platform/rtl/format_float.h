#pragma once
// Number to text: picture masks (FormatFloat), the general and fixed formats
// (FloatToStr, FloatToStrF) and integers (IntToStr, IntToHex).
//
// Decimal view of a double. Every float routine here first takes the value
// to 15 significant digits (the digits a double always holds; 18 at most when
// a routine is asked for more) and then rounds that decimal number half AWAY
// from zero at the decimals asked for. So a value reads the way FloatToStr
// prints it: 0.15 with "0.0" gives "0.2" and 2.675 with "0.00" gives "2.68",
// although both are stored a little below the half. A result that rounds to
// zero never carries a minus sign: -0.004 with "0.00" gives "0.00".
//
// NaN and infinities print as "NAN", "INF" and "-INF" in every format.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/format_settings.h"

namespace vxl::rtl {

enum class TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Formats value by a picture mask:
//   0        digit; prints a digit or a leading/trailing zero
//   #        digit; prints a digit only where it is significant
//   .        the decimal point (the first one; later ones are ignored). It is
//            printed only when at least one decimal digit follows it.
//   ,        anywhere before the decimal point: thousands separators every
//            three integer digits; the comma itself is not printed
//   E+ E- e+ e-  scientific notation; the zeros after the sign give the least
//            number of exponent digits. "E+" always prints the exponent's
//            sign, "E-" only a minus.
//   'xx' "xx"    literal text
//   ;        separates sections: positive;negative;zero. The negative section
//            prints no minus sign of its own; an empty or missing section
//            falls back to the first one (which then prints the minus).
// Every other character is copied. A minus sign goes in front of all that
// the section prints. Integer digits beyond the mask's digit
// places all print at the first place ("0" formats 1234 as "1234"); the
// least number of integer digits counts from the leftmost '0' ("0##" gives
// "007"). A value that rounds to zero at the mask's decimals is formatted as
// zero: with the zero section when the mask has one, else the first section.
// The decimals are rounded half away from zero (2.5 with "0" gives "3").
// Without scientific notation, a value of 1e18 or more prints in the general
// format. An empty mask gives FloatToStr's text.
std::string FormatFloat(std::string_view mask, double value);
std::string FormatFloat(std::string_view mask, double value, const TFormatSettings& fs);

// The shortest text of value at 15 significant digits: plain decimals, or
// scientific notation ("1E-5", "1.5E15") when the value is below 0.0001 or has
// more than 15 integer digits. Trailing zeros are dropped.
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& fs);

// value with precision significant digits (1..18) in the given format:
//   ffGeneral   as FloatToStr, digits = least number of exponent digits (0..4)
//   ffExponent  "-d.ddddE+ddd": precision digits in all, exponent with at
//               least digits (0..4) digits and always a sign
//   ffFixed     "-ddd.dd" with digits (0..18) decimals
//   ffNumber    as ffFixed with thousands separators
//   ffCurrency  as ffNumber, placed by the currency settings
// Fixed formats of values with more integer digits than precision fall back
// to ffGeneral.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs);

std::string IntToStr(std::int64_t value);

// Upper-case hexadecimal with at least digits digits. A negative value prints
// as the two's complement of its own width: IntToHex(-1, 1) is "FFFFFFFF" for
// a 32-bit argument and sixteen F for a 64-bit one.
std::string IntToHex(std::int32_t value, int digits);
std::string IntToHex(std::int64_t value, int digits);

}  // namespace vxl::rtl
