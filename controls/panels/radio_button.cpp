/*
 * Implements a glyph-and-caption button and the radio button built on it. Setters store a value,
 * then repaint or call AdjustBounds, which refits the control but does nothing before a window
 * handle exists or while loading; CreateWnd and Loaded therefore call it again. Paint composes
 * background, glyph and caption in a bitmap, and DrawGlyph reaches the derived class through
 * UpdateGlyphSize and DrawGlyphImage. FGlyphWidth and FGlyphHeight tie layout to drawing:
 * SetUseCustomGlyphs and UpdateGlyphSize set them, and fitting, positioning and painting read
 * them. In the radio button, PerformClick and DoEnter lead to SetChecked, which clears the
 * siblings before it clicks.
 */
#include "controls/panels/radio_button.h"

#include <algorithm>

#include "controls/panels/gradients.h"
#include "controls/panels/frame_controller_link.h"
#include "controls/panels/published.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"

namespace vxl {

using ui::TRect;

// --- TRzCustomGlyphButton ---------------------------------------------------

TRzCustomGlyphButton::TRzCustomGlyphButton(ui::TComponent* AOwner) : TRzCustomButton(AOwner)
{
    SetParentColor(true);
    // Both callbacks derive UseCustomGlyphs afresh, so a change in either glyph source turns
    // custom glyphs on or off without the caller setting the flag.
    FCustomGlyphs.OnChange = [this] { UpdateUseCustomGlyphs(); };
    FCustomGlyphImagesChangeLink.OnChange = [this](ui::TComponent*) {
        // A notice counts only when it comes from the list currently assigned.
        if (FCustomGlyphImagesChangeLink.Sender() == FCustomGlyphImages) UpdateUseCustomGlyphs();
    };
}

TRzCustomGlyphButton::~TRzCustomGlyphButton()
{
    // The handler captures this, and the bitmap is a member that outlives the destructor body, so
    // the handler is cleared before anything else is torn down.
    FCustomGlyphs.OnChange = nullptr;
    // The list was given the address of a member of this object and has to let go of it before
    // that member disappears.
    if (FCustomGlyphImages) FCustomGlyphImages->UnRegisterChanges(&FCustomGlyphImagesChangeLink);
    if (FFrameController) FFrameController->RemoveControl(this);
}

// taCenter is refused and the old value kept, because GlyphOnRight knows only two sides.
void TRzCustomGlyphButton::SetAlignment(ui::TAlignment Value)
{
    if (Value == ui::TAlignment::taCenter || Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TRzCustomGlyphButton::SetAutoSize(bool Value)
{
    // Turning the property off leaves the present size alone, since AdjustBounds returns early
    // without FAutoSize.
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TRzCustomGlyphButton::SetWordWrap(bool Value)
{
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

// Generates the plain colour setters, which repaint only on a real change.
#define VXL_COLOR_SETTER(Name, Field)            \
    void TRzCustomGlyphButton::Set##Name(TColor Value) \
    {                                            \
        if (Value == Field) return;              \
        Field = Value;                           \
        Invalidate();                            \
    }
VXL_COLOR_SETTER(FrameColor, FFrameColor)
VXL_COLOR_SETTER(TransparentColor, FTransparentColor)
VXL_COLOR_SETTER(WinMaskColor, FWinMaskColor)
VXL_COLOR_SETTER(FillColor, FFillColor)
VXL_COLOR_SETTER(FocusColor, FFocusColor)
VXL_COLOR_SETTER(DisabledColor, FDisabledColor)
VXL_COLOR_SETTER(ReadOnlyColor, FReadOnlyColor)
#undef VXL_COLOR_SETTER

void TRzCustomGlyphButton::SetReadOnly(bool Value)
{
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    UpdateDisplay();
}

void TRzCustomGlyphButton::SetCustomGlyphImages(ui::TCustomImageList* Value)
{
    if (Value == FCustomGlyphImages) return;
    // Both registrations with the old list are undone while the field still points at it;
    // otherwise the old list would go on notifying a button that no longer uses it.
    if (FCustomGlyphImages) {
        FCustomGlyphImages->UnRegisterChanges(&FCustomGlyphImagesChangeLink);
        RemoveFreeNotification(FCustomGlyphImages);
    }
    FCustomGlyphImages = Value;
    // The change link reports new contents of the list, the free notification its destruction,
    // upon which Notification clears the pointer.
    if (Value) {
        Value->RegisterChanges(&FCustomGlyphImagesChangeLink);
        FreeNotification(Value);
    }
    UpdateUseCustomGlyphs();
    Invalidate();
}

// An image list counts only with a positive size and at least one image. Either source is enough
// to switch custom glyphs on; with neither, the flag goes back to false and the glyph to its
// built-in size.
void TRzCustomGlyphButton::UpdateUseCustomGlyphs()
{
    const bool images = FCustomGlyphImages && FCustomGlyphImages->Width() > 0 && FCustomGlyphImages->Height() > 0 &&
                        FCustomGlyphImages->Count() > 0;
    SetUseCustomGlyphs(images || !FCustomGlyphs.Empty());
}

bool TRzCustomGlyphButton::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    // The name is claimed even when the value is not an integer; HotTrack then stays as it was.
    if (!rtl::SameText(Name, "Flat")) return false;
    if (const auto* flag = std::get_if<std::int64_t>(&Value)) SetHotTrack(*flag != 0);
    return true;
}

void TRzCustomGlyphButton::SetUseCustomGlyphs(bool Value)
{
    // There is no early return for an equal value: UpdateUseCustomGlyphs calls this after a source
    // has changed, and the glyph size must be read again even if the flag stays true.
    FUseCustomGlyphs = Value;
    if (Value && FCustomGlyphImages) {
        FGlyphWidth = FCustomGlyphImages->Width();
        FGlyphHeight = FCustomGlyphImages->Height();
    } else if (Value) {
        // The bitmap is a row of FNumGlyphs cells of equal width: 78 pixels with 6 glyphs give 13
        // each. The lower limit of 1 prevents a division by zero, as SetNumGlyphs stores whatever
        // it is given.
        FGlyphWidth = FCustomGlyphs.Width() / std::max(FNumGlyphs, 1);
        FGlyphHeight = FCustomGlyphs.Height();
    } else {
        FGlyphWidth = 13;
        FGlyphHeight = 13;
    }
    if (!IsLoading()) AdjustBounds();
    Invalidate();
}

void TRzCustomGlyphButton::SetFrameController(TRzFrameController* Value)
{
    LinkFrameController(this, FFrameController, Value);
}

void TRzCustomGlyphButton::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TRzCustomButton::Notification(AComponent, Operation);
    if (Operation != ui::TOperation::opRemove) return;
    // The controller pointer is simply dropped, while the image list goes through its setter so
    // that the glyph source and size are worked out again.
    if (AComponent == FFrameController) FFrameController = nullptr;
    if (AComponent == FCustomGlyphImages) SetCustomGlyphImages(nullptr);
}

void TRzCustomGlyphButton::CustomFramingChanged()
{
    // Without a controller, or while its frame is not visible, the values copied earlier stay in
    // force.
    if (!FFrameController || !FFrameController->FrameVisible()) return;
    using enum TRzFrameControllerProperty;
    const TRzFrameControllerNotifications n = FFrameControllerNotifications;
    // The copied colours need hot tracking: with it off, the radio button's DrawGlyphImage uses
    // the window colours for frame, fill and focus instead.
    TRzCustomButton::SetHotTrack(true);
    // A property missing from the notification set keeps the button's own value. The fields are
    // written directly, not through their setters, and the Invalidate at the end covers them
    // together.
    if (n.contains(fcpColor)) FFillColor = FFrameController->Color();
    if (n.contains(fcpFrameColor)) FFrameColor = FFrameController->FrameColor();
    if (n.contains(fcpFocusColor)) FFocusColor = FFrameController->FocusColor();
    if (n.contains(fcpDisabledColor)) FDisabledColor = FFrameController->DisabledColor();
    if (n.contains(fcpReadOnlyColor)) FReadOnlyColor = FFrameController->ReadOnlyColor();
    if (n.contains(fcpReadOnlyColorOnFocus)) FReadOnlyColorOnFocus = FFrameController->ReadOnlyColorOnFocus();
    if (n.contains(fcpFrameHotTrack))
        FHotTrackStyle = FFrameController->FrameHotTrack() ? TRzButtonHotTrackStyle::htsFrame
                                                          : TRzButtonHotTrackStyle::htsInterior;
    // Has to follow the style update above: a controller that has just turned on frame hot
    // tracking sets htsFrame first, and only then is its hot colour accepted here.
    if (n.contains(fcpFrameHotColor) && FHotTrackStyle == TRzButtonHotTrackStyle::htsFrame)
        SetHotTrackColor(FFrameController->FrameHotColor());
    Invalidate();
}

void TRzCustomGlyphButton::AdjustBounds()
{
    if (!HandleAllocated() || IsLoading() || !FAutoSize) return;
    // The space left for the caption, which is also the wrapping width under WordWrap. With a
    // client width of 100 and a 13 pixel glyph, 98 - 17 leaves 81. The minimum of 2 keeps the
    // rectangle from collapsing on a very narrow control.
    TRect r = ui::InflateRect(ClientRect(), -1, -1);
    r.Right -= FGlyphWidth + 4;
    if (r.Right - r.Left < 2) r.Right = r.Left + 2;
    ui::TCanvas canvas;
    canvas.Font().Assign(Font());
    // DT_CALCRECT draws nothing; it changes r to the extent of the caption, from which the new
    // size is computed.
    CanvasDrawText(canvas, Caption(), r,
                   FWordWrap ? ui::DT_CALCRECT | ui::DT_EXPANDTABS | ui::DT_WORDBREAK
                             : ui::DT_CALCRECT | ui::DT_EXPANDTABS);
    const int W = r.Width() + 2;
    const int H = std::max(FGlyphHeight + 2, r.Height() + 2);
    // A caption of 60 by 15 with a 13 pixel glyph gives W = 62, a width of 79 and a height of 17.
    // With the glyph on the right the right edge stays put: Left 100 and Width 90 become Left 111
    // and Width 79, both ending at 190.
    const int width = W + FGlyphWidth + 4;
    const int left = GlyphOnRight() ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, H);
}

void TRzCustomGlyphButton::ChangeScale(int M, int D)
{
    TRzCustomButton::ChangeScale(M, D);
    if (M == D || M <= 0 || D <= 0) return;
    // The glyph size comes first because AdjustBounds reads it.
    UpdateGlyphSize();
    if (FAutoSize) AdjustBounds();
}

// Y keeps a margin of 2 pixels at the top or bottom. For a height of 40 and a 13 pixel glyph, the
// top, centre and bottom positions are 2, 13 and 25.
void TRzCustomGlyphButton::GetGlyphPosition(int& X, int& Y) const
{
    X = GlyphOnRight() ? Width() - FGlyphWidth : 0;
    switch (AlignmentVertical()) {
    case TAlignmentVertical::avTop: Y = 2; break;
    case TAlignmentVertical::avCenter: Y = (Height() - FGlyphHeight) / 2; break;
    case TAlignmentVertical::avBottom: Y = Height() - FGlyphHeight - 2; break;
    }
}

TRect TRzCustomGlyphButton::GetHotTrackRect() const
{
    int x = 0, y = 0;
    GetGlyphPosition(x, y);
    return ui::Bounds(x, y, FGlyphWidth, FGlyphHeight);
}

// Copies one cell out of a horizontal strip, counting from 0: index 2 at a width of 13 takes the
// columns from 26 up to, but not including, 39. Index is used as given, so the caller must keep it
// within the strip. The cast is there to reach the canvas of the source, which is only read.
void TRzCustomGlyphButton::ExtractGlyph(int Index, ui::TBitmap& Target, const ui::TBitmap& Source, int W,
                                        int H) const
{
    Target.SetSize(W, H);
    Target.Canvas().CopyRect(ui::Rect(0, 0, W, H), const_cast<ui::TBitmap&>(Source).Canvas(),
                             ui::Rect(Index * W, 0, (Index + 1) * W, H));
}

void TRzCustomGlyphButton::DrawGlyph(ui::TCanvas& Canvas)
{
    // Must run before the position and the bitmaps below are derived from the glyph size.
    UpdateGlyphSize();
    int x = 0, y = 0;
    GetGlyphPosition(x, y);
    const TRect at = ui::Bounds(x, y, FGlyphWidth, FGlyphHeight);
    const TRect d = ui::Rect(0, 0, FGlyphWidth, FGlyphHeight);
    ui::TBitmap a(FGlyphWidth, FGlyphHeight);
    if (OwnerDrawsGlyph()) {
        // The glyph is drawn straight over a copy of what lies under it.
        a.Canvas().CopyRect(d, Canvas, at);
        DrawGlyphImage(a);
        Canvas.Draw(x, y, a);
        return;
    }
    ui::TBitmap b(FGlyphWidth, FGlyphHeight);
    // First step for a glyph not drawn by its owner: b takes the background, a the glyph, and a is
    // laid over b without the pixels in FTransparentColor.
    b.Canvas().CopyRect(d, Canvas, at);
    DrawGlyphImage(a);
    StretchTransparentDraw(b.Canvas(), a, d, d, FTransparentColor);
    if (FUseCustomGlyphs) {
        ui::TBitmap e(FGlyphWidth, FGlyphHeight);
        // Second step, for custom glyphs: pixels in FWinMaskColor are replaced by the brush
        // colour, so those parts of the picture follow the window colour of the style.
        e.Canvas().Brush().Color = StyleSystemColor(this, ui::clWindow);
        e.Canvas().BrushCopy(d, b, d, FWinMaskColor);
        Canvas.Draw(x, y, e);
    } else {
        Canvas.Draw(x, y, b);
    }
}

// Left empty because Paint covers the whole control from its bitmap; erasing beforehand would only
// cause flicker.
void TRzCustomGlyphButton::EraseBackground(ui::TCanvas&) {}

void TRzCustomGlyphButton::Paint()
{
    if (IsDestroying()) return;
    ui::TBitmap bmp(Width(), Height());
    ui::TCanvas& c = bmp.Canvas();
    c.Font().Assign(Font());
    if (Transparent()) {
        PaintParentBackground(this, c, true);
    } else {
        c.Brush().Color = StyleSystemColor(this, Color());
        c.Brush().Style = ui::TBrushStyle::bsSolid;
        c.FillRect(ui::Rect(0, 0, Width(), Height()));
    }
    // The background must already be in the bitmap, since DrawGlyph copies what lies under the
    // glyph from this same canvas.
    DrawGlyph(c);
    TRect r = ui::InflateRect(ClientRect(), -1, -1);
    if (GlyphOnRight())
        r.Right -= FGlyphWidth;
    else
        r.Left += FGlyphWidth + 4;
    const unsigned side = UseRightToLeftAlignment() ? ui::DT_RIGHT : 0;
    DrawCaption(c, r, side | (FWordWrap ? ui::DT_EXPANDTABS | ui::DT_WORDBREAK : ui::DT_EXPANDTABS));
    // The focus frame hugs the caption as drawn.
    TRect measure = r;
    // Measured without the accelerator marks when these are hidden, so that the frame does not
    // come out too wide.
    const int h = CanvasDrawText(c, ShowAccelerators() ? Caption() : StripAccelerators(Caption()), measure,
                                 ui::DT_CALCRECT | ui::DT_EXPANDTABS | (FWordWrap ? ui::DT_WORDBREAK : 0));
    // For a client width of 100, a 13 pixel glyph and a caption 60 wide, the frame runs from 18 to
    // 78, or from 26 to 86 in a mirrored layout with the glyph on the right. The min and max stop
    // it at the caption area when the text is wider. It is then moved down to match the vertical
    // alignment and widened by a pixel on each side.
    TRect focus = side ? ui::Rect(std::max(r.Right - measure.Width(), r.Left), r.Top, r.Right, r.Top + h)
                       : ui::Rect(r.Left, r.Top, std::min(measure.Right, r.Right), r.Top + h);
    switch (AlignmentVertical()) {
    case TAlignmentVertical::avTop: break;
    case TAlignmentVertical::avCenter: focus = ui::OffsetRect(focus, 0, (r.Height() - h) / 2); break;
    case TAlignmentVertical::avBottom: focus = ui::OffsetRect(focus, 0, r.Height() - h - 1); break;
    }
    focus = ui::InflateRect(focus, 1, 1);
    if (ShowFocusCues() && Focused() && !Caption().empty()) c.DrawFocusRect(focus);
    Canvas().SetCopyMode(ui::cmSrcCopy);
    Canvas().Draw(0, 0, bmp);
}

void TRzCustomGlyphButton::MouseEnter()
{
    TRzCustomButton::MouseEnter();
    if (HotTrack()) Invalidate();
}

void TRzCustomGlyphButton::MouseLeave()
{
    TRzCustomButton::MouseLeave();
    if (HotTrack()) Invalidate();
}

void TRzCustomGlyphButton::KeyPress(char16_t& key)
{
    if (FTabOnEnter && key == u'\r') {
        // Clearing the key consumes Enter. The focus change is posted, not made here, so that it
        // runs after this key has been handled; the parent is looked up at that moment and may be
        // null.
        key = 0;
        ui::PostCall(this, [this] {
            if (ui::TWinControl* p = Parent()) p->SelectNext(this, true, true);
        });
        return;
    }
    TRzCustomButton::KeyPress(key);
}

void TRzCustomGlyphButton::CreateWnd()
{
    // The inherited call creates the window, without which AdjustBounds would return at once.
    TRzCustomButton::CreateWnd();
    AdjustBounds();
}

void TRzCustomGlyphButton::Loaded()
{
    // Makes up for the fits that AdjustBounds skipped while the properties were being loaded.
    TRzCustomButton::Loaded();
    AdjustBounds();
}

void TRzCustomGlyphButton::TextChanged()
{
    TRzCustomButton::TextChanged();
    AdjustBounds();
}

void TRzCustomGlyphButton::FontChanged()
{
    TRzCustomButton::FontChanged();
    AdjustBounds();
}

void TRzCustomGlyphButton::EnabledChanged()
{
    TRzCustomButton::EnabledChanged();
    Invalidate();
}

void TRzCustomGlyphButton::ColorChanged()
{
    TRzCustomButton::ColorChanged();
    Invalidate();
}

void TRzCustomGlyphButton::PublishProperties(ui::TPropList& list) const
{
    TRzCustomButton::PublishProperties(list);
    using C = TRzCustomGlyphButton;
    using namespace published;
    list.push_back(Enum<C>("Alignment", &C::Alignment, &C::SetAlignment, AlignmentNames()));
    list.push_back(Bool<C>("AutoSize", &C::AutoSize, &C::SetAutoSize));
    list.push_back(ui::ObjectProperty<C, ui::TBitmap>("CustomGlyphs", &C::CustomGlyphs, &C::SetCustomGlyphs));
    list.push_back(ui::ComponentProperty<C, ui::TCustomImageList>("CustomGlyphImages", &C::CustomGlyphImages,
                                                                  &C::SetCustomGlyphImages));
    list.push_back(Int<C, TColor>("DisabledColor", &C::DisabledColor, &C::SetDisabledColor));
    list.push_back(Int<C, TColor>("FillColor", &C::FillColor, &C::SetFillColor));
    list.push_back(Int<C, TColor>("FocusColor", &C::FocusColor, &C::SetFocusColor));
    list.push_back(Int<C, TColor>("FrameColor", &C::FrameColor, &C::SetFrameColor));
    list.push_back(ui::ComponentProperty<C, TRzFrameController>("FrameController", &C::FrameController,
                                                                &C::SetFrameController));
    list.push_back(Set<C>("FrameControllerNotifications", &C::FrameControllerNotifications,
                          &C::SetFrameControllerNotifications, FrameControllerPropertyNames()));
    list.push_back(Enum<C>("HotTrackStyle", &C::HotTrackStyle, &C::SetHotTrackStyle, {"htsInterior", "htsFrame"}));
    list.push_back(Bool<C>("ReadOnly", &C::ReadOnly, &C::SetReadOnly));
    list.push_back(Int<C, TColor>("ReadOnlyColor", &C::ReadOnlyColor, &C::SetReadOnlyColor));
    list.push_back(Bool<C>("ReadOnlyColorOnFocus", &C::ReadOnlyColorOnFocus, &C::SetReadOnlyColorOnFocus));
    list.push_back(Bool<C>("TabOnEnter", &C::TabOnEnter, &C::SetTabOnEnter));
    list.push_back(Bool<C>("Transparent", &C::Transparent, &C::SetTransparent));
    list.push_back(Int<C, TColor>("TransparentColor", &C::TransparentColor, &C::SetTransparentColor));
    // A change to CustomGlyphs or CustomGlyphImages derives this flag again, so an explicit value
    // lasts only if it is applied after them; in the list it follows both.
    list.push_back(Bool<C>("UseCustomGlyphs", &C::UseCustomGlyphs, &C::SetUseCustomGlyphs));
    list.push_back(Int<C, TColor>("WinMaskColor", &C::WinMaskColor, &C::SetWinMaskColor));
    list.push_back(Bool<C>("WordWrap", &C::WordWrap, &C::SetWordWrap));
}

// --- TRzRadioButton ---------------------------------------------------------

TRzRadioButton::TRzRadioButton(ui::TComponent* AOwner) : TRzCustomGlyphButton(AOwner)
{
    SetAlignmentVertical(TAlignmentVertical::avTop);
    // Matches the cell numbers in DrawGlyphImage: 0 and 1 normal, 2 and 3 pressed, 4 and 5
    // disabled, each pair unchecked first.
    SetNumGlyphs(6);
    SetTabStop(false);
}

void TRzRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked) return;
    // The state and the Tab stop change together, before any other code is called, so a sibling or
    // a click handler already finds the new state.
    FChecked = Value;
    SetTabStop(Value);
    UpdateDisplay();
    // Unchecking stops here, which keeps the sibling loop from recursing and from firing clicks:
    // when B is checked while A was, A merely clears itself and only B clicks.
    if (!Value) return;
    if (ui::TWinControl* parent = Parent()) {
        // The group consists of the radio buttons directly on the same parent; other controls fail
        // the cast and are passed over.
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRzRadioButton*>(parent->Controls(i)); r && r != this) r->SetChecked(false);
    }
    // The click comes last, when the group already has its single checked button, and nothing in
    // this method touches the button after the handler has run.
    if (!FClicksDisabled) Click();
}

