// The entry field's focus handling, caret placement and scrolling, painting
// and sizing.
#include <algorithm>
#include <cstdlib>

#include "controls/entry/entry_field.h"
#include "controls/entry/misc_routines.h"
#include "controls/entry/wide_strings.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"
#include "platform/ui/frames.h"
#include "platform/ui/mouse.h"

namespace vxl {

using O = TOvcEntryFieldOption;
using S = TsefOption;

namespace {

// The range test relies on the codes from fsubLongInt to fsubComp being one unbroken run of
// numeric types, so a code added between them counts as numeric in HidesZero.
bool IsNumericType(std::uint8_t t) { return t >= fsubLongInt && t <= fsubComp; }

// The pen width of a line, 0 when it is off.
int LineWidth(const TOvcBorder& line) { return line.Enabled() ? line.PenWidth() : 0; }

}  // namespace

// --- Geometry -------------------------------------------------------------------

int TOvcBaseEntryField::FrameWidth() const
{
    if (FBorderStyle != ui::TBorderStyle::bsSingle) return 0;
    // A sunken frame takes 2 pixels a side and a plain one 1; Paint and PositionCaret both shift
    // by this amount, so text and caret stay in step.
    return FCtl3D ? 2 : 1;
}

// A field 100 pixels wide with a sunken frame leaves 96 for text; the lower limit of 0 keeps a
// very narrow field from giving a negative width.
int TOvcBaseEntryField::ClientTextWidth() const { return std::max(Width() - 2 * FrameWidth(), 0); }
int TOvcBaseEntryField::ClientTextHeight() const { return std::max(Height() - 2 * FrameWidth(), 0); }
int TOvcBaseEntryField::LeftMargin() const { return FTextMargin + LineWidth(FBorders->LeftBorder()); }
int TOvcBaseEntryField::RightMargin() const { return FTextMargin + LineWidth(FBorders->RightBorder()); }

// Measures on a canvas of its own with the field's font, so it works outside painting and leaves
// the state of Canvas() alone.
int TOvcBaseEntryField::TextWidthOf(const std::u16string& s) const
{
    if (s.empty()) return 0;
    ui::TCanvas c;
    c.Font().Assign(Font());
    return c.TextWidth(ToUtf8(s));
}

void TOvcBaseEntryField::FitHeight()
{
    if (!FAutoSize) return;
    ui::TCanvas c;
    c.Font().Assign(Font());
    // The sunken frame and the gap around the text take 8 pixels, a plain
    // frame 6.
    const int extra = FCtl3D ? 8 : 6;
    // Tells SetBounds that this height comes from the fitting itself; without the flag the new
    // height would switch FAutoSize off.
    FFittingHeight = true;
    SetBounds(Left(), Top(), Width(), c.TextHeight("Wg") + extra);
    FFittingHeight = false;
}

void TOvcBaseEntryField::ComputeTopMargin()
{
    // The text margin is worked out only once there is a window handle, hence the repeated call in
    // CreateWnd; the top line's width is added in either case.
    efTopMargin =
        HandleAllocated() ? GetTopTextMargin(Font(), FBorderStyle == ui::TBorderStyle::bsSingle, Height(), FCtl3D) : 0;
    efTopMargin += LineWidth(FBorders->TopBorder());
}

void TOvcBaseEntryField::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // A different height given from outside ends automatic sizing, except while loading.
    if (FAutoSize && !FFittingHeight && AHeight != Height() && !IsLoading()) FAutoSize = false;
    TOvcCustomControlEx::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!efCaret) return;  // still being made
    ComputeTopMargin();
    if (sefOptions.contains(S::sefHaveFocus)) PositionCaret(false);
    Invalidate();
}

void TOvcBaseEntryField::Resize()
{
    TOvcCustomControlEx::Resize();
    Invalidate();
}

void TOvcBaseEntryField::FontChanged()
{
    TOvcCustomControlEx::FontChanged();
    // Before the handle exists nothing is fitted here, since CreateWnd does both steps itself.
    if (IsLoading() || !HandleAllocated()) return;
    FitHeight();
    ComputeTopMargin();
    if (sefOptions.contains(S::sefHaveFocus)) PositionCaret(false);
}

