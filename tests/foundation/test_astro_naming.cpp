/*
 * Pins down conversions between catalog data and text: Julian dates, packed and readable
 * designations, filter and color-index names, scaled magnitudes, angles, and orbital elements read
 * from notes. Fixed tables give the expected results, and the packing tests then feed the output
 * of PackDesignation to UnpackDesignation, so an error in either direction shows. Conversions that
 * cannot be made are expected to give an empty string, a missing code or a default record. The
 * tests share no state, and only the last one needs a database, which it builds in memory.
 */
#include "foundation/astro_naming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "foundation/types_session.h"
#include "platform/db/connection.h"
#include "platform/db/table.h"

namespace vxl {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(AstroNaming, JulianDates) {
    // The offset is 2415018.5 days, so 36526.5 gives 2451545.0. Both sums are exact in a double,
    // which is why no tolerance is allowed.
    EXPECT_EQ(DateTimeToJD(0.0), 2415018.5);
    EXPECT_EQ(DateTimeToJD(36526.5), 2451545.0);
    // day may carry a fraction, and time is a clock reading, not decimal hours: 18.45 means 18 h
    // 45 min, a quarter day after noon plus 45 minutes. The dates 1582-10-04 and 1582-10-15 must
    // come out one day apart, because the calendar changes between them.
    struct Case {
        int y, m;
        double day, time, jd;
    };
    const Case cases[] = {
        {1600, 1, 1.0, 0.0, 2305447.5},
        {2000, 1, 1.0, 12.0, 2451545.0},
        {1900, 1, 1.0, 0.0, 2415020.5},
        {1582, 10, 4.0, 0.0, 2299159.5},
        {1582, 10, 15.0, 0.0, 2299160.5},   // the first Gregorian day, from its midnight
        {1582, 10, 15.5, 0.0, 2299161.0},
        {2000, 1, 1.0, 12.30, 2451545.0 + 30 / 1440.0},  // minutes as the first two decimals
        {2000, 1, 1.0, 18.45, 2451545.25 + 45 / 1440.0},
        {-4712, 1, 1.5, 0.0, 0.0},           // astronomical year numbering
        {0, 3, 1.0, 0.0, 1721117.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CalendarToJD(std::int16_t(c.y), std::int16_t(c.m), c.day, c.time), c.jd, 1e-8)
            << c.y << "-" << c.m << "-" << c.day << " " << c.time;
}

TEST(AstroNaming, PackingNumbers) {
    // The last four digits stay and the leading part becomes one character: 123456 is 12 and 3456,
    // and 12 is C. From 620000 on, a tilde precedes n - 620000 in base 62. For 3140113 that is
    // 2520113 = 10*62^3 + 35*62^2 + 36*62 + 61, hence AZaz. Four such digits end at 15396335, so
    // the next number has no form.
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "00001"},      {433, "00433"},      {99999, "99999"},      {100000, "A0000"},
        {123456, "C3456"}, {359999, "Z9999"},   {360000, "a0000"},     {619999, "z9999"},
        {620000, "~0000"}, {620061, "~000z"},   {3140113, "~AZaz"},    {15396335, "~zzzz"},
        {15396336, ""},
    };
    for (const auto& [n, packed] : cases) {
        // A positive number takes precedence over the text, which must not influence the result.
        EXPECT_EQ(PackDesignation("ignored", n), packed) << n;
        if (*packed == '\0') continue;
        bool numbered = false;
        const std::string back = UnpackDesignation(packed, numbered);
        EXPECT_TRUE(numbered) << packed;
        // The unpacked text keeps its leading zeros (00433), so the comparison is made on the
        // value.
        EXPECT_EQ(std::stol(back), n) << packed;
    }
}

