/*
 * Draws a frame along the edges of its own rectangle and works out the area left inside. Paint
 * hands the settings in one call to DrawInnerOuterBorders, while AdjustBorderRect computes the
 * inner area from the same fields, so the two have to agree on how deep a style is. The setters
 * skip an unchanged value and otherwise store it and ask for a repaint. A frame controller can
 * supply part of the settings: SetFrameController joins it, CustomFramingChanged takes its values
 * over, and Notification drops the pointer when it goes away.
 */
#include "controls/panels/border.h"

#include <algorithm>

#include "controls/panels/frame_controller_link.h"

namespace vxl {

namespace {

using enum TFrameStyleEx;

// How far a frame style reaches in from each side it is drawn on.
int FrameDepth(TFrameStyleEx style, int bevelWidth)
{
    // The bevel width counts for two styles alone: at 3, fsStatus and fsPopup reach in 3 pixels,
    // fsGroove still 2.
    switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
    }
}

}  // namespace

TRzBorder::TRzBorder(ui::TComponent* AOwner) : ui::TGraphicControl(AOwner)
{
    SetCaption("");
    SetBounds(Left(), Top(), 50, 50);
}

TRzBorder::~TRzBorder()
{
    // Without this the controller would go on notifying a destroyed border.
    if (FFrameController) FFrameController->RemoveControl(this);
}

void TRzBorder::SetBevelWidth(int Value)
{
    // Limited before the comparison, so 0 or -5 on a width of 1 changes nothing and causes no
    // repaint.
    Value = std::max(Value, 1);
    if (Value == FBevelWidth) return;
    FBevelWidth = Value;
    Repaint();
}

void TRzBorder::SetBorderWidth(int Value)
{
    // Unlike the bevel, the band may be 0 pixels wide, which leaves it out.
    Value = std::max(Value, 0);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Repaint();
}

void TRzBorder::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    Repaint();
}

void TRzBorder::SetBorderHighlight(TColor Value)
{
    if (Value == FBorderHighlight) return;
    FBorderHighlight = Value;
    Repaint();
}

void TRzBorder::SetBorderShadow(TColor Value)
{
    if (Value == FBorderShadow) return;
    FBorderShadow = Value;
    Repaint();
}

void TRzBorder::SetBorderInner(TFrameStyleEx Value)
{
    if (Value == FBorderInner) return;
    FBorderInner = Value;
    Repaint();
}

void TRzBorder::SetBorderOuter(TFrameStyleEx Value)
{
    if (Value == FBorderOuter) return;
    FBorderOuter = Value;
    Repaint();
}

void TRzBorder::SetBorderSides(TSides Value)
{
    if (Value == FBorderSides) return;
    FBorderSides = Value;
    Repaint();
}

void TRzBorder::SetFlatColor(TColor Value)
{
    if (Value == FFlatColor) return;
    FFlatColor = Value;
    Invalidate();
}

void TRzBorder::SetFlatColorAdjustment(int Value)
{
    if (Value == FFlatColorAdjustment) return;
    FFlatColorAdjustment = Value;
    Invalidate();
}

void TRzBorder::SetFrameController(TRzFrameController* Value)
{
    if (Value == FFrameController) return;
    if (FFrameController) {
        // The border leaves the old controller in both respects, as its control and as a watcher
        // of its life, before it joins the new one.
        FFrameController->RemoveControl(this);
        RemoveFreeNotification(FFrameController);
    }
    // Stored before AddControl, so that a CustomFramingChanged call made from there already finds
    // the new controller.
    FFrameController = Value;
    if (Value) {
        Value->AddControl(this);
        FreeNotification(Value);
    }
}

void TRzBorder::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TGraphicControl::Notification(AComponent, Operation);
    // The controller is going away, so it is just forgotten: no RemoveControl is sent to it, and
    // the destructor later finds null.
    if (Operation == ui::TOperation::opRemove && AComponent == FFrameController) FFrameController = nullptr;
}

ui::TRect TRzBorder::AdjustBorderRect(ui::TRect r) const
{
    // The band shrinks the rectangle on all four sides, whichever sides are chosen; the two styles
    // are counted on the chosen sides. A border of 50 by 50 with fsGroove outside, no inner style,
    // a band of 3 and all sides gives (5, 5, 45, 45).
    r = ui::InflateRect(r, -FBorderWidth, -FBorderWidth);
    for (TFrameStyleEx style : {FBorderOuter, FBorderInner}) {
        const int d = FrameDepth(style, FBevelWidth);
        if (FBorderSides.contains(TSide::sdLeft)) r.Left += d;
        if (FBorderSides.contains(TSide::sdTop)) r.Top += d;
        if (FBorderSides.contains(TSide::sdRight)) r.Right -= d;
        if (FBorderSides.contains(TSide::sdBottom)) r.Bottom -= d;
    }
    // Edges that just meet keep their empty rectangle; edges that cross give zeros. At a height of
    // 3, fsGroove at top and bottom puts Top at 2 and Bottom at 1.
    if (r.Bottom < r.Top || r.Right < r.Left) return {};
    return r;
}

