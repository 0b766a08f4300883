// The photometry importer under hostile files and a faulty machine: counts
// that would loop or overflow, truncated and overlong observation lists,
// special files, files replaced under the run, stray bytes, a database
// locked by another program, and a transaction SQLite rolls back itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "test_photometry_import_support.h"
#include "tests/platform/child_process_support.h"

namespace vxl {
namespace {

using namespace phot_test;

const std::string kHeader =
    "[SESSIONS]\nSessionCount={n}\nDataColumns=Tag;SessName;SessDate\nCompsColumns=Use;Name;RA\n";
const std::string kComp = "1;TYC 1;152.1;10.1;12.3;0.5;1;0;1;13.1;12.5;12.1;11.8;12.9;12.3;12.0;11.9;0.6;0.4;0.7;"
                          "0.6;0.3;0.1;0;512.25;384.5";
const std::string kObs = "1;45361.2512;1.23;11.2;-8.7;123.4;1;1;12.3;-9.1;210.5;2;1;12.9;-8.6;180.2";

std::string Data(const std::string& name, int k)
{
    return "DATA=1;" + name + ";45361." + std::to_string(20 + k) +
           ";2024-03-10;C;V;V-R;0.45;0.01;11.2;0.01;0.02;0.15;0;0;25;123.4;2.3;0.9;1.6;10 12 13;+10 11 12;Tel;3910;"
           "Cam;-20;120;Default\n";
}

// A session section S<k> with two comparison stars.
std::string Session(int k, const std::string& name = "")
{
    return "[S" + std::to_string(k) + "]\n" + Data(name.empty() ? "X/S" + std::to_string(k) : name, k) +
           "COMP1=" + kComp + "\nCOMP2=" + kComp + "\n";
}

// An observation section with NumObs and NumComps as given and the lines.
std::string ObsSection(int k, const std::string& numObs, const std::string& numComps,
                       const std::vector<std::string>& lines)
{
    std::string s = "[S" + std::to_string(k) + "]\nNumObs=" + numObs + "\nNumComps=" + numComps + "\n";
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

std::string Header(int n) { return rtl::StringReplace(kHeader, "{n}", std::to_string(n)); }

std::string Obs(int j, const std::string& line = kObs) { return "OBS-" + std::to_string(j) + "=" + line; }

// Lines holding text, and whether any does.
std::vector<std::string> LinesWith(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> r;
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) r.push_back(l);
    return r;
}

struct PairCase {
    const char* name;
    std::string sess, obs;
    const char* line;  // a failure line holds this
    int sessions;      // sessions stored
    std::int64_t obsRows;
    bool complete;     // the pair may be marked
};

class HostilePair : public ::testing::TestWithParam<PairCase> {};

TEST_P(HostilePair, IsImportedAsFarAsItHoldsWithALineAndNoWrongMark)
{
    const PairCase& c = GetParam();
    ImportSandbox sb;
    const std::string s = sb.Root() + "H_SESS.ini", o = sb.Root() + "H_OBS.ini";
    std::ofstream(s) << c.sess;
    std::ofstream(o) << c.obs;
    // The pair runs in a child under a time limit: before the change a
    // NumObs of 2147483647 looped for ever.
    const auto r = vxl::testing::RunInChild(
        [&] {
            sb.book->BeginRun(Options(false, true, true, false));
            sb.importer->ImportSessionPair(true, "", s, o);
            const bool lineFound = !LinesWith(sb.Failures(), c.line).empty();
            if (!lineFound)
                for (const auto& l : sb.Failures()) std::fprintf(stderr, "line: %s\n", l.c_str());
            return (lineFound ? 0 : 1) | (sb.importer->LastPairComplete() == c.complete ? 0 : 2);
        },
        std::chrono::seconds(30));
    ASSERT_FALSE(r.TimedOut) << "the import did not end";
    EXPECT_EQ(r.ExitCode & 1, 0) << "no failure line holds: " << c.line;
    EXPECT_EQ(r.ExitCode & 2, 0) << "pair completeness should be " << c.complete;
    EXPECT_EQ(r.ExitCode & ~3, 0) << "exit " << r.ExitCode;
    auto db = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phsess"), c.sessions);
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phobs"), c.obsRows);
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phobscomps WHERE NOT EXISTS (SELECT 1 FROM phobs AS o WHERE "
                             "o.ID = phobscomps.ID AND o.ObsID = phobscomps.ObsID)"),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, HostilePair,
    ::testing::Values(
        PairCase{"NumObsOfIntMax", Header(1) + Session(1), ObsSection(1, "2147483647", "2", {Obs(1), Obs(2)}),
                 "Session X/S1: SKIPPED  NumObs 2147483647 is out of range", 0, 0, false},
        PairCase{"NegativeNumObs", Header(1) + Session(1), ObsSection(1, "-3", "2", {Obs(1)}),
                 "NumObs -3 is out of range", 0, 0, false},
        // 5 * NumComps overflowed an int.
        PairCase{"NumCompsOverflowing", Header(1) + Session(1), ObsSection(1, "1", "429496730", {Obs(1)}),
                 "Session X/S1: SKIPPED  NumComps 429496730 is outside 0 to 15", 0, 0, false},
        PairCase{"NegativeNumComps", Header(1) + Session(1), ObsSection(1, "1", "-1", {Obs(1)}),
                 "NumComps -1 is outside 0 to 15", 0, 0, false},
        // A truncated file: the lines there are imported, the pair is not marked.
        PairCase{"LinesMissingBelowNumObs", Header(1) + Session(1), ObsSection(1, "5", "2", {Obs(1), Obs(3)}),
                 "Session X/S1: OBS-2, OBS-4 to OBS-5 missing below NumObs 5", 1, 2, false},
        PairCase{"LinesBeyondNumObs", Header(1) + Session(1),
                 ObsSection(1, "1", "2", {Obs(1), Obs(2), "OBS-x=" + kObs}),
                 "Session X/S1: OBS-2, OBS-x beyond NumObs 1; not imported", 1, 1, true},
        PairCase{"CompBeyondFifteen", Header(1) + Session(1) + "COMP16=" + kComp + "\nCOMP20=" + kComp + "\n",
                 ObsSection(1, "1", "2", {Obs(1)}), "Session X/S1: CAUTION  COMP16, COMP20 not imported", 1, 1,
                 true},
        // Two measurements of star 1 in one line: the second overwrote the first.
        PairCase{"NumberTwiceInALine", Header(1) + Session(1),
                 ObsSection(1, "2", "2", {Obs(1), Obs(2, "1;45361.3;1.2;11.2;-8.7;123;1;1;12.3;-9.1;210;1.0;1;12.9;-8.6;180")}),
                 "Session X/S1: OBS-2 comparison star Number 1.0 is given twice", 1, 1, true},
        PairCase{"SessionCountBelowSections", Header(1) + Session(1) + Session(2),
                 ObsSection(1, "1", "2", {Obs(1)}) + ObsSection(2, "1", "2", {Obs(1)}),
                 "H_SESS.ini Session S2: SKIPPED  The section is beyond SessionCount 1", 1, 1, true},
        PairCase{"NegativeSessionCount", Header(-1) + Session(1), ObsSection(1, "1", "2", {Obs(1)}),
                 "H_SESS.ini SKIPPED  The SessionCount line is -1", 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostilePairFiles, AFileThatCannotBeReadIsSaidToBeSo)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    const std::string dir = sb.PhotometryDir();
    ASSERT_EQ(std::remove((dir + "2024-03-11_Var_OBS.ini").c_str()), 0);
    EXPECT_FALSE(sb.importer->ImportSessionPair(true, "", dir + "2024-03-11_Var_SESS.ini", dir + "2024-03-11_Var_OBS.ini"));
    const auto lines = sb.Failures();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(rtl::StartsText("2024-03-11_Var_OBS.ini SKIPPED  The file could not be read: ", lines[0])) << lines[0];
    EXPECT_NE(lines[0].find("No such file or directory"), std::string::npos) << lines[0];
    EXPECT_FALSE(sb.importer->LastPairComplete());

    sb.book->BeginRun(Options(false, true, true, false));
    sb.importer->ImportSessionPair(true, "", dir + "Gone_SESS.ini", dir + "Gone_OBS.ini");
    ASSERT_EQ(sb.Failures().size(), 1u);
    EXPECT_TRUE(LinesWith(sb.Failures(), "SessionCount").empty()) << sb.Failures()[0];
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
}

TEST(HostilePairFiles, SpecialFilesAreNeverOpenedAndSaySo)
{
    ImportSandbox sb;
    const std::string dir = sb.PhotometryDir();
    ASSERT_EQ(::mkfifo((dir + "Pipe_SESS.ini").c_str(), 0600), 0);
    // A regular session file whose observation partner is a FIFO.
    std::ofstream(dir + "Fed_SESS.ini") << Header(1) + Session(1);
    ASSERT_EQ(::mkfifo((dir + "Fed_OBS.ini").c_str(), 0600), 0);
    const auto r = vxl::testing::RunInChild(
        [&] {
            sb.Run(Options(false, true, true, false));
            const auto lines = sb.Failures();
            const bool pipe = !LinesWith(lines, "Pipe_SESS.ini SKIPPED  It is not a regular file").empty();
            const bool fed = !LinesWith(lines, "Fed_OBS.ini SKIPPED  The file could not be read").empty() &&
                             !LinesWith(lines, "a FIFO").empty();
            return (pipe ? 0 : 1) | (fed ? 0 : 2);
        },
        std::chrono::seconds(30));
    ASSERT_FALSE(r.TimedOut) << "the run blocked on a FIFO";
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(rtl::FileExists(dir + "Fed_SESS.ini")) << "a pair not read was marked";
}

TEST(HostilePairFiles, AFileReplacedAfterItWasReadIsNotMarked)
{
    ImportSandbox sb;
    const std::string dir = sb.PhotometryDir();
    bool replaced = false;
    int pumps = 0;
    sb.reporter.onProcessMessages = [&] {
        // Inside the Var pair, after its files were read: the first pump of
        // the pair is its progress step, the next one follows its session.
        if (replaced || sb.reporter.status != "2024-03-11_Var" || ++pumps < 2) return;
        std::ofstream(dir + "new.tmp") << Header(1) + Session(1);
        std::rename((dir + "new.tmp").c_str(), (dir + "2024-03-11_Var_SESS.ini").c_str());
        replaced = true;
    };
    sb.Run(Options(false, true, true, false));
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(rtl::FileExists(dir + "2024-03-11_Var_SESS.ini"));
    EXPECT_TRUE(rtl::FileExists(dir + "2024-03-11_Var_OBS.ini"));
    const auto lines = LinesWith(sb.Failures(), "2024-03-11_Var_SESS.ini: RENAME FAILED");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("changed after it was read"), std::string::npos);
    // The pairs not touched are marked as before.
    EXPECT_TRUE(rtl::FileExists(dir + "2024-03-10_Eros_SESS_P.ini"));
}

TEST(HostilePairFiles, StrayBytesKeepTheUtf8TextsAndGiveACaution)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    const std::string s = sb.Root() + "Enc_SESS.ini", o = sb.Root() + "Enc_OBS.ini";
    // "Jürgen" in UTF-8, and one Windows-1252 byte (é) in the telescope field.
    std::ofstream(s) << Header(1) + rtl::StringReplace(Session(1, "J\xC3\xBCrgen"), ";Tel;", ";T\xE9l;");
    std::ofstream(o) << ObsSection(1, "1", "2", {Obs(1)});
    EXPECT_TRUE(sb.importer->ImportSessionPair(true, "", s, o));
    auto db = sb.Open("photometry.sdb");
    EXPECT_EQ(db->ExecSQLScalar("SELECT SessName FROM phsess").AsString(), "J\xC3\xBCrgen");
    EXPECT_EQ(db->ExecSQLScalar("SELECT Telescope FROM phsess").AsString(), "T\xC3\xA9l");
    EXPECT_EQ(LinesWith(sb.Failures(), "Enc_SESS.ini: CAUTION  1 byte(s) that are not UTF-8 were read as "
                                       "Windows-1252")
                  .size(),
              1u);
    EXPECT_TRUE(LinesWith(sb.Failures(), "Enc_OBS.ini").empty());
}

// A session name of 50 MB, through the whole kind (the folder read, the pair
// imported and marked): the name is stored whole, the orbital elements are
// looked up under its first 255 bytes, and every line the user sees holds a
// cut of it, not the name.
TEST(HostilePairFiles, AHugeSessionNameIsStoredWholeAndCutInTheLines)
{
    ImportSandbox sb;
    const std::string dir = sb.Root() + "Big/";
    fs::create_directories(dir);
    const std::size_t size = 5 + (50 << 20);
    {
        // The name goes to the file in pieces (the session built around a
        // stand-in), not copied into one text first.
        const std::string around = Header(1) + Session(1, "@");
        const std::size_t at = around.find('@');
        std::ofstream f(dir + "Big_SESS.ini", std::ios::binary);
        f << around.substr(0, at) << "Eros ";
        const std::string piece(1 << 20, 'n');
        for (int i = 0; i < 50; ++i) f << piece;
        f << around.substr(at + 1);
    }
    std::ofstream(dir + "Big_OBS.ini") << ObsSection(1, "1", "2", {Obs(1)});
    sb.book->BeginRun(Options(false, true, true, false));
    EXPECT_TRUE(sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir));
    EXPECT_TRUE(rtl::FileExists(dir + "Big_SESS_P.ini"));
    EXPECT_TRUE(rtl::FileExists(dir + "Big_OBS_P.ini"));
    auto db = sb.Open("photometry.sdb");
    // One row, whose name is the file's whole: its size and its head are
    // read as a blob's, without loading the 50 MB.
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phsess"), 1);
    sqlite3_blob* blob = nullptr;
    ASSERT_EQ(sqlite3_blob_open(db->Handle(), "main", "phsess", "SessName", CountRows(*db, "SELECT rowid FROM phsess"),
                                0, &blob),
              SQLITE_OK);
    char head[9] = {};
    EXPECT_EQ(std::size_t(sqlite3_blob_bytes(blob)), size);
    EXPECT_EQ(sqlite3_blob_read(blob, head, 8, 0), SQLITE_OK);
    sqlite3_blob_close(blob);
    EXPECT_STREQ(head, "Eros nnn");
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phobs"), 1);
    for (const std::string& line : sb.Failures()) EXPECT_LT(line.size(), 2000u) << line.substr(0, 200);
}

