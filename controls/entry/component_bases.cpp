/*
 * Supplies the common bases for components and controls: loading hooks, a label that travels with
 * its control, a controller reference and collections of component items. An item joins a
 * collection by itself: after construction it asks its owner's streamer for the collection
 * matching its class, and its destructor takes it out again. The collections of one owner share
 * that streamer, which passes the end of loading on to them. Label state lives in TOvcLabelInfo;
 * its events drive TOvcLabelAttachment, and moves of the label flow back as new offsets. Both
 * directions stop once offsets and positions agree.
 */
#include "controls/entry/component_bases.h"

#include <algorithm>

#include "controls/entry/controller.h"
#include "controls/entry/library_messages.h"
#include "controls/entry/misc_routines.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// Declared noreturn so that callers may end on it without a return value, as CollectionFromType
// does, and may use a pointer after its null check.
[[noreturn]] void RaiseMessage(std::uint16_t number)
{
    throw rtl::Exception(GetLibraryMessage(number));
}

ui::TPropInfo AboutProperty()
{
    ui::TPropInfo p;
    p.Name = "About";
    p.Kind = ui::TTypeKind::tkString;
    p.Get = [](const ui::TPersistent&) -> ui::TPropValue { return std::string(OvcVersionText); };
    // The empty setter accepts an assigned value and drops it, so the property keeps reading as
    // the version text.
    p.Set = [](ui::TPersistent&, const ui::TPropValue&) {};
    return p;
}

// The streamer an item joins through: its owner's, which must exist.
TOvcCollectionStreamer* ItemStreamer(const ui::TComponent* owner)
{
    // A null owner fails both casts and raises SCNotOvcDescendant. An owner of the right kind that
    // has no streamer yet raises SCNoCollection; constructing a TOvcCollection for the owner
    // creates one.
    TOvcCollectionStreamer* streamer = nullptr;
    if (const auto* component = dynamic_cast<const TOvcComponent*>(owner)) {
        streamer = component->CollectionStreamer();
    } else {
        const auto* control = dynamic_cast<const TOvcCustomControl*>(owner);
        if (!control) RaiseMessage(SCNotOvcDescendant);
        streamer = control->CollectionStreamer();
    }
    if (!streamer) RaiseMessage(SCNoCollection);
    return streamer;
}

// Whether a component of that name (any case) is in the ownership tree of
// root, root included.
bool NameInTree(const ui::TComponent* root, const std::string& name)
{
    // Searches depth first through owned components, not through visual parents. The root must not
    // be null.
    if (rtl::SameText(root->Name(), name)) return true;
    for (int i = 0; i < root->ComponentCount(); ++i)
        if (NameInTree(root->Components(i), name)) return true;
    return false;
}

}  // namespace

// Access for the item classes to the collection's list, kept out of the
// collection's public face.
struct TOvcCollectionItems {
    static void Remove(TOvcCollection* c, const ui::TComponent* item) { c->RemoveItem(item); }
    static void Append(TOvcCollection* c, ui::TComponent* item) { c->InsertItem(c->Count(), item); }
    static void Move(TOvcCollection* c, ui::TComponent* item, int index) { c->MoveItem(item, index); }
};

// The search starts at the control itself, so a form answers itself; null, or a chain of parents
// without a form, gives null.
ui::TCustomForm* GetImmediateParentForm(const ui::TControl* control)
{
    for (const ui::TControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<const ui::TCustomForm*>(c)) return const_cast<ui::TCustomForm*>(form);
    return nullptr;
}

// ---------------------------------------------------------------------------

TOvcComponent::TOvcComponent(ui::TComponent* AOwner) : TComponent(AOwner) {}

TOvcComponent::~TOvcComponent() = default;

void TOvcComponent::Loaded()
{
    // The collections finish first, so their OnChanged handlers run before the base class does its
    // own Loaded work.
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
    TComponent::Loaded();
}

void TOvcComponent::PublishProperties(ui::TPropList& list) const
{
    TComponent::PublishProperties(list);
    list.push_back(AboutProperty());
}

void TO32Component::PublishProperties(ui::TPropList& list) const
{
    TComponent::PublishProperties(list);
    list.push_back(AboutProperty());
}

