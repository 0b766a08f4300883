/*
 * Draws a panel with two nested frames around an optional border gap, hosts controls docked into
 * it, and builds on it a group box with a caption band and an optional check box. Layout runs
 * through AlignControls: the border width and any caption room come off first, then the frames,
 * then the dock manager places its clients before ordinary alignment. A setter whose value changes
 * that geometry realigns before it repaints, while one that alters only the look just repaints.
 * The group box stores its caption rectangle while painting, and its mouse handlers test clicks
 * against that stored rectangle, so they work with the caption as last drawn. Child controls can
 * be disabled as a group, with their earlier states kept for when they are enabled again.
 */
#include "controls/panels/panel.h"

#include <algorithm>
#include <utility>

#include "controls/panels/dock_sites.h"
#include "controls/panels/glyphs.h"
#include "controls/panels/frame_controller_link.h"
#include "controls/panels/published.h"
#include "platform/rtl/text.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"

namespace vxl {

using enum TFrameStyleEx;
using ui::TRect;

// --- TRzCustomPanel ---------------------------------------------------------

TRzCustomPanel::TRzCustomPanel(ui::TComponent* AOwner) : ui::TCustomControl(AOwner), ui::TDockSite(this)
{
    using enum ui::TControlStyleItem;
    // These are starting values only: SetTransparent later flips csOpaque, and the group box
    // constructor puts csSetCaption back. The set is copied, edited and written back whole so that
    // styles from the base class survive.
    ui::TControlStyle style = ControlStyle();
    style.insert(csAcceptsControls).insert(csCaptureMouse).insert(csClickEvents).insert(csDoubleClicks);
    style.erase(csSetCaption).erase(csParentBackground).insert(csOpaque);
    SetControlStyle(style);
    SetBounds(Left(), Top(), 185, 41);
    SetColor(ui::clBtnFace);
    SetParentColor(false);
}

TRzCustomPanel::~TRzCustomPanel()
{
    // Unregisters the panel so that the controller is not left with a pointer to a destroyed
    // control.
    if (FFrameController) FFrameController->RemoveControl(this);
}

void TRzCustomPanel::Loaded()
{
    ui::TCustomControl::Loaded();
    // Taken after the base call, so that it records the colour the panel has once loading is
    // complete.
    FPanelColor = Color();
}

void TRzCustomPanel::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TCustomControl::Notification(AComponent, Operation);
    // The controller may be destroyed before the panel. Clearing the pointer here keeps the
    // destructor and CustomFramingChanged from using a dead object.
    if (Operation == ui::TOperation::opRemove && AComponent == FFrameController) FFrameController = nullptr;
}

void TRzCustomPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // A bottom-aligned panel grows upwards: its bottom edge stays put and the ATop passed in is
    // replaced. With Top 300 and Height 100, a new height of 140 gives Top 260, so the bottom
    // remains at 400.
    if (Align() == ui::TAlign::alBottom && AHeight != Height()) ATop = Top() + Height() - AHeight;
    // The same for a right-aligned panel, whose right edge stays fixed while its left edge moves.
    if (Align() == ui::TAlign::alRight && AWidth != Width()) ALeft = Left() + Width() - AWidth;
    ui::TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Gives the thickness that layout reserves for one frame style on one side. Only fsStatus and
// fsPopup follow the bevel width, which SetBevelWidth keeps at 1 or more.
int TRzCustomPanel::FrameWidthOf(TFrameStyleEx Style) const
{
    switch (Style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return FBevelWidth;
    default: return 2;
    }
}

void TRzCustomPanel::FixClientRect(TRect& Rect, bool ShrinkByBorder) const
{
    // The callers here pass false because they have already run AdjustClientRect, which takes off
    // the border width; passing true after it would count that width twice.
    if (ShrinkByBorder) Rect = ui::InflateRect(Rect, -FBorderWidth, -FBorderWidth);
    // The outer and inner frames add up, and a side missing from FBorderSides gives up no space.
    // With fsFlat outside and fsPopup inside at bevel width 2, each listed side moves in by 1 + 2
    // = 3 pixels.
    for (TFrameStyleEx style : {FBorderOuter, FBorderInner}) {
        const int w = FrameWidthOf(style);
        if (FBorderSides.contains(TSide::sdLeft)) Rect.Left += w;
        if (FBorderSides.contains(TSide::sdTop)) Rect.Top += w;
        if (FBorderSides.contains(TSide::sdRight)) Rect.Right -= w;
        if (FBorderSides.contains(TSide::sdBottom)) Rect.Bottom -= w;
    }
}

void TRzCustomPanel::AdjustClientRect(TRect& Rect) const
{
    // Takes off the border gap only; the frames are left to FixClientRect. The group box overrides
    // this to add room for its caption, so AlignControls and DockClientRect both pick that up.
    Rect = ui::InflateRect(Rect, -FBorderWidth, -FBorderWidth);
}

TRect TRzCustomPanel::DockClientRect() const
{
    // Applies the same insets in the same order as AlignControls, so that the docking area matches
    // the area in which children are laid out.
    TRect r = ClientRect();
    AdjustClientRect(r);
    FixClientRect(r, false);
    return r;
}

void TRzCustomPanel::AlignControls(TRect& rect)
{
    AdjustClientRect(rect);
    FixClientRect(rect, false);
    // The dock manager must place its clients inside the border and frames, so it runs after both
    // insets and before the base class aligns the remaining children.
    if (FDockManager) FDockManager->AdjustClients(rect);
    ui::TCustomControl::AlignControls(rect);
}

TRect TRzCustomPanel::GetControlRect() const
{
    return ui::Rect(0, 0, Width(), Height());
}

void TRzCustomPanel::SetAlignmentVertical(TAlignmentVertical Value)
{
    if (Value == FAlignmentVertical) return;
    FAlignmentVertical = Value;
    Invalidate();
}

void TRzCustomPanel::SetAlignment(ui::TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TRzCustomPanel::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    Invalidate();
}

void TRzCustomPanel::SetBorderInner(TFrameStyleEx Value)
{
    if (Value == FBorderInner) return;
    FBorderInner = Value;
    // Frame styles have different widths, so the children have to be laid out again before the
    // repaint.
    Realign();
    Invalidate();
}

void TRzCustomPanel::SetBorderOuter(TFrameStyleEx Value)
{
    if (Value == FBorderOuter) return;
    FBorderOuter = Value;
    Realign();
    Invalidate();
}

void TRzCustomPanel::SetBorderSides(TSides Value)
{
    if (Value == FBorderSides) return;
    FBorderSides = Value;
    Realign();
    Invalidate();
}

