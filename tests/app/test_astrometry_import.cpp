// The astrometry importer on whole runs: files into observations under the
// header chosen in the editor, imports repeated, refused files, debug runs,
// emptying, identifiers and abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/import/astrometry_importer.h"
#include "app/ui/ast_headers_form.h"
#include "controls/panels/button.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/combo_box.h"
#include "tests/app/astrometry_sandbox.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using testing::AstOptions;
using testing::AstrometrySandbox;
using Rows = std::vector<std::vector<std::string>>;

Rows Observations(AstrometrySandbox& s) { return testing::QuotedRows(*s.db, "observations", "ObsID"); }

// Every column of the three fixture files as stored under header 1, in the
// order Eros, LongName, Vesta (ObsID 1 to 3).
const Rows kFixtureRows = {
    {"1", "1", "0", "433", "'Eros'", "'00433'", "44259.2127045", "512.25", "1000.5", "1234", "5.5", "-0.25",
     "5.5123457", "-0.2612345", "5.5123", "0.0", "0.3456", "0.2345", "1.8", "-3.6", "'APASS'", "'APASS'", "11.235",
     "NULL", "'V'", "2.1235", "4", "'K'", "''", "'mpcorb'", "''"},
    {"1", "2", "0", "0", "'AbcdefghijKlmnopqrst'", "'2021 AB1'", "44301.5", "-1.0", "-1.0", "1000", "-1.0", "99.0",
     "-1.0", "99.0", "-1.0", "99.0", "0.0", "0.0", "99.0", "99.0", "'GAIA'", "'GAIA'", "99.0", "NULL", "'B'", "0.0",
     "0", "''", "''", "'userelems'", "''"},
    {"1", "3", "0", "4", "'Vesta'", "'A807 FA'", "44300.123456789", "100.12345", "-1.0", "2540", "150.1234568",
     "-10.5", "150.2", "-10.4", "150.2000001", "-10.4", "0.1235", "0.5", "99.0", "-0.36", "'UCAC4'", "'APASS'",
     "6.123", "NULL", "'R'", "2.0", "12", "'K'", "''", "'mpcorb_local'", "''"},
};

class AstrometryImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.profile->MPCData.MagBand = "R";
        s.profile->MPCData.AstCat = "ProfileAst";
        s.profile->MPCData.PhotoCat = "ProfilePhoto";
        s.profile->Charting.AutoMatchTbl = "mpcorb_local";
        s.AddHeader(1, "Home");
        s.AddHeader(2, "Away");
    }
    std::vector<std::string> Fixtures() const
    {
        return {s.AstDir() + "Eros_AST.ini", s.AstDir() + "LongName_AST.ini", s.AstDir() + "Vesta_AST.ini"};
    }
    void ChooseHome() { s.importer->AstHeader.HeaderName = "Home"; }
    void ExpectReconciled() const
    {
        const TAstrometryImportCounts& c = s.importer->Counts();
        EXPECT_EQ(c.FilesSeen, c.ObservationsAdded + c.ObservationsUpdated + c.FilesRefused);
    }

    AstrometrySandbox s;
};

TEST_F(AstrometryImportTest, FilesBecomeObservationsUnderTheHeaderChosenInTheEditor)
{
    ui::testing::TestApp();
    std::vector<std::string> asked;
    const ui::TScopedMessageDlgHandler answers([&](const ui::TMessageRequest& r) {
        asked.push_back(r.Msg);
        return ui::TMessageReply(ui::mrOk);
    });
    s.importer->RunHeaderEditor = [this](const TAstHeaderEditorSetup& setup, TMPCData& chosen) {
        return RunAstHeadersEditor(nullptr, *s.dm, setup, chosen);
    };
    s.importer->ChooseHeader = [this] { s.importer->SelectAstrometryHeader(s.V10Dir(), s.DatabaseDir(), false); };
    // No header yet: the run opens the editor, which shows the first header
    // by name ("Away"); the user picks "Home" and presses OK.
    std::string shownFirst;
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* editor = dynamic_cast<TfrmAstHeaders*>(ui::TControl::FromWidget(modal));
        ASSERT_NE(editor, nullptr);
        shownFirst = editor->cmbxHeaderName->Text();
        editor->cmbxHeaderName->SetItemIndex(editor->cmbxHeaderName->Items().IndexOf("Home"));
        editor->cmbxHeaderNameSelect(editor->cmbxHeaderName);
        editor->btnOK->PerformClick();
        if (editor->ModalResult() != ui::mrOk) {
            ADD_FAILURE() << "OK did not close the editor";
            editor->SetModalResult(ui::mrCancel);
        }
    });
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures())));
    EXPECT_EQ(shownFirst, "Away");
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(s.importer->AstHeader.HeaderName, "Home");
    EXPECT_EQ(Observations(s), kFixtureRows);
    EXPECT_TRUE(s.Failures().empty());
    EXPECT_FALSE(std::filesystem::exists(s.LogFile()));
    EXPECT_EQ(s.reporter.messages, std::vector<std::string>{"Done processing"});
    EXPECT_EQ(s.reporter.boxes, std::vector<std::string>{"information"});
    EXPECT_EQ(s.reporter.percent, 0);
    EXPECT_EQ(s.reporter.status, "Waiting");
    EXPECT_EQ(s.importer->Counts().ObservationsAdded, 3);
    ExpectReconciled();
}

