#pragma once
// Bases of the entry-field and state-storage components and controls.
//
// - Every one publishes a read-only About ("v4.08"; writes are ignored).
// - TOvcCustomControl can carry an attached caption label (a
//   TOvcAttachedLabel owned by its form, on the control's parent) that
//   follows the control when it moves, keeping its offsets; AfterEnter and
//   AfterExit fire once the focus change has settled (posted to the
//   control, so a control freed meanwhile hears nothing); its own
//   OnMouseWheel reports the wheel with the cursor's screen position.
// - A component can own named collections of item components
//   (TOvcCollection); the items are owned by the collection's owner and
//   listed by the collection. The owner's TOvcCollectionStreamer lists its
//   collections and tells them when loading is over.
//
// Failures raise rtl::Exception with a library message.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TOvcCollection;
class TOvcCollectionStreamer;
class TOvcController;
struct TOvcCollectionItems;

// The About text of every component of the library.
inline constexpr const char* OvcVersionText = "v4.08";

// The nearest form up the parent chain of control, or nullptr.
ui::TCustomForm* GetImmediateParentForm(const ui::TControl* control);

class TOvcComponent : public ui::TComponent {
public:
    explicit TOvcComponent(ui::TComponent* AOwner);
    ~TOvcComponent() override;

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}
    // Created by the first collection of this component.
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }
    bool Internal() const { return FInternal; }
    void SetInternal(bool Value) { FInternal = Value; }

protected:
    friend class TOvcCollection;
    void Loaded() override;
    void PublishProperties(ui::TPropList& list) const override;

    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
    bool FInternal = false;
};

class TO32Component : public ui::TComponent {
public:
    explicit TO32Component(ui::TComponent* AOwner) : TComponent(AOwner) {}

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}
    bool Internal() const { return FInternal; }
    void SetInternal(bool Value) { FInternal = Value; }

protected:
    void PublishProperties(ui::TPropList& list) const override;

    bool FInternal = false;
};

class TOvcGraphicControl : public ui::TGraphicControl {
public:
    explicit TOvcGraphicControl(ui::TComponent* AOwner);
    ~TOvcGraphicControl() override;

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }

protected:
    void Loaded() override;
    void PublishProperties(ui::TPropList& list) const override;

    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
};

class TOvcLabelInfo;
using TOvcAttachEvent = std::function<void(TOvcLabelInfo* Sender, bool Value)>;
using TOvcLabelChangeEvent = std::function<void(TOvcLabelInfo* Sender)>;

// Where an attached label sits and whether there is one.
class TOvcLabelInfo : public ui::TPersistent {
public:
    int OffsetX() const { return FOffsetX; }
    void SetOffsetX(int Value);
    int OffsetY() const { return FOffsetY; }
    void SetOffsetY(int Value);
    bool Visible() const { return FVisible; }
    // Fires OnAttach with the new value when it changes.
    void SetVisible(bool Value);
    // Both offsets with one OnChange; nothing when both are as they are.
    void SetOffsets(int X, int Y);

    TOvcAttachEvent OnAttach;
    TOvcLabelChangeEvent OnChange;

    // The attached label (not owned here), or nullptr.
    ui::TLabel* ALabel = nullptr;

protected:
    friend class TOvcLabelAttachment;
    void PublishProperties(ui::TPropList& list) const override;
    void DoOnChange();

    int FOffsetX = 0;
    int FOffsetY = 0;
    bool FVisible = false;
};

enum class TOvcLabelPosition : std::uint8_t { lpTopLeft, lpBottomLeft };

// A control that can carry an attached label: the label announces itself
// (TakeLabel) and has the control record its position after it was loaded
// or moved (RecordLabelPosition).
class IOvcLabelHost {
public:
    virtual ~IOvcLabelHost() = default;
    virtual void TakeLabel(ui::TLabel* Label) = 0;
    virtual void RecordLabelPosition() = 0;
};

