#pragma once
// The user's regional settings, item by item, in the conventions of the
// Windows locale settings the controls were designed against: separators
// as texts, numbers as decimal texts, date pictures with d, M, y and quoted
// literals ("dd.MM.yyyy", "d' de 'MMMM' de 'yyyy").
//
// On Linux the values come from the locale the environment names
// (LC_ALL, LC_NUMERIC, LC_MONETARY, LC_TIME, LANG). An item the system does
// not know gives nothing, and so does every item under the "C" or "POSIX"
// locale, so that the caller's defaults apply: the system keeps no list
// separator, no country name in the Windows sense and no long date picture.
// Tests put a source of their own in place of the system.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vxl::os {

enum class TLocaleItem : std::uint8_t {
    SDecimal,     // decimal separator
    SThousand,    // thousands separator
    ICurrDigits,  // digits after the decimal separator in money
    INegCurr,     // negative money format 0..15, as Windows numbers them
    SList,        // list separator
    SCountry,     // country name
    SCurrency,    // currency symbol
    ICurrency,    // money format: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    ITLZero,      // "1" when hours have a leading zero, else "0"
    STime,        // time separator
    SDate,        // date separator
    S1159,        // morning designator
    S2359,        // afternoon designator
    SShortDate,   // short date picture
    SLongDate,    // long date picture
};

// The user's value of item (UTF-8), or nothing.
std::optional<std::string> GetUserLocaleInfo(TLocaleItem item);

using TUserLocaleSource = std::function<std::optional<std::string>(TLocaleItem)>;
// Replaces where the values come from and returns the source it replaced;
// an empty source restores the system's locale.
TUserLocaleSource SetUserLocaleSource(TUserLocaleSource source);

// A date format of the C library ("%d.%m.%Y") as a Windows date picture
// ("dd.MM.yyyy"); nothing when it uses a conversion a date picture cannot
// show.
std::optional<std::string> DatePictureOfFormat(const std::string& format);

}  // namespace vxl::os
