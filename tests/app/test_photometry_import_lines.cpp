// The pieces of the photometry importer below a whole run: line splitting,
// the DATA, COMP and OBS field conversions, pairing of files, and the
// header checks of a session file.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>

#include "platform/rtl/format_float.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

using namespace phot_test;

// SplitImportLine returns false when the line holds no delimiter at all, which is how callers
// notice a line of the wrong format. One delimiter is chosen for the whole line, and the other
// character is then plain text.
TEST(PhotometryImportLines, SplitsOnSemicolonOrPipeAndHonoursQuotes)
{
    struct Case {
        const char* line;
        bool ok;
        std::vector<std::string> fields;
    };
    // ";a;;" has three delimiters and so gives four fields, three of them empty. Quotes are
    // removed and protect the delimiters between them, even in the middle of a field. An unclosed
    // quote runs to the end of the line, so "\"unclosed;a;b" is one field, yet the split succeeds.
    const Case cases[] = {
        {"a;b;c", true, {"a", "b", "c"}},
        {"a|b|c", true, {"a", "b", "c"}},
        {"a b c", false, {}},
        {"", false, {}},
        {";a;;", true, {"", "a", "", ""}},
        {" a ; b ", true, {" a ", " b "}},  // not trimmed
        {"a;\"b;c\";d", true, {"a", "b;c", "d"}},
        {"a|\"b|c\"|d", true, {"a", "b|c", "d"}},
        {"a|b;c|d", true, {"a|b", "c|d"}},  // a ';' anywhere makes it the delimiter
        {"x\"y\"z;\"\"", true, {"xyz", ""}},
        {"\"unclosed;a;b", true, {"unclosed;a;b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> f;
        EXPECT_EQ(SplitImportLine(c.line, f), c.ok) << c.line;
        // What the vector holds after a refused line is left open.
        if (c.ok) {
            EXPECT_EQ(f, c.fields) << c.line;
        }
    }
}

// A valid DATA line of 28 fields, counted from 0. The tests below replace fields by position, for
// instance 2 for the date, 25 for the temperature and 26 for the exposure, so inserting a field
// here would shift them all.
std::vector<std::string> DataFields()
{
    std::vector<std::string> f = {"1",  "Name", "45361.25", "2024-03-10", "C",   "V",    "V-R",
                                  "0.45", "0.01", "11.2",   "0.01",       "0.02", "0.15", "0.2",
                                  "0.3", "25",   "123.45", "2.35",       "0.9",  "1.6",  "RA",
                                  "DC",  "Tel",  "3910",   "Cam",        "-20",  "120",  "Prof"};
    return f;
}

TEST(PhotometryImportLines, EmptyOrZeroDataFieldsTakeTheirDefaults)
{
    struct Case {
        int field;
        // A pointer to member lets one loop check different columns of the record.
        double TSessRec::*member;
        double whenZero;
    };
    // The default depends on the column: 99.9, -1 or 0. The neighbours PABL and PABB differ, with
    // -1 for field 16 and 99.9 for field 17, so the two cannot share one rule.
    const Case cases[] = {
        {7, &TSessRec::ObjCIMag, 99.9}, {9, &TSessRec::EstMag, 99.9}, {13, &TSessRec::G1, 99.9},
        {14, &TSessRec::G2, 99.9},      {15, &TSessRec::Phase, -1},   {16, &TSessRec::PABL, -1},
        {17, &TSessRec::PABB, 99.9},    {18, &TSessRec::EarthDist, 0}, {19, &TSessRec::SunDist, 0},
        {8, &TSessRec::DeltaComp, 0},   {2, &TSessRec::SessDate, 0},
    };
    for (const Case& c : cases) {
        // Blank and unreadable texts count as zero and are not refused, and so does a number as
        // small as 1e-13.
        for (const char* zero : {"0", "", "  ", "abc", "0.0000000000001"}) {
            auto f = DataFields();
            f[std::size_t(c.field)] = zero;
            TSessRec s;
            std::string err;
            ASSERT_TRUE(SessionFromDataFields(f, s, err)) << err;
            EXPECT_EQ(s.*c.member, c.whenZero) << "field " << c.field << " '" << zero << "'";
        }
    }
    auto f = DataFields();
    f[25] = "0";
    TSessRec s;
    std::string err;
    ASSERT_TRUE(SessionFromDataFields(f, s, err));
    EXPECT_EQ(s.Temp, 100);  // 99.9 rounded
}

// Each column has its own number of decimals: 7 for the date, 4 for DeltaComp and EarthDist, 2 for
// PABL and none for the focal length, temperature and exposure. With halves going to the even
// neighbour, 0.12345 becomes 0.1234 but 123.455 becomes 123.46, and -20.5 becomes -20. The name
// keeps its outer spaces.
TEST(PhotometryImportLines, DataFieldsAreRoundedPerColumnAndTextsKeptAsRead)
{
    auto f = DataFields();
    f[1] = " Eros ";
    f[2] = "45361.123456789";
    f[8] = "0.12345";  // halves go to the even neighbour
    f[16] = "123.455";
    f[18] = "1.23456";
    f[23] = "3910.5";
    f[25] = "-20.5";
    f[26] = "120.5";
    TSessRec s;
    std::string err;
    ASSERT_TRUE(SessionFromDataFields(f, s, err));
    EXPECT_EQ(s.SessName, " Eros ");
    EXPECT_DOUBLE_EQ(s.SessDate, 45361.1234568);
    EXPECT_DOUBLE_EQ(s.DeltaComp, 0.1234);
    EXPECT_DOUBLE_EQ(s.PABL, 123.46);
    EXPECT_DOUBLE_EQ(s.EarthDist, 1.2346);
    EXPECT_DOUBLE_EQ(s.FolcalLen, 3910);
    EXPECT_EQ(s.Temp, -20);
    EXPECT_EQ(s.Exposure, 120);
    EXPECT_EQ(s.MPCProfile, "Prof");
}

// The exposure must fit 0 to 65535 and the temperature a signed 32-bit integer. Values such as
// 1e300 and -1e19 fit no 64-bit integer either, so the range has to be checked while the value is
// still a double; converting first would be undefined behaviour.
TEST(PhotometryImportLines, TemperatureOrExposureOutsideTheirFieldsIsRefused)
{
    struct Case {
        int field;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {26, "65535", true}, {26, "65536", false}, {26, "-1", false},         {26, "1e300", false},
        {25, "-2147483648", true}, {25, "2147483648", false}, {25, "-1e19", false},
    };
    for (const Case& c : cases) {
        auto f = DataFields();
        f[std::size_t(c.field)] = c.value;
        TSessRec s;
        std::string err;
        EXPECT_EQ(SessionFromDataFields(f, s, err), c.ok) << c.value;
        // An error text is set exactly when the line is refused.
        EXPECT_EQ(err.empty(), c.ok) << c.value;
    }
}

// A valid COMP line of 26 fields, counted from 0. The test below relies on the positions of Use
// (0), RA (2), DC (3), CI (5), BMag (9), Flag (23) and Img1X (24).
std::vector<std::string> CompFields()
{
    return {"1",    "Star", "152.1", "10.1", "12.0", "0.5",  "1",    "0",    "1",
            "13.1", "12.5", "12.1",  "11.8", "12.9", "12.3", "12.0", "11.9", "0.6",
            "0.4",  "0.7",  "0.6",   "0.3",  "0.1",  "0",    "512.25", "384.5"};
}

TEST(PhotometryImportLines, CompFlagsAreTrueOnlyForOneAndTheFlagMustBeWhole)
{
    struct Case {
        const char* text;
        bool flagOK;
        int flag;
        bool use;
    };
    // Use is true only for the exact text "1", while Flag is read as a number, so " 1" gives flag
    // 1 but leaves Use false. "3.0" is whole and accepted, and "abc" counts as 0. "2.5" is refused
    // for its fraction, and "1e12" because it is too large for the flag although it is whole.
    const Case cases[] = {
        {"1", true, 1, true},      {"0", true, 0, false},  {"", true, 0, false},   {" 1", true, 1, false},
        {"3.0", true, 3, false},   {"abc", true, 0, false}, {"2.5", false, 0, false}, {"-7", true, -7, false},
        {"1e12", false, 0, false},
    };
    for (const Case& c : cases) {
        auto f = CompFields();
        f[0] = c.text;   // Use
        f[23] = c.text;  // Flag
        TCompRec comp;
        std::string err;
        EXPECT_EQ(CompFromFields(f, comp, err), c.flagOK) << "'" << c.text << "'";
        if (!c.flagOK) continue;
        EXPECT_EQ(comp.Flag, c.flag) << "'" << c.text << "'";
        EXPECT_EQ(comp.Use, c.use) << "'" << c.text << "'";
    }
    // Empty and zero fields again take defaults chosen per column: RA and Img1X get -1, DC 99, CI
    // and BMag 99.9.
    auto f = CompFields();
    f[2] = "";
    f[3] = "0";
    f[5] = "";
    f[9] = "0";
    f[24] = "";
    TCompRec comp;
    std::string err;
    ASSERT_TRUE(CompFromFields(f, comp, err));
    EXPECT_EQ(comp.RA, -1);
    EXPECT_EQ(comp.DC, 99);
    EXPECT_EQ(comp.CI, 99.9);
    EXPECT_EQ(comp.BMag, 99.9);
    EXPECT_EQ(comp.Img1X, -1);
}

// ObsFieldValue trims blanks, tabs and carriage returns, then accepts the field only if all of it
// is a number. Anything else becomes Null, so text such as "1;DROP" cannot travel on into the
// database.
TEST(PhotometryImportLines, ObservationFieldsAreNumbersOrNothing)
{
    using K = db::TValue::Kind;
    struct Case {
        const char* field;
        K kind;
        double number;  // for numbers
    };
    // A point or an exponent makes a Float, so "7." is Float while "+2" is Integer. Twenty nines
    // exceed a 64-bit integer and fall back to Float, but "1e999" exceeds a double as well and
    // becomes Null. "-0." passes against 0 because the two zeros compare equal; the next test
    // checks the sign.
    const Case cases[] = {
        {"12.5", K::Float, 12.5},      {" -8.25 ", K::Float, -8.25}, {"1e3", K::Float, 1000}, {".5", K::Float, 0.5},
        {"+2", K::Integer, 2},         {"7.", K::Float, 7},          {"\t3\r", K::Integer, 3},
        {"45361.2512345", K::Float, 45361.2512345},                  {"99999999999999999999", K::Float, 1e20},
        {"", K::Null, 0},              {" - ", K::Null, 0},          {" ID", K::Null, 0},     {"1;DROP", K::Null, 0},
        {"1e", K::Null, 0},            {"0x1F", K::Null, 0},         {"--", K::Null, 0},      {"1,5", K::Null, 0},
        {"1e999", K::Null, 0},         {".", K::Null, 0},            {"-.", K::Null, 0},      {"1.2.3", K::Null, 0},
        {"+-1.0", K::Null, 0},         {"+.25", K::Float, 0.25},     {"-0.", K::Float, 0},
    };
    for (const Case& c : cases) {
        const db::TValue v = ObsFieldValue(c.field);
        EXPECT_EQ(v.GetKind(), c.kind) << c.field;
        if (c.kind != K::Null) {
            EXPECT_EQ(v.AsFloat(), c.number) << c.field;
        }
    }
}

// Numbers are read to the same bits as from_chars reads them, also those
// the reading of short decimals takes: halfway cases, 15 and 16 significant
// digits, 22 and 23 decimals, leading zeros, negative zero.
TEST(PhotometryImportLines, ObservationNumbersReadToTheBitsOfFromChars)
{
    // Comparing bits tells -0.0 from 0.0 and shows an error in the last place, which == on rounded
    // output could miss. The check on r.ptr makes sure from_chars used the whole text and not just
    // its start.
    const auto bitsOf = [](std::string_view t) {
        if (t.starts_with('+')) t.remove_prefix(1);  // from_chars takes no '+'
        double d = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
        EXPECT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
        return std::bit_cast<std::uint64_t>(d);
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles. Ten to the 22nd is the largest
    // power of ten that a double holds exactly, so a shortcut that divides by a power of ten is
    // exact in its divisor up to 22 decimals and no longer at 23.
    std::vector<std::string> texts = {"0.1", "0.3", "-0.0", "-.0", "0.", "-0.000", "9007199254740993.0",
                                      "900719925474099.3", "123456789012345.6", "1234567890123456.7",
                                      "0.0000000000000000000001", "0.00000000000000000000001",
                                      "0.1234567890123456789012", "000000000000000000012.5", "45361.0007504", "+12.25", "+.5",
                                      "2.675", "1.0000000000000002", "-1.7976931348623157", "5e-324"};
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937_64 rng(20261213);
    for (int i = 0; i < 20000; ++i) {
        // The point may fall before any digit or after the last. With three digits, point 0 gives
        // ".427" and point 1 gives "4.27"; point 3 is not reached by the loop and gives the whole
        // number "427", which the check below passes over.
        const int digits = 1 + int(rng() % 17), point = int(rng() % (digits + 1));
        std::string t = rng() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point) t += '.';
            t += char('0' + rng() % 10);
        }
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        const db::TValue v = SQLNumberValue(t);
        if (v.GetKind() != db::TValue::Kind::Float) continue;  // whole numbers are read as integers
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.AsFloat()), bitsOf(t)) << t;
    }
}

