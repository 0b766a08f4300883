/*
 * Turns key presses into command numbers by looking them up in named tables of one-key and two-key
 * records. Translate and its variants pick the tables and the shift flags, TranslateThrough
 * settles the cases that need no lookup, and ScanTable searches one table at a time. A sequence
 * begun by one press is remembered in cpState, cpSaveKey and cpSaveSS, which the translating
 * methods share, so presses must arrive in the order typed. Tables can be kept as text files or in
 * a tagged binary stream; for a built-in table the stream holds just the differences.
 */
#include "controls/entry/command_tables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/misc_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

// Scanning compares these flags for equality, so SC matches a press with both Shift and Ctrl held
// and not one with Ctrl alone. W is used below for second keys, where ScanTable treats it
// specially.
constexpr std::uint8_t S = ss_Shift;
constexpr std::uint8_t C = ss_Ctrl;
constexpr std::uint8_t A = ss_Alt;
constexpr std::uint8_t SC = ss_Shift + ss_Ctrl;
constexpr std::uint8_t W = ss_Wordstar;

constexpr std::uint8_t kBack = 0x08, kTab = 0x09, kEnter = 0x0D, kPgUp = 0x21, kPgDn = 0x22, kEnd = 0x23,
                       kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kIns = 0x2D,
                       kDel = 0x2E, kF2 = 0x71;

TOvcCmdRec Rec(std::uint8_t key1, std::uint8_t ss1, std::uint8_t key2, std::uint8_t ss2, std::uint16_t cmd)
{
    TOvcCmdRec r;
    r.Key1 = key1;
    r.SS1 = ss1;
    r.Key2 = key2;
    r.SS2 = ss2;
    r.Cmd = cmd;
    return r;
}

TOvcCmdRec One(std::uint8_t key, std::uint8_t ss, std::uint16_t cmd)
{
    // A second key of 0 marks a command that needs one press; ScanTable tests Key2 to tell the two
    // kinds apart.
    return Rec(key, ss, 0, 0, cmd);
}

// Ten records: first key and shift (Ctrl+Q, Ctrl+K) then the digits, or
// Ctrl / Shift+Ctrl with a digit.
void AddDigits(std::vector<TOvcCmdRec>& list, std::uint8_t key1, std::uint8_t ss1, std::uint16_t firstCmd)
{
    for (int d = 0; d < 10; ++d) {
        const auto digit = static_cast<std::uint8_t>('0' + d);
        // Relies on the ten commands being numbered in a row: Ctrl+Q followed by 3 gets
        // ccGotoMarker0 + 3.
        const auto cmd = static_cast<std::uint16_t>(firstCmd + d);
        list.push_back(key1 ? Rec(key1, ss1, digit, W, cmd) : One(digit, ss1, cmd));
    }
}

std::vector<TOvcCmdRec> MakeDefault()
{
    // Several keys may share a command, as Ctrl+X and Shift+Del do for ccCut, but no key
    // combination may occur twice: the processor's constructor adds these records through
    // AddCommandRec, which throws on a repeat.
    std::vector<TOvcCmdRec> t{
        One(kLeft, 0, ccLeft), One(kRight, 0, ccRight), One(kLeft, C, ccWordLeft), One(kRight, C, ccWordRight),
        One(kHome, 0, ccHome), One(kEnd, 0, ccEnd), One(kDel, 0, ccDel), One(kBack, 0, ccBack),
        One(kBack, S, ccBack), One(kPgUp, C, ccTopOfPage), One(kPgDn, C, ccBotOfPage), One(kIns, 0, ccIns),
        One('Z', C, ccUndo), One(kBack, A, ccRestore), One(kUp, 0, ccUp), One(kDown, 0, ccDown),
        One(kEnter, C, ccNewLine), One(kLeft, S, ccExtendLeft), One(kRight, S, ccExtendRight),
        One(kHome, S, ccExtendHome), One(kEnd, S, ccExtendEnd), One(kLeft, SC, ccExtWordLeft),
        One(kRight, SC, ccExtWordRight), One(kPgUp, S, ccExtendPgUp), One(kPgDn, S, ccExtendPgDn),
        One(kUp, S, ccExtendUp), One(kDown, S, ccExtendDown), One(kHome, SC, ccExtFirstPage),
        One(kEnd, SC, ccExtLastPage), One(kPgUp, SC, ccExtTopOfPage), One(kPgDn, SC, ccExtBotOfPage),
        One(kDel, S, ccCut), One('X', C, ccCut), One(kIns, C, ccCopy), One('C', C, ccCopy), One(kIns, S, ccPaste),
        One('V', C, ccPaste), One(kPgUp, 0, ccPrevPage), One(kPgDn, 0, ccNextPage), One(kHome, C, ccFirstPage),
        One(kEnd, C, ccLastPage), One(kTab, 0, ccTab), One(kTab, C, ccTab), One('Z', SC, ccRedo)};
    AddDigits(t, 0, C, ccGotoMarker0);
    AddDigits(t, 0, SC, ccSetMarker0);
    return t;
}