TOvcGraphicControl::TOvcGraphicControl(ui::TComponent* AOwner) : TGraphicControl(AOwner) {}

TOvcGraphicControl::~TOvcGraphicControl() = default;

void TOvcGraphicControl::Loaded()
{
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
    TGraphicControl::Loaded();
}

void TOvcGraphicControl::PublishProperties(ui::TPropList& list) const
{
    TGraphicControl::PublishProperties(list);
    list.push_back(AboutProperty());
}

// ---------------------------------------------------------------------------

void TOvcLabelInfo::DoOnChange()
{
    ui::FireEvent(OnChange, this);
}

void TOvcLabelInfo::SetOffsetX(int Value)
{
    if (Value == FOffsetX) return;
    FOffsetX = Value;
    DoOnChange();
}

void TOvcLabelInfo::SetOffsetY(int Value)
{
    if (Value == FOffsetY) return;
    FOffsetY = Value;
    DoOnChange();
}

// Sets both offsets before the single notification, so the label moves once and not by way of a
// half-updated position.
void TOvcLabelInfo::SetOffsets(int X, int Y)
{
    if (X == FOffsetX && Y == FOffsetY) return;
    FOffsetX = X;
    FOffsetY = Y;
    DoOnChange();
}

// Fires OnAttach and not OnChange, since showing or hiding creates or frees the label. The field
// is set first because the handler reaches PositionLabel, which does nothing while Visible is
// false.
void TOvcLabelInfo::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    ui::FireEvent(OnAttach, this, Value);
}

void TOvcLabelInfo::PublishProperties(ui::TPropList& list) const
{
    TPersistent::PublishProperties(list);
    using ui::OrdProperty;
    using ui::TTypeKind;
    // The offsets mean something only while the label shows.
    list.push_back(ui::StoredWhen<TOvcLabelInfo>(
        OrdProperty<TOvcLabelInfo, int>("OffsetX", TTypeKind::tkInteger, &TOvcLabelInfo::OffsetX,
                                        &TOvcLabelInfo::SetOffsetX),
        &TOvcLabelInfo::Visible));
    list.push_back(ui::StoredWhen<TOvcLabelInfo>(
        OrdProperty<TOvcLabelInfo, int>("OffsetY", TTypeKind::tkInteger, &TOvcLabelInfo::OffsetY,
                                        &TOvcLabelInfo::SetOffsetY),
        &TOvcLabelInfo::Visible));
    list.push_back(OrdProperty<TOvcLabelInfo, bool>("Visible", TTypeKind::tkEnumeration, &TOvcLabelInfo::Visible,
                                                    &TOvcLabelInfo::SetVisible, {"False", "True"}));
}

// ---------------------------------------------------------------------------

TOvcAttachedLabel::TOvcAttachedLabel(ui::TComponent* AOwner) : TLabel(AOwner)
{
    SetAutoSize(true);
    SetParentFont(true);
    SetTransparent(false);
}

TOvcAttachedLabel::TOvcAttachedLabel(ui::TComponent* AOwner, ui::TWinControl* AControl) : TOvcAttachedLabel(AOwner)
{
    SetControl(AControl);
    SetFocusControl(AControl);
}

// Keeps the free notification in step with FControl, so that Notification can clear the pointer
// when the control is destroyed.
void TOvcAttachedLabel::SetControl(ui::TWinControl* Value)
{
    if (Value == FControl) return;
    if (FControl) RemoveFreeNotification(FControl);
    FControl = Value;
    if (FControl) FreeNotification(FControl);
}

void TOvcAttachedLabel::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TLabel::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FControl) FControl = nullptr;
}

// Each change of bounds is reported, whether the label was moved by hand or by PositionLabel. In
// the second case the recorded offsets equal those already held, and the exchange ends there.
void TOvcAttachedLabel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TLabel::SetBounds(ALeft, ATop, AWidth, AHeight);
    NotifyControl();
}

void TOvcAttachedLabel::Loaded()
{
    // Bounds set during loading were not reported, so the label introduces itself to its control
    // here, once its own loading is over.
    TLabel::Loaded();
    NotifyControl();
}

