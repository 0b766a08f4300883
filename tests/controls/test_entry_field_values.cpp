/*
 * Checks how range bounds of an entry field turn into text and back, survive a stream and are
 * widened to the form their type uses, together with the helpers for initial values, cents and
 * error texts. A TRangeType does not say which of its members is in use, so the fsub code passed
 * beside it decides how it is read. Small builders supply the pictures and bounds. Several tests
 * walk a table of rows and trace the current one, so that a failure names its row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controls/entry/entry_field_values.h"
#include "controls/entry/wide_strings.h"
#include "platform/rtl/streams.h"

namespace vxl {
namespace {

TRangeTextFormat Pic(const std::u16string& picture, int maxLength = 15)
{
    TRangeTextFormat f;
    f.Picture = picture;
    f.MaxLength = maxLength;
    return f;
}

TRangeType LongBound(std::int64_t v)
{
    TRangeType r;
    r.SetLong(v);
    return r;
}

TRangeType ExtBound(long double v)
{
    TRangeType r;
    r.SetExt(v);
    return r;
}

// One row is checked both ways: value must print as text under the picture, and text must read
// back as value.
struct IntegerCase {
    std::uint8_t type;
    const char16_t* picture;
    std::int64_t value;
    const char16_t* text;
};

// The picture's letters choose the base: K reads and writes hexadecimal, b binary, O octal and 9
// decimal. The first three pad with zeros, so 5 under eight b gives 00000101, while a decimal 0
// stays "0". A negative LongInt shows its 32-bit pattern, so -1 becomes FFFFFFFF and must come
// back as -1, not as 4294967295.
TEST(EntryFieldRanges, IntegerBoundsReadInThePicturesBase)
{
    const IntegerCase cases[] = {
        {fsubByte, u"KK", 255, u"FF"},
        {fsubByte, u"bbbbbbbb", 5, u"00000101"},
        {fsubWord, u"KKKK", 0xBEEF, u"BEEF"},
        {fsubLongInt, u"KKKKKKKK", -1, u"FFFFFFFF"},
        {fsubWord, u"OOOOOO", 8, u"00000010"},
        {fsubLongInt, u"99999", 0, u"0"},
        {fsubShortInt, u"999", -128, u"-128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(RangeToText(LongBound(c.value), c.type, Pic(c.picture)), c.text);
        TRangeType back;
        ASSERT_TRUE(TextToRange(c.text, c.type, Pic(c.picture), back));
        EXPECT_EQ(back.Long(), c.value);
    }
}

// Each row breaks one limit: 300 exceeds a byte, -1 has no place in an unsigned word, 2 is no
// binary digit, and twelve octal sevens need 36 bits where a LongInt has 32. Among the floats,
// 4e38 is past a Single's roughly 3.4e38, and 1e19 is past the 64-bit integer of a Comp.
TEST(EntryFieldRanges, TextsThatDoNotFitTheTypeFailAndLeaveTheBound)
{
    const struct {
        std::uint8_t type;
        const char16_t* picture;
        const char16_t* text;
    } bad[] = {
        {fsubByte, u"999", u"300"},      {fsubShortInt, u"999", u"-129"},   {fsubWord, u"99999", u"-1"},
        {fsubByte, u"999", u"12x"},      {fsubByte, u"bbbbbbbb", u"102"},   {fsubLongInt, u"OOOOOOOOOOOO", u"777777777777"},
        {fsubDouble, u"99", u"1e309"},   {fsubSingle, u"99", u"4e38"},      {fsubComp, u"99", u"1e19"},
        {fsubReal, u"99", u"abc"},       {fsubLongInt, u"9", u"2147483648"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(ToUtf8(c.text));
        // The 7 is a marker: a failed read must leave it in place.
        TRangeType r = LongBound(7);
        EXPECT_FALSE(TextToRange(c.text, c.type, Pic(c.picture), r));
        EXPECT_EQ(r.Long(), 7);
    }
    // Values at or just inside the limits are accepted. Hexadecimal 1F gives 16 + 15 = 31.
    TRangeType r;
    EXPECT_TRUE(TextToRange(u"-2147483648", fsubLongInt, Pic(u"9"), r));
    EXPECT_EQ(r.Long(), -2147483648LL);
    EXPECT_TRUE(TextToRange(u"3e38", fsubSingle, Pic(u"9"), r));
    EXPECT_TRUE(TextToRange(u"1F", fsubByte, Pic(u"KK"), r));
    EXPECT_EQ(r.Long(), 31);
}

// A # followed by a number is a character code, so #65 gives A. A # without a number, or an empty
// text, still succeeds and gives a blank.
TEST(EntryFieldRanges, CharBounds)
{
    const struct {
        const char16_t* text;
        char16_t ch;
    } cases[] = {{u"#9", 9}, {u"#65", u'A'}, {u"#xyz", u' '}, {u"", u' '}, {u"Q", u'Q'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        TRangeType r;
        ASSERT_TRUE(TextToRange(c.text, fsubChar, Pic(u"X"), r));
        EXPECT_EQ(r.Char(), c.ch);
    }
    // Characters that would not show are written by code, and the blank counts as one of them: it
    // becomes #32.
    TRangeType tab;
    tab.SetChar(9);
    EXPECT_EQ(RangeToText(tab, fsubChar, Pic(u"X")), u"#9");
    tab.SetChar(u' ');
    EXPECT_EQ(RangeToText(tab, fsubChar, Pic(u"X")), u"#32");
}

TEST(EntryFieldRanges, FloatBoundsFollowThePicturesDecimals)
{
    EXPECT_EQ(RangeToText(ExtBound(12.5L), fsubDouble, Pic(u"9999.99")), u"12.5");
    EXPECT_EQ(RangeToText(ExtBound(-3), fsubDouble, Pic(u"9999.99")), u"-3");
    TRangeType real;
    real.SetReal(0.125);
    EXPECT_EQ(RangeToText(real, fsubReal, Pic(u"9.999")), u"0.125");
    // Too long for MaxLength: exponent form.
    const std::u16string big = RangeToText(ExtBound(1e20L), fsubDouble, Pic(u"99999", 8));
    EXPECT_NE(big.find(u'E'), std::u16string::npos) << ToUtf8(big);
    TRangeType back;
    ASSERT_TRUE(TextToRange(big, fsubDouble, Pic(u"99999", 8), back));
    // The tolerance is ten percent because eight characters of exponent form may not carry all
    // digits of the value.
    EXPECT_NEAR(static_cast<double>(back.Ext()), 1e20, 1e19);
}

// The stored size is ten bytes whichever member was set. These bounds lie inside their types'
// limits, so the high flag must make no difference to them.
TEST(EntryFieldRanges, BothBoundFormsRoundTripThroughAStream)
{
    const struct {
        std::uint8_t type;
        TRangeType bound;
    } cases[] = {
        {fsubLongInt, LongBound(-123456)},
        {fsubByte, LongBound(200)},
        {fsubDouble, ExtBound(-2.5e300L)},
        {fsubExtended, ExtBound(-0.375L)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        for (bool high : {true, false}) {
            rtl::TMemoryStream s;
            WriteRange(s, c.bound);
            EXPECT_EQ(s.Size(), 10);
            // Writing leaves the position at the end, so without this step the read would find no
            // bytes.
            s.Seek(0, rtl::TSeekOrigin::soBeginning);
            TRangeType read;
            ASSERT_TRUE(ReadRange(s, read, c.type, high));
            EXPECT_EQ(read, c.bound);
        }
    }
}

TEST(EntryFieldRanges, ReadingBringsStoredBoundsIntoTheirForm)
{
    // A SmallInt stored with garbage above its 16 bits is sign-extended.
    TRangeType stored;
    // The low byte comes first: FF FF is the 16-bit value -1, and the 12 34 above it must not
    // count.
    stored.rt10 = {0xFF, 0xFF, 0x12, 0x34, 0, 0, 0, 0, 0, 0};
    rtl::TMemoryStream s;
    WriteRange(s, stored);
    s.Seek(0, rtl::TSeekOrigin::soBeginning);
    TRangeType r;
    ASSERT_TRUE(ReadRange(s, r, fsubInteger, true));
    EXPECT_EQ(r.Long(), -1);

    // An Extended beyond a Double is limited to +-1.7e308.
    for (bool high : {true, false}) {
        rtl::TMemoryStream e;
        // The flag picks the sign of the limit, so the high bound gets the positive one and the
        // low bound the negative one. The literal relies on a long double with a wider exponent
        // than a double.
        WriteRange(e, ExtBound(high ? 1e4000L : -1e4000L));
        e.Seek(0, rtl::TSeekOrigin::soBeginning);
        ASSERT_TRUE(ReadRange(e, r, fsubExtended, high));
        EXPECT_EQ(static_cast<double>(r.Ext()), high ? 1.7e308 : -1.7e308);
    }

    // A short stream leaves the bound alone.
    rtl::TMemoryStream shortStream;
    // Three bytes stand where a bound needs ten.
    shortStream.Write("abc", 3);
    shortStream.Seek(0, rtl::TSeekOrigin::soBeginning);
    TRangeType kept = LongBound(9);
    EXPECT_FALSE(ReadRange(shortStream, kept, fsubLongInt, true));
    EXPECT_EQ(kept.Long(), 9);
}

// The same bytes FE FF give -2 as a signed 16-bit value, 65534 as a word, 254 as a byte and -2 as
// a signed byte. The AA bytes above show up in the result if too much is read.
TEST(EntryFieldRanges, GivenBoundsAreWidenedFromTheirOwnMember)
{
    TRangeType given;
    given.rt10 = {0xFE, 0xFF, 0xAA, 0xAA, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(NormalizeRange(given, fsubInteger).Long(), -2);
    EXPECT_EQ(NormalizeRange(given, fsubWord).Long(), 0xFFFE);
    EXPECT_EQ(NormalizeRange(given, fsubByte).Long(), 0xFE);
    EXPECT_EQ(NormalizeRange(given, fsubShortInt).Long(), -2);
    TRangeType d;
    // A Double bound is given in the Real member and comes out in the Ext member.
    d.SetReal(2.5);
    EXPECT_EQ(NormalizeRange(d, fsubDouble).Ext(), 2.5L);
}

// Zero is used when the range contains it, otherwise the low bound: 5..10 gives 5 and -10..-5
// gives -10, not -5.
TEST(EntryFieldRanges, InitialValueIsZeroOrTheNearestBound)
{
    const struct {
        std::int64_t lo, hi, expected;
    } cases[] = {{5, 10, 5}, {-10, -5, -10}, {-5, 5, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lo);
        EXPECT_EQ(InitialValue(fsubLongInt, LongBound(c.lo), LongBound(c.hi)).Int32(), c.expected);
        EXPECT_EQ(static_cast<double>(InitialValue(fsubDouble, ExtBound(c.lo), ExtBound(c.hi)).Real()),
                  double(c.expected));
    }
    TRangeType a, z;
    a.SetChar(u'A');
    z.SetChar(u'Z');
    EXPECT_EQ(InitialValue(fsubChar, a, z).Char(), u'A');
    // A Comp is a whole number, so its low bound 2.6 is rounded to 3.
    EXPECT_EQ(InitialValue(fsubComp, ExtBound(2.6L), ExtBound(9)).Long(), 3);
    // With default bounds a date starts at -1, while a date with time starts at 0.0.
    EXPECT_EQ(InitialValue(fsubDate, TRangeType{}, TRangeType{}).Int32(), -1);
    EXPECT_EQ(InitialValue(fsubDateTime, TRangeType{}, TRangeType{}).Real(), 0.0);
}

// As a double, 1.005 lies slightly below its decimal value, so it gives 100 and not 101. 0.125 is
// exact, so 12.5 cents is a true half and goes to the even 12. An amount too large for the result
// gives 0.
TEST(EntryFieldValues, CentsRoundToNearestWithHalvesToEven)
{
    EXPECT_EQ(ValueToCents(1.005), 100);
    EXPECT_EQ(ValueToCents(123.45), 12345);
    EXPECT_EQ(ValueToCents(0.125), 12);
    EXPECT_EQ(ValueToCents(-2.5), -250);
    EXPECT_EQ(ValueToCents(1e300), 0);
}

// The second argument is returned for the code 0x8001. The known codes ignore it, and 300 falls
// back to the general text.
TEST(EntryFieldValues, ErrorTexts)
{
    EXPECT_EQ(EntryErrorText(256, "x"), "Value is not within required range");
    EXPECT_EQ(EntryErrorText(258, "x"), "A value is required in this field");
    EXPECT_EQ(EntryErrorText(262, "x"), "This field should be either empty or completely full");
    EXPECT_EQ(EntryErrorText(300, "x"), "Entry Error");
    EXPECT_EQ(EntryErrorText(0x8001, "Own check failed"), "Own check failed");
}

}  // namespace
}  // namespace vxl
