#pragma once
// Values and bounds of an entry field: the 10-byte bound record with its
// stored form, the bound's text in each data type, the initial value a
// field starts with, cents and the text of an error code.
//
// - Integer bounds follow the integer base of the picture ('K' hex, 'O'
//   octal, 'b' binary); a hexadecimal Byte bound of 255 reads "FF".
// - Float bounds of Extended, Double, Single and Comp are kept as 80-bit
//   extended reals (long double on x86-64); Real bounds as a Double.
// - A text that does not fit the data type fails; the bound is untouched.
#include <array>
#include <cstdint>
#include <string>

#include "controls/entry/entry_field_model.h"
#include "platform/rtl/streams.h"

namespace vxl {

class TOvcIntlSup;

// The bound record: every member starts at the first byte.
struct TRangeType {
    std::array<std::uint8_t, 10> rt10{};

    std::int64_t Long() const;
    void SetLong(std::int64_t v);
    double Real() const;
    void SetReal(double v);
    long double Ext() const;
    void SetExt(long double v);
    char16_t Char() const;
    void SetChar(char16_t v);
    std::int32_t Int32() const;  // rtDate, rtTime
    void SetInt32(std::int32_t v);

    bool operator==(const TRangeType&) const = default;
};

// The stored form ("RangeHigh", "RangeLow"): the 10 bytes as they are.
void WriteRange(rtl::TStream& stream, const TRangeType& range);
// Reads 10 bytes; false (and range untouched) when the stream ends first.
// The bound is then brought into the data type's form: an Extended bound
// is limited to +-1.7e308, integer bounds are sign-extended from their
// stored width.
bool ReadRange(rtl::TStream& stream, TRangeType& range, std::uint8_t dataType, bool high);

// Whether the bounds of a data type are stored (all but String, Boolean,
// YesNo).
bool HasStoredRange(std::uint8_t dataType);

// What the text of a bound depends on besides its data type.
struct TRangeTextFormat {
    std::u16string Picture = u"X";
    int MaxLength = 15;
    int DecimalPlaces = 0;
    int Epoch = 0;
    const TOvcIntlSup* IntlSup = nullptr;  // the field's own; DefaultIntlSup() when null
};

std::u16string RangeToText(const TRangeType& range, std::uint8_t dataType, const TRangeTextFormat& fmt);
// Converts text into range (starting from the blank bound); false when it
// does not convert or does not fit the type, and range is then untouched.
bool TextToRange(const std::u16string& text, std::uint8_t dataType, const TRangeTextFormat& fmt, TRangeType& range);

// A bound given in the data type's own member brought into the stored form
// (SetRangeHi, SetRangeLo).
TRangeType NormalizeRange(const TRangeType& given, std::uint8_t dataType);

// The value a field starts with, in the data type's own form and size
// (Data types of the table: 0 or the lower bound when 0 is outside the
// range, blank for Char, -1 for Date and Time, 0 otherwise).
TRangeType InitialValue(std::uint8_t dataType, const TRangeType& lo, const TRangeType& hi);

// value x 100 rounded to the nearest integer, halves to even.
std::int32_t ValueToCents(double value);

// The message of an entry-field error code; codes from 0x8000 report the
// controller's text.
std::string EntryErrorText(int code, const std::string& controllerErrorText);

}  // namespace vxl
