/*
 * Adds tick boxes and owned objects to the list box. Items holds the texts and raw object
 * pointers; entries_ mirrors them line by line with the ticks, and owned_ holds the objects'
 * lifetimes. Each OnChange of Items leads to EntriesChanged, which rebuilds the mirror and then
 * frees objects no line refers to. Drawing, mouse and keyboard work on the mirror by index, so it
 * must stay in step with Items.
 */
#include "platform/ui/std_lists.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <unordered_set>

#include "platform/rtl/exceptions.h"

namespace vxl::ui {

namespace {

// Side of the tick box in pixels; the tick's fixed offsets in DrawItem are laid out for this size.
constexpr int kBoxSize = 13;

}  // namespace

TCheckListBox::TCheckListBox(TComponent* owner) : TCustomListBox(owner)
{
    // Our own bookkeeping runs after the list box's.
    Items().OnChange = [this, base = std::move(Items().OnChange)] {
        if (base) base();
        EntriesChanged();
    };
}

TCheckListBox::~TCheckListBox()
{
    // The handler captures this and uses members that are gone once the base destructor runs, so
    // it is detached first.
    Items().OnChange = nullptr;
    owned_.clear();
}

bool TCheckListBox::Checked(int index) const
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return entries_[static_cast<std::size_t>(index)].checked;
}

void TCheckListBox::SetChecked(int index, bool value)
{
    // Checked also raises the index error, which keeps the access below in range.
    if (Checked(index) == value) return;
    entries_[static_cast<std::size_t>(index)].checked = value;
    RedrawItems();
}

int TCheckListBox::AddObject(std::string text, TOwnedObject object)
{
    void* raw = object.get();
    // Owned before Items sees the raw pointer, so a failure while adding cannot leak it. A null
    // object is not stored.
    if (raw) owned_.push_back(std::move(object));
    int index = -1;
    try {
        index = Items().AddObject(std::move(text), raw);
    } catch (...) {
        // Frees the new object unless a line already refers to it.
        FreeUnreferenced();
        throw;
    }
    FreeUnreferenced();
    return index;
}

// Matches the entries we knew with the lines of Items: the unchanged lines
// at both ends keep their place, and each line in between takes the tick of
// an unmatched former entry with the same text and object.
void TCheckListBox::EntriesChanged()
{
    const TStrings& items = Items();
    const int oldN = static_cast<int>(entries_.size());
    const int newN = items.Count();
    auto same = [&](int oldIndex, int newIndex) {
        const Entry& e = entries_[static_cast<std::size_t>(oldIndex)];
        return e.text == items.Strings(newIndex) && e.object == items.Objects(newIndex);
    };
    int p = 0;
    while (p < oldN && p < newN && same(p, p)) ++p;
    // Limited to what the first loop left over, so no line is counted twice: going from A, A to A
    // gives p 1 and s 0.
    int s = 0;
    while (s < oldN - p && s < newN - p && same(oldN - 1 - s, newN - 1 - s)) ++s;

    std::vector<Entry> next;
    next.reserve(static_cast<std::size_t>(newN));
    next.insert(next.end(), entries_.begin(), entries_.begin() + p);
    // Each former entry gives its tick away once, so equal lines do not all inherit the same one.
    // When ticked A, B becomes B, A, both ends differ; B takes former entry 1 and A takes entry 0
    // with its tick.
    std::vector<bool> used(static_cast<std::size_t>(oldN), false);
    for (int i = p; i < newN - s; ++i) {
        Entry e{items.Strings(i), items.Objects(i), false};
        for (int j = p; j < oldN - s; ++j) {
            if (!used[static_cast<std::size_t>(j)] && same(j, i)) {
                used[static_cast<std::size_t>(j)] = true;
                e.checked = entries_[static_cast<std::size_t>(j)].checked;
                break;
            }
        }
        next.push_back(std::move(e));
    }
    next.insert(next.end(), entries_.end() - s, entries_.end());
    entries_ = std::move(next);
    FreeUnreferenced();
}

void TCheckListBox::FreeUnreferenced()
{
    // Asking Items instead of counting references keeps an object shared by two lines until the
    // last of them is gone.
    std::unordered_set<const void*> referenced;
    for (int i = 0; i < Items().Count(); ++i) referenced.insert(Items().Objects(i));
    std::erase_if(owned_, [&](const TOwnedObject& o) { return !referenced.contains(o.get()); });
}

TRect TCheckListBox::CheckRect(const TRect& itemRect) const
{
    // A low line shrinks the box: a height of 17 gives 13 pixels, starting 2 down, and a height of
    // 10 gives 8. Below 2 the size stays at 0.
    const int size = std::min(kBoxSize, std::max(itemRect.Height() - 2, 0));
    const int top = itemRect.Top + (itemRect.Height() - size) / 2;
    return TRect{itemRect.Left + 2, top, itemRect.Left + 2 + size, top + size};
}

void TCheckListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    TCanvas& c = Canvas();
    // Kept because the box changes the brush, while the inherited drawing of the text needs the
    // one the item came with.
    const TBrush itemBrush = c.Brush();
    c.FillRect(rect);
    const TRect box = CheckRect(rect);
    c.Brush() = TBrush{clWindow, TBrushStyle::bsSolid};
    c.FillRect(box);
    c.Brush().Color = clBtnShadow;
    c.FrameRect(box);
    if (entries_[static_cast<std::size_t>(index)].checked) {
        c.Pen().Color = clWindowText;
        // Three equal strokes, each a pixel lower, make the tick thick.
        for (int d = 0; d < 3; ++d) {
            c.MoveTo(box.Left + 3, box.Top + 5 + d);
            c.LineTo(box.Left + 5, box.Top + 7 + d);
            c.LineTo(box.Left + 10, box.Top + 2 + d);
        }
    }
    c.Brush() = itemBrush;
    TRect text = rect;
    // The text begins right of the box, so the inherited drawing does not cover it.
    text.Left = box.Right + 2;
    TCustomListBox::DrawItem(index, text, state);
}

void TCheckListBox::ButtonDown(TShiftState shift, int x, int y)
{
    TCustomListBox::ButtonDown(shift, x, y);
    // Asked after the inherited handling, so the hit is tested against the list as that left it.
    const int index = ItemAtPos({x, y}, true);
    if (index < 0) return;
    const TRect box = CheckRect(ItemRect(index));
    if (x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom) Toggle(index);
}

void TCheckListBox::KeyDown(std::uint16_t& key, TShiftState shift)
{
    TCustomListBox::KeyDown(key, shift);
    // A Space that the inherited handler has changed or cleared toggles nothing.
    if (key == VK_SPACE && ItemIndex() >= 0) Toggle(ItemIndex());
}

void TCheckListBox::Toggle(int index)
{
    SetChecked(index, !Checked(index));
}

void TCheckListBox::RedrawItems()
{
    // A scroll area shows its content on the viewport, so updating the view itself would not
    // redraw the lines. Before the widget exists the cast gives null and there is nothing to
    // redraw.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(HostedWidgetIfAllocated())) view->viewport()->update();
}

}  // namespace vxl::ui
