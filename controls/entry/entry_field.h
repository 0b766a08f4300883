#pragma once
// The base of keyboard-command-driven entry fields. It keeps the edit text
// with its picture and options (TEntryFieldModel), the bounds, the
// selection and the insert mode; it turns keys and mouse actions into
// commands through the controller's command processor, filters them and
// hands them to the field kind's ApplyCommand. Field kinds supply the three
// operations that carry out a command, check the contents and step the
// value, and override MoveValue to convert between text and value.
//
// - ccUndo arrives as ccRestore; Ins does nothing while a force option is on.
// - A read-only field beeps on editing commands and lets moves through.
// - Commands from 256 up fire OnUserCommand; the field kind then gets 254.
// - A selection is clamped to the text; a numeric-class field keeps (0, 255)
//   for its whole text, and the copy clamps it to the text first.
// - Error reports and focus-back requests are posted bound to the field:
//   a field freed before they run is never touched.
//
// Focus: entering tells the controller (pre-edit notice), saves the text
// for Restore, places the caret by the options and, with the controller's
// efoAutoSelect, selects everything; leaving runs the exit check and tells
// the controller (post-edit notice). A failed check keeps the caret where it
// was and asks for the focus back; the field is then entered again without a
// new notice, and the press of the control that took the focus meanwhile is
// cancelled (its release clicks nothing). The window losing activation is no
// exit: nothing is checked. Leaving lets go of the mouse capture.
// The caret (a TOvcCaretPair) shows only while the field has the focus.
//
// Painting: the display text (control characters as letters, a zero shown
// as blanks by ZeroDisplay while unfocused) from the scroll offset, the
// selection in the highlight colours, control characters in
// ControlCharColor, the error and disabled colours, then the border lines.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "controls/entry/carets.h"
#include "controls/entry/color_pairs.h"
#include "controls/entry/component_bases.h"
#include "controls/entry/controller.h"
#include "controls/entry/entry_field_model.h"
#include "controls/entry/entry_field_values.h"
#include "controls/entry/entry_variant.h"
#include "platform/rtl/date_time.h"
#include "platform/ui/edit.h"
#include "platform/ui/input_method.h"
#include "platform/ui/menus.h"

namespace vxl {

class TOvcIntlSup;
class TOvcUserData;

using TValidationErrorEvent = std::function<void(ui::TComponent* Sender, int ErrorCode, const std::string& ErrorMsg)>;
using TUserCommandEvent = std::function<void(ui::TComponent* Sender, std::uint16_t Command)>;
using TUserValidationEvent = std::function<void(ui::TComponent* Sender, int& ErrorCode)>;

// What a field kind receives after a user command (256 and up) fired
// OnUserCommand.
inline constexpr std::uint16_t ccAfterUserCommand = ccNoMatch;
// A typed character (the key press), handed along with its code.
inline constexpr std::uint16_t ccTypedChar = 249;
// Mouse commands: a press of the primary button, a move with it held, a
// double-click (positions in the message).
inline constexpr std::uint16_t ccMouse = 250;
inline constexpr std::uint16_t ccMouseMove = 251;
inline constexpr std::uint16_t ccDblClk = 253;

// When a zero value shows as blanks (numeric data types, while unfocused).
enum class TZeroDisplay : std::uint8_t { zdShow, zdHide, zdHideUntilModified };

// The field's state flags.
enum class TsefOption : std::uint8_t {
    sefValPending, sefInvalid, sefNoHighlight, sefIgnoreFocus, sefValidating, sefModified, sefEverModified,
    sefFixSemiLits, sefHexadecimal, sefOctal, sefBinary, sefNumeric, sefRealVar, sefNoLiterals, sefHaveFocus,
    sefRetainPos, sefErrorPending, sefInsert, sefLiteral, sefAcceptChar, sefCharOK, sefUpdating, sefGettingValue,
    sefUserValidating, sefNoUserValidate
};
using TsefOptions = ui::TSet<TsefOption>;

// What comes with a command: the character of a key or a typed character,
// the text to insert (ccPaste), the position of a mouse command in client
// coordinates.
struct TEntryCommandMsg {
    char16_t CharCode = 0;
    std::u16string Text;
    ui::TPoint MousePos;
    ui::TShiftState Shift;
};

// A value moved between the field and a caller: size DataSize bytes, laid
// out as the data type's value (a String as zero-terminated UTF-16).
enum class TMoveDirection : std::uint8_t { mdSize, mdGet, mdSet };


class TOvcBaseEntryField : public TOvcCustomControlEx, public IOvcValidatedField {
public:
    explicit TOvcBaseEntryField(ui::TComponent* AOwner);
    ~TOvcBaseEntryField() override;

