// The comparison-star set of a session: loading it from the session tables,
// writing it back (dry runs included), its INI text, and the float and
// scaled-integer catalog definitions, on a photometry database built from
// schema/.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/session_comps.h"
#include "foundation/astro_naming.h"
#include "tests/data/session_test_support.h"

namespace vxl {
namespace {

using testing::CompRow;
using testing::DryRun;
using testing::MessageRecorder;
using testing::PhotometryDb;

// Loading treats a catalog magnitude of 90 or more as absent, so 99.9 falls in that range. The
// color index slots of the same rows use 30 instead.
constexpr double M = 99.9;  // a missing catalog magnitude

// GoogleTest builds a new fixture for each test, so the database and the recorded messages start
// fresh and session ids can be reused from test to test. A test that expects no message checks
// that shown.messages is empty.
class SessionComps : public ::testing::Test {
protected:
    // Session 7 with three stars stored as numbers 3, 7 and 9; the second
    // (number 7) is comp 1.
    void AddSessionSeven() {
        // The four texts come back from a load as Catalog, Filter, MagBand and CIBand. The band PR
        // makes the load take the catalog SR value as the star's magnitude.
        pdb.AddSession(7, "APASS", "C", "PR", "SGR");
        CompRow a;
        a.number = 3;
        a.name = "TYC 4711-0815-1";
        // The extra digits here are deliberate input for rounding: RA is read back with seven
        // decimals as 123.4567891, CI with four as 0.6123, and X with four as 100.1234.
        a.ra = 123.45678912;
        a.dc = -5.5;
        a.mag = 12.34567;
        a.ci = 0.61234;
        // The first eight entries are magnitudes in the order B, V, R, I, SG, SR, SI, SZ, and the
        // last six are color indices from BV to SIZ. SR is the sixth, 12.2, and replaces the
        // stored 12.34567 on load.
        a.mags = {13.1, 12.5, 12.1, 11.8, 12.9, 12.2, 12.0, M, 0.6, 0.4, 0.7, 0.5, 0.2, 30};
        a.flag = 2;
        a.x = 100.123449;
        a.y = 200.5;
        CompRow b;
        b.number = 7;
        // Quote, semicolon and double dash all have a meaning in SQL, so pasting this name
        // unescaped into a statement would break it. The load and round-trip tests expect it back
        // letter for letter.
        b.name = "UCAC4 'quoted'; --";
        b.ra = 123.5;
        b.dc = 12.25;
        b.mag = 11.0;
        b.ci = -0.25;
        b.isComp1 = true;
        b.use = false;
        b.isSolar = true;
        b.mags = {M, M, M, M, M, M, M, M, 30, 30, 30, 30, 30, 30};  // SR missing: Mag stays
        b.x = 150.0;
        b.y = 250.25;
        CompRow c;
        c.number = 9;
        c.name = "GSC 3";
        // With seven decimals kept, 0.0000001 is the smallest step above zero and 89.9999999 the
        // last one below the pole, so coarser rounding would change both values.
        c.ra = 0.0000001;
        c.dc = 89.9999999;
        c.mag = 15.0;
        c.mags = {16, 15.5, 15.1, 14.8, 15.9, 15.2, 15.0, 14.9, 0.5, 0.4, 0.7, 0.7, 0.2, 0.1};
        c.flag = 999;
        c.x = 10;
        c.y = 20;
        for (const CompRow& r : {a, b, c}) pdb.AddComp(7, r);
    }

    // Puts the session table on the wanted row before reading, because catalog, filter and band
    // names come from that row while the stars come from the comparison table. The session must
    // therefore be added before a test calls this.
    std::vector<TCorvaneCompStar> Load(TCorvaneSessionComps& set, std::int64_t id) {
        pdb.GotoSession(id);
        return set.CompsFromTable(id, pdb.sess, pdb.comps);
    }