void TOvcBaseEntryField::EnabledChanged()
{
    TOvcCustomControlEx::EnabledChanged();
    Repaint();
}

void TOvcBaseEntryField::CreateWnd()
{
    TOvcCustomControlEx::CreateWnd();
    model_.Loaded();
    // The flags are rebuilt from nothing each time a window is made; only the focus state is
    // carried over, so a focused field whose window is made anew still places its caret.
    const bool focused = sefOptions.contains(S::sefHaveFocus);
    sefOptions = {S::sefInsert, S::sefCharOK};
    sefOptions.set(S::sefHaveFocus, focused);
    efHOffset = efHPos = efSelStart = efSelEnd = 0;
    const std::uint8_t t = Type();
    if (Options().contains(O::efoInputRequired) && t >= fsubChar && t <= fsubComp) SetUninitialized(true);
    const TIntegerBase base = IntegerBaseOfPicture(model_.Picture());
    sefOptions.set(S::sefHexadecimal, base == TIntegerBase::ibHexadecimal);
    sefOptions.set(S::sefOctal, model_.Picture().find(u'O') != std::u16string::npos);
    sefOptions.set(S::sefBinary, model_.Picture().find(u'b') != std::u16string::npos);
    sefOptions.set(S::sefNumeric, model_.FieldClass() == fcNumeric);
    sefOptions.insert(S::sefNoLiterals);
    model_.FitOptions();
    FitHeight();
    // Needed even after FitHeight, which returns at once when FAutoSize is off and then never
    // reaches SetBounds.
    ComputeTopMargin();
    // Only a first setting: PositionCaret and PaintText turn it off again when the text is too
    // wide to be right-aligned.
    efRightAlignActive = Options().contains(O::efoRightAlign);
}

// --- Focus ----------------------------------------------------------------------

bool TOvcBaseEntryField::SameFormAs(ui::TWinControl* other) const
{
    // False as well when no control takes the focus, which DoExit then treats like a move to
    // another form.
    if (!other) return false;
    const ui::TCustomForm* mine = GetImmediateParentForm(this);
    return mine && GetImmediateParentForm(other) == mine;
}

void TOvcBaseEntryField::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    if (IsLoading() || Designing()) {
        // Nothing of the field's own; the framework's enter event only.
        ui::TCustomControl::DoEnter(reason, other);
        return;
    }
    TOvcController* controller = Controller();
    // A click places the caret itself (the mouse command): nothing is
    // placed or selected on the way in.
    if (reason == ui::TFocusReason::frMouse) {
        sefOptions.insert(S::sefNoHighlight);
        SetSelection(0, 0);
    }
    sefOptions.insert(S::sefHaveFocus);
    controller->EntryCommands().ResetCommandProcessor();
    // Still set from DoExit when the last check failed, when the focus went to another form or
    // nowhere, or when it went to a special button.
    const bool valPending = sefOptions.contains(S::sefValPending);
    if (valPending) {
        // Coming back after a check: a press on the control that took the
        // focus meanwhile (a button, say) is cancelled, so its release
        // clicks nothing; the field shows and is its form's active control.
        const ui::TComponentWatch self(this);
        if (other) other->CancelMode();
        // Code run by these calls may destroy the field, so no member is touched again until the
        // watch has been asked.
        if (!self.Alive()) return;
        Show();
        ui::TCustomForm* form = ui::GetParentForm(this);
        if (form && form->ActiveControl() != this) form->SetActiveControl(this);
        if (!self.Alive()) return;
    }
    // Fields without a forced mode share one insert state through the controller: DoExit stores it
    // there and the next field entered picks it up here.
    if (!ForcedMode()) sefOptions.set(S::sefInsert, controller->InsertMode());

    bool sideEffect = false;
    bool placed = false;
    bool selectAll = false;
    // sefRetainPos means the focus had left the form, so the edit simply goes on: no pre-edit
    // event, no new efSaveEdit, and caret and selection are not reset.
    if (!sefOptions.contains(S::sefRetainPos)) {
        // Entered because another field's failed check moved the focus on.
        sideEffect = controller->ErrorPending() && FLastError == 0;
        if (!sideEffect) {
            // An edit whose check is still open keeps its modified mark, so the next exit still
            // sees it as changed.
            if (!valPending) sefOptions.erase(S::sefModified);
            controller->DoOnPreEdit(this, other);
            // Taken after the pre-edit event, so that text set by its handler belongs to the saved
            // state.
            efSaveEdit = model_.EditText();
        }
        if (!sefOptions.contains(S::sefNoHighlight)) {
            PlaceCaretByOption();
            if (Options().contains(O::efoCaretToEnd)) SetSelection(MaxEditLen, MaxEditLen);
            else SetSelection(0, 0);
            placed = true;
            selectAll = !sideEffect;
        }
    }
    // DoExit reads this flag to leave a field that was entered only in passing without a check or
    // a post-edit event.
    sefOptions.set(S::sefIgnoreFocus, sideEffect && !Options().contains(O::efoSoftValidation));
    // These flags serve one entry only and are cleared after the last test of them above; clearing
    // them earlier would lose the way the field was entered.
    for (S flag : {S::sefErrorPending, S::sefRetainPos, S::sefNoHighlight, S::sefValPending}) sefOptions.erase(flag);
    // An entry in passing leaves the controller's error pending.
    if (!sideEffect) controller->SetErrorPending(false);

    const ui::TComponentWatch self(this);
    TOvcCustomControlEx::DoEnter(reason, other);
    if (!self.Alive()) return;

    // The forced modes are applied after the enter event, so they hold whatever its handler did to
    // the insert flag.
    if (Options().contains(O::efoForceInsert)) sefOptions.insert(S::sefInsert);
    else if (Options().contains(O::efoForceOvertype)) sefOptions.erase(S::sefInsert);
    efCaret->SetLinked(true);
    efCaret->SetVisible(true);
    efCaret->SetInsertMode(sefOptions.contains(S::sefInsert));
    // The text may scroll only if the caret was placed anew; after a click or a return from
    // another form the offset stays as it was.
    PositionCaret(placed);
    // Selecting waits until the enter event and the caret placement are done, and is left out for
    // a field entered in passing.
    if (selectAll && controller->EntryOptions().contains(TOvcBaseEFOption::efoAutoSelect))
        SetSelection(0, MaxEditLen);
    Invalidate();
}

