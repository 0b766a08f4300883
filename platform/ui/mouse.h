#pragma once
// The mouse: the control holding the capture, the cursor position, and the
// control under a screen point.
//
// While a control holds the capture, every mouse press, move and release
// goes to it, wherever the pointer is and whichever control the button was
// pressed on; a control can hand the capture to another one in the middle of
// a press. The capture ends with ReleaseCapture or when its control goes.
#include "platform/ui/controls.h"
#include "platform/ui/types.h"

namespace vxl::ui {

// The control holding the capture, or nullptr.
TControl* GetCaptureControl();
// Gives the capture to control (nullptr releases it).
void SetCaptureControl(TControl* control);
void ReleaseCapture();

// The cursor position in screen coordinates. Setting it moves the pointer
// (under the offscreen platform of the tests it only records the position).
TPoint GetCursorPos();
void SetCursorPos(TPoint pos);

// The control under the screen point, or nullptr: the innermost control
// whose window holds the point; disabled controls only with allowDisabled
// (otherwise the nearest enabled control around them).
TControl* FindDragTarget(TPoint pos, bool allowDisabled);

}  // namespace vxl::ui