TEST(HostilePairFiles, Utf16WithoutAByteOrderMarkIsReadAsUtf16)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        ImportSandbox sb;
        sb.book->BeginRun(Options(false, true, true, false));
        const std::string s = sb.Root() + "U16_SESS.ini", o = sb.Root() + "U16_OBS.ini";
        std::string wide;
        for (char ch : Header(1) + Session(1, "Wide")) wide += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
        std::ofstream(s, std::ios::binary) << wide;
        std::ofstream(o) << ObsSection(1, "1", "2", {Obs(1)});
        EXPECT_TRUE(sb.importer->ImportSessionPair(true, "", s, o));
        EXPECT_EQ(sb.Open("photometry.sdb")->ExecSQLScalar("SELECT SessName FROM phsess").AsString(), "Wide");
    }
}

TEST(HostilePairDatabase, SessionIDsGoOnPast32Bits)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    {
        auto db = sb.Open("photometry.sdb");
        db->ExecSQL("INSERT INTO phsess (ID, SessName) VALUES (4294967295, 'old')");
        db->ExecSQL("INSERT INTO phsesscomps (ID, Number) VALUES (4294967295, 1)");
    }
    const std::string s = sb.Root() + "Id_SESS.ini", o = sb.Root() + "Id_OBS.ini";
    std::ofstream(s) << Header(2) + Session(1) + Session(2);
    std::ofstream(o) << ObsSection(1, "1", "2", {Obs(1)}) + ObsSection(2, "1", "2", {Obs(1)});
    EXPECT_TRUE(sb.importer->ImportSessionPair(true, "", s, o));
    auto db = sb.Open("photometry.sdb");
    EXPECT_EQ(TableRows(*db, "phsess", "ID").size(), 3u);
    EXPECT_EQ(db->ExecSQLScalar("SELECT group_concat(ID || ':' || SessName, ' ') FROM phsess ORDER BY ID").AsString(),
              "4294967295:old 4294967296:X/S1 4294967297:X/S2");
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phobs WHERE ID NOT IN (SELECT ID FROM phsess)"), 0);
    EXPECT_EQ(CountRows(*db, "SELECT count(*) FROM phsesscomps WHERE ID = 4294967295"), 1);
}

