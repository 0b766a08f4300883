#pragma once
// FITS header cards of one image: THeaderRecord (one card) and
// TImageHeaderData (the ordered list of an image's cards), with the table of
// the 91 known keywords that gives each card its value type.
//
// Values are split from their comments the FITS way: a quoted value ends at
// its closing quote ('' inside it is an escaped quote) and the comment starts
// at the first '/' after it; in an unquoted value a '/' preceded by a blank
// starts the comment. Cards are written back as conformant 80-column lines:
// keywords of at most eight FITS keyword characters (others are not
// written), quotes inside strings doubled, long strings shortened inside
// their quotes, logical values as T and F.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types_enums.h"

namespace vxl {

enum class TDataType : std::uint8_t { dtString, dtInteger, dtFloat, dtBoolean, dtDateTime, dtDate, dtTime, dtUnknown };

using TCharSet = std::bitset<256>;

struct TKeywordDef {
    std::string Keyword;
    bool Fixed = false;
    std::string DataMask;
    TDataType DataType = TDataType::dtString;
    std::int32_t MaxLen = 0;
    TCharSet SubstSet;
    TCharSet UserChar;
};

// TKeyWordType (the 91 known keywords) is one of the shared enumerations.

using THeaderNameValues = std::vector<TKeywordDef>;  // indexed by TKeyWordType
using TKWSet = std::vector<std::string>;

// The table every card list copies.
const THeaderNameValues& DefaultKeywordDefs();

// FITS date and time values. A date is "yyyy-mm-dd" (or with '/'; a
// four-digit year first, or last as month, day, year), optionally followed
// by "T" and a time; a time is "hh:mm" or "hh:mm:ss" with any fraction of a
// second and an optional trailing "Z". Results are date-times (days since
// 1899-12-30); False for anything else.
bool ParseFITSDate(const std::string& Text, double& Value, bool& HasTime);
bool ParseFITSTime(const std::string& Text, double& DayFraction);

class THeaderRecord {
public:
    std::string Keyword;
    std::string Data;
    std::string Comment;
    bool Used = false;
    TKeywordDef KWDef;

    void Clear();
    void Copy(const THeaderRecord& AHR);

    bool GetKWValueString(std::string& AValue) const;
    // The number rounded half to even; an empty value is 0; False for a value
    // that is not a number or lies outside 32 bits.
    bool GetKWValueInteger(std::int32_t& AValue) const;
    bool GetKWValueFloat(double& AValue) const;
    bool GetKWValueBoolean(bool& AValue) const;
    // DATE-OBS and DATE: date with an optional time; TIME-OBS, TIME and UT:
    // the time of day. -1 and False when the value cannot be read.
    bool GetKWValueDateTime(double& AValue) const;
};

class TImageHeaderData {
public:
    TImageHeaderData();
    ~TImageHeaderData();
    TImageHeaderData(const TImageHeaderData&) = delete;
    TImageHeaderData& operator=(const TImageHeaderData&) = delete;

    TCommentSlashPos CommentSlashPos = TCommentSlashPos::cspLast;
    TKeywordDef TimeOffset;
    std::int32_t WCSIdx = 0;

    const std::vector<std::unique_ptr<THeaderRecord>>& HeaderList() const { return FHeaderList; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FHeaderList.size()); }

    void ClearList();
    void CopyData(const TImageHeaderData& Data);

    void AddData(const std::string& KW, const std::string& Data, bool Used, const std::string& Comment,
                 bool UseGeneric);
    // The cards of a file header (keyword, text after the value indicator)
    // added as AddData adds them one by one, a card replacing the earlier
    // card of its keyword, in time that grows with the number of cards alone.
    void AddCards(const std::vector<std::pair<std::string, std::string>>& Cards);
    // Splits Data into value and comment (see the top of this file); Quoted
    // tells whether the value was a quoted string.
    void ParseDataComment(std::string& Data, std::string& Comment, bool* Quoted = nullptr) const;

    bool GetKWDef(const std::string& KW, TKeywordDef& KWDef) const;
    bool GetKWDefByData(const std::string& KW, std::string& SData, TKeywordDef& KWDef,
                        bool Quoted = false) const;
    static bool IsStandardKeyWord(const std::string& S);
    // True for a keyword a FITS card can carry: 1 to 8 of A-Z, 0-9, '-', '_'
    // (letters of either case).
    static bool IsValidFITSKeyword(const std::string& S);

    std::int32_t RecordIndex(const std::string& KW) const;
    std::int32_t RecordIndexEx(const std::string& KW) const;
    THeaderRecord* GetHeaderRecordByIndex(std::int32_t Index) const;
    THeaderRecord* GetHeaderRecordByKeyword(const std::string& KW) const;
    THeaderRecord* GetHeaderRecordByKeywordType(TKeyWordType KWT) const;
    THeaderRecord* FindByKW(const TKWSet& ASet) const;

    void SetHeaderRecordByIndex(std::int32_t Index, const THeaderRecord& HR);
    void SetHeaderRecordByKeyword(const std::string& KW, const THeaderRecord& HR);
    void SetHeaderRecordByKeyWordType(TKeyWordType KWT, const THeaderRecord& HR);
    bool SetKeywordDataKW(const std::string& KW, const std::string& Data);
    bool SetKeywordDataKWT(TKeyWordType KWT, const std::string& Data);

    void DeleteData(const std::string& KW);
    void DeleteData(std::int32_t I);
    void SortList();

    // The 80-column card, or "" for a card that is not written.
    std::string WriteHeaderLine(std::int32_t Idx) const;

private:
    // The card AddData adds, or nullptr when it adds none.
    std::unique_ptr<THeaderRecord> MakeRecord(const std::string& KW, const std::string& Data,
                                              const std::string& Comment, bool UseGeneric) const;

    std::vector<std::unique_ptr<THeaderRecord>> FHeaderList;
    THeaderNameValues FKeywordDefs;
};

}  // namespace vxl
