/*
 * Keeps an ordered list of lines, each with an attached object pointer, and converts it to and
 * from plain text, delimited text, name=value pairs, files and streams. Parsers feed their lines
 * through Add, so sorting and the duplicate rule apply to loaded text as well. While the sorted
 * flag is set, Find searches by halving and depends on the order, so methods that would place a
 * line at a chosen index refuse to run. One comparison, governed by the case setting, serves both
 * sorting and searching, which keeps the two in agreement.
 */
#include "platform/rtl/string_list.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"

#include <algorithm>
#include <numeric>

namespace vxl::rtl {

namespace {

const char* const kSortedListError = "Operation not allowed on sorted list";

int compareBytes(std::string_view a, std::string_view b)
{
    // compare() promises only the sign of its result; it is reduced to -1, 0 or 1.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Quotes s with q, doubling every q inside.
std::string quoted(std::string_view s, char q)
{
    std::string r;
    r.reserve(s.size() + 2);
    r += q;
    for (char c : s) {
        if (c == q) r += q;
        r += c;
    }
    r += q;
    return r;
}

}  // namespace

TStringList::TStringList(std::initializer_list<std::string> lines)
{
    items_.reserve(lines.size());
    for (const auto& s : lines) items_.push_back({s, nullptr});
}

void TStringList::checkIndex(int index) const
{
    // Valid indexes are 0 to Count() - 1. InsertObject has its own test because it also accepts
    // Count().
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TStringList::Strings(int index) const
{
    checkIndex(index);
    return items_[std::size_t(index)].text;
}

void TStringList::SetStrings(int index, std::string s)
{
    // A replaced text could land out of order and make Find miss lines, so a sorted list refuses
    // it whatever the index.
    if (sorted_) throw EListError(kSortedListError);
    checkIndex(index);
    items_[std::size_t(index)].text = std::move(s);
}

void* TStringList::Objects(int index) const
{
    checkIndex(index);
    return items_[std::size_t(index)].object;
}

void TStringList::SetObjects(int index, void* object)
{
    checkIndex(index);
    items_[std::size_t(index)].object = object;
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    // A change of rule here changes the sort order too, so a sorted list must then be sorted
    // again, as SetCaseSensitive does.
    return caseSensitive_ ? compareBytes(a, b) : CompareText(a, b);
}

void TStringList::insertItem(int index, std::string s, void* object)
{
    items_.insert(items_.begin() + index, TStringListItem{std::move(s), object});
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), nullptr); }

int TStringList::AddObject(std::string s, void* object)
{
    int index = Count();
    // Find sets index to the insertion point even when it fails: adding "b" to sorted "a", "c"
    // gives 1. A duplicate that is let in goes before its equals, and an ignored one returns the
    // existing index and drops the new object. An unsorted list appends without consulting the
    // duplicate rule.
    if (sorted_) {
        if (Find(s, index)) {
            if (duplicates_ == TDuplicates::dupIgnore) return index;
            if (duplicates_ == TDuplicates::dupError) throw EListError("String list does not allow duplicates");
        }
    }
    insertItem(index, std::move(s), object);
    return index;
}

void TStringList::AddStrings(const TStringList& other)
{
    // Appending to the vector being iterated would invalidate the iterators, so a list added to
    // itself is read from a copy.
    if (&other == this) {
        const TStringList copy = other;
        AddStrings(copy);
        return;
    }
    // The order and duplicate rule of this list apply, not those of other. If a duplicate raises
    // an error, the lines added before it stay.
    for (const auto& it : other.items_) AddObject(it.text, it.object);
}

void TStringList::Insert(int index, std::string s) { InsertObject(index, std::move(s), nullptr); }

void TStringList::InsertObject(int index, std::string s, void* object)
{
    if (sorted_) throw EListError(kSortedListError);
    // An index equal to Count() appends.
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    insertItem(index, std::move(s), object);
}

void TStringList::Delete(int index)
{
    // Allowed on a sorted list, since removing a line cannot disturb the order of the rest.
    checkIndex(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int index1, int index2)
{
    if (sorted_) throw EListError(kSortedListError);
    checkIndex(index1);
    checkIndex(index2);
    std::swap(items_[std::size_t(index1)], items_[std::size_t(index2)]);
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (sorted_) throw EListError(kSortedListError);
    if (curIndex == newIndex) return;
    checkIndex(curIndex);
    checkIndex(newIndex);
    // newIndex is the place in the finished list: moving 0 to 2 in a, b, c first leaves b, c and
    // then gives b, c, a. After the erase the highest allowed newIndex is the end of the vector,
    // still a valid place to insert.
    TStringListItem item = std::move(items_[std::size_t(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

int TStringList::IndexOf(std::string_view s) const
{
    // Both ways give the first of several equal lines; the sorted one takes logarithmic instead of
    // linear time.
    if (sorted_) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[std::size_t(i)].text, s) == 0) return i;
    return -1;
}

int TStringList::IndexOfObject(const void* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[std::size_t(i)].object == object) return i;
    return -1;
}

bool TStringList::Find(std::string_view s, int& index) const
{
    // Without an order each line is tried in turn, and a miss sets index to Count(), the place
    // where Add would put the line.
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i) {
            if (CompareStrings(items_[std::size_t(i)].text, s) == 0) {
                index = i;
                return true;
            }
        }
        index = Count();
        return false;
    }
    // Lower bound: the first line not less than s.
    int lo = 0;
    int hi = Count();
    // Lines before lo are less than s, and lines from hi on are not. Looking for "d" in "a", "c",
    // "e": mid 1 moves lo to 2, mid 2 moves hi to 2, so index is 2 and the result false.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(items_[std::size_t(mid)].text, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(items_[std::size_t(lo)].text, s) == 0;
}

void TStringList::SetSorted(bool value)
{
    // Sorted before the flag is set, so Find never halves over unordered lines. Clearing the flag
    // leaves the lines in their present order.
    if (value && !sorted_) Sort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == caseSensitive_) return;
    caseSensitive_ = value;
    // The old order followed the other comparison and no longer suits Find.
    if (sorted_) Sort();
}

