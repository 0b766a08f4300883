// The run's bookkeeping: failure lines and their logs, the abort flag,
// progress of a kind, the processed test and the marking of source files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "platform/db/connection.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/temp_folder.h"

namespace vxl {
namespace {

using testing::FakeImportReporter;
using testing::TempFolder;

class RunBookkeeping : public ::testing::Test {
protected:
    RunBookkeeping() : book(reporter) { book.LogsDir = logs.MakeDir("Logs"); }
    FakeImportReporter reporter;
    TempFolder logs;
    TRunBookkeeping book;
};

// --- failure lines and logs

TEST(FailureLines, ThreePartsJoinedByTwoBlanks) {
    struct Case {
        const char *a, *b, *c, *line;
    } cases[] = {
        {"A", "B", "C", "A  B  C"},
        {"F.ini", "", "", "F.ini    "},
        {"", "", "", "    "},
        {"", "msg", "", "  msg  "},
        {"Error getting highest session ID\rno such table", "", "", "Error getting highest session ID\rno such table    "},
    };
    for (const Case& c : cases) EXPECT_EQ(FailureLine(c.a, c.b, c.c), c.line);
}

TEST_F(RunBookkeeping, FailuresAreSavedAsTheKindsLogShownAndAnnounced) {
    book.AddFailure(std::string("X_SESS.ini Session S1") + std::string(FailSkipped) + "No valid comp star data lines", "",
                    "");
    book.AddFailure(std::string("X_SESS.ini Session S2") + std::string(FailCaution) + "Only ONE valid comp star found",
                    "", "");
    book.AddFailure("Asteroid 1", std::string(FailNonFatal) + "no elements", "");
    book.AddFailure(std::string("X_SESS.ini Session S3") + std::string(FailFatal) +
                        "Failed adding session/comps to database",
                    "\r", "UNIQUE constraint failed");

    const std::string path = book.SaveFailureLog(FailedPhotometryLog);

    EXPECT_EQ(path, logs.Path("Logs/FailedPhotometryImport.txt"));
    EXPECT_EQ(logs.Read("Logs/FailedPhotometryImport.txt"),
              "X_SESS.ini Session S1: SKIPPED  No valid comp star data lines    \r\n"
              "X_SESS.ini Session S2: CAUTION  Only ONE valid comp star found    \r\n"
              "Asteroid 1  : NON-FATAL ERROR:  no elements  \r\n"
              "X_SESS.ini Session S3: FATAL ERROR: Failed adding session/comps to database  \r  UNIQUE constraint failed\r\n");
    ASSERT_EQ(reporter.logsShown.size(), 1u);
    EXPECT_EQ(reporter.logsShown[0].size(), 4u);
    EXPECT_EQ(reporter.logsShown[0][3],
              "X_SESS.ini Session S3: FATAL ERROR: Failed adding session/comps to database  \r  UNIQUE constraint failed");
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"Errors saved in " + path});
}

TEST_F(RunBookkeeping, AnEmptyListDeletesTheOldLogAndShowsNothing) {
    logs.Write("Logs/FailedAAVSOImport.txt", "old line\n");
    logs.Write("Logs/FailedPhotometryImport.txt", "other kind\n");

    book.SaveFailureLog(FailedAAVSOLog);

    EXPECT_FALSE(logs.Exists("Logs/FailedAAVSOImport.txt"));
    EXPECT_TRUE(logs.Exists("Logs/FailedPhotometryImport.txt"));
    EXPECT_TRUE(reporter.logsShown.empty());
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(RunBookkeeping, ALogThatCannotBeWrittenIsStillShown) {
    // A file where the Logs folder should be.
    book.LogsDir = logs.Write("NotAFolder") + "/";
    book.AddFailure("F.ini", "bad", "");

    book.SaveFailureLog(FailedDoubleStarsLog);

    ASSERT_EQ(reporter.logsShown.size(), 1u);
    EXPECT_EQ(reporter.logsShown[0], std::vector<std::string>{"F.ini  bad  "});
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].rfind("The errors could not be saved in ", 0), 0u) << reporter.messages[0];
}

