/*
 * Wraps the changes of a held string list so that a listener hears about them. The changing
 * methods let list_ do the work first and call Changed afterwards, so an exception from the list
 * skips the notice. Changed fires OnChange at once or, while updateCount_ is above zero, leaves a
 * mark for the outermost EndUpdate.
 */
#include "platform/ui/persistent_strings.h"

namespace vxl::ui {

void TStrings::Changed()
{
    if (updateCount_ > 0) {
        changedInUpdate_ = true;
        return;
    }
    FireEvent(OnChange);
}

int TStrings::Add(std::string s)
{
    return AddObject(std::move(s), nullptr);
}

int TStrings::AddObject(std::string s, void* object)
{
    const int before = list_.Count();
    const int index = list_.AddObject(std::move(s), object);
    // The count shows whether a line really went in; the returned index alone would not.
    if (list_.Count() != before) Changed();
    return index;
}

void TStrings::AddStrings(const rtl::TStringList& lines)
{
    if (lines.IsEmpty()) return;
    BeginUpdate();
    try {
        for (int i = 0; i < lines.Count(); ++i) AddObject(lines.Strings(i), lines.Objects(i));
    } catch (...) {
        // Closing the bracket here too keeps updateCount_ from staying raised, which would silence
        // OnChange from then on. Lines added before the exception are still reported.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Insert(int index, std::string s)
{
    InsertObject(index, std::move(s), nullptr);
}

void TStrings::InsertObject(int index, std::string s, void* object)
{
    list_.InsertObject(index, std::move(s), object);
    Changed();
}

void TStrings::Delete(int index)
{
    list_.Delete(index);
    Changed();
}

void TStrings::Clear()
{
    if (list_.IsEmpty()) return;
    list_.Clear();
    Changed();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    list_.Move(curIndex, newIndex);
    Changed();
}

void TStrings::Exchange(int index1, int index2)
{
    list_.Exchange(index1, index2);
    Changed();
}

void TStrings::SetStrings(int index, std::string s)
{
    list_.SetStrings(index, std::move(s));
    Changed();
}

void TStrings::SetObjects(int index, void* object)
{
    list_.SetObjects(index, object);
    Changed();
}

void TStrings::SetText(std::string_view text)
{
    list_.SetText(text);
    Changed();
}

void TStrings::SetCommaText(std::string_view text)
{
    list_.SetCommaText(text);
    Changed();
}

void TStrings::SetSorted(bool value)
{
    if (value == list_.Sorted()) return;
    list_.SetSorted(value);
    // Only switching sorting on can reorder the lines.
    if (value) Changed();
}

void TStrings::Assign(const TPersistent& source)
{
    const auto* strings = dynamic_cast<const TStrings*>(&source);
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    if (strings != this) Assign(strings->list_);
}

void TStrings::Assign(const rtl::TStringList& lines)
{
    if (&lines == &list_) return;
    // The new lines are gathered in a copy, so an exception halfway leaves list_ as it was.
    rtl::TStringList copy = list_;
    copy.Clear();
    for (int i = 0; i < lines.Count(); ++i) copy.AddObject(lines.Strings(i), lines.Objects(i));
    list_ = std::move(copy);
    Changed();
}

void TStrings::BeginUpdate()
{
    // Only the outermost call clears the mark; a nested one must not lose a change already
    // recorded.
    if (updateCount_++ == 0) changedInUpdate_ = false;
}

void TStrings::EndUpdate()
{
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0 && changedInUpdate_) {
        changedInUpdate_ = false;
        FireEvent(OnChange);
    }
}

}  // namespace vxl::ui
