/*
 * Checks how the user's regional settings are read from the system locale. Date formats in
 * strftime style are first turned into date pictures on their own, then single items are read
 * under the C locale, a German locale and a replaced source. The locale is chosen through
 * environment variables, so each change sits in a scope object that undoes it for the tests that
 * follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "locale_test_support.h"
#include "platform/os/user_locale.h"

namespace vxl::os {
namespace {

// Sets an environment variable for the scope and puts the old value back.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : name_(name)
    {
        // Copied at once, because the setenv below may invalidate the text getenv points to.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvScope()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope, as the literals used here do.
    const char* name_;
    // Empty means the variable was not set, which differs from set to an empty text; the
    // destructor then unsets it.
    std::optional<std::string> old_;
};

TEST(UserLocale, DateFormatsBecomeDatePictures)
{
    // Literal letters are quoted, so " de " becomes ' de ', while punctuation stays bare. The E
    // and O modifiers are dropped and %% gives one percent sign. A time field, a quote in the
    // format, an empty format or a lone percent sign gives no picture at all.
    const std::map<std::string, std::optional<std::string>> cases{
        {"%m/%d/%y", "MM/dd/yy"},
        {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},
        {"%F", "yyyy-MM-dd"},
        {"%D", "MM/dd/yy"},
        {"%e/%-m/%Y", "d/M/yyyy"},
        {"%A %d de %B de %Y", "dddd dd' de 'MMMM' de 'yyyy"},
        {"%Ey/%Om/%Od", "yy/MM/dd"},
        {"%d%%%m", "dd%MM"},
        {"%H:%M", std::nullopt},
        {"%d 'x'", std::nullopt},
        {"", std::nullopt},
        {"%", std::nullopt},
    };
    for (const auto& [format, picture] : cases) EXPECT_EQ(DatePictureOfFormat(format), picture) << format;
}

TEST(UserLocale, TheCLocaleGivesNothing)
{
    const EnvScope all("LC_ALL", "C");
    for (int i = 0; i <= static_cast<int>(TLocaleItem::SLongDate); ++i)
        EXPECT_EQ(GetUserLocaleInfo(static_cast<TLocaleItem>(i)), std::nullopt) << i;
}

TEST(UserLocale, ValuesOfASystemLocale)
{
    struct Case {
        const char* locale;
        // An empty text is a value the locale really has, as for S1159; nullopt says that no value
        // is available.
        std::map<TLocaleItem, std::optional<std::string>> values;
    };
    const Case cases[] = {
        {"de_DE",
         {{TLocaleItem::SDecimal, ","}, {TLocaleItem::SThousand, "."}, {TLocaleItem::SDate, "."},
          {TLocaleItem::SShortDate, "dd.MM.yyyy"}, {TLocaleItem::STime, ":"}, {TLocaleItem::ITLZero, "1"},
          {TLocaleItem::SCurrency, "\xe2\x82\xac"}, {TLocaleItem::ICurrency, "3"}, {TLocaleItem::ICurrDigits, "2"},
          {TLocaleItem::INegCurr, "8"}, {TLocaleItem::SCountry, "Deutschland"},
          {TLocaleItem::S1159, ""}, {TLocaleItem::SList, std::nullopt}, {TLocaleItem::SLongDate, std::nullopt}}},
    };
    for (const Case& c : cases) {
        locale_testing::NumericLocaleScope scope(c.locale);
        if (!scope.Active()) {
            // Reports the failure without leaving the test, so further locales in the table would
            // still run.
            ADD_FAILURE() << c.locale << " is neither installed nor can it be compiled";
            continue;
        }
        // LOCPATH is touched only when the scope names a folder for its locale.
        std::optional<EnvScope> path;
        if (!scope.LocalePath().empty()) path.emplace("LOCPATH", scope.LocalePath());
        const EnvScope all("LC_ALL", scope.Name());
        for (const auto& [item, value] : c.values)
            EXPECT_EQ(GetUserLocaleInfo(item), value) << c.locale << " item " << static_cast<int>(item);
    }
}

TEST(UserLocale, ATestSourceReplacesTheSystem)
{
    // The source that was active is handed back and must be put in again, or later tests would
    // read from this lambda.
    TUserLocaleSource previous = SetUserLocaleSource([](TLocaleItem item) -> std::optional<std::string> {
        if (item == TLocaleItem::SDecimal) return "#";
        return std::nullopt;
    });
    EXPECT_EQ(GetUserLocaleInfo(TLocaleItem::SDecimal), "#");
    EXPECT_EQ(GetUserLocaleInfo(TLocaleItem::SThousand), std::nullopt);
    SetUserLocaleSource(std::move(previous));
    const EnvScope all("LC_ALL", "C");
    EXPECT_EQ(GetUserLocaleInfo(TLocaleItem::SDecimal), std::nullopt);
}

}  // namespace
}  // namespace vxl::os
