#pragma once
// Frame, border and bevel drawing of the panel controls. The drawing itself
// lives in platform/ui/frames.h (the message windows draw their frame with
// it too); this header gives it to the controls under their names, with the
// forms that take the control whose colours apply (the system colours, as
// visual styles are off), and adds the two invalidation helpers.
#include <cstdint>

#include "controls/panels/colors.h"
#include "platform/ui/controls.h"
#include "platform/ui/frames.h"

namespace vxl {

using ui::sdAllSides;
using ui::TFrameStyle;
using ui::TFrameStyleEx;
using ui::TInnerOuterBorder;
using ui::TRect;
using ui::TSide;
using ui::TSides;

using ui::DrawBevel;
using ui::DrawBox;
using ui::DrawColorBorder;
using ui::DrawColorBorderAll;
using ui::DrawColorButtonBorder;
using ui::DrawColorButtonBorderAll;
using ui::DrawDottedBox;
using ui::DrawRoundedBorder;
using ui::DrawSides;

// Whether a framed control draws its own frame or the visual style's.
enum class TFramingPreference : std::uint8_t { fpCustomFraming, fpXPThemes };

TRect Draw3DBorder(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, bool sunken, TSides sides);
TRect DrawButtonBorder(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, bool down, TSides sides);
TRect DrawButtonBorderAll(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, bool down);
TRect DrawBorder(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, TFrameStyle style, TSides sides);
TRect DrawBorderAll(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, TFrameStyle style);
TRect DrawInnerOuterBorders(const ui::TControl* control, ui::TCanvas& canvas, TRect bounds, TFrameStyleEx outer,
                            TFrameStyleEx inner, int borderWidth, TSides sides, int bevelWidth, TColor borderColor,
                            TColor highlightColor, TColor shadowColor, TColor flatColor, int flatColorAdjustment,
                            TColor controlColor, TColor parentColor, bool transparent, bool flatInnerWithoutCorners);
void DrawFramedControlBorder(const ui::TControl* control, ui::TCanvas& canvas, int width, int height,
                             TFrameStyle style, TColor color, TColor frameColor, TSides sides, bool skipErase);

// Repaints the part rect of the control (its whole area when rect is empty)
// when the control is on screen.
void InvalidateWindowFrame(ui::TWinControl* control, TRect rect);
// Invalidates every child of the control that publishes "Transparent" with
// the value true, in child order.
void InvalidateTransparentChildren(ui::TWinControl* control);

}  // namespace vxl
