/*
 * Keeps an INI text in memory as sections of lines, and reads, changes and saves it through
 * TCustomIniFile. IniDocument parses the text into lines that point into buffers it owns, so
 * comments and unknown lines are written back with their characters unchanged. Reads and most
 * changes start with refresh, which in immediate mode loads the file again when its stamp differs.
 * A change goes into the document at once; in immediate mode it is then saved, while in a batch it
 * is queued in pending_, to be replayed after a reload, and EndUpdate saves the result. With
 * immediate mode off, a change outside a batch stays in memory until UpdateFile.
 */
#include "platform/rtl/ini_file.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <unordered_map>
#include <sys/stat.h>

namespace vxl::rtl {

// ------------------------------------------------------------ the document

namespace {

// Other covers blank lines, comments, lines without a usable '=' and all lines before the first
// section. They are kept for writing back but no lookup finds them.
enum class LineKind : std::uint8_t { Other, Key };

// Folds ASCII letters alone, whatever the locale; other bytes, such as those of accented letters
// in UTF-8, must match exactly.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

inline bool sameName(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    // Names mostly come in the case they were written: eight bytes at a time
    // while they agree.
    std::size_t i = 0;
    // memcpy reads the eight bytes without needing aligned text. A block that differs ends this
    // loop with i at its start, so the loop below checks the same bytes again without regard to
    // case.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    for (; i < n; ++i)
        if (a[i] != b[i] && upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// FNV-1a over the upper-cased name: names equal without regard to case hash
// alike.
std::uint64_t nameHash(std::string_view s)
{
    std::uint64_t h = 14695981039346656037ull;
    // The folding must stay the same as in sameName; otherwise two equal names could hash apart
    // and a lookup through an index would miss one.
    for (char c : s) {
        h ^= static_cast<unsigned char>(upperAscii(c));
        h *= 1099511628211ull;
    }
    return h;
}

// (hash of a name, position), ordered: the first position of a name comes
// first among equal hashes.
using NameIndex = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// The line as written, with the key name and the value as parts of it. The
// characters belong to the document: a line as read is a part of the text it
// read (nothing copied), a line written since a text of its own that the
// document keeps.
struct IniLine {
    // Points into the document's source_ or into one string of its written_, and is valid as long
    // as that text is neither moved nor changed.
    const char* at = nullptr;
    std::uint32_t len = 0;
    LineKind kind = LineKind::Other;
    // Offsets count from at. The line " Key = 5 " has nameAt 1, nameLen 3, valueAt 7 and valueLen
    // 1.
    std::uint32_t nameAt = 0, nameLen = 0, valueAt = 0, valueLen = 0;

    // The line as written (without line break).
    std::string_view raw() const { return std::string_view(at, len); }
    std::string_view name() const { return std::string_view(at + nameAt, nameLen); }
    std::string_view value() const { return std::string_view(at + valueAt, valueLen); }

    // A key line "name=value" over own, which holds name + '=' + value
    // (name trimmed already); the value read is value trimmed.
    static IniLine key(const std::string& own, std::string_view name, std::string_view value)
    {
        IniLine l;
        l.at = own.data();
        l.len = std::uint32_t(own.size());
        l.kind = LineKind::Key;
        l.nameLen = std::uint32_t(name.size());
        const std::string_view v = TrimView(value);
        // The pointer difference is the number of leading blanks cut off: name "a" with value " 5"
        // gives the line "a= 5" and valueAt 1 + 1 + 1 = 3. The blank stays in the line but not in
        // the value read.
        l.valueAt = std::uint32_t(name.size() + 1 + std::size_t(v.data() - value.data()));
        l.valueLen = std::uint32_t(v.size());
        return l;
    }
};

struct IniSection {
    std::string name;    // trimmed, as written
    std::string header;  // the header line as written
    std::vector<IniLine> lines;
    // The first key line of each name hash, built when first needed in a
    // section of many lines and kept as keys are added, each in constant
    // time. Two names of one hash (64 bits: only a file made for it) are told
    // apart by reading the lines.
    mutable std::unordered_map<std::uint64_t, std::uint32_t> keyIndex;
    // Cleared whenever key positions may have shifted. findKey builds the index inside a const
    // call, so even a lookup can change the section's state.
    mutable bool indexValid = false;

    static constexpr std::size_t kScanned = 16;  // up to this many lines a search reads them all

    bool keyNamed(std::size_t i, std::string_view key) const
    {
        return lines[i].kind == LineKind::Key && lines[i].nameLen == key.size() && sameName(lines[i].name(), key);
    }

    // Position of the first key line of the name (trimmed already), or npos.
    std::size_t findKey(std::string_view key) const
    {
        const auto scan = [&] {
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (keyNamed(i, key)) return i;
            return std::string::npos;
        };
        if (lines.size() <= kScanned) return scan();
        if (!indexValid) {
            keyIndex.clear();
            keyIndex.reserve(lines.size());
            // try_emplace keeps the entry already there, so a repeated key leads to its first
            // line, just as scan does.
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].kind == LineKind::Key) keyIndex.try_emplace(nameHash(lines[i].name()), std::uint32_t(i));
            indexValid = true;
        }
        const auto it = keyIndex.find(nameHash(key));
        if (it == keyIndex.end()) return std::string::npos;
        // The index holds one line for each hash. If that line bears another name, the wanted key
        // may still stand elsewhere, and the full scan decides.
        return keyNamed(it->second, key) ? it->second : scan();
    }
    // Records a key line added after every key line of the section.
    void indexAppended(std::string_view key, std::size_t pos)
    {
        // pos must lie behind all other key lines, or the positions stored for them would be off
        // by one. An index that is not valid needs no entry, since the next findKey builds it
        // whole.
        if (indexValid) keyIndex.try_emplace(nameHash(key), std::uint32_t(pos));
    }
    const IniLine* find(std::string_view key) const
    {
        const std::size_t i = findKey(TrimView(key));
        return i == std::string::npos ? nullptr : &lines[i];
    }
    bool hasKeys() const
    {
        for (const IniLine& l : lines)
            if (l.kind == LineKind::Key) return true;
        return false;
    }
};

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

// Owns both the text and the model over it. The order of sections and lines is that of the text,
// and the first section or key of a name is the one that lookups return. Pointers handed out by
// section and find hold until the document next changes.
class IniDocument {
public:
    void parse(std::string_view text) { parse(std::string(text)); }
    void parse(std::string&& source)
    {
        // The old lines go before the text they point into is replaced.
        preamble_.clear();
        sections_.clear();
        sectionIndex_.clear();
        // The lines read are parts of this text, kept until the next parse.
        source_ = std::move(source);
        written_.clear();
        linesRead_ = 0;
        const std::string_view text = source_;
        std::size_t i = 0;
        const std::size_t n = text.size();
        // The next LF and the next CR at or after i (n when there is none);
        // each is searched for again only once passed, so the text is read
        // once whatever its line ends.
        const auto next = [&](char c, std::size_t from) {
            if (from >= n) return n;
            const void* p = std::memchr(text.data() + from, c, n - from);
            return p ? std::size_t(static_cast<const char*>(p) - text.data()) : n;
        };
        std::size_t lf = next('\n', 0), cr = next('\r', 0);
        while (i < n) {
            if (lf < i) lf = next('\n', i);
            if (cr < i) cr = next('\r', i);
            // The line ends at whichever break comes first, or at the end of the text.
            std::size_t j = std::min(lf, cr);
            addLine(text.substr(i, j - i));
            ++linesRead_;
            // CR LF, a lone CR and a lone LF each count as one break. For "a\r\nb", j stops at the
            // CR, both steps apply and the next line starts at b.
            if (j < n && text[j] == '\r') ++j;
            if (j < n && text[j] == '\n') ++j;
            // A break at the very end leaves i equal to n and adds no empty line: "a\n" is one
            // line.
            i = j;
        }
        // The index stores positions in sections_, so it is built once all sections are in place.
        rebuildSectionIndex();
    }

