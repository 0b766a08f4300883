// The camera and telescope lists: group files into "lookups.sdb", their
// updates into the sessions of the chosen folder's "photometry.sdb", both
// together or neither, on the fixture tree of tests/fixtures/equipment_import.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/import/equipment_importer.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/profiles_import_sandbox.h"

namespace vxl {
namespace {

using namespace vxl::testing;
using ui::TMsgDlgBtn;

// Sessions whose camera and telescope names the updates files bring up to date.
const char* kSessions =
    "insert into phsess (ID, SessName, Camera, Telescope, FocalLen) values"
    " (1, 'A', 'ST8', 'LX200', 3000), (2, 'B', 'QHY', 'C14', 3900), (3, 'C', 'Atik', 'Other', 1);";

// Each test gets its own sandbox with both databases, and the three sessions are put in anew, so
// the tests don't see one another's changes.
class EquipmentImport : public ::testing::Test {
protected:
    EquipmentImport() : sb("equipment_import", {"lookups.sdb", "photometry.sdb"})
    {
        ExecOn(sb.Database("photometry.sdb"), kSessions);
    }

    // The importer asks its questions and opens its file dialog through the scripted dialogs.
    // Files chosen and answers queued in the script must therefore be set before the call.
    bool Run(TEquipmentKind kind, bool debug = false)
    {
        return HandleProcessEquipment(kind, {sb.Root() + "V12Exports", sb.DatabaseDir(), debug}, reporter,
                                      script.Dialogs(), 200);
    }
    // The list is replaced and not added to, so a test may choose again between runs. The order
    // given here is the order in which the files are processed.
    void Choose(const std::vector<std::string>& names)
    {
        script.Files.clear();
        for (const std::string& n : names) script.Files.push_back(sb.V10Root() + "Equipment/" + n);
    }
    std::string Equipment(const std::string& name) const { return sb.V10Root() + "Equipment/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode writes the line ends just as the test gives them, on every platform, and
        // truncating drops what an earlier case left in the file.
        std::ofstream(Equipment(name), std::ios::binary | std::ios::trunc) << text;
    }
    Rows Cameras() const
    {
        // quote() shows how a value is stored: text would come back in quotes, and a missing value
        // as NULL. A plain select would hide the difference between the number -20 and the text
        // '-20'.
        return QueryRows(sb.Database("lookups.sdb"),
                         "select Camera, quote(Temp), quote(Binning) from cameras order by Camera, Temp, Binning");
    }
    Rows SessionCameras() const
    {
        // Sorted by ID, the rows line up with sessions 1, 2 and 3 as the fixture inserts them.
        return QueryRows(sb.Database("photometry.sdb"), "select Camera from phsess order by ID");
    }

