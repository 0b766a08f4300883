// Crash safety of the photometry kind: a child process imports a small
// synthetic tree and is killed with SIGKILL at chosen moments (between
// sessions, inside a commit, after a commit before the renames, between the
// two renames of a pair), both with a commit per pair and with the pairs
// committed together as a run does. After each kill, and after a resumed run, the
// database must be whole: integrity_check ok, no half session, no session
// twice, every file marked "_P" has all its sessions; after the resumed run
// every pair is imported and marked.
//
// The tree (tests/fixtures/crash) is tools/gen-v10-tree with
// --pairs 4 --sessions 3 --obs 6 --comps 2 --name "Crash/Test" --prefix Crash.
//
// Then, for each kind that marks files (photometry pairs, double-star files,
// AAVSO sets, export groups): a run killed right after a unit's mark keeps
// that unit's failure lines in the kind's log through the next run, also
// when another program replaced or deleted the log during the run.
//
// Last, the writes of an export group's database: a run killed at every
// write and sync of a group's database (its journal too), and just after the
// database received the group, then resumed; and a run killed at the first
// change of a group's database keeps the lines gathered before it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/import/aavso_importer.h"
#include "app/import/double_star_importer.h"
#include "app/import/export_groups.h"
#include "data/dm_aavso.h"
#include "data/schema_builder.h"
#include "platform/db/connection.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "tests/app/importer_rig.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/child_process_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kPairs = 4;
constexpr int kSessions = kPairs * 3;

std::string ReadWholeText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One importer on an installation folder, as the window builds it.
struct Importer : testing::TImporterRig {
    std::string databases, photometry;

    explicit Importer(const TempFolder& root)
        : TImporterRig(root.Path("Databases") + "/", root.Path("Logs") + "/"), databases(root.Path("Databases") + "/"),
          photometry(root.Path("Photometry") + "/")
    {
    }
    bool Run()
    {
        TRunOptions o;
        o.SkipProcessed = true;
        o.MarkProcessed = true;
        book->BeginRun(o);
        return importer->DoPHSessObsImport(databases, photometry);
    }
};

enum class Moment { Pump, Commit, Rename };

struct KillCase {
    const char* name;
    Moment at;
    int nth;              // the n-th time the run reaches that moment
    bool grouped = false;  // the pairs commit together (else each alone)
};

int gCount = 0;
int gKillAt = 0;

int KillInCommit(void*)
{
    if (++gCount == gKillAt) ::raise(SIGKILL);
    return 0;
}

// The run in the child, killed at the case's moment; exits 0 when the
// moment never came.
int ImportAndDie(const TempFolder& root, const KillCase& c)
{
    Importer imp(root);
    if (!c.grouped) imp.importer->CommitInterval = std::chrono::milliseconds(0);
    gCount = 0;
    gKillAt = c.nth;
    imp.reporter.onProcessMessages = [&] {
        if (c.at == Moment::Pump && ++gCount == gKillAt) ::raise(SIGKILL);
        if (c.at == Moment::Commit && imp.dm->fdcnxPhotometry.Connected())
            sqlite3_commit_hook(imp.dm->fdcnxPhotometry.Handle(), KillInCommit, nullptr);
    };
    imp.book->BeforeRename = [&](const std::string&, const std::string&) {
        if (c.at == Moment::Rename && ++gCount == gKillAt) ::raise(SIGKILL);
    };
    imp.Run();
    return 0;
}

struct FileSession {
    std::string name;
    double date;
};

// The sessions a session file holds (name and date of each DATA line).
std::vector<FileSession> SessionsOf(const std::string& file)
{
    std::vector<FileSession> out;
    rtl::TMemIniFile ini(file);
    const auto sections = ini.SectionNames();
    for (std::size_t k = 1; k < sections.size(); ++k) {
        std::vector<std::string> f;
        if (!SplitImportLine(ini.ReadString(sections[k], "DATA", ""), f) || f.size() < 3) continue;
        out.push_back({f[1], std::stod(f[2])});
    }
    return out;
}

// The checks that hold after every kill; returns the number of sessions
// stored.
std::int64_t ExpectWhole(const TempFolder& root, const std::string& when)
{
    db::TConnection cn;
    cn.SetDatabase(root.Path("Databases") + "/photometry.sdb");
    cn.Open();
    auto scalar = [&](const char* sql) { return cn.ExecSQLScalar(sql).AsInteger(); };
    EXPECT_EQ(cn.ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok") << when;
    EXPECT_EQ(scalar("SELECT count(*) FROM phsess WHERE ID NOT IN (SELECT ID FROM phsesscomps) "
                     "OR ID NOT IN (SELECT ID FROM phobs)"),
              0)
        << when << ": a half session";
    EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM phobs WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                     "(SELECT count(*) FROM phsesscomps WHERE ID NOT IN (SELECT ID FROM phsess)) + "
                     "(SELECT count(*) FROM phobscomps AS c WHERE NOT EXISTS (SELECT 1 FROM phobs AS o "
                     "WHERE o.ID = c.ID AND o.ObsID = c.ObsID))"),
              0)
        << when << ": rows without their session";
    EXPECT_EQ(scalar("SELECT count(*) - count(DISTINCT SessName || '@' || SessDate) FROM phsess"), 0)
        << when << ": a session stored twice";
    EXPECT_EQ(scalar("SELECT count(*) FROM phobs") , scalar("SELECT count(*) FROM phsess") * 6) << when;
    for (const std::string& name : rtl::FindFiles(root.Path("Photometry"), "*_SESS_P.ini")) {
        for (const FileSession& s : SessionsOf(root.Path("Photometry") + "/" + name)) {
            const std::int64_t n = cn.ExecSQLScalar("SELECT count(*) FROM phsess WHERE SessName = ? AND "
                                                    "abs(SessDate - ?) < 1e-6",
                                                    {db::TValue(s.name), db::TValue(s.date)})
                                       .AsInteger();
            EXPECT_EQ(n, 1) << when << ": " << name << " is marked but its session at " << s.date << " is stored "
                            << n << " times";
        }
    }
    return scalar("SELECT count(*) FROM phsess");
}

