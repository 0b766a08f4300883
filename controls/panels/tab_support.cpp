#include "controls/panels/tab_support.h"

#include <algorithm>
#include <utility>

namespace vxl {

namespace {

[[noreturn]] void ListIndexError(int index)
{
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
}

[[noreturn]] void CannotAssign(const char* target)
{
    throw rtl::EConvertError(std::string("Cannot assign to a ") + target);
}

}  // namespace

// --- TRzTabData -------------------------------------------------------------

void TRzTabData::Assign(const ui::TPersistent& source)
{
    if (const auto* tab = dynamic_cast<const TRzTabData*>(&source)) {
        Caption = tab->Caption;
        DisabledIndex = tab->DisabledIndex;
        ImageIndex = tab->ImageIndex;
        Color = tab->Color;
        Enabled = tab->Enabled;
        Visible = tab->Visible;
        Hint = tab->Hint;
    } else if (const auto* filler = dynamic_cast<const IRzTabDataSource*>(&source)) {
        filler->AssignTabDataTo(*this);
    } else {
        CannotAssign("TRzTabData");
    }
}

// --- TRzTabDataList ---------------------------------------------------------

void TRzTabDataList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count()) ListIndexError(index);
}

TRzTabData* TRzTabDataList::GetItem(int index) const
{
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].get();
}

void TRzTabDataList::SetItem(int index, std::unique_ptr<TRzTabData> value)
{
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)] = std::move(value);
}

int TRzTabDataList::Add(std::unique_ptr<TRzTabData> item)
{
    items_.push_back(std::move(item));
    return Count() - 1;
}

void TRzTabDataList::Insert(int index, std::unique_ptr<TRzTabData> item)
{
    if (index < 0 || index > Count()) ListIndexError(index);
    items_.insert(items_.begin() + index, std::move(item));
}

void TRzTabDataList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

int TRzTabDataList::Remove(const TRzTabData* item)
{
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void TRzTabDataList::Clear()
{
    items_.clear();
}

void TRzTabDataList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    auto item = std::move(items_[static_cast<std::size_t>(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

int TRzTabDataList::IndexOf(const TRzTabData* item) const
{
    const auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; });
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TRzTabDataList::Assign(const ui::TPersistent& source)
{
    const auto* list = dynamic_cast<const TRzTabDataList*>(&source);
    if (!list) CannotAssign("TRzTabDataList");
    if (list == this) return;
    std::vector<std::unique_ptr<TRzTabData>> copies;
    copies.reserve(list->items_.size());
    for (const auto& item : list->items_) {
        auto copy = std::make_unique<TRzTabData>();
        copy->Assign(*item);
        copies.push_back(std::move(copy));
    }
    items_ = std::move(copies);
}

// --- Colour sets ------------------------------------------------------------

TRzTabColors::TRzTabColors(IRzTabControl* tabControl) : tabControl_(tabControl) {}

void TRzTabColors::Changed(TColor& field, TColor value)
{
    if (field == value) return;
    field = value;
    if (tabControl_) tabControl_->RepaintTabs();
}

void TRzTabColors::SetHighlightBar(TColor value)
{
    Changed(highlightBar_, value);
}

void TRzTabColors::SetShadow(TColor value)
{
    Changed(shadow_, value);
}

void TRzTabColors::SetUnselected(TColor value)
{
    Changed(unselected_, value);
}

void TRzTabColors::Assign(const TRzTabColors& source)
{
    SetHighlightBar(source.HighlightBar());
    SetShadow(source.Shadow());
    SetUnselected(source.Unselected());
}

void TRzTabColors::PublishProperties(ui::TPropList& list) const
{
    ui::TPersistent::PublishProperties(list);
    using C = TRzTabColors;
    using ui::OrdProperty;
    using ui::TTypeKind;
    list.push_back(OrdProperty<C, TColor>("HighlightBar", TTypeKind::tkInteger, &C::HighlightBar, &C::SetHighlightBar));
    list.push_back(OrdProperty<C, TColor>("Shadow", TTypeKind::tkInteger, &C::Shadow, &C::SetShadow));
    list.push_back(OrdProperty<C, TColor>("Unselected", TTypeKind::tkInteger, &C::Unselected, &C::SetUnselected));
}

TRzTextColors::TRzTextColors(IRzTabControl* tabControl) : tabControl_(tabControl) {}

void TRzTextColors::Changed(TColor& field, TColor value)
{
    if (field == value) return;
    field = value;
    if (tabControl_) tabControl_->RepaintTabs();
}

void TRzTextColors::SetDisabled(TColor value)
{
    Changed(disabled_, value);
}

void TRzTextColors::SetSelected(TColor value)
{
    Changed(selected_, value);
}

void TRzTextColors::SetUnselected(TColor value)
{
    Changed(unselected_, value);
}

void TRzTextColors::Assign(const TRzTextColors& source)
{
    SetDisabled(source.Disabled());
    SetSelected(source.Selected());
    SetUnselected(source.Unselected());
}

void TRzTextColors::PublishProperties(ui::TPropList& list) const
{
    ui::TPersistent::PublishProperties(list);
    using C = TRzTextColors;
    using ui::OrdProperty;
    using ui::TTypeKind;
    list.push_back(OrdProperty<C, TColor>("Disabled", TTypeKind::tkInteger, &C::Disabled, &C::SetDisabled));
    list.push_back(OrdProperty<C, TColor>("Selected", TTypeKind::tkInteger, &C::Selected, &C::SetSelected));
    list.push_back(OrdProperty<C, TColor>("Unselected", TTypeKind::tkInteger, &C::Unselected, &C::SetUnselected));
}

// --- TRzTabRegionCache ------------------------------------------------------

void TRzTabRegionCache::SetCapacity(int value)
{
    if (value < -1 || value == 0) throw ERzTabControlError("Capacity must be -1 (to cache all regions) or > 0");
    if (value == capacity_) return;
    capacity_ = value;
    if (capacity_ != -1 && Count() > capacity_) items_.resize(static_cast<std::size_t>(capacity_));
}

const ui::TRegion* TRzTabRegionCache::Find(const TRect& rect) const
{
    for (const auto& item : items_)
        if (item.TabRect == rect) return item.TabRegion ? &*item.TabRegion : nullptr;
    return nullptr;
}

const ui::TRegion* TRzTabRegionCache::Add(const TRect& rect, ui::TRegion region)
{
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&rect](const TRzTabRegionCacheItem& item) { return item.TabRect == rect; });
    if (found != items_.end()) {
        std::rotate(items_.begin(), found, found + 1);
    } else {
        items_.insert(items_.begin(), TRzTabRegionCacheItem{rect, std::move(region)});
        if (capacity_ != -1 && Count() > capacity_) items_.pop_back();
    }
    return items_.front().TabRegion ? &*items_.front().TabRegion : nullptr;
}

// --- Rectangle routines -----------------------------------------------------

bool RectIsAllZero(const TRect& r)
{
    return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0;
}

void OrderRectCorners(TRect& r)
{
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
}

bool PointInOrderedRect(const TRect& r, TPoint p)
{
    TRect ordered = r;
    OrderRectCorners(ordered);
    return ordered.Contains(p);
}

}  // namespace vxl