    ImportSandbox sb;
    FakeImportReporter reporter;
    ScriptedDialogs script;
};

TEST(EquipmentLine, FieldsAreReadAsTheListHoldsThem)
{
    struct Case {
        TEquipmentKind kind;
        std::string line;
        std::vector<db::TValue> values;
    };
    // A whole number becomes an integer and -10.5 a real one, even when the number stands in
    // quotes as '3' does. An unquoted NULL is a missing value. Inside quotes a doubled quote is
    // one quote and a semicolon is text, while blanks around a field are dropped. The two dashes
    // in the bare name stay in it and start no comment.
    const std::vector<Case> cases{
        {TEquipmentKind::Cameras, "'SBIG ST-8XME';-20;1", {db::TValue("SBIG ST-8XME"), db::TValue(std::int64_t(-20)), db::TValue(std::int64_t(1))}},
        {TEquipmentKind::Cameras, " \"QHY600; mono\" ; -10.5 ; 2 ", {db::TValue("QHY600; mono"), db::TValue(-10.5), db::TValue(std::int64_t(2))}},
        {TEquipmentKind::Cameras, "'O''Brien''s \"Cam\"';NULL;'3'", {db::TValue("O'Brien's \"Cam\""), db::TValue(), db::TValue(std::int64_t(3))}},
        {TEquipmentKind::Cameras, "Bare name -- x;0;1", {db::TValue("Bare name -- x"), db::TValue(std::int64_t(0)), db::TValue(std::int64_t(1))}},
        {TEquipmentKind::Telescopes, "\"C14 \"\"Edge\"\"\";3910.5", {db::TValue("C14 \"Edge\""), db::TValue(3910.5)}},
        {TEquipmentKind::Telescopes, "'';3048", {db::TValue(""), db::TValue(std::int64_t(3048))}},
    };
    for (const Case& c : cases) {
        std::vector<db::TValue> values;
        std::string problem;
        ASSERT_TRUE(ParseEquipmentLine(c.kind, c.line, values, problem)) << c.line << ": " << problem;
        ASSERT_EQ(values.size(), c.values.size()) << c.line;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The kind is compared besides the text, because the integer 3 and the text "3" would
            // give the same string.
            EXPECT_EQ(values[i].GetKind(), c.values[i].GetKind()) << c.line << " #" << i;
            EXPECT_EQ(values[i].AsString(), c.values[i].AsString()) << c.line << " #" << i;
        }
    }
}

TEST(EquipmentLine, WhatIsNoRowOfTheList)
{
    // The message is compared whole, as it is what leads the user to the place. An empty Temp is
    // refused although NULL is accepted, so a missing value must be written out. A decimal comma
    // is no number, and an unclosed quote takes the rest of the line with it.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "the line is blank"},
        {"   \t", "the line is blank"},
        {"'ST8';-20", "2 values where the list has 3"},
        {"'ST8';-20;1;4", "4 values where the list has 3"},
        {"'ST8' x;-20;1", "field 1: text after the closing quote"},
        {"\"12\" Newt\";-20;1", "field 1: text after the closing quote"},
        {"'ST8;-20;1", "field 1: the quoted text does not end"},
        {"'ST8';warm;1", "Temp is not a number: \"warm\""},
        {"'ST8';-20;1.5", "Binning is not a whole number: \"1.5\""},
        {"'ST8';;1", "Temp is not a number: \"\""},
        {";-20;1", "Camera is empty"},
        {"'ST8';1,5;1", "Temp is not a number: \"1,5\""},
    };
    for (const auto& [line, expected] : cases) {
        std::vector<db::TValue> values;
        std::string problem;
        // All these lines are read as camera lines, hence the three values the messages speak of.
        EXPECT_FALSE(ParseEquipmentLine(TEquipmentKind::Cameras, line, values, problem)) << line;
        EXPECT_EQ(problem, expected) << line;
    }
}

TEST(EquipmentLine, TheUpdatesFileIsNamedAfterTheGroupFile)
{
    // Only the file's own name changes, so the folder "/Groups/" in the second example stays. The
    // extension is replaced whatever its case, but the word "Groups" is matched exactly:
    // "cameragroups2" keeps its name and just gets the new extension.
    EXPECT_EQ(EquipmentUpdatesFileName("/v10/Equipment/CameraGroups1.csv"), "/v10/Equipment/CameraUpdates1.sql");
    EXPECT_EQ(EquipmentUpdatesFileName("/Groups/TelescopeGroups.CSV"), "/Groups/TelescopeUpdates.sql");
    EXPECT_EQ(EquipmentUpdatesFileName("/x/cameragroups2.csv"), "/x/cameragroups2.sql");
}