class CrashSafety : public ::testing::TestWithParam<KillCase> {};

TEST_P(CrashSafety, KilledRunLeavesAWholeDatabaseAndAResumedRunFinishesIt)
{
    const KillCase& c = GetParam();
    TempFolder root;
    fs::create_directories(root.Path("Logs"));
    fs::copy(std::string(VXL_FIXTURES_DIR) + "/crash/Photometry", root.Path("Photometry"));
    fs::create_directories(root.Path("Databases"));
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", root.Path("Databases") + "/");

    const auto r = testing::RunInChild([&] { return ImportAndDie(root, c); }, std::chrono::seconds(60));
    ASSERT_FALSE(r.TimedOut);
    ASSERT_TRUE(r.Signalled) << "the run ended before the moment of the kill (exit " << r.ExitCode << ")";
    ExpectWhole(root, std::string("after the kill at ") + c.name);

    Importer resumed(root);
    EXPECT_TRUE(resumed.Run());
    EXPECT_EQ(ExpectWhole(root, "after the resumed run"), kSessions);
    EXPECT_EQ(rtl::FindFiles(root.Path("Photometry"), "*_P.ini").size(), std::size_t(2 * kPairs))
        << "not every pair was marked after the resumed run";
}

INSTANTIATE_TEST_SUITE_P(
    Kills, CrashSafety,
    ::testing::Values(KillCase{"FirstPairStarting", Moment::Pump, 1},
                      KillCase{"BetweenSessions", Moment::Pump, 3},
                      KillCase{"InsideTheFirstCommit", Moment::Commit, 1},
                      KillCase{"InsideTheThirdCommit", Moment::Commit, 3},
                      KillCase{"AfterTheCommitBeforeTheRenames", Moment::Rename, 1},
                      KillCase{"BetweenTheTwoRenames", Moment::Rename, 2},
                      KillCase{"BetweenTheRenamesOfTheSecondPair", Moment::Rename, 4},
                      KillCase{"GroupedInsideTheCommit", Moment::Commit, 1, true},
                      KillCase{"GroupedAfterTheCommitBeforeTheRenames", Moment::Rename, 1, true},
                      KillCase{"GroupedBetweenTheRenamesOfTheSecondPair", Moment::Rename, 4, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the failure lines of what a killed run marked

// A copy of the crash tree whose first pair's first session holds a
// comparison star beyond the fifteen a session takes.
void PhotometryTree(const TempFolder& root, const std::string& folder)
{
    fs::create_directories(root.Path("Logs"));
    fs::create_directories(root.Path("Databases"));
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", root.Path("Databases") + "/");
    fs::copy(std::string(VXL_FIXTURES_DIR) + "/crash/Photometry", root.Path(folder));
    const std::string sess = root.Path(folder + "/Crash_0001_SESS.ini");
    std::string text = ReadWholeText(sess);
    const std::size_t at = text.find("\n", text.find("COMP2=", text.find("[Session 1-1]")));
    const std::size_t comp2 = text.find("COMP2=", text.find("[Session 1-1]"));
    text.insert(at + 1, "COMP16=" + text.substr(comp2 + 6, at + 1 - comp2 - 6));
    std::ofstream(sess, std::ios::binary) << text;
}

const char* const kComp16Line =
    "Crash_0001_SESS.ini Session Crash/Test: CAUTION  COMP16 not imported: a session holds at most 15 comparison "
    "stars    ";

bool RunPhotometry(const TempFolder& root, const std::function<void(TRunBookkeeping&)>& prepare)
{
    Importer imp(root);
    imp.importer->CommitInterval = std::chrono::milliseconds(0);
    prepare(*imp.book);
    return imp.Run();
}

// The double-star files of the fixture tree; "Bu_1", marked first, holds an
// observation beyond its count.
void DoubleStarTree(const TempFolder& root)
{
    fs::create_directories(root.Path("Logs"));
    fs::create_directories(root.Path("Databases"));
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", root.Path("Databases") + "/");
    fs::copy(std::string(VXL_FIXTURES_DIR) + "/v10/DoubleStars", root.Path("DoubleStars"));
    std::ofstream(root.Path("DoubleStars/Bu_1_dblSTAR.INI"), std::ios::binary | std::ios::app)
        << "obs-2=1|2460392.5|2024-03-11 02:41:46|2024.1867|1.23456|R|12.345|123.456|10.123456789|00 40 29.6|"
           "41.2688888|+41 16 08|8.12345678|-9.87654|10.1240|00 40 29.8|41.2700|+41 16 12|9.87654321|-8.12345\n";
}

bool RunDoubleStars(const TempFolder& root, const std::function<void(TRunBookkeeping&)>& prepare)
{
    testing::FakeImportReporter reporter;
    TdmVXLSQLite dm(root.Path("Databases") + "/", [](const std::string&) {});
    TRunBookkeeping book(reporter);
    book.LogsDir = root.Path("Logs") + "/";
    TDoubleStarImporter importer(book, dm);
    TRunOptions o;
    o.SkipProcessed = true;
    o.MarkProcessed = true;
    book.BeginRun(o);
    prepare(book);
    return importer.DoDoubleStars(root.Path("Databases") + "/", root.Path("DoubleStars"));
}

// The AAVSO sets of the fixture tree; "RCas", marked first, names a text
// that lost characters to the code page.
void AAVSOTree(const TempFolder& root)
{
    fs::create_directories(root.Path("Logs"));
    fs::create_directories(root.Path("Databases"));
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", root.Path("Databases") + "/");
    fs::copy(std::string(VXL_FIXTURES_DIR) + "/v10/AAVSO", root.Path("AAVSO"));
}

bool RunAAVSO(const TempFolder& root, const std::function<void(TRunBookkeeping&)>& prepare)
{
    testing::FakeImportReporter reporter;
    TdmAAVSO dm(root.Path("Databases") + "/", [](const std::string&) {});
    TRunBookkeeping book(reporter);
    book.LogsDir = root.Path("Logs") + "/";
    TAAVSOImporter importer(book, dm);
    importer.CommitInterval = std::chrono::milliseconds(0);
    TRunOptions o;
    o.SkipProcessed = true;
    o.MarkProcessed = true;
    book.BeginRun(o);
    prepare(book);
    return importer.DoAAVSO(root.Path("Databases") + "/", root.Path("AAVSO"));
}

// Two export groups of the crash tree's pairs, each to a database of its own
// (its sessions named after the group); the first group's first pair is the
// one with the sixteenth comparison star.
void ExportTree(const TempFolder& root) { PhotometryTree(root, "Photometry"); }

bool RunExportGroups(const TempFolder& root, const std::function<void(TRunBookkeeping&)>& prepare)
{
    testing::TImporterRig rig(root.Path("Databases") + "/", root.Path("Logs") + "/");
    TExportSetsImporter exporter(*rig.book, *rig.importer, *rig.dm, rig.userExports);
    exporter.ExportsDir = root.Path("Exports") + "/";
    TExportGroups groups;
    for (int g = 0; g < 2; ++g) {
        auto group = std::make_unique<TCommonGroup>();
        group->APath = root.Path("Photometry") + "/";
        group->AName = "Group" + std::to_string(g + 1);
        for (int p = 1; p <= 2; ++p) group->FileList.push_back("Crash_000" + std::to_string(2 * g + p) + "_SESS.ini");
        groups.Add(std::move(group));
    }
    TRunOptions o;
    o.SkipProcessed = true;
    o.MarkProcessed = true;
    rig.book->BeginRun(o);
    prepare(*rig.book);
    return exporter.ProcessExportSets(root.Path("Databases") + "/", groups, TExportTarget::NewDatabase);
}

// A kind's run over a tree, its bookkeeping readied by the second argument.
using TKindRun = std::function<bool(const TempFolder&, const std::function<void(TRunBookkeeping&)>&)>;

struct LogKillCase {
    const char* name;
    const char* log;
    std::function<void(const TempFolder&)> tree;
    TKindRun run;
    int killAtRename;  // the first rename after the unit's mark
    std::string line;  // what the unit marked before the kill said
};

class KilledAfterAMark : public ::testing::TestWithParam<LogKillCase> {};

// Runs run over root in a child process whose bookkeeping arm readies (the
// kill among it), and expects the child killed.
void RunKilled(const TKindRun& run, const TempFolder& root, const std::function<void(TRunBookkeeping&)>& arm)
{
    const auto r = testing::RunInChild(
        [&] {
            run(root, arm);
            return 0;
        },
        std::chrono::seconds(60));
    ASSERT_FALSE(r.TimedOut);
    ASSERT_TRUE(r.Signalled) << "the run ended before the kill (exit " << r.ExitCode << ")";
}

// Runs c's run over root in a child process (prepare readies its
// bookkeeping) and kills it at its atRename-th rename of a source file.
void RunKilledAtRename(const LogKillCase& c, const TempFolder& root, int atRename,
                       const std::function<void(TRunBookkeeping&)>& prepare = {})
{
    int renames = 0;
    RunKilled(c.run, root, [&](TRunBookkeeping& book) {
        if (prepare) prepare(book);
        book.BeforeRename = [&](const std::string&, const std::string&) {
            if (++renames == atRename) ::raise(SIGKILL);
        };
    });
}

// A run killed right after a unit's mark, then run again from nothing as a
// user does: the next run skips the marked unit, so the lines it gave must
// already be in the log, and stay there once; the log holds every line a run
// that was not killed writes.
TEST_P(KilledAfterAMark, TheMarkedUnitsLinesStayInTheLog)
{
    const LogKillCase& c = GetParam();
    TempFolder root;
    c.tree(root);
    ASSERT_NO_FATAL_FAILURE(RunKilledAtRename(c, root, c.killAtRename));
    c.run(root, [](TRunBookkeeping&) {});

    const std::string path = root.Path(std::string("Logs/") + c.log);
    ASSERT_TRUE(fs::exists(path)) << "no log after the resumed run";
    const std::string resumed = ReadWholeText(path);
    EXPECT_FALSE(fs::exists(path + std::string(UnfinishedLogSuffix)));
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < resumed.size();) {
        const std::size_t end = resumed.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at the end of the log";
        lines.push_back(resumed.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << resumed;

    TempFolder whole;
    c.tree(whole);
    c.run(whole, [](TRunBookkeeping&) {});
    const std::string once = ReadWholeText(whole.Path(std::string("Logs/") + c.log));
    for (std::size_t at = 0; at < once.size();) {
        const std::size_t end = once.find("\r\n", at);
        const std::string line = once.substr(at, end - at);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
        at = end == std::string::npos ? once.size() : end + 2;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KilledAfterAMark,
    ::testing::Values(
        LogKillCase{"PhotometryPair", "FailedPhotometryImport.txt",
                    [](const TempFolder& root) { PhotometryTree(root, "Photometry"); }, RunPhotometry, 3, kComp16Line},
        LogKillCase{"DoubleStarFile", "FailedDoubleStarsImport.txt", DoubleStarTree, RunDoubleStars, 2,
                    "Bu_1_dblSTAR.INI: SKIPPED: obs-2 is beyond Observations 1; not imported    "},
        LogKillCase{"AAVSOSet", "FailedAAVSOImport.txt", AAVSOTree, RunAAVSO, 5,
                    "RCas_2024-03-10_HEADER.ini: CAUTION  Characters the code page cannot hold were stored as '?': "
                    "HEADERDATA CheckName \"K\xc3\xb6" "del \xe2\x98\x83 star\"    "},
        LogKillCase{"ExportGroup", "FailedExportsImport.txt", ExportTree, RunExportGroups, 5,
                    "Crash_0001_SESS.ini Session Group1: CAUTION  COMP16 not imported: a session holds at most 15 "
                    "comparison stars    "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the writes of a group's database

// A file system layer over SQLite's default one that kills the process at
// the N-th write or sync of a group's database (the files "<group>.sdb" of
// the V12DB folder) or sync of its journal. Registered as the default in
// the child only.
struct TGroupDbFile {
    sqlite3_file base;
    bool watched;  // a group's database or its journal
    bool journal;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kRealOffset); }
    static constexpr std::size_t kRealOffset = (sizeof(sqlite3_file) + 2 * sizeof(bool) + 15) / 16 * 16;
};

sqlite3_vfs* gRealVfs = nullptr;
sqlite3_vfs gGroupDbVfs;
sqlite3_io_methods gGroupDbIo;
int gGroupDbEvents = 0;
int gGroupDbKillAt = 0;

void GroupDbEvent(TGroupDbFile* f)
{
    if (f->watched && ++gGroupDbEvents == gGroupDbKillAt) ::raise(SIGKILL);
}

TGroupDbFile* AsGroupDb(sqlite3_file* f) { return reinterpret_cast<TGroupDbFile*>(f); }

int GroupDbClose(sqlite3_file* f)
{
    return AsGroupDb(f)->Real()->pMethods->xClose(AsGroupDb(f)->Real());
}
int GroupDbRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return AsGroupDb(f)->Real()->pMethods->xRead(AsGroupDb(f)->Real(), b, n, o);
}
int GroupDbWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    // The journal's writes are before its sync: its sync is the kill point.
    if (!AsGroupDb(f)->journal) GroupDbEvent(AsGroupDb(f));
    return AsGroupDb(f)->Real()->pMethods->xWrite(AsGroupDb(f)->Real(), b, n, o);
}
int GroupDbTruncate(sqlite3_file* f, sqlite3_int64 n) { return AsGroupDb(f)->Real()->pMethods->xTruncate(AsGroupDb(f)->Real(), n); }
int GroupDbSync(sqlite3_file* f, int flags)
{
    GroupDbEvent(AsGroupDb(f));
    return AsGroupDb(f)->Real()->pMethods->xSync(AsGroupDb(f)->Real(), flags);
}
int GroupDbFileSize(sqlite3_file* f, sqlite3_int64* n) { return AsGroupDb(f)->Real()->pMethods->xFileSize(AsGroupDb(f)->Real(), n); }
int GroupDbLock(sqlite3_file* f, int l) { return AsGroupDb(f)->Real()->pMethods->xLock(AsGroupDb(f)->Real(), l); }
int GroupDbUnlock(sqlite3_file* f, int l) { return AsGroupDb(f)->Real()->pMethods->xUnlock(AsGroupDb(f)->Real(), l); }
int GroupDbCheckLock(sqlite3_file* f, int* r)
{
    return AsGroupDb(f)->Real()->pMethods->xCheckReservedLock(AsGroupDb(f)->Real(), r);
}
int GroupDbControl(sqlite3_file* f, int op, void* a)
{
    return AsGroupDb(f)->Real()->pMethods->xFileControl(AsGroupDb(f)->Real(), op, a);
}
int GroupDbSectorSize(sqlite3_file* f) { return AsGroupDb(f)->Real()->pMethods->xSectorSize(AsGroupDb(f)->Real()); }
int GroupDbDevice(sqlite3_file* f) { return AsGroupDb(f)->Real()->pMethods->xDeviceCharacteristics(AsGroupDb(f)->Real()); }
int GroupDbShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p)
{
    return AsGroupDb(f)->Real()->pMethods->xShmMap(AsGroupDb(f)->Real(), i, sz, e, p);
}
int GroupDbShmLock(sqlite3_file* f, int o, int n, int fl)
{
    return AsGroupDb(f)->Real()->pMethods->xShmLock(AsGroupDb(f)->Real(), o, n, fl);
}
void GroupDbShmBarrier(sqlite3_file* f) { AsGroupDb(f)->Real()->pMethods->xShmBarrier(AsGroupDb(f)->Real()); }
int GroupDbShmUnmap(sqlite3_file* f, int d) { return AsGroupDb(f)->Real()->pMethods->xShmUnmap(AsGroupDb(f)->Real(), d); }
int GroupDbFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return AsGroupDb(f)->Real()->pMethods->xFetch(AsGroupDb(f)->Real(), o, n, p);
}
int GroupDbUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return AsGroupDb(f)->Real()->pMethods->xUnfetch(AsGroupDb(f)->Real(), o, p);
}

int GroupDbOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    TGroupDbFile* f = AsGroupDb(file);
    f->watched = name != nullptr && std::string(name).find("/V12DB/") != std::string::npos &&
                 std::string(name).find(".sdb") != std::string::npos;
    f->journal = f->watched && std::string(name).find(".sdb-") != std::string::npos;
    f->base.pMethods = nullptr;
    const int rc = gRealVfs->xOpen(gRealVfs, name, f->Real(), flags, outFlags);
    if (f->Real()->pMethods) f->base.pMethods = &gGroupDbIo;
    return rc;
}

