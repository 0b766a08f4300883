/*
 * Implements push buttons in three layers: a base that turns mouse and focus events into a pressed
 * look and a click and draws the caption, a button that adds groups, space bar, default and cancel
 * roles and the faces, and one that adds a picture. FShowDownVersion holds a momentary press,
 * FDown and FState the latched state of a grouped button; Paint combines them. A finished press
 * runs PerformClick, which leads to Click. Painting goes from Paint through DrawButtonContent to
 * DrawCaption, and the picture button steps in by overriding GetCaptionRect and DrawButtonContent.
 */
#include "controls/panels/button.h"

#include <algorithm>
#include <array>

#include "controls/panels/glyphs.h"
#include "controls/panels/gradients.h"
#include "controls/panels/published.h"
#include <QWidget>

#include "platform/rtl/text.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"
#include "platform/ui/resources.h"

namespace vxl {

using ui::TRect;

// --- TRzCustomButton --------------------------------------------------------

TRzCustomButton::TRzCustomButton(ui::TComponent* AOwner) : ui::TCustomControl(AOwner)
{
    using enum ui::TControlStyleItem;
    // Mouse capture keeps the moves and the release coming when the pointer leaves the button
    // during a press; MouseMove and MouseUp count on that.
    SetControlStyle({csCaptureMouse, csSetCaption, csOpaque, csDoubleClicks});
    SetBounds(Left(), Top(), 115, 17);
    SetTabStop(true);
    // The focus can come by Tab or by a click; MouseDown starts no press without it.
    Widget()->setFocusPolicy(Qt::StrongFocus);
}

void TRzCustomButton::SetAlignmentVertical(TAlignmentVertical Value)
{
    if (Value == FAlignmentVertical) return;
    FAlignmentVertical = Value;
    Invalidate();
}

void TRzCustomButton::SetHighlightColor(TColor Value)
{
    if (Value == FHighlightColor) return;
    FHighlightColor = Value;
    Invalidate();
}

void TRzCustomButton::SetLightTextStyle(bool Value)
{
    if (Value == FLightTextStyle) return;
    FLightTextStyle = Value;
    Invalidate();
}

void TRzCustomButton::SetTextStyle(TTextStyle Value)
{
    if (Value == FTextStyle) return;
    FTextStyle = Value;
    Invalidate();
}

void TRzCustomButton::SetTextHighlightColor(TColor Value)
{
    if (Value == FTextHighlightColor) return;
    FTextHighlightColor = Value;
    Invalidate();
}

void TRzCustomButton::SetTextShadowColor(TColor Value)
{
    if (Value == FTextShadowColor) return;
    FTextShadowColor = Value;
    Invalidate();
}

void TRzCustomButton::SetTextShadowDepth(int Value)
{
    if (Value == FTextShadowDepth) return;
    FTextShadowDepth = Value;
    Invalidate();
}

void TRzCustomButton::SetHotTrack(bool Value)
{
    if (Value == FHotTrack) return;
    FHotTrack = Value;
    Invalidate();
}

void TRzCustomButton::SetThemeAware(bool Value)
{
    if (Value == FThemeAware) return;
    FThemeAware = Value;
    Invalidate();
}

void TRzCustomButton::SetTransparent(bool Value)
{
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TRzCustomButton::PerformClick()
{
    // The step between a finished press and Click; TRzButton overrides it to toggle a grouped
    // button first.
    Click();
}

TColor TRzCustomButton::GetStyledTextColor(bool) const
{
    return Font().Color();
}

void TRzCustomButton::MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    ui::TCustomControl::MouseDown(button, shift, x, y);
    if (button != ui::TMouseButton::mbLeft || !Enabled()) return;
    // The focus moves first, so the control left behind can react before the click. If this button
    // does not get the focus, no press starts, and with FDragging still false the release causes
    // no click.
    SetFocus(ui::TFocusReason::frMouse);
    if (!Focused()) return;
    FShowDownVersion = true;
    UpdateDisplay();
    FDragging = true;
}

void TRzCustomButton::MouseMove(ui::TShiftState shift, int x, int y)
{
    ui::TCustomControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    // The row just below the client area counts as inside while dragging.
    const bool inside = x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
    // Repaints when the pointer crosses the edge, not on each move. At the default size of 115 by
    // 17, x = 115 is outside while y = 17 is inside.
    if (inside == FShowDownVersion) return;
    FShowDownVersion = inside;
    UpdateDisplay();
}

void TRzCustomButton::MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y)
{
    ui::TCustomControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    // The press is over before the click handler runs, so a dialog opened there finds the button
    // in its normal state.
    FDragging = false;
    FShowDownVersion = false;
    // The handler may free the button; the watch tells whether the object still exists before it
    // is touched again.
    const ui::TComponentWatch self(this);
    if (ClientRect().Contains(ui::Point(x, y))) PerformClick();
    if (self.Alive()) UpdateDisplay();
}

void TRzCustomButton::MouseEnter()
{
    // DrawHotTrackFace reads this flag, so a change needs a repaint just with hot tracking.
    FMouseOverButton = true;
    ui::TCustomControl::MouseEnter();
    if (FHotTrack) Invalidate();
}

void TRzCustomButton::MouseLeave()
{
    FMouseOverButton = false;
    ui::TCustomControl::MouseLeave();
    if (FHotTrack) Invalidate();
}

void TRzCustomButton::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    // The first key pressed on the button switches the keyboard cues on, and that change alone
    // needs the repaint.
    if (!FKeyboardCues) {
        FKeyboardCues = true;
        Invalidate();
    }
    ui::TCustomControl::KeyDown(key, shift);
}

void TRzCustomButton::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    using enum ui::TFocusReason;
    // Arriving by keyboard turns the cues on, arriving by mouse does not. The flag is set before
    // RepaintFocus, so the first picture is already right.
    if (reason == frTab || reason == frBacktab || reason == frAccelerator) FKeyboardCues = true;
    ui::TCustomControl::DoEnter(reason, other);
    RepaintFocus();
}

void TRzCustomButton::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    ui::TCustomControl::DoExit(reason, other);
    RepaintFocus();
}