    PhotometryDb pdb;
    MessageRecorder shown;
};

TEST_F(SessionComps, LoadReadsRowsBandMagnitudeAndOffsetsFromComp1) {
    AddSessionSeven();
    TCorvaneSessionComps set;
    const auto stars = Load(set, 7);

    ASSERT_EQ(stars.size(), 3u);
    EXPECT_EQ(set.NumComps(), 3);
    // C1Idx is a zero-based position in Comps, not a star number: comp 1 is stored as number 7 but
    // sits second, so the index is 1.
    EXPECT_EQ(set.C1Idx(), 1);
    EXPECT_EQ(set.Catalog, "APASS");
    EXPECT_EQ(set.Filter, "C");
    EXPECT_EQ(set.MagBand, "PR");
    EXPECT_EQ(set.CIBand, "SGR");
    // The returned list and the set's own list hold the same stars after a load, so a caller may
    // use either.
    EXPECT_EQ(set.Comps, stars);

    const TCorvaneCompStar& a = stars[0];
    // The braces turn the field into a plain value of the named type and do not allow a narrowing
    // conversion, so a field that grew wider would show up at build time.
    EXPECT_EQ(std::uint32_t{a.ObsSession}, 7u);
    EXPECT_EQ(std::uint16_t{a.Number}, 3);
    EXPECT_EQ(a.Name, "TYC 4711-0815-1");
    EXPECT_EQ(double{a.RA}, 123.4567891);
    EXPECT_EQ(double{a.CI}, 0.6123);
    EXPECT_EQ(double{a.Mag}, 12.2);  // catalog SR for band PR
    EXPECT_EQ(double{a.CatData.CatMag}, 12.2);
    EXPECT_EQ(double{a.X}, 100.1234);  // 4 decimals
    EXPECT_EQ(a.Catalog, "APASS");
    EXPECT_EQ(a.MagBand, "PR");
    EXPECT_EQ(std::uint16_t{a.Flag}, 2);
    EXPECT_FALSE(a.IsComp1);
    // Offsets are comp 1 minus the star, computed from the rounded positions: 150.0 - 100.1234 =
    // 49.8766. Using the unrounded 100.123449 would miss this exact comparison.
    EXPECT_EQ(double{a.C1Data.C1XOffset}, 150.0 - 100.1234);
    EXPECT_EQ(double{a.LastObs.C1OffY}, 250.25 - 200.5);

    const TCorvaneCompStar& b = stars[1];
    EXPECT_EQ(b.Name, "UCAC4 'quoted'; --");
    EXPECT_EQ(double{b.Mag}, 11.0);  // catalog SR missing: the stored magnitude stays
    EXPECT_TRUE(b.IsComp1);
    EXPECT_FALSE(b.Use);
    EXPECT_TRUE(b.IsSolar);
    EXPECT_EQ(double{b.C1Data.C1XOffset}, 0.0);
    EXPECT_EQ(double{b.LastObs.C1OffX}, 0.0);
    // Comp 1 carries its own name and position in C1Data as well, so its offsets are zero by the
    // same rule that serves the other stars.
    EXPECT_EQ(b.C1Data.C1Name, b.Name);
    EXPECT_EQ(double{b.C1Data.C1Y}, 250.25);
}

TEST_F(SessionComps, BandMagnitudeReplacesTheStoredOneOnlyWhenPresent) {
    struct Case {
        const char* band;
        // The three sources have different numbers, so the result tells which one was used: 14.2
        // is SR, 13.0 is V and 12.0 is the stored magnitude. The limit is tested from both sides,
        // 90.0 being absent and 89.99 still a magnitude.
        double sr, v;
        double expectedMag;
    };
    const Case cases[] = {
        {"PR", 14.2, 13.0, 14.2},  // photometric R takes Sloan r
        {"PR", 99.0, 13.0, 12.0},  // missing (>= 90): the stored magnitude stays
        {"PR", 90.0, 13.0, 12.0},
        {"PR", 89.99, 13.0, 89.99},
        {"SR", 14.2, 13.0, 14.2},
        {"V", 14.2, 13.0, 13.0},
        {"PW", 14.2, 13.0, 12.0},  // a band without catalog magnitude
        {"", 14.2, 13.0, 12.0},
    };
    // Each case writes one star under its own session id, so a load cannot pick up the star of an
    // earlier case.
    std::int64_t id = 100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.band + std::string(" SR ") + std::to_string(k.sr));
        pdb.AddSession(id, "APASS", "C", k.band, "BV");
        CompRow r;
        r.name = "star";
        r.mag = 12.0;
        // Only the V and SR slots vary. The other magnitudes are absent, so a load that read the
        // wrong slot could not return the expected number.
        r.mags = {M, k.v, M, M, M, k.sr, M, M, 30, 30, 30, 30, 30, 30};
        pdb.AddComp(id, r);
        TCorvaneSessionComps set;
        const auto stars = Load(set, id);
        ASSERT_EQ(stars.size(), 1u);
        EXPECT_EQ(double{stars[0].Mag}, k.expectedMag);
        EXPECT_EQ(double{stars[0].CatData.CatMag}, k.expectedMag);
        ++id;
    }
}