    std::string text() const
    {
        // The size is summed first so that the result is allocated once. A line feed follows each
        // line whatever break was read, so CR LF text comes out with LF, and a last line without a
        // break gets one.
        std::size_t size = 0;
        for (const auto& l : preamble_) size += l.raw().size() + 1;
        for (const auto& s : sections_) {
            size += s.header.size() + 1;
            for (const auto& l : s.lines) size += l.raw().size() + 1;
        }
        std::string r;
        r.reserve(size);
        for (const auto& l : preamble_) (r += l.raw()) += '\n';
        for (const auto& s : sections_) {
            (r += s.header) += '\n';
            for (const auto& l : s.lines) (r += l.raw()) += '\n';
        }
        return r;
    }

    const IniSection* section(std::string_view name) const
    {
        const std::size_t i = findSection(TrimView(name));
        return i == std::string::npos ? nullptr : &sections_[i];
    }

    // The key line of the first section of the name, or null.
    const IniLine* find(std::string_view sectionName, std::string_view key) const
    {
        const IniSection* s = section(sectionName);
        return s ? s->find(key) : nullptr;
    }

    // Sets key=value in the first section of the name (see the header for
    // where new keys and sections go).
    void write(std::string_view sectionName, std::string_view key, std::string_view value)
    {
        const std::string_view k = TrimView(key);
        IniSection* s = mutableSection(sectionName);
        if (!s) {
            IniSection ns;
            // The section is stored under its trimmed name, and the new header is made from that:
            // " Main " gives "[Main]".
            ns.name = Trim(sectionName);
            ns.header = "[" + ns.name + "]";
            ns.lines.push_back(keyLine(k, value));
            sections_.push_back(std::move(ns));
            indexNewSection();
        } else {
            const std::size_t at = s->findKey(k);
            if (at != std::string::npos) {
                IniLine& l = s->lines[at];
                // The name keeps the spelling it has in the line: writing COLOR over "color=1"
                // gives "color=2". The replaced text stays in its buffer until the next parse.
                l = keyLine(std::string(l.name()), value);
            } else {
                // After the last key line of the section, or right after its header.
                std::size_t pos = 0;
                // i is one more than the line's position, so pos points just behind the last key.
                // With a key, a comment, a key and a blank line, pos is 3 and the new key goes
                // before the blank line.
                for (std::size_t i = s->lines.size(); i > 0; --i) {
                    if (s->lines[i - 1].kind == LineKind::Key) {
                        pos = i;
                        break;
                    }
                }
                s->lines.insert(s->lines.begin() + std::ptrdiff_t(pos), keyLine(k, value));
                // Only lines that are no keys stood after it.
                s->indexAppended(k, pos);
            }
        }
        // A line break inside the section name, key or value makes more lines
        // of the text than the model holds: take the text as the truth.
        if (hasLineBreak(sectionName) || hasLineBreak(key) || hasLineBreak(value) ||
            written_.size() > 256 + linesRead_)
            parse(text());  // (also drops the texts of lines replaced since)
    }