std::vector<TOvcCmdRec> MakeWordStar()
{
    // A one-key record for Ctrl+Q placed before the sequences that start with it would hide them
    // all, since ScanTable acts on the first record whose first key fits.
    std::vector<TOvcCmdRec> t{
        One('S', C, ccLeft), One('D', C, ccRight), One('E', C, ccUp), One('X', C, ccDown),
        One('R', C, ccPrevPage), One('C', C, ccNextPage), One('W', C, ccScrollUp), One('Z', C, ccScrollDown),
        One('A', C, ccWordLeft), One('F', C, ccWordRight), Rec('Q', C, 'S', W, ccHome), Rec('Q', C, 'D', W, ccEnd),
        One('G', C, ccDel), One('H', C, ccBack), One('Y', C, ccDelLine), Rec('Q', C, 'Y', W, ccDelEol),
        One('V', C, ccIns), One('T', C, ccDelWord), One('P', C, ccCtrlChar), Rec('Q', C, 'L', W, ccRestore)};
    AddDigits(t, 'Q', C, ccGotoMarker0);
    AddDigits(t, 'K', C, ccSetMarker0);
    return t;
}

std::vector<TOvcCmdRec> MakeGrid()
{
    return {One(kLeft, 0, ccLeft), One(kRight, 0, ccRight), One(kLeft, C, ccPageLeft),
            One(kRight, C, ccPageRight), One(kHome, 0, ccHome), One(kEnd, 0, ccEnd), One(kDel, 0, ccDel),
            One(kBack, 0, ccBack), One(kPgDn, C, ccBotOfPage), One(kPgUp, C, ccTopOfPage), One(kIns, 0, ccIns),
            One('Z', C, ccRestore), One(kUp, 0, ccUp), One(kDown, 0, ccDown), One(kLeft, S, ccExtendLeft),
            One(kRight, S, ccExtendRight), One(kHome, S, ccExtendHome), One(kEnd, S, ccExtendEnd),
            One(kLeft, SC, ccExtWordLeft), One(kRight, SC, ccExtWordRight), One(kPgUp, S, ccExtendPgUp),
            One(kPgDn, S, ccExtendPgDn), One(kUp, S, ccExtendUp), One(kDown, S, ccExtendDown),
            One(kHome, SC, ccExtFirstPage), One(kEnd, SC, ccExtLastPage), One(kPgUp, SC, ccExtTopOfPage),
            One(kPgDn, SC, ccExtBotOfPage), One('X', C, ccCut), One('C', C, ccCopy), One('V', C, ccPaste),
            One(kPgUp, 0, ccPrevPage), One(kHome, C, ccFirstPage), One(kPgDn, 0, ccNextPage),
            One(kEnd, C, ccLastPage), One(kUp, C, ccTopLeftCell), One(kDown, C, ccBotRightCell),
            One(kF2, 0, ccTableEdit)};
}

bool IsModifierKey(std::uint8_t key)
{
    // The press of a modifier key itself must not count as a step of a sequence. Otherwise
    // pressing Ctrl for the second half of Ctrl+Q, Ctrl+S would be taken as a wrong second key.
    return key == 0x10 || key == 0x11 || key == 0x12 || key == 0x14 || key == 0x90 || key == 0x91;
}

bool SameName(std::string_view a, std::string_view b)
{
    return rtl::UpperCase(a) == rtl::UpperCase(b);
}

// --- the framework's value tags of stored properties

