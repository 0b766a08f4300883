/*
 * Edits short texts by decoding them to code points, changing the decoded string and encoding the
 * result again, so an index never falls inside a multi-byte character. Trimming and several
 * unchanged results skip the round trip and copy the original bytes. The one-argument forms for
 * spaces forward to the variants that take a fill character, and the base name is cut from the
 * result of JustFileName at the dot that HasFileExtension finds.
 */
#include "foundation/st_strl.h"

#include "foundation/code_points.h"

namespace vxl {

namespace {

// An empty set matches nothing, so RemoveChars then keeps every character and KeepCharsOnly keeps
// none.
bool InSet(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

bool IsPathDelimiter(char32_t c) { return c == U':' || c == U'\\' || c == U'/' || c == 0; }

}  // namespace

std::string PadRightWithChar(std::string_view s, char32_t ch, int width) {
    std::u32string t = ToCodePoints(s);
    // The sign test must come before the cast, since a negative width would turn into a huge
    // unsigned count. "abc" with width 5 gets two characters.
    if (width > 0 && t.size() < static_cast<std::size_t>(width)) t.append(width - t.size(), ch);
    return FromCodePoints(t);
}

std::string PadRight(std::string_view s, int width) { return PadRightWithChar(s, U' ', width); }

std::string LeftPadWithChar(std::string_view s, char32_t ch, int width) {
    std::u32string t = ToCodePoints(s);
    if (width > 0 && t.size() < static_cast<std::size_t>(width)) t.insert(0, width - t.size(), ch);
    return FromCodePoints(t);
}

std::string LeftPad(std::string_view s, int width) { return LeftPadWithChar(s, U' ', width); }

// Working on bytes is enough here: in UTF-8 every byte of a multi-byte character is 128 or more.
// The unsigned cast matters, because such bytes can be negative as plain char and would then count
// as 32 or less. A text of blanks only shrinks from the end to nothing.
std::string TrimSpaceAndControls(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    return std::string(s.substr(b, e - b));
}

std::string CenterWithChar(std::string_view s, char32_t ch, int width) {
    const std::u32string t = ToCodePoints(s);
    if (width <= 0 || t.size() >= static_cast<std::size_t>(width)) return std::string(s);
    std::u32string out(static_cast<std::size_t>(width), ch);
    // An odd remainder goes to the right: "abc" in width 6 starts at index 1, with one fill
    // character before it and two after.
    out.replace((width - t.size()) / 2, t.size(), t);
    return FromCodePoints(out);
}

std::string CenterText(std::string_view s, int width) { return CenterWithChar(s, U' ', width); }

std::string RemoveChars(std::string_view s, std::string_view chars) {
    const std::u32string set = ToCodePoints(chars);
    std::u32string out;
    for (char32_t c : ToCodePoints(s))
        if (!InSet(c, set)) out.push_back(c);
    return FromCodePoints(out);
}

std::string KeepCharsOnly(std::string_view s, std::string_view chars) {
    const std::u32string set = ToCodePoints(chars);
    std::u32string out;
    for (char32_t c : ToCodePoints(s))
        if (InSet(c, set)) out.push_back(c);
    return FromCodePoints(out);
}

bool CharInText(std::string_view s, char32_t ch) { return InSet(ch, ToCodePoints(s)); }

bool CharPosition(std::string_view s, char32_t ch, int& position) {
    const std::u32string t = ToCodePoints(s);
    const std::size_t i = t.find(ch);
    // Absence is tested before the conversion to int. A match at index 2 is reported as position
    // 3.
    position = i == std::u32string::npos ? 0 : static_cast<int>(i) + 1;
    return position > 0;
}

std::string InsertChar(std::string_view s, char32_t ch, int position) {
    std::u32string t = ToCodePoints(s);
    std::size_t at = position < 1 ? 0 : static_cast<std::size_t>(position - 1);
    // Without this limit a position far past the end would form an iterator outside the string.
    if (at > t.size()) at = t.size();
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), ch);
    return FromCodePoints(t);
}

std::string DeleteChar(std::string_view s, int position) {
    std::u32string t = ToCodePoints(s);
    // The lower bound is checked first, so the cast never sees a negative position; a position
    // equal to the length removes the last character.
    if (position < 1 || static_cast<std::size_t>(position) > t.size()) return std::string(s);
    t.erase(static_cast<std::size_t>(position - 1), 1);
    return FromCodePoints(t);
}

std::string JustFileName(std::string_view path) {
    const std::u32string t = ToCodePoints(path);
    // Scans back from the end, so a path that ends in a delimiter gives an empty name.
    std::size_t start = t.size();
    while (start > 0 && !IsPathDelimiter(t[start - 1])) --start;
    std::u32string name = t.substr(start);
    if (name.size() > 260) name.resize(260);
    return FromCodePoints(name);
}

bool HasFileExtension(std::string_view name, int& dotPosition) {
    const std::u32string t = ToCodePoints(name);
    const std::size_t dot = t.rfind(U'.');
    if (dot == std::u32string::npos) {
        dotPosition = 0;
        return false;
    }
    // The position is set before the check for later slashes, so it stays filled in on that false
    // result: "dir.d/name" gives position 4 and false.
    dotPosition = static_cast<int>(dot) + 1;
    for (std::size_t i = dot + 1; i < t.size(); ++i)
        if (t[i] == U'\\' || t[i] == U'/') return false;
    return true;
}

// Only the last extension goes: "a/b.tar.gz" becomes "b.tar.gz" with the dot at 6, and the five
// characters before it give "b.tar". A name such as ".profile" becomes empty.
std::string JustFileBaseName(std::string_view path) {
    const std::string name = JustFileName(path);
    int dot = 0;
    if (!HasFileExtension(name, dot)) return name;
    return FromCodePoints(ToCodePoints(name).substr(0, static_cast<std::size_t>(dot - 1)));
}

std::string AddBackslash(std::string_view path) {
    const std::u32string t = ToCodePoints(path);
    // A path that mixes both kinds of slash counts as a backslash path.
    const bool slashOnly =
        t.find(U'/') != std::u32string::npos && t.find(U'\\') == std::u32string::npos;
    const char delimiter = slashOnly ? '/' : '\\';
    // The drive case needs its own test because the general rule below starts at three characters.
    if (t.size() == 2 && t[1] == U':') return std::string(path) + '\\';
    if (t.size() >= 3 && t.back() != U'\\' && t.back() != U'/') return std::string(path) + delimiter;
    return std::string(path);
}

}  // namespace vxl
