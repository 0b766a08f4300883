// The import of export groups on the version 10 fixture tree: both targets,
// the groups' databases (integrity, exactly their sessions), the work
// database, failing copies, debug runs, hostile group names, aborts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "app/import/export_groups.h"
#include "platform/db/busy_wait.h"
#include "platform/rtl/paths.h"
#include "tests/support/without_file_privilege.h"
#include "tests/app/core_import_sandbox.h"
#include "tests/platform/child_process_support.h"
#include "test_photometry_import_support.h"

namespace vxl {
namespace {

using namespace phot_test;

constexpr const char* kEros = "2024-03-10_Eros_SESS.ini";  // 3 sessions
constexpr const char* kVar = "2024-03-11_Var_SESS.ini";    // 3 sessions
constexpr const char* kLower = "lower_sess.INI";           // 1 session; partner "LOWER_obs.ini"

class ExportSandbox : public ImportSandbox {
public:
    ExportSandbox() : exporter(*book, *importer, *dm, userExports)
    {
        exporter.ExportsDir = Root() + "Exports/";
        exporter.OnRunEnded = [this] { ++runsEnded; };
    }

    std::string V12DBDir() const { return Root() + "Exports/V12DB/"; }

    TCommonGroup& AddGroup(const std::string& name, std::vector<std::string> files)
    {
        auto g = std::make_unique<TCommonGroup>();
        g->APath = PhotometryDir();
        g->AName = name;
        g->FileList = std::move(files);
        return groups.Add(std::move(g));
    }

    bool Run(TExportTarget target, const TRunOptions& options)
    {
        book->BeginRun(options);
        return exporter.ProcessExportSets(DatabaseDir(), groups, target);
    }

    std::string LastMessage() const { return reporter.messages.empty() ? "" : reporter.messages.back(); }

    TExportGroups groups;
    TExportSetsImporter exporter;
    int runsEnded = 0;
};

const TRunOptions kMark = Options(false, true, true, false);
const TRunOptions kDebug = Options(false, true, true, true);

std::int64_t Scalar(db::TConnection& cn, const std::string& sql) { return cn.ExecSQLScalar(sql).AsInteger(); }

// The session names of a database, and its rows that belong to no session.
std::set<std::string> SessionNames(db::TConnection& cn)
{
    std::set<std::string> names;
    db::TQuery q(&cn);
    q.SQL().Add("SELECT SessName FROM phsess");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) names.insert(q.Fields(0).AsString());
    return names;
}
std::int64_t OrphanRows(db::TConnection& cn)
{
    return Scalar(cn, "SELECT (SELECT count(*) FROM phsesscomps WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                      "(SELECT count(*) FROM phobs WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                      "(SELECT count(*) FROM phobscomps WHERE ID NOT IN (SELECT ID FROM phsess))");
}
std::int64_t AllRows(db::TConnection& cn)
{
    return Scalar(cn, "SELECT (SELECT count(*) FROM phsess) + (SELECT count(*) FROM phsesscomps) + "
                      "(SELECT count(*) FROM phobs) + (SELECT count(*) FROM phobscomps)");
}

void ExpectReconciled(const TPhotometryImportCounts& c, const std::string& what)
{
    EXPECT_EQ(c.SessionsSeen, c.SessionsWritten + c.SessionsSkipped + c.SessionsFailed) << what;
    EXPECT_EQ(c.ObservationsSeen, c.ObservationsWritten + c.ObservationsSkipped + c.ObservationsFailed) << what;
}

void ExpectReportsReconciled(const TExportSetsImporter& e)
{
    TPhotometryImportCounts sum;
    for (const auto& r : e.Reports()) {
        ExpectReconciled(r.Counts, r.Name);
        sum += r.Counts;
    }
    ExpectReconciled(e.Totals(), "totals");
    EXPECT_EQ(sum.SessionsWritten, e.Totals().SessionsWritten);
    EXPECT_EQ(sum.SessionsSeen, e.Totals().SessionsSeen);
}

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(ExportGroupsImport, NewDatabaseGivesEachGroupADatabaseOfExactlyItsSessions)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign A", {kEros});
    sb.AddGroup("Campaign B", {kVar, kLower});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));

    EXPECT_EQ(sb.reporter.messages.front(), "New database files were saved in " + sb.V12DBDir());
    EXPECT_EQ(sb.LastMessage(), "Processing completed");
    EXPECT_EQ(sb.runsEnded, 1);
    EXPECT_EQ(sb.reporter.percent, 0);
    EXPECT_FALSE(sb.reporter.windowShowing);
    // Two groups: 0 % at the first, 50 % at the second, 100 % once both are
    // in, 0 afterwards.
    std::vector<std::string> steps;
    for (const std::string& c : sb.reporter.calls)
        if (c.rfind("progress exports ", 0) == 0) steps.push_back(c.substr(17));
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "50", "100", "0"}));

    ASSERT_EQ(sb.exporter.Reports().size(), 2u);
    for (const auto& r : sb.exporter.Reports()) {
        SCOPED_TRACE(r.Name);
        ASSERT_TRUE(r.Copied);
        EXPECT_EQ(r.DestFile, sb.V12DBDir() + r.Name + ".sdb");
        auto cn = sb.OpenFile(r.DestFile);
        EXPECT_EQ(cn->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        EXPECT_EQ(SessionNames(*cn), std::set<std::string>{r.Name});
        // Each group's database numbers its own sessions and observations.
        EXPECT_EQ(Scalar(*cn, "SELECT min(ID) FROM phsess"), 1);
        EXPECT_EQ(Scalar(*cn, "SELECT min(ObsID) FROM phobs"), 1);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), r.Counts.SessionsWritten);
        EXPECT_GT(Scalar(*cn, "SELECT count(*) FROM phsesscomps"), 0);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phobs"), r.Counts.ObservationsWritten);
        EXPECT_GT(Scalar(*cn, "SELECT count(*) FROM phobscomps"), 0);
        EXPECT_EQ(OrphanRows(*cn), 0);
        EXPECT_EQ(AllRows(*cn), r.Counts.RowsWritten);
        EXPECT_EQ(r.Counts.PairsMarked, r.Counts.Pairs);
    }
    EXPECT_EQ(sb.exporter.Reports()[0].Counts.SessionsWritten, 3);
    EXPECT_EQ(sb.exporter.Reports()[1].Counts.SessionsWritten, 4);  // the lower-case pair found its partner
    ExpectReportsReconciled(sb.exporter);

    EXPECT_EQ(AllRows(*sb.Open("tmpphotometry.sdb")), 0);
    EXPECT_EQ(AllRows(*sb.Open("photometry.sdb")), 0);
    for (const char* marked : {"2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini", "2024-03-11_Var_SESS_P.ini",
                               "2024-03-11_Var_OBS_P.ini", "lower_sess_P.INI", "LOWER_obs_P.ini"})
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + marked)) << marked;
    EXPECT_EQ(ReadFile(sb.LogsDir() + "FailedExportsImport.txt"), sb.book->FailedSL.Text());
}

TEST(ExportGroupsImport, PrimaryAddsTheGroupsToThePhotometryDatabaseAndCopiesItAfterEach)
{
    ExportSandbox sb;
    sb.AddGroup("First", {kEros});
    sb.AddGroup("Second", {kVar});
    ASSERT_TRUE(sb.Run(TExportTarget::Primary, kMark));
    EXPECT_EQ(sb.LastMessage(), "Processing completed");
    EXPECT_FALSE(HasLineContaining(sb.reporter.messages, "New database files"));

    auto main = sb.Open("photometry.sdb");
    EXPECT_EQ(SessionNames(*main), (std::set<std::string>{"First", "Second"}));
    EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess WHERE SessName = 'First'"), 3);
    EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess WHERE SessName = 'Second'"), 3);

    auto first = sb.OpenFile(sb.V12DBDir() + "First.sdb");
    auto second = sb.OpenFile(sb.V12DBDir() + "Second.sdb");
    EXPECT_EQ(SessionNames(*first), std::set<std::string>{"First"});
    EXPECT_EQ(AllRows(*second), AllRows(*main));
    EXPECT_EQ(second->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
    ExpectReportsReconciled(sb.exporter);
}

// A group name seldom names an asteroid: the sessions keep their file's
// values and the failure list says so; a name that does gets them computed.
TEST(ExportGroupsImport, SessionsUnderAGroupNameThatIsNoAsteroidKeepTheirFileValues)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign A", {kEros});
    sb.AddGroup("Eros", {kVar});
    ASSERT_TRUE(sb.Run(TExportTarget::Primary, Options(false, true, false, false)));
    auto cn = sb.Open("photometry.sdb");
    const auto dist = [&](const std::string& name, double date) {
        return cn->ExecSQLScalar("SELECT EarthDist FROM phsess WHERE SessName = ? AND abs(SessDate - ?) < 1e-6",
                                 {name, date})
            .AsFloat();
    };
    EXPECT_DOUBLE_EQ(dist("Campaign A", 45361.25), 0.8765);  // as in the file
    EXPECT_NE(dist("Eros", 45362.4), 0.8765);                 // computed
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Session Campaign A: CAUTION  No orbital elements found for "
                                                 "Campaign A; the values of the file were kept"));
}