void TRzCustomButton::EnabledChanged()
{
    ui::TCustomControl::EnabledChanged();
    Invalidate();
}

void TRzCustomButton::TextChanged()
{
    ui::TCustomControl::TextChanged();
    Invalidate();
}

void TRzCustomButton::DrawCaption(ui::TCanvas& Canvas, TRect R, unsigned Flags)
{
    // A clear brush keeps the text from filling the face behind the letters; it is made solid
    // again at the end for whatever is drawn next.
    Canvas.Brush().Style = ui::TBrushStyle::bsClear;
    Canvas.Font().Assign(Font());
    std::string text = Caption();
    // With accelerators hidden, their marks are taken out of the text, and DT_NOPREFIX makes an
    // ampersand that remains an ordinary character.
    if (!ShowAccelerators()) {
        text = StripAccelerators(text);
        Flags |= ui::DT_NOPREFIX;
    }
    // Measuring can alter the rectangle it is given, so it works on a copy and R keeps its place.
    TRect measure = R;
    const int h = CanvasDrawText(Canvas, text, measure, 0x455);
    // In a rectangle from 5 to 20 with h = 13, avTop gives 5 to 18 and avCenter 6 to 19; avBottom
    // starts at 6, which leaves one pixel below the text.
    switch (FAlignmentVertical) {
    case TAlignmentVertical::avTop: R.Bottom = R.Top + h; break;
    case TAlignmentVertical::avCenter:
        R.Top = (R.Top + R.Bottom - h) / 2;
        R.Bottom = R.Top + h;
        break;
    case TAlignmentVertical::avBottom: R.Top = R.Bottom - h - 1; break;
    }
    if (UseRightToLeftAlignment()) Flags |= ui::DT_RTLREADING;
    if (Enabled()) {
        const bool right = (Flags & ui::DT_RIGHT) != 0;
        // Displaced copies under the text give the relief: raised has the highlight up and left
        // and the shadow down and right, recessed the reverse. The light style keeps just the
        // highlight copy in both cases.
        if (FTextStyle == TTextStyle::tsRaised || FTextStyle == TTextStyle::tsRecessed) {
            const bool raised = FTextStyle == TTextStyle::tsRaised;
            const TColor front = raised ? FTextHighlightColor : FTextShadowColor;
            const TColor back = raised ? FTextShadowColor : FTextHighlightColor;
            if (!raised || !FLightTextStyle) {
                TRect r = ui::OffsetRect(R, 1, 1);
                Canvas.Font().SetColor(back);
                CanvasDrawText(Canvas, text, r, Flags);
            }
            if (raised || !FLightTextStyle) {
                TRect r = ui::OffsetRect(R, -1, -1);
                Canvas.Font().SetColor(front);
                CanvasDrawText(Canvas, text, r, Flags);
            }
        } else if (FTextStyle == TTextStyle::tsShadow) {
            // A shadow to the right would push right-aligned text past its edge. With a depth of 2
            // the shadow there goes down 2 and the text itself is moved left 2 further below,
            // which gives the same distance as a shadow moved by (2, 2).
            TRect r = right ? ui::OffsetRect(R, 0, FTextShadowDepth)
                            : ui::OffsetRect(R, FTextShadowDepth, FTextShadowDepth);
            Canvas.Font().SetColor(FTextShadowColor);
            CanvasDrawText(Canvas, text, r, Flags);
        }
        Canvas.Font().SetColor(Font().Color());
        if (right) R = ui::OffsetRect(R, -FTextShadowDepth, 0);
    } else {
        // Disabled text ignores the text style. On a face close to the usual grey it would vanish,
        // so a darker colour is used there.
        Canvas.Font().SetColor(ColorsAreSimilar(Color(), ui::clGrayText) ? ui::cl3DDkShadow : ui::clGrayText);
    }
    CanvasDrawText(Canvas, text, R, Flags);
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
}

void TRzCustomButton::PublishProperties(ui::TPropList& list) const
{
    ui::TCustomControl::PublishProperties(list);
    using C = TRzCustomButton;
    using namespace published;
    list.push_back(ui::StrProperty<ui::TControl, std::string>("Caption", &ui::TControl::Caption,
                                                              &ui::TControl::SetCaption));
    list.push_back(Enum<C>("AlignmentVertical", &C::AlignmentVertical, &C::SetAlignmentVertical,
                           AlignmentVerticalNames()));
    list.push_back(Int<C, TColor>("HighlightColor", &C::HighlightColor, &C::SetHighlightColor));
    // Transparent is not in this list; in TRzButton it follows HotTrack.
    list.push_back(Bool<C>("HotTrack", &C::HotTrack, &C::SetHotTrack));
    list.push_back(Int<C, TColor>("HotTrackColor", &C::HotTrackColor, &C::SetHotTrackColor));
    list.push_back(Enum<C>("HotTrackColorType", &C::HotTrackColorType, &C::SetHotTrackColorType,
                           HotTrackColorTypeNames()));
    list.push_back(Bool<C>("LightTextStyle", &C::LightTextStyle, &C::SetLightTextStyle));
    list.push_back(Int<C, TColor>("TextHighlightColor", &C::TextHighlightColor, &C::SetTextHighlightColor));
    list.push_back(Int<C, TColor>("TextShadowColor", &C::TextShadowColor, &C::SetTextShadowColor));
    list.push_back(Int<C>("TextShadowDepth", &C::TextShadowDepth, &C::SetTextShadowDepth));
    list.push_back(Enum<C>("TextStyle", &C::TextStyle, &C::SetTextStyle, TextStyleNames()));
    list.push_back(Bool<C>("ThemeAware", &C::ThemeAware, &C::SetThemeAware));
}

// --- TRzButton --------------------------------------------------------------

namespace {

// Grouped buttons and the default role look at their siblings and the form.
std::vector<TRzButton*> SiblingButtons(ui::TWinControl* parent)
{
    std::vector<TRzButton*> list;
    // Without a parent there are no siblings. The list holds direct children, descendants such as
    // TRzBitBtn included, and also the asking button itself, which UpdateExclusive leaves out.
    if (!parent) return list;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TRzButton*>(parent->Controls(i))) list.push_back(b);
    return list;
}

}  // namespace

