#pragma once
// Key sequences to command codes: command tables and the processor.
//
// A command table maps one key, or two keys in a row, each with its shift
// flags (ss_Shift 2, ss_Ctrl 4, ss_Alt 8; 0x80 as the second key's flags
// means "no modifier or Ctrl alone"), to a 16-bit command. The processor
// keeps an ordered list of named tables, "Default", "WordStar" and "Grid"
// predefined, and translates each key press through its active tables,
// remembering the first key of a two-key sequence between presses.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace vxl {

// Command codes (their names are library messages 33768 + code).
inline constexpr std::uint16_t ccNone = 0;
inline constexpr std::uint16_t ccBack = 1;
inline constexpr std::uint16_t ccBotOfPage = 2;
inline constexpr std::uint16_t ccBotRightCell = 3;
inline constexpr std::uint16_t ccCompleteDate = 4;
inline constexpr std::uint16_t ccCompleteTime = 5;
inline constexpr std::uint16_t ccCopy = 6;
inline constexpr std::uint16_t ccCtrlChar = 7;
inline constexpr std::uint16_t ccCut = 8;
inline constexpr std::uint16_t ccDec = 9;
inline constexpr std::uint16_t ccDel = 10;
inline constexpr std::uint16_t ccDelBol = 11;
inline constexpr std::uint16_t ccDelEol = 12;
inline constexpr std::uint16_t ccDelLine = 13;
inline constexpr std::uint16_t ccDelWord = 14;
inline constexpr std::uint16_t ccDown = 15;
inline constexpr std::uint16_t ccEnd = 16;
inline constexpr std::uint16_t ccExtendDown = 17;
inline constexpr std::uint16_t ccExtendEnd = 18;
inline constexpr std::uint16_t ccExtendHome = 19;
inline constexpr std::uint16_t ccExtendLeft = 20;
inline constexpr std::uint16_t ccExtendPgDn = 21;
inline constexpr std::uint16_t ccExtendPgUp = 22;
inline constexpr std::uint16_t ccExtendRight = 23;
inline constexpr std::uint16_t ccExtendUp = 24;
inline constexpr std::uint16_t ccExtBotOfPage = 25;
inline constexpr std::uint16_t ccExtFirstPage = 26;
inline constexpr std::uint16_t ccExtLastPage = 27;
inline constexpr std::uint16_t ccExtTopOfPage = 28;
inline constexpr std::uint16_t ccExtWordLeft = 29;
inline constexpr std::uint16_t ccExtWordRight = 30;
inline constexpr std::uint16_t ccFirstPage = 31;
inline constexpr std::uint16_t ccGotoMarker0 = 32;
inline constexpr std::uint16_t ccHome = 42;
inline constexpr std::uint16_t ccInc = 43;
inline constexpr std::uint16_t ccIns = 44;
inline constexpr std::uint16_t ccLastPage = 45;
inline constexpr std::uint16_t ccLeft = 46;
inline constexpr std::uint16_t ccNewLine = 47;
inline constexpr std::uint16_t ccNextPage = 48;
inline constexpr std::uint16_t ccPageLeft = 49;
inline constexpr std::uint16_t ccPageRight = 50;
inline constexpr std::uint16_t ccPaste = 51;
inline constexpr std::uint16_t ccPrevPage = 52;
inline constexpr std::uint16_t ccRedo = 53;
inline constexpr std::uint16_t ccRestore = 54;
inline constexpr std::uint16_t ccRight = 55;
inline constexpr std::uint16_t ccScrollDown = 56;
inline constexpr std::uint16_t ccScrollUp = 57;
inline constexpr std::uint16_t ccSetMarker0 = 58;
inline constexpr std::uint16_t ccTab = 68;
inline constexpr std::uint16_t ccTableEdit = 69;
inline constexpr std::uint16_t ccTopLeftCell = 70;
inline constexpr std::uint16_t ccTopOfPage = 71;
inline constexpr std::uint16_t ccUndo = 72;
inline constexpr std::uint16_t ccUp = 73;
inline constexpr std::uint16_t ccWordLeft = 74;
inline constexpr std::uint16_t ccWordRight = 75;
// The first code free for a program's own commands.
inline constexpr std::uint16_t ccUserFirst = 256;
// What the processor answers besides commands: the key is ordinary input;
// a two-key sequence was begun but its second key matched nothing (the key
// is dropped); the key began a sequence (or is a modifier while one is
// pending): wait for the next key.
inline constexpr std::uint16_t ccChar = 252;
inline constexpr std::uint16_t ccNoMatch = 254;
inline constexpr std::uint16_t ccPartial = 255;

