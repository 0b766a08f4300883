// The profile and equipment imports under hostile files: files that cannot
// be read (a folder, a FIFO, no permission), empty files and files of
// another kind, bytes that are not UTF-8, lines of several megabytes, texts
// that look like SQL, quotes or column names, truncated lists, and updates
// files that try to end the transaction they share with the list rows. A
// refused file ends the run with a message and leaves every database byte
// for byte as it was; a taken file stores its texts as read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/import/equipment_importer.h"
#include "app/import/profiles_importer.h"
#include "tests/app/core_import_sandbox.h"
#include "tests/app/fake_import_reporter.h"
#include "tests/app/profiles_import_sandbox.h"

namespace vxl {
namespace {

using namespace vxl::testing;

// How a hostile file is put on disk.
enum class TMade : std::uint8_t { Bytes, Folder, Fifo, Unreadable };

// Puts bytes (or a folder or FIFO) at path; false when the case cannot be
// made here (the superuser reads every file).
bool Make(const std::string& path, TMade how, const std::string& bytes)
{
    // Clears whatever an earlier case left at this path, be it a file, a folder or a FIFO. Without
    // it create_directory would return false for an existing folder, mkfifo would fail, and the
    // case would be skipped unnoticed.
    std::filesystem::remove_all(path);
    switch (how) {
    case TMade::Folder: return std::filesystem::create_directory(path);
    case TMade::Fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case TMade::Unreadable:
        // Permission bits do not stop the superuser from reading, so the case would not be
        // hostile; false makes the caller skip it.
        if (::geteuid() == 0) return false;
        // The stream is a temporary, so the bytes are written and the file closed at the end of
        // this statement, before the permissions are taken away.
        std::ofstream(path, std::ios::binary) << bytes;
        return ::chmod(path.c_str(), 0) == 0;
    case TMade::Bytes: std::ofstream(path, std::ios::binary) << bytes; return true;
    }
    // Reached only by a value outside the enumeration, since each case above returns.
    return false;
}

// 3 << 20 is 3 * 1,048,576 = 3,145,728 characters.
const std::string kMB3(3 << 20, 'N');

// ------------------------------------------------------------ profiles

class ProfilesHostile : public ::testing::Test {
protected:
    ProfilesHostile() : sb("profiles_import", {"settings.sdb", "astrometry.sdb"})
    {
        script.Folder = sb.MakeDir("Backups");
        // Bystander rows that no run here may touch. Stored leaves them out by name, and the tests
        // check their "kept" text separately.
        ExecOn(sb.Database("settings.sdb"),
               "insert into profiles values ('Other', 'kept'); insert into transforms values ('Other', 'kept');");
        // With HeaderID 1 taken, the first header an import adds is expected to get 2.
        ExecOn(sb.Database("astrometry.sdb"), "insert into headers (HeaderID, Name) values (1, 'Other');");
    }
    bool Run() { return RunProfiles(engine, sb, script, RunOptions(false, false, true, false)); }
    std::string Transforms() const { return sb.V10Root() + "IniFiles/Common/Transforms.Ini"; }
    // Gives the rows the import added, in the order they went in. Table and column are pasted into
    // the SQL as they stand, so pass fixed names only.
    Rows Stored(const std::string& table, const std::string& column) const
    {
        return QueryRows(sb.Database("settings.sdb"),
                         "select " + column + " from " + table + " where " + column + " <> 'Other' order by rowid");
    }

