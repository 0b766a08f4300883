/*
 * Checks the conversions between calendar dates, clock times, text and TDateTime, a floating point
 * count of days from 1899-12-30 whose fraction is the time of day. Fixed day numbers anchor the
 * encoding first; later tests build many of their samples and expected values with EncodeDate and
 * EncodeDateTime, so an encoding failure can show up in them too. Formatting is checked by tables
 * of pictures applied to one sample moment, parsing by tables of texts for dates, times and both
 * together. Tests that need other settings change a local TFormatSettings and leave the defaults
 * to the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/date_time.h"
#include "platform/rtl/exceptions.h"

using namespace vxl::rtl;

namespace {

struct Ymd {
    int y, m, d;
};

// Gathers the output arguments of DecodeDate in one value, so that a test can read a single part
// inline, as in decodeDate(-0.25).d.
Ymd decodeDate(TDateTime v)
{
    Ymd r{};
    DecodeDate(v, r.y, r.m, r.d);
    return r;
}

TEST(DateTimeEncoding, KnownDays)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), MinDateTime);
    // MaxDateTime includes a time on the last day, which floor takes off.
    EXPECT_EQ(EncodeDate(9999, 12, 31), std::floor(MaxDateTime));
    EXPECT_EQ(EncodeDate(1600, 1, 1), -109571.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Before the zero day the time still counts forward within the day.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    // On day 0 the time is added, 0 + 0.25; on day -1 above it is taken off, -1 - 0.25 = -1.25.
    // The size of the fraction is the time on both sides.
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
}

TEST(DateTimeEncoding, RejectsPartsOutsideTheCalendar)
{
    struct Bad {
        int y, m, d;
    };
    // 1900 is no leap year because it divides by 100 but not by 400. The years 0 and 10000 lie
    // just outside the range 1 to 9999.
    for (Bad b : {Bad{2024, 2, 30}, Bad{2023, 2, 29}, Bad{1900, 2, 29}, Bad{2024, 13, 1}, Bad{2024, 0, 1},
                  Bad{2024, 4, 31}, Bad{2024, 1, 0}, Bad{0, 1, 1}, Bad{10000, 1, 1}}) {
        // A marker value: a rejected date must leave it as it is.
        TDateTime v = 7.0;
        EXPECT_FALSE(TryEncodeDate(b.y, b.m, b.d, v)) << b.y << '-' << b.m << '-' << b.d;
        EXPECT_EQ(v, 7.0);
        EXPECT_THROW((void)EncodeDate(b.y, b.m, b.d), EConvertError);
    }
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, v));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, v));

    struct BadTime {
        int h, n, s, ms;
    };
    // Four rows put one part just past its last value; the fifth has a negative hour.
    for (BadTime b : {BadTime{24, 0, 0, 0}, BadTime{0, 60, 0, 0}, BadTime{0, 0, 60, 0}, BadTime{0, 0, 0, 1000},
                      BadTime{-1, 0, 0, 0}}) {
        EXPECT_FALSE(TryEncodeTime(b.h, b.n, b.s, b.ms, v));
        EXPECT_THROW((void)EncodeTime(b.h, b.n, b.s, b.ms), EConvertError);
    }
    // The loop above already shows that this date raises, so only the message is checked here.
    try {
        (void)EncodeDate(2024, 2, 30);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
}

TEST(DateTimeEncoding, CalendarRules)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    // A month outside the calendar has 0 days and raises nothing.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
    // Days count from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DayOfWeek(0.0), 7);                          // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);       // Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(1600, 1, 1)), 7);       // Saturday
    // -1.25 lies on day -1, the Friday before the zero Saturday. Rounding down to -2 would give
    // Thursday.
    EXPECT_EQ(DayOfWeek(-1.25), 6);                        // Friday
    // 0 stands for no day at all.
    EXPECT_EQ(DayOfWeek(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Every day from 1600 to 2100 (both sides of the zero day) encodes to one
// more than the day before and decodes to the same date and time.
TEST(DateTimeEncoding, RoundTripsEveryDayAcrossTheZeroDay)
{
    // The day before the loop starts, so that the first pass has something to compare with.
    TDateTime previous = EncodeDate(1599, 12, 31);
    for (int y = 1600; y <= 2100; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInAMonth(y, m); ++d) {
                const TDateTime date = EncodeDate(y, m, d);
                // ASSERT stops at the first wrong day; with EXPECT one fault could be reported for
                // many of the days that follow.
                ASSERT_EQ(date, previous + 1) << y << '-' << m << '-' << d;
                previous = date;
                // This time has no exact binary fraction, so decoding has to round to the
                // millisecond to give the same parts back. Before the zero day the fraction is
                // subtracted from the day number, which puts both directions of the encoding under
                // test.
                const TDateTime v = EncodeDateTime(y, m, d, 17, 45, 30, 250);
                int yy, mm, dd, h, n, s, ms;
                DecodeDateTime(v, yy, mm, dd, h, n, s, ms);
                ASSERT_TRUE(yy == y && mm == m && dd == d && h == 17 && n == 45 && s == 30 && ms == 250)
                    << y << '-' << m << '-' << d << " read " << yy << '-' << mm << '-' << dd << ' ' << h
                    << ':' << n << ':' << s << '.' << ms;
            }
        }
    }
}

TEST(DateTimeDecoding, CalendarEnds)
{
    const Ymd first = decodeDate(MinDateTime);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(first.m, 1);
    EXPECT_EQ(first.d, 1);
    const Ymd last = decodeDate(MaxDateTime);
    EXPECT_EQ(last.y, 9999);
    EXPECT_EQ(last.m, 12);
    EXPECT_EQ(last.d, 31);
    // 3e6 is past the last day, 2958465, and -7e5 is before the first, -693593. Such values decode
    // to zeros instead of raising.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3e6, -7e5}) {
        const Ymd z = decodeDate(bad);
        EXPECT_EQ(z.y, 0) << bad;
        EXPECT_EQ(z.m, 0) << bad;
    }
}

TEST(DateTimeDecoding, NegativeValuesKeepTheTimeAfterTheDay)
{
    int h, n, s, ms;
    const Ymd d = decodeDate(-1.25);
    EXPECT_EQ(d.y, 1899);
    EXPECT_EQ(d.m, 12);
    EXPECT_EQ(d.d, 29);
    // The time is the size of the fraction, 0.25 or 06:00. Splitting with floor would give day -2
    // and 0.75, that is 18:00 a day earlier.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(n, 0);
    // Between -1 and 0 the day is still 1899-12-30.
    EXPECT_EQ(decodeDate(-0.25).d, 30);
    // -0.25 therefore names the same moment as 0.25, which is the value that encoding gives.
    DecodeTime(-0.25, h, n, s, ms);
    EXPECT_EQ(h, 6);
}

TEST(DateTimeDecoding, RoundsToTheMillisecondAndCarriesIntoTheDate)
{
    // 0.4 ms before midnight, so the nearest millisecond is midnight itself. The carry has to run
    // through seconds, minutes and hours into the date, and in a leap year it goes from 29
    // February to 1 March.
    const TDateTime lastInstant = EncodeDate(2024, 2, 29) + (86400 - 0.0004) / 86400.0;  // 23:59:59.9996
    int y, m, d, h, n, s, ms;
    DecodeDateTime(lastInstant, y, m, d, h, n, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", lastInstant), "2024-03-01 00:00:00.000");

    // The value is rounded to the millisecond even when the picture shows none; otherwise this
    // would read 00:00:59. The next value rounds down to .999 and stays in its minute.
    const TDateTime almostMinute = EncodeDate(2024, 1, 1) + (59.9996) / 86400.0;  // 00:00:59.9996
    EXPECT_EQ(FormatDateTime("hh:nn:ss", almostMinute), "00:01:00");
    const TDateTime justBefore = EncodeDate(2024, 1, 1) + (59.9994) / 86400.0;
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", justBefore), "00:00:59.999");
}

struct PictureCase {
    const char* picture;
    const char* expected;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << '"' << c.picture << '"'; }

// 2024-03-05 (a Tuesday) 14:07:09.045
class Pictures : public ::testing::TestWithParam<PictureCase> {
protected:
    // Month, day, minute and second have one digit each and differ from one another, so padding
    // and mixed-up fields both show. The 45 ms tell z ("45") from zzz ("045").
    static TDateTime sample() { return EncodeDateTime(2024, 3, 5, 14, 7, 9, 45); }
};

TEST_P(Pictures, Format) { EXPECT_EQ(FormatDateTime(GetParam().picture, sample()), GetParam().expected); }

// Letter case does not matter, and '/' stands for the date separator, which is '-' by default.
// Five and six d's are the short and long date, t and tt the time, c both together; an empty
// picture works like c.
INSTANTIATE_TEST_SUITE_P(
    Fields, Pictures,
    ::testing::Values(
        PictureCase{"yyyy-mm-dd", "2024-03-05"}, PictureCase{"hh:nn:ss", "14:07:09"},
        PictureCase{"yyyymmdd-hhnn", "20240305-1407"}, PictureCase{"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
        PictureCase{"yy/m/d", "24-3-5"}, PictureCase{"yyy", "2024"}, PictureCase{"YYYY-MM-DD", "2024-03-05"},
        PictureCase{"mmm mmmm", "Mar March"}, PictureCase{"ddd dddd", "Tue Tuesday"},
        PictureCase{"yyyy mmm dd  hh:nn", "2024 Mar 05  14:07"},
        PictureCase{"h:n:s.z", "14:7:9.45"}, PictureCase{"zzz", "045"},
        PictureCase{"ddddd", "2024-03-05"}, PictureCase{"dddddd", "Tuesday, March 5, 2024"},
        PictureCase{"t", "14:07:09"}, PictureCase{"tt", "14:07:09"}, PictureCase{"c", "2024-03-05 14:07:09"},
        PictureCase{"", "2024-03-05 14:07:09"}));

// In "mm/dd hh:mm" the first mm has no hour before it and no seconds after it, so it is the month
// 03; the second follows hh and is the minute 07. In "hh dd mm" the day stands between, which
// makes mm the month again.
INSTANTIATE_TEST_SUITE_P(
    MonthOrMinute, Pictures,
    ::testing::Values(
        // mm after an hour field, or before a seconds field, is the minute.
        PictureCase{"hh:mm:ss", "14:07:09"}, PictureCase{"HH:mm", "14:07"}, PictureCase{"hh mm", "14 07"},
        PictureCase{"mm:ss", "07:09"}, PictureCase{"m:ss", "7:09"},
        PictureCase{"yyyy-MM-dd", "2024-03-05"}, PictureCase{"mm/dd hh:mm", "03-05 14:07"},
        PictureCase{"dd.mm.yyyy hh:mm", "05.03.2024 14:07"}, PictureCase{"hh dd mm", "14 05 03"}));

// A marker switches the hour to the twelve-hour clock and its own case is kept, but inside quotes
// it is plain text and the hour stays 14. Letters that form no field are copied, and an unclosed
// quote runs to the end of the picture.
INSTANTIATE_TEST_SUITE_P(
    ClockAndLiterals, Pictures,
    ::testing::Values(
        PictureCase{"h:nn am/pm", "2:07 pm"}, PictureCase{"h:nn AM/PM", "2:07 PM"}, PictureCase{"h a/p", "2 p"},
        PictureCase{"hh:nn ampm", "02:07 PM"}, PictureCase{"'hh' hh", "hh 14"}, PictureCase{"\"yyyy\"yyyy", "yyyy2024"},
        PictureCase{"hh 'am/pm'", "14 am/pm"}, PictureCase{"aaa, aaaa", "Tue, Tuesday"},
        PictureCase{"Q1 x", "Q1 x"}, PictureCase{"'unterminated", "unterminated"}));

TEST(Pictures, TwelveHourClockAtMidnightAndNoon)
{
    // Hours 0 and 12 both show as 12; only the marker tells them apart.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(0, 5, 0, 0)), "12:05 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(12, 5, 0, 0)), "12:05 pm");
}

TEST(Pictures, MidnightDropsTheTimeFromC)
{
    // No time is written when the fraction is zero, although the same default format writes it for
    // other values.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(DateToStr(EncodeDateTime(2024, 3, 5, 1, 2, 3, 0)), "2024-03-05");
    EXPECT_EQ(TimeToStr(EncodeTime(1, 2, 3, 0)), "01:02:03");
}

TEST(Pictures, SeparatorsAndNamesComeFromTheSettings)
{
    TFormatSettings fs;
    fs.DateSeparator = '.';
    fs.TimeSeparator = 'h';
    // Month names count from 0, so index 2 is March.
    fs.LongMonthNames[2] = "Maerz";
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn mmmm", v, fs), "05.03.2024 14h07 Maerz");
    // Short and long formats that name each other do not loop.
    fs.ShortDateFormat = "c";
    // Here "c" leads to the short date, which is "c" again, and "ddddd" in the time format leads
    // back to the short date as well.
    fs.LongTimeFormat = "ddddd";
    EXPECT_NO_THROW((void)FormatDateTime("c", v, fs));
}

TEST(Pictures, BeforeTheZeroDay)
{
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", MinDateTime), "0001-01-01");
    // Matches decoding, where NaN gives zero parts.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", std::numeric_limits<double>::quiet_NaN()), "0000-00-00");
}

struct ParseCase {
    const char* text;
    bool ok;
    TDateTime value;  // when ok
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Three fixtures over one row type, so that each parser gets its own table and the same text can
// have a different outcome: "2024-03-05 12:00" is no date, but it is a date with a time.
class ParseDate : public ::testing::TestWithParam<ParseCase> {};
class ParseTime : public ::testing::TestWithParam<ParseCase> {};
class ParseDateTime : public ::testing::TestWithParam<ParseCase> {};

// A failed read must leave v at -999.0, the value each caller presets and no row expects. The
// tolerance of 1e-9 days is below a tenth of a millisecond, fine enough to tell neighbouring
// milliseconds apart.
void expectParsed(bool ok, TDateTime got, const ParseCase& c)
{
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_NEAR(got, c.value, 1e-9);
    } else {
        EXPECT_EQ(got, -999.0) << "a failed read changed the result";
    }
}

TEST_P(ParseDate, Reads)
{
    TDateTime v = -999.0;
    const bool ok = TryStrToDate(GetParam().text, v);
    expectParsed(ok, v, GetParam());
}
TEST_P(ParseTime, Reads)
{
    TDateTime v = -999.0;
    const bool ok = TryStrToTime(GetParam().text, v);
    expectParsed(ok, v, GetParam());
}
TEST_P(ParseDateTime, Reads)
{
    TDateTime v = -999.0;
    const bool ok = TryStrToDateTime(GetParam().text, v);
    expectParsed(ok, v, GetParam());
}

// Being a literal, it keeps the expected dates independent of EncodeDate.
const TDateTime k2024_03_05 = 45356.0;

// Month and day need no leading zero, but the separator must be the one from the settings, so '/'
// fails here. A time after the date is rejected as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDate,
    ::testing::Values(
        ParseCase{"2024-03-05", true, k2024_03_05}, ParseCase{"2024-3-5", true, k2024_03_05},
        ParseCase{" 2024-03-05 ", true, k2024_03_05}, ParseCase{"1899-12-29", true, -1.0},
        ParseCase{"0001-01-01", true, MinDateTime}, ParseCase{"2024-02-29", true, 45351.0},
        ParseCase{"2024-02-30", false, 0}, ParseCase{"2023-02-29", false, 0}, ParseCase{"2024-13-01", false, 0},
        ParseCase{"2024-00-10", false, 0}, ParseCase{"2024/03/05", false, 0}, ParseCase{"2024-03", false, 0},
        ParseCase{"2024-03-05x", false, 0}, ParseCase{"2024-03-05 12:00", false, 0}, ParseCase{"", false, 0},
        ParseCase{"abc", false, 0}, ParseCase{"10000-01-01", false, 0}, ParseCase{"2024--03-05", false, 0}));

// Digits after the seconds are a decimal fraction, cut after the millisecond: ".5" is 500 ms and
// ".0456" is 45 ms. The marker may stand before or after the time and limits the hour to 1 to 12,
// so "12:00 am" is 0.0 while "13:00 PM" and "0:00 AM" fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTime,
    ::testing::Values(
        ParseCase{"12:00", true, 0.5}, ParseCase{"06:00:00", true, 0.25}, ParseCase{"6", true, 0.25},
        ParseCase{"23:59:59", true, (86400 - 1) / 86400.0},
        ParseCase{"12:00:00.5", true, 0.5 + 0.5 / 86400.0}, ParseCase{"12:00:00.0456", true, 0.5 + 0.045 / 86400.0},
        ParseCase{"2:30 PM", true, 14.5 / 24}, ParseCase{"12:00 am", true, 0.0}, ParseCase{"PM 2:30", true, 14.5 / 24},
        ParseCase{"12:00 PM", true, 0.5}, ParseCase{"13:00 PM", false, 0}, ParseCase{"0:00 AM", false, 0},
        ParseCase{"24:00:00", false, 0}, ParseCase{"23:59:60", false, 0}, ParseCase{"12:60", false, 0},
        ParseCase{"12:", false, 0}, ParseCase{"12:00:00.", false, 0}, ParseCase{"", false, 0},
        ParseCase{"12-00", false, 0}));

// Either half may stand alone. Before the zero day the time is subtracted, so "1899-12-29 06:00"
// is -1 - 0.25 = -1.25. Several blanks may separate the halves, but a 'T' may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDateTime,
    ::testing::Values(
        ParseCase{"2024-03-05 14:07:09", true, k2024_03_05 + (14 * 3600 + 7 * 60 + 9) / 86400.0},
        ParseCase{"2024-03-05", true, k2024_03_05}, ParseCase{"12:00", true, 0.5},
        ParseCase{"1899-12-29 06:00", true, -1.25}, ParseCase{"2024-03-05   06:00 ", true, k2024_03_05 + 0.25},
        ParseCase{"2024-02-30 12:00", false, 0}, ParseCase{"2024-03-05 25:00", false, 0},
        ParseCase{"2024-03-05T12:00", false, 0}, ParseCase{"2024-03-05 12:00 x", false, 0}));

TEST(ParseDate, TwoDigitYearsFallInTheCenturyWindow)
{
    int currentYear, m, d;
    // The window moves with the clock, so the expected years are worked out from today's date.
    DecodeDate(Now(), currentYear, m, d);
    TFormatSettings fs;
    fs.TwoDigitYearCenturyWindow = 50;
    const int twoDigits = currentYear % 100;
    int y;
    DecodeDate(StrToDate(std::to_string(twoDigits) + "-01-01", fs), y, m, d);
    EXPECT_EQ(y, currentYear);
    // 50 years back is the oldest year the window takes.
    const int oldest = currentYear - 50;
    DecodeDate(StrToDate(std::to_string(oldest % 100) + "-06-15", fs), y, m, d);
    EXPECT_EQ(y, oldest);
    // One year further back falls out of the window and moves up a century. If the current year
    // were 2024, "74" would be 1974 but "73" would be 2073.
    DecodeDate(StrToDate(std::to_string((oldest - 1) % 100) + "-06-15", fs), y, m, d);
    EXPECT_EQ(y, oldest - 1 + 100);
}

TEST(ParseDate, OrderAndSeparatorFollowTheSettings)
{
    TFormatSettings fs;
    // The picture gives only the order of the parts; its '/' stands for DateSeparator, so the text
    // has to use dots.
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.DateSeparator = '.';
    EXPECT_EQ(StrToDate("05.03.2024", fs), k2024_03_05);
    fs.ShortDateFormat = "M/d/yyyy";
    fs.DateSeparator = '/';
    EXPECT_EQ(StrToDate("3/5/2024", fs), k2024_03_05);
}

TEST(ParseDateTime, RaisingAndDefaultForms)
{
    try {
        (void)StrToDate("2024-02-30");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'2024-02-30' is not a valid date");
    }
    EXPECT_THROW((void)StrToTime("25:00"), EConvertError);
    EXPECT_THROW((void)StrToDateTime("x"), EConvertError);
    EXPECT_EQ(StrToDateDef("x", 3.0), 3.0);
    EXPECT_EQ(StrToTimeDef("x", 0.75), 0.75);
    // The text can be read, so the default stays unused; without a time the value is midnight.
    EXPECT_EQ(StrToDateTimeDef("2024-03-05", 0.0), k2024_03_05);
}

TEST(ParseDateTime, ReadsBackWhatTheDefaultPicturesWrite)
{
    // The samples have whole seconds because the default pictures write no milliseconds. They
    // include a time before the zero day and a midnight, whose text has no time part.
    for (TDateTime v : {EncodeDateTime(2024, 3, 5, 14, 7, 9, 0), EncodeDateTime(1700, 1, 1, 23, 59, 59, 0),
                        EncodeDateTime(1899, 12, 29, 6, 30, 0, 0), EncodeDate(2000, 2, 29)}) {
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(v)), v, 1e-9) << DateTimeToStr(v);
    }
}

TEST(Clock, NowIsTodayPlusTheTime)
{
    const TDateTime before = Now();
    const TDateTime date = Date();
    const TDateTime time = Time();
    const TDateTime after = Now();
    EXPECT_GT(before, EncodeDate(2020, 1, 1));
    EXPECT_EQ(date, std::floor(date));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    EXPECT_LE(before, after);
    // An hour between the two readings is allowed, so a slow run does not fail.
    EXPECT_LE(after - before, 1.0 / 24);
}

}  // namespace
