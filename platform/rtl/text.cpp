/*
 * ASCII-only text helpers that work byte by byte, so the bytes of multi-byte UTF-8 characters pass
 * through unchanged. CompareText sets the folding rule; SameText rests on it, and the prefix,
 * suffix and search functions rest on SameText. Nothing is shared between calls, and results come
 * back as new strings.
 */
#include "platform/rtl/text.h"

namespace vxl::rtl {

namespace {
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and be
// trimmed as if it were a blank.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string UpperCase(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = upperChar(c);
    return r;
}

std::string LowerCase(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = lowerChar(c);
    return r;
}

std::string TrimLeft(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isTrimmed(s[i])) ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && isTrimmed(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Folding goes to upper case, which fixes the order of the signs between the cases: '_'
        // (0x5F) sorts after 'Z' (0x5A), hence after every letter.
        const unsigned char ca = static_cast<unsigned char>(upperChar(a[i]));
        const unsigned char cb = static_cast<unsigned char>(upperChar(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s)
{
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s)
{
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::size_t PosText(std::string_view sub, std::string_view s)
{
    if (sub.empty()) return 0;
    if (sub.size() > s.size()) return std::string::npos;
    for (std::size_t i = 0; i + sub.size() <= s.size(); ++i)
        if (SameText(s.substr(i, sub.size()), sub)) return i;
    return std::string::npos;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool ignoreCase)
{
    if (from.empty()) return std::string(s);
    std::string r;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t p = ignoreCase ? [&] {
            const std::size_t q = PosText(from, s.substr(i));
            // PosText counts from the start of the tail, so i is added to get a position in s.
            return q == std::string::npos ? q : q + i;
        }()
                                         : s.find(from, i);
        if (p == std::string::npos) break;
        r.append(s.substr(i, p - i));
        r.append(to);
        // The search resumes behind the match, so inserted text is not searched again: "aaa" with
        // "aa" replaced by "b" gives "ba".
        i = p + from.size();
    }
    r.append(s.substr(i));
    return r;
}

}  // namespace vxl::rtl