// A comparison star's numbers are stored as the value of the text their
// mask prints, to the bit, whatever the number of decimals they carry.
TEST(PhotometryImportLines, CompNumbersAreTheValuesOfTheirMaskedTexts)
{
    std::mt19937_64 rng(1213);
    std::vector<double> values = {0.0, -0.0, 99.9, -1, 2.0005, 0.0005, -0.0004, 12.3456789, 359.99999999,
                                  1e14 + 0.5, 123456789012345.0, 1e15, -87.654321, 0.1, 1.0 / 3, 5e-9};
    // Values between -20000 and 80000, rounded to 0 to 9 decimals, so that some have fewer
    // decimals than their mask and some more. Each seventh is scaled by 1e-6 to bring in very
    // small numbers.
    for (int i = 0; i < 3000; ++i) {
        const int decimals = int(rng() % 10);
        const double whole = double(rng() % 100000) - 20000;
        double v = whole + double(rng() % 1000000000) / 1e9;
        v = rtl::RoundTo(v, -decimals);
        values.push_back(i % 7 == 0 ? v * 1e-6 : v);
    }
    const rtl::TFormatSettings fs;
    // The rule in its plain form: print the number with its mask, then read the text back. The row
    // under test must reach the same value by whatever way it takes.
    const auto expected = [&](std::string_view mask, double v) { return SQLNumberValue(rtl::FormatFloat(mask, v, fs)); };
    // Four neighbouring values fill one record, and the window moves by one, so most values pass
    // through the different masks in turn. The bound keeps k + 3 inside the vector.
    for (std::size_t k = 0; k + 3 < values.size(); ++k) {
        TCompRec c;
        c.RA = values[k];
        c.DC = values[k + 1];
        c.Mag = values[k + 2];
        c.CI = values[k + 3];
        c.VMag = values[k + 1];
        c.Img1X = values[k];
        const std::vector<db::TValue> row = PhSessCompValues(1, 0, c);
        // Each entry is a position in the row with the mask and the number stored there. A 0 after
        // the point prints a digit in any case and a # only when needed: 10 becomes "10.000" under
        // "##0.000" but "10.0" under "###0.0##".
        const std::pair<std::size_t, std::pair<const char*, double>> checks[] = {
            {4, {"##0.00000000", c.RA}}, {5, {"##0.00000000", c.DC}}, {6, {"##0.000", c.Mag}},
            {7, {"##0.000", c.CI}},      {12, {"##0.000", c.VMag}},   {26, {"###0.0##", c.Img1X}}};
        for (const auto& [at, maskValue] : checks) {
            const db::TValue want = expected(maskValue.first, maskValue.second);
            // The kind is compared first, because the bits are compared for Float values alone.
            // ASSERT ends the test at the first mismatch instead of reporting thousands.
            ASSERT_EQ(row[at].GetKind(), want.GetKind()) << maskValue.first << " " << maskValue.second;
            if (want.GetKind() == db::TValue::Kind::Float) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(row[at].AsFloat()), std::bit_cast<std::uint64_t>(want.AsFloat()))
                    << maskValue.first << " " << maskValue.second;
            }
        }
    }
}

