/*
 * Implements run-time property access, the class registry and component ownership. Property calls
 * go through ResolvePropPath, which walks a dotted name to the object that has the last step, and
 * then use that property's accessors. Components form a tree through owner_ and components_,
 * crossed by two-way freeNotifies_ links. Destruction runs in a fixed order: mark the tree as
 * destroying, run BeforeDestruction, tell the linked components and the owner, then delete the
 * object and free what it owns.
 */
#include "platform/ui/component.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/rtl/text.h"

namespace vxl::ui {

namespace {

// The result points into list, so the list must outlive it.
const TPropInfo& RequireProp(const TPropList& list, std::string_view name)
{
    const TPropInfo* p = FindPropInfo(list, name);
    if (!p) throw EPropertyError("Property " + std::string(name) + " does not exist");
    return *p;
}

struct TClassEntry {
    std::string name;
    TPersistentFactory factory;
};

std::vector<TClassEntry>& ClassRegistry()
{
    // Created on first use, so a class can be registered from another file's static initialiser
    // whatever the order of initialisation.
    static std::vector<TClassEntry> registry;
    return registry;
}

std::vector<TClassEntry>::iterator FindClassEntry(std::string_view name)
{
    auto& registry = ClassRegistry();
    return std::find_if(registry.begin(), registry.end(),
                        [name](const TClassEntry& e) { return rtl::SameText(e.name, name); });
}

}  // namespace

bool IsValidIdent(std::string_view s)
{
    if (s.empty()) return false;
    // The character functions are undefined for negative values, so bytes above 127 are made
    // unsigned first.
    const auto first = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) || c == '_';
    });
}

int FloatTypeDigits(TFloatType type)
{
    switch (type) {
    case TFloatType::ftSingle: return 7;
    case TFloatType::ftDouble: return 15;
    case TFloatType::ftExtended:
    case TFloatType::ftComp: return 18;
    case TFloatType::ftCurr: return 19;
    }
    return 15;
}