// Every packed number form read back gives the number, over the whole range.
TEST(AstroNaming, PackedNumbersRoundTrip) {
    // The finer step of 97 runs through the digit and letter forms and into the start of the tilde
    // form at 620000. The step of 9973 then covers the rest in about 1470 calls. It shares no
    // factor with 62, so the last base-62 digit keeps changing.
    for (std::int32_t n = 1; n <= 15396335; n += (n < 700000 ? 97 : 9973)) {
        const std::string packed = PackDesignation("", n);
        ASSERT_EQ(packed.size(), 5u) << n;
        bool numbered = false;
        const std::string back = UnpackDesignation(packed, numbered);
        // Asserted before the text is read, because std::stol throws on an empty string.
        ASSERT_TRUE(numbered) << packed;
        ASSERT_EQ(std::stol(back), n) << packed;
    }
}

TEST(AstroNaming, PackingDesignations) {
    // A packed designation holds century letter, two-digit year, first letter, two-character cycle
    // and second letter. In 2007 TA418 the century 20 is K and the cycle 418 splits into 41 and 8,
    // giving f8, so the result is K07Tf8A. Case matters only in the cycle: f is 41 while F would
    // be 15, so k07tf8a is raised to capitals except there. The largest cycle is 619 (z9), and 620
    // has no form.
    const std::pair<const char*, const char*> cases[] = {
        {"1995 XA", "J95X00A"},     {"2004 MN4", "K04M04N"},   {"1998 SQ108", "J98SA8Q"},
        {"2007 TA418", "K07Tf8A"},  {"2040 P-L", "PLS2040"},   {"3138 T-1", "T1S3138"},
        {"1010 T-2", "T2S1010"},    {"4101 T-3", "T3S4101"},   {"J95X00A", "J95X00A"},
        {"k07tf8a", "K07Tf8A"},     {"PLS2040", "PLS2040"},    {"T1S3138", "T1S3138"},
        {"1995 xa", "J95X00A"},     {"1843 AB12", "I43A12B"},  {"2199 YZ619", "L99Yz9Z"},
        {"2250 AA", "M50A00A"},
        // No packed form.
        {"", ""},                   {"   ", ""},               {"1995", ""},
        {"1700ab", ""},             {"abcd XA", ""},           {"2004 MN620", ""},
        {"2004 MN4X", ""},          {"P-L", ""},               {"3138 T-9", ""},
    };
    // Number 0 means unnumbered, which makes PackDesignation use the text.
    for (const auto& [text, packed] : cases) EXPECT_EQ(PackDesignation(text, 0), packed) << text;
}

TEST(AstroNaming, UnpackingDesignations) {
    struct Case {
        const char* packed;
        const char* readable;
        bool numbered;
    };
    const Case cases[] = {
        {"K07Tf8A", "2007 TA418", false}, {"J95X00A", "1995 XA", false}, {"K04M04N", "2004 MN4", false},
        {"J98SA8Q", "1998 SQ108", false}, {"C3456", "123456", true},   {"~000z", "620061", true},
        {"00433", "00433", true},         {"2004MN4", "2004 MN4", false}, {"2004_MN4", "2004 MN4", false},
        {"PLS2040", "2040 P-L", false},   {"T1S3138", "3138 T-1", false}, {"t2s1010", "1010 T-2", false},
        {"2040 P-L", "2040 P-L", false},  {" 3138 T-1 ", "3138 T-1", false},
        // Not designations.
        {"1700 AB", "", false},           {"", "", false},              {"~00", "", false},
        {"~00!0", "", false},             {"K07TA", "", false},          {"K07TfXA", "", false},
        {"Z07T00A", "", false},           {"K0XT00A", "", false},        {"2040 -1", "", false},
        {"#12", "", false},               {"12A", "", false},
    };
    for (const auto& c : cases) {
        // The flag starts at the opposite of the expected value, so the call has to write it on
        // each path, rejected input included.
        bool numbered = !c.numbered;
        EXPECT_EQ(UnpackDesignation(c.packed, numbered), c.readable) << c.packed;
        EXPECT_EQ(numbered, c.numbered) << c.packed;
    }
}