// Makes the layer the default file system of this process.
void WatchGroupDatabaseWrites(int killAt)
{
    gRealVfs = sqlite3_vfs_find(nullptr);
    gGroupDbVfs = *gRealVfs;
    gGroupDbVfs.zName = "group-db-kill";
    gGroupDbVfs.szOsFile = int(TGroupDbFile::kRealOffset) + gRealVfs->szOsFile;
    gGroupDbVfs.xOpen = GroupDbOpen;
    gGroupDbIo = sqlite3_io_methods{3,          GroupDbClose,     GroupDbRead,     GroupDbWrite,     GroupDbTruncate,
                                 GroupDbSync,   GroupDbFileSize,  GroupDbLock,     GroupDbUnlock,    GroupDbCheckLock,
                                 GroupDbControl, GroupDbSectorSize, GroupDbDevice, GroupDbShmMap,    GroupDbShmLock,
                                 GroupDbShmBarrier, GroupDbShmUnmap, GroupDbFetch, GroupDbUnfetch};
    gGroupDbEvents = 0;
    gGroupDbKillAt = killAt;
    sqlite3_vfs_register(&gGroupDbVfs, 1);
}

// The groups of the crash tree for these kills: Group1 with pairs 1 and 2,
// Group2 with pairs 3 and 4, each to a database of its own.
constexpr int kReplacedGroups = 2;
std::string CrashPair(int group, int p) { return "Crash_000" + std::to_string(2 * group + p); }

