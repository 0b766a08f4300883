// The photometry kind end to end on the version 10 fixture tree
// (tests/fixtures/v10/Photometry): rows against golden rows, failure lines,
// renamed files, reconciliation of sessions and observations, debug runs,
// aborts, database errors, emptying the tables first.
//
// The golden rows (tests/fixtures/golden/photometry/*.tsv) were checked value
// by value against the fixture files; the computed ephemeris values of the
// Eros sessions are checked against an independent two-body computation in
// ComputedValuesAgreeWithAnIndependentTwoBodyComputation. Run the tests with
// VXL_WRITE_GOLDEN=1 to rewrite the golden files after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "app/import/import_request.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "tests/app/golden_tables.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

using namespace phot_test;
using testing::ExpectTableMatchesGolden;

const char* const kTables[][2] = {
    {"phsess", "ID"},
    {"phsesscomps", "ID, Number"},
    {"phobs", "ID, ObsID"},
    {"phobscomps", "ID, ObsID, Number"},
};

TEST(PhotometryImportRun, FixtureTreeGivesTheGoldenRowsFailureLinesAndProcessedNames)
{
    ImportSandbox sb;
    const auto namesBefore = FileNames(sb.PhotometryDir());
    ASSERT_TRUE(sb.Run(Options(false, true, true, false)));

    auto cn = sb.Open("photometry.sdb");
    for (const auto& t : kTables) ExpectTableMatchesGolden(*cn, "photometry", t[0], t[1]);

    EXPECT_EQ(sb.Failures(), kFixtureFailures);
    EXPECT_EQ(ReadFile(sb.LogPath()), sb.book->FailedSL.Text());
    ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
    EXPECT_EQ(sb.reporter.logsShown[0], kFixtureFailures);
    EXPECT_EQ(sb.reporter.messages, std::vector<std::string>{"Errors saved in " + sb.LogPath()});

    EXPECT_NE(namesBefore, kFixtureNamesAfterMarking);
    EXPECT_EQ(FileNames(sb.PhotometryDir()), kFixtureNamesAfterMarking);
    EXPECT_FALSE(sb.reporter.windowShowing);
    EXPECT_EQ(sb.reporter.status, "Waiting");
    EXPECT_EQ(sb.reporter.percent, 0);

    const TPhotometryImportCounts& c = sb.importer->Counts();
    EXPECT_EQ(c.Pairs, 7);
    EXPECT_EQ(c.PairsSkippedProcessed, 1);
    EXPECT_EQ(c.PairsMarked, 4);
    EXPECT_EQ(c.RowsWritten, CountRows(*cn, "SELECT (SELECT count(*) FROM phsess) + (SELECT count(*) FROM "
                                            "phsesscomps) + (SELECT count(*) FROM phobs) + (SELECT count(*) "
                                            "FROM phobscomps)"));
}

TEST(PhotometryImportRun, ValuesThatLookLikeSQLAreStoredAsRead)
{
    ImportSandbox sb;
    ASSERT_TRUE(sb.Run(Options(false, true, false, false)));
    auto cn = sb.Open("photometry.sdb");
    const auto text = [&](const std::string& sql) { return cn->ExecSQLScalar(sql).AsString(); };

    const std::string sess = "(SELECT ID FROM phsess WHERE SessName = 'O''Brien''s rock')";
    EXPECT_EQ(text("SELECT Filter FROM phsess WHERE ID = " + sess), "R;");
    EXPECT_EQ(text("SELECT RA FROM phsess WHERE ID = " + sess), "ID");
    EXPECT_EQ(text("SELECT DC FROM phsess WHERE ID = " + sess), "a;b");
    EXPECT_EQ(text("SELECT Telescope FROM phsess WHERE ID = " + sess), "Tel;scope -- 1");
    EXPECT_EQ(text("SELECT Camera FROM phsess WHERE ID = " + sess), "SessName");
    EXPECT_EQ(text("SELECT MPCProfile FROM phsess WHERE ID = " + sess), "x'); DELETE FROM phsess; --");
    EXPECT_EQ(text("SELECT Name FROM phsesscomps WHERE Number = 1 AND ID = " + sess), "O'Neil;s star");
    EXPECT_EQ(text("SELECT Name FROM phsesscomps WHERE Number = 2 AND ID = " + sess), "-- Name");
    // Observation lines holding texts where numbers belong were refused
    // (each with its line); the session keeps its one sound observation.
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs WHERE ID = " + sess), 1);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobscomps WHERE ID = " + sess), 2);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs WHERE 'text' IN (typeof(UseObs), typeof(DateTime), "
                             "typeof(AirMass), typeof(ObjMag), typeof(ObjInstMag), typeof(ObjSNR))"),
              0);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobscomps WHERE 'text' IN (typeof(Number), typeof(Use), "
                             "typeof(Mag), typeof(InstMag), typeof(SNR))"),
              0);
    // Nothing was deleted or dropped by the texts.
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 8);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs"), 19);
}