    TEntryFieldModel& Model() { return model_; }
    const TEntryFieldModel& Model() const { return model_; }
    TOvcEntryFieldOptions Options() const { return model_.Options(); }
    void SetOptions(TOvcEntryFieldOptions Value);
    std::u16string EditString() const { return model_.EditText(); }
    // The text as it is painted (control characters as letters; blanks for
    // a hidden zero).
    std::u16string DisplayString() const { return BuildDisplayText(); }
    int MaxLength() const { return model_.MaxLength(); }
    // While loading the value is kept as given (brought into range when
    // loading ends); otherwise as TEntryFieldModel::SetMaxLength, then the
    // window is made again.
    void SetMaxLength(int Value);
    int DataSize() const { return model_.DataSize(); }
    TsefOptions StateFlags() const { return sefOptions; }

    // Properties.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    TOvcBorders& Borders() { return *FBorders; }
    ui::TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(ui::TBorderStyle Value);
    // A sunken frame (with bsSingle) instead of a plain line.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    const TOvcCaretRef& CaretIns() const { return efCaret->InsCaretType(); }
    void SetCaretIns(const TOvcCaretRef& Value) { efCaret->SetInsCaretType(Value); }
    const TOvcCaretRef& CaretOvr() const { return efCaret->OvrCaretType(); }
    void SetCaretOvr(const TOvcCaretRef& Value) { efCaret->SetOvrCaretType(Value); }
    TOvcCaretPair& Caret() { return *efCaret; }
    ui::TColor ControlCharColor() const { return FCtrlColor; }
    void SetControlCharColor(ui::TColor Value) { FCtrlColor = Value; }
    int DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(std::uint8_t Value);
    TOvcEfColors& EFColors() { return *FEFColors; }
    char16_t PadChar() const { return FPadChar; }
    void SetPadChar(char16_t Value);
    char16_t PasswordChar() const { return FPasswordChar; }
    // u'\0' removes efoPasswordMode.
    void SetPasswordChar(char16_t Value);
    int TextMargin() const { return FTextMargin; }
    // Taken only above 1.
    void SetTextMargin(int Value);
    // imDisable turns the input method off for the field; a composition
    // otherwise shows in the field's font.
    ui::TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(ui::TImeMode Value);
    bool Uninitialized() const { return FUninitialized; }
    void SetUninitialized(bool Value) override;
    TZeroDisplay ZeroDisplay() const { return FZeroDisplay; }
    void SetZeroDisplay(TZeroDisplay Value);
    double ZeroDisplayValue() const { return FZeroDisplayValue; }
    void SetZeroDisplayValue(double Value);
    // nullptr stands for the program's default.
    TOvcIntlSup& IntlSupport() const;
    void SetIntlSupport(TOvcIntlSup* Value) { FIntlSup = Value; }
    TOvcUserData& UserData() const;
    void SetUserData(TOvcUserData* Value) { FUserData = Value; }
    // The first year of two-digit years: the field's own, else OnGetEpoch's,
    // else its own controller's.
    int Epoch() const;
    // 0 or 1600 .. 3999; a value equal to the own controller's becomes 0.
    void SetEpoch(int Value);

