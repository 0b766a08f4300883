#pragma once
// Sexagesimal angles as text. Degrees (declinations, latitudes) are signed;
// hours (right ascensions) count 15 degrees each.
//
// The readers give a sentinel for any text they cannot read, a part that is
// not a number included, and for a text whose parts add up to no finite
// value: kBadDegrees (-99) for degrees, kBadHours (-1) for hours. They never
// raise.
//
// The writers round to the shown resolution first and then split, so a field
// never shows 60 and hours wrap to 00 at 24: every text they write reads back
// to the value within half a unit of its last digit.
#include <string>
#include <string_view>

namespace vxl {

constexpr double kBadDegrees = -99.0;
constexpr double kBadHours = -1.0;

// "+dd mm ss.s" (ShortForm: "+dd mm"; DecimalMinutes: "+dd mm.m") split at
// any of the separator characters; the sign is required, degrees 0..90,
// minutes 0..59 (below 60 when decimal), seconds below 60, and the whole at
// most 90 degrees. Missing minutes and seconds count as 0. Not rounded.
double DMSTextToDegreesSep(std::string_view text, std::string_view separators, bool shortForm,
                           bool decimalMinutes);
// Degrees, minutes and optional seconds separated by blanks, ':', 'D', 'M',
// 'S', the degree sign, an apostrophe or a double quote ("-12 30 36",
// "+05 30.5", "12°30'36\""); minutes with a decimal point are decimal
// minutes. A leading '-' negates. Rounded to 6 decimals.
double DMSTextToDegrees(std::string_view text);
// Hours, minutes and seconds split at separator (blanks count as one too);
// missing parts count as 0 (ShortForm or DecimalMinutes: hours and decimal
// minutes). No range checks, not rounded.
double HMSTextToDegreesSep(std::string_view text, std::string_view separator, bool shortForm,
                           bool decimalMinutes);
// Hours, minutes and optional seconds separated by blanks, ':', 'H', 'M' or
// 'S'; minutes with a decimal point are decimal minutes. Rounded to 6
// decimals.
double HMSTextToDegrees(std::string_view text);

// Whole degrees by mask ("+00;-00" when blank), then minutes and seconds (or
// decimal minutes), each after separator, with decimals decimals on the last
// field (decimals < 0: 3 with highPrecision, else 2). A negative value starts
// with '-'; a value of zero or more starts with '+' when mask holds one.
// A value that is not finite, or beyond 1e12 degrees, gives "".
std::string DegreesToDMSText(double value, std::string_view separator, std::string_view mask,
                             bool decimalMinutes, int decimals, bool highPrecision);
// Hours "00", then minutes and seconds (or decimal minutes) as above, of the
// angle taken into 0..360. A value that is not finite gives "".
std::string DegreesToHMSText(double value, std::string_view separator, bool decimalMinutes,
                             int decimals, bool highPrecision);

}  // namespace vxl