    void eraseSection(std::string_view name)
    {
        const std::string_view u = TrimView(name);
        bool any = false;
        // Removes all sections of the name, not just the one that lookups find. Going backwards
        // keeps the positions still to be visited unchanged by an erase.
        for (std::size_t i = sections_.size(); i > 0; --i) {
            if (sameName(sections_[i - 1].name, u)) {
                sections_.erase(sections_.begin() + std::ptrdiff_t(i - 1));
                any = true;
            }
        }
        if (any) rebuildSectionIndex();
    }

    void deleteKey(std::string_view sectionName, std::string_view key)
    {
        // Works on the first section of the name but removes each repeat of the key there;
        // otherwise a later duplicate would come to light as the key's value.
        IniSection* s = mutableSection(sectionName);
        if (!s) return;
        const std::string_view u = TrimView(key);
        bool any = false;
        for (std::size_t i = s->lines.size(); i > 0; --i) {
            const IniLine& l = s->lines[i - 1];
            if (l.kind == LineKind::Key && sameName(l.name(), u)) {
                s->lines.erase(s->lines.begin() + std::ptrdiff_t(i - 1));
                any = true;
            }
        }
        // The lines behind the erased ones have moved, so the index must be built again before its
        // next use.
        if (any) s->indexValid = false;
    }

    std::vector<std::string> sectionNames() const
    {
        std::vector<std::string> r;
        r.reserve(sections_.size());
        // A section name that occurs several times is listed once, at its first place and in its
        // first spelling.
        for (std::size_t i = 0; i < sections_.size(); ++i)
            if (firstOfName_[i]) r.push_back(sections_[i].name);
        return r;
    }

    // Distinct keys of the first section of the name, each with its first value.
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view name) const
    {
        std::vector<std::pair<std::string, std::string>> r;
        const IniSection* s = section(name);
        if (!s) return r;
        for (std::size_t i = 0; i < s->lines.size(); ++i) {
            const IniLine& l = s->lines[i];
            // findKey gives the first line of a name, so a repeated key fails this test and is
            // left out: "a=1", "A=2" yields a with 1.
            if (l.kind == LineKind::Key && s->findKey(l.name()) == i) r.emplace_back(l.name(), l.value());
        }
        return r;
    }

    // Distinct keys of the first section of the name, without their values
    // (a value can be very long: listing the keys copies none).
    std::vector<std::string> sectionKeys(std::string_view name) const
    {
        std::vector<std::string> r;
        const IniSection* s = section(name);
        if (!s) return r;
        for (std::size_t i = 0; i < s->lines.size(); ++i) {
            const IniLine& l = s->lines[i];
            if (l.kind == LineKind::Key && s->findKey(l.name()) == i) r.emplace_back(l.name());
        }
        return r;
    }

private:
    // A key line written, over a text the document keeps.
    IniLine keyLine(std::string_view name, std::string_view value)
    {
        // written_ is a list because its strings never move. A short string may hold its
        // characters inside the object, so a growing vector would leave the at pointers of earlier
        // lines dangling.
        std::string& own = written_.emplace_back();
        own.reserve(name.size() + 1 + value.size());
        own.append(name).append(1, '=').append(value);
        return IniLine::key(own, name, value);
    }