// Provisional designations of every cycle size and every survey round trip
// through the packed form.
TEST(AstroNaming, DesignationsRoundTrip) {
    const char* halves = "ABCDEFGHJKLMNOPQRSTUVWXY";
    int checked = 0;
    for (int year : {1801, 1899, 1925, 2000, 2024, 2199}) {
        // Single steps up to 120 cover the change from digit to letter at cycle 100 (A0). Steps of
        // 17 then reach 613, whose leading part 61 is z, the last base-62 digit.
        for (int cycle = 0; cycle <= 619; cycle += (cycle < 120 ? 1 : 17)) {
            const char h = halves[(year + cycle) % 24];
            const char s = char('A' + (cycle * 7) % 26);
            std::string readable = std::to_string(year) + " " + h + s;
            // Cycle zero is written without a number: 1995 XA, not 1995 XA0.
            if (cycle > 0) readable += std::to_string(cycle);
            const std::string packed = PackDesignation(readable, 0);
            ASSERT_EQ(packed.size(), 7u) << readable;
            bool numbered = true;
            ASSERT_EQ(UnpackDesignation(packed, numbered), readable) << packed;
            ASSERT_FALSE(numbered);
            // Packing is idempotent: a text already in packed form comes back unchanged.
            ASSERT_EQ(PackDesignation(packed, 0), packed);
            ++checked;
        }
    }
    for (const char* survey : {"P-L", "T-1", "T-2", "T-3"})
        for (int n : {1, 2040, 9999}) {
            // The small number 1 checks that filling it up to the packed width leaves no leading
            // zeros in the readable form.
            const std::string readable = std::to_string(n) + " " + survey;
            bool numbered = true;
            EXPECT_EQ(UnpackDesignation(PackDesignation(readable, 0), numbered), readable);
            ++checked;
        }
    // Guards against loops that quietly run too little. As written they make 6 * 150 + 12 = 912
    // checks.
    EXPECT_GT(checked, 600);
}

TEST(AstroNaming, PackedDigit) {
    // Only 10 to 61 have a letter, capitals up to 35 and small letters from 36. Values outside
    // give an empty string, even 9, which callers have to write as a plain digit.
    EXPECT_EQ(PackedDigit(10), "A");
    EXPECT_EQ(PackedDigit(35), "Z");
    EXPECT_EQ(PackedDigit(36), "a");
    EXPECT_EQ(PackedDigit(61), "z");
    EXPECT_EQ(PackedDigit(9), "");
    EXPECT_EQ(PackedDigit(62), "");
}

TEST(AstroNaming, FilterBandAndIndexNames) {
    // The index is the stored filter code, so the empty entries hold places and must stay. Codes
    // 19 and 20 share the name TB, so a name does not always lead back to one code.
    const char* filters[] = {"CV", "CR", "CBB", "U", "B", "V", "R", "I", "SU", "SG", "SR", "SI", "SZ",
                             "", "", "", "", "", "", "TB", "TB", "TR", "GB", "GG", "GR", "", ""};
    for (int code = 0; code < int(std::size(filters)); ++code) EXPECT_EQ(FilterName(std::uint8_t(code)), filters[code]);
    EXPECT_EQ(FilterName(255), "");

    EXPECT_EQ(MagBandName(TFilters::tfB), "B");
    EXPECT_EQ(MagBandName(TFilters::tfPW), "PW");
    EXPECT_EQ(MagBandName(TFilters::tfC), "C");
    EXPECT_EQ(MagBandName(TFilters::tfUnknown), "");

    // The loop stops one short of the enum count; mbUnknown and its name X are checked separately
    // below.
    for (std::size_t i = 0; i < kEnumCount<TMagBand> - 1; ++i) {
        const auto band = static_cast<TMagBand>(i);
        EXPECT_EQ(MagBandFromName(MagBandNameEx(band)), band) << i;
    }
    EXPECT_EQ(MagBandNameEx(TMagBand::mbGaiaG), "GG");
    EXPECT_EQ(MagBandNameEx(TMagBand::mbUnknown), "X");
    // Lookup ignores case, and a lone g is accepted for the band whose full name is GG.
    EXPECT_EQ(MagBandFromName("g"), TMagBand::mbGaiaG);
    EXPECT_EQ(MagBandFromName("sr"), TMagBand::mbSR);
    EXPECT_EQ(MagBandFromName("X"), TMagBand::mbUnknown);
    EXPECT_EQ(MagBandFromName(""), TMagBand::mbUnknown);

    // The flag chooses between the form with a hyphen and the one without, and the parser has to
    // accept both.
    for (std::size_t i = 0; i < kEnumCount<TCIBand>; ++i) {
        const auto ci = static_cast<TCIBand>(i);
        EXPECT_EQ(ColorIndexFromName(ColorIndexName(ci, true)), ci) << i;
        EXPECT_EQ(ColorIndexFromName(ColorIndexName(ci, false)), ci) << i;
    }
    EXPECT_EQ(ColorIndexName(TCIBand::cibPGR, true), "PG-R");
    EXPECT_EQ(ColorIndexName(TCIBand::cibSIZ, false), "SIZ");
    EXPECT_EQ(ColorIndexName(TCIBand::cibNone, true), "None");
    EXPECT_EQ(ColorIndexFromName("b-v"), TCIBand::cibBV);
    EXPECT_EQ(ColorIndexFromName("U-B"), TCIBand::cibNone);
}

