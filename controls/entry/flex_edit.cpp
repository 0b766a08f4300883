/*
 * Implements an edit box with a button inside it, a height counted in lines, state colours and
 * checked text. Program text passes through SetText and the line list, which settle the line
 * breaks before the base edit gets it. ValidationRequest runs Validate, which records the result,
 * saves a good text for Restore and picks the colours; on failure it reports, then undoes or keeps
 * the change. FUpdating holds off checks, layout and window creation while the edit rewrites
 * itself, and FPainting marks colour changes that are not the user's. Much of the layout needs a
 * window, so CreateWnd repeats it.
 */
#include "controls/entry/flex_edit.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "controls/entry/day_numbers.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/wide_strings.h"
#include "foundation/global_vars.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/frames.h"

namespace vxl {

using ui::TColor;

namespace {

constexpr std::uint16_t SCTrueChar = 30370;
constexpr std::uint16_t SCYesChar = 30368;
// The width of the button without a glyph (the system's scroll arrow).
constexpr int kButtonMetric = 21;
// Eight border pixels above and below the lines.
constexpr int kHeightExtra = 8;

std::u16string U16(const std::string& s)
{
    return QString::fromStdString(s).toStdU16String();
}

std::string Utf8(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

bool IsBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// A single-line text: each line break removed, one blank where two words
// met (none where a blank or a break is beside it already).
std::u16string JoinLines(std::u16string s)
{
    // Walking from the end keeps the indexes still to be visited right while characters are erased
    // and inserted. With "a\r\nb" the LF goes first and adds no blank, because the CR is still
    // before it; then the CR goes between "a" and "b" and leaves "a b".
    for (std::size_t i = s.size(); i-- > 0;) {
        if (!IsBreak(s[i])) continue;
        s.erase(i, 1);
        // The end of the text counts as not blank, so "a\n" becomes "a ". A break at the very
        // start is just removed.
        const bool nextNotBlank = i >= s.size() || s[i] != u' ';
        if (i > 0 && nextNotBlank && s[i - 1] != u' ' && !IsBreak(s[i - 1])) s.insert(i, 1, u' ');
    }
    return s;
}

// Every line break as CR LF.
std::u16string CrLfBreaks(const std::u16string& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r' || s[i] == u'\n') {
            out += u"\r\n";
            // A CR LF pair counts as one break, so the LF is skipped here. A lone CR or LF becomes
            // a pair of its own, and text already in CR LF form comes out unchanged.
            if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Raises a counter for the length of a scope and lowers it on every way out, an exception
// included. A counter instead of a flag lets scopes nest. Copying is off because a copy would
// lower the counter without having raised it.
class TCounter {
public:
    explicit TCounter(int& n) : n_(n) { ++n_; }
    ~TCounter() { --n_; }
    TCounter(const TCounter&) = delete;
    TCounter& operator=(const TCounter&) = delete;

private:
    int& n_;
};

}  // namespace

// --- line settings ---------------------------------------------------------------

void TO32EditLines::SetMaxLines(int Value)
{
    if (Value == FMaxLines) return;
    FMaxLines = Value;
    // The edit keeps its own copy of the limit, and it is the edit that cuts the text.
    if (FlexEdit) FlexEdit->ApplyMaxLines(Value);
}

void TO32EditLines::PublishProperties(ui::TPropList& list) const
{
    using L = TO32EditLines;
    using ui::TTypeKind;
    TPersistent::PublishProperties(list);
    // MaxLines stands first because the setters of the other three cut their value to it; a reader
    // that applies the list in order then has the new limit in place.
    list.push_back(ui::OrdProperty<L, int>("MaxLines", TTypeKind::tkInteger, &L::MaxLines, &L::SetMaxLines));
    list.push_back(
        ui::OrdProperty<L, int>("DefaultLines", TTypeKind::tkInteger, &L::DefaultLines, &L::SetDefaultLines));
    list.push_back(
        ui::OrdProperty<L, int>("FocusedLines", TTypeKind::tkInteger, &L::FocusedLines, &L::SetFocusedLines));
    list.push_back(
        ui::OrdProperty<L, int>("MouseOverLines", TTypeKind::tkInteger, &L::MouseOverLines, &L::SetMouseOverLines));
}

// --- lines list ----------------------------------------------------------------------

int TFlexEditStrings::Count() const
{
    // LineLength is asked with the character position of a line, not its number, hence the
    // LineIndex call first. With two lines reported and the second one empty, the result is 1.
    const int count = FlexEdit->LineCount();
    const int last = FlexEdit->LineIndex(count - 1);
    return last >= 0 && FlexEdit->LineLength(last) == 0 ? count - 1 : count;
}

std::string TFlexEditStrings::Get(int Index) const
{
    return FlexEdit->GetLine(Index);
}

void TFlexEditStrings::Put(int Index, const std::string& S)
{
    FlexEdit->ReplaceLine(Index, S);
}

void TFlexEditStrings::Insert(int Index, const std::string& S)
{
    // A full list refuses the line without any error, so a caller that must know compares Count
    // before and after.
    if (Count() == FCapacity || Index < 0) return;
    const int at = FlexEdit->LineIndex(Index);
    // The line exists: the new text goes in front of it and brings its own break, which pushes the
    // old line down.
    if (at >= 0) {
        FlexEdit->InsertText(at, S + "\r\n");
        return;
    }
    // Index has no line yet, so the text can only follow the line before it, with the break in
    // front. If that line does not exist either, Index lies too far out and nothing happens.
    const int previous = FlexEdit->LineIndex(Index - 1);
    if (previous < 0) return;
    const int length = FlexEdit->LineLength(previous);
    if (length == 0) return;
    FlexEdit->InsertText(previous + length, "\r\n" + S);
}

void TFlexEditStrings::Delete(int Index)
{
    FlexEdit->DeleteLine(Index);
}

void TFlexEditStrings::Clear()
{
    FlexEdit->Clear();
}

std::string TFlexEditStrings::Text() const
{
    return FlexEdit->Text();
}

void TFlexEditStrings::SetText(const std::string& Value)
{
    // The breaks are settled before the comparison, so "a\nb" equals a held "a\r\nb" and the edit
    // is not written again.
    const std::string text = Utf8(CrLfBreaks(U16(Value)));
    if (text == FlexEdit->Text()) return;
    // The base setter is named on purpose: the flexible edit's own SetText ends in this method, so
    // calling it would come straight back here.
    FlexEdit->TCustomEdit::SetText(text);
}

void TFlexEditStrings::SetCapacity(int NewCapacity)
{
    if (NewCapacity == FCapacity) return;
    FCapacity = NewCapacity;
    // Each round deletes the line at the same index, as the later ones move up. With five lines
    // and a capacity of 3, index 3 is deleted twice. A negative capacity deletes nothing.
    while (Count() > FCapacity && FCapacity >= 0) {
        const int before = Count();
        Delete(FCapacity);
        // A deletion that leaves the count as it was ends the loop, which would otherwise run
        // forever.
        if (Count() == before) break;
    }
}

void TFlexEditStrings::BeginUpdate()
{
    // Only the outermost call switches redrawing off; inner ones just count.
    if (FUpdateCount++ == 0) SetUpdateState(true);
}

void TFlexEditStrings::EndUpdate()
{
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

void TFlexEditStrings::SetUpdateState(bool Updating)
{
    if (!FlexEdit->HandleAllocated()) return;
    // Updates must be on again before the refresh below, because Qt ignores repaint requests for a
    // widget whose updates are off.
    FlexEdit->Handle()->setUpdatesEnabled(!Updating);
    if (Updating) return;
    FlexEdit->UpdateShowing();
    FlexEdit->Refresh();
}

// --- button ---------------------------------------------------------------------------

TO32FEButton::TO32FEButton(ui::TComponent* AOwner) : TCustomControl(AOwner), FGlyph(std::make_unique<ui::TBitmap>())
{
    // The Tab key passes the button by; it is meant for the mouse.
    SetTabStop(false);
    // The edit keeps the focus while its button is pressed.
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetParentColor(false);
    SetColor(ui::clBtnFace);
}

void TO32FEButton::SetGlyph(const ui::TBitmap* Value)
{
    // Null puts an empty bitmap in place, so FGlyph is never null and Paint can ask it for Empty
    // without a check.
    if (Value)
        FGlyph->Assign(*Value);
    else
        FGlyph = std::make_unique<ui::TBitmap>();
    Invalidate();
}

void TO32FEButton::Paint()
{
    ui::TCanvas& c = Canvas();
    const ui::TRect r = ClientRect();
    c.Brush() = ui::TBrush(ui::clBtnFace, ui::TBrushStyle::bsSolid);
    c.FillRect(r);
    ui::DrawButtonBorderAll(c, r, FDown);
    // While pressed, the picture moves one pixel right and down, in step with the sunken border.
    const int shift = FDown ? 1 : 0;
    if (!FGlyph->Empty()) {
        c.Draw((r.Width() - FGlyph->Width()) / 2 + shift, (r.Height() - FGlyph->Height()) / 2 + shift, *FGlyph);
        return;
    }
    // Three dots, grey when the button takes no click: it or its edit is
    // disabled, or a control holding them is (a group box may disable its
    // window without clearing the Enabled flags of the controls inside).
    const TColor dot = Widget()->isEnabled() ? ui::clBtnText : ui::clGrayText;
    const int y = r.Height() / 2 + shift;
    // The dots are 2 by 2 pixels and start 4 apart, 10 pixels in all. At a width of 21, x is 10 -
    // 4 = 6 and the dots cover columns 6-7, 10-11 and 14-15.
    const int x = r.Width() / 2 - 4 + shift;
    for (int i = 0; i < 3; ++i) {
        c.SetPixel(x + i * 4, y, dot);
        c.SetPixel(x + i * 4 + 1, y, dot);
        c.SetPixel(x + i * 4, y + 1, dot);
        c.SetPixel(x + i * 4 + 1, y + 1, dot);
    }
}

void TO32FEButton::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    if (Button == ui::TMouseButton::mbLeft) {
        FDown = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TO32FEButton::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    // The test is on FDown, not on Button, so the release of any mouse button lifts the picture.
    if (FDown) {
        FDown = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TO32FEButton::Click()
{
    auto* edit = dynamic_cast<TO32CustomFlexEdit*>(Parent());
    if (!edit) return;
    // Moving the focus can run handlers that destroy the edit, and this button with it. After
    // SetFocus only the local watch may be used until it says the edit is alive.
    const ui::TComponentWatch alive(edit);
    edit->SetFocus(ui::TFocusReason::frMouse);
    if (alive.Alive()) edit->ButtonClick();
}

// --- the edit --------------------------------------------------------------------------

TO32CustomFlexEdit::TO32CustomFlexEdit(ui::TComponent* AOwner)
    : TO32CustomEdit(AOwner),
      FBorders(std::make_unique<TO32Borders>(this)),
      FButtonGlyph(std::make_unique<ui::TBitmap>()),
      FEditLines(std::make_unique<TO32EditLines>(this)),
      FEFColors(std::make_unique<TOvcEfColors>()),
      FStrings(std::make_unique<TFlexEditStrings>(this)),
      FValidation(std::make_unique<TFlexEditValidatorOptions>(this))
{
    // The edit is both owner and parent of the button; FButton is a plain pointer and never
    // deletes it. TO32FEButton::Click relies on the parent being this edit.
    FButton = ui::Construct<TO32FEButton>(this);
    FButton->SetParent(this);
    FButton->SetBounds(0, 0, 0, 0);
    FDisplayedLines = FEditLines->DefaultLines();
    FMaxLines = FEditLines->MaxLines();
    // The list starts with capacity 0, at which Insert into an empty list does nothing, so the
    // limit has to be handed over here.
    FStrings->SetCapacity(FMaxLines);
    // These two hold the user's choice, which ApplyStateColors brings back whenever the text is
    // valid and the edit enabled.
    FColor = Color();
    FFontColor = Font().Color();
    // A change to either colour pair shows at once if that state is current. The edit owns
    // FEFColors, so the captured pointer holds as long as the pairs do.
    FEFColors->Disabled().OnColorChange = [this](ui::TComponent*) { ApplyStateColors(); };
    FEFColors->Error().OnColorChange = [this](ui::TComponent*) { ApplyStateColors(); };
    TCustomEdit::SetBounds(Left(), Top(), 185, 80);
    // Until this point ApplyStateColors and AdjustHeight return at once, so the set-up above
    // neither recolours nor resizes the half-built edit.
    FCreating = false;
    // Program changes are checked from the start, with or without a window.
    FValidation->AttachTo(this);
}

TO32CustomFlexEdit::~TO32CustomFlexEdit()
{
    // The hook goes before the rest of the edit.
    FValidation.reset();
}

// --- text ---

void TO32CustomFlexEdit::SetText(const std::string& Value)
{
    std::u16string s = U16(Value);
    // MultiLine is also false with a password character, so such a text is joined to one line even
    // when WantReturns or WordWrap is set.
    if (!MultiLine() && !s.empty()) s = JoinLines(s);
    FStrings->SetText(Utf8(CrLfBreaks(s)));
    if (FBorders->Active()) Invalidate();
}

void TO32CustomFlexEdit::SetStrings(const std::string& Lines)
{
    // The lines are not joined here, whatever MultiLine says; only SetText does that.
    FStrings->SetText(Lines);
    Invalidate();
}

// --- validation ---

bool TO32CustomFlexEdit::Validate()
{
    // During an update the answer is "valid" and nothing is recorded: the last result, its code
    // and the colours stay.
    if (FUpdating > 0) return true;
    const std::string text = Text();
    bool result = true;
    switch (FValidation->ValidationType()) {
    case TValidationType::vtNone:
        // Without a validation type the answer comes straight from InputRequired; the saved text,
        // feValid and the colours are not touched.
        return !(FValidation->InputRequired() && text.empty());
    case TValidationType::vtUser:
        if (text.empty()) {
            result = !FValidation->InputRequired();
        } else if (OnUserValidation) {
            // The handler is copied first, so it may replace OnUserValidation while it runs. The
            // result starts as true, and a handler that leaves it alone accepts the text.
            const TFEUserValidationEvent handler = OnUserValidation;
            handler(this, result);
        }
        if (!result) FValidationError = 1;
        break;
    case TValidationType::vtValidator:
        if (text.empty()) {
            result = !FValidation->InputRequired();
            FValidationError = result ? 0 : 1;
            break;
        }
        if (FValidation->Mask().empty()) {
            FValidationError = 0;
            return true;
        }
        if (!FValidation->ValidatorClass()) {
            // A configuration error, reported once; the text stands.
            if (FReportedValidatorType != FValidation->ValidatorType()) {
                // The name is stored before the report, so a check started by the exception
                // handler does not report it again. Only the latest name is remembered; a
                // different unknown one is reported anew.
                FReportedValidatorType = FValidation->ValidatorType();
                ui::Application().HandleException(
                    this, "Error: Unknown validator Class. \"" + FValidation->ValidatorType() + "\" of " + Name() +
                              " is not registered as a validator.");
            }
            FValidationError = 0;
            result = true;
            break;
        }
        {
            // Each check gets a new validator that lives only in this block. Mask and input must
            // be set before IsValid, and ErrorCode is read after it. The input is the text read at
            // the start, so a change made in BeforeValidation does not affect this check.
            ui::TOwned<TO32BaseValidator> validator(FValidation->ValidatorClass().Create(nullptr));
            if (!validator) {
                FValidationError = 0;
                break;
            }
            validator->SetMask(FValidation->Mask());
            validator->SetInput(text);
            ui::FireEvent(BeforeValidation, this);
            result = validator->IsValid();
            FValidationError = validator->ErrorCode();
            ui::FireEvent(AfterValidation, this);
        }
        break;
    }
    if (result != feValid) Invalidate();
    feValid = result;
    if (result) {
        FKeptInvalid = false;
        // A text that passes becomes the one Restore goes back to.
        SaveLastValidText();
    } else if (FValidation->BeepOnError() && !FQuietCheck) {
        ui::MessageBeep(0);
    }
    // Runs last because it reads feValid and FKeptInvalid, both settled above.
    ApplyStateColors();
    return result;
}

std::uint16_t TO32CustomFlexEdit::ValidationRequest()
{
    // Read before Validate, whose handlers may change the text themselves.
    const bool typed = UserChanging();
    const bool onChange = FValidation->ValidationEvent() == TValidationEvent::veOnChange;
    // Text the program set on a change is kept: no beep, no undo.
    const bool keep = onChange && !typed;
    {
        // The old value is put back instead of false, so a request nested inside another leaves
        // the outer one's setting intact.
        const bool quiet = FQuietCheck;
        FQuietCheck = keep;
        const bool valid = Validate();
        FQuietCheck = quiet;
        if (valid) return 0;
    }
    // Copied to a local because the handler below may destroy the edit; the method can then still
    // return the code without touching a member.
    const auto code = static_cast<std::uint16_t>(FValidationError);
    const ui::TComponentWatch alive(this);
    if (OnValidationError) {
        const TFEValidationErrorEvent handler = OnValidationError;
        handler(this, code, "Invalid input");
        if (!alive.Alive()) return code;
    }
    if (onChange) {
        if (typed) {
            FValidation->BeginUpdate();
            Restore();
            FValidation->EndUpdate();
        } else {
            FKeptInvalid = true;
            // Later keystrokes that leave it invalid come back to it.
            FSaveEdit = Text();
            // Validate has already chosen colours, but before FKeptInvalid was set. Without
            // SoftValidation the error pair appears only through this second call.
            ApplyStateColors();
        }
    }
    return code;
}

void TO32CustomFlexEdit::SaveLastValidText()
{
    const std::string text = Text();
    // Saves the text as it stands without checking it; DoEnter relies on that.
    if (FSaveEdit != text) FSaveEdit = text;
}

void TO32CustomFlexEdit::Restore()
{
    // With FUpdating above 0 Validate answers true, so neither the old text coming back nor an
    // OnChange handler can fail a check and start another Restore.
    BeginUpdate();
    // The caret is read before the text is replaced and set again after the change handler has
    // run.
    const int caret = SelStart();
    TCustomEdit::SetText(FSaveEdit);
    Invalidate();
    DoOnChange();
    SetSelStart(caret);
    EndUpdate();
}

void TO32CustomFlexEdit::DoOnChange()
{
    ui::FireEvent(OnChange, this);
}

void TO32CustomFlexEdit::BeginUpdate()
{
    // Until the matching EndUpdate, SetBounds, LayoutButton, AdjustHeight and CreateWnd return
    // without doing anything, and EndUpdate does not make up for them. Change the geometry outside
    // such a pair.
    ++FUpdating;
    FValidation->BeginUpdate();
}

void TO32CustomFlexEdit::EndUpdate()
{
    if (FUpdating > 0) --FUpdating;
    FValidation->EndUpdate();
}

void TO32CustomFlexEdit::ApplyStateColors()
{
    if (FCreating) return;
    TColor back = Color();
    TColor text = Font().Color();
    // Disabled comes before everything, then valid, then the error pair. An invalid text that is
    // neither softly validated nor kept leaves the current colours as they are.
    if (!Enabled()) {
        back = FEFColors->Disabled().BackColor();
        text = FEFColors->Disabled().TextColor();
    } else if (feValid) {
        back = FColor;
        text = FFontColor;
    } else if (FValidation->SoftValidation() || FKeptInvalid) {
        back = FEFColors->Error().BackColor();
        text = FEFColors->Error().TextColor();
    }
    // Setting colours reaches ColorChanged and FontChanged. The counter tells them not to store
    // the error or disabled colours as the user's choice.
    const TCounter painting(FPainting);
    TCustomEdit::SetColor(back);
    Font().SetColor(text);
}

void TO32CustomFlexEdit::ColorChanged()
{
    TO32CustomEdit::ColorChanged();
    if (FPainting == 0) FColor = Color();
}

void TO32CustomFlexEdit::FontChanged()
{
    TO32CustomEdit::FontChanged();
    // Returning here also skips AdjustHeight, which a mere change of text colour does not need.
    if (FPainting > 0) return;
    FFontColor = Font().Color();
    AdjustHeight();
}

void TO32CustomFlexEdit::EnabledChanged()
{
    TO32CustomEdit::EnabledChanged();
    ApplyStateColors();
    // The button draws by its edit's state too.
    if (FButton) FButton->Invalidate();
}

// --- values ---

bool TO32CustomFlexEdit::AsBoolean() const
{
    return rtl::SameText(Text(), GetLibraryMessage(SCTrueChar));
}

void TO32CustomFlexEdit::SetAsBoolean(bool Value)
{
    SetText(Value ? "True" : "False");
}

bool TO32CustomFlexEdit::AsYesNo() const
{
    return rtl::SameText(Text(), GetLibraryMessage(SCYesChar));
}

void TO32CustomFlexEdit::SetAsYesNo(bool Value)
{
    SetText(Value ? "Yes" : "No");
}

rtl::TDateTime TO32CustomFlexEdit::AsDateTime() const
{
    rtl::TDateTime value = 0;
    // A text that stands for the value 0 gives the same result as one that is no date-time.
    return rtl::TryStrToDateTime(Text(), value, ProgramFormatSettings) ? value : 0.0;
}

void TO32CustomFlexEdit::SetAsDateTime(rtl::TDateTime Value)
{
    SetText(rtl::DateTimeToStr(Value, ProgramFormatSettings));
}

bool TO32CustomFlexEdit::HasFloatValue() const
{
    double value = 0;
    // Infinity and NaN do not count as numbers. AsFloat applies the same test, so the two methods
    // agree on every text.
    return rtl::TryStrToFloat(Text(), value, ProgramFormatSettings) && std::isfinite(value);
}

double TO32CustomFlexEdit::AsFloat() const
{
    double value = 0;
    return rtl::TryStrToFloat(Text(), value, ProgramFormatSettings) && std::isfinite(value) ? value : -1.0;
}

void TO32CustomFlexEdit::SetAsFloat(double Value)
{
    SetText(rtl::FloatToStr(Value, ProgramFormatSettings));
}

bool TO32CustomFlexEdit::HasIntegerValue() const
{
    int value = 0;
    return rtl::TryStrToInt(Text(), value);
}

int TO32CustomFlexEdit::AsInteger() const
{
    int value = 0;
    return rtl::TryStrToInt(Text(), value) ? value : -1;
}

void TO32CustomFlexEdit::SetAsInteger(int Value)
{
    SetText(std::to_string(Value));
}

std::int32_t TO32CustomFlexEdit::AsStDate() const
{
    int value = 0;
    // The text is read as a plain integer; a date written in the mask's picture is not parsed
    // here.
    if (!rtl::TryStrToInt(Text(), value) || value < kMinDayNumber || value > kMaxDayNumber) return kBadDayNumber;
    return value;
}

void TO32CustomFlexEdit::SetAsStDate(std::int32_t Value)
{
    // The -1 that AsStDate gives for a bad text falls in this branch, so passing it on empties the
    // edit.
    if (Value < kMinDayNumber || Value > kMaxDayNumber) {
        SetText({});
        return;
    }
    SetText(rtl::FormatDateTime(FValidation->Mask(), OvcDayNumberToDateTime(Value), ProgramFormatSettings));
}

std::int32_t TO32CustomFlexEdit::AsStTime() const
{
    int value = 0;
    // 86399 is 24 * 3600 - 1, the last second of a day.
    if (!rtl::TryStrToInt(Text(), value) || value < 0 || value > 86399) return kBadSecondsOfDay;
    return value;
}

void TO32CustomFlexEdit::SetAsStTime(std::int32_t Value)
{
    if (Value < 0 || Value > 86399) {
        SetText({});
        return;
    }
    SetText(rtl::FormatDateTime(FValidation->Mask(), OvcSecondsOfDayToDateTime(Value), ProgramFormatSettings));
}

TEntryVariant TO32CustomFlexEdit::AsVariant() const
{
    return ToUtf16(Text());
}

void TO32CustomFlexEdit::SetAsVariant(const TEntryVariant& Value)
{
    SetText(VariantToText(Value, ProgramFormatSettings));
}

// --- button and layout ---

int TO32CustomFlexEdit::ButtonWidth() const
{
    if (!FShowButton) return 0;
    // A glyph gets 4 extra pixels, but the button never falls below the standard width: a glyph 16
    // wide gives 20 and so 21, one 24 wide gives 28.
    if (!FButtonGlyph->Empty() && FButtonGlyph->Width() + 4 > kButtonMetric) return FButtonGlyph->Width() + 4;
    return kButtonMetric;
}

void TO32CustomFlexEdit::SetShowButton(bool Value)
{
    if (Value == FShowButton) return;
    FShowButton = Value;
    LayoutButton();
}

void TO32CustomFlexEdit::SetButtonGlyph(const ui::TBitmap* Value)
{
    if (Value)
        FButtonGlyph->Assign(*Value);
    else
        FButtonGlyph = std::make_unique<ui::TBitmap>();
    // The hook runs before the button takes the bitmap and before the layout, so both see what an
    // override does to FButtonGlyph.
    GlyphChanged();
    FButton->SetGlyph(FButtonGlyph.get());
    LayoutButton();
}

void TO32CustomFlexEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FUpdating > 0) return;
    TO32CustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    LayoutButton();
}

void TO32CustomFlexEdit::LayoutButton()
{
    // FButton is null until the constructor body has made it.
    if (!FButton || FUpdating > 0) return;
    if (!FShowButton) {
        // The hidden button stays a child of the edit with no size, and the text gets its right
        // margin back.
        FButton->SetBounds(0, 0, 0, 0);
        SetMargins(LeftMargin(), 0);
        return;
    }
    const int w = ButtonWidth();
    const int frame = FrameWidth();
    // With a width of 185, a height of 80, a frame of 2 and a button of 21, the button stands at x
    // 162, y 2 and is 76 high.
    FButton->SetBounds(Width() - w - frame, frame, w, std::max(Height() - 2 * frame, 0));
    FButton->BringToFront();
    // A right margin as wide as the button keeps the text from running under it.
    SetMargins(LeftMargin(), w);
}

void TO32CustomFlexEdit::ButtonClick()
{
    if (!OnButtonClick) return;
    // The point lies on the bottom edge of the edit, in the same coordinates as Left and Top, so a
    // handler that opens a window on the screen has to convert it.
    const int x = FPopupAnchor == TO32PopupAnchor::paRight ? Left() + Width() : Left();
    const TO32feButtonClickEvent handler = OnButtonClick;
    handler(this, ui::TPoint{x, Top() + Height()});
}

void TO32CustomFlexEdit::SetAlignment(ui::TAlignment Value)
{
    if (Value == Alignment()) return;
    TCustomEdit::SetAlignment(Value);
}

void TO32CustomFlexEdit::SetPasswordChar(char16_t Value)
{
    if (Value == PasswordChar()) return;
    // Asked before the change, because MultiLine depends on the password character. With WordWrap
    // on, setting a character turns several lines into one, and that takes a new window.
    const bool wasMulti = MultiLine();
    TCustomEdit::SetPasswordChar(Value);
    if (MultiLine() != wasMulti) RebuildKeepingText();
}

// --- windows ---

void TO32CustomFlexEdit::Loaded()
{
    TO32CustomEdit::Loaded();
    FButton->SetGlyph(FButtonGlyph.get());
    FValidation->AttachTo(this);
}

void TO32CustomFlexEdit::SetImeMode(ui::TImeMode Value)
{
    if (Value == FImeMode) return;
    FImeMode = Value;
    // Without a window the mode just waits in FImeMode, and HostedWidgetCreated applies it.
    if (QWidget* w = HostedWidgetIfAllocated()) ui::SetWidgetImeMode(w, Value);
}

void TO32CustomFlexEdit::HostedWidgetCreated(QWidget* widget)
{
    TO32CustomEdit::HostedWidgetCreated(widget);
    if (FImeMode != ui::TImeMode::imDontCare) ui::SetWidgetImeMode(widget, FImeMode);
}

void TO32CustomFlexEdit::CreateWnd()
{
    if (FUpdating > 0) return;
    TO32CustomEdit::CreateWnd();
    LayoutButton();
    FButton->SetEnabled(IsButtonEnabled());
    AdjustHeight();
    // While properties are still loading this is left to Loaded, which attaches once they are all
    // in.
    if (!IsLoading()) FValidation->AttachTo(this);
}

void TO32CustomFlexEdit::Paint()
{
    TO32CustomEdit::Paint();
    // The frame is drawn after the base has painted, so it lies on top.
    if (FBorders->Active()) FBorders->DrawBorders(PaintCanvas(), Color());
}

void TO32CustomFlexEdit::PublishProperties(ui::TPropList& list) const
{
    using F = TO32CustomFlexEdit;
    using ui::TTypeKind;
    TO32CustomEdit::PublishProperties(list);
    const std::vector<std::string> booleans{"False", "True"};
    list.push_back(ui::StrProperty<TO32CustomEdit>("About", &TO32CustomEdit::About, &TO32CustomEdit::SetAbout));
    list.push_back(ui::OrdProperty<F, ui::TAlignment>("Alignment", TTypeKind::tkEnumeration, &F::Alignment,
                                                      &F::SetAlignment,
                                                      {"taLeftJustify", "taRightJustify", "taCenter"}));
    list.push_back(ui::ObjectProperty<F, TO32Borders>("Borders", &F::Borders));
    list.push_back(ui::ObjectProperty<F, ui::TBitmap>("ButtonGlyph", &F::ButtonGlyph, &F::SetButtonGlyph));
    list.push_back(ui::ObjectProperty<F, TO32EditLines>("EditLines", &F::EditLines));
    list.push_back(ui::OrdProperty<F, ui::TImeMode>(
        "ImeMode", TTypeKind::tkEnumeration, &F::ImeMode, &F::SetImeMode,
        {"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata", "imKata",
         "imChinese", "imSHanguel", "imHanguel"}));
    list.push_back(ui::ObjectProperty<F, TOvcEfColors>("EFColors", &F::EFColors));
    list.push_back(ui::ObjectProperty<F, TOvcLabelInfo>("LabelInfo", &F::LabelInfo));
    list.push_back(ui::OrdProperty<F, TO32PopupAnchor>("PopupAnchor", TTypeKind::tkEnumeration, &F::PopupAnchor,
                                                       &F::SetPopupAnchor, {"paLeft", "paRight"}));
    list.push_back(
        ui::OrdProperty<F, bool>("ShowButton", TTypeKind::tkEnumeration, &F::ShowButton, &F::SetShowButton, booleans));
    list.push_back(ui::StrProperty<F>("Text", &F::Text, &F::SetText));
    list.push_back(ui::ObjectProperty<F, TFlexEditValidatorOptions>("Validation", &F::Validation));
    list.push_back(ui::OrdProperty<F, bool>("WantReturns", TTypeKind::tkEnumeration, &F::WantReturns,
                                            &F::SetWantReturns, booleans));
    list.push_back(
        ui::OrdProperty<F, bool>("WantTabs", TTypeKind::tkEnumeration, &F::WantTabs, &F::SetWantTabs, booleans));
    list.push_back(
        ui::OrdProperty<F, bool>("WordWrap", TTypeKind::tkEnumeration, &F::WordWrap, &F::SetWordWrap, booleans));
}

// --- lines and height ---

bool TO32CustomFlexEdit::MultiLine() const
{
    return (FWantReturns || FWordWrap) && PasswordChar() == 0;
}

void TO32CustomFlexEdit::RebuildKeepingText()
{
    // The text is read before the window goes. It returns through the list and not through
    // SetText, which would join the lines of a single-line edit.
    const std::string text = Text();
    RecreateWnd();
    FStrings->SetText(text);
}

void TO32CustomFlexEdit::SetWantReturns(bool Value)
{
    if (Value == FWantReturns) return;
    FWantReturns = Value;
    RebuildKeepingText();
}

void TO32CustomFlexEdit::SetWantTabs(bool Value)
{
    if (Value == FWantTabs) return;
    FWantTabs = Value;
    RebuildKeepingText();
}

void TO32CustomFlexEdit::SetWordWrap(bool Value)
{
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RebuildKeepingText();
}

void TO32CustomFlexEdit::ApplyMaxLines(int Value)
{
    if (Value == FMaxLines) return;
    FMaxLines = Value;
    FStrings->SetCapacity(Value);
    // Breaks at the end are stripped after the cut, so "a\r\nb\r\n" goes back as "a\r\nb". Empty
    // lines at the end go too, even when the limit was raised.
    std::string text = FStrings->Text();
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    FStrings->SetText(text);
}

void TO32CustomFlexEdit::AdjustHeight()
{
    if (FUpdating > 0 || FCreating || !HandleAllocated()) return;
    const int fontHeight = QFontMetrics(Font().ToQFont()).height();
    // With a font height of 13, one line gives 21 and three lines give 47.
    const int height = fontHeight * FDisplayedLines + kHeightExtra;
    if (height == Height()) return;
    TCustomEdit::SetBounds(Left(), Top(), Width(), height);
    LayoutButton();
}

void TO32CustomFlexEdit::ChangeDisplayedLines(int Lines)
{
    if (Lines == FDisplayedLines) return;
    FDisplayedLines = Lines;
    AdjustHeight();
}

void TO32CustomFlexEdit::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    if (Enabled() && MultiLine()) ChangeDisplayedLines(FEditLines->FocusedLines());
    TO32CustomEdit::DoEnter(reason, other);
    // The text found on entry becomes the one Restore returns to, even if no check has passed it.
    SaveLastValidText();
}

void TO32CustomFlexEdit::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    TO32CustomEdit::DoExit(reason, other);
    if (Enabled() && MultiLine())
        ChangeDisplayedLines(FMouseInControl ? FEditLines->MouseOverLines() : FEditLines->DefaultLines());
}

void TO32CustomFlexEdit::MouseEnter()
{
    TO32CustomEdit::MouseEnter();
    // A focused edit keeps FocusedLines, and a repeated enter event changes nothing because
    // FMouseInControl is already set.
    if (!FMouseInControl && !Focused() && Enabled() && MultiLine())
        ChangeDisplayedLines(FEditLines->MouseOverLines());
    FMouseInControl = true;
}

void TO32CustomFlexEdit::MouseLeave()
{
    TO32CustomEdit::MouseLeave();
    // With the focus on the button, the lines and FMouseInControl stay as they are.
    if (FButton->Focused()) return;
    if (FMouseInControl && Enabled() && MultiLine())
        ChangeDisplayedLines(Focused() ? FEditLines->FocusedLines() : FEditLines->DefaultLines());
    FMouseInControl = false;
}

void TO32CustomFlexEdit::KeyPress(char16_t& Key)
{
    TO32CustomEdit::KeyPress(Key);
    // A key set to 0 is dropped. With a limit of 3, Return passes while the list counts two lines
    // and is dropped at three; a single-line edit drops it always.
    if (Key == u'\r' && !(FWantReturns && MultiLine() && FStrings->Count() < FMaxLines)) Key = 0;
}

ui::TDialogCodes TO32CustomFlexEdit::DialogCodes() const
{
    ui::TDialogCodes codes = TO32CustomEdit::DialogCodes();
    // The base's answer is overridden both ways, so WantTabs alone decides whether Tab stays in
    // the edit or moves the focus.
    if (FWantTabs)
        codes.insert(ui::TDialogCode::dcWantTab);
    else
        codes.erase(ui::TDialogCode::dcWantTab);
    if (FWantReturns && MultiLine())
        codes.insert(ui::TDialogCode::dcWantReturns);
    else
        codes.erase(ui::TDialogCode::dcWantAllKeys);
    return codes;
}

}  // namespace vxl
