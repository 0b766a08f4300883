#include "platform/ui/component.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/text.h"

namespace vxl::ui {

namespace {

bool IsValidIdent(std::string_view s)
{
    if (s.empty()) return false;
    const auto first = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(first) || first == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) || c == '_';
    });
}

const TPropInfo& RequireProp(const TPropList& list, std::string_view name)
{
    const TPropInfo* p = FindPropInfo(list, name);
    if (!p) throw EPropertyError("Property " + std::string(name) + " does not exist");
    return *p;
}

}  // namespace

TPropList TPersistent::PublishedProperties() const
{
    TPropList list;
    PublishProperties(list);
    return list;
}

void TPersistent::PublishProperties(TPropList&) const {}

const TPropInfo* FindPropInfo(const TPropList& list, std::string_view name)
{
    for (const auto& p : list)
        if (rtl::SameText(p.Name, name)) return &p;
    return nullptr;
}

bool IsPublishedProp(const TPersistent& object, std::string_view name)
{
    return FindPropInfo(object.PublishedProperties(), name) != nullptr;
}

TPropValue GetPropValue(const TPersistent& object, std::string_view name)
{
    const TPropList list = object.PublishedProperties();
    return RequireProp(list, name).Get(object);
}

void SetPropValue(TPersistent& object, std::string_view name, const TPropValue& value)
{
    const TPropList list = object.PublishedProperties();
    const TPropInfo& p = RequireProp(list, name);
    if (!p.Set) throw EPropertyError("Property " + std::string(name) + " is read-only");
    p.Set(object, value);
}

std::int64_t GetOrdProp(const TPersistent& object, std::string_view name)
{
    const TPropValue v = GetPropValue(object, name);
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

TComponent::TComponent(TComponent* owner)
{
    // A component made while its owner loads (a form being built) loads too.
    if (owner && owner->IsLoading()) state_.insert(TComponentStateItem::csLoading);
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    if (!removalNotified_) {
        Destroying();
        NotifyRemoval();
    }
    DestroyComponents();
}

void TComponent::Free(TComponent* component)
{
    if (!component || component->removalNotified_) return;
    component->Destroying();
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
    if (state_.contains(TComponentStateItem::csDestroying)) return;
    state_.insert(TComponentStateItem::csDestroying);
    for (TComponent* c : components_) c->Destroying();
}

void TComponent::NotifyRemoval()
{
    removalNotified_ = true;
    const std::vector<TComponent*> notifies = freeNotifies_;
    freeNotifies_.clear();
    for (TComponent* c : notifies) {
        auto& back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, TOperation::opRemove);
    }
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents()
{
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
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (rtl::SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this) return;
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
    Notification(component, TOperation::opRemove);
    components_.erase(std::remove(components_.begin(), components_.end(), component), components_.end());
    component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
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
    const std::vector<TComponent*> owned = components_;
    for (TComponent* c : owned)
        if (c != component) c->Notification(component, operation);
}

void TComponent::Loaded()
{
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
    for (TComponent* c : owned) c->EndLoading();
    if (state_.contains(TComponentStateItem::csLoading)) Loaded();
}

void TComponent::SetDesigning(bool value)
{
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
