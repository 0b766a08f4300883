// Faults on the AAVSO and double-star kinds, as the photometry kind meets
// them: a full disk in the middle of a commit group, the database rolling
// the group back on its own, files swapped between reading and marking, a
// run killed between the renames of a set and resumed, FIFOs, files removed
// after the listing, keys twice in one unit, lines beyond a declared count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <QString>
#include <sqlite3.h>

#include "app/import/import_units.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"
#include "tests/app/core_import_sandbox.h"
#include "tests/platform/child_process_support.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const char* const kSuffixes[] = {"_HEADER.ini", "_HEADER_COMPS.ini", "_OBS.ini", "_OBS_COMPS.ini"};

std::string Fixture(const std::string& name)
{
    return ReadWholeFile(std::string(VXL_FIXTURES_DIR) + "/v10/AAVSO/RCas_2024-03-10" + name);
}

// The AAVSO folder holding only the sets named, each a copy of the RCas set
// under its own HeaderID (Id) and name; Change edits one file's text.
struct SetSpec {
    std::string name;
    int id;
    std::function<void(int file, std::string& text)> change = {};
};

void WriteSets(CoreImportSandbox& sb, const std::vector<SetSpec>& sets)
{
    for (const auto& e : fs::directory_iterator(sb.AAVSODir())) fs::remove(e.path());
    for (const SetSpec& s : sets) {
        for (int f = 0; f < 4; ++f) {
            std::string text = rtl::StringReplace(Fixture(kSuffixes[f]), "=101", "=" + std::to_string(s.id), true);
            if (s.change) s.change(f, text);
            rtl::testing::WriteBytes(sb.AAVSODir() + s.name + kSuffixes[f], text);
        }
    }
}

bool Marked(CoreImportSandbox& sb, const std::string& set)
{
    for (const char* suffix : kSuffixes) {
        const std::string marked = rtl::StringReplace(set + suffix, ".ini", "_P.ini", false);
        if (!fs::exists(sb.AAVSODir() + marked)) return false;
    }
    return true;
}
bool Unmarked(CoreImportSandbox& sb, const std::string& set)
{
    for (const char* suffix : kSuffixes)
        if (!fs::exists(sb.AAVSODir() + set + suffix)) return false;
    return true;
}
std::int64_t Header(CoreImportSandbox& sb, int id)
{
    return sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_obs WHERE ID = " + std::to_string(id));
}
bool Names(const std::vector<std::string>& lines, const std::string& start, const std::string& part = "")
{
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0 && l.find(part) != std::string::npos) return true;
    return false;
}

const TRunOptions kRun = RunOptions(false, true, true, false);

TEST(AAVSOFaults, ARollbackByTheDatabaseNamesEverySetOfTheGroupAndMarksNone)
{
    // Set B makes SQLite roll back the whole transaction, as it may after a
    // full disk or an I/O error: A, written before it in the same group,
    // went with it.
    CoreImportSandbox sb;
    WriteSets(sb, {{"A", 201}, {"B", 202}, {"C", 203}});
    sb.aavso->CommitInterval = std::chrono::hours(1);
    sb.Open("aavso.sdb")->ExecSQL("CREATE TRIGGER full BEFORE INSERT ON aavso_obs WHEN NEW.ID = 202 "
                                  "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END");
    ASSERT_TRUE(sb.RunAAVSO(kRun));
    const auto lines = sb.Failures();
    EXPECT_TRUE(Names(lines, "A_HEADER.ini: DB error. HeaderID: 201", "database or disk is full")) << lines.size();
    EXPECT_TRUE(Names(lines, "B_HEADER.ini: DB error. HeaderID: 202", "database or disk is full"));
    EXPECT_TRUE(Unmarked(sb, "A"));
    EXPECT_TRUE(Unmarked(sb, "B"));
    EXPECT_TRUE(Marked(sb, "C"));
    EXPECT_EQ(Header(sb, 201), 0);
    EXPECT_EQ(Header(sb, 203), 2);
    const auto& c = sb.aavso->Counts();
    EXPECT_EQ(c.SetsWritten, 1);
    EXPECT_EQ(c.SetsFailed, 2);
    EXPECT_EQ(c.SetsMarked, 1);

    // The next run imports A and B.
    sb.Open("aavso.sdb")->ExecSQL("DROP TRIGGER full");
    ASSERT_TRUE(sb.RunAAVSO(kRun));
    EXPECT_TRUE(Marked(sb, "A") && Marked(sb, "B"));
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_obs"), 6);
}

