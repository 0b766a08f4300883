// The double-star kind end to end on the version 10 fixture tree
// (tests/fixtures/v10/DoubleStars): rows against golden rows, failure lines,
// renamed files, reconciliation, a second run, debug runs, aborts, database
// errors; and the pieces of a file: head section, line splitting, values.
#include <gtest/gtest.h>

#include "tests/app/core_import_sandbox.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

using namespace testing;

// The lines stand in file name order and are compared whole, down to the four trailing blanks. The
// abort test picks the first two by index, so a new failing fixture file must be put in at its
// place in that order.
const std::vector<std::string> kFixtureFailures = {
    "Bad_DBLStar.ini SKIPPED  BAD 1: Invalid number of values for observation 2 (21 instead of 20)    ",
    "Empty_DBLStar.ini SKIPPED  No observations (section Empty has no \"Observations\" count above 0)    ",
    "NaN_DBLStar.ini SKIPPED  NAN 1: Invalid value for observation 1: field 5 (AirMass) \"abc\" is not a number    ",
};

// The values the meter was given, in order ("progress core 17" gives 17).
std::vector<int> MeterSteps(const std::vector<std::string>& calls)
{
    // Only calls that begin with the head text count, as rfind with position 0 can match nowhere
    // else. What follows it must start with a number, or std::stoi throws and the test ends there.
    std::vector<int> steps;
    const std::string head = "progress core ";
    for (const std::string& c : calls)
        if (c.rfind(head, 0) == 0) steps.push_back(std::stoi(c.substr(head.size())));
    return steps;
}

std::vector<std::vector<std::vector<std::string>>> Snapshot(CoreImportSandbox& sb)
{
    // Element 0 holds the observation rows and element 1 the head rows. Both are sorted by their
    // keys, so two snapshots compare equal whatever order the rows were inserted in.
    auto cn = sb.Open("doublestars.sdb");
    return {QuotedRows(*cn, "doublesobs", "RefName, JD"), QuotedRows(*cn, "doubleshead", "RefName")};
}

// Of the six files three are skipped with a failure line, one already carries the "_P" mark
// (stt_55) and two are written. That makes five files seen, which is the sum the counts are
// checked against.
TEST(DoubleStarImportRun, FixtureTreeGivesTheGoldenRowsFailureLinesAndProcessedNames)
{
    CoreImportSandbox sb;
    // As the tests here use them, the first option empties the tables beforehand, the second
    // passes over files already marked "_P", and the fourth makes a debug run.
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, true, true, false)));
    auto cn = sb.Open("doublestars.sdb");
    ExpectTableMatchesGolden(*cn, "doublestars", "doublesobs", "RefName, JD");
    ExpectTableMatchesGolden(*cn, "doublestars", "doubleshead", "RefName");
    EXPECT_EQ(sb.Failures(), kFixtureFailures);
    ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
    // The mark goes in before the extension, and the rest of the name keeps its case:
    // "Bu_1_dblSTAR" ends in "_P.INI", not "_P.ini". The three skipped files keep their names, so
    // a later run finds them again.
    EXPECT_EQ(SortedFileNames(sb.DoublesDir()),
              (std::vector<std::string>{"Bad_DBLStar.ini", "Bu_1_dblSTAR_P.INI", "Empty_DBLStar.ini", "NaN_DBLStar.ini",
                                        "STF1234_DBLStar_P.ini", "stt_55_dblstar_P.ini"}));
    const TDoubleStarImportCounts& c = sb.doubles->Counts();
    EXPECT_EQ(c.FilesFound, 6);
    EXPECT_EQ(c.FilesSkippedProcessed, 1);
    // A file that is seen ends in just one of the three outcomes. The sum catches a path through
    // the importer that counts a file twice or forgets it.
    EXPECT_EQ(c.FilesWritten + c.FilesSkipped + c.FilesFailed, c.FilesSeen);
    EXPECT_EQ(c.FilesSkipped, 3);
    EXPECT_EQ(c.ObservationsWritten + c.ObservationsSkipped + c.ObservationsFailed, c.ObservationsSeen);
    // The counter is held against the table itself, so it can't drift from what was really stored.
    EXPECT_EQ(c.ObservationsWritten, sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs"));
    EXPECT_EQ(c.ObservationsSkipped, 4);
    // Six files: each shows the share done before it, 100 % once all are
    // done, and the meter rests at 0 afterwards.
    EXPECT_EQ(MeterSteps(sb.reporter.calls), (std::vector<int>{0, 17, 33, 50, 67, 83, 100, 0}));
}

