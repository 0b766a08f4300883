#pragma once
// The mask validator: each character of the mask names the characters
// allowed at its position of the input (ASCII letters only, no locale):
//
//   !  anything but a..z (1)        9  blank, 0..9 (6)
//   L  anything but A..Z (2)        i  blank, '-', 0..9 (9)
//   a  A..Z, a..z (3)               #  blank, '-', '.', 0..9 (10)
//   A  A..Z (4)                     E  blank, '-', '.', 0..9, E, e (11)
//   l  a..z (5)                     K  0..9, A..F (12)
//   b  blank, 0, 1 (13)             O  blank, 0..7 (14)
//   B  T, t, F, f (15)              Y  Y, y, N, n (16)
//
// Any other mask character allows anything. The number in brackets is the
// error code of a character refused there; an input longer than the mask
// fails with code 20. Every character is judged alone: "1.2.3" fits
// "#####". An empty input is valid against any mask.
#include <string>

#include "controls/entry/validators.h"

namespace vxl {

class TO32OrMaskValidator : public TO32BaseValidator {
public:
    explicit TO32OrMaskValidator(ui::TComponent* AOwner);

    void SetInput(const std::string& Value) override;
    void SetMask(const std::string& Value) override;
    bool Valid() override { return IsValid(); }
    const rtl::TStringList& SampleMasks() override;
    // On failure OnValidationError gets "Invalid match at character
    // position " and the 1-based position; DetailText tells more.
    bool IsValid() override;

    // The 1-based position of the refused character of the last check, 0
    // when it was valid.
    int ErrorPosition() const { return FErrorPosition; }
    // A sentence on the last failure ("Digits, spaces '-', and '.' only
    // allowed in position 2."), empty when it was valid.
    const std::string& DetailText() const { return FDetail; }

private:
    int FErrorPosition = 0;
    std::string FDetail;
};

}  // namespace vxl