TEST(AAVSOFaults, AFullDiskInTheMiddleOfACommitGroupMarksOnlyWhatWasStored)
{
    // A file-size limit of 1 MiB stands for a small file system; set B holds
    // a text of 4 MiB, which cannot reach the disk.
    CoreImportSandbox sb;
    WriteSets(sb, {{"A", 201},
                   {"B", 202, [](int f, std::string& t) {
                        if (f == 0) t = rtl::StringReplace(t, "CName=", "CName=" + std::string(4 << 20, 'x'), false);
                    }},
                   {"C", 203}});
    sb.aavso->CommitInterval = std::chrono::hours(1);  // the three sets in one group
    const TChildResult r = RunInChild(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim {1 << 20, 1 << 20};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
            sb.RunAAVSO(kRun);
            return 0;
        },
        std::chrono::seconds(60));
    ASSERT_EQ(r.ExitCode, 0);
    const std::string log = ReadWholeFile(sb.LogsDir() + "FailedAAVSOImport.txt");
    EXPECT_EQ(sb.Count("aavso.sdb", "SELECT count(*) FROM aavso_header WHERE ID = 202"), 0);
    EXPECT_TRUE(Unmarked(sb, "B"));
    EXPECT_NE(log.find("B_HEADER.ini: DB error. HeaderID: 202"), std::string::npos) << log;
    // Every set is stored and marked, or neither and named.
    for (const auto& [set, id] : std::vector<std::pair<std::string, int>>{{"A", 201}, {"C", 203}}) {
        SCOPED_TRACE(set);
        if (Header(sb, id) == 2) {
            EXPECT_TRUE(Marked(sb, set));
        } else {
            EXPECT_EQ(Header(sb, id), 0);
            EXPECT_TRUE(Unmarked(sb, set));
            EXPECT_NE(log.find(set + "_HEADER.ini: DB error. HeaderID: " + std::to_string(id)), std::string::npos);
        }
    }
    EXPECT_EQ(sb.Open("aavso.sdb")->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
}