TEST(PhotometryImportLines, PairsAreFoundWithoutRegardToCase)
{
    // The folder name itself contains "_SESS", so a partner name made by replacing that text in
    // the whole path would point into a folder that does not exist. The process id keeps runs at
    // the same time apart.
    const fs::path dir = fs::temp_directory_path() / ("vxl-pairs-" + std::to_string(::getpid())) / "my_SESS_folder";
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
    // The mix covers partners that differ in case, a suffix after "_SESS", a session file with no
    // partner and a name with "SESS" but no underscore. The .txt files are neither paired nor
    // listed as orphans.
    for (const char* n : {"A_SESS.ini", "A_OBS.ini", "b_sess.INI", "B_Obs.Ini", "C_SESS.ini", "MYSESSIONS.ini",
                          "D_SESS_P.ini", "d_obs_p.ini", "E_SESS.txt", "E_OBS.txt"})
        std::ofstream(dir / n) << "[x]\n";
    std::vector<std::string> orphans;
    const auto pairs = FindSessionPairs(dir.string(), &orphans);
    const std::string d = dir.string() + "/";
    // The pairs come back ordered by name without regard to case (A, b, D) and with the names as
    // they stand on disk, not as derived from the partner.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].SessFile, d + "A_SESS.ini");
    EXPECT_EQ(pairs[0].ObsFile, d + "A_OBS.ini");
    EXPECT_EQ(pairs[1].SessFile, d + "b_sess.INI");
    EXPECT_EQ(pairs[1].ObsFile, d + "B_Obs.Ini");
    EXPECT_EQ(pairs[2].SessFile, d + "D_SESS_P.ini");
    EXPECT_EQ(pairs[2].ObsFile, d + "d_obs_p.ini");
    // A file without "_SESS" would be its own partner.
    EXPECT_EQ(orphans, (std::vector<std::string>{d + "C_SESS.ini", d + "MYSESSIONS.ini"}));
    fs::remove_all(dir.parent_path());
}

