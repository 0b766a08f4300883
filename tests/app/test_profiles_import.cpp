// The profiles and transforms import: version 10 profile files and the
// common transforms file into "settings.sdb", report headers into
// "astrometry.sdb", on the fixture tree of tests/fixtures/profiles_import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/import/import_request.h"
#include "app/import/profiles_importer.h"
#include "data/profile_data.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/paths.h"
#include "tests/app/core_import_sandbox.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/profiles_import_sandbox.h"

namespace vxl {
namespace {

using namespace vxl::testing;
using ui::TMsgDlgBtn;

// Bytes C3 B4 are the UTF-8 form of one accented letter, so comparisons with stored names are on
// bytes. No split is needed here because the "t" after the escape is not a hexadecimal digit.
const std::string kBackyard = "Jardin C\xc3\xb4te";
// The literal is split because "d" is a hexadecimal digit: written in one piece, the last escape
// would be read as \xbcd, which does not fit in a char.
const std::string kDome = "Sternwarte S\xc3\xbc" "d";

// Fixes the third argument of RunOptions at true and leaves three switches in the order empty,
// skip, debug. With skip on, Plain_P.ini is passed over; with it off, its profile "Plain" is
// stored as the fourth row.
TRunOptions Options(bool empty, bool skip, bool debug) { return RunOptions(empty, skip, true, debug); }

// A version 10 tree with four profile files and the transforms file, a
// database folder with "settings.sdb" and "astrometry.sdb", the installation
// folders the run reads from the directory globals, and scripted dialogs
// choosing every profile file and a backup folder that does not exist yet.
class ProfilesImport : public ::testing::Test {
protected:
    // Only the choices the dialogs will give are scripted here. Nothing is imported until a test
    // calls Run, so a test may first change files, databases or the script.
    ProfilesImport() : sb("profiles_import", {"settings.sdb", "astrometry.sdb"})
    {
        // The order of this list is the order of import. It therefore fixes the rowid order the
        // row checks rely on and the "(1/4)" numbering in the status texts.
        for (const char* f : {"Backyard.ini", "Dome.ini", "Roof.ini", "Plain_P.ini"})
            script.Files.push_back(sb.V10Root() + "Profiles/" + f);
        // Given without a trailing slash on purpose: the stored AutoBackupPath is expected to end
        // in one.
        script.Folder = sb.Root() + "Backups/Databases";
    }

    // Works on the fixture's engine, reporter and script, so a second call in one test adds to the
    // same message and request lists.
    bool Run(const TRunOptions& options) { return RunProfiles(engine, sb, script, options); }
    std::string Settings() const { return sb.Database("settings.sdb"); }
    std::string Astrometry() const { return sb.Database("astrometry.sdb"); }
    // Rowid order is the order of insertion. A row edited in place keeps its position, while one
    // deleted and added again would normally move to the end.
    Rows Profiles() const { return QueryRows(Settings(), "select ProfileName, Settings from profiles order by rowid"); }
    Rows ProfileNames() const { return QueryRows(Settings(), "select ProfileName from profiles order by rowid"); }
    Rows Headers() const { return QueryRows(Astrometry(), "select HeaderID, Name from headers order by HeaderID"); }
    // Returns the text of the first row with that name. A missing name records a failure but does
    // not end the test; the caller goes on with an empty string.
    std::string StoredText(const std::string& name) const
    {
        for (const auto& row : Profiles())
            if (row[0] == name) return row[1];
        ADD_FAILURE() << "no profile row " << name;
        return {};
    }
    // Picks the status calls of the profiles import out of the reporter's log, in call order. The
    // prefix "status profiles " is 16 characters long, so substr(16) leaves just the shown text.
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> s;
        // rfind with position 0 can match only at the start of the string, which makes this a
        // "starts with" test.
        for (const std::string& call : reporter.calls)
            if (call.rfind("status profiles ", 0) == 0) s.push_back(call.substr(16));
        return s;
    }