enum TValueType : std::uint8_t {
    // The numbers are part of the stored format, so changing one makes existing streams
    // unreadable.
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaString = 6, vaFalse = 8, vaTrue = 9,
    vaLString = 12
};

void PutByte(rtl::TStream& s, std::uint8_t b)
{
    s.WriteBuffer(&b, 1);
}

void PutLE(rtl::TStream& s, std::uint32_t v, int bytes)
{
    // Lowest byte first, whatever the machine's own order: 300 in two bytes is 2C 01.
    for (int i = 0; i < bytes; ++i) PutByte(s, static_cast<std::uint8_t>(v >> (8 * i)));
}

void WriteInteger(rtl::TStream& s, std::int32_t v)
{
    // Takes the shortest form that holds the value. The sign survives because the high bytes cut
    // off only repeat it: -1 is stored as the single byte FF, while 200 needs two bytes, as one
    // byte ends at 127.
    if (v >= -128 && v <= 127) {
        PutByte(s, vaInt8);
        PutLE(s, static_cast<std::uint32_t>(v), 1);
    } else if (v >= -32768 && v <= 32767) {
        PutByte(s, vaInt16);
        PutLE(s, static_cast<std::uint32_t>(v), 2);
    } else {
        PutByte(s, vaInt32);
        PutLE(s, static_cast<std::uint32_t>(v), 4);
    }
}

void WriteText(rtl::TStream& s, const std::string& text)
{
    // One length byte reaches 255; a text of 256 bytes gets the long form with a four-byte length.
    if (text.size() <= 255) {
        PutByte(s, vaString);
        PutByte(s, static_cast<std::uint8_t>(text.size()));
    } else {
        PutByte(s, vaLString);
        PutLE(s, static_cast<std::uint32_t>(text.size()), 4);
    }
    s.WriteString(text);
}

std::uint8_t GetByte(rtl::TStream& s)
{
    std::uint8_t b = 0;
    s.ReadBuffer(&b, 1);
    return b;
}

std::uint32_t GetLE(rtl::TStream& s, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t{GetByte(s)} << (8 * i);
    return v;
}

[[noreturn]] void BadStream()
{
    throw rtl::EStreamError("Invalid property value in a stored command table");
}

std::uint8_t PeekTag(rtl::TStream& s)
{
    const std::uint8_t tag = GetByte(s);
    // The tag is put back for the reader that follows, so the stream must support seeking.
    s.Seek(-1, rtl::TSeekOrigin::soCurrent);
    return tag;
}

void ExpectTag(rtl::TStream& s, std::uint8_t tag)
{
    if (GetByte(s) != tag) BadStream();
}

std::int32_t ReadInteger(rtl::TStream& s)
{
    switch (GetByte(s)) {
    // The casts to the narrow signed types bring the sign back: a byte FF becomes -1, not 255.
    case vaInt8: return static_cast<std::int8_t>(GetLE(s, 1));
    case vaInt16: return static_cast<std::int16_t>(GetLE(s, 2));
    case vaInt32: return static_cast<std::int32_t>(GetLE(s, 4));
    default: BadStream();
    }
}

std::string ReadText(rtl::TStream& s)
{
    std::uint32_t length = 0;
    switch (GetByte(s)) {
    case vaString: length = GetByte(s); break;
    case vaLString: length = GetLE(s, 4); break;
    default: BadStream();
    }
    // Checked before the string is sized, so a damaged length fails here and does not first claim
    // up to 4 GB.
    if (length > s.Size() - s.Position()) BadStream();
    std::string text(length, '\0');
    s.ReadBuffer(text.data(), length);
    return text;
}

bool ReadBoolean(rtl::TStream& s)
{
    switch (GetByte(s)) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: BadStream();
    }
}

bool HasPair(const std::vector<TOvcCmdRec>& list, const TOvcCmdRec& r)
{
    // Compares the command as well as the keys, unlike IndexOf; a predefined key given another
    // command must count as changed.
    return std::any_of(list.begin(), list.end(),
                       [&](const TOvcCmdRec& p) { return p.Keys() == r.Keys() && p.Cmd == r.Cmd; });
}

}  // namespace

