/*
 * Keeps a registry of validator class names and drives the validation of a hooked control. The
 * options resolve their validator class by name, hook a control, and turn its change, enter and
 * exit messages into a request to the owning control, whose answer they store. Two process-wide
 * tables are shared by all options: the name list, and the map from a control to the options that
 * hook it, which limits a control to one set of options. Names are added during static
 * initialisation, before any options need them.
 */
#include "controls/entry/validators.h"

#include <algorithm>
#include <map>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/mask_validator.h"
#include "controls/entry/edit_mask_validator.h"
#include "controls/entry/regex_validator.h"
#include "foundation/global_vars.h"
#include "platform/rtl/date_time.h"
#include "platform/rtl/text.h"
#include "platform/ui/edit.h"

namespace vxl {

namespace {

constexpr std::uint16_t SCControlAlreadyAttached = 30237;

// Made on the first call because registrations run during static initialisation, when a plain
// global might not exist yet. "None" stays at index 0, and the searches that must not find it
// start at index 1.
std::vector<std::string>& NameList()
{
    static std::vector<std::string> names{"None"};
    return names;
}

bool SameName(std::string_view a, std::string_view b)
{
    return rtl::SameText(std::string(a), std::string(b));
}

// Which options hook which control.
std::map<const ui::TWinControl*, const TValidatorOptions*>& Attachments()
{
    static std::map<const ui::TWinControl*, const TValidatorOptions*> attached;
    return attached;
}

// The validators of this library join the registry when the program starts.
const bool kStandardValidatorsRegistered = RegisterValidator<TO32OrMaskValidator>();
const bool kEditMaskValidatorRegistered = RegisterValidator<TO32ParadoxValidator>();
const bool kRegExValidatorRegistered = RegisterValidator<TO32RegExValidator>();

}  // namespace

// --- validators --------------------------------------------------------------

TO32BaseValidator::TO32BaseValidator(ui::TComponent* AOwner) : TO32Component(AOwner) {}

TO32BaseValidator::~TO32BaseValidator()
{
    FSampleMasks.Clear();
}

void TO32BaseValidator::DoBeforeValidation()
{
    ui::FireEvent(BeforeValidation, this);
}

void TO32BaseValidator::DoAfterValidation()
{
    ui::FireEvent(AfterValidation, this);
}

void TO32BaseValidator::DoOnError(const std::string& ErrorMsg)
{
    ui::FireEvent(OnValidationError, this, ErrorMsg);
}

void TO32BaseValidator::PublishProperties(ui::TPropList& list) const
{
    TO32Component::PublishProperties(list);
    list.push_back(ui::StrProperty<TO32BaseValidator>("Mask", &TO32BaseValidator::Mask, &TO32BaseValidator::SetMask));
}

// --- registry ----------------------------------------------------------------

TO32BaseValidator* TValidatorClass::Create(ui::TComponent* AOwner) const
{
    // An empty class, as the lookup of "None" returns, makes nothing.
    if (!FFactory) return nullptr;
    ui::TPersistent* made = FFactory(AOwner);
    // The factory may make any persistent object, so the type is checked at run time. If it made
    // nothing, both casts below give nullptr and the delete has no effect.
    auto* validator = dynamic_cast<TO32BaseValidator*>(made);
    if (!validator) {
        // Not a validator after all: never handed out.
        if (auto* component = dynamic_cast<ui::TComponent*>(made))
            ui::TComponent::Free(component);
        else
            delete made;
    }
    return validator;
}

bool detail::AddValidatorName(const std::string& Name)
{
    std::vector<std::string>& names = NameList();
    // The search ignores case and includes "None", so no class can be listed under that name. On
    // false, RegisterValidator also skips the framework's registry.
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, Name); }))
        return false;
    names.push_back(Name);
    return true;
}

void UnregisterValidator(std::string_view ClassName)
{
    std::vector<std::string>& names = NameList();
    // Starting after the first entry keeps "None" from being removed.
    const auto it = std::find_if(names.begin() + 1, names.end(),
                                 [&](const std::string& n) { return SameName(n, ClassName); });
    if (it == names.end()) return;
    names.erase(it);
    ui::UnRegisterClass(ClassName);
}

const std::vector<std::string>& ValidatorNames()
{
    // This is the live list: later registrations and removals show through the reference, and they
    // can invalidate iterators into it.
    return NameList();
}

TValidatorClass FindValidatorClass(std::string_view Name)
{
    // "None" is listed but stands for no class, so it is answered before the search.
    if (Name.empty() || SameName(Name, "None")) return {};
    const std::vector<std::string>& names = NameList();
    const auto it = std::find_if(names.begin() + 1, names.end(), [&](const std::string& n) { return SameName(n, Name); });
    if (it == names.end()) return {};
    // The listed spelling is passed on rather than the caller's, so a name typed in another case
    // still finds its factory.
    ui::TPersistentFactory factory = ui::GetClass(*it);
    if (!factory) return {};
    return TValidatorClass(*it, std::move(factory));
}

