/*
 * Checks how TOvcIntlSup turns dates and times into text through a picture, and how it reads such
 * text back. Each test gets its converter from the fixture's Read, given the locale items the test
 * wants to differ, and compares results with literal strings or numbers. Dates travel as day
 * numbers or day, month and year, times as seconds since midnight, and -1 marks a missing or
 * unreadable value in both directions. The clock tests swap the program's time source for a fixed
 * one and put the old one back.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/entry/day_numbers.h"
#include "controls/entry/wide_strings.h"
#include "intl_test_support.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

using os::TLocaleItem;

class DateTimePictures : public intl_testing::IntlTest {};

// The case of a picture letter carries meaning. Lower-case digit fields pad with zeros and
// upper-case ones with blanks, so March is "03" through mm and " 3" through MM. For names the case
// picks the lettering, "Mar" through nnn and "MAR" through NNN.
TEST_F(DateTimePictures, DatesWrittenThroughPictures)
{
    struct Case {
        const char16_t* picture;
        int day, month, year;
        bool pack;
        const char16_t* text;
    };
    // Packing drops the padding blanks inside fields: " 3/ 5/2026" becomes "3/5/2026", and the
    // nine-wide "March    " shrinks to "March". The blank that belongs to the picture stays, as in
    // "March 5".
    const Case cases[] = {
        {u"mm/dd/yyyy", 10, 12, 2026, false, u"12/10/2026"},
        {u"MM/DD/yyyy", 5, 3, 2026, false, u" 3/ 5/2026"},
        {u"MM/DD/yyyy", 5, 3, 2026, true, u"3/5/2026"},
        {u"mm/dd/yy", 5, 3, 2026, false, u"03/05/26"},
        {u"nnn dd, yyyy", 5, 3, 2026, false, u"Mar 05, 2026"},
        {u"NNN dd, yyyy", 5, 3, 2026, false, u"MAR 05, 2026"},
        {u"nnnnnnnnn D", 5, 3, 2026, false, u"March     5"},
        {u"nnnnnnnnn D", 5, 3, 2026, true, u"March 5"},
        {u"www dd/mm", 5, 3, 2026, false, u"Thu 05/03"},
        {u"WWWWWWWWW", 9, 12, 2026, false, u"WEDNESDAY"},
        {u"mm/dd/yy", 5, 3, 26, false, u"03/05/26"},
        {u"www dd/mm/yy", 31, 2, 2026, false, u"    31/02/26"},  // no weekday for no date
    };
    const TOvcIntlSup& intl = Read({});
    for (const Case& c : cases)
        EXPECT_EQ(intl.DMYtoDateString(c.picture, c.day, c.month, c.year, c.pack, 2000), c.text)
            << ToUtf8(c.picture);

    // A missing date blanks the fields but keeps the picture's literals, and packing does not
    // squeeze those blanks out, so the text keeps the picture's width.
    EXPECT_EQ(intl.DateToDateString(u"mm/dd/yyyy", OvcDMYToDayNumber(10, 12, 2026, 0), false), u"12/10/2026");
    EXPECT_EQ(intl.DateToDateString(u"mm/dd/yyyy", -1, true), u"  /  /    ");
    EXPECT_EQ(intl.DateToDateString(u"nnn DD, yyyy", -1, false), u"      ,     ");

    // The '/' in a picture stands for the locale's date separator, so the same picture gives dots
    // here, for a missing date too.
    const TOvcIntlSup& dotted = Read({{TLocaleItem::SDate, "."}});
    EXPECT_EQ(dotted.DateToDateString(u"dd/mm/yyyy", OvcDMYToDayNumber(5, 3, 2026, 0), false), u"05.03.2026");
    EXPECT_EQ(dotted.DateToDateString(u"dd/mm/yyyy", -1, false), u"  .  .    ");
}

TEST_F(DateTimePictures, DatesReadFromTexts)
{
    struct Case {
        const char16_t* picture;
        const char16_t* text;
        std::int32_t day;  // -1: invalid
    };
    const std::int32_t march5 = OvcDMYToDayNumber(5, 3, 2026, 0);
    // The first row pins the day number as a literal. The march5 rows compare with
    // OvcDMYToDayNumber, so a shift of the day count inside that function would show only in the
    // first. A picture without a day field reads as day 1.
    const Case cases[] = {
        {u"mm/dd/yy", u"03/05/26", 155657},
        {u"mm/dd/yy", u"02/30/26", -1},
        {u"mm/dd/yy", u"03/05/2026", -1},
        {u"mm/dd/yy", u"0x/05/26", -1},
        {u"mm/dd/yy", u"  /05/26", -1},
        {u"MM/DD/yyyy", u" 3/ 5/2026", march5},
        {u"nnn dd yyyy", u"Mar 05 2026", march5},
        {u"nnnnnnnnn dd yyyy", u"march     05 2026", march5},
        {u"nnn dd yyyy", u"xyz 05 2026", -1},
        {u"yyyy-mm-dd", u"2026-03-05", march5},
        {u"mm/yyyy", u"03/2026", OvcDMYToDayNumber(1, 3, 2026, 0)},
    };
    const TOvcIntlSup& intl = Read({});
    for (const Case& c : cases)
        EXPECT_EQ(intl.DateStringToDate(c.picture, c.text, 2000), c.day) << ToUtf8(c.text);

    // Fields the picture lacks take the year and month the program started in.
    EXPECT_EQ(intl.DateStringToDate(u"mm/dd", u"03/05", 2000), OvcDMYToDayNumber(5, 3, DefaultYear(), 0));
    int d = 0;
    int m = 0;
    int y = 0;
    EXPECT_TRUE(intl.DateStringToDMY(u"dd", u"17", d, m, y, 2000));
    EXPECT_EQ(d, 17);
    EXPECT_EQ(m, DefaultMonth());
    EXPECT_EQ(y, DefaultYear());

    // A field wider than 20 characters is not read.
    const std::u16string wide = std::u16string(21, u'y') + u"/mm/dd";
    // The 17 blanks and "2026" fill the 21-wide year field, so picture and text are both 27 long
    // and the refusal cannot come from a length mismatch. Cutting one character off each leaves a
    // field of 20, which is read with its leading blanks skipped.
    const std::u16string text = std::u16string(17, u' ') + u"2026/03/05";
    EXPECT_EQ(intl.DateStringToDate(wide, text, 2000), -1);
    EXPECT_EQ(intl.DateStringToDate(wide.substr(1), text.substr(1), 2000), march5);
}

// Separators do not count as content, while one filled field, digits or a month name, does. A text
// whose length differs from the picture's also counts as blank, so true does not prove that the
// text is empty.
TEST_F(DateTimePictures, BlankDates)
{
    const TOvcIntlSup& intl = Read({});
    EXPECT_TRUE(intl.DateStringIsBlank(u"mm/dd/yy", u"        "));
    EXPECT_TRUE(intl.DateStringIsBlank(u"mm/dd/yy", u"  /  /  "));
    EXPECT_FALSE(intl.DateStringIsBlank(u"mm/dd/yy", u"03/  /  "));
    EXPECT_FALSE(intl.DateStringIsBlank(u"nnn yy", u"Mar   "));
    EXPECT_TRUE(intl.DateStringIsBlank(u"mm/dd/yy", u"3/5"));  // another length: nothing read
}

TEST_F(DateTimePictures, TimesWrittenThroughPictures)
{
    struct Case {
        const char16_t* picture;
        std::int32_t t;
        bool pack;
        const char16_t* text;
    };
    // With a tt run the hour is written on the 12-hour clock: 13 * 3600 + 5 * 60 gives hour 13,
    // written as 01 with PM, and hour 0 is written as 12 with AM. Without the run the hour goes
    // from 0 to 23. A missing time still writes the AM designator.
    const Case cases[] = {
        {u"hh:mm tt", 13 * 3600 + 5 * 60, false, u"01:05 PM"},
        {u"hh:mm tt", 30 * 60, false, u"12:30 AM"},
        {u"Hh:mm tt", 9 * 3600, true, u"9:00 AM"},
        {u"Hh:mm:ss", 13 * 3600, false, u"13:00:00"},
        {u"Hh:mm:ss", 9 * 3600, false, u" 9:00:00"},
        {u"hh:mm:ss", -1, false, u"  :  :  "},
        {u"hh:mm:ss", -1, true, u"  :  :  "},
        {u"hh:mm tt", -1, false, u"  :   AM"},
        {u"hh:mm:ss", 86399, false, u"23:59:59"},
        {u"HH:MM:SS", 3 * 3600 + 25 * 60 + 7, false, u" 3:25: 7"},
        {u"HH:MM:SS", 3 * 3600 + 25 * 60 + 7, true, u"3:25:7"},
    };
    const TOvcIntlSup& intl = Read({});
    for (const Case& c : cases)
        EXPECT_EQ(intl.TimeToTimeString(c.picture, c.t, c.pack), c.text) << ToUtf8(c.picture) << " " << c.t;

    // With no tt run in the picture a single P is appended. With a run, the designator goes there
    // and nothing is added.
    EXPECT_EQ(intl.TimeToAmPmString(u"hh:mm", 13 * 3600 + 5 * 60, false), u"01:05P");
    EXPECT_EQ(intl.TimeToAmPmString(u"hh:mm tt", 5 * 60, false), u"12:05 AM");

    // A 24-hour locale: no designators, the run stays blank, packing drops it.
    const TOvcIntlSup& plain = Read({{TLocaleItem::S1159, ""}, {TLocaleItem::S2359, ""}, {TLocaleItem::STime, "."}});
    // The hour stays 13 although the picture has a tt run. The three trailing blanks are the
    // picture's own space and the two of the empty run.
    EXPECT_EQ(plain.TimeToTimeString(u"hh:mm tt", 13 * 3600 + 5 * 60, false), u"13.05   ");
    EXPECT_EQ(plain.TimeToTimeString(u"hh:mm tt", 13 * 3600 + 5 * 60, true), u"13.05");
}

TEST_F(DateTimePictures, TimesReadFromTexts)
{
    struct Case {
        const char16_t* picture;
        const char16_t* text;
        std::int32_t t;  // -1: invalid
    };
    // Reading reverses the 12-hour rule: 12 AM is hour 0, 12 PM stays 12, and other PM hours gain
    // 12, so "01:05 pm" is 13 * 3600 + 5 * 60. The designator matches in either case, and a blank
    // or unknown one makes the time invalid.
    const Case cases[] = {
        {u"hh:mm tt", u"12:30 AM", 30 * 60},
        {u"hh:mm tt", u"12:30 PM", 12 * 3600 + 30 * 60},
        {u"hh:mm tt", u"01:05 pm", 13 * 3600 + 5 * 60},
        {u"hh:mm tt", u"00:30 AM", -1},
        {u"hh:mm tt", u"00:30 PM", 12 * 3600 + 30 * 60},  // hour 0 of the afternoon is noon
        {u"hh:mm tt", u"13:05 PM", -1},
        {u"hh:mm tt", u"01:05 XM", -1},
        {u"hh:mm tt", u"01:05   ", -1},
        {u"hh:mm:ss", u"23:59:59", 86399},
        {u"hh:mm:ss", u"24:00:00", -1},
        {u"hh:mm:ss", u"  :00:00", -1},
        {u"hh:mm", u"7:05", -1},  // another length
        {u"HH:MM", u" 7: 5", 7 * 3600 + 5 * 60},
        {u"dd/mm hh:mm", u"05/03 10:20", 10 * 3600 + 20 * 60},  // a month after '/' is no minute field
        {u"Hh:mm", u" 9:05", 9 * 3600 + 5 * 60},
    };
    const TOvcIntlSup& intl = Read({});
    for (const Case& c : cases) EXPECT_EQ(intl.TimeStringToTime(c.picture, c.text), c.t) << ToUtf8(c.text);
}

// A designator shorter than the picture's run leaves blanks, not picture
// letters, so that the text reads back.
TEST_F(DateTimePictures, ShortDesignatorsInALongRunReadBack)
{
    const TOvcIntlSup& intl = Read({{TLocaleItem::S2359, "p.m."}});
    const std::u16string text = intl.TimeToTimeString(u"hh:mm tttt", 9 * 3600, false);
    EXPECT_EQ(text, u"09:00 AM  ");
    EXPECT_EQ(intl.TimeStringToTime(u"hh:mm tttt", text), 9 * 3600);
    EXPECT_EQ(intl.TimeToTimeString(u"hh:mm tttt", 9 * 3600, true), u"09:00 AM");
    // The text matches the locale's "p.m." regardless of case, and 9 + 12 gives hour 21.
    EXPECT_EQ(intl.TimeStringToTime(u"hh:mm tttt", u"09:00 P.M."), 21 * 3600);
}

TEST_F(DateTimePictures, DateTimesAndTheClock)
{
    const TOvcIntlSup& intl = Read({});
    const TDateTime dt = rtl::EncodeDate(2026, 3, 5) + rtl::EncodeTime(13, 7, 9, 0);
    // The same letters mm give the month after '/' and the minutes after ':', here 03 and 07.
    EXPECT_EQ(intl.DateTimeToDate(u"dd/mm/yyyy hh:mm:ss", dt, false), u"05/03/2026 13:07:09");
    EXPECT_EQ(intl.DateTimeToDate(u"DD/MM/yyyy hh:mm tt", dt, true), u"5/3/2026 01:07 PM");

    // Both strings are taken while the fixed clock is in place, and the old source returns before
    // the checks. Left in place, the fixed clock would reach later tests in the same program.
    rtl::TNowSource saved = rtl::SetNowSource([] { return rtl::EncodeDate(2026, 12, 10) + rtl::EncodeTime(15, 4, 5, 0); });
    const std::u16string date = intl.CurrentDateString(u"mm/dd/yyyy", false);
    const std::u16string time = intl.CurrentTimeString(u"hh:mm:ss", false);
    rtl::SetNowSource(std::move(saved));
    EXPECT_EQ(date, u"12/10/2026");
    EXPECT_EQ(time, u"15:04:05");
}

TEST_F(DateTimePictures, LongPicturesAreCut)
{
    const TOvcIntlSup& intl = Read({});
    // The picture is 102 characters long. Unpacked it is written whole, but packing keeps only the
    // first 80, which loses the dd at the end. Unpacked text stops at 255.
    const std::u16string picture = std::u16string(100, u'-') + u"dd";
    EXPECT_EQ(intl.DMYtoDateString(picture, 5, 3, 2026, false, 0), std::u16string(100, u'-') + u"05");
    EXPECT_EQ(intl.DMYtoDateString(picture, 5, 3, 2026, true, 0), std::u16string(80, u'-'));
    const std::u16string huge(300, u'-');
    EXPECT_EQ(intl.DMYtoDateString(huge, 5, 3, 2026, false, 0).size(), 255U);
}

}  // namespace
}  // namespace vxl