TEST_F(SessionComps, LoadWithoutComp1MarksTheFirstAndWithSeveralTakesTheLast) {
    pdb.AddSession(1, "", "", "V", "");
    pdb.AddSession(2, "", "", "V", "");
    for (int n = 1; n <= 3; ++n) {
        CompRow r;
        r.number = n;
        r.name = "s" + std::to_string(n);
        r.x = 10.0 * n;
        r.y = 100.0 * n;
        pdb.AddComp(1, r);
        // The row is added to session 1 before this flag is set, so session 1 has no comp 1 at
        // all, while session 2 gets two, numbers 2 and 3. Swapping the two AddComp calls would
        // spoil the first half of the test.
        r.isComp1 = n >= 2;
        pdb.AddComp(2, r);
    }

    TCorvaneSessionComps none;
    const auto first = Load(none, 1);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(none.C1Idx(), 0);
    EXPECT_TRUE(first[0].IsComp1);
    EXPECT_EQ(double{first[0].C1Data.C1XOffset}, 0.0);
    // The first star has become comp 1, so the third star's offset is measured from it: 10 - 30 =
    // -20. The choice has to be made before the offsets are computed.
    EXPECT_EQ(double{first[2].C1Data.C1XOffset}, 10.0 - 30.0);
    EXPECT_EQ(double{first[2].LastObs.C1OffY}, 100.0 - 300.0);

    TCorvaneSessionComps several;
    const auto last = Load(several, 2);
    EXPECT_EQ(several.C1Idx(), 2);
    // Star 3 wins over star 2, and the first star is measured from it: 30 - 10 = 20. The second
    // star would give 30 - 20 = 10, but its own flag keeps its offset at zero.
    EXPECT_EQ(double{last[0].C1Data.C1XOffset}, 30.0 - 10.0);
    EXPECT_EQ(double{last[1].C1Data.C1XOffset}, 0.0);  // flagged too: no offset
}

TEST_F(SessionComps, SessionWithoutRowsGivesNothingAndKeepsTheSet) {
    AddSessionSeven();
    pdb.AddSession(8, "X", "V", "V", "BV");
    TCorvaneSessionComps set;
    Load(set, 7);
    const auto empty = Load(set, 8);
    EXPECT_TRUE(empty.empty());
    // NumComps and Comps.size() disagree here: the count is that of the last load, while the three
    // stars of session 7 are still held. Code that needs the size of the list must ask the list.
    EXPECT_EQ(set.NumComps(), 0);
    EXPECT_EQ(set.Comps.size(), 3u);
    // The range on the comparison table is lifted again.
    EXPECT_EQ(pdb.comps.RecordCount(), 3);
}