TRzButton::TRzButton(ui::TComponent* AOwner) : TRzCustomButton(AOwner)
{
    SetBounds(Left(), Top(), 75, 25);
    SetColor(ui::clBtnFace);
    // The button keeps its own face colour instead of taking over its parent's.
    SetParentColor(false);
}

void TRzButton::SetAlignment(ui::TAlignment Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    Invalidate();
}

void TRzButton::SetAllowAllUp(bool Value)
{
    if (Value == FAllowAllUp) return;
    FAllowAllUp = Value;
    // AllowAllUp belongs to the whole group: ButtonGroupChanged copies it to the siblings with the
    // same index.
    UpdateExclusive();
}

void TRzButton::SetDefault(bool Value)
{
    FDefault = Value;
    // FActive depends on the focus as well as on FDefault, so it is worked out again with the
    // present focus. Without a form the focus counts as none.
    ui::TCustomForm* form = ui::GetParentForm(this);
    FocusChanged(form ? form->ActiveControl() : nullptr);
}

void TRzButton::SetGroupIndex(int Value)
{
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    // A button that comes into a group while down makes the group's other down button rise, and
    // passes its AllowAllUp on.
    UpdateExclusive();
}

void TRzButton::SetDown(bool Value)
{
    // Without a group nothing can latch, so a request for true becomes false.
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    // A down button refuses to rise when its group must keep one down. It comes up when a sibling
    // goes down: B.SetDown(true) runs A.ButtonGroupChanged(B), which clears A's FDown directly,
    // past this test.
    if (FDown && !FAllowAllUp && FGroupIndex != 0) return;
    FDown = Value;
    FState = Value ? TButtonState::bsExclusive : TButtonState::bsUp;
    Invalidate();
    if (Value) UpdateExclusive();
}

void TRzButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !Parent()) return;
    for (TRzButton* b : SiblingButtons(Parent()))
        if (b != this) b->ButtonGroupChanged(this);
}

void TRzButton::ButtonGroupChanged(TRzButton* Sender)
{
    // The sender calls its siblings whatever their group, so buttons of other groups drop out
    // here.
    if (Sender->FGroupIndex != FGroupIndex) return;
    // The fields are changed here without SetDown or UpdateExclusive, so the message does not
    // travel round the group again.
    if (Sender->FDown && FDown) {
        FDown = false;
        FState = TButtonState::bsUp;
        Invalidate();
    }
    FAllowAllUp = Sender->FAllowAllUp;
}

void TRzButton::SetFrameColor(TColor Value)
{
    if (Value == FFrameColor) return;
    FFrameColor = Value;
    Invalidate();
}

void TRzButton::SetShowDownPattern(bool Value)
{
    if (Value == FShowDownPattern) return;
    FShowDownPattern = Value;
    Invalidate();
}

void TRzButton::SetShowFocusRect(bool Value)
{
    if (Value == FShowFocusRect) return;
    FShowFocusRect = Value;
    Invalidate();
}

bool TRzButton::ReadOldProperty(std::string_view Name, const ui::TPropValue& Value)
{
    // FrameFlat is accepted as another name for HotTrack. The result is true once the name
    // matches, also when the value is not an integer and is passed over.
    if (!rtl::SameText(Name, "FrameFlat")) return false;
    if (const auto* flag = std::get_if<std::int64_t>(&Value)) SetHotTrack(*flag != 0);
    return true;
}

void TRzButton::SetHotTrack(bool Value)
{
    if (Value == HotTrack()) return;
    TRzCustomButton::SetHotTrack(Value);
    // Hot-track faces have rounded corners, and EraseBackground puts the parent's picture behind
    // them just for a transparent button.
    SetTransparent(Value);
    Invalidate();
}

void TRzButton::PerformClick()
{
    // A grouped button toggles first, so the click handler sees the new Down value. A down button
    // that may not rise stays down but still clicks.
    if (FGroupIndex != 0)
        SetDown(!FDown);
    else
        UpdateDisplay();
    // While the handler runs, Paint draws the dark outer frame even if the focus has gone to a
    // dialog. The local object clears the flag when Click returns and also when it throws.
    FClicking = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{FClicking};
    Click();
}

void TRzButton::Click()
{
    // Set before the click handler runs, so the handler can still replace the form's modal result,
    // for instance to keep a dialog open.
    if (ui::TCustomForm* form = ui::GetParentForm(this)) form->SetModalResult(FModalResult);
    TRzCustomButton::Click();
}

void TRzButton::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    // FKeyToggle notes that the space bar went down on this button, and KeyUp clicks when it finds
    // it set. Space with Alt is left alone, as it opens the window menu.
    if (key == ui::VK_SPACE && !shift.contains(ui::TShiftStateItem::ssAlt)) {
        FKeyToggle = true;
        FShowDownVersion = true;
        UpdateDisplay();
    }
    TRzCustomButton::KeyDown(key, shift);
}

void TRzButton::KeyUp(std::uint16_t& key, ui::TShiftState shift)
{
    if (key == ui::VK_SPACE) {
        FShowDownVersion = false;
        // PerformClick may free the button; after that neither the display nor the inherited
        // method may be touched.
        const ui::TComponentWatch self(this);
        if (FKeyToggle) PerformClick();
        if (!self.Alive()) return;
        UpdateDisplay();
    }
    TRzCustomButton::KeyUp(key, shift);
}

void TRzButton::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    TRzCustomButton::DoExit(reason, other);
    // Leaving the button cancels a space bar press, so a release that arrives after the focus is
    // back does not click.
    FKeyToggle = false;
    FShowDownVersion = false;
    UpdateDisplay();
}