void TRzRadioButton::SetReadOnly(bool Value)
{
    // This test also ends the recursion, because each sibling passes the value on in turn. With A,
    // B and C, A sets B, B sets C, and the calls that reach a button already changed return here.
    if (Value == ReadOnly()) return;
    TRzCustomGlyphButton::SetReadOnly(Value);
    if (ui::TWinControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRzRadioButton*>(parent->Controls(i)); r && r != this) r->SetReadOnly(Value);
    }
}

// An already checked button does not click again; for an unchecked one the click comes from
// SetChecked.
void TRzRadioButton::PerformClick()
{
    if (!FChecked && !ReadOnly()) SetChecked(true);
}

void TRzRadioButton::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    // Set ahead of the inherited call so that a DoEnter raised during the press sees it and leaves
    // the button unchecked.
    FUsingMouse = true;
    TRzCustomGlyphButton::MouseDown(button, shift, x, y);
}

void TRzRadioButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    // The inherited handling may run a click handler that destroys this button, so the flag is
    // written only if the watch still finds it alive.
    const ui::TComponentWatch self(this);
    TRzCustomGlyphButton::MouseUp(button, shift, x, y);
    if (self.Alive()) FUsingMouse = false;
}

void TRzRadioButton::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    TRzCustomGlyphButton::DoEnter(reason, other);
    // Not on a mouse press (the release decides) nor on the window's
    // activation giving the focus back.
    const bool byUser = reason != ui::TFocusReason::frMouse && reason != ui::TFocusReason::frActivation;
    // FUsingMouse also covers a focus change that arrives with some other reason while the mouse
    // button is down.
    if (byUser && !FUsingMouse && !ReadOnly()) SetChecked(true);
}