// The attached-label scheme of one control: the label is made on the
// control's form and parent, named after the control, and kept at the
// stored offsets above (lpTopLeft) or below (lpBottomLeft) the control.
// With TransparentLabel a new label is made transparent too (the edits'
// labels); otherwise it keeps the opaque face it is created with. A new
// label sizes itself to its caption unless AutoSizeLabel is false (the
// list box's label).
class TOvcLabelAttachment {
public:
    TOvcLabelAttachment(ui::TWinControl& Control, TOvcLabelInfo& Info, const TOvcLabelPosition& Position,
                        bool TransparentLabel = false, bool AutoSizeLabel = true)
        : FControl(Control),
          FInfo(Info),
          FPosition(Position),
          FTransparentLabel(TransparentLabel),
          FAutoSizeLabel(AutoSizeLabel)
    {
    }
    // The label settings' Visible changed: make or free the label.
    void Attach(bool Value);
    void PositionLabel();
    // The offsets the label's present position implies.
    void OffsetsOf(const ui::TLabel& Label, int& X, int& Y) const;
    // After the control moved: the label follows, keeping its offsets.
    void FollowMove();
    // After the label moved: its offsets are stored.
    void RecordPosition();
    void Take(ui::TLabel* Label);
    // The component went: forget it when it is the label.
    void Forget(const ui::TComponent* Component);
    // The control's Visible changed: the label follows it.
    void FollowVisible();
    // Frees the label (the control is being destroyed).
    void Release();

private:
    ui::TWinControl& FControl;
    TOvcLabelInfo& FInfo;
    const TOvcLabelPosition& FPosition;
    bool FTransparentLabel;
    bool FAutoSizeLabel;
};

// The caption label of a control; registered by class name.
class TOvcAttachedLabel : public ui::TLabel {
public:
    explicit TOvcAttachedLabel(ui::TComponent* AOwner);
    // The label of AControl, which it focuses on its accelerator.
    TOvcAttachedLabel(ui::TComponent* AOwner, ui::TWinControl* AControl);

    ui::TWinControl* Control() const { return FControl; }
    void SetControl(ui::TWinControl* Value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    // Tells the control about its label and has it record the label's
    // position (after loading and after every move of the label).
    void NotifyControl();

    ui::TWinControl* FControl = nullptr;
};

// Mouse wheel: shift state, wheel delta and the cursor's screen position.
using TOvcMouseWheelEvent =
    std::function<void(ui::TComponent* Sender, ui::TShiftState Shift, int Delta, int XPos, int YPos)>;

class TOvcCustomControl : public ui::TCustomControl, public IOvcLabelHost {
public:
    explicit TOvcCustomControl(ui::TComponent* AOwner);
    ~TOvcCustomControl() override;

