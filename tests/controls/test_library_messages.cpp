/*
 * Checks the numbered message table and the exceptions that build their texts from it. The first
 * test walks all 16-bit numbers to fix which ones have a text, and the second fixes the wording at
 * both ends of each run, so a shifted table fails even when no number is missing. The last covers
 * the filled-in exception texts and the class hierarchy; it replaces the process-wide range
 * pictures for a while and must clear them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/library_messages.h"

namespace vxl {
namespace {

// The runs of numbers the table holds, first and last of each.
const std::vector<std::pair<int, int>> kRuns{
    {30168, 30228}, {30232, 30239}, {30241, 30283}, {30285, 30337}, {30368, 30385},
    {30387, 30395}, {30400, 30403}, {30500, 30521}, {33768, 33843}, {34068, 34083},
    {34468, 34491}, {34493, 34510}, {34518, 34541},
};

TEST(LibraryMessages, EveryNumberOfTheRunsHasATextAndNoOtherNumberHasOne)
{
    // Counts the numbers found inside the runs, as a check on kRuns itself.
    int held = 0;
    // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would
    // never end.
    for (int n = 0; n <= 65535; ++n) {
        const bool inRun = std::any_of(kRuns.begin(), kRuns.end(),
                                       [n](const auto& r) { return n >= r.first && n <= r.second; });
        const auto number = static_cast<std::uint16_t>(n);
        // The two calls differ only for a number without a text: LookupMessageNumber returns an
        // empty string, GetLibraryMessage returns "Unknown".
        const std::string text = LookupMessageNumber(number);
        if (inRun) {
            ++held;
            EXPECT_FALSE(text.empty()) << n;
            EXPECT_EQ(GetLibraryMessage(number), text) << n;
        } else {
            // ASSERT stops at the first stray number; with EXPECT a broken lookup could report up
            // to 65160 of them, twice each.
            ASSERT_EQ(text, "") << n;
            ASSERT_EQ(GetLibraryMessage(number), "Unknown") << n;
        }
    }
    // The sum of the run lengths, both ends included: 61 + 8 + 43 + 53 and so on. Changing a run
    // changes this total.
    EXPECT_EQ(held, 376);
}

TEST(LibraryMessages, TextsAtTheEdgesOfTheRuns)
{
    // Holds the first and last number of every run and a few from inside. Placeholders such as %d
    // and %s come back unfilled, since the lookup does no formatting.
    const std::vector<std::pair<std::uint16_t, std::string>> cases{
        {30168, "Unknown Error condition"},
        {30203, "Invalid range. Enter a value between (%d) and (%d)"},
        {30215, "Invalid font assignemnt. Font must be a TFont or TOvcFixedFont"},
        {30228, "DataSource must be attached to a TTable (or compatible) source"},
        {30232, "Viewer triggered I/O error %d"},
        {30239, "Data Source can not be a child table. Component %s has a MasterSource defined"},
        {30241, "No collection exists in the owner component"},
        {30244, "Label not attached"},
        {30283, "Default"},
        {30285, " - Desc"},
        {30337, "This component can only be used on forms"},
        {30368, "Y"},
        {30385, "Report view is not in temporary index mode"},
        {30387, "The specified data item (%p) is not in the index"},
        {30395, "OnEnumSelected not assigned"},
        {30400, "No menu item assigned"},
        {30403, "Invalid operation: Call AddSplit for split menus"},
        {30500, "Black"},
        {30521, "Cream"},
        {33768, "ccNone"},
        {33843, "ccWordRight"},
        {34068, "String"},
        {34083, "Time"},
        {34468, "X  any character"},
        {34491, "8  User 8"},
        {34493, "$##,###.##          Allows entry of 0 through 9, space, minus, and period Uses floating currency "
                "symbol"},
        {34507, "OOOOOOOO            Octal (45135677) Allows entry of 0 through 7 "},
        {34510, "bbbbbbbb            Binary (10010100) Allows entry of 0 and 1"},
        {34518, "XXXXXXXXXX          Any character can be entered"},
        {34541, "HH:MM:SS            Time mask ( 3:25: 7) Allows entry of 0 through 9 plus space Hours, minutes, "
                "and seconds are padded with spaces"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(GetLibraryMessage(number), text) << number;
}

TEST(LibraryMessages, ExceptionsCarryTheirTexts)
{
    // Fixed pictures keep the date and time messages below independent of the locale. They must be
    // set before the exceptions are made.
    RangePictures().Date = [] { return std::string("mm/dd/yyyy"); };
    RangePictures().Time = [] { return std::string("hh:mm"); };
    struct Case {
        std::uint8_t code;
        std::string text;
    };
    // Codes 4 to 9 and 13 name the bounds of a numeric type, for example 0 and 255 for code 7.
    // Codes 14 and 15 insert a picture instead of bounds, and a code with no case of its own, such
    // as 0 or 16, gets the plain text.
    const std::vector<Case> ranges{
        {4, "Invalid range. Enter a value between (-2147483648) and (2147483647)"},
        {5, "Invalid range. Enter a value between (0) and (65535)"},
        {6, "Invalid range. Enter a value between (-32768) and (32767)"},
        {7, "Invalid range. Enter a value between (0) and (255)"},
        {8, "Invalid range. Enter a value between (-128) and (127)"},
        {9, "Invalid range. Enter a value between (-1.7e+38) and (+1.7e+38)"},
        {13, "Invalid range. Enter a value between (-9.2e+18) and (+9.2e+18)"},
        {14, "Invalid date range. Enter a value using 'mm/dd/yyyy' as the format"},
        {15, "Invalid time range. Enter a value using 'hh:mm' as the format"},
        {0, "Invalid range value"},
        {16, "Invalid range value"},
    };
    // The code is printed as an int, because a std::uint8_t would appear as a character in the
    // failure message.
    for (const Case& c : ranges) EXPECT_EQ(std::string(EInvalidRangeValue(c.code).what()), c.text) << int(c.code);
    // Drops both functions, so that the fixed pictures do not reach later tests in the same
    // process.
    RangePictures() = {};

    // what() points into a temporary exception, so each text is copied into a std::string while
    // that exception still exists. The last entry passes its own format and arguments: "%s has %d"
    // with "table" and 3 gives "table has 3".
    const std::vector<std::pair<std::string, std::string>> fixed{
        {ENoTimersAvailable().what(), "No Window's timers are available"},
        {EDuplicateCommand().what(), "Duplicate command found while adding a new command to the table"},
        {ETableNotFound().what(), "Command table not found or command table index out of range"},
        {EInvalidDataType().what(), "Invalid data type for this field"},
        {EInvalidTriggerHandle().what(), "Invalid trigger handle"},
        {EOvcException("%s has %d", {"table", 3}).what(), "table has 3"},
    };
    for (const auto& [got, expected] : fixed) EXPECT_EQ(got, expected);
    // The descendants are caught as their bases.
    EXPECT_THROW(throw EInvalidRangeValue(5), EEntryFieldError);
    // EXPECT_THROW catches by reference to the named class, so it passes for a class derived from
    // it and fails for an unrelated one.
    EXPECT_THROW(throw ETableNotFound(), ECmdProcessorError);
    EXPECT_THROW(throw EInvalidTriggerHandle(), EOvcException);
}

}  // namespace
}  // namespace vxl