    // The order of these members matters, since they are built from top to bottom: folders reads
    // sb.Root(), and engine is built on reporter. Moving either user above what it uses would read
    // an object that does not exist yet.
    ImportSandbox sb;
    // The analysis folder starts as NoAnalysis/, so a test can tell when a run has replaced it
    // with AnalysisData/ under the root.
    ScopedInstallFolders folders{sb.Root(), sb.Root() + "NoAnalysis/"};
    FakeImportReporter reporter;
    TImportEngine engine{reporter};
    ScriptedDialogs script;
};

// PrepareProfileText works on text alone and hands back the profile name through its last
// argument, so this test needs no sandbox.
TEST(ProfileImportText, PreparedForStorage)
{
    struct Case {
        const char* what;
        std::string text;
        std::string name;
        std::string prepared;
    };
    // Two ways of adding the folder keys are covered. If [OBSERVER-MISC] exists, missing keys go
    // to its end, as after AutoBackup=1 in the first case; if it does not, the whole section is
    // appended after the last one. Keys already present keep their line position, so
    // AutoBackupPrompt=1 still follows both folders in the third case.
    const std::vector<Case> cases{
        {"old header name everywhere, folders added, sections spaced, CR LF read",
         "[PROFILE]\r\nProfileName=Club\r\n[OBSERVER-MISC]\r\nAutoBackup=1\r\n[MPC-AES]\r\nComments=see MPC-AES\r\n",
         "Club",
         "[PROFILE]\nProfileName=Club\n\n[OBSERVER-MISC]\nAutoBackup=1\nAutoBackupPath=/b/\nAutoSaveDataDir=/a/\n"
         "\n[MPC-ADES]\nComments=see MPC-ADES\n"},
        {"no folder section yet; a blank name is \"Default\"",
         "[PROFILE]\nProfileName=\n\n[OBSERVER]\nElevation=5\n",
         "Default",
         "[PROFILE]\nProfileName=\n\n[OBSERVER]\nElevation=5\n\n[OBSERVER-MISC]\nAutoBackupPath=/b/\n"
         "AutoSaveDataDir=/a/\n"},
        {"folders replaced in place, the analysis folder under the key the profile reads",
         "[OBSERVER-MISC]\nAutoBackupPath=C:\\Old\\\nAutoSaveDataDir=C:\\VXL\\\nAutoBackupPrompt=1\n",
         "Default",
         "[OBSERVER-MISC]\nAutoBackupPath=/b/\nAutoSaveDataDir=/a/\nAutoBackupPrompt=1\n"},
        {"the case of the old name matters", "[mpc-aes]\nObsCode=X\n", "Default",
         "[mpc-aes]\nObsCode=X\n\n[OBSERVER-MISC]\nAutoBackupPath=/b/\nAutoSaveDataDir=/a/\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name;
        // This call fills name, so the check of the name has to come after it.
        EXPECT_EQ(PrepareProfileText(c.text, "/b/", "/a/", name), c.prepared);
        EXPECT_EQ(name, c.name);
    }
}

// The first SetName key wins wherever it stands, even before a section heading. The key is matched
// whole and in any letter case, and blanks around key and value are dropped: "  setname =  Spaced
// " gives "Spaced", while SetNames does not count. No such key gives an empty name.
TEST(ProfileImportText, SetNameOfATransformsText)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[A]\nX=1\n[B]\nSetName=Club Set\nSetName=Later\n", "Club Set"},
        {"[A]\r\n  setname =  Spaced  \r\n", "Spaced"},
        {"[A]\nSetNames=No\nName=No\n", ""},
        {"SetName=Before any section\n", "Before any section"},
        {"", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(TransformsSetName(text), name) << text;
}

TEST_F(ProfilesImport, StoresProfilesHeadersAndTransformsWithoutTouchingASourceFile)
{
    // Taken before the run and compared after it, so a change to any version 10 file, including a
    // renamed one, would show.
    const auto sourceBefore = TreeBytes(sb.V10Root());
    // An ASSERT, because the checks below read what a completed run has stored.
    ASSERT_TRUE(Run(Options(false, true, false)));

    EXPECT_EQ(ProfileNames(), (Rows{{kBackyard}, {kDome}, {"Roof"}}));  // Plain_P.ini is marked processed
    // One header per header name, under that name; the profile naming a
    // header that exists adds none.
    EXPECT_EQ(Headers(), (Rows{{"1", "C\xc3\xb4te header"}, {"2", "Shared Header"}}));
    // quote() shows the storage type as well as the value: a number comes back bare, as 0.305 or
    // 10.0, while text would come back inside single quotes.
    EXPECT_EQ(QueryRows(Astrometry(),
                        "select UseADES, ADESFormat, ReportType, MPCCode, Observatory, Submitter, quote(TelAperture), "
                        "TelDesign, quote(FRatio), TelDetector, PhotoCat, AstCat, MagBand, Comments, MPCEmail, UserEmail "
                        "from headers where HeaderID = 1"),
              (Rows{{"0", "1", "1", "H06", "Jardin C\xc3\xb4te Observatory", "J. Dupr\xc3\xa9", "0.305",
                     "Schmidt-Cassegrain", "10.0", "CCD", "ATLAS2", "UCAC4", "R", "", "obs@minorplanetcenter.net",
                     "jd@example.org"}}));

    // The stored version 12 text: old sections renamed, folders of this
    // installation under the keys the profile reads, the focal length in
    // its own unit.
    const std::string backupFolder = sb.Root() + "Backups/Databases/";
    const std::string analysis = sb.Root() + "AnalysisData/";
    const std::string backyard = StoredText(kBackyard);
    // The closing bracket in "[CATALOGS-ATLAS]" matters: without it the search would also hit the
    // new section name "[CATALOGS-ATLAS2]". The "\r" entry proves that the stored text has line
    // feeds only.
    for (const char* absent : {"MPC-AES", "[CATALOGS-ATLAS]", "AutoSavePath", "\r"})
        EXPECT_EQ(backyard.find(absent), std::string::npos) << absent;
    // Entries that span lines also pin the order, for example that HeaderName directly follows its
    // section heading. The closing "\n" makes sure a value ends there and is not just the start of
    // a longer one.
    for (const std::string& present :
         {std::string("[MPC-ADES]\nHeaderName=C\xc3\xb4te header\n"), std::string("[CATALOGS-ATLAS2]\nUse=1\nPriority=1\nPath=D:\\ATLAS\\\n"),
          "AutoBackupPath=" + backupFolder + "\n", "AutoSaveDataDir=" + analysis + "\n",
          std::string("FocalLength=80\nFocalLengthUnits=0\n"), "ProfileName=" + kBackyard + "\n"})
        EXPECT_NE(backyard.find(present), std::string::npos) << present;
    // The stored text and the version 10 file go through the same loader. This shows that the new
    // text is not only spelled as expected but is also read back into the right fields.
    TProfileData stored, source;
    stored.LoadFromText(*rtl::TMemIniFile::FromText(backyard));
    source.LoadFromText(*rtl::TMemIniFile::FromText(rtl::ReadTextFile(sb.V10Root() + "Profiles/Backyard.ini")));
    // The number is not converted: FocalLength=80 with units 0 loads as 80 inches.
    EXPECT_EQ(stored.Observer.FocalLen, 80.0);
    EXPECT_EQ(stored.Observer.FLUnits, TFLUnits::fluInches);
    EXPECT_EQ(stored.ObsMisc.AutoBackupPath, backupFolder);
    EXPECT_EQ(stored.AutoSave.AutoSaveDir, analysis);
    EXPECT_EQ(stored.MPCData.Observatory, source.MPCData.Observatory);
    EXPECT_EQ(stored.Catalogs.ATLAS2.MinMag, 6);
    EXPECT_EQ(stored.Catalogs.ATLAS2.Path, "D:\\ATLAS\\");
    EXPECT_EQ(stored.Observer.Telescope.str(), "Meade LX200 12\"");
    // A second unit code, so that the unit 0 of the first profile cannot pass as a fixed default:
    // 2.54 stays 2.54 and its unit is written as 2.
    const std::string dome = StoredText(kDome);
    EXPECT_NE(dome.find("FocalLength=2.54\nFocalLengthUnits=2\n"), std::string::npos) << dome;

    // The whole row is compared, so the set name, the section order and the blank line between
    // sections are all pinned.
    EXPECT_EQ(QueryRows(Settings(), "select Name, Settings from transforms"),
              (Rows{{"Club Set 2019",
                     "[GENERAL]\nVersion=10\n\n[TRANSFORMS]\nSetName=Club Set 2019\nCount=2\n\n[TRANSFORM-1]\n"
                     "Filter=V\nValue=0.031\n\n[TRANSFORM-2]\nFilter=R\nValue=-0.012\n"}}));

    EXPECT_EQ(TreeBytes(sb.V10Root()), sourceBefore);
    EXPECT_TRUE(rtl::DirectoryExists(backupFolder));
    EXPECT_TRUE(rtl::DirectoryExists(analysis));
    // The run also updates the global, which the fixture had pointed at NoAnalysis/, so later
    // readers of it get the new folder.
    EXPECT_EQ(VXLAnalysisDir, analysis);

    EXPECT_EQ(reporter.messages, std::vector<std::string>{std::string(ProfilesImportedMsg)});
    // The total counts the chosen files, not the stored ones: Plain_P.ini is skipped and shows no
    // line of its own, yet the others still read "of 4". "Waiting" comes last, after the
    // transforms.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Backyard  (1/4)", "Dome  (2/4)", "Roof  (3/4)",
                                                    "Common Transforms", "Waiting"}));
    // One question only, because the run does not empty the tables: this is the backup-folder
    // notice, and the emptying question is not asked.
    ASSERT_EQ(script.Questions.size(), 1u);
    EXPECT_EQ(script.Questions[0].Captions, (std::vector<std::string>{"Continue", "Exit"}));
    ASSERT_EQ(script.OpenRequests.size(), 1u);
    EXPECT_EQ(script.OpenRequests[0].Title, "Profile Files from v10");
    EXPECT_EQ(script.OpenRequests[0].InitialDir, sb.V10Root());
    EXPECT_EQ(script.OpenRequests[0].Filter, "Ini files (*.ini)|*.ini");
    EXPECT_TRUE(script.OpenRequests[0].MultiSelect);
    const std::vector<std::string> roots = DriveRoots();
    // The folder chooser starts at the first drive root, or at "/" when there is none. The
    // expected value is computed because it depends on the machine.
    EXPECT_EQ(script.FolderStarts, std::vector<std::string>{roots.empty() ? "/" : roots.front()});
}