// Rows -> set -> INI text, then the set written to another session and read
// back: the same stars and the same text, numbered 1, 2, 3.
TEST_F(SessionComps, RowsTextRowsGiveTheSameStars) {
    AddSessionSeven();
    // The target session needs a row of its own, because CompsToTable refuses an id that the
    // session table does not have. It repeats the texts of session 7 so that the INI headers can
    // match.
    pdb.AddSession(8, "APASS", "C", "PR", "SGR");
    TCorvaneSessionComps set;
    // The comparison starts from loaded stars, whose values are already rounded, which is why
    // exact equality can be asked after a second trip through the table.
    const auto loaded = Load(set, 7);
    ASSERT_EQ(loaded.size(), 3u);

    ASSERT_TRUE(set.CompsToTable(8, "phsessID", "phsesscompsID", pdb.sess, pdb.comps));
    EXPECT_TRUE(shown.messages.empty());
    // Writing renumbers the stars of the set in memory too, from 3, 7, 9 to 1, 2, 3. Without that
    // the set would not match the rows it has just written.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::uint16_t{set.Comps[static_cast<std::size_t>(i)].Number}, i + 1);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 8"), 3);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7"), 3);  // the source session is untouched
    const std::string text = set.CompsToText();

    TCorvaneSessionComps back;
    const auto reread = Load(back, 8);
    ASSERT_EQ(reread.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Writing to session 8 leaves ObsSession at 7 in memory, so the session id has to be
        // adjusted in the copy before the stars are compared.
        TCorvaneCompStar expected = set.Comps[i];
        expected.ObsSession = 8;
        expected.Show = expected.Use;  // the stored Show follows the use flag
        EXPECT_EQ(reread[i], expected);
    }
    std::string expectedText = text;
    // The text still says ID=7 because it is built from the stars in memory. The search finds the
    // header line, which comes before any star name, and both strings are four characters long.
    expectedText.replace(expectedText.find("ID=7"), 4, "ID=8");
    EXPECT_EQ(back.CompsToText(), expectedText);
    EXPECT_NE(text.find("Name=UCAC4 'quoted'; --\r\n"), std::string::npos);
}

TEST_F(SessionComps, WritingReplacesTheSessionsRowsAndRenumbers) {
    AddSessionSeven();
    TCorvaneSessionComps set;
    Load(set, 7);
    set.Comps.erase(set.Comps.begin());  // drop one star
    // The old numbers run against the list order on purpose. The new numbers follow the position
    // in the list, so the star with 7 becomes 1 and the one with 3 becomes 2; sorting by the old
    // numbers would swap them.
    set.Comps[0].Number = 7;
    set.Comps[1].Number = 3;
    ASSERT_TRUE(set.CompsToTable(7, "phsessID", "phsesscompsID", pdb.sess, pdb.comps));
    // Two rows remain of three, so the old rows of the session are removed and not merely
    // overwritten.
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7"), 2);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7 AND Number IN (1, 2)"), 2);
    EXPECT_EQ(std::uint16_t{set.Comps[0].Number}, 1);
    EXPECT_EQ(std::uint16_t{set.Comps[1].Number}, 2);

    std::vector<TCorvaneCompStar> three(3);
    three[0].Number = 7;
    three[1].Number = 3;
    three[2].Number = 9;
    // Session 40 has no session row, yet this call succeeds: CompsToTableEx gets no session table
    // to check against. It numbers the caller's vector in place and leaves the set's own list
    // alone.
    ASSERT_TRUE(set.CompsToTableEx(three, 40, "phsesscompsID", pdb.comps));
    EXPECT_EQ(std::uint16_t{three[0].Number}, 1);
    EXPECT_EQ(std::uint16_t{three[2].Number}, 3);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 40 AND Number IN (1, 2, 3)"), 3);
    EXPECT_EQ(set.Comps.size(), 2u);  // the set is not touched
}

TEST_F(SessionComps, NothingIsWrittenWithoutStarsOrWithoutTheSessionRow) {
    AddSessionSeven();
    TCorvaneSessionComps set;
    Load(set, 7);
    // The set does hold stars here, so the refusal comes from the absent session row alone, and
    // the count below shows that no orphan rows were written.
    EXPECT_FALSE(set.CompsToTable(99, "phsessID", "phsesscompsID", pdb.sess, pdb.comps));
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 99"), 0);

    TCorvaneSessionComps empty;
    // An empty list is refused before the old rows are deleted, so session 7 keeps its three
    // stars. Writing an empty set is therefore no way to clear a session.
    EXPECT_FALSE(empty.CompsToTable(7, "phsessID", "phsesscompsID", pdb.sess, pdb.comps));
    std::vector<TCorvaneCompStar> none;
    EXPECT_FALSE(empty.CompsToTableEx(none, 7, "phsesscompsID", pdb.comps));
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7"), 3);
}