// --- options -----------------------------------------------------------------

TValidatorOptions::TValidatorOptions(ui::TWinControl* AOwner) : FOwner(AOwner)
{
    (void)kStandardValidatorsRegistered;
    (void)kEditMaskValidatorRegistered;
    (void)kRegExValidatorRegistered;
    // Going through the setter fills the name and the class together.
    SetValidatorType("TO32OrMaskValidator");
}

TValidatorOptions::~TValidatorOptions()
{
    // The hook's lambda and the attachment map both hold this object's address, so they must be
    // gone before it is destroyed.
    RemoveHook();
    FValidatorClass = {};
}

ui::TWinControl* TValidatorOptions::HookedControl() const
{
    // The downcast holds because AttachTo puts nothing but a TWinControl into the watch.
    return FHookedControl ? static_cast<ui::TWinControl*>(FHookedControl->Get()) : nullptr;
}

void TValidatorOptions::AttachTo(ui::TWinControl* Value)
{
    // With hooking off the call changes nothing: Value is not remembered, and the control known
    // before stays.
    if (!FEnableHooking) return;
    // This must come before the watch is replaced, because RemoveHook reads the old control from
    // it.
    RemoveHook();
    FHookedControl = Value ? std::make_unique<ui::TComponentWatch>(Value) : nullptr;
    // While the owner is loading, the control is remembered but not hooked; another AttachTo after
    // loading places the hook.
    if (!Value || (FOwner && FOwner->IsLoading())) return;
    const auto it = Attachments().find(Value);
    if (it != Attachments().end() && it->second != this) {
        // The message names the owner of the other options, or gets an empty name when they have
        // none. The watch is dropped before the throw and the earlier hook is already removed, so
        // a failed call leaves these options attached to no control.
        const std::string name = it->second->FOwner ? it->second->FOwner->Name() : std::string();
        FHookedControl.reset();
        throw EOvcException(GetLibraryMessage(SCControlAlreadyAttached), {name});
    }
    if (FHooked) return;
    // Control and FOwner together identify the hook: RemoveHook passes the same pair to take it
    // off.
    ui::AddControlHook(Value, FOwner, [this](ui::TControl*, const ui::TControlHookMessage& m) { return HookProc(m); });
    Attachments()[Value] = this;
    FHooked = true;
}

void TValidatorOptions::RemoveHook()
{
    if (FHooked) {
        if (ui::TWinControl* control = HookedControl()) ui::RemoveControlHook(control, FOwner);
        // The map is searched by its options, not by its control, so the entry goes even when the
        // control can no longer be reached through the watch.
        for (auto it = Attachments().begin(); it != Attachments().end();) {
            if (it->second == this)
                it = Attachments().erase(it);
            else
                ++it;
        }
    }
    // FHookedControl is kept on purpose: SetEnableHooking(true) reads it to hook the same control
    // again.
    FHooked = false;
}

void TValidatorOptions::SetEnableHooking(bool Value)
{
    if (Value == FEnableHooking) return;
    // The flag is stored first because AttachTo returns at once while it is false.
    FEnableHooking = Value;
    if (Value) {
        if (ui::TWinControl* control = HookedControl()) AttachTo(control);
    } else {
        RemoveHook();
    }
}

bool TValidatorOptions::HookProc(const ui::TControlHookMessage& Message)
{
    // Only a failed check on exit, without soft validation, returns true. For changes and entry
    // the result of the request is not used here; it is merely kept in FLastValid and
    // FLastErrorCode.
    switch (FEvent) {
    case TValidationEvent::veOnChange:
        if (Message.Kind == ui::TControlHookKind::hkChange && ChecksChanges()) RequestValidation();
        return false;
    case TValidationEvent::veOnEnter:
        if (Message.Kind == ui::TControlHookKind::hkEnter) RequestValidation();
        return false;
    case TValidationEvent::veOnExit:
        // The order of the tests matters: other messages never cause a request, and under soft
        // validation a failed exit check is still recorded before the focus is let go.
        if (Message.Kind != ui::TControlHookKind::hkExit || RequestValidation() || FSoftValidation) return false;
        // Hard validation: the focus stays in the control.
        if (ui::TWinControl* control = HookedControl()) control->SetFocus();
        return true;
    }
    return false;
}

bool TValidatorOptions::ChecksChanges() const
{
    // A read-only or disabled edit is not the user's to change: its text,
    // set by the program, is not checked as it changes.
    ui::TWinControl* control = HookedControl();
    if (!control || !control->Enabled()) return false;
    const auto* edit = dynamic_cast<const ui::TCustomEdit*>(control);
    // A control that is not an edit has no read-only state to ask for, so being enabled is enough.
    return !edit || !edit->ReadOnly();
}

