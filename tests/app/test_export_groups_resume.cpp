// An export-set run killed while it marks a group's files, then run again
// with the same groups, as a user does after a crash or a power cut. A child
// process imports two groups of three pairs (three sessions each) and kills
// itself with SIGKILL before the K-th rename of the second group's marking,
// the first group marked whole before it; the parent runs the same groups
// again: with the groups still in memory, or, as after a restart (the list
// is empty then), with the groups made again in the group dialog from the
// session files as they stand, every one picked. Afterwards every group's
// database holds every session of the group's pairs once, and every file
// carries its processed name exactly once.
//
// The pairs are copies of tests/fixtures/crash (pairs 1 to 3 for each group);
// the group's name is every session's name, so the groups' sessions differ.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "app/ui/import_group_form.h"
#include "controls/entry/flex_edit.h"
#include "data/schema_builder.h"
#include "foundation/root_dirs.h"
#include "platform/db/connection.h"
#include "platform/rtl/paths.h"
#include "platform/ui/dialogs.h"
#include "tests/app/importer_rig.h"
#include "tests/app/installation_scope.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/child_process_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kGroups = 2;
constexpr int kPairs = 3;     // per group
constexpr int kSessions = 3;  // per pair
constexpr int kKilledGroup = 1;  // the second group

std::string GroupName(int g) { return "Group" + std::to_string(g + 1); }
std::string PairBase(int g, int p) { return "G" + std::to_string(g + 1) + "_p" + std::to_string(p); }

// The installation folder: empty databases, a Logs folder and the groups'
// pairs in one photometry folder.
void MakeTree(const TempFolder& root)
{
    fs::create_directories(root.Path("Logs"));
    fs::create_directories(root.Path("Databases"));
    CreateEmptyDatabases(std::string(VXL_SOURCE_DIR) + "/schema/", root.Path("Databases") + "/");
    const std::string from = std::string(VXL_FIXTURES_DIR) + "/crash/Photometry/Crash_000";
    fs::create_directories(root.Path("Photometry"));
    for (int g = 0; g < kGroups; ++g)
        for (int p = 0; p < kPairs; ++p)
            for (const char* kind : {"_SESS.ini", "_OBS.ini"})
                fs::copy_file(from + std::to_string(p + 1) + kind, root.Path("Photometry/" + PairBase(g, p) + kind));
}

// The export-set run as the window builds it, with the groups as the user
// made them (the files under the names they had then).
struct Exporter : testing::TImporterRig {
    TExportGroups groups;
    TExportSetsImporter exporter;
    std::string databases;

    explicit Exporter(const TempFolder& root)
        : TImporterRig(root.Path("Databases") + "/", root.Path("Logs") + "/"),
          exporter(*book, *importer, *dm, userExports), databases(root.Path("Databases") + "/")
    {
        exporter.ExportsDir = root.Path("Exports") + "/";
        for (int g = 0; g < kGroups; ++g) {
            auto group = std::make_unique<TCommonGroup>();
            group->APath = root.Path("Photometry") + "/";
            group->AName = GroupName(g);
            for (int p = 0; p < kPairs; ++p) group->FileList.push_back(PairBase(g, p) + "_SESS.ini");
            groups.Add(std::move(group));
        }
    }
    bool Run(TExportTarget target, bool skip = true)
    {
        TRunOptions o;
        o.SkipProcessed = skip;
        o.MarkProcessed = true;
        book->BeginRun(o);
        return exporter.ProcessExportSets(databases, groups, target);
    }
    std::vector<std::string> Failures() const { return {book->FailedSL.begin(), book->FailedSL.end()}; }
};