TEST_F(EquipmentImport, ListRowsAndTheChosenFoldersSessionsTogether)
{
    // Another installation's photometry database, where a connection of the
    // program might point, keeps its sessions.
    const std::string other = sb.MakeDir("Elsewhere") + "photometry.sdb";
    // The copy is made before the first run and so holds the old names. If the importer wrote to
    // any but the chosen folder's database, the check on this copy would have something to show.
    std::filesystem::copy_file(sb.Database("photometry.sdb"), other);
    const auto sourceBefore = TreeBytes(sb.V10Root());

    Choose({"CameraGroups1.csv", "CameraGroups2.csv"});
    // The list goes into one database and the session names into another, both by the same call.
    // That is why each run is followed by a look at both.
    ASSERT_TRUE(Run(TEquipmentKind::Cameras));
    // The ST-8XME appears twice, as the two rows differ in Binning. A row is told apart by all
    // three values and not by the camera's name alone.
    EXPECT_EQ(Cameras(), (Rows{{"Atik 383L+", "-15", "2"},
                               {"O'Brien's Cam", "0", "1"},
                               {"QHY600; mono", "-10", "1"},
                               {"SBIG ST-8XME", "-20", "1"},
                               {"SBIG ST-8XME", "-20", "2"}}));
    // Sessions 1 and 2 are renamed by the first file's updates and session 3 by the second's. The
    // test for bad files relies on this split.
    EXPECT_EQ(SessionCameras(), (Rows{{"SBIG ST-8XME"}, {"QHY600; mono"}, {"Atik 383L+"}}));
    EXPECT_EQ(QueryRows(other, "select Camera from phsess order by ID"), (Rows{{"ST8"}, {"QHY"}, {"Atik"}}));

    Choose({"TelescopeGroups1.csv"});
    ASSERT_TRUE(Run(TEquipmentKind::Telescopes));
    // The focal lengths are stored as real numbers, so quote() writes 3048 as "3048.0". The
    // sessions' own column gives "3048" in the check after this one.
    EXPECT_EQ(QueryRows(sb.Database("lookups.sdb"), "select Telescope, quote(FocLen) from telescopes order by Telescope"),
              (Rows{{"C14 \"Edge\"", "3910.5"}, {"Meade LX200 12\"", "3048.0"}, {"RC 16", "3250.0"}}));
    EXPECT_EQ(QueryRows(sb.Database("photometry.sdb"), "select Telescope, FocalLen from phsess order by ID"),
              (Rows{{"Meade LX200 12\"", "3048"}, {"C14 \"Edge\"", "3900"}, {"Other", "1"}}));

    // The same list again replaces its rows.
    Choose({"CameraGroups2.csv"});
    // The two camera files gave five rows before. Reading the second one again must leave five, as
    // its rows are replaced and not doubled.
    ASSERT_TRUE(Run(TEquipmentKind::Cameras));
    EXPECT_EQ(Cameras().size(), 5u);

    // The source files stay byte for byte as they were: unlike the double-star import, this one
    // puts no mark on the files it has read.
    EXPECT_EQ(TreeBytes(sb.V10Root()), sourceBefore);
    EXPECT_TRUE(reporter.messages.empty());
    // The hourglass shows while each file's statements run, and only then.
    std::vector<std::string> cursor;
    for (const std::string& call : reporter.calls)
        if (call.rfind("cursor ", 0) == 0) cursor.push_back(call);
    // Four files were processed in the three runs, 2 + 1 + 1, and each turns the hourglass on and
    // off again, which makes eight calls. Even places must be busy and odd ones normal, so no two
    // files overlap.
    EXPECT_EQ(cursor.size(), 8u);
    for (std::size_t i = 0; i < cursor.size(); ++i) EXPECT_EQ(cursor[i], i % 2 ? "cursor normal" : "cursor busy");
    // The success notices have a single button, which tells them from the questions that need a
    // choice. There is one for each file, not one for each run.
    std::vector<std::string> done;
    for (const TCaptionQuestion& q : script.Questions)
        if (q.Buttons.size() == 1) done.push_back(q.Text);
    EXPECT_EQ(done, (std::vector<std::string>{"Camera files processed successfully", "Camera files processed successfully",
                                              "Telescope files processed successfully",
                                              "Camera files processed successfully"}));
    // One file dialog opens for each run, however many files are picked in it. The filter follows
    // the kind of list.
    ASSERT_EQ(script.OpenRequests.size(), 3u);
    EXPECT_EQ(script.OpenRequests[0].Filter, "Cameras (CameraGroups*.csv)|CameraGroups*.csv");
    EXPECT_EQ(script.OpenRequests[0].InitialDir, sb.V10Root() + "Equipment/");
    EXPECT_EQ(script.OpenRequests[1].Filter, "Telescope (TelescopeGroups*.csv)|TelescopeGroups*.csv");
}

