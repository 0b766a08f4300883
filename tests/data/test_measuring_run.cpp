// The measuring run and the asteroid session builder: session notes (orbital
// elements, MIRSTATS, SBGSTARS), session identifiers and the duplicate test,
// building and writing a session with its comparison stars (dry runs
// included), reading sessions back, the target list, common stars of two
// images, and the profile values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/measuring_run.h"
#include "data/profile_data.h"
#include "platform/db/query.h"
#include "tests/data/session_test_support.h"

namespace vxl {
namespace {

using testing::CompRow;
using testing::DryRun;
using testing::MessageRecorder;
using testing::PhotometryDb;

// Several values carry more digits than the notes keep, so this record shows the rounding: H
// 10.386 is written as 10.39, SMAxis 1.458120998 as 1.458121 and OscDate 2460600.54 as 2460600.5.
// Desig has no key in the section, so it is lost on a round trip.
TOrbitalElements Eros() {
    TOrbitalElements e;
    e.Number = 433;
    e.Name = "Eros";
    e.Desig = "A898 PA";
    e.H = 10.386;
    e.G = 0.46;
    e.MeanAnom = 178.81740725;
    e.ArgPer = 178.9297;
    e.AscNode = 304.2998;
    e.OrbInc = 10.828;
    e.OrbEc = 0.2228321777;
    e.SMAxis = 1.458120998;
    e.OscDate = 2460600.54;
    e.PerihelionJD = 2460477.9512345678;
    e.IsNEA = false;  // not consulted
    return e;
}

// The exact text expected for Eros(): bare line feeds, a fixed key order and a closing line break.
// IsNEA is 1 although the record says false, because 1.458120998 * (1 - 0.2228321777) is about
// 1.133 AU, inside the 1.3 AU limit.
const char* const kErosSection =
    "[ORBITAL_ELEMENTS]\nNumber=433\nName=Eros\nH=10.39\nG=0.46\nMeanAnom=178.817407\nArgPer=178.9297\n"
    "AscNode=304.2998\nOrbInc=10.828\nOrbEc=0.22283218\nSMAxis=1.458121\nOscDate=2460600.5\n"
    "PerJD=2460477.951235\nIsNEA=1\n";

// ------------------------------------------------------------ session notes

TEST(SessionNotes, ElementsReplaceTheirSectionAndKeepSBGStarsAndMIRStats) {
    // The old elements section sits between two others and the input uses CR LF. The result has to
    // drop that section, keep the other two in their order, turn the line ends into LF and put the
    // new section last.
    TAsteroidRun run;
    const std::string notes =
        "[SBGSTARS]\r\nCount=2\r\nStar1=12.5|30.25\r\n"
        "[ORBITAL_ELEMENTS]\r\nNumber=1\r\nName=Old name\r\nH=9\r\n"
        "[MIRSTATS]\r\nSession_Image=img1.fits\r\nCount=12\r\nOffset=0.1234\r\nStdDev=0.012\r\nSlope=0.5\r\n";
    const std::string result = run.SaveSessionNotes(TSessionNotesType::sntMPC, notes, Eros());
    EXPECT_EQ(result,
              "[SBGSTARS]\nCount=2\nStar1=12.5|30.25\n"
              "[MIRSTATS]\nSession_Image=img1.fits\nCount=12\nOffset=0.1234\nStdDev=0.012\nSlope=0.5\n" +
                  std::string(kErosSection));
    // Writing again gives the same text.
    EXPECT_EQ(run.SaveSessionNotes(TSessionNotesType::sntElements, result, Eros()), result);
}

TEST(SessionNotes, EmptyNotesGetOnlyTheElementsSection) {
    TAsteroidRun run;
    EXPECT_EQ(run.SaveSessionNotes(TSessionNotesType::sntMPC, "", Eros()), kErosSection);
    // A default record still gets a full section. Its perihelion is 0 * (1 - 0) = 0, which is
    // within 1.3 AU, hence IsNEA=1.
    EXPECT_EQ(run.SaveSessionNotes(TSessionNotesType::sntMPC, "", TOrbitalElements{}),
              "[ORBITAL_ELEMENTS]\nNumber=0\nName=\nH=0\nG=0\nMeanAnom=0\nArgPer=0\nAscNode=0\nOrbInc=0\n"
              "OrbEc=0\nSMAxis=0\nOscDate=0\nPerJD=0\nIsNEA=1\n");
}

TEST(SessionNotes, DecimalsRoundHalfToEvenAndIsNEAFollowsThePerihelion) {
    struct Case {
        double h, smAxis, orbEc;
        bool recordIsNEA;
        const char* hLine;
        const char* neaLine;
    };
    // 15.125 is exact in binary, so it is a true tie and goes to the even digit, 15.12. The
    // perihelion is SMAxis * (1 - OrbEc): 2.6 * 0.5 = 1.3 still counts as near, 2.6 * 0.5000001 =
    // 1.30000026 does not. In each case recordIsNEA is the opposite of the expected flag, so
    // copying the record would fail.
    const Case cases[] = {
        {15.125, 2.6, 0.5, false, "H=15.12\n", "IsNEA=1\n"},       // perihelion exactly 1.3 AU
        {15.135, 2.6, 0.4999999, true, "H=15.14\n", "IsNEA=0\n"},  // just above, whatever the record says
        {3.14159, 3.0, 0.9, false, "H=3.14\n", "IsNEA=1\n"},
    };
    TAsteroidRun run;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.h);
        TOrbitalElements e;
        e.H = k.h;
        e.SMAxis = k.smAxis;
        e.OrbEc = k.orbEc;
        e.IsNEA = k.recordIsNEA;
        const std::string text = run.SaveSessionNotes(TSessionNotesType::sntMPC, "", e);
        // The searched text includes the line break, so a value with further decimals, such as
        // H=15.125, does not pass for H=15.12.
        EXPECT_NE(text.find(k.hLine), std::string::npos) << text;
        EXPECT_NE(text.find(k.neaLine), std::string::npos) << text;
    }
}