TOvcCmdRec TOvcCmdRec::FromKeys(std::int32_t keys, std::uint16_t cmd)
{
    // Key1 sits in the lowest byte, then SS1, Key2 and SS2: 0x25 alone is the Left key with no
    // shift and no second key. The unsigned copy keeps sign extension out of the shifts.
    const auto k = static_cast<std::uint32_t>(keys);
    return Rec(static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k >> 16),
               static_cast<std::uint8_t>(k >> 24), cmd);
}

const std::vector<TOvcCmdRec>& PredefinedCommands(std::string_view TableName)
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. An unknown name yields the empty list, which ReadCommandTables takes as the
    // sign of a table that is not built in.
    static const std::vector<TOvcCmdRec> defaults = MakeDefault();
    static const std::vector<TOvcCmdRec> wordStar = MakeWordStar();
    static const std::vector<TOvcCmdRec> grid = MakeGrid();
    static const std::vector<TOvcCmdRec> none;
    if (SameName(TableName, "Default")) return defaults;
    if (SameName(TableName, "WordStar")) return wordStar;
    if (SameName(TableName, "Grid")) return grid;
    return none;
}

std::uint8_t ShiftFlagsOf(ui::TShiftState ShiftState)
{
    std::uint8_t flags = 0;
    if (ShiftState.contains(ui::TShiftStateItem::ssCtrl)) flags += ss_Ctrl;
    if (ShiftState.contains(ui::TShiftStateItem::ssShift)) flags += ss_Shift;
    if (ShiftState.contains(ui::TShiftStateItem::ssAlt)) flags += ss_Alt;
    return flags;
}

// --- table

TOvcCommandTable::TOvcCommandTable() : FTableName(GetLibraryMessage(30277)) {}

void TOvcCommandTable::CheckIndex(int Index, int Limit) const
{
    if (Index < 0 || Index >= Limit)
        throw rtl::EListError(rtl::Format("List index out of bounds (%d)", {Index}));
}

TOvcCmdRec TOvcCommandTable::GetCmdRec(int Index) const
{
    CheckIndex(Index, Count());
    return FCommandList[static_cast<std::size_t>(Index)];
}

int TOvcCommandTable::AddRec(const TOvcCmdRec& CmdRec)
{
    FCommandList.push_back(CmdRec);
    return Count() - 1;
}

void TOvcCommandTable::InsertRec(int Index, const TOvcCmdRec& CmdRec)
{
    // The limit is one higher than elsewhere so that a record can be put after the last: with
    // three records, 0 to 3 are accepted.
    CheckIndex(Index, Count() + 1);
    FCommandList.insert(FCommandList.begin() + Index, CmdRec);
}

void TOvcCommandTable::PutCmdRec(int Index, const TOvcCmdRec& CmdRec)
{
    CheckIndex(Index, Count());
    FCommandList[static_cast<std::size_t>(Index)] = CmdRec;
}

void TOvcCommandTable::Delete(int Index)
{
    CheckIndex(Index, Count());
    FCommandList.erase(FCommandList.begin() + Index);
}

void TOvcCommandTable::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    std::swap(FCommandList[static_cast<std::size_t>(Index1)], FCommandList[static_cast<std::size_t>(Index2)]);
}

void TOvcCommandTable::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    const TOvcCmdRec r = FCommandList[static_cast<std::size_t>(CurIndex)];
    // NewIndex is the position in the finished list. Moving 0 to 2 in A B C D first leaves B C D,
    // then inserts at 2 and gives B C A D.
    FCommandList.erase(FCommandList.begin() + CurIndex);
    FCommandList.insert(FCommandList.begin() + NewIndex, r);
}

int TOvcCommandTable::IndexOf(const TOvcCmdRec& CmdRec) const
{
    // Looks at the packed keys and not at the command, which is why DeleteCommand can search with
    // a command of 0.
    for (int i = 0; i < Count(); ++i)
        if (FCommandList[static_cast<std::size_t>(i)].Keys() == CmdRec.Keys()) return i;
    return -1;
}

void TOvcCommandTable::SaveToFile(const std::string& FileName) const
{
    rtl::TStringList lines;
    lines.SetLineBreak("\r\n");
    lines.Add(FTableName);
    // The column widths guarantee a blank before each number, which LoadFromFile needs as a
    // separator: a byte fills at most three of four places, a command five of six. The active flag
    // is not written.
    for (const TOvcCmdRec& r : FCommandList)
        lines.Add(rtl::Format("%4d%4d%4d%4d%6d", {int{r.Key1}, int{r.SS1}, int{r.Key2}, int{r.SS2}, int{r.Cmd}}));
    lines.SaveToFile(FileName);
}

