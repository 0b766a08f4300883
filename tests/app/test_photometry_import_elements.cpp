// The asteroid lookup and ephemeris values of one session: which "mpcorb"
// row a session name finds, what each result leaves in the session record,
// and another program's lock on the asteroids database, which is no answer
// about the name.
#include <gtest/gtest.h>

#include "app/import/kind_database.h"
#include "app/import/session_ephemeris.h"
#include "data/measuring_run.h"
#include "foundation/locked_database.h"
#include "platform/db/db_error.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

using namespace phot_test;

// Each row pairs a raw session name with the cleaned name and the exact SQL made from it, so even
// the spacing and the brackets of the query are fixed here. A number alone is searched by Number,
// one word by Name or Desig, and a number followed by one word by both routes joined with "or".
TEST(SessionElements, SelectionsKeepNamesAsTexts)
{
    struct Case {
        const char* sessName;
        const char* name;
        const char* sql;
    };
    // " (433) Eros " loses its brackets and outer spaces and becomes "433 Eros". Text from "!!" on
    // is dropped as a note. Three words starting with a number search by that number only but keep
    // the whole name, while three words starting with another word lose the first one. A quote
    // inside a name is doubled in the SQL, so it stays part of the text, but remains single in
    // Name.
    const Case cases[] = {
        {"Eros", "Eros", "Select * from mpcorb where (Name = 'Eros') or (Desig = 'Eros')"},
        {"433", "433", "Select * from mpcorb where (Number = 433)"},
        {" (433) Eros ", "433 Eros",
         "Select * from mpcorb where (((Name = '433 Eros') or (Desig = '433 Eros')) or ((Number = 433) and  (Name = "
         "'Eros')))"},
        {"Smith Jones", "Smith Jones",
         "Select * from mpcorb where (((Name = 'Smith Jones') or (Desig = 'Smith Jones')))"},
        {"Eros !! a note", "Eros", "Select * from mpcorb where (Name = 'Eros') or (Desig = 'Eros')"},
        {"433 Eros again", "433 Eros again", "Select * from mpcorb where (Number = 433)"},
        {"Comet Smith Jones", "Smith Jones",
         "Select * from mpcorb where (Name = 'Smith Jones') or (Desig = 'Smith Jones')"},
        {"O'Brien", "O'Brien", "Select * from mpcorb where (Name = 'O''Brien') or (Desig = 'O''Brien')"},
        {"x'--;DROP", "x'--;DROP", "Select * from mpcorb where (Name = 'x''--;DROP') or (Desig = 'x''--;DROP')"},
    };
    for (const Case& c : cases) {
        const TElementsSelection sel = BuildElementsSelection(c.sessName);
        EXPECT_EQ(sel.Name, c.name) << c.sessName;
        EXPECT_EQ(sel.SQL, c.sql) << c.sessName;
    }

    // A name longer than any stored (a hostile file's) is looked up by its
    // first 255 bytes, whatever its shape: the query stays small.
    const std::string a255(255, 'a'), a300(300, 'a');
    // The limit holds for the cleaned name as a whole: "Smith " takes 6 bytes, which leaves 249
    // letters. "Comet " is dropped before the cut, otherwise only 243 letters would follow "Smith
    // ". In the number form the part after "433 " is cut on its own, so it keeps 255 letters there
    // but 251 in the full name.
    const struct {
        std::string sessName, name, sql;
    } longCases[] = {
        {a300, a255, "Select * from mpcorb where (Name = '" + a255 + "') or (Desig = '" + a255 + "')"},
        {"Smith " + a300, "Smith " + a255.substr(6),
         "Select * from mpcorb where (((Name = 'Smith " + a255.substr(6) + "') or (Desig = 'Smith " + a255.substr(6) +
             "')))"},
        {"433 " + a300, "433 " + a255.substr(4),
         "Select * from mpcorb where (((Name = '433 " + a255.substr(4) + "') or (Desig = '433 " + a255.substr(4) +
             "')) or ((Number = 433) and  (Name = '" + a255 + "')))"},
        {"Comet Smith " + a300, "Smith " + a255.substr(6),
         "Select * from mpcorb where (Name = 'Smith " + a255.substr(6) + "') or (Desig = 'Smith " + a255.substr(6) +
             "')"},
    };
    for (const auto& c : longCases) {
        const TElementsSelection sel = BuildElementsSelection(c.sessName);
        EXPECT_EQ(sel.Name, c.name) << c.sessName.substr(0, 12);
        EXPECT_EQ(sel.SQL, c.sql) << c.sessName.substr(0, 12);
    }
}