// Every session and every non-blank observation line of the tree is either
// in the tables or named by a failure line (its own, its session's or its
// file's); the importer's counts agree with both.
TEST(PhotometryImportRun, EverySessionAndObservationIsWrittenOrNamedInAFailureLine)
{
    ImportSandbox sb;
    ASSERT_TRUE(sb.Run(Options(false, true, true, false)));
    const std::vector<std::string> lines = sb.Failures();
    auto cn = sb.Open("photometry.sdb");

    const auto fileSkipped = [&](const std::string& file) {
        for (const auto& l : lines)
            if (rtl::StartsText(file + " SKIPPED  ", l)) return true;
        return false;
    };
    const auto lineHas = [&](const std::string& file, const std::string& text) {
        for (const auto& l : lines)
            if (rtl::StartsText(file, l) && l.find(text) != std::string::npos) return true;
        return false;
    };

    // The fixture's sessions and observation lines, read independently.
    const std::string src = FixturePath("v10/Photometry/");
    int sessions = 0, sessionsKept = 0;
    std::int64_t observations = 0, observationsKept = 0;
    std::multiset<std::string> keptNames;
    for (const auto& e : fs::directory_iterator(src)) {
        const std::string file = e.path().filename().string();
        if (!rtl::MatchesMask(file, "*SESS*.ini") || rtl::EndsText("_P.INI", file)) continue;
        rtl::TMemIniFile sess(e.path().string());
        const std::string obsName = rtl::StringReplace(file, "_SESS", "_OBS", true);
        const std::string obsPath = rtl::ResolvePathCase(src + obsName);
        rtl::TMemIniFile obs(rtl::FileExists(obsPath) ? obsPath : std::string());
        const auto sections = sess.SectionNames();
        for (std::size_t k = 1; k < sections.size(); ++k) {
            const std::string& s = sections[k];
            std::vector<std::string> fields;
            const bool dataOK = SplitImportLine(rtl::Trim(sess.ReadString(s, "DATA", "")), fields) && fields.size() == 28;
            const std::string name = dataOK ? fields[1] : "";
            ++sessions;
            bool skipped = fileSkipped(file);
            if (!skipped && !dataOK) {
                EXPECT_TRUE(lineHas(file, " Session " + s + ": ")) << file << " " << s;
                skipped = true;
            }
            if (!skipped)
                skipped = lineHas(file, " Session " + name + ": SKIPPED") || lineHas(file, ": " + s + ": SKIPPED") ||
                          lineHas(file, " Session " + s + ": SKIPPED");
            if (!skipped) {
                ++sessionsKept;
                keptNames.insert(name);
            }
            const int numObs = obs.ReadInteger(s, "NumObs", 0);
            for (int j = 1; j <= numObs; ++j) {
                if (rtl::Trim(obs.ReadString(s, "OBS-" + std::to_string(j), "")).empty()) continue;
                ++observations;
                if (!skipped && !lineHas(file, " Session " + name + ": OBS-" + std::to_string(j) + " ")) ++observationsKept;
            }
        }
    }

    const TPhotometryImportCounts& c = sb.importer->Counts();
    EXPECT_EQ(c.SessionsSeen, sessions);
    EXPECT_EQ(c.SessionsWritten + c.SessionsSkipped + c.SessionsFailed, c.SessionsSeen);
    EXPECT_EQ(c.SessionsWritten, sessionsKept);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), sessionsKept);
    std::multiset<std::string> names;
    for (const auto& r : TableRows(*cn, "phsess", "ID")) names.insert(r[1].substr(1, r[1].size() - 2));
    keptNames.erase("O'Brien's rock");  // quote() doubles its quotes
    names.erase("O''Brien''s rock");
    EXPECT_EQ(names, keptNames);

    EXPECT_EQ(c.ObservationsSeen, observations);
    EXPECT_EQ(c.ObservationsWritten + c.ObservationsSkipped + c.ObservationsFailed, c.ObservationsSeen);
    EXPECT_EQ(c.ObservationsWritten, observationsKept);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs"), observationsKept);
}

