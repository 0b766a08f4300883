// The main window's life cycle: what its start does and says, the state it
// keeps between runs (checked through the files too), the notice to a
// running version 12 program, the backup offered at close, the folder
// pickers.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/db_backup.h"
#include "platform/os/window_messages.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/ui/style_manager.h"
#include "app/ui/review_page.h"
#include "tests/app/main_window_sandbox.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using phot_test::ReadFile;
using testing::MainWindowSandbox;
using testing::TTestCarryover;

std::string StoredValue(const std::string& file, const std::string& section, const std::string& key)
{
    rtl::TIniFile ini(file);
    return ini.ReadString(section, key, "<none>");
}

// The folders directly below dir whose names match name without regard to case.
std::vector<std::string> FoldersNamed(const std::string& dir, const std::string& name)
{
    std::vector<std::string> out;
    // The names are returned as spelled on disk, so a caller can check both the spelling and that
    // no second folder differs only in case. The iterator throws if dir does not exist, and its
    // order is unspecified.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_directory() && rtl::SameText(e.path().filename().string(), name))
            out.push_back(e.path().filename().string());
    return out;
}

TEST(MainWindowStart, FillsItsListsFoldersCaptionAndTellsOfAMissingDefaultFolder)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    EXPECT_EQ(w.Terminations, 0);
    // The default version 10 folder (~/VXL/V12Exports/) does not exist here.
    const std::string defaultV10 = rtl::IncludeTrailingPathDelimiter(std::string(std::getenv("HOME"))) + "VXL/V12Exports/";
    // The whole list is compared, so a second message at start fails the test just as a missing
    // one does.
    EXPECT_EQ(sb.Messages(), std::vector<std::string>{"error: The directory \r" + defaultV10 + "\rdoes not exist"});
    // The message does not clear the edit: it still shows the default folder that was just
    // reported missing.
    EXPECT_EQ(w.flxV10Path->Text(), defaultV10);
    EXPECT_EQ(w.flxV12Path->Text(), sb.databases);
    EXPECT_EQ(w.cmbxDefCat->Text(), "ATLAS2");
    EXPECT_GT(w.cmbxDefCat->Items().Count(), 1);
    EXPECT_EQ(w.cmbxStyle->Text(), "Windows");
    EXPECT_EQ(w.nbkMain->ActivePage(), w.tsConvert);
    ASSERT_EQ(w.tsReview->ControlCount(), 1);  // the Review page
    EXPECT_EQ(w.tsReview->Controls(0), static_cast<ui::TControl*>(w.ReviewPage));
    // rfind with start position 0 can only match at the very beginning, so 0 means "starts with".
    // The version after the "v" is left open, and the root and database folders are looked for
    // separately.
    EXPECT_EQ(w.Caption().rfind("VXL Corvane; Import V10 Data  v", 0), 0u) << w.Caption();
    EXPECT_NE(w.Caption().find("     V12 Root: " + sb.root + "   Databases: " + sb.databases), std::string::npos)
        << w.Caption();
    EXPECT_EQ(w.rbtnPrimary->Hint(), "Import data into " + sb.databases + "photometry.sdb");
    // The start only names the temporary export database for this connection; nothing has opened
    // it yet.
    EXPECT_EQ(w.fdcnxUserExports.Database(), sb.databases + "tmpphotometry.sdb");
    EXPECT_FALSE(w.fdcnxUserExports.Connected());
    // Idle: the Import buttons that have something to do, no Abort button.
    EXPECT_TRUE(w.btnProcessCoreFiles->Enabled());
    // No export group and no astrometry file has been added yet, so these two have nothing to
    // import. The exports button also waits for a target database to be chosen.
    EXPECT_FALSE(w.btnProcessExports->Enabled());
    EXPECT_FALSE(w.btnProcessAstrometry->Enabled());
    EXPECT_TRUE(w.btnAddExports->Enabled());
    for (TRzBitBtn* b : {w.btnAbortCoreFiles, w.btnAbortProfiles, w.btnAbortCameras, w.btnAbortTelescopes,
                         w.btnAbortExports, w.btnAbortAstrometry, w.btnDeleteExports, w.btnClearExports})
        EXPECT_FALSE(b->Enabled()) << b->Name();
    EXPECT_FALSE(w.Loading);
    // The window's declared size.
    EXPECT_EQ(w.ClientWidth(), 738);
    EXPECT_EQ(w.ClientHeight(), 612);
}

