/*
 * Pins down the string list: editing by index, sorting and duplicates, splitting and joining text,
 * name=value lines, attached objects, and loading and saving. Settings such as the line break,
 * delimiter, case sensitivity and sorting live in each list and change how later calls behave, so
 * the tests set them before the call that depends on them. The table-driven tests feed one body
 * with many inputs. Conversions are checked against exact bytes or vectors, and some also by
 * reading the result back into a second list.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include "rtl_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vxl::rtl;
using vxl::rtl::testing::ReadBytes;
using vxl::rtl::testing::ScratchFolder;
using vxl::rtl::testing::WriteBytes;

namespace {

// A vector lets one comparison cover count, order and content, and a failure prints the lines.
std::vector<std::string> lines(const TStringList& l) { return l.ToVector(); }

}  // namespace

TEST(StringList, AddInsertDeleteCount)
{
    TStringList l;
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("c"), 1);
    l.Insert(0, "a");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "b", "c"}));
    l.Delete(1);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(l[1], "c");
    l.SetStrings(1, "z");
    EXPECT_EQ(l.Strings(1), "z");
    l.Insert(2, "end");  // inserting at Count appends
    EXPECT_EQ(l.Count(), 3);
}

TEST(StringList, IndexErrorsRaiseEListError)
{
    TStringList l{"a"};
    EXPECT_THROW(l.Strings(1), EListError);
    EXPECT_THROW(l.Strings(-1), EListError);
    EXPECT_THROW(l.Delete(5), EListError);
    // Insert accepts 0 up to Count, which is 1 here; 3 would leave a gap.
    EXPECT_THROW(l.Insert(3, "x"), EListError);
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive)
{
    TStringList l{"Alpha", "beta"};
    EXPECT_EQ(l.IndexOf("ALPHA"), 0);
    EXPECT_EQ(l.IndexOf("Beta"), 1);
    EXPECT_EQ(l.IndexOf("gamma"), -1);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("ALPHA"), -1);
    EXPECT_EQ(l.IndexOf("Alpha"), 0);
}

TEST(StringList, IsACopyableValue)
{
    TStringList a{"x", "y"};
    TStringList b = a;
    // The copy owns its lines, so adding to b must leave a at two.
    b.Add("z");
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.Count(), 3);
    a = b;
    EXPECT_TRUE(a.Equals(b));
}

TEST(StringList, SortedKeepsOrderOnAdd)
{
    TStringList l;
    l.SetSorted(true);
    for (const char* s : {"pear", "Apple", "banana", "cherry"}) l.Add(s);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"Apple", "banana", "cherry", "pear"}));
    int index = -1;
    EXPECT_TRUE(l.Find("BANANA", index));
    EXPECT_EQ(index, 1);
    // "blueberry" sorts after "banana" at 1 and before "cherry" at 2, so a failed search still
    // sets the index, to 2.
    EXPECT_FALSE(l.Find("blueberry", index));
    EXPECT_EQ(index, 2);  // where it would go
    // A sorted list chooses the place itself; an index given by the caller could break the order
    // that Find relies on.
    EXPECT_THROW(l.Insert(0, "x"), EListError);
}

TEST(StringList, SettingSortedSortsExistingLines)
{
    TStringList l{"c", "A", "b"};
    l.SetSorted(true);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"A", "b", "c"}));
}

struct DuplicatesCase {
    TDuplicates mode;
    // The count after the third Add, with "one" and "two" already in the list.
    int expectedCount;
    bool throws;
};

class StringListDuplicates : public ::testing::TestWithParam<DuplicatesCase> {};

TEST_P(StringListDuplicates, AddOfAnExistingText)
{
    const auto& c = GetParam();
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(c.mode);
    l.Add("one");
    l.Add("two");
    if (c.throws) {
        EXPECT_THROW(l.Add("ONE"), EListError);
    } else {
        // "ONE" equals "one" when case is ignored. Index 0 is right in both modes: dupIgnore
        // returns the line already there, and dupAccept puts the new one in front of its equal.
        const int index = l.Add("ONE");
        EXPECT_EQ(index, 0);
    }
    EXPECT_EQ(l.Count(), c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(Modes, StringListDuplicates,
                         ::testing::Values(DuplicatesCase{TDuplicates::dupIgnore, 2, false},
                                           DuplicatesCase{TDuplicates::dupAccept, 3, false},
                                           DuplicatesCase{TDuplicates::dupError, 2, true}));

struct TextCase {
    const char* name;
    const char* text;
    std::vector<std::string> expected;
};

class StringListSetText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StringListSetText, SplitsAtEveryKindOfLineBreak)
{
    TStringList l;
    l.SetText(GetParam().text);
    EXPECT_EQ(lines(l), GetParam().expected);
}

// A break ends a line rather than separating two, so "a\nb\n" gives two lines and no empty third,
// while "\n" alone gives one empty line. Only CR followed by LF counts as a single break; in the
// order LF, CR each one ends a line, which leaves an empty line between "a" and "b".
INSTANTIATE_TEST_SUITE_P(
    Breaks, StringListSetText,
    ::testing::Values(TextCase{"Empty", "", {}},
                      TextCase{"OneLine", "a", {"a"}},
                      TextCase{"Lf", "a\nb\n", {"a", "b"}},
                      TextCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                      TextCase{"LoneCr", "a\rb", {"a", "b"}},
                      TextCase{"Mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                      TextCase{"BlankLines", "a\n\n\nb", {"a", "", "", "b"}},
                      TextCase{"OnlyBreak", "\n", {""}},
                      TextCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringList, TextJoinsWithLineBreakAfterEachLine)
{
    TStringList l{"a", "b"};
    EXPECT_EQ(l.Text(), "a\nb\n");
    l.SetLineBreak("\r\n");
    EXPECT_EQ(l.Text(), "a\r\nb\r\n");
    l.SetTrailingLineBreak(false);
    EXPECT_EQ(l.Text(), "a\r\nb");
    EXPECT_EQ(TStringList().Text(), "");
}

TEST(StringList, CustomLineBreakSplitsOnlyThere)
{
    TStringList l;
    l.SetLineBreak("|");
    // With "|" as the break, "\n" is ordinary text inside the second line. The final "|" only ends
    // that line and adds no empty one.
    l.SetText("a|b\nc|");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "b\nc"}));
}

struct CommaCase {
    const char* name;
    std::vector<std::string> items;
    const char* commaText;
};

class StringListCommaText : public ::testing::TestWithParam<CommaCase> {};

TEST_P(StringListCommaText, WritesAndReadsBack)
{
    const auto& c = GetParam();
    TStringList l;
    for (const auto& s : c.items) l.Add(s);
    EXPECT_EQ(l.CommaText(), c.commaText);
    TStringList back;
    back.SetCommaText(c.commaText);
    EXPECT_EQ(lines(back), c.items);
}

// Items holding a blank, a comma or a quote are wrapped in quotes, and quotes inside are doubled:
// say "hi" becomes "say ""hi""". An empty item between others needs no quotes, but a lone one is
// written as a pair of quotes, so that the text itself is not empty.
INSTANTIATE_TEST_SUITE_P(Items, StringListCommaText,
                         ::testing::Values(CommaCase{"Plain", {"a", "b", "c"}, "a,b,c"},
                                           CommaCase{"Blank", {"a b", "c"}, "\"a b\",c"},
                                           CommaCase{"Comma", {"a,b", "c"}, "\"a,b\",c"},
                                           CommaCase{"Quote", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
                                           CommaCase{"EmptyMiddle", {"a", "", "b"}, "a,,b"},
                                           CommaCase{"SingleEmpty", {""}, "\"\""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringList, DelimitedTextWithOtherDelimiterAndStrict)
{
    TStringList l;
    l.SetDelimiter(';');
    l.SetDelimitedText("a b;c");  // not strict: the blank separates too
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a", "b", "c"}));
    l.SetStrictDelimiter(true);
    // In strict mode only ";" separates: the blanks stay in "a b" and " c", and the delimiter at
    // the end yields a third, empty item. This differs from SetText, where a final break adds
    // nothing.
    l.SetDelimitedText("a b; c;");
    EXPECT_EQ(lines(l), (std::vector<std::string>{"a b", " c", ""}));
    EXPECT_EQ(l.DelimitedText(), "a b; c;");
}

TEST(StringList, NamesAndValues)
{
    TStringList l{"Key=Value", "url=http://x?a=b", "novalue", "=empty name"};
    EXPECT_EQ(l.Names(0), "Key");
    EXPECT_EQ(l.ValueFromIndex(0), "Value");
    EXPECT_EQ(l.Values("KEY"), "Value");
    EXPECT_EQ(l.Values("url"), "http://x?a=b");  // value: text after the first '='
    // A line without "=" has neither a name nor a value, and so IndexOfName cannot find it by its
    // text.
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.IndexOfName("novalue"), -1);

    // The name is matched without regard to case, then the whole line is replaced, so "Key=Value"
    // becomes "key=New". A name not found is appended as a new line.
    l.SetValues("key", "New");
    EXPECT_EQ(l[0], "key=New");  // the name as the caller spells it
    l.SetValues("added", "1");
    EXPECT_EQ(l[l.Count() - 1], "added=1");
    l.SetValues("Key", "");  // an empty value deletes the line
    EXPECT_EQ(l.IndexOfName("Key"), -1);
}

TEST(StringList, ObjectsRideAlong)
{
    int a = 1, b = 2;
    TStringList l;
    l.AddObject("b", &b);
    l.AddObject("a", &a);
    // Sorting swaps the two lines, and each pointer must move with its text: "a" goes to index 0
    // together with &a.
    l.SetSorted(true);
    EXPECT_EQ(l.Objects(0), &a);
    EXPECT_EQ(l.IndexOfObject(&b), 1);
}

TEST(StringList, SaveToFileWritesUtf8WithoutBomAndLf)
{
    ScratchFolder dir;
    TStringList l{"één", "two"};
    l.SaveToFile(dir / "out.txt");
    // Each é takes the two bytes C3 A9, and the file starts directly with them, without a byte
    // order mark.
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "\xC3\xA9\xC3\xA9n\ntwo\n");
    l.SetLineBreak("\r\n");
    l.SaveToFile(dir / "crlf.txt");
    EXPECT_EQ(ReadBytes(dir / "crlf.txt"), "\xC3\xA9\xC3\xA9n\r\ntwo\r\n");
}

struct LoadCase {
    const char* name;
    // A std::string rather than a char pointer, because UTF-16 input contains zero bytes.
    std::string bytes;
    std::vector<std::string> expected;
};

class StringListLoadFromFile : public ::testing::TestWithParam<LoadCase> {};

TEST_P(StringListLoadFromFile, DecodesTheFile)
{
    ScratchFolder dir;
    WriteBytes(dir / "in.txt", GetParam().bytes);
    TStringList l;
    l.LoadFromFile(dir / "in.txt");
    EXPECT_EQ(lines(l), GetParam().expected);
}

// The encoding is found from the bytes. A byte order mark selects UTF-8 or UTF-16 and is dropped
// from the first line. Without one, valid UTF-8 is kept; E9 followed by a blank is not valid
// UTF-8, so that file is read as Windows-1252, where 80 is the euro sign, E2 82 AC in UTF-8. The
// UTF-16 literal is split after FE because the "a" would otherwise be read as another hex digit of
// the escape.
INSTANTIATE_TEST_SUITE_P(
    Encodings, StringListLoadFromFile,
    ::testing::Values(LoadCase{"Utf8", "caf\xC3\xA9\r\nx", {"caf\xC3\xA9", "x"}},
                      LoadCase{"Utf8Bom", "\xEF\xBB\xBF[S]\nk=v\n", {"[S]", "k=v"}},
                      LoadCase{"Utf16LeBom", std::string("\xFF\xFE" "a\0\xE9\0\n\0b\0", 10), {"a\xC3\xA9", "b"}},
                      LoadCase{"Windows1252", "caf\xE9 \x80", {"caf\xC3\xA9 \xE2\x82\xAC"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringList, LoadFromMissingFileRaisesWithItsName)
{
    TStringList l;
    try {
        l.LoadFromFile("/nonexistent-dir/missing.txt");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/missing.txt"), std::string::npos);
    }
}

TEST(StringList, StreamRoundTrip)
{
    TStringList l{"a", "b"};
    TMemoryStream m;
    l.SaveToStream(m);
    EXPECT_EQ(m.Bytes(), "a\nb\n");
    // Saving left the position at the end, so it goes back to 0 for the load to start at the first
    // byte.
    m.SetPosition(0);
    TStringList back;
    back.LoadFromStream(m);
    EXPECT_TRUE(back.Equals(l));
}

TEST(StringList, CustomSortAndMove)
{
    TStringList l{"10", "9", "100"};
    // The comparer gets two indexes and returns a negative, zero or positive number: 9 against 10
    // gives -1, so 9 comes first. As text, "9" would come last.
    l.CustomSort([](const TStringList& s, int i, int j) {
        return std::stoi(s[i]) - std::stoi(s[j]);
    });
    EXPECT_EQ(lines(l), (std::vector<std::string>{"9", "10", "100"}));
    // Move takes the line out and the others close up, so "9" ends at index 2 and "10" and "100"
    // each go down by one. Exchange below swaps the two ends and leaves the middle alone.
    l.Move(0, 2);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"10", "100", "9"}));
    l.Exchange(0, 2);
    EXPECT_EQ(lines(l), (std::vector<std::string>{"9", "100", "10"}));
}
