/*
 * Checks the text helpers for padding, trimming, filtering characters, finding and editing by
 * position, splitting file names and ending folder paths, mostly through tables of inputs and
 * results. Positions count from 1, with 0 for not found. Widths and positions count characters of
 * the UTF-8 text, not bytes.
 */
#include "foundation/st_strl.h"

#include <gtest/gtest.h>

namespace vxl {
namespace {

TEST(StStrL, PaddingAndCentring) {
    struct Case {
        std::string got, want;
    };
    // A width below the text's length, even a negative one, returns the text uncut. When centring
    // leaves an odd number of fill characters, the extra one goes right: "ab" in 5 has three to
    // spare, one left and two right.
    const Case cases[] = {
        {LeftPad("abc", 3), "abc"},
        {LeftPad("abc", 5), "  abc"},
        {LeftPad("abc", 2), "abc"},
        {LeftPad("abc", -4), "abc"},
        {LeftPadWithChar("7", '0', 3), "007"},
        {PadRight("ab", 4), "ab  "},
        {PadRight("abcd", 2), "abcd"},
        {PadRightWithChar("ab", '.', 5), "ab..."},
        {CenterText("ab", 5), " ab  "},
        {CenterText("abc", 3), "abc"},
        {CenterWithChar("x", '*', 4), "*x**"},
        // Widths count characters: the degree sign is one.
        {LeftPad("12\u00B0", 4), " 12\u00B0"},
        {CenterText("\u00E9", 3), " \u00E9 "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StStrL, TrimSpaceAndControls) {
    EXPECT_EQ(TrimSpaceAndControls(" \t\r\n  \t"), "");
    EXPECT_EQ(TrimSpaceAndControls("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimSpaceAndControls(""), "");
}

TEST(StStrL, CharacterSets) {
    EXPECT_EQ(RemoveChars("12:30:45", ":"), "123045");
    // The degree sign takes two bytes in UTF-8 and must be removed as one character; dropping
    // single bytes could damage other text.
    EXPECT_EQ(RemoveChars("a\u00B0b'c", "\u00B0'"), "abc");
    EXPECT_EQ(KeepCharsOnly("+12ab.5", "0123456789.+-"), "+12.5");
    EXPECT_EQ(KeepCharsOnly("", "abc"), "");
    EXPECT_EQ(KeepCharsOnly("abc", ""), "");
    EXPECT_TRUE(CharInText("x\u00B0", U'\u00B0'));
    EXPECT_FALSE(CharInText("abc", U'd'));
}

TEST(StStrL, CharPositionInsertAndDelete) {
    // Starts at a value no search returns, so the checks show that pos is written. In the first
    // search b is the third character but the fourth byte.
    int pos = -1;
    EXPECT_TRUE(CharPosition("\u00B0ab", U'b', pos));
    EXPECT_EQ(pos, 3);
    EXPECT_FALSE(CharPosition("abc", U'z', pos));
    EXPECT_EQ(pos, 0);

    EXPECT_EQ(InsertChar("ac", 'b', 2), "abc");
    EXPECT_EQ(InsertChar("bc", 'a', 0), "abc");   // before the first
    EXPECT_EQ(InsertChar("ab", 'c', 99), "abc");  // after the last
    // Unlike InsertChar, which moves a position outside the text to the nearest end, DeleteChar
    // then leaves the text unchanged.
    EXPECT_EQ(DeleteChar("abc", 2), "ac");
    EXPECT_EQ(DeleteChar("abc", 4), "abc");
    EXPECT_EQ(DeleteChar("abc", 0), "abc");
}

TEST(StStrL, FileNameParts) {
    struct Case {
        const char* path;
        const char* name;
        const char* base;
    };
    // A slash, a backslash or a drive colon ends the folder part, and the base name stops at the
    // last dot after it.
    const Case cases[] = {
        {"C:\\data.old\\file", "file", "file"},  // the dot belongs to a folder
        {"C:\\dir\\image.fits", "image.fits", "image"},
        {"name.tar.gz", "name.tar.gz", "name.tar"},
        {"C:photometry.sdb", "photometry.sdb", "photometry"},
        {"/home/u/VXLv12/Databases/photometry.sdb", "photometry.sdb", "photometry"},
        {"/home/u/data.old/file", "file", "file"},
        {"plain", "plain", "plain"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JustFileName(c.path), c.name) << c.path;
        EXPECT_EQ(JustFileBaseName(c.path), c.base) << c.path;
    }
    int dot = 0;
    EXPECT_TRUE(HasFileExtension("a.b.c", dot));
    EXPECT_EQ(dot, 4);
    EXPECT_FALSE(HasFileExtension("C:\\x.d\\f", dot));
    EXPECT_FALSE(HasFileExtension("noext", dot));
    EXPECT_EQ(dot, 0);
    // A name of 300 characters is cut to 260.
    EXPECT_EQ(JustFileName(std::string(300, 'x')).size(), 260u);
}

TEST(StStrL, AddBackslash) {
    // Text with neither colon nor separator comes back unchanged. A path written with slashes gets
    // a slash, not a backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"C:", "C:\\"},   {"C", "C"},          {"C:\\", "C:\\"},         {"", ""},
        {"ab", "ab"},     {"C:\\dir", "C:\\dir\\"}, {"/home/u", "/home/u/"}, {"/home/u/", "/home/u/"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(AddBackslash(in), want) << in;
}

}  // namespace
}  // namespace vxl