// The computed values of the Eros sessions against an independent two-body
// computation of the same elements with the Earth of ERFA's epv00, made by
// tools/gen_session_ephemeris_reference.py (nothing of this program used):
// geometric distances, phase angle, H-G magnitude, all taken 0.25 days
// after the session time, and the magnitude changes against the session
// time and 0.5 days after it. The database holds the distances to 4
// decimals, the phase to 1 and the magnitude to 2: each tolerance is half
// that last digit and what the two computations may differ by (the
// integrated orbit against the two-body one). The changes are differences
// of magnitudes rounded to 4 decimals, so they may be off by a whole last
// digit.
TEST(PhotometryImportRun, ComputedValuesAgreeWithAnIndependentTwoBodyComputation)
{
    struct Ref {
        const char* name;
        double sessDate, earth, sun, phase, mag, dMinus, dPlus;
    };
    // name, session date, Earth distance, Sun distance, phase, magnitude, M1 - M0, M1 - M2
    const Ref refs[] = {
        {"433 Eros", 45361.25, 1.66228, 1.57753, 35.585, 13.4837, -0.00063, 0.00064},
        {"(433) Eros", 45362.35, 1.65556, 1.58052, 35.665, 13.4808, -0.00068, 0.00069},
        {"433 Eros", 45362.1, 1.65709, 1.57985, 35.647, 13.4815, -0.00066, 0.00068},
        {"433", 45361.9, 1.65832, 1.57930, 35.633, 13.4820, -0.00066, 0.00067},
    };
    ImportSandbox sb;
    ASSERT_TRUE(sb.Run(Options(false, true, false, false)));
    auto cn = sb.Open("photometry.sdb");
    for (const Ref& r : refs) {
        SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.sessDate));
        db::TQuery q(cn.get());
        q.SQL().Add("SELECT * FROM phsess WHERE SessName = ? AND abs(SessDate - ?) < 1e-6");
        q.Params(0).SetAsString(r.name);
        q.Params(1).SetAsFloat(r.sessDate);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1);
        EXPECT_NEAR(q.FieldByName("EarthDist").AsFloat(), r.earth, 5e-5 + 3e-5);
        EXPECT_NEAR(q.FieldByName("SunDist").AsFloat(), r.sun, 5e-5 + 3e-5);
        EXPECT_NEAR(q.FieldByName("Phase").AsFloat(), r.phase, 0.05 + 0.01);
        EXPECT_NEAR(q.FieldByName("EstMag").AsFloat(), r.mag, 0.005 + 0.001);
        EXPECT_NEAR(q.FieldByName("DeltaMagMinus").AsFloat(), r.dMinus, 1e-4 + 3e-5);
        EXPECT_NEAR(q.FieldByName("DeltaMagPlus").AsFloat(), r.dPlus, 1e-4 + 3e-5);
        EXPECT_NE(q.FieldByName("Notes").AsString().find("[ORBITAL_ELEMENTS]"), std::string::npos);
    }
}

std::map<std::string, std::string> DatabaseFiles(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = ReadFile(e.path().string());
    return files;
}