bool RunGroupsOf(const TempFolder& root, int pairsPerGroup, const std::function<void(TRunBookkeeping&)>& prepare,
                 TExportTarget target = TExportTarget::NewDatabase)
{
    testing::TImporterRig rig(root.Path("Databases") + "/", root.Path("Logs") + "/");
    TExportSetsImporter exporter(*rig.book, *rig.importer, *rig.dm, rig.userExports);
    exporter.ExportsDir = root.Path("Exports") + "/";
    TExportGroups groups;
    for (int g = 0; g < kReplacedGroups; ++g) {
        auto group = std::make_unique<TCommonGroup>();
        group->APath = root.Path("Photometry") + "/";
        group->AName = "Group" + std::to_string(g + 1);
        for (int p = 1; p <= pairsPerGroup; ++p) group->FileList.push_back(CrashPair(g, p) + "_SESS.ini");
        groups.Add(std::move(group));
    }
    TRunOptions o;
    o.SkipProcessed = true;
    o.MarkProcessed = true;
    rig.book->BeginRun(o);
    prepare(*rig.book);
    return exporter.ProcessExportSets(root.Path("Databases") + "/", groups, target);
}

// What holds after every kill and after the resumed run: each group's
// database that stands is whole, holds each session once, and holds every
// session of each of the group's pairs that is marked. Returns the
// sessions of each group's database (-1 where none stands).
std::vector<std::int64_t> ExpectGroupDatabasesWhole(const TempFolder& root, const std::string& when)
{
    std::vector<std::int64_t> held;
    for (int g = 0; g < kReplacedGroups; ++g) {
        const std::string name = "Group" + std::to_string(g + 1);
        const std::string file = root.Path("Exports/V12DB/" + name + ".sdb");
        std::vector<std::string> marked;
        for (int p = 1; p <= 2; ++p)
            if (fs::exists(root.Path("Photometry/" + CrashPair(g, p) + "_SESS_P.ini")))
                marked.push_back(root.Path("Photometry/" + CrashPair(g, p) + "_SESS_P.ini"));
        db::TConnection cn;
        if (fs::exists(file)) {
            cn.SetDatabase(file);
            cn.Open();
        }
        // A run killed while it made the database leaves one without tables.
        if (!cn.Connected() || !cn.TableExists("phsess")) {
            EXPECT_EQ(marked, std::vector<std::string>{}) << when << ": marked without " << file;
            held.push_back(-1);
            continue;
        }
        auto scalar = [&](const char* sql) { return cn.ExecSQLScalar(sql).AsInteger(); };
        EXPECT_EQ(cn.ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok") << when << ": " << name;
        EXPECT_EQ(scalar("SELECT count(*) - count(DISTINCT SessName || '@' || SessDate) FROM phsess"), 0)
            << when << ": a session of " << name << " stored twice";
        EXPECT_EQ(scalar("SELECT count(*) FROM phobs"), scalar("SELECT count(*) FROM phsess") * 6) << when;
        for (const std::string& sess : marked)
            for (const FileSession& s : SessionsOf(sess)) {
                const std::int64_t n =
                    cn.ExecSQLScalar("SELECT count(*) FROM phsess WHERE SessName = ? AND abs(SessDate - ?) < 1e-6",
                                     {db::TValue(name), db::TValue(s.date)})
                        .AsInteger();
                EXPECT_EQ(n, 1) << when << ": " << sess << " is marked but its session at " << s.date << " is in "
                                << name << " " << n << " times";
            }
        held.push_back(scalar("SELECT count(*) FROM phsess"));
    }
    return held;
}

struct WriteKillCase {
    const char* name;
    int earlierPairs;  // pairs per group an earlier, finished run imported and marked (0: none)
};

class GroupDatabaseWritten : public ::testing::TestWithParam<WriteKillCase> {};

// Killed at each write and sync of the groups' databases (and sync of their
// journals) in turn, and after
// the first group's database received its pairs (before the group's marks):
// the databases stay whole, and the resumed run leaves each holding its two
// pairs' six sessions once, every file marked, no copy left over.
TEST_P(GroupDatabaseWritten, AKillAnywhereInTheWritesLosesAndDoublesNothing)
{
    const WriteKillCase& c = GetParam();
    int writeKills = 0;
    bool writesDone = false;  // every write of the databases was a kill point
    for (int k = 1;; ++k) {
        SCOPED_TRACE("kill at event " + std::to_string(k));
        TempFolder root;
        ExportTree(root);
        if (c.earlierPairs > 0) {
            ASSERT_TRUE(RunGroupsOf(root, c.earlierPairs, [](TRunBookkeeping&) {}));
        }
        const std::vector<std::int64_t> earlier = ExpectGroupDatabasesWhole(root, "before the run");
        // The last kill point: just after the first group went into its
        // database, at its first mark.
        const bool afterWrites = writesDone;
        const auto r = testing::RunInChild(
            [&] {
                WatchGroupDatabaseWrites(afterWrites ? 0 : k);
                return RunGroupsOf(root, 2,
                                   [&](TRunBookkeeping& book) {
                                       book.BeforeRename = [&](const std::string&, const std::string&) {
                                           if (afterWrites) ::raise(SIGKILL);
                                       };
                                   })
                           ? 0
                           : 1;
            },
            std::chrono::seconds(60));
        ASSERT_FALSE(r.TimedOut);
        if (!afterWrites && !r.Signalled) {
            ASSERT_EQ(r.ExitCode, 0);
            writeKills = k - 1;
            writesDone = true;
            continue;
        }
        ASSERT_TRUE(r.Signalled) << "the run ended before its first mark";
        const std::vector<std::int64_t> killed = ExpectGroupDatabasesWhole(root, "after the kill");
        for (int g = 0; g < kReplacedGroups; ++g)
            if (earlier[std::size_t(g)] > 0) {
                EXPECT_GE(killed[std::size_t(g)], earlier[std::size_t(g)]) << "Group" << g + 1 << " lost sessions";
            }

        EXPECT_TRUE(RunGroupsOf(root, 2, [](TRunBookkeeping&) {}));
        EXPECT_EQ(ExpectGroupDatabasesWhole(root, "after the resumed run"), (std::vector<std::int64_t>{6, 6}));
        EXPECT_EQ(rtl::FindFiles(root.Path("Photometry"), "*_P.ini").size(), std::size_t(2 * kPairs));
        EXPECT_EQ(rtl::FindFiles(root.Path("Exports/V12DB"), "*.part-*"), std::vector<std::string>{});
        if (afterWrites) break;
    }
    std::cout << "[ kills    ] " << c.name << ": " << writeKills << " writes of the databases and 1 after them\n";
    EXPECT_GT(writeKills, 4);
}

INSTANTIATE_TEST_SUITE_P(Runs, GroupDatabaseWritten,
                         ::testing::Values(WriteKillCase{"FirstImport", 0},
                                           // Each group's first pair imported and marked before: the
                                           // second pair joins it in the group's database.
                                           WriteKillCase{"SecondPairJoins", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run killed at the first change of a group's database has put the lines
// it gathered before on disk: "New DB", its database lacking a session of a
// marked pair, which goes in again; "Primary", the copy into it.
TEST(GroupDatabaseWrittenLines, AKillAtTheFirstChangeKeepsTheLinesGatheredBefore)
{
    for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary}) {
        SCOPED_TRACE(target == TExportTarget::Primary ? "Primary" : "New DB");
        TempFolder root;
        ExportTree(root);
        ASSERT_TRUE(RunGroupsOf(root, 1, [](TRunBookkeeping&) {}, target));
        if (target == TExportTarget::NewDatabase) {
            db::TConnection cn;
            cn.SetDatabase(root.Path("Exports/V12DB/Group1.sdb"));
            cn.Open();
            cn.ExecSQL("DELETE FROM phobs WHERE ID = (SELECT min(ID) FROM phsess)");
            cn.ExecSQL("DELETE FROM phsess WHERE ID = (SELECT min(ID) FROM phsess)");
        }
        fs::remove(root.Path("Logs/FailedExportsImport.txt"));
        const auto r = testing::RunInChild(
            [&] {
                WatchGroupDatabaseWrites(1);
                return RunGroupsOf(root, 1, [](TRunBookkeeping&) {}, target) ? 0 : 1;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(r.Signalled);
        const std::string log = root.Path("Logs/FailedExportsImport.txt");
        ASSERT_TRUE(fs::exists(log));
        EXPECT_NE(ReadWholeText(log).find("Group Group1: 1 of its files found under their PROCESSED names (an "
                                          "earlier run marked them)"),
                  std::string::npos)
            << ReadWholeText(log);
    }
}

// --- the failure log's own writes, and the units a resumed run reads again

// The lines of a log (each ending in CR LF).
std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// Files a write of a log stopped before its rename would leave in Logs.
std::vector<std::string> LeftTemporaries(const TempFolder& root)
{
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root.Path("Logs")))
        if (e.path().filename().string().find(".tmp") != std::string::npos) left.push_back(e.path().filename());
    return left;
}

// The line a unit says when it is read under its processed name: the first
// file name in it gets its "_P".
std::string UnderProcessedName(const std::string& line)
{
    const std::size_t dot = line.find('.');
    return line.substr(0, dot) + "_P" + line.substr(dot);
}

// A run killed at each of the first calls of the failure log (the first
// write of the log and of its unfinished mark, then the next), then run
// again: a finished run's log found before is never kept, the marked unit's
// line stands once, and no temporary file of a log write is left.
TEST_P(KilledAfterAMark, AKillAtTheLogsFirstWritesNeverKeepsAFinishedRunsLog)
{
    const LogKillCase& c = GetParam();
    const std::string earlier = "Earlier_SESS.ini  a line of the last finished run  ";
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("killed at the log's call " + std::to_string(k));
        TempFolder root;
        c.tree(root);
        std::ofstream(root.Path(std::string("Logs/") + c.log), std::ios::binary) << earlier << "\r\n";
        int calls = 0;
        ASSERT_NO_FATAL_FAILURE(RunKilled(c.run, root, [&](TRunBookkeeping& book) {
            book.LogCall = [&](TLogCall, const std::string&) {
                if (++calls == k) ::raise(SIGKILL);
                return 0;
            };
        }));
        c.run(root, [](TRunBookkeeping&) {});
        const std::vector<std::string> lines = LogLines(ReadWholeText(root.Path(std::string("Logs/") + c.log)));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), earlier), 0) << "the finished run's line was kept";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
        EXPECT_EQ(LeftTemporaries(root), std::vector<std::string>{});
    }
}