// The groups as a user makes them again after a restart: one Add of the
// group dialog per group, picking every session file of the group as it
// stands (marked or not), then OK. The messages the dialog showed are kept.
TExportGroups GroupsMadeInTheDialog(const TempFolder& root, std::vector<std::string>& messages)
{
    ui::testing::TestApp();
    testing::InstallationScope scope;
    root.MakeDir("Install/IniFiles/Forms");
    EXPECT_TRUE(LoadRootDirs(root.Path("Install"), true));
    std::vector<std::string> picked;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) -> ui::TMessageReply {
        if (r.Kind == ui::TDialogKind::dkOpenFile) return {ui::mrOk, picked};
        messages.push_back(r.Msg);
        return ui::mrOk;
    });
    const std::string folder = root.Path("Photometry") + "/";
    TExportGroups groups;
    for (int g = 0; g < kGroups; ++g) {
        picked.clear();
        for (const std::string& name : rtl::FindFiles(folder, "G" + std::to_string(g + 1) + "_*_SESS*.ini"))
            picked.push_back(folder + name);
        auto dialog = ui::MakeOwned<TfrmImportGroup>(nullptr);
        dialog->btnAddClick(dialog.get());
        dialog->flxGroupName->SetText(GroupName(g));
        dialog->btnOKClick(dialog.get());
        for (int i = 0; i < dialog->CommonFiles.Count(); ++i)
            groups.Add(std::make_unique<TCommonGroup>(dialog->CommonFiles[i]));
    }
    return groups;
}

struct KillCase {
    TExportTarget target;
    int rename;   // the K-th rename of the killed group's marking (1 .. 2 * kPairs)
    bool remade;  // the groups made again in the dialog, else kept in memory
};

// The run in the child, killed before the case's rename; exits 0 when that
// rename never came.
int ExportAndDie(const TempFolder& root, const KillCase& c)
{
    Exporter run(root);
    int renames = 0;
    const int killAt = 2 * kPairs * kKilledGroup + c.rename;
    run.book->BeforeRename = [&](const std::string&, const std::string&) {
        if (++renames == killAt) ::raise(SIGKILL);
    };
    run.Run(c.target);
    return 0;
}

std::int64_t Scalar(db::TConnection& cn, const std::string& sql) { return cn.ExecSQLScalar(sql).AsInteger(); }

std::unique_ptr<db::TConnection> OpenFile(const std::string& path)
{
    auto cn = std::make_unique<db::TConnection>();
    cn->SetDatabase(path);
    cn->Open();
    return cn;
}

bool HasLineContaining(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class ExportKilledWhileMarking : public ::testing::TestWithParam<KillCase> {};

TEST_P(ExportKilledWhileMarking, ResumedRunLeavesEveryGroupWholeAndEveryFileMarkedOnce)
{
    const KillCase& c = GetParam();
    const bool primary = c.target == TExportTarget::Primary;
    TempFolder root;
    MakeTree(root);

    const auto r = testing::RunInChild([&] { return ExportAndDie(root, c); }, std::chrono::seconds(60));
    ASSERT_FALSE(r.TimedOut);
    ASSERT_TRUE(r.Signalled) << "the run ended before the rename of the kill (exit " << r.ExitCode << ")";

    Exporter resumed(root);
    if (c.remade) {
        std::vector<std::string> messages;
        resumed.groups = GroupsMadeInTheDialog(root, messages);
        EXPECT_EQ(messages, std::vector<std::string>{});
    }
    EXPECT_TRUE(resumed.Run(c.target));
    const std::vector<std::string> lines = resumed.Failures();
    EXPECT_FALSE(HasLineContaining(lines, "No observation file")) << ::testing::PrintToString(lines);
    EXPECT_FALSE(HasLineContaining(lines, "RENAME FAILED")) << ::testing::PrintToString(lines);

    for (int g = 0; g < kGroups; ++g) {
        SCOPED_TRACE(GroupName(g));
        auto cn = OpenFile(root.Path("Exports/V12DB/" + GroupName(g) + ".sdb"));
        EXPECT_EQ(cn->ExecSQLScalar("PRAGMA integrity_check").AsString(), "ok");
        EXPECT_EQ(cn->ExecSQLScalar("SELECT count(DISTINCT SessDate) FROM phsess WHERE SessName = ?", {GroupName(g)})
                      .AsInteger(),
                  kPairs * kSessions);
        // Each session once; in a database of its own, the group's alone.
        const std::int64_t all = Scalar(*cn, "SELECT count(*) FROM phsess");
        if (primary)
            EXPECT_EQ(all, Scalar(*cn, "SELECT count(DISTINCT SessName || '@' || SessDate) FROM phsess"));
        else
            EXPECT_EQ(all, kPairs * kSessions);
        EXPECT_EQ(Scalar(*cn, "SELECT count(*) FROM phobs"), all * 6);
    }
    if (primary) {
        auto main = OpenFile(root.Path("Databases/photometry.sdb"));
        EXPECT_EQ(Scalar(*main, "SELECT count(DISTINCT SessName || '@' || SessDate) FROM phsess"),
                  kGroups * kPairs * kSessions);
        EXPECT_EQ(Scalar(*main, "SELECT count(*) FROM phsess"), kGroups * kPairs * kSessions);
    }

    std::set<std::string> expected;
    for (int g = 0; g < kGroups; ++g)
        for (int p = 0; p < kPairs; ++p)
            for (const char* kind : {"_SESS_P.ini", "_OBS_P.ini"}) expected.insert(PairBase(g, p) + kind);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(root.Path("Photometry"))) names.insert(e.path().filename().string());
    EXPECT_EQ(names, expected);

    // The log says what the resumed run found and completed. A kill between
    // the two renames of a pair left its session file marked alone: the
    // pair is completed.
    EXPECT_EQ(HasLineContaining(lines, "Group Group1: 3 of its files found under their PROCESSED names"), !c.remade)
        << ::testing::PrintToString(lines);
    if (c.rename % 2 == 0) {
        const std::string obs = PairBase(kKilledGroup, c.rename / 2 - 1) + "_OBS.ini";
        EXPECT_TRUE(HasLineContaining(lines, obs + ": marked PROCESSED like ")) << ::testing::PrintToString(lines);
    }
    // The killed group's database holds the pairs marked before the kill:
    // none goes in again.
    EXPECT_FALSE(HasLineContaining(lines, "imported again")) << ::testing::PrintToString(lines);
}