// The second key's flags that match no modifier or Ctrl alone.
inline constexpr std::uint8_t ss_Wordstar = 0x80;

#pragma pack(push, 1)
struct TOvcCmdRec {
    std::uint8_t Key1 = 0;
    std::uint8_t SS1 = 0;
    std::uint8_t Key2 = 0;  // 0: a one-key command
    std::uint8_t SS2 = 0;
    std::uint16_t Cmd = 0;

    // The key sequence as one number: Key1 in the low byte, then SS1, Key2,
    // SS2.
    std::int32_t Keys() const
    {
        return static_cast<std::int32_t>(std::uint32_t{Key1} | std::uint32_t{SS1} << 8 | std::uint32_t{Key2} << 16 |
                                         std::uint32_t{SS2} << 24);
    }
    static TOvcCmdRec FromKeys(std::int32_t keys, std::uint16_t cmd);
};
#pragma pack(pop)
static_assert(sizeof(TOvcCmdRec) == 6);

class TOvcCommandTable {
public:
    TOvcCommandTable();

    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value) { FTableName = Value; }
    bool IsActive() const { return FActive; }
    void SetIsActive(bool Value) { FActive = Value; }

    int Count() const { return static_cast<int>(FCommandList.size()); }
    // A copy of the record (rtl::EListError for a bad index).
    TOvcCmdRec GetCmdRec(int Index) const;
    TOvcCmdRec Commands(int Index) const { return GetCmdRec(Index); }
    // Appends a copy without looking for duplicates; returns its index.
    int AddRec(const TOvcCmdRec& CmdRec);
    void InsertRec(int Index, const TOvcCmdRec& CmdRec);
    void PutCmdRec(int Index, const TOvcCmdRec& CmdRec);
    void Delete(int Index);
    void Clear() { FCommandList.clear(); }
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // The first record with the same key sequence, or -1.
    int IndexOf(const TOvcCmdRec& CmdRec) const;

    // The text form: the name on the first line, then one record per line
    // ("%4d%4d%4d%4d%6d"), lines ended by CR LF. Loading clears the table
    // first; an unreadable file or number raises rtl::EInOutError.
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

private:
    void CheckIndex(int Index, int Limit) const;

    bool FActive = true;
    std::vector<TOvcCmdRec> FCommandList;
    std::string FTableName;
};

enum class TOvcProcessorState : std::uint8_t { stNone, stPartial, stLiteral };

class TOvcCommandProcessor : public ui::TPersistent {
public:
    // "Default" (active), "WordStar" and "Grid" (inactive) with their
    // predefined records.
    TOvcCommandProcessor();
    ~TOvcCommandProcessor() override;
    TOvcCommandProcessor(const TOvcCommandProcessor&) = delete;
    TOvcCommandProcessor& operator=(const TOvcCommandProcessor&) = delete;