void TOvcAttachedLabel::NotifyControl()
{
    // Nothing is recorded while loading or being destroyed. The host test also covers a null
    // FControl, so it must stand before the call to Owner. A control owned by something other than
    // the label's form is left alone.
    if (IsLoading() || IsDestroying()) return;
    ui::TCustomForm* form = GetImmediateParentForm(this);
    auto* host = dynamic_cast<IOvcLabelHost*>(FControl);
    if (!form || !host || FControl->Owner() != form) return;
    // Recorded at once: a move of the control queued meanwhile must find the
    // offsets of this place, not measure them from the moved control.
    host->TakeLabel(this);
    host->RecordLabelPosition();
}

void TOvcAttachedLabel::PublishProperties(ui::TPropList& list) const
{
    TLabel::PublishProperties(list);
    list.push_back(ui::ComponentProperty<TOvcAttachedLabel, ui::TWinControl>("Control", &TOvcAttachedLabel::Control,
                                                                             &TOvcAttachedLabel::SetControl));
}

namespace {
// The constant exists for its initializer, which registers the class during static initialization.
const bool kAttachedLabelRegistered = ui::RegisterClass<TOvcAttachedLabel>();
}  // namespace

// ---------------------------------------------------------------------------

TOvcCustomControl::TOvcCustomControl(ui::TComponent* AOwner)
    : TCustomControl(AOwner), FLabelInfo(std::make_unique<TOvcLabelInfo>())
{
    // The handlers capture this, which holds because the control owns the label info through a
    // unique_ptr. An offset change moves the label; a visibility change creates or frees it.
    FLabelInfo->OnChange = [this](TOvcLabelInfo*) { FLabels.PositionLabel(); };
    FLabelInfo->OnAttach = [this](TOvcLabelInfo*, bool Value) { FLabels.Attach(Value); };
}

TOvcCustomControl::~TOvcCustomControl()
{
    FLabels.Release();
}

// Visible alone is not enough: it can be true without a label, for example when Attach found no
// parent form.
ui::TLabel* TOvcCustomControl::RequireAttachedLabel() const
{
    if (!FLabelInfo->Visible() || !FLabelInfo->ALabel) RaiseMessage(SCLabelNotAttached);
    return FLabelInfo->ALabel;
}

void TOvcCustomControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Queued rather than done at once, so FollowMove compares the positions that hold when it
    // runs. After several quick moves the first call puts the label right and the later ones find
    // nothing to do.
    if (HandleAllocated()) ui::PostCall(this, [this] { FLabels.FollowMove(); });
}

void TOvcCustomControl::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove) FLabels.Forget(AComponent);
}

// ---------------------------------------------------------------------------

void TOvcLabelAttachment::Release()
{
    // Normally this already frees the label, through OnAttach and Attach(false). The lines below
    // cover a label left over because Visible was already false or because Attach returns early
    // while the control is loading.
    FInfo.SetVisible(false);
    if (ui::TLabel* label = FInfo.ALabel) {
        FInfo.ALabel = nullptr;
        ui::TComponent::Free(label);
    }
}

void TOvcLabelAttachment::Attach(bool Value)
{
    // While loading, no label is made or freed here; a label that is loaded as well presents
    // itself through its own Loaded.
    if (FControl.IsLoading()) return;
    if (!Value) {
        // The label goes even when the control has left its form meanwhile.
        if (ui::TLabel* label = FInfo.ALabel) {
            FInfo.ALabel = nullptr;
            ui::TComponent::Free(label);
        }
        return;
    }
    ui::TCustomForm* form = GetImmediateParentForm(&FControl);
    if (!form) return;
    // The pointer is cleared before the old label is freed. Otherwise Forget would match it and
    // turn FVisible off, and PositionLabel below would then leave the new label unplaced.
    if (ui::TLabel* old = FInfo.ALabel) {
        FInfo.ALabel = nullptr;
        ui::TComponent::Free(old);
    }
    // The form becomes the owner of the label, not the control, so the label's name must be unique
    // among the form's components.
    auto* label = ui::Construct<TOvcAttachedLabel>(form, &FControl);
    // Taken before it gets a parent: from then on a change of its bounds can reach NotifyControl,
    // which should find this label already known.
    Take(label);
    label->SetParent(FControl.Parent());
    const std::string name = GenerateComponentName(form, FControl.Name() + "Label");
    label->SetName(name);
    label->SetCaption(name);
    // Parent and caption changes may have resized the label and recorded offsets on the way, so
    // they are reset. SetOffsets is silent when they are already zero, hence the explicit
    // PositionLabel after it.
    FInfo.SetOffsets(0, 0);
    PositionLabel();
    label->BringToFront();
    label->SetAutoSize(FAutoSizeLabel);
    if (FTransparentLabel) label->SetTransparent(true);
}