// Line 1 is the name; each further line holds one record: five decimal
// integers (a sign allowed) separated by blanks or tabs, anything after the
// fifth skipped. Blank lines hold no record. A file that fails to read
// leaves the table as it was.
void TOvcCommandTable::LoadFromFile(const std::string& FileName)
{
    rtl::TStringList lines;
    lines.LoadFromFile(FileName);
    if (lines.Count() == 0) throw rtl::EInOutError("Read beyond end of file: " + FileName);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::vector<TOvcCmdRec> records;
    for (int i = 1; i < lines.Count(); ++i) {
        const std::string& line = lines.Strings(i);
        const auto bad = [&] {
            return rtl::EInOutError(rtl::Format("Invalid numeric input in %s, line %d", {FileName, i + 1}));
        };
        std::size_t p = 0;
        while (p < line.size() && blank(line[p])) ++p;
        if (p == line.size()) continue;
        std::array<long long, 5> n{};
        for (long long& v : n) {
            while (p < line.size() && blank(line[p])) ++p;
            if (p == line.size()) throw bad();
            // from_chars accepts a minus but no plus, so a plus is stepped over. In +-5 it is left
            // in place and the number is refused.
            if (line[p] == '+' && p + 1 < line.size() && line[p + 1] != '-') ++p;
            const auto [end, ec] = std::from_chars(line.data() + p, line.data() + line.size(), v);
            // Refuses numbers too large for the type and those run together with other text, such
            // as 12x.
            if (ec != std::errc() || (end != line.data() + line.size() && !blank(*end))) throw bad();
            p = static_cast<std::size_t>(end - line.data());
        }
        records.push_back(Rec(static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]),
                              static_cast<std::uint8_t>(n[2]), static_cast<std::uint8_t>(n[3]),
                              static_cast<std::uint16_t>(n[4])));
    }
    Clear();
    FTableName = lines.Strings(0);
    for (const TOvcCmdRec& r : records) AddRec(r);
}

// --- processor

TOvcCommandProcessor::TOvcCommandProcessor()
{
    // Only the Default table starts active; the other two are scanned once they are made active or
    // are named in one of the Using calls.
    for (const auto& [name, active] : {std::pair{"Default", true}, {"WordStar", false}, {"Grid", false}}) {
        CreateCommandTable(name, active);
        for (const TOvcCmdRec& r : PredefinedCommands(name)) AddCommandRec(name, r);
    }
    ResetCommandProcessor();
}

TOvcCommandProcessor::~TOvcCommandProcessor() = default;

void TOvcCommandProcessor::Add(std::unique_ptr<TOvcCommandTable> CT)
{
    // Trailing digits come off, though at least one character stays, and numbering starts again
    // from the bare name: Grid7 added while only Grid exists becomes Grid1. If the bare name is
    // free, the table keeps the name it came with.
    std::string base = CT->TableName();
    while (base.size() >= 2 && base.back() >= '0' && base.back() <= '9') base.pop_back();
    std::string candidate = base;
    int i = 0;
    while (GetCommandTable(candidate)) {
        ++i;
        candidate = base + std::to_string(i);
    }
    if (i > 0) CT->SetTableName(candidate);
    FTableList.push_back(std::move(CT));
}

int TOvcCommandProcessor::CreateCommandTable(const std::string& TableName, bool Active)
{
    auto table = std::make_unique<TOvcCommandTable>();
    table->SetTableName(TableName);
    table->SetIsActive(Active);
    Add(std::move(table));
    // Callers should go by this index, since Add may have changed the name.
    return Count() - 1;
}

TOvcCommandTable& TOvcCommandProcessor::Require(std::string_view TableName) const
{
    TOvcCommandTable* table = GetCommandTable(TableName);
    if (!table) throw ETableNotFound();
    return *table;
}