TEST(AAVSOFaults, ASetTooLargeForTheDiskTakesNoOtherSetWithIt)
{
    // Set B cannot be written (a file-size limit stands for a nearly full
    // disk); A and C, in the same commit group, can. The group fails at its
    // COMMIT (B fits the page cache), or in B's statements (B does not).
    struct Case {
        const char* what;
        std::size_t text;     // bytes of B's text
        std::uintmax_t room;  // bytes the database may grow by
    };
    for (const Case& c : {Case{"at the commit", 1 << 20, 256 << 10}, Case{"in the statements", 4 << 20, 256 << 10}}) {
        SCOPED_TRACE(c.what);
        CoreImportSandbox sb;
        WriteSets(sb, {{"A", 201},
                       {"B", 202, [&](int f, std::string& t) {
                            if (f == 0) t = rtl::StringReplace(t, "CName=", "CName=" + std::string(c.text, 'x'), false);
                        }},
                       {"C", 203}});
        sb.aavso->CommitInterval = std::chrono::hours(1);  // the three sets in one group
        const rlim_t limit = rlim_t(fs::file_size(sb.DatabaseDir() + "aavso.sdb") + c.room);
        const TChildResult r = RunInChild(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit lim {limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 2;
                sb.RunAAVSO(kRun);
                const auto& n = sb.aavso->Counts();
                // The counts tell the second pass alone.
                return n.SetsSeen == 3 && n.SetsWritten == 2 && n.SetsFailed == 1 && n.SetsMarked == 2 ? 0 : 3;
            },
            std::chrono::seconds(60));
        ASSERT_FALSE(r.TimedOut);
        EXPECT_EQ(r.ExitCode, 0);
        const std::string log = ReadWholeFile(sb.LogsDir() + "FailedAAVSOImport.txt");
        EXPECT_EQ(Header(sb, 201), 2);
        EXPECT_EQ(Header(sb, 203), 2);
        EXPECT_EQ(Header(sb, 202), 0);
        EXPECT_TRUE(Marked(sb, "A"));
        EXPECT_TRUE(Marked(sb, "C"));
        EXPECT_TRUE(Unmarked(sb, "B"));
        // Only B is named, once.
        EXPECT_NE(log.find("B_HEADER.ini: DB error. HeaderID: 202"), std::string::npos) << log;
        EXPECT_EQ(log.find("B_HEADER.ini: DB error. HeaderID: 202"), log.rfind("B_HEADER.ini: DB error. HeaderID: 202"));
        // A and C keep the lines of one import, none of the lost first pass.
        for (const std::string set : {"A", "C"}) {
            EXPECT_EQ(log.find(set + "_HEADER.ini: DB error"), std::string::npos) << log;
            const std::string caution = set + "_HEADER.ini: CAUTION";
            EXPECT_NE(log.find(caution), std::string::npos) << log;
            EXPECT_EQ(log.find(caution), log.rfind(caution)) << log;
        }
        EXPECT_EQ(sb.Open("aavso.sdb")->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");

        // With room on the disk, the next run imports B.
        ASSERT_TRUE(sb.RunAAVSO(kRun));
        EXPECT_EQ(Header(sb, 202), 2);
        EXPECT_TRUE(Marked(sb, "B"));
    }
}

TEST(AAVSOFaults, ACommitThatFailsNamesEverySetAndMarksNone)
{
    // The group's COMMIT itself fails: another program reads the database
    // past the busy time-out, or the database refuses the commit (as a
    // deferred constraint would). No set stays, each is named, none is
    // marked, and the next run imports them.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "refused");
        CoreImportSandbox sb;
        WriteSets(sb, {{"A", 201}, {"B", 202}});
        sb.aavso->CommitInterval = std::chrono::hours(1);
        sb.book->BusyTimeout = 50;
        auto reader = sb.Open("aavso.sdb");
        if (locked) reader->ExecBatch("BEGIN; SELECT count(*) FROM aavso_header;");
        sb.reporter.onProcessMessages = [&] {
            if (!locked && sb.dma->fdcnxAAVSO.Connected())
                sqlite3_commit_hook(sb.dma->fdcnxAAVSO.Handle(), [](void*) { return 1; }, nullptr);
        };
        ASSERT_TRUE(sb.RunAAVSO(kRun));
        sb.reporter.onProcessMessages = nullptr;
        if (locked) reader->Rollback();
        if (sb.dma->fdcnxAAVSO.Connected()) sqlite3_commit_hook(sb.dma->fdcnxAAVSO.Handle(), nullptr, nullptr);

        const auto lines = sb.Failures();
        for (const auto& [set, id] : std::vector<std::pair<std::string, int>>{{"A", 201}, {"B", 202}}) {
            SCOPED_TRACE(set);
            EXPECT_TRUE(Names(lines, set + "_HEADER.ini: DB error. HeaderID: " + std::to_string(id),
                              locked ? "locked" : "constraint"));
            EXPECT_TRUE(Unmarked(sb, set));
            EXPECT_EQ(Header(sb, id), 0);
        }
        EXPECT_EQ(sb.aavso->Counts().SetsWritten, 0);
        EXPECT_EQ(sb.aavso->Counts().SetsFailed, 2);

        ASSERT_TRUE(sb.RunAAVSO(kRun));
        EXPECT_TRUE(Marked(sb, "A") && Marked(sb, "B"));
        EXPECT_EQ(Header(sb, 201) + Header(sb, 202), 4);
    }
}

