#pragma once
// Routines on wide (UTF-16) texts that the entry fields and the
// international support share: number texts in binary, octal and
// hexadecimal, editing and searching by zero-based character position, and
// cleanup of number texts. They work on strings, never on caller buffers, so
// a result can never outgrow its storage.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxl {

// 32 characters '0'/'1', most significant bit first.
std::u16string LongToBinaryPChar(std::uint32_t L);
// 12 octal digits of L as unsigned, most significant first.
std::u16string LongToOctalPChar(std::uint32_t L);
// 8 upper-case hexadecimal digits.
std::u16string LongToHexPChar(std::uint32_t L);
// 4 upper-case hexadecimal digits.
std::u16string WordToHexPChar(std::uint16_t W);
// Len copies of C.
std::u16string CharStrPChar(char16_t C, std::size_t Len);

// Removes the character at Pos when Pos is inside P.
std::u16string& DeleteCharPChar(std::u16string& P, std::size_t Pos);
// Removes Count characters from Pos (all of the tail when fewer are left);
// nothing when Pos is past the end.
std::u16string& DeleteCharsPChar(std::u16string& P, std::size_t Pos, std::size_t Count);
// Inserts C at Pos, or appends it when Pos is at or past the end.
std::u16string& InsertCharPChar(std::u16string& P, char16_t C, std::size_t Pos);
// Inserts S at Pos, clamped to the end of Dest.
std::u16string& InsertStrPChar(std::u16string& Dest, std::u16string_view S, std::size_t Pos);
// At most Count characters of Src from Pos; empty when Pos is past the end.
std::u16string CopyRangePChar(std::u16string_view Src, std::size_t Pos, std::size_t Count);
// The index of the first C: true and Pos set, or false and Pos untouched.
bool FindCharPChar(std::u16string_view P, char16_t C, std::size_t& Pos);
// The index of the first occurrence of S (not empty): true and Pos set, or
// false and Pos 0.
bool FindStrPChar(std::u16string_view P, std::u16string_view S, std::size_t& Pos);
// Removes trailing characters with codes up to 32.
std::u16string& TrimRightPChar(std::u16string& P);
// Removes trailing, then leading blanks (code 32 only).
std::u16string& TrimSpacesPChar(std::u16string& P);
// One character in upper or lower case (a character without case stays).
char16_t UpperCaseChar(char16_t C);
char16_t LowerCaseChar(char16_t C);

// Reads a decimal or hexadecimal ("$1F", "x1F", "0x1F") 64-bit integer,
// optionally signed, with leading blanks and trailing blanks or control
// characters. A text longer than 255 characters is refused with Value -1.
// Otherwise failure sets Value to the zero-based position of the first
// character that does not fit (counted after "0x" became "$").
bool ParseInt64PChar(std::u16string_view S, std::int64_t& Value);

// "12.500" -> "12.5", "3.000" -> "3", "0.0" -> "0"; a text without a decimal
// point is returned as it is. Blanks around the result are removed.
std::string TrimTrailingZeros(const std::string& S);
// "1.500000E+0005" -> "1.5E+5", "2.000E+0003" -> "2E+3"; zeros of the
// mantissa go only when it has a decimal point, and an exponent of zero
// keeps one digit ("1.0E+0000" -> "1E+0"), so the result still reads as the
// same number.
std::string TrimExponentZeros(const std::string& S);
// True when the UTF-8 text S can be written in the ANSI code page
// (Windows-1252) without a substitute character; the empty text is.
bool IsAnsiRepresentable(std::string_view S);

// UTF-8 and UTF-16 forms of a text (malformed input becomes U+FFFD).
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// The first Count characters of the UTF-8 text S (all of it when it is
// shorter); a character of several bytes is never cut in two.
std::string FirstCharactersUtf8(std::string_view S, std::size_t Count);

}  // namespace vxl