// A profiles import stores profiles but no last one: the next start takes
// the first profile without a word.
TEST(MainWindowStart, AStartAfterAProfilesImportSaysNothingOfTheLastProfile)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    // The profile files and the transforms file are laid out below the version 10 root as an
    // export would leave them, because the import is pointed at that root and not at the fixtures.
    const std::string profiles = sb.v10 + "Profiles/";
    fs::create_directories(profiles);
    fs::create_directories(sb.v10 + "IniFiles/Common");
    for (const char* name : {"Backyard.ini", "Roof.ini"})
        fs::copy_file(phot_test::FixturePath(std::string("profiles_import/Profiles/") + name), profiles + name);
    fs::copy_file(phot_test::FixturePath("profiles_import/IniFiles/Common/Transforms.Ini"),
                  sb.v10 + "IniFiles/Common/Transforms.Ini");
    const std::string backups = sb.tmp.MakeDir("backups");
    // The hook answers file and folder dialogs at the moment they open, so the test need not know
    // their order among the other questions. Each reply goes to the front of the queue, ahead of
    // anything still waiting there.
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Kind == ui::TDialogKind::dkOpenFile)
            sb.answers.push_front({ui::mrOk, {profiles + "Backyard.ini", profiles + "Roof.ini"}});
        else if (r.Kind == ui::TDialogKind::dkFolder)
            sb.answers.push_front({ui::mrOk, {backups}});
    };
    // The start filled the version 10 edit with a default folder that does not exist here, so both
    // edits must be set before the import runs.
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    sb.requests.clear();
    w.btnProcessProfiles->PerformClick();
    // The hook holds references to locals of this test and would go on answering pickers, so it is
    // dropped as soon as the import is over.
    sb.onRequest = nullptr;
    ASSERT_EQ(sb.Messages().back(), "error: Profiles (and transforms) imported")
        << ::testing::PrintToString(sb.Messages());
    // These two counts are the precondition of the test: with no profile, or with a last profile
    // stored, the second start would not reach the case in question.
    ASSERT_EQ(sb.Open("settings.sdb")->ExecSQLScalar("select count(*) from profiles").AsInteger(), 2);
    ASSERT_EQ(sb.Open("settings.sdb")->ExecSQLScalar("select count(*) from lastprofile").AsInteger(), 0);
    ASSERT_TRUE(sb.CloseWindow());

    // Forgets the messages of the first start and the import, so the loop below sees only what the
    // second start says.
    sb.requests.clear();
    TTestCarryover& again = sb.OpenWindow();
    ASSERT_FALSE(again.StartupFailed());
    for (const std::string& m : sb.Messages()) EXPECT_EQ(m.find("lastprofile"), std::string::npos) << m;
    // There is no "order by", so the expected name is whichever row the table yields first, not
    // the first by alphabet.
    const std::string first = sb.Open("settings.sdb")->ExecSQLScalar("select ProfileName from profiles").AsString();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(again.PD->ProfName, first);
}

// The window has the fixed size of its single border: neither the window
// system nor a maximise changes it, so the layout always fits.
TEST(MainWindowStart, TheWindowKeepsItsFixedSize)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    QWidget* window = w.Widget();
    const QSize client(738, 612);
    EXPECT_EQ(window->size(), client);
    // Equal minimum and maximum sizes are what pin the window: Qt bounds every later resize to
    // that range.
    EXPECT_EQ(window->minimumSize(), client);
    EXPECT_EQ(window->maximumSize(), client);
    // Asks for more than the maximum in both directions. The events are then processed so that a
    // late answer from the window system could still show a change.
    window->resize(1000, 800);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), client);
    // The outer size adds the frame to the client area: 738 + 12 = 750 wide and 612 + 38 = 650
    // high.
    EXPECT_EQ(w.Width(), 750);
    EXPECT_EQ(w.Height(), 650);
}

