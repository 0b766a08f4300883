// The AAVSO kind end to end on the version 10 fixture tree
// (tests/fixtures/v10/AAVSO): rows against golden rows, failure lines,
// renamed files, reconciliation of sets and observations, a second run,
// debug runs, aborts, database errors, emptying first, hostile files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/import/core_file_importers.h"
#include "app/import/import_request.h"
#include "astro/ephemeris/ephemeris.h"
#include "platform/rtl/text.h"
#include "platform/ui/component.h"
#include "tests/app/core_import_sandbox.h"

namespace vxl {
namespace {

using namespace testing;

// Each entry pairs a table with its key columns. The column text also becomes the column list of
// an INSERT in the emptying test, so it must stay plain names separated by commas. ID comes first
// in each entry, and some tests filter each table on ID. The header table must stay first because
// the second-run test reads it as index 0.
const char* const kTables[][2] = {
    {"aavso_header", "ID"},
    {"aavso_headercomps", "ID, Number"},
    {"aavso_obs", "ID, ObsID"},
    {"aavso_obscomps", "ID, ObsID, Number"},
};

// Reads the four tables in the order of kTables, so the outer index selects a table and [0] holds
// the headers. It opens its own connection, so it sees what the run left in the file.
std::vector<std::vector<std::vector<std::string>>> Snapshot(CoreImportSandbox& sb)
{
    auto cn = sb.Open("aavso.sdb");
    std::vector<std::vector<std::vector<std::string>>> all;
    for (const auto& t : kTables) all.push_back(QuotedRows(*cn, t[0], t[1]));
    return all;
}

// The lines stand in the order the sets are taken, which the abort test relies on when it expects
// just the first three. Five of the six lines name a set that was not written; the CAUTION line
// belongs to RCas, which is stored. The literal is split before "del" because a hex escape takes
// in following hex digits, and 'd' and 'e' would count as such.
const std::vector<std::string> kFixtureFailures = {
    "Gap_HEADER.ini  : Error adding AAVSO data  Error with Gap_OBS.ini; Section: OBSERVATION-2",
    "Lonely_HEADER.ini SKIPPED  Missing file(s) of the set: Lonely_OBS_COMPS.ini    ",
    "NoNum_HEADER.ini  : Error adding AAVSO data  Error with NoNum_OBS.ini; Section: OBSERVATION-1, AirMass: \"abc\" "
    "is not a number",
    "RCas_2024-03-10_HEADER.ini: CAUTION  Characters the code page cannot hold were stored as '?': HEADERDATA "
    "CheckName \"K\xc3\xb6" "del \xe2\x98\x83 star\"    ",
    "Wrap_HEADER.ini  : Error adding AAVSO data  Error with Wrap_HEADER.ini; Section: HEADERDATA, Exposure: 70000 does "
    "not fit its field (0 to 65535)",
    "ZeroID_HEADER.ini  : Error adding AAVSO data  Error in ZeroID_HEADER.ini; Invalid Header ID",
};

// The four files of each of the two written sets, as they are called after marking. The "_P" goes
// directly before the extension, behind a tail such as "_A", and each file keeps its own mix of
// upper and lower case.
const std::vector<std::string> kMarkedSets = {
    "RCas_2024-03-10_HEADER_COMPS_P.ini", "RCas_2024-03-10_HEADER_P.ini", "RCas_2024-03-10_OBS_COMPS_P.ini",
    "RCas_2024-03-10_OBS_P.ini",          "SSCYG_HEADER_COMPS_A_P.ini",   "SSCyg_Obs_Comps_A_P.ini",
    "sscyg_Header_A_P.ini",               "sscyg_OBS_A_P.ini",
};

// Matches whole strings, case included, so a file name with different letter case counts as
// absent.
bool Contains(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s) > 0; }

TEST(AAVSOImportRun, FixtureTreeGivesTheGoldenRowsFailureLinesAndProcessedNames)
{
    CoreImportSandbox sb;
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    auto cn = sb.Open("aavso.sdb");
    for (const auto& t : kTables) ExpectTableMatchesGolden(*cn, "aavso", t[0], t[1]);

    // Compares the whole list, so an extra line, a missing one or a changed order fails the test
    // as well.
    EXPECT_EQ(sb.Failures(), kFixtureFailures);
    const std::string log = sb.LogsDir() + "FailedAAVSOImport.txt";
    std::string expected;
    for (const auto& l : kFixtureFailures) expected += l + "\r\n";
    // The log file must hold the same lines byte for byte, each ended by CR LF, the last one
    // included.
    EXPECT_EQ(ReadWholeFile(log), expected);
    ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
    EXPECT_EQ(sb.reporter.messages, std::vector<std::string>{"Errors saved in " + log});

    const auto names = SortedFileNames(sb.AAVSODir());
    for (const auto& n : kMarkedSets) EXPECT_TRUE(Contains(names, n)) << n;
    // Three sets of four files make 12. The exact count also catches a failed or skipped set that
    // was renamed by mistake, which the loop above would not notice.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("_P.") != n.npos; }),
              12);  // the two sets, and the set marked before
    EXPECT_FALSE(sb.reporter.windowShowing);
    EXPECT_EQ(sb.reporter.status, "Waiting");