// With a control at Top 100, Height 24 and OffsetY 0, lpBottomLeft puts the label's top at 124;
// otherwise a label 13 high goes to 87, its bottom edge touching the control. Offsets are added to
// that place.
void TOvcLabelAttachment::PositionLabel()
{
    ui::TLabel* label = FInfo.ALabel;
    if (!FInfo.Visible() || !label || !label->Parent() || FControl.IsLoading()) return;
    const int top = FPosition == TOvcLabelPosition::lpBottomLeft
                        ? FControl.Top() + FControl.Height() + FInfo.OffsetY()
                        : FControl.Top() - label->Height() + FInfo.OffsetY();
    label->SetBounds(FControl.Left() + FInfo.OffsetX(), top, label->Width(), label->Height());
}

// The exact inverse of PositionLabel: a label 13 high at Top 87 above a control at Top 100 gives
// 87 + 13 - 100 = 0. Change the two together, or recording and placing would push each other on
// without end.
void TOvcLabelAttachment::OffsetsOf(const ui::TLabel& Label, int& X, int& Y) const
{
    X = Label.Left() - FControl.Left();
    Y = FPosition == TOvcLabelPosition::lpBottomLeft ? Label.Top() - FControl.Top() - FControl.Height()
                                                     : Label.Top() + Label.Height() - FControl.Top();
}

void TOvcLabelAttachment::FollowMove()
{
    ui::TLabel* label = FInfo.ALabel;
    if (!FInfo.Visible() || !label || !label->Parent() || FControl.IsLoading()) return;
    int x = 0;
    int y = 0;
    OffsetsOf(*label, x, y);
    // A mismatch means the control has moved away from its label. Moving the control from Top 100
    // to 140 makes y -40 against a stored 0, and the label is put back beside it.
    if (x != FInfo.OffsetX() || y != FInfo.OffsetY()) PositionLabel();
}

// Takes the label's present place as the wanted one, the opposite of FollowMove, which restores
// the stored offsets.
void TOvcLabelAttachment::RecordPosition()
{
    ui::TLabel* label = FInfo.ALabel;
    if (!label || !label->Parent()) return;
    // Written directly, because SetVisible would fire OnAttach, and Attach(true) would free this
    // very label and build a new one.
    FInfo.FVisible = true;
    int x = 0;
    int y = 0;
    OffsetsOf(*label, x, y);
    FInfo.SetOffsets(x, y);
}

void TOvcLabelAttachment::Take(ui::TLabel* Label)
{
    // Every reported move of a label may arrive here, so a label already held is not registered
    // again. A label that is replaced is not freed.
    if (Label == FInfo.ALabel) return;
    FInfo.ALabel = Label;
    // Told when the label goes, whoever owns it.
    if (Label) FControl.FreeNotification(Label);
}

// Runs while the label is being destroyed, so the fields are written directly; SetVisible(false)
// would lead to Attach, which would free it a second time.
void TOvcLabelAttachment::Forget(const ui::TComponent* Component)
{
    if (Component && Component == FInfo.ALabel) {
        FInfo.FVisible = false;
        FInfo.ALabel = nullptr;
    }
}

void TOvcLabelAttachment::FollowVisible()
{
    if (FControl.IsLoading() || !FInfo.Visible()) return;
    if (ui::TLabel* label = FInfo.ALabel) label->SetVisible(FControl.Visible());
}

// ---------------------------------------------------------------------------

void TOvcCustomControl::Loaded()
{
    if (FCollectionStreamer) FCollectionStreamer->Loaded();
    TCustomControl::Loaded();
}

void TOvcCustomControl::VisibleChanged()
{
    TCustomControl::VisibleChanged();
    FLabels.FollowVisible();
}

void TOvcCustomControl::DoEnter(ui::TFocusReason reason, ui::TWinControl* other)
{
    TCustomControl::DoEnter(reason, other);
    // Queued, so AfterEnter handlers run after the focus change in progress and not in the middle
    // of it.
    ui::PostCall(this, [this] { ui::FireEvent(AfterEnter, this); });
}

