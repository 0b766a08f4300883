/*
 * Exercises the command processor and its tables: finding tables, turning keys into commands,
 * editing, and saving to text files and streams. A processor starts with three predefined tables.
 * Translation keeps state between calls, since a first key may wait for a second, so the order of
 * TranslateKey calls matters. The storage tests write a changed processor or table and compare
 * what is read back, record by record, and also feed in damaged input to see that the set of
 * tables survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/entry/command_tables.h"
#include "controls/entry/entry_exceptions.h"
#include "controls/entry/misc_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "tests/platform/rtl_test_support.h"

namespace vxl {
namespace {

using ui::TShiftState;
using ui::TShiftStateItem;

const TShiftState kNone{};
const TShiftState kCtrl{TShiftStateItem::ssCtrl};
const TShiftState kShift{TShiftStateItem::ssShift};

TEST(CommandTables, PredefinedTables)
{
    TOvcCommandProcessor p;
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(p.Table(0).TableName(), "Default");
    EXPECT_TRUE(p.Table(0).IsActive());
    EXPECT_FALSE(p.Table(1).IsActive());
    EXPECT_EQ(p.GetCommandCount("Default"), 64);
    EXPECT_EQ(p.GetCommandCount("WordStar"), 40);
    EXPECT_EQ(p.GetCommandCount("Grid"), 38);
    // Table names are matched without regard to case, and the lookup returns the processor's own
    // table, not a copy.
    EXPECT_EQ(p.GetCommandTable("grid"), &p.Table(2));
    // Valid indexes are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(p.Delete(3), ETableNotFound);
    EXPECT_THROW(p.GetCommandCount("Macros"), ETableNotFound);
}

TEST(CommandTables, DefaultTranslation)
{
    TOvcCommandProcessor p;
    struct Case {
        std::uint16_t key;
        TShiftState shift;
        std::uint16_t cmd;
    };
    // Digits map onto a run of marker commands: Ctrl+Shift+5 gives ccSetMarker0 + 5. A plain
    // letter, or the Shift key by itself, is no command and comes back as ccChar.
    const TShiftState shiftCtrl{TShiftStateItem::ssShift, TShiftStateItem::ssCtrl};
    for (const Case c : {Case{'C', kCtrl, ccCopy}, Case{'A', kNone, ccChar}, Case{0x25, kNone, ccLeft},
                         Case{0x25, shiftCtrl, ccExtWordLeft}, Case{'5', shiftCtrl, ccSetMarker0 + 5},
                         Case{0x08, TShiftState{TShiftStateItem::ssAlt}, ccRestore}, Case{0x10, kShift, ccChar}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(p.TranslateKey(c.key, c.shift), c.cmd);
    }
}

TEST(CommandTables, WordStarSequences)
{
    TOvcCommandProcessor p;
    // WordStar starts inactive, so it has to be switched on before TranslateKey will use it.
    p.GetCommandTable("WordStar")->SetIsActive(true);
    // Setting the priority reorders the tables themselves: WordStar moves from index 1 to index 0.
    p.SetScanPriority({"WordStar"});
    EXPECT_EQ(p.Table(0).TableName(), "WordStar");
    struct Step {
        std::uint16_t key;
        TShiftState shift;
        std::uint16_t result;
    };
    // Each run is one conversation with the processor. Ctrl+Q waits for a second key, which may be
    // S with or without Ctrl, and pressing Shift in between does not end the wait. Shift+S does
    // not fit, so it ends the sequence with ccNoMatch and the next Ctrl+S counts as a fresh single
    // key, ccLeft. After Ctrl+P one key is taken literally, and then Ctrl+S is a command again.
    const std::vector<std::vector<Step>> runs{
        {{'Q', kCtrl, ccPartial}, {0x10, kShift, ccPartial}, {'S', kNone, ccHome}},
        {{'Q', kCtrl, ccPartial}, {'S', kCtrl, ccHome}},
        {{'Q', kCtrl, ccPartial}, {'S', kShift, ccNoMatch}, {'S', kCtrl, ccLeft}},
        {{'P', kCtrl, ccCtrlChar}, {'S', kCtrl, ccChar}, {'S', kCtrl, ccLeft}},
        {{'K', kCtrl, ccPartial}, {'3', kNone, ccSetMarker0 + 3}},
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE(r);
        // Drops any first key still pending, so that one run cannot affect the next.
        p.ResetCommandProcessor();
        for (const Step& s : runs[r]) EXPECT_EQ(p.TranslateKey(s.key, s.shift), s.result) << char(s.key);
    }
    // Through named tables, active or not: Grid knows F2.
    EXPECT_EQ(p.TranslateKeyUsing({"Grid", "Nothing"}, 0x71, kNone), ccTableEdit);
}

TEST(CommandTables, EditingTablesAndNames)
{
    TOvcCommandProcessor p;
    // The key alone makes the duplicate: 0x25 already means ccLeft, and asking for a different
    // command does not help.
    EXPECT_THROW(p.AddCommand("Default", 0x25, 0, 0, 0, ccRight), EDuplicateCommand);
    EXPECT_EQ(std::string(EDuplicateCommand().what()),
              "Duplicate command found while adding a new command to the table");
    const int before = p.GetCommandCount("Default");
    p.DeleteCommand("Default", 'Q', ss_Ctrl, 0, 0);  // not there: nothing happens
    EXPECT_EQ(p.GetCommandCount("Default"), before);

    struct Case {
        std::string added;
        std::string becomes;
    };
    // The cases build on each other. Default is taken and becomes Default1; default then finds
    // both in use, whatever their case, and becomes default2. Grid7 is free as it stands but still
    // turns into Grid1, because Grid exists. Macros2 keeps its number as there is no Macros, and a
    // name of digits alone is left as it is.
    for (const Case& c : {Case{"Default", "Default1"}, Case{"Grid7", "Grid1"}, Case{"Macros2", "Macros2"},
                          Case{"default", "default2"}, Case{"7", "7"}}) {
        SCOPED_TRACE(c.added);
        const int i = p.CreateCommandTable(c.added, false);
        EXPECT_EQ(p.Table(i).TableName(), c.becomes);
    }
    p.DeleteCommandTable("macros2");
    EXPECT_EQ(p.GetCommandTableIndex("Macros2"), -1);
    EXPECT_THROW(p.DeleteCommandTable("Macros2"), ETableNotFound);
}

class CommandFileTest : public ::testing::Test {
protected:
    rtl::testing::ScratchFolder dir;
};

TEST_F(CommandFileTest, TextFileRoundTrip)
{
    TOvcCommandProcessor p;
    // One deletion, a one-key command and a two-key command, so the file has to carry more than
    // the predefined records.
    p.DeleteCommand("Default", 0x2D, 0, 0, 0);
    p.AddCommand("Default", 'Q', ss_Ctrl, 0, 0, ccHome);
    p.AddCommand("Default", 'K', ss_Ctrl, 'B', ss_Wordstar, 300);
    const std::string file = dir / "default.cmd";
    p.SaveCommandTable("Default", file);

    const std::string text = rtl::testing::ReadBytes(file);
    // The name has a line to itself, then each record lists key, shift, second key, its shift and
    // the command. Keys and shifts are padded to four columns and the command to six: 7 + 2
    // characters for the name line and 22 + 2 for the record make 33.
    EXPECT_EQ(text.substr(0, 33), "Default\r\n  37   0   0   0    46\r\n");

    const int i = p.LoadCommandTable(file);
    const TOvcCommandTable& loaded = p.Table(i);
    // The name in the file is Default, which is in use, so the loaded table is renamed just as a
    // newly created one would be.
    EXPECT_EQ(loaded.TableName(), "Default1");
    const TOvcCommandTable& original = *p.GetCommandTable("Default");
    ASSERT_EQ(loaded.Count(), original.Count());
    for (int r = 0; r < loaded.Count(); ++r) {
        EXPECT_EQ(loaded.GetCmdRec(r).Keys(), original.GetCmdRec(r).Keys());
        EXPECT_EQ(loaded.GetCmdRec(r).Cmd, original.GetCmdRec(r).Cmd);
    }
}

TEST_F(CommandFileTest, UnreadableFilesRaise)
{
    // One body has a letter where a number belongs, the other stops after three of the five
    // numbers.
    for (const std::string& body : {std::string("Mine\r\n  37   0   0   x    46\r\n"),
                                    std::string("Mine\r\n  37   0   0\r\n")}) {
        SCOPED_TRACE(body);
        rtl::testing::WriteBytes(dir / "bad.cmd", body);
        TOvcCommandProcessor p;
        EXPECT_THROW(p.LoadCommandTable(dir / "bad.cmd"), rtl::EInOutError);
        EXPECT_EQ(p.Count(), 3) << "a table that failed to load is not added";
    }
    TOvcCommandTable t;
    EXPECT_THROW(t.LoadFromFile(dir / "missing.cmd"), rtl::EInOutError);
}

TEST(CommandStream, UnchangedProcessorStoresNoRecords)
{
    TOvcCommandProcessor p;
    rtl::TMemoryStream s;
    WriteCommandTables(s, p);
    // ('Default' True () 'WordStar' False () 'Grid' False ())
    const std::string expected = std::string("\x01", 1) + "\x06\x07" "Default" "\x09\x01" + std::string(1, '\0') +
                                 "\x06\x08" "WordStar" "\x08\x01" + std::string(1, '\0') + "\x06\x04" "Grid" "\x08\x01" +
                                 std::string(2, '\0');
    std::string bytes(static_cast<std::size_t>(s.Size()), '\0');
    // Writing leaves the position at the end, so it must go back to the start before reading.
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), s.Size());
    EXPECT_EQ(bytes, expected);
}

TEST(CommandStream, ChangedDefaultReadsBackEqual)
{
    TOvcCommandProcessor p;
    p.DeleteCommand("Default", 0x2D, 0, 0, 0);
    p.AddCommand("Default", 'Q', ss_Ctrl, 0, 0, ccHome);
    // Replaces the first record in place, so the table keeps its length but no longer matches the
    // predefined one.
    p.GetCommandTable("Default")->PutCmdRec(0, TOvcCmdRec::FromKeys(0x25, ccWordLeft));
    p.CreateCommandTable("Macros", true);
    p.AddCommand("Macros", 'M', ss_Ctrl | ss_Alt, 0, 0, 400);
    p.GetCommandTable("Grid")->SetIsActive(true);

    rtl::TMemoryStream s;
    WriteCommandTables(s, p);
    TOvcCommandProcessor q;
    // Starts the reader with no tables, so whatever is compared below came from the read. A table
    // stored without records still has to come back with its predefined commands, or the counts
    // would differ.
    q.Clear();
    s.SetPosition(0);
    ReadCommandTables(s, q);
    ASSERT_EQ(q.Count(), p.Count());
    for (int t = 0; t < p.Count(); ++t) {
        const TOvcCommandTable& a = p.Table(t);
        const TOvcCommandTable& b = q.Table(t);
        SCOPED_TRACE(a.TableName());
        EXPECT_EQ(b.TableName(), a.TableName());
        EXPECT_EQ(b.IsActive(), a.IsActive());
        ASSERT_EQ(b.Count(), a.Count());
        for (int r = 0; r < a.Count(); ++r) {
            EXPECT_EQ(b.GetCmdRec(r).Keys(), a.GetCmdRec(r).Keys());
            EXPECT_EQ(b.GetCmdRec(r).Cmd, a.GetCmdRec(r).Cmd);
        }
    }
    EXPECT_EQ(q.TranslateKey('Q', kCtrl), ccHome);
    // The deletion must survive too: reading may not bring back the predefined Ins command.
    EXPECT_EQ(q.TranslateKeyUsing({"Default"}, 0x2D, kNone), ccChar) << "Ins was deleted";
}

TEST(CommandStream, CutShortStreamLeavesTheTables)
{
    TOvcCommandProcessor p;
    p.AddCommand("Default", 'Q', ss_Ctrl, 0, 0, ccHome);
    rtl::TMemoryStream s;
    WriteCommandTables(s, p);
    // In the layout shown above, the last four bytes are Grid's active flag, its empty record list
    // and the end of the whole list, so the reader runs out of data in the middle of a table.
    s.SetSize(s.Size() - 4);
    s.SetPosition(0);
    TOvcCommandProcessor q;
    EXPECT_THROW(ReadCommandTables(s, q), rtl::EStreamError);
    EXPECT_EQ(q.Count(), 3);
}

}  // namespace
}  // namespace vxl