// A run killed right after a unit's mark, then run again with "Process": the
// marked unit is read again under its processed name and says its fault
// once more; the log holds the line once, under either name.
TEST_P(KilledAfterAMark, ReadAgainUnderItsProcessedNameTheUnitsLineStandsOnce)
{
    const LogKillCase& c = GetParam();
    TempFolder root;
    c.tree(root);
    ASSERT_NO_FATAL_FAILURE(RunKilledAtRename(c, root, c.killAtRename));
    c.run(root, [](TRunBookkeeping& book) { book.Options.SkipProcessed = false; });
    const std::string text = ReadWholeText(root.Path(std::string("Logs/") + c.log));
    const std::vector<std::string> lines = LogLines(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line) +
                  std::count(lines.begin(), lines.end(), UnderProcessedName(c.line)),
              1)
        << text;
}

// The lines of the log c's run leaves when it is not killed, and the number
// of renames it makes.
std::vector<std::string> WholeRunsLog(const LogKillCase& c, int& renames)
{
    TempFolder whole;
    c.tree(whole);
    renames = 0;
    c.run(whole, [&](TRunBookkeeping& book) {
        book.BeforeRename = [&](const std::string&, const std::string&) { ++renames; };
    });
    return LogLines(ReadWholeText(whole.Path(std::string("Logs/") + c.log)));
}

