#pragma once
// TValue: one value of a field or parameter as SQLite holds it (null, 64-bit
// integer, double, text, blob), with the conversions the datasets offer.
//
// Conversions follow the data-access layer's rules: a null reads as "", 0,
// 0.0 and false; a text converts to a number only when it holds one (blanks
// around it allowed) and raises rtl::EConvertError otherwise; a double reads
// as an integer rounded half to even; a double reads as text with up to 15
// significant digits and '.' as decimal point (FloatToText).
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vxl::db {

using TBytes = std::vector<std::uint8_t>;

// The kind of a field, from the column's declared type (SQLite's affinity
// rules) or from a TMemTable's field definition.
enum class TFieldType : std::uint8_t {
    ftUnknown,   // no declared type: whatever the value holds
    ftString,
    ftInteger,
    ftFloat,
    ftBoolean,
    ftDateTime,  // a day count from 1899-12-30, held as a double
    ftBlob
};

// The field type SQLite's affinity rules give a declared column type
// ("INTEGER", "VARCHAR(20)", "REAL", "BLOB", "BOOLEAN", "DATETIME", ...).
TFieldType FieldTypeOfDeclaredType(std::string_view declaredType);

class TValue {
public:
    enum class Kind : std::uint8_t { Null, Integer, Float, Text, Blob };

    TValue() = default;
    TValue(std::int64_t v) : v_(v) {}
    TValue(int v) : v_(std::int64_t(v)) {}
    TValue(unsigned v) : v_(std::int64_t(v)) {}
    TValue(long long v) : v_(std::int64_t(v)) {}
    TValue(double v) : v_(v) {}
    TValue(std::string v) : v_(std::move(v)) {}
    TValue(std::string_view v) : v_(std::string(v)) {}
    TValue(const char* v) : v_(std::string(v)) {}
    TValue(TBytes v) : v_(std::move(v)) {}

    static TValue Null() { return TValue(); }
    static TValue Boolean(bool b) { return TValue(std::int64_t(b ? 1 : 0)); }
    static TValue Blob(std::string_view bytes) { return TValue(TBytes(bytes.begin(), bytes.end())); }

    Kind GetKind() const { return Kind(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }

    std::int64_t AsInteger() const;
    double AsFloat() const;
    std::string AsString() const;
    bool AsBoolean() const;
    TBytes AsBlob() const;

    // The value converted to what a field of this type holds (a text "12" in
    // an integer field becomes 12); a value that does not convert stays as
    // it is, as SQLite's column affinity does.
    TValue ConvertedTo(TFieldType type) const;

    // Same kind and same content (a null equals a null).
    friend bool operator==(const TValue& a, const TValue& b) { return a.v_ == b.v_; }

    // Direct access for the layer.
    const std::int64_t* IfInteger() const { return std::get_if<std::int64_t>(&v_); }
    const double* IfFloat() const { return std::get_if<double>(&v_); }
    const std::string* IfText() const { return std::get_if<std::string>(&v_); }
    const TBytes* IfBlob() const { return std::get_if<TBytes>(&v_); }
    std::string* IfText() { return std::get_if<std::string>(&v_); }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, TBytes> v_;
};

// Text of a double with up to 15 significant digits, '.' as decimal point and
// an exponent written "E" with a sign only when negative ("1E20", "1.5E-7").
std::string FloatToText(double v);

}  // namespace vxl::db