    std::string About() const { return OvcVersionText; }
    void SetAbout(const std::string&) {}
    // The attached label; raises "Label not attached" when LabelInfo says
    // there is none.
    ui::TLabel* AttachedLabel() const { return RequireAttachedLabel(); }
    ui::TLabel* RequireAttachedLabel() const;
    TOvcLabelInfo& LabelInfo() { return *FLabelInfo; }
    const TOvcLabelInfo& LabelInfo() const { return *FLabelInfo; }
    TOvcCollectionStreamer* CollectionStreamer() const { return FCollectionStreamer.get(); }
    bool Internal() const { return FInternal; }
    void SetInternal(bool Value) { FInternal = Value; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    ui::TNotifyEvent AfterEnter;
    ui::TNotifyEvent AfterExit;
    // Hides the framework's wheel event of the same name, which still fires
    // first.
    TOvcMouseWheelEvent OnMouseWheel;

    TOvcLabelPosition DefaultLabelPosition = TOvcLabelPosition::lpTopLeft;

protected:
    friend class TOvcCollection;
    friend class TOvcAttachedLabel;

    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    bool DoMouseWheel(ui::TShiftState shift, int wheelDelta, ui::TPoint mousePos) override;
    void VisibleChanged() override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual void DoOnMouseWheel(ui::TShiftState Shift, int Delta, int XPos, int YPos);

    void PositionAttachedLabel() { FLabels.PositionLabel(); }
    // The notices of the label scheme.
    void RecordLabelPosition() override { FLabels.RecordPosition(); }
    void TakeLabel(ui::TLabel* Label) override { FLabels.Take(Label); }

    std::unique_ptr<TOvcCollectionStreamer> FCollectionStreamer;
    std::unique_ptr<TOvcLabelInfo> FLabelInfo;
    bool FInternal = false;
    TOvcLabelAttachment FLabels{*this, *FLabelInfo, DefaultLabelPosition};
};

// A custom control with a controller (controller.h): its own, or the one
// its form holds or the program's default one, resolved when its window is
// created. Controller accepts only controllers; the reference is dropped
// when that controller is freed.
class TOvcCustomControlEx : public TOvcCustomControl {
public:
    explicit TOvcCustomControlEx(ui::TComponent* AOwner);

    // The own controller, else the program's default one.
    TOvcController* Controller() const;
    virtual void SetController(TOvcController* Value);
    bool ControllerAssigned() const { return FController != nullptr; }
    // The own controller only (nullptr when none is assigned).
    TOvcController* OwnController() const { return FController; }

protected:
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void CreateWnd() override;
    void PublishProperties(ui::TPropList& list) const override;

    TOvcController* FController = nullptr;
};

// The class of a collection's items: how to make one and how to tell one.
struct TOvcCollectibleClass {
    std::string ClassName;
    std::function<ui::TComponent*(ui::TComponent* AOwner)> Create;
    std::function<bool(const ui::TComponent*)> IsInstance;

    explicit operator bool() const { return static_cast<bool>(Create); }

