#pragma once
// The base of keyboard-command-driven entry fields. It keeps the edit text
// with its picture and options (TEntryFieldModel), the bounds, the
// selection and the insert mode; it turns keys into commands through the
// controller's command processor, filters them and hands them to the
// field kind's ApplyCommand. Field kinds supply the three operations that
// carry out a command, check the contents and step the value.
//
// - ccUndo arrives as ccRestore; Ins does nothing while a force option is on.
// - A read-only field beeps on editing commands and lets moves through.
// - Commands from 256 up fire OnUserCommand; the field kind then gets 254.
// - A selection is clamped to the text; a numeric-class field keeps (0, 255)
//   for its whole text, and the copy clamps it to the text first.
// - Error reports and focus-back requests are posted bound to the field:
//   a field freed before they run is never touched.
#include <cstdint>
#include <functional>
#include <string>

#include "controls/entry/component_bases.h"
#include "controls/entry/controller.h"
#include "controls/entry/entry_field_model.h"
#include "controls/entry/entry_field_values.h"

namespace vxl {

using TValidationErrorEvent = std::function<void(ui::TComponent* Sender, int ErrorCode, const std::string& ErrorMsg)>;
using TUserCommandEvent = std::function<void(ui::TComponent* Sender, std::uint16_t Command)>;

// What a field kind receives after a user command (256 and up) fired
// OnUserCommand.
inline constexpr std::uint16_t ccAfterUserCommand = ccNoMatch;
// A typed character (the key press), handed along with its code.
inline constexpr std::uint16_t ccTypedChar = 249;

class TOvcBaseEntryField : public TOvcCustomControlEx {
public:
    explicit TOvcBaseEntryField(ui::TComponent* AOwner);

    TEntryFieldModel& Model() { return model_; }
    const TEntryFieldModel& Model() const { return model_; }
    TOvcEntryFieldOptions Options() const { return model_.Options(); }
    void SetOptions(TOvcEntryFieldOptions Value);
    std::u16string EditString() const { return model_.EditText(); }

    // Bounds as text in the field's data type; a text that does not convert
    // raises EInvalidRangeValue and keeps the bound.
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

    // Commands.
    void ProcessCommand(std::uint16_t Cmd, char16_t CharCode = 0);
    void SetSelection(int Start, int Stop);
    int SelectionStart() const { return efSelStart; }
    int SelectionEnd() const { return efSelEnd; }
    int SelectionLength() const { return efSelEnd - efSelStart; }
    void SelectAll() { SetSelection(0, MaxEditLen); }
    void Deselect() { SetSelection(0, 0); }
    // The selected characters as they show, with control characters raw.
    std::u16string SelectedDisplayText() const;
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    bool InsertMode() const;
    void SetInsertMode(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    bool EverModified() const { return FEverModified || FModified; }
    int LastError() const { return FLastError; }

    // Checks the contents; with ReportError an error is reported later
    // (posted). Returns the error code, 0 when valid.
    int ValidateContents(bool ReportError);
    // The exit check: on an error the field asks for the focus back and
    // reports the error once (posted, bound to the field).
    bool ExitCheck(bool Leaving);
    bool IsValid() const { return !FInvalid; }

    ui::TNotifyEvent OnChange;
    TValidationErrorEvent OnError;
    TUserCommandEvent OnUserCommand;

protected:
    // The three operations of a field kind.
    virtual void ApplyCommand(std::uint16_t Cmd, char16_t CharCode, const std::u16string& Text) = 0;
    virtual int CheckContents() = 0;
    virtual void StepValue(bool Wrap, double Delta) = 0;
    // Moves a value of the data type into the text; the base moves nothing.
    virtual void MoveValueIn(const TRangeType& Value) { (void)Value; }

    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void KeyPress(char16_t& key) override;

    void DispatchCommand(std::uint16_t Cmd, char16_t CharCode = 0, const std::u16string& Text = {});
    void ReportError(int Code);
    TRangeTextFormat RangeFormat() const;

private:
    bool IsEditingCommand(std::uint16_t Cmd) const;
    bool ForcedMode() const;
    // The required-value check, then the field kind's.
    int RunChecks();
    void CopySelection();

    TEntryFieldModel model_;
    TRangeType efRangeHi;
    TRangeType efRangeLo;
    int efSelStart = 0;
    int efSelEnd = 0;
    bool FInsert = true;
    bool FModified = false;
    bool FEverModified = false;
    bool FInvalid = false;
    bool FErrorPending = false;
    int FLastError = 0;
};

}  // namespace vxl
