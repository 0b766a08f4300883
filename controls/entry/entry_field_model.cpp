/*
 * Keeps an entry field's text, picture, length limit and options in step as they are set, and
 * works out how many bytes its value takes. The setters cut or refuse input on the spot, but a
 * length taken by LoadMaxLength stays unchecked until Loaded runs, so code called in between must
 * cope with zero or negative values. SetDataType and SetFieldClass do not refit the options, so
 * FitOptions has to run after them, directly or through SetOptions.
 */
#include "controls/entry/entry_field_model.h"

#include <algorithm>
#include <string_view>

namespace vxl {
namespace {

using O = TOvcEntryFieldOption;

// The three type tests compare against the ends of a run in TEntryDataType, so reordering that
// enum or inserting a value into a run changes their answers.
bool IsNumericType(int type)
{
    return type >= fsubLongInt && type <= fsubComp;
}

bool IsDateType(int type)
{
    return type >= fsubDate && type <= fsubDateTime;
}

bool IsCharLikeType(int type)
{
    return type >= fsubChar && type <= fsubYesNo;
}

}  // namespace

bool IsPictureMaskChar(char16_t ch)
{
    // Case matters: 'O' is a mask character, 'o' a literal. '.', ',' and '$' are not listed;
    // DataSize counts the last two as value characters itself.
    static constexpr std::u16string_view maskChars = u"!#123456789ABDEHKLMNOSXYabdhilmnstxy";
    return maskChars.find(ch) != std::u16string_view::npos;
}

TIntegerBase IntegerBaseOfPicture(const std::u16string& pic)
{
    // The first match wins, so a picture with both 'K' and 'b' is hexadecimal.
    if (pic.find(u'K') != std::u16string::npos) return TIntegerBase::ibHexadecimal;
    if (pic.find(u'O') != std::u16string::npos) return TIntegerBase::ibOctal;
    if (pic.find(u'b') != std::u16string::npos) return TIntegerBase::ibBinary;
    return TIntegerBase::ibDecimal;
}

std::u16string CaretNotation(const std::u16string& s)
{
    std::u16string result = s;
    for (char16_t& ch : result)
        if (ch < 32) ch = static_cast<char16_t>(ch + 64);
    return result;
}

TEntryFieldModel::TEntryFieldModel() : efPicture(u"X") {}

void TEntryFieldModel::SetPicture(const std::u16string& value)
{
    // Together with the constructor's "X" this keeps PicLen at 1 or more, which Loaded relies on
    // when it turns a length of 0 into the picture length.
    if (value.empty()) return;
    efPicture = value.substr(0, MaxEditLen);
}

void TEntryFieldModel::SetEditText(const std::u16string& value)
{
    // FMaxLength may still be a raw loaded value here. Without the clamp a negative one would turn
    // into a huge size and cut nothing.
    efEditSt = value.substr(0, static_cast<std::size_t>(std::clamp(FMaxLength, 0, MaxEditLen)));
}

bool TEntryFieldModel::SetMaxLength(int value)
{
    if (value == FMaxLength || value <= 0 || value > MaxEditLen || value < PicLen()) return false;
    FMaxLength = value;
    if (static_cast<int>(efEditSt.size()) > value) efEditSt.resize(static_cast<std::size_t>(value));
    return true;
}

void TEntryFieldModel::Loaded()
{
    // PicLen is 1 to 255, so the clamp cannot push the result below the picture. With a
    // 10-character picture, 0, 4 and -3 all become 10, and 300 becomes 255.
    if (FMaxLength == 0)
        FMaxLength = PicLen();
    else
        FMaxLength = std::clamp(std::max(FMaxLength, PicLen()), 1, MaxEditLen);
    if (static_cast<int>(efEditSt.size()) > FMaxLength) efEditSt.resize(static_cast<std::size_t>(FMaxLength));
}

void TEntryFieldModel::SetOptions(TOvcEntryFieldOptions value, bool Fit)
{
    if (value != FOptions) {
        // The order decides the winner: with both force options present, overtype is gone before
        // the next line tests for it.
        if (value.contains(O::efoForceInsert)) value.erase(O::efoForceOvertype);
        if (value.contains(O::efoForceOvertype)) value.erase(O::efoForceInsert);
        const int type = efDataType & 0x3F;
        if (value.contains(O::efoRightJustify) && type == fsubString) value.insert(O::efoTrimBlanks);
        if (!value.contains(O::efoTrimBlanks) && efFieldClass == fcPicture && type == fsubString)
            value.erase(O::efoRightJustify);
        FOptions = value;
    }
    // Runs even when the options are unchanged, because the type or class may have changed since
    // the last fit.
    if (Fit) FitOptions();
}

void TEntryFieldModel::FitOptions()
{
    const TOvcEntryFieldOptions charLikeDrops{O::efoCaretToEnd, O::efoForceInsert, O::efoTrimBlanks,
                                              O::efoRightJustify, O::efoStripLiterals};
    TOvcEntryFieldOptions drops;
    const int type = efDataType & 0x3F;
    // Combinations without a branch keep all their options, such as a String in a picture field or
    // a date in a simple one. The numeric class ignores the type.
    switch (efFieldClass) {
    case fcSimple:
        if (type == fsubString)
            drops = {O::efoRightJustify, O::efoStripLiterals};
        else if (IsCharLikeType(type))
            drops = charLikeDrops;
        else if (IsNumericType(type))
            drops = {O::efoTrimBlanks, O::efoRightJustify, O::efoStripLiterals};
        break;
    case fcPicture:
        if (IsCharLikeType(type))
            drops = charLikeDrops;
        else if (IsNumericType(type))
            drops = {O::efoTrimBlanks, O::efoStripLiterals};
        else if (IsDateType(type))
            drops = {O::efoTrimBlanks, O::efoRightJustify, O::efoStripLiterals};
        break;
    case fcNumeric:
        drops = {O::efoCaretToEnd, O::efoForceInsert, O::efoTrimBlanks, O::efoRightJustify, O::efoStripLiterals,
                 O::efoRightAlign};
        break;
    }
    // Options are only taken away here. One that is dropped does not come back when the type or
    // class changes again; it must be set anew.
    FOptions = FOptions - drops;
}

int TEntryFieldModel::DataSize() const
{
    switch (efDataType & 0x3F) {
    case fsubString: {
        int length = FMaxLength;
        // The whole type byte is compared, so both the flag and the option are needed. For "(999)
        // 999-9999" with MaxLength 14, 10 of the 14 picture characters carry data, so the length
        // becomes 10 and the size 22 bytes.
        if (efDataType == (fsubString | fsubStripFlag) && FOptions.contains(O::efoStripLiterals)) {
            const auto values = std::count_if(efPicture.begin(), efPicture.end(), [](char16_t ch) {
                return IsPictureMaskChar(ch) || ch == u'$' || ch == u',';
            });
            length -= PicLen() - static_cast<int>(values);
        }
        // Two bytes per character, plus one more character for the terminator: MaxLength 15 gives
        // 32.
        return (length + 1) * 2;
    }
    case fsubChar: case fsubWord: case fsubInteger:
        return 2;
    case fsubBoolean: case fsubYesNo: case fsubByte: case fsubShortInt:
        return 1;
    case fsubLongInt: case fsubSingle: case fsubDate: case fsubTime:
        return 4;
    case fsubReal: case fsubExtended: case fsubDouble: case fsubComp: case fsubDateTime:
        return 8;
    default:
        return 0;
    }
}

}  // namespace vxl