TEST(AstroNaming, CatalogMagnitudes) {
    TCatalogMagsI in;
    in.B = 12345;
    in.V = 11111;
    TCatalogMagsF f = CatalogMagsToFloat(in, 1000);
    EXPECT_EQ(f.B, 12.345);
    EXPECT_EQ(f.V, 11.111);
    // The index is worked out from the magnitudes, as the input's own BV was never set: 12345 -
    // 11111 = 1234, and 1234 / 1000 = 1.234. The comparison is exact, so a last-bit error in the
    // subtraction would fail.
    EXPECT_EQ(f.BV, 1.234);

    in.B = in.V = 30000;  // product 900: no index
    // Equal magnitudes would normally give 0; here the result is 30.0, the value for no index.
    EXPECT_EQ(CatalogMagsToFloat(in, 1000).BV, 30.0);

    // A missing magnitude gives no index, even next to a bright one.
    TCatalogMagsF mags;
    mags.B = 8.0;
    mags.V = kMissingMag;
    mags.R = 7.5;
    mags.I = -1.25;
    mags.SG = mags.SR = mags.SI = mags.SZ = kMissingMag;
    const TCatalogMagsI scaled = CatalogMagsToInteger(mags, 1000);
    EXPECT_EQ(scaled.B, 8000);
    EXPECT_EQ(scaled.V, kMissingMagCode);  // 99.9 * 1000 does not fit in 16 bits
    EXPECT_EQ(scaled.I, -1250);
    EXPECT_EQ(scaled.BV, 30000);
    // R is present, but one missing partner is enough to lose the index.
    EXPECT_EQ(scaled.VR, 30000);
    EXPECT_EQ(scaled.SGR, 30000);

    const TCatalogMagsF back = CatalogMagsToFloat(scaled, 1000);
    EXPECT_EQ(back.B, 8.0);
    EXPECT_EQ(back.V, kMissingMag);
    EXPECT_EQ(back.R, 7.5);
    EXPECT_EQ(back.I, -1.25);
    EXPECT_EQ(back.BV, kNoColorIndex);  // not 8.0 - 99.9
    EXPECT_EQ(back.VI, kNoColorIndex);

    // Values that do not fit become the missing code, never a wrapped number.
    mags.B = 40.0;
    // At scale 1000 these would be 40000 and -40000, outside the 16-bit range of -32768 to 32767.
    mags.V = -40.0;
    const TCatalogMagsI big = CatalogMagsToInteger(mags, 1000);
    EXPECT_EQ(big.B, kMissingMagCode);
    EXPECT_EQ(big.V, kMissingMagCode);
    // NaN has to be caught before the conversion, since casting it to an integer is undefined in
    // C++.
    mags.B = NAN;
    EXPECT_EQ(CatalogMagsToInteger(mags, 1000).B, kMissingMagCode);

    // Scale 100 keeps two decimals; a scale below 1 gives missing values.
    mags.B = 12.125;
    mags.V = 11.0;
    const TCatalogMagsI hundred = CatalogMagsToInteger(mags, 100);
    EXPECT_EQ(hundred.B, 1212);  // half to even
    // B - V is 1.125, which scales to 112.5 and goes to the even 112; 1212 - 1100 gives the same.
    EXPECT_EQ(hundred.BV, 112);
    EXPECT_EQ(CatalogMagsToFloat(hundred, 100).B, 12.12);
    EXPECT_EQ(CatalogMagsToInteger(mags, 0).B, kMissingMagCode);
    EXPECT_EQ(CatalogMagsToFloat(hundred, 0).V, kMissingMag);
}