void TRzCustomPanel::SetBorderHighlight(TColor Value)
{
    if (Value == FBorderHighlight) return;
    FBorderHighlight = Value;
    Invalidate();
}

void TRzCustomPanel::SetBorderShadow(TColor Value)
{
    if (Value == FBorderShadow) return;
    FBorderShadow = Value;
    Invalidate();
}

void TRzCustomPanel::SetBorderWidth(int Value)
{
    // Clamped before the comparison, so that a negative value on a panel with no border counts as
    // no change.
    Value = std::max(Value, 0);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void TRzCustomPanel::SetBevelWidth(int Value)
{
    // At least 1, because this is also the layout width of the fsStatus and fsPopup frames.
    Value = std::max(Value, 1);
    if (Value == FBevelWidth) return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TRzCustomPanel::SetFlatColor(TColor Value)
{
    if (Value == FFlatColor) return;
    FFlatColor = Value;
    Invalidate();
}

void TRzCustomPanel::SetFlatColorAdjustment(int Value)
{
    if (Value == FFlatColorAdjustment) return;
    FFlatColorAdjustment = Value;
    Invalidate();
}

void TRzCustomPanel::SetFrameController(TRzFrameController* Value)
{
    LinkFrameController(this, FFrameController, Value);
}

void TRzCustomPanel::SetGradientColorStyle(TRzGradientColorStyle Value)
{
    if (Value == FGradientColorStyle) return;
    FGradientColorStyle = Value;
    Invalidate();
}

void TRzCustomPanel::SetGradientColorStart(TColor Value)
{
    if (Value == FGradientColorStart) return;
    FGradientColorStart = Value;
    Invalidate();
    // Children that let the panel show through them hold a copy of the old gradient on screen, so
    // they are repainted along with the panel.
    InvalidateTransparentChildren(this);
}

void TRzCustomPanel::SetGradientColorStop(TColor Value)
{
    if (Value == FGradientColorStop) return;
    FGradientColorStop = Value;
    Invalidate();
    InvalidateTransparentChildren(this);
}

void TRzCustomPanel::SetGradientDirection(TGradientDirection Value)
{
    if (Value == FGradientDirection) return;
    FGradientDirection = Value;
    Invalidate();
    InvalidateTransparentChildren(this);
}

void TRzCustomPanel::SetGridColor(TColor Value)
{
    if (Value == FGridColor) return;
    FGridColor = Value;
    Invalidate();
}

void TRzCustomPanel::SetGridStyle(TRzGridStyle Value)
{
    if (Value == FGridStyle) return;
    FGridStyle = Value;
    Invalidate();
}

void TRzCustomPanel::SetGridXSize(int Value)
{
    // Zero is allowed and means no grid lines along this axis; DrawGrid tests for it before
    // dividing.
    Value = std::clamp(Value, 0, 0xFFFF);
    if (Value == FGridXSize) return;
    FGridXSize = Value;
    Invalidate();
}

void TRzCustomPanel::SetGridYSize(int Value)
{
    Value = std::clamp(Value, 0, 0xFFFF);
    if (Value == FGridYSize) return;
    FGridYSize = Value;
    Invalidate();
}

void TRzCustomPanel::SetGridSize(int XSize, int YSize)
{
    SetGridXSize(XSize);
    SetGridYSize(YSize);
}

void TRzCustomPanel::SetPaintClientArea(bool Value)
{
    if (Value == FPaintClientArea) return;
    FPaintClientArea = Value;
    Invalidate();
}

void TRzCustomPanel::SetShowGrid(bool Value)
{
    if (Value == FShowGrid) return;
    FShowGrid = Value;
    Invalidate();
}

void TRzCustomPanel::SetTransparent(bool Value)
{
    if (Value == FTransparent) return;
    FTransparent = Value;
    ui::TControlStyle style = ControlStyle();
    // csOpaque has to stay the opposite of Transparent, since it declares that the control covers
    // its whole background.
    style.set(ui::TControlStyleItem::csOpaque, !Value);
    SetControlStyle(style);
    Invalidate();
    // Every child is repainted, not just the transparent ones, because the background behind them
    // all has changed.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

void TRzCustomPanel::SetTextMargin(int Value)
{
    if (Value == FTextMargin) return;
    FTextMargin = Value;
    Invalidate();
}

void TRzCustomPanel::SetTextMarginVertical(int Value)
{
    if (Value == FTextMarginVertical) return;
    FTextMarginVertical = Value;
    Invalidate();
}

void TRzCustomPanel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    Invalidate();
}

bool TRzCustomPanel::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    // Maps an older property name to the current one. A non-zero integer selects vsGradient; zero
    // or a value of another type leaves the style alone, yet the name still counts as recognised.
    if (rtl::SameText(Name, "UseGradients")) {
        if (const auto* flag = std::get_if<std::int64_t>(&Value); flag && *flag != 0)
            SetVisualStyle(TRzVisualStyle::vsGradient);
        return true;
    }
    // These two names are recognised but have no effect; any other name returns false.
    return rtl::SameText(Name, "FrameSides") || rtl::SameText(Name, "ThemeAware");
}

void TRzCustomPanel::SetVisualStyle(TRzVisualStyle Value)
{
    if (Value == FVisualStyle) return;
    FVisualStyle = Value;
    Invalidate();
}

void TRzCustomPanel::SetDockSite(bool Value)
{
    if (Value == DockSite()) return;
    // The flag must be set before the manager is created, because CreateDockManager returns
    // nullptr while docking is off.
    SetDockSiteEnabled(Value);
    if (Value) {
        if (!FDockManager) FDockManager.reset(CreateDockManager());
    } else {
        // Controls still docked stay where they are, as plain children.
        FDockManager.reset();
    }
    Realign();
    Invalidate();
}

TRzPanelDockManager* TRzCustomPanel::CreateDockManager()
{
    // The caller takes ownership of the result; SetDockSite puts it straight into FDockManager.
    return DockSite() ? new TRzPanelDockManager(this) : nullptr;
}

void TRzCustomPanel::DoAddDockClient(ui::TControl* Client, const TRect& DockRect)
{
    ui::TDockSite::DoAddDockClient(Client, DockRect);
    // An ordinary alignment left on the client would compete with the dock manager for its
    // position, so it is dropped before the manager takes the client over.
    Client->SetAlign(ui::TAlign::alNone);
    if (FDockManager) FDockManager->InsertControl(Client);
}

void TRzCustomPanel::DoRemoveDockClient(ui::TControl* Client)
{
    // While the panel is being destroyed there is no layout left to keep up to date, so the
    // manager is not called.
    if (FDockManager && !IsDestroying()) FDockManager->RemoveControl(Client);
}

void TRzCustomPanel::DockNotification(ui::TControl*, ui::TDockNotifyKind Kind)
{
    // A hidden client gives up its strip; a new text shows in its grabber.
    if (Kind == ui::TDockNotifyKind::dnVisibleChanged) Realign();
    Invalidate();
}

void TRzCustomPanel::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    // The inherited handler can run user code that destroys the panel. The watch tells whether it
    // still exists, and no member may be touched until that has been checked.
    const ui::TComponentWatch self(this);
    ui::TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive()) return;
    // Every press starts afresh, so a close press that was never completed cannot carry over to a
    // later click.
    FClosePressed = nullptr;
    if (!FDockManager) return;
    // The grabbers show which client has the focus.
    Invalidate();
    if (Button != ui::TMouseButton::mbLeft) return;
    bool onClose = false;
    ui::TControl* client = FDockManager->ClientAtGrabber(X, Y, onClose);
    if (!client) return;
    // A press on the close glyph only arms it, and MouseUp decides. A press elsewhere on the
    // grabber starts a drag, which works in screen coordinates because it can leave the panel.
    if (onClose)
        FClosePressed = client;
    else
        ui::BeginDockDrag(client, ClientToScreen({X, Y}), false);
}

