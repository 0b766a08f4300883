/*
 * Pins down the exact text Format returns and the exact message it raises for a bad format string.
 * Rows of each table run through one parameterised test: valid rows compare the returned text, bad
 * rows must raise EConvertError with the whole message matching. A separate test passes its own
 * separators instead of relying on the default settings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

using namespace vxl::rtl;

namespace {

struct FormatCase {
    const char* fmt;
    std::vector<TFormatArg> args;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup to show a row by its format string, so it
// must stay in the namespace of FormatCase.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << '"' << c.fmt << '"'; }

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Format(c.fmt, c.args), c.expected);
}

// An argument keeps the width of its C++ type: with %u, -1 prints as 4294967295 when passed as
// int. Precision is a minimum digit count without the sign, so %.4d turns -5 into -0005.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatTable,
    ::testing::Values(
        FormatCase{"%d", {42}, "42"}, FormatCase{"%5d|", {42}, "   42|"}, FormatCase{"%-5d|", {42}, "42   |"},
        FormatCase{"%.4d", {-5}, "-0005"}, FormatCase{"%d%%", {42}, "42%"},
        FormatCase{"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
        FormatCase{"%u", {-1}, "4294967295"}, FormatCase{"%u", {std::int64_t{-1}}, "18446744073709551615"},
        FormatCase{"%x", {255}, "FF"}, FormatCase{"%.4x", {255}, "00FF"}, FormatCase{"%x", {-1}, "FFFFFFFF"},
        FormatCase{"%.4x%.4x", {0x0409, 0x04E4}, "040904E4"}, FormatCase{"%p", {0x1234}, "0000000000001234"},
        FormatCase{"%s=%d", {"Count", 3}, "Count=3"},
        FormatCase{"%d,%d,%d,%d", {10, 20, 300, 400}, "10,20,300,400"}));

// Precision counts decimals for %f but significant digits for %e, so %.3e gives 1.23E+003. The
// double nearest to -1.005 lies slightly closer to zero, yet the result must be -1.01, so rounding
// the raw binary value would fail.
INSTANTIATE_TEST_SUITE_P(
    Floats, FormatTable,
    ::testing::Values(
        FormatCase{"%.3f", {3.14159}, "3.142"}, FormatCase{"%f", {2.5}, "2.50"}, FormatCase{"%.0f", {2.5}, "3"},
        FormatCase{"%8.2f|", {-1.005}, "   -1.01|"}, FormatCase{"%.2f", {-0.001}, "0.00"},
        FormatCase{"%e", {1000.0}, "1.00000000000000E+003"}, FormatCase{"%.3e", {1234.5}, "1.23E+003"},
        FormatCase{"%g", {0.5}, "0.5"}, FormatCase{"%g", {1e-7}, "1E-7"}, FormatCase{"%.3g", {1234.5}, "1.23E3"},
        FormatCase{"%n", {1234567.891}, "1,234,567.89"}, FormatCase{"%.0n", {1234.5}, "1,235"},
        FormatCase{"%m", {-12.5}, "($12.50)"}, FormatCase{"%f", {2.5f}, "2.50"}));

// An index also moves the position for later specifiers: in %1:s %s %0:s the first takes b, the
// plain one goes on to c, and the last returns to a.
INSTANTIATE_TEST_SUITE_P(
    TextsAndIndexes, FormatTable,
    ::testing::Values(
        FormatCase{"%-5s|", {"ab"}, "ab   |"}, FormatCase{"%5s|", {"ab"}, "   ab|"},
        FormatCase{"%.2s", {"abcdef"}, "ab"}, FormatCase{"%*.*s|", {5, 2, "abcdef"}, "   ab|"},
        FormatCase{"%*d|", {-4, 7}, "7   |"}, FormatCase{"%s", {'x'}, "x"},
        FormatCase{"%s", {std::string("a%db")}, "a%db"}, FormatCase{"%s", {""}, ""},
        FormatCase{"%2:s %0:d", {7, 8.0, "two"}, "two 7"},
        FormatCase{"%1:s %s %0:s", {"a", "b", "c"}, "b c a"},
        FormatCase{"%s.%s", {"Form1", "Caption"}, "Form1.Caption"},
        FormatCase{"no specifiers", {}, "no specifiers"}, FormatCase{"100%%", {}, "100%"}));

TEST(Format, FloatsUseTheSettingsSeparators)
{
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = ' ';
    EXPECT_EQ(Format("%.2f|%n|%e", {1.5, 1234.5, 1.0}, fs), "1,50|1 234,50|1,00000000000000E+000");
}

struct BadFormatCase {
    const char* fmt;
    std::vector<TFormatArg> args;
    const char* message;
};

void PrintTo(const BadFormatCase& c, std::ostream* os) { *os << '"' << c.fmt << '"'; }

class FormatErrors : public ::testing::TestWithParam<BadFormatCase> {};

TEST_P(FormatErrors, RaiseConvertError)
{
    const BadFormatCase& c = GetParam();
    try {
        (void)Format(c.fmt, c.args);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

// Integers and floating-point values are not converted into each other, so %d refuses 1.5 and %f
// refuses 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatErrors,
    ::testing::Values(
        BadFormatCase{"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        BadFormatCase{"%f", {3}, "Format '%f' invalid or incompatible with argument"},
        BadFormatCase{"%s", {3}, "Format '%s' invalid or incompatible with argument"},
        BadFormatCase{"%k", {3}, "Format '%k' invalid or incompatible with argument"},
        BadFormatCase{"abc%", {3}, "Format 'abc%' invalid or incompatible with argument"},
        BadFormatCase{"%5", {3}, "Format '%5' invalid or incompatible with argument"},
        BadFormatCase{"%*d", {"x", 3}, "Format '%*d' invalid or incompatible with argument"},
        BadFormatCase{"%99999999d", {3}, "Format '%99999999d' invalid or incompatible with argument"},
        BadFormatCase{"%d %d", {3}, "No argument for format '%d %d'"},
        BadFormatCase{"%3:d", {1, 2}, "No argument for format '%3:d'"}));

}  // namespace