// Skipping is off in these runs, so the file marked as processed is imported each time and there
// are four rows to compare.
TEST_F(ProfilesImport, ASecondImportEditsEachRowInPlaceAndAddsNoHeader)
{
    ASSERT_TRUE(Run(Options(false, false, false)));
    const Rows headers = Headers();
    const Rows first = Profiles();
    ASSERT_EQ(first.size(), 4u);

    const std::string roof = sb.V10Root() + "Profiles/Roof.ini";
    // The new text names "Roof header", a header that no row holds, so that an unwanted header
    // insert during an edit would be seen.
    const std::string changed = "[PROFILE]\nProfileName=Roof\n[MPC-ADES]\nHeaderName=Roof header\nObsCode=Z99\n";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the next run reads it.
    std::ofstream(roof, std::ios::binary | std::ios::trunc) << changed;
    script.Questions.clear();
    ASSERT_TRUE(Run(Options(false, false, false)));

    // The same names in the same rowid order: rows were neither added a second time nor deleted
    // and inserted again.
    EXPECT_EQ(ProfileNames(), (Rows{{kBackyard}, {kDome}, {"Roof"}, {"Plain"}}));
    // Roof.ini now asks for a header that does not exist, yet the table is unchanged, since a
    // profile whose row already exists adds no header.
    EXPECT_EQ(Headers(), headers);
    // An unchanged file stores the same text again.
    const Rows second = Profiles();
    // Index 2 is Roof, the changed file, and is left out here.
    for (std::size_t i : {0u, 1u, 3u}) EXPECT_EQ(second[i], first[i]) << first[i][0];
    // A changed one stores what a first import of it stores.
    const std::string roof2 = StoredText("Roof");
    // With its row gone, the next import of Roof.ini is a first import. Its text must equal the
    // one that editing produced, which shows that nothing of the old text was merged into the
    // edited row.
    ExecOn(Settings(), "delete from profiles where ProfileName = 'Roof'");
    script.Questions.clear();
    script.Files = {roof};
    ASSERT_TRUE(Run(Options(false, false, false)));
    EXPECT_EQ(StoredText("Roof"), roof2);
    // Three runs have stored the same transforms set, and there is still one row.
    EXPECT_EQ(QueryRows(Settings(), "select count(*) from transforms"), (Rows{{"1"}}));
}

