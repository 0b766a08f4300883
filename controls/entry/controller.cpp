/*
 * Lets the entry controls of a form share key commands, options, timers and error state, and
 * validates its fields on request. A control gets its controller from ResolveControlController,
 * which tries the form first and the program-wide default last. Pre-edit, post-edit and delayed
 * notices go through PostNotice, which queues them, while errors and timer triggers are passed on
 * at once. Validation hands an invalid field to ReportInvalid, which queues the error report and
 * the focus move. FErrorPending ties these together: once a focus move is queued, later failures
 * stay quiet until a caller clears the flag.
 */
#include "controls/entry/controller.h"

#include <memory>

#include "controls/entry/misc_routines.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace vxl {

namespace {

using TWatch = std::shared_ptr<ui::TComponentWatch>;

TWatch Watch(ui::TComponent* c)
{
    return c ? std::make_shared<ui::TComponentWatch>(c) : nullptr;
}

// The cast is unchecked: pass only watches that were made from a TWinControl.
ui::TWinControl* Alive(const TWatch& w)
{
    return w ? static_cast<ui::TWinControl*>(w->Get()) : nullptr;
}

bool IsFormOrFrame(const ui::TComponent* c)
{
    return dynamic_cast<const ui::TCustomForm*>(c) != nullptr;
}

}  // namespace

// FEntryCommands must stay declared before FCommands in the class: members are initialised in
// declaration order, and FCommands takes its pointer.
TOvcController::TOvcController(ui::TComponent* AOwner)
    : TOvcComponent(AOwner),
      FBaseEFOptions{TOvcBaseEFOption::efoAutoSelect, TOvcBaseEFOption::efoBeepOnError,
                     TOvcBaseEFOption::efoInsertPushes},
      FEntryCommands(std::make_unique<TOvcCommandProcessor>()),
      FCommands(FEntryCommands.get()),
      FEpoch(DefaultEpoch())
{
    FTimerPool = new TOvcTimerPool(this);
    FTimerPool->OnAllTriggers = [this](ui::TComponent* Sender, int Handle, std::uint32_t Interval, int Elapsed) {
        DoOnTimerTrigger(Sender, Handle, Interval, Elapsed);
    };
}

TOvcController::~TOvcController() = default;

int TOvcController::Epoch() const
{
    int epoch = FEpoch;
    // The handler gets a local copy to change, so its answer lasts for this call alone; the range
    // check of SetEpoch is not applied to it.
    if (OnGetEpoch) ui::FireEvent(OnGetEpoch, const_cast<TOvcController*>(this), epoch);
    return epoch;
}

void TOvcController::SetEpoch(int Value)
{
    if (Value != FEpoch && Value >= 1600 && Value <= 3999) FEpoch = Value;
}

void TOvcController::PostNotice(ui::TComponent* Sender, std::function<void(ui::TComponent*)> handler)
{
    const TWatch sender = Watch(Sender);
    ui::PostCall(this, [sender, handler = std::move(handler)] {
        // An empty watch means the caller passed no sender, and the handler still runs, with
        // nullptr. Only a sender that existed and has gone drops the notice.
        ui::TComponent* s = sender ? sender->Get() : nullptr;
        if (sender && !s) return;  // the sender went meanwhile
        handler(s);
    });
}

void TOvcController::DoOnPreEdit(ui::TComponent* Sender, ui::TWinControl* LosingControl)
{
    PostNotice(Sender, [this, control = Watch(LosingControl)](ui::TComponent* s) {
        ui::FireEvent(OnPreEdit, s, Alive(control));
    });
}

void TOvcController::DoOnPostEdit(ui::TComponent* Sender, ui::TWinControl* GainingControl)
{
    PostNotice(Sender, [this, control = Watch(GainingControl)](ui::TComponent* s) {
        ui::FireEvent(OnPostEdit, s, Alive(control));
    });
}