// A log the run cannot append to (read-only, a user who is not root): a run
// killed at its last mark, then run again, has every line of the marked
// units, as a run that was not killed writes them.
TEST_P(KilledAfterAMark, ALogThatCannotBeAppendedToKeepsTheMarkedUnitsLines)
{
    const LogKillCase& c = GetParam();
    int renames = 0;
    const std::vector<std::string> expected = WholeRunsLog(c, renames);

    TempFolder root;
    c.tree(root);
    ASSERT_NO_FATAL_FAILURE(RunKilledAtRename(c, root, renames, [](TRunBookkeeping& book) {
        book.LogCall = [](TLogCall call, const std::string&) { return call == TLogCall::Append ? EACCES : 0; };
    }));
    c.run(root, [](TRunBookkeeping&) {});
    const std::vector<std::string> lines = LogLines(ReadWholeText(root.Path(std::string("Logs/") + c.log)));
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
}

// Another program replaces or deletes the log of a run that had kept a
// stopped run's head, right after the run's first mark; the run is killed at
// its last mark and run again: the head and every line of the units are in
// the log, the head once.
TEST_P(KilledAfterAMark, ALogReplacedOrDeletedMidRunKeepsItsHeadAndTheMarkedUnitsLines)
{
    const LogKillCase& c = GetParam();
    int renames = 0;
    const std::vector<std::string> expected = WholeRunsLog(c, renames);

    std::vector<std::string> head;
    for (int i = 0; i < 100; ++i) head.push_back("Kept_" + std::to_string(i) + "_SESS.ini  a line of a stopped run  ");
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "replaced");
        TempFolder root;
        c.tree(root);
        const std::string log = root.Path(std::string("Logs/") + c.log);
        {
            std::ofstream out(log, std::ios::binary);
            for (const std::string& line : head) out << line << "\r\n";
        }
        std::ofstream(log + std::string(UnfinishedLogSuffix), std::ios::binary);
        int at = 0;
        ASSERT_NO_FATAL_FAILURE(RunKilled(c.run, root, [&](TRunBookkeeping& book) {
            book.BeforeRename = [&](const std::string&, const std::string&) {
                if (++at == renames) ::raise(SIGKILL);
                if (at != 1) return;
                if (deleted) {
                    fs::remove(log);
                } else {
                    std::ofstream(log + ".new", std::ios::binary) << "another program's\r\n";
                    fs::rename(log + ".new", log);
                }
            };
        }));
        c.run(root, [](TRunBookkeeping&) {});
        const std::string text = ReadWholeText(log);
        const std::vector<std::string> lines = LogLines(text);
        for (const std::string& line : head) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        for (const std::string& line : expected)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line;
    }
}