    // Position of the first section of the name (trimmed already), or npos.
    std::size_t findSection(std::string_view name) const
    {
        // Keys are mostly read section by section: the last section found
        // is tried first.
        if (lastFound_ < sections_.size() && sameName(sections_[lastFound_].name, name) &&
            firstOfName_[lastFound_])
            return lastFound_;
        const std::uint64_t h = nameHash(name);
        // Entries are ordered by hash and then position. Starting from (h, 0), the first entry
        // whose name matches is therefore the earliest section of that name.
        for (auto it = std::lower_bound(sectionIndex_.begin(), sectionIndex_.end(), std::make_pair(h, std::uint32_t(0)));
             it != sectionIndex_.end() && it->first == h; ++it)
            if (sameName(sections_[it->second].name, name)) return lastFound_ = it->second;
        return std::string::npos;
    }

    IniSection* mutableSection(std::string_view name)
    {
        const std::size_t i = findSection(TrimView(name));
        return i == std::string::npos ? nullptr : &sections_[i];
    }

    void rebuildSectionIndex()
    {
        sectionIndex_.clear();
        sectionIndex_.reserve(sections_.size());
        for (std::size_t i = 0; i < sections_.size(); ++i)
            sectionIndex_.emplace_back(nameHash(sections_[i].name), std::uint32_t(i));
        std::sort(sectionIndex_.begin(), sectionIndex_.end());
        // Positions may have changed, so the remembered section is dropped.
        lastFound_ = std::string::npos;
        // In a run of one hash the first entry of each name is the first
        // section of that name.
        firstOfName_.assign(sections_.size(), false);
        // Names that differ only in case share a run. For sections A, B, a, the run of A and a
        // holds positions 0 and 2; position 0 is first and position 2 finds it before itself, so
        // the flags become true, true, false.
        for (std::size_t run = 0; run < sectionIndex_.size();) {
            std::size_t end = run + 1;
            while (end < sectionIndex_.size() && sectionIndex_[end].first == sectionIndex_[run].first) ++end;
            for (std::size_t e = run; e < end; ++e) {
                bool first = true;
                for (std::size_t f = run; f < e && first; ++f)
                    first = !sameName(sections_[sectionIndex_[f].second].name, sections_[sectionIndex_[e].second].name);
                firstOfName_[sectionIndex_[e].second] = first;
            }
            run = end;
        }
    }

    // A section added at the end of the text.
    void indexNewSection()
    {
        const NameIndex::value_type entry(nameHash(sections_.back().name), std::uint32_t(sections_.size() - 1));
        // Inserting at the upper bound keeps the index sorted without sorting it again.
        sectionIndex_.insert(std::upper_bound(sectionIndex_.begin(), sectionIndex_.end(), entry), entry);
        // The entry has to be in the index by now: the section is the first of its name when the
        // lookup lands on the section itself.
        firstOfName_.push_back(findSection(sections_.back().name) == sections_.size() - 1);
    }

    // line must be a part of source_, because the IniLine made here keeps a pointer to it.
    void addLine(std::string_view line)
    {
        const std::string_view t = TrimView(line);
        if (!t.empty() && t[0] == '[') {
            // Text behind the bracket stays in the header but not in the name: "[Main] x" is
            // section Main. Without a closing bracket the line is treated like any other, so
            // "[a=1" becomes a key named "[a".
            const std::size_t close = t.find(']');
            if (close != std::string::npos) {
                IniSection s;
                s.name = std::string(TrimView(t.substr(1, close - 1)));
                s.header = std::string(line);
                // Sections of one file tend to hold alike many lines.
                if (!sections_.empty()) s.lines.reserve(sections_.back().lines.size());
                sections_.push_back(std::move(s));
                return;
            }
        }
        IniLine l;
        l.at = line.data();
        l.len = std::uint32_t(line.size());
        // Keys need a section to belong to, so a line before the first header is kept as Other
        // even if it reads "a=1".
        if (!sections_.empty() && !t.empty() && t[0] != ';') {
            // The first '=' splits the line: "a=b=c" is key a with the value "b=c". A line such as
            // "=5" has no name and stays Other.
            const std::size_t eq = t.find('=');
            if (eq != std::string::npos) {
                const std::string_view name = TrimView(t.substr(0, eq));
                if (!name.empty()) {
                    const std::string_view value = TrimView(t.substr(eq + 1));
                    l.kind = LineKind::Key;
                    // The offsets count from line and not from the trimmed t, since name() and
                    // value() add them to at.
                    l.nameAt = std::uint32_t(name.data() - line.data());
                    l.nameLen = std::uint32_t(name.size());
                    l.valueAt = std::uint32_t(value.data() - line.data());
                    l.valueLen = std::uint32_t(value.size());
                }
            }
        }
        if (sections_.empty()) {
            preamble_.push_back(std::move(l));
        } else {
            sections_.back().lines.push_back(std::move(l));
            sections_.back().indexValid = false;
        }
    }