TEST_F(SessionComps, DryRunPostsNothingAndDeletesNothing) {
    AddSessionSeven();
    TCorvaneSessionComps set;
    Load(set, 7);
    // The set now differs from the table, so a real write would leave two rows numbered 1 and 2.
    // Finding three rows numbered 3, 7 and 9 afterwards rules out both a delete and a post.
    set.Comps.pop_back();
    std::vector<TCorvaneCompStar> extra(2);
    {
        // The dry run lasts for this block. Both calls return true in it, so a true result does
        // not by itself mean that rows were stored.
        DryRun dry;
        EXPECT_TRUE(set.CompsToTable(7, "phsessID", "phsesscompsID", pdb.sess, pdb.comps));
        EXPECT_TRUE(set.CompsToTableEx(extra, 41, "phsesscompsID", pdb.comps));
    }
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7"), 3);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 7 AND Number IN (3, 7, 9)"), 3);
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 41"), 0);
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(SessionComps, AFailingRowIsReportedAndTheRowsBeforeItStay) {
    // A comparison table that refuses a second star.
    pdb.cn.ExecBatch(
        "CREATE TABLE narrow (ID INTEGER, Number INTEGER CHECK (Number < 2), Use INTEGER, Name TEXT,"
        " RA REAL, DC REAL, Mag REAL, CI REAL, Show INTEGER, IsSolar INTEGER, IsComp1 INTEGER,"
        " BMag REAL, VMag REAL, RMag REAL, IMag REAL, SGMag REAL, SRMag REAL, SIMag REAL, SZMag REAL,"
        " BVMag REAL, VRMag REAL, VIMag REAL, SGRMag REAL, SRIMag REAL, SIZMag REAL, Flag INTEGER,"
        " Image1X REAL, Image1Y REAL);"
        "CREATE INDEX narrowID ON narrow (ID, Number);");
    // The index starts with ID and is not unique. The CHECK lets number 1 through and refuses
    // number 2, so the failure comes at the second star, after one good post.
    db::TTable narrow(&pdb.cn);
    narrow.SetTableName("narrow");
    narrow.SetIndexName("narrowID");
    narrow.Open();

    TCorvaneSessionComps set;
    std::vector<TCorvaneCompStar> stars(3);
    EXPECT_FALSE(set.CompsToTableEx(stars, 5, "narrowID", narrow));
    EXPECT_EQ(shown.messages, std::vector<std::string>{"Error adding to comps table"});
    // There is no rollback: star 1 stays and star 3 is not stored. The table must also be back in
    // dsBrowse, with the failed record given up, before the next call can use it.
    EXPECT_EQ(pdb.Count("narrow WHERE ID = 5"), 1);
    EXPECT_EQ(narrow.State(), db::TDataSetState::dsBrowse);

    // CompsToTable looks up the session first, so without this row it would return false before it
    // reached the failing star.
    pdb.AddSession(5, "", "", "", "");
    pdb.sess.Open();
    set.Comps = stars;
    shown.messages.clear();
    // The caller sees one message with this method's own wording, not the one from CompsToTableEx.
    // The row left by the first call is replaced: since the index allows duplicates, a leftover
    // would make the count 2.
    EXPECT_FALSE(set.CompsToTable(5, "phsessID", "narrowID", pdb.sess, narrow));
    EXPECT_EQ(shown.messages, std::vector<std::string>{"Error updating comps table"});
    EXPECT_EQ(pdb.Count("narrow WHERE ID = 5"), 1);
}