TEST(DoubleStarImportRun, ASecondRunReplacesRowsAndListsEachStarOnce)
{
    CoreImportSandbox sb;
    // The second option is off in both runs. With it on, the second run would pass over the files
    // the first one marked, and the equal snapshots would prove nothing about replacing rows.
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, false, true, false)));
    const auto first = Snapshot(sb);
    ASSERT_EQ(first[1].size(), 3u);  // the processed file's star too
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, false, true, false)));
    EXPECT_EQ(Snapshot(sb), first);
}

// The emptying option is on as well, so this also shows that a debug run leaves out the emptying
// and not just the inserts.
TEST(DoubleStarImportRun, DebugRunLeavesEveryDatabaseAndSourceFileByteIdentical)
{
    CoreImportSandbox sb;
    // This row is the bait for the emptying. It goes in before the bytes are taken, so the insert
    // itself is part of the state that must stay.
    sb.Open("doublestars.sdb")->ExecSQL("INSERT INTO doubleshead (RefName) VALUES ('kept')");
    const auto dbs = FolderBytes(sb.DatabaseDir());
    const auto sources = FolderBytes(sb.DoublesDir());
    ASSERT_TRUE(sb.RunDoubles(RunOptions(true, true, true, true)));
    EXPECT_EQ(FolderBytes(sb.DatabaseDir()), dbs);
    EXPECT_EQ(FolderBytes(sb.DoublesDir()), sources);
    EXPECT_EQ(sb.Failures(), kFixtureFailures);
    // The counts tell what a real run would have done: two files count as written although no row
    // was stored.
    EXPECT_EQ(sb.doubles->Counts().FilesWritten, 2);
}

TEST(DoubleStarImportRun, AbortBetweenFilesKeepsCommittedFilesAndMarksOnlyThem)
{
    CoreImportSandbox sb;
    // Files go in name order: Bad, Bu_1, Empty, NaN, STF1234, stt_55.
    sb.reporter.onProcessMessages = [&] {
        // The status shows the file's name without its extension. Abort is raised while the fourth
        // file is announced, when Bad, Bu_1 and Empty are already finished.
        if (sb.reporter.status == "NaN_DBLStar") sb.book->Abort = true;
    };
    EXPECT_FALSE(sb.RunDoubles(RunOptions(false, true, true, false)));
    // Of the three finished files only Bu_1 held a star to store, hence one head row.
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doubleshead"), 1);
    // Index 1 is Bu_1 and index 4 is STF1234 in the sorted folder. The first was committed before
    // the abort and is renamed, the second was never reached and keeps its name.
    EXPECT_EQ(SortedFileNames(sb.DoublesDir())[1], "Bu_1_dblSTAR_P.INI");
    EXPECT_EQ(SortedFileNames(sb.DoublesDir())[4], "STF1234_DBLStar.ini");
    // NaN has no line, because the abort came before its outcome was recorded. The log of what
    // happened until then is still shown, once.
    EXPECT_EQ(sb.Failures(), (std::vector<std::string>{kFixtureFailures[0], kFixtureFailures[1]}));
    EXPECT_EQ(sb.reporter.logsShown.size(), 1u);
}

TEST(DoubleStarImportRun, ADatabaseErrorKeepsNothingOfTheFileAndLeavesItUnmarked)
{
    CoreImportSandbox sb;
    // The trigger turns down an observation whose JD lies between 2460381 and 2460382, and
    // RAISE(ABORT) hands its text to the importer as the database error. A single refused row is
    // enough to fail the file.
    sb.Open("doublestars.sdb")
        ->ExecSQL("CREATE TRIGGER refuse BEFORE INSERT ON doublesobs WHEN NEW.JD > 2460381 AND NEW.JD < 2460382 "
                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    // The run as a whole still succeeds: a database error costs the one file and the others go on.
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, true, true, false)));
    // Both tables are asked, since a file's head row and its observations must be stored together
    // or not at all.
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs WHERE RefName = 'STF 1234 AB'"), 0);
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doubleshead WHERE RefName = 'STF 1234 AB'"), 0);
    const auto lines = sb.Failures();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "STF1234_DBLStar.ini: FATAL ERROR: Error adding observation data: STF 1234 AB  \r  disk says no"),
              1);
    // An unmarked name means the file is taken up again by the next run. It counts as failed, not
    // as skipped, because its content was in order.
    EXPECT_EQ(SortedFileNames(sb.DoublesDir())[4], "STF1234_DBLStar.ini");
    EXPECT_EQ(sb.doubles->Counts().FilesFailed, 1);
}

