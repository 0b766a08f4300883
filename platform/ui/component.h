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
// class publishes, and learn whether it publishes it at all. Class properties
// either hold a sub-object of their owner (a font, a string list), reachable
// by paths like "Font.Name", or refer to a component that lives on its own;
// code that walks properties (a filer) follows the former and skips the
// latter. Classes can be registered by name so that an object can be made
// from its class name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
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

enum class TTypeKind : std::uint8_t { tkInteger, tkEnumeration, tkSet, tkFloat, tkString, tkClass, tkChar, tkWChar };

// The storage type of a float property: how many significant digits its
// text form needs (7 single, 15 double, 18 extended and comp, 19 currency).
enum class TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
int FloatTypeDigits(TFloatType type);

// A property value: ordinals (integers, colours, enumerations, Booleans,
// sets as bits, character codes), reals, texts, or an object reference.
using TPropValue = std::variant<std::int64_t, double, std::string, TPersistent*>;

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    // Names of the values of an enumeration, or of the members of a set.
    std::vector<std::string> ValueNames;
    // Float properties: the storage type.
    TFloatType FloatType = TFloatType::ftDouble;
    // Class properties: the declared class name ("TFont", "TStrings"), and
    // whether the property refers to a component that lives on its own
    // (true) rather than holding a sub-object of its owner (false).
    std::string ClassName;
    bool ComponentRef = false;
    std::function<TPropValue(const TPersistent&)> Get;
    // Empty for a read-only property.
    std::function<void(TPersistent&, const TPropValue&)> Set;
    // Whether a description of the object keeps the property's present
    // value (a picture kept only while a button's kind is a custom one, a
    // font only once it was set apart); empty: always.
    std::function<bool(const TPersistent&)> Stored;
};

using TPropList = std::vector<TPropInfo>;

// The class name of a C++ type without its namespaces ("TFont").
std::string ClassNameOf(const std::type_info& type);
template <class T>
std::string ClassNameOf()
{
    return ClassNameOf(typeid(T));
}

class TPersistent {
public:
    virtual ~TPersistent() = default;

    // The name of the object's own (most derived) class, e.g. "TFont".
    std::string ClassName() const { return ClassNameOf(typeid(*this)); }

    // The class's published properties, base classes first.
    TPropList PublishedProperties() const;

    // Copies the contents of source. The base asks source to AssignTo this
    // object and raises rtl::EConvertError when neither side knows how.
    virtual void Assign(const TPersistent& source);

protected:
    // Each class appends its own published properties after calling its base.
    virtual void PublishProperties(TPropList& list) const;
    virtual void AssignTo(TPersistent& dest) const;
};

// Published-property access by name (case-insensitive). A name may be a path
// through class properties that hold sub-objects, like "Font.Name".
const TPropInfo* FindPropInfo(const TPropList& list, std::string_view name);
bool IsPublishedProp(const TPersistent& object, std::string_view name);
// The property a path names together with the object that has it; throws
// EPropertyError when a step is missing or is not an object.
std::pair<TPersistent*, TPropInfo> ResolvePropPath(const TPersistent& object, std::string_view path);
TPropValue GetPropValue(const TPersistent& object, std::string_view name);
void SetPropValue(TPersistent& object, std::string_view name, const TPropValue& value);
std::int64_t GetOrdProp(const TPersistent& object, std::string_view name);
void SetOrdProp(TPersistent& object, std::string_view name, std::int64_t value);
std::string GetStrProp(const TPersistent& object, std::string_view name);
void SetStrProp(TPersistent& object, std::string_view name, const std::string& value);
double GetFloatProp(const TPersistent& object, std::string_view name);
void SetFloatProp(TPersistent& object, std::string_view name, double value);
TPersistent* GetObjectProp(const TPersistent& object, std::string_view name);
// Whether a description of the object keeps the property (TPropInfo::Stored).
bool IsStoredProp(const TPersistent& object, std::string_view name);
void SetObjectProp(TPersistent& object, std::string_view name, TPersistent* value);

// Identifier of an enumeration property's value ("" when out of range), and
// the value of an identifier (case ignored; -1 when none).
std::string GetEnumName(const TPropInfo& info, std::int64_t value);
std::int64_t GetEnumValue(const TPropInfo& info, std::string_view name);

