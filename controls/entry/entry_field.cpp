#include "controls/entry/entry_field.h"

#include <algorithm>

#include "controls/entry/command_tables.h"
#include "controls/entry/entry_exceptions.h"
#include "controls/entry/wide_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"

namespace vxl {

using O = TOvcEntryFieldOption;

TOvcBaseEntryField::TOvcBaseEntryField(ui::TComponent* AOwner) : TOvcCustomControlEx(AOwner)
{
    SetBounds(Left(), Top(), 130, 25);
    SetTabStop(true);
}

void TOvcBaseEntryField::SetOptions(TOvcEntryFieldOptions Value)
{
    model_.SetOptions(Value);
    Invalidate();
}

TRangeTextFormat TOvcBaseEntryField::RangeFormat() const
{
    TRangeTextFormat f;
    f.Picture = model_.Picture();
    f.MaxLength = model_.MaxLength();
    return f;
}

std::u16string TOvcBaseEntryField::RangeHi() const { return RangeToText(efRangeHi, model_.DataType(), RangeFormat()); }
std::u16string TOvcBaseEntryField::RangeLo() const { return RangeToText(efRangeLo, model_.DataType(), RangeFormat()); }

void TOvcBaseEntryField::SetRangeHiText(const std::u16string& Value)
{
    if (!TextToRange(Value, model_.DataType(), RangeFormat(), efRangeHi))
        throw EInvalidRangeValue(model_.DataType() & 0x3F);
}

void TOvcBaseEntryField::SetRangeLoText(const std::u16string& Value)
{
    if (!TextToRange(Value, model_.DataType(), RangeFormat(), efRangeLo))
        throw EInvalidRangeValue(model_.DataType() & 0x3F);
}

void TOvcBaseEntryField::SetInitialValue() { MoveValueIn(InitialValue(model_.DataType(), efRangeLo, efRangeHi)); }

bool TOvcBaseEntryField::ForcedMode() const
{
    return model_.Options().contains(O::efoForceInsert) || model_.Options().contains(O::efoForceOvertype);
}

bool TOvcBaseEntryField::IsEditingCommand(std::uint16_t Cmd) const
{
    return Cmd == ccBack || (Cmd >= ccCtrlChar && Cmd <= ccDelWord) || Cmd == ccInc || Cmd == ccPaste ||
           Cmd == ccRestore || Cmd == ccTypedChar;
}

void TOvcBaseEntryField::DispatchCommand(std::uint16_t Cmd, char16_t CharCode, const std::u16string& Text)
{
    if (Cmd == ccTypedChar && CharCode == 0) return;
    if (model_.Options().contains(O::efoReadOnly) && IsEditingCommand(Cmd)) {
        if (Controller()->EntryOptions().contains(TOvcBaseEFOption::efoBeepOnError)) ui::MessageBeep(0);
        return;
    }
    if (Cmd >= ccUserFirst) {
        if (OnUserCommand) OnUserCommand(this, Cmd);
        Cmd = ccAfterUserCommand;
    }
    ApplyCommand(Cmd, CharCode, Text);
}

void TOvcBaseEntryField::ProcessCommand(std::uint16_t Cmd, char16_t CharCode) { DispatchCommand(Cmd, CharCode); }

void TOvcBaseEntryField::KeyDown(std::uint16_t& key, ui::TShiftState shift)
{
    TOvcCustomControlEx::KeyDown(key, shift);
    if (key == 0 || key == ui::VK_SHIFT) return;
    std::uint16_t cmd = Controller()->EntryCommands().TranslateKey(key, shift);
    if (cmd == ccUndo) cmd = ccRestore;
    switch (cmd) {
    case ccNone: return;
    case ccIns:
        if (ForcedMode()) return;
        break;
    case ccCopy: CopyToClipboard(); return;
    case ccCut: CutToClipboard(); return;
    case ccPaste: PasteFromClipboard(); return;
    default: break;
    }
    DispatchCommand(cmd);
}

void TOvcBaseEntryField::KeyPress(char16_t& key)
{
    TOvcCustomControlEx::KeyPress(key);
    DispatchCommand(ccTypedChar, key);
}

void TOvcBaseEntryField::SetSelection(int Start, int Stop)
{
    if (Stop < Start) return;
    const int len = static_cast<int>(model_.EditText().size());
    Start = std::clamp(Start, 0, len);
    Stop = std::clamp(Stop, 0, len);
    if (model_.FieldClass() == fcNumeric && Start != Stop) {
        Start = 0;
        Stop = MaxEditLen;
    }
    efSelStart = Start;
    efSelEnd = Stop;
}

std::u16string TOvcBaseEntryField::SelectedDisplayText() const
{
    // A numeric field's whole-text selection (0, 255) reaches past the
    // text: take only what the text holds.
    const std::u16string& edit = model_.EditText();
    const std::size_t len = edit.size();
    const std::size_t start = std::min<std::size_t>(static_cast<std::size_t>(efSelStart), len);
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(efSelEnd), len);
    if (start >= end) return {};
    std::u16string shown = CaretNotation(edit).substr(start, end - start);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (edit[start + i] >= 1 && edit[start + i] < 32) shown[i] = edit[start + i];
    return shown;
}

