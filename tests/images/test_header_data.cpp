// FITS header cards: splitting values from comments, keyword definitions and
// aliases, typed values, dates, written cards and ordering.
#include <gtest/gtest.h>

#include "images/header_data.h"
#include "platform/rtl/date_time.h"

namespace vxl {
namespace {

// One row of the split table: the text after the keyword, the slash rule to use, and the value,
// comment and quote flag that must come out.
struct SplitCase {
    const char* input;
    TCommentSlashPos rule;
    const char* data;
    const char* comment;
    bool quoted;
};

class HeaderSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(HeaderSplit, ValueAndComment)
{
    const SplitCase& c = GetParam();
    TImageHeaderData h;
    h.CommentSlashPos = c.rule;
    // ParseDataComment uses its first argument both ways: the whole text goes in and only the
    // value is left there. The messages therefore print c.input, since data no longer holds the
    // text.
    std::string data = c.input, comment;
    bool quoted = false;
    h.ParseDataComment(data, comment, &quoted);
    EXPECT_EQ(data, c.data) << c.input;
    EXPECT_EQ(comment, c.comment) << c.input;
    EXPECT_EQ(quoted, c.quoted) << c.input;
}

constexpr auto kLast = TCommentSlashPos::cspLast;
constexpr auto kFirst = TCommentSlashPos::cspFirst;

// A slash inside quotes belongs to the string, a doubled quote becomes one, and blanks before the
// closing quote are dropped. A slash with blanks round it wins under cspLast even when another
// follows: "10 / a / b" gives "10" and "a / b". Without blanks the rule decides: "10/a/b" gives
// "10/a" and "b" for cspLast, "10" and "a/b" for cspFirst. A bare "2020/01/15" stays whole, and an
// unclosed quote takes the rest of the text as value and still counts as quoted.
INSTANTIATE_TEST_SUITE_P(
    Cards, HeaderSplit,
    ::testing::Values(SplitCase{"-0.0002 / deg/pix", kLast, "-0.0002", "deg/pix", false},
                      SplitCase{"'It''s M31 / Andromeda'", kLast, "It's M31 / Andromeda", "", true},
                      SplitCase{"'M31' / a note", kLast, "M31", "a note", true},
                      SplitCase{"'M31     '", kLast, "M31", "", true},
                      SplitCase{"'a/b ''q'' text' / c/d", kFirst, "a/b 'q' text", "c/d", true},
                      SplitCase{"10 / a / b", kLast, "10", "a / b", false},
                      SplitCase{"10/a/b", kLast, "10/a", "b", false},
                      SplitCase{"10/a/b", kFirst, "10", "a/b", false},
                      SplitCase{"2020/01/15", kLast, "2020/01/15", "", false},
                      SplitCase{"2020/01/15 / legacy date", kLast, "2020/01/15", "legacy date", false},
                      SplitCase{"42", kLast, "42", "", false},
                      SplitCase{"'unclosed / x", kLast, "unclosed / x", "", true}));

TEST(HeaderCards, AliasesFoldAndRepeatedKeywordsReplace)
{
    TImageHeaderData h;
    // The alias is replaced when the card is stored, so the record carries EXPOSURE and that
    // keyword's float type, although the value "30" looks like an integer.
    h.AddData("EXPTIME", "30", true, "", true);
    ASSERT_EQ(h.Count(), 1);
    EXPECT_EQ(h.GetHeaderRecordByIndex(0)->Keyword, "EXPOSURE");
    EXPECT_EQ(h.GetHeaderRecordByIndex(0)->KWDef.DataType, TDataType::dtFloat);
    h.AddData("OBJECT", "'A'", true, "", true);
    // A repeat does not overwrite in place. The card at index 0 is dropped and the new one goes to
    // the end, so OBJECT moves to 0 and EXPOSURE is found at 1 with "60".
    h.AddData("EXPOSURE", "60", true, "", true);
    ASSERT_EQ(h.Count(), 2);
    EXPECT_EQ(h.GetHeaderRecordByIndex(1)->Keyword, "EXPOSURE");
    EXPECT_EQ(h.GetHeaderRecordByIndex(1)->Data, "60");

    struct Fold {
        const char* kw;
        const char* stored;
    };
    // FOCALLEN and FOCALRAT are here to show that a keyword which is already the stored form, or
    // merely resembles an alias, stays as it is.
    for (const Fold& f : {Fold{"FOCAL_LENGTH", "FOCALLEN"}, Fold{"FOCALLEN", "FOCALLEN"}, Fold{"FOCALRAT", "FOCALRAT"},
                          Fold{"XPIXSZ", "XPIXSIZE"}, Fold{"YPIXSZ", "YPIXSIZE"}, Fold{"RA_OBJ", "OBJCTRA"},
                          Fold{"DEC_OBJ", "OBJCTDEC"}, Fold{"TEMPERAT", "CCD-TEMP"}, Fold{"TEMPREG", "SET-TEMP"}}) {
        // Each pair gets its own header, because XPIXSZ and the like would otherwise replace cards
        // left by earlier rows and the count of one would say nothing.
        TImageHeaderData one;
        one.AddData(f.kw, "8", true, "", true);
        ASSERT_EQ(one.Count(), 1) << f.kw;
        EXPECT_EQ(one.GetHeaderRecordByIndex(0)->Keyword, f.stored) << f.kw;
    }
    // The value matters as well as the keyword: a quoted 'ON' under TEMPREG must give a string
    // card, whereas the number 8 above was stored as SET-TEMP.
    TImageHeaderData reg;
    reg.AddData("TEMPREG", "'ON'", true, "", true);
    EXPECT_EQ(reg.GetHeaderRecordByIndex(0)->KWDef.DataType, TDataType::dtString);

    TImageHeaderData rep;
    // HISTORY, COMMENT and SNAPSHOT may occur more than once, while a second OBJECT replaces the
    // first: 2 + 2 + 2 + 1 makes 7 cards from 8 calls.
    for (const char* kw : {"HISTORY", "COMMENT", "SNAPSHOT", "HISTORY", "COMMENT", "SNAPSHOT", "OBJECT", "OBJECT"})
        rep.AddData(kw, "1", true, "", true);
    EXPECT_EQ(rep.Count(), 7);
    // With the last argument false, a keyword that has no definition is left out and the list does
    // not change. The tests that use made-up keywords pass true for this reason.
    rep.AddData("UNKNOWN", "1", true, "", false);
    EXPECT_EQ(rep.Count(), 7);
}

TEST(HeaderCards, CardsAddedAtOnceAsOneByOne)
{
    // Aliases that fold onto one keyword, keywords in either case, cards
    // that repeat, and cards already in the list (one with a keyword in
    // small letters).
    const std::vector<std::pair<std::string, std::string>> cards = {
        {"EXPTIME", "30"},  {"OBJECT", "'A'"},   {"XPIXSZ", "9"},     {"exposure", "60"}, {"HISTORY", "one"},
        {"XPIXSIZE", "8"},  {"XPIXSZ", "7"},     {"SNAPSHOT", "1"},   {"XPIXSIZE", "6"},  {"HISTORY", "two"},
        {"object", "'B'"},  {"RA_OBJ", "'1 2'"}, {"OBJCTRA", "'3 4'"}, {"K1", "1"},        {"K2", "2"},
        {"K1", "3"},        {"COMMENT", "c"},    {"SNAPSHOT", "2"},   {"ORIGIN", "'x'"},   {"origin", "'y'"},
    };
    // Both headers get the same cards first, so that the batch has to replace ORIGIN and k2, which
    // are already there, and add to SNAPSHOT, which may repeat.
    auto start = [](TImageHeaderData& h) {
        h.AddData("ORIGIN", "'before'", true, "", true);
        h.SetKeywordDataKW("k2", "0");
        h.AddData("SNAPSHOT", "0", true, "", true);
    };
    TImageHeaderData atOnce, oneByOne;
    start(atOnce);
    start(oneByOne);
    atOnce.AddCards(cards);
    // The plain AddData loop is the reference. AddCards takes only pairs, so it must act as if
    // each were passed with these same flags and an empty comment.
    for (const auto& [kw, data] : cards) oneByOne.AddData(kw, data, true, "", true);
    // The loop below indexes both lists with one count, so a difference in length has to end the
    // test here.
    ASSERT_EQ(atOnce.Count(), oneByOne.Count());
    // Comparing by index checks the order too: a replaced card has to end up at the same place in
    // both lists.
    for (std::int32_t i = 0; i < atOnce.Count(); ++i) {
        const THeaderRecord& a = *atOnce.GetHeaderRecordByIndex(i);
        const THeaderRecord& b = *oneByOne.GetHeaderRecordByIndex(i);
        EXPECT_EQ(a.Keyword, b.Keyword) << i;
        EXPECT_EQ(a.Data, b.Data) << i;
        EXPECT_EQ(a.KWDef.DataType, b.KWDef.DataType) << i;
    }
}

TEST(HeaderCards, UnknownKeywordsTakeTheirTypeFromTheValue)
{
    struct Case {
        const char* value;
        TDataType type;
        const char* data;
        const char* line;  // "" when not written
    };
    // Quotes decide before the content does: T is a boolean but 'T' a string, 42 an integer but
    // '42' a string. A number is tidied when stored (" .5" becomes "0.5"), while "True" keeps its
    // spelling in Data and only the written card shortens it to T. An empty value is typed as
    // integer and gives no card at all.
    for (const Case& c : {Case{" .5", TDataType::dtFloat, "0.5", "MYKEY   =                  0.5"},
                          Case{"42", TDataType::dtInteger, "42", "MYKEY   =                   42"},
                          Case{"True", TDataType::dtBoolean, "True", "MYKEY   =                    T"},
                          Case{"T", TDataType::dtBoolean, "T", "MYKEY   =                    T"},
                          Case{"F", TDataType::dtBoolean, "F", "MYKEY   =                    F"},
                          Case{"'T'", TDataType::dtString, "T", "MYKEY   = 'T'"},
                          Case{"'42'", TDataType::dtString, "42", "MYKEY   = '42'"},
                          Case{"", TDataType::dtInteger, "", ""}}) {
        TImageHeaderData h;
        h.AddData("MYKEY", c.value, true, "", true);
        ASSERT_EQ(h.Count(), 1);
        const THeaderRecord* r = h.GetHeaderRecordByIndex(0);
        EXPECT_EQ(r->KWDef.DataType, c.type) << c.value;
        EXPECT_EQ(r->Data, c.data) << c.value;
        std::string line = h.WriteHeaderLine(0);
        // A card is 80 characters, so the expected text is filled up with blanks: the 30
        // characters of the "42" line need 50 more. A row whose line is empty expects an empty
        // string, not a blank card.
        const std::string expected = *c.line ? std::string(c.line) + std::string(80 - std::string(c.line).size(), ' ') : "";
        EXPECT_EQ(line, expected) << c.value;
    }
}

TEST(HeaderCards, NumbersAreReadAsNumbers)
{
    struct Case {
        const char* kw;
        const char* value;
        bool ok;
        double number;
    };
    // Integer cards accept decimal text and round halves to the even neighbour: 12.5 gives 12 and
    // 13.5 gives 14. An empty value reads as 0 and succeeds, while "abc" and 3000000000, which is
    // too large for 32 bits, fail and also leave 0. Float cards accept D as exponent letter, so
    // 1.0D2 is 100.
    for (const Case& c : {Case{"NAXIS1", "12.5", true, 12}, Case{"NAXIS1", "13.5", true, 14},
                          Case{"DATAMAX", "65535.0", true, 65535}, Case{"PEDESTAL", "-100.0", true, -100},
                          Case{"NAXIS1", "1E3", true, 1000}, Case{"NAXIS1", "", true, 0},
                          Case{"NAXIS1", "abc", false, 0}, Case{"NAXIS1", "3000000000", false, 0},
                          Case{"CDELT1", "1.5e3", true, 1500}, Case{"CDELT1", "1.0D2", true, 100},
                          Case{"CDELT1", "-0.0002 / deg/pix", true, -0.0002}, Case{"CDELT1", "x", false, 0}}) {
        TImageHeaderData h;
        h.AddData(c.kw, c.value, true, "", true);
        const THeaderRecord* r = h.GetHeaderRecordByIndex(0);
        // The stored type picks the reader, so a row need not say whether its keyword is an
        // integer or a float one.
        if (r->KWDef.DataType == TDataType::dtInteger) {
            // No row expects -7, so a reader that fails without setting its output to 0 is
            // noticed.
            std::int32_t v = -7;
            EXPECT_EQ(r->GetKWValueInteger(v), c.ok) << c.kw << "=" << c.value;
            EXPECT_EQ(v, c.number) << c.kw << "=" << c.value;
        } else {
            double v = -7;
            EXPECT_EQ(r->GetKWValueFloat(v), c.ok) << c.kw << "=" << c.value;
            EXPECT_DOUBLE_EQ(v, c.number) << c.kw << "=" << c.value;
        }
    }
    // A string card refuses the float, integer and boolean readers alike.
    TImageHeaderData h;
    h.AddData("OBJECT", "'M31'", true, "", true);
    double f = 0;
    std::int32_t i = 0;
    bool b = false;
    EXPECT_FALSE(h.GetHeaderRecordByIndex(0)->GetKWValueFloat(f));
    EXPECT_FALSE(h.GetHeaderRecordByIndex(0)->GetKWValueInteger(i));
    EXPECT_FALSE(h.GetHeaderRecordByIndex(0)->GetKWValueBoolean(b));
}

TEST(HeaderCards, DatesAndTimes)
{
    const double jan15 = rtl::EncodeDate(2020, 1, 15);
    struct Case {
        const char* kw;
        const char* value;
        bool ok;
        double expected;
    };
    // Dates count in days, so a time is its seconds over 86400: 12:34:56.789 is 43200 + 2040 +
    // 56.789 = 45296.789. Time keywords give the fraction alone, 06:00:00 being 0.25. Month 13 and
    // hour 25 are refused, not carried over, and each failure leaves -1. DATE also takes
    // month/day/year and year/month/day with slashes. The keyword counts too: OBJECT is refused
    // although its text is a proper date.
    for (const Case& c : {Case{"DATE-OBS", "'2020-01-15T12:34:56.789'", true, jan15 + (45296.789) / 86400},
                          Case{"DATE-OBS", "'2020-01-15T12:34:56Z'", true, jan15 + 45296.0 / 86400},
                          Case{"DATE-OBS", "'2020-01-15'", true, jan15},
                          Case{"DATE-OBS", "'2020-01-15T12:34'", true, jan15 + 45240.0 / 86400},
                          Case{"DATE-OBS", "'tomorrow'", false, -1}, Case{"DATE-OBS", "'2020-13-01T00:00:00'", false, -1},
                          Case{"DATE-OBS", "'2020-01-15T25:00:00'", false, -1},
                          Case{"DATE", "'01/15/2020'", true, jan15}, Case{"DATE", "'2020/01/15'", true, jan15},
                          Case{"DATE", "'2020-01-15T06:00:00'", true, jan15 + 0.25}, Case{"DATE", "'15.01.2020'", false, -1},
                          Case{"TIME-OBS", "'12:34:56.78'", true, 45296.78 / 86400}, Case{"UT", "'06:00:00'", true, 0.25},
                          Case{"TIME", "'noon'", false, -1}, Case{"OBJECT", "'2020-01-15'", false, -1}}) {
        TImageHeaderData h;
        h.AddData(c.kw, c.value, true, "", true);
        double v = 99;
        EXPECT_EQ(h.GetHeaderRecordByIndex(0)->GetKWValueDateTime(v), c.ok) << c.kw << "=" << c.value;
        // A tolerance of 1e-9 day is about 0.09 ms, fine enough to show a lost millisecond in
        // 12:34:56.789.
        EXPECT_NEAR(v, c.expected, 1e-9) << c.kw << "=" << c.value;
    }
}

TEST(HeaderCards, WrittenCardsAreValidFits)
{
    TImageHeaderData h;
    h.AddData("NAXIS", "2", true, "", true);
    h.AddData("OBJECT", "'M31'", true, "target", true);
    h.AddData("OBSERVER", "'It''s me / you'", true, "", true);
    h.AddData("HISTORY", "a / b = c", true, "", true);
    // Ninety characters cannot fit in a card. With ten columns for keyword and "= ", 70 remain, so
    // the text must be cut to 68 between its two quotes.
    h.AddData("TELESCOP", "'" + std::string(90, 'x') + "'", true, "", true);
    // The value is 67 y, one quote and a z. Written out, the quote takes two characters, so only
    // half of the pair would fit in the 68 places between the quotes.
    h.AddData("FILTER", "'" + std::string(67, 'y') + "''z'", true, "", true);
    h.SetKeywordDataKW("DATAVERSION", "5");  // a keyword a card cannot carry
    h.SetKeywordDataKW("Cblack", "12");

    // Finding each card by its keyword keeps the checks independent of the order of the calls
    // above.
    auto line = [&](const char* kw) { return h.WriteHeaderLine(h.RecordIndex(kw)); };
    EXPECT_EQ(line("NAXIS"), "NAXIS   =                    2" + std::string(50, ' '));
    // Strings start right after "= " and are padded to column 30 before the comment, while numbers
    // are right-aligned to end there: 30 + 9 + 41 makes 80.
    EXPECT_EQ(line("OBJECT"), "OBJECT  = 'M31'" + std::string(15, ' ') + " / target" + std::string(41, ' '));
    EXPECT_EQ(line("OBSERVER").substr(0, 30), "OBSERVER= 'It''s me / you'    ");
    // HISTORY has no value indicator, so its slash and equals sign remain plain text and no
    // comment is split off.
    EXPECT_EQ(line("HISTORY"), "HISTORY a / b = c" + std::string(63, ' '));
    const std::string tel = line("TELESCOP");
    ASSERT_EQ(tel.size(), 80u);
    EXPECT_EQ(tel[10], '\'');
    EXPECT_EQ(tel[79], '\'');
    // Shortened inside its quotes without cutting a doubled quote in two.
    const std::string filt = line("FILTER");
    ASSERT_EQ(filt.size(), 80u);
    // The whole pair is dropped and the closing quote follows the last y, which leaves one blank
    // in column 80.
    EXPECT_EQ(filt.substr(10), "'" + std::string(67, 'y') + "' ");
    EXPECT_EQ(line("DATAVERSION"), "");
    // The keyword is found with the case it was set in, but written in capitals.
    EXPECT_EQ(line("Cblack"), "CBLACK  =                   12" + std::string(50, ' '));
}

TEST(HeaderCards, ListOperations)
{
    TImageHeaderData h;
    EXPECT_EQ(h.RecordIndex("SIMPLE"), -1);
    EXPECT_EQ(h.CommentSlashPos, TCommentSlashPos::cspLast);
    for (const char* kw : {"SIMPLE", "CTYPE1", "COMMENT", "STAR002", "NAXIS", "HISTORY", "CRPIX1"})
        h.AddData(kw, "1", true, "", true);
    h.SortList();
    std::string order;
    for (std::int32_t i = 0; i < h.Count(); ++i) order += h.GetHeaderRecordByIndex(i)->Keyword + " ";
    // The sorted order is not alphabetical: SIMPLE and NAXIS lead, CTYPE1 comes before CRPIX1, and
    // COMMENT and HISTORY close the list.
    EXPECT_EQ(order, "SIMPLE NAXIS CTYPE1 CRPIX1 STAR002 COMMENT HISTORY ");

    // SIMPLE is at index 0 after the sort. Deleting by that index leaves it in place, while
    // deleting by keyword removes it.
    h.DeleteData(0);
    EXPECT_EQ(h.GetHeaderRecordByIndex(0)->Keyword, "SIMPLE");
    h.DeleteData(std::string("SIMPLE"));
    EXPECT_EQ(h.RecordIndex("SIMPLE"), -1);
    // RecordIndexEx matches the start of a keyword: "CR" finds CRPIX1 and passes over CTYPE1.
    EXPECT_EQ(h.RecordIndexEx("CR"), h.RecordIndex("CRPIX1"));
    // Names without a card are skipped, so the result is the CTYPE1 record itself. An empty list
    // of names gives null.
    EXPECT_EQ(h.FindByKW({"NOPE", "CTYPE1"}), h.GetHeaderRecordByKeyword("CTYPE1"));
    EXPECT_EQ(h.FindByKW({}), nullptr);

    EXPECT_TRUE(h.SetKeywordDataKW("NAXIS", "3"));
    EXPECT_EQ(h.GetHeaderRecordByKeyword("NAXIS")->Data, "3");
    // A refused keyword must not leave a card behind, hence the lookup after the false result.
    EXPECT_FALSE(h.SetKeywordDataKW("NOTAKEYWORD", "3"));
    EXPECT_EQ(h.RecordIndex("NOTAKEYWORD"), -1);
    // False does not mean that nothing was stored here. The header had no exposure card, and
    // afterwards one with "12" is found under the EXPOSURE type, the alias having been folded.
    EXPECT_FALSE(h.SetKeywordDataKWT(TKeyWordType::kwtEXPTIME, "12"));
    EXPECT_EQ(h.GetHeaderRecordByKeywordType(TKeyWordType::kwtEXPOSURE)->Data, "12");

    TImageHeaderData copy;
    // Starting from the other slash rule shows that CopyData carries the setting over along with
    // the cards.
    copy.CommentSlashPos = TCommentSlashPos::cspFirst;
    copy.CopyData(h);
    EXPECT_EQ(copy.Count(), h.Count());
    EXPECT_EQ(copy.CommentSlashPos, h.CommentSlashPos);
    // The copy must own records of its own, so the pointers have to differ even though the
    // contents came from h.
    EXPECT_NE(copy.GetHeaderRecordByIndex(0), h.GetHeaderRecordByIndex(0));
}

}  // namespace
}  // namespace vxl