void TOvcBaseEntryField::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    if (IsLoading() || Designing()) {
        TOvcCustomControlEx::DoExit(reason, other);
        return;
    }
    // A composition under way was committed by the caret as the focus went
    // (caret.h), so the text typed here stays here.
    const bool counts = SameFormAs(other);
    sefOptions.set(S::sefRetainPos, !counts);
    efCaret->SetLinked(false);
    if (ui::GetCaptureControl() == this) ui::ReleaseCapture();
    const ui::TComponentWatch self(this);
    TOvcCustomControlEx::DoExit(reason, other);
    if (!self.Alive()) return;

    TOvcController* controller = Controller();
    if (!ForcedMode()) controller->SetInsertMode(sefOptions.contains(S::sefInsert));
    // With an error already pending, or after an entry in passing, no new check runs; only the
    // error keeps the field marked as pending.
    if (sefOptions.contains(S::sefErrorPending) || sefOptions.contains(S::sefIgnoreFocus)) {
        sefOptions.set(S::sefValPending, sefOptions.contains(S::sefErrorPending));
    } else {
        // Set before the outcome is known: it stays for another form or a special button, while
        // after ExitCheck it remains only if an error is pending.
        sefOptions.insert(S::sefValPending);
        if (counts) {
            if (Modified()) FUninitialized = false;
            if (controller->IsSpecialButton(other)) {
                // A button such as Cancel: the check runs for what it does,
                // the field is not judged.
                const bool modified = Modified();
                CheckContents();
                sefOptions.set(S::sefModified, modified);
            } else {
                ExitCheck(true);
                if (!self.Alive()) return;
                sefOptions.set(S::sefValPending, sefOptions.contains(S::sefErrorPending));
            }
        }
    }
    // Cleared only after the check, so that until then HidesZero cannot blank the text and
    // PositionCaret still works.
    sefOptions.erase(S::sefHaveFocus);
    if (counts && !sefOptions.contains(S::sefRetainPos) && !sefOptions.contains(S::sefIgnoreFocus))
        controller->DoOnPostEdit(this, other);
    sefOptions.erase(S::sefIgnoreFocus);
    // A field left for good shows its beginning again; one left for another form keeps its caret
    // and scroll position.
    if (!sefOptions.contains(S::sefRetainPos)) PlaceCaretAtStart();
    Invalidate();
}

