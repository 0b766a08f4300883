/*
 * Checks that picture strings drive the conversion of dates and times in both directions: text to
 * a day number or a second of the day, and the number back to text. Separators, AM/PM marks and
 * literal texts come from one process-wide settings object, which the fixture saves, overwrites
 * and restores so that its tests do not affect one another. Tables of picture, input and expected
 * result carry many of the checks, with -1 as the answer for text that cannot be read. Numbers are
 * also formatted and parsed again to show that both directions agree.
 */
#include "foundation/st_date_st.h"

#include <gtest/gtest.h>

#include "foundation/st_date.h"

namespace vxl {
namespace {

// Runs each case with known separators and marks, and puts the process-wide
// settings back afterwards.
class DatePictures : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy must come before the assignments below, because s refers to the shared object
        // itself.
        saved_ = DatePictureSettings();
        auto& s = DatePictureSettings();
        s.DateSeparator = "/";
        s.TimeSeparator = ":";
        s.AMText = "AM";
        s.PMText = "PM";
        s.Literals = {"", "", ""};
    }
    void TearDown() override { DatePictureSettings() = saved_; }

    static std::int32_t Day(int d, int m, int y) { return DMYToDayNumber(d, m, y, 0); }

    TDatePictureSettings saved_;  // as the program made them
};

TEST_F(DatePictures, TheSettingsFollowTheProgramCulture) {
    // Reads the copy made in SetUp, since the live settings already hold the fixture's "/" by now.
    const TDatePictureSettings& fresh = saved_;
    EXPECT_EQ(fresh.DateSeparator, "-");
    EXPECT_EQ(fresh.TimeSeparator, ":");
    EXPECT_EQ(fresh.AMText, "AM");
    EXPECT_EQ(fresh.PMText, "PM");
    EXPECT_GE(fresh.DefaultYear, 2024);
    EXPECT_TRUE(fresh.DefaultMonth >= 1 && fresh.DefaultMonth <= 12);
}