TEST_F(ProfilesImport, EmptyingReplacesEveryTableAndKeepsProfilesOfOneName)
{
    ExecOn(Settings(), "insert into profiles values ('Stale', 'x'); insert into transforms values ('Old set', 'x');");
    // The old header has the same name as the one Roof.ini brings but the number 7. If the table
    // were not emptied, the old row would be reused and number 7 would remain.
    ExecOn(Astrometry(), "insert into headers (HeaderID, Name) values (7, 'Shared Header');"
                         "insert into observations (HeaderID, ObsID) values (7, 1);"
                         "insert into submissions (HeaderID, ObsID) values (7, 1);");
    // The same file twice: when the tables are emptied, each file adds a row even if its name is
    // already there. Without emptying, the second pass edits the first row, as the test with
    // quotes in names shows.
    script.Files = {sb.V10Root() + "Profiles/Roof.ini", sb.V10Root() + "Profiles/Roof.ini"};
    ASSERT_TRUE(Run(Options(true, true, false)));

    // The emptying question comes before every other one, and its second button is "Cancel" where
    // the backup-folder notice has "Exit".
    EXPECT_EQ(script.QuestionTexts().front(), "This will also empty ALL astrometry data");
    EXPECT_EQ(script.Questions.front().Captions, (std::vector<std::string>{"Continue", "Cancel"}));
    EXPECT_EQ(ProfileNames(), (Rows{{"Roof"}, {"Roof"}}));
    // Numbering starts again at 1, and two profiles naming one header still produce a single
    // header row.
    EXPECT_EQ(Headers(), (Rows{{"1", "Shared Header"}}));
    // "union all" keeps both counts as rows of their own; a plain "union" would merge the two
    // equal zeros into one row.
    EXPECT_EQ(QueryRows(Astrometry(), "select count(*) from observations union all select count(*) from submissions"),
              (Rows{{"0"}, {"0"}}));
    EXPECT_EQ(QueryRows(Settings(), "select Name from transforms"), (Rows{{"Club Set 2019"}}));
}