void TOvcController::DelayNotify(ui::TComponent* Sender, int NotifyCode)
{
    if (!OnDelayNotify) return;
    // -1 arrives as 65535 and 0x12345 as 0x2345.
    const int code = NotifyCode & 0xFFFF;
    PostNotice(Sender, [this, code](ui::TComponent* s) { ui::FireEvent(OnDelayNotify, s, code); });
}

void TOvcController::DoOnError(ui::TComponent* Sender, int ErrorCode, const std::string& ErrorMsg)
{
    if (OnError) {
        ui::FireEvent(OnError, Sender, ErrorCode, ErrorMsg);
        return;
    }
    ui::MessageDlgPosHelp(ErrorMsg, ui::TMsgDlgType::mtError, {ui::TMsgDlgBtn::mbOK}, 0, -1, -1, "",
                          ui::TMsgDlgBtn::mbOK);
}

void TOvcController::DoOnTimerTrigger(ui::TComponent* Sender, int Handle, std::uint32_t Interval, int ElapsedTime)
{
    ui::FireEvent(OnTimerTrigger, Sender, Handle, Interval, ElapsedTime);
}

bool TOvcController::IsSpecialButton(ui::TWinControl* Control)
{
    bool special = false;
    if (OnIsSpecialControl) ui::FireEvent(OnIsSpecialControl, this, Control, special);
    return special;
}

void TOvcController::PostFocusCorrection(ui::TWinControl* Field)
{
    ui::PostCall(this, [field = Watch(Field)] {
        ui::TWinControl* f = Alive(field);
        if (!f) return;
        // Show comes first, since a hidden control cannot take the focus; CanFocus is asked
        // afterwards because a disabled field or a hidden parent can still prevent it.
        f->Show();
        if (f->CanFocus()) f->SetFocus();
    });
}

namespace {

// Follows ownership, not the parent chain, and unlike WalkFields also reaches hidden and disabled
// fields and what they own.
void MarkTree(const ui::TComponent* owner, bool Uninitialized)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        ui::TComponent* c = owner->Components(i);
        if (auto* field = dynamic_cast<IOvcValidatedField*>(c)) field->SetUninitialized(Uninitialized);
        MarkTree(c, Uninitialized);
    }
}

// Depth first over the owner's components; fields that are hidden or
// disabled are passed over with what they own. visit returns true to stop.
template <class Visit>
bool WalkFields(const ui::TComponent* owner, Visit&& visit)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        ui::TComponent* c = owner->Components(i);
        auto* field = dynamic_cast<IOvcValidatedField*>(c);
        auto* control = dynamic_cast<ui::TWinControl*>(c);
        if (field && control) {
            if (!control->Visible() || !control->Enabled()) continue;
            if (visit(control, field)) return true;
        }
        if (WalkFields(c, visit)) return true;
    }
    return false;
}

}  // namespace

void TOvcController::MarkAsUninitialized(bool Uninitialized)
{
    if (IsFormOrFrame(Owner())) MarkTree(Owner(), Uninitialized);
}

// The flag is set last, so the field that starts a focus move still gets its own report. Without
// ChangeFocus the flag is left alone, and a repeated call posts the report again. The result says
// whether a report or move was asked for, even when a pending error kept both from being queued;
// ValidateEntryFieldsEx uses it to stop the walk.
bool TOvcController::ReportInvalid(ui::TWinControl* Field, IOvcValidatedField* Checked, bool ReportError,
                                   bool ChangeFocus)
{
    if (ReportError && !FErrorPending) Checked->PostErrorReport(Checked->LastError());
    if (ChangeFocus && !FErrorPending) {
        PostFocusCorrection(Field);
        FErrorPending = true;
    }
    return ReportError || ChangeFocus;
}

// nullptr means that no invalid field was met or that the owner is not a form. With both flags
// false the walk goes on after a failure and validates the remaining fields too, yet the result
// stays the first one.
ui::TWinControl* TOvcController::ValidateEntryFieldsEx(bool ReportError, bool ChangeFocus)
{
    if (!IsFormOrFrame(Owner())) return nullptr;
    ui::TWinControl* first = nullptr;
    WalkFields(Owner(), [&](ui::TWinControl* control, IOvcValidatedField* field) {
        if (field->ValidateContents(false) == 0) return false;
        if (!first) first = control;
        return ReportInvalid(control, field, ReportError, ChangeFocus);
    });
    return first;
}