    // Every set and every observation is written or named by a line.
    const TAAVSOImportCounts& c = sb.aavso->Counts();
    // The numbers chain together: 8 sets found less 1 already marked gives 7 seen, and of those 2
    // are written and marked and 5 are skipped, one for each failure line except the CAUTION.
    EXPECT_EQ(c.SetsFound, 8);
    EXPECT_EQ(c.SetsSkippedProcessed, 1);
    EXPECT_EQ(c.SetsSeen, 7);
    EXPECT_EQ(c.SetsWritten + c.SetsSkipped + c.SetsFailed, c.SetsSeen);
    EXPECT_EQ(c.SetsSkipped, int(kFixtureFailures.size()) - 1);  // one line cautions about a set written
    EXPECT_EQ(c.SetsMarked, 2);
    EXPECT_EQ(c.ObservationsSeen, 9);
    // The three outcomes must add up to the 9 observations seen, so an observation that vanishes
    // without being counted breaks the sum.
    EXPECT_EQ(c.ObservationsWritten + c.ObservationsSkipped + c.ObservationsFailed, c.ObservationsSeen);
    EXPECT_EQ(c.ObservationsWritten, sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_obs"));
    // The counter covers all four tables together. It can be compared with the total in the
    // database because no rows were put there before this run.
    EXPECT_EQ(c.RowsWritten, sb.Count("aavso.sdb", "SELECT (SELECT count(*) FROM aavso_header) + (SELECT count(*) "
                                                   "FROM aavso_headercomps) + (SELECT count(*) FROM aavso_obs) + "
                                                   "(SELECT count(*) FROM aavso_obscomps)"));
}

// What the user sees of a run: the loading window while the four tables
// open, "Processing file list", then each set's label and the title
// "Processing" over it; the tables are closed again at the end.
TEST(AAVSOImportRun, LoadingWindowThenEachSetUnderProcessing)
{
    CoreImportSandbox sb;
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    const auto& calls = sb.reporter.calls;
    // Gives the position of the first matching call, or calls.size() when there is none. Asserting
    // that the last of the three positions is below the size, and then that the others come before
    // it in turn, therefore also proves that each of the three calls was made.
    const auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    const auto shown = at("loading show"), closed = at("loading close"), list = at("status core Processing file list");
    ASSERT_LT(list, std::ptrdiff_t(calls.size()));
    EXPECT_LT(shown, closed);
    EXPECT_LT(closed, list);
    EXPECT_EQ(calls[std::size_t(list) + 1], "pump");
    // The prefix "title " is six characters long and is cut off. Eight sets less Lonely, whose
    // file is missing, leave seven titles, in the order the sets were taken.
    std::vector<std::string> titles;
    for (const std::string& c : calls)
        if (c.rfind("title ", 0) == 0) titles.push_back(c.substr(6));
    // Sets with a missing partner get no title; the processed one does.
    EXPECT_EQ(titles, (std::vector<std::string>{"Processing\rDone", "Processing\rGap", "Processing\rNoNum",
                                                "Processing\rRCas_2024-03-10", "Processing\rsscyg",
                                                "Processing\rWrap", "Processing\rZeroID"}));
    for (db::TTable* t : {&sb.dma->fdtAAHead, &sb.dma->fdtAAHeadComps, &sb.dma->fdtAAObs, &sb.dma->fdtAAObsComps})
        EXPECT_FALSE(t->Active()) << t->TableName();
    EXPECT_FALSE(sb.reporter.loadingShowing);

    // Tables that will not open end the kind with a message naming the database.
    CoreImportSandbox sb2;
    // One missing table out of four is enough to end the kind. The checks below require that this
    // early end also closes both windows and puts the status back to "Waiting", as a full run
    // does.
    sb2.Open("aavso.sdb")->ExecSQL("DROP TABLE aavso_obscomps");
    EXPECT_FALSE(sb2.RunAAVSO(RunOptions(false, true, true, false)));
    ASSERT_EQ(sb2.reporter.messages.size(), 1u);
    // A result of 0 from rfind with start 0 means "begins with". Only the text up to the carriage
    // return is fixed; whatever follows it is left open.
    EXPECT_EQ(sb2.reporter.messages[0].rfind("The AAVSO tables could not be opened in " + sb2.DatabaseDir() + "aavso.sdb\r", 0), 0u)
        << sb2.reporter.messages[0];
    EXPECT_FALSE(sb2.reporter.loadingShowing);
    EXPECT_FALSE(sb2.reporter.windowShowing);
    EXPECT_EQ(sb2.reporter.status, "Waiting");
}

TEST(AAVSOImportRun, ASecondRunReplacesRowsAndAddsNoHeaderOrObservation)
{
    CoreImportSandbox sb;
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, false, false, false)));
    // With all four options off the set already marked is imported too, hence three headers
    // instead of the two of the golden run. This snapshot is the reference for both repeat runs.
    const auto first = Snapshot(sb);
    ASSERT_EQ(first[0].size(), 3u);  // the processed set too
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, false, false, false)));
    EXPECT_EQ(Snapshot(sb), first);

    // A retry after a partial failure replaces as well.
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, false, true, false)));
    EXPECT_EQ(Snapshot(sb), first);
    // The difference counts surplus header rows: IDs 101, 102, 101 would give 3 - 2 = 1. A header
    // without an ID would also show, since count(DISTINCT) leaves out nulls.
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) - count(DISTINCT ID) FROM aavso_header"), 0);
}

