/*
 * Runs the open, save and folder dialogs without a user. A scoped handler receives the request a
 * dialog makes and returns a scripted reply, so a test can check both what was asked and what the
 * dialog kept from the answer. FileDialogStart and the filter pattern functions are also called
 * directly with plain strings. One test installs an empty handler instead, lets AskUser open a
 * real QFileDialog, reads its widgets and closes it. Where the result depends on which folders
 * exist, the tests work in a scratch folder on disk.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/open_dialog.h"
#include "tests/platform/rtl_test_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using Paths = std::vector<std::string>;

TEST(OpenDialog, MultiSelectReturnsFilesAndEveryExecuteStartsInInitialDir)
{
    auto dlg = MakeOwned<TOpenDialog>(nullptr);
    dlg->SetFilter("Cameras (Camera*.csv)|Camera*.csv");
    // Adding to Options() keeps the options already set; assigning a fresh set would drop them.
    dlg->SetOptions(dlg->Options() + TOpenOptions{TOpenOption::ofAllowMultiSelect});
    dlg->SetInitialDir("/data/V12Exports/Equipment/");
    dlg->SetTitle("Cameras");
    std::vector<TMessageRequest> asked;
    TMessageReply answer(mrOk, {"/data/V12Exports/Equipment/Camera1.csv", "/data/V12Exports/Equipment/CAMERA2.CSV"});
    // The handler captures answer by reference, so assigning a new reply later changes what the
    // second Execute gets without installing another handler.
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        asked.push_back(r);
        return answer;
    });

    ASSERT_TRUE(dlg->Execute());
    // Text() ends each path with a newline, the last one too, and keeps the case of CAMERA2.CSV.
    // FileName() is the first of the chosen files.
    EXPECT_EQ(dlg->Files().Text(), "/data/V12Exports/Equipment/Camera1.csv\n/data/V12Exports/Equipment/CAMERA2.CSV\n");
    EXPECT_EQ(dlg->FileName(), "/data/V12Exports/Equipment/Camera1.csv");
    // Cancelling changes nothing chosen before.
    answer = TMessageReply(mrCancel);
    EXPECT_FALSE(dlg->Execute());
    EXPECT_EQ(dlg->Files().Count(), 2);

    // The count is asserted first because the loop below would pass without checking a thing if no
    // request had been recorded.
    ASSERT_EQ(asked.size(), 2U);
    for (const TMessageRequest& r : asked) {
        EXPECT_EQ(r.Kind, TDialogKind::dkOpenFile);
        EXPECT_EQ(r.InitialDir, "/data/V12Exports/Equipment/");
        EXPECT_EQ(r.Filter, "Cameras (Camera*.csv)|Camera*.csv");
        EXPECT_TRUE(r.MultiSelect);
        EXPECT_EQ(r.Title, "Cameras");
    }
}

TEST(OpenDialog, SaveDialogAsksForOneFileAndPassesTheOverwritePrompt)
{
    auto dlg = MakeOwned<TSaveDialog>(nullptr);
    // ofAllowMultiSelect is set on purpose: the request must still have MultiSelect false, which
    // shows that a save dialog ignores that option.
    dlg->SetOptions(dlg->Options() + TOpenOptions{TOpenOption::ofOverwritePrompt, TOpenOption::ofAllowMultiSelect});
    dlg->SetFilterIndex(2);
    TMessageRequest seen;
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        seen = r;
        return TMessageReply(mrOk, {"/tmp/out.txt"});
    });
    ASSERT_TRUE(dlg->Execute());
    EXPECT_EQ(seen.Kind, TDialogKind::dkSaveFile);
    EXPECT_TRUE(seen.OverwritePrompt);
    EXPECT_FALSE(seen.MultiSelect);
    EXPECT_EQ(seen.FilterIndex, 2);
    EXPECT_EQ(dlg->FileName(), "/tmp/out.txt");
}

// A second run of a dialog proposes the first run's pick, a full path: the
// dialog opens in that file's folder, or in InitialDir once that folder is
// gone, and never at InitialDir and the full path run together.
TEST(OpenDialog, ASecondRunStartsInTheFolderOfTheFirstPick)
{
    rtl::testing::ScratchFolder scratch;
    const std::string v10 = scratch / "v10/";
    const std::string picked = scratch / "Equipment/";
    std::filesystem::create_directories(v10);
    std::filesystem::create_directories(picked);
    auto dlg = MakeOwned<TOpenDialog>(nullptr);
    dlg->SetInitialDir(v10);
    std::vector<TMessageRequest> asked;
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        asked.push_back(r);
        // Camera1.csv is never created, only its folder is. The expected starts below therefore
        // depend on the folder existing, not on the file.
        return TMessageReply(mrOk, {picked + "Camera1.csv"});
    });
    ASSERT_TRUE(dlg->Execute());
    ASSERT_TRUE(dlg->Execute());
    ASSERT_EQ(asked.size(), 2U);
    // Nothing has been picked before the first run, so the start is the initial folder alone, with
    // its closing slash.
    EXPECT_EQ(FileDialogStart(asked[0].InitialDir, asked[0].FileName), v10);
    EXPECT_EQ(FileDialogStart(asked[1].InitialDir, asked[1].FileName), picked + "Camera1.csv");
    std::filesystem::remove_all(picked);
    // The arguments are the same as in the check before, but the folder is now gone. The answer
    // changes because the disk is looked at during the call: only the name is kept and joined to
    // v10.
    EXPECT_EQ(FileDialogStart(asked[1].InitialDir, asked[1].FileName), v10 + "Camera1.csv");
}

TEST(OpenDialog, TheStartJoinsFolderAndNameWithOneDelimiter)
{
    // The first two rows differ only in the closing slash and must give the same path. In the last
    // row the named folder is missing and there is no initial folder to fall back on, so the bare
    // name remains.
    const struct {
        const char* initialDir;
        const char* fileName;
        const char* start;
    } cases[] = {
        {"/data/v10/", "Camera1.csv", "/data/v10/Camera1.csv"},
        {"/data/v10", "Camera1.csv", "/data/v10/Camera1.csv"},
        {"/data/v10/", "", "/data/v10/"},
        {"", "Camera1.csv", "Camera1.csv"},
        {"", "/no/such/folder/Camera1.csv", "Camera1.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogStart(c.initialDir, c.fileName), c.start) << c.initialDir << " + " << c.fileName;
}

TEST(OpenDialog, FilterPatternsMatchFileNamesWithoutRegardToCase)
{
    // The filter alternates descriptions and patterns, and the index counts these pairs from 1.
    // Index 2 gives "*.a; *.b", split at the semicolon with the space dropped. Index 3 is a
    // description with no pattern after it and gives an empty list, while 9 is past the end and
    // falls back to the first pair.
    const std::string filter = "Astrometry (*_AST.ini)|*_AST.ini|Text|*.a; *.b|No patterns";
    EXPECT_EQ(FilterPatterns(filter, 1), Paths{"*_AST.ini"});
    EXPECT_EQ(FilterPatterns(filter, 2), (Paths{"*.a", "*.b"}));
    EXPECT_EQ(FilterPatterns(filter, 3), Paths{});
    EXPECT_EQ(FilterPatterns(filter, 9), Paths{"*_AST.ini"});
    EXPECT_EQ(FilterPatterns("", 1), Paths{});

    struct Case {
        const char* name;
        bool listed;
    };
    // The last two names are near misses: one has text after the pattern's end, so a match must
    // cover the whole name, and the other lacks the underscore.
    const Case cases[] = {{"X_AST.INI", true}, {"x_ast.ini", true}, {"X_AST.ini.bak", false}, {"XAST.ini", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesFilterPatterns(c.name, FilterPatterns(filter, 1)), c.listed) << c.name;
        // The pattern the real dialog gets matches the same names.
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
            QString::fromStdString(CaseFreePattern("*_AST.ini"))));
        // The expression is built without the case-insensitive option, so X_AST.INI can match only
        // because CaseFreePattern puts both cases into the pattern itself.
        EXPECT_EQ(re.match(QString::fromLatin1(c.name)).hasMatch(), c.listed) << c.name;
    }
}

// What the real dialog was built with: its title, the folder it shows and
// the name in its file name field ("" for a folder dialog).
struct TDialogSeen {
    std::string title;
    std::string folder;
    std::string name;
    bool operator==(const TDialogSeen&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it to print both values
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TDialogSeen& s)
{
    return os << '"' << s.title << "\" in " << s.folder << " proposing \"" << s.name << '"';
}

// Without a seam the request reaches the real dialog: it opens in the
// folder of the proposed file with that file's name in its name field, or
// in the starting folder when the proposed folder is gone or not named.
TEST(RealFileDialog, OpensWhereItsProposedFileIs)
{
    testing::TestApp();
    rtl::testing::ScratchFolder scratch;
    const std::string v10 = scratch / "v10";
    const std::string picked = scratch / "Equipment";
    std::filesystem::create_directories(v10);
    std::filesystem::create_directories(picked);
    // The dialog is one of Qt's widgets, never a window of another process.
    const bool nativeBefore = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    // The attribute holds for the whole application, so its former value is put back at the end
    // for the tests that run later.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const TScopedMessageDlgHandler noSeam{TMessageDlgHandler()};
    struct Case {
        TDialogKind kind;
        std::string fileName;
        TDialogSeen seen;
    };
    const Case cases[] = {
        {TDialogKind::dkOpenFile, "", {"Open", v10, ""}},
        {TDialogKind::dkOpenFile, "Camera1.csv", {"Open", v10, "Camera1.csv"}},
        {TDialogKind::dkOpenFile, picked + "/Camera1.csv", {"Open", picked, "Camera1.csv"}},
        {TDialogKind::dkOpenFile, scratch / "gone/Camera1.csv", {"Open", v10, "Camera1.csv"}},
        {TDialogKind::dkSaveFile, picked + "/Headers.txt", {"Save", picked, "Headers.txt"}},
        {TDialogKind::dkFolder, "", {"Folder", v10, ""}},
    };
    for (const Case& c : cases) {
        TDialogSeen seen;
        // This must be set up before AskUser, which does not return until the modal dialog closes.
        // The callback is what closes it, and that gives the mrCancel expected below.
        testing::WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog) {
                seen.title = dialog->windowTitle().toStdString();
                seen.folder = dialog->directory().absolutePath().toStdString();
                if (c.kind != TDialogKind::dkFolder)
                    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                        seen.name = name->text().toStdString();
            }
            // A modal widget that is not a QFileDialog is closed as well. The test then fails on
            // the empty seen value instead of hanging.
            if (modal) modal->close();
        });
        TMessageRequest r;
        r.Kind = c.kind;
        r.Title = c.seen.title;
        // The slash is added only here: absolutePath() returns a folder without one, so the
        // expected folders have none.
        r.InitialDir = v10 + "/";
        r.FileName = c.fileName;
        r.Filter = "Text (*.txt;*.csv)|*.txt;*.csv";
        EXPECT_EQ(AskUser(r).Result, mrCancel);
        EXPECT_EQ(seen, c.seen) << c.fileName;
    }
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeBefore);
}

TEST(FolderDialog, MayCreateAMissingFolderAndAsksFirst)
{
    rtl::testing::ScratchFolder scratch;
    // Two levels are missing, so accepting has to create "new" as well as "deeper".
    const std::string missing = scratch / "new/deeper";
    struct Case {
        const char* name;
        TSelectDirOpts options;
        TModalResult confirm;
        bool chosen;
        bool created;
        // Counts the confirmations asked after the folder dialog, whose own request is not
        // included.
        int questions;
    };
    const TSelectDirOpts all{TSelectDirOpt::sdAllowCreate, TSelectDirOpt::sdPerformCreate, TSelectDirOpt::sdPrompt};
    const Case cases[] = {
        {"missing folder not allowed", {}, mrNone, false, false, 0},
        {"declined", all, mrNo, false, false, 1},
        {"accepted", all, mrYes, true, true, 1},
    };
    for (const Case& c : cases) {
        // Removing the upper folder clears both levels, so each case starts with the chosen folder
        // missing.
        std::filesystem::remove_all(scratch / "new");
        std::vector<TMessageRequest> asked;
        TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
            asked.push_back(r);
            // One handler serves both steps: the folder request gets the missing path as the
            // user's pick, and the question that may follow gets the case's confirm value.
            if (r.Kind == TDialogKind::dkFolder) return TMessageReply(mrOk, {missing});
            return TMessageReply(c.confirm);
        });
        // SelectDirectory takes the starting folder in dir and writes the choice back to it. When
        // it returns false, dir must still hold the starting folder.
        std::string dir = scratch.Path();
        EXPECT_EQ(SelectDirectory(dir, c.options, 0), c.chosen) << c.name;
        EXPECT_EQ(dir, c.chosen ? missing : scratch.Path()) << c.name;
        EXPECT_EQ(std::filesystem::is_directory(missing), c.created) << c.name;
        // With "accepted" this is 1 + 1 = 2 requests, with no options just 1. Asserting it keeps
        // the indexing of asked below within bounds.
        ASSERT_EQ(static_cast<int>(asked.size()), 1 + c.questions) << c.name;
        EXPECT_EQ(asked[0].InitialDir, scratch.Path()) << c.name;
        if (c.questions) {
            EXPECT_EQ(asked[1].DlgType, TMsgDlgType::mtConfirmation) << c.name;
            EXPECT_NE(asked[1].Msg.find(missing), std::string::npos) << c.name;
        }
    }
}

}  // namespace
}  // namespace vxl::ui