TEST(PhotometryImportRun, DebugRunLeavesEveryDatabaseByteIdenticalAndRenamesNothing)
{
    ImportSandbox sb;
    {
        auto cn = sb.Open("photometry.sdb");
        cn->ExecSQL("INSERT INTO phsess (ID, SessName) VALUES (5, 'kept')");
        cn->ExecSQL("INSERT INTO phobs (ID, ObsID) VALUES (5, 9)");
    }
    const auto before = DatabaseFiles(sb.DatabaseDir());
    const auto namesBefore = FileNames(sb.PhotometryDir());

    // Emptying first and marking processed are asked for, and still nothing happens.
    ASSERT_TRUE(sb.Run(Options(true, true, true, true)));

    EXPECT_EQ(DatabaseFiles(sb.DatabaseDir()), before);
    EXPECT_EQ(FileNames(sb.PhotometryDir()), namesBefore);
    // Everything was parsed and built: the same sessions as a real run, and the same lines.
    EXPECT_EQ(sb.importer->Counts().SessionsWritten, 8);
    EXPECT_EQ(sb.importer->Counts().ObservationsWritten, 19);
    EXPECT_EQ(sb.Failures(), kFixtureFailures);
}

TEST(PhotometryImportRun, AbortBetweenFilesKeepsCommittedPairsAndMarksOnlyThem)
{
    ImportSandbox sb;
    // The click on Abort arrives while the second pair is announced.
    sb.reporter.onProcessMessages = [&] {
        if (sb.reporter.status == "2024-03-11_Var") sb.book->Abort = true;
    };
    EXPECT_FALSE(sb.Run(Options(false, true, true, false)));

    auto cn = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 3);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs"), 7);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsesscomps WHERE ID NOT IN (SELECT ID FROM phsess)"), 0);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobscomps WHERE ID NOT IN (SELECT ID FROM phsess)"), 0);
    const auto names = FileNames(sb.PhotometryDir());
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-10_Eros_SESS_P.ini"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-10_Eros_OBS_P.ini"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-11_Var_SESS.ini"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-11_Var_OBS.ini"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "Bad_SESS.ini"));
    EXPECT_FALSE(sb.reporter.windowShowing);
    EXPECT_EQ(sb.reporter.status, "Waiting");
}

TEST(PhotometryImportRun, AbortInsideAFileKeepsWholeSessionsAndLeavesTheFileUnmarked)
{
    // A pair under its own name, and one an earlier run marked that is
    // imported again under "Process": its line must not call it unmarked.
    const struct {
        const char* what;
        bool markedBefore;
        const char* sess;
        const char* obs;
        const char* line;
    } cases[] = {
        {"unmarked", false, "2024-03-10_Eros_SESS.ini", "2024-03-10_Eros_OBS.ini",
         "2024-03-10_Eros_SESS.ini: Data added but not marked PROCESSED    "},
        {"marked by an earlier run", true, "2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini",
         "2024-03-10_Eros_SESS_P.ini: Data added in part; the file keeps the PROCESSED mark of an earlier run    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportSandbox sb;
        if (c.markedBefore)
            for (const char* f : {"2024-03-10_Eros_SESS", "2024-03-10_Eros_OBS"})
                std::filesystem::rename(sb.PhotometryDir() + f + ".ini", sb.PhotometryDir() + f + "_P.ini");
        // The message queue runs when the first pair is announced, then after
        // each of its sessions: the click on Abort arrives after the first one.
        int pumps = 0;
        sb.reporter.onProcessMessages = [&] {
            if (++pumps == 2) sb.book->Abort = true;
        };
        EXPECT_FALSE(sb.Run(Options(false, !c.markedBefore, true, false)));

        auto cn = sb.Open("photometry.sdb");
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 1);
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsesscomps"), 3);
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs"), 4);
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobscomps"), 12);
        const auto names = FileNames(sb.PhotometryDir());
        EXPECT_TRUE(std::count(names.begin(), names.end(), c.sess));
        EXPECT_TRUE(std::count(names.begin(), names.end(), c.obs));
        const auto lines = sb.Failures();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), sb.PhotometryDir() + c.line), 1)
            << ::testing::PrintToString(lines);
        if (c.markedBefore) {
            for (const std::string& l : lines) EXPECT_EQ(l.find("not marked"), std::string::npos) << l;
        }
    }
}

