#pragma once
// Components that keep a form's state between runs in a store.
//
// TOvcFormState keeps the form's placement (normal rectangle, window state,
// pixel density, colour, monitor, active control); TOvcComponentState keeps
// chosen published properties of the form's components, listed as
// "ComponentName.PropertyName" in StoredProperties. Both tie themselves to
// their form when the form has been built (Loaded): they restore right after
// the form's creation handler, save at the first close query the form
// accepts, and save in the form's destroy hook when no save has happened
// since the restore. Several state components on one form restore and save
// in the order they were created. While Active is false the form's hooks
// neither restore nor save; a state that was never restored saves nothing.
// Failures while the hooks run go to the application's exception handler.
//
// A stored placement is kept usable: the normal rectangle is given at least
// a small size, moved inside the work area of the monitor it is on, and
// centred on the primary monitor's work area when it is on none.
#include <cstdint>
#include <memory>
#include <string>

#include "controls/entry/property_filer.h"
#include "platform/ui/forms.h"
#include "platform/ui/persistent_strings.h"

namespace vxl {

class TOvcAbstractState : public TOvcComponent {
public:
    // Raises EOvcException "This component can only be used on forms" when
    // owner is not a form.
    explicit TOvcAbstractState(ui::TComponent* owner);
    ~TOvcAbstractState() override;

    bool Active() const { return active_; }
    void SetActive(bool value) { active_ = value; }
    // The section set, or the class name of the owner form when none is.
    std::string Section() const;
    void SetSection(const std::string& value) { section_ = value; }
    TOvcAbstractStore* Storage() const { return storage_; }
    void SetStorage(TOvcAbstractStore* value);

    // A value the program keeps itself in the state's section ("" without
    // a store or when absent).
    std::string GetSpecialValue(const std::string& item);
    void SetSpecialValue(const std::string& item, const std::string& value);

    void RestoreState();
    // Does nothing while Active and never restored.
    void SaveState();

    bool Restored() const { return isRestored_; }
    bool Saved() const { return isSaved_; }
    bool Destroying() const { return isDestroying_; }

    ui::TNotifyEvent OnRestoreState;
    ui::TNotifyEvent OnSaveState;

protected:
    virtual void DoRestore() = 0;
    virtual void DoSave() = 0;
    void Loaded() override;
    void Notification(ui::TComponent* component, ui::TOperation operation) override;
    void PublishProperties(ui::TPropList& list) const override;

    // The form whose state this is.
    ui::TCustomForm* Form() const;
    // The section the store operations use (as set, possibly empty).
    const std::string& StoreSection() const { return section_; }
    void SetRestored() { isRestored_ = true; }

private:
    void HookFormEvents();

    bool active_ = true;
    std::string section_;
    TOvcAbstractStore* storage_ = nullptr;
    bool isDestroying_ = false;
    bool isRestored_ = false;
    bool isSaved_ = false;
};

enum class TOvcFormStateOption : std::uint8_t { fsState, fsPosition, fsNoSize, fsColor, fsActiveControl, fsDefaultMonitor };
using TOvcFormStateOptions = ui::TSet<TOvcFormStateOption>;

class TOvcFormState : public TOvcAbstractState {
public:
    explicit TOvcFormState(ui::TComponent* owner);

    TOvcFormStateOptions Options() const { return options_; }
    void SetOptions(TOvcFormStateOptions value) { options_ = value; }

protected:
    void DoRestore() override;
    void DoSave() override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    void ReadFormPlacement(ui::TCustomForm& form);
    void WriteFormPlacement(ui::TCustomForm& form);

    TOvcFormStateOptions options_{TOvcFormStateOption::fsState, TOvcFormStateOption::fsPosition};
};

class TOvcComponentState : public TOvcAbstractState {
public:
    explicit TOvcComponentState(ui::TComponent* owner);
    ~TOvcComponentState() override;

    ui::TStrings& StoredProperties() { return *storedProperties_; }
    const ui::TStrings& StoredProperties() const { return *storedProperties_; }
    // Takes the lines, then asks to hear of the removal of every component
    // the lines carry.
    void SetStoredProperties(const ui::TStrings& value);
    void SetNotification();
    // Binds the lines to the owner's components by name and drops those
    // naming none.
    void UpdateStoredProperties();

protected:
    void DoRestore() override;
    void DoSave() override;
    void Loaded() override;
    void Notification(ui::TComponent* component, ui::TOperation operation) override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    std::unique_ptr<ui::TStrings> storedProperties_;
};

// The normal rectangle a stored placement may take on the present monitors:
// at least minWidth x minHeight (never more than the work area), inside the
// work area of the monitor it shares most with, or centred on the primary
// monitor's work area when it is on none.
ui::TRect FitPlacementRect(const ui::TRect& rect, int minWidth, int minHeight);

}  // namespace vxl