TEST(ExportGroupsImport, DebugRunLeavesDatabasesAndFilesByteIdentical)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(int(target));
        ExportSandbox sb;
        sb.AddGroup("Campaign A", {kEros});
        sb.AddGroup("Campaign B", {kVar});
        // Rows in both databases, and a group database of an earlier run.
        for (const char* file : {"photometry.sdb", "tmpphotometry.sdb"})
            sb.Open(file)->ExecSQL("INSERT INTO phsess (ID, SessName) VALUES (7, 'kept')");
        fs::create_directories(sb.V12DBDir());
        fs::copy_file(sb.DatabaseDir() + "photometry.sdb", sb.V12DBDir() + "Campaign A.sdb");
        const auto databases = testing::FolderBytes(sb.DatabaseDir());
        const auto sources = testing::FolderBytes(sb.PhotometryDir());
        const auto earlier = testing::FolderBytes(sb.V12DBDir());

        EXPECT_TRUE(sb.Run(target, kDebug));
        EXPECT_EQ(sb.exporter.Totals().SessionsWritten, 6);  // built, not written
        EXPECT_EQ(testing::FolderBytes(sb.DatabaseDir()), databases);
        EXPECT_EQ(testing::FolderBytes(sb.PhotometryDir()), sources);
        EXPECT_EQ(testing::FolderBytes(sb.V12DBDir()), earlier);
        EXPECT_EQ(sb.LastMessage(), "Processing completed");
        EXPECT_FALSE(HasLineContaining(sb.reporter.messages, "New database files"));
    }
}

// A copy that fails keeps the group's files unmarked and its sessions where
// they were written; the run goes on with the next group.
TEST(ExportGroupsImport, FailedCopyLeavesTheGroupUnmarkedAndItsSessionsRecoverable)
{
    struct Case {
        const char* what;
        TExportTarget target;
        bool folderIsAFile;  // else the destination itself is a folder
    };
    const Case cases[] = {
        {"new db, destination is a folder", TExportTarget::NewDatabase, false},
        {"new db, V12DB cannot be made", TExportTarget::NewDatabase, true},
        {"primary, destination is a folder", TExportTarget::Primary, false},
        {"primary, V12DB cannot be made", TExportTarget::Primary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Blocked", {kEros});
        sb.AddGroup("Next", {kVar});
        fs::create_directories(sb.Root() + "Exports");
        if (c.folderIsAFile)
            std::ofstream(sb.Root() + "Exports/V12DB") << "not a folder";
        else
            fs::create_directories(sb.V12DBDir() + "Blocked.sdb/inside");

        // The run goes on with the next group.
        EXPECT_TRUE(sb.Run(c.target, kMark));
        EXPECT_EQ(sb.LastMessage(), "Processing completed");
        EXPECT_TRUE(HasLineContaining(sb.reporter.messages, "Error copying to: Blocked.sdb"));
        EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Blocked: Error copying to: "));
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + std::string("2024-03-10_Eros_OBS.ini")));
        EXPECT_EQ(sb.exporter.Reports()[0].Counts.PairsMarked, 0);
        EXPECT_EQ(sb.exporter.Reports()[1].Copied, !c.folderIsAFile);

        // "Primary" imported the group into the photometry database; "New DB"
        // imports nothing where its database cannot be written.
        const bool newDb = c.target == TExportTarget::NewDatabase;
        EXPECT_EQ(Scalar(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess WHERE SessName = 'Blocked'"),
                  newDb ? 0 : 3);
        EXPECT_EQ(AllRows(*sb.Open("tmpphotometry.sdb")), 0);
        ASSERT_EQ(sb.reporter.logsShown.size(), 1u);
        EXPECT_TRUE(HasLineContaining(sb.reporter.logsShown[0], "Group Blocked"));
    }
}

// A pair of which one session could not be written is named in the failure
// list and not marked; one an earlier run marked keeps that mark, and its
// line says so rather than calling it unmarked.
TEST(ExportGroupsImport, APairImportedInPartIsNamedAndKeepsAnEarlierMark)
{
    const struct {
        const char* what;
        bool markedBefore;
        const char* sess;
        const char* obs;
        const char* line;
    } cases[] = {
        {"unmarked", false, "2024-03-10_Eros_SESS.ini", "2024-03-10_Eros_OBS.ini",
         "2024-03-10_Eros_SESS.ini: Data added but not marked PROCESSED"},
        {"marked by an earlier run", true, "2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini",
         "2024-03-10_Eros_SESS_P.ini: Data added in part; the file keeps the PROCESSED mark of an earlier run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        if (c.markedBefore)
            for (const char* f : {"2024-03-10_Eros_SESS", "2024-03-10_Eros_OBS"})
                fs::rename(sb.PhotometryDir() + f + ".ini", sb.PhotometryDir() + f + "_P.ini");
        sb.AddGroup("Partial", {c.sess});
        // The database takes the pair's first session and refuses the others.
        sb.Open("photometry.sdb")
            ->ExecSQL("CREATE TRIGGER fault BEFORE INSERT ON phsess WHEN (SELECT count(*) FROM phsess) = 1 "
                      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
        ASSERT_TRUE(sb.Run(TExportTarget::Primary, Options(false, !c.markedBefore, true, false)));

        EXPECT_EQ(Scalar(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess WHERE SessName = 'Partial'"), 1);
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + c.sess));
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + c.obs));
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, sb.PhotometryDir() + c.line)) << ::testing::PrintToString(lines);
        if (c.markedBefore) {
            for (const std::string& l : lines) EXPECT_EQ(l.find("not marked"), std::string::npos) << l;
        }
        EXPECT_EQ(sb.exporter.Reports()[0].Counts.PairsMarked, 0);
    }
}

TEST(ExportGroupsImport, HostileGroupNamesAreStoredExactlyAndGiveSafeFileNames)
{
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"O'Brien \"rock\"", "O'Brien _rock_.sdb"},
        {"2024 AB:1/x", "2024 AB_1_x.sdb"},
        {"a*b?<c>|d\\e", "a_b__c__d_e.sdb"},
        {"Čeřes ünd Pallas", "Čeřes ünd Pallas.sdb"},
        {"x'); DROP TABLE phsess; --", "x'); DROP TABLE phsess; --.sdb"},
        {"..", "...sdb"},
    };
    ExportSandbox sb;
    // One pair per group: the files are marked by the first.
    const char* files[] = {kEros, kVar, kLower, kEros, kVar, kLower};
    for (std::size_t i = 0; i < std::size(cases); ++i) sb.AddGroup(cases[i].name, {files[i]});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, Options(false, true, false, false)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportDatabaseFileName(c.name), c.file);
        ASSERT_TRUE(fs::is_regular_file(sb.V12DBDir() + c.file));
        auto cn = sb.OpenFile(sb.V12DBDir() + c.file);
        EXPECT_EQ(SessionNames(*cn), std::set<std::string>{c.name});
    }
    // Control characters, NUL included.
    EXPECT_EQ(ExportDatabaseFileName(std::string("tab\tnew\nline\x01\0", 14)), "tab_new_line__.sdb");
}

TEST(ExportGroupsImport, GroupsOfOneFileNameAreRefusedBeforeAnythingIsDone)
{
    ExportSandbox sb;
    sb.AddGroup("a:b", {kEros});
    sb.AddGroup("a/b", {kVar});
    const auto sources = testing::FolderBytes(sb.PhotometryDir());
    EXPECT_FALSE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_EQ(sb.reporter.messages,
              std::vector<std::string>{"Groups need names that give different file names:\ra:b and a/b would both "
                                       "be saved as a_b.sdb\rRename one of each pair and import again."});
    EXPECT_EQ(testing::FolderBytes(sb.PhotometryDir()), sources);
    EXPECT_FALSE(fs::exists(sb.V12DBDir()));
    // The primary database's copies hold everything: one replacing the other loses nothing.
    EXPECT_TRUE(sb.Run(TExportTarget::Primary, kMark));
}

// Another database under the group's database name (of other tables) is
// never written, in either mode, and an older "<group>.db" beside it stays.
TEST(ExportGroupsImport, AnotherDatabaseUnderTheNameAndAnOlderDbFileBesideItAreKept)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(target == TExportTarget::Primary ? "Primary" : "New DB");
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        fs::create_directories(sb.V12DBDir());
        std::ofstream(sb.V12DBDir() + "Campaign.db") << "someone's file";
        fs::copy_file(sb.DatabaseDir() + "asteroids.sdb", sb.V12DBDir() + "Campaign.sdb");
        const std::string before = ReadFile(sb.V12DBDir() + "Campaign.sdb");
        ASSERT_TRUE(sb.Run(target, kMark));
        EXPECT_EQ(ReadFile(sb.V12DBDir() + "Campaign.db"), "someone's file");
        EXPECT_TRUE(ReadFile(sb.V12DBDir() + "Campaign.sdb") == before);
        EXPECT_TRUE(HasLineContaining(sb.Failures(), "no photometry database")) << ::testing::PrintToString(sb.Failures());
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
    }
}

