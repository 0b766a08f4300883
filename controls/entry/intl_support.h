#pragma once
// International support of the entry fields: the user's regional settings
// (separators, currency, designators, date pictures) and the pictures built
// from them, and the conversions of dates and times to and from texts
// shaped by a picture.
//
// A picture is a text of field letters and literal characters; the text
// that belongs to it has exactly its length, each field in the positions of
// its letters:
//
//   d D  day (lower case: leading zero; upper case: leading blank)
//   m M  month, or minutes in a time picture (same case rule)
//   y    year
//   n N  month name (upper case: in capitals)
//   w W  weekday name (upper case: in capitals)
//   f g h  the first, second and third quoted literal of the long date
//   h H  hour (same case rule as d)       s  seconds
//   t    am/pm designator                 /  date separator
//   :    time separator                   c C $ , . p g  currency pictures
//
// Month and weekday names and the long time format come from the
// run-time library's format settings (rtl::FormatSettings), which the
// program fills at start and never changes. The regional settings are read
// from os::GetUserLocaleInfo; where it has no value, or one that does not
// read as its kind of setting (a number that is no number, a separator of
// more than one character), the defaults apply. Nothing here raises.
//
// Limits: the stored short date picture holds at most 29 characters, the
// long date picture 39; pictures and texts passed in are cut to 255
// characters; a field read back from a text longer than 20 characters is
// invalid, as is an am/pm run of more than 20; a packed text is cut to 80
// characters.
//
// On Linux the system announces no change of the regional settings, so
// AutoUpdate only records its value: call ResetInternationalInfo to read
// them again.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/st_date.h"
#include "platform/ui/component.h"

namespace vxl {

// The built-in defaults of the settings that the user's locale may replace.
struct TIntlData {
    std::u16string CurrencyLtStr = u"$";
    std::u16string CurrencyRtStr;
    char16_t DecimalChar = u'.';
    char16_t CommaChar = u',';
    std::uint8_t CurrDigits = 2;
    char16_t SlashChar = u'/';
    char16_t TrueChar = u'T';
    char16_t FalseChar = u'F';
    char16_t YesChar = u'Y';
    char16_t NoChar = u'N';
};
extern const TIntlData DefaultIntlData;

class TOvcIntlSup {
public:
    TOvcIntlSup();

    // Reads every setting from the user's locale again.
    void ResetInternationalInfo();

    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value) { FAutoUpdate = Value; }
    // Kept for callers that assign it; never fired on Linux (see above).
    ui::TNotifyEvent OnWinIniChange;

    const std::u16string& CurrencyLtStr() const { return FCurrencyLtStr; }
    void SetCurrencyLtStr(const std::u16string& Value) { FCurrencyLtStr = Value; }
    const std::u16string& CurrencyRtStr() const { return FCurrencyRtStr; }
    void SetCurrencyRtStr(const std::u16string& Value) { FCurrencyRtStr = Value; }
    char16_t DecimalChar() const { return FDecimalChar; }
    void SetDecimalChar(char16_t Value) { FDecimalChar = Value; }
    char16_t CommaChar() const { return FCommaChar; }
    void SetCommaChar(char16_t Value) { FCommaChar = Value; }
    const std::u16string& Country() const { return wCountry; }
    std::uint8_t CurrencyDigits() const { return FCurrencyDigits; }
    void SetCurrencyDigits(std::uint8_t Value) { FCurrencyDigits = Value; }
    char16_t ListChar() const { return FListChar; }
    void SetListChar(char16_t Value) { FListChar = Value; }
    char16_t SlashChar() const { return FSlashChar; }
    void SetSlashChar(char16_t Value) { FSlashChar = Value; }
    char16_t TrueChar() const { return FTrueChar; }
    void SetTrueChar(char16_t Value) { FTrueChar = Value; }
    char16_t FalseChar() const { return FFalseChar; }
    void SetFalseChar(char16_t Value) { FFalseChar = Value; }
    char16_t YesChar() const { return FYesChar; }
    void SetYesChar(char16_t Value) { FYesChar = Value; }
    char16_t NoChar() const { return FNoChar; }
    void SetNoChar(char16_t Value) { FNoChar = Value; }

    // What was read from the locale: the time separator, the morning and
    // afternoon designators, the stored short and long date pictures (with
    // w and n runs for names and f, g, h for the long date's literals), the
    // literals themselves (Slot 1..3), and the money placements.
    char16_t TimeSeparator() const { return wColonChar; }
    const std::u16string& AmDesignator() const { return w1159; }
    const std::u16string& PmDesignator() const { return w2359; }
    const std::u16string& ShortDatePicture() const { return wShortDate; }
    const std::u16string& LongDatePicture() const { return wLongDate; }
    std::u16string LongDateLiteral(int Slot) const;
    std::uint8_t CurrencyForm() const { return wCurrencyForm; }
    std::uint8_t NegCurrencyForm() const { return wNegCurrencyForm; }
    bool HoursLeadingZero() const { return wTLZero; }
    bool TwelveHour() const { return w12Hour; }