void TRzButton::FocusChanged(ui::TWinControl* focused)
{
    TRzCustomButton::FocusChanged(focused);
    if (IsDestroying()) return;
    // FActive marks the button that Enter presses. A focused button takes that role for itself;
    // with the focus on another kind of control it belongs to the default button. With OK as
    // default, focus in an edit field makes OK active; focus on a Cancel button makes Cancel
    // active and OK not.
    const bool active = dynamic_cast<ui::IButtonControl*>(focused) ? focused == this : FDefault;
    if (active == FActive) return;
    FActive = active;
    Invalidate();
}

bool TRzButton::DialogKey(std::uint16_t key, ui::TShiftState shift)
{
    // Enter and Escape count without modifier keys. They go to Click and not to PerformClick, so a
    // grouped button keeps its latched state.
    if (shift == ui::TShiftState{} && CanFocus() &&
        ((key == ui::VK_RETURN && FActive) || (key == ui::VK_ESCAPE && FCancel))) {
        Click();
        return true;
    }
    return TRzCustomButton::DialogKey(key, shift);
}

bool TRzButton::DialogChar(char16_t ch, ui::TShiftState shift)
{
    // The accelerator also goes straight to Click. A button that cannot take the focus lets the
    // character pass on.
    if (ui::IsAccel(ch, Caption()) && CanFocus()) {
        Click();
        return true;
    }
    return TRzCustomButton::DialogChar(ch, shift);
}

TRect TRzButton::GetCaptionRect() const
{
    // A button of 75 by 25 gives (5, 5, 70, 20). A pressed or latched one moves this by a pixel
    // right and down, so the content seems to sink; a hot-track face stays flat and does not move
    // it.
    TRect r = ui::InflateRect(ClientRect(), -5, -5);
    const bool downState = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
    if (!HotTrack() && (FShowDownVersion || (FGroupIndex != 0 && downState))) r = ui::OffsetRect(r, 1, 1);
    return r;
}

void TRzButton::DrawButtonContent(ui::TCanvas& Canvas)
{
    unsigned flags = ui::DT_EXPANDTABS | ui::DT_WORDBREAK;
    // Under right-to-left alignment left and right change places before the flags are chosen; left
    // adds no flag.
    const ui::TAlignment alignment =
        UseRightToLeftAlignment() ? ui::ChangeBiDiModeAlignment(FAlignment) : FAlignment;
    if (alignment == ui::TAlignment::taRightJustify)
        flags |= ui::DT_RIGHT;
    else if (alignment == ui::TAlignment::taCenter)
        flags |= ui::DT_CENTER;
    DrawCaption(Canvas, GetCaptionRect(), flags);
}

// An opaque button erases nothing, as Paint draws its border and fills its inside.
void TRzButton::EraseBackground(ui::TCanvas& canvas)
{
    // A hot-tracked button's rounded corners show the parent.
    if (Transparent()) PaintParentBackground(this, canvas, true);
}

void TRzButton::DrawHotTrackFace(ui::TCanvas& canvas, TRect& r, bool pressed)
{
    auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
        canvas.Pen().Color = c;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // The outer ring takes its shades from the parent's colour, so the button looks let into the
    // surface. A disabled button uses that colour unchanged, and the ring disappears.
    const TColor base = Parent() ? Parent()->Color() : ui::clBtnFace;
    const bool enabled = Enabled();
    const TColor ul = enabled ? DarkenColor(base, 20) : base;
    const TColor lr = enabled ? LightenColor(base, 20) : base;
    {
        // The lines stop two pixels short of the corners and single pixels on the diagonals join
        // them, which rounds the ring.
        const int L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
        line(L, T + 2, L, B - 2, ul);
        line(L + 2, T, Rt - 2, T, ul);
        line(Rt - 1, T + 2, Rt - 1, B - 2, lr);
        line(L + 2, B - 1, Rt - 2, B - 1, lr);
        canvas.SetPixel(L + 1, T + 1, ul);
        canvas.SetPixel(Rt - 2, T + 1, ul);
        canvas.SetPixel(L + 1, B - 2, ul);
        canvas.SetPixel(Rt - 2, B - 2, lr);
        r = ui::InflateRect(r, -1, -1);
    }
    {
        // FFrameColor is for enabled buttons. A disabled one derives its frame from the standard
        // shadow or, with a face colour of its own, from that colour.
        const TColor frame = enabled ? FFrameColor
                                     : (Color() == ui::clBtnFace ? LightenColor(ui::clBtnShadow, 30)
                                                                 : DarkenColor(Color(), 80));
        const int L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
        line(L, T + 1, L, B - 1, frame);
        line(L + 1, T, Rt - 1, T, frame);
        line(Rt - 1, T + 1, Rt - 1, B - 1, frame);
        line(L + 1, B - 1, Rt - 1, B - 1, frame);
        // r is the caller's variable: from 75 by 25 it is now (2, 2, 73, 23), and Paint fills that
        // part with the down pattern.
        r = ui::InflateRect(r, -1, -1);
    }
    canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    // A disabled face is plain, so press, hover and focus marks are not considered after this.
    if (!enabled) {
        canvas.Brush().Color = Color();
        canvas.FillRect(r);
        return;
    }
    auto face = [&] {
        // Two darker rows close the face at the bottom: for r from 2 to 23 they are rows 21 and
        // 22, and the part above covers rows 2 to 20.
        line(r.Left, r.Bottom - 2, r.Right, r.Bottom - 2, DarkenColor(Color(), 20));
        line(r.Left, r.Bottom - 1, r.Right, r.Bottom - 1, DarkenColor(Color(), 30));
        const TRect upper = ui::Rect(r.Left, r.Top, r.Right, r.Bottom - 2);
        // With few display colours a gradient would break into bands, so the face is filled
        // evenly.
        if (HiColorDisplay) {
            PaintGradient(canvas, upper, TGradientDirection::gdHorizontalEnd, LightenColor(Color(), 30),
                          DarkenColor(Color(), 10), 1);
        } else {
            canvas.Brush().Color = Color();
            canvas.FillRect(upper);
        }
    };
    // The order settles what shows when several states apply: a press before hover, hover before
    // the mark of the active or focused button.
    if (pressed) {
        canvas.Brush().Color = DarkenColor(Color(), 10);
        canvas.FillRect(r);
    } else if (FMouseOverButton) {
        face();
        TColor start, stop;
        if (HotTrackColorType() == TRzHotTrackColorType::htctComplement) {
            start = ComplementaryColor(HotTrackColor(), 180);
            stop = DarkenColor(start, 30);
        } else {
            stop = HotTrackColor();
            start = BlendColors(ui::clWhite, HotTrackColor(), 190);
        }
        DrawGradientFrame(canvas, r, TGradientDirection::gdHorizontalEnd, start, stop);
    } else if (FGroupIndex != 0 || !(FActive || Focused()) || FShowDownVersion) {
        face();
    } else {
        face();
        const TColor b = LightenColor(Color(), 30);
        // A highlight close to the standard face colour would not stand out, so it is darkened
        // first.
        const TColor h = ColorsAreSimilar(HighlightColor(), ui::clBtnFace) ? DarkenColor(HighlightColor(), 30)
                                                                          : HighlightColor();
        DrawGradientFrame(canvas, r, TGradientDirection::gdHorizontalEnd, BlendColors(h, b, 60),
                          BlendColors(h, b, 160));
    }
}

