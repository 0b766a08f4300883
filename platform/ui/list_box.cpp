/*
 * Implements a list box on a hosted Qt scroll area that serves as viewport and scroll bars, while
 * selection, caret and scroll position live in TCustomListBox. Item changes arrive through
 * ItemsChanged, which fits that state to the new list; mouse and key input changes it and reports
 * through SelectionChanged. UpdateScrollBars copies the state to the Qt bars, and syncing_ stops
 * their signals from coming back as user scrolling. Painting runs from the view through PaintItems
 * and DrawItemRequest to DrawItem. sel_ holds one flag per item and must keep the length of the
 * item list.
 */
#include "platform/ui/list_box.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/frames.h"

namespace vxl::ui {

namespace {

constexpr int kDefaultTabDU = 32;
constexpr int kFrame = 2;

// Finds the first stop strictly right of x, taking the stops in the order given, so they should
// ascend. Past the last stop, default steps are counted from that stop: with stops 40 and 80 and a
// step of 48, x = 100 gives 80 + (20 / 48 + 1) * 48 = 128. The step is at least 1, so the division
// cannot be by zero.
int NextStop(int x, const std::vector<int>& stops, int defaultStep)
{
    for (int s : stops)
        if (s > x) return s;
    const int last = stops.empty() ? 0 : stops.back();
    const int step = std::max(defaultStep, 1);
    return last + ((x - last) / step + 1) * step;
}

// Splits text at its tabs, calling put(x, piece) for each piece.
template <class Put>
int WalkTabbed(const TCanvas& canvas, std::string_view text, const std::vector<int>& tabStops, Put&& put)
{
    // The default step is eight average characters. At 6 pixels each that is 48, so in a text
    // whose first piece is 12 wide the piece after the tab starts at 48.
    const int step = 8 * AverageCharWidth(canvas);
    int x = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        const std::string_view piece = text.substr(start, tab == std::string_view::npos ? text.npos : tab - start);
        put(x, piece);
        x += canvas.TextWidth(piece);
        // After the last piece x is the right end of the text, which serves TabbedTextWidth as its
        // result.
        if (tab == std::string_view::npos) return x;
        x = NextStop(x, tabStops, step);
        start = tab + 1;
    }
}

}  // namespace

int AverageCharWidth(const TCanvas& canvas)
{
    const int w = canvas.TextWidth("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding half of the 52 letters rounds to the nearest pixel: a width of 338 is 6.5 per letter
    // and gives 7.
    return (w + 26) / 52;
}

int TabbedTextWidth(const TCanvas& canvas, std::string_view text, const std::vector<int>& tabStops)
{
    // Measuring shares the walk with TabbedTextOut, so the measured width agrees with where the
    // pieces are drawn.
    return WalkTabbed(canvas, text, tabStops, [](int, std::string_view) {});
}

void TabbedTextOut(TCanvas& canvas, int x, int y, std::string_view text, const std::vector<int>& tabStops)
{
    WalkTabbed(canvas, text, tabStops, [&](int dx, std::string_view piece) {
        if (!piece.empty()) canvas.TextOut(x + dx, y, piece);
    });
}

// The hosted widget: a scroll area whose viewport the list box paints.
class TListBoxView : public QAbstractScrollArea {
public:
    explicit TListBoxView(TCustomListBox* owner) : owner_(owner)
    {
        setFrameStyle(QFrame::NoFrame);
        // PaintItems covers the background itself, including the part below the last item.
        viewport()->setAutoFillBackground(false);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            // Values set by UpdateScrollBars also raise this signal; syncing_ lets just the user's
            // scrolling through.
            if (!owner_->syncing_) owner_->SetTopIndex(v);
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            if (owner_->syncing_) return;
            // The offset is stored directly, as the bar already shows it and its range was set by
            // UpdateScrollBars.
            owner_->hOffset_ = v;
            ForgetPaintErrors(owner_);
            viewport()->update();
        });
    }

protected:
    // The rows that fit are known once the viewport has its size: a list
    // given its items before it was first shown gets its scroll bar here.
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        // UpdateScrollBars can itself resize the viewport by showing or hiding a bar; its own loop
        // deals with that, so the nested event is ignored.
        if (!owner_->syncing_) owner_->UpdateScrollBars();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        GuardedPaint(owner_, [&] { owner_->PaintItems(&painter); });
    }

private:
    TCustomListBox* owner_;
};