// A run that imports no pair of a group never leaves its database holding
// fewer sessions: the groups imported whole, then the files of one marked
// pair deleted and the groups made again in the dialog from the files that
// remain. The group's database keeps every session: with "Skip" nothing is
// imported; without, the pairs that remain replace their own sessions.
TEST(ExportGroupsRunAgain, AGroupWithoutAPairToImportKeepsTheSessionsOfItsDeletedPair)
{
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "Skip" : "Ignore processed");
        TempFolder root;
        MakeTree(root);
        {
            Exporter first(root);
            ASSERT_TRUE(first.Run(TExportTarget::NewDatabase));
        }
        for (const char* kind : {"_SESS_P.ini", "_OBS_P.ini"}) fs::remove(root.Path("Photometry/" + PairBase(0, 1) + kind));

        Exporter again(root);
        std::vector<std::string> messages;
        again.groups = GroupsMadeInTheDialog(root, messages);
        ASSERT_EQ(again.groups[0].FileList.size(), std::size_t(kPairs - 1));
        ASSERT_TRUE(again.Run(TExportTarget::NewDatabase, skip));

        const std::string g1 = root.Path("Exports/V12DB/" + GroupName(0) + ".sdb");
        const std::int64_t held = Scalar(*OpenFile(g1), "SELECT count(*) FROM phsess");
        const std::vector<std::string> lines = again.Failures();
        EXPECT_EQ(held, kPairs * kSessions);
        EXPECT_EQ(HasLineContaining(lines, "Group Group1: CAUTION  No session was imported; " + g1 +
                                               " was kept as it was"),
                  skip)
            << ::testing::PrintToString(lines);
        EXPECT_FALSE(HasLineContaining(lines, "imported again")) << ::testing::PrintToString(lines);
        EXPECT_EQ(Scalar(*OpenFile(root.Path("Exports/V12DB/" + GroupName(1) + ".sdb")), "SELECT count(*) FROM phsess"),
                  kPairs * kSessions);
    }
}

std::vector<KillCase> KillCases()
{
    std::vector<KillCase> cases;
    for (const bool remade : {false, true})
        for (const TExportTarget target : {TExportTarget::NewDatabase, TExportTarget::Primary})
            for (int k = 1; k <= 2 * kPairs; ++k) cases.push_back({target, k, remade});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRename, ExportKilledWhileMarking, ::testing::ValuesIn(KillCases()),
                         [](const auto& info) {
                             return std::string(info.param.target == TExportTarget::Primary ? "Primary" : "NewDb") +
                                    "_Rename" + std::to_string(info.param.rename) +
                                    (info.param.remade ? "_GroupsMadeAgain" : "");
                         });

}  // namespace
}  // namespace vxl