// --- Caret ----------------------------------------------------------------------

bool TOvcBaseEntryField::PositionCaret(bool ResetOffset)
{
    if (!sefOptions.contains(S::sefHaveFocus)) return false;
    bool changed = false;
    if (ResetOffset) {
        // Scrolling back: with the first editable position at 0 and an offset of 5, a caret at 1
        // shows the text from its start again, while a caret at 3 makes the offset 3.
        if (efHPos <= FirstEditablePos() + 1 && efHOffset > 0) {
            efHOffset = 0;
            changed = true;
        } else if (efHPos < efHOffset) {
            efHOffset = efHPos;
            changed = true;
        }
    }
    const std::u16string shown = BuildDisplayText();
    const int len = static_cast<int>(shown.size());
    const int hpos = std::clamp(efHPos, 0, len);
    const int cw = ClientTextWidth();
    efRightAlignActive = Options().contains(O::efoRightAlign);
    if (efRightAlignActive) {
        // Right alignment holds only while the whole text fits; a longer text falls back to the
        // left-aligned layout, which can scroll.
        if (TextWidthOf(shown) < cw - FTextMargin - 1) efHOffset = 0;
        else efRightAlignActive = false;
    }
    const bool numeric = model_.FieldClass() == fcNumeric;
    int w = 0;
    // Drops one character at a time from the left until the caret fits. With characters 10 pixels
    // wide, a text width of 96 and FTextMargin 2, the limit is 93: a caret at 12 measures 120,
    // 110, 100, then 90, so the offset ends at 3. The test against efHPos ends the loop even when
    // a single character is too wide.
    for (;;) {
        const int from = std::clamp(efHOffset, 0, hpos);
        w = efRightAlignActive ? TextWidthOf(shown.substr(static_cast<std::size_t>(hpos)))
                               : TextWidthOf(shown.substr(static_cast<std::size_t>(from),
                                                          static_cast<std::size_t>(hpos - from)));
        if (w < cw - FTextMargin - 1 || numeric || !ResetOffset || efHOffset >= efHPos) break;
        ++efHOffset;
        changed = true;
    }

    // The caret's cell: the character under it (a blank past the end).
    ui::TCanvas c;
    c.Font().Assign(Font());
    efCaret->SetCellHeight(c.TextHeight("Wg"));
    const std::u16string under = hpos < len ? shown.substr(static_cast<std::size_t>(hpos), 1) : u" ";
    efCaret->SetCellWidth(TextWidthOf(under));
    // Wide shapes move one pixel to the right in both layouts; the sign differs because the
    // right-aligned x below subtracts w. A numeric field ignores w.
    const TOvcCaret& shape = *efCaret->CaretType();
    if (shape.Shape() == TOvcCaretShape::csBlock || shape.Shape() == TOvcCaretShape::csHalfBlock ||
        shape.Shape() == TOvcCaretShape::csHorzLine || shape.CaretWidth() > 4)
        w += efRightAlignActive ? -1 : 1;

    int x = 0;
    // In a numeric field the caret stands at the right edge whatever efHPos is.
    if (numeric) x = cw - RightMargin() - 1;
    else if (efRightAlignActive) x = cw - w - RightMargin() - 2;
    else x = w + LeftMargin() - 2;
    const int y = std::max(efTopMargin, 0);
    const int fw = FrameWidth();
    // x and y count from inside the frame, whereas the caret is placed in the control's own
    // coordinates.
    efCaret->SetPosition({x + fw, y + fw});
    if (changed) Invalidate();
    return changed;
}

// --- Display text and painting --------------------------------------------------

bool TOvcBaseEntryField::HidesZero() const
{
    // A focused field shows its value in any case, so the user can see what is being edited.
    if (!IsNumericType(Type()) || sefOptions.contains(S::sefHaveFocus)) return false;
    if (FZeroDisplay == TZeroDisplay::zdShow) return false;
    if (FZeroDisplay == TZeroDisplay::zdHideUntilModified && EverModified()) return false;
    std::u16string text = GetStrippedEditString();
    TrimSpacesPChar(text);
    const std::string s = ToUtf8(text);
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be a number, not just its beginning. With FZeroDisplayValue at 0, "0.00"
    // is hidden, but "0 x" is not; an empty text was ruled out above.
    return end == s.c_str() + s.size() && v == FZeroDisplayValue;
}

