#pragma once
// The edit-mask validator: checks a text as an edit control with an edit
// mask shows it, literals included. The mask is written in the edit-mask
// notation: mask characters ("0" digit, "9" optional digit, "#" digit, sign
// or blank, "L"/"l" letter, "A"/"a" letter or digit, "C"/"c" any
// character), case directives ("<", ">", "!"), "\" before a literal,
// "/" and ":" for the date and time separators, and a trailing field part
// such as ";1;_" (save literals, blank character).
//
// Literal and separator positions accept any character; directives and the
// field part take no position of the text. A text longer than the mask's
// positions is invalid at its first extra character. The failing position
// (one-based, in UTF-16 units) is the ErrorCode, 0 for a valid text.
#include <string>

#include "controls/entry/validators.h"

namespace vxl {

class TO32ParadoxValidator : public TO32BaseValidator {
public:
    explicit TO32ParadoxValidator(ui::TComponent* AOwner);

    void SetInput(const std::string& Value) override;
    void SetMask(const std::string& Value) override;
    bool Valid() override { return IsValid(); }
    // Eight sample masks with a description and an example that fits.
    const rtl::TStringList& SampleMasks() override;
    // On failure OnValidationError gets "Validation Error Encountered at
    // string position " and the position.
    bool IsValid() override;
};

}  // namespace vxl
