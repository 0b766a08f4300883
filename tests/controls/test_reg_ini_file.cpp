/*
 * Runs TRzRegIniFile against real files in a scratch folder, on both its ini side and its registry
 * side. The fixture points the two XDG variables at that folder before a test body runs, so
 * expected paths are built from dir. Some tests write through the object and compare the raw bytes
 * on disk; others plant a file first and read it back through the object. The access-mask test
 * touches no files and does without the fixture.
 */
#include "controls/panels/reg_ini_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/program_file.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/string_list.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and encoding marks as they are on disk. A file that cannot be opened
// reads as an empty string.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An output stream does not create folders, so the parents are made first. The temporary stream
// closes at the end of its statement, which puts the text on disk before the caller goes on.
// Earlier content is replaced.
void writeFile(const std::string& name, const std::string& text)
{
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary) << text;
}

// Ending every entry with a bar lets one comparison check entries, order and count: "X|" is a
// single entry, and an empty list gives "".
std::string lines(const rtl::TStringList& l)
{
    std::string s;
    for (int i = 0; i < l.Count(); ++i) s += l[i] + "|";
    return s;
}

// A scratch folder that stands in for the user's configuration and data
// folders (XDG_CONFIG_HOME, XDG_DATA_HOME), restored afterwards.
class RegIniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = ::testing::TempDir() + "reginiXXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* old = std::getenv(v);
            // A variable that was not set is kept as nullopt, which TearDown can tell apart from
            // one set to empty text.
            saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "data").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        fs::remove_all(dir);
    }
    // Ends in a slash, so file names are appended directly.
    std::string dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(RegIniFileTest, WhereTheIniFileLives)
{
    const std::string programDir = os::ProgramFileDir();
    struct Case {
        std::string path;
        TRzSpecialFolder folder;
        std::string expected;
    };
    // Without a special folder, a bare name goes to the program's folder and its extension becomes
    // .ini, so "settings.cfg" gives "settings.ini". A full path keeps its own extension, as
    // file.txt shows. An empty path takes the name test_controls.
    const Case cases[] = {
        {"", TRzSpecialFolder::sfNone, programDir + "test_controls.ini"},
        {"settings", TRzSpecialFolder::sfNone, programDir + "settings.ini"},
        {"settings.cfg", TRzSpecialFolder::sfNone, programDir + "settings.ini"},
        {dir + "own/file.txt", TRzSpecialFolder::sfNone, dir + "own/file.txt"},
        {"Sub/app.cfg", TRzSpecialFolder::sfUserAppDataRoaming, dir + "config/Sub/app.ini"},
        {"", TRzSpecialFolder::sfUserAppDataLocal, dir + "data/test_controls.ini"},
        {"Sub/app.cfg", TRzSpecialFolder::sfProgramData, "Sub/app.cfg"},  // no such folder: as given
    };
    for (const Case& c : cases) {
        TRzRegIniFile f;
        f.SetPath(c.path);
        f.SetSpecialFolder(c.folder);
        // The section query comes before Path() is read, so the expected value is the path once
        // the storage has been asked for. No ini file exists yet, hence false.
        EXPECT_FALSE(f.SectionExists("Anything")) << c.path;
        EXPECT_EQ(f.Path(), c.expected) << c.path;
    }
    // The special folder's sub-folder is made on disk.
    EXPECT_TRUE(fs::is_directory(dir + "config/Sub"));
}

TEST_F(RegIniFileTest, IniWritesReachTheDiskAsConfigured)
{
    const std::string file = dir + "config/Sub/app.ini";
    {
        TRzRegIniFile f;
        f.SetPath("Sub/app");
        f.SetSpecialFolder(TRzSpecialFolder::sfUserAppDataRoaming);
        f.WriteString("Frame", "Color", "Blue");
        // The file is read while f is still alive, so by default a write reaches the disk at once.
        // The deletion below does too.
        EXPECT_EQ(readFile(file), "[Frame]\nColor=Blue\n");
        f.WriteInteger("Frame", "Width", 3);
        f.DeleteKey("Frame", "Color");
        EXPECT_EQ(readFile(file), "[Frame]\nWidth=3\n");
    }
    {
        TRzRegIniFile f;
        f.SetPath(file);
        // With automatic updating off, the change stays in memory until f is destroyed at the end
        // of the scope.
        f.SetAutoUpdateIniFile(false);
        f.WriteBool("Frame", "Flat", true);
        EXPECT_EQ(readFile(file), "[Frame]\nWidth=3\n");  // not yet
    }
    EXPECT_EQ(readFile(file), "[Frame]\nWidth=3\nFlat=1\n");  // written on destruction

    // Freed by its owner, it writes too.
    {
        auto owner = ui::MakeOwned<ui::TComponent>(nullptr);
        // Nothing deletes f by hand; the owner does so when the scope ends. Width changes in place
        // and stays ahead of Flat.
        auto* f = ui::Construct<TRzRegIniFile>(owner.get());
        f->SetPath(file);
        f->SetAutoUpdateIniFile(false);
        f->WriteInteger("Frame", "Width", 4);
    }
    EXPECT_EQ(readFile(file), "[Frame]\nWidth=4\nFlat=1\n");
}