TEST_F(AstrometryImportTest, AnImportRepeatedUpdatesTheSameObservations)
{
    ChooseHome();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures())));
    // Work done in version 12 since: a submission, a comment.
    s.db->ExecSQL("UPDATE observations SET SubmitID = 5, Comments = 'checked' WHERE ObsID = 3");
    // The file changed: a new magnitude.
    s.tmp.Write("V12Exports/Astrometry/Vesta_AST.ini",
                rtl::StringReplace(testing::ReadWholeFile(s.AstDir() + "Vesta_AST.ini"), "EstMag=6.1234", "EstMag=6.5"));
    s.importer->ResetCounts();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures())));

    Rows expected = kFixtureRows;
    expected[2][2] = "5";            // SubmitID kept
    expected[2][22] = "6.5";         // Mag from the file
    expected[2][28] = "'checked'";   // Comments kept
    EXPECT_EQ(Observations(s), expected);
    EXPECT_EQ(s.importer->Counts().ObservationsUpdated, 3);
    EXPECT_EQ(s.importer->Counts().ObservationsAdded, 0);
    ExpectReconciled();
    // The run's next identifier moved on all the same: a new file follows.
    EXPECT_EQ(s.importer->NextObsID(), 4);
}

// Which earlier observation a file finds: same header, the asteroid by name
// or designation (by number when it has neither), date within 5e-8 day,
// band. A blank name or designation never matches.
TEST_F(AstrometryImportTest, AnObservationIsFoundByAsteroidDateAndBand)
{
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        bool same;
    };
    const auto file = [&](const char* objectKeys, const char* dateLine, const char* band) {
        return std::string("[OBJECTINFO]\n") + objectKeys + dateLine + "[ASTROMETRY]\nMagBand=" + band + "\n";
    };
    const std::string d = "V12DateTime=44300.1234567\n";
    const Case cases[] = {
        {"same file", "Name=Ceres\n", "Name=Ceres\n", true},
        {"name as the other's designation", "Name=2021 AB\n", "Desig=2021 AB\n", true},
        {"designation alone", "Desig=2021 AB\n", "Desig=2021 AB\n", true},
        {"number alone", "Number=7\n", "Number=7\n", true},
        {"other numbers", "Number=7\n", "Number=8\n", false},
        {"two asteroids without designation", "Name=Ceres\n", "Name=Pallas\n", false},
        {"a name against a blank name", "Desig=2021 AB\n", "Name=Pallas\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.db->ExecSQL("DELETE FROM observations");
        ChooseHome();
        const std::string a = s.tmp.Write("one_AST.ini", file(c.first, d.c_str(), "V"));
        const std::string b = s.tmp.Write("two_AST.ini", file(c.second, d.c_str(), "V"));
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({a, b})));
        EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), c.same ? 1 : 2);
    }

    struct DateCase {
        const char* second;
        const char* band;
        bool same;
    };
    const DateCase dates[] = {
        {"V12DateTime=44300.12345674\n", "V", true},   // 4e-8 day later
        {"V12DateTime=44300.1234568\n", "V", false},   // the next 7-decimal day fraction
        {"V12DateTime=44300.1234567\n", "R", false},   // another band
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.second);
        s.db->ExecSQL("DELETE FROM observations");
        const std::string a = s.tmp.Write("one_AST.ini", file("Name=Ceres\n", d.c_str(), "V"));
        const std::string b = s.tmp.Write("two_AST.ini", file("Name=Ceres\n", c.second, c.band));
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({a, b})));
        EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), c.same ? 1 : 2);
    }
    // Under another header the same observation is another row.
    s.db->ExecSQL("DELETE FROM observations");
    const std::string a = s.tmp.Write("one_AST.ini", file("Name=Ceres\n", d.c_str(), "V"));
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({a})));
    s.importer->AstHeader.HeaderName = "Away";
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({a})));
    EXPECT_EQ(s.Count("SELECT COUNT(DISTINCT HeaderID) FROM observations"), 2);

    // A row written by another program with its date stored as a text is
    // found as the database compares it (the text's number).
    s.importer->AstHeader.HeaderName.clear();
    s.db->ExecSQL("DELETE FROM observations");
    ChooseHome();
    const std::int64_t home = s.Count("SELECT HeaderID FROM headers WHERE Name = 'Home'");
    s.db->ExecSQL("INSERT INTO observations (HeaderID, ObsID, AstNumber, ObsDate, MagBand) VALUES (" +
                  std::to_string(home) + ", 40, 7, '44300.1234567 d', 'V')");
    const std::string byNumber = s.tmp.Write("one_AST.ini", file("Number=7\n", d.c_str(), "V"));
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({byNumber})));
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), 1);
    EXPECT_EQ(s.Count("SELECT typeof(ObsDate) = 'real' FROM observations WHERE ObsID = 40"), 1);
}