void TStringList::Sort()
{
    // A stable sort keeps equal lines, such as "A" and "a" when case is ignored, in their earlier
    // relative order. The sorted flag is not touched.
    std::stable_sort(items_.begin(), items_.end(), [this](const TStringListItem& a, const TStringListItem& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    // Sort a permutation so that the comparer sees the list as it stands.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // The comparer receives two indexes into the unchanged list. Items move only once the order is
    // complete, so an exception from the comparer leaves the list as it was.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TStringListItem> sortedItems;
    sortedItems.reserve(items_.size());
    // order holds old indexes: 2, 0, 1 puts the former third line first.
    for (int i : order) sortedItems.push_back(std::move(items_[std::size_t(i)]));
    items_ = std::move(sortedItems);
}

// ------------------------------------------------------------------ text

std::string TStringList::Text() const
{
    std::string r;
    std::size_t total = 0;
    for (const auto& it : items_) total += it.text.size() + lineBreak_.size();
    r.reserve(total);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        r += items_[i].text;
        // With "\n" as the break, a and b give "a\nb\n" when the trailing break is on and "a\nb"
        // when it is off.
        if (trailingLineBreak_ || i + 1 < items_.size()) r += lineBreak_;
    }
    return r;
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    // With any of the usual breaks set, all of them are recognised when reading. An empty break
    // must go this way too: searching for it below would match at i each time and never advance.
    const bool universal = lineBreak_ == "\n" || lineBreak_ == "\r\n" || lineBreak_ == "\r" || lineBreak_.empty();
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (universal) {
        while (i < n) {
            std::size_t j = i;
            while (j < n && text[j] != '\n' && text[j] != '\r') ++j;
            Add(std::string(text.substr(i, j - i)));
            // CR followed by LF counts as one break, so "a\r\n\nb" gives "a", "" and "b". A break
            // at the very end adds no empty line.
            if (j < n && text[j] == '\r') ++j;
            if (j < n && text[j] == '\n') ++j;
            i = j;
        }
    } else {
        while (i < n) {
            const std::size_t j = text.find(lineBreak_, i);
            if (j == std::string_view::npos) {
                Add(std::string(text.substr(i)));
                break;
            }
            Add(std::string(text.substr(i, j - i)));
            i = j + lineBreak_.size();
        }
    }
}

std::string TStringList::DelimitedText() const
{
    // A lone empty line would otherwise produce empty text, which reads back as no lines at all.
    if (Count() == 1 && items_[0].text.empty()) return std::string(2, quoteChar_);
    std::string r;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i].text;
        bool needQuote = false;
        for (char c : s) {
            // Quotes what SetDelimitedText would split or misread. The unsigned cast keeps bytes
            // above 127, as in UTF-8 text, from counting as blanks where char is signed.
            if (c == quoteChar_ || c == delimiter_ || c == '\0' ||
                (!strictDelimiter_ && static_cast<unsigned char>(c) <= ' ')) {
                needQuote = true;
                break;
            }
        }
        if (i > 0) r += delimiter_;
        r += needQuote ? quoted(s, quoteChar_) : s;
    }
    return r;
}