void TRzCustomPanel::MouseMove(ui::TShiftState Shift, int X, int Y)
{
    // The drag state is kept outside the panel, so it is asked for on each move instead of being
    // tracked in a field here.
    if (FDockManager && ui::DockDragPending()) ui::DockDragMove(ClientToScreen({X, Y}));
    ui::TCustomControl::MouseMove(Shift, X, Y);
}

void TRzCustomPanel::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    const ui::TComponentWatch self(this);
    ui::TCustomControl::MouseUp(Button, Shift, X, Y);
    // Alive is tested first, since the tests after it read the panel's members.
    if (!self.Alive() || !FDockManager || Button != ui::TMouseButton::mbLeft) return;
    // A release that ends a drag does nothing else, so dropping a client over a close glyph does
    // not also close it.
    if (ui::DockDragPending()) {
        ui::DockDragEnd(ClientToScreen({X, Y}));
        return;
    }
    // The close glyph acts when the button goes up over the glyph it went
    // down on.
    ui::TControl* pressed = std::exchange(FClosePressed, nullptr);
    bool onClose = false;
    ui::TControl* client = FDockManager->ClientAtGrabber(X, Y, onClose);
    // The pressed client is compared by address and not dereferenced. Pressing one client's glyph
    // and releasing over another's does nothing.
    if (client && onClose && client == pressed) ui::ManualDock(client, nullptr);
}

void TRzCustomPanel::EnabledChanged()
{
    ui::TCustomControl::EnabledChanged();
    Repaint();
    // Disabling the panel greys out its children too, and enabling it brings back the states they
    // had before.
    EnableChildControls(Enabled());
}

void TRzCustomPanel::TextChanged()
{
    ui::TCustomControl::TextChanged();
    Invalidate();
}

// Switches all direct children together. Disabling records each child's state first; enabling
// reads that record, so a child that was already off stays off. With A enabled and B disabled
// beforehand, a disable and enable pair leaves A enabled and B disabled.
void TRzCustomPanel::EnableChildControls(bool Enabled)
{
    if (!Enabled) {
        FEnabledList.clear();
        // All states are recorded before any child is changed, so that the list describes the
        // children as they were before this call.
        for (int i = 0; i < ControlCount(); ++i) FEnabledList.emplace_back(Controls(i), Controls(i)->Enabled());
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->SetEnabled(false);
        return;
    }
    for (int i = 0; i < ControlCount(); ++i) {
        ui::TControl* child = Controls(i);
        const auto it = std::find_if(FEnabledList.begin(), FEnabledList.end(),
                                     [child](const auto& entry) { return entry.first == child; });
        // A child missing from the list was added after the snapshot, or no snapshot was ever
        // taken, and it is enabled.
        if (it == FEnabledList.end() || it->second) child->SetEnabled(true);
    }
}

void TRzCustomPanel::GetPanelGradientColors(TColor& StartColor, TColor& StopColor) const
{
    // The two stored colours count only for gcsCustom; the other styles get their colours from the
    // shared scheme lookup.
    if (FGradientColorStyle == TRzGradientColorStyle::gcsCustom) {
        StartColor = FGradientColorStart;
        StopColor = FGradientColorStop;
    } else {
        GetGradientColors(this, FGradientColorStyle, StartColor, StopColor);
    }
}

void TRzCustomPanel::GetPanelFlatColors(TColor& Color, int& Adjustment) const
{
    // The panel's own flat colour applies unless a scheme gradient is in use. In that case the
    // frame takes the scheme's colour, and the adjustment is zero so that it is drawn unaltered.
    if (FVisualStyle != TRzVisualStyle::vsGradient || FGradientColorStyle == TRzGradientColorStyle::gcsCustom) {
        Color = FFlatColor;
        Adjustment = FFlatColorAdjustment;
    } else {
        Color = GetGradientFrameColor(this, FGradientColorStyle);
        Adjustment = 0;
    }
}

void TRzCustomPanel::EraseBackground(ui::TCanvas& canvas)
{
    // Only a transparent panel needs its parent's background here, since an opaque one fills its
    // own interior in Paint.
    if (FTransparent && FPaintClientArea) PaintParentBackground(this, canvas, true);
}