void TRzButton::Paint()
{
    ui::TCanvas& canvas = Canvas();
    // Covers a momentary press as well as a latched button.
    const bool pressed =
        FState == TButtonState::bsDown || FState == TButtonState::bsExclusive || FShowDownVersion;
    // At 75 by 25 the focus box is (4, 4, 71, 21), or one pixel larger on each side with hot
    // tracking.
    TRect focus = ui::InflateRect(ClientRect(), HotTrack() ? -3 : -4, HotTrack() ? -3 : -4);
    if (FGroupIndex != 0 && pressed) focus = ui::OffsetRect(focus, 1, 1);
    TRect r = ClientRect();
    canvas.Pen().Style = ui::TPenStyle::psSolid;
    if (!HotTrack()) {
        // The dark frame marks the button that Enter would press. It goes away during a press and
        // comes back while the click handler runs; grouped buttons do without it. The rectangle
        // returned lies inside the frame, so the next border does not cover it.
        if (FGroupIndex == 0 && (((FActive || Focused()) && !FShowDownVersion) || FClicking))
            r = DrawSides(canvas, r, ui::clWindowFrame, ui::clWindowFrame, ui::sdAllSides);
        // The standard face gets the standard borders; another colour is handed to the border
        // functions so that the edges can suit it.
        if (Color() == ui::clBtnFace) {
            if (FGroupIndex == 0)
                r = DrawButtonBorderAll(this, canvas, r, FShowDownVersion);
            else
                r = DrawBorderAll(this, canvas, r, pressed ? TFrameStyleEx::fsLowered : TFrameStyleEx::fsButtonUp);
        } else if (FGroupIndex == 0) {
            r = DrawColorButtonBorderAll(canvas, r, Color(), FShowDownVersion);
        } else if (pressed) {
            r = DrawColorBorderAll(canvas, r, Color(), TFrameStyleEx::fsLowered);
        } else {
            r = DrawColorButtonBorderAll(canvas, r, Color(), false);
        }
        canvas.Brush().Color = Color();
        canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        canvas.FillRect(r);
    } else {
        DrawHotTrackFace(canvas, r, pressed);
    }
    // A latched button, not one merely pressed, shows a checkerboard: pixels whose x and y are
    // both even or both odd take the dot colour, which is grey when the face itself is silver. It
    // is drawn before the content, which would otherwise be covered.
    if (FGroupIndex != 0 && FState == TButtonState::bsExclusive && FShowDownPattern) {
        ui::TBitmap pattern(8, 8);
        pattern.Canvas().Brush().Color = Color();
        pattern.Canvas().FillRect(ui::Rect(0, 0, 8, 8));
        const TColor dot = ui::ColorToRGB(Color()) == ui::clSilver ? ui::clGray : ui::clSilver;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x % 2) == (y % 2)) pattern.Canvas().SetPixel(x, y, dot);
        canvas.Brush().SetBitmap(&pattern);
        canvas.FillRect(r);
        // The pattern is a local bitmap, so the brush gives it up before the block ends.
        canvas.Brush().SetBitmap(nullptr);
    }
    canvas.Font().Assign(Font());
    canvas.Brush().Color = Color();
    DrawButtonContent(canvas);
    // Drawn last, so the box lies over face, pattern and caption.
    if (ShowFocusCues() && Focused() && FShowFocusRect) DrawDottedBox(canvas, focus, ui::clNone);
}

void TRzButton::PublishProperties(ui::TPropList& list) const
{
    TRzCustomButton::PublishProperties(list);
    using C = TRzButton;
    using namespace published;
    list.push_back(Enum<C>("Alignment", &C::Alignment, &C::SetAlignment, AlignmentNames()));
    list.push_back(Bool<C>("AllowAllUp", &C::AllowAllUp, &C::SetAllowAllUp));
    list.push_back(Bool<C>("Cancel", &C::Cancel, &C::SetCancel));
    list.push_back(Bool<C>("Default", &C::Default, &C::SetDefault));
    list.push_back(Bool<C>("Down", &C::Down, &C::SetDown));
    list.push_back(Bool<C>("DropDownOnEnter", &C::DropDownOnEnter, &C::SetDropDownOnEnter));
    list.push_back(Int<C, TColor>("FrameColor", &C::FrameColor, &C::SetFrameColor));
    list.push_back(Int<C>("GroupIndex", &C::GroupIndex, &C::SetGroupIndex));
    list.push_back(Int<C>("ModalResult", &C::ModalResult, &C::SetModalResult));
    list.push_back(Bool<C>("ShowDownPattern", &C::ShowDownPattern, &C::SetShowDownPattern));
    list.push_back(Bool<C>("ShowFocusRect", &C::ShowFocusRect, &C::SetShowFocusRect));
}

// --- TRzBitBtn --------------------------------------------------------------

