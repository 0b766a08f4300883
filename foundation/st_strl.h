#pragma once
// Small routines on texts: padding and centring to a width, trimming,
// removing or keeping a set of characters, character search, insertion and
// deletion, and the parts of a file name.
//
// Lengths, widths and positions count characters (not bytes) of the UTF-8
// text; positions start at 1. A character set is given as a text whose
// characters form the set. Every routine is pure and never raises.
#include <string>
#include <string_view>

namespace vxl {

// The text with ch appended until it is width characters long; a text of
// width or more characters is returned unchanged.
std::string PadRightWithChar(std::string_view s, char32_t ch, int width);
std::string PadRight(std::string_view s, int width);

// The text with ch put in front until it is width characters long; a longer
// text is returned unchanged.
std::string LeftPadWithChar(std::string_view s, char32_t ch, int width);
std::string LeftPad(std::string_view s, int width);

// The text without the characters of code 32 or less at either end.
std::string TrimSpaceAndControls(std::string_view s);

// A text shorter than width, written into width fill characters from
// position (width - length) div 2 + 1; a longer text is returned unchanged.
std::string CenterWithChar(std::string_view s, char32_t ch, int width);
std::string CenterText(std::string_view s, int width);

// The text without every character of chars, order kept.
std::string RemoveChars(std::string_view s, std::string_view chars);
// Only the characters of the text that occur in chars, order kept.
std::string KeepCharsOnly(std::string_view s, std::string_view chars);

bool CharInText(std::string_view s, char32_t ch);
// Position of the first ch; false (and position 0) when absent.
bool CharPosition(std::string_view s, char32_t ch, int& position);
// ch inserted before position (a position before the first character
// inserts at the front, one after the last appends).
std::string InsertChar(std::string_view s, char32_t ch, int position);
// The text without the character at position; unchanged when there is none.
std::string DeleteChar(std::string_view s, int position);

// File-name parts. The delimiters of a stored Windows path (colon and
// backslash, and the character of code 0) and this system's '/' all end a
// folder part.
//
// The part after the last delimiter, the whole text when it holds none; at
// most 260 characters.
std::string JustFileName(std::string_view path);
// Position of the last '.'; true when there is one and no delimiter follows.
bool HasFileExtension(std::string_view name, int& dotPosition);
// JustFileName without the last '.' and what follows it.
std::string JustFileBaseName(std::string_view path);
// A drive ("C:") or a path of three or more characters without a trailing
// delimiter gets one appended: '/' for a path written with '/' alone, else a
// backslash. Every other text, the empty text included, is unchanged.
std::string AddBackslash(std::string_view path);

}  // namespace vxl