TEST(SessionCompsText, TwoStarsAsIniText) {
    TCorvaneSessionComps set;
    set.Catalog = "APASS";
    set.Filter = "C";
    set.MagBand = "V";
    set.CIBand = "BV";
    TCorvaneCompStar a;
    // The set has no session id of its own, so the ID line of the text can only come from the
    // stars. NumComps=2 likewise follows the list, as SetNumComps is not called here.
    a.ObsSession = 12;
    a.Number = 1;
    a.Use = true;
    a.Name = "TYC 1";
    a.RA = 5.25;
    a.DC = -5.5;
    a.IsComp1 = true;
    // The Mag and CI lines print CatMag and CatCI, the catalog values; the star's own Mag and CI
    // are left unset in this test.
    a.CatData.CatMag = 12.3456;
    a.CatData.CatCI = 0.512;
    a.CatData.CatMags = {13.1, 12.3456, M, M, M, M, M, M, 0.7544, 30, 30, 30, 30, 30};
    a.X = 1024.5;
    a.Y = 3.25;
    TCorvaneCompStar b;
    b.ObsSession = 12;
    b.Number = 2;
    b.Name = "UCAC 2";
    // The text keeps six decimals, one fewer than the table, so this prints as 210.123457.
    // Declination gets an explicit plus sign when positive, right ascension gets none.
    b.RA = 210.123456789;
    b.DC = 12.25;
    b.CatData.CatMag = 9.8;
    b.CatData.CatCI = -0.25;
    b.Flag = 999;
    b.X = 10;
    b.Y = 20;
    set.Comps = {a, b};

    // Lines end in CRLF, a blank line separates the stars, and nothing follows the last value.
    // Show prints Yes for the first star and No for the second although neither sets it, because
    // it follows Use. The second star's unset magnitudes print as 0.0000, not as 99.9.
    const std::string expected =
        "[COMPSTARS]\r\nID=12\r\nNumComps=2\r\nCatalog=APASS\r\nFilter=C\r\nMagBand=V\r\nCIBand=BV\r\n"
        "[COMP-1]\r\nUse=Yes\r\nName=TYC 1\r\nRA=5.250000\r\nDC=-5.500000\r\nMag=12.3456\r\nCI=0.5120\r\n"
        "Show=Yes\r\nIsSolar=No\r\nIsComp1=Yes\r\nBMag=13.1000\r\nVMag=12.3456\r\nRMag=99.9000\r\n"
        "IMag=99.9000\r\nSGMag=99.9000\r\nSRMag=99.9000\r\nSIMag=99.9000\r\nSZMag=99.9000\r\n"
        "BVMag=0.7544\r\nVRMag=30.0000\r\nVIMag=30.0000\r\nSGRMag=30.0000\r\nSRIBMag=30.0000\r\n"
        "SIZMag=30.0000\r\nFlag=0\r\nImage1X=1024.5000\r\nImage1Y=3.2500\r\n"
        "\r\n"
        "[COMP-2]\r\nUse=No\r\nName=UCAC 2\r\nRA=210.123457\r\nDC=+12.250000\r\nMag=9.8000\r\nCI=-0.2500\r\n"
        "Show=No\r\nIsSolar=No\r\nIsComp1=No\r\nBMag=0.0000\r\nVMag=0.0000\r\nRMag=0.0000\r\n"
        "IMag=0.0000\r\nSGMag=0.0000\r\nSRMag=0.0000\r\nSIMag=0.0000\r\nSZMag=0.0000\r\n"
        "BVMag=0.0000\r\nVRMag=0.0000\r\nVIMag=0.0000\r\nSGRMag=0.0000\r\nSRIBMag=0.0000\r\n"
        "SIZMag=0.0000\r\nFlag=999\r\nImage1X=10.0000\r\nImage1Y=20.0000";
    EXPECT_EQ(set.CompsToText(), expected);

    // Without stars the result is an empty text, with no [COMPSTARS] header, even though the
    // catalog and band names are still set.
    set.Comps.clear();
    EXPECT_EQ(set.CompsToText(), "");
}

TEST(SessionCompsSet, ClearExchangeAndDefaults) {
    TCorvaneSessionComps set;
    // The default factors keep three decimals of a magnitude and seven of a position in the
    // scaled-integer form.
    EXPECT_EQ(set.MagFactor(), 1000);
    EXPECT_EQ(set.PosFactor(), 10000000);
    EXPECT_TRUE(set.StdFilters());
    EXPECT_EQ(set.C1Idx(), 0);

    set.Comps.resize(2);
    set.Comps[0].Name = "first";
    set.Comps[1].Name = "second";
    // Each pair has one index outside 0 to 1, below or above, and the call must then leave the
    // list as it is, not swap with a star that does not exist.
    for (auto [i, j] : {std::pair{0, 2}, std::pair{-1, 0}, std::pair{2, 1}}) set.ExchangeComps(i, j);
    EXPECT_EQ(set.Comps[0].Name, "first");
    set.ExchangeComps(1, 0);
    EXPECT_EQ(set.Comps[0].Name, "second");

    set.Catalog = "APASS";
    set.CIBand = "BV";
    set.SetNumComps(2);
    set.SetC1Idx(1);
    // Clear is partial: stars, count and CIBand go, but Catalog and C1Idx stay. C1Idx is then 1
    // with no star behind it, so check the list before using it as an index.
    set.Clear();
    EXPECT_TRUE(set.Comps.empty());
    EXPECT_EQ(set.NumComps(), 0);
    EXPECT_EQ(set.CIBand, "");
    EXPECT_EQ(set.Catalog, "APASS");
    EXPECT_EQ(set.C1Idx(), 1);
}