TEST(HostilePairDatabase, ARollbackByTheDatabaseIsReportedWithItsCause)
{
    ImportSandbox sb;
    sb.book->BeginRun(Options(false, true, true, false));
    db::TConnection& cn = sb.dm->fdcnxPhotometry;
    // The second session's observation fails, and the database rolls back
    // the whole transaction as it may after a full disk or an I/O error.
    cn.ExecSQL("CREATE TEMP TRIGGER fault AFTER INSERT ON phobs WHEN NEW.ID = 2 BEGIN "
               "SELECT RAISE(ROLLBACK, 'database or disk is full'); END");
    const std::string s = sb.Root() + "Rb_SESS.ini", o = sb.Root() + "Rb_OBS.ini";
    std::ofstream(s) << Header(3) + Session(1) + Session(2) + Session(3);
    std::ofstream(o) << ObsSection(1, "1", "2", {Obs(1)}) + ObsSection(2, "1", "2", {Obs(1)}) +
                            ObsSection(3, "1", "2", {Obs(1)});
    EXPECT_FALSE(sb.importer->ImportSessionPair(true, "", s, o));
    EXPECT_FALSE(sb.importer->LastPairComplete());
    EXPECT_FALSE(cn.InTransaction());
    const auto lines = sb.Failures();
    for (const auto& l : lines) EXPECT_EQ(l.find("savepoint"), std::string::npos) << l;
    EXPECT_EQ(LinesWith(lines, "Session X/S2: FATAL ERROR: ").size(), 1u);
    EXPECT_FALSE(LinesWith(lines, "database or disk is full").empty());
    EXPECT_EQ(LinesWith(lines, "Session S3: SKIPPED  Not imported after the database error above").size(), 1u);
    // The first session went with the transaction, and it is said so.
    EXPECT_EQ(LinesWith(lines, "Rb_SESS.ini: FATAL ERROR: ").size(), 1u);
    cn.ExecSQL("DROP TRIGGER fault");
    EXPECT_EQ(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
}

TEST(HostilePairDatabase, ALockedDatabaseIsReportedAsLocked)
{
    ImportSandbox sb;
    sb.book->BusyTimeout = 50;
    auto holder = sb.Open("photometry.sdb");
    holder->ExecBatch("BEGIN EXCLUSIVE;");
    EXPECT_FALSE(sb.Run(Options(false, true, true, false)));
    ASSERT_EQ(sb.reporter.messages.size(), 1u);
    EXPECT_TRUE(rtl::StartsText("The database " + sb.DatabaseDir() + "photometry.sdb", sb.reporter.messages[0]))
        << sb.reporter.messages[0];
    EXPECT_NE(sb.reporter.messages[0].find("is locked by another program"), std::string::npos);
    holder->Rollback();
}

TEST(HostilePairDatabase, AReaderOfTheDatabaseIsWaitedFor)
{
    ImportSandbox sb;
    sb.book->BusyTimeout = 10000;
    // Another program reads the tables while the run starts, and stops soon.
    auto reader = sb.Open("photometry.sdb");
    reader->ExecBatch("BEGIN; SELECT count(*) FROM phsess;");
    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader->Commit();
    });
    EXPECT_TRUE(sb.Run(Options(false, true, true, false)));
    stop.join();
    for (const auto& l : LinesWith(sb.Failures(), ": FATAL ERROR: ")) ADD_FAILURE() << l;
    EXPECT_TRUE(LinesWith(sb.Failures(), "locked").empty());
    EXPECT_GT(CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"), 0);
}

