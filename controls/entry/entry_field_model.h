#pragma once
// The data model of an entry field, apart from its window: the edit text,
// the picture mask, the data type and field class, MaxLength and the
// options with the rules that keep them consistent, and the value size.
//
// - The edit text holds at most 255 characters; MaxLength is 1..255 and
//   never below the picture's length, also when it comes from a stored
//   form (Loaded clamps it; 0 there means "the picture's length").
// - Options holding both force options keep efoForceInsert.
// - FitOptions drops the options the field class and data type cannot use.
// - A picture holding 'K', 'O' or 'b' makes integer bounds hexadecimal,
//   octal or binary.
#include <cstdint>
#include <string>

#include "platform/ui/types.h"

namespace vxl {

// Data types, by number (bits 0 to 5 of the type byte).
enum TEntryDataType : std::uint8_t {
    fsubString, fsubChar, fsubBoolean, fsubYesNo, fsubLongInt, fsubWord, fsubInteger, fsubByte, fsubShortInt,
    fsubReal, fsubExtended, fsubDouble, fsubSingle, fsubComp, fsubDate, fsubTime, fsubDateTime
};
// Bit 6 of the type byte: a String value without the picture's literals.
inline constexpr std::uint8_t fsubStripFlag = 0x40;

// Field classes.
enum TEntryFieldClass : std::uint8_t { fcSimple, fcPicture, fcNumeric };

enum class TOvcEntryFieldOption : std::uint8_t {
    efoArrowIncDec, efoCaretToEnd, efoForceInsert, efoForceOvertype, efoInputRequired, efoPasswordMode,
    efoReadOnly, efoRightAlign, efoRightJustify, efoSoftValidation, efoStripLiterals, efoTrimBlanks
};
using TOvcEntryFieldOptions = ui::TSet<TOvcEntryFieldOption>;

// The options of a new field: [efoCaretToEnd, efoTrimBlanks] (0x0802).
inline constexpr TOvcEntryFieldOptions DefaultEntryFieldOptions{TOvcEntryFieldOption::efoCaretToEnd,
                                                               TOvcEntryFieldOption::efoTrimBlanks};

// The longest edit text and picture.
inline constexpr int MaxEditLen = 255;

// Whether ch is a mask character of a picture (every other character is a
// literal).
bool IsPictureMaskChar(char16_t ch);

// How integers are written in a field whose picture is pic.
enum class TIntegerBase : std::uint8_t { ibDecimal, ibHexadecimal, ibOctal, ibBinary };
TIntegerBase IntegerBaseOfPicture(const std::u16string& pic);

// The text with every character below 32 shown as the character 64 higher
// (Ctrl+A as 'A').
std::u16string CaretNotation(const std::u16string& s);

class TEntryFieldModel {
public:
    // Picture "X", MaxLength 15, the default options, type String, simple
    // class, empty text.
    TEntryFieldModel();

    const std::u16string& Picture() const { return efPicture; }
    // An empty picture changes nothing; at most 255 characters are kept.
    void SetPicture(const std::u16string& value);
    int PicLen() const { return static_cast<int>(efPicture.size()); }

    const std::u16string& EditText() const { return efEditSt; }
    // At most MaxLength characters are kept.
    void SetEditText(const std::u16string& value);

    int MaxLength() const { return FMaxLength; }
    // Accepted when different, 1..255 and not below the picture length;
    // cuts the text to it. Returns whether it was taken.
    bool SetMaxLength(int value);
    // A value read from a stored form: kept as given until Loaded.
    void LoadMaxLength(int value) { FMaxLength = value; }
    // The end of loading (window creation): MaxLength 0 becomes the picture
    // length; any other value is brought into 1..255 and to at least the
    // picture length, and the text is cut to it.
    void Loaded();

    TOvcEntryFieldOptions Options() const { return FOptions; }
    // Stores the options with the force and justify rules, then fits them
    // (not with Fit false: options read from a stored form are fitted when
    // the window is made).
    void SetOptions(TOvcEntryFieldOptions value, bool Fit = true);
    // Drops the options the class and type cannot use.
    void FitOptions();

    std::uint8_t DataType() const { return efDataType; }
    void SetDataType(std::uint8_t value) { efDataType = value; }
    TEntryFieldClass FieldClass() const { return efFieldClass; }
    void SetFieldClass(TEntryFieldClass value) { efFieldClass = value; }

    // Bytes of the value the field transfers (0 for an unknown type).
    int DataSize() const;

private:
    std::u16string efEditSt;
    std::u16string efPicture;
    int FMaxLength = 15;
    TOvcEntryFieldOptions FOptions = DefaultEntryFieldOptions;
    std::uint8_t efDataType = fsubString;
    TEntryFieldClass efFieldClass = fcSimple;
};

}  // namespace vxl
