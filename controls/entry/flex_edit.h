#pragma once
// The flexible edit: an edit box (one line, or several when WantReturns or
// WordWrap ask and there is no password character) with an optional
// ellipsis button at its right end, an optional drawn frame, an optional
// attached label, and validation of its text through validation options
// with any registered validator class.
//
// Validation (Validation.ValidationEvent):
// - veOnChange: every change is checked. A change the user makes that
//   leaves the text invalid beeps (BeepOnError), reports OnValidationError
//   with the code and "Invalid input", and is undone: the text before it
//   comes back with the caret where it was. Text the program sets is never
//   undone: it stays, shows in the EFColors.Error colours and is reported
//   through OnValidationError (without a beep).
// - veOnEnter: checked when the focus arrives; veOnExit: checked when it
//   leaves, and without SoftValidation an invalid text keeps the focus.
//   With SoftValidation an invalid text shows in the Error colours.
// - An empty mask accepts any text. A validator class that is not
//   registered is reported once to the application's exception handler as
//   a configuration error; the text then counts as valid.
//
// Values: AsFloat, AsInteger and friends read the text with the
// program-wide format settings ('.' as the decimal separator, whatever the
// process locale) and give -1 for an empty or non-numeric text;
// HasFloatValue and HasIntegerValue tell such a text from a real -1.
//
// Height: font height x displayed lines + 8. A multi-line edit shows
// DefaultLines at rest, FocusedLines while focused and MouseOverLines while
// the mouse is over it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/entry/color_pairs.h"
#include "controls/entry/edit_base.h"
#include "controls/entry/entry_variant.h"
#include "controls/entry/validators.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/input_method.h"

namespace vxl {

class TO32CustomFlexEdit;

// Line settings of a flexible edit.
class TO32EditLines : public ui::TPersistent {
public:
    explicit TO32EditLines(TO32CustomFlexEdit* AFlexEdit) : FlexEdit(AFlexEdit) {}

    int MaxLines() const { return FMaxLines; }
    // Applies the limit to the edit: lines beyond it go.
    void SetMaxLines(int Value);
    // These three are cut to MaxLines; the height follows at the next focus
    // or mouse event.
    int DefaultLines() const { return FDefaultLines; }
    void SetDefaultLines(int Value) { FDefaultLines = std::min(Value, FMaxLines); }
    int FocusedLines() const { return FFocusedLines; }
    void SetFocusedLines(int Value) { FFocusedLines = std::min(Value, FMaxLines); }
    int MouseOverLines() const { return FMouseOverLines; }
    void SetMouseOverLines(int Value) { FMouseOverLines = std::min(Value, FMaxLines); }

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    TO32CustomFlexEdit* FlexEdit;
    int FMaxLines = 3;
    int FDefaultLines = 1;
    int FFocusedLines = 3;
    int FMouseOverLines = 3;
};

// The lines of a flexible edit as a list; it holds nothing itself, every
// operation goes to the edit.
class TFlexEditStrings {
public:
    explicit TFlexEditStrings(TO32CustomFlexEdit* AFlexEdit) : FlexEdit(AFlexEdit) {}
    virtual ~TFlexEditStrings() = default;
    TFlexEditStrings(const TFlexEditStrings&) = delete;
    TFlexEditStrings& operator=(const TFlexEditStrings&) = delete;

    // The lines, a last empty line not counted.
    int Count() const;
    // Cut at 4096 characters.
    std::string Get(int Index) const;
    void Put(int Index, const std::string& S);
    // Nothing when the list holds Capacity lines already, for a negative
    // Index, or past the last line when that line is empty.
    void Insert(int Index, const std::string& S);
    void Add(const std::string& S) { Insert(Count(), S); }
    void Delete(int Index);
    void Clear();
    std::string Text() const;
    // Line breaks made CR LF; nothing when the edit holds that text already.
    void SetText(const std::string& Value);
    int Capacity() const { return FCapacity; }
    // Lines from the new capacity on are deleted.
    void SetCapacity(int NewCapacity);
    // From the first BeginUpdate to the matching last EndUpdate the edit's
    // window does not redraw; at the end it is shown as its Visible says and
    // repainted. An EndUpdate without a BeginUpdate does nothing.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    // Redraw off (Updating) or on again; nothing without a window.
    virtual void SetUpdateState(bool Updating);

private:
    TO32CustomFlexEdit* FlexEdit;
    int FCapacity = 0;
    int FUpdateCount = 0;
};

// The ellipsis button inside the edit: a click gives the focus to the edit
// and calls its ButtonClick. Its dots draw grey while it or its edit is
// disabled.
class TO32FEButton : public ui::TCustomControl {
public:
    explicit TO32FEButton(ui::TComponent* AOwner);

