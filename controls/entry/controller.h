#pragma once
// TOvcController: the hub the entry controls of a form share.
//
// It owns the key-command processor the entry fields translate keys with
// and the timer pool their timed events run on; it keeps the shared insert
// mode and error state and the epoch of two-digit years; and it delivers the
// fields' pre-edit, post-edit and delayed notices and focus corrections after
// the current event has been handled. A notice is queued bound to the
// controller, and the controls it names are held weakly: a controller freed
// meanwhile drops it, and a sender or control freed meanwhile is never
// touched (the notice is dropped, or the control reads as nullptr).
//
// A control finds its controller on its form (FindController) or takes the
// one default controller of the program (GetDefaultController), made on
// first use and freed when the program ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/entry/command_tables.h"
#include "controls/entry/component_bases.h"
#include "controls/entry/timer_pool.h"

namespace vxl {

enum class TOvcBaseEFOption : std::uint8_t {
    efoAutoAdvanceChar, efoAutoAdvanceLeftRight, efoAutoAdvanceUpDown, efoAutoSelect, efoBeepOnError,
    efoInsertPushes
};
using TOvcBaseEFOptions = ui::TSet<TOvcBaseEFOption>;

// What the controller needs of an entry field to validate a form's fields
// (the entry fields implement it).
class IOvcValidatedField {
public:
    virtual ~IOvcValidatedField() = default;
    // Checks the field's contents; 0 when valid, else the error code.
    virtual int ValidateContents(bool ReportError) = 0;
    // The code of the field's last error.
    virtual int LastError() const = 0;
    // Has the field report its error once the present event is over.
    virtual void PostErrorReport(int ErrorCode) = 0;
    virtual void SetUninitialized(bool Value) = 0;
};

using TDataErrorEvent = std::function<void(ui::TComponent* Sender, int ErrorCode, const std::string& ErrorMsg)>;
using TGetEpochEvent = std::function<void(ui::TComponent* Sender, int& Epoch)>;
using TDelayNotifyEvent = std::function<void(ui::TComponent* Sender, int NotifyCode)>;
using TIsSpecialControlEvent =
    std::function<void(ui::TComponent* Sender, ui::TWinControl* Control, bool& Special)>;
using TPostEditEvent = std::function<void(ui::TComponent* Sender, ui::TWinControl* GainingControl)>;
using TPreEditEvent = std::function<void(ui::TComponent* Sender, ui::TWinControl* LosingControl)>;

class TOvcController : public TOvcComponent {
public:
    explicit TOvcController(ui::TComponent* AOwner);
    ~TOvcController() override;

    // The processor the form's fields translate keys with: the controller's
    // own unless another was set. Setting one stores the reference only (the
    // caller keeps it alive and frees it); nullptr goes back to the own one,
    // which lives as long as the controller whatever is set.
    TOvcCommandProcessor& EntryCommands() const { return *FCommands; }
    void SetEntryCommands(TOvcCommandProcessor* Value) { FCommands = Value ? Value : FEntryCommands.get(); }
    TOvcBaseEFOptions EntryOptions() const { return FBaseEFOptions; }
    void SetEntryOptions(TOvcBaseEFOptions Value) { FBaseEFOptions = Value; }
    // FEpoch as OnGetEpoch leaves it (the stored value never changes here).
    int Epoch() const;
    // Values outside 1600 .. 3999 are ignored.
    void SetEpoch(int Value);
    bool ErrorPending() const { return FErrorPending; }
    void SetErrorPending(bool Value) { FErrorPending = Value; }
    const std::string& ErrorText() const { return FErrorText; }
    void SetErrorText(const std::string& Value) { FErrorText = Value; }
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value) { FInsertMode = Value; }
    TOvcTimerPool& TimerPool() const { return *FTimerPool; }

    // Queue OnPreEdit / OnPostEdit with the control (nullptr allowed),
    // whether or not the event is assigned when the notice is queued.
    void DoOnPreEdit(ui::TComponent* Sender, ui::TWinControl* LosingControl);
    void DoOnPostEdit(ui::TComponent* Sender, ui::TWinControl* GainingControl);
    // Queues OnDelayNotify with the low 16 bits of NotifyCode, when assigned.
    void DelayNotify(ui::TComponent* Sender, int NotifyCode);
    // OnError, or an error box with only OK.
    void DoOnError(ui::TComponent* Sender, int ErrorCode, const std::string& ErrorMsg);
    void DoOnTimerTrigger(ui::TComponent* Sender, int Handle, std::uint32_t Interval, int ElapsedTime);
    // Whether the control taking the focus (a Cancel button, say) lets the
    // field skip its validation (OnIsSpecialControl).
    bool IsSpecialButton(ui::TWinControl* Control);

    // On a form: every entry field owned by the form, at any depth.
    void MarkAsUninitialized(bool Uninitialized);
    ui::TWinControl* ValidateEntryFields() { return ValidateEntryFieldsEx(true, true); }
    // The first invalid entry field among the owner form's (visible, enabled)
    // fields, or nullptr; reporting or focusing stops at it.
    ui::TWinControl* ValidateEntryFieldsEx(bool ReportError, bool ChangeFocus);
    ui::TWinControl* ValidateTheseEntryFields(const std::vector<ui::TWinControl*>& Fields);

    TDataErrorEvent OnError;
    TGetEpochEvent OnGetEpoch;
    TDelayNotifyEvent OnDelayNotify;
    TIsSpecialControlEvent OnIsSpecialControl;
    TPostEditEvent OnPostEdit;
    TPreEditEvent OnPreEdit;
    TTriggerEvent OnTimerTrigger;

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    // Queues handler to run later with sender, unless the controller or the
    // sender has gone by then.
    void PostNotice(ui::TComponent* Sender, std::function<void(ui::TComponent*)> handler);
    // Gives the field the focus once the present event is over.
    void PostFocusCorrection(ui::TWinControl* Field);
    bool ReportInvalid(ui::TWinControl* Field, IOvcValidatedField* Checked, bool ReportError, bool ChangeFocus);

    TOvcBaseEFOptions FBaseEFOptions;
    std::unique_ptr<TOvcCommandProcessor> FEntryCommands;
    TOvcCommandProcessor* FCommands = nullptr;
    int FEpoch = 2000;
    bool FErrorPending = false;
    std::string FErrorText;
    bool FInsertMode = true;
    TOvcTimerPool* FTimerPool = nullptr;
};

// The first controller among the form's components, or nullptr.
TOvcController* FindController(const ui::TComponent* Form);
// The program's default controller, made (with no owner) on the first call.
TOvcController* GetDefaultController();
// Fills a controller reference that is nullptr from the form.
void ResolveController(const ui::TComponent* Form, TOvcController*& Controller);
// The controller a control takes when its window is created: the one it has,
// else the first on its form, else (not at design time) the default one.
TOvcController* ResolveControlController(const ui::TControl* Control, TOvcController* Current);

}  // namespace vxl