// A session file with the given header and session sections, and an
// observation file holding one good observation per section.
void WritePair(const std::string& dir, const std::string& header, int sections)
{
    std::string s = header;
    std::string o;
    // Both files must use the same section names, S1, S2 and so on. Keep the number of sections
    // below 10: section 10 would get the date 45362.10, which equals that of section 1.
    for (int k = 1; k <= sections; ++k) {
        s += "[S" + std::to_string(k) + "]\n";
        // Each session its own date: the same name, date, filter and band would be one session.
        s += "DATA=1;433 Eros;45362." + std::to_string(k) + ";x;C;V;V-R;0;0;0;0;0;0;0;0;0;0;0;0;0;RA;DC;T;1;C;0;1;P\n";
        s += "COMP1=1;Star;1;1;10;0.1;1;0;0;1;1;1;1;1;1;1;1;1;1;1;1;1;1;0;1;1\n";
        s += "COMP2=1;Star 2;1;1;10;0.1;1;0;0;1;1;1;1;1;1;1;1;1;1;1;1;1;1;0;1;1\n";
        // NumComps=0 although the session lists two comparison stars, so the import has no
        // comparison observations to store and phobscomps stays empty.
        o += "[S" + std::to_string(k) + "]\nNumObs=1\nNumComps=0\nOBS-1=1;45362.1;1;11;-8;50;\n";
    }
    // The unnamed streams close at the end of their statements, so both files are complete on disk
    // before the caller imports them.
    std::ofstream(dir + "H_SESS.ini") << s;
    std::ofstream(dir + "H_OBS.ini") << o;
}

