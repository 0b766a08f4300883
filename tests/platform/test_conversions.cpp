/*
 * Checks how the run-time library turns text into numbers and back, and how it rounds, mostly by
 * tables whose rows each run as one test. In the reading tables an empty optional marks a text
 * that must be rejected, and the result variable starts at a value that no row expects, which
 * shows whether a failed read touched it. Single tests beside the tables cover the raising and
 * default forms, message texts, format settings and non-finite values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/rtl/conversions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/rounding.h"

using namespace vxl::rtl;

namespace {

// One text read at both widths. The expectations are separate because "2147483648" fits 64 bits
// but not 32.
struct IntCase {
    const char* text;
    std::optional<std::int64_t> as32;  // nullopt: rejected
    std::optional<std::int64_t> as64;
};

// GoogleTest finds this by argument type and names a failing row by its text instead of dumping
// the bytes of the struct.
void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerText : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerText, ReadsOrRejects)
{
    const IntCase& c = GetParam();
    // No row expects 12345, so finding it afterwards means that nothing was written.
    int v32 = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v32), c.as32.has_value());
    if (c.as32) {
        EXPECT_EQ(v32, *c.as32);
    } else {
        EXPECT_EQ(v32, 12345) << "a failed read changed the result";
    }

    std::int64_t v64 = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v64), c.as64.has_value());
    if (c.as64) {
        EXPECT_EQ(v64, *c.as64);
    }
}

constexpr auto none = std::nullopt;

// Hex digits fill the bits of the type, decimals must fit its signed range: "$FFFFFFFF" is -1 as a
// 32-bit value and 4294967295 as a 64-bit one, while "$100000000" needs a 33rd bit and fails for
// 32. Blanks are allowed around a number but not inside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerText,
    ::testing::Values(
        IntCase{"0", 0, 0}, IntCase{"42", 42, 42}, IntCase{"-42", -42, -42}, IntCase{"+7", 7, 7},
        IntCase{" 12 ", 12, 12}, IntCase{"\t12\r\n", 12, 12}, IntCase{"007", 7, 7},
        IntCase{"$FF", 255, 255}, IntCase{"0x1f", 31, 31}, IntCase{"0XAbC", 0xABC, 0xABC},
        IntCase{"-$10", -16, -16},
        IntCase{"2147483647", 2147483647, 2147483647}, IntCase{"-2147483648", -2147483648LL, -2147483648LL},
        IntCase{"2147483648", none, 2147483648LL}, IntCase{"-2147483649", none, -2147483649LL},
        IntCase{"$FFFFFFFF", -1, 0xFFFFFFFFLL}, IntCase{"$100000000", none, 0x100000000LL},
        IntCase{"9223372036854775807", none, std::numeric_limits<std::int64_t>::max()},
        IntCase{"-9223372036854775808", none, std::numeric_limits<std::int64_t>::min()},
        IntCase{"9223372036854775808", none, none}, IntCase{"$FFFFFFFFFFFFFFFF", none, -1},
        IntCase{"", none, none}, IntCase{"  ", none, none}, IntCase{"-", none, none},
        IntCase{"$", none, none}, IntCase{"0x", none, none}, IntCase{"1,500", none, none},
        IntCase{"1.0", none, none}, IntCase{"12a", none, none}, IntCase{"1 2", none, none},
        IntCase{"--1", none, none}, IntCase{"$G", none, none}, IntCase{"1e3", none, none}));

TEST(IntegerText, RaisingAndDefaultForms)
{
    EXPECT_EQ(StrToInt("12"), 12);
    EXPECT_EQ(StrToIntDef("x", -7), -7);
    // The value lies beyond 32 bits, so getting it back instead of the default 0 shows a full
    // 64-bit read.
    EXPECT_EQ(StrToInt64Def("99999999999", 0), 99999999999LL);
    try {
        (void)StrToInt("1,500");
        // Reached only when nothing was raised; an exception of another type passes the catch
        // below and fails the test as well.
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1,500' is not a valid integer value");
    }
    EXPECT_THROW((void)StrToInt64("abc"), EConvertError);
}

struct FloatCase {
    const char* text;
    std::optional<double> value;
};

void PrintTo(const FloatCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FloatText : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatText, ReadsOrRejects)
{
    const FloatCase& c = GetParam();
    double v = -123.0;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.value.has_value());
    if (c.value) {
        EXPECT_DOUBLE_EQ(v, *c.value);
    } else {
        EXPECT_EQ(v, -123.0) << "a failed read changed the result";
    }
}

// Too small and too large differ: "1e-400" reads as 0, "1e400" is rejected. Digits may be missing
// on one side of the point (".5", "5.") but not on both. Words and hex forms that strtod would
// take, such as "nan" and "0x1p3", are rejected too.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatText,
    ::testing::Values(
        FloatCase{"12.5", 12.5}, FloatCase{" 12.5 ", 12.5}, FloatCase{"-0.25", -0.25}, FloatCase{"+3", 3},
        FloatCase{".5", 0.5}, FloatCase{"5.", 5}, FloatCase{"1.5e3", 1500}, FloatCase{"1.5E+3", 1500},
        FloatCase{"25E-1", 2.5}, FloatCase{"1E-5", 1e-5}, FloatCase{"0.1", 0.1}, FloatCase{"007.50", 7.5},
        FloatCase{"1e-400", 0.0}, FloatCase{"1.7976931348623157e308", 1.7976931348623157e308},
        FloatCase{"", none}, FloatCase{"   ", none}, FloatCase{"1,500", none}, FloatCase{"1,5", none},
        FloatCase{"1.2.3", none}, FloatCase{".", none}, FloatCase{"-", none}, FloatCase{"e5", none},
        FloatCase{"1e", none}, FloatCase{"1e+", none}, FloatCase{"nan", none}, FloatCase{"inf", none},
        FloatCase{"-INF", none}, FloatCase{"0x1p3", none}, FloatCase{"1e400", none},
        FloatCase{"12 5", none}, FloatCase{"12.5x", none}, FloatCase{"$10", none}));

// The separator replaces the point rather than joining it: with a comma set, "1.5" no longer reads
// and the default form falls back to 9.0.
TEST(FloatText, DecimalSeparatorComesFromTheSettings)
{
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(StrToFloat("1,5", fs), 1.5);
    EXPECT_THROW((void)StrToFloat("1.5", fs), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", 9.0, fs), 9.0);
}

TEST(FloatText, RaisingFormNamesTheText)
{
    try {
        (void)StrToFloat("1,500");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1,500' is not a valid floating point value");
    }
}

TEST(FloatText, ReadsBackWhatFloatToStrWrites)
{
    for (double v : {0.1, -2.5e-7, 123456.789, 1e15, 6.02214076e23, 1.0 / 3.0}) {
        const std::string s = FloatToStr(v);
        // Compared with std::stod on the same text first, which tests the reader alone; the
        // comparison with v below leaves a relative 1e-14 for digits that FloatToStr may not
        // write.
        EXPECT_DOUBLE_EQ(StrToFloat(s), std::stod(s)) << s;
        EXPECT_NEAR(StrToFloat(s), v, std::fabs(v) * 1e-14) << s;
    }
}

// A number is true unless it is zero. BoolToStr writes -1 for true unless its second argument asks
// for words.
TEST(BooleanText, ReadsWordsAndNumbers)
{
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool(" FALSE "));
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_TRUE(StrToBool("2"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_THROW((void)StrToBool("yes"), EConvertError);
    EXPECT_TRUE(StrToBoolDef("", true));
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
}

// The trunc field serves both Trunc, which gives an integer, and Int, which gives the same value
// as a double.
struct RoundCase {
    double x;
    std::int64_t round;
    std::int64_t trunc;
    double frac;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.x; }

class Rounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounding, RoundTruncFrac)
{
    const RoundCase& c = GetParam();
    EXPECT_EQ(Round(c.x), c.round);
    EXPECT_EQ(Trunc(c.x), c.trunc);
    EXPECT_DOUBLE_EQ(Int(c.x), static_cast<double>(c.trunc));
    // The tolerance is needed because 2.4999 - 2 is not exactly the double 0.4999.
    EXPECT_NEAR(Frac(c.x), c.frac, 1e-12);
}

// Halves go to the even neighbour (2.5 to 2, 3.5 to 4), while Trunc cuts towards zero. Frac keeps
// the sign, so -2.75 splits into -2 and -0.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rounding,
    ::testing::Values(RoundCase{2.5, 2, 2, 0.5}, RoundCase{3.5, 4, 3, 0.5}, RoundCase{-2.5, -2, -2, -0.5},
                      RoundCase{-3.5, -4, -3, -0.5}, RoundCase{2.4999, 2, 2, 0.4999},
                      RoundCase{-2.75, -3, -2, -0.75}, RoundCase{0.0, 0, 0, 0.0},
                      RoundCase{1e15 + 0.5, 1000000000000000, 1000000000000000, 0.5}));

TEST(Rounding, NoIntegerForNonFiniteOrHugeValues)
{
    // 9.3e18 is just past the 64-bit limit of about 9.22e18.
    for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 9.3e18, -9.3e18}) {
        EXPECT_THROW((void)Round(x), EInvalidOp) << x;
        EXPECT_THROW((void)Trunc(x), EInvalidOp) << x;
    }
    // The lowest 64-bit integer, -2^63, is exact as a double and must still be accepted.
    EXPECT_EQ(Trunc(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
}

// digit is a power of ten: -2 rounds to hundredths, 2 to hundreds.
struct RoundToCase {
    double x;
    int digit;
    double expected;
};

void PrintTo(const RoundToCase& c, std::ostream* os) { *os << c.x << " to " << c.digit; }

class RoundToTable : public ::testing::TestWithParam<RoundToCase> {};

TEST_P(RoundToTable, RoundsHalfToEven)
{
    const RoundToCase& c = GetParam();
    // Compared exactly, so the result must be the very double that the decimal literal gives.
    EXPECT_EQ(RoundTo(c.x, c.digit), c.expected);
}

// 1250 to digit 2 is 12.5 hundreds, a tie that goes to the even 12 and gives 1200; 0.125 to -2
// gives 0.12 the same way. 1e300 has no digits that small and comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundToTable,
    ::testing::Values(RoundToCase{1.2345678, -3, 1.235}, RoundToCase{0.125, -2, 0.12},
                      RoundToCase{0.375, -2, 0.38}, RoundToCase{-0.125, -2, -0.12},
                      RoundToCase{2.5, 0, 2.0}, RoundToCase{1234.0, 2, 1200.0}, RoundToCase{1250.0, 2, 1200.0},
                      RoundToCase{0.1 + 0.2, -6, 0.3}, RoundToCase{2451545.123456789, -7, 2451545.1234568},
                      RoundToCase{1e300, -6, 1e300}));

TEST(RoundToTable, NonFinitePassesThrough)
{
    // NaN is unequal to itself, hence isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(RoundTo(std::numeric_limits<double>::quiet_NaN(), -3)));
    EXPECT_EQ(RoundTo(std::numeric_limits<double>::infinity(), -3), std::numeric_limits<double>::infinity());
}

TEST(SameValue, AbsoluteAndDefaultTolerance)
{
    EXPECT_TRUE(SameValue(1.0, 1.0005, 0.001));
    EXPECT_FALSE(SameValue(1.0, 1.002, 0.001));
    // The sum misses 0.3 by about 5.6e-17, which the default tolerance must cover, yet a
    // difference of 1e-9 at 1.0 must count.
    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameValue(1.0, 1.0 + 1e-9));
    EXPECT_FALSE(SameValue(1.0, std::numeric_limits<double>::quiet_NaN(), 1.0));
}

}  // namespace