TEST_F(AstrometryImportTest, FilesWithoutAnObservationAreRefusedWithALine)
{
    struct Case {
        const char* what;
        const char* name;     // nullptr: the file does not exist
        const char* content;
        const char* line;     // part of the failure line
    };
    const Case cases[] = {
        {"missing", nullptr, "", "file not found"},
        {"empty", "Empty_AST.ini", "", "no [OBJECTINFO] section"},
        {"a session file picked through All files", "Foreign_SESS.ini",
         "[SESSION]\nName=Ceres\nJD=2459300.5\n", "no [OBJECTINFO] section"},
        {"plain text", "notes.txt", "just some notes\n", "no [OBJECTINFO] section"},
        {"no name, designation or number", "NoName_AST.ini", "[OBJECTINFO]\nName=  \nV12DateTime=44300.5\n",
         "no asteroid name, designation or number"},
        {"no date", "NoDate_AST.ini", "[OBJECTINFO]\nName=Ceres\nUTDate=2021-04-14\n", "no observation date"},
        {"a date of 0", "ZeroDate_AST.ini", "[OBJECTINFO]\nName=Ceres\nV12DateTime=0.0000000\n",
         "no observation date"},
        {"a number key holding text", "BadX_AST.ini",
         "[OBJECTINFO]\nName=Ceres\nV12DateTime=44300.5\n[ASTROMETRY]\nXPos=12,5\n", "XPos: \"12,5\" is not a number"},
        {"a count beyond its field", "BadCount_AST.ini",
         "[OBJECTINFO]\nName=Ceres\nV12DateTime=44300.5\n[STARS]\nCount=70000\n", "Count: 70000 does not fit"},
    };
    ChooseHome();
    std::vector<std::string> paths;
    for (const Case& c : cases)
        paths.push_back(c.name ? s.tmp.Write(c.name, c.content) : s.tmp.Path("Gone_AST.ini"));
    paths.push_back(s.AstDir() + "Eros_AST.ini");
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(paths)));

    const std::vector<std::string> lines = s.Failures();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NE(lines[i].find(cases[i].line), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find(": Error reading data. Observation not added\r    "), lines[i].find(':')) << lines[i];
    }
    // Only the good file became an observation, with the next identifier.
    EXPECT_EQ(Observations(s), Rows{kFixtureRows[0]});
    EXPECT_EQ(s.importer->Counts().FilesRefused, int(std::size(cases)));
    ExpectReconciled();
    // The log is saved, announced and shown.
    EXPECT_EQ(testing::ReadWholeFile(s.LogFile()).find(cases[0].line) != std::string::npos, true);
    ASSERT_FALSE(s.reporter.messages.empty());
    EXPECT_EQ(s.reporter.messages.front().rfind("Done processing\rThere were 9 errors reported.\rThey were saved in " +
                                                     s.LogFile() + "\r\rClick OK to review the errors list.",
                                                 0),
              0u);
    EXPECT_EQ(s.reporter.logsShown.size(), 1u);
    // An information box first, the plain box naming the log last.
    EXPECT_EQ(s.reporter.boxes.front(), "information");
    EXPECT_EQ(s.reporter.boxes.back(), "plain");
    EXPECT_EQ(s.reporter.messages.back(), "Errors saved in " + s.LogFile());

    // A later run without errors removes the log and says only that it is done.
    s.reporter.messages.clear();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({s.AstDir() + "Vesta_AST.ini"})));
    EXPECT_FALSE(std::filesystem::exists(s.LogFile()));
    EXPECT_EQ(s.reporter.messages, std::vector<std::string>{"Done processing"});
}