void TRzCustomPanel::Paint()
{
    ui::TCanvas& canvas = Canvas();
    TRect r = GetControlRect();
    TColor flatColor = ui::clBtnShadow;
    int adjustment = 0;
    GetPanelFlatColors(flatColor, adjustment);
    const TColor parentColor = Parent() ? Parent()->Color() : ui::clBtnFace;
    // Draws the frames and returns the area inside them, which the fill, the grid and the caption
    // all use below.
    r = DrawInnerOuterBorders(this, canvas, r, FBorderOuter, FBorderInner, FBorderWidth, FBorderSides,
                              FBevelWidth, FBorderColor, FBorderHighlight, FBorderShadow, flatColor, adjustment,
                              Color(), parentColor, FTransparent, false);
    if (!FTransparent && FPaintClientArea) {
        // Applies when the innermost visible frame is a rounded one: either the inner frame
        // itself, or the outer one with neither an inner frame nor a border gap between it and the
        // fill.
        const bool rounded = (FBorderOuter == fsFlatRounded && FBorderInner == fsNone && FBorderWidth == 0) ||
                             FBorderInner == fsFlatRounded;
        TRect fill = r;
        if (rounded) {
            // The fill grows by one pixel on each framed side to reach into the rounded frame. An
            // interior of (2,2)-(98,58) with all sides framed becomes (1,1)-(99,59).
            if (FBorderSides.contains(TSide::sdLeft)) --fill.Left;
            if (FBorderSides.contains(TSide::sdTop)) --fill.Top;
            if (FBorderSides.contains(TSide::sdRight)) ++fill.Right;
            if (FBorderSides.contains(TSide::sdBottom)) ++fill.Bottom;
        }
        if (FVisualStyle == TRzVisualStyle::vsGradient) {
            TColor start = ui::clWhite;
            TColor stop = ui::clBtnFace;
            GetPanelGradientColors(start, stop);
            PaintGradient(canvas, fill, FGradientDirection, start, stop, 1);
        } else {
            canvas.Brush().Color = Color();
            canvas.Brush().Style = ui::TBrushStyle::bsSolid;
            canvas.FillRect(fill);
        }
        if (rounded) {
            // The enlarged fill covers the frame's inner corner pixels, so these are put back in
            // the frame colour. In the example above they are (1,1), (98,1), (98,58) and (1,58).
            // This must come after the fill.
            const TColor corner = AdjustLuminance(flatColor, adjustment);
            const bool l = FBorderSides.contains(TSide::sdLeft), t = FBorderSides.contains(TSide::sdTop);
            const bool rt = FBorderSides.contains(TSide::sdRight), b = FBorderSides.contains(TSide::sdBottom);
            // A corner is drawn only where both of its sides have a frame; otherwise there is no
            // curve to complete.
            if (l && t) canvas.SetPixel(fill.Left, fill.Top, corner);
            if (t && rt) canvas.SetPixel(fill.Right - 1, fill.Top, corner);
            if (rt && b) canvas.SetPixel(fill.Right - 1, fill.Bottom - 1, corner);
            if (l && b) canvas.SetPixel(fill.Left, fill.Bottom - 1, corner);
        }
    }
    if (FShowGrid) DrawGrid(r);
    // With a clear brush, the caption's text does not paint a box over the gradient or grid.
    canvas.Brush().Style = ui::TBrushStyle::bsClear;
    DrawCaption(r);
    canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    // The dock grabbers are drawn over the panel's own content, and OnPaint comes last so that its
    // handler can draw on top of everything.
    if (FDockManager) FDockManager->PaintSite(canvas);
    ui::FireEvent(OnPaint, this);
}

void TRzCustomPanel::DrawCaption(TRect Rect)
{
    if (Caption().empty()) return;
    ui::TCanvas& canvas = Canvas();
    canvas.Font().Assign(Font());
    TRect r = ui::InflateRect(Rect, -FTextMargin, -FTextMarginVertical);
    unsigned flags = (FWordWrap ? ui::DT_WORDBREAK : 0) | ui::DT_EXPANDTABS | ui::DT_VCENTER;
    if (FAlignment == ui::TAlignment::taRightJustify)
        flags |= ui::DT_RIGHT;
    else if (FAlignment == ui::TAlignment::taCenter)
        flags |= ui::DT_CENTER;
    // Measuring writes its result into the rectangle, so a copy is used and r keeps the full text
    // area for the placement below.
    TRect measure = r;
    const int h = CanvasDrawText(canvas, Caption(), measure, flags | ui::DT_CALCRECT);
    // Places the measured text by hand. For an area from 10 to 50 and a text height of 16, avTop
    // gives 10 to 26, avCenter 22 to 38, and avBottom 33 to 50, leaving one spare pixel. avBottom
    // does not start above the top of the area.
    switch (FAlignmentVertical) {
    case TAlignmentVertical::avTop:
        r.Bottom = std::min(r.Bottom, r.Top + h);
        break;
    case TAlignmentVertical::avCenter:
        r.Top = (r.Top + r.Bottom - h) / 2;
        r.Bottom = std::min(r.Bottom, r.Top + h);
        break;
    case TAlignmentVertical::avBottom:
        r.Top = std::max(r.Top, r.Bottom - h - 1);
        break;
    }
    canvas.Brush().Style = ui::TBrushStyle::bsClear;
    // This changes only the canvas font, which is assigned afresh from Font on each call, so the
    // grey does not stick.
    if (!Enabled()) canvas.Font().SetColor(ui::clGrayText);
    CanvasDrawText(canvas, Caption(), r, flags);
}

void TRzCustomPanel::DrawGrid(TRect Rect)
{
    ui::TCanvas& canvas = Canvas();
    // Counts whole cells only, with zero for an axis that is switched off. A width of 100 with
    // cells of 8 gives 12 columns.
    const int columns = FGridXSize == 0 ? 0 : Rect.Width() / FGridXSize;
    const int rows = FGridYSize == 0 ? 0 : Rect.Height() / FGridYSize;
    const TColor color = StyleSystemColor(this, FGridColor);
    canvas.Pen().Color = color;
    canvas.Pen().Style = ui::TPenStyle::psSolid;
    if (FGridStyle == TRzGridStyle::gsDots) {
        // One pixel is set at each crossing, in the last column and row of its cell; the -1 does
        // this. Cells of 8 put the marks at offsets 7, 15, 23 and so on from the edge.
        for (int i = 1; i <= columns; ++i)
            for (int j = 1; j <= rows; ++j)
                canvas.SetPixel(Rect.Left + i * FGridXSize - 1, Rect.Top + j * FGridYSize - 1, color);
        return;
    }
    const bool dotted = FGridStyle == TRzGridStyle::gsDottedLines;
    for (int i = 1; i <= columns; ++i) {
        const int x = Rect.Left + i * FGridXSize - 1;
        if (dotted) {
            // Sets every second pixel, starting one in from the edge. This makes the dotted look
            // without relying on a pen style.
            for (int y = Rect.Top + 1; y < Rect.Bottom; y += 2) canvas.SetPixel(x, y, color);
        } else {
            canvas.MoveTo(x, Rect.Top);
            canvas.LineTo(x, Rect.Bottom);
        }
    }
    for (int j = 1; j <= rows; ++j) {
        const int y = Rect.Top + j * FGridYSize - 1;
        if (dotted) {
            for (int x = Rect.Left + 1; x < Rect.Right; x += 2) canvas.SetPixel(x, y, color);
        } else {
            canvas.MoveTo(Rect.Left, y);
            canvas.LineTo(Rect.Right, y);
        }
    }
}