// The session records hold catalog magnitudes at odd offsets; a result made
// in place there must be written field by field, never through a pointer to
// an aligned double or integer.
TEST(AstroNaming, CatalogMagnitudesMadeInsidePackedRecords) {
    // The returned value initializes the packed member directly, with no aligned temporary in
    // between. Scale 0 marks every field as missing, so a field the function forgot to write would
    // show up below.
    const TCorvaneCSDefFloat f{.CatName = {}, .CatMagBand = {}, .CatCIBand = {}, .CatCatalog = {},
                               .CatMags = CatalogMagsToFloat(TCatalogMagsI{}, 0)};
    const TCorvaneCSDefInteger i{.Name = {}, .MagBand = {}, .CIBand = {}, .Catalog = {},
                                 .CatMags = CatalogMagsToInteger(TCatalogMagsF{}, 0)};
    // Copied to an aligned local first, because the checks take references and those must not
    // point into a packed record.
    const TCatalogMagsF mf = f.CatMags;
    const TCatalogMagsI mi = i.CatMags;
    // With scale 0 the color indices also become kMissingMag, not the 30.0 that marks no index at
    // a valid scale.
    for (const double v : {mf.B, mf.V, mf.R, mf.I, mf.SG, mf.SR, mf.SI, mf.SZ, mf.BV, mf.VR, mf.VI, mf.SGR,
                           mf.SRI, mf.SIZ})
        EXPECT_EQ(v, kMissingMag);
    for (const std::int16_t v : {mi.B, mi.V, mi.R, mi.I, mi.SG, mi.SR, mi.SI, mi.SZ, mi.BV, mi.VR, mi.VI, mi.SGR,
                                 mi.SRI, mi.SIZ})
        EXPECT_EQ(v, kMissingMagCode);
}

TEST(AstroNaming, Geometry) {
    // Arguments are sine part first, then cosine part, and the result lies from 0 up to but not
    // including 2 pi. The undefined case (0, 0) has a fixed answer, 3 pi / 2.
    EXPECT_NEAR(ArcTan2Full(-1, 0), 3 * kPi / 2, 1e-15);
    EXPECT_NEAR(ArcTan2Full(0, -1), kPi, 1e-15);
    EXPECT_NEAR(ArcTan2Full(-1, 1), 7 * kPi / 4, 1e-15);
    EXPECT_NEAR(ArcTan2Full(1, 0), kPi / 2, 1e-15);
    EXPECT_EQ(ArcTan2Full(0, 0), 3 * kPi / 2);
    EXPECT_EQ(ArcTan2Full(0, 2), 0.0);
    for (double a = 0.05; a < 2 * kPi; a += 0.1) {
        // The factor 3 shows that only the ratio and signs count, not the length.
        const double r = ArcTan2Full(std::sin(a) * 3, std::cos(a) * 3);
        EXPECT_NEAR(r, a, 1e-12);
        EXPECT_LT(r, 2 * kPi);
    }

    // A plain arc cosine is too coarse here: a cosine one rounding step below 1 already gives
    // about 1.5e-8 radians, far above the 1e-12 degrees allowed.
    EXPECT_NEAR(AngularSeparation(10, 20, 10, 20), 0.0, 1e-12);
    EXPECT_NEAR(AngularSeparation(0, 0, 90, 0), 90.0, 1e-12);
    // At a pole the right ascension has no effect, so 0 and 123 still give 180.
    EXPECT_NEAR(AngularSeparation(0, 90, 123, -90), 180.0, 1e-12);
    EXPECT_NEAR(AngularSeparation(0, 0, 180, 0), 180.0, 1e-12);  // opposite points, no NaN
    EXPECT_NEAR(AngularSeparation(359.5, 0, 0.5, 0), 1.0, 1e-12);
    EXPECT_NEAR(AngularSeparation(10, 10, 10, 11), 1.0, 1e-12);
}