TEST_F(AstrometryImportTest, ReadingTakesTheKeysAndTheirDefaults)
{
    struct Case {
        const char* what;
        const char* text;
        double logSNR;
        const char* astCat;
        const char* photoCat;
        const char* band;
        const char* table;
    };
    const char* head = "[OBJECTINFO]\nName=Ceres\nV12DateTime=44300.5\n";
    const Case cases[] = {
        {"SNR without logSNR", "SNR=100\n", 2, "ProfileAst", "ProfilePhoto", "R", "mpcorb_local"},
        {"SNR of 0", "SNR=0\n", 0, "ProfileAst", "ProfilePhoto", "R", "mpcorb_local"},
        {"negative SNR", "SNR=-5\n", 0, "ProfileAst", "ProfilePhoto", "R", "mpcorb_local"},
        {"logSNR first", "SNR=100\nlogSNR=1.234567\n", 1.23457, "ProfileAst", "ProfilePhoto", "R", "mpcorb_local"},
        {"Catalog over AstCat and PhotoCat", "[ASTROMETRY]\nCatalog=GAIA\nAstCat=UCAC4\nPhotoCat=APASS\n", 0, "GAIA",
         "GAIA", "R", "mpcorb_local"},
        {"AstCat and PhotoCat", "[ASTROMETRY]\nAstCat=UCAC4\nPhotoCat=APASS\nMagBand=Vmag12\n", 0, "UCAC4", "APASS",
         "Vmag1", "mpcorb_local"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rtl::TMemIniFile ini;
        ini.SetText(std::string(head) + c.text);
        TAstrometryObservation obs;
        std::string problem;
        ASSERT_TRUE(ReadAstrometryFile(ini, *s.profile, obs, problem)) << problem;
        EXPECT_DOUBLE_EQ(double{obs.logSNR}, c.logSNR);
        EXPECT_EQ(obs.AstCat.str(), c.astCat);
        EXPECT_EQ(obs.PhotoCat.str(), c.photoCat);
        EXPECT_EQ(obs.MagBand.str(), c.band);
        EXPECT_EQ(obs.AMTable.str(), c.table);
    }
}

TEST_F(AstrometryImportTest, ADebugRunLeavesTheDatabaseAsItWas)
{
    ChooseHome();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({s.AstDir() + "Eros_AST.ini"})));
    s.db->ExecSQL("INSERT INTO submissions (HeaderID, ObsID, SubmitID) VALUES (1, 1, 1)");
    s.db->Close();
    s.dm->fdcnxAstrometry.Close();
    const std::string before = testing::ReadWholeFile(s.DatabaseDir() + "astrometry.sdb");
    s.reporter.questions.clear();
    s.importer->ResetCounts();

    // Emptying asked for, a file already there and new ones.
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures()), AstOptions(true, true)));
    s.dm->fdcnxAstrometry.Close();
    EXPECT_EQ(testing::ReadWholeFile(s.DatabaseDir() + "astrometry.sdb"), before);
    EXPECT_TRUE(s.reporter.questions.empty());
    // Everything was read and searched all the same.
    EXPECT_EQ(s.importer->Counts().ObservationsUpdated, 1);
    EXPECT_EQ(s.importer->Counts().ObservationsAdded, 2);
    ExpectReconciled();
}

