// Numbers written to and read from files, SQL and the INI texts keep '.' as
// the decimal point whatever LC_NUMERIC says. The GUI library sets the
// process locale from the desktop session at start, so a German session has
// a decimal comma and a Pashto one a two-byte decimal point under every
// printf and strtod of the process.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/sql_text.h"
#include "platform/db/value.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/ini_file.h"
#include "platform/ui/application.h"
#include "tests/platform/locale_test_support.h"

namespace {

using vxl::locale_testing::NumericLocaleScope;

struct NumberCase {
    const char* what;
    std::function<std::string()> run;
    const char* expected;
};

std::string iniRoundTrip(double v)
{
    vxl::rtl::TMemIniFile ini;
    ini.WriteFloat("S", "K", v);
    return vxl::rtl::IniFloatToStr(ini.ReadFloat("S", "K", -1.0)) + " " + ini.ReadString("S", "K", "");
}

std::string parsed(bool ok, double v) { return ok ? vxl::rtl::FloatToStr(v) : "rejected"; }

const std::vector<NumberCase>& numberCases()
{
    using namespace vxl;
    static const std::vector<NumberCase> cases = {
        {"db FloatToText fraction", [] { return db::FloatToText(0.5); }, "0.5"},
        {"db FloatToText negative", [] { return db::FloatToText(-1234.25); }, "-1234.25"},
        {"db FloatToText exponent", [] { return db::FloatToText(1.5e-7); }, "1.5E-7"},
        {"db FloatToText large", [] { return db::FloatToText(1e20); }, "1E20"},
        {"TValue double as text", [] { return db::TValue(2.75).AsString(); }, "2.75"},
        {"TValue double to a text field",
         [] { return db::TValue(0.125).ConvertedTo(db::TFieldType::ftString).AsString(); }, "0.125"},
        {"TValue text as double", [] { return rtl::FloatToStr(db::TValue("2.5").AsFloat()); }, "2.5"},
        {"SQLNumber", [] { return db::SQLNumber(0.1); }, "0.1"},
        {"IniFloatToStr fraction", [] { return rtl::IniFloatToStr(1.2345); }, "1.2345"},
        {"IniFloatToStr negative", [] { return rtl::IniFloatToStr(-0.001); }, "-0.001"},
        {"IniFloatToStr exponent", [] { return rtl::IniFloatToStr(1.5e-5); }, "1.5E-5"},
        {"IniFloatToStr whole", [] { return rtl::IniFloatToStr(3050); }, "3050"},
        {"INI WriteFloat / ReadFloat", [] { return iniRoundTrip(12.375); }, "12.375 12.375"},
        {"IniTextToFloat",
         [] {
             double v = 0;
             const bool ok = vxl::rtl::IniTextToFloat("2.5", v);
             return parsed(ok, v);
         },
         "2.5"},
        {"FloatToStr", [] { return rtl::FloatToStr(0.25); }, "0.25"},
        {"FormatFloat", [] { return rtl::FormatFloat("0.000", 1.5); }, "1.500"},
        {"StrToFloat", [] { return rtl::FloatToStr(rtl::StrToFloat("3.75")); }, "3.75"},
    };
    return cases;
}

class NumbersUnderLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(NumbersUnderLocale, KeepThePoint)
{
    NumericLocaleScope locale(GetParam());
    if (!locale.Active()) GTEST_SKIP() << "locale " << GetParam() << " is not available";
    ASSERT_NE(NumericLocaleScope::DecimalPoint(), ".") << "the locale should change the decimal point";
    for (const NumberCase& c : numberCases()) EXPECT_EQ(c.run(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(DecimalCommaAndTwoBytePoint, NumbersUnderLocale, ::testing::Values("de_DE", "ps_AF"));

// An environment variable set for a scope, restored afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Starting the GUI takes the locale of the session (QApplication calls
// setlocale(LC_ALL, "")); the numeric part goes back to the program culture.
// Runs in a fresh process, as the program starts, with a German session.
TEST(GuiStartLocale, NumbersKeepThePoint)
{
    NumericLocaleScope locale("de_DE");
    if (!locale.Active()) GTEST_SKIP() << "locale de_DE is not available";
    std::optional<ScopedEnv> path;
    if (!locale.LocalePath().empty()) path.emplace("LOCPATH", locale.LocalePath());
    ScopedEnv session("LC_ALL", locale.Name());
    ScopedEnv display("QT_QPA_PLATFORM", "offscreen");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::setlocale(LC_ALL, "C");  // as every process starts
            const bool started = vxl::ui::TApplication::HasGui() || vxl::ui::Application().Initialize();
            const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
            const std::string point = std::localeconv()->decimal_point;
            const std::string text = vxl::rtl::IniFloatToStr(2.5) + vxl::db::FloatToText(0.5);
            // _Exit: no leak report of the GUI library in this child.
            std::_Exit(!started ? 3 : ctype == "C" ? 2 : (point == "." && text == "2.50.5") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
