#pragma once
// Basic text helpers of the run-time library: ASCII case folding, trimming and
// case-insensitive comparison. Texts are UTF-8; case folding touches ASCII
// letters only, which is what keys, section names and file names need.
#include <string>
#include <string_view>

namespace vxl::rtl {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// Trim removes leading and trailing characters up to and including blank
// (control characters too), as the run-time library does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The part of s that Trim keeps, without a copy (inline: the readers of
// INI files and import lines trim every name and value they look at).
inline std::string_view TrimView(std::string_view s)
{
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && static_cast<unsigned char>(*b) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(e[-1]) <= ' ') --e;
    return std::string_view(b, std::size_t(e - b));
}

// Case-insensitive (ASCII) comparisons.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
// Position of sub in s ignoring case, or std::string::npos.
std::size_t PosText(std::string_view sub, std::string_view s);

// Replaces every occurrence of from by to (case-sensitive unless ignoreCase).
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase = false);

}  // namespace vxl::rtl