TEST_F(AstrometryImportTest, EmptyingAsksAndKeepsTheHeaders)
{
    ChooseHome();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures())));
    s.db->ExecSQL("INSERT INTO submissions (HeaderID, ObsID, SubmitID) VALUES (1, 1, 1)");

    // Cancelled: nothing deleted, nothing imported.
    s.reporter.yesNoAnswers = {false};
    EXPECT_FALSE(s.Run(AstrometrySandbox::Entries(Fixtures()), AstOptions(true, false)));
    EXPECT_EQ(s.reporter.questions.back(),
              "This will delete observations and submissions\rThe headers tables will NOT be cleared");
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), 3);

    // A header that is gone stops the run before anything is deleted.
    s.reporter.questions.clear();
    s.importer->AstHeader.HeaderName = "Gone";
    EXPECT_FALSE(s.Run(AstrometrySandbox::Entries(Fixtures()), AstOptions(true, false)));
    EXPECT_EQ(s.reporter.messages.back(), "Cannot find ID for Gone");
    EXPECT_TRUE(s.reporter.questions.empty());
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), 3);
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM submissions"), 1);

    // Confirmed: observations and submissions go, the headers stay, and the
    // identifiers start again at 1.
    s.importer->AstHeader.HeaderName = "Home";
    s.reporter.yesNoAnswers = {true};
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({s.AstDir() + "Vesta_AST.ini"}), AstOptions(true, false)));
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM submissions"), 0);
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM headers"), 2);
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(ObsID || ':' || AstName) FROM observations").AsString(),
              "1:Vesta");
}

TEST_F(AstrometryImportTest, NewIdentifiersFollowTheWholeTableAndHeadersAreFoundByTheirOwnName)
{
    // An observation of another header holds the highest identifier.
    s.db->ExecSQL("INSERT INTO observations (HeaderID, ObsID, AstName, ObsDate, MagBand) VALUES (2, 7, 'Juno', 1, 'V')");
    // Headers named like a column and with quotes are only themselves.
    s.AddHeader(3, "Name");
    s.AddHeader(4, "O'Brien \"dome\"; --");
    struct Case {
        const char* header;
        std::int64_t id;
    };
    const Case cases[] = {{"Name", 3}, {"O'Brien \"dome\"; --", 4}};
    std::int64_t next = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        s.importer->AstHeader.HeaderName = c.header;
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({s.AstDir() + "Eros_AST.ini"})));
        EXPECT_EQ(s.db->ExecSQLScalar("SELECT HeaderID FROM observations WHERE ObsID = ?", {next}).AsInteger(), c.id);
        ++next;
    }
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT AstName || HeaderID FROM observations WHERE ObsID = 7").AsString(), "Juno2");
    // Texts with quotes go in as they are, and are found again.
    const std::string odd = s.tmp.Write("Odd_AST.ini", "[OBJECTINFO]\nName=O'Neil \"x\"\nV12DateTime=44300.5\n");
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({odd, odd})));
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations WHERE AstName = 'O''Neil \"x\"'"), 1);
}

TEST_F(AstrometryImportTest, AbortStopsBetweenFilesAndTheLogIsSaved)
{
    ChooseHome();
    const std::string bad = s.tmp.Write("Bad_AST.ini", "[OBJECTINFO]\nName=Ceres\n");
    std::vector<std::string> running;
    s.importer->OnRunning = [&](bool on) { running.push_back(on ? "on" : "off"); };
    int pumps = 0;
    // The Abort button is pressed while the second file's progress shows.
    s.reporter.onProcessMessages = [&] {
        if (++pumps == 2) s.engine->Book.Abort = true;
    };
    const std::vector<std::string> files{bad, s.AstDir() + "Eros_AST.ini", s.AstDir() + "Vesta_AST.ini"};
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(files)));
    EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), 0);
    EXPECT_EQ(s.importer->Counts().FilesSeen, 1);
    EXPECT_EQ(running, (std::vector<std::string>{"on", "off"}));
    EXPECT_NE(testing::ReadWholeFile(s.LogFile()).find("Bad_AST.ini"), std::string::npos);
    EXPECT_EQ(s.reporter.logsShown.size(), 1u);
}

