/*
 * Tests the string helpers and a few routines for component names, dates and edit margins. Most
 * string cases are rows of one table: a row holds a function that computes a text, and a loop
 * compares it with the expected text. Small adapters turn in-place edits, flags and output
 * parameters into such texts, so that routines of different shapes share the loop. The later tests
 * cover code page checks, cutting UTF-8 by characters, unique names and margins measured against
 * the real font.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/entry/misc_routines.h"
#include "controls/entry/wide_strings.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/component.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Each case computes a text; the text it must give.
struct Case {
    const char* what;
    // Stored as a function so that the work happens in the checking loop, where a wrong result is
    // reported with the row's name.
    std::function<std::string()> run;
    std::string expected;
};

std::string U8(const std::u16string& s) { return ToUtf8(s); }

// The text is taken by value, so f can change it in place without touching the caller's literal.
std::string Edit(std::u16string s, const std::function<void(std::u16string&)>& f)
{
    f(s);
    return ToUtf8(s);
}

std::string Parsed(std::u16string_view s)
{
    // The odd start value would show up in the result if the parser left v alone. On failure v
    // carries a position instead of a number: "12a" gives "false 2", the zero-based place of the
    // letter.
    std::int64_t v = 12345;
    const bool ok = ParseInt64PChar(s, v);
    return (ok ? "true " : "false ") + std::to_string(v);
}

// Joins the flag and the position, so a row also pins down what a failed search does to the
// position.
std::string Found(bool ok, std::size_t pos) { return (ok ? "true " : "false ") + std::to_string(pos); }

// Insert, delete and copy take zero-based positions and clamp: inserting at 7 in "abc" appends,
// and deleting SIZE_MAX characters from 1 leaves "a" without overflowing. Word positions count
// from 1, so 0 can mean that there is no such word.
TEST(WideStrings, EdgeCases)
{
    // Neighbouring delimiters act as one, so "a,,b" has two words and the second starts at
    // position 4. The row with U+012C guards against comparing low bytes, because its low byte 2C
    // is the comma.
    const TCharSet comma{u','};
    // The number texts have fixed widths: 32 bits need at most 11 octal digits, so the 12-digit
    // form starts with a zero. In the parse rows, 9223372036854775808 fails at index 18, the digit
    // that overflows. A text of 255 characters is still read, while 256 give -1 whatever they
    // contain. Zeros are trimmed only after a decimal point, so "100" and the mantissa of
    // "100E+0002" stay whole, and an exponent of all zeros keeps one digit.
    const std::vector<Case> cases{
        {"hex of 1234ABCD", [] { return U8(LongToHexPChar(0x1234ABCD)); }, "1234ABCD"},
        {"hex word of 255", [] { return U8(WordToHexPChar(255)); }, "00FF"},
        {"octal of 8", [] { return U8(LongToOctalPChar(8)); }, "000000000010"},
        {"octal of all bits", [] { return U8(LongToOctalPChar(0xFFFFFFFF)); }, "037777777777"},
        {"binary of 5", [] { return U8(LongToBinaryPChar(5)); }, std::string(29, '0') + "101"},
        {"char string", [] { return U8(CharStrPChar(u'*', 3)); }, "***"},
        {"insert X at 1", [] { return Edit(u"abc", [](auto& s) { InsertCharPChar(s, u'X', 1); }); }, "aXbc"},
        {"insert X at 7", [] { return Edit(u"abc", [](auto& s) { InsertCharPChar(s, u'X', 7); }); }, "abcX"},
        {"insert text past the end", [] { return Edit(u"ab", [](auto& s) { InsertStrPChar(s, u"cd", 9); }); },
         "abcd"},
        {"delete 10 from 2", [] { return Edit(u"abcdef", [](auto& s) { DeleteCharsPChar(s, 2, 10); }); }, "ab"},
        {"delete 2 from 1", [] { return Edit(u"abcdef", [](auto& s) { DeleteCharsPChar(s, 1, 2); }); }, "adef"},
        {"delete a huge count", [] { return Edit(u"abc", [](auto& s) { DeleteCharsPChar(s, 1, SIZE_MAX); }); },
         "a"},
        {"delete past the end", [] { return Edit(u"abc", [](auto& s) { DeleteCharPChar(s, 3); }); }, "abc"},
        {"copy past the end", [] { return U8(CopyRangePChar(u"abc", 3, 1)); }, ""},
        {"copy more than is left", [] { return U8(CopyRangePChar(u"abcdef", 4, 9)); }, "ef"},
        {"find char",
         [] {
             // 99 is a value that no search in this text can give, so it shows whether p was
             // written.
             std::size_t p = 99;
             const bool ok = FindCharPChar(u"abcb", u'b', p);
             return Found(ok, p);
         },
         "true 1"},
        {"find absent char leaves the position",
         [] {
             // FindCharPChar does not touch p when nothing is found, so callers cannot read it as
             // a result without checking the flag.
             std::size_t p = 99;
             const bool ok = FindCharPChar(u"abc", u'z', p);
             return Found(ok, p);
         },
         "false 99"},
        {"find absent text clears the position",
         [] {
             // FindStrPChar differs from the character search here: a failed search sets p to 0,
             // which is also a valid position.
             std::size_t p = 99;
             const bool ok = FindStrPChar(u"abc", u"cd", p);
             return Found(ok, p);
         },
         "false 0"},
        {"trim spaces", [] { return Edit(u"  a b  ", [](auto& s) { TrimSpacesPChar(s); }); }, "a b"},
        {"trim spaces keeps a tab", [] { return Edit(u"\ta \t ", [](auto& s) { TrimSpacesPChar(s); }); }, "\ta \t"},
        {"trim right takes control characters", [] { return Edit(u"a \t\r\n", [](auto& s) { TrimRightPChar(s); }); },
         "a"},
        {"upper case of a Greek letter", [] { return U8(std::u16string(1, UpperCaseChar(u'\u03B1'))); }, "\u0391"},
        {"lower case of a digit", [] { return U8(std::u16string(1, LowerCaseChar(u'7'))); }, "7"},
        {"parse 0x1F and a blank", [] { return Parsed(u"0x1F "); }, "true 31"},
        {"parse $ff", [] { return Parsed(u"$ff"); }, "true 255"},
        {"parse -0x10", [] { return Parsed(u"-0x10"); }, "true -16"},
        {"parse leading blanks and sign", [] { return Parsed(u"  -42"); }, "true -42"},
        {"parse the lowest value", [] { return Parsed(u"-9223372036854775808"); }, "true -9223372036854775808"},
        {"parse 12a", [] { return Parsed(u"12a"); }, "false 2"},
        {"parse empty", [] { return Parsed(u""); }, "false 0"},
        {"parse sign only", [] { return Parsed(u"-"); }, "false 1"},
        {"parse one past the highest", [] { return Parsed(u"9223372036854775808"); }, "false 18"},
        {"parse 255 characters", [] { return Parsed(std::u16string(254, u' ') + u"7"); }, "true 7"},
        {"parse 256 characters", [] { return Parsed(std::u16string(255, u' ') + u"7"); }, "false -1"},
        {"trailing zeros 12.500", [] { return TrimTrailingZeros("12.500"); }, "12.5"},
        {"trailing zeros 3.000", [] { return TrimTrailingZeros("3.000"); }, "3"},
        {"trailing zeros 0.0", [] { return TrimTrailingZeros("0.0"); }, "0"},
        {"trailing zeros without a point", [] { return TrimTrailingZeros("100"); }, "100"},
        {"trailing zeros and blanks", [] { return TrimTrailingZeros("  2.50"); }, "2.5"},
        {"exponent zeros", [] { return TrimExponentZeros("1.500000E+0005"); }, "1.5E+5"},
        {"exponent zeros of a whole mantissa", [] { return TrimExponentZeros("2.000E+0003"); }, "2E+3"},
        {"exponent zeros of a negative exponent", [] { return TrimExponentZeros("-1.250E-0012"); }, "-1.25E-12"},
        {"zero exponent keeps a digit", [] { return TrimExponentZeros("1.0E+0000"); }, "1E+0"},
        {"mantissa without a point keeps its zeros", [] { return TrimExponentZeros("100E+0002"); }, "100E+2"},
        {"no exponent", [] { return TrimExponentZeros("1.500"); }, "1.500"},
        {"word count of a,,b", [comma] { return std::to_string(WordCount(u"a,,b", comma)); }, "2"},
        {"position of word 2 of a,,b", [comma] { return std::to_string(WordPosition(2, u"a,,b", comma)); }, "4"},
        {"position of word 3 of a,,b", [comma] { return std::to_string(WordPosition(3, u"a,,b", comma)); }, "0"},
        {"word 3 of a,,b", [comma] { return U8(ExtractWord(3, u"a,,b", comma)); }, ""},
        {"word 1 of ,ab,c", [comma] { return U8(ExtractWord(1, u",ab,c", comma)); }, "ab"},
        {"a wide character is no delimiter",
         [] { return std::to_string(WordCount(u"a\u012Cb", TCharSet{u'\u012C', u'\u002C'})); }, "1"},
        {"min and max", [] { return std::to_string(MinInteger(-3, 2)) + std::to_string(MaxInteger(-3, 2)); }, "-32"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(WideStrings, AnsiRepresentable)
{
    // The last row gives its length explicitly: four ASCII bytes and a lone lead byte. Text that
    // cannot be decoded counts as not representable.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", true},
        {"plain ASCII ?", true},
        {"caf\u00E9 \u20AC \u2122", true},   // Latin-1 and the code page's own extras
        {"\u03B1\u03B2\u03B3", false},        // Greek
        {"\u0416", false},                    // Cyrillic
        {"ok \U0001F600", false},             // outside the basic plane
        {std::string("bad \xC3", 5), false},  // not UTF-8
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsAnsiRepresentable(text), expected) << text;
}

TEST(WideStrings, FirstCharactersOfAUtf8Text)
{
    // Repeats a text, not a single char, because the letters under test take several bytes each.
    auto times = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"short", "abc", "abc"},
        {"exactly 255", times("a", 255), times("a", 255)},
        {"300 ASCII", times("a", 300), times("a", 255)},
        {"two-byte letters", times("\u00E9", 300), times("\u00E9", 255)},
        {"a two-byte letter across byte 255", times("a", 254) + times("\u00E9", 3), times("a", 254) + "\u00E9"},
        {"three-byte signs", times("\u20AC", 256), times("\u20AC", 255)},
        {"four bytes outside the basic plane", times("\U0001F600", 256), times("\U0001F600", 255)},
    };
    // The limit counts characters, not bytes or UTF-16 units. With 254 letters before the two-byte
    // ones, one more fits, giving 255 characters in 256 bytes. The four-byte signs keep 255
    // pieces, 1020 bytes, though each is two units in UTF-16.
    for (const auto& c : cases) EXPECT_EQ(FirstCharactersUtf8(c.text, 255), c.expected) << c.what;
    EXPECT_EQ(FirstCharactersUtf8("\u00E9t\u00E9", 0), "");
}

TEST(MiscRoutines, GenerateComponentName)
{
    ui::TOwned<ui::TComponent> form(new ui::TComponent(nullptr));
    // Numbering starts at 1 even when the plain base name is free.
    EXPECT_EQ(GenerateComponentName(form.get(), "flxV10PathLabel"), "flxV10PathLabel1");
    (new ui::TComponent(form.get()))->SetName("FLXV10PATHLABEL1");  // names compare without case
    // The child named above belongs to the form and takes number 1 whatever its case, so the next
    // free number is 2.
    EXPECT_EQ(GenerateComponentName(form.get(), "flxV10PathLabel"), "flxV10PathLabel2");
    try {
        GenerateComponentName(form.get(), "1abc");
        // FAIL returns from the test and does not throw, so the handler below cannot swallow it.
        FAIL() << "a name starting with a digit";
    } catch (const ui::EComponentError& e) {
        EXPECT_STREQ(e.what(), "''1abc'' is not a valid component name");
    }
    EXPECT_THROW(GenerateComponentName(form.get(), ""), ui::EComponentError);
}

TEST(MiscRoutines, EpochButtonsAndTextMargin)
{
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(rtl::Date(), year, month, day);
    // Integer division drops the years within the century: 2026 / 100 * 100 is 2000.
    EXPECT_EQ(DefaultEpoch(), year / 100 * 100);
    EXPECT_EQ(GetLeftButton(), VK_LBUTTON);

    ui::testing::TestApp();
    ui::TFont font;
    // The text height is measured at run time because it varies with the installed fonts. The rows
    // give heights relative to it, so the same table holds on any machine.
    const int t = QFontMetrics(font.ToQFont()).height();
    struct Case {
        bool border;
        bool ctl3d;
        int height;
        int margin;
    };
    // A roomy edit gets the fixed margin; one no taller than the text
    // centres it, less the low bit of the spare room where it says so.
    const std::vector<Case> cases{
        {false, false, t + 10, 0}, {false, false, t + 2, 0}, {false, false, t + 1, -1}, {false, false, t - 3, -3},
        {true, true, t + 10, 1},   {true, true, t + 4, -1},   {true, true, t + 1, -2},   {true, false, t + 10, 1},
        {true, false, t + 3, -1},  {true, false, t + 2, -1},
    };
    // The message prints the height less t, which leads back to the row. With both flags set, t +
    // 10 gives the fixed margin 1 while t + 1 gives -2.
    for (const Case& c : cases)
        EXPECT_EQ(GetTopTextMargin(font, c.border, c.height, c.ctl3d), c.margin)
            << c.border << c.ctl3d << " height " << c.height - t << " over the text";
}

}  // namespace
}  // namespace vxl