// The run keeps its savepoints' pages in memory on the connection it writes. That connection is the program's own: whatever
// ends the run, it gets its own settings back.
TEST(PhotometryImportRun, TheConnectionGetsItsOwnSettingsBackHoweverTheRunEnds)
{
    enum class TEnd { Finished, Aborted, DatabaseError, Exception };
    const struct {
        const char* name;
        TEnd end;
    } cases[] = {
        {"runs to its end", TEnd::Finished},
        {"aborted inside a file", TEnd::Aborted},
        {"a session refused by the database", TEnd::DatabaseError},
        {"stopped by an exception", TEnd::Exception},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportSandbox sb;
        if (c.end == TEnd::DatabaseError)
            sb.Open("photometry.sdb")
                ->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON phobs WHEN NEW.DateTime = 45361.302 "
                          "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        db::TConnection& conn = sb.dm->fdcnxPhotometry;
        std::int64_t tempStoreInRun = -1;
        int pumps = 0;
        sb.reporter.onProcessMessages = [&] {
            if (++pumps == 1) tempStoreInRun = conn.ExecSQLScalar("PRAGMA temp_store").AsInteger();
            if (pumps < 2) return;
            if (c.end == TEnd::Aborted) sb.book->Abort = true;
            if (c.end == TEnd::Exception) throw std::runtime_error("the window went away");
        };
        if (c.end == TEnd::Exception)
            EXPECT_THROW(sb.Run(Options(false, true, true, false)), std::runtime_error);
        else
            sb.Run(Options(false, true, true, false));

        EXPECT_EQ(tempStoreInRun, RunTempStoreMemory);
        // The connection stays open on the database, with the value it was
        // opened with.
        ASSERT_TRUE(conn.Connected());
        EXPECT_FALSE(conn.InTransaction());
        EXPECT_EQ(conn.ExecSQLScalar("PRAGMA temp_store").AsInteger(), 0);
        EXPECT_EQ(sb.book->ConnectionSettings.Applied(), 0u);
    }
}

TEST(PhotometryImportRun, DatabaseErrorRollsBackTheSessionAndLeavesThePairUnmarked)
{
    ImportSandbox sb;
    {
        auto cn = sb.Open("photometry.sdb");
        // The second observation of "2024 XQ" cannot be stored.
        cn->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON phobs WHEN NEW.DateTime = 45361.302 "
                    "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    }
    ASSERT_TRUE(sb.Run(Options(false, true, true, false)));
    auto cn = sb.Open("photometry.sdb");

    // Nothing of the failed session is left, and the next one took its identifier.
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess WHERE SessName = '2024 XQ'"), 0);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsesscomps WHERE Name LIKE 'GSC%'"), 0);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs WHERE DateTime = 45361.301"), 0);
    EXPECT_EQ(CountRows(*cn, "SELECT ID FROM phsess WHERE SessName = 'O''Brien''s rock'"), 2);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 7);

    const auto lines = sb.Failures();
    const std::string fatal = "2024-03-10_Eros_SESS.ini Session 2024 XQ: FATAL ERROR: Failed adding session/comps "
                              "to database  \r  disk says no";
    EXPECT_TRUE(std::count(lines.begin(), lines.end(), fatal));
    EXPECT_TRUE(std::count(lines.begin(), lines.end(),
                           sb.PhotometryDir() + "2024-03-10_Eros_SESS.ini: Data added but not marked PROCESSED    "));
    const auto names = FileNames(sb.PhotometryDir());
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-10_Eros_SESS.ini"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "2024-03-11_Var_SESS_P.ini"));
    EXPECT_EQ(sb.importer->Counts().SessionsFailed, 1);
    EXPECT_EQ(sb.importer->Counts().ObservationsFailed, 2);
}

void FillOldRows(db::TConnection& cn)
{
    cn.ExecSQL("INSERT INTO phsess (ID, SessName) VALUES (41, 'old')");
    cn.ExecSQL("INSERT INTO phsesscomps (ID, Number, Name) VALUES (41, 1, 'old')");
    cn.ExecSQL("INSERT INTO phobs (ID, ObsID) VALUES (41, 500)");
    cn.ExecSQL("INSERT INTO phobscomps (ID, ObsID, Number) VALUES (41, 500, 1)");
}

TEST(PhotometryImportRun, NewIdentifiersFollowTheHighestExistingOnes)
{
    ImportSandbox sb;
    FillOldRows(*sb.Open("photometry.sdb"));
    ASSERT_TRUE(sb.Run(Options(false, true, false, false)));
    auto cn = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*cn, "SELECT min(ID) FROM phsess WHERE ID <> 41"), 42);
    EXPECT_EQ(CountRows(*cn, "SELECT max(ID) FROM phsess"), 49);
    EXPECT_EQ(CountRows(*cn, "SELECT min(ObsID) FROM phobs WHERE ObsID <> 500"), 501);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'old'"), 1);
}