TCustomListBox::TCustomListBox(TComponent* owner) : THostControl(owner)
{
    SetFrameWidth(kFrame);
    SetColor(clWindow);
    SetParentColor(false);
    items_.OnChange = [this] { ItemsChanged(); };
    SetBounds(Left(), Top(), 121, 97);
}

TCustomListBox::~TCustomListBox()
{
    // items_ is destroyed after this body, and its callback must not reach a half-destroyed list
    // box.
    items_.OnChange = nullptr;
}

QWidget* TCustomListBox::CreateHostedWidget()
{
    return new TListBoxView(this);
}

void TCustomListBox::HostedWidgetCreated(QWidget*)
{
    UpdateScrollBars();
}

int TCustomListBox::Clamp(int index) const
{
    // For an empty list both limits are -1, so the result is -1, meaning no item.
    return std::clamp(index, -1, Count() - 1);
}

// Carries the selection over to the changed list. The old texts in shown_ are compared with the
// new ones from both ends, and just the differing middle loses its flags. From A B C to A X B C
// the common start is p = 1 and the common end s = 2, so no flag is erased and one false is
// inserted at 1; B and C keep theirs.
void TCustomListBox::ItemsChanged()
{
    const rtl::TStringList& now = items_.List();
    const int oldN = static_cast<int>(shown_.size());
    const int newN = now.Count();
    int p = 0;
    while (p < oldN && p < newN && shown_[static_cast<std::size_t>(p)] == now.Strings(p)) ++p;
    // The end match stops where the start match ended, so repeated texts are not counted twice:
    // from A A to A A A, p is 2 and s stays 0, and the new item counts as the last one.
    int s = 0;
    while (s < oldN - p && s < newN - p &&
           shown_[static_cast<std::size_t>(oldN - 1 - s)] == now.Strings(newN - 1 - s))
        ++s;
    sel_.erase(sel_.begin() + p, sel_.begin() + (oldN - s));
    sel_.insert(sel_.begin() + p, static_cast<std::size_t>(newN - s - p), false);
    // shown_ is replaced after the comparison, ready for the next change.
    shown_.assign(now.begin(), now.end());
    // Caret and anchor keep their numbers and are merely brought into range; they do not follow
    // their item when others are inserted before it.
    caretIndex_ = Clamp(caretIndex_);
    anchorIndex_ = Clamp(anchorIndex_);
    topIndex_ = std::clamp(topIndex_, 0, MaxTopIndex());
    // Called once flags, caret and top index fit the new list, so an override meets a consistent
    // state.
    if (newN - s - p > 0) ItemsInserted();
    // Other items: one that fails to draw now is a new error.
    ForgetPaintErrors(this);
    UpdateScrollBars();
    Redraw();
}

