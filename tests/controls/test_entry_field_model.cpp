/*
 * Checks the rules that the entry field's data model keeps by itself, without a window or a form:
 * limits on the text length, which options survive for a data type and field class, and how many
 * bytes a value takes. Picture, data type, field class and options act on each other, so the tests
 * set them in a fixed order before reading a result. Two free functions, for the integer base of a
 * picture and for caret notation, are checked at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "controls/entry/entry_field_model.h"

namespace vxl {
namespace {

using O = TOvcEntryFieldOption;
using Opts = TOvcEntryFieldOptions;

TEST(EntryFieldModel, NewFieldDefaults)
{
    const TEntryFieldModel m;
    EXPECT_EQ(m.Picture(), u"X");
    EXPECT_EQ(m.MaxLength(), 15);
    EXPECT_EQ(m.Options(), (Opts{O::efoCaretToEnd, O::efoTrimBlanks}));
    // Fixes the bit positions of the options, so that reordering the enumeration is noticed.
    EXPECT_EQ(m.Options().bits(), 0x0802u);
    // A string takes two bytes per character plus a terminator: (15 + 1) * 2 = 32.
    EXPECT_EQ(m.DataSize(), 32);
}

TEST(EntryFieldModel, MaxLengthOutsideItsRangeIsIgnored)
{
    TEntryFieldModel m;
    m.SetPicture(u"XXXXXX");
    // The picture has six characters and sets the lower limit, so 5 is refused although it is
    // positive. 255 is the upper limit.
    for (int bad : {0, 5, 256, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(m.SetMaxLength(bad));
        EXPECT_EQ(m.MaxLength(), 15);
    }
    EXPECT_TRUE(m.SetMaxLength(6));
    EXPECT_TRUE(m.SetMaxLength(255));
}

TEST(EntryFieldModel, SmallerMaxLengthCutsTheText)
{
    TEntryFieldModel m;
    m.SetEditText(u"abcdefgh");
    ASSERT_TRUE(m.SetMaxLength(5));
    EXPECT_EQ(m.EditText(), u"abcde");
    // The limit holds for text set later as well, not only for the text present when it was
    // lowered.
    m.SetEditText(u"0123456789");
    EXPECT_EQ(m.EditText(), u"01234");
}

// LoadMaxLength takes the stored number as it is, and Loaded brings it between the picture length
// and 255. So a stored 2 with a six-character picture becomes 6, and 1000 becomes 255. The text
// and the data size must follow the final length.
TEST(EntryFieldModel, LoadedMaxLengthIsClampedToTheBuffers)
{
    struct Case {
        int stored;
        int picLen;
        int result;
    };
    for (const Case c : {Case{0, 4, 4}, Case{1000, 4, 255}, Case{65535, 1, 255}, Case{2, 6, 6}, Case{20, 6, 20}}) {
        SCOPED_TRACE(c.stored);
        TEntryFieldModel m;
        m.SetPicture(std::u16string(static_cast<std::size_t>(c.picLen), u'X'));
        m.LoadMaxLength(c.stored);
        m.SetEditText(std::u16string(300, u'a'));
        m.Loaded();
        EXPECT_EQ(m.MaxLength(), c.result);
        EXPECT_LE(static_cast<int>(m.EditText().size()), c.result);
        EXPECT_EQ(m.DataSize(), (c.result + 1) * 2);
    }
}

TEST(EntryFieldModel, OptionRules)
{
    struct Case {
        const char* name;
        std::uint8_t type;
        TEntryFieldClass fieldClass;
        Opts given, kept;
    };
    // Each row gives the options asked for and those kept. Most rules take options away, but right
    // justify in a string field adds trimming. The field class counts as well as the type: a
    // picture date loses right justify, a simple time field keeps it.
    const Case cases[] = {
        {"both force options", fsubString, fcPicture, {O::efoForceInsert, O::efoForceOvertype}, {O::efoForceInsert}},
        {"overtype alone", fsubString, fcPicture, {O::efoForceOvertype}, {O::efoForceOvertype}},
        {"right justify adds trim", fsubString, fcPicture, {O::efoRightJustify}, {O::efoRightJustify, O::efoTrimBlanks}},
        {"numeric class", fsubLongInt, fcNumeric,
         {O::efoCaretToEnd, O::efoRightAlign, O::efoForceInsert, O::efoReadOnly}, {O::efoReadOnly}},
        {"simple string", fsubString, fcSimple, {O::efoStripLiterals, O::efoTrimBlanks}, {O::efoTrimBlanks}},
        {"simple char", fsubChar, fcSimple, {O::efoCaretToEnd, O::efoForceInsert, O::efoRightAlign},
         {O::efoRightAlign}},
        {"simple integer", fsubByte, fcSimple, {O::efoTrimBlanks, O::efoCaretToEnd}, {O::efoCaretToEnd}},
        {"picture integer", fsubWord, fcPicture, {O::efoTrimBlanks, O::efoRightJustify}, {O::efoRightJustify}},
        {"picture date", fsubDate, fcPicture, {O::efoRightJustify, O::efoCaretToEnd}, {O::efoCaretToEnd}},
        {"simple date keeps all", fsubTime, fcSimple, {O::efoRightJustify, O::efoStripLiterals},
         {O::efoRightJustify, O::efoStripLiterals}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEntryFieldModel m;
        m.SetDataType(c.type);
        // Type and class come first, because the options are fitted to them as they are set.
        m.SetFieldClass(c.fieldClass);
        m.SetOptions(c.given);
        EXPECT_EQ(m.Options(), c.kept);
    }
}

TEST(EntryFieldModel, DataSizes)
{
    struct Case {
        std::uint8_t type;
        int size;
    };
    // Type codes 17 and 63 have no size of their own and give 0 instead of an error.
    for (const Case c : {Case{fsubChar, 2}, Case{fsubBoolean, 1}, Case{fsubLongInt, 4}, Case{fsubWord, 2},
                         Case{fsubShortInt, 1}, Case{fsubExtended, 8}, Case{fsubSingle, 4}, Case{fsubComp, 8},
                         Case{fsubDate, 4}, Case{fsubDateTime, 8}, Case{17, 0}, Case{63, 0}}) {
        SCOPED_TRACE(int{c.type});
        TEntryFieldModel m;
        m.SetDataType(c.type);
        EXPECT_EQ(m.DataSize(), c.size);
    }
    TEntryFieldModel s;
    ASSERT_TRUE(s.SetMaxLength(20));
    EXPECT_EQ(s.DataSize(), 42);
    // Without the picture's four literals.
    s.SetPicture(u"(999) 999-9999$$,XX#");
    s.SetDataType(fsubString | fsubStripFlag);
    s.SetFieldClass(fcPicture);
    s.SetOptions({O::efoStripLiterals, O::efoTrimBlanks});
    // The parentheses, the blank and the hyphen are the four literals, and each saves two bytes:
    // 42 - 4 * 2 = 34. With the strip option gone the size is 42 again, though the type still
    // carries the strip flag.
    EXPECT_EQ(s.DataSize(), 34);
    s.SetOptions({O::efoTrimBlanks});
    EXPECT_EQ(s.DataSize(), 42);
}

TEST(EntryFieldModel, PictureLettersSelectTheIntegerBase)
{
    struct Case {
        std::u16string pic;
        TIntegerBase base;
    };
    // Case matters: lower case b makes a binary picture, while "BB" is decimal like any picture
    // without a base letter.
    for (const Case& c : {Case{u"KKKK", TIntegerBase::ibHexadecimal}, Case{u"OOO", TIntegerBase::ibOctal},
                          Case{u"bbbbbbbb", TIntegerBase::ibBinary}, Case{u"99999", TIntegerBase::ibDecimal},
                          Case{u"BB", TIntegerBase::ibDecimal}}) {
        EXPECT_EQ(IntegerBaseOfPicture(c.pic), c.base);
    }
}

TEST(EntryFieldModel, CaretNotationShowsControlCharactersAsLetters)
{
    // A control character is shown as the one 64 places higher, so 1 becomes A and 31 becomes an
    // underscore. No caret is put before it, which keeps the length and the positions the same,
    // and the blank is left as it is.
    EXPECT_EQ(CaretNotation(std::u16string{u'a', 1, u'b', 2, 31, u' '}), u"aAbB_ ");
}

}  // namespace
}  // namespace vxl