TEST(DoubleStarImportRun, EmptyingFirstAndMissingDatabase)
{
    CoreImportSandbox sb;
    // No fixture file names a star "old", so the row can vanish only through the emptying and not
    // through being replaced.
    sb.Open("doublestars.sdb")->ExecSQL("INSERT INTO doublesobs (RefName, JD) VALUES ('old', 1)");
    ASSERT_TRUE(sb.RunDoubles(RunOptions(true, true, false, false)));
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs WHERE RefName = 'old'"), 0);

    CoreImportSandbox sb2;
    // A second sandbox is used because the database file itself is taken away. The folder name
    // ends in its separator, so the file name is simply appended, here and in the expected
    // message.
    std::filesystem::remove(sb2.DatabaseDir() + "doublestars.sdb");
    EXPECT_FALSE(sb2.RunDoubles(RunOptions(false, true, true, false)));
    EXPECT_EQ(sb2.reporter.messages,
              std::vector<std::string>{"SQLite table doublestars.sdb not found in " + sb2.DatabaseDir()});
}

TEST(DoubleStarImportRun, HostileFilesGiveALineEachAndWriteNothingOfThemselves)
{
    // A complete observation line has 20 values between bars. The cases reuse it, so that what is
    // wrong with a file is only what the case itself changes.
    const std::string good =
        "1|2460379.5|ut|2024.1867|1.2|V|12.3|123.4|10.1|00 40 29.6|41.2|+41 16 08|8.1|-9.8|10.1|00 40 29.8|41.2|+41 16 "
        "12|9.8|-8.1";
    struct Case {
        const char* name;
        std::string text;
        std::string line;  // the failure line's start after the file name; "" when the file is written
    };
    // The count is tried from both sides. 3000000000 is above 2147483647 and doesn't fit 32 bits,
    // while 2000000000 fits but must end at the first line that isn't there, observation 2, rather
    // than run through them all. The two cases with an empty line are odd but valid: broken UTF-8
    // and a name of 1048576 letters are still stored.
    const Case cases[] = {
        {"truncated in a line", "[HOST]\nObservations=1\nRefName=H 1\n[OBSERVATIONS]\nOBS-1=1|2460379.5|ut|2024.1",
         " SKIPPED  H 1: Invalid number of values for observation 1 (4 instead of 20)"},
        {"count beyond the lines", "[HOST]\nObservations=2\nRefName=H 1\n[OBSERVATIONS]\nOBS-1=" + good + "\n", " SKIPPED"},
        {"count not a number", "[HOST]\nObservations=two\nRefName=H 1\n[OBSERVATIONS]\nOBS-1=" + good + "\n",
         " SKIPPED"},
        {"count wider than 32 bits", "[HOST]\nObservations=3000000000\nRefName=H 1\n", " SKIPPED"},
        {"count below 0", "[HOST]\nObservations=-2\nRefName=H 1\n[OBSERVATIONS]\nOBS-1=" + good + "\n",
         " SKIPPED  H 1: No observations"},
        {"count far beyond the lines", "[HOST]\nObservations=2000000000\nRefName=H 1\n[OBSERVATIONS]\nOBS-1=" + good + "\n",
         " SKIPPED  H 1: Invalid number of values for observation 2"},
        {"empty file", "", " SKIPPED"},
        {"no head section", "[OBSERVATIONS]\nOBS-1=" + good + "\n", " SKIPPED"},
        {"bytes that are not UTF-8", "[HOST]\nObservations=1\nRefName=H \xff\xfe\n[OBSERVATIONS]\nOBS-1=" + good + "\n",
         ""},
        {"a huge line", "[HOST]\nObservations=1\nRefName=" + std::string(1 << 20, 'R') + "\n[OBSERVATIONS]\nOBS-1=" + good +
                            "\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own sandbox with the fixture files removed, so the rows, failure
        // lines and names checked below can come only from the one file written here.
        CoreImportSandbox sb;
        for (const auto& e : std::filesystem::directory_iterator(sb.DoublesDir())) std::filesystem::remove(e.path());
        // The file name gives the section "Host" while the texts write "[HOST]". The cases that
        // succeed therefore also show that the section is found in any case.
        rtl::testing::WriteBytes(sb.DoublesDir() + "Host_DBLStar.ini", c.text);
        ASSERT_TRUE(sb.RunDoubles(RunOptions(false, true, true, false)));
        const auto lines = sb.Failures();
        const std::int64_t rows = sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs");
        if (c.line.empty()) {
            EXPECT_EQ(rows, 1);
            EXPECT_EQ(SortedFileNames(sb.DoublesDir()), std::vector<std::string>{"Host_DBLStar_P.ini"});
        } else {
            EXPECT_EQ(rows, 0);
            ASSERT_EQ(lines.size(), 1u);
            // Only the start of the line is compared, so a case that gives just " SKIPPED" accepts
            // whatever reason follows.
            EXPECT_EQ(lines[0].rfind("Host_DBLStar.ini" + c.line, 0), 0u) << lines[0];
            EXPECT_EQ(SortedFileNames(sb.DoublesDir()), std::vector<std::string>{"Host_DBLStar.ini"});
        }
        const auto c2 = sb.doubles->Counts();
        EXPECT_EQ(c2.FilesWritten + c2.FilesSkipped + c2.FilesFailed, c2.FilesSeen);
    }
}

// The count of observations is a whole number, not a 16-bit one: a star
// observed more than 65535 times imports whole.
TEST(DoubleStarImportRun, AFileOfMoreThan65535ObservationsImportsWhole)
{
    // 65537 is one more than 65536, so a count cut to 16 bits would become 1 and the import would
    // store a single row without any complaint.
    constexpr int kLines = 65537;
    std::string text = "[BIG]\nObservations=" + std::to_string(kLines) + "\nRefName=BIG 1\n[OBSERVATIONS]\n";
    text.reserve(std::size_t(kLines) * 150);
    // Each line gets its own JD, 2400000.5 plus its number, so no observation can replace another
    // and the number of rows equals the number of lines.
    for (int j = 1; j <= kLines; ++j)
        text += "OBS-" + std::to_string(j) + "=1|" + std::to_string(2400000 + j) +
                ".5|ut|2024.1867|1.2|V|12.3|123.4|10.1|00 40 29.6|41.2|+41 16 08|8.1|-9.8|10.1|00 40 29.8|41.2|"
                "+41 16 12|9.8|-8.1\n";
    CoreImportSandbox sb;
    for (const auto& e : std::filesystem::directory_iterator(sb.DoublesDir())) std::filesystem::remove(e.path());
    rtl::testing::WriteBytes(sb.DoublesDir() + "Big_DBLStar.ini", text);
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, true, true, false)));
    EXPECT_TRUE(sb.Failures().empty());
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs WHERE RefName = 'BIG 1'"), kLines);
    // The last line is the one a short count would lose: 2400000 + 65537 with ".5" behind it gives
    // 2465537.5.
    EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs WHERE JD = 2465537.5"), 1);
    EXPECT_EQ(sb.doubles->Counts().ObservationsWritten, kLines);
    EXPECT_EQ(SortedFileNames(sb.DoublesDir()), std::vector<std::string>{"Big_DBLStar_P.ini"});
}

