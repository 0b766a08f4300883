#pragma once
// Published properties as text in a sectioned store, and the store itself.
//
// TOvcAbstractStore: sections of keys holding text, with integer and Boolean
// helpers, opened and closed in nested brackets (only the outermost Open and
// Close reach the concrete store).
//
// TOvcPropertyList: the published properties of an object, each with the
// object it belongs to. The items of a collection property appear in place
// of the collection, as "Items[0].Caption", "Items[1].Caption", ...
//
// TOvcDataFiler writes and reads properties under keys Prefix + name in one
// section. Text forms: integers in decimal, characters as one-character
// texts, enumerations and Booleans by identifier ("True"; read without
// regard to case), floats in the general format with the digits their type
// needs (7 single, 15 double, 18 wider), texts as they are, sets as
// "[fsState,fsPosition]" (members 0 to 31). Stored texts lose leading and
// trailing blanks and control characters. A string list keeps its lines in
// a section of its own ("<section>.<key>", with "Count" and "Item0", ...);
// other sub-objects are filed under the key prefix + property name.
// Properties that refer to other components are neither stored nor loaded.
// Loading re-sets every property from the stored text, or from its own
// present text when the key is missing; a property that cannot be set keeps
// its value and loading goes on.
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/entry/component_bases.h"
#include "platform/ui/component.h"

namespace vxl::ui {
class TStrings;
}

namespace vxl {

class TOvcAbstractStore : public TOvcComponent {
public:
    explicit TOvcAbstractStore(ui::TComponent* owner);

    // The first of nested opens runs DoOpen; when DoOpen fails the store
    // stays closed (the count is not raised), so a later Open tries again.
    void Open();
    // Lowers the count (never below 0); at 0 DoClose runs.
    void Close();
    int RefCount() const { return refCount_; }

    virtual std::string ReadString(const std::string& section, const std::string& item,
                                   const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& item, const std::string& value) = 0;
    // Removes a section with its keys; the base store does nothing.
    virtual void EraseSection(const std::string& section);

    // Decimal text; a stored text that is not an integer gives defaultValue.
    int ReadInteger(const std::string& section, const std::string& item, int defaultValue);
    void WriteInteger(const std::string& section, const std::string& item, int value);
    // "1" or "0"; true exactly when the stored text starts with '1'.
    bool ReadBoolean(const std::string& section, const std::string& item, bool defaultValue);
    void WriteBoolean(const std::string& section, const std::string& item, bool value);

protected:
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;

private:
    int refCount_ = 0;
};

// Keeps a store open for the life of the object. A store that writes its
// changes when it closes may raise then; while another exception already
// leaves the scope that failure gives way to it.
class TStoreBracket {
public:
    explicit TStoreBracket(TOvcAbstractStore& store) : store_(store), unwinding_(std::uncaught_exceptions())
    {
        store_.Open();
    }
    ~TStoreBracket() noexcept(false)
    {
        if (std::uncaught_exceptions() > unwinding_) {
            try {
                store_.Close();
            } catch (...) {
            }
        } else {
            store_.Close();
        }
    }
    TStoreBracket(const TStoreBracket&) = delete;
    TStoreBracket& operator=(const TStoreBracket&) = delete;

private:
    TOvcAbstractStore& store_;
    int unwinding_;
};

// One published property of one object; Info.Name may carry a prefix.
struct TExPropInfo {
    ui::TPropInfo Info;
    ui::TPersistent* Object = nullptr;
};

class TOvcPropertyList {
public:
    // The properties of object (none for nullptr); with a prefix each name
    // reads prefix + "." + name.
    explicit TOvcPropertyList(ui::TPersistent* object, const std::string& prefix = {});

    int Count() const { return static_cast<int>(list_.size()); }
    const TExPropInfo& Items(int index) const { return list_.at(static_cast<std::size_t>(index)); }
    // The first entry of that name, without regard to case, or nullptr.
    const TExPropInfo* Find(std::string_view name) const;
    // Whether an entry has the same name (case ignored) and type as p.
    bool Contains(const TExPropInfo& p) const;
    void Delete(int index);
    // Deletes every entry that other does not contain.
    void Intersect(const TOvcPropertyList& other);

private:
    std::vector<TExPropInfo> list_;
};

// The text form of a property's present value ("" for a class property).
std::string PropertyText(const TExPropInfo& p);
// Sets a property from its text form; raises when the property cannot be set.
void SetPropertyText(const TExPropInfo& p, const std::string& text);

class TOvcDataFiler {
public:
    TOvcDataFiler() = default;
    virtual ~TOvcDataFiler() = default;
    TOvcDataFiler(const TOvcDataFiler&) = delete;
    TOvcDataFiler& operator=(const TOvcDataFiler&) = delete;

    const std::string& Prefix() const { return prefix_; }
    void SetPrefix(const std::string& value) { prefix_ = value; }
    const std::string& Section() const { return section_; }
    void SetSection(const std::string& value) { section_ = value; }
    TOvcAbstractStore* Storage() const { return storage_; }
    void SetStorage(TOvcAbstractStore* value) { storage_ = value; }

    virtual std::unique_ptr<TOvcDataFiler> NewFiler() const;
    virtual void EraseSection(const std::string& section);
    virtual std::string GetItemName(const std::string& name) const { return prefix_ + name; }
    // Without a store: the empty text, and writes go nowhere.
    virtual std::string ReadString(const std::string& section, const std::string& item,
                                   const std::string& defaultValue);
    virtual void WriteString(const std::string& section, const std::string& item, const std::string& value);

    // One property (nullptr does nothing). Loading swallows every failure.
    void StoreProperty(const TExPropInfo* p);
    void LoadProperty(const TExPropInfo* p);
    void StoreAllProperties(ui::TPersistent* object);
    void LoadAllProperties(ui::TPersistent* object);
    // The properties a stored-property list names (see SyncStoredProperties),
    // under keys ComponentName.PropertyName, in list order.
    void StoreObjectsProps(ui::TComponent* form, ui::TStrings& storedList);
    void LoadObjectsProps(ui::TComponent* form, ui::TStrings& storedList);

private:
    void StoreClassProperty(const TExPropInfo& p);
    void LoadClassProperty(const TExPropInfo& p);
    void FileObjectsProps(ui::TComponent* form, ui::TStrings& storedList, bool store);
    std::unique_ptr<TOvcDataFiler> SubFiler(const std::string& name) const;

    std::string prefix_;
    std::string section_;
    TOvcAbstractStore* storage_ = nullptr;
};

// Stored-property lists: lines "ComponentName.PropertyName", each carrying
// its component as the line's object.
struct TPropertyPath {
    std::string Component;
    std::string Property;
};
// Splits at the first '.' and trims both parts; false when there is no '.'
// or a part is empty.
bool SplitPropertyPath(std::string_view text, TPropertyPath& path);
// "component.property", or "" when either is empty.
std::string JoinPropertyPath(std::string_view component, std::string_view property);
// Visits the lines from the last to the first and deletes those that do not
// split. Resolve mode binds each line to the owner's component of that name
// (deleting lines that name none); otherwise each line is renamed after its
// component's present name (lines without a component are deleted). Nothing
// happens without a list, or in resolve mode without an owner.
void SyncStoredProperties(ui::TComponent* owner, ui::TStrings* list, bool resolve);

}  // namespace vxl
