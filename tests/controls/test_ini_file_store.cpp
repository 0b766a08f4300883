/*
 * Checks how settings are stored in an ini file and how opening and closing a store is counted.
 * The file tests work in a scratch folder and compare the raw bytes on disk as well as the values
 * read back. A write outside an open store reaches the file at once, while writes inside a
 * TStoreBracket wait until it closes. MapStore keeps its values in memory and counts the calls
 * that reach it, which lets the shared open counting and the integer and boolean helpers be tested
 * without a file.
 */
#include "controls/entry/ini_file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/os/program_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/paths.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

class IniStoreTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: dir needs scratch to exist, and
    // the store is gone before the folder object is.
    rtl::testing::ScratchFolder scratch;
    // Used with file names appended directly, so the path has to end in a separator.
    const std::string dir = scratch.Path();
    ui::TOwned<TOvcIniFileStore> store = ui::MakeOwned<TOvcIniFileStore>(nullptr);
};

TEST_F(IniStoreTest, EffectiveFileName)
{
    const std::string program = rtl::ExtractFileName(os::ProgramFileName());
    struct Case {
        std::string set, effective;
    };
    // ".INI" is added when the last part of the path has no extension; the dot in the folder "a.b"
    // does not count. An extension already there keeps its case, and an empty name falls back to
    // the program's own name.
    const std::vector<Case> cases = {
        {"Carry", "Carry.INI"},
        {"Carry.ini", "Carry.ini"},
        {"FORMS\\Carry.ini", "FORMS\\Carry.ini"},
        {"FORMS\\Carry", "FORMS\\Carry.INI"},
        {"/home/a.b/Carry", "/home/a.b/Carry.INI"},
        {"", rtl::ChangeFileExt(program, ".INI")},
    };
    for (const Case& c : cases) {
        store->SetIniFileName(c.set);
        EXPECT_EQ(store->IniFileName(), c.effective) << c.set;
        EXPECT_EQ(ui::GetStrProp(*store, "IniFileName"), c.effective) << "the published property reads the same";
    }
}

TEST_F(IniStoreTest, UseExeDirKeepsOnlyTheFileName)
{
    store->SetIniFileName("FORMS\\Carry.ini");
    store->SetUseExeDir(true);
    // The folder FORMS is dropped from the name and the program's folder takes its place.
    EXPECT_EQ(store->FilePath(), os::ProgramFileDir() + "Carry.ini");
}

TEST_F(IniStoreTest, BackslashNameWritesIntoTheExistingFolderOfAnotherCase)
{
    fs::create_directories(dir + "IniFiles/Forms");
    // The folder on disk is "Forms", while the name says "FORMS" and uses a backslash. Both have
    // to be resolved to the folder that exists.
    store->SetIniFileName(dir + "IniFiles/FORMS\\Carry.ini");
    store->Open();
    store->WriteString("Carryover", "flxV12Path.Text", "x");
    store->Close();
    EXPECT_EQ(rtl::testing::ReadBytes(dir + "IniFiles/Forms/Carry.ini"), "[Carryover]\nflxV12Path.Text=x\n");
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(dir)) entries.push_back(e.path().string());
    // The walk counts folders as well as files. A second folder named FORMS, or a file with a
    // backslash in its name, would raise the count.
    EXPECT_EQ(entries.size(), 3u) << "only IniFiles, Forms and Carry.ini";
}