TEST(ExportGroupsImport, AReadOnlyFolderIsSaidSo)
{
    {
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        fs::create_directories(sb.V12DBDir());
        fs::permissions(sb.V12DBDir(), fs::perms::owner_read | fs::perms::owner_exec);
        bool ran = false;
        {
            vxl::testing::WithoutFilePrivilege unprivileged;
            // access() answers for root whatever this thread gave up: try a file.
            const std::string probe = sb.V12DBDir() + "probe";
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                ::unlink(probe.c_str());
            } else {
                ran = true;
                EXPECT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
            }
        }
        fs::permissions(sb.V12DBDir(), fs::perms::owner_all);
        if (!ran) GTEST_SKIP() << "this process writes whatever the permissions (its privilege cannot be given up here)";
        EXPECT_TRUE(HasLineContaining(sb.Failures(), "The folder " + sb.V12DBDir() +
                                                         " cannot be written: Permission denied"));
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
    }
}

TEST(ExportGroupsImport, ACopyAKilledRunLeftIsRemoved)
{
    {
        // A run killed while copying left its copy and journal under the
        // id of a process that no longer runs.
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        fs::create_directories(sb.V12DBDir());
        const pid_t gone = ::fork();
        if (gone == 0) ::_exit(0);
        ::waitpid(gone, nullptr, 0);
        const std::string part = sb.V12DBDir() + "Campaign.sdb.part-" + std::to_string(gone);
        std::ofstream(part) << "half a copy";
        std::ofstream(part + "-journal") << "its journal";
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        EXPECT_FALSE(fs::exists(part));
        EXPECT_FALSE(fs::exists(part + "-journal"));
        EXPECT_TRUE(HasLineContaining(sb.Failures(), "removed the unfinished copy " + part));
        auto cn = sb.OpenFile(sb.V12DBDir() + "Campaign.sdb");
        EXPECT_EQ(SessionNames(*cn), std::set<std::string>{"Campaign"});
    }
}

// A group whose files were all marked by an earlier run, and whose database
// holds their sessions, imports nothing (a file without partner among them
// changes nothing): its database of that run stays. A group of the same
// pair without a database of its own gets the pair imported again.
TEST(ExportGroupsImport, GroupThatImportsNothingKeepsItsEarlierDatabase)
{
    ExportSandbox sb;
    sb.AddGroup("Done", {kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const std::string earlier = ReadFile(sb.V12DBDir() + "Done.sdb");

    sb.groups[0].FileList = {"2024-03-10_Eros_SESS_P.ini", "Orphan_SESS.ini"};
    sb.AddGroup("Fresh", {"2024-03-10_Eros_SESS_P.ini"});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_EQ(ReadFile(sb.V12DBDir() + "Done.sdb"), earlier);
    const std::vector<std::string> lines = sb.Failures();
    EXPECT_TRUE(HasLineContaining(lines, "Group Done: CAUTION  No session was imported; "));
    EXPECT_FALSE(HasLineContaining(lines, "Group Done: 1 pair(s) marked PROCESSED imported again"))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(sb.exporter.Reports()[0].Counts.PairsSkippedProcessed, 1);
    EXPECT_EQ(Scalar(*sb.OpenFile(sb.V12DBDir() + "Fresh.sdb"), "SELECT count(*) FROM phsess WHERE SessName = 'Fresh'"),
              3);
    EXPECT_TRUE(HasLineContaining(lines, "Group Fresh: 1 pair(s) marked PROCESSED imported again"))
        << ::testing::PrintToString(lines);
}

// With "Skip" in "New DB" mode a group's database holds every session of the
// group's pairs whichever group or run marked them: two groups of one run
// sharing a pair, a group renamed after its run, a group's database removed.
TEST(ExportGroupsImport, SkipLeavesEveryGroupsDatabaseWithEveryPairOfTheGroup)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> earlierRun;  // groups of an earlier run
        std::vector<std::pair<std::string, std::vector<std::string>>> run;         // groups of the run
        bool removeDatabases;  // the earlier run's databases removed
        std::vector<std::string> kept = {};  // pairs no longer in the last group, whose sessions stay
    };
    const Case cases[] = {
        {"two groups of one run share a pair", {}, {{"First", {kEros, kVar}}, {"Second", {kEros}}}, false},
        {"a group renamed after a run", {{"Campaign", {kEros, kVar}}}, {{"Renamed", {kEros, kVar}}}, false},
        {"a group's database removed", {{"Campaign", {kEros, kVar}}}, {{"Campaign", {kEros, kVar}}}, true},
        // The second group's database, of an earlier run, holds as many
        // sessions as the shared pair, but others.
        {"a shared pair beside a database of another pair", {{"Second", {kVar}}},
         {{"First", {kEros}}, {"Second", {kEros}}}, false, {kVar}},
    };
    // The day of each pair's sessions.
    const std::map<std::string, std::int64_t> day = {{kEros, 45361}, {kVar, 45362}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        for (const auto& [name, files] : c.earlierRun) sb.AddGroup(name, files);
        if (!c.earlierRun.empty()) {
            ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        }
        if (c.removeDatabases) fs::remove_all(sb.V12DBDir());
        sb.groups.Clear();
        for (const auto& [name, files] : c.run) sb.AddGroup(name, files);
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        EXPECT_EQ(sb.reporter.messages.front(), "New database files were saved in " + sb.V12DBDir());
        for (const auto& [name, listed] : c.run) {
            SCOPED_TRACE(name);
            std::vector<std::string> files = listed;
            if (name == c.run.back().first) files.insert(files.end(), c.kept.begin(), c.kept.end());
            auto cn = sb.OpenFile(sb.V12DBDir() + name + ".sdb");
            EXPECT_EQ(SessionNames(*cn), std::set<std::string>{name});
            EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), std::int64_t(3 * files.size()));
            std::set<std::int64_t> days, expected;
            for (const std::string& f : files) expected.insert(day.at(f));
            db::TQuery q(cn.get());
            q.SQL().Add("SELECT DISTINCT CAST(SessDate AS INTEGER) FROM phsess");
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) days.insert(q.Fields(0).AsInteger());
            EXPECT_EQ(days, expected);
        }
        for (const char* marked : {"2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini",
                                   "2024-03-11_Var_SESS_P.ini", "2024-03-11_Var_OBS_P.ini"})
            EXPECT_TRUE(fs::exists(sb.PhotometryDir() + marked)) << marked;
        EXPECT_FALSE(HasLineContaining(sb.Failures(), "RENAME FAILED")) << ::testing::PrintToString(sb.Failures());
    }
}

// A group without a session to copy writes no database, and says so.
TEST(ExportGroupsImport, AGroupWithNothingToSaveWritesNoEmptyDatabase)
{
    ExportSandbox sb;
    sb.AddGroup("Lonely", {"Orphan_SESS.ini"});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_FALSE(fs::exists(sb.V12DBDir() + "Lonely.sdb"));
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Lonely: CAUTION  No session was imported; " + sb.V12DBDir() +
                                                     "Lonely.sdb was not written (it would hold no session)"))
        << ::testing::PrintToString(sb.Failures());
    EXPECT_EQ(sb.reporter.messages.front(), "No new database file was saved: no group had a session to save");
    EXPECT_FALSE(HasLineContaining(sb.reporter.messages, "New database files"));
    EXPECT_EQ(sb.LastMessage(), "Processing completed");
}