class SessionElementsLookup : public ::testing::Test {
protected:
    // The numbers are distinct so that a swapped or cleared field shows up. They also differ from
    // what the ephemeris gives for this date (distance 1.6623 against 1.5, phase 35.6 against 7),
    // which lets a test tell computed values from kept ones.
    TSessRec Session(const std::string& name) const
    {
        TSessRec s;
        s.SessName = name;
        s.SessDate = 45361.25;
        s.Phase = 7;
        s.PABL = 8;
        s.PABB = 9;
        s.EstMag = 14.5;
        s.EarthDist = 1.5;
        s.SunDist = 2.5;
        s.DMagMinus = 0.1;
        s.DMagPlus = 0.2;
        s.Notes = "[MIRSTATS]\nCount=3\n";
        return s;
    }
    // With no memo given, the lookup has no earlier answers to use. The file name passed here is
    // not part of the two error texts that tests below compare whole.
    std::int32_t Lookup(TSessRec& s, std::string& err, TElementsMemo* memo = nullptr)
    {
        return GetSessionElements(sb.dm->fdqAsteroids, run, *sb.eph, "x_SESS.ini", s, err, memo);
    }
    // Exact comparison is right here because an untouched value keeps its bits. Notes is left out:
    // without an ephemeris the numbers stay but the notes still gain the elements.
    static void ExpectFileValues(const TSessRec& s)
    {
        EXPECT_EQ(s.Phase, 7);
        EXPECT_EQ(s.PABL, 8);
        EXPECT_EQ(s.PABB, 9);
        EXPECT_EQ(s.EstMag, 14.5);
        EXPECT_EQ(s.EarthDist, 1.5);
        EXPECT_EQ(s.SunDist, 2.5);
        EXPECT_EQ(s.DMagMinus, 0.1);
        EXPECT_EQ(s.DMagPlus, 0.2);
    }

    ImportSandbox sb;
    TAsteroidRun run;
};

TEST_F(SessionElementsLookup, EachNameFormFindsItsRowOrNone)
{
    struct Case {
        const char* name;
        std::int32_t result;
    };
    // The first six names all lead to asteroid 433. "1898 DQ" has the shape of a number with a
    // name, yet it is found through its designation. An ambiguous name gives the same result as an
    // unknown one, while a comet name gives seError.
    const Case cases[] = {
        {"433 Eros", seComputed},    {"(433) Eros", seComputed},   {"Eros !! bright", seComputed},
        {"433", seComputed},         {"Eros", seComputed},         {"1898 DQ", seComputed},
        {"2004 AB", seNotFound},     // by designation and by number with name: two rows
        {"Smith Jones", seNotFound}, {"O'Brien's rock", seNotFound}, {"P/2010 A2", seError},
    };
    // Alone, then filling a memo of the lookups, then answered from it.
    TElementsMemo memo;
    // The cast gives the list one element type; a bare nullptr beside &memo would not compile.
    for (TElementsMemo* m : {static_cast<TElementsMemo*>(nullptr), &memo, &memo}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (m ? " with the memo" : ""));
            // A fresh record for each lookup, since a computed result overwrites the values that a
            // later failing case expects to find unchanged.
            TSessRec s = Session(c.name);
            std::string err;
            EXPECT_EQ(Lookup(s, err, m), c.result) << err;
            if (c.result == seComputed) {
                EXPECT_NEAR(s.EarthDist, 1.6623, 2e-4);
                EXPECT_NEAR(s.Phase, 35.6, 0.1);
                EXPECT_NE(s.Notes.find("[MIRSTATS]"), std::string::npos);
                EXPECT_NE(s.Notes.find("[ORBITAL_ELEMENTS]"), std::string::npos);
                EXPECT_NE(s.Notes.find("Number=433"), std::string::npos);
            } else {
                ExpectFileValues(s);
                EXPECT_EQ(s.Notes, "[MIRSTATS]\nCount=3\n");
                EXPECT_FALSE(err.empty());
            }
        }
    }
}

// With the table gone, a query would fail and leave the exception text. Both outcomes return
// seError, so the text is what proves that the name was turned away before any query.
TEST_F(SessionElementsLookup, NonAsteroidNamesNeverReachTheDatabase)
{
    sb.Open("asteroids.sdb")->ExecSQL("DROP TABLE mpcorb");
    TSessRec s = Session("P/2010 A2");
    std::string err;
    EXPECT_EQ(Lookup(s, err), seError);
    EXPECT_EQ(err, ": NON-FATAL ERROR:  May be a variable star, comet, etc.");
    ExpectFileValues(s);
}

// Read as a column, Name = Name would hold for each row that has a name, and several rows also
// give seNotFound, which would hide the mistake. IS NOT also deletes rows whose Number is null,
// which <> would leave behind.
TEST_F(SessionElementsLookup, AColumnNameAsSessionNameIsLookedUpAsText)
{
    // With only one row left, a name read as a column would select it.
    sb.Open("asteroids.sdb")->ExecSQL("DELETE FROM mpcorb WHERE Number IS NOT 433");
    for (const char* name : {"Name", "Desig", "Name Desig"}) {
        TSessRec s = Session(name);
        std::string err;
        EXPECT_EQ(Lookup(s, err), seNotFound) << name;
        ExpectFileValues(s);
    }
}