TEST_F(IniStoreTest, ValuesRoundTripAndNonAnsiOnesAreCoded)
{
    // stored: the text expected in the file when it is known ("" to check
    // only that the value is coded in ASCII).
    struct Case {
        std::string value;
        bool coded;
        std::string stored;
    };
    // A value is coded when Windows-1252 cannot hold it, when it has a line break, or when it
    // starts with the marker itself. In the coded text a literal plus becomes "+-", and the emoji
    // is written as its two UTF-16 halves, D83D and DE00.
    const std::vector<Case> cases = {
        {"C:/VXL/V12Exports/", false, ""},
        {"Ærø café 50%", false, ""},  // Windows-1252 holds these
        {"Ωμέγα", true, "UTF7-coded:+A6kDvAOtA7MDsQ-"},
        {"Москва", true, "UTF7-coded:+BBwEPgRBBDoEMgQw-"},
        {"C:\\Данные\\a+b", true, "UTF7-coded:C:+AFwEFAQwBD0EPQRLBDUAXA-a+-b"},
        {"emoji \xF0\x9F\x98\x80 end", true, "UTF7-coded:emoji +2D3eAA- end"},
        {"line one\r\nline two", true, ""},
        {"one\ntwo", true, ""},
        {"UTF7-coded:plain", true, ""},  // would otherwise read back decoded
    };
    store->SetIniFileName(dir + "values.ini");
    {
        // The inner scope matters: the file is written when the bracket closes, and the check of
        // the raw text below needs it on disk.
        const TStoreBracket open(*store);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string key = "k" + std::to_string(i);
            store->WriteString("S", key, cases[i].value);
            // Read while the store is still open, so this covers values that have not yet reached
            // the file.
            EXPECT_EQ(store->ReadString("S", key, ""), cases[i].value) << i;
        }
    }
    const std::string text = rtl::testing::ReadBytes(dir + "values.ini");
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "[S]");
    // Relies on the keys being written in the order they were set, one line each.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "a value was split over two lines";
        const std::string prefix = "k" + std::to_string(i) + "=";
        ASSERT_TRUE(line.starts_with(prefix)) << line;
        const std::string stored = line.substr(prefix.size());
        if (cases[i].coded) {
            EXPECT_TRUE(stored.starts_with("UTF7-coded:")) << stored;
            if (!cases[i].stored.empty()) {
                EXPECT_EQ(stored, cases[i].stored);
            }
            // Plain char may be signed, in which case a byte of 0x80 or more would be negative and
            // pass. The cast prevents that.
            for (const char c : stored) EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << stored;
        } else {
            // Text that is not coded stands in the file with the same bytes as the value passed
            // in.
            EXPECT_EQ(stored, cases[i].value);
        }
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(IniStoreTest, HandWrittenUtf7IsDecodedAndBrokenUtf7KeptAsStored)
{
    struct Case {
        std::string stored, read;
    };
    // The broken ones each fail differently: "+AGF-" decodes to "a" but leaves the spare bits 01,
    // which should be zero; "+AGEA-" has one character too many for a 16-bit unit; "+2D0-" is
    // D83D, half of a surrogate pair without its partner.
    const std::vector<Case> cases = {
        // Examples of RFC 2152.
        {"UTF7-coded:A+ImIDkQ.", "A\u2262\u0391."},
        {"UTF7-coded:Hi Mom -+Jjo--!", "Hi Mom -\u263A-!"},
        {"UTF7-coded:+ZeVnLIqe-", "\u65E5\u672C\u8A9E"},
        {"UTF7-coded:1 +- 1", "1 + 1"},
        {"UTF7-coded:+BB8EQAQ4BDIENQRC-, +A5MDsQ-", "\u041F\u0440\u0438\u0432\u0435\u0442, \u0393\u03B1"},
        {"UTF7-coded:", ""},
        // Not well formed: returned as stored.
        {"UTF7-coded:+", "UTF7-coded:+"},
        {"UTF7-coded:a+!b", "UTF7-coded:a+!b"},
        {"UTF7-coded:+AGF-", "UTF7-coded:+AGF-"},
        {"UTF7-coded:+AGEA-", "UTF7-coded:+AGEA-"},
        {"UTF7-coded:+2D0-", "UTF7-coded:+2D0-"},
        {"UTF7-coded:café", "UTF7-coded:café"},
        // The marker is matched in its exact case.
        {"utf7-coded:+ZeVnLIqe-", "utf7-coded:+ZeVnLIqe-"},
    };
    std::string text = "[S]\n";
    for (std::size_t i = 0; i < cases.size(); ++i) text += "k" + std::to_string(i) + "=" + cases[i].stored + "\n";
    rtl::testing::WriteBytes(dir + "hand.ini", text);
    store->SetIniFileName(dir + "hand.ini");
    // The default "?" equals none of the stored values, so it cannot hide a failed read or keep a
    // value from being decoded.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(store->ReadString("S", "k" + std::to_string(i), "?"), cases[i].read) << cases[i].stored;
    // A stored value equal to the default is not decoded.
    EXPECT_EQ(store->ReadString("S", "k0", "UTF7-coded:A+ImIDkQ."), "UTF7-coded:A+ImIDkQ.");
}

TEST_F(IniStoreTest, EraseSectionAndReopenAfterRename)
{
    store->SetIniFileName(dir + "a.ini");
    // No bracket is open here, so each call writes the file by itself.
    store->WriteString("S", "k", "1");
    store->WriteString("T", "k", "2");
    store->EraseSection("S");
    EXPECT_EQ(rtl::testing::ReadBytes(dir + "a.ini"), "[T]\nk=2\n");
    // The new name takes effect with the next write, and the keys of the first file must not
    // follow into the second.
    store->SetIniFileName(dir + "b");
    store->WriteString("S", "k", "3");
    EXPECT_EQ(rtl::testing::ReadBytes(dir + "b.INI"), "[S]\nk=3\n");
}