std::u16string TOvcBaseEntryField::BuildDisplayText() const
{
    std::u16string shown = CaretNotation(model_.EditText());
    // Blanks replace the characters one for one, so the length stays the same and PaintText can
    // still cut the text at its offset.
    if (HidesZero()) std::fill(shown.begin(), shown.end(), u' ');
    return shown;
}

std::u16string TOvcBaseEntryField::DesignTimeMask() const
{
    const auto n = static_cast<std::size_t>(model_.MaxLength());
    // A simple field repeats its one picture character: a picture of "X" with a maximum length of
    // 5 shows "XXXXX".
    if (model_.FieldClass() == fcSimple) return std::u16string(n, model_.Picture().front());
    return model_.Picture().substr(0, n);
}

void TOvcBaseEntryField::Paint()
{
    ui::TCanvas& c = Canvas();
    const int fw = FrameWidth();
    c.SaveState();
    c.OffsetViewportOrg(fw, fw);
    c.IntersectClipRect(ui::Rect(0, 0, ClientTextWidth(), ClientTextHeight()));
    // The text is drawn shifted and clipped to the inside of the frame. Frame and lines follow
    // after RestoreState in whole-control coordinates, and the caret comes last so that nothing
    // covers it.
    PaintText(c);
    c.RestoreState();
    DrawFrame(c);
    DrawBorders(c);
    efCaret->Paint(c);
}

void TOvcBaseEntryField::PaintText(ui::TCanvas& c)
{
    const int cw = ClientTextWidth();
    const int ch = ClientTextHeight();
    const bool enabled = Enabled();
    const bool valid = IsValid();
    // Disabled colours win over error colours, so an invalid field that is disabled does not show
    // as an error.
    const ui::TColor back =
        !enabled ? FEFColors->Disabled().BackColor() : valid ? Color() : FEFColors->Error().BackColor();
    const ui::TColor text =
        !enabled ? FEFColors->Disabled().TextColor() : valid ? Font().Color() : FEFColors->Error().TextColor();
    const TOvcColors& highlight = FEFColors->Highlight();

    c.Brush().Color = back;
    c.Brush().Style = ui::TBrushStyle::bsSolid;
    c.FillRect(ui::Rect(0, 0, cw, ch));

    const bool designing = Designing();
    const std::u16string& edit = model_.EditText();
    // The offset may lie beyond a text that has become shorter, and substr would throw there.
    const std::size_t offset = std::min(static_cast<std::size_t>(std::max(efHOffset, 0)), edit.size());
    const std::u16string shown = designing ? DesignTimeMask() : BuildDisplayText().substr(offset);
    // Cut at the same offset as the shown text, so the run loop can look up by index which shown
    // characters stand for control characters.
    const std::u16string raw = designing ? std::u16string() : edit.substr(offset);
    int selStart = 0;
    int selEnd = 0;
    if (sefOptions.contains(S::sefHaveFocus) && !designing && enabled) {
        // The selection is moved into the visible part: 2 to 6 at offset 4 becomes 0 to 2, and 0
        // to 3 gives an end of -1, thus no selection.
        selStart = std::max(efSelStart - efHOffset, 0);
        selEnd = efSelEnd - efHOffset;
        if (selStart >= selEnd) selStart = selEnd = 0;
    }
    const int y = efTopMargin;

    auto drawPiece = [&](int x, const std::u16string& piece, ui::TColor fg, const ui::TColor* bg) {
        c.Font().SetColor(fg);
        if (bg) {
            c.Brush().Color = *bg;
            c.Brush().Style = ui::TBrushStyle::bsSolid;
        } else {
            c.Brush().Style = ui::TBrushStyle::bsClear;
        }
        c.TextOut(x, y, ToUtf8(piece));
        return TextWidthOf(piece);
    };

    if (model_.FieldClass() == fcNumeric) {
        std::u16string whole = shown;
        TrimSpacesPChar(whole);
        // Numeric text is drawn from the right edge with its spaces trimmed, and even a partial
        // selection highlights all of it.
        const int x = cw - RightMargin() - 1 - TextWidthOf(whole);
        const bool selected = selStart < selEnd;
        const ui::TColor hb = highlight.BackColor();
        drawPiece(x, whole, selected ? highlight.TextColor() : text, selected ? &hb : nullptr);
        return;
    }

    int x = LeftMargin() - 1;
    if (Options().contains(O::efoRightAlign)) {
        const int width = TextWidthOf(shown);
        // Decided again at each painting, because the text or width may have changed since the
        // caret was placed.
        efRightAlignActive = width < cw - RightMargin() - 1;
        if (efRightAlignActive) x = cw - width - RightMargin() - 1;
    } else {
        efRightAlignActive = false;
    }
    // Runs of characters alike: printable or control, selected or not.
    const int n = static_cast<int>(shown.size());
    const ui::TColor hb = highlight.BackColor();
    // Each run goes out in one call and moves x on by its width. Of five plain characters with 1
    // to 3 selected, the runs are 0, 1-2 and 3-4. Drawing stops at the right edge.
    for (int i = 0; i < n && x < cw;) {
        const auto isCtrl = [&](int k) { return k < static_cast<int>(raw.size()) && raw[k] < 32; };
        const auto isSel = [&](int k) { return k >= selStart && k < selEnd; };
        int j = i + 1;
        while (j < n && isCtrl(j) == isCtrl(i) && isSel(j) == isSel(i)) ++j;
        const bool sel = isSel(i);
        // A selected control character keeps its own colour and takes only the background of the
        // highlight.
        const ui::TColor fg = isCtrl(i) ? FCtrlColor : sel ? highlight.TextColor() : text;
        x += drawPiece(x, shown.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(j - i)), fg,
                       sel ? &hb : nullptr);
        i = j;
    }
}