    // Bounds as text in the field's data type; a text that does not convert
    // raises EInvalidRangeValue and keeps the bound. Ignored while loading.
    std::u16string RangeHi() const;
    std::u16string RangeLo() const;
    void SetRangeHiText(const std::u16string& Value);
    void SetRangeLoText(const std::u16string& Value);
    const TRangeType& RangeHiBound() const { return efRangeHi; }
    const TRangeType& RangeLoBound() const { return efRangeLo; }
    void SetRangeHi(const TRangeType& Value) { efRangeHi = NormalizeRange(Value, model_.DataType()); }
    void SetRangeLo(const TRangeType& Value) { efRangeLo = NormalizeRange(Value, model_.DataType()); }
    // The stored bounds ("RangeHigh", "RangeLow").
    void WriteRangeHigh(rtl::TStream& s) const { WriteRange(s, efRangeHi); }
    void WriteRangeLow(rtl::TStream& s) const { WriteRange(s, efRangeLo); }
    bool ReadRangeHigh(rtl::TStream& s) { return ReadRange(s, efRangeHi, model_.DataType(), true); }
    bool ReadRangeLow(rtl::TStream& s) { return ReadRange(s, efRangeLo, model_.DataType(), false); }
    // The first value of the data type from the bounds, moved into the text.
    void SetInitialValue();

    // The value. GetValue checks the contents first and returns the error
    // code (Data untouched) or 0; Data holds DataSize bytes.
    int GetValue(void* Data);
    void SetValue(const void* Data);
    // Typed access; EInvalidDataType for a data type an accessor does not
    // serve. Getters give 0 (-1 for dates and times) when the check fails.
    bool AsBoolean();
    void SetAsBoolean(bool Value);
    std::int32_t AsCents();
    void SetAsCents(std::int32_t Value);
    rtl::TDateTime AsDateTime();
    void SetAsDateTime(rtl::TDateTime Value);
    double AsExtended();
    void SetAsExtended(double Value);
    double AsFloat();
    void SetAsFloat(double Value);
    std::int32_t AsInteger();
    void SetAsInteger(std::int32_t Value);
    std::int32_t AsOvcDate();
    void SetAsOvcDate(std::int32_t Value);
    std::int32_t AsOvcTime();
    void SetAsOvcTime(std::int32_t Value);
    std::u16string AsString();
    // EEntryFieldError when the text does not convert (value unchanged).
    void SetAsString(const std::u16string& Value);
    // The field's text is its AsString. Setting it (once the window
    // exists) selects the whole text and pastes the new one in, as typing
    // it over would; a read-only field refuses it. Both override the
    // framework's, so a base reference (and Caption) reaches them too.
    std::string Text() const override;
    void SetText(const std::string& Value) override;
    // Booleans as bool, integers as std::int32_t, floats as double, every
    // other type as its AsString.
    TEntryVariant AsVariant();
    // Through the accessor of the variant's kind when the data type has it,
    // else AsString of its text; empty, byte and 64-bit values change
    // nothing.
    void SetAsVariant(const TEntryVariant& Value);
    // Steps the value (by the field kind) and removes the selection.
    void IncreaseValue(bool Wrap, double Delta);
    void DecreaseValue(bool Wrap, double Delta);
    // True when the field (creating its window) holds only blanks.
    bool FieldIsEmpty();
    // The edit text without what the picture adds (the base: as it is).
    virtual std::u16string GetStrippedEditString() const { return model_.EditText(); }
    // Takes at most MaxLength characters of S as the edit text.
    virtual void MergeWithPicture(const std::u16string& S) { model_.SetEditText(S); }

