#include "foundation/short_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vxl {
namespace {

struct AssignCase {
    const char* label;
    std::string utf8;
    std::string stored;    // Windows-1252 bytes kept
    std::string readBack;  // UTF-8 given back
};

// Assigning to an S4: conversion to Windows-1252 and cutting at 4 characters.
TEST(ShortString, AssignConvertsAndCuts) {
    const AssignCase cases[] = {
        {"empty", "", "", ""},
        {"ascii", "abc", "abc", "abc"},
        {"exactly full", "abcd", "abcd", "abcd"},
        {"cut to capacity", "abcdefgh", "abcd", "abcd"},
        {"latin-1 letter", "caf\xC3\xA9", "caf\xE9", "caf\xC3\xA9"},
        {"code page 0x80 range", "\xE2\x82\xAC\xC5\xA0", "\x80\x8A", "\xE2\x82\xAC\xC5\xA0"},
        {"not in code page", "a\xE6\xBC\xA2" "b", "a?b", "a?b"},
        {"malformed utf-8", "a\xC3" "b", "a?b", "a?b"},
        {"overlong utf-8", "\xC0\xAF", "??", "??"},
        // Six two-byte characters are six stored bytes, cut to four.
        {"cut counts characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xE9\xE9\xE9\xE9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        S4 s;
        s = c.utf8;
        EXPECT_EQ(s.raw(), c.stored);
        EXPECT_EQ(s.length(), c.stored.size());
        EXPECT_EQ(s.str(), c.readBack);
    }
}

TEST(ShortString, LayoutIsLengthByteThenCharacters) {
    S10 s("\xC3\xA9t\xC3\xA9");  // "été"
    unsigned char bytes[sizeof(S10)];
    std::memcpy(bytes, &s, sizeof s);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0xE9);
    EXPECT_EQ(bytes[2], 't');
    EXPECT_EQ(bytes[3], 0xE9);
    // Unused bytes are zero, so equal texts are equal byte for byte.
    for (std::size_t i = 4; i < sizeof bytes; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(ShortString, EveryCodePageByteSurvivesARoundTrip) {
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(ShortString, ComparesByCharactersOnly) {
    S5 a("abc");
    S5 b("abcde");
    b = "abc";  // the old tail is gone, whatever was there
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a == "abc");
    EXPECT_FALSE(a == "abcX");
    EXPECT_LT(S5("ab"), S5("abc"));
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_LT(S5("z"), S5("\xC3\xA9"));
}

}  // namespace
}  // namespace vxl