// The last box of an aborted run says that the run stopped and how far it
// got (ticked files taken up of all ticked, observations written), so that
// it is not taken for a whole run; the failure log follows as after any run.
TEST(AstrometryImportAbort, TheLastBoxSaysTheRunStoppedAndHowFarItGot)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;     // names in the fixture folder, or "Bad" for a refused file
        std::vector<std::string> unticked;  // of files
        bool debug;
        int abortAtPump;  // the file whose progress shows when Abort is pressed (from 1)
        std::string first;  // the box's first line
        std::int64_t rows;  // observations in the database afterwards
    };
    const Case cases[] = {
        {"two of three written", {"Eros", "LongName", "Vesta"}, {}, false, 3,
         "Processing stopped: the run was aborted after 2 of 3 files; 2 observation(s) written", 2},
        {"a refused file and an unticked one", {"Eros", "Bad", "LongName", "Vesta"}, {"LongName"}, false, 4,
         "Processing stopped: the run was aborted after 2 of 3 files; 1 observation(s) written", 1},
        {"a debug run writes nothing", {"Eros", "LongName", "Vesta"}, {}, true, 3,
         "Processing stopped: the run was aborted after 2 of 3 files; 0 observation(s) written", 0},
        {"aborted before the first file", {"Eros", "LongName"}, {}, false, 1,
         "Processing stopped: the run was aborted after 0 of 2 files; 0 observation(s) written", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AstrometrySandbox s;
        s.AddHeader(1, "Home");
        s.importer->AstHeader.HeaderName = "Home";
        const std::string bad = s.tmp.Write("Bad_AST.ini", "[OBJECTINFO]\nName=Ceres\n");
        std::vector<std::string> paths, unticked;
        for (const std::string& f : c.files) {
            paths.push_back(f == "Bad" ? bad : s.AstDir() + f + "_AST.ini");
            if (std::count(c.unticked.begin(), c.unticked.end(), f)) unticked.push_back(paths.back());
        }
        int pumps = 0;
        s.reporter.onProcessMessages = [&] {
            if (++pumps == c.abortAtPump) s.engine->Book.Abort = true;
        };
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(paths, unticked), AstOptions(false, c.debug)));
        EXPECT_EQ(s.Count("SELECT COUNT(*) FROM observations"), c.rows);
        ASSERT_FALSE(s.reporter.messages.empty());
        EXPECT_EQ(s.reporter.boxes.front(), "information");
        const bool refused = std::count(c.files.begin(), c.files.end(), "Bad") > 0;
        if (refused) {
            // The log is kept as after a whole run: saved, counted in the box and shown.
            EXPECT_EQ(s.reporter.messages.front(), c.first + "\rThere were 1 errors reported.\rThey were saved in " +
                                                       s.LogFile() + "\r\rClick OK to review the errors list.");
            EXPECT_NE(testing::ReadWholeFile(s.LogFile()).find("Bad_AST.ini"), std::string::npos);
            EXPECT_EQ(s.reporter.logsShown.size(), 1u);
        } else {
            EXPECT_EQ(s.reporter.messages, std::vector<std::string>{c.first});
            EXPECT_FALSE(std::filesystem::exists(s.LogFile()));
        }
        for (const std::string& call : s.reporter.calls) EXPECT_NE(call, "progress astrometry 100");
    }
}

// The meter stands at 100 % while "Done processing" shows, and only then
// goes back to 0; the run window has gone before the box, whether the run
// ends with errors or without.
TEST_F(AstrometryImportTest, TheMeterIsFullAndTheRunWindowGoneWhileDoneProcessingShows)
{
    ChooseHome();
    const std::string bad = s.tmp.Write("Bad_AST.ini", "[OBJECTINFO]\nName=Ceres\n");
    const struct {
        const char* what;
        std::vector<std::string> files;
    } cases[] = {
        {"no error", Fixtures()},
        {"an error", {s.AstDir() + "Eros_AST.ini", bad}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.reporter.calls.clear();
        ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(c.files)));
        const auto& calls = s.reporter.calls;
        const auto box = std::find_if(calls.begin(), calls.end(),
                                      [](const std::string& l) { return l.rfind("message Done processing", 0) == 0; });
        ASSERT_NE(box, calls.end());
        int shownAt = -1;
        std::string window;
        for (auto l = calls.begin(); l != box; ++l) {
            if (l->rfind("progress astrometry ", 0) == 0) shownAt = std::stoi(l->substr(20));
            if (*l == "window show" || *l == "window close") window = *l;
        }
        EXPECT_EQ(shownAt, 100);
        EXPECT_EQ(window, "window close");
        EXPECT_EQ(s.reporter.percent, 0);
    }
}

