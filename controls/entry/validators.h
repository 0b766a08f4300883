#pragma once
// Validation of a control's text.
//
// A validator (TO32BaseValidator and its descendants) judges one input
// string against one mask. Validator classes join a registry by class name
// when the program starts (RegisterValidator); the registry lists "None"
// first. The validation options of a control (TValidatorOptions) name the
// validator class to use, say when validation runs (on each change of the
// text, when the focus enters, or when it leaves) and what an error does,
// and hook the control to trigger validation at those moments. The control
// that owns the options answers the request (IValidationOwner): its error
// code, 0 when the text is valid.
//
// The options format their date bounds with the program-wide format
// settings and never change them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/entry/component_bases.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/component.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/control_hook.h"
#include "platform/ui/controls.h"

namespace vxl {

using TValidatorErrorEvent = std::function<void(ui::TComponent* Sender, const std::string& ErrorMsg)>;

class TO32BaseValidator : public TO32Component {
public:
    explicit TO32BaseValidator(ui::TComponent* AOwner);
    ~TO32BaseValidator() override;

    const std::string& Input() const { return FInput; }
    virtual void SetInput(const std::string& Value) = 0;
    const std::string& Mask() const { return FMask; }
    virtual void SetMask(const std::string& Value) = 0;
    // Runs the check.
    virtual bool Valid() = 0;
    // Sample lines for design tools: the mask, blanks up to the mask
    // column's width (SampleMaskLength), then a description.
    virtual const rtl::TStringList& SampleMasks() = 0;
    virtual bool IsValid() = 0;

    // 0 when the last check found the input valid.
    std::uint16_t ErrorCode() const { return FErrorCode; }
    // 0 until SampleMasks was read.
    std::uint16_t SampleMaskLength() const { return FSampleMaskLength; }

    ui::TNotifyEvent BeforeValidation;
    ui::TNotifyEvent AfterValidation;
    ui::TNotifyEvent OnUserValidation;
    TValidatorErrorEvent OnValidationError;

protected:
    void DoBeforeValidation();
    void DoAfterValidation();
    void DoOnError(const std::string& ErrorMsg);
    void PublishProperties(ui::TPropList& list) const override;

    std::string FInput;
    std::string FMask;
    bool FValid = false;
    std::uint16_t FErrorCode = 0;
    std::uint16_t FSampleMaskLength = 0;
    rtl::TStringList FSampleMasks;
};

// A validator class found in the registry: its name and how to make one.
class TValidatorClass {
public:
    TValidatorClass() = default;
    TValidatorClass(std::string Name, ui::TPersistentFactory Factory)
        : FName(std::move(Name)), FFactory(std::move(Factory))
    {
    }
    explicit operator bool() const { return static_cast<bool>(FFactory); }
    const std::string& ClassName() const { return FName; }
    // A new validator owned by AOwner (freed by it, or by the caller
    // through TOwned when AOwner is nullptr).
    TO32BaseValidator* Create(ui::TComponent* AOwner) const;

private:
    std::string FName;
    ui::TPersistentFactory FFactory;
};

namespace detail {
bool AddValidatorName(const std::string& Name);
}  // namespace detail

// Registers T with the framework's class registry and appends its name to
// the validator list, when T is a validator and its name is not listed yet;
// true when it was added.
template <class T>
bool RegisterValidator()
{
    if constexpr (!std::is_base_of_v<TO32BaseValidator, T>) {
        return false;
    } else {
        const std::string name = ui::ClassNameOf<T>();
        if (!detail::AddValidatorName(name)) return false;
        ui::RegisterClass<T>();
        return true;
    }
}
// Removes a listed class from the list and from the framework's registry.
void UnregisterValidator(std::string_view ClassName);
// The listed names, "None" first.
const std::vector<std::string>& ValidatorNames();
// The class of a listed name (case ignored); none for "", "None" and names
// that are not listed.
TValidatorClass FindValidatorClass(std::string_view Name);

enum class TValidationType : std::uint8_t { vtNone, vtUser, vtValidator };
enum class TValidationEvent : std::uint8_t { veOnChange, veOnEnter, veOnExit };
enum class TO32FlexEditSimpleType : std::uint8_t {
    stString, stFloat, stInteger, stDateTime, stStTime, stStDate, stDecString
};

// The control that owns validation options answers their request.
class IValidationOwner {
public:
    virtual ~IValidationOwner() = default;
    // Checks the text now: the error code, 0 when valid.
    virtual std::uint16_t ValidationRequest() = 0;
};

class TValidatorOptions : public ui::TPersistent {
public:
    explicit TValidatorOptions(ui::TWinControl* AOwner);
    ~TValidatorOptions() override;
    TValidatorOptions(const TValidatorOptions&) = delete;
    TValidatorOptions& operator=(const TValidatorOptions&) = delete;

