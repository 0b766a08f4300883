/*
 * Checks how locale values turn into the separators, currency strings and entry pictures that
 * TOvcIntlSup hands out, and how month names and range messages are made. The tests pass a list of
 * locale items to the fixture's Read and check the object it returns; items left out show their
 * defaults. Stored pictures are checked apart from the wider ones the International methods build
 * from them. Read refills one object, so a reference kept from an earlier call shows the latest
 * values. The last test works on the process-wide object and must put it back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/wide_strings.h"
#include "intl_test_support.h"
#include "platform/rtl/format_settings.h"

namespace vxl {
namespace {

using intl_testing::Locale;
using os::TLocaleItem;

class IntlSupport : public intl_testing::IntlTest {};

// Lets expected texts be built with std::string repeats and substr, then compared with the UTF-16
// pictures.
std::u16string U(const std::string& s) { return ToUtf16(s); }

TEST_F(IntlSupport, WithoutLocaleValuesTheDefaultsApply)
{
    const TOvcIntlSup& intl = Read({});
    EXPECT_EQ(intl.DecimalChar(), u'.');
    EXPECT_EQ(intl.CommaChar(), u',');
    EXPECT_EQ(intl.CurrencyDigits(), 2);
    EXPECT_EQ(intl.ListChar(), u',');
    EXPECT_EQ(intl.SlashChar(), u'/');
    EXPECT_EQ(intl.TimeSeparator(), u':');
    EXPECT_EQ(intl.CurrencyLtStr(), u"$");
    EXPECT_EQ(intl.CurrencyRtStr(), u"$");
    EXPECT_EQ(intl.Country(), u"");
    EXPECT_EQ(intl.AmDesignator(), u"AM");
    EXPECT_EQ(intl.PmDesignator(), u"PM");
    EXPECT_EQ(intl.ShortDatePicture(), u"MM/dd/yy");
    EXPECT_EQ(intl.LongDatePicture(), u"wwww, nnnn dd, yyyy");
    EXPECT_FALSE(intl.HoursLeadingZero());
    EXPECT_EQ(intl.InternationalTime(true), u"Hh:mm:ss");
    // The four characters are joined into one string, so a single comparison checks them all and
    // their order.
    EXPECT_EQ(std::u16string({intl.YesChar(), intl.NoChar(), intl.TrueChar(), intl.FalseChar()}), u"YNTF");
}

TEST_F(IntlSupport, LocaleValuesAreReadAndCheckedItemByItem)
{
    const TOvcIntlSup& intl = Read({
        {TLocaleItem::SDecimal, ","},
        {TLocaleItem::SThousand, "\xe2\x80\xaf"},  // narrow no-break space
        {TLocaleItem::ICurrDigits, "3"},
        {TLocaleItem::SList, ";;"},               // not one character: default
        {TLocaleItem::SCountry, "  Deutschland "},
        {TLocaleItem::SCurrency, "\xe2\x82\xac"},
        {TLocaleItem::ICurrency, "3"},
        {TLocaleItem::INegCurr, "many"},
        {TLocaleItem::ITLZero, "1"},
        {TLocaleItem::STime, "."},
        {TLocaleItem::S1159, "vorm."},
    });
    EXPECT_EQ(intl.DecimalChar(), u',');
    EXPECT_EQ(intl.CommaChar(), u'\u202f');
    EXPECT_EQ(intl.CurrencyDigits(), 3);
    EXPECT_EQ(intl.ListChar(), u',');
    EXPECT_EQ(intl.Country(), u"Deutschland");
    EXPECT_EQ(intl.CurrencyLtStr(), u"\u20ac");
    // Currency form 3 puts the symbol after the amount with a blank between, so the blank belongs
    // to the right-hand string; the left-hand one stays without it.
    EXPECT_EQ(intl.CurrencyRtStr(), u" \u20ac");
    EXPECT_EQ(intl.CurrencyForm(), 3);
    // "many" is no number, so the negative form stays at its default of 0.
    EXPECT_EQ(intl.NegCurrencyForm(), 0);
    EXPECT_EQ(intl.TimeSeparator(), u'.');
    EXPECT_EQ(intl.AmDesignator(), u"vorm.");
    // The picture keeps ':' as its separator mark although the locale's own separator is '.'. The
    // leading zero setting shows in the hours: "hh" with it, "Hh" without.
    EXPECT_EQ(intl.InternationalTime(false), u"hh:mm");

    // A separator is taken as one character, a blank too (the thousands
    // separator of many locales); a blank beside a character keeps the
    // default.
    const std::pair<const char*, char16_t> separators[] = {{" ", u' '}, {"'", u'\''}, {"' ", u','}, {" '", u','}};
    for (const auto& [text, separator] : separators)
        EXPECT_EQ(Read({{TLocaleItem::SThousand, text}}).CommaChar(), separator) << '"' << text << '"';

    // Decimal and thousands separators must differ. When both are given as '.', the thousands
    // separator goes back to ','; when both are ',', the decimal one goes back to '.'.
    EXPECT_EQ(Read({{TLocaleItem::SDecimal, "."}, {TLocaleItem::SThousand, "."}}).CommaChar(), u',');
    EXPECT_EQ(Read({{TLocaleItem::SDecimal, ","}, {TLocaleItem::SThousand, ","}}).DecimalChar(), u'.');
    // Form 2 puts the symbol first with a blank after it, so here the blank belongs to the
    // left-hand string.
    EXPECT_EQ(Read({{TLocaleItem::ICurrency, "2"}}).CurrencyLtStr(), u"$ ");
    // 300 reads as a number but is out of range: the result is the default 2, neither 300 nor a
    // wrapped 44.
    EXPECT_EQ(Read({{TLocaleItem::ICurrDigits, "300"}}).CurrencyDigits(), 2);

    // Hours take a leading zero for any number but 0.
    const std::pair<const char*, bool> zeros[] = {{"1", true}, {"-1", true}, {"300", true}, {"0", false}, {"x", false}};
    for (const auto& [text, zero] : zeros) EXPECT_EQ(Read({{TLocaleItem::ITLZero, text}}).HoursLeadingZero(), zero) << text;
}

// A number the locale gives but that reads as no number keeps the default
// (two currency digits), never 0; blanks around a number do not matter.
TEST_F(IntlSupport, UnreadableNumbersKeepTheDefault)
{
    const std::pair<const char*, int> cases[] = {
        {"two", 2}, {"", 2}, {"   ", 2}, {"3 4", 2}, {"2.5", 2}, {"3a", 2}, {"-", 2},
        {"0x", 2},  // a hexadecimal prefix without digits
        {"99999999999", 2},  // past the 32-bit range
        {" 3 ", 3}, {"0", 0},
    };
    for (const auto& [text, digits] : cases)
        EXPECT_EQ(int{Read({{TLocaleItem::ICurrDigits, text}}).CurrencyDigits()}, digits) << '"' << text << '"';
}

TEST_F(IntlSupport, TwelveHourClocksGetADesignatorRun)
{
    // The time picture depends on this global format as well as on the locale, so it is saved here
    // and put back before the checks.
    const std::string saved = rtl::FormatSettings.LongTimeFormat;
    rtl::FormatSettings.LongTimeFormat = "h:nn:ss AMPM";
    const std::u16string time = Read({{TLocaleItem::S2359, "p.m."}}).InternationalTime(true);
    const std::u16string none = Read({{TLocaleItem::S1159, ""}, {TLocaleItem::S2359, ""}}).InternationalTime(true);
    rtl::FormatSettings.LongTimeFormat = saved;
    // The run of t is four long, as many as the characters of "p.m.", although the default AM text
    // has only two.
    EXPECT_EQ(time, u"Hh:mm:ss tttt");
    // With both designators empty there is no run, and no blank is left at the end either.
    EXPECT_EQ(none, u"Hh:mm:ss");
}

TEST_F(IntlSupport, ShortDatePictures)
{
    // The field stored is the picture as kept after reading, with the locale's separator turned
    // into '/'. The field picture is what InternationalDate returns for that forceCentury.
    struct Case {
        const char* format;
        const char* separator;
        bool forceCentury;
        const char16_t* stored;
        const char16_t* picture;
    };
    // A single d or M widens to capitals, a double one to small letters: "d/M/yyyy" gives
    // "DD/MM/yyyy", but "dd.MM.yyyy" gives "dd/mm/yyyy". MMM, a month name, becomes nnn. Forcing
    // the century turns yy into yyyy and leaves a four-digit year as it is.
    const Case cases[] = {
        {"d/M/yyyy", "/", false, u"d/M/yyyy", u"DD/MM/yyyy"},
        {"M/d/yyyy", "/", false, u"M/d/yyyy", u"MM/DD/yyyy"},
        {"MM/dd/yy", "/", false, u"MM/dd/yy", u"mm/dd/yy"},
        {"MM/dd/yy", "/", true, u"MM/dd/yy", u"mm/dd/yyyy"},
        {"yyyy-MM-dd", "-", false, u"yyyy/MM/dd", u"yyyy/mm/dd"},
        {"dd.MM.yyyy", ".", true, u"dd/MM/yyyy", u"dd/mm/yyyy"},
        {"dd-MMM-yy", "-", false, u"dd/nnn/yy", u"dd/nnn/yy"},
        {"yy/M/d", "/", true, u"yy/M/d", u"yyyy/MM/DD"},
    };
    for (const Case& c : cases) {
        const TOvcIntlSup& intl = Read({{TLocaleItem::SShortDate, c.format}, {TLocaleItem::SDate, c.separator}});
        EXPECT_EQ(intl.ShortDatePicture(), c.stored) << c.format;
        EXPECT_EQ(intl.InternationalDate(c.forceCentury), c.picture) << c.format;
    }
}

TEST_F(IntlSupport, LongDatePictures)
{
    const TOvcIntlSup& intl = Read({{TLocaleItem::SLongDate, "dddd, MMMM d, yyyy"}});
    EXPECT_EQ(intl.LongDatePicture(), u"wwww, nnnn d, yyyy");
    // A full name gets a run of nine, the length of "Wednesday" and "September".
    const std::u16string nine_w(9, u'w');
    const std::u16string nine_n(9, u'n');
    // The first argument shortens both names to three letters; the second drops the weekday along
    // with the comma and blank after it.
    EXPECT_EQ(intl.InternationalLongDate(false, false), nine_w + u", " + nine_n + u" DD, yyyy");
    EXPECT_EQ(intl.InternationalLongDate(false, true), nine_n + u" DD, yyyy");
    EXPECT_EQ(intl.InternationalLongDate(true, false), u"www, nnn DD, yyyy");
    EXPECT_EQ(intl.InternationalLongDate(true, true), u"nnn DD, yyyy");

    // Blanks after separators; a three-letter weekday keeps its length.
    EXPECT_EQ(Read({{TLocaleItem::SLongDate, "ddd,d.MMMM yyyy"}}).LongDatePicture(), u"www, d. nnnn yyyy");
    // The Read in the line before refilled the object behind intl, so the old reference shows the
    // new date. The weekday stays at three letters without the short-name flag, while nnnn still
    // widens to nine.
    EXPECT_EQ(intl.InternationalLongDate(false, false), u"www, DD. nnnnnnnnn yyyy");
}

TEST_F(IntlSupport, QuotedLiteralsGoToTheLiteralSlots)
{
    struct Case {
        const char* format;
        const char16_t* stored;
        std::vector<std::u16string> slots;
    };
    // Quoted text leaves the picture and goes to a slot, with a run of f, g or h marking its
    // place: " de " has four characters, so it becomes ffff. A slot holds six characters, so "
    // abcdefgh " is cut to " abcde". A quote without a partner is dropped, and an empty pair takes
    // no slot.
    const Case cases[] = {
        {"d' de 'MMMM' de 'yyyy", u"dffffnnnnggggyyyy", {u" de ", u" de ", u""}},
        {"'a'd'b'M'c'y", u"fdgMhy", {u"a", u"b", u"c"}},
        {"d' abcdefgh 'yyyy", u"dffffffyyyy", {u" abcde", u"", u""}},
        {"d 'MMMM yyyy", u"d nnnn yyyy", {u"", u"", u""}},
        {"d''MMMM", u"dnnnn", {u"", u"", u""}},
    };
    for (const Case& c : cases) {
        const TOvcIntlSup& intl = Read({{TLocaleItem::SLongDate, c.format}});
        EXPECT_EQ(intl.LongDatePicture(), c.stored) << c.format;
        // Slots are numbered from 1, the vector from 0.
        for (int slot = 1; slot <= 3; ++slot)
            EXPECT_EQ(intl.LongDateLiteral(slot), c.slots[static_cast<std::size_t>(slot - 1)]) << c.format;
    }
    // The literals come back when a date is written through the picture.
    const TOvcIntlSup& intl = Read({{TLocaleItem::SLongDate, "d' de 'MMMM' de 'yyyy"}});
    const std::u16string picture = intl.InternationalLongDate(false, false);
    EXPECT_EQ(picture, u"DDffffnnnnnnnnnggggyyyy");
    // Unpacked, every run keeps its width: the day is padded to " 5" and "March" to nine
    // characters, so its four blanks and the literal's own make five before "de". Packing removes
    // the padding but keeps the literals.
    EXPECT_EQ(intl.DMYtoDateString(picture, 5, 3, 2026, false, 0), u" 5 de March     de 2026");
    EXPECT_EQ(intl.DMYtoDateString(picture, 5, 3, 2026, true, 0), u"5 de March de 2026");
}

TEST_F(IntlSupport, LocaleTextsLongerThanThePicturesAreCut)
{
    // 30 characters of short date, and a long date whose blanks after
    // commas take it past 39.
    std::string longDate = "yyyy";
    // Builds 4 + 17 * 2 = 38 characters, which fit as they stand. A blank after each comma makes
    // 55, so the cut falls only once the blanks are in.
    for (int i = 0; i < 17; ++i) longDate += ",y";
    const TOvcIntlSup& intl = Read({{TLocaleItem::SShortDate, std::string(27, '-') + "d/M"},
                                    {TLocaleItem::SLongDate, longDate}});
    // The stored short date holds 29 characters: 27 dashes and "d/" remain, and the M is lost.
    EXPECT_EQ(intl.ShortDatePicture(), U(std::string(27, '-') + "d/"));
    // Widening d to DD needs one more place than there is, so the '/' at the end is pushed out and
    // the length stays 29.
    EXPECT_EQ(intl.InternationalDate(true), U(std::string(27, '-') + "DD"));
    std::string spaced = "yyyy";
    for (int i = 0; i < 17; ++i) spaced += ", y";
    EXPECT_EQ(intl.LongDatePicture(), U(spaced.substr(0, 39)));
    EXPECT_EQ(intl.InternationalLongDate(false, false).size(), 39U);

    // A day run fitted at the end of a full long date stays within it.
    const TOvcIntlSup& full = Read({{TLocaleItem::SLongDate, std::string(38, '-') + "d"}});
    // The 38 dashes and the d already fill all 39 places, so the day run gets one D instead of
    // two.
    EXPECT_EQ(full.InternationalLongDate(false, false), U(std::string(38, '-') + "D"));
}

TEST_F(IntlSupport, CurrencyPictures)
{
    // One call of InternationalCurrency under its own locale: form is the character for a digit
    // place, and digits counts the places before the decimal point, without commas.
    struct Case {
        Locale locale;
        char16_t form;
        std::uint8_t digits;
        bool floating;
        bool commas;
        bool numeric;
        std::u16string picture;
    };
    const Locale euroAfter{{TLocaleItem::SCurrency, "EUR"}, {TLocaleItem::ICurrency, "3"}};
    // A small c stands for each character of the left-hand symbol, a capital C for the right-hand
    // one: " EUR" with its blank takes CCCC. Numeric pictures end in a place for the negative
    // sign, p for negative form 0 and g for forms 3 and 6. Zero digits give an empty picture, and
    // zero currency digits leave out the decimal point.
    const Case cases[] = {
        {{}, u'9', 5, false, true, false, u"c99,999.99"},
        {{}, u'9', 7, false, true, false, u"c9,999,999.99"},
        {{}, u'#', 4, true, false, false, u"$####.##"},
        {{}, u'9', 3, false, true, true, u"c999.99p"},
        {{}, u'9', 0, false, true, true, u""},
        {{{TLocaleItem::ICurrDigits, "0"}}, u'9', 6, false, true, false, u"c999,999"},
        {euroAfter, u'9', 5, true, true, false, u"99,999.99CCCC"},
        {{{TLocaleItem::ICurrency, "1"}, {TLocaleItem::INegCurr, "3"}}, u'9', 2, false, false, true, u"99.99Cg"},
        {{{TLocaleItem::INegCurr, "6"}}, u'9', 2, false, false, true, u"c99.99g"},
        {{{TLocaleItem::ICurrency, "2"}}, u'9', 2, false, false, false, u"cc99.99"},
    };
    for (const Case& c : cases) {
        const TOvcIntlSup& intl = Read(c.locale);
        EXPECT_EQ(intl.InternationalCurrency(c.form, c.digits, c.floating, c.commas, c.numeric), c.picture)
            << ToUtf8(c.picture);
    }
    // 255 digits with their 84 commas would need 339 characters. The whole part stops at 247, and
    // ".99" and one c for the symbol still follow.
    const std::u16string widest = Read({}).InternationalCurrency(u'9', 255, false, true, false);
    EXPECT_EQ(widest.size(), 247U + 3U + 1U);
}

TEST_F(IntlSupport, NamesOfMonthsAndWeekdays)
{
    const TOvcIntlSup& intl = Read({});
    struct Case {
        const char16_t* text;
        std::uint8_t width;
        std::uint8_t month;
    };
    // Width is the number of characters compared, and case does not matter. Where several months
    // fit, the later one wins: "Ma" gives May rather than March, and "Jun" cut to two gives July.
    // Leading blanks are skipped, a text shorter than the width still matches, and 0 means no
    // month.
    const Case cases[] = {
        {u"jan", 3, 1}, {u"xyz", 3, 0}, {u"DEC", 3, 12}, {u"march", 5, 3},
        {u"Ma", 2, 5},  {u"Jun", 2, 7},  {u"September", 9, 9}, {u"sep", 9, 9}, {u"  may", 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(intl.MonthStringToMonth(c.text, c.width), c.month) << ToUtf8(c.text) << " " << int(c.width);
    EXPECT_EQ(intl.MonthToString(2), u"February");
    // A month or weekday out of range gives an empty name.
    EXPECT_EQ(intl.MonthToString(13), u"");
    EXPECT_EQ(intl.DayOfWeekToString(TStDayType::Wednesday), u"Wednesday");
    EXPECT_EQ(intl.DayOfWeekToString(kBadWeekDay), u"");
}

TEST_F(IntlSupport, RangeMessagesTakeTheProcessPictures)
{
    Read({{TLocaleItem::SShortDate, "d.M.yyyy"}, {TLocaleItem::SDate, "."}, {TLocaleItem::ITLZero, "1"}});
    // Read leaves its values as the user's locale source, but the process-wide object takes them
    // up only when it is reset.
    DefaultIntlSup().ResetInternationalInfo();
    EXPECT_EQ(RangePictures().Date(), "DD/MM/yyyy");
    EXPECT_EQ(RangePictures().Time(), "hh:mm");
    // Range code 14 is the date message; it takes its picture from RangePictures when the
    // exception is made, here d.M.yyyy widened to DD/MM/yyyy.
    EXPECT_EQ(std::string(EInvalidRangeValue(14).what()),
              "Invalid date range. Enter a value using 'DD/MM/yyyy' as the format");
    // The source and the process-wide object outlive this test. The source is emptied first, so
    // that the reset reads the defaults and later tests do not see this locale.
    os::SetUserLocaleSource({});
    DefaultIntlSup().ResetInternationalInfo();
}

}  // namespace
}  // namespace vxl