TEST_F(SessionElementsLookup, NoEphemeris_KeepsTheFileValuesButWritesTheElements)
{
    sb.eph->SetPJ2000FileName(sb.Root() + "missing/PJ2000.DAT");
    TSessRec s = Session("433 Eros");
    std::string err;
    EXPECT_EQ(Lookup(s, err), seNoEphemeris);
    // rfind from position 0 is a test for the start of the text; what follows the bracket is left
    // open.
    EXPECT_EQ(err.rfind("Ephemeris not computed for 433 Eros (", 0), 0u) << err;
    ExpectFileValues(s);
    EXPECT_NE(s.Notes.find("[ORBITAL_ELEMENTS]"), std::string::npos);
    EXPECT_NE(s.Notes.find("[MIRSTATS]"), std::string::npos);
}

// A missing table is a lasting fault, so it is turned into a result and a text instead of being
// raised as a lock is. The text carries the cleaned name, "433 Eros" without brackets.
TEST_F(SessionElementsLookup, QueryErrorsBecomeTheExceptionText)
{
    sb.Open("asteroids.sdb")->ExecSQL("ALTER TABLE mpcorb RENAME TO mpcorb_old");
    TSessRec s = Session("(433) Eros");
    std::string err;
    EXPECT_EQ(Lookup(s, err), seError);
    EXPECT_EQ(err, ": Exception getting orbital elements for 433 Eros   May be a variable or comet");
    ExpectFileValues(s);
}

TEST_F(SessionElementsLookup, AnotherProgramsLockIsRaisedNotTakenForANonAsteroid)
{
    auto holder = sb.Open("asteroids.sdb");
    holder->ExecBatch("BEGIN EXCLUSIVE;");
    TElementsMemo memo;
    TSessRec s = Session("433 Eros");
    std::string err;
    // EXPECT_THROW would not show the exception itself, and IsLocked() is what separates a lock
    // from other database errors.
    try {
        Lookup(s, err, &memo);
        ADD_FAILURE() << "no lock raised; result text: " << err;
    } catch (const db::EDatabaseError& e) {
        EXPECT_TRUE(e.IsLocked()) << e.what();
    }
    ExpectFileValues(s);
    EXPECT_EQ(s.Notes, "[MIRSTATS]\nCount=3\n");
    // An entry left here would answer the retry below from the memo and turn a passing lock into a
    // lasting result.
    EXPECT_TRUE(memo.empty());
    holder->Rollback();
    // Once the lock has gone the same lookup answers.
    EXPECT_EQ(Lookup(s, err, &memo), seComputed) << err;
}

// Another program locks the asteroids database once the photometry run has
// begun (at its first turn of the message queue), past the run's wait: the
// run stops at the first session it looks up, says so in its box and its
// log, stores no session without the values the lock kept from it, and
// marks no file.
TEST(PhotometryRunOrbitLock, StopsTheRunAndMarksNothing)
{
    ImportSandbox sb;
    // The holder keeps its lock until the run is over, so a longer wait would only slow the test.
    sb.book->BusyTimeout = 50;
    const std::vector<std::string> namesBefore = FileNames(sb.PhotometryDir());
    auto holder = sb.Open("asteroids.sdb");
    bool locked = false;
    // The hook may be called many times, but a second BEGIN inside the open transaction would
    // fail, hence the flag. It is set after the statement, so it also proves that the lock was
    // really taken.
    sb.reporter.onProcessMessages = [&] {
        if (!locked) holder->ExecBatch("BEGIN EXCLUSIVE;");
        locked = true;
    };
    EXPECT_FALSE(sb.Run(Options(false, true, true, false)));
    ASSERT_TRUE(locked);
    holder->Rollback();

    const std::string file = sb.DatabaseDir() + "asteroids.sdb";
    // Exactly one box, however many sessions the folder holds.
    EXPECT_EQ(std::count(sb.reporter.messages.begin(), sb.reporter.messages.end(), LockedKindDatabaseText(file)),
              1)
        << ::testing::PrintToString(sb.reporter.messages);
    const std::string log = ReadFile(sb.LogPath());
    EXPECT_NE(log.find("2024-03-10_Eros_SESS.ini Session 433 Eros: SKIPPED  " + LockedDatabaseText(file)),
              std::string::npos)
        << log;
    // A lock must not be logged with the text that ordinary query errors get.
    EXPECT_EQ(log.find("Exception getting orbital elements"), std::string::npos) << log;
    EXPECT_EQ(FileNames(sb.PhotometryDir()), namesBefore);
    auto photometry = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*photometry, "SELECT count(*) FROM phsess"), 0);
}

}  // namespace
}  // namespace vxl