TEST(SessionNotes, ElementsReadBackFromNotes) {
    TAsteroidRun run;
    // Notes without an elements section give a default record, not an error.
    EXPECT_EQ(run.OrbElemsFromIniFile("[MIRSTATS]\nCount=3\n"), TOrbitalElements{});
    EXPECT_EQ(run.OrbElemsFromIniFile(""), TOrbitalElements{});

    // The round trip starts from notes that already hold another section, so the reader has to
    // find its keys in the right one. What comes back are the rounded values, and IsNEA is true
    // because the writer worked it out, not because Eros() set it.
    const TOrbitalElements e =
        run.OrbElemsFromIniFile(run.SaveSessionNotes(TSessionNotesType::sntMPC, "[SBGSTARS]\nA=1\n", Eros()));
    EXPECT_EQ(std::int32_t{e.Number}, 433);
    EXPECT_EQ(e.Name, "Eros");
    EXPECT_TRUE(e.Desig.empty());
    EXPECT_EQ(double{e.H}, 10.39);
    EXPECT_EQ(double{e.OrbEc}, 0.22283218);
    EXPECT_EQ(double{e.PerihelionJD}, 2460477.951235);
    EXPECT_TRUE(e.IsNEA);

    // Without an IsNEA key the 1.3 AU rule decides; a stored key wins.
    const TOrbitalElements near = run.OrbElemsFromIniFile(
        "[ORBITAL_ELEMENTS]\nName=A name that is longer than thirty characters\nSMAxis=2\nOrbEc=0.4\n");
    // 2 * (1 - 0.4) = 1.2 AU is near. The same orbit with IsNEA=0 stored is not, and 2 * (1 - 0.3)
    // = 1.4 AU is not either.
    EXPECT_TRUE(near.IsNEA);
    // Names are cut to 30 characters.
    EXPECT_EQ(near.Name, "A name that is longer than thi");
    EXPECT_FALSE(run.OrbElemsFromIniFile("[ORBITAL_ELEMENTS]\nSMAxis=2\nOrbEc=0.4\nIsNEA=0\n").IsNEA);
    EXPECT_FALSE(run.OrbElemsFromIniFile("[ORBITAL_ELEMENTS]\nSMAxis=2\nOrbEc=0.3\n").IsNEA);
}

// This overload takes ready-made section text. The type alone decides which old section is
// dropped; the heading inside the new text is not looked at, so the sntMIR case removes [MIRSTATS]
// and leaves the old [SBGSTARS] in place. For the two element types the result is empty, so it
// must not be stored as the session's notes.
TEST(SessionNotes, SectionTextReplacesSBGStarsOrMIRStatsOnly) {
    struct Case {
        TSessionNotesType type;
        const char* expected;
    };
    const std::string current = "[SBGSTARS]\nOld=1\n[ORBITAL_ELEMENTS]\nNumber=5\n[MIRSTATS]\nCount=1\n";
    const Case cases[] = {
        {TSessionNotesType::sntSBG,
         "[ORBITAL_ELEMENTS]\nNumber=5\n[MIRSTATS]\nCount=1\n[SBGSTARS]\nCount=2\nStar1=1|2\n"},
        {TSessionNotesType::sntMIR,
         "[SBGSTARS]\nOld=1\n[ORBITAL_ELEMENTS]\nNumber=5\n[SBGSTARS]\nCount=2\nStar1=1|2\n"},
        {TSessionNotesType::sntMPC, ""},
        {TSessionNotesType::sntElements, ""},
    };
    TAsteroidRun run;
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.type));
        // The std::string argument selects the overload for section text rather than the one for
        // an orbital record. The text has no final line break here, and the result gains one.
        EXPECT_EQ(run.SaveSessionNotes(k.type, current, std::string("[SBGSTARS]\r\nCount=2\r\nStar1=1|2")),
                  k.expected);
    }
}

TEST(SessionNotes, MIRStatsSection) {
    TAsteroidRun run;
    // The offset keeps four decimals, the other two values three: 0.123456 becomes 0.1235, 0.01249
    // becomes 0.012 and 1.23456 becomes 1.235.
    EXPECT_EQ(run.MIRStatsToIniFile("img 1.fits", 12, 0.123456, 0.01249, 1.23456),
              "[MIRSTATS]\nSession_Image=img 1.fits\nCount=12\nOffset=0.1235\nStdDev=0.012\nSlope=1.235\n");
    // The section is only returned. A caller who wants it in the session notes has to assign it to
    // MIRStatsText, as PrepareErosSession does.
    EXPECT_TRUE(run.MIRStatsText.empty());
}

TEST(SessionNotes, NoTemporaryFileIsLeftInTheProgramFolder) {
    // The link /proc/self/exe exists on Linux and leads to the running test program; read_symlink
    // throws where it is missing.
    const std::filesystem::path programDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    TAsteroidRun run;
    // Both SaveSessionNotes overloads, the statistics writer and the reader are run before the
    // check, including a type that the text overload answers with an empty result.
    run.SaveSessionNotes(TSessionNotesType::sntMPC, "[A]\nb=1\n", Eros());
    run.SaveSessionNotes(TSessionNotesType::sntMIR, "[A]\nb=1\n", std::string("[MIRSTATS]"));
    run.SaveSessionNotes(TSessionNotesType::sntMPC, "[A]\nb=1\n", std::string("[MIRSTATS]"));
    run.MIRStatsToIniFile("x", 1, 0, 0, 0);
    run.OrbElemsFromIniFile(kErosSection);
    for (const char* name : {"TempSessionNotes.ini", "TempMIRStats.ini", "TempOrbElems.ini"})
        EXPECT_FALSE(std::filesystem::exists(programDir / name)) << name;
}