void TOvcCustomControl::DoExit(ui::TFocusReason reason, ui::TWinControl* other)
{
    TCustomControl::DoExit(reason, other);
    ui::PostCall(this, [this] { ui::FireEvent(AfterExit, this); });
}

bool TOvcCustomControl::DoMouseWheel(ui::TShiftState shift, int wheelDelta, ui::TPoint mousePos)
{
    // The event fires whether or not the base class used the wheel, and its handler has no say in
    // the result.
    const bool used = TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos);
    DoOnMouseWheel(shift, wheelDelta, mousePos.X, mousePos.Y);
    return used;
}

void TOvcCustomControl::DoOnMouseWheel(ui::TShiftState Shift, int Delta, int XPos, int YPos)
{
    ui::FireEvent(OnMouseWheel, this, Shift, Delta, XPos, YPos);
}

void TOvcCustomControl::PublishProperties(ui::TPropList& list) const
{
    TCustomControl::PublishProperties(list);
    list.push_back(AboutProperty());
}

// ---------------------------------------------------------------------------

TOvcCustomControlEx::TOvcCustomControlEx(ui::TComponent* AOwner) : TOvcCustomControl(AOwner) {}

// Falls back to the default controller without storing it, so FController stays null until one is
// set or adopted.
TOvcController* TOvcCustomControlEx::Controller() const
{
    return FController ? FController : GetDefaultController();
}

void TOvcCustomControlEx::SetController(TOvcController* Value)
{
    if (Value == FController) return;
    if (FController) RemoveFreeNotification(FController);
    FController = Value;
    if (FController) FreeNotification(FController);
}

void TOvcCustomControlEx::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TOvcCustomControl::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FController) FController = nullptr;
    // Without a controller of its own, the control adopts the first one it is told about. An
    // existing choice is never replaced this way.
    if (Operation == ui::TOperation::opInsert && !FController)
        if (auto* controller = dynamic_cast<TOvcController*>(AComponent)) SetController(controller);
}

void TOvcCustomControlEx::CreateWnd()
{
    // Resolved before the window exists, so the controller is already set while the base class
    // creates it.
    SetController(ResolveControlController(this, FController));
    TOvcCustomControl::CreateWnd();
}

void TOvcCustomControlEx::PublishProperties(ui::TPropList& list) const
{
    TOvcCustomControl::PublishProperties(list);
    // Read through OwnController, since Controller would answer the default when none is set.
    list.push_back(ui::ComponentProperty<TOvcCustomControlEx, TOvcController>(
        "Controller", &TOvcCustomControlEx::OwnController, &TOvcCustomControlEx::SetController));
}

// ---------------------------------------------------------------------------

TOvcCollection::TOvcCollection(ui::TComponent* AOwner, TOvcCollectibleClass ItemClass)
    : FItemClass(std::move(ItemClass)), FOwner(AOwner)
{
    // The slot points at the owner's own streamer pointer: the first collection of an owner fills
    // it, and later ones join the same streamer. An owner of another kind, or none, raises before
    // anything is registered.
    std::unique_ptr<TOvcCollectionStreamer>* slot = nullptr;
    if (auto* component = dynamic_cast<TOvcComponent*>(AOwner))
        slot = &component->FCollectionStreamer;
    else if (auto* control = dynamic_cast<TOvcCustomControl*>(AOwner))
        slot = &control->FCollectionStreamer;
    else
        RaiseMessage(SCNotOvcDescendant);
    if (!*slot) *slot = std::make_unique<TOvcCollectionStreamer>(AOwner);
    FStreamer = slot->get();
    FStreamer->FCollectionList.push_back(this);
}

// Unregisters first, so CollectionFromType no longer finds this collection while its items are
// being freed. The streamer must still exist here, so an owner has to destroy its collections
// before its streamer.
TOvcCollection::~TOvcCollection()
{
    auto& list = FStreamer->FCollectionList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Clear();
}

ui::TComponent* TOvcCollection::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<std::size_t>(Index)];
}

void TOvcCollection::SetItem(int Index, const ui::TComponent& Value)
{
    // Copies the value into the item already there; the list keeps the same pointer.
    GetItem(Index)->Assign(Value);
}