// The writes of one bracket (a form saving its state) reach the disk together
// when it closes; a write that fails raises from the close, unless another
// exception is already on its way out, which then wins.
TEST_F(IniStoreTest, BracketWritesTheFileOnceWhenItCloses)
{
    const std::string file = dir + "Carry.ini";
    store->SetIniFileName(file);
    {
        const TStoreBracket open(*store);
        store->WriteString("FormState", "Flags", "0");
        store->WriteInteger("FormState", "ShowCmd", 1);
        store->WriteString("Carryover", "flxV10Path.Text", "/home/x");
        // Existence is checked before the scope ends, which shows that the three writes above have
        // not touched the disk.
        EXPECT_FALSE(fs::exists(file)) << "written before the bracket closed";
        // The integer is already readable as text before the file has been written.
        EXPECT_EQ(store->ReadString("FormState", "ShowCmd", ""), "1");
    }
    EXPECT_EQ(rtl::testing::ReadBytes(file),
              "[FormState]\nFlags=0\nShowCmd=1\n[Carryover]\nflxV10Path.Text=/home/x\n");

    store->SetIniFileName(dir + "no-such-folder/Carry.ini");
    // The bracket closes when the lambda returns, so the failed write is raised inside
    // EXPECT_THROW and not at the end of the test.
    auto saveInto = [&] {
        const TStoreBracket open(*store);
        store->WriteString("FormState", "Flags", "0");
    };
    EXPECT_THROW(saveInto(), rtl::EInOutError);
    // A failed close must still leave the store closed, or the bracket in the next lambda would
    // only nest in it.
    EXPECT_FALSE(store->IsOpen());
    auto failWhileSaving = [&] {
        const TStoreBracket open(*store);
        store->WriteString("FormState", "Flags", "0");
        // The bracket now closes during unwinding, and its write fails too. A second exception
        // leaving a destructor at that moment would end the program through std::terminate.
        throw std::runtime_error("the form failed");
    };
    EXPECT_THROW(failWhileSaving(), std::runtime_error);
    EXPECT_FALSE(store->IsOpen());
}

// A store over a map, counting how often it is opened and closed.
class MapStore : public TOvcAbstractStore {
public:
    using TOvcAbstractStore::TOvcAbstractStore;
    // Section and item are joined with a slash into one map key, so tests can preset values such
    // as "S/int". A missing key gives the default.
    std::string ReadString(const std::string& s, const std::string& i, const std::string& d) override
    {
        const auto it = values.find(s + "/" + i);
        return it == values.end() ? d : it->second;
    }
    void WriteString(const std::string& s, const std::string& i, const std::string& v) override
    {
        values[s + "/" + i] = v;
    }
    std::map<std::string, std::string> values;
    int opens = 0, closes = 0;
    bool failOpen = false;

protected:
    void DoOpen() override
    {
        // Throws before counting, so opens holds successful openings only.
        if (failOpen) throw std::runtime_error("cannot open");
        ++opens;
    }
    void DoClose() override { ++closes; }
};

TEST(AbstractStore, NestedOpensReachTheStoreOnceAndAFailedOpenCanBeRetried)
{
    auto store = ui::MakeOwned<MapStore>(nullptr);
    store->failOpen = true;
    EXPECT_THROW(store->Open(), std::runtime_error);
    // The failed open must not be counted, or the next Open would be taken for a nested one and
    // never reach DoOpen.
    EXPECT_EQ(store->RefCount(), 0);
    store->failOpen = false;
    store->Open();
    store->Open();
    // Two opens are outstanding, so this close only lowers the count; the second one reaches
    // DoClose.
    store->Close();
    EXPECT_EQ(store->opens, 1);
    EXPECT_EQ(store->closes, 0);
    store->Close();
    EXPECT_EQ(store->closes, 1);
    EXPECT_EQ(store->RefCount(), 0);
}

TEST(AbstractStore, IntegerAndBooleanHelpers)
{
    auto store = ui::MakeOwned<MapStore>(nullptr);
    // The helpers go through the overridden ReadString and WriteString. Text that is no number
    // gives the integer default, as a missing key does. For a boolean, "1x" is true and "true" is
    // false even with a default of true, because the default applies only when the key is missing.
    store->values = {{"S/int", "-42"}, {"S/bad", "abc"}, {"S/yes", "1x"}, {"S/no", "true"}};
    EXPECT_EQ(store->ReadInteger("S", "int", 7), -42);
    EXPECT_EQ(store->ReadInteger("S", "bad", 7), 7);
    EXPECT_EQ(store->ReadInteger("S", "missing", 7), 7);
    EXPECT_TRUE(store->ReadBoolean("S", "yes", false));
    EXPECT_FALSE(store->ReadBoolean("S", "no", true)) << "only a leading '1' is true";
    EXPECT_TRUE(store->ReadBoolean("S", "missing", true));
    store->WriteBoolean("S", "b", true);
    store->WriteInteger("S", "i", -5);
    EXPECT_EQ(store->values["S/b"], "1");
    EXPECT_EQ(store->values["S/i"], "-5");
}

}  // namespace
}  // namespace vxl
