/*
 * Fixes the exact text of the number formatting functions: FormatFloat with picture masks,
 * FloatToStr, FloatToStrF, IntToStr and IntToHex. The floating-point cases are mostly table rows,
 * each carrying its input and expected text through a parameterised test that makes one call and
 * compares strings. Since whole strings are compared, a change in rounding, sign, padding or
 * exponent width shows up as a failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/format_float.h"

using namespace vxl::rtl;

namespace {

struct MaskCase {
    const char* mask;
    double value;
    const char* expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << '"' << c.mask << "\" " << c.value; }

class FormatFloatMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatFloatMask, Formats)
{
    const MaskCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatMask,
    ::testing::Values(
        // Halves go away from zero, judged on the decimal the value reads as.
        MaskCase{"0", 2.5, "3"}, MaskCase{"0", 3.5, "4"}, MaskCase{"0", -2.5, "-3"},
        MaskCase{"0", 0.5, "1"}, MaskCase{"0", 0.49999999, "0"},
        MaskCase{"0.0", 0.05, "0.1"}, MaskCase{"0.0", 0.15, "0.2"}, MaskCase{"0.0", 0.25, "0.3"},
        MaskCase{"0.00", 0.125, "0.13"}, MaskCase{"0.00", 2.675, "2.68"},
        MaskCase{"0.00", 1.005, "1.01"}, MaskCase{"0.00", 9.995, "10.00"},
        MaskCase{"0.000", 1e-7, "0.000"}, MaskCase{"0.000", 0.1 + 0.2, "0.300"},
        // Rounding to zero never leaves a minus sign.
        MaskCase{"0.00", -0.004, "0.00"}, MaskCase{"0", -0.4, "0"},
        MaskCase{"0.00", -0.005, "-0.01"}, MaskCase{"0.00", -0.0, "0.00"}));

// A 0 forces a digit while # shows one only where needed, but integer places right of the first 0
// are forced too: 0## prints 7 as 007, ##0 prints it as 7. Integer digits beyond the mask are
// kept, so .00 prints 12.5 as 12.50. Grouping also covers padded zeros, as in 0,012.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, FormatFloatMask,
    ::testing::Values(
        MaskCase{"000", 7, "007"}, MaskCase{"0##", 7, "007"}, MaskCase{"##0", 7, "7"},
        MaskCase{"0", 1234, "1234"}, MaskCase{"00", 1234, "1234"},
        MaskCase{"#", 0, ""}, MaskCase{"#0.000", -0.5, "-0.500"}, MaskCase{"#.##", 0.5, ".5"},
        MaskCase{"#.##", 1, "1"}, MaskCase{"###0.0##", 1.5, "1.5"}, MaskCase{"###0.0##", 1.2345, "1.235"},
        MaskCase{"###0.0##", 2, "2.0"}, MaskCase{".00", 12.5, "12.50"},
        MaskCase{"#######.000000", 2460000.123456789, "2460000.123457"},
        MaskCase{"##0.0000000", 1.0 / 3.0, "0.3333333"},
        MaskCase{"#,##0.00", 1234567.891, "1,234,567.89"}, MaskCase{"#,##0.00", -1234.5, "-1,234.50"},
        MaskCase{"#,##0", 999, "999"}, MaskCase{"#,##0", 1000, "1,000"},
        MaskCase{"0,000", 12, "0,012"}, MaskCase{"#,##0", 123456789, "123,456,789"}));

// Sections are split at semicolons in the order positive, negative, zero. A semicolon inside
// quotes is literal text and must not split the mask, and a quoted # is no placeholder.
INSTANTIATE_TEST_SUITE_P(
    SectionsAndLiterals, FormatFloatMask,
    ::testing::Values(
        // The negative section prints no minus of its own: '-' is its literal.
        MaskCase{"+00;-00", 5, "+05"}, MaskCase{"+00;-00", -5, "-05"}, MaskCase{"+00;-00", 0, "+00"},
        MaskCase{"+#0.0;-#0.0", -12.34, "-12.3"},
        MaskCase{"0.00;(0.00);zero", -1.5, "(1.50)"}, MaskCase{"0.00;(0.00);zero", 0, "zero"},
        // A value that rounds to zero takes the zero section, else the first.
        MaskCase{"0.00;(0.00);zero", -0.001, "zero"}, MaskCase{"+0.00;-0.00", -0.001, "+0.00"},
        // Empty sections fall back to the first one, with a minus sign.
        MaskCase{"0.0;;z", -2, "-2.0"}, MaskCase{"0.0;", -2, "-2.0"},
        MaskCase{"0 'kg'", 3, "3 kg"}, MaskCase{"\"#\"0", 3, "#3"}, MaskCase{"0 'a;b'", 3, "3 a;b"},
        MaskCase{"0 x", 3, "3 x"}));

// The integer placeholders set how many digits stand before the point, so 00.0E+0 prints 12345 as
// 12.3E+3. Rounding comes before the exponent is settled: 9.999 rounds to 10.00 and must become
// 1.00E+01. E+ prints the exponent's sign either way, E- only a minus, and the exponent zeros are
// a minimum width, so 1.5e300 still shows three digits.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FormatFloatMask,
    ::testing::Values(
        MaskCase{"0.00E+00", 12345, "1.23E+04"}, MaskCase{"0.00E+00", 0.00012345, "1.23E-04"},
        MaskCase{"0.00E+00", 0, "0.00E+00"}, MaskCase{"0.00E-00", 12345, "1.23E04"},
        MaskCase{"0.00e-0", 0.00012345, "1.23e-4"}, MaskCase{"0.00E+00", 9.999, "1.00E+01"},
        MaskCase{"0.00E+00", -12345, "-1.23E+04"}, MaskCase{"00.0E+0", 12345, "12.3E+3"},
        MaskCase{"0.00E+00", 1.5e300, "1.50E+300"},
        MaskCase{"+0.000000E+000;-0.000000E+000;+0.000000E+000", -0.000123, "-1.230000E-004"},
        MaskCase{"+0.000000E+000;-0.000000E+000;+0.000000E+000", 0, "+0.000000E+000"},
        MaskCase{"+0.000000E+000;-0.000000E+000;+0.000000E+000", 2047.5, "+2.047500E+003"}));

// An empty mask gives the general format. The last row keeps 15 significant digits and fills the
// remaining integer places with zeros.
INSTANTIATE_TEST_SUITE_P(
    Special, FormatFloatMask,
    ::testing::Values(
        MaskCase{"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        MaskCase{"0.00", std::numeric_limits<double>::infinity(), "INF"},
        MaskCase{"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
        MaskCase{"", 1.5, "1.5"}, MaskCase{"", 1e-10, "1E-10"},
        // Beyond 18 integer digits a plain picture prints generally.
        MaskCase{"0", 1e20, "1E20"}, MaskCase{"0", 123456789012345678.0, "123456789012346000"}));

// In a mask the comma and point keep their roles whatever the settings say; only the printed
// characters change.
TEST(FormatFloat, UsesTheSettingsSeparators)
{
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1.234,50");
    EXPECT_EQ(FormatFloat("0.00E+00", 1234.5, fs), "1,23E+03");
}

struct FloatToStrCase {
    double value;
    const char* expected;
};

void PrintTo(const FloatToStrCase& c, std::ostream* os) { *os << c.expected; }

class FloatToStrTable : public ::testing::TestWithParam<FloatToStrCase> {};

TEST_P(FloatToStrTable, GeneralFormat) { EXPECT_EQ(FloatToStr(GetParam().value), GetParam().expected); }

// General format rounds to 15 significant digits, which hides the binary error of 0.1 + 0.2. The
// rows sit on both sides of the switch to an exponent: 0.0001 stays plain and 0.00001 does not,
// 999999999999999 stays plain and 1e15 does not.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTable,
    ::testing::Values(FloatToStrCase{0, "0"}, FloatToStrCase{-0.0, "0"}, FloatToStrCase{100, "100"},
                      FloatToStrCase{-1.5, "-1.5"}, FloatToStrCase{0.1 + 0.2, "0.3"},
                      FloatToStrCase{1.0 / 3.0, "0.333333333333333"}, FloatToStrCase{2.0 / 3.0, "0.666666666666667"},
                      FloatToStrCase{0.0001, "0.0001"}, FloatToStrCase{0.00001, "1E-5"},
                      FloatToStrCase{-0.000012345, "-1.2345E-5"},
                      FloatToStrCase{999999999999999, "999999999999999"},
                      FloatToStrCase{1e15, "1E15"}, FloatToStrCase{1.5e300, "1.5E300"},
                      FloatToStrCase{123456.789, "123456.789"}, FloatToStrCase{2451545.0, "2451545"},
                      FloatToStrCase{std::numeric_limits<double>::quiet_NaN(), "NAN"}));

// precision counts significant digits; digits means decimals for the fixed, number and currency
// formats, but the minimum number of exponent digits for ffExponent and ffGeneral.
struct FloatToStrFCase {
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* expected;
};

void PrintTo(const FloatToStrFCase& c, std::ostream* os) { *os << c.expected; }

class FloatToStrFTable : public ::testing::TestWithParam<FloatToStrFCase> {};

TEST_P(FloatToStrFTable, Formats)
{
    const auto& c = GetParam();
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected);
}

// Precision is applied before the decimals: 1.23456 with precision 3 is first cut to 1.23 and then
// padded to 1.2300. A fixed value with more integer digits than the precision turns to an
// exponent, as 1e20 does. With precision 18 the stored value of 0.1 shows through instead of being
// rounded away.
INSTANTIATE_TEST_SUITE_P(
    Formats, FloatToStrFTable,
    ::testing::Values(
        FloatToStrFCase{1234.5, TFloatFormat::ffExponent, 4, 2, "1.235E+03"},
        FloatToStrFCase{-0.00012, TFloatFormat::ffExponent, 3, 0, "-1.20E-4"},
        FloatToStrFCase{0, TFloatFormat::ffExponent, 3, 3, "0.00E+000"},
        FloatToStrFCase{1234.5678, TFloatFormat::ffFixed, 15, 2, "1234.57"},
        FloatToStrFCase{1234.5678, TFloatFormat::ffFixed, 15, 0, "1235"},
        FloatToStrFCase{1.23456, TFloatFormat::ffFixed, 3, 4, "1.2300"},
        FloatToStrFCase{-0.001, TFloatFormat::ffFixed, 15, 2, "0.00"},
        FloatToStrFCase{1e20, TFloatFormat::ffFixed, 15, 2, "1E20"},
        FloatToStrFCase{1234567.891, TFloatFormat::ffNumber, 15, 2, "1,234,567.89"},
        FloatToStrFCase{-1234.5, TFloatFormat::ffNumber, 15, 0, "-1,235"},
        FloatToStrFCase{1234.5, TFloatFormat::ffCurrency, 15, 2, "$1,234.50"},
        FloatToStrFCase{-1234.5, TFloatFormat::ffCurrency, 15, 2, "($1,234.50)"},
        FloatToStrFCase{123456.789, TFloatFormat::ffGeneral, 4, 0, "1.235E5"},
        FloatToStrFCase{123456.789, TFloatFormat::ffGeneral, 4, 2, "1.235E05"},
        FloatToStrFCase{0.1, TFloatFormat::ffGeneral, 18, 0, "0.100000000000000006"}));

// The digit count of IntToHex is a minimum, so 0x101C is not cut to one digit. Negative values
// print in two's complement at the width of the argument's type, eight digits for int and sixteen
// for std::int64_t. The smallest std::int64_t has no positive counterpart, so a conversion that
// simply negates it would overflow.
TEST(IntToText, DecimalAndHex)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x101C, 1), "101C");
    EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{-1}, 1), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{0x123456789}, 12), "000123456789");
}

}  // namespace