int TOvcCollection::IndexOf(const ui::TComponent* Item) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

ui::TComponent* TOvcCollection::Add()
{
    if (!FItemClass) RaiseMessage(SCClassNotSet);
    // The new item is not appended here: its AfterConstruction looks up the collection and joins
    // it.
    ui::TComponent* item = FItemClass.Create(FOwner);
    Changed();
    return item;
}

ui::TComponent* TOvcCollection::Insert(int Index)
{
    // An index out of range means append. With three items, Insert(7) becomes 3, which is where
    // Add puts the new item, so SetIndex has nothing to move. Insert(1) moves it from 3 to 1 and
    // reports a second change.
    if (Index < 0 || Index > Count()) Index = Count();
    ui::TComponent* item = Add();
    if (auto* collectible = dynamic_cast<TOvcCollectible*>(item)) {
        collectible->SetIndex(Index);
        return item;
    }
    if (auto* control = dynamic_cast<TOvcCollectibleControl*>(item)) {
        control->SetIndex(Index);
        return item;
    }
    return nullptr;
}

void TOvcCollection::Delete(int Index)
{
    // Freeing is enough, because the item's destructor removes it from FItems.
    if (Index >= 0 && Index < Count()) ui::TComponent::Free(FItems[static_cast<std::size_t>(Index)]);
    Changed();
}

void TOvcCollection::Clear()
{
    // Each item leaves the list as it is freed.
    while (!FItems.empty()) {
        ui::TComponent* item = FItems.back();
        // Removed here so that the loop is sure to end; the item's destructor removes it again,
        // which then finds nothing. No change is reported.
        RemoveItem(item);
        ui::TComponent::Free(item);
    }
}

ui::TComponent* TOvcCollection::ItemByName(const std::string& Name) const
{
    for (ui::TComponent* item : FItems)
        if (item->Name() == Name) return item;
    return nullptr;
}

ui::TForm* TOvcCollection::ParentForm() const
{
    // Follows owners, not parents, unlike GetImmediateParentForm, because an item or its owner
    // need not be a visual control.
    for (ui::TComponent* c = FOwner; c; c = c->Owner())
        if (auto* form = dynamic_cast<ui::TForm*>(c)) return form;
    return nullptr;
}

std::string TOvcCollection::GetEditorCaption() const
{
    std::string caption = "Editing " + ClassName();
    ui::FireEvent(OnGetEditorCaption, caption);
    return caption;
}

void TOvcCollection::DoOnItemSelected(int Index)
{
    ui::FireEvent(OnItemSelected, this, Index);
}

// A handler that changes the collection again does not re-enter the event. The guard object clears
// the flag even when a handler throws; without that the collection would stay silent for good.
// Without a form among the owners no event fires.
void TOvcCollection::Changed()
{
    if (InChanged) return;
    InChanged = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{InChanged};
    if (ParentForm()) ui::FireEvent(OnChanged, this);
}

void TOvcCollection::LoadingDone()
{
    // InLoaded is true just while the OnChanged of loading runs, and IsLoaded becomes true only
    // when it returns normally. If it throws, InLoaded is cleared and IsLoaded keeps its value.
    InLoaded = true;
    try {
        Changed();
    } catch (...) {
        InLoaded = false;
        throw;
    }
    InLoaded = false;
    IsLoaded = true;
}

void TOvcCollection::RemoveItem(const ui::TComponent* Item)
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
}

// The index is not checked and must lie in 0 to Count inclusive.
void TOvcCollection::InsertItem(int Index, ui::TComponent* Item)
{
    FItems.insert(FItems.begin() + Index, Item);
}

void TOvcCollection::MoveItem(ui::TComponent* Item, int Index)
{
    const int current = IndexOf(Item);
    if (current < 0) return;
    // Checked before the item leaves its place, so a bad index loses nothing.
    if (Index < 0 || Index >= Count())
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // Index is the final position, counted after the item has been taken out: in A B C D, moving A
    // to 2 leaves B C D and then gives B C A D. Count itself is refused because the shortened list
    // could not take it.
    FItems.erase(FItems.begin() + current);
    InsertItem(Index, Item);
}

// ---------------------------------------------------------------------------

