/*
 * Turns the published properties of objects into text kept in a sectioned store, and sets them
 * again from that text. A filer asks an object for its properties, converts each one and files it
 * under a key made of its prefix and the property's name; loading takes the same path in the other
 * direction. Sub-objects go to a nested filer with a longer prefix. A stored-property list picks
 * single properties instead: its lines are first brought in step with the components they carry,
 * then looked up in one property list per component. The store counts nested opens.
 */
#include "controls/entry/property_filer.h"

#include <algorithm>
#include <map>

#include "foundation/code_points.h"
#include "foundation/short_string.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/text.h"
#include "platform/ui/persistent_strings.h"

namespace vxl {

using ui::TTypeKind;

// --- abstract store

TOvcAbstractStore::TOvcAbstractStore(ui::TComponent* owner) : TOvcComponent(owner) {}

void TOvcAbstractStore::Open()
{
    if (refCount_ == 0) DoOpen();
    // Raised only once DoOpen has returned. Raising it earlier would make a failed open look like
    // an open store, and the next caller would skip DoOpen.
    ++refCount_;
}

void TOvcAbstractStore::Close()
{
    if (refCount_ > 0) --refCount_;
    // The count is already 0 when DoClose runs, so an exception from it leaves the store counted
    // as closed and the next Open calls DoOpen again.
    if (refCount_ == 0) DoClose();
}

void TOvcAbstractStore::EraseSection(const std::string&) {}

int TOvcAbstractStore::ReadInteger(const std::string& section, const std::string& item, int defaultValue)
{
    // The default is used twice: as text for a store that lacks the key, and as a number for a
    // stored text that does not parse. With default 7, a missing key gives "7" and then 7, and a
    // stored "abc" gives 7 as well.
    return rtl::StrToIntDef(ReadString(section, item, std::to_string(defaultValue)), defaultValue);
}

void TOvcAbstractStore::WriteInteger(const std::string& section, const std::string& item, int value)
{
    WriteString(section, item, std::to_string(value));
}

bool TOvcAbstractStore::ReadBoolean(const std::string& section, const std::string& item, bool defaultValue)
{
    const std::string s = ReadString(section, item, defaultValue ? "1" : "0");
    // An empty stored text reads as false even when the default is true, since the default only
    // stands in for a missing key.
    return !s.empty() && s.front() == '1';
}

void TOvcAbstractStore::WriteBoolean(const std::string& section, const std::string& item, bool value)
{
    WriteString(section, item, value ? "1" : "0");
}

// --- property lists

namespace {

// Writing and reading of sets share this limit. They have to agree: a member that is read but
// never written would be cleared by each load.
constexpr int kFiledSetMembers = 32;

// The kinds for which an empty text counts as a value. For other kinds an empty text means there
// is nothing to file, so no key is written or read.
bool isStringKind(TTypeKind kind) { return kind == TTypeKind::tkString || kind == TTypeKind::tkWChar; }

// Gives nullptr both for a property that holds no object and for a value of another type, so
// callers need a single test.
ui::TPersistent* objectOf(const TExPropInfo& p)
{
    const ui::TPropValue v = p.Info.Get(*p.Object);
    const auto* o = std::get_if<ui::TPersistent*>(&v);
    return o ? *o : nullptr;
}

// Goes by the declared class name of the property, not by the object in it, so it can be asked
// without calling the getter.
bool isCollection(const ui::TPropInfo& info)
{
    return info.Kind == TTypeKind::tkClass && rtl::SameText(info.ClassName, "TOvcCollection");
}

// The items of the collection a class property holds.
std::vector<ui::TPersistent*> collectionItems(const TExPropInfo& p)
{
    std::vector<ui::TPersistent*> items;
    if (const auto* collection = dynamic_cast<const TOvcCollection*>(objectOf(p)))
        for (int i = 0; i < collection->Count(); ++i) items.push_back(collection->GetItem(i));
    return items;
}

}  // namespace

// Collects the object's own properties first, then swaps each collection for the properties of its
// items. Properties A, Items, B with two items become A, B, Items[0].X, Items[1].X: the items'
// entries go to the end of the list. A collection without items simply disappears.
TOvcPropertyList::TOvcPropertyList(ui::TPersistent* object, const std::string& prefix)
{
    if (!object) return;
    for (ui::TPropInfo& info : object->PublishedProperties()) {
        if (!prefix.empty()) info.Name = prefix + "." + info.Name;
        list_.push_back({std::move(info), object});
    }
    // Runs from the back so that erasing entry i moves only entries already visited. The entries
    // appended below land behind i and are not visited here; they need no visit because the nested
    // list has expanded its own collections.
    for (std::size_t i = list_.size(); i-- > 0;) {
        if (!isCollection(list_[i].Info)) continue;
        // A copy, because the erase below destroys the entry while its name and object are still
        // needed.
        const TExPropInfo collection = list_[i];
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        const std::vector<ui::TPersistent*> items = collectionItems(collection);
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The nested constructor adds the '.' and the property name, so collection "Items" and
            // k = 1 give "Items[1].Caption". A collection inside an item grows in the same way, to
            // "Items[1].Parts[0].Name".
            TOvcPropertyList sub(items[k], collection.Info.Name + "[" + std::to_string(k) + "]");
            list_.insert(list_.end(), sub.list_.begin(), sub.list_.end());
        }
    }
}