TEST(PhotometryImportRun, EmptyingFirstRemovesOldRowsOrNothingAtAll)
{
    {
        ImportSandbox sb;
        FillOldRows(*sb.Open("photometry.sdb"));
        ASSERT_TRUE(sb.Run(Options(true, true, false, false)));
        auto cn = sb.Open("photometry.sdb");
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'old'"), 0);
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs WHERE ObsID = 500"), 0);
        EXPECT_EQ(CountRows(*cn, "SELECT min(ID) FROM phsess"), 1);
        EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 8);
    }
    {
        ImportSandbox sb;
        auto setup = sb.Open("photometry.sdb");
        FillOldRows(*setup);
        // The third of the four deletions fails: the first two must not stay done.
        setup->ExecSQL("CREATE TRIGGER keep BEFORE DELETE ON phobs BEGIN SELECT RAISE(ABORT, 'locked'); END");
        setup.reset();
        EXPECT_FALSE(sb.Run(Options(true, true, true, false)));
        auto cn = sb.Open("photometry.sdb");
        for (const auto& t : kTables) EXPECT_EQ(CountRows(*cn, std::string("SELECT count(*) FROM ") + t[0]), 1) << t[0];
        EXPECT_EQ(sb.Failures(), (std::vector<std::string>{kFixtureFailures[0],
                                                            "Error truncating core Photometry DB tables  locked  "}));
        // The user is told why nothing was imported.
        EXPECT_EQ(ReadFile(sb.LogPath()), sb.book->FailedSL.Text());
        ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
        EXPECT_EQ(sb.reporter.logsShown[0], sb.Failures());
        EXPECT_EQ(FileNames(sb.PhotometryDir()), FileNames(FixturePath("v10/Photometry")));
    }
}

// A pair exported again beside its marked session file (X_SESS_P.ini,
// X_SESS.ini and X_OBS.ini): the pair is complete and is imported; the
// start-of-run repair does not take its observation file away as the
// partner of the marked session file.
TEST(PhotometryImportRun, APairExportedAgainBesideItsMarkedSessionFileIsImported)
{
    ImportSandbox plain;
    ASSERT_TRUE(plain.Run(Options(false, true, true, false)));
    ImportSandbox sb;
    fs::copy_file(sb.PhotometryDir() + "2024-03-10_Eros_SESS.ini", sb.PhotometryDir() + "2024-03-10_Eros_SESS_P.ini");
    ASSERT_TRUE(sb.Run(Options(false, true, true, false)));
    const std::string sessions = "SELECT group_concat(SessName || ' ' || SessDate, '; ') FROM "
                                 "(SELECT SessName, SessDate FROM phsess ORDER BY SessDate)";
    const std::string stored = sb.Open("photometry.sdb")->ExecSQLScalar(sessions).AsString();
    EXPECT_EQ(stored, plain.Open("photometry.sdb")->ExecSQLScalar(sessions).AsString());
    EXPECT_NE(stored.find("Eros"), std::string::npos) << stored;
    const auto failures = sb.Failures();
    EXPECT_EQ(std::count_if(failures.begin(), failures.end(),
                            [](const std::string& l) {
                                for (const char* part : {"left as it is: both", "2024-03-10_Eros_SESS.ini",
                                                         "2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS.ini"})
                                    if (l.find(part) == std::string::npos) return false;
                                return true;
                            }),
              1)
        << sb.book->FailedSL.Text();
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + "2024-03-10_Eros_SESS_P.ini"));
}

TEST(PhotometryImportRun, ProcessedPairsAreImportedAgainWhenAskedAndKeepTheirNames)
{
    ImportSandbox sb;
    ASSERT_TRUE(sb.Run(Options(false, false, true, false)));
    auto cn = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 9);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess WHERE abs(SessDate - 45362.2) < 1e-9"), 1);
    EXPECT_EQ(sb.importer->Counts().PairsSkippedProcessed, 0);
    EXPECT_EQ(FileNames(sb.PhotometryDir()), kFixtureNamesAfterMarking);
}