namespace detail {
[[noreturn]] void ThrowInvalidPropValue();
const std::int64_t& OrdinalValue(const TPropValue& value);
}  // namespace detail

// Helpers for PublishProperties: an ordinal property (integer, enumeration,
// Boolean, set or character) read and written through member functions of
// class C. A char property is read as its code 0..255.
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
        else if constexpr (std::is_same_v<V, char>)
            return static_cast<std::int64_t>(static_cast<unsigned char>(v));
        else
            return static_cast<std::int64_t>(v);
    };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const std::int64_t n = detail::OrdinalValue(value);
            if constexpr (requires(const V& x) { x.bits(); }) {
                (static_cast<C&>(o).*set)(V::FromBits(static_cast<typename V::Bits>(n)));
            } else if constexpr (std::is_same_v<V, char> || std::is_same_v<V, char16_t>) {
                constexpr std::int64_t top = std::is_same_v<V, char> ? 0xFF : 0xFFFF;
                if (n < 0 || n > top) detail::ThrowInvalidPropValue();
                (static_cast<C&>(o).*set)(static_cast<V>(n));
            } else {
                (static_cast<C&>(o).*set)(static_cast<V>(n));
            }
        };
    }
    return p;
}

// A character property: tkChar for char (codes 0..255), tkWChar for
// char16_t (one UTF-16 unit).
template <class C, class V>
TPropInfo CharProperty(std::string name, V (C::*get)() const, void (C::*set)(V))
{
    static_assert(std::is_same_v<V, char> || std::is_same_v<V, char16_t>, "char or char16_t");
    return OrdProperty<C, V>(std::move(name), std::is_same_v<V, char> ? TTypeKind::tkChar : TTypeKind::tkWChar,
                             get, set);
}

template <class C, class V>
TPropInfo FloatProperty(std::string name, TFloatType type, V (C::*get)() const, void (C::*set)(V))
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::tkFloat;
    p.FloatType = type;
    p.Get = [get](const TPersistent& o) -> TPropValue {
        return static_cast<double>((static_cast<const C&>(o).*get)());
    };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const auto* d = std::get_if<double>(&value);
            if (!d) detail::ThrowInvalidPropValue();
            (static_cast<C&>(o).*set)(static_cast<V>(*d));
        };
    }
    return p;
}

// A text property; the getter may return the text by value or by reference.
template <class C, class R>
TPropInfo StrProperty(std::string name, R (C::*get)() const, void (C::*set)(const std::string&))
{
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::tkString;
    p.Get = [get](const TPersistent& o) -> TPropValue { return std::string((static_cast<const C&>(o).*get)()); };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) detail::ThrowInvalidPropValue();
            (static_cast<C&>(o).*set)(*s);
        };
    }
    return p;
}

// A class property holding a sub-object that C owns (a font, a string list,
// a collection). Writing it assigns the given object's contents to the
// sub-object (T::Assign); the sub-object itself never changes.
template <class C, class T>
TPropInfo ObjectProperty(std::string name, const T& (C::*get)() const)
{
    static_assert(std::is_base_of_v<TPersistent, T>, "a sub-object is persistent");
    static_assert(!std::is_base_of_v<TComponent, T>, "components are published with ComponentProperty");
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::tkClass;
    p.ClassName = ClassNameOf<T>();
    p.Get = [get](const TPersistent& o) -> TPropValue {
        return const_cast<T*>(&(static_cast<const C&>(o).*get)());
    };
    p.Set = [get](TPersistent& o, const TPropValue& value) {
        const auto* src = std::get_if<TPersistent*>(&value);
        if (!src || !*src) detail::ThrowInvalidPropValue();
        const_cast<T&>((static_cast<const C&>(o).*get)()).Assign(**src);
    };
    return p;
}