int TCustomListBox::ItemIndex() const
{
    // With multiple selection the caret item is the answer, whether selected or not.
    if (multiSelect_) return caretIndex_;
    for (int i = 0; i < Count(); ++i)
        if (sel_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

void TCustomListBox::SetItemIndex(int value)
{
    // An index past the end picks the last item, and a negative one clears a single selection. No
    // Click follows, unlike a change made by mouse or key.
    value = Clamp(value);
    if (multiSelect_) {
        SetCaretIndex(value);
        return;
    }
    std::fill(sel_.begin(), sel_.end(), false);
    if (value >= 0) sel_[static_cast<std::size_t>(value)] = true;
    caretIndex_ = anchorIndex_ = value;
    if (value >= 0) ScrollIntoView(value);
    Redraw();
}

bool TCustomListBox::Selected(int index) const
{
    if (index < 0 || index >= Count()) throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return sel_[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value)
{
    // Called for its range check, which throws before any flag is touched.
    Selected(index);
    if (!multiSelect_) {
        // In single selection, false clears the list if this item was the selected one. For
        // another item the current index is set again, so the selection stays but the view scrolls
        // to it.
        SetItemIndex(value ? index : (sel_[static_cast<std::size_t>(index)] ? -1 : ItemIndex()));
        return;
    }
    sel_[static_cast<std::size_t>(index)] = value;
    Redraw();
}

int TCustomListBox::SelCount() const
{
    // A count has no meaning in single selection, and -1 says so.
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(sel_.begin(), sel_.end(), true));
}

void TCustomListBox::ClearSelection()
{
    std::fill(sel_.begin(), sel_.end(), false);
    Redraw();
}

void TCustomListBox::SelectAll()
{
    if (!multiSelect_) return;
    std::fill(sel_.begin(), sel_.end(), true);
    Redraw();
}

void TCustomListBox::SetMultiSelect(bool value)
{
    if (value == multiSelect_) return;
    multiSelect_ = value;
    // Flags from one mode are not carried into the other; the caret stays where it was.
    ClearSelection();
}

void TCustomListBox::SetExtendedSelect(bool value)
{
    extendedSelect_ = value;
}

void TCustomListBox::SetStyle(TListBoxStyle value)
{
    if (value == style_) return;
    style_ = value;
    // The style decides where ItemHeight comes from, so the number of rows that fit may change.
    UpdateScrollBars();
    Redraw();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value)
{
    if (value == borderStyle_) return;
    borderStyle_ = value;
    SetFrameWidth(value == TBorderStyle::bsSingle ? kFrame : 0);
}

// The standard style measures the current font on a temporary canvas at each call, while other
// styles use the stored height. The measured height is at least 1 and SetItemHeight refuses values
// below 1, because callers divide by the result.
int TCustomListBox::ItemHeight() const
{
    if (style_ != TListBoxStyle::lbStandard) return itemHeight_;
    TCanvas probe;
    probe.Font().Assign(Font());
    return std::max(probe.TextHeight("Wg"), 1);
}

void TCustomListBox::SetItemHeight(int value)
{
    if (value <= 0 || value == itemHeight_) return;
    itemHeight_ = value;
    // Setting the same bounds again lets SetBounds round the height to whole rows of the new size.
    SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBars();
    Redraw();
}

void TCustomListBox::SetIntegralHeight(bool value)
{
    if (value == integralHeight_) return;
    integralHeight_ = value;
    SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::SetBounds(int left, int top, int width, int height)
{
    // Rounds the height down to whole rows plus frame and horizontal bar. A height of 97 with a
    // frame of 2 and rows of 13 gives (97 - 4) / 13 = 7 rows and a height of 95. At least one row
    // is kept, so a very small height grows. While loading the height is taken as given, and
    // Loaded rounds it later.
    if (integralHeight_ && !IsLoading()) {
        const int fw = FrameWidth();
        int bar = 0;
        if (hScrollBar_) bar = Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int ih = ItemHeight();
        const int rows = std::max(1, (height - 2 * fw - bar) / ih);
        height = rows * ih + 2 * fw + bar;
    }
    THostControl::SetBounds(left, top, width, height);
}

// Before the hosted widget exists the width is worked out from the client area; afterwards the
// viewport gives it, less any vertical bar.
int TCustomListBox::ViewWidth() const
{
    if (auto* view = static_cast<TListBoxView*>(HostedWidgetIfAllocated())) return view->viewport()->width();
    return std::max(ClientWidth() - 2 * FrameWidth(), 0);
}

int TCustomListBox::VisibleRows() const
{
    int h = ClientHeight() - 2 * FrameWidth();
    if (auto* view = static_cast<TListBoxView*>(HostedWidgetIfAllocated())) h = view->viewport()->height();
    // A row cut off at the bottom does not count: 100 pixels with rows of 13 make 7. The minimum
    // of 1 keeps paging and scrolling going in a very low list.
    return std::max(h / ItemHeight(), 1);
}

int TCustomListBox::MaxTopIndex() const
{
    // With 20 items and 7 rows the last top item is 13, which puts item 19 in the bottom row.
    return std::max(0, Count() - VisibleRows());
}

void TCustomListBox::SetTopIndex(int value)
{
    value = std::clamp(value, 0, MaxTopIndex());
    // Returning on an unchanged value spares the redraw and the scroll bar update.
    if (value == topIndex_) return;
    topIndex_ = value;
    ForgetPaintErrors(this);
    UpdateScrollBars();
    Redraw();
}

// Scrolls no further than needed. With 7 rows and item 0 at the top, item 12 makes 12 - 7 + 1 = 6
// the top item, so 12 appears in the bottom row. An item already in view moves nothing.
void TCustomListBox::ScrollIntoView(int index)
{
    if (index < 0) return;
    if (index < topIndex_)
        SetTopIndex(index);
    else if (index >= topIndex_ + VisibleRows())
        SetTopIndex(index - VisibleRows() + 1);
}

void TCustomListBox::SetCaretIndex(int value)
{
    value = Clamp(value);
    // The selection flags are left alone; only the caret and perhaps the scroll position change.
    caretIndex_ = value;
    ScrollIntoView(value);
    Redraw();
}

// Gives the rectangle in the control's coordinates, frame included. With a frame of 2, rows of 13
// and top item 3, item 5 starts at 2 + 2 * 13 = 28. Items above the top one get positions above
// the frame. The index is not checked, which PaintItems uses to place a row in an empty list.
TRect TCustomListBox::ItemRect(int index) const
{
    const int fw = FrameWidth();
    const int ih = ItemHeight();
    const int width = std::max(ViewWidth(), hScrollBar_ ? horizontalExtent_ : 0);
    const int top = fw + (index - topIndex_) * ih;
    return Rect(fw - hOffset_, top, fw - hOffset_ + width, top + ih);
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing) const
{
    const int fw = FrameWidth();
    // The bottom edge is not tested, so a point below the view still maps to an item further down
    // if there is one. A point above the first row gives -1.
    if (p.X < fw || p.X >= fw + ViewWidth() || p.Y < fw) return -1;
    const int index = topIndex_ + (p.Y - fw) / ItemHeight();
    if (index < Count()) return index;
    // Below the last item, a caller that does not insist on an existing item gets Count(), the
    // position after the end.
    return existing ? -1 : Count();
}

std::vector<int> TCustomListBox::TabStopsPixels() const
{
    TCanvas probe;
    probe.Font().Assign(Font());
    const int base = AverageCharWidth(probe);
    std::vector<int> px;
    px.reserve(tabStopsDU_.size());
    // Four dialog units make one average character: 32 units at 6 pixels give 32 * 6 / 4 = 48.
    for (int du : tabStopsDU_) px.push_back(du * base / 4);
    return px;
}

void TCustomListBox::SetTabStops(const std::vector<int>& dialogUnits)
{
    tabStopsDU_ = dialogUnits;
    Redraw();
}

void TCustomListBox::SetHorizontalExtent(int value)
{
    value = std::max(value, 0);
    if (value == horizontalExtent_) return;
    horizontalExtent_ = value;
    UpdateScrollBars();
    Redraw();
}

void TCustomListBox::SetHorizontalScrollBar(bool value)
{
    if (value == hScrollBar_) return;
    hScrollBar_ = value;
    // An offset from before would leave the items shifted with no bar to bring them back.
    hOffset_ = 0;
    UpdateScrollBars();
    Redraw();
}

// Writes topIndex_ directly, since SetTopIndex calls UpdateScrollBars, which calls this method.
void TCustomListBox::KeepTopIndexInRange()
{
    const int top = std::clamp(topIndex_, 0, MaxTopIndex());
    if (top == topIndex_) return;
    topIndex_ = top;
    ForgetPaintErrors(this);
    Redraw();
}

void TCustomListBox::UpdateScrollBars()
{
    // Called whenever the items or the room for them change: a list that
    // grew taller or lost items shows its last item at its bottom again
    // rather than blank rows under a top item the scroll bar cannot reach.
    KeepTopIndexInRange();
    auto* view = static_cast<TListBoxView*>(HostedWidgetIfAllocated());
    if (!view) return;
    // From here until it is cleared, the view ignores value signals and resize events caused by
    // the changes below.
    syncing_ = true;
    // Showing or hiding one scroll bar changes the room left to the other
    // (and the rows that fit): settle until the viewport keeps its size.
    QSize settled;
    // The default QSize is invalid and differs from any real size, so the first pass runs. Three
    // passes are the limit in case the two bars keep changing each other.
    for (int pass = 0; pass < 3 && view->viewport()->size() != settled; ++pass) {
        settled = view->viewport()->size();
        KeepTopIndexInRange();
        view->setVerticalScrollBarPolicy(Count() > VisibleRows() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        QScrollBar* v = view->verticalScrollBar();
        // The range comes before the value because Qt limits a value to the range in force.
        v->setRange(0, MaxTopIndex());
        v->setPageStep(VisibleRows());
        v->setValue(topIndex_);
        // Taken after the vertical bar's policy is set, since that bar may narrow the viewport.
        const int hRange = std::max(0, horizontalExtent_ - ViewWidth());
        view->setHorizontalScrollBarPolicy(hScrollBar_ && hRange > 0 ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
        QScrollBar* h = view->horizontalScrollBar();
        h->setRange(0, hRange);
        h->setPageStep(std::max(ViewWidth(), 1));
        // A wider view or a smaller extent shortens the range, and the offset must shrink with it.
        hOffset_ = std::clamp(hOffset_, 0, hRange);
        h->setValue(hOffset_);
    }
    syncing_ = false;
}

void TCustomListBox::Redraw()
{
    if (auto* view = static_cast<TListBoxView*>(HostedWidgetIfAllocated())) view->viewport()->update();
}

void TCustomListBox::Resize()
{
    THostControl::Resize();
    UpdateScrollBars();
}

void TCustomListBox::FontChanged()
{
    THostControl::FontChanged();
    // Only the standard style takes its row height from the font, so only there can whole rows
    // need a new height.
    if (style_ == TListBoxStyle::lbStandard) SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBars();
    Redraw();
}

void TCustomListBox::Paint()
{
    // The sunken frame around the items.
    if (borderStyle_ != TBorderStyle::bsSingle) return;
    Draw3DBorder(PaintCanvas(), ClientRect(), true);
}

void TCustomListBox::PaintItems(QPainter* painter)
{
    const int fw = FrameWidth();
    // The painter starts at the viewport's corner, but ItemRect counts from the control's corner.
    // Shifting by the frame width lets both use the same numbers.
    painter->translate(-fw, -fw);
    canvas_.Attach(painter);
    // Detaches the canvas on the way out even when an exception leaves the method, so it does not
    // keep a pointer to a painter that is gone.
    struct Detach {
        TCanvas& c;
        ~Detach() { c.Detach(); }
    } detach{canvas_};
    const int bottom = fw + painter->device()->height();
    const bool focused = Focused();
    int y = fw;
    // A focused list without items still shows where the focus is: index -1 draws one empty row
    // with a focus rectangle, and filling continues below it.
    if (Count() == 0 && focused) {
        DrawItemRequest(-1, ItemRect(0), {TOwnerDrawStateItem::odFocused});
        y = ItemRect(0).Bottom;
    }
    for (int i = topIndex_; i < Count() && y < bottom; ++i) {
        const TRect r = ItemRect(i);
        TOwnerDrawState state;
        if (sel_[static_cast<std::size_t>(i)]) state.insert(TOwnerDrawStateItem::odSelected);
        if (focused && i == caretIndex_) state.insert(TOwnerDrawStateItem::odFocused);
        if (!Enabled()) state.insert(TOwnerDrawStateItem::odDisabled);
        // An item that fails to draw is reported as a paint error and shows
        // blank; the items after it are drawn.
        bool drawn = false;
        GuardedPaint(this, [&] {
            DrawItemRequest(i, r, state);
            drawn = true;
        });
        // drawn stays false when drawing was broken off, and the row is then covered so that no
        // half-drawn item remains.
        if (!drawn) {
            canvas_.Brush() = TBrush{Color(), TBrushStyle::bsSolid};
            canvas_.FillRect(r);
        }
        y = r.Bottom;
    }
    // The viewport does not fill its own background, so the room below the last row must be
    // painted here.
    if (y < bottom) {
        canvas_.Brush() = TBrush{Color(), TBrushStyle::bsSolid};
        canvas_.FillRect(Rect(fw, y, fw + painter->device()->width(), bottom));
    }
}

void TCustomListBox::DrawItemRequest(int index, const TRect& rect, TOwnerDrawState state)
{
    // Font and brush are set afresh for each item, so whatever an OnDrawItem handler changed does
    // not carry over to the next.
    canvas_.Font().Assign(Font());
    canvas_.Brush() = TBrush{Color(), TBrushStyle::bsSolid};
    if (index >= 0 && state.contains(TOwnerDrawStateItem::odSelected)) {
        canvas_.Brush().Color = clHighlight;
        canvas_.Font().SetColor(clHighlightText);
    }
    if (index >= 0)
        DrawItem(index, rect, state);
    else
        canvas_.FillRect(rect);
    // Drawn last so that the item's background does not cover it.
    if (state.contains(TOwnerDrawStateItem::odFocused)) canvas_.DrawFocusRect(rect);
}

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    // An owner-draw handler replaces the default drawing completely, background included; it finds
    // font and brush already set for the item's state. Without a handler the text is drawn as in
    // the standard style.
    if (style_ != TListBoxStyle::lbStandard && OnDrawItem) {
        FireEvent(OnDrawItem, this, index, rect, state);
        return;
    }
    canvas_.FillRect(rect);
    canvas_.Brush().Style = TBrushStyle::bsClear;
    TabbedTextOut(canvas_, rect.Left + 2, rect.Top, items_.Strings(index), TabStopsPixels());
    canvas_.Brush().Style = TBrushStyle::bsSolid;
}

// Turns a selection change by mouse or key into a Click. Setters such as SetItemIndex call Redraw
// alone, so a change made by the program raises no Click.
void TCustomListBox::SelectionChanged()
{
    Redraw();
    Click();
}

// Selects both ends and what lies between, in either direction: anchor 5 and target 2 select 2 to
// 5. With no anchor yet (-1) the range is the target alone. The target must be a valid index, as
// it is not checked here.
void TCustomListBox::SelectRange(int from, int to, bool clearOthers)
{
    if (clearOthers) std::fill(sel_.begin(), sel_.end(), false);
    if (from < 0) from = to;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) sel_[static_cast<std::size_t>(i)] = true;
}

void TCustomListBox::ButtonDown(TShiftState shift, int x, int y)
{
    if (!Focused() && CanFocus()) SetFocus(TFocusReason::frMouse);
    const int index = ItemAtPos({x, y}, true);
    if (index < 0) return;
    // Kept to compare at the end, so that a press which leaves the selection as it was raises no
    // Click from here.
    const std::vector<bool> before = sel_;
    const bool ctrl = shift.contains(TShiftStateItem::ssCtrl);
    const bool shiftKey = shift.contains(TShiftStateItem::ssShift);
    auto item = sel_[static_cast<std::size_t>(index)];  // a reference into the bits
    if (!multiSelect_) {
        SelectRange(index, index, true);
        anchorIndex_ = index;
    } else if (!extendedSelect_) {
        // Simple multiple selection: a press toggles the item and leaves the others alone.
        item = !item;
        anchorIndex_ = index;
    } else if (shiftKey) {
        // The anchor stays put, so a further Shift press measures from the same item again. Ctrl
        // held as well keeps what was selected outside the range.
        SelectRange(anchorIndex_, index, !ctrl);
    } else if (ctrl) {
        item = !item;
        anchorIndex_ = index;
    } else {
        SelectRange(index, index, true);
        anchorIndex_ = index;
    }
    caretIndex_ = index;
    // A press that toggles an item starts no drag, as dragging would clear the other items through
    // SelectRange.
    dragging_ = !multiSelect_ || (extendedSelect_ && !ctrl);
    ScrollIntoView(index);
    Redraw();
    // Reported last, when caret, anchor and scroll position are settled, so a Click handler sees
    // the finished state.
    if (sel_ != before) SelectionChanged();
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == TMouseButton::mbLeft) ButtonDown(shift, x, y);
    THostControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::MouseMove(TShiftState shift, int x, int y)
{
    if (dragging_ && shift.contains(TShiftStateItem::ssLeft)) {
        const int index = ItemAtPos({x, y}, true);
        if (index >= 0 && index != caretIndex_) {
            const std::vector<bool> before = sel_;
            // The range is rebuilt from the anchor at each move, so it shrinks again when the
            // pointer turns back. In single selection the item simply follows the pointer.
            SelectRange(multiSelect_ ? anchorIndex_ : index, index, true);
            caretIndex_ = index;
            Redraw();
            if (sel_ != before) SelectionChanged();
        }
    } else {
        // A move without the left button means the release went unnoticed, so the drag ends here.
        dragging_ = false;
    }
    THostControl::MouseMove(shift, x, y);
}

void TCustomListBox::Loaded()
{
    THostControl::Loaded();
    // Bounds set while the form was built kept their height: whole rows now.
    if (integralHeight_) SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // A drag selects only while the press that started it is held: a later
    // press the list does not take (a check list's press beside its boxes)
    // must not carry it on.
    if (button == TMouseButton::mbLeft) dragging_ = false;
    THostControl::MouseUp(button, shift, x, y);
}

void TCustomListBox::MoveCaretByKey(int to, TShiftState shift)
{
    if (Count() == 0) return;
    // Steps past either end stop at the first or last item, so callers can pass caret - page
    // unchecked.
    to = std::clamp(to, 0, Count() - 1);
    // Moves the caret and adapts the selection to the mode. Single selection follows the caret.
    // Extended selection follows it too, stretches from the anchor with Shift, and stays as it is
    // with Ctrl alone. Simple multiple selection just moves the caret and leaves toggling to the
    // space key.
    const std::vector<bool> before = sel_;
    if (!multiSelect_) {
        SelectRange(to, to, true);
        anchorIndex_ = to;
    } else if (extendedSelect_) {
        if (shift.contains(TShiftStateItem::ssShift))
            SelectRange(anchorIndex_, to, !shift.contains(TShiftStateItem::ssCtrl));
        else if (!shift.contains(TShiftStateItem::ssCtrl)) {
            SelectRange(to, to, true);
            anchorIndex_ = to;
        }
    }
    caretIndex_ = to;
    ScrollIntoView(to);
    Redraw();
    if (sel_ != before) SelectionChanged();
}

void TCustomListBox::KeyDown(std::uint16_t& key, TShiftState shift)
{
    // The base runs first and gets the key by reference, so if it changes the key to one not
    // listed here the list does nothing.
    THostControl::KeyDown(key, shift);
    const int caret = std::max(caretIndex_, 0);
    // A page is one row less than fits, so a row of the old view stays visible: 7 rows move the
    // caret by 6.
    const int page = std::max(VisibleRows() - 1, 1);
    switch (key) {
    // With no caret yet, Up and Down both go to the first item instead of stepping from it.
    case VK_UP: MoveCaretByKey(caretIndex_ < 0 ? 0 : caret - 1, shift); break;
    case VK_DOWN: MoveCaretByKey(caretIndex_ < 0 ? 0 : caret + 1, shift); break;
    case VK_HOME: MoveCaretByKey(0, shift); break;
    case VK_END: MoveCaretByKey(Count() - 1, shift); break;
    case VK_PRIOR: MoveCaretByKey(caret - page, shift); break;
    case VK_NEXT: MoveCaretByKey(caret + page, shift); break;
    case VK_SPACE:
        if (multiSelect_ && caretIndex_ >= 0) {
            auto item = sel_[static_cast<std::size_t>(caretIndex_)];
            // Space acts on the caret item as a mouse press would: it toggles in simple mode or
            // with Ctrl, selects from the anchor with Shift, and otherwise selects that item
            // alone.
            if (!extendedSelect_ || shift.contains(TShiftStateItem::ssCtrl)) {
                item = !item;
                anchorIndex_ = caretIndex_;
            } else if (shift.contains(TShiftStateItem::ssShift)) {
                SelectRange(anchorIndex_, caretIndex_, true);
            } else {
                SelectRange(caretIndex_, caretIndex_, true);
                anchorIndex_ = caretIndex_;
            }
            // No comparison is made here, so Space raises a Click even when the item was already
            // the only one selected.
            SelectionChanged();
        }
        break;
    default: return;
    }
}

void TCustomListBox::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    using C = TCustomListBox;
    list.push_back(OrdProperty<C, bool>("MultiSelect", TTypeKind::tkEnumeration, &C::MultiSelect, &C::SetMultiSelect,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("ExtendedSelect", TTypeKind::tkEnumeration, &C::ExtendedSelect,
                                        &C::SetExtendedSelect, {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("IntegralHeight", TTypeKind::tkEnumeration, &C::IntegralHeight,
                                        &C::SetIntegralHeight, {"False", "True"}));
    // In the standard style this reads as the measured text height, while writing sets the stored
    // height that the other styles use.
    list.push_back(OrdProperty<C, int>("ItemHeight", TTypeKind::tkInteger, &C::ItemHeight, &C::SetItemHeight));
    list.push_back(OrdProperty<C, TListBoxStyle>("Style", TTypeKind::tkEnumeration, &C::Style, &C::SetStyle,
                                                 {"lbStandard", "lbOwnerDrawFixed"}));
    list.push_back(OrdProperty<C, TBorderStyle>("BorderStyle", TTypeKind::tkEnumeration, &C::BorderStyle,
                                                &C::SetBorderStyle, {"bsNone", "bsSingle"}));
    list.push_back(ObjectProperty<C, TStrings>("Items", static_cast<const TStrings& (C::*)() const>(&C::Items)));
    list.push_back(
        OrdProperty<C, bool>("Sorted", TTypeKind::tkEnumeration, &C::Sorted, &C::SetSorted, {"False", "True"}));
}

}  // namespace vxl::ui