// A group's pair is found whatever marks its two files bear, and where both
// names of a file stand, a line names both and nothing is lost: the group's
// database holds the pair's sessions, and a mark that cannot be given says
// why. The group lists the pair's session file as it was made (unmarked)
// beside a pair to import.
TEST(ExportGroupsImport, APairIsFoundUnderAnyOfItsNamesAndLosesNothing)
{
    const std::string eros = "2024-03-10_Eros_";
    struct Case {
        const char* what;
        std::vector<std::string> standing;  // the Eros pair's files (SESS, OBS, SESS_P, OBS_P)
        const char* listed;
        std::vector<std::string> lines;  // parts of lines the run writes
        std::vector<std::string> after;  // the Eros pair's files afterwards
    };
    const Case cases[] = {
        {"killed between the two renames", {"SESS_P", "OBS"}, "SESS", {"OBS.ini: marked PROCESSED like "},
         {"OBS_P", "SESS_P"}},
        {"a rename back that failed", {"SESS", "OBS_P"}, "SESS", {"OBS_P.ini: renamed back to "},
         {"OBS_P", "SESS_P"}},
        {"listed under its processed name, standing unmarked", {"SESS", "OBS"}, "SESS_P", {}, {"OBS_P", "SESS_P"}},
        {"a plain copy beside the marked session file",
         {"SESS", "SESS_P", "OBS_P"},
         "SESS",
         {"SESS.ini and " + eros + "SESS_P.ini stand; " + eros + "SESS.ini is read",
          "SESS.ini: RENAME FAILED  its PROCESSED name " + eros + "SESS_P.ini stands already"},
         {"OBS_P", "SESS", "SESS_P"}},
        {"the whole pair under both names",
         {"SESS", "OBS", "SESS_P", "OBS_P"},
         "SESS",
         {"SESS.ini and " + eros + "SESS_P.ini stand", "OBS.ini and " + eros + "OBS_P.ini stand",
          "SESS.ini: RENAME FAILED  its PROCESSED name " + eros + "SESS_P.ini stands already"},
         {"OBS", "OBS_P", "SESS", "SESS_P"}},
        {"a plain copy beside the marked observation file",
         {"SESS_P", "OBS_P", "OBS"},
         "SESS",
         {"OBS_P.ini and " + eros + "OBS.ini stand; " + eros + "OBS_P.ini is read"},
         {"OBS", "OBS_P", "SESS_P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        const std::string dir = sb.PhotometryDir();
        for (const char* kind : {"SESS", "OBS"}) {
            const std::string plain = dir + eros + kind + ".ini";
            for (const std::string& name : c.standing)
                if (name.rfind(kind, 0) == 0 && name != kind) fs::copy_file(plain, dir + eros + name + ".ini");
            if (std::find(c.standing.begin(), c.standing.end(), kind) == c.standing.end()) fs::remove(plain);
        }
        sb.AddGroup("Campaign", {eros + c.listed + ".ini", kLower});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));

        EXPECT_EQ(Scalar(*sb.OpenFile(sb.V12DBDir() + "Campaign.sdb"), "SELECT count(*) FROM phsess"), 4);
        const std::vector<std::string> lines = sb.Failures();
        for (const std::string& part : c.lines)
            EXPECT_TRUE(HasLineContaining(lines, eros + part)) << part << "\n" << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "No observation file")) << ::testing::PrintToString(lines);
        std::vector<std::string> after;
        for (const std::string& name : testing::SortedFileNames(dir))
            if (name.rfind(eros, 0) == 0) after.push_back(name.substr(eros.size(), name.size() - eros.size() - 4));
        EXPECT_EQ(after, c.after);
    }
}

// A FIFO (anything that is not a regular file) under the group's database
// name is never opened: it is left as it is, with a line, and the group's
// files stay unmarked.
TEST(ExportGroupsImport, AFifoUnderTheDatabaseNameIsLeftWithoutWaiting)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    fs::create_directories(sb.V12DBDir());
    ASSERT_EQ(::mkfifo((sb.V12DBDir() + "Campaign.sdb").c_str(), 0600), 0);
    const auto r = testing::RunInChild([&] { return sb.Run(TExportTarget::NewDatabase, kMark) ? 0 : 1; },
                                       std::chrono::seconds(20));
    ASSERT_FALSE(r.TimedOut) << "the run waited on the FIFO";
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(fs::status(sb.V12DBDir() + "Campaign.sdb").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
}

// A debug run says what it would do.
TEST(ExportGroupsImport, DebugRunSaysWhatItWouldImportAgain)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    sb.OpenFile(sb.V12DBDir() + "Campaign.sdb")->ExecSQL("DELETE FROM phsess WHERE ID = (SELECT min(ID) FROM phsess)");
    sb.groups[0].FileList.push_back(kVar);
    const std::string before = ReadFile(sb.V12DBDir() + "Campaign.sdb");
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kDebug));
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Campaign: 1 pair(s) marked PROCESSED would be imported again: " +
                                                     sb.V12DBDir() + "Campaign.sdb lacks sessions of theirs (debug run)"))
        << ::testing::PrintToString(sb.Failures());
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kVar));
    EXPECT_TRUE(ReadFile(sb.V12DBDir() + "Campaign.sdb") == before);
}

// The window keeps the groups as they were made, so a second run finds the
// files an earlier run marked under their processed names. A file added to
// a group imported before, with "Skip" chosen, gives a database of the whole
// group: the marked pair's sessions stay beside the new ones. A pair left
// half marked outside every group is not the run's to mend.
TEST(ExportGroupsImport, AFileAddedToAnImportedGroupGivesADatabaseOfTheWholeGroup)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(int(target));
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        ASSERT_TRUE(sb.Run(target, kMark));
        fs::rename(sb.PhotometryDir() + "lower_sess.INI", sb.PhotometryDir() + "lower_sess_P.INI");

        sb.groups[0].FileList.push_back(kVar);
        ASSERT_TRUE(sb.Run(target, kMark));
        auto cn = sb.OpenFile(sb.V12DBDir() + "Campaign.sdb");
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'Campaign'"), 6);
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, "Group Campaign: 1 of its files found under their PROCESSED names"))
            << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "No observation file")) << ::testing::PrintToString(lines);
        // The marked pair's sessions are in the database already.
        EXPECT_FALSE(HasLineContaining(lines, "imported again")) << ::testing::PrintToString(lines);
        EXPECT_EQ(testing::SortedFileNames(sb.PhotometryDir()),
                  (std::vector<std::string>{"2024-03-10_Eros_OBS_P.ini", "2024-03-10_Eros_SESS_P.ini",
                                            "2024-03-11_Var_OBS_P.ini", "2024-03-11_Var_SESS_P.ini", "Bad_OBS.ini",
                                            "Bad_SESS.ini", "LOWER_obs.ini", "NoCount_OBS.ini", "NoCount_SESS.ini",
                                            "Old_OBS_P.ini", "Old_SESS_P.ini", "Orphan_SESS.ini", "Readme.txt",
                                            "Short_OBS.ini", "Short_SESS.ini", "lower_sess_P.INI"}));
    }
}

// Without "Skip" a group is imported again whole: its sessions replace
// themselves (none doubled), and the sessions of a file taken out of the
// group stay in its database.
TEST(ExportGroupsImport, AGroupImportedAgainReplacesItsSessionsAndKeepsThoseOfPairsTakenOut)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros, kVar});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const std::string dest = sb.V12DBDir() + "Campaign.sdb";
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, Options(false, false, true, false)));
    EXPECT_EQ(Scalar(*sb.OpenFile(dest), "SELECT count(*) FROM phsess"), 6);
    EXPECT_EQ(sb.exporter.Reports()[0].Counts.SessionsReplaced, 6);

    sb.groups[0].FileList = {"2024-03-10_Eros_SESS_P.ini"};
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, Options(false, false, true, false)));
    auto cn = sb.OpenFile(dest);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 6);
    EXPECT_EQ(OrphanRows(*cn), 0);
}

TEST(ExportGroupsImport, AbortDuringAGroupMarksNothingAndSaysProcessingStopped)
{
    ExportSandbox sb;
    sb.AddGroup("Cut", {kEros, kVar});
    sb.AddGroup("Later", {kLower});
    sb.reporter.onProcessMessages = [&] {
        if (sb.importer->Counts().SessionsSeen >= 1) sb.book->Abort = true;
    };
    EXPECT_FALSE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_EQ(sb.LastMessage(), "Processing stopped: the run was aborted while group Cut was imported");
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Cut: the run was aborted while the group was imported; " +
                                                     sb.V12DBDir() + "Cut.sdb holds the pairs imported before"))
        << ::testing::PrintToString(sb.Failures());
    EXPECT_LT(Scalar(*sb.OpenFile(sb.V12DBDir() + "Cut.sdb"), "SELECT count(*) FROM phsess"), 6);
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Later: SKIPPED  Not imported: processing stopped"));
    EXPECT_EQ(sb.reporter.logsShown.size(), 1u);

    // An abort left set stops the next run at its first group.
    EXPECT_FALSE(sb.exporter.ProcessExportSets(sb.DatabaseDir(), sb.groups, TExportTarget::NewDatabase));
    EXPECT_EQ(sb.LastMessage(), "Processing stopped: the run was aborted");
}

TEST(ExportGroupsImport, WorkDatabaseThatCannotBeEmptiedStopsTheRun)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    sb.Open("tmpphotometry.sdb")->ExecSQL("DROP TABLE phobs");
    EXPECT_FALSE(sb.Run(TExportTarget::NewDatabase, kMark));
    ASSERT_GE(sb.reporter.messages.size(), 2u);
    EXPECT_EQ(sb.reporter.messages[0].rfind("Error clearing phobs\rProcessing will stop\r", 0), 0u);
    EXPECT_TRUE(sb.book->Abort);
    EXPECT_EQ(sb.LastMessage(), "Processing stopped: the work database could not be emptied (phobs)");
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
}

TEST(ExportGroupsImport, RefusesWithoutAChoiceOrADatabase)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    EXPECT_FALSE(sb.Run(TExportTarget::None, kMark));
    fs::remove(sb.DatabaseDir() + "tmpphotometry.sdb");
    EXPECT_FALSE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_EQ(sb.reporter.messages,
              (std::vector<std::string>{"Select primary (PHSess/PHObs) or New Database",
                                        "The photometry tables were not found in " + sb.DatabaseDir()}));
    EXPECT_EQ(sb.runsEnded, 0);
}