TEST(SessionCompsDefinitions, FloatAndScaledIntegerForms) {
    TCorvaneSessionComps set;

    TCorvaneCSDefInteger i;
    i.Name = "TYC 5";
    // Divided by the factor 10000000 this gives 123.456789, and the declination below gives
    // -12.3456789. The magnitude 12346 is divided by 1000 and gives 12.346.
    i.RA = 1234567890;
    i.DC = -123456789;
    i.Mag = 12346;
    i.CI = kMissingMagCode;
    i.MagBand = "V";
    i.Catalog = "APASS";
    i.CatMags.B = kMissingMagCode;
    i.CatMags.V = 12000;
    const TCorvaneCSDefFloat f = set.CSDefToFloat(i);
    EXPECT_EQ(f.CatName, "TYC 5");
    EXPECT_EQ(double{f.CatRA}, 123.456789);
    EXPECT_EQ(double{f.CatDC}, -12.3456789);
    EXPECT_EQ(double{f.CatMag}, 12.346);
    EXPECT_EQ(double{f.CatCI}, kMissingMag);  // the missing code is not an index of 32.767
    EXPECT_EQ(f.CatMagBand, "V");
    EXPECT_EQ(f.CatCatalog, "APASS");
    EXPECT_EQ(double{f.CatMags.B}, kMissingMag);
    EXPECT_EQ(double{f.CatMags.BV}, kNoColorIndex);  // a missing B makes no B-V

    // A magnitude is scaled as it is while it fits below the missing code;
    // one beyond 16 bits (99.9 with a scale of 1000) or not a number becomes
    // the missing code, never a wrapped number, and reads back as 99.9.
    struct Case {
        std::int32_t factor;
        double mag;
        // The code is the rounded product: 12.3456 * 1000 = 12345.6 becomes 12346 and reads back
        // as 12.346. A plain 16-bit cast would turn 65.6, that is 65600, into 64 and read back
        // 0.064. With a factor of 100, 99.9 fits as 9990 and is an ordinary number.
        std::int16_t code;
        double back;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case mags[] = {
        {1000, 12.3456, 12346, 12.346},
        {1000, -1.5, -1500, -1.5},
        {1000, 32.766, 32766, 32.766},
        {1000, 32.767, kMissingMagCode, kMissingMag},
        {1000, 65.6, kMissingMagCode, kMissingMag},
        {1000, 99.9, kMissingMagCode, kMissingMag},
        {1000, -40.0, kMissingMagCode, kMissingMag},
        {1000, nan, kMissingMagCode, kMissingMag},
        {100, 89.99, 8999, 89.99},
        {100, 90.0, 9000, 90.0},
        {100, 95.0, 9500, 95.0},
        {100, 99.9, 9990, 99.9},
        {100, 327.67, kMissingMagCode, kMissingMag},
    };
    for (const Case& k : mags) {
        SCOPED_TRACE(std::to_string(k.factor) + " " + std::to_string(k.mag));
        TCorvaneSessionComps scaled;
        scaled.SetMagFactor(k.factor);
        TCorvaneCSDefFloat cf;
        cf.CatMag = k.mag;
        // The same value goes through the magnitude and the color index, since both fields are 16
        // bits wide and follow the same range rule.
        cf.CatCI = k.mag;
        const TCorvaneCSDefInteger ci = scaled.CSDefToInteger(cf);
        EXPECT_EQ(std::int16_t{ci.Mag}, k.code);
        EXPECT_EQ(std::int16_t{ci.CI}, k.code);
        const TCorvaneCSDefFloat back = scaled.CSDefToFloat(ci);
        EXPECT_EQ(double{back.CatMag}, k.back);
        EXPECT_EQ(double{back.CatCI}, k.back);
    }

    TCorvaneCSDefFloat cf;
    cf.CatName = "GSC 9";
    // Scaled, this is 3599999999, beyond the signed 32-bit limit of 2147483647, so RA needs the
    // unsigned field. Declination needs the signed one for its southern half.
    cf.CatRA = 359.9999999;
    cf.CatDC = -89.5;
    cf.CatMagBand = "SR";
    cf.CatCIBand = "SGR";
    cf.CatCatalog = "ATLAS2";
    cf.CatMags = {M, 12.0, M, M, M, M, M, M, 30, 30, 30, 30, 30, 30};
    const TCorvaneCSDefInteger ci = set.CSDefToInteger(cf);
    EXPECT_EQ(ci.Name, "GSC 9");
    EXPECT_EQ(std::uint32_t{ci.RA}, 3599999999u);
    EXPECT_EQ(std::int32_t{ci.DC}, -895000000);
    EXPECT_EQ(ci.MagBand, "SR");
    EXPECT_EQ(ci.CIBand, "SGR");
    EXPECT_EQ(ci.Catalog, "ATLAS2");
    EXPECT_EQ(std::int16_t{ci.CatMags.B}, kMissingMagCode);
    EXPECT_EQ(std::int16_t{ci.CatMags.V}, 12000);
    const TCorvaneCSDefFloat back = set.CSDefToFloat(ci);
    EXPECT_EQ(double{back.CatRA}, 359.9999999);
    EXPECT_EQ(double{back.CatMags.V}, 12.0);
    // CatMag was not set in the source, and zero goes through as a real magnitude of 0, not as a
    // missing one.
    EXPECT_EQ(double{back.CatMag}, 0.0);
}

// A scale of 0 or below has no digits: read back, positions are 0 and
// magnitudes missing; written, magnitudes are missing and positions are the
// product held within their fields.
TEST(SessionCompsDefinitions, ScalesBelowOne) {
    struct Case {
        std::int32_t factor;
        std::uint32_t ra;
        std::int32_t dc;
    };
    // The declination -45.5 times -1000 is 45500, and times -1 it is 45.5, rounded to 46. The
    // right ascension 123.4 times a negative factor falls below zero, which the unsigned field
    // cannot hold, so it stops at 0.
    const Case cases[] = {{0, 0u, 0}, {-1000, 0u, 45500}, {-1, 0u, 46}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.factor);
        TCorvaneSessionComps set;
        set.SetMagFactor(k.factor);
        set.SetPosFactor(k.factor);
        TCorvaneCSDefInteger ci;
        // The codes are all nonzero, so the zero positions and missing magnitudes below come from
        // the factor. For factor 0 the conversion must not divide at all.
        ci.RA = 1234567890u;
        ci.DC = -455000000;
        ci.Mag = 12346;
        ci.CI = 500;
        ci.CatMags.V = 12000;
        const TCorvaneCSDefFloat f = set.CSDefToFloat(ci);
        EXPECT_EQ(double{f.CatRA}, 0.0);
        EXPECT_EQ(double{f.CatDC}, 0.0);
        EXPECT_EQ(double{f.CatMag}, kMissingMag);
        EXPECT_EQ(double{f.CatCI}, kMissingMag);
        EXPECT_EQ(double{f.CatMags.V}, kMissingMag);

        TCorvaneCSDefFloat cf;
        cf.CatRA = 123.4;
        cf.CatDC = -45.5;
        cf.CatMag = 12.3;
        cf.CatCI = 0.5;
        cf.CatMags.V = 12.0;
        const TCorvaneCSDefInteger back = set.CSDefToInteger(cf);
        EXPECT_EQ(std::uint32_t{back.RA}, k.ra);
        EXPECT_EQ(std::int32_t{back.DC}, k.dc);
        EXPECT_EQ(std::int16_t{back.Mag}, kMissingMagCode);
        EXPECT_EQ(std::int16_t{back.CI}, kMissingMagCode);
        EXPECT_EQ(std::int16_t{back.CatMags.V}, kMissingMagCode);
    }
}

}  // namespace
}  // namespace vxl