    // The short date picture with day and month fields of two and a year
    // of two or, with ForceCentury, four.
    std::u16string InternationalDate(bool ForceCentury) const;
    // The long date picture: names fitted to three letters with
    // ShortNames (else a four-letter run to the longest name), without the
    // weekday and what follows it up to the next field with ExcludeDOW.
    std::u16string InternationalLongDate(bool ShortNames, bool ExcludeDOW) const;
    // "hh:mm:ss" or "hh:mm" ('H' first without a leading zero), with a
    // blank and a 't' run as long as the longer designator on a 12-hour
    // clock.
    std::u16string InternationalTime(bool ShowSeconds) const;
    // MaxDigits FormChar (up to 247 with thousands separators), the
    // currency digits and the currency and sign markers; "" for 0 digits.
    std::u16string InternationalCurrency(char16_t FormChar, std::uint8_t MaxDigits, bool Float, bool AddCommas,
                                         bool IsNumeric) const;

    // The long month name of 1..12, "" otherwise.
    std::u16string MonthToString(int Month) const;
    // The long weekday name, "" for a value outside Sunday..Saturday.
    std::u16string DayOfWeekToString(TStDayType WeekDay) const;
    // The month 1..12 whose long or short name matches S over Width
    // characters (case ignored, December first); 0 when none does.
    std::uint8_t MonthStringToMonth(std::u16string_view S, std::uint8_t Width) const;

    // --- dates and times through pictures ------------------------------
    // Pack removes the blanks of blank-padded fields (D, H, M, N, S, W, n, w)
    // and of an empty designator.

    // The date's fields filled in (a two-digit Year widened with Epoch);
    // fields of an invalid date come out as well as they can.
    std::u16string DMYtoDateString(std::u16string_view Picture, int Day, int Month, int Year, bool Pack,
                                   int Epoch) const;
    // Julian -1 gives the picture with blank fields.
    std::u16string DateToDateString(std::u16string_view Picture, std::int32_t Julian, bool Pack) const;
    std::u16string CurrentDateString(std::u16string_view Picture, bool Pack) const;
    // Time and date fields of one picture; the first unescaped 'm' run is
    // taken by the minutes.
    std::u16string DateTimeToDate(std::u16string_view Picture, TDateTime DT, bool Pack) const;
    // Reads the fields; a missing month or year field takes the month or
    // year the program started in, a missing day field the 1st. True for a
    // valid date.
    bool DateStringToDMY(std::u16string_view Picture, std::u16string_view S, int& Day, int& Month, int& Year,
                         int Epoch) const;
    // The day number, -1 when the text holds no valid date.
    std::int32_t DateStringToDate(std::u16string_view Picture, std::u16string_view S, int Epoch) const;
    bool DateStringIsBlank(std::u16string_view Picture, std::u16string_view S) const;

    // T in seconds of the day, -1 for blank fields; the locale's designators.
    std::u16string TimeToTimeString(std::u16string_view Picture, std::int32_t T, bool Pack) const;
    // The same with "AM" and "PM"; a picture without 't' gets one appended.
    std::u16string TimeToAmPmString(std::u16string_view Picture, std::int32_t T, bool Pack) const;
    std::u16string CurrentTimeString(std::u16string_view Picture, bool Pack) const;
    // Reads hours, minutes and seconds (missing fields 0) and the
    // designator when the picture has one; true for a valid time.
    bool TimeStringToHMS(std::u16string_view Picture, std::u16string_view S, int& Hour, int& Minute,
                         int& Second) const;
    // Seconds of the day, -1 when the text holds no valid time.
    std::int32_t TimeStringToTime(std::u16string_view Picture, std::u16string_view S) const;

private:
    static bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b);
    std::u16string DateToDateText(std::u16string Dest, std::int32_t Julian, bool Pack) const;
    std::u16string FormatTimeText(std::u16string_view Picture, std::int32_t T, bool Pack,
                                  const std::u16string& AmText, const std::u16string& PmText) const;
    void SubstLiterals(std::u16string_view Picture, std::u16string& Dest) const;
    int ExtractField(std::u16string_view Picture, std::u16string_view S, char16_t Ch, int Blank, int Default,
                     char16_t Escape = 0) const;

    bool FAutoUpdate = false;
    std::u16string FCurrencyLtStr;
    std::u16string FCurrencyRtStr;
    char16_t FDecimalChar = u'.';
    char16_t FCommaChar = u',';
    std::uint8_t FCurrencyDigits = 2;
    char16_t FListChar = u',';
    char16_t FSlashChar = u'/';
    char16_t FTrueChar = u'T';
    char16_t FFalseChar = u'F';
    char16_t FYesChar = u'Y';
    char16_t FNoChar = u'N';
    std::u16string w1159;
    std::u16string w2359;
    char16_t wColonChar = u':';
    std::u16string wCountry;
    std::uint8_t wCurrencyForm = 0;
    std::u16string wldSub[3];
    std::u16string wLongDate;
    std::uint8_t wNegCurrencyForm = 0;
    std::u16string wShortDate;
    bool wTLZero = false;
    bool w12Hour = false;
};

// The process-wide instance, made on first use.
TOvcIntlSup& DefaultIntlSup();

}  // namespace vxl