TEST(AAVSOImportRun, DebugRunLeavesEveryDatabaseAndSourceFileByteIdentical)
{
    CoreImportSandbox sb;
    // The row gives the emptying something to delete, so an emptying that is carried out would
    // change the bytes. The temporary connection closes at the end of this statement, before the
    // files are read for comparison.
    sb.Open("aavso.sdb")->ExecSQL("INSERT INTO aavso_header (ID, VarStarName) VALUES (9, 'kept')");
    const auto dbs = FolderBytes(sb.DatabaseDir());
    const auto sources = FolderBytes(sb.AAVSODir());
    // Emptying and marking are asked for, and still nothing happens.
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(true, true, true, true)));
    EXPECT_EQ(FolderBytes(sb.DatabaseDir()), dbs);
    EXPECT_EQ(FolderBytes(sb.AAVSODir()), sources);
    // A debug run still has to examine every set and report the same failures as a real one. Its
    // counter shows 2 sets written although nothing is stored, so the counts describe what a real
    // run would do.
    EXPECT_EQ(sb.Failures(), kFixtureFailures);
    EXPECT_EQ(sb.aavso->Counts().SetsWritten, 2);
}

TEST(AAVSOImportRun, AbortBetweenSetsKeepsCommittedSetsMarksOnlyThemAndShowsTheLog)
{
    CoreImportSandbox sb;
    // The click on Abort arrives while the set after "NoNum" is announced
    // (sets go in name order: Done, Gap, Lonely, NoNum, RCas, ...).
    sb.reporter.onProcessMessages = [&] {
        // The handler runs when the importer pumps messages, and the status then holds the label
        // of the set just announced. Abort is therefore set before RCas is stored. No set ahead of
        // it can be written: Done is already marked, and Gap, Lonely and NoNum fail.
        if (sb.reporter.status == "RCas_2024-03-10") sb.book->Abort = true;
    };
    EXPECT_FALSE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header"), 0);
    EXPECT_EQ(sb.Failures(), (std::vector<std::string>{kFixtureFailures[0], kFixtureFailures[1], kFixtureFailures[2]}));
    EXPECT_EQ(sb.reporter.logsShown.size(), 1u);
    const auto names = SortedFileNames(sb.AAVSODir());
    // The set that was interrupted keeps its unmarked name, so it still counts as not imported.
    EXPECT_TRUE(Contains(names, "RCas_2024-03-10_HEADER.ini"));

    CoreImportSandbox sb2;
    sb2.reporter.onProcessMessages = [&] {
        // Here the abort comes one stored set later. RCas, with ID 101, must be in the database
        // and marked, while sscyg is neither. The run still returns false, so that result does not
        // mean that nothing was stored.
        if (sb2.reporter.status == "sscyg") sb2.book->Abort = true;
    };
    EXPECT_FALSE(sb2.RunAAVSO(RunOptions(false, true, true, false)));
    EXPECT_EQ(sb2.Count("aavso.sdb", "SELECT group_concat(ID) FROM aavso_header"), 101);
    const auto names2 = SortedFileNames(sb2.AAVSODir());
    EXPECT_TRUE(Contains(names2, "RCas_2024-03-10_OBS_COMPS_P.ini"));
    EXPECT_TRUE(Contains(names2, "sscyg_Header_A.ini"));
}