TEST_F(RunBookkeeping, FinishingAnAbortedKindKeepsItsFailures) {
    book.BeginProgress(TImportMeter::CoreFiles);
    book.AddFailure("A_SESS.ini", "first pair failed", "");
    book.Abort = true;

    book.FinishKind(TImportMeter::CoreFiles, FailedPhotometryLog);

    EXPECT_EQ(logs.Read("Logs/FailedPhotometryImport.txt"), "A_SESS.ini  first pair failed  \r\n");
    EXPECT_FALSE(reporter.windowShowing);
    EXPECT_EQ(reporter.logsShown.size(), 1u);
    EXPECT_EQ(reporter.percent, 0);
    EXPECT_EQ(reporter.status, "Waiting");
}

// --- abort

TEST_F(RunBookkeeping, AbortAsksAndOnlyYesSetsTheFlag) {
    reporter.yesNoAnswers = {false, true};

    book.DoAbort();
    EXPECT_FALSE(book.Abort);
    book.DoAbort();
    EXPECT_TRUE(book.Abort);

    EXPECT_EQ(reporter.questions, (std::vector<std::string>{"Abort processing?", "Abort processing?"}));
    EXPECT_EQ(reporter.calls.back(), "pump");
}

TEST_F(RunBookkeeping, EveryRunStartsWithoutAbortAndWithAnEmptyList) {
    book.Abort = true;
    book.AddFailure("left", "from", "before");
    TRunOptions options;
    options.Debug = true;

    book.BeginRun(options);

    EXPECT_FALSE(book.Abort);
    EXPECT_TRUE(book.FailedSL.IsEmpty());
    EXPECT_TRUE(book.Options.Debug);
}

// --- progress

