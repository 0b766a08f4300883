#pragma once
// TStringList: the run-time library's list of texts, as a copyable value.
//
// - Lines are UTF-8 texts; an optional non-owning object pointer rides along
//   with each line (AddObject / Objects) for the callers that attach one.
// - IndexOf, Find, IndexOfName, Values and sorting compare without regard to
//   (ASCII) case unless CaseSensitive is set.
// - Sorted keeps the list ordered on Add; Insert on a sorted list raises
//   EListError. Duplicates decides what Add does with a text already present
//   in a sorted list (duplicates are checked only when sorted, as the Windows
//   run-time library does).
// - Text joins the lines, each followed by LineBreak (LF by default; set
//   TrailingLineBreak false to leave the last one out). SetText splits at CR
//   LF, LF or a lone CR; a final line break makes no empty last line.
// - LoadFromFile reads UTF-8 (a byte-order mark is skipped), UTF-16 with a
//   byte-order mark, or else Windows-1252; SaveToFile writes UTF-8 without a
//   byte-order mark (unless WriteBOM) with LineBreak after each line, and
//   replaces the file atomically.
// - Index errors raise EListError.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace vxl::rtl {

class TStream;

enum class TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

// One line of a TStringList.
struct TStringListItem {
    std::string text;
    void* object = nullptr;  // not owned
};

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines);

    // --- lines
    int Count() const { return int(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, std::string s);  // Strings[index] := s (not allowed when Sorted)
    void* Objects(int index) const;
    void SetObjects(int index, void* object);

    int Add(std::string s);                    // index of the new (or, dupIgnore, existing) line
    int AddObject(std::string s, void* object);
    void Append(std::string s) { Add(std::move(s)); }
    void AddStrings(const TStringList& other);
    void Insert(int index, std::string s);     // EListError when Sorted
    void InsertObject(int index, std::string s, void* object);
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Exchange(int index1, int index2);     // EListError when Sorted
    void Move(int curIndex, int newIndex);     // EListError when Sorted

    int IndexOf(std::string_view s) const;     // -1 when absent
    int IndexOfObject(const void* object) const;
    // Sorted: binary search; index is where s is or would be inserted.
    // Unsorted: linear search; index is its position or Count.
    bool Find(std::string_view s, int& index) const;

    // --- ordering and comparison
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);
    void Sort();                                // by the list's comparison, stable
    // Sorts by compare(list, i, j) < 0 (a strict weak ordering), stable.
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
    // The list's comparison of two texts (<0, 0, >0).
    int CompareStrings(std::string_view a, std::string_view b) const;

    // --- whole text
    std::string Text() const;
    void SetText(std::string_view text);
    const std::string& LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::string value) { lineBreak_ = std::move(value); }
    bool TrailingLineBreak() const { return trailingLineBreak_; }
    void SetTrailingLineBreak(bool value) { trailingLineBreak_ = value; }

    // --- delimited text (defaults: ',' and '"'; not strict, so blanks also
    // separate and an item holding a blank, control character, delimiter or
    // quote is quoted, with quotes inside doubled)
    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char c) { delimiter_ = c; }
    char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(char c) { quoteChar_ = c; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    // DelimitedText with ',' and '"' whatever Delimiter and QuoteChar are.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    // --- name=value lines (the name is the text before the first separator,
    // the value the text after it; a line without separator has an empty name)
    char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, std::string_view value);
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;  // empty when absent
    // Sets name=value: replaces the first line of that name or adds one; an
    // empty value deletes the line.
    void SetValues(std::string_view name, std::string_view value);

    // --- files and streams
    bool WriteBOM() const { return writeBOM_; }
    void SetWriteBOM(bool value) { writeBOM_ = value; }
    void LoadFromFile(const std::string& fileName);        // EInOutError naming the file
    void SaveToFile(const std::string& fileName) const;    // EInOutError naming the file
    void LoadFromStream(TStream& stream);                  // from its position to its end
    void SaveToStream(TStream& stream) const;

    // --- iteration over the texts
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string*;
        using reference = const std::string&;
        const_iterator() = default;
        const std::string& operator*() const { return it_->text; }
        const std::string* operator->() const { return &it_->text; }
        const_iterator& operator++() { ++it_; return *this; }
        const_iterator operator++(int) { auto c = *this; ++it_; return c; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }

    private:
        friend class TStringList;
        explicit const_iterator(std::vector<TStringListItem>::const_iterator it) : it_(it) {}
        std::vector<TStringListItem>::const_iterator it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }
    // The lines as a vector.
    std::vector<std::string> ToVector() const;

    bool Equals(const TStringList& other) const;  // same texts in the same order

private:
    void checkIndex(int index) const;
    void insertItem(int index, std::string s, void* object);

    std::vector<TStringListItem> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    std::string lineBreak_ = "\n";
    bool trailingLineBreak_ = true;
    char delimiter_ = ',';
    char quoteChar_ = '"';
    bool strictDelimiter_ = false;
    char nameValueSeparator_ = '=';
    bool writeBOM_ = false;
};

}  // namespace vxl::rtl