// The sets commit together about once a second, the second counted from the
// first set of each group: a first set slower than the interval commits
// alone, and the sets after it gather into one commit again (not one each).
// Batching keeps what a set commit guarantees: every set stored and marked.
TEST(AAVSOImportRun, AfterACommitTheNextSetsGatherIntoOneCommit)
{
    namespace fs = std::filesystem;
    CoreImportSandbox sb;
    const std::string dir = sb.AAVSODir();
    // The texts are held in memory because the folder is emptied next. All the new sets are made
    // from this one known to be good.
    std::vector<std::pair<std::string, std::string>> files;  // (name suffix, text) of one set
    for (const char* part : {"_HEADER.ini", "_HEADER_COMPS.ini", "_OBS.ini", "_OBS_COMPS.ini"})
        files.emplace_back(part, ReadWholeFile(dir + "RCas_2024-03-10" + part));
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    const int sets = 6;
    for (int k = 1; k <= sets; ++k)
        for (const auto& [part, text] : files) {
            // Each copy gets its own ID, 201 to 206; with a shared ID the sets would replace one
            // another and one header would remain. The ID is changed in all four files, since rows
            // whose HeaderID differs from the header's are refused.
            std::ofstream(dir + "Batch" + std::to_string(k) + part, std::ios::binary)
                << rtl::StringReplace(text, "HeaderID=101", "HeaderID=" + std::to_string(200 + k), true);
        }

    // The 400 ms sleep below must stay longer than this interval, or the first set would no longer
    // outlast it. The five sets after it are expected to take little enough time to share a
    // commit.
    sb.aavso->CommitInterval = std::chrono::milliseconds(300);
    int commits = 0;
    bool slowed = false;
    // The hook can only be set while the connection is open, so each pump tries again. Setting it
    // again replaces the earlier one, so no commit is counted twice. The comma expression returns
    // 0, which lets the commit go ahead; any other value would turn it into a rollback.
    sb.reporter.onProcessMessages = [&] {
        if (sb.dma->fdcnxAAVSO.Connected())
            sqlite3_commit_hook(
                sb.dma->fdcnxAAVSO.Handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
        // The flag limits the delay to one pump, however often messages are processed while Batch1
        // is the status.
        if (sb.reporter.status == "Batch1" && !slowed) {
            slowed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    };
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    EXPECT_GE(commits, 2) << "the first set outlasted the interval and commits alone";
    // One commit for the slow set and one for the other five makes 2. The limit of 3 leaves room
    // for one more on a slow machine, and is still well below the six that one commit per set
    // would give.
    EXPECT_LE(commits, 3) << "after the first commit the sets were committed one by one";
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header"), sets);
    EXPECT_EQ(sb.aavso->Counts().SetsMarked, sets);
    const auto names = SortedFileNames(dir);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return IsProcessedFileName(n); }),
              4 * sets);
}

TEST(AAVSOImportRun, ADatabaseErrorKeepsNothingOfTheSetAndNamesTheHeadersID)
{
    CoreImportSandbox sb;
    // RAISE(ABORT) backs out only the failing INSERT, and rows the set stored earlier stay in the
    // open transaction. They disappear only if the importer undoes them, which is why all four
    // tables are checked for ID 101.
    sb.Open("aavso.sdb")->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON aavso_obscomps WHEN NEW.ObsID = 5002 "
                                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    for (const auto& t : kTables)
        EXPECT_EQ(sb.Count("aavso.sdb", std::string("SELECT count(*) FROM ") + t[0] + " WHERE ID = 101"), 0) << t[0];
    // The error is confined to its set: the next one, 102, is stored and the run as a whole still
    // returns true.
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header WHERE ID = 102"), 1);
    const auto lines = sb.Failures();
    EXPECT_TRUE(Contains(lines, "RCas_2024-03-10_HEADER.ini: DB error. HeaderID: 101       disk says no"));
    EXPECT_TRUE(Contains(lines, "RCas_2024-03-10_HEADER.ini  : Error adding AAVSO data  "));
    EXPECT_TRUE(Contains(SortedFileNames(sb.AAVSODir()), "RCas_2024-03-10_OBS_COMPS.ini"));
    EXPECT_EQ(sb.aavso->Counts().SetsFailed, 1);
    // Both observations of the set count as failed, although the trigger refuses rows of 5002
    // only, because nothing of the set is kept.
    EXPECT_EQ(sb.aavso->Counts().ObservationsFailed, 2);
}

