#pragma once
// Numeric text: reading with defaults, cleaning and testing, right-aligned
// numbers, Booleans as words, and small text and list helpers.
//
// Numbers are read and written with '.' as the decimal point and no group
// separators (the program culture). Lengths and positions count characters.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/string_list.h"

namespace vxl {

// Trimmed text as a number; default when it is blank, does not parse, or its
// magnitude is at most epsilon (1e-12 when epsilon is 0).
double TextToFloatDef(std::string_view text, double epsilon, double def);
// The trimmed text, unless it is empty, "0", zero within 1e-7 or not a
// number: then def when def is not blank, else "" (the trimmed text itself
// when that was "" or "0").
std::string ZeroTextToDefault(std::string_view text, std::string_view def);
// The text (or def when blank or not a number) rounded to 1/steps, halves to
// even (steps 100 keeps two decimals). Steps 0 leaves the value unrounded,
// and so does a value too large to scale, which is a whole number already.
double TextToRoundedFloat(std::string_view text, double def, unsigned steps);
// value with decimals decimals (taken modulo 256), blanks put in front up to
// width characters; a longer text is not cut.
std::string FormatFloatRight(double value, int width, int decimals);

// Keeps only the number characters ('+', '-', digits, 'E', '.') of text and
// tidies its decimal point: ".5" becomes "0.5", "5." becomes "5.0", "1..5"
// becomes "1.5". False (text unchanged) when text holds any other character
// than those, blanks and control characters; false (text cleaned) when two
// or more decimal points remain; emptyResult when nothing is left.
bool CleanNumberText(std::string& text, bool emptyResult);
// The program's decimal separator to '.' (toPoint) or back; with the
// program's '.' the text stays as it is.
std::string NormalizeDecimalSeparator(std::string_view text, bool toPoint);
// True when text holds at least one digit and nothing but digits, signs and
// the date, decimal and time separators ("2024-03-05", "12:30").
bool IsNumberChars(std::string_view text);
// True when the trimmed text holds a digit, sign or decimal point and parses
// as a number; emptyResult for a blank text.
bool IsNumericText(std::string_view text, bool emptyResult);

enum class BoolTextKind : std::uint8_t { btkYesNo, btkTrueFalse, btkOneZero, btkSuccessFail, btkOnOff };

// "Yes"/"No", "True"/"False", "One"/"Zero", "Success"/"Fail", "On"/"Off" and
// their short forms; a kind above 4 counts as True/False. With blankFalse a
// false value gives "" (kind One/Zero: four blanks long, one blank short).
std::string BoolToText(bool value, bool longForm, bool blankFalse, BoolTextKind kind);

// n blanks and n copies of ch, n taken modulo 256.
std::string Spaces(int n);
std::string RepeatChar(char32_t ch, int n);
// Every blank of text replaced by with.
std::string ReplaceBlanks(std::string_view text, std::string_view with);
// count characters from the 0-based position start, trimmed when trimIt.
std::string CopySubstring(std::string_view text, int start, int count, bool trimIt);
// Index of the first line whose characters start..start+count-1 (0-based),
// trimmed, equal text ignoring case; -1 when none.
int FindInList(const rtl::TStringList& list, int start, int count, std::string_view text);
// text without the characters of chars (case-sensitive), and text with only
// those characters.
std::string DeleteCharsIn(std::string_view text, std::string_view chars);
std::string FilterCharsIn(std::string_view text, std::string_view chars);

// -1, 0 or 1 (0 for NaN).
int SignOf(double x);
// n * n * n in 32 bits; a result beyond them wraps.
std::int32_t Cube(std::int32_t n);
// (1 - cos x) / 2, x in radians.
double Haversine(double x);

// A new string list for text saved to disk: UTF-8 without byte-order mark.
std::unique_ptr<rtl::TStringList> NewStringList();
// Puts an empty line before every section header of the INI text in lines
// that does not already follow one (the first line excepted).
void SpaceIniSectionLines(rtl::TStringList& lines);
// Puts an empty line before every section header of the INI file that does
// not already follow one (the first line excepted) and saves the file. A
// missing file, or one without sections, is left alone.
void SpaceIniSections(const std::string& fileName);

}  // namespace vxl