bool TValidatorOptions::RequestValidation()
{
    // Between BeginUpdate and EndUpdate the stored code and validity keep their earlier values,
    // even though true is returned.
    if (FUpdating > 0) return true;
    // The owner is found by a cross-cast. When it is null or does not implement IValidationOwner,
    // the code is 0 and the text counts as valid.
    auto* owner = dynamic_cast<IValidationOwner*>(FOwner);
    const std::uint16_t code = owner ? owner->ValidationRequest() : 0;
    FLastErrorCode = code;
    FLastValid = code == 0;
    return FLastValid;
}

void TValidatorOptions::SetValidatorType(const std::string& Value)
{
    // A name that did not resolve is looked up again when it is set again, since its class may
    // have been registered meanwhile. An unknown name is kept with an empty class and raises
    // nothing.
    if (Value == FValidatorType && (FValidatorClass || Value.empty())) return;
    FValidatorType = Value;
    FValidatorClass = FindValidatorClass(Value);
}

void TValidatorOptions::SetSimpleType(TO32FlexEditSimpleType Value)
{
    // Setting the current type again keeps bounds that were changed through SetRangeLo or
    // SetRangeHi; a different type replaces them, except stDecString.
    if (Value == FSimpleType) return;
    FSimpleType = Value;
    switch (Value) {
    case TO32FlexEditSimpleType::stString:
        FRangeLo.clear();
        FRangeHi.clear();
        break;
    case TO32FlexEditSimpleType::stFloat:
    case TO32FlexEditSimpleType::stInteger:
        // These are the ends of a signed 32-bit integer, and stFloat shares them.
        FRangeLo = "-2147483648";
        FRangeHi = "2147483647";
        break;
    case TO32FlexEditSimpleType::stDateTime:
        FRangeLo = rtl::FormatDateTime("yyyy-mm-dd", 0.0, ProgramFormatSettings);
        // The upper bound lies 3650 days after the moment the type is set, and it does not move as
        // time passes.
        FRangeHi = rtl::FormatDateTime("yyyy-mm-dd", rtl::Now() + 3650, ProgramFormatSettings);
        break;
    case TO32FlexEditSimpleType::stStTime:
        FRangeLo = "0";
        FRangeHi = "86399";
        break;
    case TO32FlexEditSimpleType::stStDate:
        FRangeLo = "0";
        FRangeHi = "876581";
        break;
    // Both bounds stay as the previous type or the caller left them.
    case TO32FlexEditSimpleType::stDecString: break;
    }
}

void TValidatorOptions::PublishProperties(ui::TPropList& list) const
{
    using ui::TTypeKind;
    using O = TValidatorOptions;
    TPersistent::PublishProperties(list);
    const std::vector<std::string> booleans{"False", "True"};
    // The name lists here follow the order of the enumerators, so a name's position equals its
    // ordinal. A new enumerator needs its name at the same place.
    list.push_back(ui::OrdProperty<O, TValidationType>("ValidationType", TTypeKind::tkEnumeration, &O::ValidationType,
                                                       &O::SetValidationType, {"vtNone", "vtUser", "vtValidator"}));
    list.push_back(ui::StrProperty<O>("ValidatorType", &O::ValidatorType, &O::SetValidatorType));
    list.push_back(ui::OrdProperty<O, bool>("SoftValidation", TTypeKind::tkEnumeration, &O::SoftValidation,
                                            &O::SetSoftValidation, booleans));
    list.push_back(ui::StrProperty<O>("Mask", &O::Mask, &O::SetMask));
    list.push_back(ui::OrdProperty<O, bool>("BeepOnError", TTypeKind::tkEnumeration, &O::BeepOnError,
                                            &O::SetBeepOnError, booleans));
    list.push_back(ui::StrProperty<O>("RangeHi", &O::RangeHi, &O::SetRangeHi));
    list.push_back(ui::StrProperty<O>("RangeLo", &O::RangeLo, &O::SetRangeLo));
    list.push_back(ui::OrdProperty<O, TO32FlexEditSimpleType>(
        "SimpleType", TTypeKind::tkEnumeration, &O::SimpleType, &O::SetSimpleType,
        {"stString", "stFloat", "stInteger", "stDateTime", "stStTime", "stStDate", "stDecString"}));
    list.push_back(ui::OrdProperty<O, TValidationEvent>("ValidationEvent", TTypeKind::tkEnumeration,
                                                        &O::ValidationEvent, &O::SetValidationEvent,
                                                        {"veOnChange", "veOnEnter", "veOnExit"}));
}

void TFlexEditValidatorOptions::PublishProperties(ui::TPropList& list) const
{
    TValidatorOptions::PublishProperties(list);
    list.push_back(ui::OrdProperty<TFlexEditValidatorOptions, bool>(
        "InputRequired", ui::TTypeKind::tkEnumeration, &TFlexEditValidatorOptions::InputRequired,
        &TFlexEditValidatorOptions::SetInputRequired, {"False", "True"}));
}

}  // namespace vxl