// A run killed in the repair of a unit an earlier run left half marked, then
// run again: the repair's lines are in the log, each once.
struct RepairKillCase {
    const char* name;
    const char* log;
    std::function<void(const TempFolder&)> tree;  // with the unit half marked
    TKindRun run;
    int rename;       // the rename of the repair the kill goes with
    bool afterIt;     // killed at the log's next call after it (else at it)
    std::vector<std::string> lines;  // what the repair says (ends of lines)
};

class KilledInARepair : public ::testing::TestWithParam<RepairKillCase> {};

TEST_P(KilledInARepair, TheRepairsLinesStayInTheLog)
{
    const RepairKillCase& c = GetParam();
    TempFolder root;
    c.tree(root);
    int renames = 0;
    ASSERT_NO_FATAL_FAILURE(RunKilled(c.run, root, [&](TRunBookkeeping& book) {
        book.BeforeRename = [&](const std::string&, const std::string&) {
            if (++renames == c.rename && !c.afterIt) ::raise(SIGKILL);
        };
        book.LogCall = [&](TLogCall, const std::string&) {
            if (renames == c.rename && c.afterIt) ::raise(SIGKILL);
            return 0;
        };
    }));
    c.run(root, [](TRunBookkeeping&) {});
    const std::string text = ReadWholeText(root.Path(std::string("Logs/") + c.log));
    const std::vector<std::string> lines = LogLines(text);
    for (const std::string& end : c.lines) {
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(end) != std::string::npos; }),
                  1)
            << end << "\n" << text;
    }
}