    // The order of these members matters: folders asks sb for its paths while it is being built,
    // and engine is built on reporter.
    ImportSandbox sb;
    ScopedInstallFolders folders{sb.Root(), sb.MakeDir("AnalysisData")};
    FakeImportReporter reporter;
    TImportEngine engine{reporter};
    ScriptedDialogs script;
};

// Runs one bad file at a time, either the chosen profile file or the transforms file read after
// it. Each run must fail with exactly one message that names the file. The two kinds differ in
// what remains: a bad profile file leaves the databases unchanged, while a bad transforms file
// comes too late to undo the good profile.
TEST_F(ProfilesHostile, AProfileOrTransformsFileThatCannotBeTakenEndsTheRunAndWritesNothing)
{
    struct Case {
        const char* what;
        bool transforms;  // the case is the transforms file, else the chosen profile file
        TMade how;
        std::string bytes;
        std::string message;  // the start of the one message, after the file's path
    };
    // The "\r" in a message parts its headline from the detail. The binary case passes its length,
    // 10, because the text ends in two zero bytes that a plain literal would lose.
    const std::vector<Case> cases = {
        {"a folder", false, TMade::Folder, "", " could not be read\rCannot read file"},
        {"a FIFO", false, TMade::Fifo, "", " could not be read\rCannot read file"},
        {"no read permission", false, TMade::Unreadable, "[PROFILE]\nProfileName=X\n", " could not be read\r"},
        {"an empty file", false, TMade::Bytes, "", " holds no profile"},
        {"binary bytes", false, TMade::Bytes, std::string("\x89PNG\r\n\x1a\n\x00\x00", 10), " holds no profile"},
        {"a session file", false, TMade::Bytes, "[SESSIONS]\nSessionCount=1\n[S1]\nDATA=1;x\n", " holds no profile"},
        {"the transforms file a folder", true, TMade::Folder, "", " could not be read\rCannot read file"},
        {"the transforms file empty", true, TMade::Bytes, "", " names no set"},
        {"the transforms file without a set name", true, TMade::Bytes, "[TRANSFORMS]\nCount=0\n", " names no set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string profile = sb.V10Root() + "Profiles/Hostile.ini";
        const std::string target = c.transforms ? Transforms() : profile;
        // A transforms case needs a good profile file, or the run would end before it came to the
        // transforms file.
        if (c.transforms) Make(profile, TMade::Bytes, "[PROFILE]\nProfileName=Fine\n");
        if (!Make(target, c.how, c.bytes)) continue;
        script.Files = {profile};
        // With a good transforms file the profile's own row would be the
        // only write; with a bad one the good profile before it stays.
        const auto before = TreeBytes(sb.DatabaseDir());
        reporter.messages.clear();
        EXPECT_FALSE(Run());
        ASSERT_EQ(reporter.messages.size(), 1u);
        const std::string what = c.transforms ? "The transforms file " : "The profile file ";
        // rfind with position 0 can only match at the start, so this checks the beginning of the
        // message and leaves the rest of its wording open.
        EXPECT_EQ(reporter.messages[0].rfind(what + target + c.message, 0), 0u) << reporter.messages[0];
        if (c.transforms) {
            EXPECT_EQ(Stored("profiles", "ProfileName"), (Rows{{"Fine"}}));
            EXPECT_TRUE(Stored("transforms", "Name").empty());
            // Takes the stored profile and its header out again, so that the next case finds the
            // databases as the fixture set them up.
            ExecOn(sb.Database("settings.sdb"), "delete from profiles where ProfileName = 'Fine';");
            ExecOn(sb.Database("astrometry.sdb"), "delete from headers where Name = 'Fine';");
            // The target may be a folder by now, and copy_file refuses a target that exists, so it
            // is removed before the good file is put back.
            std::filesystem::remove_all(target);
            std::filesystem::copy_file(std::string(VXL_FIXTURES_DIR) + "/profiles_import/IniFiles/Common/Transforms.Ini",
                                       target);
        } else {
            // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of whole
            // databases.
            EXPECT_TRUE(TreeBytes(sb.DatabaseDir()) == before) << "a database changed";
        }
        std::filesystem::remove_all(profile);
    }
}

// Imports names that would do harm if they were pasted into SQL. Each must come back character for
// character, and a second run must find that row again instead of adding one or hitting the
// 'Other' rows.
TEST_F(ProfilesHostile, NamesAreStoredAsReadAndFindOnlyTheirOwnRows)
{
    struct Case {
        const char* what;
        std::string profile;     // the profile file's bytes
        std::string transforms;  // the transforms file's bytes
        std::string name;        // the profile row and header stored
        std::string setName;
    };
    // Put between double quotes, the first set name would read "" OR ""="", which is true for
    // every row. A name equal to a column's name is risky because SQLite reads a double-quoted
    // word as a column where it can, and the column always equals itself. In the last case the
    // single byte FC becomes the UTF-8 pair C3 BC, and E9 becomes C3 A9.
    const std::vector<Case> cases = {
        {"SQL and quotes", "[PROFILE]\nProfileName=x'); DELETE FROM profiles; --\n",
         "[TRANSFORMS]\nSetName=\" OR \"\"=\"\n", "x'); DELETE FROM profiles; --", "\" OR \"\"=\""},
        {"column names", "[PROFILE]\nProfileName=ProfileName\n", "[TRANSFORMS]\nSetName=Name\n", "ProfileName", "Name"},
        {"Windows-1252 bytes", "[PROFILE]\nProfileName=J\xFCrgen\n", "[TRANSFORMS]\nSetName=Club S\xE9t\n",
         "J\xC3\xBCrgen", "Club S\xC3\xA9t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = sb.V10Root() + "Profiles/Hostile.ini";
        Make(file, TMade::Bytes, c.profile);
        Make(Transforms(), TMade::Bytes, c.transforms);
        // Taken after the hostile files are in place, so a difference later can only come from the
        // import.
        const auto sources = TreeBytes(sb.V10Root());
        script.Files = {file};
        reporter.messages.clear();
        // Twice: the second run finds the rows the first stored.
        ASSERT_TRUE(Run());
        ASSERT_TRUE(Run());
        EXPECT_EQ(reporter.messages, (std::vector<std::string>(2, std::string(ProfilesImportedMsg))));
        EXPECT_EQ(Stored("profiles", "ProfileName"), (Rows{{c.name}}));
        EXPECT_EQ(Stored("transforms", "Name"), (Rows{{c.setName}}));
        // Two runs leave one new header with number 2, so the second run took up the first one's
        // row.
        EXPECT_EQ(QueryRows(sb.Database("astrometry.sdb"), "select HeaderID, Name from headers order by HeaderID"),
                  (Rows{{"1", "Other"}, {"2", c.name}}));
        // "union all" keeps both rows; a plain union would merge the two equal values into one.
        EXPECT_EQ(QueryRows(sb.Database("settings.sdb"),
                            "select Settings from profiles where ProfileName = 'Other' union all "
                            "select Settings from transforms where Name = 'Other'"),
                  (Rows{{"kept"}, {"kept"}}));
        EXPECT_TRUE(TreeBytes(sb.V10Root()) == sources) << "a source file changed";
        // Clears the added rows so that the next case again starts with the bystanders alone and
        // its header gets number 2.
        ExecOn(sb.Database("settings.sdb"),
               "delete from profiles where ProfileName <> 'Other'; delete from transforms where Name <> 'Other';");
        ExecOn(sb.Database("astrometry.sdb"), "delete from headers where HeaderID <> 1;");
    }
}

TEST_F(ProfilesHostile, LinesOfMegabytesAreStoredWhole)
{
    // "Notes=" and the line end add 7 characters, making a line of 3,145,735.
    const std::string line = "Notes=" + kMB3 + "\n";
    const std::string file = sb.V10Root() + "Profiles/Big.ini";
    Make(file, TMade::Bytes, "[PROFILE]\nProfileName=Big\n[OBSERVER]\n" + line);
    Make(Transforms(), TMade::Bytes, "[TRANSFORMS]\nSetName=Big\n" + line);
    const auto sources = TreeBytes(sb.V10Root());
    script.Files = {file};
    ASSERT_TRUE(Run());
    for (const std::string table : {"profiles", "transforms"}) {
        // The highest rowid belongs to the row this run added, since the 'Other' row was there
        // before.
        const Rows text = QueryRows(sb.Database("settings.sdb"), "select Settings from " + table + " order by rowid desc limit 1");
        // The search includes the line end, so text cut short or broken into pieces would not
        // match.
        EXPECT_NE(text[0][0].find(line), std::string::npos) << table;
    }
    EXPECT_TRUE(TreeBytes(sb.V10Root()) == sources) << "a source file changed";
}

// ------------------------------------------------------------ equipment

class EquipmentHostile : public ::testing::Test {
protected:
    EquipmentHostile() : sb("equipment_import", {"lookups.sdb", "photometry.sdb"})
    {
        // The session row that the updates files aim at. If its camera turns from 'ST8' to 'Z', an
        // update got through.
        ExecOn(sb.Database("photometry.sdb"), "insert into phsess (ID, SessName, Camera) values (1, 'A', 'ST8');");
    }
    bool Run(const std::string& groupFile)
    {
        // Only the list is chosen here. The importer finds the updates file itself: for
        // CameraGroups7.csv the tests place CameraUpdates7.sql in the same folder.
        script.Files = {groupFile};
        // Cleared for each run, so that a count of messages belongs to that run alone.
        reporter.messages.clear();
        return HandleProcessEquipment(TEquipmentKind::Cameras, {sb.V10Root(), sb.DatabaseDir(), false}, reporter,
                                      script.Dialogs(), 200);
    }
    std::string Equipment(const std::string& name) const { return sb.V10Root() + "Equipment/" + name; }
    Rows Cameras() const
    {
        // quote() shows the stored type as well: a number comes back as 1, the same text as '1',
        // and a null as NULL. An expected "1" therefore also proves that a number was stored.
        return QueryRows(sb.Database("lookups.sdb"), "select Camera, quote(Temp), quote(Binning) from cameras order by rowid");
    }

    ImportSandbox sb;
    FakeImportReporter reporter;
    ScriptedDialogs script;
};

// The list rows and the session updates must succeed or fail together. A case spoils either file,
// and afterwards the whole sandbox must equal its earlier state, even where the list was good and
// only the updates failed.
TEST_F(EquipmentHostile, AFileThatCannotBeTakenWritesNothingAnywhere)
{
    struct Case {
        const char* what;
        TMade groupsMade;
        std::string groups;
        TMade updatesMade;
        std::string updates;
        std::string message;  // the start of the one message
    };
    // A good list line and a good update, so that in each case only the other file, or what is
    // added to these, can cause the refusal.
    const std::string row = "'Z';1;1\n";
    const std::string update = "UPDATE phsess SET Camera = 'Z' WHERE ID = 1;\n";
    // The SQL line splits at its semicolons into 'Y', 1), DROP TABLE cameras, -- and 1, hence 5
    // values where 3 belong. The line cut short has an empty third value, so Binning is blamed.
    // The NUL case gives its length, 5, to keep the bytes after the zero. The last four try to end
    // the shared transaction or to change which databases are attached.
    const std::vector<Case> cases = {
        {"the list a folder", TMade::Folder, "", TMade::Bytes, update, "Exception adding camera groups\rCannot read file"},
        {"the list a FIFO", TMade::Fifo, "", TMade::Bytes, update, "Exception adding camera groups\rCannot read file"},
        {"the list unreadable", TMade::Unreadable, row, TMade::Bytes, update, "Exception adding camera groups\rCannot open"},
        {"the updates a folder", TMade::Bytes, row, TMade::Folder, "", "Exception updating session cameras\rCannot read file"},
        {"the updates unreadable", TMade::Bytes, row, TMade::Unreadable, update,
         "Exception updating session cameras\rCannot open"},
        {"a list of one blank line", TMade::Bytes, "\n", TMade::Bytes, update, "Exception adding camera groups\r"},
        {"the last line cut short", TMade::Bytes, row + "'Y';1;", TMade::Bytes, update,
         "Exception adding camera groups\r" + Equipment("CameraGroups7.csv") + ", line 2: Binning is not a number"},
        {"SQL where a number belongs", TMade::Bytes, "'Y';1); DROP TABLE cameras; --;1\n", TMade::Bytes, update,
         "Exception adding camera groups\r" + Equipment("CameraGroups7.csv") + ", line 1: 5 values where the list has 3"},
        {"a NUL byte in the updates", TMade::Bytes, row, TMade::Bytes, update + std::string("--\0x\n", 5),
         "Exception updating session cameras\r"},
        {"updates that commit and then fail", TMade::Bytes, row, TMade::Bytes,
         update + "COMMIT;\nUPDATE nosuchtable SET x = 1;\n", "Exception updating session cameras\r"},
        {"updates that roll back and go on", TMade::Bytes, row, TMade::Bytes, "ROLLBACK;\n" + update,
         "Exception updating session cameras\r"},
        {"updates that attach a new database", TMade::Bytes, row, TMade::Bytes,
         "ATTACH DATABASE '" + sb.Root() + "planted.sdb' AS p;\n" + update, "Exception updating session cameras\r"},
        {"updates that detach the list's database", TMade::Bytes, row, TMade::Bytes, update + "DETACH DATABASE lk;\n",
         "Exception updating session cameras\r"},
    };
    const std::string groups = Equipment("CameraGroups7.csv"), updates = Equipment("CameraUpdates7.sql");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case is skipped if either file cannot be made. Both are written anew each time, so
        // nothing carries over from the case before.
        if (!Make(groups, c.groupsMade, c.groups) || !Make(updates, c.updatesMade, c.updates)) continue;
        // Covers the root and not just the database folder, because the attach case would create
        // planted.sdb there.
        const auto before = TreeBytes(sb.Root());
        EXPECT_FALSE(Run(groups));
        // Both databases, the sources, no file planted.
        EXPECT_TRUE(TreeBytes(sb.Root()) == before) << "a file changed or appeared";
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].rfind(c.message, 0), 0u) << reporter.messages[0];
        EXPECT_TRUE(Cameras().empty());
    }
}

// Takes odd but valid lists and compares the rows with the text of the file, through both ways of
// quoting and none.
TEST_F(EquipmentHostile, NamesAreStoredAsRead)
{
    struct Case {
        const char* what;
        std::string line;
        Rows stored;
    };
    // A doubled quote inside a quoted name stands for one quote, so 'x''); becomes x');. The
    // unquoted word NULL is stored as a null. In the last case neither the three bytes of the mark
    // nor the CR may end up in a value: the first name is A, and its Binning is 1.
    const std::vector<Case> cases = {
        {"SQL in a quoted name", "'x''); DROP TABLE cameras; --';1;1", {{"x'); DROP TABLE cameras; --", "1", "1"}}},
        {"a column's name, bare and quoted", "Camera;2;1\n\"Temp\";NULL;2",
         {{"Camera", "2", "1"}, {"Temp", "NULL", "2"}}},
        {"Windows-1252 bytes", "'Kamera f\xFCr Sch\xE4tze';-5;1", {{"Kamera f\xC3\xBCr Sch\xC3\xA4tze", "-5", "1"}}},
        {"a name of three megabytes", "'" + kMB3 + "';0;3", {{kMB3, "0", "3"}}},
        {"a byte-order mark and CR LF line ends", "\xEF\xBB\xBF'A';1;1\r\n'B';2;2\r\n",
         {{"A", "1", "1"}, {"B", "2", "2"}}},
    };
    const std::string groups = Equipment("CameraGroups7.csv");
    // An update that sets the column to itself: it succeeds and alters no value, so the result
    // depends on the list alone.
    Make(Equipment("CameraUpdates7.sql"), TMade::Bytes, "UPDATE phsess SET Camera = Camera;\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(groups, TMade::Bytes, c.line);
        const auto sources = TreeBytes(sb.V10Root());
        ASSERT_TRUE(Run(groups)) << (reporter.messages.empty() ? "" : reporter.messages[0]);
        EXPECT_EQ(Cameras(), c.stored);
        EXPECT_TRUE(TreeBytes(sb.V10Root()) == sources) << "a source file changed";
        // Empties the table, because the next case compares all of its rows.
        ExecOn(sb.Database("lookups.sdb"), "delete from cameras;");
    }
}

}  // namespace
}  // namespace vxl
