/*
 * Checks the INI reader and writer, from text held in memory to files on disk. The parameterised
 * tables each put one small text through a typed read or write and compare the result. The later
 * tests call several methods in turn on one object and compare the whole text, because layout,
 * comments and the order of sections count as results too. The disk tests work in a scratch folder
 * and compare the file's bytes after each step. That shows when a change reaches the file: at once
 * for TIniFile, at the outermost EndUpdate in a batch, and at UpdateFile for TMemIniFile.
 */
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

#include "rtl_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vxl::rtl;
using vxl::rtl::testing::ReadBytes;
using vxl::rtl::testing::ScratchFolder;
using vxl::rtl::testing::WriteBytes;

namespace {

std::unique_ptr<TMemIniFile> ini(const char* text) { return TMemIniFile::FromText(text); }

std::vector<std::string> namesInFolder(const std::string& dir)
{
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(dir)) r.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before a test compares them
    // with a list.
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

// ------------------------------------------------------------- reading

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the default comes back
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, ReadString)
{
    const auto& c = GetParam();
    auto f = ini(c.text);
    // The default is a text that no case stores, so an empty value that was found ("") can be told
    // from a key that was not found.
    EXPECT_EQ(f->ReadString(c.section, c.key, "<default>"), c.expected ? c.expected : "<default>");
}

// Names match without regard to case, and of equal names the first in the text wins. A repeated
// section is not merged into the first: in "[S] key=first [S] only=2" the key "only" cannot be
// read. MixedLineEnds puts LF, CR, CR LF and LF CR into one text and leaves its last line without
// an end, and k4 must still be found.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"SameCase", "[Main]\nKey=Value\n", "Main", "Key", "Value"},
        ReadCase{"KeyInOtherCase", "[Main]\nKey=Value\n", "Main", "KEY", "Value"},
        ReadCase{"SectionInOtherCase", "[Main]\nKey=Value\n", "mAIN", "key", "Value"},
        ReadCase{"ValueWithEquals", "[S]\nurl=a=b=c\n", "S", "url", "a=b=c"},
        ReadCase{"BlanksTrimmed", "[S]\n  key  =  some value  \n", "S", "key", "some value"},
        ReadCase{"EmptyValueIsNotDefault", "[S]\nkey=\n", "S", "key", ""},
        ReadCase{"MissingKey", "[S]\nkey=v\n", "S", "other", nullptr},
        ReadCase{"MissingSection", "[S]\nkey=v\n", "T", "key", nullptr},
        ReadCase{"DuplicateSectionFirstWins", "[S]\nkey=first\n[T]\nx=1\n[s]\nkey=second\nonly=2\n", "S", "key",
                 "first"},
        ReadCase{"DuplicateSectionLaterKeysInvisible", "[S]\nkey=first\n[S]\nonly=2\n", "S", "only", nullptr},
        ReadCase{"DuplicateKeyFirstWins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"CommentIsNoKey", "[S]\n;key=commented\nkey=real\n", "S", ";key", nullptr},
        ReadCase{"KeyBeforeAnySectionIgnored", "key=orphan\n[S]\nx=1\n", "", "key", nullptr},
        ReadCase{"SectionHeaderWithBlanks", "  [ Spaced ]  \nk=v\n", "Spaced", "k", "v"},
        ReadCase{"CrLfText", "[S]\r\nk=v\r\nk2=w\r\n", "S", "k2", "w"},
        ReadCase{"LoneCrText", "[S]\rk=v\rk2=w", "S", "k2", "w"},
        ReadCase{"MixedLineEnds", "[S]\nk=v\rk2=w\r\nk3=x\n\rk4=y", "S", "k4", "y"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* name;
    const char* value;
    int expected;
};

class IniReadInteger : public ::testing::TestWithParam<IntCase> {};

TEST_P(IniReadInteger, ParsesOrGivesDefault)
{
    // The joined text is a temporary that is gone after this statement, so the read below works
    // only if the object does not point into it.
    auto f = ini((std::string("[S]\nn=") + GetParam().value + "\n").c_str());
    // No valid case in the table parses to -7, so that result can only be the default.
    EXPECT_EQ(f->ReadInteger("S", "n", -7), GetParam().expected);
}

// Hex digits fill the 32 bits as a pattern, so $FFFFFFFF reads as -1, while $100000000 needs a
// 33rd bit and gives the default. Decimal text has to fit the signed range: 2147483648 is one too
// many. The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
// an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(
    Values, IniReadInteger,
    ::testing::Values(IntCase{"Decimal", "42", 42}, IntCase{"Negative", "-42", -42}, IntCase{"Plus", "+5", 5},
                      IntCase{"DollarHex", "$1F", 31}, IntCase{"ZeroXHex", "0x1F", 31},
                      IntCase{"ZeroXUpper", "0X1f", 31}, IntCase{"NegativeHex", "-$10", -16},
                      IntCase{"HexWraps", "$FFFFFFFF", -1}, IntCase{"Colour", "$00FFFF", 65535},
                      IntCase{"MinInt", "-2147483648", -2147483647 - 1},
                      IntCase{"TooLarge", "2147483648", -7}, IntCase{"HexTooLarge", "$100000000", -7},
                      IntCase{"Letters", "abc", -7}, IntCase{"Trailing", "12x", -7},
                      IntCase{"Float", "1.5", -7}, IntCase{"Empty", "", -7}, IntCase{"DollarOnly", "$", -7},
                      IntCase{"Group", "1,000", -7}),
    [](const auto& info) { return std::string(info.param.name); });