const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind Kind)
{
    // A row is found by the enumerator's value, so the rows must keep the order and number of
    // TBitBtnKind. They give the stock picture's name, the caption, the modal result and the
    // default and cancel roles. The table is static, so the returned reference stays valid.
    static const std::array<TBitBtnKindInfo, 11> table{{
        {nullptr, "", ui::mrNone, false, false},
        {"RZCOMMON_OK", "OK", ui::mrOk, true, false},
        {"RZCOMMON_CANCEL", "Cancel", ui::mrCancel, false, true},
        {"RZCOMMON_HELP", "&Help", ui::mrNone, false, false},
        {"RZCOMMON_YES", "&Yes", ui::mrYes, true, false},
        {"RZCOMMON_NO", "&No", ui::mrNo, false, true},
        {"RZCOMMON_CLOSE", "&Close", ui::mrNone, false, false},
        {"RZCOMMON_ABORT", "Abort", ui::mrAbort, false, false},
        {"RZCOMMON_RETRY", "&Retry", ui::mrRetry, false, false},
        {"RZCOMMON_IGNORE", "&Ignore", ui::mrIgnore, false, false},
        {"RZCOMMON_ALL", "&All", ui::mrAll, false, false},
    }};
    return table[static_cast<std::size_t>(Kind)];
}

void LoadStockPicture(TBitBtnKind Kind, float Scale, ui::TBitmap& Target)
{
    const TBitBtnKindInfo& info = BitBtnKindInfo(Kind);
    // bkCustom has no stock picture; Target is emptied rather than left as it was.
    if (!info.Resource) {
        Target.SetSize(0, 0);
        return;
    }
    std::string name = info.Resource;
    // The larger drawing is used from one and a half times the base size: 27 pixels over 18 gives
    // 1.5 and the longer name, 22 over 18 does not.
    if (Scale >= 1.5f) name += "_20X";
    Target.LoadFromResourceName(name);
}

TRzBitBtn::TRzBitBtn(ui::TComponent* AOwner) : TRzButton(AOwner)
{
    FGlyph.OnChange = [this] { GlyphChanged(); };
    FImagesChangeLink.OnChange = [this](ui::TComponent*) {
        // A message from a list other than the present one is passed over.
        if (FImagesChangeLink.Sender() == FImages) Invalidate();
    };
}

TRzBitBtn::~TRzBitBtn()
{
    // FGlyph is destroyed after this body, when the button's methods must no longer be called. The
    // image list is not owned and may live on, so it has to forget the link.
    FGlyph.OnChange = nullptr;
    if (FImages) FImages->UnRegisterChanges(&FImagesChangeLink);
}

void TRzBitBtn::UpdateKindImages(TBitBtnKind Value)
{
    // The stock picture steps in when a kind is set and there is neither an image list nor a
    // glyph. Otherwise the internal list is dropped, because GetGlyphSize and DrawButtonContent
    // prefer it whenever it exists.
    if (Value != TBitBtnKind::bkCustom && !FImages && FGlyph.Empty()) {
        // An existing list is emptied, so the new picture gets index 0, the one DrawImage draws.
        if (FInternalImages)
            FInternalImages->Clear();
        else
            FInternalImages.reset(ui::Construct<ui::TImageList>(nullptr));
        FillInternalImages(Value, ScaleValue(18), ScaleValue(18));
    } else {
        FInternalImages.reset();
    }
}

void TRzBitBtn::FillInternalImages(TBitBtnKind Value, int W, int H)
{
    // The stock picture drawn at the list's size, from the larger picture
    // on dense screens.
    FInternalImages->SetSize(W, H);
    ui::TBitmap picture;
    LoadStockPicture(Value, static_cast<float>(W) / 18.0f, picture);
    // A picture of another size is stretched to W by H, since the pictures of a list share one
    // size.
    if (picture.Width() != W || picture.Height() != H) {
        ui::TBitmap sized;
        sized.LoadFromImage(
            picture.Image().scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        FInternalImages->Add(sized, nullptr);
    } else {
        FInternalImages->Add(picture, nullptr);
    }
}

void TRzBitBtn::ChangeScale(int M, int D)
{
    // The stock picture is built anew from its resource instead of enlarging the copy in the list:
    // 18 pixels times 3/2 become 27 and pick the larger drawing.
    if (FInternalImages)
        FillInternalImages(FKind, ui::MulDiv(FInternalImages->Width(), M, D), ui::MulDiv(FInternalImages->Height(), M, D));
    FMargin = ui::MulDiv(FMargin, M, D);
    FSpacing = ui::MulDiv(FSpacing, M, D);
    TRzButton::ChangeScale(M, D);
}

void TRzBitBtn::SetGlyph(const ui::TBitmap& Value)
{
    FGlyph.Assign(Value);
    // A glyph that is not empty drops the stock picture here, and the flag set next makes Kind()
    // report bkCustom.
    UpdateKindImages(FKind);
    FModifiedGlyph = true;
}

TBitBtnKind TRzBitBtn::Kind() const
{
    // Reading has a lasting effect: once the default role, cancel role or modal result no longer
    // fits the kind, or a glyph was set, FKind itself becomes bkCustom. A bkOK button given
    // mrCancel reads as bkCustom and, once read, stays so even if mrOk is put back. The caption
    // plays no part.
    if (FKind != TBitBtnKind::bkCustom) {
        const TBitBtnKindInfo& info = BitBtnKindInfo(FKind);
        if (Default() != info.Default || Cancel() != info.Cancel || ModalResult() != info.ModalResult ||
            FModifiedGlyph)
            FKind = TBitBtnKind::bkCustom;
    }
    return FKind;
}

void TRzBitBtn::SetKind(TBitBtnKind Value)
{
    if (Value == FKind) return;
    // The new kind is passed along because FKind still holds the old one.
    UpdateKindImages(Value);
    if (Value != TBitBtnKind::bkCustom) {
        const TBitBtnKindInfo& info = BitBtnKindInfo(Value);
        SetDefault(info.Default);
        SetCancel(info.Cancel);
        // While loading, a caption already read from the form wins over the kind's own.
        if (!(IsLoading() && !Caption().empty())) SetCaption(info.Caption);
        SetModalResult(info.ModalResult);
        FModifiedGlyph = false;
    }
    // Stored last: if a setter above led to a Kind() call, the half-changed settings would not fit
    // the old kind and FKind would turn to bkCustom; this line overrides that.
    FKind = Value;
    Invalidate();
}

void TRzBitBtn::SetLayout(TButtonLayout Value)
{
    if (Value == FLayout) return;
    FLayout = Value;
    Invalidate();
}

void TRzBitBtn::SetMargin(int Value)
{
    // From 0 up the value is a distance in pixels, -1 asks for automatic placing, and anything
    // smaller is refused.
    if (Value == FMargin || Value < -1) return;
    FMargin = Value;
    Invalidate();
}

void TRzBitBtn::SetNumGlyphs(int Value)
{
    // A strip has one to four cells, the states that DrawGlyphBitmap knows.
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    Invalidate();
}

void TRzBitBtn::SetSpacing(int Value)
{
    if (Value == FSpacing) return;
    FSpacing = Value;
    Invalidate();
}

void TRzBitBtn::SetImageIndex(int Value)
{
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Invalidate();
}

void TRzBitBtn::SetDisabledIndex(int Value)
{
    if (Value == FDisabledIndex) return;
    FDisabledIndex = Value;
    Invalidate();
}

void TRzBitBtn::SetImages(ui::TCustomImageList* Value)
{
    if (Value == FImages) return;
    if (FImages) {
        // The old list is left in both respects, change link and free notification, before the new
        // one is taken.
        FImages->UnRegisterChanges(&FImagesChangeLink);
        RemoveFreeNotification(FImages);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(&FImagesChangeLink);
        FreeNotification(FImages);
    }
    // Taking a list drops the stock picture, and setting null brings it back when a kind is set
    // and the glyph is empty.
    UpdateKindImages(FKind);
    Invalidate();
}

void TRzBitBtn::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TRzButton::Notification(AComponent, Operation);
    // Goes through SetImages, so the change link, the stock picture and the display are brought up
    // to date as well.
    if (Operation == ui::TOperation::opRemove && AComponent == FImages) SetImages(nullptr);
}