// ------------------------------------------------------- pairs of one commit

// Three pairs A, B and C of two sessions each ("A1", "A2", ...) in a folder
// of their own; a run writes them into one transaction.
std::string WriteGroupedPairs(const ImportSandbox& sb)
{
    const std::string dir = sb.Root() + "Grouped/";
    fs::create_directories(dir);
    for (const std::string p : {"A", "B", "C"}) {
        std::ofstream(dir + p + "_SESS.ini") << Header(2) + Session(1, p + "1") + Session(2, p + "2");
        std::ofstream(dir + p + "_OBS.ini") << ObsSection(1, "1", "2", {Obs(1)}) + ObsSection(2, "1", "2", {Obs(1)});
    }
    return dir;
}

bool RunGrouped(ImportSandbox& sb, const std::string& dir)
{
    sb.book->BeginRun(Options(false, true, true, false));
    return sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir);
}

std::string StoredSessions(ImportSandbox& sb)
{
    return sb.Open("photometry.sdb")
        ->ExecSQLScalar("SELECT coalesce(group_concat(SessName, ' '), '') FROM (SELECT SessName FROM phsess "
                        "ORDER BY SessName)")
        .AsString();
}

struct GroupFault {
    const char* name;
    const char* raise;  // what the database does when "B2" is written
    const char* stored;
    const char* marked;   // pairs renamed
    int failedSessions;
};