    // Hooks Value (when EnableHooking): its focus and change events trigger
    // the validation request as ValidationEvent says. Raises EOvcException
    // "This control is already attached to %s" when other options hook it.
    void AttachTo(ui::TWinControl* Value);
    ui::TWinControl* HookedControl() const;

    void BeginUpdate() { ++FUpdating; }
    void EndUpdate()
    {
        if (FUpdating > 0) --FUpdating;
    }
    bool Updating() const { return FUpdating > 0; }

    // The request the hook makes: valid without asking while updating,
    // otherwise the owner's answer, kept in LastErrorCode and LastValid.
    bool RequestValidation();

    TValidationType ValidationType() const { return FValidationType; }
    void SetValidationType(TValidationType Value) { FValidationType = Value; }
    const std::string& ValidatorType() const { return FValidatorType; }
    void SetValidatorType(const std::string& Value);
    const TValidatorClass& ValidatorClass() const { return FValidatorClass; }
    bool SoftValidation() const { return FSoftValidation; }
    void SetSoftValidation(bool Value) { FSoftValidation = Value; }
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value) { FMask = Value; }
    bool LastValid() const { return FLastValid; }
    void SetLastValid(bool Value) { FLastValid = Value; }
    std::uint16_t LastErrorCode() const { return FLastErrorCode; }
    void SetLastErrorCode(std::uint16_t Value) { FLastErrorCode = Value; }
    bool BeepOnError() const { return FBeepOnError; }
    void SetBeepOnError(bool Value) { FBeepOnError = Value; }
    bool InputRequired() const { return FInputRequired; }
    void SetInputRequired(bool Value) { FInputRequired = Value; }
    bool EnableHooking() const { return FEnableHooking; }
    void SetEnableHooking(bool Value);
    const std::string& RangeHi() const { return FRangeHi; }
    void SetRangeHi(const std::string& Value) { FRangeHi = Value; }
    const std::string& RangeLo() const { return FRangeLo; }
    void SetRangeLo(const std::string& Value) { FRangeLo = Value; }
    TO32FlexEditSimpleType SimpleType() const { return FSimpleType; }
    // A new type sets RangeLo and RangeHi to its bounds.
    void SetSimpleType(TO32FlexEditSimpleType Value);
    TValidationEvent ValidationEvent() const { return FEvent; }
    void SetValidationEvent(TValidationEvent Value) { FEvent = Value; }

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    bool HookProc(const ui::TControlHookMessage& Message);
    // Whether changes of the hooked control's text are checked: not for a
    // read-only or disabled edit.
    bool ChecksChanges() const;
    void RemoveHook();

    ui::TWinControl* FOwner;
    std::unique_ptr<ui::TComponentWatch> FHookedControl;
    bool FHooked = false;
    TValidationType FValidationType = TValidationType::vtValidator;
    std::string FValidatorType;
    TValidatorClass FValidatorClass;
    bool FSoftValidation = false;
    std::string FMask;
    bool FLastValid = false;
    std::uint16_t FLastErrorCode = 0;
    bool FBeepOnError = true;
    bool FInputRequired = false;
    bool FEnableHooking = true;
    int FUpdating = 0;
    std::string FRangeHi;
    std::string FRangeLo;
    TO32FlexEditSimpleType FSimpleType = TO32FlexEditSimpleType::stString;
    TValidationEvent FEvent = TValidationEvent::veOnChange;
};

// The options of a flexible edit: they publish InputRequired as well.
class TFlexEditValidatorOptions : public TValidatorOptions {
public:
    using TValidatorOptions::TValidatorOptions;

protected:
    void PublishProperties(ui::TPropList& list) const override;
};

}  // namespace vxl