TEST(AAVSOImportRun, EmptyingFirstRemovesOldRowsOrNothingAtAll)
{
    // A stale row of a header no set holds, in each of the four tables.
    for (const auto& t : kTables) {
        SCOPED_TRACE(t[0]);
        const std::string columns = t[1];
        // Builds one 9 for each column: the two commas in "ID, ObsID, Number" give "9, 9, 9". Each
        // table gets a fresh sandbox, so a table left out of the emptying is named by the trace.
        std::string values = "9";
        for (char ch : columns)
            if (ch == ',') values += ", 9";
        CoreImportSandbox sb;
        sb.Open("aavso.sdb")->ExecSQL(std::string("INSERT INTO ") + t[0] + " (" + columns + ") VALUES (" + values + ")");
        ASSERT_TRUE(sb.RunAAVSO(RunOptions(true, true, false, false)));
        EXPECT_EQ(sb.Count("aavso.sdb", std::string("SELECT count(*) FROM ") + t[0] + " WHERE ID = 9"), 0);
        // Shows that the sets were imported after the emptying, so the missing stale row does not
        // come from a run that stopped early.
        EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_obs"), 3);
    }
    {
        CoreImportSandbox sb;
        auto cn = sb.Open("aavso.sdb");
        for (const auto& t : kTables) cn->ExecSQL(std::string("INSERT INTO ") + t[0] + " (ID) SELECT 9 WHERE 0");
        cn->ExecSQL("INSERT INTO aavso_header (ID) VALUES (9)");
        cn->ExecSQL("INSERT INTO aavso_obs (ID, ObsID) VALUES (9, 9)");
        // A row trigger fires only when there is a row to delete, so the observation inserted
        // above is needed for the failure. The header row must survive with it: a count of 1 shows
        // that the emptying was undone as a whole and that no set was imported afterwards.
        cn->ExecSQL("CREATE TRIGGER keep BEFORE DELETE ON aavso_obs BEGIN SELECT RAISE(ABORT, 'locked'); END");
        cn.reset();
        EXPECT_FALSE(sb.RunAAVSO(RunOptions(true, true, true, false)));
        EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header"), 1);
        EXPECT_EQ(sb.Failures(), std::vector<std::string>{"Error truncating aavso_header/obs/comps tables  locked  "});
        EXPECT_EQ(sb.reporter.logsShown.size(), 1u);
    }
}

TEST(AAVSOImportRun, MissingDatabaseFolderOrSetsEndTheKindWithAMessage)
{
    CoreImportSandbox sb;
    std::filesystem::remove(sb.DatabaseDir() + "aavso.sdb");
    EXPECT_FALSE(sb.RunAAVSO(RunOptions(false, true, true, false)));
    // SQLite by default creates a missing file when it is opened. This check makes sure that the
    // run reports the missing database without leaving an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(sb.DatabaseDir() + "aavso.sdb"));

    CoreImportSandbox sb2;
    // Removes the header files alone and leaves their three partners, so files of the sets are
    // still present when the message is given.
    for (const auto& n : SortedFileNames(sb2.AAVSODir()))
        if (rtl::PosText("_HEADER", n) != std::string::npos && rtl::PosText("_COMPS", n) == std::string::npos)
            std::filesystem::remove(sb2.AAVSODir() + n);
    EXPECT_FALSE(sb2.RunAAVSO(RunOptions(false, true, true, false)));
    EXPECT_EQ(sb2.reporter.messages, std::vector<std::string>{"No Header/Obs quads found"});

    EXPECT_EQ(sb.reporter.messages, std::vector<std::string>{"The aavso database was not found in " + sb.DatabaseDir()});
}