void TRzCustomPanel::CustomFramingChanged()
{
    // Without a controller, or with its framing switched off, the panel keeps the borders set on
    // it directly.
    if (!FFrameController || !FFrameController->FrameVisible()) return;
    ApplyCustomFraming(*this, *FFrameController, FFrameControllerNotifications,
                       {FBorderOuter, FBorderSides, FFlatColor, FFlatColorAdjustment, FBorderHighlight, FBorderShadow});
    Invalidate();
}

void TRzCustomPanel::PublishProperties(ui::TPropList& list) const
{
    ui::TCustomControl::PublishProperties(list);
    using C = TRzCustomPanel;
    using namespace published;
    // The class is spelled out because the caption accessors belong to ui::TControl, unlike those
    // bound through C.
    list.push_back(ui::StrProperty<ui::TControl, std::string>("Caption", &ui::TControl::Caption, &ui::TControl::SetCaption));
    list.push_back(Enum<C>("Alignment", &C::Alignment, &C::SetAlignment, AlignmentNames()));
    list.push_back(Enum<C>("AlignmentVertical", &C::AlignmentVertical, &C::SetAlignmentVertical,
                           AlignmentVerticalNames()));
    list.push_back(Int<C>("BevelWidth", &C::BevelWidth, &C::SetBevelWidth));
    list.push_back(Int<C>("BorderWidth", &C::BorderWidth, &C::SetBorderWidth));
    list.push_back(Int<C, TColor>("BorderColor", &C::BorderColor, &C::SetBorderColor));
    list.push_back(Enum<C>("BorderInner", &C::BorderInner, &C::SetBorderInner, FrameStyleNames()));
    list.push_back(Enum<C>("BorderOuter", &C::BorderOuter, &C::SetBorderOuter, FrameStyleNames()));
    list.push_back(Set<C>("BorderSides", &C::BorderSides, &C::SetBorderSides, SideNames()));
    list.push_back(Int<C, TColor>("FlatColor", &C::FlatColor, &C::SetFlatColor));
    list.push_back(Int<C>("FlatColorAdjustment", &C::FlatColorAdjustment, &C::SetFlatColorAdjustment));
    list.push_back(ui::ComponentProperty<C, TRzFrameController>("FrameController", &C::FrameController,
                                                                &C::SetFrameController));
    list.push_back(Set<C>("FrameControllerNotifications", &C::FrameControllerNotifications,
                          &C::SetFrameControllerNotifications, FrameControllerPropertyNames()));
    list.push_back(Enum<C>("GradientColorStyle", &C::GradientColorStyle, &C::SetGradientColorStyle,
                           {"gcsSystem", "gcsMSOffice", "gcsCustom"}));
    list.push_back(Int<C, TColor>("GradientColorStart", &C::GradientColorStart, &C::SetGradientColorStart));
    list.push_back(Int<C, TColor>("GradientColorStop", &C::GradientColorStop, &C::SetGradientColorStop));
    list.push_back(Enum<C>("GradientDirection", &C::GradientDirection, &C::SetGradientDirection,
                           GradientDirectionNames()));
    list.push_back(Bool<C>("Transparent", &C::Transparent, &C::SetTransparent));
    list.push_back(Enum<C>("VisualStyle", &C::VisualStyle, &C::SetVisualStyle,
                           {"vsClassic", "vsWinXP", "vsGradient"}));
    list.push_back(Bool<C>("ShowDockClientCaptions", &C::ShowDockClientCaptions, &C::SetShowDockClientCaptions));
    list.push_back(Bool<C>("DockSite", &C::DockSite, &C::SetDockSite));
}

// --- TRzCustomGroupBox ------------------------------------------------------

TRzCustomGroupBox::TRzCustomGroupBox(ui::TComponent* AOwner) : TRzCustomPanel(AOwner)
{
    // With no panel frames, FixClientRect reserves nothing, and the room for the group box outline
    // comes from AdjustClientRect instead. For gsStandard, an outer style of fsNone makes Paint
    // draw a groove.
    SetBorderOuter(fsNone);
    SetBorderInner(fsNone);
    SetAlignment(ui::TAlignment::taLeftJustify);
    SetAlignmentVertical(TAlignmentVertical::avTop);
    SetBounds(Left(), Top(), Width(), 105);
    ui::TControlStyle style = ControlStyle();
    style.insert(ui::TControlStyleItem::csSetCaption).insert(ui::TControlStyleItem::csDoubleClicks);
    SetControlStyle(style);
    // The font is copied before the change handler is attached; the other order would mark the
    // caption font as customised from the start.
    FCaptionFont.Assign(Font());
    FCaptionFont.OnChange = [this] { CaptionFontChange(); };
}

TRzCustomGroupBox::~TRzCustomGroupBox()
{
    // The handler captures this object, so it is detached before destruction goes on.
    FCaptionFont.OnChange = nullptr;
}

void TRzCustomGroupBox::CaptionFontChange()
{
    // Changes made by FontChanged and ChangeScale must not count as a customisation of the caption
    // font.
    if (FAssigningCaptionFont) return;
    FCaptionFontChanged = true;
    Invalidate();
}

void TRzCustomGroupBox::FontChanged()
{
    TRzCustomPanel::FontChanged();
    // Until the caption font is set on its own, it follows Font. The flag around the copy keeps
    // CaptionFontChange from ending that link.
    if (!FCaptionFontChanged) {
        FAssigningCaptionFont = true;
        FCaptionFont.Assign(Font());
        FAssigningCaptionFont = false;
    }
    // AdjustClientRect measures text in Font, so a new font can move the top of the child area.
    Realign();
    Invalidate();
}

void TRzCustomGroupBox::SetGroupStyle(TRzGroupBoxStyle Value)
{
    if (Value == FGroupStyle) return;
    FGroupStyle = Value;
    Realign();
    Invalidate();
}

void TRzCustomGroupBox::SetBannerHeight(int Value)
{
    if (Value == FBannerHeight) return;
    FBannerHeight = Value;
    Realign();
    Invalidate();
}

void TRzCustomGroupBox::SetChecked(bool Value)
{
    if (Value == FChecked) return;
    FChecked = Value;
    // The children are switched before the event is fired, so its handler sees them in their new
    // state. The event fires on any change of the value, whether from a click, a key or code.
    if (FShowCheckBox && FEnableControlsOnCheck) EnableChildControls(Value);
    Invalidate();
    DoCheckBoxClick();
}

void TRzCustomGroupBox::SetEnableControlsOnCheck(bool Value)
{
    if (Value == FEnableControlsOnCheck) return;
    FEnableControlsOnCheck = Value;
    // Turning the option on brings the children in line with the check box at once. Turning it off
    // leaves them as they are.
    if (Value && FShowCheckBox) EnableChildControls(FChecked);
}