    int Count() const { return static_cast<int>(FTableList.size()); }
    // Appends the table (taken over), first giving it a name no other table
    // has: trailing digits are dropped and 1, 2, ... tried ("Default" beside
    // "Default" becomes "Default1").
    void Add(std::unique_ptr<TOvcCommandTable> CT);
    int CreateCommandTable(const std::string& TableName, bool Active);
    // ETableNotFound for an unknown table; EDuplicateCommand when the table
    // already holds the key sequence.
    void AddCommand(const std::string& TableName, std::uint8_t Key1, std::uint8_t ShiftState1, std::uint8_t Key2,
                    std::uint8_t ShiftState2, std::uint16_t Command);
    void AddCommandRec(const std::string& TableName, const TOvcCmdRec& CmdRec);
    void DeleteCommand(const std::string& TableName, std::uint8_t Key1, std::uint8_t ShiftState1,
                       std::uint8_t Key2, std::uint8_t ShiftState2);
    void ChangeTableName(const std::string& OldName, const std::string& NewName);
    void DeleteCommandTable(const std::string& TableName);
    void Delete(int Index);
    void Clear() { FTableList.clear(); }
    void Exchange(int Index1, int Index2);
    // Found without regard to case; nullptr / -1 when none.
    TOvcCommandTable* GetCommandTable(std::string_view TableName) const;
    int GetCommandTableIndex(std::string_view TableName) const;
    int GetCommandCount(const std::string& TableName) const;
    TOvcCommandTable& Table(int Index) const;
    void SetTable(int Index, std::unique_ptr<TOvcCommandTable> CT);
    // Brings the named tables to the front in the order given; unknown
    // names leave their position alone.
    void SetScanPriority(const std::vector<std::string>& Names);
    // A new table read from the file; its index.
    int LoadCommandTable(const std::string& FileName);
    void SaveCommandTable(const std::string& TableName, const std::string& FileName) const;

    // Translates a key pressed now (its shift flags read from the keyboard).
    std::uint16_t Translate(std::uint16_t Key);
    std::uint16_t TranslateKey(std::uint16_t Key, ui::TShiftState ShiftState);
    // The same through the named tables in that order, active or not.
    std::uint16_t TranslateUsing(const std::vector<std::string>& Tables, std::uint16_t Key);
    std::uint16_t TranslateKeyUsing(const std::vector<std::string>& Tables, std::uint16_t Key,
                                    ui::TShiftState ShiftState);
    void ResetCommandProcessor();
    void GetState(TOvcProcessorState& State, std::uint8_t& Key, std::uint8_t& Shift) const;
    void SetState(TOvcProcessorState State, std::uint8_t Key, std::uint8_t Shift);

private:
    TOvcCommandTable& Require(std::string_view TableName) const;
    std::uint16_t ScanTable(const TOvcCommandTable& Table, std::uint8_t Key, std::uint8_t SS);
    std::uint16_t TranslateThrough(const std::vector<TOvcCommandTable*>& Tables, std::uint16_t Key,
                                   std::uint8_t SS);
    std::vector<TOvcCommandTable*> ActiveTables() const;
    std::vector<TOvcCommandTable*> NamedTables(const std::vector<std::string>& Names) const;

    std::vector<std::unique_ptr<TOvcCommandTable>> FTableList;
    TOvcProcessorState cpState = TOvcProcessorState::stNone;
    std::uint8_t cpSaveKey = 0;
    std::uint8_t cpSaveSS = 0;
};

// The shift flags of a framework shift state (Ctrl 4, Shift 2, Alt 8).
std::uint8_t ShiftFlagsOf(ui::TShiftState ShiftState);

// The predefined records of "Default", "WordStar" or "Grid" (any case);
// empty for another name.
const std::vector<TOvcCmdRec>& PredefinedCommands(std::string_view TableName);

// The stored form of a processor's tables ("TableList"), written with the
// framework's value tags: a list of tables, each its name, its active flag
// and a list of (Keys, Cmd) integer pairs; the predefined tables store only
// their differences from the predefined records. Reading replaces every
// table; rtl::EStreamError for a stream that does not hold that form.
void WriteCommandTables(rtl::TStream& Stream, const TOvcCommandProcessor& Processor);
void ReadCommandTables(rtl::TStream& Stream, TOvcCommandProcessor& Processor);

}  // namespace vxl