// The lines a file leaves in the log when its row cannot be written, or the
// row its search found cannot be changed.
TEST_F(AstrometryImportTest, RowsThatCannotBeWrittenLeaveTheKindsLines)
{
    ChooseHome();
    const std::string eros = s.AstDir() + "Eros_AST.ini";
    s.db->ExecSQL("CREATE TRIGGER full BEFORE INSERT ON observations BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({eros})));
    EXPECT_EQ(s.Failures(), std::vector<std::string>{"Eros_AST.ini: Error add/edit obs record\r    disk full"});

    s.db->ExecSQL("DROP TRIGGER full");
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({eros})));
    ASSERT_TRUE(s.Failures().empty());
    // The row found by the search is held back from the update.
    s.db->ExecSQL("CREATE TRIGGER held BEFORE UPDATE ON observations BEGIN SELECT RAISE(IGNORE); END");
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries({eros})));
    EXPECT_EQ(s.Failures(), std::vector<std::string>{eros + ": Error retrieving an existing record"});

    // A search that cannot run names the file's path and the cause.
    s.db->ExecSQL("DROP TRIGGER held");
    s.db->ExecSQL("ALTER TABLE observations RENAME COLUMN AstDesig TO Designation");
    s.engine->Book.BeginRun({});
    EXPECT_EQ(s.importer->ImportAstFile(eros, 1, 9), TAstImportResult::Refused);
    ASSERT_EQ(s.Failures().size(), 1u);
    EXPECT_EQ(s.Failures()[0].rfind(eros + ": Error looking for previous observation\r    ", 0), 0u)
        << s.Failures()[0];
    EXPECT_NE(s.Failures()[0].find("AstDesig"), std::string::npos) << s.Failures()[0];
}

// A failure the file importer does not expect ends the file loop with its
// "Error adding: " line; the report says the run stopped there, and the meter
// does not fill.
TEST_F(AstrometryImportTest, AFailureEscapingTheFileImporterEndsTheLoop)
{
    ChooseHome();
    s.importer->BeforeFile = [](const std::string& file) {
        if (file.find("LongName") != std::string::npos) throw std::runtime_error("out of memory");
    };
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(Fixtures())));
    EXPECT_EQ(s.Failures(), std::vector<std::string>{"Error adding: LongName_AST.ini\rout of memory"});
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(AstName) FROM observations").AsString(), "Eros");
    EXPECT_EQ(s.importer->Counts().FilesSeen, 2);
    ExpectReconciled();
    ASSERT_EQ(s.reporter.messages.size(), 2u);
    EXPECT_EQ(s.reporter.messages[0].rfind("Processing stopped: an error ended the run at file 2 of 3 files; "
                                           "1 observation(s) written\rThere were 1 errors reported.",
                                           0),
              0u)
        << s.reporter.messages[0];
    EXPECT_EQ(s.reporter.logsShown.size(), 1u);
    for (const std::string& c : s.reporter.calls) EXPECT_NE(c, "progress astrometry 100");
}

TEST_F(AstrometryImportTest, UntickedEntriesAndAMissingDatabaseAreLeftAlone)
{
    ChooseHome();
    const std::vector<std::string> files = Fixtures();
    ASSERT_TRUE(s.Run(AstrometrySandbox::Entries(files, {files[1]})));
    EXPECT_EQ(s.db->ExecSQLScalar("SELECT group_concat(AstName) FROM observations").AsString(), "Eros,Vesta");
    // Every entry moved the meter, ticked or not: the share done before it,
    // 100 % once all are done, 0 afterwards.
    std::vector<std::string> steps;
    for (const std::string& c : s.reporter.calls)
        if (c.rfind("progress astrometry ", 0) == 0) steps.push_back(c.substr(20));
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "33", "67", "100", "0"}));

    s.reporter.messages.clear();
    s.engine->Book.BeginRun({});
    EXPECT_FALSE(s.importer->ProcessAstrometry(s.Root()));
    EXPECT_EQ(s.reporter.messages, std::vector<std::string>{"The astrometry database was not found in " + s.Root()});
}

}  // namespace
}  // namespace vxl