void TOvcCommandProcessor::AddCommand(const std::string& TableName, std::uint8_t Key1, std::uint8_t ShiftState1,
                                      std::uint8_t Key2, std::uint8_t ShiftState2, std::uint16_t Command)
{
    AddCommandRec(TableName, Rec(Key1, ShiftState1, Key2, ShiftState2, Command));
}

void TOvcCommandProcessor::AddCommandRec(const std::string& TableName, const TOvcCmdRec& CmdRec)
{
    TOvcCommandTable& table = Require(TableName);
    // Only equal keys in the same table count as a repeat. Another table may hold them too, and
    // the scan order decides between the two.
    if (table.IndexOf(CmdRec) >= 0) throw EDuplicateCommand();
    table.AddRec(CmdRec);
}

void TOvcCommandProcessor::DeleteCommand(const std::string& TableName, std::uint8_t Key1, std::uint8_t ShiftState1,
                                         std::uint8_t Key2, std::uint8_t ShiftState2)
{
    TOvcCommandTable& table = Require(TableName);
    const int i = table.IndexOf(Rec(Key1, ShiftState1, Key2, ShiftState2, 0));
    if (i >= 0) table.Delete(i);
}

void TOvcCommandProcessor::ChangeTableName(const std::string& OldName, const std::string& NewName)
{
    Require(OldName).SetTableName(NewName);
}

void TOvcCommandProcessor::DeleteCommandTable(const std::string& TableName)
{
    Require(TableName);
    Delete(GetCommandTableIndex(TableName));
}

void TOvcCommandProcessor::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw ETableNotFound();
    FTableList.erase(FTableList.begin() + Index);
}

void TOvcCommandProcessor::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count()) throw ETableNotFound();
    std::swap(FTableList[static_cast<std::size_t>(Index1)], FTableList[static_cast<std::size_t>(Index2)]);
}

TOvcCommandTable* TOvcCommandProcessor::GetCommandTable(std::string_view TableName) const
{
    const int i = GetCommandTableIndex(TableName);
    return i < 0 ? nullptr : FTableList[static_cast<std::size_t>(i)].get();
}

int TOvcCommandProcessor::GetCommandTableIndex(std::string_view TableName) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameName(FTableList[static_cast<std::size_t>(i)]->TableName(), TableName)) return i;
    return -1;
}

int TOvcCommandProcessor::GetCommandCount(const std::string& TableName) const
{
    return Require(TableName).Count();
}

TOvcCommandTable& TOvcCommandProcessor::Table(int Index) const
{
    if (Index < 0 || Index >= Count()) throw ETableNotFound();
    return *FTableList[static_cast<std::size_t>(Index)];
}

void TOvcCommandProcessor::SetTable(int Index, std::unique_ptr<TOvcCommandTable> CT)
{
    if (Index < 0 || Index >= Count()) throw ETableNotFound();
    // The table held here before is destroyed, which ends references obtained from Table or
    // GetCommandTable. The new one must not be null, because name lookups read through the
    // entries.
    FTableList[static_cast<std::size_t>(Index)] = std::move(CT);
}

void TOvcCommandProcessor::SetScanPriority(const std::vector<std::string>& Names)
{
    // Each name found is swapped into its place in turn; an unknown name leaves its place as it
    // is. From Default, WordStar, Grid, the names Grid and Default give first Grid, WordStar,
    // Default and then Grid, Default, WordStar.
    for (std::size_t i = 0; i < Names.size() && i < FTableList.size(); ++i) {
        const int at = GetCommandTableIndex(Names[i]);
        if (at >= 0 && static_cast<std::size_t>(at) != i) std::swap(FTableList[static_cast<std::size_t>(at)], FTableList[i]);
    }
}

int TOvcCommandProcessor::LoadCommandTable(const std::string& FileName)
{
    auto table = std::make_unique<TOvcCommandTable>();
    // Loading comes first, so a file that fails to read never gets an entry in the list.
    table->LoadFromFile(FileName);
    Add(std::move(table));
    return Count() - 1;
}

void TOvcCommandProcessor::SaveCommandTable(const std::string& TableName, const std::string& FileName) const
{
    // An unknown name writes no file and raises nothing, unlike the methods that use Require.
    if (const TOvcCommandTable* table = GetCommandTable(TableName)) table->SaveToFile(FileName);
}

