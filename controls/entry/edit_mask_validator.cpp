/*
 * Checks a text against an edit mask, one UTF-16 unit at a time. IsValid lists the mask positions
 * that take up room in the text, pairs them with the input in order and stops at the first
 * character that does not fit. MaskCharType sorts each mask position into a kind, and Accepts
 * tests a character against a mask character. The result lands in FValid and FErrorCode before the
 * after-validation and error notices go out.
 */
#include "controls/entry/edit_mask_validator.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "controls/entry/wide_strings.h"

namespace vxl {

namespace {

enum class TMaskCharType : std::uint8_t {
    mcNone, mcLiteral, mcIntlLiteral, mcDirective, mcMask, mcMaskOpt, mcFieldSeparator, mcField
};

// A character outside the basic plane takes two units; both halves count as literals and are not
// tested.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Whether the character at p (one-based) stands behind a backslash that is
// not itself escaped.
bool Escaped(const std::u16string& mask, std::size_t p)
{
    // As p is one-based, mask[p - 2] is the character just before it.
    return p > 1 && mask[p - 2] == u'\\' && !(p > 2 && mask[p - 3] == u'\\');
}

TMaskCharType MaskCharType(const std::u16string& mask, std::size_t p)
{
    const std::size_t n = mask.size();
    if (p < 1 || p > n) return TMaskCharType::mcNone;
    const char16_t c = mask[p - 1];
    if (IsSurrogate(c) || Escaped(mask, p)) return TMaskCharType::mcLiteral;
    // The field part lies within the last four positions.
    if (n > 3 && p + 4 > n) {
        if (c == u';') return TMaskCharType::mcFieldSeparator;
        // In "!99/99/00;1;_" there are 13 units, so the field part can start at 10: positions 10
        // and 12 are separators, 11 and 13 fields. The semicolon in front must itself lie in that
        // window and be unescaped.
        if (p > 1 && mask[p - 2] == u';' && p - 1 + 4 > n && !Escaped(mask, p - 1)) return TMaskCharType::mcField;
    }
    switch (c) {
    case u'/':
    case u':':
        return TMaskCharType::mcIntlLiteral;
    case u'!':
    case u'<':
    case u'>':
    case u'\\':
        return TMaskCharType::mcDirective;
    case u'#':
    case u'9':
    case u'a':
    case u'c':
    case u'l':
        return TMaskCharType::mcMaskOpt;
    case u'0':
    case u'A':
    case u'C':
    case u'L':
        return TMaskCharType::mcMask;
    default:
        return TMaskCharType::mcLiteral;
    }
}

bool IsLetter(char16_t c) { return QChar(c).isLetter(); }

bool Accepts(char16_t maskChar, char16_t c)
{
    switch (maskChar) {
    case u'#':
        return (c >= u'0' && c <= u'9') || c == u' ' || c == u'+' || c == u'-';
    case u'0':
    case u'9':
        return c >= u'0' && c <= u'9';
    case u'L':
    case u'l':
        return IsLetter(c);
    case u'A':
    case u'a':
        // isDigit takes decimal digits of any script, unlike the plain 0 to 9 test above.
        return IsLetter(c) || QChar(c).isDigit();
    default:  // 'C', 'c'
        return true;
    }
}

}  // namespace

TO32ParadoxValidator::TO32ParadoxValidator(ui::TComponent* AOwner) : TO32BaseValidator(AOwner) {}

void TO32ParadoxValidator::SetInput(const std::string& Value)
{
    if (Value != FInput) FInput = Value;
}

void TO32ParadoxValidator::SetMask(const std::string& Value)
{
    if (Value != FMask) FMask = Value;
}

const rtl::TStringList& TO32ParadoxValidator::SampleMasks()
{
    struct TSample {
        const char* Mask;
        const char* Description;
        const char* Example;
    };
    static const std::array<TSample, 8> samples{{
        {"!\\(999\\)000-0000;1;_", "Phone", "(415)555-1212"},
        {"!99999;1;_", "Extension", "15450"},
        {"000\\-00\\-0000;1;_", "Social Security", "555-55-5555"},
        {"00000;1;_", "Short Zip Code", "90504"},
        {"00000\\-9999;1;_", "Long Zip Code", "90504-0000"},
        {"!99/99/00;1;_", "Date", "06/27/01"},
        {"!90:00:00>LL;1;_", "Long Time", "09:05:15PM"},
        {"!90:00;1;_", "Short Time", "13:45"},
    }};
    FSampleMaskLength = 25;
    FSampleMasks.Clear();
    for (const TSample& s : samples) {
        std::string mask = s.Mask;
        std::string description = s.Description;
        // Each line has fixed columns: the mask fills 25 characters, the description 18, and the
        // example starts at offset 43. The list is rebuilt by every call, so a reference kept from
        // before sees the new contents.
        mask.resize(FSampleMaskLength, ' ');
        description.resize(18, ' ');
        FSampleMasks.Add(mask + description + s.Example);
    }
    return FSampleMasks;
}

bool TO32ParadoxValidator::IsValid()
{
    DoBeforeValidation();
    FValid = false;
    const std::u16string mask = ToUtf16(FMask);
    const std::u16string input = ToUtf16(FInput);
    std::size_t failed = 0;
    // An empty mask accepts any text.
    if (!mask.empty()) {
        // The mask positions the text shows, in order.
        std::vector<std::size_t> shown;
        for (std::size_t p = 1; p <= mask.size(); ++p) {
            const TMaskCharType t = MaskCharType(mask, p);
            if (t != TMaskCharType::mcDirective && t != TMaskCharType::mcFieldSeparator && t != TMaskCharType::mcField)
                shown.push_back(p);
        }
        // The mask "!90:00;1;_" shows positions 2 to 6. "13:45" fits, "13:4x" fails at 5 and
        // "13:455" at 6. Since the loop follows the input, a text that ends early passes.
        for (std::size_t i = 0; i < input.size() && failed == 0; ++i) {
            if (i >= shown.size()) {
                failed = i + 1;
                break;
            }
            const std::size_t p = shown[i];
            const TMaskCharType t = MaskCharType(mask, p);
            if ((t == TMaskCharType::mcMask || t == TMaskCharType::mcMaskOpt) && !Accepts(mask[p - 1], input[i]))
                failed = i + 1;
        }
    }
    FValid = failed == 0;
    // Capped, because position 65536 would wrap to 0 and read as valid.
    FErrorCode = static_cast<std::uint16_t>(std::min<std::size_t>(failed, std::numeric_limits<std::uint16_t>::max()));
    DoAfterValidation();
    if (!FValid) DoOnError("Validation Error Encountered at string position " + std::to_string(failed));
    return FValid;
}

}  // namespace vxl