// Takes the list in its own order and needs no owner form. Hidden and disabled controls are
// checked as well; nullptr entries and controls that are not entry fields are skipped.
ui::TWinControl* TOvcController::ValidateTheseEntryFields(const std::vector<ui::TWinControl*>& Fields)
{
    for (ui::TWinControl* control : Fields) {
        auto* field = dynamic_cast<IOvcValidatedField*>(control);
        if (!field || field->ValidateContents(false) == 0) continue;
        ReportInvalid(control, field, true, true);
        return control;
    }
    return nullptr;
}

void TOvcController::PublishProperties(ui::TPropList& list) const
{
    TOvcComponent::PublishProperties(list);
    using C = TOvcController;
    ui::TPropInfo commands;
    commands.Name = "EntryCommands";
    commands.Kind = ui::TTypeKind::tkClass;
    commands.ClassName = ui::ClassNameOf<TOvcCommandProcessor>();
    commands.Get = [](const ui::TPersistent& o) -> ui::TPropValue {
        return static_cast<ui::TPersistent*>(&static_cast<const C&>(o).EntryCommands());
    };
    commands.Set = [](ui::TPersistent& o, const ui::TPropValue& value) {
        const auto* obj = std::get_if<ui::TPersistent*>(&value);
        auto* processor = obj ? dynamic_cast<TOvcCommandProcessor*>(*obj) : nullptr;
        // A nullptr inside the value is accepted and brings back the controller's own processor; a
        // value of another kind or an object of another class throws.
        if (!obj || (*obj && !processor)) ui::detail::ThrowInvalidPropValue();
        static_cast<C&>(o).SetEntryCommands(processor);
    };
    list.push_back(std::move(commands));
    // The names follow the order of the TOvcBaseEFOption enumerators; change both together.
    list.push_back(ui::OrdProperty<C, TOvcBaseEFOptions>(
        "EntryOptions", ui::TTypeKind::tkSet, &C::EntryOptions, &C::SetEntryOptions,
        {"efoAutoAdvanceChar", "efoAutoAdvanceLeftRight", "efoAutoAdvanceUpDown", "efoAutoSelect",
         "efoBeepOnError", "efoInsertPushes"}));
    list.push_back(ui::OrdProperty<C, int>("Epoch", ui::TTypeKind::tkInteger, &C::Epoch, &C::SetEpoch));
}

TOvcController* FindController(const ui::TComponent* Form)
{
    if (!Form) return nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TOvcController*>(Form->Components(i))) return c;
    return nullptr;
}

TOvcController* GetDefaultController()
{
    // Having no owner, this controller fails the IsFormOrFrame test, so its MarkAsUninitialized
    // and ValidateEntryFieldsEx do nothing.
    static ui::TOwned<TOvcController> controller(ui::Construct<TOvcController>(nullptr));
    return controller.get();
}

void ResolveController(const ui::TComponent* Form, TOvcController*& Controller)
{
    if (!Controller) Controller = FindController(Form);
}

TOvcController* ResolveControlController(const ui::TControl* Control, TOvcController* Current)
{
    // A control that is still loading keeps what it has, even nullptr, so neither the form nor the
    // default is consulted yet.
    if (Current || Control->IsLoading()) return Current;
    const bool designing = Control->ComponentState().contains(ui::TComponentStateItem::csDesigning);
    ui::TCustomForm* form = GetImmediateParentForm(Control);
    TOvcController* found = FindController(form);
    if (!found && !designing) found = GetDefaultController();
    return found;
}

namespace {
const bool kControllerRegistered = ui::RegisterClass<TOvcController>();
}  // namespace

}  // namespace vxl