// Returns the command of the first record that fits, or ccNone, with the state unchanged, when
// none does. While a sequence is pending only its second key is looked for. What was saved is the
// first key and not the table it came from, so a record in any scanned table with the same first
// key can complete it.
std::uint16_t TOvcCommandProcessor::ScanTable(const TOvcCommandTable& Table, std::uint8_t Key, std::uint8_t SS)
{
    for (int i = 0; i < Table.Count(); ++i) {
        const TOvcCmdRec r = Table.GetCmdRec(i);
        if (cpState == TOvcProcessorState::stPartial) {
            // After Ctrl+Q, a second key S stored with ss_Wordstar fits both S and Ctrl+S, so Ctrl
            // may stay down; Shift+S does not fit.
            const bool second = r.Key2 == Key && (r.SS2 == SS || (r.SS2 == ss_Wordstar && (SS == 0 || SS == ss_Ctrl)));
            if (r.Key1 == cpSaveKey && r.SS1 == cpSaveSS && second) {
                // After ccCtrlChar the next key is to be passed on as a character, so the state
                // becomes stLiteral; other commands end the sequence.
                cpState = r.Cmd == ccCtrlChar ? TOvcProcessorState::stLiteral : TOvcProcessorState::stNone;
                return r.Cmd;
            }
        } else if (r.Key1 == Key && r.SS1 == SS) {
            if (r.Key2 != 0) {
                cpState = TOvcProcessorState::stPartial;
                cpSaveKey = Key;
                cpSaveSS = SS;
                return ccPartial;
            }
            if (r.Cmd == ccCtrlChar) cpState = TOvcProcessorState::stLiteral;
            return r.Cmd;
        }
    }
    return ccNone;
}

std::uint16_t TOvcCommandProcessor::TranslateThrough(const std::vector<TOvcCommandTable*>& Tables,
                                                     std::uint16_t Key16, std::uint8_t SS)
{
    const auto Key = static_cast<std::uint8_t>(Key16);
    // Tested before the literal case and without changing the state, so pressing Ctrl on the way
    // to Ctrl+C neither breaks a sequence nor uses up the literal key.
    if (IsModifierKey(Key)) return cpState == TOvcProcessorState::stPartial ? ccPartial : ccChar;
    if (cpState == TOvcProcessorState::stLiteral) {
        cpState = TOvcProcessorState::stNone;
        return ccChar;
    }
    for (const TOvcCommandTable* table : Tables)
        if (const std::uint16_t r = ScanTable(*table, Key, SS); r != ccNone) return r;
    // The state is read before it is cleared, because it decides the answer: Ctrl+Q followed by an
    // unassigned key gives ccNoMatch, while an unassigned key on its own is ccChar.
    const bool wasPartial = cpState == TOvcProcessorState::stPartial;
    cpState = TOvcProcessorState::stNone;
    return wasPartial ? ccNoMatch : ccChar;
}

std::vector<TOvcCommandTable*> TOvcCommandProcessor::ActiveTables() const
{
    // List order is kept, because the first table that yields a command wins.
    std::vector<TOvcCommandTable*> tables;
    for (const auto& t : FTableList)
        if (t->IsActive()) tables.push_back(t.get());
    return tables;
}

std::vector<TOvcCommandTable*> TOvcCommandProcessor::NamedTables(const std::vector<std::string>& Names) const
{
    // The order of the names sets the priority, and the active flag is not consulted, so an
    // inactive table can be used this way. Unknown names are skipped.
    std::vector<TOvcCommandTable*> tables;
    for (const std::string& name : Names)
        if (TOvcCommandTable* t = GetCommandTable(name)) tables.push_back(t);
    return tables;
}

std::uint16_t TOvcCommandProcessor::Translate(std::uint16_t Key)
{
    return TranslateThrough(ActiveTables(), Key, GetShiftFlags());
}

std::uint16_t TOvcCommandProcessor::TranslateKey(std::uint16_t Key, ui::TShiftState ShiftState)
{
    return TranslateThrough(ActiveTables(), Key, ShiftFlagsOf(ShiftState));
}

std::uint16_t TOvcCommandProcessor::TranslateUsing(const std::vector<std::string>& Tables, std::uint16_t Key)
{
    return TranslateThrough(NamedTables(Tables), Key, GetShiftFlags());
}