TEST_F(RegIniFileTest, DatesAndTimesAsTextOfTheProgramCulture)
{
    TRzRegIniFile f;
    f.SetPath(dir + "dates.ini");
    const rtl::TDateTime d = rtl::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    f.WriteDate("S", "Date", d);
    f.WriteDateTime("S", "When", d);
    f.WriteTime("S", "Time", d);
    f.WriteString("S", "Bad", "5.3.2024");
    EXPECT_EQ(readFile(dir + "dates.ini"), "[S]\nDate=2024-03-05\nWhen=2024-03-05 14:07:09\nTime=14:07:09\nBad=5.3.2024\n");
    EXPECT_DOUBLE_EQ(f.ReadDate("S", "Date", 0), rtl::EncodeDate(2024, 3, 5));
    // The values count days, so the tolerance of 1e-8 is a little under a millisecond.
    EXPECT_NEAR(f.ReadDateTime("S", "When", 0), d, 1e-8);
    // Taking the date away leaves the fraction of the day: 14:07:09 is 50829 of 86400 seconds,
    // about 0.588.
    EXPECT_NEAR(f.ReadTime("S", "Time", 0), d - rtl::EncodeDate(2024, 3, 5), 1e-8);
    // Text in another date form yields the caller's default, as a missing key does. The defaults
    // -1 and -2 differ from any date read above.
    EXPECT_EQ(f.ReadDate("S", "Bad", -1), -1);
    EXPECT_EQ(f.ReadDate("S", "Missing", -2), -2);
}

TEST_F(RegIniFileTest, APropertyChangeRebuildsTheStorage)
{
    const std::string file = dir + "enc.ini";
    writeFile(file, "[S]\nA=old\n");
    TRzRegIniFile f;
    f.SetPath(file);
    EXPECT_EQ(f.ReadString("S", "A", ""), "old");
    writeFile(file, "[S]\nA=new\n");
    EXPECT_EQ(f.ReadString("S", "A", ""), "old");  // the text read at first
    f.SetFileEncoding(TRzIniFileEncoding::feDefault);  // unchanged: nothing happens
    EXPECT_EQ(f.ReadString("S", "A", ""), "old");
    // A real change of the property discards the loaded text, so the next read sees the new file.
    f.SetFileEncoding(TRzIniFileEncoding::feUTF8);
    EXPECT_EQ(f.ReadString("S", "A", ""), "new");
}

// The value literal is split before its "e" because a hex escape would otherwise swallow that
// letter as another digit.
TEST_F(RegIniFileTest, TheEncodingDecidesHowTheFileIsWritten)
{
    // "Grüße" and an emoji: two bytes, then four bytes of UTF-8.
    const std::string value = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";
    // Explicit lengths are needed because the text holds zero bytes, at which a plain literal
    // would end. The byte order mark comes first, then each unit low byte first; the emoji takes
    // two units, D83D and DE00.
    const std::string utf16 = std::string("\xFF\xFE", 2) +
                              std::string("[\0S\0]\0\n\0A\0=\0G\0r\0\xFC\0\xDF\0e\0 \0\x3D\xD8\x00\xDE\n\0", 30);
    const struct {
        TRzIniFileEncoding encoding;
        std::string bytes;
    } cases[] = {
        {TRzIniFileEncoding::feDefault, "[S]\nA=" + value + "\n"},
        {TRzIniFileEncoding::feUTF8, "[S]\nA=" + value + "\n"},
        {TRzIniFileEncoding::feUnicode, utf16},
    };
    for (const auto& c : cases) {
        const std::string file = dir + "enc" + std::to_string(static_cast<int>(c.encoding)) + ".ini";
        {
            TRzRegIniFile f;
            f.SetPath(file);
            f.SetFileEncoding(c.encoding);
            f.WriteString("S", "A", value);
            EXPECT_EQ(readFile(file), c.bytes) << static_cast<int>(c.encoding);
        }
        // Read back whatever the encoding.
        TRzRegIniFile g;
        // No encoding is set on g, so reading cannot lean on the setting used for writing.
        g.SetPath(file);
        EXPECT_EQ(g.ReadString("S", "A", ""), value) << static_cast<int>(c.encoding);
    }
    // A byte that starts no character is written as U+FFFD, not dropped.
    TRzRegIniFile f;
    f.SetPath(dir + "bad.ini");
    f.SetFileEncoding(TRzIniFileEncoding::feUnicode);
    f.WriteString("S", "B", "x\xFFy");
    // Skips the two-byte mark. U+FFFD appears as FD FF between the x and the y.
    EXPECT_EQ(readFile(dir + "bad.ini").substr(2), std::string("[\0S\0]\0\n\0B\0=\0x\0\xFD\xFFy\0\n\0", 20));
}