TEST(MainWindowStart, PostsTheNoticeToARunningVersion12Program)
{
    MainWindowSandbox sb;
    std::string error;
    // The test program's own window namespace: no other program reaches it.
    auto listener = os::CreateWindowClassListener(V12WindowClass, &error);
    // The listener has to exist before the window shows, because it plays the running program that
    // the notice is meant for.
    ASSERT_NE(listener, nullptr) << error;
    TTestCarryover& w = sb.OpenWindow();
    os::TPostedMessage m;
    // A wait of 0 only looks at what has already arrived, which shows that creating the window
    // posts nothing. After the window is shown, the longer wait gives the notice time to come
    // through.
    EXPECT_FALSE(listener->Receive(m, 0));  // not before the window shows
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    ASSERT_TRUE(listener->Receive(m, 2000));
    EXPECT_EQ(m.Msg, 0x101Cu);
    EXPECT_EQ(m.WParam, 0u);
    EXPECT_EQ(m.LParam, 1);
}

TEST(MainWindowStart, FailuresTellTheUserAndEndTheProgramWithoutAWindowOrStateFiles)
{
    // Each row switches off one requirement of the start. The messages are compared in full and in
    // order: without the SSL libraries the user is told twice, and only the second text says that
    // the program ends.
    struct Case {
        const char* what;
        bool installation;
        bool ssl;
        std::vector<std::string> messages;
    } cases[] = {
        {"no installation tree can be found or made", false, false,
         {"error: A valid V12 directory tree could not found or created\rThe application will terminate"}},
        {"the OpenSSL libraries do not load", true, false,
         {"error: Could not load SSL libaries", "error: Could not load SSL libaries\rThe application will terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sandbox for each row, so that the count of terminations and the folders searched
        // below start from nothing.
        MainWindowSandbox sb(c.installation, c.ssl);
        // A default root that holds no installation: the program asks where
        // one is, and the user cancels.
        if (!c.installation) sb.tmp.MakeDir("home/VXLv12/Other");
        TTestCarryover& w = sb.OpenWindow();
        EXPECT_TRUE(w.StartupFailed());
        EXPECT_EQ(w.Terminations, 1);
        EXPECT_EQ(sb.Messages(), c.messages);
        EXPECT_FALSE(w.Visible());
        EXPECT_EQ(w.TheVXL, nullptr);
        EXPECT_FALSE(w.csMain->Active());
        EXPECT_FALSE(w.fsMain->Active());
        // The window writes its state when it closes, so the checks for leftover files mean
        // something only after this call.
        ASSERT_TRUE(sb.CloseWindow());
        // Nothing written for the window: no state, no style file, no folder
        // made where the program was started.
        EXPECT_TRUE(FoldersNamed(sb.start, "Forms").empty());
        // Only the row with an installation has a root whose "Forms" folder can be looked into.
        // The search ignores case, so a file under another spelling would be found too.
        if (c.installation) {
            EXPECT_FALSE(rtl::FileExistsAnyCase(sb.FormsDir() + "Carry.ini"));
            EXPECT_FALSE(rtl::FileExistsAnyCase(sb.FormsDir() + "Carryover.ini"));
        }
    }
}

TEST(MainWindowState, CloseAndReopenBringsBackTheStoredValuesPlacementAndStyle)
{
    MainWindowSandbox sb;
    int left = 0, top = 0;
    {
        TTestCarryover& w = sb.OpenWindow();
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        // The values set from here on differ from those of a first start, where the style is
        // "Windows" for example, so that finding them again proves they were stored and not merely
        // defaulted.
        w.cmbxDefCat->SetItemIndex(0);
        w.cmbxStyle->SetItemIndex(w.cmbxStyle->Items().IndexOf("CopperDark"));
        // Setting the index in code is followed by a direct call of the select handler, which
        // stands in for the user's choice in the list.
        w.cmbxStyleSelect(w.cmbxStyle);
        w.ckbxMarkProcessed->SetChecked(false);
        w.flxV10Path->SetText(sb.v10);
        w.flxV12Path->SetText(sb.databases);
        // The dialogs get dir0 to dir4 in the order of this list. The table of stored values below
        // relies on that order, so odlgEquipment, the third, must come back with dir2.
        int n = 0;
        for (ui::TOpenDialog* d : {w.odlgAdditional, w.odlgAstrometry, w.odlgEquipment, w.odlgIniFiles,
                                   w.odlgPhotometry})
            d->SetInitialDir(sb.tmp.MakeDir("dir" + std::to_string(n++)));
        w.rbtnIgnoreProcessed->SetChecked(true);
        // A place of its own on whatever screen the tests have.
        left = std::max(0, (ui::Screen().Width() - w.Width()) / 3);
        top = std::max(0, (ui::Screen().Height() - w.Height()) / 3);
        w.SetBounds(left, top, w.Width(), w.Height());
        // Reads the position back instead of keeping the one asked for, so the comparison after
        // reopening uses what the window really took.
        left = w.Left();
        top = w.Top();
        ASSERT_TRUE(sb.CloseWindow());
    }
    // The files: one "Forms" folder holding both.
    EXPECT_EQ(FoldersNamed(sb.root + "IniFiles", "forms"), std::vector<std::string>{"Forms"});
    const std::string state = sb.FormsDir() + "Carry.ini";
    ASSERT_TRUE(rtl::FileExists(state));
    // Texts and folders are stored as they are, check marks as "True" or "False". The version 10
    // folder appears twice, under the edit's own key and under "V12Exports".
    const struct {
        const char* key;
        std::string value;
    } stored[] = {
        {"cmbxDefCat.ItemIndex", "0"},
        {"cmbxStyle.ItemIndex", "0"},
        {"ckbxMarkProcessed.Checked", "False"},
        {"flxV10Path.Text", sb.v10},
        {"flxV12Path.Text", sb.databases},
        {"odlgAdditional.InitialDir", sb.tmp.Dir() + "dir0/"},
        {"odlgAstrometry.InitialDir", sb.tmp.Dir() + "dir1/"},
        {"odlgEquipment.InitialDir", sb.tmp.Dir() + "dir2/"},
        {"odlgIniFiles.InitialDir", sb.tmp.Dir() + "dir3/"},
        {"odlgPhotometry.InitialDir", sb.tmp.Dir() + "dir4/"},
        {"rbtnIgnoreProcessed.Checked", "True"},
        {"rbtnSkipProcessed.Checked", "False"},
        {"V12Exports", sb.v10},
    };
    for (const auto& s : stored) EXPECT_EQ(StoredValue(state, "Carryover", s.key), s.value) << s.key;
    // Only the presence of the placement is checked here, since its value depends on the screen;
    // the position itself is compared after reopening.
    EXPECT_NE(StoredValue(state, "FormState", "NormalPos"), "<none>") << ReadFile(state);
    // The style is also kept by name in a file of its own, apart from the list index in Carry.ini.
    EXPECT_EQ(ReadFile(sb.FormsDir() + "Carryover.ini"), "LastStyle=CopperDark\r\n");

    // Reopened: everything as it was left.
    TTestCarryover& w = sb.OpenWindow();
    EXPECT_EQ(w.cmbxDefCat->ItemIndex(), 0);
    EXPECT_EQ(w.cmbxStyle->Text(), "CopperDark");
    EXPECT_EQ(ui::TStyleManager::ActiveStyleName(), "CopperDark");
    EXPECT_FALSE(w.ckbxMarkProcessed->Checked());
    EXPECT_EQ(w.flxV10Path->Text(), sb.v10);
    EXPECT_EQ(w.flxV12Path->Text(), sb.databases);
    EXPECT_EQ(w.odlgPhotometry->InitialDir(), sb.tmp.Dir() + "dir4/");
    EXPECT_TRUE(w.rbtnIgnoreProcessed->Checked());
    EXPECT_FALSE(w.rbtnSkipProcessed->Checked());
    EXPECT_EQ(w.Left(), left);
    EXPECT_EQ(w.Top(), top);
}

TEST(MainWindowState, StoredVersion10FolderAndStyleThatNoLongerExistFallBack)
{
    MainWindowSandbox sb;
    // One plain run creates Carry.ini with the defaults, which the rows below then alter.
    sb.OpenWindow();
    ASSERT_TRUE(sb.CloseWindow());
    const std::string home = rtl::IncludeTrailingPathDelimiter(std::string(std::getenv("HOME")));
    const std::string mappedDefault = home + "VXL/V12Exports/";
    const std::string state = sb.FormsDir() + "Carry.ini";
    struct Case {
        const char* what;
        std::string stored;
        bool makeDefault;
        std::string shown;
    } cases[] = {
        {"an existing folder stays", sb.v10, false, sb.v10},
        {"a folder gone gives the mapped default", sb.tmp.Dir() + "Gone/", false, mappedDefault},
        {"an empty value gives the mapped default", "", false, mappedDefault},
        {"a stored Windows default is mapped", "C:\\VXL\\V12Exports\\", true, mappedDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder stays once it is made, so this row has to come last: the rows before it show
        // that the mapped default is used even when it does not exist.
        if (c.makeDefault) sb.tmp.MakeDir("home/VXL/V12Exports");
        {
            // The inner block ends the ini object's life before the window opens the same file,
            // and UpdateFile puts the changes on disk.
            rtl::TIniFile ini(state);
            // Only this key is changed, not "flxV10Path.Text", which still holds the default from
            // the first run. That the first row shows sb.v10 therefore proves that this key
            // decides.
            ini.WriteString("Carryover", "V12Exports", c.stored);
            ini.WriteString("Carryover", "cmbxStyle.ItemIndex", "7");
            ini.UpdateFile();
        }
        TTestCarryover& w = sb.OpenWindow();
        EXPECT_EQ(w.flxV10Path->Text(), c.shown);
        // A style no longer offered: the first of the sorted list.
        EXPECT_EQ(w.cmbxStyle->ItemIndex(), 0);
        EXPECT_EQ(ui::TStyleManager::ActiveStyleName(), w.cmbxStyle->Items()[0]);
        // With nothing selected at close, the style file must still name CopperDark and not an
        // empty style.
        w.cmbxStyle->SetItemIndex(-1);
        ASSERT_TRUE(sb.CloseWindow());
        EXPECT_EQ(ReadFile(sb.FormsDir() + "Carryover.ini"), "LastStyle=CopperDark\r\n");
        // The corrected folder replaces the stored one, so the fallback happens once and the next
        // start finds a value in the mapped form.
        EXPECT_EQ(StoredValue(state, "Carryover", "V12Exports"), c.shown);
    }
}

TEST(MainWindowClose, BackupIsOfferedAsTheProfileAsks)
{
    // The prompt setting counts only together with autoBackup, as the first row shows: prompt is
    // on, yet nothing is asked and nothing copied. A backup makes one file for each entry of
    // FullBackupDatabases.
    struct Case {
        const char* what;
        bool autoBackup, prompt;
        std::vector<ui::TMessageReply> answers;
        bool closes;
        bool asked;
        std::size_t copies;
    } cases[] = {
        {"no automatic backup", false, true, {}, true, false, 0},
        {"backup without a question", true, false, {}, true, false, FullBackupDatabases.size()},
        {"Yes backs up", true, true, {ui::mrYes}, true, true, FullBackupDatabases.size()},
        {"No closes without a backup", true, true, {ui::mrNo}, true, true, 0},
        {"Cancel keeps the window open", true, true, {ui::mrCancel}, false, true, 0},
    };
    MainWindowSandbox sb;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestCarryover& w = sb.OpenWindow();
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        // The rows share one sandbox, so each gets a backup folder of its own (backups0, backups1
        // and so on); otherwise the copies of an earlier row would be counted again.
        const std::string backups = sb.tmp.Dir() + "backups" + std::to_string(n++);
        // Set on the profile of the open window, because the choice is made from these values when
        // it closes.
        w.PD->ObsMisc.AutoBackup = c.autoBackup;
        w.PD->ObsMisc.AutoBackupPrompt = c.prompt;
        w.PD->ObsMisc.AutoBackupPath = backups;
        sb.requests.clear();
        sb.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(sb.CloseWindow(), c.closes);
        const bool asked = !sb.Messages().empty() && sb.Messages()[0] == "question: Make a full backup of databases?";
        EXPECT_EQ(asked, c.asked);
        std::size_t copies = 0;
        // Without a backup the folder may never be made, and iterating over a missing folder would
        // throw.
        if (fs::exists(backups))
            for (const auto& e : fs::directory_iterator(backups)) copies += e.is_regular_file();
        EXPECT_EQ(copies, c.copies);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
        // After Cancel the window is still open. It is closed here with No, which makes no backup
        // and leaves the sandbox ready for another window.
        if (!c.closes) {
            EXPECT_TRUE(w.Visible());
            sb.answers = {ui::mrNo};
            EXPECT_TRUE(sb.CloseWindow());
        }
    }
}

TEST(MainWindowFolders, PickersCheckTheChosenFolder)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    const std::string other = sb.tmp.MakeDir("Other");
    const std::string home = rtl::IncludeTrailingPathDelimiter(std::getenv("HOME"));
    // Replies are listed in the order the dialogs open, so the last row first picks a folder and
    // then agrees to create it. A pick without a trailing delimiter is shown with one. A refusal
    // suggests the real folder if it lies directly below the pick, otherwise an example under the
    // home folder.
    struct Case {
        const char* what;
        TO32FlexEdit* edit;
        std::vector<ui::TMessageReply> answers;
        std::string text;
        std::vector<std::string> messages;
    } cases[] = {
        {"version 10 export root", w.flxV10Path, {{ui::mrOk, {sb.v10}}}, sb.v10, {}},
        // A refused pick keeps the edit's text and names both folders.
        {"version 10 folder elsewhere", w.flxV10Path, {{ui::mrOk, {other}}}, "unchanged",
         {"error: The path must point to the V12Exports folder of the version 10 exports\r\rPicked: " + other +
          "\rNeeded: a folder named V12Exports, such as " + home + "VXL/V12Exports/"}},
        {"the folder above the export root", w.flxV10Path, {{ui::mrOk, {sb.tmp.Dir() + "data"}}}, "unchanged",
         {"error: The path must point to the V12Exports folder of the version 10 exports\r\rPicked: " +
          sb.tmp.Dir() + "data/\rNeeded: " + sb.v10}},
        {"version 12 database folder", w.flxV12Path, {{ui::mrOk, {sb.databases}}}, sb.databases, {}},
        {"version 12 folder elsewhere", w.flxV12Path, {{ui::mrOk, {other}}}, "unchanged",
         {"error: The path does not contain the Databases directory\r\rPicked: " + other +
          "\rNeeded: a folder named Databases, such as " + home + "VXLv12/Databases/"}},
        {"the installation root", w.flxV12Path, {{ui::mrOk, {sb.root}}}, "unchanged",
         {"error: The path does not contain the Databases directory\r\rPicked: " + sb.root + "\rNeeded: " +
          sb.databases}},
        {"a new folder is made on request", w.flxV12Path, {{ui::mrOk, {sb.tmp.Dir() + "New/Databases"}}, ui::mrYes},
         sb.tmp.Dir() + "New/Databases/", {"question: The " + sb.tmp.Dir() + "New/Databases directory does not exist. Create it?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker that no picker could return: finding it afterwards proves that a refused pick
        // left the edit alone.
        c.edit->SetText("unchanged");
        sb.requests.clear();
        sb.answers.assign(c.answers.begin(), c.answers.end());
        ASSERT_TRUE(c.edit->OnButtonClick);
        c.edit->OnButtonClick(c.edit, {0, 0});
        EXPECT_EQ(c.edit->Text(), c.text);
        EXPECT_EQ(sb.Messages(), c.messages);
        // The folder picker is not among Messages, as the accepted rows with an empty list show,
        // so its opening is checked through the raw requests.
        ASSERT_FALSE(sb.requests.empty());
        EXPECT_EQ(sb.requests[0].Kind, ui::TDialogKind::dkFolder);
    }
    // Cancelling the picker changes nothing.
    w.flxV12Path->SetText(sb.databases);
    // No reply is queued at this point, which the sandbox treats as Cancel.
    w.flxV12Path->OnButtonClick(w.flxV12Path, {0, 0});
    EXPECT_EQ(w.flxV12Path->Text(), sb.databases);
    // A picked version 10 root gives the version 10 folders.
    EXPECT_EQ(w.V10().V10Photometry, sb.v10 + "Photometry/");
    EXPECT_EQ(w.V10().V10Root, sb.v10);
}

}  // namespace
}  // namespace vxl