    void SetGlyph(const ui::TBitmap* Value);

protected:
    void Paint() override;
    void Click() override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

private:
    std::unique_ptr<ui::TBitmap> FGlyph;
    bool FDown = false;
};

enum class TO32PopupAnchor : std::uint8_t { paLeft, paRight };

using TO32feButtonClickEvent = std::function<void(TO32CustomFlexEdit* Sender, ui::TPoint PopupPoint)>;
using TFEUserValidationEvent = std::function<void(ui::TComponent* Sender, bool& ValidEntry)>;
using TFEValidationErrorEvent =
    std::function<void(ui::TComponent* Sender, std::uint16_t ErrorCode, const std::string& ErrorMsg)>;

class TO32CustomFlexEdit : public TO32CustomEdit, public IValidationOwner {
public:
    explicit TO32CustomFlexEdit(ui::TComponent* AOwner);
    ~TO32CustomFlexEdit() override;

    // The lines joined with CR LF.
    std::string Text() const { return TCustomEdit::Text(); }
    // A single-line edit turns each line break into one blank (none where a
    // blank or a break is beside it already).
    void SetText(const std::string& Value);

    TFlexEditStrings& Strings() { return *FStrings; }
    void SetStrings(const std::string& Lines);

    ui::TAlignment Alignment() const { return TCustomEdit::Alignment(); }
    void SetAlignment(ui::TAlignment Value);
    TO32Borders& Borders() { return *FBorders; }
    const TO32Borders& Borders() const { return *FBorders; }
    const ui::TBitmap& ButtonGlyph() const { return *FButtonGlyph; }
    void SetButtonGlyph(const ui::TBitmap* Value);
    TOvcEfColors& EFColors() { return *FEFColors; }
    const TOvcEfColors& EFColors() const { return *FEFColors; }
    TO32EditLines& EditLines() { return *FEditLines; }
    const TO32EditLines& EditLines() const { return *FEditLines; }
    TO32PopupAnchor PopupAnchor() const { return FPopupAnchor; }
    void SetPopupAnchor(TO32PopupAnchor Value) { FPopupAnchor = Value; }
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool Value);
    TFlexEditValidatorOptions& Validation() { return *FValidation; }
    const TFlexEditValidatorOptions& Validation() const { return *FValidation; }
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value);
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    void SetPasswordChar(char16_t Value);

    // The colour the user chose (the control's own colour may show the
    // error or disabled pair at the moment).
    ui::TColor UserColor() const { return FColor; }

    // Values of the text.
    bool AsBoolean() const;
    void SetAsBoolean(bool Value);
    bool AsYesNo() const;
    void SetAsYesNo(bool Value);
    // 0 when the text is no date-time.
    rtl::TDateTime AsDateTime() const;
    void SetAsDateTime(rtl::TDateTime Value);
    // -1 when the text is empty or no number (see HasFloatValue).
    double AsFloat() const;
    void SetAsFloat(double Value);
    double AsExtended() const { return AsFloat(); }
    void SetAsExtended(double Value) { SetAsFloat(Value); }
    int AsInteger() const;
    void SetAsInteger(int Value);
    // Whether the text is a number (an integer): tells an empty or
    // non-numeric text, which AsFloat (AsInteger) gives as -1, from -1.
    bool HasFloatValue() const;
    bool HasIntegerValue() const;
    // A day number 0..876581 (-1 otherwise), written as a date in the
    // picture Validation.Mask; a value out of range empties the text.
    std::int32_t AsStDate() const;
    void SetAsStDate(std::int32_t Value);
    // Seconds of the day 0..86399 (-1 otherwise), written as a time in the
    // picture Validation.Mask; a value out of range empties the text.
    std::int32_t AsStTime() const;
    void SetAsStTime(std::int32_t Value);
    // The text, as a text value.
    TEntryVariant AsVariant() const;
    // The value as text (Booleans "True"/"False", numbers and dates by the
    // program-wide settings); an empty value empties the text.
    void SetAsVariant(const TEntryVariant& Value);

    // Runs the check now: true when valid.
    virtual bool Validate();
    // Puts back the last valid text, the caret where it is.
    virtual void Restore();
    void ButtonClick();
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdating > 0; }
    // The width the button takes (0 without it).
    int ButtonWidth() const;
    // The code of the last check, 0 when valid.
    int ValidationError() const { return FValidationError; }
    bool LastCheckValid() const { return feValid; }
    int DisplayedLines() const { return FDisplayedLines; }
    // imDisable turns the input method off for the edit.
    ui::TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(ui::TImeMode Value);

    std::uint16_t ValidationRequest() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    ui::TNotifyEvent AfterValidation;
    ui::TNotifyEvent BeforeValidation;
    TO32feButtonClickEvent OnButtonClick;
    TFEUserValidationEvent OnUserValidation;
    TFEValidationErrorEvent OnValidationError;

