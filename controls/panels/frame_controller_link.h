#pragma once
// Moving a framed control from one frame controller to another: it leaves
// the old one (and its free notification), joins the new one, which pushes
// its settings at once, and hears when the new one goes.
#include "controls/panels/colors.h"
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

// The border settings of a framed control that its frame controller sets.
struct TFramedBorder {
    TFrameStyleEx& Outer;
    TSides& Sides;
    TColor& FlatColor;
    int& FlatColorAdjustment;
    TColor& Highlight;
    TColor& Shadow;
};

// Takes the controller's settings named in the control's notifications:
// frame style, sides and colour into the border, colour and parent colour
// into the control, the bevel colours derived from the control's colour.
inline void ApplyCustomFraming(ui::TControl& Control, const TRzFrameController& Controller,
                               TRzFrameControllerNotifications Notifications, TFramedBorder Border)
{
    using enum TRzFrameControllerProperty;
    if (Notifications.contains(fcpFrameStyle)) Border.Outer = Controller.FrameStyle();
    if (Notifications.contains(fcpFrameSides)) Border.Sides = Controller.FrameSides();
    if (Notifications.contains(fcpFrameColor)) {
        Border.FlatColor = Controller.FrameColor();
        Border.FlatColorAdjustment = 0;
    }
    if (Notifications.contains(fcpColor)) Control.SetColor(Controller.Color());
    if (Notifications.contains(fcpParentColor)) Control.SetParentColor(Controller.ParentColor());
    if (Notifications.contains(fcpColor)) {
        Border.Highlight = LightenColor(Control.Color(), 100);
        Border.Shadow = DarkenColor(Control.Color(), 50);
    }
}

}  // namespace vxl