TEST(AstroNaming, NumberedName) {
    // Parentheses set the number apart when the name itself looks like a designation, as 1983 TB
    // does. A leading 0 does not count as one, and a number of zero or less is dropped.
    EXPECT_EQ(NumberedName(433, "Eros"), "433 Eros");
    EXPECT_EQ(NumberedName(3200, "1983 TB"), "(3200) 1983 TB");
    EXPECT_EQ(NumberedName(0, "1995 XA"), "1995 XA");
    EXPECT_EQ(NumberedName(-5, "Eros"), "Eros");
    EXPECT_EQ(NumberedName(7, "0 zero"), "7 0 zero");
}

TEST(AstroNaming, ElementsFromNotes) {
    const char* notes =
        "[SBGSTARS]\nCount=0\n\n[ORBITAL_ELEMENTS]\nNumber=433\n"
        "Name=Eros with a name much longer than thirty characters\nH=10.31\nG=0.46\n"
        "MeanAnom=110.8\nArgPer=178.9\nAscNode=304.3\nOrbInc=10.83\nOrbEc=0.2229\n"
        "SMAxis=1.458\nOscDate=2460600.5\nPerJD=2460401.25\n";
    const TOrbitalElements e = ReadElementsFromNotes(notes);
    EXPECT_EQ(e.Number, 433);
    // The name is cut at 30 characters, which ends it inside the word than.
    EXPECT_EQ(e.Name.str(), "Eros with a name much longer t");
    EXPECT_EQ(e.H, 10.31);
    EXPECT_EQ(e.G, 0.46);
    EXPECT_EQ(e.MeanAnom, 110.8);
    EXPECT_EQ(e.ArgPer, 178.9);
    EXPECT_EQ(e.AscNode, 304.3);
    EXPECT_EQ(e.OrbInc, 10.83);
    EXPECT_EQ(e.OrbEc, 0.2229);
    EXPECT_EQ(e.SMAxis, 1.458);
    EXPECT_EQ(e.OscDate, 2460600.5);
    EXPECT_EQ(e.PerihelionJD, 2460401.25);
    EXPECT_TRUE(e.Desig.empty());
    EXPECT_FALSE(e.IsNEA);

    // Section names ignore case. An unreadable H becomes 0.0, an absent Number becomes -1, and
    // neither stops G from being read.
    const TOrbitalElements partial = ReadElementsFromNotes("[orbital_elements]\nH=bad\nG=0.15\n");
    EXPECT_EQ(partial.Number, -1);
    EXPECT_EQ(partial.H, 0.0);
    EXPECT_EQ(partial.G, 0.15);

    EXPECT_EQ(ReadElementsFromNotes("[MIRSTATS]\nCount=3\n"), TOrbitalElements{});
    EXPECT_EQ(ReadElementsFromNotes(""), TOrbitalElements{});
}

TEST(AstroNaming, ElementsFromTheCurrentRow) {
    db::TConnection cnx;
    cnx.SetDatabase(":memory:");
    cnx.SetOpenMode(db::TOpenMode::omCreate);
    cnx.Open();
    cnx.ExecSQL("CREATE TABLE sessions (ID INTEGER PRIMARY KEY, Notes TEXT)");
    // The \n is turned into a real line break by C++, so the stored notes have separate lines;
    // SQLite does not interpret such escapes.
    cnx.ExecSQL("INSERT INTO sessions VALUES (1, '[ORBITAL_ELEMENTS]\nNumber=1\nName=Ceres\n'), (2, NULL)");
    db::TTable table(&cnx);
    table.SetTableName("sessions");
    table.Open();
    // The elements come from the row the table stands on, so Next is all it takes to read the
    // second record. Its NULL notes count as notes without elements.
    EXPECT_EQ(ReadTempElements(table).Name.str(), "Ceres");
    table.Next();
    EXPECT_EQ(ReadTempElements(table), TOrbitalElements{});
}

}  // namespace
}  // namespace vxl
