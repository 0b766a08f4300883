#pragma once
// The tab control's companion objects: one record per tab and the list that
// owns them, the colour sets of the tabs and of their texts, the cache of
// tab outline regions, and the rectangle routines of hit testing. Also the
// interface through which these objects and the tab buttons reach their
// tab control.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/ui/component.h"
#include "platform/ui/graphics.h"
#include "platform/ui/region.h"
#include "platform/ui/types.h"

namespace vxl::ui {
class TCustomImageList;
}

namespace vxl {

using ui::TColor;
using ui::TPoint;
using ui::TRect;

// Misuse or a drawing failure of the tab control.
class ERzTabControlError : public rtl::Exception {
public:
    using Exception::Exception;
};

enum class TRzTabOrientation : std::uint8_t { toTop, toLeft, toBottom, toRight };
enum class TRzTabSequence : std::uint8_t { tsStandard, tsReverse };

class TRzTabData;
class TRzTabDataList;
class TRzTabColors;

// What the colour sets and the tab buttons ask of their tab control; the
// tab control implements it.
class IRzTabControl {
public:
    virtual ~IRzTabControl() = default;

    // Ends hot tracking and invalidates the control.
    virtual void RepaintTabs() = 0;

    virtual TColor ButtonColor() const = 0;
    virtual TColor ButtonColorDisabled() const = 0;
    virtual TColor ButtonSymbolColor() const = 0;
    virtual TColor ButtonSymbolColorDisabled() const = 0;
    virtual bool UseGradients() const = 0;
    virtual TRzTabOrientation TabOrientation() const = 0;
    virtual TRzTabSequence TabSequence() const = 0;
    virtual bool SortTabMenu() const = 0;
    virtual ui::TCustomImageList* Images() const = 0;
    virtual const TRzTabColors& TabColors() const = 0;

    virtual const TRzTabDataList& TabData() const = 0;
    virtual int TabIndex() const = 0;
    // Selects a tab as a click on it would (the changing and change events
    // included).
    virtual void SetTabIndex(int value) = 0;
    // The first tab shown while a single row scrolls.
    virtual int FirstInView() const = 0;
    // Whether tab index lies wholly in view.
    virtual bool TabInView(int index) const = 0;
};

// A source that fills a tab record itself (the page control's pages).
class IRzTabDataSource {
public:
    virtual ~IRzTabDataSource() = default;
    virtual void AssignTabDataTo(TRzTabData& dest) const = 0;
};

// One tab.
class TRzTabData : public ui::TPersistent {
public:
    std::string Caption;
    TColor Color = ui::clBtnFace;     // used by coloured tabs
    int DisabledIndex = -1;           // image shown while disabled; -1 none
    bool Enabled = true;
    std::string Hint;
    int ImageIndex = -1;              // -1 none
    TRect RawRect;                    // the layout's rectangle, before orientation
    bool Visible = true;
    int Row = 0;                      // the layout's row, from 0

    // From another record: everything but RawRect and Row, which the layout
    // assigns. From an IRzTabDataSource: what it fills in. Any other source
    // raises rtl::EConvertError.
    void Assign(const ui::TPersistent& source);
};

// The tab records in tab order; it owns them. Indexes out of range raise
// rtl::EListError and change nothing.
class TRzTabDataList : public ui::TPersistent {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TRzTabData& Items(int index) const { return *GetItem(index); }
    TRzTabData* GetItem(int index) const;
    // Frees the record at index and keeps value in its place.
    void SetItem(int index, std::unique_ptr<TRzTabData> value);

    // Appends; returns the new index.
    int Add(std::unique_ptr<TRzTabData> item);
    // Inserts before index (Count appends).
    void Insert(int index, std::unique_ptr<TRzTabData> item);
    void Delete(int index);
    // Frees the record when it is in the list; its former index, or -1.
    int Remove(const TRzTabData* item);
    void Clear();
    // Takes the record out of curIndex and puts it at newIndex (counted
    // after the removal); nothing when the two are equal.
    void Move(int curIndex, int newIndex);
    TRzTabData& First() const { return Items(0); }
    TRzTabData& Last() const { return Items(Count() - 1); }
    int IndexOf(const TRzTabData* item) const;