// One sound set written to a folder of its own, then one file replaced by a
// hostile one: a clear line, and nothing of the set in the database.
TEST(AAVSOImportSet, HostileFilesAreRefusedWithALineAndWriteNothing)
{
    // The four texts form a valid set: header 7 with observation 70, and comparison rows that
    // refer to both. Each text except the comps one of a single section ends inside its last
    // section, and that one does too, so a line appended in a case below lands in that section.
    const std::string header = "[HEADERDATA]\nHeaderID=7\n";
    const std::string comps = "[C1]\nHeaderID=7\n";
    const std::string obs = "[GENERAL]\nNumObs=1\n[OBSERVATION-1]\nHeaderID=7\nObsID=70\nObsDate=2460382.5\n";
    const std::string obsComps = "[GENERAL]\nSections=1\n[OBSCOMP1]\nHeaderID=7\nObsID=70\n";
    struct Case {
        const char* file;  // HEADER, HEADER_COMPS, OBS, OBS_COMPS
        std::string text;
        // The reason follows a fixed beginning that names the header file, even when the faulty
        // file is one of its partners.
        std::string reason;  // third part of the line; "" when the set is written
    };
    // Range cases such as 65536 lie one above the largest value the field holds. In the Mag case
    // the bytes FF FE are not valid UTF-8 and are read as single-byte characters, so the line
    // shows them as the UTF-8 pairs C3 BF and C3 BE.
    const Case cases[] = {
        {"HEADER", "[HEADERDATA]\nHeaderID=7'; DROP TABLE aavso_obs; --\n", "Error in H_HEADER.ini; Invalid Header ID"},
        {"HEADER", "[HEADERDATA]\nHeaderID=-7\n",
         "Error with H_HEADER.ini; Section: HEADERDATA, HeaderID: -7 does not fit its field (0 to 4294967295)"},
        {"HEADER", "", "Error in H_HEADER.ini; Invalid Header ID"},
        {"HEADER", header + "FocalLen=1,5\n",
         "Error with H_HEADER.ini; Section: HEADERDATA, FocalLen: \"1,5\" is not a number"},
        {"HEADER", header + "Temp=\"ID\"\n",
         "Error with H_HEADER.ini; Section: HEADERDATA, Temp: \"\"ID\"\" is not a whole number"},
        {"HEADER_COMPS", "", "No header comp stars: H_HEADER_COMPS.ini"},
        {"HEADER_COMPS", comps + "Number=65536\n",
         "Error with H_HEADER_COMPS.ini; Section: C1, Number: 65536 does not fit its field (0 to 65535)"},
        {"HEADER_COMPS", comps + "Flag=70000\n",
         "Error with H_HEADER_COMPS.ini; Section: C1, Flag: 70000 does not fit its field (0 to 65535)"},
        {"OBS", "[GENERAL]\nNumObs=70000\n",
         "Error with H_OBS.ini; Section: GENERAL, NumObs: 70000 does not fit its field (0 to 65535)"},
        {"OBS", "[GENERAL]\nNumObs=1\n[OBSERVATION-1]\nHeaderID=7\nObsI", "Error with H_OBS.ini; Section: OBSERVATION-1"},
        {"OBS", obs + "ObjSNR=1e3\n", "Error with H_OBS.ini; Section: OBSERVATION-1, ObjSNR: \"1e3\" is not a whole number"},
        {"OBS", obs + "CheckSNR=65536\n",
         "Error with H_OBS.ini; Section: OBSERVATION-1, CheckSNR: 65536 does not fit its field (0 to 65535)"},
        {"OBS", "[GENERAL]\nNumObs=0\n", "No observations: 7"},
        {"OBS_COMPS", "[GENERAL]\nSections=0\n", "Error with H_OBS_COMPS.ini; Number of observations = 0"},
        {"OBS_COMPS", "[GENERAL]\nSections=1\n", "Error with H_OBS_COMPS.ini; No section OBSCOMP... in the file"},
        {"OBS_COMPS", obsComps + "SNR=65536\n",
         "Error with H_OBS_COMPS.ini; Section: OBSCOMP1, SNR: 65536 does not fit its field (0 to 65535)"},
        {"OBS_COMPS", "[GENERAL]\nSections=1\n[OBSCOMP1]\nHeaderID=7\n",
         "Error with H_OBS_COMPS.ini; Section: OBSCOMP1, Comp: 1 has no HeaderID or ObsID"},
        // Rows that hang from another header, or from an observation the
        // set does not hold, would be stored under a header or an
        // observation that is not theirs.
        {"HEADER_COMPS", "[C1]\nHeaderID=8\n",
         "Error with H_HEADER_COMPS.ini; Section: C1, HeaderID 8 is not the header's 7"},
        {"OBS_COMPS", "[GENERAL]\nSections=1\n[OBSCOMP1]\nHeaderID=8\nObsID=70\n",
         "Error with H_OBS_COMPS.ini; Section: OBSCOMP1, HeaderID 8 is not the header's 7"},
        {"OBS_COMPS", "[GENERAL]\nSections=1\n[OBSCOMP1]\nHeaderID=7\nObsID=71\n",
         "Error with H_OBS_COMPS.ini; Section: OBSCOMP1, ObsID 71 is no observation of the set"},
        {"OBS_COMPS", obsComps + "Mag=\xff\xfe\n",
         "Error with H_OBS_COMPS.ini; Section: OBSCOMP1, Mag: \"\xc3\xbf\xc3\xbe\" is not a number"},
        // A huge line: the text is cut to its field's width and stored.
        {"HEADER", header + "Note=" + std::string(200000, 'n') + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text.substr(0, 80));
        CoreImportSandbox sb;
        // The set is handed straight to AddAAVSOData instead of going through a run, so the test
        // starts the book and opens the database connection itself.
        sb.book->BeginRun(RunOptions(false, true, true, false));
        const std::string dir = sb.Root() + "set/";
        std::filesystem::create_directories(dir);
        const std::pair<const char*, std::string> files[] = {
            {"HEADER", header}, {"HEADER_COMPS", comps}, {"OBS", obs}, {"OBS_COMPS", obsComps}};
        for (const auto& [tag, text] : files)
            std::ofstream(dir + "H_" + tag + ".ini", std::ios::binary) << (tag == std::string(c.file) ? c.text : text);
        sb.dma->fdcnxAAVSO.Close();
        sb.dma->fdcnxAAVSO.SetDatabase(sb.DatabaseDir() + "aavso.sdb");
        sb.dma->fdcnxAAVSO.Open();
        const bool written = sb.aavso->AddAAVSOData(AAVSOPartnersOf(dir + "H_HEADER.ini"));
        EXPECT_EQ(written, c.reason.empty());
        if (c.reason.empty()) {
            EXPECT_TRUE(sb.Failures().empty());
            // The 200000 characters are cut to 100, and the set is stored without a failure line.
            EXPECT_EQ(sb.Count("aavso.sdb", "SELECT length(Notes) FROM aavso_header"), 100);
        } else {
            EXPECT_EQ(sb.Failures(), std::vector<std::string>{"H_HEADER.ini  : Error adding AAVSO data  " + c.reason});
            EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header"), 0);
        }
        // The first case carries a DROP TABLE in its HeaderID, so the observation table must still
        // exist after every case.
        EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM sqlite_master WHERE name = 'aavso_obs'"), 1);
    }
}