TEST(PhotometryImportPair, HeaderFaultsSkipTheWholeFileWithOneLine)
{
    const std::string cols = "DataColumns=A;B\nCompsColumns=C;D\n";
    struct Case {
        std::string header;
        int sections;
        std::string line;  // "" when the file is imported
        int written;
    };
    // A count larger than the number of sections refuses the file: with 3 announced and 2 present
    // nothing is written. A smaller count does not: with 1 announced and 2 present the first is
    // stored, S2 is named in the log and the pair still counts as complete.
    const Case cases[] = {
        {"[H]\nSessionCount=2\n" + cols, 2, "", 2},
        {"", 0, "H_SESS.ini SKIPPED  The SessionCount line is missing or equal 0    ", 0},
        {"[H]\n" + cols, 1, "H_SESS.ini SKIPPED  The SessionCount line is missing or equal 0    ", 0},
        {"[H]\nSessionCount=1\nCompsColumns=C;D\n", 1,
         "H_SESS.ini SKIPPED  The Data and/or Comps columns lines are missing or invalid    ", 0},
        {"[H]\nSessionCount=1\nDataColumns=A;B\nCompsColumns=  \n", 1,
         "H_SESS.ini SKIPPED  The Data and/or Comps columns lines are missing or invalid    ", 0},
        {"[H]\nSessionCount=1\nDataColumns=A,B\nCompsColumns=C;D\n", 1,
         "H_SESS.ini SKIPPED  The DataColumns line does not use a semi-colon or pipe character to delimit fields    ",
         0},
        {"[H]\nSessionCount=1\nDataColumns=A|B\nCompsColumns=C D\n", 1,
         "H_SESS.ini SKIPPED  The CompsColumns line does not use a semi-colon or pipe character to delimit fields    ",
         0},
        {"[H]\nSessionCount=3\n" + cols, 2,
         "H_SESS.ini SKIPPED  The SessionCount line is 3 but the file holds 2 session sections    ", 0},
        // Sections beyond the count are not read, but named.
        {"[H]\nSessionCount=1\n" + cols, 2,
         "H_SESS.ini Session S2: SKIPPED  The section is beyond SessionCount 1; not imported    ", 1},
        {"[H]\nSessionCount=-1\n" + cols, 1,
         "H_SESS.ini SKIPPED  The SessionCount line is -1: not a number of sessions    ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // A new sandbox per case, so the row counts and failure lines below belong to this header
        // alone.
        ImportSandbox sb;
        // The importer is called directly here and not through sb.Run, so the options have to be
        // set by beginning the run by hand.
        sb.book->BeginRun(Options(false, true, true, false));
        WritePair(sb.Root(), c.header, c.sections);
        const bool imported = sb.importer->ImportSessionPair(true, "", sb.Root() + "H_SESS.ini", sb.Root() + "H_OBS.ini");
        EXPECT_EQ(imported, c.written > 0);
        EXPECT_EQ(sb.importer->LastPairComplete(), c.written > 0);
        const auto lines = sb.Failures();
        if (c.line.empty()) {
            // The text after << is evaluated only when the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // Comparing the whole vector also proves that no second line was logged for the same
            // fault.
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        }
        EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), c.written);
        EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phobscomps"), 0);
    }
}