ui::TRect TRzBorder::GetClientRect() const
{
    // Starts from the outer size, since the client rectangle is the very thing computed here.
    return AdjustBorderRect(ui::Rect(0, 0, Width(), Height()));
}

TColor TRzBorder::GetControlColor() const
{
    // A fixed colour that does not follow the Color property; a descendant can override this to
    // give Paint another one.
    return ui::MakeColor(0x00FFFF);
}

void TRzBorder::Paint()
{
    const TColor parentColor = Parent() ? Parent()->Color() : ui::clBtnFace;
    // The control counts as transparent unless its style holds csOpaque.
    const bool transparent = !ControlStyle().contains(ui::TControlStyleItem::csOpaque);
    DrawInnerOuterBorders(this, Canvas(), ui::Rect(0, 0, Width(), Height()), FBorderOuter, FBorderInner,
                          FBorderWidth, FBorderSides, FBevelWidth, FBorderColor, FBorderHighlight, FBorderShadow,
                          FFlatColor, FFlatColorAdjustment, GetControlColor(), parentColor, transparent, false);
}

void TRzBorder::CustomFramingChanged()
{
    // While the controller's frame is not visible, the border keeps the settings it has.
    if (!FFrameController || !FFrameController->FrameVisible()) return;
    // FFrameControllerNotifications goes along to tell which settings the border accepts; a new
    // set is stored without a repaint and counts from the next call here. BorderInner, BevelWidth
    // and BorderWidth are not in the list handed over.
    ApplyCustomFraming(*this, *FFrameController, FFrameControllerNotifications,
                       {FBorderOuter, FBorderSides, FFlatColor, FFlatColorAdjustment, FBorderHighlight, FBorderShadow});
    Invalidate();
}

void TRzBorder::PublishProperties(ui::TPropList& list) const
{
    ui::TGraphicControl::PublishProperties(list);
    using C = TRzBorder;
    using ui::OrdProperty;
    using ui::TTypeKind;
    // One list of names serves the inner and the outer style, so both accept the same words.
    const std::vector<std::string> styles{"fsNone",   "fsFlat",       "fsGroove",   "fsBump",
                                          "fsLowered", "fsButtonDown", "fsRaised",   "fsButtonUp",
                                          "fsStatus", "fsPopup",      "fsFlatBold", "fsFlatRounded"};
    list.push_back(OrdProperty<C, int>("BevelWidth", TTypeKind::tkInteger, &C::BevelWidth, &C::SetBevelWidth));
    list.push_back(OrdProperty<C, int>("BorderWidth", TTypeKind::tkInteger, &C::BorderWidth, &C::SetBorderWidth));
    list.push_back(OrdProperty<C, TColor>("BorderColor", TTypeKind::tkInteger, &C::BorderColor, &C::SetBorderColor));
    list.push_back(
        OrdProperty<C, TColor>("BorderHighlight", TTypeKind::tkInteger, &C::BorderHighlight, &C::SetBorderHighlight));
    list.push_back(OrdProperty<C, TColor>("BorderShadow", TTypeKind::tkInteger, &C::BorderShadow, &C::SetBorderShadow));
    list.push_back(OrdProperty<C, TFrameStyleEx>("BorderInner", TTypeKind::tkEnumeration, &C::BorderInner,
                                                 &C::SetBorderInner, styles));
    list.push_back(OrdProperty<C, TFrameStyleEx>("BorderOuter", TTypeKind::tkEnumeration, &C::BorderOuter,
                                                 &C::SetBorderOuter, styles));
    list.push_back(OrdProperty<C, TSides>("BorderSides", TTypeKind::tkSet, &C::BorderSides, &C::SetBorderSides,
                                          {"sdLeft", "sdTop", "sdRight", "sdBottom"}));
    list.push_back(OrdProperty<C, TColor>("FlatColor", TTypeKind::tkInteger, &C::FlatColor, &C::SetFlatColor));
    list.push_back(OrdProperty<C, int>("FlatColorAdjustment", TTypeKind::tkInteger, &C::FlatColorAdjustment,
                                       &C::SetFlatColorAdjustment));
    list.push_back(
        ui::ComponentProperty<C, TRzFrameController>("FrameController", &C::FrameController, &C::SetFrameController));
    list.push_back(OrdProperty<C, TRzFrameControllerNotifications>(
        "FrameControllerNotifications", TTypeKind::tkSet, &C::FrameControllerNotifications,
        &C::SetFrameControllerNotifications,
        {"fcpColor", "fcpFocusColor", "fcpDisabledColor", "fcpReadOnlyColor", "fcpReadOnlyColorOnFocus",
         "fcpParentColor", "fcpFlatButtonColor", "fcpFlatButtons", "fcpFrameColor", "fcpFrameHotColor",
         "fcpFrameHotTrack", "fcpFrameHotStyle", "fcpFrameSides", "fcpFrameStyle", "fcpFrameVisible",
         "fcpFramingPreference"}));
}

}  // namespace vxl
