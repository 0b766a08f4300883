#pragma once
// TStrings: a string list that components publish (stored property lists,
// the items of a list, the lines of a memo).
//
// It keeps its lines in an rtl::TStringList and adds what a published
// property needs: a class that filers recognise, Assign from another list,
// and a change event. OnChange fires after every change of the lines or
// their objects; an operation that raises (a bad index) or changes nothing
// (adding a duplicate that a sorted list ignores) fires nothing. Between
// BeginUpdate and EndUpdate (which nest) OnChange does not fire; the
// outermost EndUpdate fires it once when something changed inside the
// bracket.
//
// Each line may carry an object pointer, which the list neither owns nor
// frees.
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/string_list.h"
#include "platform/ui/component.h"

namespace vxl::ui {

class TStrings : public TPersistent {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // --- reading
    const rtl::TStringList& List() const { return list_; }
    int Count() const { return list_.Count(); }
    const std::string& Strings(int index) const { return list_.Strings(index); }
    const std::string& operator[](int index) const { return list_.Strings(index); }
    void* Objects(int index) const { return list_.Objects(index); }
    int IndexOf(std::string_view s) const { return list_.IndexOf(s); }
    int IndexOfObject(const void* object) const { return list_.IndexOfObject(object); }
    std::string Text() const { return list_.Text(); }
    std::string CommaText() const { return list_.CommaText(); }
    bool Sorted() const { return list_.Sorted(); }
    rtl::TStringList::const_iterator begin() const { return list_.begin(); }
    rtl::TStringList::const_iterator end() const { return list_.end(); }

    // --- changing (index errors raise rtl::EListError and change nothing)
    int Add(std::string s);
    int AddObject(std::string s, void* object);
    void AddStrings(const rtl::TStringList& lines);
    void Insert(int index, std::string s);
    void InsertObject(int index, std::string s, void* object);
    void Delete(int index);
    void Clear();
    void Move(int curIndex, int newIndex);
    void Exchange(int index1, int index2);
    void SetStrings(int index, std::string s);
    void SetObjects(int index, void* object);
    void SetText(std::string_view text);
    void SetCommaText(std::string_view text);
    void SetSorted(bool value);

    // Replaces the lines and their objects with those of source (a TStrings)
    // in one change; another kind of source raises rtl::EConvertError.
    void Assign(const TPersistent& source) override;
    // Replaces the lines with those of lines, objects included.
    void Assign(const rtl::TStringList& lines);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    std::function<void()> OnChange;

private:
    void Changed();

    rtl::TStringList list_;
    int updateCount_ = 0;
    bool changedInUpdate_ = false;
};

}  // namespace vxl::ui