std::string ClassNameOf(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so it is released with free. If it fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    const std::string full = status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
    // Drop the namespaces of the outermost name (those inside template
    // arguments stay).
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

namespace detail {

void ThrowInvalidPropValue()
{
    throw EPropertyError("Invalid property value");
}

// Returns a reference into value, valid as long as value is.
const std::int64_t& OrdinalValue(const TPropValue& value)
{
    const auto* n = std::get_if<std::int64_t>(&value);
    if (!n) ThrowInvalidPropValue();
    return *n;
}

}  // namespace detail

TPropList TPersistent::PublishedProperties() const
{
    TPropList list;
    PublishProperties(list);
    return list;
}

void TPersistent::PublishProperties(TPropList&) const {}

void TPersistent::Assign(const TPersistent& source)
{
    // Roles are swapped here: a class that can't read a source falls back to asking the source to
    // write itself into the target. AssignTo of the base ends the chain by throwing.
    source.AssignTo(*this);
}

void TPersistent::AssignTo(TPersistent& dest) const
{
    throw rtl::EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

const TPropInfo* FindPropInfo(const TPropList& list, std::string_view name)
{
    for (const auto& p : list)
        if (rtl::SameText(p.Name, name)) return &p;
    return nullptr;
}

std::pair<TPersistent*, TPropInfo> ResolvePropPath(const TPersistent& object, std::string_view path)
{
    // The const is dropped because readers and writers share this walk; SetPropValue passes an
    // object that was not const to begin with.
    auto* current = const_cast<TPersistent*>(&object);
    for (;;) {
        const std::size_t dot = path.find('.');
        const std::string_view step = path.substr(0, dot);
        const TPropList list = current->PublishedProperties();
        const TPropInfo& info = RequireProp(list, step);
        // The property is returned as a copy, since list dies with this pass of the loop. For
        // "Font.Name" the first pass moves current to the font object and cuts the path to "Name";
        // the second returns the font with its Name property.
        if (dot == std::string_view::npos) return {current, info};
        if (info.Kind != TTypeKind::tkClass)
            throw EPropertyError("Property " + std::string(step) + " holds no object");
        const TPropValue v = info.Get(*current);
        TPersistent* next = std::get<TPersistent*>(v);
        if (!next) throw EPropertyError("Property " + std::string(step) + " is nil");
        current = next;
        path = path.substr(dot + 1);
    }
}

bool IsPublishedProp(const TPersistent& object, std::string_view name)
{
    try {
        ResolvePropPath(object, name);
        // A nil object halfway along the path also counts as not published. Other exceptions pass
        // through.
        return true;
    } catch (const EPropertyError&) {
        return false;
    }
}

TPropValue GetPropValue(const TPersistent& object, std::string_view name)
{
    const auto [owner, info] = ResolvePropPath(object, name);
    return info.Get(*owner);
}

void SetPropValue(TPersistent& object, std::string_view name, const TPropValue& value)
{
    const auto [owner, info] = ResolvePropPath(object, name);
    if (!info.Set) throw EPropertyError("Property " + std::string(name) + " is read-only");
    // The setter gets the object at the end of the path, not the one the caller passed:
    // "Font.Name" writes to the font.
    info.Set(*owner, value);
}

std::int64_t GetOrdProp(const TPersistent& object, std::string_view name)
{
    const TPropValue v = GetPropValue(object, name);
    // The kind must match exactly; a float or text property is refused, not converted.
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n;
    throw EPropertyError("Property " + std::string(name) + " is not an ordinal");
}

void SetOrdProp(TPersistent& object, std::string_view name, std::int64_t value)
{
    SetPropValue(object, name, TPropValue{value});
}

std::string GetStrProp(const TPersistent& object, std::string_view name)
{
    const TPropValue v = GetPropValue(object, name);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    throw EPropertyError("Property " + std::string(name) + " is not a text");
}

void SetStrProp(TPersistent& object, std::string_view name, const std::string& value)
{
    SetPropValue(object, name, TPropValue{value});
}

double GetFloatProp(const TPersistent& object, std::string_view name)
{
    const TPropValue v = GetPropValue(object, name);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    throw EPropertyError("Property " + std::string(name) + " is not a float");
}

void SetFloatProp(TPersistent& object, std::string_view name, double value)
{
    SetPropValue(object, name, TPropValue{value});
}

TPersistent* GetObjectProp(const TPersistent& object, std::string_view name)
{
    const TPropValue v = GetPropValue(object, name);
    if (const auto* o = std::get_if<TPersistent*>(&v)) return *o;
    throw EPropertyError("Property " + std::string(name) + " is not an object");
}

bool IsStoredProp(const TPersistent& object, std::string_view name)
{
    const auto [owner, info] = ResolvePropPath(object, name);
    return !info.Stored || info.Stored(*owner);
}

void SetObjectProp(TPersistent& object, std::string_view name, TPersistent* value)
{
    SetPropValue(object, name, TPropValue{value});
}

std::string GetEnumName(const TPropInfo& info, std::int64_t value)
{
    // With three names, value 2 gives the third, while 3 and -1 give an empty text.
    if (value < 0 || value >= static_cast<std::int64_t>(info.ValueNames.size())) return {};
    return info.ValueNames[static_cast<std::size_t>(value)];
}

std::int64_t GetEnumValue(const TPropInfo& info, std::string_view name)
{
    for (std::size_t i = 0; i < info.ValueNames.size(); ++i)
        if (rtl::SameText(info.ValueNames[i], name)) return static_cast<std::int64_t>(i);
    return -1;
}

bool RegisterClassFactory(const std::string& name, TPersistentFactory factory)
{
    // A second registration under the same name, whatever its case, leaves the first in place.
    if (name.empty() || !factory || FindClassEntry(name) != ClassRegistry().end()) return false;
    ClassRegistry().push_back({name, std::move(factory)});
    return true;
}

void UnRegisterClass(std::string_view name)
{
    const auto it = FindClassEntry(name);
    if (it != ClassRegistry().end()) ClassRegistry().erase(it);
}

TPersistentFactory GetClass(std::string_view name)
{
    const auto it = FindClassEntry(name);
    // The factory is returned as a copy, so it stays usable even if the class is unregistered
    // meanwhile.
    return it == ClassRegistry().end() ? TPersistentFactory{} : it->factory;
}

TPersistent* CreateObjectOfClass(std::string_view name, TComponent* owner)
{
    const TPersistentFactory factory = GetClass(name);
    if (!factory) throw EClassNotFound("Class " + std::string(name) + " not found");
    return factory(owner);
}

TComponent::TComponent(TComponent* owner)
{
    // A component made while its owner loads (a form being built) loads too.
    if (owner && owner->IsLoading()) state_.insert(TComponentStateItem::csLoading);
    // Joined without telling the owner's components: an object under
    // construction shows only this base class, so no one could recognise it.
    // Construct tells them once the object is whole (AnnounceInsertion).
    if (owner) {
        owner->components_.push_back(this);
        owner_ = owner;
    }
}

void TComponent::AnnounceInsertion()
{
    if (owner_) owner_->Notification(this, TOperation::opInsert);
}

TComponent::~TComponent()
{
    // Reached when the object was deleted without Free. The notices still go out, but the derived
    // parts are already gone and BeforeDestruction does not run.
    if (!removalNotified_) {
        Destroying();
        NotifyRemoval();
    }
    DestroyComponents();
}

void TComponent::Free(TComponent* component)
{
    // Once its removal has been announced, a component is on its way out, so freeing it again from
    // a notification does nothing.
    if (!component || component->removalNotified_) return;
    component->Destroying();
    // The struct's destructor announces and deletes even when BeforeDestruction throws; the
    // exception then goes on to the caller.
    struct Finally {
        TComponent* c;
        ~Finally()
        {
            c->NotifyRemoval();
            delete c;
        }
    } finally{component};
    component->BeforeDestruction();
}

void TComponent::Destroying()
{
    // The mark also ends the recursion: a component that carries it has passed it on to its own
    // components.
    if (state_.contains(TComponentStateItem::csDestroying)) return;
    state_.insert(TComponentStateItem::csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::NotifyRemoval()
{
    removalNotified_ = true;
    // Works on a copy, because the notified components may change their links while they run. The
    // back link is cut before the notice, so the other side no longer points at this object.
    const std::vector<TComponent*> notifies = freeNotifies_;
    freeNotifies_.clear();
    for (TComponent* c : notifies) {
        auto& back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, TOperation::opRemove);
    }
    // The owner comes last, and it is null when the owner itself is being destroyed.
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
    // Goes from the newest component to the oldest and reads the list afresh on each turn, so
    // components that vanish or join meanwhile are handled. Each is unlinked before Free, so
    // NotifyRemoval does not call back into this dying owner.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        Free(c);
    }
}

void TComponent::AfterConstruction() {}

void TComponent::BeforeDestruction() {}

void TComponent::SetName(const std::string& value)
{
    if (value == name_) return;
    if (!value.empty()) {
        if (!IsValidIdent(value)) throw EComponentError("\"" + value + "\" is not a valid component name");
        if (owner_) {
            TComponent* other = owner_->FindComponent(value);
            // Finding itself is no clash, so a change of case alone, such as "edit1" to "Edit1",
            // is allowed.
            if (other && other != this) throw EComponentError("A component named " + value + " already exists");
        }
    }
    name_ = value;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const
{
    if (!owner_) return -1;
    const auto& list = owner_->components_;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    // Many components may be unnamed, so an empty name matches none of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (rtl::SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this) return;
    // Checked before the component leaves its old owner, so a name clash changes nothing.
    if (!component->name_.empty() && FindComponent(component->name_))
        throw EComponentError("A component named " + component->name_ + " already exists");
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->owner_ != this) return;
    // The notice goes out while the component is still listed and owned, so handlers can inspect
    // it. The component is not freed: without an owner, it is the caller's to free.
    Notification(component, TOperation::opRemove);
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
    component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    // Both sides store the link, so whichever dies first can tell the other and take itself off
    // its list. Asking twice adds no second entry.
    auto& back = component->freeNotifies_;
    if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
    state_.insert(TComponentStateItem::csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component) return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component), freeNotifies_.end());
    auto& back = component->freeNotifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && component)
        freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                            freeNotifies_.end());
    // Passes the notice down the whole tree of owned components, over a copy because handlers may
    // add or remove some. An override that doesn't call this version stops it from reaching them.
    const std::vector<TComponent*> owned = components_;
    for (TComponent* c : owned)
        if (c != component) c->Notification(component, operation);
}