void TOvcBaseEntryField::CopySelection()
{
    const std::u16string text = SelectedDisplayText();
    if (!text.empty()) ui::Clipboard().SetAsText(ToUtf8(text));
}

void TOvcBaseEntryField::CopyToClipboard()
{
    CopySelection();
    DispatchCommand(ccCopy);
}

void TOvcBaseEntryField::CutToClipboard()
{
    CopySelection();
    DispatchCommand(ccCut);
}

void TOvcBaseEntryField::PasteFromClipboard()
{
    if (!ui::Clipboard().HasText()) return;
    DispatchCommand(ccPaste, 0, ToUtf16(ui::Clipboard().AsText()));
}

bool TOvcBaseEntryField::InsertMode() const { return ControllerAssigned() ? OwnController()->InsertMode() : FInsert; }

void TOvcBaseEntryField::SetInsertMode(bool Value)
{
    if (Value == FInsert) return;
    FInsert = Value;
    Controller()->SetInsertMode(Value);
}

void TOvcBaseEntryField::SetModified(bool Value)
{
    FModified = Value;
    if (Value) FEverModified = true;
}

int TOvcBaseEntryField::RunChecks()
{
    const auto opts = model_.Options();
    if (opts.contains(O::efoInputRequired) && !opts.contains(O::efoReadOnly)) {
        std::u16string t = model_.EditText();
        if (TrimSpacesPChar(t).empty()) return 258;
    }
    return CheckContents();
}

int TOvcBaseEntryField::ValidateContents(bool ReportError)
{
    if (!Visible() || !Enabled() || !Parent()) return 0;
    const bool wasValid = IsValid();
    const auto opts = model_.Options();
    FLastError = RunChecks();
    if (ReportError && FLastError != 0) {
        const int code = FLastError;
        ui::PostCall(this, [this, code] { this->ReportError(code); });
    }
    if (FLastError == 0) FInvalid = false;
    else if (opts.contains(O::efoSoftValidation)) FInvalid = true;
    if (wasValid != IsValid()) Invalidate();
    return FLastError;
}

bool TOvcBaseEntryField::ExitCheck(bool Leaving)
{
    if (!Visible() || !Enabled()) return true;
    const auto opts = model_.Options();
    FLastError = RunChecks();
    if (FLastError == 0) {
        FInvalid = false;
        return true;
    }
    if (opts.contains(O::efoSoftValidation)) {
        FInvalid = true;
        if (Leaving) return true;
    }
    FErrorPending = true;
    TOvcController* controller = Controller();
    // Both requests are bound to the field: dropped when it is freed first.
    ui::PostCall(this, [this] {
        if (CanFocus()) SetFocus();
    });
    if (!controller->ErrorPending()) {
        const int code = FLastError;
        ui::PostCall(this, [this, code] { ReportError(code); });
    }
    controller->SetErrorPending(true);
    return false;
}

void TOvcBaseEntryField::ReportError(int Code)
{
    if (Code == 0) return;
    TOvcController* controller = Controller();
    const std::string text = EntryErrorText(Code, controller->ErrorText());
    if (text != controller->ErrorText()) controller->SetErrorText(text);
    if (OnError) OnError(this, Code, text);
    else controller->DoOnError(this, Code, text);
}

}  // namespace vxl
