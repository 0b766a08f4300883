#pragma once
// Day numbers and seconds of the day as texts shaped by picture strings.
//
// A picture is a text in which runs of letters stand for fields and every
// other character is copied. Date pictures: m month number, n month name,
// d day, y year, w week-day name, / the date separator, and f, g, h the three
// literal texts. Time pictures: h hour, m minute, s second, t the morning or
// afternoon mark (lower case only), : the time separator. A lower-case
// numeric field is padded with '0', an upper-case one with blanks; N and W
// give names in capitals. A field's width is the length of its run.
//
// A text read through a picture must be exactly as long as the picture (in
// characters); any other length is invalid. Nothing here raises: invalid
// input gives -1, false, or a picture with blanked fields.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxl {

// What the picture routines take from the program's culture, filled once on
// first use: the current year and month (the defaults of a picture without
// a year or month field), the date and time separators, the morning and
// afternoon marks (at most 7 characters each) and the literal texts of the
// picture letters f, g and h (at most 6 characters each).
struct TDatePictureSettings {
    int DefaultYear = 0;
    int DefaultMonth = 0;
    std::string DateSeparator;
    std::string TimeSeparator;
    std::string AMText;
    std::string PMText;
    std::array<std::string, 3> Literals;
};

// The process-wide settings of the picture routines.
TDatePictureSettings& DatePictureSettings();

// Date texts. The month comes from an n field, else from an m field, else it
// is DefaultMonth; the day defaults to 1 and the year to DefaultYear. The
// returned year is widened against epoch.
bool DateStringToDMY(std::string_view picture, std::string_view text, int epoch, int& day,
                     int& month, int& year);
std::int32_t ParseDateString(std::string_view picture, std::string_view text, int epoch);

// With pack, blanks under the name and upper-case numeric fields are dropped.
std::string DMYToDateString(std::string_view picture, int day, int month, int year, int epoch,
                            bool pack);
// An invalid day number blanks the date fields.
std::string FormatDayNumber(std::string_view picture, std::int32_t dayNumber, bool pack);

// Time texts. Absent fields are 0. With a t field and both marks set, the
// mark decides between morning and afternoon hours (12-hour clock).
bool TimeStringToHMS(std::string_view picture, std::string_view text, int& hours, int& minutes,
                     int& seconds);
std::int32_t ParseTimeString(std::string_view picture, std::string_view text);

// An invalid time (outside 0..86399) blanks the time fields.
std::string FormatTimeWithMarks(std::string_view picture, std::int32_t seconds, bool pack,
                                std::string_view morningMark, std::string_view afternoonMark);
std::string FormatSecondsOfDay(std::string_view picture, std::int32_t seconds, bool pack);

// 1..12 for a long month name of the program culture (ignoring case and
// surrounding blanks), else 0.
int MonthNameToNumber(std::string_view text);

}  // namespace vxl