TEST_F(DatePictures, ParsingDates) {
    const auto& s = DatePictureSettings();
    struct Case {
        const char* picture;
        const char* text;
        int epoch;
        std::int32_t want;
    };
    // Day 0 is 1 January 1600, so the last day of 1599 gives -1. With epoch 2000, "26" means 2026:
    // 146097 days to 1 January 2000, 9497 more to 1 January 2026 and 63 to 5 March make 155657.
    const Case cases[] = {
        {"yyyy-mm-dd", "2024-03-05", 0, Day(5, 3, 2024)},
        {"yyyy-mm-dd", "2024- 3- 5", 0, Day(5, 3, 2024)},  // blanks inside a field skipped
        {"mm/dd/yy", "03/05/26", 2000, 155657},
        {"nnnnnnnnn dd yyyy", "MARCH     05 2024", 0, Day(5, 3, 2024)},
        {"yyyy-mm-dd", "2024-02-30", 0, -1},  // no such day
        {"mm/dd/yy", "02/30/26", 2000, -1},
        {"yyyy-mm-dd", "2024-2-5", 0, -1},     // length differs from the picture
        {"yyyy-mm-dd", "2024-03-05 ", 0, -1},
        {"yyyy-mm-dd", "2024-  -05", 0, -1},   // a blank field
        {"yyyy-mm-dd", "2024-0x-05", 0, -1},   // not a number
        {"mm/dd/yy", "03/05/ab", 1950, -1},    // a year field that cannot be read stays invalid
        {"mm/dd/yy", "03/05/-5", 1950, -1},    //   under an epoch too
        {"yyyy-mm-dd", "1599-12-31", 0, -1},
        {"nnn dd yyyy", "Foo 05 2024", 0, -1},
        {"mm/dd", "03/05", 0, Day(5, 3, s.DefaultYear)},  // no year field
        {"dd", "07", 0, Day(7, s.DefaultMonth, s.DefaultYear)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDateString(c.picture, c.text, c.epoch), c.want) << c.picture << " " << c.text;

    int d = 0, m = 0, y = 0;
    // 1926 lies before the epoch 1950, so the two digits 26 are placed in the next century.
    EXPECT_TRUE(DateStringToDMY("dd.mm.yy", "05.03.26", 1950, d, m, y));
    EXPECT_TRUE(d == 5 && m == 3 && y == 2026);
}

TEST_F(DatePictures, FormattingDates) {
    const std::int32_t n = Day(5, 3, 2026);
    struct Case {
        const char* picture;
        bool pack;
        const char* want;
    };
    // Lower-case mm and dd pad with zeros, upper-case MM and DD with blanks. "March" in a run of
    // seven gets two blanks, which with the picture's own blank make three; packing leaves one.
    const Case cases[] = {
        {"yyyy/mm/dd", false, "2026/03/05"},
        {"MM/DD/yyyy", false, " 3/ 5/2026"},
        {"MM/DD/yyyy", true, "3/5/2026"},
        {"mm/dd/yy", false, "03/05/26"},  // digits beyond the run are lost on the left
        {"nnn dd, yyyy", false, "Mar 05, 2026"},
        {"NNN", false, "MAR"},
        {"nnnnnnn yyyy", false, "March   2026"},
        {"nnnnnnn yyyy", true, "March 2026"},
        {"www dd", false, "Thu 05"},
        {"WWWWWWWWWW", true, "THURSDAY"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDayNumber(c.picture, n, c.pack), c.want) << c.picture;

    EXPECT_EQ(DMYToDateString("dd/mm/yyyy", 10, 12, 26, 2000, false), "10/12/2026");

    // The "/" of a picture stands for the configured separator, so the same picture now writes
    // "-".
    DatePictureSettings().DateSeparator = "-";
    EXPECT_EQ(FormatDayNumber("yyyy/mm/dd", Day(5, 3, 2024), false), "2024-03-05");
    // A day number out of range blanks the digits but keeps the separators, and packing leaves
    // those blanks alone. The last valid number is 876581, one below the value tried next.
    EXPECT_EQ(FormatDayNumber("yyyy/mm/dd", -1, false), "    -  -  ");
    EXPECT_EQ(FormatDayNumber("yyyy/mm/dd", 876582, true), "    -  -  ");
    // The date picture of the chart print: month and day only.
    EXPECT_EQ(FormatDayNumber("mm/dd", Day(31, 12, 3999), false), "12-31");
}

TEST_F(DatePictures, LiteralTexts) {
    // The runs of f, g and h take the three texts in order, padded or cut to the run: "de" gains a
    // blank and the third text shrinks to "lon". They are written even for an invalid day number.
    DatePictureSettings().Literals = {"de", "x", "longer than six"};
    EXPECT_EQ(FormatDayNumber("dd fff mm gg yyyy hhh", Day(5, 3, 2024), false), "05 de  03 x  2024 lon");
    EXPECT_EQ(FormatDayNumber("dd fff", -1, false), "   de ");
}

TEST_F(DatePictures, ParsingTimes) {
    struct Case {
        const char* picture;
        const char* text;
        std::int32_t want;
    };
    // Hour 12 with AM counts as hour 0, so 12:30 AM is 1800; with PM it stays 12, and 12 * 3600 +
    // 1800 gives 45000.
    const Case cases[] = {
        {"hh:mm:ss", "01:02:03", 3723},
        {"hh:mm:ss", "23:59:59", 86399},
        {"hh:mm", "12:30", 45000},
        {"hh:mm:ss", "23:59:60", -1},
        {"hh:mm:ss", "24:00:00", -1},
        {"hh:mm:ss", "1:02:03", -1},  // length differs from the picture
        {"hh:mm:ss", "01:02: 3", 3723},
        {"hh:mm:ss", "01:  :03", -1},
        {"hh:mm tt", "12:30 AM", 1800},
        {"hh:mm tt", "12:30 PM", 45000},
        {"hh:mm tt", "01:05 pm", 13 * 3600 + 300},
        {"hh:mm tt", "00:30 AM", -1},
        {"hh:mm tt", "00:30 PM", 45000},  // hour 0 of the afternoon is noon
        {"hh:mm tt", "13:30 PM", -1},
        {"hh:mm tt", "-5:00 PM", -1},  // a negative hour is not lifted into the afternoon
        {"hh:mm tt", "-3:48 PM", -1},
        {"hh:mm tt", "-3:48 AM", -1},
        {"hh:mm tt", "01:30   ", -1},
        {"hh:mm tt", "01:30 XX", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeString(c.picture, c.text), c.want) << c.picture << " " << c.text;
}

TEST_F(DatePictures, FormattingTimes) {
    EXPECT_EQ(FormatSecondsOfDay("hh:mm", 3723, false), "01:02");
    EXPECT_EQ(FormatSecondsOfDay("hh:mm:ss", 86399, false), "23:59:59");
    EXPECT_EQ(FormatSecondsOfDay("HH:mm", 3723, false), " 1:02");
    EXPECT_EQ(FormatSecondsOfDay("HH:mm", 3723, true), "1:02");
    EXPECT_EQ(FormatSecondsOfDay("hh:mm:ss", -1, false), "  :  :  ");
    EXPECT_EQ(FormatSecondsOfDay("hh:mm:ss", 86400, true), "  :  :  ");
    EXPECT_EQ(FormatSecondsOfDay("hh:mm tt", 13 * 3600 + 300, false), "01:05 PM");
    // Second 300 is five past midnight, and a picture with a mark writes hour 0 as 12.
    EXPECT_EQ(FormatSecondsOfDay("hh:mm tt", 300, false), "12:05 AM");
    EXPECT_EQ(FormatSecondsOfDay("hh:mm t", 300, false), "12:05 A");
    // What a mark leaves of its run is blank, and packing drops it.
    EXPECT_EQ(FormatTimeWithMarks("hh:mm tttt", 300, false, "AM", "PM"), "12:05 AM  ");
    EXPECT_EQ(FormatTimeWithMarks("hh:mm tttt", 300, true, "AM", "PM"), "12:05 AM");
    // Without marks the hours stay on the 24-hour clock and the run is blank.
    EXPECT_EQ(FormatTimeWithMarks("hh:mm tt", 13 * 3600, false, "", ""), "13:00   ");

    DatePictureSettings().TimeSeparator = ".";
    EXPECT_EQ(FormatSecondsOfDay("hh:mm:ss", 3723, false), "01.02.03");
}

TEST_F(DatePictures, FormattedTextsReadBack) {
    // Days 59 and 60 are 29 February and 1 March 1600, a leap year; 876581 is 31 December 3999.
    for (std::int32_t n : {0, 59, 60, 146097, 155937, 876581}) {
        const std::string text = FormatDayNumber("yyyy/mm/dd", n, false);
        EXPECT_EQ(ParseDateString("yyyy/mm/dd", text, 0), n) << text;
    }
    // 43199 and 43200 lie on either side of noon, where 11:59:59 AM turns into 12:00:00 PM.
    for (std::int32_t t : {0, 1, 3599, 43199, 43200, 86399}) {
        EXPECT_EQ(ParseTimeString("hh:mm:ss", FormatSecondsOfDay("hh:mm:ss", t, false)), t);
        EXPECT_EQ(ParseTimeString("hh:mm:ss tt", FormatSecondsOfDay("hh:mm:ss tt", t, false)), t);
    }
}

TEST(MonthNames, MonthNameToNumber) {
    // The full name is needed, in either case and with outer blanks allowed; 0 means no month.
    EXPECT_EQ(MonthNameToNumber("March"), 3);
    EXPECT_EQ(MonthNameToNumber(" december "), 12);
    EXPECT_EQ(MonthNameToNumber("Mar"), 0);
    EXPECT_EQ(MonthNameToNumber(""), 0);
}

}  // namespace
}  // namespace vxl