TEST(ExportGroupsImport, FilesWithoutPartnerOrListedTwiceAreHandledOnce)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros, "Orphan_SESS.ini", kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const TExportGroupReport& r = sb.exporter.Reports()[0];
    EXPECT_EQ(r.FilesWithoutPartner, 1);
    EXPECT_EQ(r.Counts.Pairs, 1);
    EXPECT_EQ(r.Counts.PairsMarked, 1);
    EXPECT_EQ(r.Counts.SessionsWritten, 3);  // the second listing is the same pair
    EXPECT_EQ(r.Counts.SessionsReplaced, 0);
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Orphan_SESS.ini SKIPPED  No observation file Orphan_OBS.ini found"));
    EXPECT_FALSE(HasLineContaining(sb.Failures(), "RENAME FAILED"));
    EXPECT_EQ(Scalar(*sb.OpenFile(r.DestFile), "SELECT count(*) FROM phsess"), 3);
}

// A listed session file that no longer stands as a file is named itself,
// in the reader's words, even where its partner stands; the rest of the
// group goes in.
TEST(ExportGroupsImport, AListedSessionFileThatIsGoneOrNoFileIsNamed)
{
    const std::string eros = "2024-03-10_Eros_SESS.ini";
    struct Case {
        const char* what;
        std::string listed;
        std::function<void(const std::string& path)> make;  // what stands under the session file's name
        std::string cause;
        TRunOptions options;
        TExportTarget target = TExportTarget::NewDatabase;
    };
    const Case cases[] = {
        {"gone", eros, [](const std::string&) {}, "Cannot open file \"%\". No such file or directory", kMark},
        {"a folder", eros, [](const std::string& path) { fs::create_directory(path); },
         "Cannot read file \"%\". Is a directory", kMark},
        {"a link to nothing", eros,
         [](const std::string& path) { fs::create_symlink(path + ".gone", path); },
         "Cannot open file \"%\". No such file or directory", kMark},
        // Listed under its processed name, with "Skip": gone is not processed.
        {"gone, listed marked", "2024-03-10_Eros_SESS_P.ini", [](const std::string&) {},
         "Cannot open file \"%\". No such file or directory", Options(false, true, true, false)},
        // "Primary" takes no marked pair again: still named, not skipped.
        {"gone, listed marked, Primary", "2024-03-10_Eros_SESS_P.ini", [](const std::string&) {},
         "Cannot open file \"%\". No such file or directory", Options(false, true, true, false),
         TExportTarget::Primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        const std::string path = sb.PhotometryDir() + eros;
        fs::remove(path);
        c.make(path);
        sb.AddGroup("Campaign", {c.listed, kVar});
        ASSERT_TRUE(sb.Run(c.target, c.options));

        const std::string listedPath = sb.PhotometryDir() + c.listed;
        std::string cause = c.cause;
        cause.replace(cause.find('%'), 1, listedPath);
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, c.listed + " SKIPPED  The file could not be read: " + cause))
            << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "No observation file")) << ::testing::PrintToString(lines);
        EXPECT_EQ(Scalar(*sb.OpenFile(sb.V12DBDir() + "Campaign.sdb"), "SELECT count(*) FROM phsess"), 3);
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + "2024-03-10_Eros_OBS.ini"));  // its partner is left alone
        EXPECT_EQ(sb.exporter.Reports()[0].Counts.Pairs, 1);
    }
}

// A pair is one pair of its group however often the group lists it: the
// same files appended, both names of a session file picked in one Add, a
// group added again after its run with its files shown under their
// processed names. It is imported once and the lines count pairs.
TEST(ExportGroupsImport, APairListedTwiceIsImportedOnce)
{
    const std::string erosMarked = "2024-03-10_Eros_SESS_P.ini";
    struct Case {
        const char* what;
        std::vector<std::string> earlierRun;  // one group's files of an earlier run
        std::vector<std::string> listed;
        int pairs, sessions;
        std::string againLine;  // the count of pairs imported again, or empty
    };
    const Case cases[] = {
        {"the same files appended", {}, {kEros, kLower, kEros, kLower}, 2, 4, ""},
        {"both names of a session file picked", {}, {kEros, erosMarked, kLower}, 2, 4, ""},
        {"a group added again after its run", {kEros, kLower}, {kEros, kLower, erosMarked, "lower_sess_P.INI", kVar},
         3, 7, "Group Campaign: 2 pair(s) marked PROCESSED imported again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        if (!c.earlierRun.empty()) {
            sb.AddGroup("Campaign", c.earlierRun);
            ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
            sb.groups.Clear();
            // Its database gone, the marked pairs go in again, once each.
            fs::remove(sb.V12DBDir() + "Campaign.sdb");
        } else if (c.listed[1] == erosMarked) {
            // The pair exported again beside its marked session file.
            fs::copy_file(sb.PhotometryDir() + kEros, sb.PhotometryDir() + erosMarked);
        }
        sb.AddGroup("Campaign", c.listed);
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        const TExportGroupReport& r = sb.exporter.Reports()[0];
        EXPECT_EQ(r.Counts.Pairs, c.pairs);
        EXPECT_EQ(r.Counts.SessionsWritten, c.sessions);
        EXPECT_EQ(r.Counts.SessionsReplaced, 0);
        EXPECT_EQ(Scalar(*sb.OpenFile(r.DestFile), "SELECT count(*) FROM phsess"), c.sessions);
        const std::vector<std::string> lines = sb.Failures();
        if (!c.againLine.empty()) {
            EXPECT_TRUE(HasLineContaining(lines, c.againLine)) << ::testing::PrintToString(lines);
        }
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("imported again") != std::string::npos; }),
                  c.againLine.empty() ? 0 : 1)
            << ::testing::PrintToString(lines);
    }
}

// With "Skip", a group whose pairs were all marked by an earlier run is
// imported again only when its database lacks a session of its pairs; one
// holding sessions no pair of the group gives (a pair's files removed since)
// keeps them.
TEST(ExportGroupsImport, AnAllMarkedGroupIsFilledAgainOnlyWhenItsDatabaseHoldsFewer)
{
    const TRunOptions skip = Options(false, true, true, false);
    struct Case {
        const char* what;
        std::function<void(ExportSandbox&)> change;  // between the two runs
        std::int64_t after;                          // the group's sessions in its database after the run
        bool kept;                                   // the database as the first run left it
        std::string line;
    };
    const Case cases[] = {
        {"it holds every session", [](ExportSandbox&) {}, 6, true, "No session was imported; "},
        {"a session gone from it",
         [](ExportSandbox& sb) {
             sb.OpenFile(sb.V12DBDir() + "Campaign.sdb")
                 ->ExecSQL("DELETE FROM phsess WHERE ID = (SELECT min(ID) FROM phsess)");
         },
         6, false, "Group Campaign: 1 pair(s) marked PROCESSED imported again"},
        {"a pair's files removed",
         [](ExportSandbox& sb) {
             for (const char* f : {"2024-03-11_Var_SESS_P.ini", "2024-03-11_Var_OBS_P.ini"})
                 fs::remove(sb.PhotometryDir() + f);
             sb.groups[0].FileList = {"2024-03-10_Eros_SESS_P.ini"};
         },
         6, true, "No session was imported; "},
        {"a pair listed twice",
         [](ExportSandbox& sb) { sb.groups[0].FileList = {kEros, "2024-03-10_Eros_SESS_P.ini", kVar}; }, 6, true,
         "No session was imported; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros, kVar});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        c.change(sb);
        const std::string before = ReadFile(dest);
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, skip));
        EXPECT_EQ(Scalar(*sb.OpenFile(dest), "SELECT count(*) FROM phsess WHERE SessName = 'Campaign'"), c.after);
        EXPECT_EQ(ReadFile(dest) == before, c.kept);
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, c.line)) << ::testing::PrintToString(lines);
        EXPECT_EQ(HasLineContaining(lines, "imported again"), !c.kept) << ::testing::PrintToString(lines);
    }
}