    // Commands.
    void ProcessCommand(std::uint16_t Cmd, char16_t CharCode = 0);
    void SetSelection(int Start, int Stop);
    int SelectionStart() const { return efSelStart; }
    int SelectionEnd() const { return efSelEnd; }
    int SelectionLength() const { return efSelEnd - efSelStart; }
    // An empty selection at Value; a selection of Value characters from
    // the start. Both repaint.
    void SetSelectionStart(int Value);
    void SetSelectionLength(int Value);
    // The selected characters of the edit text (at most 255); setting one
    // replaces the selection by at most 255 characters, as a paste does.
    std::u16string SelectedText() const;
    void SetSelectedText(const std::u16string& Value);
    // Only once the window exists; repaints.
    void SelectAll();
    void Deselect() { SetSelection(0, 0); }
    // The selected characters as they show, with control characters raw.
    std::u16string SelectedDisplayText() const;
    // These four do nothing until the window exists.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Deletes the selection (the cut command without the copy).
    void ClearSelection();
    // Empties the text (also of a read-only field) without OnChange.
    void ClearContents();
    // Puts back the text the field had when it was entered, selected.
    void Restore();
    // The caret index while focused, else -1; set only while focused.
    int CurrentPos() const;
    void SetCurrentPos(int Value);
    // Moves the caret by commands (only while focused).
    void MoveCaret(int Delta);
    void MoveCaretToEnd() { PlaceCaretAtEnd(); }
    void MoveCaretToStart() { PlaceCaretAtStart(); }
    void ResetCaret() { PlaceCaretByOption(); }
    // The first character shown at the left edge.
    int ScrollOffset() const { return efHOffset; }
    // Pixels from the top of the client area to the text.
    int TopMargin() const { return efTopMargin; }
    // Whether the text is drawn right-aligned now.
    bool RightAlignActive() const { return efRightAlignActive; }

    bool InsertMode() const;
    void SetInsertMode(bool Value);
    bool Modified() const { return sefOptions.contains(TsefOption::sefModified); }
    void SetModified(bool Value);
    bool EverModified() const
    {
        return sefOptions.contains(TsefOption::sefEverModified) || sefOptions.contains(TsefOption::sefModified);
    }
    void SetEverModified(bool Value);
    int LastError() const override { return FLastError; }

    // Checks the contents; with ReportError an error is reported later
    // (posted). Returns the error code, 0 when valid.
    int ValidateContents(bool ReportError) override;
    // Reports the error once the present event is over (bound to the field).
    void PostErrorReport(int ErrorCode) override;
    bool ValidateSelf() { return ValidateContents(!Options().contains(TOvcEntryFieldOption::efoSoftValidation)) == 0; }
    // The exit check: on an error the field asks for the focus back and
    // reports the error once (posted, bound to the field).
    bool ExitCheck(bool Leaving);
    bool IsValid() const { return !sefOptions.contains(TsefOption::sefInvalid); }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Repaints under the new name.
    void SetName(const std::string& value) override;
    // A menu of the program's own for the right button; the field's editing
    // menu shows only while none is assigned. Cleared when the menu is freed.
    ui::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(ui::TPopupMenu* Value);

    ui::TNotifyEvent OnChange;
    TValidationErrorEvent OnError;
    TGetEpochEvent OnGetEpoch;
    TUserCommandEvent OnUserCommand;
    TUserValidationEvent OnUserValidation;

protected:
    // The three operations of a field kind.
    virtual void ApplyCommand(std::uint16_t Cmd, const TEntryCommandMsg& Msg) = 0;
    virtual int CheckContents() = 0;
    virtual void StepValue(bool Wrap, double Delta) = 0;
    // Moves the value between the text and Data; field kinds convert and
    // then call this, which returns DataSize and, after mdSet, does the
    // bookkeeping of a value set by the program.
    virtual int MoveValue(void* Data, TMoveDirection Direction);
    // The caret's index rules.
    virtual void PlaceCaretAtEnd();
    virtual void PlaceCaretAtStart();
    virtual void PlaceCaretByOption();
    virtual int FirstEditablePos() const { return 0; }
    virtual bool IsBlank() const;
    virtual std::u16string BuildDisplayText() const;
    virtual bool IsReadOnlyField() const { return Options().contains(TOvcEntryFieldOption::efoReadOnly); }
    // Fires OnChange unless the program is setting the text.
    void NotifyChange();
    void NotifyUserValidation(int& ErrorCode);
    // A new picture for the field's mask: the value is taken out under the
    // old picture and put back under the new one, so the text is rebuilt.
    // An empty picture changes nothing; while loading the picture is only
    // stored.
    virtual void ReplacePicture(const std::u16string& NewPicture);
    // Moves the focus to the next or previous control of the parent form
    // once the present event is over (nothing without a form).
    virtual void FocusNextControl();
    virtual void FocusPrevControl();
    // Places the caret (and scrolls) after the index or text changed;
    // true when the scroll offset changed.
    bool PositionCaret(bool ResetOffset);
    // Height from the font when AutoSize is on.
    void FitHeight();
    void ComputeTopMargin();

