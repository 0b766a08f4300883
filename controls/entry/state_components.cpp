/*
 * Moves form placement and component properties between live objects and a store. The abstract
 * class attaches itself to three form events in Loaded, and its RestoreState and SaveState wrap
 * the DoRestore and DoSave that the two concrete classes supply. Shared flags steer the order: a
 * save from the hooks needs an earlier restore, a finished save keeps the destroy hook from saving
 * again, and a new restore clears that mark. Store access runs between an open and a close, and
 * SaveState holds one such pair around both DoSave and its event. Stored rectangles pass through
 * FitPlacementRect before ReadFormPlacement applies them.
 */
#include "controls/entry/state_components.h"

#include <algorithm>
#include <cstdio>

#include "controls/entry/entry_exceptions.h"
#include "controls/entry/library_messages.h"
#include "platform/rtl/conversions.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// The smallest normal rectangle a restored form gets (or its designed size
// when that is smaller).
constexpr int kMinRestoredWidth = 160;
constexpr int kMinRestoredHeight = 120;

// Word n (from 1) of a text split at blanks and commas, as an integer;
// defaultValue when missing or not a number.
int wordAsInt(const std::string& text, int n, int defaultValue)
{
    std::size_t i = 0;
    for (int k = 1;; ++k) {
        // Separators in a row count as one gap, so word 2 of "10,,30" is 30. For "10, 20,30" and n
        // = 2 the first pass takes "10" and leaves i at 2; the second starts at 4 and yields 20.
        // An n below 1 matches no word and ends in the default.
        const std::size_t start = text.find_first_not_of(" ,", i);
        if (start == std::string::npos) return defaultValue;
        std::size_t end = text.find_first_of(" ,", start);
        if (end == std::string::npos) end = text.size();
        if (k == n) return rtl::StrToIntDef(std::string_view(text).substr(start, end - start), defaultValue);
        i = end;
    }
}

