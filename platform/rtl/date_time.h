#pragma once
// Date-time values, their calendar parts, pictures and parsing.
//
// A TDateTime counts days since 1899-12-30 00:00; the fraction is the time
// of day. Before that day the time is still a positive fraction after the
// whole days: -1.25 is 1899-12-29 06:00 (day -1, a quarter day into it).
// Values between -1 and 0 therefore fall on 1899-12-30 like their positive
// counterparts. The calendar is the proleptic Gregorian one for the years
// 1 to 9999.
//
// Decoding rounds to the nearest millisecond first and carries into the
// date: 23:59:59.9996 reads as 00:00:00.000 of the next day, never as
// 24:00:00 or as 60 seconds.
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/format_settings.h"

namespace vxl::rtl {

using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;
// 0001-01-01 00:00 and 9999-12-31 23:59:59.999.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

bool IsLeapYear(int year);
// Days of the month, 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

// Encoding. The Try forms return false for parts outside the calendar
// (year 1..9999, existing month and day; hour 0..23, minute and second
// 0..59, millisecond 0..999) and leave the result untouched; the others
// raise EConvertError "Invalid argument to date encode" or "Invalid argument
// to time encode".
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Decoding. A value that is not finite or lies outside MinDateTime ..
// MaxDateTime decodes to all zeros (year 0, month 0, day 0, midnight).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec);

// 1 = Sunday .. 7 = Saturday (1899-12-30 is a Saturday); 0 for a value that
// does not decode.
int DayOfWeek(TDateTime value);
TDateTime IncDay(TDateTime value, int days = 1);

// The local date and time of the system clock, to the millisecond (or of
// the source set by SetNowSource).
TDateTime Now();
TDateTime Date();
TDateTime Time();

// The one seam over the current date-time: Now, Date and Time (and every
// routine that reads the clock through them) ask Source instead of the
// system clock; an empty source puts the system clock back. Returns the
// source it replaces. Tests set a fixed "now" with it.
using TNowSource = std::function<TDateTime()>;
TNowSource SetNowSource(TNowSource Source);

// Pictures. Letters may be given in either case; runs of the same character
// form one field.
//   y yy       year in two digits      yyy yyyy  year in four digits
//   m mm       month 1 / 01            mmm  mmmm Jan / January
//   d dd       day 1 / 01              ddd  dddd Sun / Sunday
//   ddddd      the short date format   dddddd    the long date format
//   h hh       hour 0 / 00 (12-hour clock when an am/pm field follows)
//   n nn       minute 0 / 00           s ss      second 0 / 00
//   z zzz      millisecond 0 / 000
//   m mm       are minutes, not months, right after an h or hh field (other
//              characters between them do not count) or right before an s
//              or ss field: "hh:mm:ss", "mm:ss"
//   am/pm a/p  the mark as written (lower or upper case); ampm the settings'
//              TimeAMString / TimePMString
//   t tt       the short / long time format
//   c          the short date format, then a blank and the long time format
//              when the time is not midnight
//   /  :       the settings' date / time separator
//   '...' "..."  literal text
// Every other character is copied. An empty picture means "c".
std::string FormatDateTime(std::string_view picture, TDateTime value);
std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& fs);

// "c", "ddddd" (ShortDateFormat) and "tt" (LongTimeFormat).
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& fs);
std::string DateToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& fs);
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& fs);

// Parsing. A date is three numbers joined by the settings' date separator,
// in the order of the short date format's first y, m and d letters ("2024-3-5"
// and "2024-03-05" under "yyyy-mm-dd"); a year of one or two digits is taken
// within the settings' TwoDigitYearCenturyWindow of the current year. A time
// is hours[:minutes[:seconds[.fraction]]] with the settings' time and
// decimal separators, the fraction giving milliseconds ("12:00:00.5" is half
// a second past noon; digits beyond the third are dropped), and an optional
// AM/PM mark before or after it (the settings' marks or "AM"/"PM", any case).
// A date-time is a date, blanks and a time, or either alone. Blanks around
// the whole text are ignored; anything else, or a day that does not exist
// ("2024-02-30"), is rejected: the Str forms raise EConvertError "'<text>' is
// not a valid date" (time, date and time), the Try forms return false and
// leave the result untouched, the Def forms return the default.
TDateTime StrToDate(std::string_view s);
TDateTime StrToDate(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateDef(std::string_view s, TDateTime def);
TDateTime StrToDateDef(std::string_view s, TDateTime def, const TFormatSettings& fs);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& fs);

TDateTime StrToTime(std::string_view s);
TDateTime StrToTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToTimeDef(std::string_view s, TDateTime def);
TDateTime StrToTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs);
bool TryStrToTime(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);

TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& fs);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def, const TFormatSettings& fs);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& fs);

}  // namespace vxl::rtl