void TOvcBaseEntryField::DrawFrame(ui::TCanvas& c) const
{
    if (FBorderStyle != ui::TBorderStyle::bsSingle) return;
    const ui::TRect r = ui::Rect(0, 0, Width(), Height());
    if (FCtl3D) ui::Draw3DBorder(c, r, true);
    else ui::DrawBox(c, r, ui::clWindowFrame);
}

void TOvcBaseEntryField::DrawBorders(ui::TCanvas& c) const
{
    const int W = Width();
    const int H = Height();
    // Each line covers its pen width of pixels at its edge: a pen of width w
    // centred on w div 2 (on the far side one row or column further in for
    // an odd width).
    auto line = [&](const TOvcBorder& b, ui::TRect r) {
        if (!b.Enabled()) return;
        if (b.PenStyle() == ui::TPenStyle::psSolid) {
            c.Brush().Color = b.PenColor();
            c.Brush().Style = ui::TBrushStyle::bsSolid;
            c.FillRect(r);
            return;
        }
        c.Pen().Color = b.PenColor();
        c.Pen().Style = b.PenStyle();
        c.Pen().Width = 1;
        // Other pen styles are built from one-pixel strokes side by side across the shorter side:
        // a left line of width 2 in a field 40 high becomes two strokes of 40.
        for (int k = 0; k < (r.Width() < r.Height() ? r.Width() : r.Height()); ++k) {
            if (r.Width() < r.Height()) {
                c.MoveTo(r.Left + k, r.Top);
                c.LineTo(r.Left + k, r.Bottom);
            } else {
                c.MoveTo(r.Left, r.Top + k);
                c.LineTo(r.Right, r.Top + k);
            }
        }
    };
    const TOvcBorders& b = *FBorders;
    const int lw = b.LeftBorder().PenWidth();
    const int rw = b.RightBorder().PenWidth();
    const int tw = b.TopBorder().PenWidth();
    const int bw = b.BottomBorder().PenWidth();
    line(b.LeftBorder(), ui::Rect(0, 0, lw, H));
    // Right and bottom lines are measured back from the far edge: width 2 in a field 100 wide
    // covers columns 98 and 99.
    line(b.RightBorder(), ui::Rect(W - rw, 0, W, H));
    line(b.TopBorder(), ui::Rect(0, 0, W, tw));
    line(b.BottomBorder(), ui::Rect(0, H - bw, W, H));
}

}  // namespace vxl
