#pragma once
// The settings every flexible edit of the program's windows shares: one
// line at rest, while focused and under the mouse, and at most one; the
// mask validator checking each change (an edit without a mask takes any
// text), beeping at and refusing a wrong one.
#include "controls/entry/flex_edit.h"

namespace vxl {

inline void ProgramEditSettings(TO32CustomFlexEdit& edit)
{
    TO32EditLines& lines = edit.EditLines();
    lines.SetMaxLines(1);
    lines.SetFocusedLines(1);
    lines.SetMouseOverLines(1);
    TFlexEditValidatorOptions& v = edit.Validation();
    v.SetValidatorType("TO32OrMaskValidator");
    v.SetValidationEvent(TValidationEvent::veOnChange);
    v.SetBeepOnError(true);
    v.SetSoftValidation(false);
}

}  // namespace vxl
