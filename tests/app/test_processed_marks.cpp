// Marking exactly what was read, and mending pairs an earlier run left half
// marked (killed between the two renames).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/import/run_bookkeeping.h"
#include "platform/rtl/text.h"
#include "platform/rtl/text_file.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/temp_folder.h"

namespace vxl {
namespace {

using testing::FakeImportReporter;
using testing::TempFolder;

// Sorted by byte value because the directory iterator has no fixed order; the expected lists in
// the cases below follow the same order.
std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// A file put in place of another under the same name (what an editor or a
// copy tool does).
void Replace(const TempFolder& t, const std::string& name, const std::string& text)
{
    // The new text is written beside the old file and then renamed over it. Both files exist at
    // that moment, so the new one cannot have taken over the old one's inode, and the name ends up
    // on a file with another identity. Rewriting the old file in place would keep its identity.
    t.Write(name + ".new", text);
    ASSERT_EQ(std::rename(t.Path(name + ".new").c_str(), t.Path(name).c_str()), 0);
}

// One way the files of a pair may change between being read and being marked, with the folder
// expected afterwards.
struct MarkCase {
    const char* name;
    bool replaceSess, replaceObs;
    std::vector<std::string> after;
    // Otherwise the bare name of the file the message must blame.
    const char* failsOn;  // "" when the pair is marked
};

class MarkWhatWasRead : public ::testing::TestWithParam<MarkCase> {};

// Reads a session file and its observation file, swaps one of them if the case says so, and then
// asks for the pair to be marked. Marking has to be all or nothing: either both names gain "_P" or
// neither does.
TEST_P(MarkWhatWasRead, OnlyTheFilesReadAreMarked)
{
    const MarkCase& c = GetParam();
    FakeImportReporter reporter;
    TRunBookkeeping book(reporter);
    TempFolder t;
    const std::string sess = t.Write("X_SESS.ini", "[H]\nSessionCount=1\n");
    const std::string obs = t.Write("X_OBS.ini", "[A]\nNumObs=0\n");
    // Filled in by the reads below and handed to MarkFileProcessed, which can then tell whether a
    // name still leads to the file that was read.
    rtl::TFileIdentity idSess, idObs;
    rtl::ReadTextFile(sess, nullptr, &idSess);
    rtl::ReadTextFile(obs, nullptr, &idObs);
    // The swap has to come after the reads and before the marking, since that is the gap being
    // tested.
    if (c.replaceSess) Replace(t, "X_SESS.ini", "[H]\nSessionCount=2\n");
    if (c.replaceObs) Replace(t, "X_OBS.ini", "[A]\nNumObs=5\n");

    std::string fail;
    const bool ok = book.MarkFileProcessed(sess, obs, fail, &idSess, &idObs);
    EXPECT_EQ(ok, std::string(c.failsOn).empty());
    EXPECT_EQ(Names(t.Dir()), c.after);
    if (!ok) {
        // The message opens with the full path of the refused file, so a failure blamed on the
        // wrong half of the pair is caught.
        EXPECT_TRUE(rtl::StartsText(t.Path(c.failsOn) + ": RENAME FAILED", fail)) << fail;
        EXPECT_NE(fail.find("changed after it was read"), std::string::npos) << fail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, MarkWhatWasRead,
    ::testing::Values(MarkCase{"Unchanged", false, false, {"X_OBS_P.ini", "X_SESS_P.ini"}, ""},
                      MarkCase{"SessionFileReplaced", true, false, {"X_OBS.ini", "X_SESS.ini"}, "X_SESS.ini"},
                      // The first rename is undone: the pair stays together.
                      MarkCase{"ObservationFileReplaced", false, true, {"X_OBS.ini", "X_SESS.ini"}, "X_OBS.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder as a stopped run may have left it, and what the repair must turn it into.
struct RepairCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    // Counts pairs, not files. A mended pair needs one rename and writes one line, so this is also
    // the number of lines expected from mending.
    int mended;
    bool leftWithALine = false;  // one line naming every file, nothing renamed
};

class RepairHalfMarked : public ::testing::TestWithParam<RepairCase> {};

// Gives the session file's partner: "A_SESS.ini" leads to "A_OBS.ini". The repair calls this to
// learn which names belong together.
std::string ObsPartner(const std::string& name) { return rtl::StringReplace(name, "_SESS", "_OBS", true); }

TEST_P(RepairHalfMarked, FinishesOrUndoesWithALine)
{
    const RepairCase& c = GetParam();
    FakeImportReporter reporter;
    TRunBookkeeping book(reporter);
    // The logs get a folder of their own, or a log file would turn up in the listing of t.
    TempFolder t, logs;
    book.LogsDir = logs.Dir();
    for (const std::string& n : c.before) t.Write(n, "[" + n + "]\n");
    EXPECT_EQ(book.RepairHalfMarkedPairs(FailedPhotometryLog, t.Dir(), "*SESS*.ini", ObsPartner), c.mended);
    EXPECT_EQ(Names(t.Dir()), c.after);
    ASSERT_EQ(book.FailedSL.Count(), c.mended + (c.leftWithALine ? 1 : 0));
    if (c.leftWithALine) {
        for (const std::string& n : c.before) EXPECT_NE(book.FailedSL[0].find(n), std::string::npos) << n;
    }
}

// The session file decides which way a pair is mended. If it is marked, the partner gains the
// mark: "A_SESS_P.ini" turns "A_OBS.ini" into "A_OBS_P.ini". If it is not, a marked partner loses
// it. In the AnyCase row the partner is found although its case differs, and it keeps its own
// spelling: "a_obs.INI" becomes "a_obs_P.INI".
INSTANTIATE_TEST_SUITE_P(
    Pairs, RepairHalfMarked,
    ::testing::Values(
        RepairCase{"KilledBetweenRenames", {"A_OBS.ini", "A_SESS_P.ini"}, {"A_OBS_P.ini", "A_SESS_P.ini"}, 1},
        RepairCase{"RenameBackFailed", {"A_OBS_P.ini", "A_SESS.ini"}, {"A_OBS.ini", "A_SESS.ini"}, 1},
        RepairCase{"AnyCase", {"a_obs.INI", "A_SESS_p.ini"}, {"A_SESS_p.ini", "a_obs_P.INI"}, 1},
        RepairCase{"WholePairs", {"A_OBS.ini", "A_SESS.ini", "B_OBS_P.ini", "B_SESS_P.ini"},
                   {"A_OBS.ini", "A_SESS.ini", "B_OBS_P.ini", "B_SESS_P.ini"}, 0},
        // Both names of the partner exist: nothing can be decided.
        RepairCase{"PartnerUnderBothNames", {"A_OBS.ini", "A_OBS_P.ini", "A_SESS_P.ini"},
                   {"A_OBS.ini", "A_OBS_P.ini", "A_SESS_P.ini"}, 0},
        RepairCase{"NoPartner", {"A_SESS_P.ini"}, {"A_SESS_P.ini"}, 0},
        // Both names of the session file stand (a pair exported again beside
        // one a stopped run half marked, or a copy): the pair is left whole.
        RepairCase{"SessionUnderBothNamesPartnerUnmarked", {"A_OBS.ini", "A_SESS.ini", "A_SESS_P.ini"},
                   {"A_OBS.ini", "A_SESS.ini", "A_SESS_P.ini"}, 0, true},
        RepairCase{"SessionUnderBothNamesPartnerMarked", {"A_OBS_P.ini", "A_SESS.ini", "A_SESS_P.ini"},
                   {"A_OBS_P.ini", "A_SESS.ini", "A_SESS_P.ini"}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An AAVSO set: a header with three partners named after it.
std::vector<std::string> SetPartners(const std::string& name)
{
    // The pattern "*_HEADER*.ini" also matches "A_HEADER_COMPS.ini". An empty list says that such
    // a file heads no set; otherwise it would be taken for a header with partners of its own.
    if (rtl::PosText("_COMPS", name) != std::string::npos) return {};
    // "A_HEADER.ini" gives "A_OBS.ini" here, and the list becomes "A_HEADER_COMPS.ini",
    // "A_OBS.ini" and "A_OBS_COMPS.ini".
    const std::string obs = rtl::StringReplace(name, "_HEADER", "_OBS", true);
    return {rtl::StringReplace(name, "_HEADER", "_HEADER_COMPS", true), obs,
            rtl::StringReplace(obs, "_OBS", "_OBS_COMPS", true)};
}

struct SetRepairCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    // Counts sets, while lines counts files: a set with two partners put right gives 1 and 2.
    int mended;
    int lines;  // one per file renamed
};

class RepairHalfMarkedSets : public ::testing::TestWithParam<SetRepairCase> {};

// As with pairs, but one header speaks for three partners, and a single set can need several
// renames.
TEST_P(RepairHalfMarkedSets, FinishesOrUndoesWithALinePerFile)
{
    const SetRepairCase& c = GetParam();
    FakeImportReporter reporter;
    TRunBookkeeping book(reporter);
    TempFolder t, logs;
    book.LogsDir = logs.Dir();
    for (const std::string& n : c.before) t.Write(n, "[" + n + "]\n");
    EXPECT_EQ(book.RepairHalfMarkedSets(FailedAAVSOLog, t.Dir(), "*_HEADER*.ini", SetPartners), c.mended);
    EXPECT_EQ(Names(t.Dir()), c.after);
    EXPECT_EQ(book.FailedSL.Count(), c.lines);
}

// The header's mark decides for the whole set, and partners that already agree with it are left
// alone. In the first case "A_OBS_P.ini" is already right, so only the two COMPS files are
// renamed. Unlike a session file standing under both names, a set that cannot be decided writes no
// line here.
INSTANTIATE_TEST_SUITE_P(
    Sets, RepairHalfMarkedSets,
    ::testing::Values(
        SetRepairCase{"KilledBetweenRenames",
                      {"A_HEADER_COMPS.ini", "A_HEADER_P.ini", "A_OBS_COMPS.ini", "A_OBS_P.ini"},
                      {"A_HEADER_COMPS_P.ini", "A_HEADER_P.ini", "A_OBS_COMPS_P.ini", "A_OBS_P.ini"}, 1, 2},
        SetRepairCase{"RenameBackFailed",
                      {"A_HEADER.ini", "A_HEADER_COMPS_P.ini", "A_OBS.ini", "A_OBS_COMPS_P.ini"},
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_OBS.ini", "A_OBS_COMPS.ini"}, 1, 2},
        SetRepairCase{"WholeSets",
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_OBS.ini", "A_OBS_COMPS.ini", "B_HEADER_COMPS_P.ini",
                       "B_HEADER_P.ini", "B_OBS_COMPS_P.ini", "B_OBS_P.ini"},
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_OBS.ini", "A_OBS_COMPS.ini", "B_HEADER_COMPS_P.ini",
                       "B_HEADER_P.ini", "B_OBS_COMPS_P.ini", "B_OBS_P.ini"},
                      0, 0},
        // Both names of the header stand: nothing can be decided.
        SetRepairCase{"HeaderUnderBothNames",
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_HEADER_P.ini", "A_OBS.ini", "A_OBS_COMPS_P.ini"},
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_HEADER_P.ini", "A_OBS.ini", "A_OBS_COMPS_P.ini"},
                      0, 0},
        // Both names of a partner stand, beside a marked header and an unmarked one.
        SetRepairCase{"PartnerUnderBothNamesHeaderMarked",
                      {"A_HEADER_COMPS_P.ini", "A_HEADER_P.ini", "A_OBS.ini", "A_OBS_COMPS_P.ini", "A_OBS_P.ini"},
                      {"A_HEADER_COMPS_P.ini", "A_HEADER_P.ini", "A_OBS.ini", "A_OBS_COMPS_P.ini", "A_OBS_P.ini"},
                      0, 0},
        SetRepairCase{"PartnerUnderBothNamesHeaderUnmarked",
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_OBS.ini", "A_OBS_COMPS.ini", "A_OBS_P.ini"},
                      {"A_HEADER.ini", "A_HEADER_COMPS.ini", "A_OBS.ini", "A_OBS_COMPS.ini", "A_OBS_P.ini"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The cases above run as "Pairs/RepairHalfMarked", so this plain test can use the name without
// mixing fixtures.
TEST(RepairHalfMarked, DebugRunRenamesNothingButSaysSo)
{
    FakeImportReporter reporter;
    TRunBookkeeping book(reporter);
    TRunOptions o;
    o.Debug = true;
    // The debug flag reaches the repair through the bookkeeping object, so the run has to begin
    // before the repair is called.
    book.BeginRun(o);
    TempFolder t, logs;
    book.LogsDir = logs.Dir();
    t.Write("A_SESS_P.ini");
    t.Write("A_OBS.ini");
    // This pair would be mended in a normal run. Here the result is 0 because nothing was renamed,
    // although a line is still written.
    EXPECT_EQ(book.RepairHalfMarkedPairs(FailedPhotometryLog, t.Dir(), "*SESS*.ini", ObsPartner), 0);
    EXPECT_EQ(Names(t.Dir()), (std::vector<std::string>{"A_OBS.ini", "A_SESS_P.ini"}));
    ASSERT_EQ(book.FailedSL.Count(), 1);
    EXPECT_NE(book.FailedSL[0].find("debug run"), std::string::npos);
}

}  // namespace
}  // namespace vxl
