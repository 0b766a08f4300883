#pragma once
// A list box: a column of text items, on the host control.
//
// Selection follows the Windows list box rules. Single selection: a click
// or an arrow key selects one item. Multiple selection (MultiSelect without
// ExtendedSelect): a click or Space toggles an item, the arrow keys move only
// the caret. Extended selection (MultiSelect and ExtendedSelect): a click
// selects one item and sets the anchor, Shift+click selects from the anchor,
// Ctrl+click toggles one item, Ctrl+arrow moves only the caret. The caret
// (the item with the focus frame) can move without changing the selection.
// A change of the selection by the user fires OnClick.
//
// Items are drawn through Canvas: by default their text with its tabs
// expanded; with an owner-drawn style by DrawItem (OnDrawItem). Item
// rectangles are in the control's coordinates (inside its frame), so
// ItemRect, ItemAtPos and the mouse handlers agree with a rendered picture.
// With IntegralHeight the control's height shows whole items only. Tab stops
// are set in dialog units (a quarter of the font's average character width);
// HorizontalExtent is the width the items can be scrolled over when the
// horizontal scroll bar is on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/host_control.h"
#include "platform/ui/persistent_strings.h"

namespace vxl::ui {

enum class TListBoxStyle : std::uint8_t { lbStandard, lbOwnerDrawFixed };
enum class TOwnerDrawStateItem : std::uint8_t { odSelected, odGrayed, odDisabled, odChecked, odFocused };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;

using TDrawItemEvent =
    std::function<void(TComponent* Sender, int Index, const TRect& Rect, TOwnerDrawState State)>;

// The width of text with its tabs expanded to the stops (pixels from the
// text's start; beyond the last stop, or with none, every 8 average
// character widths of the canvas's font).
int TabbedTextWidth(const TCanvas& canvas, std::string_view text, const std::vector<int>& tabStops);
// Draws text at (x, y) with its tabs expanded the same way.
void TabbedTextOut(TCanvas& canvas, int x, int y, std::string_view text, const std::vector<int>& tabStops);
// The average character width of the canvas's font: the width of the 52
// letters a-z and A-Z, divided by 52 and rounded.
int AverageCharWidth(const TCanvas& canvas);

class TCustomListBox : public THostControl {
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }
    int Count() const { return items_.Count(); }

    // The caret item in multiple selection, else the selected one (-1).
    int ItemIndex() const;
    void SetItemIndex(int value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    void ClearSelection();
    void SelectAll();

    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool value);
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle value);
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool value) { items_.SetSorted(value); }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);

    // Owner-drawn styles use ItemHeight; the standard style the font's height.
    int ItemHeight() const;
    void SetItemHeight(int value);
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool value);

    // The first item shown: from 0 to the one that shows the last item at
    // the bottom (kept there when the items or the height change).
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int value);
    int CaretIndex() const { return caretIndex_; }
    // Moves the focus frame (scrolling it into view); the selection stays.
    void SetCaretIndex(int value);
    int AnchorIndex() const { return anchorIndex_; }
    void SetAnchorIndex(int value) { anchorIndex_ = value; }
    // The item at p (control coordinates); with existing false the index an
    // item there would have (Count when below the last). -1 outside.
    int ItemAtPos(TPoint p, bool existing) const;
    TRect ItemRect(int index) const;
    // Whole items the client area shows.
    int VisibleRows() const;

    // Tab stops in dialog units (empty: a stop every 32 units).
    void SetTabStops(const std::vector<int>& dialogUnits);
    const std::vector<int>& TabStopsDU() const { return tabStopsDU_; }
    // The stops in pixels for the present font.
    std::vector<int> TabStopsPixels() const;
    int HorizontalExtent() const { return horizontalExtent_; }
    void SetHorizontalExtent(int value);
    bool HorizontalScrollBar() const { return hScrollBar_; }
    void SetHorizontalScrollBar(bool value);

    // Draws and measures items (attached while items are drawn).
    TCanvas& Canvas() { return canvas_; }

    TDrawItemEvent OnDrawItem;

protected:
    // The owner-draw request of one item (index -1: the focus frame of an
    // empty list): sets up the canvas, highlights a selected item, calls
    // DrawItem and draws the focus frame.
    virtual void DrawItemRequest(int index, const TRect& rect, TOwnerDrawState state);
    // OnDrawItem when assigned (owner-drawn styles), else the text.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    // The selection handling of a left button press.
    virtual void ButtonDown(TShiftState shift, int x, int y);
    // Items were inserted (after they are stored).
    virtual void ItemsInserted() {}
    // The selection changed by the user's hand.
    virtual void SelectionChanged();

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Loaded() override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void Paint() override;
    void Resize() override;
    void FontChanged() override;
    void SetBounds(int left, int top, int width, int height) override;
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void PublishProperties(TPropList& list) const override;

private:
    friend class TListBoxView;
    void PaintItems(QPainter* painter);
    void ItemsChanged();
    void UpdateScrollBars();
    // The largest top index: the one that shows the last item at the bottom.
    int MaxTopIndex() const;
    void KeepTopIndexInRange();
    void Redraw();
    void ScrollIntoView(int index);
    int ViewWidth() const;
    void SelectRange(int from, int to, bool clearOthers);
    void MoveCaretByKey(int to, TShiftState shift);
    int Clamp(int index) const;

    TStrings items_;
    std::vector<std::string> shown_;
    std::vector<bool> sel_;
    TCanvas canvas_;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    TListBoxStyle style_ = TListBoxStyle::lbStandard;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    int itemHeight_ = 16;
    bool integralHeight_ = false;
    int topIndex_ = 0;
    int caretIndex_ = -1;
    int anchorIndex_ = -1;
    int hOffset_ = 0;
    std::vector<int> tabStopsDU_;
    int horizontalExtent_ = 0;
    bool hScrollBar_ = false;
    bool dragging_ = false;
    bool syncing_ = false;
};

}  // namespace vxl::ui