// ------------------------------------------------------------- database work

class AsteroidRunDb : public ::testing::Test {
protected:
    // The run only borrows the query through a plain pointer. The order of the members below
    // matters: pdb comes before query and query before run, so each is built after what it points
    // to and destroyed before it.
    AsteroidRunDb() : query(&pdb.cn) { run.QPhotometry = &query; }

    // The name goes into SessName, the column the duplicate test searches. Columns not listed here
    // stay unset.
    void AddNamedSession(std::int64_t id, const std::string& name, double date, const std::string& filter,
                         const std::string& band) {
        pdb.cn.ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) VALUES (?, ?, ?, ?, ?)",
                       {id, name, date, filter, band});
    }

    static TAsteroidTargetData Target(const std::string& name, double mid, const std::string& filter,
                                      const std::string& band) {
        TAsteroidTargetData t;
        t.Name = name;
        t.MidDateTime = mid;
        t.Filter = filter;
        t.MagBand = band;
        return t;
    }

    // A measured target and a comparison-star set of two stars.
    void PrepareErosSession() {
        // Dates are days since 1899-12-30 with the time of day as the fraction, so .75 is 18:00.
        run.MidDateTime = 45292.75;  // 2024-01-01 18:00
        TAsteroidTargetData& t = run.ActiveAsteroid.TargetData;
        // This replaces the whole target, so it has to come before the single fields are set.
        t = Target("Eros", run.MidDateTime, "C", "R");
        t.Number = 433;
        t.IsPrimary = true;
        t.CIBand = "VR";
        // From here on many values have more digits than a stored session keeps, which lets the
        // tests see the rounding.
        t.ObjCI = 0.41234;
        t.EstMag = 11.23456;
        t.DeltaMagPlus = 0.012345;
        t.DeltaMagMinus = -0.01;
        t.OrbElems = Eros();
        t.Phase = 20.126;
        t.PABL = 101.5;
        t.PABB = -2.25;
        t.EarthDist = 0.123456;
        t.SunDist = 1.0000049;
        // Both angles are in degrees. The session record shows RA in hours, 187.5 / 15 = 12.5 or
        // "12:30", and DC as "-05:30".
        t.RA = 187.5;
        t.DC = -5.5;
        t.Telescope = "C14";
        t.FocalLen = 2540.4;
        t.Camera = "ST-8";
        t.Temp = -20;
        t.Exposure = 120;
        run.MIRStatsText = run.MIRStatsToIniFile("img.fits", 5, 0.5, 0.01, 0.2);
        run.Comps.Comps.resize(2);
        run.Comps.Comps[0].Name = "comp a";
        run.Comps.Comps[0].IsComp1 = true;
        run.Comps.Comps[1].Name = "comp b";
        run.Comps.Comps[1].X = 12.5;
    }

    PhotometryDb pdb;
    db::TQuery query;
    TAsteroidRun run;
    MessageRecorder shown;
};

TEST_F(AsteroidRunDb, NextSessionNumber) {
    // An empty table starts the numbering at 1.
    EXPECT_EQ(run.GetObsSessionNumber("phsess"), 1);
    AddNamedSession(41, "a", 0, "", "");
    AddNamedSession(3, "b", 0, "", "");
    // The next number is the highest ID plus one, 41 + 1. Neither the row count (2) nor the last
    // row added (3) would give 42.
    EXPECT_EQ(run.GetObsSessionNumber("phsess"), 42);
    // The query is shared by the run's lookups, so each one has to leave it closed and with its
    // SQL cleared.
    EXPECT_EQ(query.SQL().Count(), 0);
    EXPECT_FALSE(query.Active());

    // 0 stands for failure and is never a usable number. A missing table, a name that is not a
    // plain table name and a missing query all end this way, and both rows survive the second
    // call.
    EXPECT_EQ(run.GetObsSessionNumber("nosuchtable"), 0);
    EXPECT_EQ(run.GetObsSessionNumber("phsess; DROP TABLE phsess"), 0);
    EXPECT_EQ(pdb.Count("phsess"), 2);
    run.QPhotometry = nullptr;
    EXPECT_EQ(run.GetObsSessionNumber("phsess"), 0);
}