TEST_F(EquipmentImport, ABadFileStopsTheRunWithNothingOfItWritten)
{
    // An '@' in the message stands for the equipment folder, which is known only once the sandbox
    // exists. A "-" for the updates means that the file isn't written at all, which differs from
    // an empty one.
    struct Case {
        const char* what;
        std::string groups;   // written to CameraGroups9.csv
        std::string updates;  // written to CameraUpdates9.sql unless "-"
        std::string message;
    };
    // In the last case the list itself is in order and the first update succeeds before the second
    // one fails. The rows already stored in the list must then go as well, although they are in
    // the other database.
    const std::vector<Case> cases{
        {"an empty list", "", "", "No groups found in file"},
        {"a list without its updates file", "'Z';1;1\n", "-", "The associated updates file (*.sql) \rcannot be found."},
        {"a blank line", "'Z';1;1\n\n'Y';1;1\n", "",
         "Exception adding camera groups\r" + std::string() + "@CameraGroups9.csv, line 2: the line is blank"
         "\rNothing of this file was stored."},
        {"a stray quote in a quoted name", "'Z';1;1\n\"12\" Newt\";1;1\n", "",
         "Exception adding camera groups\r@CameraGroups9.csv, line 2: field 1: text after the closing quote"
         "\rNothing of this file was stored."},
        {"updates that fail half-way",
         "'Z';1;1\n",
         "UPDATE phsess SET Camera = 'Z' WHERE ID = 1;\nUPDATE nosuchtable SET x = 1;\n",
         "Exception updating session cameras\rno such table: nosuchtable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An updates file left by the case before would be found by the case that needs it
        // missing, so it is removed first.
        std::filesystem::remove(Equipment("CameraUpdates9.sql"));
        Write("CameraGroups9.csv", c.groups);
        if (c.updates != "-") Write("CameraUpdates9.sql", c.updates);
        reporter.messages.clear();
        script.Questions.clear();
        // The bad file stands between two good ones. This shows in one run that the work before it
        // is kept and that the work after it isn't started.
        Choose({"CameraGroups1.csv", "CameraGroups9.csv", "CameraGroups2.csv"});
        EXPECT_FALSE(Run(TEquipmentKind::Cameras));

        // The file before it is stored whole; nothing of it, nothing after it.
        EXPECT_EQ(Cameras().size(), 4u);
        // Session 1 isn't named 'Z', so the update that had succeeded was taken back with the
        // rest. Session 3 still has its old name because the third file never had its turn.
        EXPECT_EQ(SessionCameras(), (Rows{{"SBIG ST-8XME"}, {"QHY600; mono"}, {"Atik"}}));
        ASSERT_EQ(reporter.messages.size(), 1u);
        std::string expected = c.message;
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, Equipment(""));
        // Just the beginning is compared, which leaves room for details that follow the message.
        EXPECT_EQ(reporter.messages[0].substr(0, expected.size()), expected);
        // The failure box shows with the normal cursor, which stays.
        EXPECT_EQ(std::count(reporter.calls.begin(), reporter.calls.end(), "box under the hourglass"), 0);
        EXPECT_FALSE(reporter.busyCursor);
        // All cases share one sandbox, so both databases go back to their starting state here. The
        // sessions are deleted before they are inserted again, or their IDs would be there twice.
        ExecOn(sb.Database("lookups.sdb"), "delete from cameras;");
        ExecOn(sb.Database("photometry.sdb"), std::string("delete from phsess;") + kSessions);
    }
}

