#pragma once
// Format settings of the run-time library: the separators, date and time
// pictures, names and currency rules that number and date-time formatting
// and parsing follow.
//
// A default-constructed TFormatSettings holds the program culture: English
// (United States) names, '.' decimal point, ',' thousands separator, '-' date
// separator, ':' time separator, ISO short dates "yyyy-mm-dd" and 24-hour
// times. The program never takes these from the user's locale.
#include <array>
#include <cstdint>
#include <string>

namespace vxl::rtl {

struct TFormatSettings {
    // A separator of '\0' means "none": pictures then print nothing for it.
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '-';
    char TimeSeparator = ':';

    std::string ShortDateFormat = "yyyy-mm-dd";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string ShortTimeFormat = "hh:mm:ss";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";

    // Money ("%m", ffCurrency). CurrencyFormat: 0 "$1", 1 "1$", 2 "$ 1",
    // 3 "1 $". NegCurrFormat 0..15 follows the same table as the Windows
    // locale setting of that name (0 "($1)", 1 "-$1", ... 15 "(1 $)").
    std::string CurrencyString = "$";
    std::uint8_t CurrencyFormat = 0;
    std::uint8_t NegCurrFormat = 0;
    std::uint8_t CurrencyDecimals = 2;

    // Month names: index 0 is January. Day names: index 0 is Sunday, so a
    // DayOfWeek result d (1 = Sunday) names [d - 1].
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

    // A two-digit year read from text lies within this many years before the
    // current year or (100 - window) years after it; 0 keeps the current
    // century.
    int TwoDigitYearCenturyWindow = 50;
};

// The process-wide settings used by every routine called without an explicit
// record. Starts as the program culture. Code that runs during static
// initialization of other units must not read it (its initialization order
// is not defined); a default-constructed TFormatSettings gives the same
// values.
extern TFormatSettings FormatSettings;

}  // namespace vxl::rtl
