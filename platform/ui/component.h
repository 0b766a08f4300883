#pragma once
// Persistent objects with published properties, and components.
//
// A component has an owner, which frees it, separate from any visual
// parent. The owner lists its components in creation order; names are
// unique among the components of one owner (compared without regard to
// case). A component that is removed tells its owner, the owner's other
// components and every component that asked for a free notification, so
// weak links between components can be cleared.
//
// Free a component with Free (or a TOwned pointer): it marks the component
// as being destroyed and runs its destruction hooks while the whole object
// still exists, then deletes it. An owner frees its components the same way.
//
// Published properties are described at run time by name, kind and accessor
// pair (see TPropInfo), so generic code can read and write a property that a
// class publishes, and learn whether it publishes it at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/types.h"

namespace vxl::ui {

class TPersistent;
class TComponent;

// Misuse of a component (duplicate or invalid name, ...).
class EComponentError : public rtl::Exception {
public:
    using Exception::Exception;
};

// Reading or writing a property that is not published, or with a value of
// the wrong kind.
class EPropertyError : public rtl::Exception {
public:
    using Exception::Exception;
};

enum class TTypeKind : std::uint8_t { tkInteger, tkEnumeration, tkSet, tkFloat, tkString, tkClass };

// A property value: ordinals (integers, colours, enumerations, Booleans,
// sets as bits), reals, texts, or an object reference.
using TPropValue = std::variant<std::int64_t, double, std::string, TPersistent*>;

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    // Names of the values of an enumeration, or of the members of a set.
    std::vector<std::string> ValueNames;
    std::function<TPropValue(const TPersistent&)> Get;
    // Empty for a read-only property.
    std::function<void(TPersistent&, const TPropValue&)> Set;
};

using TPropList = std::vector<TPropInfo>;

class TPersistent {
public:
    virtual ~TPersistent() = default;

    // The class's published properties, base classes first.
    TPropList PublishedProperties() const;

protected:
    // Each class appends its own published properties after calling its base.
    virtual void PublishProperties(TPropList& list) const;
};

// Published-property access by name (case-insensitive).
const TPropInfo* FindPropInfo(const TPropList& list, std::string_view name);
bool IsPublishedProp(const TPersistent& object, std::string_view name);
TPropValue GetPropValue(const TPersistent& object, std::string_view name);
void SetPropValue(TPersistent& object, std::string_view name, const TPropValue& value);
std::int64_t GetOrdProp(const TPersistent& object, std::string_view name);
void SetOrdProp(TPersistent& object, std::string_view name, std::int64_t value);
std::string GetStrProp(const TPersistent& object, std::string_view name);
void SetStrProp(TPersistent& object, std::string_view name, const std::string& value);

// Helpers for PublishProperties: an ordinal property (integer, enumeration,
// Boolean or set) read and written through member functions of class C.
template <class C, class V>
TPropInfo OrdProperty(std::string name, TTypeKind kind, V (C::*get)() const, void (C::*set)(V),
                      std::vector<std::string> valueNames = {})
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.ValueNames = std::move(valueNames);
    p.Get = [get](const TPersistent& o) -> TPropValue {
        const V v = (static_cast<const C&>(o).*get)();
        if constexpr (requires(const V& x) { x.bits(); })
            return static_cast<std::int64_t>(v.bits());
        else
            return static_cast<std::int64_t>(v);
    };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const auto* n = std::get_if<std::int64_t>(&value);
            if (!n) throw EPropertyError("Invalid property value");
            if constexpr (requires(const V& x) { x.bits(); })
                (static_cast<C&>(o).*set)(V::FromBits(static_cast<typename V::Bits>(*n)));
            else
                (static_cast<C&>(o).*set)(static_cast<V>(*n));
        };
    }
    return p;
}

template <class C>
TPropInfo StrProperty(std::string name, std::string (C::*get)() const, void (C::*set)(const std::string&))
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::tkString;
    p.Get = [get](const TPersistent& o) -> TPropValue { return (static_cast<const C&>(o).*get)(); };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) throw EPropertyError("Invalid property value");
            (static_cast<C&>(o).*set)(*s);
        };
    }
    return p;
}

enum class TOperation : std::uint8_t { opInsert, opRemove };

enum class TComponentStateItem : std::uint8_t {
    csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups,
    csFreeNotification, csInline, csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

// Event handlers of the framework: the sender is the component that fires.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

// Calls an event's handler, if any, through a copy of it: a handler may
// assign its own event while it runs ("btnRun.OnClick = stopClick", or
// "timer.OnTimer = nullptr"), and the running handler and what it captured
// must outlive that assignment.
template <class Event, class... Args>
void FireEvent(const Event& event, Args&&... args)
{
    if (!event) return;
    const Event handler = event;
    handler(std::forward<Args>(args)...);
}

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Marks the component as being destroyed, runs BeforeDestruction and
    // deletes it. Nothing happens for nullptr.
    static void Free(TComponent* component);

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    // An empty name, or an identifier no other component of the owner has
    // (case ignored); raises EComponentError otherwise.
    virtual void SetName(const std::string& value);
    std::intptr_t Tag() const { return tag_; }
    void SetTag(std::intptr_t value) { tag_ = value; }

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    // Position in the owner's list, -1 without an owner.
    int ComponentIndex() const;
    // The owned component of that name (case ignored), or nullptr.
    TComponent* FindComponent(std::string_view name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponentState ComponentState() const { return state_; }
    bool IsDestroying() const { return state_.contains(TComponentStateItem::csDestroying); }
    bool IsLoading() const { return state_.contains(TComponentStateItem::csLoading); }

    // Asks to be told (Notification with opRemove) when component goes away;
    // the link works both ways.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Runs once construction is complete (see Construct); forms run their
    // creation handler here.
    virtual void AfterConstruction();
    // Runs first when Free destroys the component; forms run their destroy
    // handler here.
    virtual void BeforeDestruction();

    // Loading of stored settings: Loading marks this component and its owned
    // components; Loaded clears the mark and calls Loaded on each, in creation
    // order.
    void BeginLoading();
    void EndLoading();

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void Loaded();
    void PublishProperties(TPropList& list) const override;
    void SetDesigning(bool value);

private:
    void Destroying();
    void NotifyRemoval();
    void DestroyComponents();

    TComponent* owner_ = nullptr;
    std::string name_;
    std::intptr_t tag_ = 0;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    TComponentState state_;
    bool removalNotified_ = false;
};

// Deleter of components for unique_ptr: frees through TComponent::Free.
struct TFree {
    void operator()(TComponent* c) const { TComponent::Free(c); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// Creates a component as the framework does: construction, then
// AfterConstruction. With an owner the owner frees it; without one wrap the
// result in TOwned.
template <class T, class... Args>
T* Construct(TComponent* owner, Args&&... args)
{
    T* c = new T(owner, std::forward<Args>(args)...);
    try {
        c->AfterConstruction();
    } catch (...) {
        TComponent::Free(c);
        throw;
    }
    return c;
}

template <class T, class... Args>
TOwned<T> MakeOwned(TComponent* owner, Args&&... args)
{
    return TOwned<T>(Construct<T>(owner, std::forward<Args>(args)...));
}

}  // namespace vxl::ui