const TExPropInfo* TOvcPropertyList::Find(std::string_view name) const
{
    for (const TExPropInfo& p : list_)
        if (rtl::SameText(p.Info.Name, name)) return &p;
    return nullptr;
}

bool TOvcPropertyList::Contains(const TExPropInfo& p) const
{
    // Class name and value names are compared as well as the kind, so two enumerations with
    // different identifiers do not count as the same property.
    return std::any_of(list_.begin(), list_.end(), [&p](const TExPropInfo& q) {
        return q.Info.Kind == p.Info.Kind && q.Info.ClassName == p.Info.ClassName &&
               q.Info.ValueNames == p.Info.ValueNames && rtl::SameText(q.Info.Name, p.Info.Name);
    });
}

// Items reads through at(), so an index outside the list raises std::out_of_range before the
// erase; a negative index becomes a huge unsigned one and is caught too.
void TOvcPropertyList::Delete(int index)
{
    (void)Items(index);  // range check
    list_.erase(list_.begin() + index);
}

void TOvcPropertyList::Intersect(const TOvcPropertyList& other)
{
    // Going backwards keeps the indexes still to be visited valid while entries are deleted.
    for (int i = Count(); i-- > 0;)
        if (!other.Contains(Items(i))) Delete(i);
}

// --- text forms

std::string PropertyText(const TExPropInfo& p)
{
    // The std::get calls below rely on the getter returning the alternative that belongs to Kind;
    // a mismatch raises std::bad_variant_access. Characters, enumerations and sets all travel as
    // 64-bit integers.
    const ui::TPropInfo& info = p.Info;
    if (info.Kind == TTypeKind::tkClass) return {};
    const ui::TPropValue v = info.Get(*p.Object);
    switch (info.Kind) {
    case TTypeKind::tkInteger:
        return std::to_string(std::get<std::int64_t>(v));
    case TTypeKind::tkChar:
        return Win1252ToUtf8(std::string(1, static_cast<char>(std::get<std::int64_t>(v) & 0xFF)));
    case TTypeKind::tkWChar:
        return FromCodePoints(std::u32string(1, static_cast<char32_t>(std::get<std::int64_t>(v) & 0xFFFF)));
    case TTypeKind::tkEnumeration:
        return ui::GetEnumName(info, std::get<std::int64_t>(v));
    case TTypeKind::tkFloat:
        return rtl::FloatToStrF(std::get<double>(v), rtl::TFloatFormat::ffGeneral,
                                std::min(ui::FloatTypeDigits(info.FloatType), 18), 0);
    case TTypeKind::tkString:
        return std::get<std::string>(v);
    // Bit i stands for ValueNames[i]. With names A, B, C the bits 101 (value 5) give "[A,C]", and
    // an empty set gives "[]", which is not an empty text and is therefore still stored.
    case TTypeKind::tkSet: {
        const auto bits = static_cast<std::uint64_t>(std::get<std::int64_t>(v));
        std::string s = "[";
        const std::size_t n = std::min<std::size_t>(info.ValueNames.size(), kFiledSetMembers);
        for (std::size_t i = 0; i < n; ++i) {
            if (!(bits & (std::uint64_t{1} << i))) continue;
            if (s.size() > 1) s += ',';
            s += info.ValueNames[i];
        }
        return s + "]";
    }
    case TTypeKind::tkClass:
        break;
    }
    return {};
}