// A folder or a symbolic link under a group's database name is left as it
// is: the copy fails with a line saying what stands there, the group's
// sessions stay where they were imported and its files unmarked, and
// nothing is written through the link.
TEST(ExportGroupsImport, AFolderOrALinkUnderTheDatabaseNameIsLeftAsItIs)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(std::string(target == TExportTarget::Primary ? "Primary " : "New DB ") +
                         (link ? "a link" : "a folder"));
            ExportSandbox sb;
            // An earlier group's database, which the link leads to.
            sb.AddGroup("Other", {kVar});
            ASSERT_TRUE(sb.Run(target, kMark));
            const std::string other = sb.V12DBDir() + "Other.sdb";
            const std::string otherBytes = ReadFile(other);
            sb.groups.Clear();

            const std::string dest = sb.V12DBDir() + "Campaign.sdb";
            if (link) {
                fs::create_symlink(other, dest);
            } else {
                fs::create_directory(dest);
                std::ofstream(dest + "/notes.txt") << "the user's notes";
            }
            sb.AddGroup("Campaign", {kEros});
            EXPECT_TRUE(sb.Run(target, kMark));

            const std::vector<std::string> lines = sb.Failures();
            EXPECT_TRUE(HasLineContaining(lines, "Group Campaign: Error copying to: " + dest + "  " +
                                                     (link ? "A symbolic link (to " + other + ") stands"
                                                           : std::string("A folder stands")) +
                                                     " under that name; it was left as it is  The group's files "
                                                     "were not marked PROCESSED"))
                << ::testing::PrintToString(lines);
            EXPECT_TRUE(HasLineContaining(sb.reporter.messages, "Error copying to: Campaign.sdb"));
            if (link) {
                EXPECT_TRUE(fs::is_symlink(dest));
                EXPECT_EQ(fs::read_symlink(dest).string(), other);
            } else {
                EXPECT_EQ(ReadFile(dest + "/notes.txt"), "the user's notes");
            }
            EXPECT_EQ(ReadFile(other), otherBytes);
            EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kEros));
            // "Primary" imported the group into the photometry database; "New
            // DB" imports nothing where its database cannot be written.
            EXPECT_EQ(Scalar(*sb.Open("photometry.sdb"), "SELECT count(*) FROM phsess WHERE SessName = 'Campaign'"),
                      target == TExportTarget::Primary ? 3 : 0);
        }
    }
}

// Another program holds a group's database under BEGIN EXCLUSIVE (it adds a
// row) while a run that imports nothing for the group reads it, or while a
// run copies to it. The run waits for the lock; a lock that outlasts the
// wait is a line, and the database is left as it is: nothing replaces it
// and the other program's row stays.
TEST(ExportGroupsImport, AGroupsDatabaseLockedByAnotherProgramIsWaitedForAndNeverReplaced)
{
    struct Case {
        const char* what;
        TExportTarget target;
        bool released;     // the other program commits soon; else it holds the lock throughout
        std::string line;  // a line of the run
    };
    const Case cases[] = {
        {"New DB, importing nothing, released", TExportTarget::NewDatabase, true,
         "Group Campaign: CAUTION  No session was imported; % was kept as it was"},
        {"New DB, importing nothing, held", TExportTarget::NewDatabase, false,
         "Group Campaign: CAUTION  % could not be read: "},
        {"Primary, copying, held", TExportTarget::Primary, false, "Group Campaign: Error copying to: %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        ASSERT_TRUE(sb.Run(c.target, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        const std::int64_t sessions = Scalar(*sb.OpenFile(dest), "SELECT count(*) FROM phsess");
        if (c.target == TExportTarget::Primary) sb.groups[0].FileList = {kVar};  // a pair to import and copy

        auto other = sb.OpenFile(dest);
        other->ExecBatch("BEGIN EXCLUSIVE; INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) "
                         "VALUES (1000, 'Campaign', 50000.5, 'C', 'V');");
        sb.book->BusyTimeout = c.released ? 10000 : 100;
        std::thread release;
        if (c.released)
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                other->Commit();
            });
        const std::uint64_t waitsBefore = db::BusyWaits();
        sb.Run(c.target, kMark);
        const std::uint64_t waits = db::BusyWaits() - waitsBefore;
        if (release.joinable()) release.join();
        if (!c.released) other->Commit();
        other.reset();

        EXPECT_GT(waits, 0u);
        auto cn = sb.OpenFile(dest);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE ID = 1000"), 1);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), sessions + 1);
        EXPECT_EQ(cn->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        std::string line = c.line;
        if (const auto at = line.find('%'); at != std::string::npos) line.replace(at, 1, dest);
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, line)) << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "imported again")) << ::testing::PrintToString(lines);
        if (c.target == TExportTarget::Primary) {
            EXPECT_TRUE(fs::exists(sb.PhotometryDir() + kVar));
        }
    }
}

// Another program writes a group's database while the run imports into it
// (after the run read it to judge the group): its row stays beside the
// run's sessions.
TEST(ExportGroupsImport, AGroupsDatabaseWrittenDuringTheRunKeepsTheOtherProgramsRow)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const std::string dest = sb.V12DBDir() + "Campaign.sdb";
    {
        auto db = sb.OpenFile(dest);
        const std::int64_t id = Scalar(*db, "SELECT min(ID) FROM phsess");
        for (const char* t : {"phsess", "phsesscomps", "phobs", "phobscomps"})
            db->ExecSQL("DELETE FROM " + std::string(t) + " WHERE ID = ?", {db::TValue(id)});
    }
    // Once the run imports a session: after it read the group's database.
    // The other program waits for the run's lock, as the run waits for its.
    std::thread other;
    int seenAtStart = -1;
    sb.reporter.onProcessMessages = [&] {
        if (seenAtStart < 0) seenAtStart = sb.importer->Counts().SessionsSeen;
        if (other.joinable() || sb.importer->Counts().SessionsSeen <= seenAtStart) return;
        other = std::thread([dest] {
            const db::TBusyWaitScope waits;
            db::TConnection cn;
            cn.SetDatabase(dest);
            cn.SetBusyTimeout(20000);
            try {
                cn.Open();
                cn.ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) "
                           "VALUES (1000, 'Campaign', 50000.5, 'C', 'V')");
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
    };
    EXPECT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    ASSERT_TRUE(other.joinable());
    other.join();
    auto cn = sb.OpenFile(dest);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE ID = 1000"), 1);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 4);
    EXPECT_EQ(Scalar(*cn, "SELECT count(DISTINCT ID) FROM phsess"), 4);
}

// A pair listed again through another path to the same file (./, the
// folder named from its parent, a linked folder) is the same pair: read,
// imported, counted and marked once, and no mark fails for it.
TEST(ExportGroupsImport, APairListedThroughAnotherPathIsImportedOnce)
{
    struct Case {
        const char* what;
        std::string again;  // the folder, relative to the group's, the pairs are listed again through
    };
    const Case cases[] = {{"./", "./"}, {"../Photometry/", "../" }, {"a linked folder", "lnk/"},
                          {"links to its two files", "links/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        fs::create_directory_symlink(".", sb.PhotometryDir() + "lnk");
        fs::create_directory(sb.PhotometryDir() + "links");
        for (const char* f : {kEros, "2024-03-10_Eros_OBS.ini", kVar, "2024-03-11_Var_OBS.ini"})
            fs::create_symlink(sb.PhotometryDir() + f, sb.PhotometryDir() + "links/" + f);
        std::string again = c.again;
        if (again == "../") again += fs::path(sb.PhotometryDir()).parent_path().filename().string() + "/";
        sb.AddGroup("Campaign", {kEros, again + kEros, kVar, again + kVar});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        const TExportGroupReport& r = sb.exporter.Reports()[0];
        EXPECT_EQ(r.Counts.Pairs, 2);
        EXPECT_EQ(r.Counts.PairsMarked, 2);
        EXPECT_EQ(r.Counts.SessionsWritten, 6);
        EXPECT_EQ(Scalar(*sb.OpenFile(r.DestFile), "SELECT count(*) FROM phsess"), 6);
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_FALSE(HasLineContaining(lines, "RENAME FAILED")) << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "both ")) << ::testing::PrintToString(lines);
        for (const char* marked : {"2024-03-10_Eros_SESS_P.ini", "2024-03-10_Eros_OBS_P.ini",
                                   "2024-03-11_Var_SESS_P.ini", "2024-03-11_Var_OBS_P.ini"})
            EXPECT_TRUE(fs::exists(sb.PhotometryDir() + marked)) << marked;
    }
}