std::uint16_t TOvcCommandProcessor::TranslateKeyUsing(const std::vector<std::string>& Tables, std::uint16_t Key,
                                                      ui::TShiftState ShiftState)
{
    return TranslateThrough(NamedTables(Tables), Key, ShiftFlagsOf(ShiftState));
}

void TOvcCommandProcessor::ResetCommandProcessor()
{
    cpState = TOvcProcessorState::stNone;
    cpSaveKey = 0;
    cpSaveSS = 0;
}

void TOvcCommandProcessor::GetState(TOvcProcessorState& State, std::uint8_t& Key, std::uint8_t& Shift) const
{
    // Together with SetState this lets a caller put a pending sequence aside and bring it back
    // later.
    State = cpState;
    Key = cpSaveKey;
    Shift = cpSaveSS;
}

void TOvcCommandProcessor::SetState(TOvcProcessorState State, std::uint8_t Key, std::uint8_t Shift)
{
    cpState = State;
    cpSaveKey = Key;
    cpSaveSS = Shift;
}

// --- stored form

void WriteCommandTables(rtl::TStream& Stream, const TOvcCommandProcessor& Processor)
{
    PutByte(Stream, vaList);
    for (int t = 0; t < Processor.Count(); ++t) {
        const TOvcCommandTable& table = Processor.Table(t);
        WriteText(Stream, table.TableName());
        PutByte(Stream, table.IsActive() ? vaTrue : vaFalse);
        PutByte(Stream, vaList);
        std::vector<TOvcCmdRec> records;
        for (int i = 0; i < table.Count(); ++i) records.push_back(table.GetCmdRec(i));
        // Just the differences from the built-in table are written, so changing a built-in table
        // also changes what streams already stored mean. For a table of another name this list is
        // empty and each record is written.
        const std::vector<TOvcCmdRec>& predefined = PredefinedCommands(table.TableName());
        for (const TOvcCmdRec& p : predefined)
            if (table.IndexOf(p) < 0) {
                // A command of 0 stands for a predefined key that was removed.
                WriteInteger(Stream, p.Keys());
                WriteInteger(Stream, 0);
            }
        // A predefined key with a new command was not written above, as IndexOf finds its keys; it
        // comes out here with that command.
        for (const TOvcCmdRec& r : records)
            if (!HasPair(predefined, r)) {
                WriteInteger(Stream, r.Keys());
                WriteInteger(Stream, r.Cmd);
            }
        PutByte(Stream, vaNull);
    }
    PutByte(Stream, vaNull);
}

void ReadCommandTables(rtl::TStream& Stream, TOvcCommandProcessor& Processor)
{
    // Everything is read before the processor changes.
    std::vector<std::unique_ptr<TOvcCommandTable>> tables;
    ExpectTag(Stream, vaList);
    while (PeekTag(Stream) != vaNull) {
        auto table = std::make_unique<TOvcCommandTable>();
        table->SetTableName(ReadText(Stream));
        table->SetIsActive(ReadBoolean(Stream));
        ExpectTag(Stream, vaList);
        const std::vector<TOvcCmdRec>& predefined = PredefinedCommands(table->TableName());
        // Starts from the built-in records, which the stored pairs then change: for known keys a
        // command replaces the old one and 0 removes the record, while new keys are appended.
        for (const TOvcCmdRec& p : predefined) table->AddRec(p);
        const bool isPredefined = !predefined.empty();
        while (PeekTag(Stream) != vaNull) {
            const std::int32_t keys = ReadInteger(Stream);
            const std::int32_t cmd = ReadInteger(Stream);
            const TOvcCmdRec r = TOvcCmdRec::FromKeys(keys, static_cast<std::uint16_t>(cmd));
            // In a table that is not built in, each pair is a record of its own, so no search is
            // made and 0 has no special meaning.
            const int at = isPredefined ? table->IndexOf(r) : -1;
            if (at < 0)
                table->AddRec(r);
            else if (cmd != 0)
                table->PutCmdRec(at, r);
            else
                table->Delete(at);
        }
        ExpectTag(Stream, vaNull);
        tables.push_back(std::move(table));
    }
    ExpectTag(Stream, vaNull);
    Processor.Clear();
    for (auto& t : tables) Processor.Add(std::move(t));
}

}  // namespace vxl