TEST_F(ProfilesImport, ADebugRunOrAnAnswerThatEndsItChangesNothing)
{
    struct Case {
        const char* what;
        bool debug;
        std::vector<TMsgDlgBtn> answers;
        bool chooseFiles;
        bool chooseFolder;
        std::vector<std::string> messages;
    };
    // Answers are used in the order the questions come. For the Exit case, mbOK passes the
    // emptying question and mbNo then answers the notice. All cases ask for emptying, so a run
    // that went too far would lose the 'kept' rows.
    const std::vector<Case> cases{
        {"a debug run", true, {}, true, true, {std::string(ProfilesImportedMsg)}},
        {"Cancel at the emptying question", false, {TMsgDlgBtn::mbCancel}, true, true, {}},
        {"no file chosen", false, {}, false, true, {}},
        {"Exit at the backup-folder notice", false, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbNo}, true, true, {}},
        {"the folder chooser cancelled", false, {}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a tree of its own, so a change made by one cannot hide or cause a
        // difference in the next.
        ImportSandbox box("profiles_import", {"settings.sdb", "astrometry.sdb"});
        ExecOn(box.Database("settings.sdb"), "insert into profiles values ('Roof', 'kept');");
        ExecOn(box.Database("astrometry.sdb"), "insert into headers (HeaderID, Name) values (1, 'kept');");
        // Taken after the rows above are inserted; earlier, those inserts would count as changes
        // of the run.
        const auto before = TreeBytes(box.Root());
        // The fixture has set these globals for its own sandbox. They are pointed at this box so
        // that a folder created by mistake appears where the checks below look for it.
        VXLRootDir = box.Root();
        VXLAnalysisDir = box.Root() + "NoAnalysis/";

        FakeImportReporter rep;
        TImportEngine eng(rep);
        ScriptedDialogs dialogs;
        dialogs.Answers.assign(c.answers.begin(), c.answers.end());
        // An empty file list is how the scripted chooser reports that no file was chosen; the
        // folder below works the same way.
        if (c.chooseFiles)
            for (const char* f : {"Backyard.ini", "Roof.ini"}) dialogs.Files.push_back(box.V10Root() + "Profiles/" + f);
        if (c.chooseFolder) dialogs.Folder = box.Root() + "NewBackups";
        // The options, the version 10 paths and the database folder all have to be set before
        // ProcessProfiles. Run is not used because it is tied to the fixture's engine and sandbox.
        eng.Book.BeginRun(Options(true, true, c.debug));
        ASSERT_TRUE(SetV10Paths(box.V10Root(), eng.V10, rep));
        eng.V12Path = box.DatabaseDir();
        // c.debug doubles as the expected result: a debug run goes through to the end and returns
        // true, while every answer that ends the run makes it return false.
        EXPECT_EQ(ProcessProfiles(eng, dialogs.Dialogs()), c.debug);

        EXPECT_EQ(TreeBytes(box.Root()), before);  // databases, sources, no new file
        EXPECT_FALSE(box.Exists("NewBackups"));
        EXPECT_FALSE(box.Exists("AnalysisData"));
        // Only the debug run reports the import as done; ending a run by an answer shows no
        // message at all.
        EXPECT_EQ(rep.messages, c.messages);
        EXPECT_EQ(rep.status, "Waiting");
    }
}

