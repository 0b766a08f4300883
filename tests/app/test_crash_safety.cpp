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
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace vxl