// With "Skip", a group whose pairs are all marked and whose database holds
// sessions none of its pairs gives (a pair no longer in the group) gains a
// marked pair it lacks: the pair reaches the database, which keeps the
// other sessions; the count of sessions decides nothing.
TEST(ExportGroupsImport, AMarkedPairAddedToAGroupReachesItsDatabase)
{
    const TRunOptions skip = Options(false, true, true, false);
    struct Case {
        const char* what;
        std::vector<std::string> earlier;  // the group's pairs of the earlier run
        std::vector<std::string> now;      // the group as it was edited
        std::set<std::int64_t> days;       // the days of the database's sessions afterwards
        std::int64_t sessions;
        bool sessionGone = false;          // a session of the kept pair deleted from the database
    };
    const Case cases[] = {
        // As many sessions in the database as the group's pairs declare, of another pair.
        {"a pair swapped for another", {kVar}, {"2024-03-10_Eros_SESS_P.ini"}, {45361, 45362}, 6},
        // More sessions than the pairs declare.
        {"a pair added, one dropped", {kEros, kVar}, {"2024-03-10_Eros_SESS_P.ini", "lower_sess_P.INI"},
         {45361, 45362}, 7},
        // The pair it lacks in part: its sessions it holds are not doubled.
        {"a pair dropped, a session of the other gone", {kEros, kVar}, {"2024-03-10_Eros_SESS_P.ini"},
         {45361, 45362}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Campaign", c.earlier);
        sb.AddGroup("Other", {kEros, kLower});  // marks the pairs the group gains
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        sb.groups.Clear();
        sb.AddGroup("Campaign", c.now);
        if (c.sessionGone) {
            auto db = sb.OpenFile(sb.V12DBDir() + "Campaign.sdb");
            const std::int64_t id = Scalar(*db, "SELECT min(ID) FROM phsess");
            for (const char* t : {"phsess", "phsesscomps", "phobs", "phobscomps"})
                db->ExecSQL("DELETE FROM " + std::string(t) + " WHERE ID = ?", {db::TValue(id)});
        }
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, skip));

        auto cn = sb.OpenFile(sb.V12DBDir() + "Campaign.sdb");
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'Campaign'"), c.sessions);
        std::set<std::int64_t> days;
        db::TQuery q(cn.get());
        q.SQL().Add("SELECT DISTINCT CAST(SessDate AS INTEGER) FROM phsess");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) days.insert(q.Fields(0).AsInteger());
        q.Close();
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(OrphanRows(*cn), 0);
        EXPECT_EQ(Scalar(*cn, "SELECT count(DISTINCT ID) FROM phsess"), c.sessions);
        EXPECT_EQ(cn->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        const std::vector<std::string> lines = sb.Failures();
        EXPECT_TRUE(HasLineContaining(lines, "Group Campaign: 1 pair(s) marked PROCESSED imported again"))
            << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "the new copy holds")) << ::testing::PrintToString(lines);
    }
}

// The groups of one run each go into a database of their own: what the run
// knows of one database (its stored sessions, its next identifiers) is never
// taken for another's. A pair a first group marks reaches a second group's
// database beside that database's own sessions, none overwritten.
TEST(ExportGroupsImport, EachGroupsDatabaseKeepsItsOwnIdentifiers)
{
    ExportSandbox sb;
    sb.AddGroup("Big", {kEros, kVar});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    sb.groups.Clear();
    sb.AddGroup("Small", {kLower});
    sb.AddGroup("Big", {"2024-03-10_Eros_SESS_P.ini", "2024-03-11_Var_SESS_P.ini", kLower});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    auto cn = sb.OpenFile(sb.V12DBDir() + "Big.sdb");
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 7);
    EXPECT_EQ(Scalar(*cn, "SELECT count(DISTINCT ID) FROM phsess"), 7);
    EXPECT_EQ(Scalar(*cn, "SELECT count(DISTINCT CAST(SessDate AS INTEGER)) FROM phsess"), 2);
    EXPECT_EQ(OrphanRows(*cn), 0);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phobs"), Scalar(*cn, "SELECT count(DISTINCT ID || '@' || ObsID) FROM phobs"));
}

// A pair left half marked and listed through two paths to its folder is
// mended once: its line stands once, in a debug run (which only names it)
// too.
TEST(ExportGroupsImport, AHalfMarkedPairListedThroughTwoPathsIsMendedOnce)
{
    for (const TRunOptions& options : {kMark, kDebug}) {
        SCOPED_TRACE(options.Debug ? "debug" : "run");
        ExportSandbox sb;
        fs::rename(sb.PhotometryDir() + kEros, sb.PhotometryDir() + "2024-03-10_Eros_SESS_P.ini");
        sb.AddGroup("Campaign", {kEros, std::string("./") + kEros});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, options));
        const std::vector<std::string> lines = sb.Failures();
        const std::string said = options.Debug ? "OBS.ini: half of a pair marked PROCESSED; left as it is"
                                               : "OBS.ini: marked PROCESSED like";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(said) != std::string::npos; }),
                  1)
            << ::testing::PrintToString(lines);
    }
}

// A pair an older tool marked with a lower-case "_p" is found under that
// name: with "Skip" it is the group's marked pair, held by its database.
TEST(ExportGroupsImport, APairMarkedWithALowerCasePIsFoundMarked)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    for (const char* f : {"2024-03-10_Eros_SESS", "2024-03-10_Eros_OBS"})
        fs::rename(sb.PhotometryDir() + f + "_P.ini", sb.PhotometryDir() + f + "_p.ini");
    const std::string before = ReadFile(sb.V12DBDir() + "Campaign.sdb");
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const std::vector<std::string> lines = sb.Failures();
    EXPECT_TRUE(HasLineContaining(lines, "Group Campaign: 1 of its files found under their PROCESSED names"))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(sb.exporter.Reports()[0].Counts.PairsSkippedProcessed, 1);
    EXPECT_TRUE(ReadFile(sb.V12DBDir() + "Campaign.sdb") == before);
    EXPECT_TRUE(fs::exists(sb.PhotometryDir() + "2024-03-10_Eros_OBS_p.ini"));
}

// A group that lists a marked pair under its processed name and again under
// the name it had before: the entry is the one pair, found under its
// processed name, and said so.
TEST(ExportGroupsImport, APairListedMarkedAndThenUnmarkedIsSaidToBeFoundMarked)
{
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    sb.groups[0].FileList = {"2024-03-10_Eros_SESS_P.ini", kEros};
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    EXPECT_EQ(sb.exporter.Reports()[0].Counts.PairsSkippedProcessed, 1);
    EXPECT_TRUE(HasLineContaining(sb.Failures(), "Group Campaign: 1 of its files found under their PROCESSED names"))
        << ::testing::PrintToString(sb.Failures());
}

// Rows of a group's database that no session of the run replaces stay,
// whatever else the run does: a removed pair's sessions beside a pair added,
// a marked pair whose import again fails, another program's rows. Each line
// says what was done.
TEST(ExportGroupsImport, NothingTheRunDidNotReplaceIsDropped)
{
    const TRunOptions skip = Options(false, true, true, false);
    struct Case {
        const char* what;
        TExportTarget target;
        std::function<void(ExportSandbox&, const std::string& dest)> change;  // after the first run
        std::vector<std::string> now;  // the group's files for the second run
        std::int64_t sessions;         // in the group's database afterwards
        std::int64_t others;           // of them, the other program's
        std::vector<std::string> lines, notLines;
    };
    const auto removeMarked = [](const char* base) {
        return [base](ExportSandbox& sb, const std::string&) {
            for (const char* kind : {"_SESS_P.ini", "_OBS_P.ini"})
                fs::remove(sb.PhotometryDir() + "2024-03-10_" + base + kind);
        };
    };
    const auto otherProgramsRow = [](ExportSandbox& sb, const std::string& dest) {
        sb.OpenFile(dest)->ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) "
                                   "VALUES (1000, 'OtherProg', 50000.5, 'C', 'V')");
    };
    const Case cases[] = {
        {"a pair added beside a removed pair's sessions", TExportTarget::NewDatabase, removeMarked("Eros"),
         {kVar, kLower}, 7, 0, {}, {"imported again", "the new copy holds"}},
        // The database lacks a session of the pair, whose partner is gone.
        {"a marked pair whose import again fails", TExportTarget::NewDatabase,
         [](ExportSandbox& sb, const std::string& dest) {
             fs::remove(sb.PhotometryDir() + "2024-03-10_Eros_OBS_P.ini");
             auto db = sb.OpenFile(dest);
             const std::int64_t id =
                 Scalar(*db, "SELECT min(ID) FROM phsess WHERE CAST(SessDate AS INTEGER) = 45361");
             for (const char* t : {"phsess", "phsesscomps", "phobs", "phobscomps"})
                 db->ExecSQL("DELETE FROM " + std::string(t) + " WHERE ID = ?", {db::TValue(id)});
         },
         {kEros, kVar, kLower}, 6, 0, {"No observation file"}, {"holds every session of the group", "imported again"}},
        {"another program's row, New DB", TExportTarget::NewDatabase, otherProgramsRow, {kEros, kVar, kLower}, 8,
         1, {}, {"the new copy holds"}},
        {"another program's row, Primary", TExportTarget::Primary, otherProgramsRow, {kEros, kVar, kLower}, 7,
         1, {"Group Campaign: CAUTION  % holds 1 session(s) that photometry.sdb does not (OtherProg 1); it was left as "
          "it is and the group's files were not marked PROCESSED"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros, kVar});
        ASSERT_TRUE(sb.Run(c.target, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        c.change(sb, dest);
        sb.groups[0].FileList = c.now;
        sb.Run(c.target, skip);

        auto cn = sb.OpenFile(dest);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), c.sessions);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE SessName = 'OtherProg'"), c.others);
        EXPECT_EQ(OrphanRows(*cn), 0);
        // Eros's sessions (that the second run did not delete) and Lower's.
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE CAST(SessDate AS INTEGER) = 45361"),
                  c.sessions - c.others - 3);
        const std::vector<std::string> lines = sb.Failures();
        for (std::string l : c.lines) {
            if (const auto at = l.find('%'); at != std::string::npos) l.replace(at, 1, dest);
            EXPECT_TRUE(HasLineContaining(lines, l)) << l << "\n" << ::testing::PrintToString(lines);
        }
        for (const std::string& l : c.notLines) EXPECT_FALSE(HasLineContaining(lines, l)) << l << "\n" << ::testing::PrintToString(lines);
    }
}

