/*
 * Forwards the panel controls' border calls to the ui drawing routines and asks for repaints. The
 * drawing wrappers leave their control argument unnamed and unused, so a null there changes
 * nothing, and the ui routine's result goes back unaltered. The two invalidation helpers draw
 * nothing themselves: they accept a null control and only mark areas for a later paint.
 */
#include "controls/panels/frame_drawing.h"

#include <QWidget>

namespace vxl {

TRect Draw3DBorder(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, bool sunken, TSides sides)
{
    return ui::Draw3DBorder(canvas, bounds, sunken, sides);
}

TRect DrawButtonBorder(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, bool down, TSides sides)
{
    return ui::DrawButtonBorder(canvas, bounds, down, sides);
}

TRect DrawButtonBorderAll(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, bool down)
{
    return ui::DrawButtonBorderAll(canvas, bounds, down);
}

TRect DrawBorder(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, TFrameStyle style, TSides sides)
{
    return ui::DrawBorder(canvas, bounds, style, sides);
}

TRect DrawBorderAll(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, TFrameStyle style)
{
    return ui::DrawBorderAll(canvas, bounds, style);
}

TRect DrawInnerOuterBorders(const ui::TControl*, ui::TCanvas& canvas, TRect bounds, TFrameStyleEx outer,
                            TFrameStyleEx inner, int borderWidth, TSides sides, int bevelWidth, TColor borderColor,
                            TColor highlightColor, TColor shadowColor, TColor flatColor, int flatColorAdjustment,
                            TColor controlColor, TColor parentColor, bool transparent, bool flatInnerWithoutCorners)
{
    return ui::DrawInnerOuterBorders(canvas, bounds, outer, inner, borderWidth, sides, bevelWidth, borderColor,
                                     highlightColor, shadowColor, flatColor, flatColorAdjustment, controlColor,
                                     parentColor, transparent, flatInnerWithoutCorners);
}

void DrawFramedControlBorder(const ui::TControl*, ui::TCanvas& canvas, int width, int height, TFrameStyle style,
                             TColor color, TColor frameColor, TSides sides, bool skipErase)
{
    ui::DrawFramedControlBorder(canvas, width, height, style, color, frameColor, sides, skipErase);
}

void InvalidateWindowFrame(ui::TWinControl* control, TRect rect)
{
    if (!control || !control->Showing()) return;
    // An empty rect stands for the whole control. Otherwise QRect takes a width and height, not a
    // right and bottom edge, so a rect from 10 to 30 is passed on as 10 with a width of 20.
    if (rect.IsEmpty())
        control->Invalidate();
    else
        control->Widget()->update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void InvalidateTransparentChildren(ui::TWinControl* control)
{
    if (!control) return;
    for (int i = 0; i < control->ControlCount(); ++i) {
        ui::TControl* child = control->Controls(i);
        // The child's type is not known here, so the property is looked up by name; a child that
        // does not publish it is skipped.
        const ui::TPropList props = child->PublishedProperties();
        const ui::TPropInfo* p = ui::FindPropInfo(props, "Transparent");
        if (!p) continue;
        const ui::TPropValue v = p->Get(*child);
        // get_if yields null when the variant holds another type, so a "Transparent" that is not
        // stored as an integer is ignored instead of throwing.
        const auto* n = std::get_if<std::int64_t>(&v);
        if (n && *n == 1) child->Invalidate();
    }
}

}  // namespace vxl