void TRzCustomGroupBox::SetShowCheckBox(bool Value)
{
    if (Value == FShowCheckBox) return;
    FShowCheckBox = Value;
    // The check box is what the keyboard operates, so the group box can be reached with Tab only
    // while the box is shown.
    SetTabStop(Value);
    // Only an unchecked box requires action here. A checked one leaves the children alone, so any
    // that were disabled individually stay so.
    if (Value && FEnableControlsOnCheck && !FChecked) EnableChildControls(false);
    Invalidate();
}

void TRzCustomGroupBox::DoCheckBoxClick()
{
    ui::FireEvent(OnCheckBoxClick, this);
}

void TRzCustomGroupBox::CustomFramingChanged()
{
    // Controller framing reaches only gsCustom, the style that is painted by the panel itself.
    if (FrameController() && FrameController()->FrameVisible() && FGroupStyle == TRzGroupBoxStyle::gsCustom)
        TRzCustomPanel::CustomFramingChanged();
}

void TRzCustomGroupBox::AdjustClientRect(TRect& Rect) const
{
    TRzCustomPanel::AdjustClientRect(Rect);
    ui::TCanvas canvas;
    canvas.Font().Assign(Font());
    const int H = canvas.TextHeight("Yy");
    switch (FGroupStyle) {
    case TRzGroupBoxStyle::gsStandard:
    case TRzGroupBoxStyle::gsFlat: {
        // A border width up to this limit counts towards the caption height; a larger one has half
        // a caption added to it. With H 16 the limit is 7: width 4 adds 12 and puts the top at 16,
        // while width 10 adds 7 and puts it at 17. The frame inset then follows.
        const int h = H / 2 - 1;
        if (BorderWidth() > h)
            Rect.Top += h;
        else
            Rect.Top += H - BorderWidth();
        const int inset = FGroupStyle == TRzGroupBoxStyle::gsStandard ? 2 : 1;
        Rect = ui::InflateRect(Rect, -inset, -inset);
        break;
    }
    case TRzGroupBoxStyle::gsCustom:
        // The custom style draws no caption band in the border, so room is set aside only when
        // there is text.
        if (!Caption().empty()) Rect.Top += H;
        Rect = ui::InflateRect(Rect, -2, -2);
        break;
    case TRzGroupBoxStyle::gsTopLine: Rect.Top += H; break;
    // A banner height of zero means that it is worked out from the text. ComputeCaptionRect uses
    // the text height plus 6, so with equal fonts the children start 2 pixels below the banner.
    case TRzGroupBoxStyle::gsBanner: Rect.Top += FBannerHeight != 0 ? FBannerHeight : H + 8; break;
    case TRzGroupBoxStyle::gsUnderline: Rect.Top += H + 4; break;
    }
}

TRect TRzCustomGroupBox::ComputeCaptionRect() const
{
    // An empty rectangle stands for having no caption band, both when painting and when the mouse
    // handlers test for a hit.
    if (Caption().empty() || FGroupStyle == TRzGroupBoxStyle::gsCustom) return {};
    ui::TCanvas canvas;
    canvas.Font().Assign(FCaptionFont);
    // The accelerator marks are left out of the measurement, because they are not shown as
    // characters and would make the caption too wide.
    const ui::TSize ext = canvas.TextExtent(StripAccelerators(Caption()));
    int w = ext.cx;
    const int ht = ext.cy;
    // Room for the check box and a gap of 4. TextRectOf takes off the same amount, so the two must
    // be changed together.
    if (FShowCheckBox) w += FCheckBoxSize + 4;
    const bool rtl = UseRightToLeftAlignment();
    switch (FGroupStyle) {
    case TRzGroupBoxStyle::gsTopLine: return rtl ? ui::Rect(Width() - w - 4, 0, Width(), ht) : ui::Rect(0, 0, w + 4, ht);
    case TRzGroupBoxStyle::gsBanner: return ui::Rect(0, 0, Width(), FBannerHeight != 0 ? FBannerHeight : ht + 6);
    case TRzGroupBoxStyle::gsUnderline: return ui::Rect(0, 0, Width(), ht + 2);
    // The plain styles set the caption 8 pixels in from its leading side. A text width of 60 in a
    // box 200 wide gives 8 to 68, or 132 to 192 when reading right to left.
    default: return rtl ? ui::Rect(Width() - w - 8, 0, Width() - 8, ht) : ui::Rect(8, 0, w + 8, ht);
    }
}

TRect TRzCustomGroupBox::TextRectOf(const TRect& caption) const
{
    TRect r = caption;
    if (FShowCheckBox) {
        // The check box sits at the caption's leading side.
        if (UseRightToLeftAlignment())
            r.Right -= FCheckBoxSize + 4;
        else
            r.Left += FCheckBoxSize + 4;
    }
    return r;
}

void TRzCustomGroupBox::ChangeScale(int M, int D)
{
    TRzCustomPanel::ChangeScale(M, D);
    // A caption font that follows Font needs no scaling of its own. A customised one is scaled
    // here, so a height of -12 at 120/96 becomes -15.
    if (FCaptionFontChanged) {
        FAssigningCaptionFont = true;
        FCaptionFont.SetHeight(ui::MulDiv(FCaptionFont.Height(), M, D));
        FAssigningCaptionFont = false;
        Invalidate();
    }
}

void TRzCustomGroupBox::DrawCheckBox(ui::TCanvas& canvas, const TRect& caption)
{
    const int top = caption.Top + (caption.Height() - FCheckBoxSize) / 2;
    const int left = UseRightToLeftAlignment() ? caption.Right - FCheckBoxSize : caption.Left;
    const TRect box = ui::Bounds(left, top, FCheckBoxSize, FCheckBoxSize);
    // The classic check box: a sunken two-pixel frame around a white square
    // (the face colour while pressed or disabled) and a tick when checked.
    TRect inner = ui::Draw3DBorder(canvas, box, true);
    inner = ui::Draw3DBorder(canvas, inner, true);
    canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    // The face colour in place of white is what shows that the box is pressed or disabled.
    canvas.Brush().Color = (FShowDownVersion || !Enabled()) ? ui::clBtnFace : ui::clWindow;
    canvas.FillRect(inner);
    if (!FChecked) return;
    const TColor tick = Enabled() ? ui::clWindowText : ui::clGrayText;
    canvas.Pen().Color = tick;
    // The tick is made of seven upright strokes, each spanning three pixels: three step down to
    // the right, then four step up. Their tops lie at y, y+1, y+2, y+1, y, y-1 and y-2.
    const int x = inner.Left + 1;
    const int y = inner.Top + 3;
    for (int i = 0; i < 3; ++i) {
        canvas.MoveTo(x + i, y + i);
        canvas.LineTo(x + i, y + i + 3);
    }
    for (int i = 0; i < 4; ++i) {
        canvas.MoveTo(x + 3 + i, y + 1 - i);
        canvas.LineTo(x + 3 + i, y + 4 - i);
    }
}