    void Loaded() override;
    // A field freed while it has the focus leaves it first (no check: the
    // value goes with the field).
    void BeforeDestruction() override;
    void Notification(ui::TComponent* component, ui::TOperation operation) override;
    void CreateWnd() override;
    void Paint() override;
    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    // The right button brings up the editing menu.
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void EnabledChanged() override;
    void FontChanged() override;
    void Resize() override;
    ui::TDialogCodes DialogCodes() const override;

    void DispatchCommand(std::uint16_t Cmd, const TEntryCommandMsg& Msg = {});
    void ReportError(int Code);
    TRangeTextFormat RangeFormat() const;

    // The edit text, the caret index and the selection, for field kinds.
    int efHPos = 0;
    int efHOffset = 0;
    int efSelStart = 0;
    int efSelEnd = 0;
    TsefOptions sefOptions;

private:
    class TValueGuard;
    bool IsEditingCommand(std::uint16_t Cmd) const;
    bool ForcedMode() const;
    // The required-value check, then the field kind's.
    int RunChecks();
    void CopySelection();
    // The new text of the window (select all, then paste it in).
    void SetWindowText(const std::u16string& Text);
    std::uint8_t Type() const { return model_.DataType() & 0x3F; }
    void RequireType(std::initializer_list<std::uint8_t> Types) const;
    // The value read into a bound-sized buffer; false (and FLastError) when
    // the check fails.
    bool ReadValue(TRangeType& Value);
    void WriteValue(const TRangeType& Value);
    // Whether the number shown counts as the zero ZeroDisplay hides.
    bool HidesZero() const;
    // Frame width of the border style; the client area lies inside it.
    int FrameWidth() const;
    // The client area inside the frame.
    int ClientTextWidth() const;
    int ClientTextHeight() const;
    int LeftMargin() const;
    int RightMargin() const;
    int TextWidthOf(const std::u16string& s) const;
    void PaintText(ui::TCanvas& canvas);
    void DrawBorders(ui::TCanvas& canvas) const;
    void DrawFrame(ui::TCanvas& canvas) const;
    void BordersChanged();
    bool SameFormAs(ui::TWinControl* other) const;
    bool Designing() const { return ComponentState().contains(ui::TComponentStateItem::csDesigning); }
    // The picture painted at design time.
    std::u16string DesignTimeMask() const;

    TEntryFieldModel model_;
    TRangeType efRangeHi;
    TRangeType efRangeLo;
    bool FAutoSize = true;
    std::unique_ptr<TOvcBorders> FBorders;
    ui::TBorderStyle FBorderStyle = ui::TBorderStyle::bsSingle;
    bool FCtl3D = true;
    ui::TColor FCtrlColor = 0x0000FF;
    std::uint8_t FDecimalPlaces = 0;
    std::unique_ptr<TOvcEfColors> FEFColors;
    int FEpoch = 0;
    TOvcIntlSup* FIntlSup = nullptr;
    int FLastError = 0;
    char16_t FPadChar = u' ';
    char16_t FPasswordChar = u'*';
    int FTextMargin = 2;
    bool FUninitialized = false;
    ui::TImeMode FImeMode = ui::TImeMode::imDontCare;
    TOvcUserData* FUserData = nullptr;
    TZeroDisplay FZeroDisplay = TZeroDisplay::zdShow;
    double FZeroDisplayValue = 0;
    std::unique_ptr<TOvcCaretPair> efCaret;
    bool efRightAlignActive = false;
    std::optional<std::u16string> efSaveEdit;
    int efTopMargin = 0;
    bool FFittingHeight = false;
    ui::TPopupMenu* FPopupMenu = nullptr;
    // The editing menu, made again each time it is shown.
    ui::TOwned<ui::TPopupMenu> efMenu;
};

}  // namespace vxl