// A text with characters the single-byte code page cannot hold is stored
// with '?' in their place, and one CAUTION line per file names each such
// field with its text as read; characters the code page holds pass silently.
TEST(AAVSOImportSet, TextsThatLoseCharactersToTheCodePageAreNamedOncePerFile)
{
    CoreImportSandbox sb;
    sb.book->BeginRun(RunOptions(false, true, true, false));
    const std::string dir = sb.Root() + "set/";
    std::filesystem::create_directories(dir);
    // Omega and the star are outside the code page, while the C with cedilla is inside it and must
    // not be reported. Its literal is split because the 'a' that follows would be read as part of
    // the hex escape.
    const std::pair<const char*, std::string> files[] = {
        {"HEADER", "[HEADERDATA]\nHeaderID=7\nTelescope=\xce\xa9mega 35\nCamera=\xc3\x87" "amera\n"
                   "TargetName=\xe2\x98\x86 Cyg\n"},
        {"HEADER_COMPS", "[C1]\nHeaderID=7\n"},
        {"OBS", "[GENERAL]\nNumObs=1\n[OBSERVATION-1]\nHeaderID=7\nObsID=70\nObsDate=2460382.5\n"},
        {"OBS_COMPS", "[GENERAL]\nSections=1\n[OBSCOMP1]\nHeaderID=7\nObsID=70\n"}};
    for (const auto& [tag, text] : files) std::ofstream(dir + "H_" + tag + ".ini", std::ios::binary) << text;
    sb.dma->fdcnxAAVSO.Close();
    sb.dma->fdcnxAAVSO.SetDatabase(sb.DatabaseDir() + "aavso.sdb");
    sb.dma->fdcnxAAVSO.Open();
    ASSERT_TRUE(sb.aavso->AddAAVSOData(AAVSOPartnersOf(dir + "H_HEADER.ini")));
    // Two fields lose characters, yet there is one line for the file, with the fields joined by ";
    // ". It quotes the original text, since the database keeps only the '?'.
    EXPECT_EQ(sb.Failures(), std::vector<std::string>{
                                 "H_HEADER.ini: CAUTION  Characters the code page cannot hold were stored as '?': "
                                 "HEADERDATA Telescope \"\xce\xa9mega 35\"; HEADERDATA TargetName \"\xe2\x98\x86 Cyg\"    "});
    auto cn = sb.Open("aavso.sdb");
    EXPECT_EQ(RowTexts(*cn, "SELECT Telescope, Camera, VarStarName FROM aavso_header"),
              (std::vector<std::vector<std::string>>{{"?mega 35", "\xc3\x87" "amera", "? Cyg"}}));
}