void TRzBitBtn::GlyphChanged()
{
    // A strip of square cells tells its own count: 64 by 16 means 4. 80 by 16 would be 5 and falls
    // back to 1, and 40 by 16, not a whole multiple, leaves the count alone. Testing the height
    // first keeps an empty glyph from dividing by zero.
    if (FGlyph.Height() != 0 && FGlyph.Width() % FGlyph.Height() == 0) {
        const int n = FGlyph.Width() / FGlyph.Height();
        SetNumGlyphs(n >= 1 && n <= 4 ? n : 1);
    }
    Invalidate();
}

bool TRzBitBtn::HasOwnPicture() const
{
    // An image list counts once an index is chosen.
    return (FImages && FImageIndex != -1) || !FGlyph.Empty();
}

ui::TSize TRzBitBtn::GetGlyphSize() const
{
    // The internal list comes first here as in DrawButtonContent. A glyph strip gives the size of
    // one cell: 64 by 16 with 4 cells is 16 by 16.
    if (FInternalImages) return {FInternalImages->Width(), FInternalImages->Height()};
    if (FImages && FImageIndex != -1) return {FImages->Width(), FImages->Height()};
    return {FGlyph.Width() / std::max(FNumGlyphs, 1), FGlyph.Height()};
}

int TRzBitBtn::CaptionHeight(const TRect& R) const
{
    // Measured on a canvas of its own, so the height can be found outside painting. The flag value
    // is the one DrawCaption measures with, and the two should stay equal.
    ui::TCanvas canvas;
    canvas.Font().Assign(Font());
    TRect r = R;
    return CanvasDrawText(canvas, Caption(), r, 0x455);
}

TRect TRzBitBtn::GetCaptionRect() const
{
    TRect r = TRzButton::GetCaptionRect();
    if (!HasOwnPicture()) return r;
    const ui::TSize g = GetGlyphSize();
    const int W = g.cx, H = g.cy;
    // With a fixed margin the picture sits at one edge and the caption gets the rest. From (5, 5,
    // 95, 20), a picture at the left of width 16, with margin 2 and spacing 4, moves Left to 27.
    if (FMargin >= 0) {
        switch (EffectiveLayout()) {
        case TButtonLayout::blGlyphLeft: r.Left += FMargin + W + FSpacing; break;
        case TButtonLayout::blGlyphRight: r.Right -= FMargin + W + FSpacing; break;
        case TButtonLayout::blGlyphTop: r.Top += FMargin + H + FSpacing; break;
        case TButtonLayout::blGlyphBottom: r.Bottom -= FMargin + H + FSpacing; break;
        }
        return r;
    }
    const int T = CaptionHeight(r);
    // S is the space above and below when picture, spacing and caption are stacked: a height of 60
    // with T = 13, H = 16 and spacing 4 gives 13. With the picture on top the caption then runs
    // from 5 + 16 + 13 = 34 to 47.
    const int S = (Height() - (T + H + FSpacing)) / 2;
    switch (EffectiveLayout()) {
    case TButtonLayout::blGlyphLeft: r.Left += FMargin + W + FSpacing; break;
    case TButtonLayout::blGlyphRight: r.Right -= FMargin + W + FSpacing; break;
    case TButtonLayout::blGlyphTop:
        r.Top += H + S;
        r.Bottom = r.Top + T;
        break;
    case TButtonLayout::blGlyphBottom:
        r.Top += S;
        r.Bottom = r.Top + T;
        break;
    }
    return r;
}