TEST_F(EquipmentImport, ADebugRunOrAnyAnswerButYesWritesNothing)
{
    // The number of success messages also tells how far the run got: 2 means both files were read
    // through, 0 that it ended at a question.
    struct Case {
        const char* what;
        bool debug;
        std::vector<TMsgDlgBtn> answers;
        std::string commitQuestion;
        int done;  // success messages
    };
    // No at the commit question goes on as a check of the files.
    const std::vector<Case> cases{
        {"a debug run", true, {}, "Commit data to tables: OFF?", 2},
        {"No at the commit question", false, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, "Commit data to tables: ON?", 2},
        {"a debug run and No", true, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, "Commit data to tables: OFF?", 2},
        {"Cancel at the commit question", false, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}, "Commit data to tables: ON?", 0},
        {"No at the warning", false, {TMsgDlgBtn::mbNo}, "", 0},
    };
    // The bytes cover the whole sandbox, databases and source files alike, and are taken once,
    // since no case may change anything.
    const auto before = TreeBytes(sb.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script.Questions.clear();
        script.OpenRequests.clear();
        script.Answers.assign(c.answers.begin(), c.answers.end());
        Choose({"CameraGroups1.csv", "CameraGroups2.csv"});
        // A run that only checks the files counts as a success. It is false just when a question
        // ended it before any file was read.
        EXPECT_EQ(Run(TEquipmentKind::Cameras, c.debug), c.done > 0);
        EXPECT_EQ(TreeBytes(sb.Root()), before);
        const std::vector<std::string> asked = script.QuestionTexts();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].rfind("The camera/telescope imports should be \rdone AFTER importing sessions.", 0), 0u);
        // The defaults are the answers that write nothing, No at the warning and Cancel at the
        // commit question, so a hasty Enter does no harm.
        EXPECT_EQ(script.Questions[0].Default, TMsgDlgBtn::mbNo);
        if (!c.commitQuestion.empty()) {
            ASSERT_GE(asked.size(), 2u);
            EXPECT_EQ(asked[1], c.commitQuestion);
            EXPECT_EQ(script.Questions[1].Default, TMsgDlgBtn::mbCancel);
        }
        // What is left after the warning and the commit question are the success messages: 4 - 2 =
        // 2 for a full check, 2 - 2 = 0 after Cancel and 1 - 1 = 0 after No at the warning.
        EXPECT_EQ(int(asked.size()) - (c.commitQuestion.empty() ? 1 : 2), c.done);
        // The file dialog comes after both questions, so a run that is turned down never asks for
        // files.
        EXPECT_EQ(script.OpenRequests.size(), c.done > 0 ? 1u : 0u);
        EXPECT_TRUE(reporter.messages.empty());
    }
}

TEST_F(EquipmentImport, TheChosenFolderMustHoldBothDatabases)
{
    // The order matters. The photometry database isn't put back, so in the second round both are
    // missing and the message must name the lookups: they are looked for first.
    for (const char* missing : {"photometry.sdb", "lookups.sdb"}) {
        std::filesystem::remove(sb.Database(missing));
        reporter.messages.clear();
        Choose({"CameraGroups1.csv"});
        EXPECT_FALSE(Run(TEquipmentKind::Cameras));
        const std::string expected = std::string(missing) == "lookups.sdb" ? "The lookukps database was not found in "
                                                                           : "The photometry database was not found in ";
        EXPECT_EQ(reporter.messages, std::vector<std::string>{expected + sb.DatabaseDir()});
        // The databases are checked before the file dialog opens, so the user doesn't pick files
        // for a run that can't start.
        EXPECT_TRUE(script.OpenRequests.empty());
    }
}

}  // namespace
}  // namespace vxl