class GroupedPairs : public ::testing::TestWithParam<GroupFault> {};

// A session that fails rolls back alone: the pairs before and after it in
// the same transaction are committed and marked, its own pair is not. When
// the database throws the whole transaction away, the pairs waiting in it
// are lost with it, and each is named and left unmarked; the next pair
// starts a new transaction.
TEST_P(GroupedPairs, AFailureUndoesOnlyWhatItReached)
{
    const GroupFault& c = GetParam();
    ImportSandbox sb;
    const std::string dir = WriteGroupedPairs(sb);
    sb.Open("photometry.sdb")
        ->ExecSQL(std::string("CREATE TRIGGER fault BEFORE INSERT ON phsess WHEN NEW.SessName = 'B2' BEGIN SELECT ") +
                  c.raise + "; END");
    ASSERT_TRUE(RunGrouped(sb, dir));

    EXPECT_EQ(StoredSessions(sb), c.stored);
    std::string marked;
    for (const std::string& n : FileNames(dir))
        if (rtl::EndsText("_SESS_P.ini", n)) marked += n.substr(0, 1);
    EXPECT_EQ(marked, c.marked);
    const auto lines = sb.Failures();
    for (const std::string p : {"A", "B", "C"}) {
        if (marked.find(p) != std::string::npos) continue;
        EXPECT_EQ(LinesWith(lines, p + "_SESS.ini: FATAL ERROR: ").size() +
                      LinesWith(lines, p + "_SESS.ini: Data added but not marked PROCESSED").size(),
                  1u)
            << p << " is not marked and not named";
    }
    const TPhotometryImportCounts& n = sb.importer->Counts();
    EXPECT_EQ(n.SessionsFailed, c.failedSessions);
    EXPECT_EQ(n.SessionsWritten, CountRows(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess"));
    EXPECT_EQ(n.SessionsSeen, n.SessionsWritten + n.SessionsSkipped + n.SessionsFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, GroupedPairs,
    ::testing::Values(GroupFault{"SessionRefused", "RAISE(ABORT, 'disk says no')", "A1 A2 B1 C1 C2", "AC", 1},
                      GroupFault{"TransactionLost", "RAISE(ROLLBACK, 'database or disk is full')", "C1 C2", "C", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroupedPairsCommit, ACommitThatFailsKeepsNoPairAndMarksNone)
{
    ImportSandbox sb;
    const std::string dir = WriteGroupedPairs(sb);
    // The database refuses every commit of the run.
    sb.reporter.onProcessMessages = [&] {
        if (sb.dm->fdcnxPhotometry.Connected())
            sqlite3_commit_hook(sb.dm->fdcnxPhotometry.Handle(), [](void*) { return 1; }, nullptr);
    };
    ASSERT_TRUE(RunGrouped(sb, dir));
    sb.reporter.onProcessMessages = nullptr;

    EXPECT_EQ(StoredSessions(sb), "");
    EXPECT_TRUE(FileNames(dir) ==
                (std::vector<std::string>{"A_OBS.ini", "A_SESS.ini", "B_OBS.ini", "B_SESS.ini", "C_OBS.ini",
                                          "C_SESS.ini"}));
    const auto lines = sb.Failures();
    for (const std::string p : {"A", "B", "C"})
        EXPECT_EQ(LinesWith(lines, p + "_SESS.ini: FATAL ERROR: Failed adding session/comps to database").size(), 1u)
            << p;
    EXPECT_EQ(sb.importer->Counts().SessionsWritten, 0);
    EXPECT_EQ(sb.importer->Counts().SessionsFailed, 6);
    EXPECT_EQ(sb.importer->Counts().PairsMarked, 0);
}

// Pair B cannot be written (a file-size limit just above the database's
// size stands for a nearly full disk); A and C, in the same commit group,
// can. The group fails at its COMMIT (B's rows fit the page cache), or in
// B's own statements, where SQLite rolls back the whole transaction and A,
// waiting in it, with it (B's rows spill from the page cache). Either way A
// goes in again alone: A and C land, and are marked when marking is on (and
// nothing is renamed when it is off), only B is named, and the next run,
// with room on the disk, imports B.
TEST(GroupedPairsCommit, APairTooLargeForTheDiskTakesNoOtherPairWithIt)
{
    struct Case {
        const char* what;
        int observations;  // of B's first session
        const char* named;  // the line that names B
        int failed;         // sessions of B that failed (the others were skipped)
    };
    for (const Case& c : {Case{"at the commit", 3000, "B_SESS.ini: FATAL ERROR: Failed adding session/comps", 2},
                          Case{"in the statements", 20000,
                               "B_SESS.ini Session B1: FATAL ERROR: Failed adding session/comps", 1}})
        for (const bool mark : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (mark ? ", marking" : ", not marking"));
            ImportSandbox sb;
            const std::string dir = WriteGroupedPairs(sb);
            std::vector<std::string> many;
            for (int j = 1; j <= c.observations; ++j) many.push_back(Obs(j));
            std::ofstream(dir + "B_OBS.ini", std::ios::trunc)
                << ObsSection(1, std::to_string(c.observations), "2", many) + ObsSection(2, "1", "2", {Obs(1)});
            sb.importer->CommitInterval = std::chrono::hours(1);  // the three pairs in one group
            const rlim_t limit = rlim_t(fs::file_size(sb.DatabaseDir() + "photometry.sdb") + (128 << 10));
            const auto r = vxl::testing::RunInChild(
                [&] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    struct rlimit lim {limit, limit};
                    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
                    sb.book->BeginRun(Options(false, true, mark, false));
                    sb.importer->DoPHSessObsImport(sb.DatabaseDir(), dir);
                    const TPhotometryImportCounts& n = sb.importer->Counts();
                    // The counts tell the second pass alone.
                    return n.SessionsSeen == 6 && n.SessionsWritten == 4 && n.SessionsFailed == c.failed &&
                                   n.SessionsSkipped == 2 - c.failed && n.PairsMarked == (mark ? 2 : 0)
                               ? 0
                               : 3;
                },
                std::chrono::seconds(60));
            ASSERT_FALSE(r.TimedOut);
            EXPECT_EQ(r.ExitCode, 0);
            EXPECT_EQ(StoredSessions(sb), "A1 A2 C1 C2");
            std::string marked;
            for (const std::string& n : FileNames(dir))
                if (rtl::EndsText("_SESS_P.ini", n) || rtl::EndsText("_OBS_P.ini", n)) marked += n.substr(0, 1);
            EXPECT_EQ(marked, mark ? "AACC" : "");
            const std::string log = ReadFile(sb.LogsDir() + "FailedPhotometryImport.txt");
            // Only B is named, once.
            std::vector<std::string> lines;
            for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
                end = std::min(log.find('\n', at), log.size());
                lines.push_back(log.substr(at, end - at));
            }
            EXPECT_EQ(LinesWith(lines, c.named).size(), 1u) << log;
            EXPECT_EQ(LinesWith(lines, "FATAL ERROR").size(), 1u) << log;
            // A and C keep the lines of one import, none of the lost first pass.
            for (const std::string p : {"A", "C"}) {
                EXPECT_EQ(log.find(p + "_SESS.ini: FATAL ERROR"), std::string::npos) << log;
                const std::string caution = p + "_SESS.ini Session " + p + "1: CAUTION";
                EXPECT_NE(log.find(caution), std::string::npos) << log;
                EXPECT_EQ(log.find(caution), log.rfind(caution)) << log;
            }
            EXPECT_EQ(sb.Open("photometry.sdb")->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");

            ASSERT_TRUE(RunGrouped(sb, dir));
            EXPECT_EQ(StoredSessions(sb), "A1 A2 B1 B2 C1 C2");
            EXPECT_TRUE(rtl::FileExists(dir + "B_SESS_P.ini"));
        }
}

// A session stored before whose date lies in the neighbouring step of the
// run's table of stored sessions (a hair from the half step), yet within
// the same date, is the same session: replaced under its identifier.
TEST(StoredSessions, ASessionStoredInTheNeighbouringDateStepIsReplacedUnderItsID)
{
    ImportSandbox sb;
    const std::string dir = sb.Root() + "Near/";
    fs::create_directories(dir);
    std::ofstream(dir + "N_SESS.ini") << rtl::StringReplace(Header(1) + Session(1, "N1"), ";45361.21;", ";1.5;", false);
    std::ofstream(dir + "N_OBS.ini") << ObsSection(1, "1", "2", {Obs(1)});
    // 1.50000005 as a double lies below the half step by less than its
    // precision shows: 1.5 apart by less than 5e-8 days, but ten million
    // times it rounds to the next step.
    sb.Open("photometry.sdb")
        ->ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) VALUES (7, 'N1', ?, 'C', 'V')",
                  {db::TValue(1.50000005)});
    ASSERT_TRUE(RunGrouped(sb, dir));
    auto cn = sb.Open("photometry.sdb");
    EXPECT_EQ(CountRows(*cn, "SELECT count(*) FROM phsess"), 1);
    EXPECT_EQ(CountRows(*cn, "SELECT ID FROM phsess"), 7);
    EXPECT_EQ(sb.importer->Counts().SessionsReplaced, 1);
}

}  // namespace
}  // namespace vxl