TEST(AAVSOImportSet, NamesOfASetAndItsLabel)
{
    struct Case {
        const char* header;
        const char* comps;
        const char* obs;
        const char* obsComps;
        const char* label;
    };
    // The R case shows that a lower-case tag is found and that the partner names get upper-case
    // tags. In the Z case the expected label drops the 20 characters "_HEADER_ABCDEFGHIJKL" and
    // keeps M to Z, while the shorter tails disappear completely.
    const Case cases[] = {
        {"X_HEADER_A.ini", "X_HEADER_COMPS_A.ini", "X_OBS_A.ini", "X_OBS_COMPS_A.ini", "X"},
        {"R_header.ini", "R_HEADER_COMPS.ini", "R_OBS.ini", "R_OBS_COMPS.ini", "R"},
        {"Y_HEADER_P.ini", "Y_HEADER_COMPS_P.ini", "Y_OBS_P.ini", "Y_OBS_COMPS_P.ini", "Y"},
        {"Z_HEADER_ABCDEFGHIJKLMNOPQRSTUVWXYZ.ini", "Z_HEADER_COMPS_ABCDEFGHIJKLMNOPQRSTUVWXYZ.ini",
         "Z_OBS_ABCDEFGHIJKLMNOPQRSTUVWXYZ.ini", "Z_OBS_COMPS_ABCDEFGHIJKLMNOPQRSTUVWXYZ.ini", "ZMNOPQRSTUVWXYZ"},
    };
    // The tags are replaced in the file's name only: a folder whose name
    // holds them keeps it.
    for (const std::string dir : {"/none_HEADER/", "/sets/MY_OBS_HEADER/"})
        for (const Case& c : cases) {
            SCOPED_TRACE(dir + c.header);
            const TAAVSOFileSet set = AAVSOPartnersOf(dir + c.header);
            EXPECT_EQ(set.HeaderComps, dir + c.comps);
            EXPECT_EQ(set.Obs, dir + c.obs);
            EXPECT_EQ(set.ObsComps, dir + c.obsComps);
            // The label is taken from a full path, so this also checks that nothing of the folder
            // name gets into it.
            EXPECT_EQ(AAVSOSetLabel(set.Header), c.label);
        }
}

TEST(AAVSOImportRun, RunsAsTheSecondCoreFilesKindOfTheEngine)
{
    CoreImportSandbox sb;
    TImportEngine engine(sb.reporter);
    auto eph = ui::MakeOwned<TEphemeris>(nullptr, 0.0);
    db::TConnection userExports;
    {
        // The importers live only inside this block, while the engine outlives them. The check
        // after it requires the engine's AAVSO routine to be empty by then, as a routine left
        // behind would refer to a destroyed object.
        TCoreFileImporters importers(engine, *sb.dm, *sb.dma, *eph, userExports);
        engine.Book.LogsDir = sb.LogsDir();
        engine.V12Path = sb.DatabaseDir();
        engine.V10.V10AAVSO = sb.AAVSODir();
        engine.V10.V10DoubleStars = sb.DoublesDir();
        engine.Book.Options = RunOptions(false, true, true, false);
        engine.ProcessCoreFiles({false, true, true, false});
    }
    EXPECT_FALSE(engine.Routines.AAVSO);
    // Two headers in each database and a log for each kind show that one call ran both kinds and
    // that neither run stopped the other.
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header"), 2);
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doubleshead"), 2);
    EXPECT_TRUE(std::filesystem::exists(sb.LogsDir() + "FailedAAVSOImport.txt"));
    EXPECT_TRUE(std::filesystem::exists(sb.LogsDir() + "FailedDoubleStarsImport.txt"));
}

}  // namespace
}  // namespace vxl