void TComponent::Loaded()
{
    // An override must call this version, or the component stays marked as loading.
    state_.erase(TComponentStateItem::csLoading);
}

void TComponent::BeginLoading()
{
    state_.insert(TComponentStateItem::csLoading);
    for (TComponent* c : components_) c->BeginLoading();
}

void TComponent::EndLoading()
{
    const std::vector<TComponent*> owned = components_;
    // Owned components finish first, so when Loaded runs here they are already complete. A second
    // EndLoading finds no mark and doesn't call Loaded again.
    for (TComponent* c : owned) c->EndLoading();
    if (state_.contains(TComponentStateItem::csLoading)) Loaded();
}

void TComponent::SetDesigning(bool value)
{
    // Applies to this component alone; owned components keep their own mark.
    state_.set(TComponentStateItem::csDesigning, value);
}

void TComponent::PublishProperties(TPropList& list) const
{
    TPersistent::PublishProperties(list);
    TPropInfo name;
    name.Name = "Name";
    name.Kind = TTypeKind::tkString;
    name.Get = [](const TPersistent& o) -> TPropValue { return static_cast<const TComponent&>(o).Name(); };
    name.Set = [](TPersistent& o, const TPropValue& v) {
        const auto* s = std::get_if<std::string>(&v);
        if (!s) throw EPropertyError("Invalid property value");
        // Goes through the virtual SetName, so a name set as a property passes the same checks for
        // form and uniqueness.
        static_cast<TComponent&>(o).SetName(*s);
    };
    list.push_back(std::move(name));
    TPropInfo tag;
    tag.Name = "Tag";
    tag.Kind = TTypeKind::tkInteger;
    tag.Get = [](const TPersistent& o) -> TPropValue {
        return static_cast<std::int64_t>(static_cast<const TComponent&>(o).Tag());
    };
    tag.Set = [](TPersistent& o, const TPropValue& v) {
        const auto* n = std::get_if<std::int64_t>(&v);
        if (!n) throw EPropertyError("Invalid property value");
        static_cast<TComponent&>(o).SetTag(static_cast<std::intptr_t>(*n));
    };
    list.push_back(std::move(tag));
}

}  // namespace vxl::ui