TEST(AAVSOFaults, AFileChangedAfterItWasReadIsNotMarked)
{
    // While B is announced, A (read, not yet committed) gets a new
    // observation file; or the file is rewritten in place at the same size
    // with its modification time set back (as cp -p or touch -r leave it).
    const std::string obs = Fixture("_OBS.ini");
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes{
        {"rewritten", [&](const std::string& file) { rtl::testing::WriteBytes(file, obs + "\n; rewritten\n"); }},
        {"rewritten in place, time set back",
         [&](const std::string& file) {
             struct stat st {};
             ASSERT_EQ(::stat(file.c_str(), &st), 0);
             ::usleep(30000);  // past the file system's clock tick
             std::string text = obs;
             text[text.find("ObsDate=") + 8] ^= 1;  // another digit, the same size
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.write(text.data(), std::streamsize(text.size()));
             f.close();
             ASSERT_EQ(fs::file_size(file), obs.size());
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        CoreImportSandbox sb;
        WriteSets(sb, {{"A", 201}, {"B", 202}});
        sb.aavso->CommitInterval = std::chrono::hours(1);  // A waits for the commit at the end
        bool changed = false;
        sb.reporter.onProcessMessages = [&, change = change] {
            if (sb.reporter.status == "B" && !changed) {
                change(sb.AAVSODir() + "A_OBS.ini");
                changed = true;
            }
        };
        ASSERT_TRUE(sb.RunAAVSO(kRun));
        ASSERT_TRUE(changed);
        EXPECT_TRUE(Unmarked(sb, "A"));
        EXPECT_TRUE(Marked(sb, "B"));
        EXPECT_TRUE(Names(sb.Failures(), sb.AAVSODir() + "A_OBS.ini: RENAME FAILED", "changed after it was read"));
        EXPECT_EQ(sb.aavso->Counts().SetsMarked, 1);
    }
}

TEST(AAVSOFaults, ARunKilledAtARenameIsMendedByTheNextRun)
{
    struct Case {
        const char* what;
        int killAt;  // the n-th rename
        bool halfMarked;
    };
    for (const Case& c : {Case{"after the commit, before the renames", 1, false},
                          Case{"between the renames of a set", 3, true}}) {
        SCOPED_TRACE(c.what);
        CoreImportSandbox sb;
        WriteSets(sb, {{"A", 201}, {"B", 202}});
        const TChildResult r = RunInChild(
            [&] {
                int n = 0;
                sb.book->BeforeRename = [&](const std::string&, const std::string&) {
                    if (++n == c.killAt) ::raise(SIGKILL);
                };
                sb.RunAAVSO(kRun);
                return 0;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(r.Signalled);
        EXPECT_EQ(Header(sb, 201), 2);  // committed before the kill
        EXPECT_EQ(!Unmarked(sb, "A") && !Marked(sb, "A"), c.halfMarked);

        ASSERT_TRUE(sb.RunAAVSO(kRun));
        EXPECT_TRUE(Marked(sb, "A"));
        EXPECT_TRUE(Marked(sb, "B"));
        EXPECT_EQ(Names(sb.Failures(), sb.AAVSODir(), "earlier run stopped between the renames of a set"),
                  c.halfMarked);
        auto cn = sb.Open("aavso.sdb");
        EXPECT_EQ(cn->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        EXPECT_EQ(cn->ExecSQLScalar("SELECT count(*) FROM aavso_header").AsInteger(), 2);
        EXPECT_EQ(cn->ExecSQLScalar("SELECT count(*) FROM aavso_obs").AsInteger(), 4);
    }
}

TEST(AAVSOFaults, PartnersMarkedBesideAnUnmarkedHeaderAreGivenTheirNamesBack)
{
    // What a rename back that failed leaves: the header unmarked, two of its
    // partners marked. The set is imported again as a whole.
    CoreImportSandbox sb;
    WriteSets(sb, {{"A", 201}});
    fs::rename(sb.AAVSODir() + "A_OBS.ini", sb.AAVSODir() + "A_OBS_P.ini");
    fs::rename(sb.AAVSODir() + "A_OBS_COMPS.ini", sb.AAVSODir() + "A_OBS_COMPS_P.ini");
    ASSERT_TRUE(sb.RunAAVSO(RunOptions(false, true, true, true)));  // a debug run only names it
    EXPECT_TRUE(Names(sb.Failures(), sb.AAVSODir() + "A_HEADER.ini: a set half marked PROCESSED"));
    EXPECT_FALSE(fs::exists(sb.AAVSODir() + "A_OBS.ini"));
    ASSERT_TRUE(sb.RunAAVSO(kRun));
    EXPECT_TRUE(Names(sb.Failures(), sb.AAVSODir() + "A_OBS_P.ini: renamed back to A_OBS.ini"));
    EXPECT_TRUE(Marked(sb, "A"));
    EXPECT_EQ(Header(sb, 201), 2);
}

TEST(AAVSOFaults, HostileSetsAreRefusedOrNamedWithALine)
{
    struct Case {
        const char* what;
        std::function<void(int, std::string&)> change;
        std::string line;  // part of the line about set A
        bool written;
    };
    const std::vector<Case> cases{
        {"two observations with one ObsID",
         [](int f, std::string& t) { if (f == 2) t = rtl::StringReplace(t, "ObsID=5002", "ObsID=5001", false); },
         "The same key twice: HeaderID 201, ObsID 5001 in OBSERVATION-1 and OBSERVATION-2", false},
        {"two comparison stars of the header with one Number",
         [](int f, std::string& t) { if (f == 1) t = rtl::StringReplace(t, "Number=1", "Number=2", false); },
         "The same key twice: HeaderID 201, Number 2 in COMP-1 and COMP-2", false},
        {"two comparison stars of an observation with one Number",
         [](int f, std::string& t) {
             if (f == 3) t = rtl::StringReplace(t, "ObsID=5001\nNumber=2", "ObsID=5001\nNumber=1", false);
         },
         "The same key twice: HeaderID 201, ObsID 5001, Number 1 in OBSCOMP-5001-1 and OBSCOMP-5001-2", false},
        {"an observation of another header",
         [](int f, std::string& t) {
             if (f == 2) t = rtl::StringReplace(t, "HeaderID=201\nObsID=5002", "HeaderID=7\nObsID=5002", false);
         },
         "HeaderID 7 is not the header's 201", false},
        {"an observation beyond NumObs",
         [](int f, std::string& t) {
             if (f == 2) t += "\n[OBSERVATION-3]\nHeaderID=201\nObsID=5003\nObsDate=2460379.7\n";
         },
         "section OBSERVATION-3 is beyond NumObs 2; not imported", true},
        {"a header in UTF-16 without a byte-order mark",
         [](int f, std::string& t) {
             if (f != 0) return;
             // UTF-16LE of the UTF-8 text, so its non-ASCII name stays the same characters.
             std::string u;
             for (char16_t ch : QString::fromUtf8(t.data(), qsizetype(t.size())).toStdU16String())
                 u += std::string{char(ch & 0xFF), char(ch >> 8)};
             t = u;
         },
         // Read as the same text: only the fixture's snowman is named, as in UTF-8.
         "CAUTION  Characters the code page cannot hold were stored as '?': HEADERDATA CheckName \"K\xc3\xb6"
         "del \xe2\x98\x83 star\"",
         true},
        {"observations in UTF-16 without a byte-order mark and one stray byte at the end",
         [](int f, std::string& t) {
             if (f != 2) return;
             std::string u;
             for (char ch : t) u += std::string{ch, '\0'};
             t = u + "\n";
         },
         // Not read as single-byte text and refused for another cause.
         "A_OBS.ini: The file could not be read: It is UTF-16 text cut short", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreImportSandbox sb;
        WriteSets(sb, {{"A", 201, c.change}});
        ASSERT_TRUE(sb.RunAAVSO(kRun));
        const auto lines = sb.Failures();
        if (!c.line.empty()) {
            EXPECT_TRUE(Names(lines, "A_HEADER.ini", c.line)) << (lines.empty() ? "" : lines[0]);
        } else {
            EXPECT_TRUE(lines.empty()) << lines[0];
        }
        EXPECT_EQ(Header(sb, 201), c.written ? 2 : 0);
        EXPECT_EQ(c.written ? Marked(sb, "A") : Unmarked(sb, "A"), true);
    }
}

TEST(AAVSOFaults, AFifoNamedLikeAFileOfASetIsRefusedAtOnce)
{
    CoreImportSandbox sb;
    WriteSets(sb, {{"A", 201}, {"B", 202}});
    fs::remove(sb.AAVSODir() + "A_OBS.ini");
    ASSERT_EQ(::mkfifo((sb.AAVSODir() + "A_OBS.ini").c_str(), 0600), 0);
    const TChildResult r = RunInChild([&] { return sb.RunAAVSO(kRun) ? 0 : 1; }, std::chrono::seconds(30));
    ASSERT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 0);
    const std::string log = ReadWholeFile(sb.LogsDir() + "FailedAAVSOImport.txt");
    EXPECT_NE(log.find("A_OBS.ini SKIPPED  The file could not be read: not a regular file (a FIFO)"), std::string::npos)
        << log;
    EXPECT_TRUE(Marked(sb, "B"));
    EXPECT_TRUE(fs::exists(sb.AAVSODir() + "A_HEADER.ini"));
}

TEST(AAVSOFaults, AFolderNamedLikeAFileOfASetIsNoSpecialFile)
{
    // A folder is no FIFO, socket or device: it gets no such line.
    CoreImportSandbox sb;
    WriteSets(sb, {{"B", 202}});
    fs::create_directory(sb.AAVSODir() + "Old_HEADER.ini");
    fs::create_directory(sb.AAVSODir() + "Old_OBS.ini");
    ASSERT_TRUE(sb.RunAAVSO(kRun));
    for (const std::string& l : sb.Failures()) EXPECT_EQ(l.find("not a regular file"), std::string::npos) << l;
    EXPECT_TRUE(Marked(sb, "B"));
}

// --- double stars

const std::string kGood =
    "|2024-03-10 02:41:46|2024.1867|1.2|V|12.3|123.4|10.1|00 40 29.6|41.2|+41 16 08|8.1|-9.8|10.1|00 40 29.8|41.2|"
    "+41 16 12|9.8|-8.1";

std::string DoubleStarFile(int count, const std::vector<std::string>& dates)
{
    std::string t = "[Host]\nObservations=" + std::to_string(count) + "\nRefName=H 1\n[OBSERVATIONS]\n";
    for (std::size_t i = 0; i < dates.size(); ++i) t += "OBS-" + std::to_string(i + 1) + "=1|" + dates[i] + kGood + "\n";
    return t;
}

TEST(DoubleStarFaults, HostileFilesAreRefusedOrNamedWithALine)
{
    struct Case {
        const char* what;
        std::string text;
        std::string line;  // after "Host_DBLStar.ini"
        int rows;
    };
    const std::vector<Case> cases{
        {"two lines of one date", DoubleStarFile(2, {"2460379.5", "2460379.50000001"}),
         " SKIPPED  H 1: The same date twice: JD 2460379.5000000 in OBS-1 and OBS-2", 0},
        {"a line beyond the count", DoubleStarFile(2, {"2460379.5", "2460379.6", "2460379.7"}),
         ": SKIPPED: OBS-3 is beyond Observations 2; not imported", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreImportSandbox sb;
        for (const auto& e : fs::directory_iterator(sb.DoublesDir())) fs::remove(e.path());
        rtl::testing::WriteBytes(sb.DoublesDir() + "Host_DBLStar.ini", c.text);
        ASSERT_TRUE(sb.RunDoubles(kRun));
        const auto lines = sb.Failures();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("Host_DBLStar.ini" + c.line, 0), 0u) << lines[0];
        EXPECT_EQ(sb.Count("doublestars.sdb", "SELECT count(*) FROM doublesobs"), c.rows);
    }
}

TEST(DoubleStarFaults, AFifoOrAFileGoneAfterTheListingIsNamedWithItsCause)
{
    CoreImportSandbox sb;
    ASSERT_EQ(::mkfifo((sb.DoublesDir() + "Pipe_DBLStar.ini").c_str(), 0600), 0);
    // The file after STF1234 in name order disappears while STF1234 is read.
    sb.reporter.onProcessMessages = [&] {
        if (sb.reporter.status == "STF1234_DBLStar") fs::remove(sb.DoublesDir() + "stt_55_dblstar_P.ini");
    };
    const TChildResult r =
        RunInChild([&] { return sb.RunDoubles(RunOptions(false, false, true, false)) ? 0 : 1; }, std::chrono::seconds(30));
    ASSERT_FALSE(r.TimedOut);
    EXPECT_EQ(r.ExitCode, 0);
    const std::string log = ReadWholeFile(sb.LogsDir() + "FailedDoubleStarsImport.txt");
    EXPECT_NE(log.find("Pipe_DBLStar.ini SKIPPED  The file could not be read: not a regular file (a FIFO)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("stt_55_dblstar_P.ini SKIPPED  The file could not be read:"), std::string::npos) << log;
    EXPECT_EQ(log.find("stt_55_dblstar_P.ini SKIPPED  No observations"), std::string::npos) << log;
}

TEST(DoubleStarFaults, AFileReplacedBeforeItsMarkIsNotMarked)
{
    CoreImportSandbox sb;
    for (const auto& e : fs::directory_iterator(sb.DoublesDir())) fs::remove(e.path());
    const std::string file = sb.DoublesDir() + "Host_DBLStar.ini";
    rtl::testing::WriteBytes(file, DoubleStarFile(1, {"2460379.5"}));
    // Another file takes the name after the import read it, before the mark.
    sb.book->BeforeRename = [&](const std::string& from, const std::string&) {
        fs::remove(from);
        rtl::testing::WriteBytes(from, DoubleStarFile(1, {"2460381.5"}));
    };
    ASSERT_TRUE(sb.RunDoubles(kRun));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(sb.DoublesDir() + "Host_DBLStar_P.ini"));
    EXPECT_TRUE(Names(sb.Failures(), file + ": RENAME FAILED", "changed after it was read"));
    EXPECT_EQ(sb.doubles->Counts().FilesMarked, 0);
}

// --- the shared pieces

TEST(ImportUnits, TextsAndKeys)
{
    // UTF-16 without a byte-order mark, either order.
    const std::string text = "[Head]\nSessionCount=1\n";
    std::string le, be;
    for (char ch : text) {
        le += std::string{ch, '\0'};
        be += std::string{'\0', ch};
    }
    rtl::TDecodeInfo info;
    EXPECT_EQ(DecodeImportText(std::string(le), &info), text);
    EXPECT_TRUE(info.Utf16);
    EXPECT_EQ(DecodeImportText(std::string(be), &info), text);
    EXPECT_EQ(DecodeImportText(std::string(text), &info), text);
    EXPECT_FALSE(info.Utf16);
    // One byte more or less than whole UTF-16 characters, with a mark or
    // without; a stray zero byte after whole characters is no UTF-8 either.
    for (const std::string& cut :
         {le + "\n", be.substr(0, be.size() - 1), "\xFF\xFE" + le.substr(1), le + std::string(1, '\0')}) {
        try {
            DecodeImportText(std::string(cut), &info);
            ADD_FAILURE() << "read " << cut.size() << " bytes";
        } catch (const rtl::EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("UTF-16 text cut short: " + std::to_string(cut.size()) + " bytes"),
                      std::string::npos)
                << e.what();
        }
    }

    // A huge text is cut to its start and its length, not inside a character.
    const std::string huge = "\xc3\xa9" + std::string(50 << 20, 'n');
    const std::string cut = CutFailureText(huge);
    EXPECT_LT(cut.size(), 400u);
    EXPECT_NE(cut.find(std::to_string(huge.size()) + " bytes"), std::string::npos);
    EXPECT_TRUE(rtl::IsValidUtf8(CutFailureText(std::string(255, 'a') + "\xc3\xa9" + std::string(5000, 'b'))));
    EXPECT_EQ(CutFailureText("short"), "short");
    // Parts joined and cut give what the joined text cut gives, wherever
    // the cut falls among them.
    const std::vector<std::vector<std::string>> parts = {
        {"F.ini", " Session ", "Eros", ": CAUTION  ", "none"},
        {"F.ini", " Session ", std::string(4096 - 14, 'x')},
        {"F.ini", " Session ", std::string(4096 - 13, 'x')},
        {"F.ini", " Session ", std::string(240, 'a') + "\xe2\x82\xac" + std::string(9000, 'b'), "; kept"},
        {std::string(255, 'a'), "\xc3\xa9", std::string(5000, 'b')},
        {std::string(300, 'a'), std::string(5000, 'b')},
    };
    for (const auto& p : parts) {
        std::string joined;
        for (const std::string& t : p) joined += t;
        EXPECT_EQ(JoinedFailureText({p.size() > 0 ? std::string_view(p[0]) : "", p.size() > 1 ? std::string_view(p[1]) : "",
                                     p.size() > 2 ? std::string_view(p[2]) : "", p.size() > 3 ? std::string_view(p[3]) : "",
                                     p.size() > 4 ? std::string_view(p[4]) : ""}),
                  CutFailureText(joined))
            << joined.size();
    }

    EXPECT_EQ(DuplicateKeysText({{"JD 1", "OBS-1"}, {"JD 2", "OBS-2"}, {"JD 1", "OBS-3"}}), "JD 1 in OBS-1 and OBS-3");
    EXPECT_EQ(DuplicateKeysText({{"JD 1", "OBS-1"}, {"JD 2", "OBS-2"}}), "");
}

TEST(ImportUnits, AHugeLineIsCutInTheFailureLog)
{
    CoreImportSandbox sb;
    sb.book->BeginRun(kRun);
    sb.book->AddFailure("F.ini: SKIPPED  " + std::string(50 << 20, 'S'), "", "");
    const std::string log = sb.book->SaveFailureLog("FailedAAVSOImport.txt");
    EXPECT_LT(fs::file_size(log), 1000u);
}

TEST(ImportUnits, StaleCopiesOfAKilledRunAreRemovedOthersStay)
{
    CoreImportSandbox sb;
    const std::string target = sb.Root() + "Group.sdb";
    // A process that ended (a child reaped) and this one.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = target + ".part-" + std::to_string(gone);
    const std::string mine = target + ".part-" + std::to_string(::getpid());
    for (const std::string& f : {stale, stale + "-journal", mine, target + ".part-x1", sb.Root() + "Other.sdb.part-" +
                                                                                      std::to_string(gone)})
        rtl::testing::WriteBytes(f, "x");
    const auto removed = RemoveStaleTemporaries(target);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(stale + "-journal"));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(target + ".part-x1"));
    EXPECT_TRUE(fs::exists(sb.Root() + "Other.sdb.part-" + std::to_string(gone)));
}

}  // namespace
}  // namespace vxl