    template <class T>
    static TOvcCollectibleClass Of()
    {
        static_assert(std::is_base_of_v<ui::TComponent, T>, "items are components");
        return {ui::ClassNameOf<T>(), [](ui::TComponent* owner) -> ui::TComponent* { return ui::Construct<T>(owner); },
                [](const ui::TComponent* c) { return dynamic_cast<const T*>(c) != nullptr; }};
    }
};

using TOvcCollectionEvent = std::function<void(TOvcCollection* Sender)>;
using TOvcItemSelectedEvent = std::function<void(TOvcCollection* Sender, int Index)>;
using TOvcGetEditorCaption = std::function<void(std::string& Caption)>;

// An ordered list of item components of one owner (a TOvcComponent or a
// TOvcCustomControl). The owner owns and frees the items; the collection
// lists them.
class TOvcCollection : public ui::TPersistent {
public:
    TOvcCollection(ui::TComponent* AOwner, TOvcCollectibleClass ItemClass);
    ~TOvcCollection() override;
    TOvcCollection(const TOvcCollection&) = delete;
    TOvcCollection& operator=(const TOvcCollection&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    ui::TComponent* GetItem(int Index) const;
    // The item at Index assigns itself from Value.
    void SetItem(int Index, const ui::TComponent& Value);
    // A new item of the item class, last in the list.
    ui::TComponent* Add();
    // A new item at Index (below 0 or past the end: last).
    ui::TComponent* Insert(int Index);
    void Delete(int Index);
    virtual void Clear();
    // The first item whose name is Name exactly (case counts), or nullptr.
    ui::TComponent* ItemByName(const std::string& Name) const;
    // The first form up the owner chain, or nullptr.
    ui::TForm* ParentForm() const;
    std::string GetEditorCaption() const;
    void DoOnItemSelected(int Index);
    // Fires OnChanged when the collection sits on a form.
    virtual void Changed();

    const TOvcCollectibleClass& ItemClass() const { return FItemClass; }
    void SetItemClass(TOvcCollectibleClass Value) { FItemClass = std::move(Value); }
    ui::TComponent* Owner() const { return FOwner; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool Stored() const { return FStored; }
    void SetStored(bool Value) { FStored = Value; }
    int IndexOf(const ui::TComponent* Item) const;

    TOvcCollectionEvent OnChanged;
    TOvcItemSelectedEvent OnItemSelected;
    TOvcGetEditorCaption OnGetEditorCaption;

protected:
    friend class TOvcCollectionStreamer;
    friend struct TOvcCollectionItems;
    void LoadingDone();
    void RemoveItem(const ui::TComponent* Item);
    void InsertItem(int Index, ui::TComponent* Item);
    // Moves Item to Index; rtl::EListError (and no change) when out of range.
    void MoveItem(ui::TComponent* Item, int Index);

    TOvcCollectibleClass FItemClass;
    std::vector<ui::TComponent*> FItems;
    ui::TComponent* FOwner = nullptr;
    bool FReadOnly = false;
    bool FStored = true;
    TOvcCollectionStreamer* FStreamer = nullptr;
    bool InLoaded = false;
    bool IsLoaded = false;
    bool InChanged = false;
};

// The collections of one owner.
class TOvcCollectionStreamer {
public:
    explicit TOvcCollectionStreamer(ui::TComponent* AOwner) : FOwner(AOwner) {}

    ui::TComponent* Owner() const { return FOwner; }
    // Clears each collection in order.
    void Clear();
    // The first collection whose item class AComponent is an instance of;
    // raises "No collection found for this type" when there is none.
    TOvcCollection* CollectionFromType(const ui::TComponent* AComponent) const;
    const std::vector<TOvcCollection*>& Collections() const { return FCollectionList; }
    // Tells each collection in order that loading is over.
    void Loaded();

private:
    friend class TOvcCollection;
    std::vector<TOvcCollection*> FCollectionList;
    ui::TComponent* FOwner;
};

// The item components of a collection, a component (TOvcCollectible) or a
// control (TOvcCollectibleControl). Items join the collection of their
// owner that takes their class when construction is complete (made with
// ui::Construct or the collection's Add).
template <class Base>
class TOvcCollectibleItem : public Base {
public:
    explicit TOvcCollectibleItem(ui::TComponent* AOwner) : Base(AOwner) {}
    ~TOvcCollectibleItem() override;

    TOvcCollection* Collection() const { return FCollection; }
    // Leaves the present collection and joins Value; raises "Item
    // incompatible with collection" (out of both) when Value does not take
    // the item's class.
    void SetCollection(TOvcCollection* Value);
    // The class name.
    std::string DisplayText() const { return GetDisplayText(); }
    // The position in the collection, -1 without one.
    int Index() const;
    // Moves the item; rtl::EListError (and no change) for a position
    // outside the list.
    virtual void SetIndex(int Value);
    void SetName(const std::string& Value) override;

    void AfterConstruction() override;
    // The collection's Changed (not re-entered).
    virtual void Changed();
    // The base name followed by the lowest number from 1 that no component
    // on the collection's form has, without regard to case.
    virtual std::string GenerateName() const;

protected:
    virtual std::string GetDisplayText() const;
    virtual std::string GetBaseName() const { return "CollectionItem"; }

    TOvcCollection* FCollection = nullptr;
    bool InChanged = false;
};

extern template class TOvcCollectibleItem<TOvcComponent>;
extern template class TOvcCollectibleItem<TOvcCustomControl>;

class TOvcCollectible : public TOvcCollectibleItem<TOvcComponent> {
public:
    using TOvcCollectibleItem::TOvcCollectibleItem;
};

class TOvcCollectibleControl : public TOvcCollectibleItem<TOvcCustomControl> {
public:
    using TOvcCollectibleItem::TOvcCollectibleItem;
};

}  // namespace vxl
