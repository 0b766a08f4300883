#pragma once
// Moving a framed control from one frame controller to another: it leaves
// the old one (and its free notification), joins the new one, which pushes
// its settings at once, and hears when the new one goes.
#include "controls/panels/frame_controller.h"

namespace vxl {

inline void LinkFrameController(ui::TControl* Control, TRzFrameController*& Field, TRzFrameController* Value)
{
    if (Value == Field) return;
    if (Field) {
        Field->RemoveControl(Control);
        Control->RemoveFreeNotification(Field);
    }
    Field = Value;
    if (Value) {
        Value->AddControl(Control);
        Control->FreeNotification(Value);
    }
}

}  // namespace vxl