TEST(ElapsedTime, HoursMinutesSeconds) {
    const double second = 1.0 / 86400;
    struct Case {
        double span;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},          {59 * second, "00:00:59"},  {3661 * second, "01:01:01"},
        {25 * 3600 * second, "25:00:00"}, {-5 * second, "00:00:00"},
        // Parts of a second are cut, not rounded.
        {1.6 * second, "00:00:01"},       {59.9 * second, "00:00:59"}, {0.6 * second, "00:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(ElapsedText(45000.5, 45000.5 + c.span), c.text) << c.span;
}

TEST_F(RunBookkeeping, EachFileMovesTheMeterLabelAndTitle) {
    const double start = 45000.25;
    double now = start;
    book.Clock = [&] { return now; };
    book.BeginProgress(TImportMeter::CoreFiles);
    EXPECT_TRUE(reporter.windowShowing);

    // Meter Round(k / n * 100), halves to even.
    struct Case {
        int k, n, percent;
    } cases[] = {{1, 8, 12}, {3, 8, 38}, {1, 3, 33}, {2, 3, 67}, {8, 8, 100}, {1, 0, 0}};
    for (const Case& c : cases) {
        book.StepProgress(TImportMeter::CoreFiles, c.k, c.n, "name");
        EXPECT_EQ(reporter.percent, c.percent) << c.k << "/" << c.n;
    }

    now = start + 75.0 / 86400;
    reporter.calls.clear();
    book.StepProgress(TImportMeter::CoreFiles, 2, 4, "2021-05-01_Ceres");
    EXPECT_EQ(reporter.calls, (std::vector<std::string>{"progress core 50", "status core 2021-05-01_Ceres",
                                                        "title 2021-05-01_Ceres\rElapsed: 00:01:15", "pump"}));

    book.EndProgress(TImportMeter::CoreFiles);
    EXPECT_FALSE(reporter.windowShowing);
    EXPECT_EQ(reporter.percent, 0);
    EXPECT_EQ(reporter.status, "Waiting");
}

// --- processed names

TEST(ProcessedNames, TheMarkGoesBeforeTheLastExtensionOnce) {
    struct Case {
        const char *name, *marked;
    } cases[] = {
        {"/v10/Photometry/X_SESS.ini", "/v10/Photometry/X_SESS_P.ini"},
        {"/v10/Photometry/X_SESS_P.ini", "/v10/Photometry/X_SESS_P.ini"},
        {"/v10/Photometry/x_sess_p.INI", "/v10/Photometry/x_sess_p.INI"},
        {"/v10/Photometry/2021.05_SESS.ini", "/v10/Photometry/2021.05_SESS_P.ini"},
        {"/v10/my.dir/NOEXT", "/v10/my.dir/NOEXT_P"},
        {"X_OBS.csv", "X_OBS_P.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessedFileName(c.name), c.marked) << c.name;
}

TEST(ProcessedNames, ProcessedTestIsOnP_INIInAnyCase) {
    struct Case {
        const char* name;
        bool processed;
    } cases[] = {
        {"/a/X_SESS_P.INI", true}, {"/a/X_SESS_p.ini", true}, {"/a/x_sess_P.Ini", true},
        {"/a/X_SESS.ini", false},  {"/a/X_SESS_P.csv", false}, {"/a/X_SESS_PX.ini", false},
        {"/a/P.ini", false},       {"/a_P.ini/X.ini", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProcessedFileName(c.name), c.processed) << c.name;
}

TEST(StatementLists, HasRowsWantsANonBlankSecondLine) {
    struct Case {
        rtl::TStringList list;
        bool rows;
    } cases[] = {
        {{}, false},
        {{"INSERT INTO t VALUES"}, false},
        {{"INSERT INTO t VALUES", "   "}, false},
        {{"INSERT INTO t VALUES", "(1,2),"}, true},
        {{"INSERT INTO t VALUES", "", "(1,2),"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasRows(c.list), c.rows) << c.list.Count();
}

// --- marking files processed

class MarkProcessed : public RunBookkeeping {
protected:
    std::string fail;
};

TEST_F(MarkProcessed, RenamesBothFilesOfAPair) {
    const std::string sess = logs.Write("P/2021.05_SESS.ini");
    const std::string obs = logs.Write("P/2021.05_OBS.ini");

    EXPECT_TRUE(book.MarkFileProcessed(sess, obs, fail));

    EXPECT_EQ(fail, "");
    EXPECT_TRUE(logs.Exists("P/2021.05_SESS_P.ini"));
    EXPECT_TRUE(logs.Exists("P/2021.05_OBS_P.ini"));
    EXPECT_FALSE(logs.Exists("P/2021.05_SESS.ini"));
}

TEST_F(MarkProcessed, OneFileAndFilesAlreadyMarked) {
    const std::string single = logs.Write("D/Star.ini");
    const std::string marked = logs.Write("D/Done_P.ini");

    EXPECT_TRUE(book.MarkFileProcessed(single, "  ", fail));
    EXPECT_TRUE(logs.Exists("D/Star_P.ini"));
    EXPECT_TRUE(book.MarkFileProcessed(marked, "", fail));
    EXPECT_TRUE(logs.Exists("D/Done_P.ini"));
    EXPECT_EQ(fail, "");
}

TEST_F(MarkProcessed, WhenTheSecondRenameFailsTheFirstIsUndone) {
    const std::string sess = logs.Write("P/X_SESS.ini", "sessions");
    const std::string obs = logs.Write("P/X_OBS.ini", "observations");
    logs.Write("P/X_OBS_P.ini", "an older file that must survive");

    EXPECT_FALSE(book.MarkFileProcessed(sess, obs, fail));

    EXPECT_EQ(fail, obs + ": RENAME FAILED");
    EXPECT_EQ(logs.Read("P/X_SESS.ini"), "sessions");
    EXPECT_FALSE(logs.Exists("P/X_SESS_P.ini"));
    EXPECT_EQ(logs.Read("P/X_OBS.ini"), "observations");
    EXPECT_EQ(logs.Read("P/X_OBS_P.ini"), "an older file that must survive");
}

TEST_F(MarkProcessed, WhenTheFirstRenameFailsNothingIsTouched) {
    const std::string sess = logs.Path("P/Gone_SESS.ini");
    const std::string obs = logs.Write("P/Gone_OBS.ini");

    EXPECT_FALSE(book.MarkFileProcessed(sess, obs, fail));

    EXPECT_EQ(fail, sess + ": RENAME FAILED");
    EXPECT_TRUE(logs.Exists("P/Gone_OBS.ini"));
    EXPECT_FALSE(logs.Exists("P/Gone_OBS_P.ini"));
}

TEST_F(MarkProcessed, ASetOfFourIsMarkedWholeOrNotAtAll) {
    const std::vector<std::string> set = {logs.Write("A/R_HEADER.ini", "h"), logs.Write("A/R_HEADER_COMPS.ini", "hc"),
                                          logs.Write("A/R_OBS.ini", "o"), logs.Write("A/R_OBS_COMPS.ini", "oc")};
    logs.Write("A/R_OBS_P.ini", "an older file that must survive");

    EXPECT_FALSE(book.MarkFilesProcessed(set, fail));
    EXPECT_EQ(fail, set[2] + ": RENAME FAILED");
    for (const std::string& f : set) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_FALSE(logs.Exists("A/R_HEADER_P.ini"));
    EXPECT_FALSE(logs.Exists("A/R_HEADER_COMPS_P.ini"));
    EXPECT_EQ(logs.Read("A/R_OBS_P.ini"), "an older file that must survive");

    std::filesystem::remove(logs.Path("A/R_OBS_P.ini"));
    EXPECT_TRUE(book.MarkFilesProcessed(set, fail));
    for (const char* f : {"A/R_HEADER_P.ini", "A/R_HEADER_COMPS_P.ini", "A/R_OBS_P.ini", "A/R_OBS_COMPS_P.ini"})
        EXPECT_TRUE(logs.Exists(f)) << f;
}

TEST_F(MarkProcessed, ADebugRunRenamesNothing) {
    const std::string sess = logs.Write("P/X_SESS.ini");
    const std::string obs = logs.Write("P/X_OBS.ini");
    TRunOptions options;
    options.Debug = true;
    book.BeginRun(options);

    EXPECT_TRUE(book.MarkFileProcessed(sess, obs, fail));

    EXPECT_EQ(fail, "");
    EXPECT_TRUE(logs.Exists("P/X_SESS.ini"));
    EXPECT_TRUE(logs.Exists("P/X_OBS.ini"));
    EXPECT_FALSE(logs.Exists("P/X_SESS_P.ini"));
}

// What a run changes on a connection it writes comes back as it was, once;
// a connection reopened since has started afresh and is left alone, and so
// is a value someone else set during the run.
TEST(RunConnectionSettings, RemembersAndRestoresEachConnectionsOwnValue) {
    TempFolder dir;
    db::TConnection kept, reopened, reopenedMemory, changed;
    const auto tempStore = [](db::TConnection& cn) { return cn.ExecSQLScalar("PRAGMA temp_store").AsInteger(); };
    for (db::TConnection* cn : {&kept, &reopened, &reopenedMemory, &changed}) {
        cn->SetDatabase(dir.Path("db.sdb"));
        cn->SetOpenMode(db::TOpenMode::omCreate);
        cn->Open();
        cn->ExecSQL("PRAGMA temp_store = FILE");
    }
    TRunConnectionSettings settings;
    settings.Apply(kept);
    settings.Apply(kept);  // a second call keeps what was remembered first
    settings.Apply(reopened);
    settings.Apply(reopenedMemory);
    settings.Apply(changed);
    EXPECT_EQ(settings.Applied(), 4u);
    EXPECT_EQ(tempStore(kept), RunTempStoreMemory);

    reopened.Close();
    reopened.Open();
    // Reopened, and given the run's value by its new owner (SQLite's handle
    // may lie where the old one did): the value is the owner's, not the run's.
    reopenedMemory.Close();
    reopenedMemory.Open();
    reopenedMemory.ExecSQL("PRAGMA temp_store = MEMORY");
    changed.ExecSQL("PRAGMA temp_store = DEFAULT");
    settings.Restore();
    EXPECT_EQ(tempStore(kept), 1);
    EXPECT_EQ(tempStore(reopened), 0);
    EXPECT_EQ(tempStore(reopenedMemory), RunTempStoreMemory);
    EXPECT_EQ(tempStore(changed), 0);
    EXPECT_EQ(settings.Applied(), 0u);

    // Inside a transaction nothing is changed; restoring again changes nothing.
    kept.StartTransaction();
    settings.Apply(kept);
    EXPECT_EQ(settings.Applied(), 0u);
    EXPECT_EQ(tempStore(kept), 1);
    kept.Rollback();
    settings.Restore();
    EXPECT_EQ(tempStore(kept), 1);
}

// --- failure lines made durable before a mark

class DurableFailureLog : public RunBookkeeping {
protected:
    DurableFailureLog() {
        TRunOptions o;
        o.MarkProcessed = true;
        book.BeginRun(o);
    }
    const std::string log = "Logs/FailedDoubleStarsImport.txt";
    const std::string unfinished = log + std::string(UnfinishedLogSuffix);
    std::string fail;
};

TEST_F(DurableFailureLog, TheLinesGatheredAreInTheLogBeforeEachMark) {
    const std::string first = logs.Write("D/First.ini"), second = logs.Write("D/Second.ini");
    std::vector<std::string> seenAtRename;
    book.BeforeRename = [&](const std::string&, const std::string&) { seenAtRename.push_back(logs.Read(log)); };
    book.UseFailureLog(FailedDoubleStarsLog);
    book.AddFailure("First.ini: SKIPPED: OBS-5 is beyond Observations 4; not imported", "", "");
    ASSERT_TRUE(book.MarkFileProcessed(first, "", fail));
    EXPECT_TRUE(logs.Exists(unfinished));
    book.AddFailure("Second.ini: CAUTION  x", "", "");
    book.AddFailure("Second.ini: CAUTION  y", "", "");
    ASSERT_TRUE(book.MarkFileProcessed(second, "", fail));

    const std::string one = "First.ini: SKIPPED: OBS-5 is beyond Observations 4; not imported    \r\n";
    const std::string three = one + "Second.ini: CAUTION  x    \r\nSecond.ini: CAUTION  y    \r\n";
    EXPECT_EQ(seenAtRename, (std::vector<std::string>{one, three}));

    book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
    EXPECT_EQ(logs.Read(log), three);
    EXPECT_FALSE(logs.Exists(unfinished));
    ASSERT_EQ(reporter.logsShown.size(), 1u);
    EXPECT_EQ(reporter.logsShown[0].size(), 3u);
}

// A unit imported again alone after a write error takes its first lines back
// and says them anew at the end of the list: the next mark leaves the log on
// disk as the list stands, whether the list kept its length or grew.
TEST_F(DurableFailureLog, LinesTakenBackLeaveTheLogAtTheNextMark) {
    std::vector<std::string> seenAtRename;
    book.BeforeRename = [&](const std::string&, const std::string&) { seenAtRename.push_back(logs.Read(log)); };
    book.UseFailureLog(FailedDoubleStarsLog);
    book.FailedSL.Add("a");
    book.FailedSL.Add("b");
    ASSERT_TRUE(book.MarkFileProcessed(logs.Write("D/1.ini"), "", fail));
    book.FailedSL.Delete(1);
    book.FailedSL.Add("c");
    ASSERT_TRUE(book.MarkFileProcessed(logs.Write("D/2.ini"), "", fail));
    book.FailedSL.Delete(1);
    book.FailedSL.Add("d");
    book.FailedSL.Add("e");
    ASSERT_TRUE(book.MarkFileProcessed(logs.Write("D/3.ini"), "", fail));
    EXPECT_EQ(seenAtRename, (std::vector<std::string>{"a\r\nb\r\n", "a\r\nc\r\n", "a\r\nd\r\ne\r\n"}));
}

// A FIFO put in place of the log while the kind runs is not waited on: the
// mark goes on, and the end of the kind writes the log whole in its place.
TEST_F(DurableFailureLog, AFifoInPlaceOfTheLogIsNotWaitedOn) {
    book.UseFailureLog(FailedDoubleStarsLog);
    book.FailedSL.Add("a");
    ASSERT_TRUE(book.MarkFileProcessed(logs.Write("D/1.ini"), "", fail));
    ASSERT_EQ(::unlink(logs.Path(log).c_str()), 0);
    ASSERT_EQ(::mkfifo(logs.Path(log).c_str(), 0600), 0);
    book.FailedSL.Add("b");
    EXPECT_TRUE(book.MarkFileProcessed(logs.Write("D/2.ini"), "", fail));
    EXPECT_TRUE(logs.Exists("D/2_P.ini"));
    book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
    EXPECT_EQ(logs.Read(log), "a\r\nb\r\n");
}

// The log a run finds: a finished run's gives way; an unfinished run's (the
// mark beside it) keeps its lines first, and this run's lines follow without
// the ones it already holds. The same whether this run marked a file (its
// lines went to disk early, the kept ones with them) or not.
TEST_F(DurableFailureLog, ARunAfterAnUnfinishedOneKeepsItsLines) {
    static const std::string longMark(100, '7');
    const char* const kLongMark = longMark.c_str();
    struct Case {
        const char* name;
        const char* before;  // the log found; nullptr: none
        const char* mark;    // the mark of an unfinished run beside it; nullptr: none
        std::vector<std::string> lines;
        const char* after;   // nullptr: no log
    } cases[] = {
        {"finished run's log gives way", "A\r\n", nullptr, {"B", "C"}, "B\r\nC\r\n"},
        {"finished run's log, no failures now", "A\r\n", nullptr, {}, nullptr},
        {"unfinished run's lines first", "A\r\nB\r\n", "", {"B", "C"}, "A\r\nB\r\nC\r\n"},
        {"unfinished run's lines, no failures now", "A\r\n", "", {}, "A\r\n"},
        {"a line said twice now, once before", "B\r\n", "", {"B", "B"}, "B\r\nB\r\n"},
        {"the mark without a log", nullptr, "", {"B"}, "B\r\n"},
        {"unfinished run stopped inside a line", "A\r\nB", "", {"C"}, "A\r\nB\r\nC\r\n"},
        {"a marked unit read again under its processed name",
         "X_SESS.ini S1: CAUTION  a  \r\nY_sess.INI  b  \r\n", "",
         {"X_SESS_P.ini S1: CAUTION  a  ", "Y_sess_p.INI  b  ", "X_SESS_P.ini  c  "},
         "X_SESS.ini S1: CAUTION  a  \r\nY_sess.INI  b  \r\nX_SESS_P.ini  c  \r\n"},
        // A kept line of a processed file and its unmarked twin (exported
        // again before this run), read in either order: each file's line
        // once, the kept one standing for its own file only.
        {"a processed file's kept line, its twin read first", "X_SESS_P.ini S1: CAUTION  a  \r\n", "",
         {"X_SESS.ini S1: CAUTION  a  ", "X_SESS_P.ini S1: CAUTION  a  "},
         "X_SESS_P.ini S1: CAUTION  a  \r\nX_SESS.ini S1: CAUTION  a  \r\n"},
        {"a processed file's kept line, its twin read last", "X_SESS_P.ini S1: CAUTION  a  \r\n", "",
         {"X_SESS_P.ini S1: CAUTION  a  ", "X_SESS.ini S1: CAUTION  a  "},
         "X_SESS_P.ini S1: CAUTION  a  \r\nX_SESS.ini S1: CAUTION  a  \r\n"},
        {"a processed name is not a name ending in P", "MAP.ini  a  \r\n", "", {"MA.ini  a  "},
         "MAP.ini  a  \r\nMA.ini  a  \r\n"},
        {"a debug run's lines after the kept head", "A\r\nD\r\n", "3", {"C"}, "A\r\nC\r\n"},
        {"a mark holding no length", "A\r\n", "-3", {"C"}, "A\r\nC\r\n"},
        {"a mark too long to be a length", "A\r\n", kLongMark, {"C"}, "A\r\nC\r\n"},
    };
    for (const Case& c : cases) {
        for (const bool marks : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (marks ? ", a file marked" : ""));
            TempFolder root;
            FakeImportReporter shown;
            TRunBookkeeping run(shown);
            run.LogsDir = root.MakeDir("Logs");
            TRunOptions o;
            o.MarkProcessed = true;
            run.BeginRun(o);
            if (c.before) root.Write(log, c.before);
            if (c.mark) root.Write(unfinished, c.mark);
            run.BeginProgress(TImportMeter::CoreFiles);
            run.UseFailureLog(FailedDoubleStarsLog);
            for (const std::string& l : c.lines) run.FailedSL.Add(l);
            if (marks) {
                std::string atMark;
                run.BeforeRename = [&](const std::string&, const std::string&) { atMark = root.Read(log); };
                ASSERT_TRUE(run.MarkFileProcessed(root.Write("D/F.ini"), "", fail));
                if (!c.lines.empty()) {
                    EXPECT_EQ(atMark, c.after) << "the log on disk at the mark";
                }
            }
            run.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
            if (c.after) {
                EXPECT_EQ(root.Read(log), c.after);
            } else {
                EXPECT_FALSE(root.Exists(log));
            }
            EXPECT_FALSE(root.Exists(unfinished));
            EXPECT_EQ(shown.logsShown.size(), c.lines.empty() ? 0u : 1u);
        }
    }
}

// A debug run between a stopped run and the next real one shows and saves
// its own lines after the kept ones, and the real run still finds the kept
// lines at the head, without the debug run's.
TEST_F(DurableFailureLog, ADebugRunLeavesTheKeptLinesToTheNextRun) {
    logs.Write(log, "kept  \r\n");
    logs.Write(unfinished, "");
    for (const bool debug : {true, false}) {
        TRunOptions o;
        o.Debug = debug;
        book.BeginRun(o);
        book.UseFailureLog(FailedDoubleStarsLog);
        book.AddFailure(debug ? "debug" : "real", "", "");
        ASSERT_TRUE(book.MarkFileProcessed(logs.Write(debug ? "D/1.ini" : "D/2.ini"), "", fail));
        book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        EXPECT_EQ(logs.Read(log), debug ? "kept  \r\ndebug    \r\n" : "kept  \r\nreal    \r\n");
        EXPECT_EQ(logs.Exists(unfinished), debug);
    }
}

// The lines appended for a unit are flushed to the disk before the unit's
// mark, not only written.
TEST_F(DurableFailureLog, AppendedLinesAreFlushedBeforeTheMark) {
    std::vector<std::string> calls;
    book.LogCall = [&](TLogCall call, const std::string&) {
        calls.push_back(call == TLogCall::Append ? "append" : call == TLogCall::Sync ? "sync" : "write");
        return 0;
    };
    book.BeforeRename = [&](const std::string&, const std::string&) { calls.push_back("rename"); };
    book.UseFailureLog(FailedDoubleStarsLog);
    for (const char* unit : {"D/1.ini", "D/2.ini", "D/3.ini"}) {
        book.AddFailure(unit, "", "");
        ASSERT_TRUE(book.MarkFileProcessed(logs.Write(unit), "", fail));
    }
    // The first unit's lines go with the log written whole (flushed by that
    // write); each later unit's are appended, then flushed, then it is marked.
    EXPECT_EQ(calls, (std::vector<std::string>{"write", "write", "rename", "append", "sync", "rename", "append",
                                               "sync", "rename"}));
}

// A log the run cannot append to (read-only for a user who is not root) or
// not write at all: before each mark the log on disk holds every line so
// far, written whole when appending fails; when even that fails the marks go
// on and the end of the kind says the lines were not on disk during the run.
// A kept log the end cannot write again is said too, with no line of this
// run.
TEST_F(DurableFailureLog, ALogThatCannotBeAppendedToIsStillOnDiskBeforeEachMark) {
    struct Case {
        const char* name;
        bool appendFails, writeFails;  // during the marks
        bool saveFails;                // at the end of the kind
        bool kept;                     // an unfinished run's log found
        std::vector<std::string> units;  // a line and a mark each
        std::vector<std::string> onDiskAtMarks;
        const char* said;  // the end's message starts with this; nullptr: none
    } cases[] = {
        {"appending fails", true, false, false, false, {"a", "b", "c"},
         {"a    \r\n", "a    \r\nb    \r\n", "a    \r\nb    \r\nc    \r\n"}, "Errors saved in "},
        {"appending and writing fail", true, true, false, false, {"a", "b"}, {"", ""},
         "Errors saved in "},
        {"the end cannot write the kept log, no lines now", false, false, true, true, {}, {},
         "The errors could not be saved in "},
        {"the end cannot write the log", false, false, true, false, {"a"}, {"a    \r\n"},
         "The errors could not be saved in "},
        {"neither the marks nor the end can write the log", true, true, true, false, {"a"}, {""},
         "The errors could not be saved in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        FakeImportReporter shown;
        TRunBookkeeping run(shown);
        run.LogsDir = root.MakeDir("Logs");
        TRunOptions o;
        run.BeginRun(o);
        if (c.kept) {
            root.Write(log, "k\r\n");
            root.Write(unfinished, "");
        }
        bool marking = true;
        run.LogCall = [&](TLogCall call, const std::string&) {
            if (marking && c.appendFails && call == TLogCall::Append) return EACCES;
            if (marking && c.writeFails && call == TLogCall::Replace && root.Exists(log)) return EACCES;
            if (!marking && c.saveFails && call == TLogCall::Replace) return ENOSPC;
            return 0;
        };
        std::vector<std::string> onDisk;
        run.BeforeRename = [&](const std::string&, const std::string&) {
            onDisk.push_back(root.Exists(log) ? root.Read(log) : "");
        };
        run.UseFailureLog(FailedDoubleStarsLog);
        if (c.writeFails) root.Write(log, "");  // read-only from the start
        for (const std::string& u : c.units) {
            run.AddFailure(u, "", "");
            ASSERT_TRUE(run.MarkFileProcessed(root.Write("D/" + u + ".ini"), "", fail));
        }
        EXPECT_EQ(onDisk, c.onDiskAtMarks);
        marking = false;
        run.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        ASSERT_EQ(shown.messages.size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_EQ(shown.messages[0].rfind(c.said, 0), 0u) << shown.messages[0];
        }
        const bool toldNotOnDisk =
            !shown.messages.empty() && shown.messages[0].find("not on disk") != std::string::npos;
        EXPECT_EQ(toldNotOnDisk, c.writeFails) << (shown.messages.empty() ? "" : shown.messages[0]);
    }
}

// What a write of the log, or of its mark, stopped before its rename left in
// the Logs folder is gone after the next run of the kind, however it ends;
// another log's files stay.
TEST_F(DurableFailureLog, TemporaryFilesOfAStoppedWriteAreRemoved) {
    const std::vector<std::string> left = {"Logs/.FailedDoubleStarsImport.txt.tmpA1b2C3",
                                           "Logs/.FailedDoubleStarsImport.txt.unfinished.tmpx9Y8z7"};
    const std::string other = "Logs/.FailedAAVSOImport.txt.tmpA1b2C3";
    for (const int run : {0, 1, 2}) {  // marks with a line, lines only at the end, no line
        SCOPED_TRACE(run);
        TempFolder root;
        FakeImportReporter shown;
        TRunBookkeeping book2(shown);
        book2.LogsDir = root.MakeDir("Logs");
        book2.BeginRun(TRunOptions{});
        for (const std::string& f : left) root.Write(f);
        root.Write(other);
        book2.UseFailureLog(FailedDoubleStarsLog);
        if (run < 2) book2.AddFailure("a", "", "");
        if (run == 0) {
            ASSERT_TRUE(book2.MarkFileProcessed(root.Write("D/1.ini"), "", fail));
            for (const std::string& f : left) EXPECT_FALSE(root.Exists(f)) << f << " at the mark";
        }
        book2.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        for (const std::string& f : left) EXPECT_FALSE(root.Exists(f)) << f;
        EXPECT_TRUE(root.Exists(other));
    }
}

// A repair's line is on disk in the kind's log before its rename, so a run
// stopped right after the rename still has it.
TEST_F(DurableFailureLog, ARepairsLineIsOnDiskBeforeItsRename) {
    const std::string dir = logs.MakeDir("Photometry");
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool sets;
        std::vector<std::string> lineEnds;  // of the lines on disk at each rename
    } cases[] = {
        {"a pair's partner marked", {"X_SESS_P.ini", "X_OBS.ini"}, false,
         {"X_OBS.ini: marked PROCESSED like X_SESS_P.ini"}},
        {"a pair's partner unmarked", {"X_SESS.ini", "X_OBS_P.ini"}, false,
         {"X_OBS_P.ini: renamed back to X_OBS.ini"}},
        {"a set's partners marked", {"S_HEADER_P.ini", "S_OBS.ini", "S_OBS_COMPS.ini"}, true,
         {"S_OBS.ini: marked PROCESSED like S_HEADER_P.ini", "S_OBS_COMPS.ini: marked PROCESSED like S_HEADER_P.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : c.files) logs.Write("Photometry/" + f);
        book.BeginRun(TRunOptions{});
        std::vector<std::string> onDisk;
        book.BeforeRename = [&](const std::string&, const std::string&) { onDisk.push_back(logs.Read(log)); };
        if (c.sets)
            book.RepairHalfMarkedSets(FailedDoubleStarsLog, dir, "*_HEADER*.ini", [](const std::string& n) {
                return std::vector<std::string>{rtl::StringReplace(n, "_HEADER", "_OBS", true),
                                                rtl::StringReplace(n, "_HEADER", "_OBS_COMPS", true)};
            });
        else
            book.RepairHalfMarkedPairs(FailedDoubleStarsLog, dir, "*SESS*.ini",
                                       [](const std::string& n) { return rtl::StringReplace(n, "_SESS", "_OBS", true); });
        ASSERT_EQ(onDisk.size(), c.lineEnds.size());
        for (std::size_t i = 0; i < onDisk.size(); ++i) {
            EXPECT_NE(onDisk[i].find(c.lineEnds[i]), std::string::npos) << onDisk[i];
            EXPECT_EQ(std::count(onDisk[i].begin(), onDisk[i].end(), '\n'), long(i + 1)) << onDisk[i];
        }
        book.FinishKind(TImportMeter::CoreFiles, FailedDoubleStarsLog);
        std::filesystem::remove_all(dir);
        logs.MakeDir("Photometry");
    }
}

}  // namespace
}  // namespace vxl
