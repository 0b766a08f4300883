/*
 * Checks the helpers that read, clean and format numbers as text, mostly through tables of inputs
 * and expected results. The later tests cover small string and arithmetic helpers and two
 * functions that work with files, which are compared byte for byte. The tests share no state, and
 * those that write files use temporary names and delete them afterwards.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/rtl/paths.h"

namespace vxl {
namespace {

TEST(NumberText, ReadingWithDefaults) {
    EXPECT_EQ(TextToFloatDef(" ", 0, 99.9), 99.9);
    EXPECT_EQ(TextToFloatDef("abc", 0, 5), 5);
    // Even with a limit of 0, a value as small as 1e-13 counts as zero and gives the default.
    EXPECT_EQ(TextToFloatDef("0.0000000000001", 0, 7), 7);
    EXPECT_EQ(TextToFloatDef(" 12.5 ", 0, 7), 12.5);
    // The second argument is a least magnitude: 0.05 is under 0.1 and gives the default, while
    // -0.5 passes because its sign is ignored.
    EXPECT_EQ(TextToFloatDef("0.05", 0.1, 7), 7);
    EXPECT_EQ(TextToFloatDef("-0.5", 0.1, 7), -0.5);
    EXPECT_EQ(TextToFloatDef("1,500", 0, 7), 7);  // no group separators
    EXPECT_EQ(TextToFloatDef("1e999", 0, 7), 7);

    // Each row is a text and its default, then the result. A plain "0" with an empty default stays
    // "0", but "0.00" becomes empty. Other numbers come back trimmed.
    const std::pair<std::pair<const char*, const char*>, const char*> zero[] = {
        {{"", ""}, ""},        {{"0", ""}, "0"},        {{" 0 ", ""}, "0"},    {{"0.00", ""}, ""},
        {{"abc", ""}, ""},     {{"0", "n/a"}, "n/a"},   {{"0.00000001", "-"}, "-"},
        {{" 12.5 ", "-"}, "12.5"}, {{"-3", ""}, "-3"},
    };
    for (const auto& [in, want] : zero) EXPECT_EQ(ZeroTextToDefault(in.first, in.second), want) << in.first;

    // The last argument is the number of steps per unit: 12.345 * 100 is 1234.5, which goes to the
    // even 1234, while 1235.5 in the next line goes to 1236.
    EXPECT_EQ(TextToRoundedFloat("12.345", 0, 100), 12.34);  // half to even
    EXPECT_EQ(TextToRoundedFloat("12.355", 0, 100), 12.36);
    // The default is rounded as well: 1.25 in tenths is 12.5, which goes to 12 and gives 1.2.
    EXPECT_EQ(TextToRoundedFloat("", 1.25, 10), 1.2);
    EXPECT_EQ(TextToRoundedFloat("x", 1.35, 10), 1.4);
    EXPECT_EQ(TextToRoundedFloat("2.5", 0, 1), 2);
    EXPECT_EQ(TextToRoundedFloat("1.23456", 0, 0), 1.23456);  // no steps, no rounding
    // Values too large to scale by the steps are whole numbers: kept, never
    // turned into infinity.
    EXPECT_EQ(TextToRoundedFloat("1e307", 0, 100), 1e307);
    // 1.5e300 times 4294967295 would be about 6e309, beyond the largest double of about 1.8e308.
    EXPECT_EQ(TextToRoundedFloat("-1.5e300", 0, 4294967295u), -1.5e300);
    EXPECT_EQ(TextToRoundedFloat("", 1e308, 10), 1e308);
}

TEST(NumberText, FormatFloatRight) {
    // 8 is a least width and 2 the number of decimals: "3.14" gets four blanks in front. A longer
    // text, as in the next line, keeps its full length.
    EXPECT_EQ(FormatFloatRight(3.14159, 8, 2), "    3.14");
    EXPECT_EQ(FormatFloatRight(-3.14159, 3, 3), "-3.142");  // not cut
    EXPECT_EQ(FormatFloatRight(0.4, 4, 0), "   0");
    EXPECT_EQ(FormatFloatRight(2.5, 0, 256 + 1), "2.5");    // decimals modulo 256
}

TEST(NumberText, CleanNumberText) {
    struct Case {
        const char* in;
        bool emptyResult;
        bool ok;
        const char* out;
    };
    // Blanks go first, and a double point is reduced once, so "1...5" still has two and fails. A
    // point at the start gets a 0 before it, one at the end a 0 after it, but "." gets only the
    // first. emptyResult is the answer when no text is left. The exponent sign must be a capital
    // E.
    const Case cases[] = {
        {"1..5", false, true, "1.5"},
        {"1.2.3", false, false, "1.2.3"},
        {"12a", false, false, "12a"},  // unchanged
        {".5", false, true, "0.5"},
        {"5.", false, true, "5.0"},
        {".", false, true, "0."},
        {" 1 2\t", false, true, "12"},
        {"-1.5E3", false, true, "-1.5E3"},
        {"1e5", false, false, "1e5"},
        {"", true, true, ""},
        {" \t", false, false, ""},
        {"1...5", false, false, "1..5"},
    };
    for (const auto& c : cases) {
        // CleanNumberText edits its argument in place, even when it then returns false, so each
        // case needs its own string.
        std::string t = c.in;
        EXPECT_EQ(CleanNumberText(t, c.emptyResult), c.ok) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST(NumberText, CharacterTests) {
    EXPECT_EQ(NormalizeDecimalSeparator("1.5", true), "1.5");
    EXPECT_EQ(NormalizeDecimalSeparator("1.5", false), "1.5");
    EXPECT_EQ(NormalizeDecimalSeparator("", true), "");

    // This looks at characters, not at a value, so dates and times pass. "+-" has only permitted
    // signs but no digit, and fails.
    for (const char* yes : {"2024-03-05", "12:30", "+1.5", "7"}) EXPECT_TRUE(IsNumberChars(yes)) << yes;
    for (const char* no : {"1e5", "", "+-", "12 30", "abc"}) EXPECT_FALSE(IsNumberChars(no)) << no;

    for (const char* yes : {"12", " -1.5e3 ", ".5", "1E-5"}) EXPECT_TRUE(IsNumericText(yes, false)) << yes;
    for (const char* no : {"abc", "1,5", "1.2.3", "e5", "NAN", "INF", "12a"})
        EXPECT_FALSE(IsNumericText(no, true)) << no;
    // The second argument is only the answer for blank text; the loop above passes true and still
    // gets false for each bad text.
    EXPECT_TRUE(IsNumericText("  ", true));
    EXPECT_FALSE(IsNumericText("", false));
}

TEST(NumberText, BoolToText) {
    using K = BoolTextKind;
    struct Case {
        bool value, longForm, blankFalse;
        K kind;
        const char* want;
    };
    // The flags are value, longForm and blankFalse. On/Off has no shorter form. A blanked false is
    // four blanks or one for One/Zero but empty for Yes/No, and a kind outside the enumeration
    // falls back to the True/False words.
    const Case cases[] = {
        {true, true, false, K::btkYesNo, "Yes"},         {false, false, false, K::btkYesNo, "N"},
        {true, false, false, K::btkTrueFalse, "T"},      {false, true, false, K::btkTrueFalse, "False"},
        {true, true, false, K::btkOneZero, "One"},       {false, false, false, K::btkOneZero, "0"},
        {true, true, false, K::btkSuccessFail, "Success"}, {false, false, false, K::btkSuccessFail, "F"},
        {true, false, false, K::btkOnOff, "On"},         {false, false, false, K::btkOnOff, "Off"},
        {false, true, true, K::btkOneZero, "    "},      {false, false, true, K::btkOneZero, " "},
        {false, true, true, K::btkYesNo, ""},            {true, true, true, K::btkYesNo, "Yes"},
        {true, true, false, static_cast<K>(9), "True"},  {false, false, false, static_cast<K>(200), "F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoolToText(c.value, c.longForm, c.blankFalse, c.kind), c.want)
            << c.value << c.longForm << c.blankFalse << int(c.kind);
}

TEST(NumberText, SmallHelpers) {
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(258), "  ");  // modulo 256
    EXPECT_EQ(RepeatChar('-', 4), "----");
    // The character is a code point and the result UTF-8, so two degree signs take four bytes.
    EXPECT_EQ(RepeatChar(U'\u00B0', 2), "\u00B0\u00B0");
    EXPECT_EQ(ReplaceBlanks("a b  c", "_"), "a_b__c");
    // The start counts from 0, and the piece is cut before it is trimmed: the five characters "
    // ABC" become "ABC".
    EXPECT_EQ(CopySubstring("  ABC  x", 0, 5, true), "ABC");
    EXPECT_EQ(CopySubstring("abcdef", 2, 2, false), "cd");
    EXPECT_EQ(CopySubstring("abc", 5, 2, false), "");
    EXPECT_EQ(DeleteCharsIn("a-b:c", "-:"), "abc");
    EXPECT_EQ(DeleteCharsIn("aAb", "a"), "Ab");
    EXPECT_EQ(FilterCharsIn("a1b2", "0123456789"), "12");
    EXPECT_EQ(SignOf(-2.5), -1);
    EXPECT_EQ(SignOf(0.0), 0);
    EXPECT_EQ(SignOf(1e-300), 1);
    // NaN is neither below nor above zero, so it has no sign.
    EXPECT_EQ(SignOf(NAN), 0);
    EXPECT_EQ(Cube(-3), -27);
    // 1290 is the largest whole number whose cube stays below 2147483648, the end of the signed
    // 32-bit range.
    EXPECT_EQ(Cube(1290), 2146689000);
    EXPECT_DOUBLE_EQ(Haversine(M_PI), 1.0);
    EXPECT_DOUBLE_EQ(Haversine(0), 0.0);

    rtl::TStringList list{"  XYZ  a", "  ABC  x", "abc"};
    // Each item's piece is cut, trimmed and compared without regard to case. Items 1 and 2 both
    // match, and the first one counts.
    EXPECT_EQ(FindInList(list, 0, 5, "abc"), 1);
    EXPECT_EQ(FindInList(list, 2, 3, "xyz"), 0);
    EXPECT_EQ(FindInList(list, 0, 5, "none"), -1);
}

std::string ReadFile(const std::string& name) {
    // Binary mode keeps line ends and any leading mark exactly as they are in the file.
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(NumberText, SpaceIniSections) {
    const std::string file = rtl::UniqueTempFileName("sections", ".ini");
    {
        auto list = NewStringList();
        list->SetText("[First]\na=1\n[Second]\nb=2\n\n[third]\nc=3\n[FOURTH]\nd=4\n");
        list->SaveToFile(file);
    }
    SpaceIniSections(file);
    // A blank line is added only before a header that follows a non-blank line: [First] opens the
    // file and [third] already has one, so neither gains another.
    EXPECT_EQ(ReadFile(file), "[First]\na=1\n\n[Second]\nb=2\n\n[third]\nc=3\n\n[FOURTH]\nd=4\n");
    SpaceIniSections(file);  // nothing more to do
    EXPECT_EQ(ReadFile(file), "[First]\na=1\n\n[Second]\nb=2\n\n[third]\nc=3\n\n[FOURTH]\nd=4\n");
    EXPECT_TRUE(rtl::DeleteFile(file));

    const std::string missing = rtl::PrivateTempDir() + "no-such-file.ini";
    // A file that does not exist is passed over, not created.
    SpaceIniSections(missing);
    EXPECT_FALSE(rtl::FileExists(missing));
}

TEST(NumberText, NewStringListWritesUtf8WithoutMark) {
    const std::string file = rtl::UniqueTempFileName("list", ".txt");
    auto list = NewStringList();
    list->Add("\u00B0 line");
    list->SaveToFile(file);
    // Comparing the whole file shows that no byte order mark comes before the text, and that the
    // last line gets its line end.
    EXPECT_EQ(ReadFile(file), "\u00B0 line\n");
    EXPECT_TRUE(rtl::DeleteFile(file));
}

}  // namespace
}  // namespace vxl