void TStringList::SetDelimitedText(std::string_view text)
{
    Clear();
    const std::size_t n = text.size();
    std::size_t p = 0;
    auto isBlank = [&](std::size_t k) {
        return k < n && text[k] != '\0' && static_cast<unsigned char>(text[k]) <= ' ';
    };
    // Unless strict, blanks separate items just as the delimiter does: with a comma and double
    // quotes, a b,"c ""d""" gives a, b and c "d". In strict mode blanks belong to the items, so "a
    // b, c" gives "a b" and " c".
    if (!strictDelimiter_)
        while (isBlank(p)) ++p;
    while (p < n) {
        std::string s;
        if (text[p] == quoteChar_) {
            // Quoted item: doubled quotes stand for one; an unclosed quote runs to the end.
            ++p;
            while (p < n) {
                if (text[p] == quoteChar_) {
                    if (p + 1 < n && text[p + 1] == quoteChar_) {
                        s += quoteChar_;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && text[p] != delimiter_ &&
                   (strictDelimiter_ || static_cast<unsigned char>(text[p]) > ' '))
                ++p;
            s.assign(text.substr(start, p - start));
        }
        Add(std::move(s));
        if (!strictDelimiter_)
            while (isBlank(p)) ++p;
        if (p < n && text[p] == delimiter_) {
            // A delimiter as the last character stands before one more, empty item: "a," gives "a"
            // and "".
            if (p + 1 == n) Add(std::string());
            ++p;
            if (!strictDelimiter_)
                while (isBlank(p)) ++p;
        } else if (p < n && strictDelimiter_ == false && text[p] != quoteChar_ &&
                   static_cast<unsigned char>(text[p]) <= ' ') {
            ++p;  // a NUL byte: skip it
        }
    }
}

std::string TStringList::CommaText() const
{
    // A fresh list has its initial delimiter and quote, so the ones set on this list play no part;
    // only the strict setting is carried over.
    TStringList copy;
    copy.items_ = items_;
    copy.strictDelimiter_ = strictDelimiter_;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text)
{
    const char d = delimiter_;
    const char q = quoteChar_;
    delimiter_ = ',';
    quoteChar_ = '"';
    // The borrowed delimiter and quote must be put back even on failure, for instance when Add
    // rejects a duplicate.
    try {
        SetDelimitedText(text);
    } catch (...) {
        delimiter_ = d;
        quoteChar_ = q;
        throw;
    }
    delimiter_ = d;
    quoteChar_ = q;
}

// ------------------------------------------------------------ name=value

std::string TStringList::Names(int index) const
{
    const std::string& s = Strings(index);
    // The first separator splits the line: with "=", "a=b=c" has the name "a" and the value "b=c".
    // A line without one has neither name nor value.
    const std::size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string& s = Strings(index);
    const std::size_t p = s.find(nameValueSeparator_);
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStringList::SetValueFromIndex(int index, std::string_view value)
{
    // An empty value removes the whole line, so the lines after it move down by one index.
    if (value.empty()) {
        Delete(index);
        return;
    }
    // Names also checks index, which the direct access below relies on.
    std::string line = Names(index) + nameValueSeparator_ + std::string(value);
    // The new text may belong elsewhere in the order, so the line is taken out and added again;
    // its index can change.
    if (sorted_) {
        Delete(index);
        Add(std::move(line));
    } else {
        items_[std::size_t(index)].text = std::move(line);
    }
}

int TStringList::IndexOfName(std::string_view name) const
{
    // Scans in turn even when sorted, because the order is that of whole lines and not of names.
    // Lines without a separator are passed over.
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[std::size_t(i)].text;
        const std::size_t p = s.find(nameValueSeparator_);
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const
{
    const int i = IndexOfName(name);
    // A missing name and an empty value look the same here; IndexOfName tells them apart.
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value)
{
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    // The line takes the name as passed in: with case ignored, setting "KEY" to "2" turns "Key=1"
    // into "KEY=2".
    std::string line = std::string(name) + nameValueSeparator_ + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        Delete(i);
        Add(std::move(line));
    } else {
        items_[std::size_t(i)].text = std::move(line);
    }
}

// ------------------------------------------------------- files and streams

void TStringList::LoadFromFile(const std::string& fileName) { SetText(ReadTextFile(fileName)); }

void TStringList::SaveToFile(const std::string& fileName) const
{
    // These three bytes are the UTF-8 byte order mark. Mark and text are joined first so that the
    // file is replaced in one write.
    std::string bytes = writeBOM_ ? std::string("\xEF\xBB\xBF") : std::string();
    bytes += Text();
    WriteFileAtomic(fileName, bytes);
}

void TStringList::LoadFromStream(TStream& stream)
{
    // Starts at the stream's present position, not its beginning. A position past the end makes n
    // negative, which must not become a huge unsigned size.
    const std::int64_t n = stream.Size() - stream.Position();
    std::string bytes(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    stream.ReadBuffer(bytes.data(), std::int64_t(bytes.size()));
    // Reached only after a full read, so a read error leaves the old lines in place.
    SetText(DecodeText(bytes));
}

void TStringList::SaveToStream(TStream& stream) const
{
    if (writeBOM_) stream.WriteString("\xEF\xBB\xBF");
    stream.WriteString(Text());
}

std::vector<std::string> TStringList::ToVector() const
{
    std::vector<std::string> r;
    r.reserve(items_.size());
    // Copies the texts only; the attached objects are left out.
    for (const auto& it : items_) r.push_back(it.text);
    return r;
}

bool TStringList::Equals(const TStringList& other) const
{
    if (items_.size() != other.items_.size()) return false;
    // Compares exact bytes in order, whatever the case setting, and ignores the objects.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text != other.items_[i].text) return false;
    return true;
}

}  // namespace vxl::rtl