    std::string source_;             // the text parsed last
    std::list<std::string> written_;  // the texts of lines written since
    // Sets the limit for written_: once that holds more than 256 + linesRead_ texts, write parses
    // the document's own text again, which frees those of replaced lines. The costly step thus
    // comes more rarely the larger the file is.
    std::size_t linesRead_ = 0;
    std::vector<IniLine> preamble_;  // lines before the first section
    std::vector<IniSection> sections_;
    NameIndex sectionIndex_;  // every section by name
    std::vector<bool> firstOfName_;  // by section: the first of its name
    // A hint that findSection checks by name and by firstOfName_ before using it; mutable because
    // const lookups update it.
    mutable std::size_t lastFound_ = std::string::npos;
};

// -------------------------------------------------------------- numbers

namespace {

// Sign and magnitude are kept apart so that each caller can test its own range; the lowest value
// of a signed type has a magnitude that the type itself cannot hold.
struct ParsedInt {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
};

bool parseInt(std::string_view text, ParsedInt& out)
{
    const std::string_view t = TrimView(text);
    std::size_t i = 0;
    out = ParsedInt{};
    // The sign comes before the prefix, so "-$10" and "-0x10" are both -16.
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
    if (i < t.size() && t[i] == '$') {
        out.hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        out.hex = true;
        i += 2;
    }
    // A sign or a prefix with nothing behind it is no number.
    if (i >= t.size()) return false;
    const int base = out.hex ? 16 : 10;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(first, last, out.magnitude, base);
    // Succeeds when the magnitude fits 64 bits and nothing is left over, so "12abc" fails. The
    // target is unsigned, which makes from_chars refuse a second sign as in "--5".
    return ec == std::errc() && ptr == last;
}

std::size_t utf8Prefix(std::string_view s, std::size_t chars)
{
    std::size_t i = 0;
    std::size_t count = 0;
    // Each round takes one byte and the continuation bytes (10xxxxxx) after it, so a cut never
    // falls inside a character. For a two-byte letter followed by "5", chars = 1 gives 2.
    while (i < s.size() && count < chars) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    return i;
}

}  // namespace

bool IniTextToInt64(std::string_view text, std::int64_t& value)
{
    ParsedInt p;
    if (!parseInt(text, p)) return false;
    if (p.hex) {
        const auto v = static_cast<std::int64_t>(p.magnitude);  // wraps to 32 bits, as under Windows
        // Hexadecimal text gives the bit pattern, not a checked amount: "$FFFFFFFFFFFFFFFF" is -1.
        // The negation is done unsigned, where wrapping is defined.
        value = p.negative ? static_cast<std::int64_t>(0 - p.magnitude) : v;
        return true;
    }
    constexpr std::uint64_t maxPos = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (p.negative) {
        // The negative range reaches one further than the positive. That lowest value is returned
        // directly, because its magnitude has no positive int64 to negate.
        if (p.magnitude > maxPos + 1) return false;
        value = p.magnitude == maxPos + 1 ? std::numeric_limits<std::int64_t>::min()
                                          : -static_cast<std::int64_t>(p.magnitude);
    } else {
        if (p.magnitude > maxPos) return false;
        value = static_cast<std::int64_t>(p.magnitude);
    }
    return true;
}

bool IniTextToFloat(std::string_view text, double& value)
{
    const std::string_view t = TrimView(text);
    // [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits]
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // Takes "5." and ".5" but not "." or a sign alone. The check by hand also keeps out words such
    // as "inf" and "nan", which from_chars would accept.
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars takes no '+'; the sign is applied here.
    const bool negative = t[0] == '-';
    double v = 0;
    const auto [ptr, ec] = std::from_chars(t.data() + mantissaStart, t.data() + n, v, std::chars_format::general);
    // A number outside the range of a double, such as "1e999", is refused, and value keeps what it
    // held.
    if (ec != std::errc() || ptr != t.data() + n || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

std::string IniFloatToStr(double value)
{
    // IniTextToFloat does not take these words, so ReadFloat answers them with its default.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    // d.dddddddddddddde[+-]XX: 15 significant digits. to_chars writes '.'
    // whatever LC_NUMERIC says, where printf would write the locale's point.
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    const std::size_t e = s.find('e');
    // Skips the point at position 1: "1.50000000000000e+03" gives "150000000000000", which the
    // trimming below shortens to "15".
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    std::size_t expStart = e + 1;
    if (expStart < s.size() && s[expStart] == '+') ++expStart;
    int exp10 = 0;
    std::from_chars(s.data() + expStart, s.data() + s.size(), exp10);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string r = sign;
    // The plain form covers exponents from -4 to 14: 0.0001 stays as it is, 0.00001 becomes "1E-5"
    // and 1e15 becomes "1E15".
    if (exp10 >= 15 || exp10 < -4) {
        r += digits[0];
        if (digits.size() > 1) (r += '.') += digits.substr(1);
        r += 'E';
        r += std::to_string(exp10);
        return r;
    }
    if (exp10 >= 0) {
        const auto intDigits = std::size_t(exp10) + 1;
        // The digits end before the point and zeros fill up: 1500 has "15" and exp10 = 3, so
        // intDigits is 4 and two zeros follow.
        if (digits.size() <= intDigits) {
            r += digits;
            r.append(intDigits - digits.size(), '0');
        } else {
            r += digits.substr(0, intDigits);
            (r += '.') += digits.substr(intDigits);
        }
    } else {
        r += "0.";
        // 0.00123 has exp10 = -3, which puts two zeros between the point and "123".
        r.append(std::size_t(-exp10 - 1), '0');
        r += digits;
    }
    return r;
}

// ----------------------------------------------------------- TCustomIniFile

TCustomIniFile::TCustomIniFile(std::string fileName, bool immediate, std::size_t maxValueLength)
    : fileName_(std::move(fileName)), immediate_(immediate), maxValueLength_(maxValueLength),
      doc_(std::make_unique<IniDocument>())
{
    load();
}

// Defined here, where IniDocument is a complete type, as the unique_ptr needs in order to delete
// it.
TCustomIniFile::~TCustomIniFile() = default;

TCustomIniFile::FileStamp TCustomIniFile::currentStamp() const
{
    FileStamp st;
    struct stat sb {};
    // An empty name or a failed stat gives a stamp with exists false, which load treats as an
    // empty document.
    if (fileName_.empty() || ::stat(fileName_.c_str(), &sb) != 0) return st;
    st.exists = true;
    st.size = sb.st_size;
    st.mtimeNs = std::int64_t(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    // Change time, inode and device are compared besides size and modification time, so a file
    // replaced by another of equal size and time still shows as different.
    st.ctimeNs = std::int64_t(sb.st_ctim.tv_sec) * 1000000000 + sb.st_ctim.tv_nsec;
    st.inode = sb.st_ino;
    st.device = sb.st_dev;
    return st;
}

void TCustomIniFile::load()
{
    // The stamp is taken before the text is read. If the file changes in between, the next refresh
    // sees another stamp and loads again; taken afterwards, it would hide that change.
    stamp_ = currentStamp();
    diskText_.reset();
    if (!stamp_.exists) {
        doc_->parse(std::string());
        return;
    }
    TDecodeInfo info;
    std::string text = ReadTextFile(fileName_, &info);
    // text is passed as an lvalue, so parse makes its own copy and the string can still be moved
    // into diskText_ below.
    doc_->parse(text);
    // Kept only when it is the file's bytes as they are (UTF-8, no
    // byte-order mark): a batch that leaves them so need not write.
    if (immediate_ && !info.Utf16 && info.Windows1252Bytes == 0 && std::int64_t(text.size()) == stamp_.size)
        diskText_ = std::move(text);
}

void TCustomIniFile::refresh()
{
    if (!immediate_ || currentStamp() == stamp_) return;
    load();
    // The reload dropped the changes of the open batch, so they are made again, in their order, on
    // the new content.
    for (const auto& change : pending_) change(*doc_);
}

void TCustomIniFile::changed()
{
    if (immediate_ && updating_ == 0) UpdateFile();
}

void TCustomIniFile::EndUpdate()
{
    // Only the outermost call goes on, and a call without an open update does nothing.
    if (updating_ == 0 || --updating_ > 0) return;
    if (pending_.empty() || fileName_.empty()) {
        pending_.clear();
        return;
    }
    // This must come before pending_ is cleared: if the file was changed meanwhile, refresh needs
    // the queue to put the batch on top of the new content.
    refresh();
    pending_.clear();
    std::string text = doc_->text();
    // The batch left the bytes on disk as they are, so the file and its times stay untouched.
    if (stamp_.exists && diskText_ && text == *diskText_) return;
    writeDisk(text);
    // Taking the stamp after the write keeps the next refresh from reading back this object's own
    // change.
    stamp_ = currentStamp();
    diskText_ = std::move(text);
}

namespace {

// UTF-8 text as UTF-16 little-endian bytes after the byte-order mark; a
// byte that starts no valid sequence becomes U+FFFD.
std::string Utf16LeWithMark(std::string_view text)
{
    std::string out("\xFF\xFE", 2);
    out.reserve(2 + 2 * text.size());
    auto unit = [&out](std::uint32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes that the lead byte announces; -1 marks a byte that
        // cannot start a sequence.
        int n = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3;
            cp = b & 0x07;
        } else {
            n = -1;
        }
        // The sequence's last byte lies inside the text.
        bool ok = n >= 0 && i + static_cast<std::size_t>(n) < text.size();
        for (int k = 1; ok && k <= n; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Lowest code point for each n. A longer form than needed is refused: the bytes C0 80
        // decode to 0, which is below 0x80. Surrogate values and those above 0x10FFFF are refused
        // as well.
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (ok && n > 0 && (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            unit(0xFFFD);
            // Moves on by one byte only, so a valid character right after the bad byte is still
            // read.
            ++i;
            continue;
        }
        // Code points above 0xFFFF take two units: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += static_cast<std::size_t>(n) + 1;
    }
    return out;
}

}  // namespace

void TCustomIniFile::writeDisk(const std::string& text)
{
    // The document itself stays UTF-8 in memory; the encoding matters just for the bytes written.
    if (encoding_ == TEncoding::UTF16)
        WriteFileAtomic(fileName_, Utf16LeWithMark(text));
    else
        WriteFileAtomic(fileName_, text);
}

void TCustomIniFile::UpdateFile()
{
    if (fileName_.empty()) return;
    std::string text = doc_->text();
    writeDisk(text);
    stamp_ = currentStamp();
    if (immediate_) diskText_ = std::move(text);
}

bool TCustomIniFile::SectionExists(std::string_view section)
{
    refresh();
    const IniSection* s = doc_->section(section);
    // A section that has a header but no key line counts as not existing.
    return s && s->hasKeys();
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident)
{
    refresh();
    return doc_->find(section, ident) != nullptr;
}

bool TCustomIniFile::ReadValue(std::string_view section, std::string_view ident, std::string_view& value)
{
    refresh();
    const IniLine* l = doc_->find(section, ident);
    if (!l) return false;
    // The view points into the document, so it ends with the next change or with a reload, which a
    // later read can cause in immediate mode. Callers that keep the value must copy it, as
    // ReadString does.
    value = l->value();
    // The limit counts characters, not bytes, and 0 means none; the cut shortens what is returned,
    // not the stored line.
    if (maxValueLength_ > 0) value = value.substr(0, utf8Prefix(value, maxValueLength_));
    return true;
}

std::string TCustomIniFile::ReadString(std::string_view section, std::string_view ident,
                                       std::string_view defaultValue)
{
    std::string_view v;
    // A key that is present with an empty value gives the empty text, not the default.
    return std::string(ReadValue(section, ident, v) ? v : defaultValue);
}

int TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue)
{
    ParsedInt p;
    std::string_view text;
    if (!ReadValue(section, ident, text) || !parseInt(text, p)) return defaultValue;
    if (p.hex) {
        // Hexadecimal text fills 32 bits and is then read as signed: "$FFFFFFFF" gives -1, while a
        // ninth significant digit gives the default.
        if (p.magnitude > 0xFFFFFFFFull) return defaultValue;
        auto u = static_cast<std::uint32_t>(p.magnitude);
        if (p.negative) u = 0u - u;
        return static_cast<int>(static_cast<std::int32_t>(u));
    }
    if (p.negative ? p.magnitude > 2147483648ull : p.magnitude > 2147483647ull) return defaultValue;
    const auto m = static_cast<std::int64_t>(p.magnitude);
    return static_cast<int>(p.negative ? -m : m);
}

std::int64_t TCustomIniFile::ReadInt64(std::string_view section, std::string_view ident, std::int64_t defaultValue)
{
    std::int64_t v = 0;
    std::string_view text;
    return ReadValue(section, ident, text) && IniTextToInt64(text, v) ? v : defaultValue;
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident, double defaultValue)
{
    double v = 0;
    std::string_view text;
    return ReadValue(section, ident, text) && IniTextToFloat(text, v) ? v : defaultValue;
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue)
{
    // Reads numbers, so any integer in range but 0 is true, and a word such as "yes" gives the
    // default.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

std::int64_t TCustomIniFile::ReadBinaryStream(std::string_view section, std::string_view ident, TStream& value)
{
    const std::string text = ReadString(section, ident, "");
    auto hexVal = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexVal(text[i]);
        const int lo = hexVal(text[i + 1]);
        // Reading ends at the first pair that is not hexadecimal, and the bytes before it are
        // kept. A single digit left at the end is ignored.
        if (hi < 0 || lo < 0) break;
        bytes += char(hi * 16 + lo);
    }
    // The bytes go in at the stream's current position, and the position is put back so that the
    // caller can read them from there.
    const std::int64_t pos = value.Position();
    value.WriteString(bytes);
    value.SetPosition(pos);
    return std::int64_t(bytes.size());
}

void TCustomIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value)
{
    // Brings in changes made to the file by others first; otherwise saving this document would
    // overwrite them.
    refresh();
    // Applied at once even in a batch, so that reads before EndUpdate see it. The queued copy owns
    // its strings because the arguments are views.
    doc_->write(section, ident, value);
    if (batching())
        pending_.push_back([s = std::string(section), k = std::string(ident), v = std::string(value)](IniDocument& d) {
            d.write(s, k, v);
        });
    else
        changed();
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, std::int64_t value)
{
    WriteString(section, ident, std::to_string(value));
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value)
{
    WriteString(section, ident, IniFloatToStr(value));
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::WriteBinaryStream(std::string_view section, std::string_view ident, TStream& value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    unsigned char buf[4096];
    for (;;) {
        // Takes the bytes from the stream's current position up to its end and leaves the stream
        // there.
        const std::int64_t r = value.Read(buf, sizeof buf);
        if (r <= 0) break;
        for (std::int64_t i = 0; i < r; ++i) {
            // The high half comes first, in the order ReadBinaryStream expects: byte 0x1F becomes
            // "1F".
            text += digits[buf[i] >> 4];
            text += digits[buf[i] & 15];
        }
    }
    WriteString(section, ident, text);
}

void TCustomIniFile::ReadSection(std::string_view section, TStringList& keys)
{
    refresh();
    keys.Clear();
    for (auto& k : doc_->sectionKeys(section)) keys.Add(k);
}

void TCustomIniFile::ReadSections(TStringList& sections)
{
    refresh();
    sections.Clear();
    for (auto& s : doc_->sectionNames()) sections.Add(s);
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStringList& lines)
{
    refresh();
    lines.Clear();
    // The values come whole here, without the length limit that ReadValue applies.
    for (auto& [k, v] : doc_->sectionValues(section)) lines.Add(k + "=" + v);
}

std::vector<std::string> TCustomIniFile::SectionNames()
{
    refresh();
    return doc_->sectionNames();
}

std::vector<std::string> TCustomIniFile::SectionKeys(std::string_view section)
{
    refresh();
    return doc_->sectionKeys(section);
}

void TCustomIniFile::EraseSection(std::string_view section)
{
    refresh();
    doc_->eraseSection(section);
    if (batching())
        pending_.push_back([s = std::string(section)](IniDocument& d) { d.eraseSection(s); });
    else
        changed();
}

void TCustomIniFile::DeleteKey(std::string_view section, std::string_view ident)
{
    refresh();
    doc_->deleteKey(section, ident);
    if (batching())
        pending_.push_back([s = std::string(section), k = std::string(ident)](IniDocument& d) { d.deleteKey(s, k); });
    else
        changed();
}

std::string TCustomIniFile::Text()
{
    refresh();
    return doc_->text();
}

void TCustomIniFile::GetStrings(TStringList& lines)
{
    lines.Clear();
    lines.SetText(Text());
}

void TCustomIniFile::SetText(std::string_view text)
{
    // No refresh is needed first, since the whole content is replaced whatever the file holds now.
    doc_->parse(text);
    if (batching())
        pending_.push_back([t = std::string(text)](IniDocument& d) { d.parse(t); });
    else
        changed();
}

void TCustomIniFile::adoptText(std::string&& text)
{
    // A batch needs a copy of the text to replay later, so it takes the way through SetText;
    // otherwise the string is moved in without copying.
    if (batching()) return SetText(text);
    doc_->parse(std::move(text));
    changed();
}

void TCustomIniFile::SetStrings(const TStringList& lines)
{
    std::string text;
    for (const auto& l : lines) (text += l) += '\n';
    SetText(text);
}

// ------------------------------------------------------------- TMemIniFile

TMemIniFile::TMemIniFile() : TCustomIniFile(std::string(), false, 0) {}

// The file is read here once; refresh returns early when immediate mode is off, so later changes
// on disk are not picked up.
TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName), false, 0) {}

std::unique_ptr<TMemIniFile> TMemIniFile::FromText(std::string_view text)
{
    // The object starts without a file name, and UpdateFile does nothing as long as the name is
    // empty.
    auto ini = std::make_unique<TMemIniFile>();
    ini->SetText(text);
    return ini;
}

std::unique_ptr<TMemIniFile> TMemIniFile::FromText(std::string&& text)
{
    auto ini = std::make_unique<TMemIniFile>();
    ini->adoptText(std::move(text));
    return ini;
}

void TMemIniFile::Rename(std::string fileName, bool reload)
{
    setFileName(std::move(fileName));
    // Loading drops the current content for that of the file, or for an empty document if there is
    // none. Without it the content in memory stays.
    if (reload) load();
}

// --------------------------------------------------------------- TIniFile

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName), true, 2047) {}

}  // namespace vxl::rtl