// Another program holds the group's database open in WAL mode (its row
// committed, its connection idle) across a run that writes the group: every
// reader afterwards, that program too, sees one database holding the
// run's sessions and that program's row, and no observation without its
// session.
TEST(ExportGroupsImport, AGroupsDatabaseOpenInWalModeElsewhereStaysOneDatabase)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(target == TExportTarget::Primary ? "Primary" : "New DB");
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros});
        ASSERT_TRUE(sb.Run(target, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        auto other = sb.OpenFile(dest);
        other->ExecSQLScalar("PRAGMA journal_mode = WAL");
        if (target == TExportTarget::NewDatabase)
            other->ExecSQL("INSERT INTO phsess (ID, SessName, SessDate, Filter, MagBand) "
                           "VALUES (1000, 'OtherProg', 50000.5, 'C', 'V')");
        const std::int64_t othersRows = target == TExportTarget::NewDatabase ? 1 : 0;

        sb.groups[0].FileList = {kVar};
        ASSERT_TRUE(sb.Run(target, kMark));
        for (db::TConnection* reader : {other.get(), sb.OpenFile(dest).release()}) {
            std::unique_ptr<db::TConnection> owned(reader == other.get() ? nullptr : reader);
            EXPECT_EQ(Scalar(*reader, "SELECT count(*) FROM phsess WHERE SessName = 'Campaign'"), 6);
            EXPECT_EQ(Scalar(*reader, "SELECT count(*) FROM phsess WHERE SessName = 'OtherProg'"), othersRows);
            EXPECT_EQ(OrphanRows(*reader), 0);
            EXPECT_EQ(reader->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        }
        EXPECT_TRUE(fs::exists(sb.PhotometryDir() + "2024-03-11_Var_SESS_P.ini"));
    }
}

// A session's object is what the version 12 program reads back: an empty
// "Name" names none, and a sessions table without the column is read (its
// rows name no object), never taken for "no photometry database". A run
// with "Skip" that has nothing to import keeps the database as it is.
TEST(ExportGroupsImport, AnEmptyOrMissingObjectColumnIsReadAsNoObject)
{
    const TRunOptions skip = Options(false, true, true, false);
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"Name ''", "UPDATE phsess SET Name = ''"},
        {"no Name column", "ALTER TABLE phsess DROP COLUMN Name"},
        // Stored before the object was kept: the first run after the upgrade.
        {"Name null", "UPDATE phsess SET Name = NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros, kVar});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        sb.OpenFile(dest)->ExecSQL(c.sql);
        const std::string before = ReadFile(dest);
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, skip));
        auto cn = sb.OpenFile(dest);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 6);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phobs"), Scalar(*cn, "SELECT count(*) FROM phobs WHERE ID IN "
                                                                          "(SELECT ID FROM phsess)"));
        EXPECT_TRUE(ReadFile(dest) == before);
        EXPECT_FALSE(HasLineContaining(sb.Failures(), "imported again")) << ::testing::PrintToString(sb.Failures());
    }
}

// Two pairs whose sessions share date, filter and band (two objects measured
// on the same images, or one pair listed under two names), the second's row
// gone and the first's naming no object (stored before the object was kept)
// or left as it is. A run with "Skip" brings the second back and keeps the
// first: no pair's session is replaced by another's.
TEST(ExportGroupsImport, ARowOfOnePairIsNotGivenToAnotherImportedAgain)
{
    struct Case {
        const char* what;
        const char* secondObject;
        bool firstNamesNoObject;
    };
    const Case cases[] = {
        {"two objects, the first's row naming none", "Second rock", true},
        {"one object twice", "433", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSandbox sb;
        const std::string dir = sb.PhotometryDir();
        const std::string sess = ReadFile(dir + "lower_sess.INI"), obs = ReadFile(dir + "LOWER_obs.ini");
        const auto writePair = [&](const std::string& base, const std::string& object) {
            std::string data = sess;
            const std::string from = "DATA=1;433;";
            data.replace(data.find(from), from.size(), "DATA=1;" + object + ";");
            std::ofstream(dir + base + "_SESS.ini", std::ios::binary) << data;
            std::ofstream(dir + base + "_OBS.ini", std::ios::binary) << obs;
        };
        writePair("First", "433");
        writePair("Second", c.secondObject);
        sb.AddGroup("Campaign", {"First_SESS.ini", "Second_SESS.ini"});
        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
        const std::string dest = sb.V12DBDir() + "Campaign.sdb";
        {
            auto cn = sb.OpenFile(dest);
            ASSERT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 2);
            const std::int64_t second = Scalar(*cn, "SELECT max(ID) FROM phsess");
            for (const char* t : {"phsess", "phsesscomps", "phobs", "phobscomps"})
                cn->ExecSQL("DELETE FROM " + std::string(t) + " WHERE ID = ?", {db::TValue(second)});
            if (c.firstNamesNoObject) cn->ExecSQL("UPDATE phsess SET Name = NULL");
        }

        ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, Options(false, true, true, false)));
        auto cn = sb.OpenFile(dest);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 2);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess WHERE coalesce(Name, '433') = '433'"),
                  c.secondObject == std::string("433") ? 2 : 1);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phobs"), 4);
        EXPECT_EQ(OrphanRows(*cn), 0);
    }
}

// A stored session whose "Name" another program left blank is replaced by
// the same session imported again, in either mode, never stored twice.
TEST(ExportGroupsImport, ASessionWithABlankObjectIsReplacedNotDoubled)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(target == TExportTarget::Primary ? "Primary" : "New DB");
        ExportSandbox sb;
        sb.AddGroup("Campaign", {kEros, kVar});
        ASSERT_TRUE(sb.Run(target, kMark));
        const std::string held =
            target == TExportTarget::Primary ? sb.DatabaseDir() + "photometry.sdb" : sb.V12DBDir() + "Campaign.sdb";
        sb.OpenFile(held)->ExecSQL("UPDATE phsess SET Name = ''");
        ASSERT_TRUE(sb.Run(target, Options(false, false, true, false)));
        EXPECT_EQ(Scalar(*sb.OpenFile(held), "SELECT count(*) FROM phsess"), 6);
        EXPECT_EQ(Scalar(*sb.OpenFile(sb.V12DBDir() + "Campaign.sdb"), "SELECT count(*) FROM phsess"), 6);
    }
}

// Another program killed while it wrote the group's database left a hot
// journal: SQLite rolls it back when the run opens the database, and the run
// goes on as over the database as last committed.
TEST(ExportGroupsImport, AHotJournalBesideAGroupsDatabaseIsRolledBack)
{
    const TRunOptions skip = Options(false, true, true, false);
    ExportSandbox sb;
    sb.AddGroup("Campaign", {kEros, kVar});
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, kMark));
    const std::string dest = sb.V12DBDir() + "Campaign.sdb";
    const pid_t child = ::fork();
    if (child == 0) {
        auto cn = ExportSandbox::OpenFile(dest);
        cn->ExecSQL("PRAGMA cache_size = 1");
        cn->ExecSQL("BEGIN");
        cn->ExecSQL("DELETE FROM phobs");
        cn->ExecSQL("DELETE FROM phsess");
        ::_exit(0);  // killed mid-write: no commit, no rollback
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(dest + "-journal"));
    ASSERT_TRUE(sb.Run(TExportTarget::NewDatabase, skip));
    const std::vector<std::string> lines = sb.Failures();
    EXPECT_FALSE(HasLineContaining(lines, "readonly")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(HasLineContaining(lines, "could not be read")) << ::testing::PrintToString(lines);
    auto cn = sb.OpenFile(dest);
    EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phsess"), 6);
    EXPECT_EQ(OrphanRows(*cn), 0);
}

TEST(ExportGroupsList, NamesMatchWithoutRegardToCaseAndRemovingFreesEveryGroupOfTheName)
{
    TExportGroups groups;
    for (const char* n : {"Ceres", "Pallas", "CERES"}) {
        auto g = std::make_unique<TCommonGroup>();
        g->AName = n;
        g->APath = "/a/";
        g->FileList = {"x_SESS.ini", "/b/y_SESS.ini"};
        groups.Add(std::move(g));
    }
    EXPECT_EQ(groups.IndexOfName("ceres"), 0);
    EXPECT_EQ(groups.IndexOfName("Vesta"), -1);
    EXPECT_EQ(groups[0].FilePath(0), "/a/x_SESS.ini");
    EXPECT_EQ(groups[0].FilePath(1), "/b/y_SESS.ini");
    EXPECT_EQ(groups.RemoveName("cErEs"), 2);
    EXPECT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups[0].AName, "Pallas");
}

}  // namespace
}  // namespace vxl
