/*
 * Checks an input text against a mask, character by character, using a table of rules keyed by
 * mask character. IsValid compares the lengths first, then looks up the rule for each position and
 * stops at the first refusal. The outcome stays in the validator as validity, position, error code
 * and detail text until the next check. Setting the input or the mask only stores it, so those
 * results describe the last call of IsValid and not necessarily the current texts.
 */
#include "controls/entry/mask_validator.h"

#include <QString>

#include <array>

namespace vxl {

namespace {

bool InRange(char16_t c, char16_t low, char16_t high)
{
    return c >= low && c <= high;
}

bool IsDigit(char16_t c)
{
    return InRange(c, '0', '9');
}

// One row of the table. Detail ends just before the position number, which IsValid appends with a
// full stop. Accepts is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct TMaskRule {
    char MaskChar;
    std::uint16_t Code;
    bool (*Accepts)(char16_t c);
    const char* Detail;
};

// Each mask character occurs once, so the order of the rows does not matter. '!' and 'L' exclude
// one range and let digits, punctuation and non-ASCII characters through, while the other rows
// list what they admit. 'K' takes 'F' but refuses 'f'. A new row needs the array size raised too.
const std::array<TMaskRule, 14> kRules{{
    {'!', 1, [](char16_t c) { return !InRange(c, 'a', 'z'); }, "Lowercase characters not allowed in position "},
    {'L', 2, [](char16_t c) { return !InRange(c, 'A', 'Z'); }, "Uppercase characters not allowed in position "},
    {'a', 3, [](char16_t c) { return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z'); },
     "Non-Alpha characters not allowed in position "},
    {'A', 4, [](char16_t c) { return InRange(c, 'A', 'Z'); }, "Non-Uppercase Alpha characters not allowed in position "},
    {'l', 5, [](char16_t c) { return InRange(c, 'a', 'z'); }, "Non-Lowercase Alpha characters not allowed in position "},
    {'9', 6, [](char16_t c) { return c == ' ' || IsDigit(c); }, "Digits and spaces only allowed in position "},
    {'i', 9, [](char16_t c) { return c == ' ' || c == '-' || IsDigit(c); },
     "Digits, spaces and '-' only allowed in position "},
    {'#', 10, [](char16_t c) { return c == ' ' || c == '-' || c == '.' || IsDigit(c); },
     "Digits, spaces '-', and '.' only allowed in position "},
    {'E', 11, [](char16_t c) { return c == ' ' || c == '-' || c == '.' || c == 'E' || c == 'e' || IsDigit(c); },
     "Digits, spaces '-', '.', and 'e/E' only allowed in position "},
    {'K', 12, [](char16_t c) { return IsDigit(c) || InRange(c, 'A', 'F'); },
     "Hexadecimal characters only (0-F) allowed in position "},
    {'b', 13, [](char16_t c) { return c == ' ' || c == '0' || c == '1'; },
     "Binary characters only (0, 1, and space) allowed in position "},
    {'O', 14, [](char16_t c) { return c == ' ' || InRange(c, '0', '7'); }, "Octal characters only (0-7) allowed in position "},
    {'B', 15, [](char16_t c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; },
     "Only True/false characters (T, t, F, f) allowed in position "},
    {'Y', 16, [](char16_t c) { return c == 'Y' || c == 'y' || c == 'N' || c == 'n'; },
     "Only Yes/No characters (Y, y, N, n) allowed in position "},
}};

const TMaskRule* RuleOf(char16_t maskChar)
{
    for (const TMaskRule& r : kRules)
        if (r.MaskChar == maskChar) return &r;
    // A null result means that the position is unrestricted, as for 'X' or 'x' in the sample
    // masks.
    return nullptr;
}

constexpr std::uint16_t kTooLong = 20;

}  // namespace

TO32OrMaskValidator::TO32OrMaskValidator(ui::TComponent* AOwner) : TO32BaseValidator(AOwner) {}

void TO32OrMaskValidator::SetInput(const std::string& Value)
{
    if (Value != FInput) FInput = Value;
}

void TO32OrMaskValidator::SetMask(const std::string& Value)
{
    if (Value != FMask) FMask = Value;
}

// The list is a member that is cleared and refilled on each call, so a reference from an earlier
// call shows the new contents.
const rtl::TStringList& TO32OrMaskValidator::SampleMasks()
{
    static const std::array<std::pair<const char*, const char*>, 17> samples{{
        {"XXXXXXXXXX", "any character"},
        {"!!!!!!!!!!", "any char (upper)"},
        {"LLLLLLLLLL", "any char (lower)"},
        {"xxxxxxxxxx", "any char (mixed)"},
        {"aaaaaaaaaa", "alphas only"},
        {"AAAAAAAAAA", "alphas (upper)"},
        {"llllllllll", "alphas (lower)"},
        {"9999999999", "0-9"},
        {"iiiiiiiiii", "0-9, -"},
        {"##########", "0-9, -, ."},
        {"EEEEEEEEEE", "0-9, E, -, ."},
        {"KKKK", "Hexadecimal (1F3E) Allows 0-9, A-F, uppercase Alpha characters"},
        {"KK", "Hexadecimal (FF) Allows 0-9, A-F, uppercase Alpha characters"},
        {"OOOOOOOOOO", "0-7 (octal)"},
        {"bbbbbbbbbb", "0, 1 (binary)"},
        {"B", "T or F (upper)"},
        {"Y", "Y or N (upper)"},
    }};
    // The longest sample has 10 characters, so 11 leaves at least one blank before the
    // description. "KK" is padded with 9 blanks, which lines its description up with the others.
    FSampleMaskLength = 11;
    FSampleMasks.Clear();
    for (const auto& [mask, description] : samples) {
        std::string line = mask;
        line.resize(FSampleMaskLength, ' ');
        FSampleMasks.Add(line + description);
    }
    return FSampleMasks;
}

bool TO32OrMaskValidator::IsValid()
{
    DoBeforeValidation();
    FValid = false;
    FErrorPosition = 0;
    FDetail.clear();
    // Positions count UTF-16 units.
    const std::u16string input = QString::fromStdString(FInput).toStdU16String();
    const std::u16string mask = QString::fromStdString(FMask).toStdU16String();
    // The length is tested before any character, so a text that is too long reports code 20 even
    // if it also holds refused characters. Mask "999" with input "1234" gives position 4. Past
    // this test mask[i] exists for every i, and an input shorter than the mask can still pass.
    if (input.size() > mask.size()) {
        FErrorPosition = static_cast<int>(mask.size()) + 1;
        FErrorCode = kTooLong;
        FDetail = "The input is not allowed to be longer than " + std::to_string(mask.size()) + " characters.";
    } else {
        for (std::size_t i = 0; i < input.size(); ++i) {
            const TMaskRule* rule = RuleOf(mask[i]);
            if (!rule || rule->Accepts(input[i])) continue;
            // Input "1a3" against "#####" stops at i = 1 and gives position 2 with code 10. Later
            // characters are not looked at.
            FErrorPosition = static_cast<int>(i) + 1;
            FErrorCode = rule->Code;
            FDetail = rule->Detail + std::to_string(FErrorPosition) + ".";
            break;
        }
    }
    // Position 0 stands for success, which works because real positions start at 1.
    FValid = FErrorPosition == 0;
    // FValid is final before this call, and the error is raised only after it.
    DoAfterValidation();
    if (!FValid) DoOnError("Invalid match at character position " + std::to_string(FErrorPosition));
    return FValid;
}

}  // namespace vxl