TEST_F(ProfilesImport, AFailedRowEndsTheRunWithNothingOfItsFile)
{
    struct Case {
        const char* what;
        std::string settingsTrigger;
        std::string astrometryTrigger;
        Rows profiles;
        Rows headers;
        std::string message;
        bool failureLine;
    };
    // The common tail of the triggers. raise(abort) makes the insert fail with the text 'refused',
    // which the message checks look for.
    const std::string refuse = " begin select raise(abort, 'refused'); end;";
    // Dome.ini is the second file and brings "Shared Header". Refusing either its profile row or
    // its header leaves Backyard's row and header 1 alone, although the two tables are in
    // different database files. Roof.ini is then not reached. In the last case all files are
    // already stored and stay.
    const std::vector<Case> cases{
        {"a profile row refused: its header goes with it, later files and the transforms wait",
         "create trigger t before insert on profiles when new.ProfileName = '" + kDome + "'" + refuse, "",
         Rows{{kBackyard}}, Rows{{"1", "C\xc3\xb4te header"}}, "Error adding " + kDome, true},
        {"a header refused: its profile row goes with it", "",
         "create trigger t before insert on headers when new.Name = 'Shared Header'" + refuse, Rows{{kBackyard}},
         Rows{{"1", "C\xc3\xb4te header"}}, "Error adding astrometry header: Shared Header", false},
        {"the transforms refused: named by their set", "create trigger t before insert on transforms" + refuse, "",
         Rows{{kBackyard}, {kDome}, {"Roof"}}, Rows{{"1", "C\xc3\xb4te header"}, {"2", "Shared Header"}},
         "Error adding transforms under Club Set 2019", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportSandbox box("profiles_import", {"settings.sdb", "astrometry.sdb"});
        // A case that leaves this text empty refuses nothing in that database.
        if (!c.settingsTrigger.empty()) ExecOn(box.Database("settings.sdb"), c.settingsTrigger);
        if (!c.astrometryTrigger.empty()) ExecOn(box.Database("astrometry.sdb"), c.astrometryTrigger);
        FakeImportReporter rep;
        TImportEngine eng(rep);
        ScriptedDialogs dialogs;
        for (const char* f : {"Backyard.ini", "Dome.ini", "Roof.ini"})
            dialogs.Files.push_back(box.V10Root() + "Profiles/" + f);
        dialogs.Folder = box.Root() + "Backups";
        eng.Book.BeginRun(Options(false, true, false));
        ASSERT_TRUE(SetV10Paths(box.V10Root(), eng.V10, rep));
        eng.V12Path = box.DatabaseDir();
        EXPECT_FALSE(ProcessProfiles(eng, dialogs.Dialogs()));

        EXPECT_EQ(QueryRows(box.Database("settings.sdb"), "select ProfileName from profiles order by rowid"),
                  c.profiles);
        EXPECT_EQ(QueryRows(box.Database("astrometry.sdb"), "select HeaderID, Name from headers order by HeaderID"),
                  c.headers);
        // Zero in all cases, for two reasons: the first two runs end before the transforms are
        // reached, and in the third the insert itself is refused.
        EXPECT_EQ(QueryRows(box.Database("settings.sdb"), "select count(*) from transforms"), (Rows{{"0"}}));
        // Each message carries SQLite's cause after the system's text.
        EXPECT_EQ(rep.messages, std::vector<std::string>{c.message + "\rrefused"});
        // Only the refused profile row adds a line to FailedSL; the other two failures are
        // reported by message alone. The count is asserted before the first entry is read.
        if (c.failureLine) {
            ASSERT_EQ(eng.Book.FailedSL.Count(), 1);
            EXPECT_EQ(eng.Book.FailedSL[0],
                      box.V10Root() + "Profiles/Dome.ini:  FAILED  Error adding " + kDome + "    refused");
        } else {
            EXPECT_EQ(eng.Book.FailedSL.Count(), 0);
        }
        EXPECT_EQ(rep.status, "Waiting");
    }
}

// Each run must fail before the file chooser opens, which the empty OpenRequests lists prove.
TEST_F(ProfilesImport, WhatEndsARunBeforeAnyFile)
{
    const std::string dir = sb.DatabaseDir();
    std::filesystem::remove(sb.Database("astrometry.sdb"));
    EXPECT_FALSE(Run(Options(false, true, false)));
    // Now both databases are missing, and the message names the settings one, so that file is
    // checked first.
    std::filesystem::remove(Settings());
    EXPECT_FALSE(Run(Options(false, true, false)));
    EXPECT_EQ(reporter.messages, (std::vector<std::string>{"The astrometry database was not found in " + dir,
                                                           "The settings database was not found in " + dir}));
    EXPECT_TRUE(script.OpenRequests.empty());

    ImportSandbox box("profiles_import", {"settings.sdb", "astrometry.sdb"});
    FakeImportReporter rep;
    TImportEngine eng(rep);
    eng.Book.BeginRun(Options(false, true, false));
    // Set directly instead of through SetV10Paths, so that ProcessProfiles itself meets a folder
    // that does not exist.
    eng.V10.V10Root = box.Root() + "Gone/";
    eng.V12Path = box.DatabaseDir();
    EXPECT_FALSE(ProcessProfiles(eng, script.Dialogs()));
    EXPECT_EQ(rep.messages, std::vector<std::string>{"The v10 directory is invalid"});
    EXPECT_TRUE(script.OpenRequests.empty());
}

// The transforms come after the profiles, so their failure makes the result false but does not
// take back the three profile rows.
TEST_F(ProfilesImport, AMissingTransformsFileKeepsTheProfilesStored)
{
    std::filesystem::remove(sb.V10Root() + "IniFiles/Common/Transforms.Ini");
    EXPECT_FALSE(Run(Options(false, true, false)));
    EXPECT_EQ(ProfileNames().size(), 3u);
    ASSERT_EQ(reporter.messages.size(), 1u);
    // Only the start of the message is compared, up to the full path; the wording after it is left
    // open.
    EXPECT_EQ(reporter.messages[0].rfind("The transforms file " + sb.V10Root() + "IniFiles/Common/Transforms.Ini", 0),
              0u)
        << reporter.messages[0];
}

TEST_F(ProfilesImport, AbortStopsBeforeTheNextFileAndTheTransforms)
{
    // The abort is raised while the second file is being worked on. Dome is still stored whole,
    // and the run stops before Roof and before the transforms, without a message.
    reporter.onProcessMessages = [this] {
        if (reporter.status == "Dome  (2/4)") engine.Book.Abort = true;
    };
    EXPECT_FALSE(Run(Options(false, true, false)));
    EXPECT_EQ(ProfileNames(), (Rows{{kBackyard}, {kDome}}));
    EXPECT_EQ(QueryRows(Settings(), "select count(*) from transforms"), (Rows{{"0"}}));
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(ProfilesImport, QuotesAndColumnNamesInNamesAreStoredAsTheyAre)
{
    // A header named like a column matched every header when its name was
    // written into the SQL text.
    ExecOn(Astrometry(), "insert into headers (HeaderID, Name) values (4, 'Other');");
    // Holds both kinds of quote, a statement end and a comment mark, each of which would break or
    // cut short an SQL text built by joining strings.
    const std::string name = "O'Brien \"Hill\"; --";
    const std::string file = sb.V10Root() + "Profiles/Quotes.ini";
    std::ofstream(file, std::ios::binary) << "[PROFILE]\nProfileName=" << name << "\n[MPC-ADES]\nHeaderName=Name\n";
    // The second pass has to find the row by this same name. One row at the end shows that the
    // look-up, and not just the insert, handles the quotes.
    script.Files = {file, file};
    ASSERT_TRUE(Run(Options(false, true, false)));
    EXPECT_EQ(ProfileNames(), (Rows{{name}}));
    EXPECT_EQ(Headers(), (Rows{{"4", "Other"}, {"5", "Name"}}));
}

TEST(ImportDialogs, TheProgramsBoxesGoThroughTheOneSeam)
{
    std::vector<TMessageRequest> seen;
    // One reply per box, used in order: the question, a file choice, a cancelled file choice and a
    // folder.
    std::vector<TMessageReply> replies{TMessageReply(mrNo), TMessageReply(mrOk, {"/x/a.ini", "/x/b.ini"}),
                                       TMessageReply(mrCancel), TMessageReply(mrOk, {"/tmp"})};
    // The handler captures both lists by reference, so they are declared before it and outlive it.
    // It takes the front reply without a check, so a test that opens more boxes must queue more
    // replies.
    TScopedMessageDlgHandler handler([&](const TMessageRequest& r) {
        seen.push_back(r);
        TMessageReply reply = replies.front();
        replies.erase(replies.begin());
        return reply;
    });
    const TImportDialogs d = PlatformImportDialogs();
    EXPECT_EQ(d.Ask({"Go?", {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, {"Continue", "Exit"}, TMsgDlgBtn::mbYes}),
              TMsgDlgBtn::mbNo);
    EXPECT_EQ(d.OpenFiles({"T", "/x/", "Ini files (*.ini)|*.ini", true}),
              (std::vector<std::string>{"/x/a.ini", "/x/b.ini"}));
    // Cancelling gives an empty list, the same result as choosing no file.
    EXPECT_TRUE(d.OpenFiles({"T", "/x/", "*.csv", true}).empty());
    // The argument works both ways: it is the folder to start from and, when the call returns
    // true, the chosen folder.
    std::string folder = "/";
    EXPECT_TRUE(d.ChooseFolder("Backups", folder));
    EXPECT_EQ(folder, "/tmp");

    // Asserted first, because the checks below index into the list.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].Msg, "Go?");
    EXPECT_EQ(seen[0].Captions, (std::vector<std::string>{"Continue", "Exit"}));
    EXPECT_EQ(seen[0].DefaultButton, TMsgDlgBtn::mbYes);
    EXPECT_EQ(seen[1].Kind, TDialogKind::dkOpenFile);
    EXPECT_EQ(seen[1].InitialDir, "/x/");
    EXPECT_EQ(seen[1].Filter, "Ini files (*.ini)|*.ini");
    EXPECT_TRUE(seen[1].MultiSelect);
    EXPECT_EQ(seen[3].Kind, TDialogKind::dkFolder);
}

TEST(ImportDialogs, DriveRootsStartAtTheHomeFolder)
{
    const std::vector<std::string> roots = DriveRoots();
    const std::string home = rtl::IncludeTrailingPathDelimiter(rtl::HomeDir());
    // A home folder that does not exist need not be listed, so the order is checked only where it
    // exists. The loop below holds for an empty list too.
    if (rtl::DirectoryExists(home)) {
        ASSERT_FALSE(roots.empty());
        EXPECT_EQ(roots.front(), home);
    }
    for (const std::string& r : roots) {
        EXPECT_EQ(r.back(), '/') << r;
        EXPECT_TRUE(rtl::DirectoryExists(r)) << r;
    }
}

}  // namespace
}  // namespace vxl
