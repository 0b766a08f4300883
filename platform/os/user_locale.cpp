/*
 * Answers locale questions one item at a time, from a replacement source or from the C library's
 * locale data. GetUserLocaleInfo asks the source held by ReplacedSource when there is one;
 * otherwise SystemValue opens a TCategoryLocale for the item's category, reads the raw entries and
 * converts them to the Windows forms. The separator, leading-zero and date picture code all step
 * through formats with ReadConversion. The replacement source is shared state without a lock, so
 * it must not be changed while another thread reads.
 */
#include "platform/os/user_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vxl::os {

namespace {

// A static inside a function is built on the first call, so other static objects can use it
// whatever their initialization order.
TUserLocaleSource& ReplacedSource()
{
    static TUserLocaleSource source;
    return source;
}

// The locale name the environment gives a category, as setlocale(cat, "")
// would take it.
std::string EnvironmentLocaleName(const char* categoryVariable)
{
    // The first variable that is set and not empty wins: with LC_ALL empty, LC_TIME=de_DE.UTF-8
    // and LANG=en_US.UTF-8, the time category uses de_DE.UTF-8.
    for (const char* var : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return "C";
}

bool IsPlainCLocale(const std::string& name)
{
    // The prefix test takes in names such as "C.UTF-8".
    return name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

// The environment's locale for one category; nullptr for the C locale and
// for names the system does not have.
class TCategoryLocale {
public:
    TCategoryLocale(int categoryMask, const char* categoryVariable)
    {
        const std::string name = EnvironmentLocaleName(categoryVariable);
        // A separate locale object leaves the process-wide locale alone, so number formatting
        // elsewhere in the program does not change. newlocale returns null for a name it cannot
        // load, and the object then tests false.
        if (!IsPlainCLocale(name)) locale_ = newlocale(categoryMask, name.c_str(), static_cast<locale_t>(nullptr));
    }
    ~TCategoryLocale()
    {
        if (locale_) freelocale(locale_);
    }
    // A copy would free the same locale_t twice.
    TCategoryLocale(const TCategoryLocale&) = delete;
    TCategoryLocale& operator=(const TCategoryLocale&) = delete;

    explicit operator bool() const { return locale_ != nullptr; }
    // Call it only after the object has tested true, as nl_langinfo_l is undefined for a null
    // locale. The text is returned as a copy because the C library's string may not outlive the
    // locale object.
    std::string Text(nl_item item) const
    {
        const char* s = nl_langinfo_l(item, locale_);
        return s ? s : "";
    }
    // A one-byte numeric item; CHAR_MAX means the locale does not say.
    std::optional<int> Number(nl_item item) const
    {
        const char* s = nl_langinfo_l(item, locale_);
        if (!s || static_cast<unsigned char>(*s) == CHAR_MAX) return std::nullopt;
        return static_cast<unsigned char>(*s);
    }

private:
    locale_t locale_ = nullptr;
};

std::optional<std::string> NonEmpty(std::string text)
{
    if (text.empty()) return std::nullopt;
    return text;
}

// The characters of a conversion: its flags and width after the '%', and
// its letter (E and O modifiers skipped). Returns the letter and moves i
// past it; '\0' for a format that ends inside a conversion.
char ReadConversion(const std::string& format, std::size_t& i, bool& noPadding)
{
    noPadding = false;
    // i must stand on the '%'. For "%-d" the flag loop sets noPadding and 'd' is returned with i
    // just behind it; "%EY" returns 'Y'.
    ++i;  // the '%'
    while (i < format.size() && std::strchr("-_0^#", format[i])) {
        if (format[i] == '-' || format[i] == '_') noPadding = true;
        ++i;
    }
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
    while (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    if (i >= format.size()) return '\0';
    return format[i++];
}

// The first character of a format that no conversion produces.
std::optional<std::string> FirstLiteral(const std::string& format)
{
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') return std::string(1, format[i]);
        bool noPadding = false;
        const char c = ReadConversion(format, i, noPadding);
        // These conversions write separators of their own, so "%D" gives "/" although the format
        // holds no literal. "%d.%m.%Y" never gets that far: its '.' is returned right after "%d".
        if (c == 'D') return std::string("/");
        if (c == 'F') return std::string("-");
        if (c == 'T' || c == 'R' || c == 'r') return std::string(":");
    }
    return std::nullopt;
}

// "1" when the hours of a time format show a leading zero.
std::optional<std::string> HourLeadingZero(const std::string& format)
{
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        bool noPadding = false;
        const char c = ReadConversion(format, i, noPadding);
        if (c == 'H' || c == 'I') return std::string(noPadding ? "0" : "1");
        // These two pad the hour with a space, not with a zero.
        if (c == 'k' || c == 'l') return std::string("0");
        if (c == 'T' || c == 'R' || c == 'r') return std::string("1");
    }
    return std::nullopt;
}

// Windows numbers the placements of sign and symbol of a negative amount
// 0..15; the C library describes them by three values.
std::optional<int> NegativeCurrencyForm(int csPrecedes, int sepBySpace, int signPosition)
{
    // [symbol before][separated][sign position 0..4]
    static const int forms[2][2][5] = {
        {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
        {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
    };
    // The range check keeps the indexes inside the table; values outside it give no form.
    if (csPrecedes < 0 || csPrecedes > 1 || sepBySpace < 0 || signPosition < 0 || signPosition > 4)
        return std::nullopt;
    // Any separation above 0 picks the same row. Symbol after the amount, separated, with sign
    // position 1 reads forms[0][1][1], which is 8, "-1 $".
    return forms[csPrecedes][sepBySpace > 0 ? 1 : 0][signPosition];
}

std::optional<std::string> SystemValue(TLocaleItem item)
{
    switch (item) {
    case TLocaleItem::SDecimal:
    case TLocaleItem::SThousand: {
        // Each group of items opens just its own category, since the environment may name
        // different locales for numbers, money and time.
        const TCategoryLocale loc(LC_NUMERIC_MASK, "LC_NUMERIC");
        if (!loc) return std::nullopt;
        return NonEmpty(loc.Text(item == TLocaleItem::SDecimal ? RADIXCHAR : THOUSEP));
    }
    case TLocaleItem::ICurrDigits:
    case TLocaleItem::INegCurr:
    case TLocaleItem::SCurrency:
    case TLocaleItem::ICurrency: {
        const TCategoryLocale loc(LC_MONETARY_MASK, "LC_MONETARY");
        if (!loc) return std::nullopt;
        if (item == TLocaleItem::SCurrency) return NonEmpty(loc.Text(__CURRENCY_SYMBOL));
        if (item == TLocaleItem::ICurrDigits) {
            const auto digits = loc.Number(__FRAC_DIGITS);
            return digits ? std::optional<std::string>(std::to_string(*digits)) : std::nullopt;
        }
        if (item == TLocaleItem::ICurrency) {
            const auto before = loc.Number(__P_CS_PRECEDES);
            const auto separated = loc.Number(__P_SEP_BY_SPACE);
            if (!before || !separated) return std::nullopt;
            // A symbol after the amount and separated gives 1 + 2 = 3, "1 $"; one before it and
            // not separated gives 0, "$1".
            return std::to_string((*before ? 0 : 1) + (*separated ? 2 : 0));
        }
        const auto before = loc.Number(__N_CS_PRECEDES);
        const auto separated = loc.Number(__N_SEP_BY_SPACE);
        const auto sign = loc.Number(__N_SIGN_POSN);
        if (!before || !separated || !sign) return std::nullopt;
        const auto form = NegativeCurrencyForm(*before, *separated, *sign);
        return form ? std::optional<std::string>(std::to_string(*form)) : std::nullopt;
    }
    case TLocaleItem::SCountry: {
        const TCategoryLocale loc(LC_ADDRESS_MASK, "LC_ADDRESS");
        if (!loc) return std::nullopt;
        return NonEmpty(loc.Text(_NL_ADDRESS_COUNTRY_NAME));
    }
    case TLocaleItem::ITLZero:
    case TLocaleItem::STime:
    case TLocaleItem::SDate:
    case TLocaleItem::S1159:
    case TLocaleItem::S2359:
    case TLocaleItem::SShortDate: {
        const TCategoryLocale loc(LC_TIME_MASK, "LC_TIME");
        if (!loc) return std::nullopt;
        switch (item) {
        case TLocaleItem::ITLZero: return HourLeadingZero(loc.Text(T_FMT));
        case TLocaleItem::STime: return FirstLiteral(loc.Text(T_FMT));
        case TLocaleItem::SDate: return FirstLiteral(loc.Text(D_FMT));
        // A 24-hour locale has empty designators, which is its value.
        case TLocaleItem::S1159: return loc.Text(AM_STR);
        case TLocaleItem::S2359: return loc.Text(PM_STR);
        default: return DatePictureOfFormat(loc.Text(D_FMT));
        }
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> DatePictureOfFormat(const std::string& format)
{
    std::string picture;
    std::string literal;
    // Letters in a picture would be read as date codes, so a literal holding a letter is quoted as
    // a whole: " de " becomes "' de '", while "." stays bare.
    auto flushLiteral = [&] {
        bool needsQuotes = false;
        for (char c : literal) needsQuotes = needsQuotes || std::isalpha(static_cast<unsigned char>(c));
        picture += needsQuotes ? "'" + literal + "'" : literal;
        literal.clear();
    };
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            // An apostrophe would clash with the quotes flushLiteral adds, so such a format gives
            // no picture.
            if (format[i] == '\'') return std::nullopt;
            literal += format[i++];
            continue;
        }
        bool noPadding = false;
        const char c = ReadConversion(format, i, noPadding);
        // "%%" is plain text and joins the pending literal instead of ending it.
        if (c == '%') {
            literal += '%';
            continue;
        }
        // Text collected before this conversion must enter the picture first to keep the order:
        // "%d.%m.%Y" grows from "dd" to "dd.MM" to "dd.MM.yyyy".
        flushLiteral();
        switch (c) {
        case 'd': picture += noPadding ? "d" : "dd"; break;
        case 'e': picture += "d"; break;
        case 'm': picture += noPadding ? "M" : "MM"; break;
        case 'y': picture += "yy"; break;
        case 'Y': picture += "yyyy"; break;
        case 'b':
        case 'h': picture += "MMM"; break;
        case 'B': picture += "MMMM"; break;
        case 'a': picture += "ddd"; break;
        case 'A': picture += "dddd"; break;
        case 'D': picture += "MM/dd/yy"; break;
        case 'F': picture += "yyyy-MM-dd"; break;
        // Also reached with '\0', for a format that ends inside a conversion.
        default: return std::nullopt;
        }
    }
    // Text behind the last conversion is still pending here, as the final '.' of "%d.%m." is.
    flushLiteral();
    return NonEmpty(picture);
}

std::optional<std::string> GetUserLocaleInfo(TLocaleItem item)
{
    // The replacement's answer is final: when it gives nothing, the system is not asked.
    if (const TUserLocaleSource& source = ReplacedSource()) return source(item);
    return SystemValue(item);
}

TUserLocaleSource SetUserLocaleSource(TUserLocaleSource source)
{
    // Handing back the old source lets a caller restore it later, so replacements can be nested.
    TUserLocaleSource previous = std::move(ReplacedSource());
    ReplacedSource() = std::move(source);
    return previous;
}

}  // namespace vxl::os