void TRzCustomGroupBox::Paint()
{
    ui::TCanvas& canvas = Canvas();
    // Worked out again on every paint, because it depends on the text, the font, the size and the
    // style. The mouse handlers use the value left here.
    FCaptionRect = ComputeCaptionRect();
    if (FGroupStyle == TRzGroupBoxStyle::gsCustom) {
        TRzCustomPanel::Paint();
        return;
    }
    canvas.Font().Assign(FCaptionFont);
    const int hp = canvas.TextHeight("Pp");
    // The outline starts halfway down the caption, so that the text interrupts its top edge. A
    // text height of 16 puts that edge at 7.
    const TRect F = ui::Rect(0, hp / 2 - 1, Width(), Height());
    const TRect R = ui::Rect(0, 0, Width(), Height());
    const bool banner = FGroupStyle == TRzGroupBoxStyle::gsBanner;
    const TColor fill = StyleSystemColor(this, Color());
    if (!Transparent()) {
        canvas.Brush().Color = fill;
        canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        canvas.FillRect(R);
    } else if (!banner) {
        // With no background to fill, nothing could later cover the outline behind the text, so
        // the caption is clipped out before the lines are drawn. A banner is skipped because its
        // band is painted inside the caption rectangle.
        canvas.ExcludeClipRect(FCaptionRect);
    }
    const TColor f = AdjustLuminance(FlatColor(), FlatColorAdjustment());
    canvas.Pen().Color = f;
    canvas.Pen().Style = ui::TPenStyle::psSolid;
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // A copy, because the banner branch shrinks FCaptionRect while its outline still needs the
    // full band.
    const TRect C = FCaptionRect;
    switch (FGroupStyle) {
    case TRzGroupBoxStyle::gsStandard:
        // fsNone does not mean a bare box here: it selects the usual groove. All four sides are
        // drawn whatever BorderSides says.
        if (BorderOuter() == fsNone)
            DrawBorder(this, canvas, F, TFrameStyleEx::fsGroove, ui::sdAllSides);
        else if (BorderOuter() == fsFlat)
            DrawBox(canvas, F, f);
        else if (BorderOuter() == fsFlatBold)
            DrawBevel(canvas, F, f, f, 2, ui::sdAllSides);
        else
            DrawBorder(this, canvas, F, BorderOuter(), ui::sdAllSides);
        break;
    case TRzGroupBoxStyle::gsTopLine:
        if (BorderOuter() == fsNone) {
            DrawBorder(this, canvas, F, TFrameStyleEx::fsGroove, {TSide::sdTop});
        } else if (BorderOuter() == fsFlat || BorderOuter() == fsFlatBold) {
            line(F.Left + 2, F.Top, F.Right - 2, F.Top);
            if (BorderOuter() == fsFlatBold) line(F.Left + 2, F.Top + 1, F.Right - 2, F.Top + 1);
        } else {
            DrawBorder(this, canvas, F, BorderOuter(), {TSide::sdTop});
        }
        break;
    case TRzGroupBoxStyle::gsFlat:
        // Each line stops 2 pixels short of the corners, and one diagonal pixel joins them into a
        // rounded corner. For a frame starting at (0,7), the left line begins at y 9, the top line
        // at x 2, and the pixel between them is (1,8).
        line(F.Left, F.Top + 2, F.Left, F.Bottom - 2);
        line(F.Left + 2, F.Top, F.Right - 2, F.Top);
        line(F.Right - 1, F.Top + 2, F.Right - 1, F.Bottom - 2);
        line(F.Left + 2, F.Bottom - 1, F.Right - 2, F.Bottom - 1);
        canvas.SetPixel(F.Left + 1, F.Top + 1, f);
        canvas.SetPixel(F.Right - 2, F.Top + 1, f);
        canvas.SetPixel(F.Right - 2, F.Bottom - 2, f);
        canvas.SetPixel(F.Left + 1, F.Bottom - 2, f);
        break;
    case TRzGroupBoxStyle::gsBanner: {
        TColor start, stop, pen;
        // Only gcsCustom uses the stored colours, with the flat colour for the outline; the other
        // styles take all three from the scheme.
        if (GradientColorStyle() == TRzGradientColorStyle::gcsCustom) {
            start = GradientColorStart();
            stop = GradientColorStop();
            pen = f;
        } else {
            TColor c1, c2, c3;
            GetGroupBoxGradientColors(this, GradientColorStyle(), c1, c2, c3);
            start = c2;
            stop = c1;
            pen = c3;
        }
        canvas.Pen().Color = pen;
        // The four lines leave out the corner pixels, which gives the band slightly rounded
        // corners.
        line(C.Left, C.Top + 1, C.Left, C.Bottom - 1);
        line(C.Left + 1, C.Top, C.Right - 1, C.Top);
        line(C.Right - 1, C.Top + 1, C.Right - 1, C.Bottom - 1);
        line(C.Left + 1, C.Bottom - 1, C.Right - 1, C.Bottom - 1);
        // The gradient stays one pixel inside the outline. This also shrinks the area that reacts
        // to the mouse, as FCaptionRect is what the handlers test.
        FCaptionRect = ui::InflateRect(C, -1, -1);
        PaintGradient(canvas, FCaptionRect, TGradientDirection::gdHorizontalEnd, start, stop, 1);
        break;
    }
    // Drawn one row below the caption rectangle, so the caption fill that follows does not erase
    // it.
    case TRzGroupBoxStyle::gsUnderline: line(C.Left, C.Bottom, C.Right, C.Bottom); break;
    case TRzGroupBoxStyle::gsCustom: break;
    }
    if (!Caption().empty()) {
        // On an opaque box this wipes out the part of the outline that runs behind the text. A
        // banner is left alone because the fill would cover its gradient.
        if (!Transparent() && !banner) {
            canvas.Brush().Color = fill;
            canvas.Brush().Style = ui::TBrushStyle::bsSolid;
            canvas.FillRect(FCaptionRect);
        }
        // Keeps the content clear of the band's edges. A banner 200 by 22 goes from (1,1)-(199,21)
        // to (5,2)-(195,20).
        if (banner) FCaptionRect = ui::InflateRect(FCaptionRect, -4, -1);
        canvas.Brush().Style = ui::TBrushStyle::bsClear;
        // The caption may have been clipped out above, so the clip has to be lifted before the
        // check box and text are drawn.
        canvas.SelectClipRgn(nullptr);
        TRect text = FCaptionRect;
        if (FShowCheckBox) {
            DrawCheckBox(canvas, FCaptionRect);
            text = TextRectOf(FCaptionRect);
        }
        canvas.Font().Assign(FCaptionFont);
        if (!Enabled()) canvas.Font().SetColor(ui::clGrayText);
        unsigned flags = ui::DT_SINGLELINE | ui::DT_VCENTER;
        // Left and right swap places when the control reads right to left, so that the text stays
        // on its leading side.
        const ui::TAlignment alignment =
            UseRightToLeftAlignment() ? ui::ChangeBiDiModeAlignment(Alignment()) : Alignment();
        if (alignment == ui::TAlignment::taRightJustify)
            flags |= ui::DT_RIGHT;
        else if (alignment == ui::TAlignment::taCenter)
            flags |= ui::DT_CENTER;
        canvas.Brush().Style = ui::TBrushStyle::bsClear;
        CanvasDrawText(canvas, Caption(), text, flags);
        // Without themes this is the only look there is, so the focused
        // check box keeps its focus cue here.
        if (FShowCheckBox && Focused()) DrawDottedBox(canvas, text, ui::clNone);
    }
    canvas.SelectClipRgn(nullptr);
    // Leaves the canvas with the control's own font instead of the caption font or its grey
    // variant.
    canvas.Font().Assign(Font());
}