bool TRzRadioButton::DialogChar(char16_t ch, ui::TShiftState shift)
{
    // Only moves the focus; the check follows in DoEnter, for which frAccelerator counts as the
    // user's choice. A button that cannot take the focus leaves the character to the inherited
    // method.
    if (ui::IsAccel(ch, Caption()) && CanFocus()) {
        SetFocus(ui::TFocusReason::frAccelerator);
        return true;
    }
    return TRzCustomGlyphButton::DialogChar(ch, shift);
}

bool TRzRadioButton::DialogKey(std::uint16_t key, ui::TShiftState shift)
{
    if (key == ui::VK_DOWN && shift == ui::TShiftState{} && CanFocus()) {
        if (!FClicksDisabled) Click();
        return true;
    }
    return TRzCustomGlyphButton::DialogKey(key, shift);
}

void TRzRadioButton::UpdateGlyphSize()
{
    // Custom glyphs keep the size that SetUseCustomGlyphs read from their source. The built-in
    // glyph is scaled from the constant 13 each time, so repeated calls do not add up.
    if (UseCustomGlyphs()) return;
    FGlyphWidth = ScaleValue(13);
    FGlyphHeight = ScaleValue(13);
}

void TRzRadioButton::DrawGlyphImage(ui::TBitmap& Bitmap)
{
    const int w = FGlyphWidth, h = FGlyphHeight;
    if (UseCustomGlyphs() && CustomGlyphImages()) {
        int index;
        // A list of six images has no hot states, and the normal images 0 and 1 serve instead; a
        // list of eight holds the hot ones at 6 and 7.
        const bool hot = FMouseOverButton && HotTrack() && CustomGlyphImages()->Count() > 6;
        if (!Enabled())
            index = FChecked ? 5 : 4;
        else if (!FChecked)
            index = FShowDownVersion ? 2 : (hot ? 6 : 0);
        else
            index = FShowDownVersion ? 3 : (hot ? 7 : 1);
        Bitmap.SetSize(w, h);
        // Filled with the transparent colour so that whatever the image leaves uncovered drops out
        // when DrawGlyph lays the bitmap over the background.
        Bitmap.Canvas().Brush().Color = TransparentColor();
        Bitmap.Canvas().FillRect(ui::Rect(0, 0, w, h));
        CustomGlyphImages()->Draw(Bitmap.Canvas(), 0, 0, index, true);
        return;
    }
    if (UseCustomGlyphs()) {
        // The strip uses the same numbering without hot states: a disabled checked button takes
        // cell 5, a pressed unchecked one cell 2.
        int index;
        if (!Enabled())
            index = FChecked ? 5 : 4;
        else if (FShowDownVersion)
            index = FChecked ? 3 : 2;
        else
            index = FChecked ? 1 : 0;
        ExtractGlyph(index, Bitmap, CustomGlyphs(), w, h);
        return;
    }
    // From here on the built-in glyph is drawn, and the bitmap already holds the background that
    // DrawGlyph copied into it. The pair of hot colours starts either from the hot colour itself
    // as the dark one, or from its complement as the light one, with the other derived from that.
    TColor light, dark;
    if (HotTrackColorType() == TRzHotTrackColorType::htctActual) {
        dark = HotTrackColor();
        light = BlendColors(ui::clWhite, HotTrackColor(), 190);
    } else {
        light = ComplementaryColor(HotTrackColor(), 180);
        dark = DarkenColor(light, 30);
    }
    // The order of the tests sets the precedence: disabled wins over pressed, and pressed over
    // hot.
    TRadioGlyphState state = TRadioGlyphState::rgsNormal;
    if (!Enabled())
        state = TRadioGlyphState::rgsDisabled;
    else if (FShowDownVersion)
        state = TRadioGlyphState::rgsPressed;
    else if (FMouseOverButton && HotTrack())
        state = TRadioGlyphState::rgsHot;
    // The classic glyph (without hot tracking) is the same figure in the
    // window colours, a sunken grey ring and a dark dot.
    const bool hot = HotTrack();
    // The last argument is the scale relative to 96 pixels per inch, so 144 gives 1.5.
    DrawRadioGlyph(Bitmap.Canvas(), ui::Rect(0, 0, w, h), FChecked, state, Focused(), HotTrackStyle(),
                   hot ? FrameColor() : ui::clBtnShadow, hot ? HighlightColor() : ui::clWindowText,
                   hot ? FillColor() : ui::clWindow, hot ? FocusColor() : ui::clWindow, DisabledColor(), light, dark,
                   Color(), Transparent(), ui::clOlive, ReadOnly(), ReadOnlyColorOnFocus(), ReadOnlyColor(),
                   static_cast<float>(CurrentPPI()) / 96.0f);
}

void TRzRadioButton::PublishProperties(ui::TPropList& list) const
{
    TRzCustomGlyphButton::PublishProperties(list);
    using C = TRzRadioButton;
    using namespace published;
    // Published only at this level, because Checked in the base class is fixed at false and its
    // setter does nothing.
    list.push_back(ui::OrdProperty<C, bool>("Checked", ui::TTypeKind::tkEnumeration,
                                            static_cast<bool (C::*)() const>(&C::Checked),
                                            static_cast<void (C::*)(bool)>(&C::SetChecked), BooleanNames()));
}

}  // namespace vxl