// Characters the single-byte code page cannot hold are stored as '?', and
// the file gets one CAUTION line naming each such field with its text.
TEST(DoubleStarImportRun, TextsThatLoseCharactersToTheCodePageAreNamedOncePerFile)
{
    CoreImportSandbox sb;
    for (const auto& e : std::filesystem::directory_iterator(sb.DoublesDir())) std::filesystem::remove(e.path());
    // The name holds a two-byte and the band a three-byte UTF-8 character. The blank after \xa9
    // ends the escape; without it the A and B that follow would be read as further hex digits.
    rtl::testing::WriteBytes(sb.DoublesDir() + "Host_DBLStar.ini",
                             "[HOST]\nObservations=1\nRefName=STF \xce\xa9 AB\n[OBSERVATIONS]\n"
                             "OBS-1=1|2460379.5|ut|2024.1867|1.2|V\xe2\x98\x86|12.3|123.4|10.1|00 40 29.6|41.2|"
                             "+41 16 08|8.1|-9.8|10.1|00 40 29.8|41.2|+41 16 12|9.8|-8.1\n");
    ASSERT_TRUE(sb.RunDoubles(RunOptions(false, true, true, false)));
    // The message quotes the texts as the file has them, not as they are stored, so the user can
    // find them. Two fields are hit, yet there is one line.
    EXPECT_EQ(sb.Failures(),
              std::vector<std::string>{"Host_DBLStar.ini: CAUTION  Characters the code page cannot hold were stored as "
                                       "'?': Host RefName \"STF \xce\xa9 AB\"; OBS-1 MagBand \"V\xe2\x98\x86\"    "});
    auto cn = sb.Open("doublestars.sdb");
    // Each lost character gives one '?', whatever its number of bytes: three bytes after the V
    // become "V?". The row is stored all the same, as the caution doesn't skip the file.
    EXPECT_EQ(RowTexts(*cn, "SELECT RefName, MagBand FROM doublesobs"),
              (std::vector<std::vector<std::string>>{{"STF ? AB", "V?"}}));
}