// The reverse of PropertyText. An enumeration text without a value, a float text that does not
// parse and an empty wide character leave the property untouched; exceptions from the setter pass
// through to the caller.
void SetPropertyText(const TExPropInfo& p, const std::string& text)
{
    const ui::TPropInfo& info = p.Info;
    ui::TPersistent& object = *p.Object;
    switch (info.Kind) {
    case TTypeKind::tkInteger:
        info.Set(object, rtl::StrToInt64Def(text, 0));
        return;
    case TTypeKind::tkChar: {
        const std::string ansi = Utf8ToWin1252(text);
        info.Set(object, std::int64_t{ansi.empty() ? 0 : static_cast<unsigned char>(ansi[0])});
        return;
    }
    case TTypeKind::tkWChar: {
        const std::u32string chars = ToCodePoints(text);
        if (chars.empty()) return;
        const char32_t c = chars[0];
        // The property holds one 16-bit unit, so a character beyond U+FFFF is cut to its high
        // surrogate. U+1F600 less 0x10000 is 0xF600, shifted right by 10 that is 0x3D, and the
        // result is 0xD83D.
        info.Set(object, static_cast<std::int64_t>(c > 0xFFFF ? 0xD800 + ((c - 0x10000) >> 10) : c));
        return;
    }
    case TTypeKind::tkEnumeration: {
        const std::int64_t value = ui::GetEnumValue(info, text);
        if (value >= 0) info.Set(object, value);
        return;
    }
    case TTypeKind::tkFloat: {
        double value = 0;
        if (rtl::TryStrToFloat(text, value)) info.Set(object, value);
        return;
    }
    case TTypeKind::tkString:
        info.Set(object, text);
        return;
    case TTypeKind::tkSet: {
        // Members from 32 on are never filed, so they keep their state.
        const auto old = static_cast<std::uint64_t>(std::get<std::int64_t>(info.Get(object)));
        // The mask clears bits 0 to 31 and keeps the upper half of the old value. The loop below
        // then sets the bits that the text names.
        std::uint64_t bits = old & ~((std::uint64_t{1} << kFiledSetMembers) - 1);
        std::size_t i = 0;
        // Blanks, commas and brackets all separate words, so "[A,C]" and "A C" read alike. A word
        // that matches no identifier sets no bit. With names A, B, C the text "[c]" sets bit 2,
        // giving 4 in the low half.
        while (i < text.size()) {
            const std::size_t start = text.find_first_not_of(" ,[]", i);
            if (start == std::string::npos) break;
            std::size_t end = text.find_first_of(" ,[]", start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            const std::size_t n = std::min<std::size_t>(info.ValueNames.size(), kFiledSetMembers);
            for (std::size_t m = 0; m < n; ++m)
                if (rtl::SameText(info.ValueNames[m], word)) bits |= std::uint64_t{1} << m;
            i = end;
        }
        info.Set(object, static_cast<std::int64_t>(bits));
        return;
    }
    case TTypeKind::tkClass:
        return;
    }
}

// --- filer

std::unique_ptr<TOvcDataFiler> TOvcDataFiler::NewFiler() const { return std::make_unique<TOvcDataFiler>(); }

void TOvcDataFiler::EraseSection(const std::string& section)
{
    if (storage_) storage_->EraseSection(section);
}

std::string TOvcDataFiler::ReadString(const std::string& section, const std::string& item,
                                      const std::string& defaultValue)
{
    return storage_ ? storage_->ReadString(section, item, defaultValue) : std::string();
}

void TOvcDataFiler::WriteString(const std::string& section, const std::string& item, const std::string& value)
{
    if (storage_) storage_->WriteString(section, item, value);
}

// Extends the prefix by the bare name without a separator: prefix "Edit1." and name "Font" give
// "Edit1.Font", so the font's Size is filed as "Edit1.FontSize". It goes through the virtual
// NewFiler, so a derived filer that changes how keys or texts are handled must override that too,
// or its sub-objects are filed by the plain class.
std::unique_ptr<TOvcDataFiler> TOvcDataFiler::SubFiler(const std::string& name) const
{
    std::unique_ptr<TOvcDataFiler> sub = NewFiler();
    sub->SetPrefix(prefix_ + name);
    sub->SetSection(section_);
    sub->SetStorage(storage_);
    return sub;
}

void TOvcDataFiler::StoreProperty(const TExPropInfo* p)
{
    if (!p) return;
    if (p->Info.Kind == TTypeKind::tkClass) {
        StoreClassProperty(*p);
        return;
    }
    const std::string text = PropertyText(*p);
    if (text.empty() && !isStringKind(p->Info.Kind)) return;
    WriteString(section_, GetItemName(p->Info.Name), rtl::Trim(text));
}

// Files a string list twice over: its lines in a section of their own, then, like any other
// sub-object, its published properties through a nested filer.
void TOvcDataFiler::StoreClassProperty(const TExPropInfo& p)
{
    ui::TPersistent* object = objectOf(p);
    if (!object || p.Info.ComponentRef || dynamic_cast<ui::TComponent*>(object)) return;
    if (const auto* lines = dynamic_cast<const ui::TStrings*>(object)) {
        const std::string section = section_ + "." + GetItemName(p.Info.Name);
        // Erased before writing, since a list that shrank from five lines to three would otherwise
        // leave Item3 and Item4 behind. An empty list writes no Count at all.
        EraseSection(section);
        if (lines->Count() > 0) {
            WriteString(section, "Count", std::to_string(lines->Count()));
            for (int i = 0; i < lines->Count(); ++i) WriteString(section, "Item" + std::to_string(i), (*lines)[i]);
        }
    }
    SubFiler(p.Info.Name)->StoreAllProperties(object);
}

void TOvcDataFiler::LoadProperty(const TExPropInfo* p)
{
    if (!p) return;
    // The guard surrounds one property, so a failure deep inside a sub-object is caught by the
    // innermost call and the remaining properties still load.
    try {
        if (p->Info.Kind == TTypeKind::tkClass) {
            LoadClassProperty(*p);
            return;
        }
        // The present text serves as the default, so a missing key sets the property to what it
        // already holds. This uses the same test for empty texts as StoreProperty and so asks only
        // for keys that would have been written.
        const std::string present = PropertyText(*p);
        std::string value;
        if (!present.empty() || isStringKind(p->Info.Kind))
            value = rtl::Trim(ReadString(section_, GetItemName(p->Info.Name), present));
        SetPropertyText(*p, value);
    } catch (...) {
        // A property that cannot be loaded keeps its value.
    }
}

void TOvcDataFiler::LoadClassProperty(const TExPropInfo& p)
{
    ui::TPersistent* object = objectOf(p);
    // Other components are not followed: two that refer to each other
    // would otherwise load each other without end.
    if (!object || p.Info.ComponentRef || dynamic_cast<ui::TComponent*>(object)) return;
    if (auto* lines = dynamic_cast<ui::TStrings*>(object)) {
        const std::string section = section_ + "." + GetItemName(p.Info.Name);
        // A missing or unreadable Count becomes 0, and the list then keeps the lines it has.
        const int count = rtl::StrToIntDef(rtl::Trim(ReadString(section, "Count", "0")), 0);
        if (count > 0) {
            // The items are written one after the other; a Count edited by
            // hand beyond them reads only the items that are there instead of
            // asking the store for millions of missing keys.
            static const std::string missing("\x01");
            // The lines are gathered here first, so an exception while reading leaves the real
            // list unchanged.
            rtl::TStringList read;
            for (int i = 0; i < count; ++i) {
                std::string item = ReadString(section, "Item" + std::to_string(i), missing);
                // An empty line is a legal item, which is why the default that signals a missing
                // key is not the empty text.
                if (item == missing) break;
                read.Add(item);
            }
            lines->Assign(read);
        }
    }
    SubFiler(p.Info.Name)->LoadAllProperties(object);
}

void TOvcDataFiler::StoreAllProperties(ui::TPersistent* object)
{
    if (!object) return;
    for (ui::TPropInfo& info : object->PublishedProperties()) {
        const TExPropInfo p{std::move(info), object};
        StoreProperty(&p);
    }
}

void TOvcDataFiler::LoadAllProperties(ui::TPersistent* object)
{
    if (!object) return;
    for (ui::TPropInfo& info : object->PublishedProperties()) {
        const TExPropInfo p{std::move(info), object};
        LoadProperty(&p);
    }
}

void TOvcDataFiler::StoreObjectsProps(ui::TComponent* form, ui::TStrings& storedList)
{
    FileObjectsProps(form, storedList, true);
}

void TOvcDataFiler::LoadObjectsProps(ui::TComponent* form, ui::TStrings& storedList)
{
    FileObjectsProps(form, storedList, false);
}

// Works on lines already bound to their components by SyncStoredProperties in resolve mode. It
// overwrites the filer's prefix for each line and does not restore it, so callers must set the
// prefix again before using the filer for something else.
void TOvcDataFiler::FileObjectsProps(ui::TComponent* form, ui::TStrings& storedList, bool store)
{
    // Brings the lines up to the components' present names and drops those without a component, so
    // the keys follow a renamed component.
    SyncStoredProperties(form, &storedList, false);
    struct CaseLess {
        bool operator()(const std::string& a, const std::string& b) const { return rtl::CompareText(a, b) < 0; }
    };
    // One property list per component, however many lines name it. The comparison ignores case, as
    // the lookup of property names does.
    std::map<std::string, std::unique_ptr<TOvcPropertyList>, CaseLess> lists;
    for (int i = 0; i < storedList.Count(); ++i) {
        TPropertyPath path;
        // A component without a name turns its line into an empty text during the synchronisation;
        // such a line does not split and is passed over in both loops.
        if (!SplitPropertyPath(storedList[i], path) || lists.contains(path.Component)) continue;
        auto* component = static_cast<ui::TComponent*>(storedList.Objects(i));
        lists.emplace(path.Component, std::make_unique<TOvcPropertyList>(component));
    }
    for (int i = 0; i < storedList.Count(); ++i) {
        TPropertyPath path;
        if (!SplitPropertyPath(storedList[i], path)) continue;
        prefix_ = path.Component;
        const auto it = lists.find(path.Component);
        if (it == lists.end()) continue;
        prefix_ += ".";
        // The path splits at its first '.', so "Grid1.Items[0].Caption" looks for
        // "Items[0].Caption" among Grid1's entries, where the expanded collection supplies it. An
        // unknown name gives nullptr, which both calls below ignore.
        const TExPropInfo* p = it->second->Find(path.Property);
        if (store)
            StoreProperty(p);
        else
            LoadProperty(p);
    }
}

// --- stored-property lists

bool SplitPropertyPath(std::string_view text, TPropertyPath& path)
{
    // Without a '.' path stays untouched; with one, both parts are filled in even when the result
    // is false. "Edit1.Font.Size" gives "Edit1" and "Font.Size".
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    path.Component = rtl::Trim(text.substr(0, dot));
    path.Property = rtl::Trim(text.substr(dot + 1));
    return !path.Component.empty() && !path.Property.empty();
}

std::string JoinPropertyPath(std::string_view component, std::string_view property)
{
    if (component.empty() || property.empty()) return {};
    return std::string(component) + "." + std::string(property);
}

// Resolve mode goes from text to component and the other mode from component to text, so lines
// must have been resolved once before they can follow renames. The lines' objects are cast without
// a check and have to be components or null.
void SyncStoredProperties(ui::TComponent* owner, ui::TStrings* list, bool resolve)
{
    if (!list || (resolve && !owner)) return;
    list->BeginUpdate();
    try {
        for (int i = list->Count(); i-- > 0;) {
            TPropertyPath path;
            if (!SplitPropertyPath((*list)[i], path)) {
                list->Delete(i);
            } else if (resolve) {
                if (ui::TComponent* c = owner->FindComponent(path.Component))
                    list->SetObjects(i, c);
                else
                    list->Delete(i);
            } else if (const auto* c = static_cast<const ui::TComponent*>(list->Objects(i))) {
                const std::string renamed = JoinPropertyPath(c->Name(), path.Property);
                // Equal texts are not written again, which spares the list a needless change.
                if (renamed != (*list)[i]) list->SetStrings(i, renamed);
            } else {
                list->Delete(i);
            }
        }
    } catch (...) {
        // EndUpdate has to balance BeginUpdate on this way out too, or the list would stay in its
        // updating state.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

}  // namespace vxl