TEST_F(AsteroidRunDb, DuplicateSessionsShareNameTimeFilterAndBand) {
    const double t0 = 45000.5;
    // Dates count in days, so one minute is 1/1440.
    const double minute = 1.0 / 1440.0;
    // Session names carry a number before the target's name, so the lookup has to find the name
    // inside a longer text, here one with an apostrophe in it.
    AddNamedSession(10, "(1234) O'Brien", t0, "C", "R");
    AddNamedSession(11, "5 Tom|Jerry!", t0, "C", "R");
    AddNamedSession(12, "777 Farther", t0 + 15.1 * minute, "C", "R");
    AddNamedSession(13, "778 Near", t0 + 14.9 * minute, "C", "R");
    AddNamedSession(14, "2004 MN4", t0, "C", "R");
    AddNamedSession(15, "9 Pct_50%", t0, "C", "R");
    // A quarter of an hour exactly (from a mid-time of 0, so that the
    // difference in minutes is 15.0 to the bit) and the nearest times to
    // either side of it.
    const double quarter = 15.0 / 1440.0;
    AddNamedSession(16, "601 Edge", quarter, "C", "R");
    AddNamedSession(17, "602 Inside", std::nextafter(quarter, 0.0), "C", "R");
    AddNamedSession(18, "603 Outside", std::nextafter(quarter, 1.0), "C", "R");
    AddNamedSession(19, "604 Before", -quarter, "C", "R");

    struct Case {
        const char* name;
        double mid;
        const char* filter;
        const char* band;
        std::int64_t expected;
    };
    // Farther lies 15.1 minutes from t0 and is no duplicate; moving the mid-time by 0.2 minutes
    // leaves 14.9 and it is found. Before lies exactly 15 minutes earlier and is rejected as well,
    // so the limit holds on both sides. The band with quotes in it is compared as a plain value
    // and matches no row.
    const Case cases[] = {
        {"O'Brien", t0, "C", "R", 10},
        {"o'brien", t0, "C", "R", 10},  // LIKE ignores letter case
        {"O'Brien", t0, "V", "R", 0},
        {"O'Brien", t0, "C", "V", 0},
        {"Tom|Jerry!", t0, "C", "R", 11},
        {"Near", t0, "C", "R", 13},
        {"Farther", t0, "C", "R", 0},
        {"Farther", t0 + 0.2 * minute, "C", "R", 12},
        {"O'Brien", t0, "C", "R') or ('1'='1", 0},
        {"Nobody", t0, "C", "R", 0},
        {"2004 MN4", t0, "C", "R", 14},
        {"2004_MN4", t0, "C", "R", 0},  // LIKE wildcards in a name are plain characters
        {"2004%MN4", t0, "C", "R", 0},
        {"Pct_50%", t0, "C", "R", 15},
        {"Edge", 0, "C", "R", 0},  // within 15 minutes means less than 15.0
        {"Inside", 0, "C", "R", 17},
        {"Outside", 0, "C", "R", 0},
        {"Before", 0, "C", "R", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.filter + " " + k.band);
        EXPECT_EQ(run.CheckForDuplicateSession("phsess", Target(k.name, k.mid, k.filter, k.band)), k.expected);
        EXPECT_EQ(query.SQL().Count(), 0);
    }
    // A table that cannot be read gives 0, the same answer as no duplicate, and shows no message.
    EXPECT_EQ(run.CheckForDuplicateSession("nosuchtable", Target("O'Brien", t0, "C", "R")), 0);
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(AsteroidRunDb, FillAstSessionNumbersNewSessionsAndRefusesDuplicates) {
    PrepareErosSession();
    // These are leftovers from an earlier session. The call has to clear the message, the flag and
    // the star count, and must not renumber the target itself.
    run.ActiveAsteroid.ObsSession = 5;
    std::string em = "old";
    run.SessionsCreated = true;
    run.CompsCount = 4;
    EXPECT_EQ(run.FillAstSession(em), 1);
    EXPECT_EQ(em, "");
    EXPECT_FALSE(run.SessionsCreated);
    EXPECT_EQ(run.CompsCount, 0);
    EXPECT_EQ(run.ActiveSessionID, 1);
    EXPECT_EQ(run.ActiveSessionRec.ObsSession, 1);
    EXPECT_EQ(run.ActiveSessionRec.SessName, "433 Eros");
    EXPECT_EQ(std::uint32_t{run.ActiveAsteroid.ObsSession}, 5u);  // a working copy was numbered

    // 0.001 day is 1.44 minutes, well inside the 15-minute window.
    AddNamedSession(8, "433 Eros", run.MidDateTime + 0.001, "C", "R");
    for (TSessionMode mode : {TSessionMode::smNew, TSessionMode::smUseComps}) {
        run.SessionMode = mode;
        EXPECT_EQ(run.FillAstSession(em), -2);
        EXPECT_EQ(em, "Probable duplicate session");
        // The number from the earlier success is cleared, so a refused session leaves no active ID
        // behind.
        EXPECT_EQ(run.ActiveSessionID, 0);
    }

    run.SessionMode = TSessionMode::smNew;
    // Without a query GetObsSessionNumber gives 0, which becomes result -1. The stored row is
    // deleted too, so a duplicate cannot be the cause.
    run.QPhotometry = nullptr;
    pdb.cn.ExecSQL("DELETE FROM phsess");
    EXPECT_EQ(run.FillAstSession(em), -1);
    EXPECT_EQ(em, "A unique session number could not be created \rfor one or more targets");
    // The record is filled in even though the call failed, with 0 as its number. Callers have to
    // go by the return value, not by the record.
    EXPECT_EQ(run.ActiveSessionRec.ObsSession, 0);
    EXPECT_EQ(run.ActiveSessionRec.SessName, "433 Eros");
}

TEST_F(AsteroidRunDb, FillAstSessionWhileEditingTakesThePreviousSession) {
    PrepareErosSession();
    run.SessionMode = TSessionMode::smEditing;
    run.ActiveAsteroid.ObsSession = 5;
    // In editing mode two numbers are in play. ActiveSessionID takes the one the target had on
    // entry, 5, and only then does the target itself receive number and name of the previous
    // session, 77. The name is cut to 40 characters.
    run.PreviousSession.SR.ObsSession = 77;
    run.PreviousSession.SR.SessName = "433 Eros, a name running well past forty characters";
    AddNamedSession(8, "433 Eros", run.MidDateTime, "C", "R");  // a duplicate does not matter here
    std::string em;
    EXPECT_EQ(run.FillAstSession(em), 1);
    EXPECT_EQ(run.ActiveSessionID, 5);
    EXPECT_EQ(std::uint32_t{run.ActiveAsteroid.ObsSession}, 77u);
    EXPECT_EQ(run.ActiveAsteroid.SessName, "433 Eros, a name running well past forty");
}

TEST_F(AsteroidRunDb, SessionRecordFromTheMeasurement) {
    PrepareErosSession();
    TProfileData profile;
    profile.ProfName = "Backyard";
    run.SetCPD(&profile);
    run.CompsCount = 2;
    // A name of blanks counts as no name, so one is built from number and name. A real name is
    // kept, as the end of this test shows.
    run.ActiveAsteroid.SessName = "  ";
    const TAsteroidSessionRecord r = run.MeasuringDataToSessionRecord(run.ActiveAsteroid);
    EXPECT_EQ(r.SessName, "433 Eros");
    EXPECT_TRUE(r.IsActive);
    EXPECT_EQ(r.Number, 433);
    EXPECT_EQ(r.SessionDate, 45292.75);
    EXPECT_EQ(r.SessionDateStr, "2024-01-01 18:00:00");
    EXPECT_EQ(r.RA, "12:30");
    EXPECT_EQ(r.DC, "-05:30");
    EXPECT_EQ(r.FocalLen, 2540);
    EXPECT_EQ(r.G, 0.46);
    EXPECT_EQ(r.G1, 0);
    EXPECT_EQ(r.MPCProfile, "Backyard");
    // The count comes from run.CompsCount and the stars from run.Comps; the two are set separately
    // and have to be kept in step by the caller.
    EXPECT_EQ(r.CompsCount, 2);
    EXPECT_EQ(r.Comps.size(), 2u);
    EXPECT_EQ(r.Catalog, "");
    // The MIRSTATS text brings its own line break, so a blank line follows it.
    EXPECT_EQ(r.Notes, run.MIRStatsText + "\n" + kErosSection);

    // With no profile attached the record falls back on the run's own MPCProfile, which is empty
    // here; CreateSessionWritesTheSessionAndItsStarsOnce sets it.
    run.SetCPD(nullptr);
    run.ActiveAsteroid.SessName = "My session";
    EXPECT_EQ(run.MeasuringDataToSessionRecord(run.ActiveAsteroid).MPCProfile, "");
    EXPECT_EQ(run.MeasuringDataToSessionRecord(run.ActiveAsteroid).SessName, "My session");
}

TEST_F(AsteroidRunDb, CreateSessionWritesTheSessionAndItsStarsOnce) {
    PrepareErosSession();
    run.MPCProfile = "run profile";
    std::string em;
    ASSERT_EQ(run.FillAstSession(em), 1);
    // FillAstSession has reset the run's star count to 0, and the record took that value, so the
    // count is put back before the session is written.
    run.ActiveSessionRec.CompsCount = 2;

    EXPECT_EQ(run.CreateSession(pdb.sess, pdb.comps, pdb.obs, pdb.obsComps), 1);
    EXPECT_TRUE(shown.messages.empty());
    EXPECT_TRUE(run.SessionsCreated);
    EXPECT_EQ(run.ActiveSessionID, 1);
    // The row holds rounded values: EstMag 11.23456 becomes 11.235, Phase 20.126 becomes 20.13,
    // EarthDist 0.123456 becomes 0.12346 and SunDist 1.0000049 becomes 1.0. G1 is stored as 1.0,
    // while MeasuringDataToSessionRecord reports 0 for the same target.
    EXPECT_EQ(pdb.Count("phsess WHERE ID = 1 AND SessName = '433 Eros' AND ObjCI = 0.412 AND EstMag = 11.235"
                        " AND DeltaMagPlus = 0.0123 AND G = 0.46 AND G1 = 1.0 AND G2 = 1.0 AND Phase = 20.13"
                        " AND PABB = -2.25 AND EarthDist = 0.12346 AND SunDist = 1.0 AND FocalLen = 2540"
                        " AND RA = '12:30' AND DC = '-05:30' AND Temp = -20 AND Exposure = 120"),
              1);
    // The stars share the session's ID and are numbered from 1 in list order.
    EXPECT_EQ(pdb.Count("phsesscomps WHERE ID = 1 AND Number IN (1, 2)"), 2);

    // SessionsCreated is now set, so a second call is refused with -1 and adds no row.
    // FillAstSession clears the flag for the next session.
    EXPECT_EQ(run.CreateSession(pdb.sess, pdb.comps, pdb.obs, pdb.obsComps), -1);
    EXPECT_EQ(pdb.Count("phsess"), 1);

    // Read back as the session record.
    ASSERT_TRUE(pdb.sess.FindKey({db::TValue(1)}));
    const TAsteroidSessionRecord back = run.GetAsteroidSessionRecord(pdb.sess, pdb.comps, true);
    EXPECT_EQ(back.ObsSession, 1);
    EXPECT_EQ(back.SessName, "433 Eros");
    EXPECT_EQ(back.Number, 433);
    EXPECT_EQ(back.Name, "Eros");
    EXPECT_EQ(back.OrbElems.Name, "Eros");
    EXPECT_EQ(back.MPCProfile, "run profile");
    EXPECT_EQ(back.ObjCI, 0.412);
    EXPECT_EQ(back.Notes, run.ActiveSessionRec.Notes);
    ASSERT_EQ(back.Comps.size(), 2u);
    EXPECT_EQ(back.Comps[1].Name, "comp b");
    EXPECT_EQ(back.CompsCount, 2);
}

TEST_F(AsteroidRunDb, DryRunCreatesNothing) {
    PrepareErosSession();
    std::string em;
    ASSERT_EQ(run.FillAstSession(em), 1);
    run.ActiveSessionRec.CompsCount = 2;
    {
        DryRun dry;
        EXPECT_EQ(run.CreateSession(pdb.sess, pdb.comps, pdb.obs, pdb.obsComps), 1);
        // The second call succeeds as well instead of returning -1, so a dry run does not use up
        // the one creation allowed.
        EXPECT_EQ(run.CreateSession(pdb.sess, pdb.comps, pdb.obs, pdb.obsComps), 1);
    }
    EXPECT_EQ(pdb.Count("phsess"), 0);
    EXPECT_EQ(pdb.Count("phsesscomps"), 0);
    EXPECT_TRUE(shown.messages.empty());
}

TEST_F(AsteroidRunDb, DatabaseErrorsAreReportedNotSwallowed) {
    // The table has just two of the session's columns, so writing or reading any other field fails
    // part of the way through.
    pdb.cn.ExecBatch("CREATE TABLE thin (ID INTEGER, SessName TEXT); CREATE UNIQUE INDEX thinID ON thin (ID);"
                     "INSERT INTO thin VALUES (3, 'x');");
    db::TTable thin(&pdb.cn);
    thin.SetTableName("thin");
    thin.SetIndexName("thinID");
    PrepareErosSession();
    std::string em;
    ASSERT_EQ(run.FillAstSession(em), 1);

    EXPECT_EQ(run.CreateSession(thin, pdb.comps, pdb.obs, pdb.obsComps), -3);
    ASSERT_EQ(shown.messages.size(), 1u);
    // rfind from position 0 yields 0 only if the text begins with "Error: ".
    EXPECT_EQ(shown.messages[0].rfind("Error: ", 0), 0u) << shown.messages[0];
    EXPECT_FALSE(run.SessionsCreated);
    EXPECT_EQ(run.ActiveSessionID, 0);
    // The half-filled row is cancelled and the table is back in browse state, so later code can go
    // on using it.
    EXPECT_EQ(thin.State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(pdb.Count("thin"), 1);

    thin.First();
    const TAsteroidSessionRecord r = run.GetAsteroidSessionRecord(thin, pdb.comps, false);
    EXPECT_EQ(r.ObsSession, 3);  // read before the failure
    // The row does hold the name 'x'. A caller recognises the failed read by the empty SessName,
    // since ObsSession is already filled in.
    EXPECT_EQ(r.SessName, "");   // marks the failure
}

// The session row is posted before its stars are written; a failure of the
// stars takes the row back, on its own or inside the caller's transaction.
TEST_F(AsteroidRunDb, SessionWhoseStarsFailIsNotStored) {
    // CREATE TABLE AS with WHERE 0 copies the columns but neither rows nor indexes.
    pdb.cn.ExecBatch("CREATE TABLE barecomps AS SELECT * FROM phsesscomps WHERE 0");
    db::TTable bare(&pdb.cn);
    bare.SetTableName("barecomps");  // no "phsesscompsID" index to write through
    PrepareErosSession();

    for (const bool callerTransaction : {false, true}) {
        SCOPED_TRACE(callerTransaction ? "in the caller's transaction" : "on its own");
        shown.messages.clear();
        // Both rounds use the same run, so the flag and the recorded messages are cleared before
        // each.
        run.SessionsCreated = false;
        std::string em;
        ASSERT_EQ(run.FillAstSession(em), 1);
        run.ActiveSessionRec.CompsCount = 2;
        if (callerTransaction) {
            // Row 7 is written by the caller before the session is created. CreateSession may take
            // back its own row only, so a rollback of the whole transaction would be wrong here.
            pdb.cn.StartTransaction();
            pdb.cn.ExecSQL("INSERT INTO phsess (ID, SessName) VALUES (7, 'kept')");
        }

        EXPECT_EQ(run.CreateSession(pdb.sess, bare, pdb.obs, pdb.obsComps), -3);
        ASSERT_EQ(shown.messages.size(), 1u);
        EXPECT_EQ(shown.messages[0].rfind("Error: ", 0), 0u) << shown.messages[0];
        EXPECT_FALSE(run.SessionsCreated);
        EXPECT_EQ(pdb.Count("phsess WHERE ID = 1"), 0);
        EXPECT_EQ(pdb.sess.RecordCount(), callerTransaction ? 1 : 0);
        if (callerTransaction) {
            // The transaction is still open, which leaves the choice between commit and rollback
            // to the caller. The rollback then removes row 7.
            EXPECT_TRUE(pdb.cn.InTransaction());
            EXPECT_EQ(pdb.Count("phsess WHERE ID = 7"), 1);
            pdb.cn.Rollback();
        }
    }
}

TEST_F(AsteroidRunDb, PreviousSessionFromTheSessionRow) {
    // The notes carry the elements of number 433 while the row below is number 1995, which shows
    // that OrbElems is read from the notes and not from the row's own columns.
    const std::string notes = run.SaveSessionNotes(TSessionNotesType::sntMPC, "", Eros());
    pdb.cn.ExecSQL(
        "INSERT INTO phsess (ID, Catalog, Number, Name, SessionDate, Filter, MagBand, CIBand, ObjCI, EstMag, "
        "DeltaMagPlus, PABL, EarthDist, FocalLen, Camera, Temp, Exposure, MPCProfile, Notes, DeltaComp) "
        "VALUES (21, 'APASS', 1995, '1995 XA', 45292.5, 'C', 'R', 'VR', 0.41234, 12.3456, 0.012345, 101.26, "
        "1.234567, 2540.6, 'ST-8', -10, 60, 'Home', ?, 5.5)",
        {notes});
    pdb.AddComp(21, CompRow{});
    pdb.GotoSession(21);
    run.SessionMode = TSessionMode::smEditing;
    // One star is stored, yet the record reports 9: the count is taken from the run, not from the
    // stars that were read.
    run.CompsCount = 9;
    EXPECT_TRUE(run.GetPreviousSession(pdb.sess, pdb.comps));
    const TAsteroidSessionRecord& sr = run.PreviousSession.SR;
    EXPECT_EQ(sr.ObsSession, 21);
    EXPECT_TRUE(sr.IsActive);
    EXPECT_EQ(sr.Catalog, "APASS");
    // The row has no SessName, so one is made up. The number is put in brackets here, unlike in
    // "433 Eros".
    EXPECT_EQ(sr.SessName, "(1995) 1995 XA");
    EXPECT_EQ(sr.SessionDateStr, "2024-01-01 12:00:00");
    // Values are rounded on reading too, since this row was not written by CreateSession: 0.41234
    // becomes 0.412, 101.26 becomes 101.3 and 2540.6 becomes 2541.
    EXPECT_EQ(sr.ObjCI, 0.412);
    EXPECT_EQ(sr.EstMag, 12.346);
    EXPECT_EQ(sr.DeltaMagPlus, 0.0123);
    // The row holds 5.5, but DeltaComp is not carried over into the previous session.
    EXPECT_EQ(sr.DeltaComp, 0);
    EXPECT_EQ(sr.PABL, 101.3);
    EXPECT_EQ(sr.EarthDist, 1.2346);
    EXPECT_EQ(sr.FocalLen, 2541);
    EXPECT_EQ(sr.MPCProfile, "Home");
    EXPECT_EQ(sr.Comps.size(), 1u);
    EXPECT_EQ(sr.CompsCount, 9);
    EXPECT_EQ(std::int32_t{sr.OrbElems.Number}, 433);
    EXPECT_EQ(run.PreviousSession.NumComps, 0);
}

// --------------------------------------------------------------- the run

TEST(AsteroidRunTargets, AddFindAndDelete) {
    TAsteroidRun run;
    auto target = [](std::int32_t n, const char* name) {
        TAsteroidTargetData t;
        t.Number = n;
        t.Name = name;
        return t;
    };
    run.AddAsteroid(target(433, "Eros"));
    run.AddAsteroid(target(1, "Ceres"));
    run.AddAsteroid(target(4, "Vesta"));
    // From here on AddAsteroid fills the second image's list.
    run.UseImg2List = true;
    run.AddAsteroid(target(2, "Pallas"));
    EXPECT_EQ(run.Img1Asteroids.size(), 3u);
    EXPECT_EQ(run.Img2Asteroids.size(), 1u);
    // Adding does not update AsteroidsCount. DeleteAsteroid does, even when it removes nothing,
    // which is why the count is 3 after the refused call below.
    EXPECT_EQ(run.AsteroidsCount, 0);

    // The result is the position in the list, or -1. Letter case is ignored, but number and name
    // both have to match.
    EXPECT_EQ(run.FindAsteroid(target(1, "CERES")), 1);
    EXPECT_EQ(run.FindAsteroid(target(2, "Ceres")), -1);
    EXPECT_EQ(run.FindAsteroid(target(2, "Pallas")), -1);  // only the first image's list

    run.DeleteAsteroid(0);  // the first entry stays
    EXPECT_EQ(run.AsteroidsCount, 3);
    // With three entries, index 3 is one past the end and is ignored.
    run.DeleteAsteroid(3);
    EXPECT_EQ(run.AsteroidsCount, 3);
    run.DeleteAsteroid(2);
    ASSERT_EQ(run.AsteroidsCount, 2);
    run.DeleteAsteroid(1);
    ASSERT_EQ(run.Img1Asteroids.size(), 1u);
    EXPECT_EQ(run.Img1Asteroids[0].Name, "Eros");
}

TEST(MeasuringRun, ImageListItemsOutsideTheListAreEmpty) {
    TMeasuringRun run;
    const TImageListItem none = run.ImgListItem(-1);
    EXPECT_EQ(none.Status, std::vector<TMeasureStatus>{TMeasureStatus::msNoItem});
    EXPECT_TRUE(none.FullPath.empty());

    run.ImageListItems().resize(1);
    TImageListItem item;
    item.DisplayName = "img1";
    // The list has one item, so 1 is one past the end. Writes outside the list are dropped without
    // growing it, and item 0 stays untouched.
    run.SetImgListItem(1, item);
    run.SetImgListItem(-1, item);
    EXPECT_EQ(run.ImgListItem(0).DisplayName, "");
    run.SetImgListItem(0, item);
    EXPECT_EQ(run.ImgListItem(0).DisplayName, "img1");
    EXPECT_EQ(run.ImgListItem(1).Status, std::vector<TMeasureStatus>{TMeasureStatus::msNoItem});

    run.ClearBlocks();
    EXPECT_TRUE(run.ImageListItems().empty());
    EXPECT_EQ(run.MinCompCount, 3);
}

TEST(MeasuringRun, ProfileValues) {
    TMeasuringRun run;
    run.Temp = 7;
    run.PDToClassValues();  // no profile: nothing changes
    EXPECT_EQ(run.Temp, 7);

    TProfileData pd;
    pd.ProfName = "Home";
    pd.Photometry.DefDark = "dark.fit";
    pd.Photometry.DefBias = "bias.fit";
    pd.Photometry.DefFlat = "flat.fit";
    pd.Photometry.DefFilter = "C";
    pd.Photometry.DefMagBand = "R";
    pd.Photometry.DefCIBand = "VR";
    pd.Photometry.MinCompSNR = 25;
    pd.Observer.Telescope = "C14";
    pd.Observer.Camera = "ST-8";
    pd.Observer.FocalLen = 3910;
    run.SetCPD(&pd);
    run.PDToClassValues();
    EXPECT_EQ(run.Dark, "dark.fit");
    EXPECT_EQ(run.Bias, "bias.fit");
    EXPECT_EQ(run.Flat, "flat.fit");
    EXPECT_EQ(run.Telescope, "C14");
    EXPECT_EQ(run.Camera, "ST-8");
    EXPECT_EQ(run.FocalLen, 3910);
    // The temperature does not come from the profile; loading one resets it to 0.
    EXPECT_EQ(run.Temp, 0);
    EXPECT_EQ(run.MPCProfile, "Home");
    EXPECT_EQ(run.Filter, "C");
    EXPECT_EQ(run.MagBand, "R");
    EXPECT_EQ(run.CIBand, "VR");
    EXPECT_EQ(run.MinSNR, 25);
}

// ------------------------------------------------------------ common stars

class FakeWorkingView : public ISessionWorkingView {
public:
    // The view writes into variables owned by the test, because the view itself is handed over to
    // the code under test and may be gone by the time the results are checked.
    explicit FakeWorkingView(std::vector<std::string>& texts, int& fontSize) : texts_(texts), fontSize_(fontSize) {}
    void SetFontSize(int points) override { fontSize_ = points; }
    void ShowText(const std::string& text) override { texts_.push_back(text); }
    void ProcessMessages() override {}

private:
    std::vector<std::string>& texts_;
    int& fontSize_;
};

// SNR 50 and InstMag -8 pass the filters, so a test can spoil one property at a time.
TCorvaneCompStar Measured(const char* name, double x, double y, double ra, double dc) {
    TCorvaneCompStar s;
    s.Name = name;
    s.X = x;
    s.Y = y;
    s.RA = ra;
    s.DC = dc;
    s.SNR = 50;
    s.InstMag = -8;
    return s;
}

TEST(CommonStars, StarsOfBothImagesWithinTheMarginsAndThreeArcseconds) {
    std::vector<std::string> messages, texts;
    int fontSize = 0;
    // The callbacks capture the variables above by reference, so those have to be declared first
    // and outlive the services.
    TScopedSessionServices services(TSessionServices{
        [&](const std::string& m) { messages.push_back(m); },
        [&] { return std::make_unique<FakeWorkingView>(texts, fontSize); }});

    TMeasuringRun run;
    run.MinSNR = 10;
    // One arcsecond in degrees, the unit of RA and DC.
    const double as = 1.0 / 3600.0;
    // Image 1000 x 800: margins 100 across and 80 down.
    run.Img1Stars = {
        Measured("kept", 500, 400, 100, 20),
        Measured("on the margin", 100, 80, 101, 20),
        Measured("outside", 99.9, 400, 102, 20),
        Measured("low SNR", 500, 400, 103, 20),
        Measured("  ", 500, 400, 104, 20),
        Measured("too bright", 500, 400, 105, 20),
        Measured("too far", 500, 400, 106, 20),
        Measured("flag 999", 500, 400, 107, 20),
    };
    // Each star below fails for one reason only, and 9.9 is just under MinSNR. The star at (100,
    // 80) lies exactly on both margins and is kept, the one at X = 99.9 is not. The stars are a
    // degree apart in RA, so each can only pair with its own copy in the second image.
    run.Img1Stars[3].SNR = 9.9;
    run.Img1Stars[5].InstMag = -30;
    run.Img1Stars[7].Flag = 999;
    for (const TCorvaneCompStar& s : run.Img1Stars) {
        TCorvaneCompStar t = s;
        t.Name = "img2";
        // A shift of 2.0 arcseconds still counts as the same star, 3.2 does not.
        t.DC = s.DC + 2.0 * as;
        if (s.Name == "too far") t.DC = s.DC + 3.2 * as;
        run.Img2Stars.push_back(t);
    }

    // The height is passed before the width. The result is the size of CommonStars, which keeps
    // the stars under their names from the first image.
    EXPECT_EQ(run.GetImg1CommonStars(800, 1000), 2);
    ASSERT_EQ(run.CommonStars.size(), 2u);
    EXPECT_EQ(run.CommonStars[0].Name, "kept");
    EXPECT_EQ(run.CommonStars[1].Name, "on the margin");
    EXPECT_EQ(fontSize, 13);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Finding common comps stars in Imgs 1/2");
    EXPECT_EQ(texts[1], "Finding common comps stars in Imgs 1/2\rFound: 1");
    EXPECT_TRUE(messages.empty());

    // Not emptied first: a second call adds them again.
    EXPECT_EQ(run.GetImg1CommonStars(800, 1000), 4);

    // Two stars in one image are too few. The call reports this and returns 0, but leaves the four
    // stars found earlier in place.
    run.Img2Stars.resize(2);
    EXPECT_EQ(run.GetImg1CommonStars(800, 1000), 0);
    EXPECT_EQ(messages, std::vector<std::string>{"Insufficent number of stars in Image1 and/or Image2"});
    EXPECT_EQ(run.CommonStars.size(), 4u);
}

}  // namespace
}  // namespace vxl