TEST(DoubleStarImportFile, HeadSectionOfAFile)
{
    // The "_DBLStar" part is taken out wherever it stands and in any case, so
    // "x_DBLSTAR_y_DBLStar" gives "x_y". A "_P" goes only as the mark at the very end:
    // "AB12_P_DBLStar" keeps its own.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/AB12_DBLStar.ini", "AB12"},     {"/d/AB12_dblstar_P.ini", "AB12"}, {"/d/AB12_P_DBLStar.ini", "AB12_P"},
        {"/d/x_DBLSTAR_y_DBLStar.ini", "x_y"}, {"/d/Plain.INI", "Plain"},
    };
    for (const auto& [file, section] : cases) EXPECT_EQ(DoubleStarHeadSection(file), section) << file;
}

TEST(DoubleStarImportFile, LinesSplitAtBarsOutsideQuotes)
{
    // A bar at the end opens one more field, which is empty. The number of fields is therefore the
    // number of bars outside quotes plus one, and an empty line gives one field and not none.
    EXPECT_EQ(SplitDoubleStarLine("a|\"b|c\"|"), (std::vector<std::string>{"a", "b|c", ""}));
    EXPECT_EQ(SplitDoubleStarLine(""), std::vector<std::string>{""});
    // Quotes are only dropped here. A doubled quote closes and reopens the quoted part and leaves
    // no quote behind, and a semicolon is ordinary text.
    EXPECT_EQ(SplitDoubleStarLine("\"x\"\"y\"|;"), (std::vector<std::string>{"xy", ";"}));
}

TEST(DoubleStarImportFile, ValuesAreRoundedAndStoredAsTheirMasksWriteThem)
{
    // Many values end exactly on a 5 after the last digit kept, to pin down how ties go: to the
    // even digit. 12.345 becomes 12.34, while 8.1235 becomes 8.124.
    std::vector<std::string> f = {"1",         "2460379.61234565", "ut",       "2024.1865", "1.23455", "V",   "12.345",
                                  "-0.005",    "10.123456789",     "ra",       "-41.5",     "dc",      "8.1235", "-9.8765",
                                  "1",         "tra",              "2",        "tdc",       "9.87655", "-8.12345"};
    std::vector<db::TValue> row;
    std::string problem;
    ASSERT_TRUE(DoubleStarRow("R", f, row, problem)) << problem;
    // The star's name is put in front of the 20 fields, so field f[i] is found at row[i + 1].
    ASSERT_EQ(row.size(), 21u);
    const double want[] = {2460379.6123456, 2024.186, 1.2346, 12.34, -0.0, 10.1234568, -41.5, 8.124, -9.876, 1, 2,
                           9.8766, -8.123};
    // These are the places of the numeric columns in the row, in step with the wanted values.
    // Place 2 is f[1], the JD, which keeps 7 decimals.
    const int at[] = {2, 4, 5, 7, 8, 9, 11, 13, 14, 15, 17, 19, 20};
    for (std::size_t i = 0; i < std::size(at); ++i) EXPECT_DOUBLE_EQ(row[std::size_t(at[i])].AsFloat(), want[i]) << at[i];
    // A field of blanks counts as no number and not as 0. The message numbers fields from 1, so
    // f[19] is field 20.
    f[19] = " ";
    EXPECT_FALSE(DoubleStarRow("R", f, row, problem));
    EXPECT_EQ(problem, "field 20 (TargetInstMag) \" \" is not a number");
}

}  // namespace
}  // namespace vxl