void TOvcCollectionStreamer::Clear()
{
    // Walks a copy, since freeing items can run code that adds or removes collections and would
    // upset iterators into the list.
    const std::vector<TOvcCollection*> collections = FCollectionList;
    for (TOvcCollection* c : collections) c->Clear();
}

TOvcCollection* TOvcCollectionStreamer::CollectionFromType(const ui::TComponent* AComponent) const
{
    // The first match in order of creation wins, so that order matters when an item fits the class
    // of more than one collection.
    for (TOvcCollection* c : FCollectionList)
        if (c->ItemClass() && c->ItemClass().IsInstance(AComponent)) return c;
    RaiseMessage(SCCollectionNotFound);
}

void TOvcCollectionStreamer::Loaded()
{
    // A copy again, as OnChanged handlers run here and may create collections; those are not
    // visited in this pass. A collection still waiting its turn must not be destroyed meanwhile.
    const std::vector<TOvcCollection*> collections = FCollectionList;
    for (TOvcCollection* c : collections) c->LoadingDone();
}

// ---------------------------------------------------------------------------

template <class Base>
TOvcCollectibleItem<Base>::~TOvcCollectibleItem()
{
    if (FCollection) TOvcCollectionItems::Remove(FCollection, this);
}

template <class Base>
void TOvcCollectibleItem<Base>::AfterConstruction()
{
    Base::AfterConstruction();
    // Done here and not in the constructor because the match depends on the item's final class,
    // which is not in place while a base constructor runs. Raises when the owner has no streamer
    // or no matching collection.
    SetCollection(ItemStreamer(this->Owner())->CollectionFromType(this));
}

template <class Base>
void TOvcCollectibleItem<Base>::SetCollection(TOvcCollection* Value)
{
    if (Value == FCollection) return;
    // Leaves the old collection before the new one is checked, so an incompatible item raises and
    // ends up in no collection. No change is reported from here; Add does that.
    if (FCollection) TOvcCollectionItems::Remove(FCollection, this);
    FCollection = nullptr;
    if (!Value) return;
    if (!Value->ItemClass() || !Value->ItemClass().IsInstance(this)) RaiseMessage(SCItemIncompatible);
    TOvcCollectionItems::Append(Value, this);
    FCollection = Value;
}

template <class Base>
int TOvcCollectibleItem<Base>::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

template <class Base>
void TOvcCollectibleItem<Base>::SetIndex(int Value)
{
    if (!FCollection || Value == Index()) return;
    // Raises for an index out of range, in which case the order is unchanged and Changed is not
    // reached.
    TOvcCollectionItems::Move(FCollection, this, Value);
    Changed();
}

template <class Base>
void TOvcCollectibleItem<Base>::SetName(const std::string& Value)
{
    Base::SetName(Value);
    // Names set while loading, or on an inline component, are not reported as changes.
    if (!this->IsLoading() && !this->ComponentState().contains(ui::TComponentStateItem::csInline)) Changed();
}

template <class Base>
void TOvcCollectibleItem<Base>::Changed()
{
    // This guard belongs to the single item and works beside the collection's own, so an item
    // renamed from within its own notification does not report again.
    if (InChanged) return;
    InChanged = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{InChanged};
    if (FCollection && !this->ComponentState().contains(ui::TComponentStateItem::csInline)) FCollection->Changed();
}

template <class Base>
std::string TOvcCollectibleItem<Base>::GenerateName() const
{
    const ui::TForm* form = FCollection ? FCollection->ParentForm() : nullptr;
    // Tries 1, 2 and so on until the name is free in the whole ownership tree of the form. With a
    // base name of Item and both Item1 and ITEM2 present, the result is Item3. Without a form
    // nothing can be compared and the first try is returned.
    for (int i = 1;; ++i) {
        std::string name = GetBaseName() + std::to_string(i);
        if (!form || !NameInTree(form, name)) return name;
    }
}

template <class Base>
std::string TOvcCollectibleItem<Base>::GetDisplayText() const
{
    return this->ClassName();
}

// The template's member bodies are in this source file, so each base class used elsewhere needs
// its explicit instantiation here.
template class TOvcCollectibleItem<TOvcComponent>;
template class TOvcCollectibleItem<TOvcCustomControl>;

}  // namespace vxl