protected:
    friend class TO32EditLines;
    friend class TFlexEditStrings;

    bool MultiLine() const override;
    bool WrapLines() const override { return FWordWrap; }
    void Loaded() override;
    void CreateWnd() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void Paint() override;
    void KeyPress(char16_t& Key) override;
    ui::TDialogCodes DialogCodes() const override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void EnabledChanged() override;
    void ColorChanged() override;
    void FontChanged() override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual void DoOnChange();
    virtual void GlyphChanged() {}
    virtual bool IsButtonEnabled() const { return !ReadOnly(); }

    void ApplyMaxLines(int Value);
    void AdjustHeight();
    void ChangeDisplayedLines(int Lines);
    void LayoutButton();
    void ApplyStateColors();
    // Rebuilds the window keeping the text.
    void RebuildKeepingText();
    void SaveLastValidText();

    std::unique_ptr<TO32Borders> FBorders;
    TO32FEButton* FButton = nullptr;
    std::unique_ptr<ui::TBitmap> FButtonGlyph;
    // Set while the program's own text is checked: no beep.
    bool FQuietCheck = false;
    ui::TImeMode FImeMode = ui::TImeMode::imDontCare;
    std::unique_ptr<TO32EditLines> FEditLines;
    std::unique_ptr<TOvcEfColors> FEFColors;
    int FDisplayedLines = 1;
    int FMaxLines = 3;
    std::unique_ptr<TFlexEditStrings> FStrings;
    TO32PopupAnchor FPopupAnchor = TO32PopupAnchor::paLeft;
    bool FShowButton = false;
    bool FWordWrap = false;
    bool FWantReturns = false;
    bool FWantTabs = false;
    bool FMouseInControl = false;
    std::unique_ptr<TFlexEditValidatorOptions> FValidation;
    int FValidationError = 0;
    std::string FSaveEdit;
    bool FCreating = true;
    ui::TColor FColor = ui::clWindow;
    ui::TColor FFontColor = ui::clWindowText;
    int FUpdating = 0;
    bool feValid = true;
    // Invalid text the program set, kept and shown in the error colours.
    bool FKeptInvalid = false;
    // The validator type already reported as unknown.
    std::string FReportedValidatorType;
    // While the state colours are applied, colour and font changes are not
    // the user's choice.
    int FPainting = 0;
};

class TO32FlexEdit : public TO32CustomFlexEdit {
public:
    using TO32CustomFlexEdit::TO32CustomFlexEdit;
};

}  // namespace vxl