// Whether control could take the focus once its form shows.
bool canFocusOnForm(const ui::TControl* control, const ui::TCustomForm* form)
{
    // The walk stops short of the form, so a form still hidden during the restore does not rule
    // its controls out; a hidden or disabled parent on the way does.
    for (const ui::TControl* c = control; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

}  // namespace

ui::TRect FitPlacementRect(const ui::TRect& rect, int minWidth, int minHeight)
{
    // Growing comes before the monitor lookup, so the monitor is chosen for the enlarged
    // rectangle. A reversed rectangle has a negative width or height and gets the minimum here.
    ui::TRect r = ui::Bounds(rect.Left, rect.Top, std::max(rect.Width(), minWidth), std::max(rect.Height(), minHeight));
    const ui::TMonitor on = ui::Screen().MonitorFromRect(r, ui::TMonitorDefaultTo::mdNull);
    const bool offScreen = on.MonitorNum < 0;
    const ui::TRect work = offScreen ? ui::Screen().PrimaryMonitor().WorkareaRect : on.WorkareaRect;
    // Cutting to the work area also keeps the clamps below valid, as std::clamp needs a lower
    // bound that is not above the upper one. With a work area from 0 to 1920 and a rectangle at
    // 1800 that is 400 wide, Left is held to 0..1520 and becomes 1520.
    const int w = std::min(r.Width(), work.Width());
    const int h = std::min(r.Height(), work.Height());
    if (offScreen) return ui::Bounds(work.Left + (work.Width() - w) / 2, work.Top + (work.Height() - h) / 2, w, h);
    return ui::Bounds(std::clamp(r.Left, work.Left, work.Right - w), std::clamp(r.Top, work.Top, work.Bottom - h), w, h);
}

// --- abstract state

TOvcAbstractState::TOvcAbstractState(ui::TComponent* owner) : TOvcComponent(owner)
{
    if (!dynamic_cast<ui::TCustomForm*>(owner)) throw EOvcException(GetLibraryMessage(SCOnlyOnForms));
}

TOvcAbstractState::~TOvcAbstractState() = default;

// Null when the owner is absent or not a form; the hooks and the form state test for that before
// use.
ui::TCustomForm* TOvcAbstractState::Form() const { return dynamic_cast<ui::TCustomForm*>(Owner()); }

std::string TOvcAbstractState::Section() const
{
    // The class name serves readers of the property. The reads and writes here use section_
    // itself, which stays empty until it is set.
    if (!section_.empty() || !Owner()) return section_;
    return Owner()->ClassName();
}

void TOvcAbstractState::SetStorage(TOvcAbstractStore* value)
{
    // The store is not owned. The registration makes Notification run when the store is removed,
    // so storage_ is cleared instead of left dangling.
    if (storage_ == value) return;
    if (storage_) RemoveFreeNotification(storage_);
    storage_ = value;
    if (storage_) FreeNotification(storage_);
}

std::string TOvcAbstractState::GetSpecialValue(const std::string& item)
{
    if (!storage_) return {};
    const TStoreBracket open(*storage_);
    return storage_->ReadString(section_, item, "");
}

void TOvcAbstractState::SetSpecialValue(const std::string& item, const std::string& value)
{
    if (!storage_) return;
    const TStoreBracket open(*storage_);
    storage_->WriteString(section_, item, value);
}

void TOvcAbstractState::RestoreState()
{
    // Clearing the mark lets the destroy hook save what changes after this restore. If DoRestore
    // throws, no event fires and isRestored_ is not set here.
    isSaved_ = false;
    DoRestore();
    isRestored_ = true;
    ui::FireEvent(OnRestoreState, this);
}

void TOvcAbstractState::SaveState()
{
    // Saving before a restore would overwrite the stored values with the designed ones. With
    // Active false the check does not apply, so a program calling SaveState itself can still save.
    if (!isRestored_ && active_) return;
    // The values the event handler adds join the state's own in one write,
    // made when the store closes; a failed write leaves the state unsaved.
    TOvcAbstractStore* store = storage_;
    // Close uses the same local pointer, so it reaches the store opened here even if the event
    // handler assigns another Storage.
    if (store) store->Open();
    try {
        DoSave();
        ui::FireEvent(OnSaveState, this);
    } catch (...) {
        if (store) {
            try {
                store->Close();
            } catch (...) {
                // The first failure is the one reported.
            }
        }
        // The throw skips the assignment to isSaved_, so after a failed save at the close query
        // the destroy hook still tries again, unless an earlier save had set the flag.
        throw;
    }
    if (store) store->Close();
    isSaved_ = true;
}

void TOvcAbstractState::Loaded()
{
    // Read before the inherited call, so the decision rests on the state at entry. Hooks are added
    // only when loading ends, and not in the designer.
    const bool wasLoading = IsLoading();
    TOvcComponent::Loaded();
    if (wasLoading && !ComponentState().contains(ui::TComponentStateItem::csDesigning)) HookFormEvents();
}

void TOvcAbstractState::HookFormEvents()
{
    ui::TCustomForm* form = Form();
    if (!form) return;
    // The hooks test active_ when they run, so changing Active after loading takes effect without
    // hooking again.
    form->AddCreateHook(this, [this](ui::TComponent*) {
        if (active_) ui::Guarded(this, [this] { RestoreState(); });
    });
    form->AddCloseQueryHook(this, [this](ui::TComponent*, bool& canClose) {
        // A close that has already been refused saves nothing, since the form stays open.
        if (canClose && active_) ui::Guarded(this, [this] { SaveState(); });
    });
    form->AddDestroyHook(this, [this](ui::TComponent*) {
        if (!active_ || isSaved_) return;
        // True only during this save, so an OnSaveState handler can learn from Destroying() that
        // the form is going away.
        isDestroying_ = true;
        ui::Guarded(this, [this] { SaveState(); });
        isDestroying_ = false;
    });
}

void TOvcAbstractState::Notification(ui::TComponent* component, ui::TOperation operation)
{
    TOvcComponent::Notification(component, operation);
    if (operation == ui::TOperation::opRemove && component == storage_) {
        // The hooks have nothing to work with once the store is gone. Assigning a new store later
        // does not set Active again.
        active_ = false;
        storage_ = nullptr;
    }
}

void TOvcAbstractState::PublishProperties(ui::TPropList& list) const
{
    TOvcComponent::PublishProperties(list);
    list.push_back(ui::OrdProperty<TOvcAbstractState, bool>("Active", ui::TTypeKind::tkEnumeration,
                                                            &TOvcAbstractState::Active,
                                                            &TOvcAbstractState::SetActive, {"False", "True"}));
    list.push_back(ui::StrProperty("Section", &TOvcAbstractState::Section, &TOvcAbstractState::SetSection));
    list.push_back(ui::ComponentProperty("Storage", &TOvcAbstractState::Storage, &TOvcAbstractState::SetStorage));
}

// --- form state

TOvcFormState::TOvcFormState(ui::TComponent* owner) : TOvcAbstractState(owner) {}

void TOvcFormState::PublishProperties(ui::TPropList& list) const
{
    TOvcAbstractState::PublishProperties(list);
    list.push_back(ui::OrdProperty<TOvcFormState, TOvcFormStateOptions>(
        "Options", ui::TTypeKind::tkSet, &TOvcFormState::Options, &TOvcFormState::SetOptions,
        {"fsState", "fsPosition", "fsNoSize", "fsColor", "fsActiveControl", "fsDefaultMonitor"}));
}

void TOvcFormState::DoRestore()
{
    TOvcAbstractStore* store = Storage();
    ui::TCustomForm* form = Form();
    if (!store || !form) return;
    const TStoreBracket open(*store);
    ReadFormPlacement(*form);
    if (Options().contains(TOvcFormStateOption::fsActiveControl)) {
        const std::string name = store->ReadString(StoreSection(), "ActiveControl", "");
        // A name that matches no component, or one that is not a windowed control, gives null, and
        // the form keeps its active control.
        auto* control = dynamic_cast<ui::TWinControl*>(form->FindComponent(name));
        if (control && canFocusOnForm(control, form)) form->SetActiveControl(control);
    }
}

void TOvcFormState::ReadFormPlacement(ui::TCustomForm& form)
{
    using Opt = TOvcFormStateOption;
    // This test covers the whole method: with neither option set, the default monitor and the
    // colour are not read either.
    if (!options_.contains(Opt::fsState) && !options_.contains(Opt::fsPosition)) return;
    TOvcAbstractStore& store = *Storage();
    const std::string& section = StoreSection();
    // Pixel coordinates do not carry over between densities, so a placement stored at 96 is
    // ignored on a form at 144. The form's own density is the default, so a store without the
    // entry passes.
    if (store.ReadInteger(section, "PixelsPerInch", form.PixelsPerInch()) != form.PixelsPerInch()) return;

    // The present placement is the base, with ShowCmd taken from how the form stands now, so
    // applying the rectangle is not meant to change its visibility or state. The stored ShowCmd is
    // dealt with further down.
    ui::TWindowPlacement placement = form.GetWindowPlacement();
    if (!form.Visible())
        placement.ShowCmd = ui::SW_HIDE;
    else if (form.WindowState() == ui::TWindowState::wsMinimized)
        placement.ShowCmd = ui::SW_MINIMIZE;
    else if (form.WindowState() == ui::TWindowState::wsMaximized)
        placement.ShowCmd = ui::SW_SHOWMAXIMIZED;
    else
        placement.ShowCmd = ui::SW_SHOWNORMAL;

    if (options_.contains(Opt::fsPosition)) {
        placement.Flags = static_cast<unsigned>(store.ReadInteger(section, "Flags", static_cast<int>(placement.Flags)));
        const std::string normalPos = store.ReadString(section, "NormalPos", "");
        // Without a stored rectangle the method ends here, and window state, default monitor and
        // colour stay as they are too.
        if (normalPos.empty()) return;
        // Any other position rule, such as centring, could move the form when it shows and undo
        // the bounds set below.
        form.SetPosition(ui::TPosition::poDesigned);
        const int minWidth = std::min(kMinRestoredWidth, form.Width());
        const int minHeight = std::min(kMinRestoredHeight, form.Height());
        if (options_.contains(Opt::fsNoSize)) {
            const int left = wordAsInt(normalPos, 1, form.Left());
            const int top = wordAsInt(normalPos, 2, form.Top());
            const ui::TRect r = FitPlacementRect(ui::Bounds(left, top, form.Width(), form.Height()), minWidth, minHeight);
            // Only the corner comes from the fitted rectangle; the form keeps its full size even
            // where the fitted one was cut to the work area.
            form.SetBounds(r.Left, r.Top, form.Width(), form.Height());
        } else {
            const int left = wordAsInt(normalPos, 1, form.Left());
            const int top = wordAsInt(normalPos, 2, form.Top());
            // Missing words fall back to the form's present edges. The text "100,50,900,650" gives
            // a rectangle 800 wide and 600 high.
            int right = wordAsInt(normalPos, 3, form.Left() + form.Width());
            int bottom = wordAsInt(normalPos, 4, form.Top() + form.Height());
            // A form without a sizing border keeps its present size, and only the stored corner
            // counts.
            if (form.BorderStyle() != ui::TFormBorderStyle::bsSizeable &&
                form.BorderStyle() != ui::TFormBorderStyle::bsSizeToolWin) {
                right = left + form.Width();
                bottom = top + form.Height();
            }
            // "300,100,200,400" is rejected, as 200 is not above 300, and the form stays where it
            // is. A height of 0 or less passes, because FitPlacementRect raises it to the minimum.
            if (right > left) {
                placement.NormalPosition = FitPlacementRect(ui::Rect(left, top, right, bottom), minWidth, minHeight);
                form.SetWindowPlacement(placement);
            }
        }
    }

    if (options_.contains(Opt::fsState)) {
        ui::TWindowState state = ui::TWindowState::wsNormal;
        // A missing entry reads as 0 and, like other values without a case, gives a normal window.
        switch (store.ReadInteger(section, "ShowCmd", 0)) {
        case ui::SW_SHOWMINIMIZED:
        case ui::SW_MINIMIZE: state = ui::TWindowState::wsMinimized; break;
        case ui::SW_SHOWMAXIMIZED: state = ui::TWindowState::wsMaximized; break;
        default: break;
        }
        if (state == ui::TWindowState::wsMinimized && !ui::Application().MainForm()) {
            // The program's first window minimizes once it is up.
            ui::TCustomForm* f = &form;
            ui::PostCall(f, [f] { f->SetWindowState(ui::TWindowState::wsMinimized); });
            return;
        }
        form.SetWindowState(state);
    }

    if (options_.contains(Opt::fsDefaultMonitor)) {
        const std::string text = store.ReadString(section, "DefaultMonitor", "");
        int n = 0;
        // The number is checked before the cast, so words, negative values and values above
        // dmActiveForm leave the form's setting alone.
        if (!text.empty() && rtl::TryStrToInt(text, n) && n >= 0 &&
            n <= static_cast<int>(ui::TDefaultMonitor::dmActiveForm))
            form.SetDefaultMonitor(static_cast<ui::TDefaultMonitor>(n));
    }
    if (options_.contains(Opt::fsColor))
        form.SetColor(static_cast<ui::TColor>(
            store.ReadInteger(section, "Color", static_cast<int>(static_cast<std::int32_t>(form.Color())))));
    form.Update();
}

void TOvcFormState::DoSave()
{
    TOvcAbstractStore* store = Storage();
    ui::TCustomForm* form = Form();
    if (!store || !form) return;
    const TStoreBracket open(*store);
    WriteFormPlacement(*form);
    // With no active control nothing is written, so a name saved earlier stays in the store.
    if (Options().contains(TOvcFormStateOption::fsActiveControl) && form->ActiveControl())
        store->WriteString(StoreSection(), "ActiveControl", form->ActiveControl()->Name());
}

void TOvcFormState::WriteFormPlacement(ui::TCustomForm& form)
{
    TOvcAbstractStore& store = *Storage();
    const std::string& section = StoreSection();
    ui::TWindowPlacement placement = form.GetWindowPlacement();
    // On Windows this flag makes the minimized position in a placement count when it is applied;
    // it is stored with Flags and passed back on restore.
    if (form.FormStyle() == ui::TFormStyle::fsMDIChild && form.WindowState() == ui::TWindowState::wsMinimized)
        placement.Flags |= ui::WPF_SETMINPOSITION;
    const ui::TRect& r = placement.NormalPosition;
    // Four 32-bit numbers take at most 11 characters each, which with three commas and the
    // terminator makes 48, so the text is not cut.
    char normalPos[64];
    std::snprintf(normalPos, sizeof normalPos, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
    // Flags, state, rectangle, density and colour are written whatever the options say. An option
    // switched on later therefore finds values already saved.
    store.WriteInteger(section, "Flags", static_cast<int>(placement.Flags));
    store.WriteInteger(section, "ShowCmd", placement.ShowCmd);
    store.WriteString(section, "NormalPos", normalPos);
    store.WriteInteger(section, "PixelsPerInch", form.PixelsPerInch());
    if (options_.contains(TOvcFormStateOption::fsDefaultMonitor))
        store.WriteInteger(section, "DefaultMonitor", static_cast<int>(form.DefaultMonitor()));
    store.WriteInteger(section, "Color", static_cast<std::int32_t>(form.Color()));
}

// --- component state

TOvcComponentState::TOvcComponentState(ui::TComponent* owner)
    : TOvcAbstractState(owner), storedProperties_(std::make_unique<ui::TStrings>())
{
}

TOvcComponentState::~TOvcComponentState() = default;

void TOvcComponentState::PublishProperties(ui::TPropList& list) const
{
    TOvcAbstractState::PublishProperties(list);
    list.push_back(ui::ObjectProperty<TOvcComponentState, ui::TStrings>(
        "StoredProperties", &TOvcComponentState::StoredProperties));
}

void TOvcComponentState::SetStoredProperties(const ui::TStrings& value)
{
    storedProperties_->Assign(value);
    SetNotification();
}

void TOvcComponentState::SetNotification()
{
    // Lines without an object are skipped. The cast is unchecked, so an object tied to a line must
    // be a component.
    for (int i = 0; i < storedProperties_->Count(); ++i)
        if (auto* c = static_cast<ui::TComponent*>(storedProperties_->Objects(i))) FreeNotification(c);
}

void TOvcComponentState::UpdateStoredProperties() { SyncStoredProperties(Owner(), storedProperties_.get(), true); }

void TOvcComponentState::Loaded()
{
    TOvcAbstractState::Loaded();
    // Binding must come before SetNotification, which registers only for the objects that the
    // lines already carry.
    UpdateStoredProperties();
    SetNotification();
}

void TOvcComponentState::Notification(ui::TComponent* component, ui::TOperation operation)
{
    TOvcAbstractState::Notification(component, operation);
    if (operation != ui::TOperation::opRemove || IsDestroying()) return;
    // Several lines can name properties of one component, so the loop does not stop at the first
    // match. It runs backwards because Delete moves later lines down: with matches at 1 and 2, a
    // forward loop would step over the second.
    for (int i = storedProperties_->Count(); i-- > 0;)
        if (storedProperties_->Objects(i) == component) storedProperties_->Delete(i);
}

void TOvcComponentState::DoRestore()
{
    TOvcAbstractStore* store = Storage();
    if (!store) return;
    // Set before the store is opened, so the state counts as restored, and may save later, even if
    // opening throws and RestoreState never reaches its own assignment.
    SetRestored();
    TOvcDataFiler filer;
    filer.SetSection(StoreSection());
    filer.SetStorage(store);
    const TStoreBracket open(*store);
    try {
        filer.LoadObjectsProps(Form(), *storedProperties_);
    } catch (...) {
        // A stored value that cannot be read leaves its property as it was.
    }
}

void TOvcComponentState::DoSave()
{
    TOvcAbstractStore* store = Storage();
    if (!store) return;
    TOvcDataFiler filer;
    filer.SetSection(StoreSection());
    filer.SetStorage(store);
    const TStoreBracket open(*store);
    // Unlike the load, a failure is not caught here; it reaches SaveState, which then does not
    // mark the state as saved.
    filer.StoreObjectsProps(Owner(), *storedProperties_);
}

}  // namespace vxl