// "Process" over pairs imported before: each session found stored (same
// name, date, filter and band) is replaced under its identifier, its
// observations keep theirs, and nothing is added twice.
TEST(PhotometryImportRun, ImportingAgainReplacesEverySessionUnderItsIdentifiers)
{
    ImportSandbox sb;
    const auto snapshot = [&] {
        auto cn = sb.Open("photometry.sdb");
        std::vector<std::vector<std::vector<std::string>>> all;
        for (const auto& t : kTables) all.push_back(TableRows(*cn, t[0], t[1]));
        return all;
    };
    ASSERT_TRUE(sb.Run(Options(false, false, false, false)));
    const auto first = snapshot();
    const int written = sb.importer->Counts().SessionsWritten;
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 0);

    sb.importer->ResetCounts();
    ASSERT_TRUE(sb.Run(Options(false, false, false, false)));
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(sb.importer->Counts().SessionsWritten, written);
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, written);

    // A session with fewer observations than before keeps no stale rows.
    sb.importer->ResetCounts();
    const std::string obsFile = sb.PhotometryDir() + "2024-03-10_Eros_OBS.ini";
    std::string text = ReadFile(obsFile);
    text.replace(text.find("[2024 XQ]\nNumObs=2"), 18, "[2024 XQ]\nNumObs=1");
    std::ofstream(obsFile, std::ios::binary) << text;
    ASSERT_TRUE(sb.Run(Options(false, false, false, false)));
    auto cn = sb.Open("photometry.sdb");
    const std::string xq = "(SELECT ID FROM phsess WHERE SessName = '2024 XQ')";
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess WHERE SessName = '2024 XQ'"), 1);
    EXPECT_EQ(CountRows(*cn, "SELECT group_concat(ObsID) FROM phobs WHERE ID = " + xq), 5);
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobscomps WHERE ObsID = 6"), 0);
    const std::size_t before = first[2].size();
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phobs"), std::int64_t(before) - 1);
}

// A run keeps the next identifiers in memory across its commits, and the
// sessions it wrote are never the sessions stored before of later ones: a
// pair met again under another name (committed pair by pair) is stored a
// second time, and the identifiers go on from the run's own, neither
// clashing nor leaving a gap.
TEST(PhotometryImportRun, PairMetTwiceInOneRunIsStoredTwiceWithIdentifiersGoingOnAcrossCommits)
{
    const auto run = [](bool copy) {
        ImportSandbox sb;
        sb.importer->CommitInterval = std::chrono::milliseconds(0);
        FillOldRows(*sb.Open("photometry.sdb"));
        if (copy)
            for (const char* part : {"SESS", "OBS"})
                fs::copy_file(sb.PhotometryDir() + "2024-03-10_Eros_" + part + ".ini",
                              sb.PhotometryDir() + "2024-03-10_Eros_again_" + part + ".ini");
        EXPECT_TRUE(sb.Run(Options(false, true, false, false)));
        auto cn = sb.Open("photometry.sdb");
        std::vector<std::int64_t> figures = {
            CountRows(*cn, "SELECT count(*) FROM phsess"),
            CountRows(*cn, "SELECT max(ID) - 41 - (SELECT count(*) FROM phsess WHERE ID <> 41) FROM phsess"),
            CountRows(*cn, "SELECT count(*) FROM (SELECT SessName FROM phsess GROUP BY SessName, SessDate, Filter, "
                           "MagBand HAVING count(*) = 2)")};
        return std::make_pair(figures, sb.importer->Counts());
    };
    const auto [once, onceCounts] = run(false);
    const auto [twice, twiceCounts] = run(true);
    EXPECT_EQ(once[1], 0);  // no gap
    EXPECT_EQ(twice[1], 0);
    EXPECT_EQ(once[2], 0);
    EXPECT_EQ(twice[2], 3);  // the three sessions of the pair, each stored twice
    EXPECT_EQ(twice[0], once[0] + 3);
    EXPECT_EQ(twiceCounts.SessionsReplaced, 0);
    EXPECT_EQ(twiceCounts.SessionsWritten, onceCounts.SessionsWritten + 3);
}