TRect TRzBitBtn::GlyphRect() const
{
    // Begins with the plain button's rectangle and not with this class's own, which has already
    // made room for the picture.
    TRect r = TRzButton::GetCaptionRect();
    const ui::TSize g = GetGlyphSize();
    const int W = g.cx, H = g.cy;
    const TButtonLayout layout = EffectiveLayout();
    if (FMargin >= 0) {
        switch (layout) {
        case TButtonLayout::blGlyphLeft: r.Left += FMargin; break;
        case TButtonLayout::blGlyphRight: r.Left = r.Right - FMargin - W; break;
        case TButtonLayout::blGlyphTop: r.Top += FMargin; break;
        case TButtonLayout::blGlyphBottom: r.Top = r.Bottom - FMargin - H; break;
        }
    } else {
        const int T = CaptionHeight(r);
        // The same S as in GetCaptionRect, so the two formulas must change together. With its
        // example numbers a picture on top runs from 13 to 29, clear of the caption at 34.
        const int S = (Height() - (T + H + FSpacing)) / 2;
        switch (layout) {
        case TButtonLayout::blGlyphLeft: break;
        case TButtonLayout::blGlyphRight: r.Left = r.Right - W; break;
        case TButtonLayout::blGlyphTop: r.Top = S; break;
        case TButtonLayout::blGlyphBottom: r.Top += T + S; break;
        }
    }
    // Across the layout direction the picture is centred, with an odd remainder rounded up: 10
    // pixels in a span of 15 start 3 in.
    if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight)
        r.Top += (r.Bottom - r.Top - H + 1) / 2;
    else
        r.Left += (r.Right - r.Left - W + 1) / 2;
    r.Right = r.Left + W;
    r.Bottom = r.Top + H;
    return r;
}

void TRzBitBtn::DrawButtonContent(ui::TCanvas& Canvas)
{
    TRzButton::DrawButtonContent(Canvas);
    const TRect g = GlyphRect();
    // One source is drawn: the stock picture, else the image list of a custom kind with an index,
    // else the glyph.
    if (FInternalImages)
        DrawImage(Canvas, g);
    else if (Kind() == TBitBtnKind::bkCustom && FImages && FImageIndex != -1)
        DrawImage(Canvas, g);
    else if (!FGlyph.Empty())
        DrawGlyphBitmap(Canvas, g);
}

void TRzBitBtn::DrawImage(ui::TCanvas& Canvas, const TRect& G)
{
    if (FInternalImages) {
        FInternalImages->Draw(Canvas, G.Left, G.Top, 0, Enabled());
        return;
    }
    if (!FImages) return;
    // Without a disabled index the list is asked to show the normal picture in its disabled look.
    // With one, that picture already is the disabled version and is drawn as enabled. An index of
    // -1 draws nothing.
    if (FDisabledIndex == -1) {
        if (FImageIndex != -1) FImages->Draw(Canvas, G.Left, G.Top, FImageIndex, Enabled());
    } else {
        const int index = Enabled() ? FImageIndex : FDisabledIndex;
        if (index != -1) FImages->Draw(Canvas, G.Left, G.Top, index, true);
    }
}

void TRzBitBtn::DrawGlyphBitmap(ui::TCanvas& Canvas, const TRect& G)
{
    const int W = G.Width(), H = G.Height();
    int cell = 0;
    // The cells from left to right are normal, disabled, pressed and latched. The latched state is
    // tested first, so with 4 cells a latched button shows cell 3 even when disabled; a state
    // without a cell of its own falls through to the later tests and at last to cell 0. In a strip
    // of 64 by 16 with 4 cells, a disabled button that is not pressed takes columns 16 to 31.
    if (FNumGlyphs == 4 && State() == TButtonState::bsExclusive)
        cell = 3;
    else if (FNumGlyphs >= 3 && (State() == TButtonState::bsDown || FShowDownVersion))
        cell = 2;
    else if (FNumGlyphs >= 2 && !Enabled())
        cell = 1;
    // The cell goes straight onto the face, its transparent colour left
    // out: a control's canvas cannot be read back, so a copy of the face
    // under G to draw on first would come out blank.
    StretchTransparentDraw(Canvas, FGlyph, ui::Rect(G.Left, G.Top, G.Left + W, G.Top + H),
                           ui::Rect(cell * W, 0, (cell + 1) * W, H), FGlyph.TransparentColor());
}

void TRzBitBtn::PublishProperties(ui::TPropList& list) const
{
    // The inherited list comes first, since the loops below change entries that it put there.
    TRzButton::PublishProperties(list);
    using C = TRzBitBtn;
    using namespace published;
    // The picture, its count and the dialog settings belong to a custom
    // button; a stock kind brings its own.
    for (ui::TPropInfo& p : list)
        if (p.Name == "Cancel" || p.Name == "Default" || p.Name == "ModalResult")
            p = ui::StoredWhen<C>(std::move(p), &C::IsCustomKind);
    // A caption is kept only where it is not the kind's own.
    for (ui::TPropInfo& p : list)
        if (p.Name == "Caption")
            p.Stored = [](const ui::TPersistent& o) {
                const auto& b = static_cast<const C&>(o);
                // A bkCancel button that still says Cancel stores no caption; a relabelled one
                // does.
                return b.Caption() != BitBtnKindInfo(b.Kind()).Caption;
            };
    list.push_back(ui::StoredWhen<C>(
        ui::ObjectProperty<C, ui::TBitmap>("Glyph", static_cast<const ui::TBitmap& (C::*)() const>(&C::Glyph),
                                           &C::SetGlyph),
        &C::IsCustomKind));
    // The names follow the same order as the rows in BitBtnKindInfo, so a new kind needs an entry
    // in both places.
    list.push_back(Enum<C>("Kind", &C::Kind, &C::SetKind,
                           {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort",
                            "bkRetry", "bkIgnore", "bkAll"}));
    list.push_back(Enum<C>("Layout", &C::Layout, &C::SetLayout,
                           {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}));
    list.push_back(Int<C>("Margin", &C::Margin, &C::SetMargin));
    list.push_back(ui::StoredWhen<C>(Int<C>("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs), &C::IsCustomKind));
    list.push_back(Int<C>("Spacing", &C::Spacing, &C::SetSpacing));
    list.push_back(Int<C>("ImageIndex", &C::ImageIndex, &C::SetImageIndex));
    list.push_back(Int<C>("DisabledIndex", &C::DisabledIndex, &C::SetDisabledIndex));
    list.push_back(ui::ComponentProperty<C, ui::TCustomImageList>("Images", &C::Images, &C::SetImages));
}

}  // namespace vxl