    // Replaces the records with copies of the source's (TRzTabData::Assign);
    // another kind of source raises rtl::EConvertError.
    void Assign(const ui::TPersistent& source);

private:
    void CheckIndex(int index) const;
    std::vector<std::unique_ptr<TRzTabData>> items_;
};

// The colours of the tabs; a change repaints the tab control.
class TRzTabColors : public ui::TPersistent {
public:
    explicit TRzTabColors(IRzTabControl* tabControl);

    // The hot-tracking bar, and the glyph of the active tab's close button
    // under the mouse.
    TColor HighlightBar() const { return highlightBar_; }
    virtual void SetHighlightBar(TColor value);
    // The shadow of the tab outlines.
    TColor Shadow() const { return shadow_; }
    virtual void SetShadow(TColor value);
    // The fill of the tabs that are not selected.
    TColor Unselected() const { return unselected_; }
    virtual void SetUnselected(TColor value);

    // Takes the three colours, each as its setter would.
    void Assign(const TRzTabColors& source);

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    void Changed(TColor& field, TColor value);
    IRzTabControl* tabControl_;
    TColor highlightBar_ = ui::clHighlight;
    TColor shadow_ = ui::clBtnFace;
    TColor unselected_ = ui::clWindow;
};

// The colours of the tab captions; a change repaints the tab control.
class TRzTextColors : public ui::TPersistent {
public:
    explicit TRzTextColors(IRzTabControl* tabControl);

    TColor Disabled() const { return disabled_; }
    virtual void SetDisabled(TColor value);
    TColor Selected() const { return selected_; }
    virtual void SetSelected(TColor value);
    TColor Unselected() const { return unselected_; }
    virtual void SetUnselected(TColor value);

    void Assign(const TRzTextColors& source);

protected:
    void PublishProperties(ui::TPropList& list) const override;

private:
    void Changed(TColor& field, TColor value);
    IRzTabControl* tabControl_;
    TColor disabled_ = ui::clGrayText;
    TColor selected_ = ui::clBtnText;
    TColor unselected_ = ui::clBtnText;
};

// One entry of the region cache: a tab rectangle and its outline region.
struct TRzTabRegionCacheItem {
    TRect TabRect{-1, -1, -1, -1};
    std::optional<ui::TRegion> TabRegion;
};

// The tab outline regions last used, most recent first, at most Capacity
// of them (-1: all). A region handed out stays valid until the next Add,
// Clear or Capacity change.
class TRzTabRegionCache {
public:
    TRzTabRegionCache() = default;

    int Capacity() const { return capacity_; }
    // -1 or a positive number; 0 and values below -1 raise
    // ERzTabControlError and change nothing. Drops the least recently used
    // entries beyond the new capacity.
    void SetCapacity(int value);
    int Count() const { return static_cast<int>(items_.size()); }

    // The region cached for exactly this rectangle, or nullptr. Does not
    // reorder.
    const ui::TRegion* Find(const TRect& rect) const;
    // Moves the entry of rect to the front when there is one (region is then
    // not kept: the cached one stands), else keeps region for rect at the
    // front and drops the least recently used entry beyond the capacity.
    // Returns the cached region of rect.
    const ui::TRegion* Add(const TRect& rect, ui::TRegion region);
    void Clear() { items_.clear(); }

    const TRzTabRegionCacheItem& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TRzTabRegionCacheItem> items_;
    int capacity_ = 1;
};

// A rectangle kept as an object, for lists of rectangles.
struct TRectClass {
    TRect Rect;
};

// Left, Top, Right and Bottom all 0: the tab control's "no rectangle".
bool RectIsAllZero(const TRect& r);
// Swaps the coordinates so that Left <= Right and Top <= Bottom.
void OrderRectCorners(TRect& r);
// Whether p lies in r with its corners ordered (left and top edges inside,
// right and bottom edges outside); r is not changed.
bool PointInOrderedRect(const TRect& r, TPoint p);

}  // namespace vxl