// The same with a setter of its own, which takes the given object (a
// pointer setter also takes nullptr) and does what setting it means.
template <class C, class T, class A>
TPropInfo ObjectProperty(std::string name, const T& (C::*get)() const, void (C::*set)(A))
{
    static_assert(std::is_same_v<A, const T&> || std::is_same_v<A, const T*>, "a setter of const T& or const T*");
    TPropInfo p = ObjectProperty<C, T>(std::move(name), get);
    p.Set = [set](TPersistent& o, const TPropValue& value) {
        const auto* src = std::get_if<TPersistent*>(&value);
        if (!src) detail::ThrowInvalidPropValue();
        const T* given = *src ? dynamic_cast<const T*>(*src) : nullptr;
        if (*src && !given) detail::ThrowInvalidPropValue();
        if constexpr (std::is_pointer_v<A>) {
            (static_cast<C&>(o).*set)(given);
        } else {
            if (!given) detail::ThrowInvalidPropValue();
            (static_cast<C&>(o).*set)(*given);
        }
    };
    return p;
}

// The property with a rule for when a description keeps it.
template <class C>
TPropInfo StoredWhen(TPropInfo p, bool (C::*stored)() const)
{
    p.Stored = [stored](const TPersistent& o) { return (static_cast<const C&>(o).*stored)(); };
    return p;
}

// A class property referring to a component that lives on its own (owned
// elsewhere). nullptr is a valid value; another object of the wrong class
// raises EPropertyError.
template <class C, class T>
TPropInfo ComponentProperty(std::string name, T* (C::*get)() const, void (C::*set)(T*))
{
    static_assert(std::is_base_of_v<TComponent, T>, "a component reference");
    TPropInfo p;
    p.Name = std::move(name);
    p.Kind = TTypeKind::tkClass;
    p.ClassName = ClassNameOf<T>();
    p.ComponentRef = true;
    p.Get = [get](const TPersistent& o) -> TPropValue {
        return static_cast<TPersistent*>((static_cast<const C&>(o).*get)());
    };
    if (set) {
        p.Set = [set](TPersistent& o, const TPropValue& value) {
            const auto* obj = std::get_if<TPersistent*>(&value);
            if (!obj) detail::ThrowInvalidPropValue();
            T* target = nullptr;
            if (*obj) {
                target = dynamic_cast<T*>(*obj);
                if (!target) detail::ThrowInvalidPropValue();
            }
            (static_cast<C&>(o).*set)(target);
        };
    }
    return p;
}

// Registry of classes by name, so that stored descriptions can create an
// object from its class name. Names compare without regard to case.
// A factory makes an object: a component with the given owner (which frees
// it), any other persistent object owned by the caller.
using TPersistentFactory = std::function<TPersistent*(TComponent* owner)>;

class EClassNotFound : public rtl::Exception {
public:
    using Exception::Exception;
};

// Registers factory under name; false (and nothing changes) when a class of
// that name is registered already.
bool RegisterClassFactory(const std::string& name, TPersistentFactory factory);
void UnRegisterClass(std::string_view name);
// The factory of a name, or an empty function.
TPersistentFactory GetClass(std::string_view name);
// Makes an object of a registered class; EClassNotFound "Class X not found".
TPersistent* CreateObjectOfClass(std::string_view name, TComponent* owner);

// A component name: a letter or '_', then letters, digits or '_'.
bool IsValidIdent(std::string_view s);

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
    // Tells the owner's other components that this one joined (opInsert).
    // A component made with its owner joins it silently in the constructor;
    // Construct announces it once it is whole.
    void AnnounceInsertion();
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

// Creates a component as the framework does: construction, the owner's
// components told of it, then AfterConstruction. With an owner the owner
// frees it; without one wrap the result in TOwned.
template <class T, class... Args>
T* Construct(TComponent* owner, Args&&... args)
{
    T* c = new T(owner, std::forward<Args>(args)...);
    try {
        c->AnnounceInsertion();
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

// Registers T under its class name (components are made with Construct).
template <class T>
bool RegisterClass()
{
    static_assert(std::is_base_of_v<TPersistent, T>, "only persistent classes are registered");
    return RegisterClassFactory(ClassNameOf<T>(), [](TComponent* owner) -> TPersistent* {
        if constexpr (std::is_base_of_v<TComponent, T>)
            return Construct<T>(owner);
        else
            return new T();
    });
}

}  // namespace vxl::ui