void TRzCustomGroupBox::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzCustomPanel::MouseDown(button, shift, x, y);
    if (!FShowCheckBox || button != ui::TMouseButton::mbLeft || !Enabled()) return;
    // The whole caption acts as the check box, text included, not just the square.
    if (!FCaptionRect.Contains(ui::Point(x, y))) return;
    SetFocus(ui::TFocusReason::frMouse);
    // The focus request may not succeed, and the press then starts nothing.
    if (!Focused()) return;
    FShowDownVersion = true;
    FDragging = true;
    Invalidate();
}

void TRzCustomGroupBox::MouseMove(ui::TShiftState shift, int x, int y)
{
    TRzCustomPanel::MouseMove(shift, x, y);
    if (!FShowCheckBox) return;
    const bool over = FCaptionRect.Contains(ui::Point(x, y));
    if (over != FMouseOverCheckBox) {
        FMouseOverCheckBox = over;
        Invalidate();
    }
    if (FDragging) {
        // During a press, the pressed look follows the pointer in and out of the client area,
        // whereas the release toggles only over the caption.
        const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y < ClientHeight();
        if (inside != FShowDownVersion) {
            FShowDownVersion = inside;
            Invalidate();
        }
    }
}

void TRzCustomGroupBox::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    TRzCustomPanel::MouseUp(button, shift, x, y);
    // FDragging is set only by a press accepted in MouseDown, so a release that began elsewhere is
    // ignored.
    if (!FShowCheckBox || !FDragging) return;
    FDragging = false;
    // The pressed state is dropped before toggling, so that code run by the check event already
    // finds the box released.
    FShowDownVersion = false;
    if (FCaptionRect.Contains(ui::Point(x, y))) ToggleCheck();
    Invalidate();
}

void TRzCustomGroupBox::MouseLeave()
{
    TRzCustomPanel::MouseLeave();
    if (!FShowCheckBox) return;
    FMouseOverCheckBox = false;
    Invalidate();
}

void TRzCustomGroupBox::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    TRzCustomPanel::KeyDown(key, shift);
    // The key is tested after the base call because it is passed by reference and may have been
    // changed there.
    if (!FShowCheckBox || key != ui::VK_SPACE) return;
    // The press only arms the toggle, which happens in KeyUp. Repeated key-down messages from a
    // held key just set the same flags again.
    FKeyToggle = true;
    FShowDownVersion = true;
    Invalidate();
}

void TRzCustomGroupBox::KeyUp(std::uint16_t& key, ui::TShiftState shift)
{
    TRzCustomPanel::KeyUp(key, shift);
    if (!FShowCheckBox || key != ui::VK_SPACE) return;
    FShowDownVersion = false;
    // A space bar pressed before this control had the focus and released here does not toggle it,
    // since the flag was not set by KeyDown.
    if (FKeyToggle) {
        FKeyToggle = false;
        ToggleCheck();
    }
    Invalidate();
}

bool TRzCustomGroupBox::DialogChar(char16_t ch, ui::TShiftState shift)
{
    // The caption's accelerator sends the focus to the first control found inside the box, not to
    // the box itself. If none is found, the key goes on to the base class.
    if (ui::IsAccel(ch, Caption()) && Enabled() && Visible()) {
        if (ui::TWinControl* first = FindNextControl(nullptr, true, true)) {
            first->SetFocus(ui::TFocusReason::frAccelerator);
            return true;
        }
    }
    return TRzCustomPanel::DialogChar(ch, shift);
}

void TRzCustomGroupBox::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    TRzCustomPanel::DoEnter(reason, other);
    // The focus cue around the caption is drawn in Paint, so gaining or losing the focus needs a
    // repaint.
    Invalidate();
}

void TRzCustomGroupBox::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    TRzCustomPanel::DoExit(reason, other);
    // Losing the focus while the space bar is down cancels the pending toggle.
    FKeyToggle = false;
    Invalidate();
}

void TRzCustomGroupBox::PublishProperties(ui::TPropList& list) const
{
    TRzCustomPanel::PublishProperties(list);
    using C = TRzCustomGroupBox;
    using namespace published;
    list.push_back(Enum<C>("GroupStyle", &C::GroupStyle, &C::SetGroupStyle,
                           {"gsStandard", "gsCustom", "gsTopLine", "gsFlat", "gsBanner", "gsUnderline"}));
    list.push_back(Int<C>("BannerHeight", &C::BannerHeight, &C::SetBannerHeight));
    // The font is stored only when customised. Reading it back would otherwise run
    // CaptionFontChange and stop the caption from following Font. The cast selects the const
    // accessor.
    list.push_back(ui::StoredWhen<C>(ui::ObjectProperty<C, ui::TFont>(
                                         "CaptionFont", static_cast<const ui::TFont& (C::*)() const>(&C::CaptionFont)),
                                     &C::CaptionFontChanged));
    list.push_back(Bool<C>("Checked", &C::Checked, &C::SetChecked));
    list.push_back(Bool<C>("EnableControlsOnCheck", &C::EnableControlsOnCheck, &C::SetEnableControlsOnCheck));
    list.push_back(Bool<C>("ShowCheckBox", &C::ShowCheckBox, &C::SetShowCheckBox));
}

}  // namespace vxl