// Without the phobs table the highest observation ID cannot be read, so new rows could not be
// numbered. The pair fails before any session is stored, and Abort is set in addition to the false
// result.
TEST(PhotometryImportPair, UnreadableIdentifiersStopTheRun)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    sb.Open("photometry.sdb")->ExecSQL("DROP TABLE phobs");
    const std::string dir = sb.PhotometryDir();
    EXPECT_FALSE(sb.importer->ImportSessionPair(true, "", dir + "2024-03-11_Var_SESS.ini", dir + "2024-03-11_Var_OBS.ini"));
    EXPECT_TRUE(sb.book->Abort);
    const auto lines = sb.Failures();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start is compared; the text after the carriage return is left open.
    EXPECT_TRUE(rtl::StartsText("2024-03-11_Var_SESS.ini: Error getting highest observation ID\r", lines[0]))
        << lines[0];
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
}

TEST(PhotometryImportPair, AFailedCommitKeepsNothingOfThePairAndSaysSo)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    // A commit hook belongs to one connection, so it has to be set on the one the importer writes
    // through, and that must be open for Handle() to be of use.
    db::TConnection& cn = sb.dm->fdcnxPhotometry;
    ASSERT_TRUE(cn.Connected());
    // The commit is refused (as a full disk would refuse it).
    sqlite3_commit_hook(cn.Handle(), [](void*) { return 1; }, nullptr);
    const std::string dir = sb.PhotometryDir();
    EXPECT_FALSE(sb.importer->ImportSessionPair(true, "", dir + "2024-03-11_Var_SESS.ini", dir + "2024-03-11_Var_OBS.ini"));
    EXPECT_FALSE(sb.importer->LastPairComplete());
    // The hook is taken off before the checks, so that it cannot refuse a later commit on this
    // connection.
    sqlite3_commit_hook(cn.Handle(), nullptr, nullptr);
    // SQLite turns the refused commit into a rollback, so the rows already inserted must be gone
    // when read through a connection opened anew.
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phobs"), 0);
    const auto lines = sb.Failures();
    // back() needs at least one line. The commit failure is expected as the last one, whatever was
    // logged before it.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(rtl::StartsText("2024-03-11_Var_SESS.ini: FATAL ERROR: Failed adding session/comps to database  \r  ",
                                lines.back()))
        << lines.back();
    // The counters must follow the rollback: rows inserted before the failed commit do not count
    // as written, and the pair's 3 sessions and 8 observations are all counted as failed.
    const TPhotometryImportCounts& c = sb.importer->Counts();
    EXPECT_EQ(c.SessionsWritten, 0);
    EXPECT_EQ(c.SessionsFailed, 3);
    EXPECT_EQ(c.ObservationsFailed, 8);
    EXPECT_EQ(c.RowsWritten, 0);
}

}  // namespace
}  // namespace vxl