void HalfMark(const TempFolder& root, const std::string& file)
{
    fs::rename(root.Path(file), root.Path(ProcessedFileName(file)));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KilledInARepair,
    ::testing::Values(
        RepairKillCase{"PhotometryPair", "FailedPhotometryImport.txt",
                       [](const TempFolder& root) {
                           PhotometryTree(root, "Photometry");
                           HalfMark(root, "Photometry/Crash_0002_SESS.ini");
                       },
                       RunPhotometry, 1, true,
                       {"Crash_0002_OBS.ini: marked PROCESSED like Crash_0002_SESS_P.ini"}},
        RepairKillCase{"ExportPair", "FailedExportsImport.txt",
                       [](const TempFolder& root) {
                           ExportTree(root);
                           HalfMark(root, "Photometry/Crash_0002_SESS.ini");
                       },
                       RunExportGroups, 1, true,
                       {"Crash_0002_OBS.ini: marked PROCESSED like Crash_0002_SESS_P.ini"}},
        RepairKillCase{"AAVSOSetBetweenItsRenames", "FailedAAVSOImport.txt",
                       [](const TempFolder& root) {
                           AAVSOTree(root);
                           HalfMark(root, "AAVSO/Wrap_HEADER.ini");
                       },
                       RunAAVSO, 2, false,
                       {"Wrap_HEADER_COMPS.ini: marked PROCESSED like Wrap_HEADER_P.ini",
                        "Wrap_OBS.ini: marked PROCESSED like Wrap_HEADER_P.ini",
                        "Wrap_OBS_COMPS.ini: marked PROCESSED like Wrap_HEADER_P.ini"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vxl