TEST_F(RegIniFileTest, RegistrySideReadsTheUserSettingsStore)
{
    writeFile(dir + "config/vxl/registry.ini",
              "[HKEY_CURRENT_USER\\Software\\Temp\\test_controls\\Frame]\n"
              "Width=dword:00000003\n"
              "Title=Main\n"
              "Pattern=hex:0a,ff\n"
              "@=the default\n"
              "Odd=hex:zz\n"
              "Negative=dword:ffffffff\n"
              "Number=42\n"
              "[HKEY_CURRENT_USER\\Software\\Temp\\test_controls\\Other]\n"
              "X=1\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Temp\\test_controls\\Machine]\n"
              "Y=2\n");
    TRzRegIniFile f;
    f.SetPathType(TRzPathType::ptRegistry);
    EXPECT_TRUE(f.SectionExists("Frame"));
    EXPECT_EQ(f.Path(), "\\Software\\Temp\\test_controls");
    EXPECT_FALSE(f.SectionExists("Machine"));

    EXPECT_EQ(f.ReadInteger("Frame", "Width", 0), 3);
    EXPECT_EQ(f.ReadInteger("Frame", "Number", 0), 42);  // text holding a number
    // Value names are found whatever their case, and a nonzero number reads as true.
    EXPECT_TRUE(f.ReadBool("Frame", "width", false));
    EXPECT_EQ(f.ReadString("Frame", "Title", ""), "Main");
    EXPECT_EQ(f.ReadString("Frame", "Missing", "dflt"), "dflt");
    // Width is stored as a dword, and reading it as a string throws instead of converting. The
    // other direction works: the text "42" was read as an integer above.
    EXPECT_THROW(f.ReadString("Frame", "Width", ""), ERegistryException);

    rtl::TMemoryStream bytes;
    EXPECT_EQ(f.ReadBinaryStream("Frame", "Pattern", bytes), 2);
    ASSERT_EQ(bytes.Size(), 2);
    EXPECT_EQ(bytes.Memory()[0], 0x0A);
    EXPECT_EQ(bytes.Memory()[1], 0xFF);

    rtl::TStringList l;
    f.ReadSectionValues("Frame", l);
    // Entries come in name order, not file order. The "@" value is listed as Default, ffffffff as
    // the signed -1, bytes as hex pairs each followed by a space, and "hex:zz" as an unknown type.
    EXPECT_EQ(lines(l), "Default=the default|Negative=-1|Number=42|Odd=Unknown Data Type|Pattern=0A FF |"
                        "Title=Main|Width=3|");
    f.ReadSections(l);
    // The list still held the values from the previous call, so each call replaces its content.
    // Machine is absent because it lies under the other root key.
    EXPECT_EQ(lines(l), "Frame|Other|");
    f.ReadSection("Other", l);
    EXPECT_EQ(lines(l), "X|");

    f.SetRegKey(TRzRegKey::hkeyLocalMachine);
    EXPECT_TRUE(f.SectionExists("Machine"));

    // The store is read-only: every change fails and the file stays as it was.
    const std::string before = readFile(dir + "config/vxl/registry.ini");
    EXPECT_THROW(f.WriteString("Machine", "Y", "3"), ERegistryException);
    EXPECT_THROW(f.WriteInteger("Machine", "Y", 3), ERegistryException);
    EXPECT_THROW(f.EraseSection("Machine"), ERegistryException);
    EXPECT_THROW(f.DeleteKey("Machine", "Y"), ERegistryException);
    // Unlike the changes above, an update request does not throw here.
    EXPECT_NO_THROW(f.UpdateIniFile());
    EXPECT_EQ(readFile(dir + "config/vxl/registry.ini"), before);
}

// The members of a set are combined into one mask, and an empty set gives zero.
TEST(RegIniFileAccess, MasksOfTheAccessSet)
{
    EXPECT_EQ(RegAccessMask({TRzRegAccessKey::keyAllAccess}), 0xF003Fu);
    EXPECT_EQ(RegAccessMask({TRzRegAccessKey::keyQueryValue, TRzRegAccessKey::keyNotify}), 0x11u);
    EXPECT_EQ(RegAccessMask({TRzRegAccessKey::keyRead, TRzRegAccessKey::keyWrite}), 0x2001Fu);
    EXPECT_EQ(RegAccessMask({}), 0u);
}

}  // namespace
}  // namespace vxl
