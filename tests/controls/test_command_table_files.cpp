// Command tables in text files and in stored streams, and the keys that
// never end a key sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/entry/command_tables.h"
#include "controls/entry/misc_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

using ui::TShiftState;
using ui::TShiftStateItem;

struct Record {
    int key1, ss1, key2, ss2, cmd;
    bool operator==(const Record&) const = default;
};

std::vector<Record> Records(const TOvcCommandTable& t)
{
    std::vector<Record> out;
    for (int i = 0; i < t.Count(); ++i) {
        const TOvcCmdRec r = t.GetCmdRec(i);
        out.push_back({r.Key1, r.SS1, r.Key2, r.SS2, r.Cmd});
    }
    return out;
}

class CommandTableFileTest : public ::testing::Test {
protected:
    rtl::testing::ScratchFolder dir;
};

// One record a line: five numbers, the rest of the line skipped.
TEST_F(CommandTableFileTest, EachLineHoldsOneRecordOfFiveNumbers)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<Record> want;
    };
    const Case cases[] = {
        {"as saved", "Mine\r\n  37   0   0   0    46\r\n  81   4  83 128    42\r\n",
         {{37, 0, 0, 0, 46}, {81, 4, 83, 128, 42}}},
        {"ten numbers on a line", "Mine\r\n37 0 0 0 46 39 0 0 0 55\r\n", {{37, 0, 0, 0, 46}}},
        {"a remark after the fifth", "Mine\r\n37 0 0 0 46 ; left\r\n39\t0\t0\t0\t55\r\n",
         {{37, 0, 0, 0, 46}, {39, 0, 0, 0, 55}}},
        {"signs", "Mine\r\n+37 +0 0 0 +46\r\n", {{37, 0, 0, 0, 46}}},
        {"low bits", "Mine\r\n-1 260 0 0 65582\r\n", {{255, 4, 0, 0, 46}}},
        {"blank lines", "Mine\r\n\r\n37 0 0 0 46\r\n   \r\n", {{37, 0, 0, 0, 46}}},
        {"no last line break", "Mine\r\n37 0 0 0 46", {{37, 0, 0, 0, 46}}},
        {"name alone", "Mine\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::testing::WriteBytes(dir / "t.cmd", c.body);
        TOvcCommandTable t;
        t.LoadFromFile(dir / "t.cmd");
        EXPECT_EQ(t.TableName(), "Mine");
        EXPECT_EQ(Records(t), c.want);
    }
}

// A file that fails to read raises and leaves the table as it was.
TEST_F(CommandTableFileTest, AFileThatFailsLeavesTheTableAsItWas)
{
    const std::pair<const char*, std::string> cases[] = {
        {"a letter", "Mine\r\n37 0 0 x 46\r\n"},
        {"a number run into a letter", "Mine\r\n37 0 0 0 46x\r\n"},
        {"a record cut short", "Mine\r\n37 0 0\r\n39 0 0 0 55\r\n"},
        {"a last record cut short", "Mine\r\n39 0 0 0 55\r\n37 0 0\r\n"},
        {"a sign alone", "Mine\r\n37 0 0 + 46\r\n"},
        {"two signs", "Mine\r\n37 0 0 +-1 46\r\n"},
        {"too large", "Mine\r\n37 0 0 0 99999999999999999999\r\n"},
        {"empty", ""},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        rtl::testing::WriteBytes(dir / "bad.cmd", body);
        TOvcCommandTable t;
        t.SetTableName("Kept");
        t.AddRec(TOvcCmdRec::FromKeys(0x25, 46));
        EXPECT_THROW(t.LoadFromFile(dir / "bad.cmd"), rtl::EInOutError);
        EXPECT_EQ(t.TableName(), "Kept");
        EXPECT_EQ(Records(t), (std::vector<Record>{{37, 0, 0, 0, 46}}));
    }
}

// Keys holds Key1 in its low byte, then SS1, Key2 and SS2; stored tables
// carry it as one integer, so the order is what stored forms rely on.
TEST(CommandTableKeys, KeysAreKey1ShiftKey2ShiftFromTheLowByteUp)
{
    TOvcCmdRec r{};
    r.Key1 = 'K';
    r.SS1 = ss_Ctrl;
    r.Key2 = 'B';
    r.SS2 = ss_Wordstar;
    r.Cmd = 300;
    EXPECT_EQ(static_cast<std::uint32_t>(r.Keys()), 0x8042044Bu);
    const TOvcCmdRec back = TOvcCmdRec::FromKeys(r.Keys(), 300);
    EXPECT_EQ(back.Key1, 'K');
    EXPECT_EQ(back.SS1, ss_Ctrl);
    EXPECT_EQ(back.Key2, 'B');
    EXPECT_EQ(back.SS2, ss_Wordstar);

    TOvcCommandProcessor p;
    p.DeleteCommand("Default", 0x2D, 0, 0, 0);
    p.AddCommand("Default", 'Q', ss_Ctrl, 0, 0, ccHome);
    p.CreateCommandTable("Macros", true);
    p.AddCommandRec("Macros", r);
    rtl::TMemoryStream s;
    WriteCommandTables(s, p);
    std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), s.Size());
    // Default: (Ins 0) (Ctrl+Q ccHome), each number in its smallest size.
    const std::string defaults = std::string("\x09\x01\x02\x2D\x02\x00\x03\x51\x04\x02\x2A\x00", 12);
    EXPECT_NE(bytes.find("Default" + defaults), std::string::npos);
    // Macros: (Ctrl+K B, 300), the keys as a 32-bit integer, low byte first.
    const std::string macros = std::string("\x09\x01\x04\x4B\x04\x42\x80\x03\x2C\x01\x00", 11);
    EXPECT_NE(bytes.find("Macros" + macros), std::string::npos);
}

// Shift, Ctrl, Alt and the three lock keys are no commands and leave the
// key-sequence state as it was: a pending first key stays pending, and the
// key after ccCtrlChar is still taken literally.
TEST(CommandTableKeys, ModifierKeysKeepTheSequenceState)
{
    const TShiftState ctrl{TShiftStateItem::ssCtrl};
    for (const std::uint16_t key : {0x10, 0x11, 0x12, 0x14, 0x90, 0x91}) {
        SCOPED_TRACE(key);
        TOvcCommandProcessor p;
        p.GetCommandTable("WordStar")->SetIsActive(true);
        p.SetScanPriority({"WordStar"});
        EXPECT_EQ(p.TranslateKey(key, {}), ccChar);
        EXPECT_EQ(p.TranslateKey('Q', ctrl), ccPartial);
        EXPECT_EQ(p.TranslateKey(key, {}), ccPartial);
        EXPECT_EQ(p.TranslateKey('S', {}), ccHome);
        EXPECT_EQ(p.TranslateKey('P', ctrl), ccCtrlChar);
        EXPECT_EQ(p.TranslateKey(key, ctrl), ccChar);
        EXPECT_EQ(p.TranslateKey('S', ctrl), ccChar) << "taken literally";
        EXPECT_EQ(p.TranslateKey('S', ctrl), ccLeft);
    }
}

}  // namespace
}  // namespace vxl
