#pragma once
// Format: text built from a format string and a list of arguments.
//
// A specifier is  % [index :] [-] [width] [. precision] type
//   index      argument number (from 0) for this specifier; the following
//              specifiers continue after it ("%1:s %0:s" swaps two texts)
//   -          left-justify within width
//   width      least width, padded with blanks; '*' takes it from the next
//              (integer) argument, a negative value meaning left-justify
//   precision  '*' takes it from the next (integer) argument
//   type (either case):
//     d  decimal integer; precision = least digits, padded with zeros
//     u  as d, a negative value read as unsigned of the argument's width
//     x  upper-case hexadecimal; precision = least digits
//     e  scientific "-d.ddd...E+ddd"; precision = significant digits (15)
//     f  fixed "-ddd.ddd"; precision = decimals (2)
//     g  shortest of fixed and scientific; precision = significant digits (15)
//     n  as f with thousands separators
//     m  money by the currency settings; precision = decimals
//     s  text; precision = the most characters taken
//     p  an integer as a 16-digit hexadecimal address
//   %% prints one '%'.
// Floats take the decimal and thousands separators of the settings. A
// specifier that does not parse, or an argument of the wrong kind, raises
// EConvertError "Format '<fmt>' invalid or incompatible with argument"; a
// missing argument raises EConvertError "No argument for format '<fmt>'".
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rtl/format_settings.h"

namespace vxl::rtl {

// One argument of Format: an integer, a float or a text. Integers remember
// whether they came from a type wider than 32 bits, which only %u and %x of
// negative values show.
class TFormatArg {
public:
    template <std::integral T>
    TFormatArg(T v) : value_(static_cast<std::int64_t>(v)), wide_(sizeof(T) > 4) {}
    TFormatArg(char c) : value_(std::string(1, c)) {}
    TFormatArg(bool b) : value_(std::int64_t{b ? 1 : 0}) {}
    TFormatArg(double v) : value_(v) {}
    TFormatArg(float v) : value_(static_cast<double>(v)) {}
    TFormatArg(const char* s) : value_(std::string(s)) {}
    TFormatArg(std::string s) : value_(std::move(s)) {}
    TFormatArg(std::string_view s) : value_(std::string(s)) {}

    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const double* floating() const { return std::get_if<double>(&value_); }
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    bool wide() const { return wide_; }

private:
    std::variant<std::int64_t, double, std::string> value_;
    bool wide_ = false;
};

std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args);
std::string Format(std::string_view fmt, const std::vector<TFormatArg>& args,
                   const TFormatSettings& fs);

}  // namespace vxl::rtl