TEST(PhotometryImportRun, MissingDatabaseOrMissingPairsEndTheKindWithAMessage)
{
    {
        ImportSandbox sb;
        fs::remove(sb.DatabaseDir() + "photometry.sdb");
        EXPECT_FALSE(sb.Run(Options(false, true, true, false)));
        EXPECT_EQ(sb.reporter.messages,
                  std::vector<std::string>{"The photometry tables were not found in " + sb.DatabaseDir()});
        EXPECT_FALSE(fs::exists(sb.DatabaseDir() + "photometry.sdb"));
    }
    {
        ImportSandbox sb;
        for (const auto& n : FileNames(sb.PhotometryDir()))
            if (n.find("OBS") != std::string::npos || n.find("obs") != std::string::npos)
                fs::remove(sb.PhotometryDir() + n);
        EXPECT_FALSE(sb.Run(Options(false, true, true, false)));
        // The session files left without a partner are named in the kind's log.
        EXPECT_EQ(sb.reporter.messages, (std::vector<std::string>{"No Sess[_P]/Obs[_P] pairs found",
                                                                  "Errors saved in " + sb.LogPath()}));
        ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
        const auto& shown = sb.reporter.logsShown[0];
        for (const std::string name : {"2024-03-10_Eros", "Orphan", "Bad"})
            EXPECT_TRUE(std::count(shown.begin(), shown.end(),
                                   name + "_SESS.ini SKIPPED  No observation file " + name + "_OBS.ini found    "))
                << name;
        EXPECT_TRUE(fs::exists(sb.LogPath()));
        EXPECT_EQ(sb.reporter.status, "Waiting");
        EXPECT_FALSE(sb.reporter.windowShowing);
    }
    {
        // No session file at all: the message alone, and an earlier log stays.
        ImportSandbox sb;
        for (const auto& n : FileNames(sb.PhotometryDir())) fs::remove(sb.PhotometryDir() + n);
        std::ofstream(sb.LogPath()) << "earlier run\r\n";
        EXPECT_FALSE(sb.Run(Options(false, true, true, false)));
        EXPECT_EQ(sb.reporter.messages, std::vector<std::string>{"No Sess[_P]/Obs[_P] pairs found"});
        EXPECT_TRUE(sb.reporter.logsShown.empty());
        EXPECT_TRUE(fs::exists(sb.LogPath()));
        EXPECT_EQ(sb.reporter.status, "Waiting");
    }
}

TEST(PhotometryImportRun, RunsAsTheFirstCoreFilesKindOfTheEngine)
{
    ImportSandbox sb;
    TImportEngine engine(sb.reporter);
    TPhotometryImporter importer(engine.Book, *sb.dm, *sb.eph, sb.userExports);
    engine.Book.LogsDir = sb.LogsDir();
    engine.V12Path = sb.DatabaseDir();
    engine.V10.V10Photometry = sb.PhotometryDir();
    engine.Routines.PhSessObs = [&](TImportEngine& e, TImportMeter meter) {
        return importer.DoPHSessObsImport(e.V12Path, e.V10.V10Photometry, meter);
    };
    engine.Book.Options = Options(false, true, true, false);
    engine.ProcessCoreFiles({true, false, false, false});
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 8);
    EXPECT_EQ(FileNames(sb.PhotometryDir()), kFixtureNamesAfterMarking);
    EXPECT_TRUE(fs::exists(sb.LogPath()));
}

TEST(PhotometryImportPair, WorkDatabasePairTakesTheNameOverride)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    const std::string dir = sb.PhotometryDir();
    EXPECT_TRUE(sb.importer->ImportSessionPair(false, "Group A", dir + "2024-03-11_Var_SESS.ini",
                                               dir + "2024-03-11_Var_OBS.ini"));
    EXPECT_TRUE(sb.importer->LastPairComplete());
    auto work = sb.Open("tmpphotometry.sdb");
    EXPECT_EQ(CountRows(*work, "SELECT count(*) FROM phsess WHERE SessName = 'Group A'"), 3);
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
    EXPECT_FALSE(sb.userExports.Connected());
    // The override names no asteroid: the file's values stay and the user is told.
    const auto lines = sb.Failures();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Group A: CAUTION  No orbital") != std::string::npos; }),
              3);
}

}  // namespace
}  // namespace vxl