struct FloatCase {
    const char* name;
    const char* value;
    double expected;
};

class IniReadFloat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(IniReadFloat, ParsesWithPointOrGivesDefault)
{
    auto f = ini((std::string("[S]\nx=") + GetParam().value + "\n").c_str());
    EXPECT_DOUBLE_EQ(f->ReadFloat("S", "x", 99.5), GetParam().expected);
}

// The whole value has to be a number. "1e" and "1.2.3" give the default and not the 1 or 1.2 they
// begin with, and "3,25" does not become 3. A number beyond the range of double, such as 1e999,
// gives the default and not infinity.
INSTANTIATE_TEST_SUITE_P(
    Values, IniReadFloat,
    ::testing::Values(FloatCase{"Plain", "3.25", 3.25}, FloatCase{"Integer", "3050", 3050},
                      FloatCase{"Negative", "-0.291667", -0.291667}, FloatCase{"Exponent", "1.5E-6", 1.5e-6},
                      FloatCase{"LeadingPoint", ".5", 0.5}, FloatCase{"TrailingPoint", "5.", 5.0},
                      FloatCase{"Plus", "+2", 2.0}, FloatCase{"Comma", "3,25", 99.5},
                      FloatCase{"Group", "1,000.5", 99.5}, FloatCase{"Text", "abc", 99.5},
                      FloatCase{"Empty", "", 99.5}, FloatCase{"Overflow", "1e999", 99.5},
                      FloatCase{"BadExponent", "1e", 99.5}, FloatCase{"TwoPoints", "1.2.3", 99.5}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoolCase {
    const char* name;
    const char* text;  // whole INI text
    bool defaultValue;
    bool expected;
};

class IniReadBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P(IniReadBool, NonZeroIntegerIsTrue)
{
    auto f = ini(GetParam().text);
    EXPECT_EQ(f->ReadBool("S", "b", GetParam().defaultValue), GetParam().expected);
}

// The numeric cases pass a default opposite to the expected result, so a default coming back by
// mistake fails them. The word "true" is not an integer, so it yields the default, here false.
INSTANTIATE_TEST_SUITE_P(Values, IniReadBool,
                         ::testing::Values(BoolCase{"One", "[S]\nb=1\n", false, true},
                                           BoolCase{"Zero", "[S]\nb=0\n", true, false},
                                           BoolCase{"Two", "[S]\nb=2\n", false, true},
                                           BoolCase{"MinusOne", "[S]\nb=-1\n", false, true},
                                           BoolCase{"MissingTrue", "[S]\n", true, true},
                                           BoolCase{"MissingFalse", "[S]\n", false, false},
                                           BoolCase{"WordIsDefault", "[S]\nb=true\n", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFile, WriteBoolWritesOneAndZero)
{
    TMemIniFile f;
    f.WriteBool("S", "yes", true);
    f.WriteBool("S", "no", false);
    EXPECT_EQ(f.Text(), "[S]\nyes=1\nno=0\n");
}

struct FloatWriteCase {
    double value;
    const char* text;
};

class IniWriteFloat : public ::testing::TestWithParam<FloatWriteCase> {};

TEST_P(IniWriteFloat, GeneralFormatWithPoint)
{
    // The free function and the value stored by WriteFloat must agree, so both are held against
    // the same text.
    EXPECT_EQ(IniFloatToStr(GetParam().value), GetParam().text);
    TMemIniFile f;
    f.WriteFloat("S", "x", GetParam().value);
    EXPECT_EQ(f.ReadString("S", "x", ""), GetParam().text);
}

// Values are rounded to 15 significant digits: 0.1 + 0.2 is slightly above 0.3 in binary but is
// written as 0.3, and 1.0 / 3 gets fifteen threes. The exponent form begins below 0.0001 and at
// 1e15, the first whole number of 16 digits. It has no plus sign and no leading zeros.
INSTANTIATE_TEST_SUITE_P(Values, IniWriteFloat,
                         ::testing::Values(FloatWriteCase{0, "0"}, FloatWriteCase{3050, "3050"},
                                           FloatWriteCase{0.1, "0.1"}, FloatWriteCase{-0.291667, "-0.291667"},
                                           FloatWriteCase{0.1 + 0.2, "0.3"}, FloatWriteCase{1.0 / 3, "0.333333333333333"},
                                           FloatWriteCase{2.3, "2.3"}, FloatWriteCase{0.0001, "0.0001"},
                                           FloatWriteCase{0.00001, "1E-5"}, FloatWriteCase{1.5e-6, "1.5E-6"},
                                           FloatWriteCase{123456789012345.0, "123456789012345"},
                                           FloatWriteCase{1e15, "1E15"}, FloatWriteCase{-2.5e20, "-2.5E20"}));

TEST(IniFile, FloatWrittenReadsBack)
{
    TMemIniFile f;
    // Each of these has at most 15 significant digits, so the written text loses nothing. 1.0 / 3
    // would not fit here: its 15 digits read back about six units in the last place away, and
    // EXPECT_DOUBLE_EQ allows four.
    for (double v : {0.3, -12.51, 5.508333, 187.5, 1e-7, 6.02214076e23}) {
        f.WriteFloat("S", "x", v);
        EXPECT_DOUBLE_EQ(f.ReadFloat("S", "x", 0), v);
    }
}

TEST(IniFile, WriteIntegerAndReadBack)
{
    TMemIniFile f;
    f.WriteInteger("S", "n", -25200);
    // The number is stored whole. The 32-bit limit applies only when ReadInteger parses it, so the
    // same line still serves ReadInt64.
    f.WriteInteger("S", "big", 5000000000LL);
    EXPECT_EQ(f.ReadInteger("S", "n", 0), -25200);
    EXPECT_EQ(f.ReadInteger("S", "big", 7), 7);  // beyond 32 bits: the default
    EXPECT_EQ(f.ReadInt64("S", "big", 7), 5000000000LL);
}

// ------------------------------------------------------------ lists

TEST(IniFile, ReadSectionsInFileOrderOnceEach)
{
    // [ZETA] repeats [Zeta] in another case and is left out, and the first spelling is the one
    // listed. [Empty] is listed although it has no keys, which differs from SectionExists.
    auto f = ini("; comment\n[Zeta]\na=1\n[alpha]\nb=2\n[ZETA]\nc=3\n[Empty]\n");
    TStringList s;
    f->ReadSections(s);
    EXPECT_EQ(s.ToVector(), (std::vector<std::string>{"Zeta", "alpha", "Empty"}));
}

TEST(IniFile, ReadSectionAndValuesOfFirstSection)
{
    // Four things must stay out of both lists: the comment, the line without an equals sign, B=dup
    // as a repeat of b, and c from the second section. "a = x=y" is split at its first equals sign
    // and loses the blanks around it, giving a=x=y.
    auto f = ini("[S]\nb=2\n; note\na = x=y\nnoequals\nB=dup\n[s]\nc=3\n");
    TStringList keys;
    f->ReadSection("s", keys);
    EXPECT_EQ(keys.ToVector(), (std::vector<std::string>{"b", "a"}));
    TStringList values;
    f->ReadSectionValues("S", values);
    EXPECT_EQ(values.ToVector(), (std::vector<std::string>{"b=2", "a=x=y"}));
    EXPECT_EQ(values.Values("A"), "x=y");
    // The list still holds b and a from the earlier call, so a count of 0 shows that it is emptied
    // even when the section is missing.
    f->ReadSection("missing", keys);
    EXPECT_EQ(keys.Count(), 0);
}

TEST(IniFile, SectionExistsNeedsAKey)
{
    // A header alone, or one followed only by a comment, does not make a section exist; it takes
    // at least one key.
    auto f = ini("[Full]\nk=v\n[Empty]\n; only a comment\n");
    EXPECT_TRUE(f->SectionExists("FULL"));
    EXPECT_FALSE(f->SectionExists("Empty"));
    EXPECT_FALSE(f->SectionExists("Missing"));
    EXPECT_TRUE(f->ValueExists("full", "K"));
    EXPECT_FALSE(f->ValueExists("full", "x"));
}

// ------------------------------------------------------------ writing

TEST(IniFile, WriteReplacesInPlaceKeepingLayout)
{
    auto f = ini("; head\n[S]\nA=1\n\n; about T\n[T]\nB=2\n");
    // The names passed in only find the line. The file keeps its own spelling, so "a" changes the
    // value of A and the key stays A.
    f->WriteString("s", "a", "changed");
    EXPECT_EQ(f->Text(), "; head\n[S]\nA=changed\n\n; about T\n[T]\nB=2\n");
}

TEST(IniFile, NewKeyAppendedAtTheEndOfItsSection)
{
    // A new key goes directly after the last key of its section, before the blank line that
    // separates it from the next one. Placed after the blank line, it would look like part of [T].
    auto f = ini("[S]\na=1\nb=2\n\n[T]\nc=3\n");
    f->WriteString("S", "new", "x");
    f->WriteString("T", "last", "y");
    EXPECT_EQ(f->Text(), "[S]\na=1\nb=2\nnew=x\n\n[T]\nc=3\nlast=y\n");
    TStringList keys;
    f->ReadSection("S", keys);
    EXPECT_EQ(keys.ToVector(), (std::vector<std::string>{"a", "b", "new"}));
}

TEST(IniFile, NewSectionAtTheEndOfTheText)
{
    auto f = ini("[S]\na=1\n");
    f->WriteString("New", "k", "v");
    EXPECT_EQ(f->Text(), "[S]\na=1\n[New]\nk=v\n");
}

TEST(IniFile, WriteGoesToTheFirstOfDuplicateSections)
{
    // Writes must go to the same section that reads use. A value put into the second [S] could not
    // be read back.
    auto f = ini("[S]\na=1\n[S]\na=2\n");
    f->WriteString("S", "a", "9");
    f->WriteString("S", "b", "8");
    EXPECT_EQ(f->Text(), "[S]\na=9\nb=8\n[S]\na=2\n");
}

TEST(IniFile, EraseSectionRemovesEverySectionOfTheName)
{
    // Both [A] and [a] have to go. If only the first were removed, the second would become the
    // first of its name and z would suddenly be readable.
    auto f = ini("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n");
    f->EraseSection("a");
    EXPECT_EQ(f->Text(), "[B]\ny=2\n");
    EXPECT_FALSE(f->SectionExists("A"));
    f->EraseSection("missing");  // nothing happens
    EXPECT_EQ(f->Text(), "[B]\ny=2\n");
}

TEST(IniFile, ErasedSectionWrittenAgainComesLast)
{
    // A section that is erased and written again does not return to its old place, so the order of
    // sections changes.
    auto f = ini("[ORBITAL_ELEMENTS]\nH=1\n[NOTES]\nn=x\n");
    f->EraseSection("ORBITAL_ELEMENTS");
    f->WriteFloat("ORBITAL_ELEMENTS", "H", 15.5);
    EXPECT_EQ(f->Text(), "[NOTES]\nn=x\n[ORBITAL_ELEMENTS]\nH=15.5\n");
}

// Long sections and files of many sections are searched through an index;
// it must keep every rule of the short ones: case, the first of equal keys
// and sections, and keys added, replaced and deleted after it was built.
TEST(IniFile, LongSectionsAndManySectionsFindWhatAShortOneWould)
{
    std::string text;
    for (int s = 0; s < 60; ++s) {
        text += "[Sec" + std::to_string(s) + "]\n";
        // Each value holds both numbers, section times 100 plus key, so a lookup that lands in the
        // wrong section or on the wrong key gives a wrong text: Sec9 with Key7 must be 907.
        for (int k = 0; k < 40; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
        text += "KEY7=second\n";
    }
    text += "[sec3]\nlate=1\n";
    auto f = TMemIniFile::FromText(text);
    for (int s = 0; s < 60; s += 7)
        for (int k = 0; k < 40; k += 3)
            EXPECT_EQ(f->ReadString("SEC" + std::to_string(s), "kEy" + std::to_string(k), ""),
                      std::to_string(s * 100 + k));
    EXPECT_EQ(f->ReadString("Sec9", "key7", ""), "907");  // the first of two
    EXPECT_EQ(f->ReadString("sec3", "late", "none"), "none");
    // The section has 41 key lines, but KEY7 repeats Key7 and is not counted again. In the same
    // way the late [sec3] leaves the number of section names at 60.
    EXPECT_EQ(f->SectionKeys("Sec5").size(), 40u);
    EXPECT_EQ(f->SectionNames().size(), 60u);

    f->WriteString("Sec5", "Added", "a");
    // Only the first of the two key7 lines is changed; KEY7=second stays in the text behind it
    // until the delete below.
    f->WriteString("Sec5", "key7", "replaced");
    EXPECT_EQ(f->ReadString("Sec5", "ADDED", ""), "a");
    EXPECT_EQ(f->ReadString("Sec5", "Key7", ""), "replaced");
    // Removing just the replaced line would bring KEY7=second back as the value.
    f->DeleteKey("Sec5", "Key7");  // both lines of the name
    EXPECT_FALSE(f->ValueExists("Sec5", "Key7"));
    EXPECT_EQ(f->ReadString("Sec5", "Key39", ""), "539");
    f->WriteString("New", "k", "v");
    // Sec0 is the first section, so erasing it moves the lines of all the others up. The reads
    // that follow show that lookups still land on the right lines.
    f->EraseSection("Sec0");
    EXPECT_EQ(f->ReadString("new", "K", ""), "v");
    EXPECT_EQ(f->ReadString("Sec59", "Key0", ""), "5900");
    EXPECT_FALSE(f->SectionExists("Sec0"));
    // Many writes: the texts of replaced lines are let go on the way.
    for (int i = 0; i < 5000; ++i) f->WriteString("Sec2", "Key" + std::to_string(i % 50), std::to_string(i));
    // The last write to a key wins: 4999 % 50 is 49 and 4990 % 50 is 40. Key40 to Key49 did not
    // exist in Sec2 before the loop, so it adds keys as well as replacing them.
    EXPECT_EQ(f->ReadString("Sec2", "Key49", ""), "4999");
    EXPECT_EQ(f->ReadString("Sec2", "Key40", ""), "4990");
    EXPECT_EQ(f->ReadString("Sec1", "Key39", ""), "139");
    std::string_view v;
    ASSERT_TRUE(f->ReadValue("Sec1", "Key2", v));
    EXPECT_EQ(v, "102");
    // Key40 was added to Sec2 only, so finding it here would mean that the keys of two sections
    // had been mixed.
    EXPECT_FALSE(f->ReadValue("Sec1", "Key40", v));

    // Keys added to a long section that ends in a comment go before it and
    // are found at once, as are the keys that were there.
    std::string tail = "[Tail]\n";
    for (int k = 0; k < 20; ++k) tail += "Old" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    auto g = TMemIniFile::FromText(tail + "; end of the old keys\n\n[Next]\nx=1\n");
    for (int k = 0; k < 30; ++k) {
        // Reading after each write, and not once at the end, catches a lookup that has not yet
        // taken in the new line.
        g->WriteString("Tail", "New" + std::to_string(k), std::to_string(k));
        EXPECT_EQ(g->ReadString("Tail", "new" + std::to_string(k), ""), std::to_string(k));
    }
    EXPECT_EQ(g->ReadString("Tail", "OLD19", ""), "19");
    // 20 old keys and 30 new ones.
    EXPECT_EQ(g->SectionKeys("Tail").size(), 50u);
    EXPECT_EQ(g->ReadString("Next", "x", ""), "1");
    EXPECT_NE(g->Text().find("New28=28\nNew29=29\n; end of the old keys\n\n[Next]"), std::string::npos);
}

TEST(IniFile, DeleteKey)
{
    auto f = ini("[S]\na=1\nB=2\nc=3\n");
    f->DeleteKey("s", "b");
    EXPECT_EQ(f->Text(), "[S]\na=1\nc=3\n");
    EXPECT_FALSE(f->ValueExists("S", "B"));
    // Deleting a missing key, or a key of a missing section, leaves the text alone and does not
    // create the section.
    f->DeleteKey("S", "missing");
    f->DeleteKey("missing", "a");
    EXPECT_EQ(f->Text(), "[S]\na=1\nc=3\n");
}

TEST(IniFile, ValueWithLineBreakBecomesLinesOfItsOwn)
{
    TMemIniFile f;
    // The value is not escaped. The text becomes the lines "k=one" and "two=2", so a caller that
    // passes a line break gets a second key and only the first part back under k.
    f.WriteString("S", "k", "one\ntwo=2");
    EXPECT_EQ(f.ReadString("S", "k", ""), "one");
    EXPECT_EQ(f.ReadString("S", "two", ""), "2");
}

TEST(IniFile, BinaryStreamAsHex)
{
    TMemIniFile f;
    TMemoryStream in;
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // literal at once.
    in.WriteString(std::string("\x00\x1F\xAB\xFF", 4));
    // Writing left the position at the end, so it goes back to the start for the bytes to be read.
    // Each byte becomes two upper-case hex digits, and four bytes give 001FABFF.
    in.SetPosition(0);
    f.WriteBinaryStream("S", "blob", in);
    EXPECT_EQ(f.ReadString("S", "blob", ""), "001FABFF");
    TMemoryStream out;
    EXPECT_EQ(f.ReadBinaryStream("S", "blob", out), 4);
    EXPECT_EQ(out.Bytes(), std::string("\x00\x1F\xAB\xFF", 4));
    EXPECT_EQ(f.ReadBinaryStream("S", "none", out), 0);
}

// ------------------------------------------------------------ text in memory

TEST(IniFile, SetAndGetStringsWithoutADisk)
{
    TStringList src;
    src.SetText("[A]\r\nk=1\r\n[B]\r\nj=2\r\n");
    TMemIniFile f;
    f.SetStrings(src);
    EXPECT_EQ(f.ReadInteger("b", "J", 0), 2);
    f.WriteString("A", "k2", "v");
    TStringList dst;
    f.GetStrings(dst);
    EXPECT_EQ(dst.ToVector(), (std::vector<std::string>{"[A]", "k=1", "k2=v", "[B]", "j=2"}));
    f.UpdateFile();  // no file name: nothing to do
    EXPECT_TRUE(f.FileName().empty());
}

// ------------------------------------------------------------ files

TEST(IniFile, MissingFileReadsAsEmpty)
{
    ScratchFolder dir;
    TIniFile f(dir / "none.ini");
    EXPECT_EQ(f.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(f.ReadInteger("S", "n", 5), 5);
    TStringList s;
    f.ReadSections(s);
    EXPECT_EQ(s.Count(), 0);
    // Only a write may create the file; opening it, reading values and listing sections must not.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));  // reading creates nothing

    TMemIniFile m(dir / "none.ini");
    EXPECT_EQ(m.Text(), "");
}

TEST(IniFile, CrLfFileReadAndWrittenBackWithLf)
{
    ScratchFolder dir;
    WriteBytes(dir / "crlf.ini", "[Profile]\r\nProfileName=Home\r\n\r\n[Observer]\r\nLongitude=-110.5\r\n");
    TMemIniFile f(dir / "crlf.ini");
    EXPECT_EQ(f.ReadString("PROFILE", "profilename", ""), "Home");
    EXPECT_DOUBLE_EQ(f.ReadFloat("observer", "longitude", 0), -110.5);
    // Nothing was changed, yet UpdateFile writes the text out with LF ends. The blank line between
    // the sections is kept.
    f.UpdateFile();
    EXPECT_EQ(ReadBytes(dir / "crlf.ini"), "[Profile]\nProfileName=Home\n\n[Observer]\nLongitude=-110.5\n");
}

TEST(IniFile, BomOnReadSkippedAndNotWritten)
{
    ScratchFolder dir;
    WriteBytes(dir / "bom.ini", "\xEF\xBB\xBF[S]\nk=caf\xC3\xA9\n");
    TIniFile f(dir / "bom.ini");
    EXPECT_EQ(f.ReadString("S", "k", ""), "caf\xC3\xA9");
    // The byte order mark disappears with the first write, since TIniFile writes the whole text
    // again. The UTF-8 value has to come through that unchanged.
    f.WriteString("S", "k2", "x");
    EXPECT_EQ(ReadBytes(dir / "bom.ini"), "[S]\nk=caf\xC3\xA9\nk2=x\n");
}

TEST(IniFile, Windows1252FileReadAsUtf8)
{
    ScratchFolder dir;
    // F8 is ø in Windows-1252 but is not valid in UTF-8, and it must be read as the two bytes C3
    // B8. The e is written as \x65 because a plain e after \xF8 would be taken as another hex
    // digit; the split literal below is there for the same reason.
    WriteBytes(dir / "ansi.ini", "[S]\nname=Ond\xF8\x65jov\n");
    TMemIniFile f(dir / "ansi.ini");
    EXPECT_EQ(f.ReadString("S", "name", ""), "Ond\xC3\xB8" "ejov");
}

TEST(IniFile, WriteIsAtomicAndLeavesNoTemporaryFile)
{
    ScratchFolder dir;
    const std::string file = dir / "a.ini";
    WriteBytes(file, "[S]\nk=old\n");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // A reader that has the old file open keeps seeing it whole.
    const int fd = ::open(file.c_str(), O_RDONLY);
    // While this descriptor is open the old inode stays in use, so the new file cannot be given
    // the same number, and the inode comparison below is reliable.
    ASSERT_GE(fd, 0);

    TIniFile f(file);
    f.WriteString("S", "k", "new");

    char buf[64] = {};
    // Reads through the old descriptor after the write. It must still give the old content, which
    // a file truncated and filled again in place would not.
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    EXPECT_EQ(std::string(buf, std::size_t(n)), "[S]\nk=old\n");
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename, not rewritten in place
    EXPECT_EQ(ReadBytes(file), "[S]\nk=new\n");
    // A temporary file left behind by the replacement would show up as a second name.
    EXPECT_EQ(namesInFolder(dir.Path()), (std::vector<std::string>{"a.ini"}));
}

TEST(IniFile, WriteKeepsPermissionBits)
{
    ScratchFolder dir;
    const std::string file = dir / "p.ini";
    WriteBytes(file, "[S]\n");
    ::chmod(file.c_str(), 0640);
    TIniFile(file).WriteString("S", "k", "v");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The write puts a new file in place of the old one, so the mode has to be carried over;
    // otherwise the file would get the bits of a newly created one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(IniFile, WriteIntoMissingFolderRaisesWithTheFileName)
{
    ScratchFolder dir;
    // Opening a path whose folder does not exist is no error. The exception comes from the write,
    // which does not create the folder.
    TIniFile f(dir / "no/such/folder/x.ini");
    try {
        f.WriteString("S", "k", "v");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("x.ini"), std::string::npos);
    }
}

TEST(IniFile, TIniFileWritesEveryChangeAtOnce)
{
    ScratchFolder dir;
    const std::string file = dir / "now.ini";
    TIniFile f(file);
    f.WriteString("PROFILE", "ProfileName", "Default");
    EXPECT_EQ(ReadBytes(file), "[PROFILE]\nProfileName=Default\n");
    f.WriteString("PROFILE", "LastProfile", "Default");
    EXPECT_EQ(ReadBytes(file), "[PROFILE]\nProfileName=Default\nLastProfile=Default\n");
    f.DeleteKey("PROFILE", "ProfileName");
    EXPECT_EQ(ReadBytes(file), "[PROFILE]\nLastProfile=Default\n");
    // Erasing the only section leaves an empty text.
    f.EraseSection("PROFILE");
    EXPECT_EQ(ReadBytes(file), "");
}

TEST(IniFile, TMemIniFileWritesOnlyOnUpdateFile)
{
    ScratchFolder dir;
    const std::string file = dir / "mem.ini";
    TMemIniFile f(file);
    f.WriteString("S", "k", "v");
    EXPECT_FALSE(std::filesystem::exists(file));
    f.UpdateFile();
    EXPECT_EQ(ReadBytes(file), "[S]\nk=v\n");
}

TEST(IniFile, TwoTIniFilesOnOneFileSeeEachOther)
{
    ScratchFolder dir;
    const std::string file = dir / "shared.ini";
    TIniFile a(file);
    TIniFile b(file);
    a.WriteString("S", "fromA", "1");
    // b was opened before the file existed, so it can only see this key by reading the file again.
    // Its own write must then start from that newer text, or fromA would be lost.
    EXPECT_EQ(b.ReadString("S", "fromA", ""), "1");
    b.WriteString("S", "fromB", "2");
    EXPECT_EQ(a.ReadString("S", "fromB", ""), "2");
    EXPECT_EQ(ReadBytes(file), "[S]\nfromA=1\nfromB=2\n");
}

// ------------------------------------------------------------- batches

TEST(IniFile, BatchWritesOnceAtTheOutermostEnd)
{
    ScratchFolder dir;
    const std::string file = dir / "batch.ini";
    WriteBytes(file, "[Old]\nkeep=1\n");
    TIniFile f(file);
    f.BeginUpdate();
    f.WriteString("FormState", "Flags", "0");
    f.BeginUpdate();
    f.WriteInteger("FormState", "ShowCmd", 1);
    f.DeleteKey("Old", "keep");
    // This ends the inner batch only. The changes stay in memory until the outer one ends.
    f.EndUpdate();
    EXPECT_EQ(ReadBytes(file), "[Old]\nkeep=1\n") << "written before the outermost EndUpdate";
    EXPECT_EQ(f.ReadString("FormState", "ShowCmd", ""), "1");  // the object sees its own changes
    f.EndUpdate();
    // Deleting the only key of [Old] leaves its header in place; only EraseSection removes a
    // header.
    EXPECT_EQ(ReadBytes(file), "[Old]\n[FormState]\nFlags=0\nShowCmd=1\n");
    // Out of the batch every change is written at once again.
    f.WriteString("FormState", "Flags", "2");
    EXPECT_EQ(ReadBytes(file), "[Old]\n[FormState]\nFlags=2\nShowCmd=1\n");
    f.EndUpdate();  // unmatched: nothing happens
}

TEST(IniFile, BatchLeavingTheTextAsItWasDoesNotWrite)
{
    ScratchFolder dir;
    const std::string file = dir / "same.ini";
    WriteBytes(file, "[S]\na=1\nb=2\n");
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    TIniFile f(file);
    f.BeginUpdate();
    f.WriteString("S", "a", "1");
    f.WriteString("S", "b", "2");
    f.EndUpdate();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A replacement would give the file a new inode, so the same number means that no write took
    // place.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";

    // A file that is not yet in the written form (CR LF) is written.
    WriteBytes(file, "[S]\r\na=1\r\n");
    TIniFile g(file);
    g.BeginUpdate();
    // The value is the same as before, but the file's bytes differ from the form that would be
    // written, so the batch must not be skipped as unchanged.
    g.WriteString("S", "a", "1");
    g.EndUpdate();
    EXPECT_EQ(ReadBytes(file), "[S]\na=1\n");

    // A missing file is created even by an empty batch result.
    const std::string fresh = dir / "fresh.ini";
    TIniFile h(fresh);
    h.BeginUpdate();
    h.WriteString("S", "k", "v");
    // The key is gone again before the batch ends, but the file does not exist yet, so there is
    // still something to write.
    h.DeleteKey("S", "k");
    h.EndUpdate();
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

TEST(IniFile, BatchKeepsWhatAnotherObjectWroteMeanwhile)
{
    ScratchFolder dir;
    const std::string file = dir / "shared.ini";
    TIniFile a(file);
    TIniFile b(file);
    a.BeginUpdate();
    a.WriteString("FormState", "Flags", "0");
    // The section does not exist yet. The erase still has to be remembered, because b creates
    // [Gone] a moment later and a's batch must remove it.
    a.EraseSection("Gone");
    b.WriteString("Components", "Path", "/data");
    b.WriteString("Gone", "x", "1");
    // a reads the file again and applies its own changes to it again.
    EXPECT_EQ(a.ReadString("Components", "Path", ""), "/data");
    EXPECT_EQ(a.ReadString("Gone", "x", "<none>"), "<none>");
    // b writes again after a has read the file, so a must take in the file once more before it
    // writes, or this key would be lost.
    b.WriteString("Components", "Other", "2");
    a.WriteString("FormState", "ShowCmd", "1");
    a.EndUpdate();
    // [Components] comes first because a's changes are applied on top of the text that b wrote, so
    // a's new section is added at the end.
    EXPECT_EQ(ReadBytes(file), "[Components]\nPath=/data\nOther=2\n[FormState]\nFlags=0\nShowCmd=1\n");
}

TEST(IniFile, BatchThatCannotBeWrittenRaisesAtTheEnd)
{
    ScratchFolder dir;
    const std::string file = dir / "missing-folder/x.ini";
    TIniFile f(file);
    f.BeginUpdate();
    EXPECT_NO_THROW(f.WriteString("S", "k", "v"));
    EXPECT_THROW(f.EndUpdate(), EInOutError);
    // The batch must be closed even though EndUpdate threw. Otherwise later writes would wait for
    // an end that never comes.
    EXPECT_FALSE(f.Updating());
}

TEST(IniFile, RoundTripKeepsSectionOrderCommentsAndBlankLines)
{
    ScratchFolder dir;
    const std::string text =
        "; Carryover profile\n"
        "[PROFILE]\n"
        "ProfileName=Home\n"
        "\n"
        "[OBSERVER]\n"
        "Longitude=-110.5\n"
        "; site notes\n"
        "Telescope = C14 \n"
        "\n"
        "[MPC-ADES]\n"
        "ObsCode=XXX\n"
        "[CATALOGS-VXLSC]\n"
        "Path=C:\\VXLSC3\\\n";
    // Lines that were not changed must be written back as they were, including the blanks around
    // "Telescope = C14 ", although a read would trim them. The backslash at the end of Path is
    // part of the value and does not join it to a next line.
    WriteBytes(dir / "p.ini", text);
    {
        TMemIniFile f(dir / "p.ini");
        f.UpdateFile();
    }
    EXPECT_EQ(ReadBytes(dir / "p.ini"), text);
    TMemIniFile f(dir / "p.ini");
    EXPECT_EQ(f.SectionNames(),
              (std::vector<std::string>{"PROFILE", "OBSERVER", "MPC-ADES", "CATALOGS-VXLSC"}));
    EXPECT_EQ(f.ReadString("catalogs-vxlsc", "path", ""), "C:\\VXLSC3\\");
}

TEST(IniFile, TIniFileCutsLongValuesAt2047Characters)
{
    const std::string longValue(3000, 'x');
    auto m = TMemIniFile::FromText("[S]\nk=" + longValue + "\n");
    EXPECT_EQ(m->ReadString("S", "k", "").size(), 3000u);  // TMemIniFile: no limit

    ScratchFolder dir;
    WriteBytes(dir / "long.ini", "[S]\nk=" + longValue + "\n");
    TIniFile f(dir / "long.ini");
    EXPECT_EQ(f.ReadString("S", "k", "").size(), 2047u);
    // Zero turns the limit off. The file was never cut: the limit applies to the value handed
    // back, so the next read gives all 3000 characters.
    f.SetMaxValueLength(0);
    EXPECT_EQ(f.ReadString("S", "k", "").size(), 3000u);
}

TEST(IniFile, LimitCountsCharactersNotBytes)
{
    std::string value;
    // Each é takes two bytes, so the value has 2100 characters in 4200 bytes. The cut leaves 2047
    // characters, which is 4094 bytes. Cutting at 2047 bytes would split a character in the
    // middle, as that number is odd.
    for (int i = 0; i < 2100; ++i) value += "\xC3\xA9";  // é
    auto m = TMemIniFile::FromText("[S]\nk=" + value + "\n");
    m->SetMaxValueLength(2047);
    EXPECT_EQ(m->ReadString("S", "k", "").size(), 2047u * 2);
}
