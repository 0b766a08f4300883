// Tab geometry: raw layout coordinates mapped to the client area for the
// four orientations and two sequences, tab outlines and regions, card
// rectangles, the display rectangle of the children, button placement,
// scrolling a single row and the hit test.
#include <algorithm>

#include "controls/panels/tab_control.h"

namespace vxl {

using ui::TSize;

// Gives the raw x that lands at the start of the band. The result is chosen so that the first tab
// in view sits FMargin from that start, plus 2 pixels in the rounded and square styles, where
// TabRawRect widens the current tab by 2. With a margin of 4, a rounded style and a first tab at
// Left 104 the offset is 98, so the tab begins 6 pixels in. With the reverse sequence the same
// distance is kept from the tab's Right.
int TRzCustomTabControl::ScrollOffset() const
{
    // FFirstInView is -1 when no tab is visible, and without this test Items would be asked for an
    // index outside the list.
    if (FFirstInView < 0 || FFirstInView >= FTabDataList->Count()) return 0;
    const int off = FMargin + (RoundOrSquare() ? 2 : 0);
    const TRect& r = FTabDataList->Items(FFirstInView).RawRect;
    return FTabSequence == TRzTabSequence::tsStandard ? r.Left - off : off + r.Right;
}

TPoint TRzCustomTabControl::RawPointToClient(int X, int Y) const
{
    const TRect r = TabAreaRect();
    const int o = ScrollOffset();
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop: return {(standard ? r.Left : r.Right) + X - o, r.Top + Y};
    // On left tabs the standard row climbs from the bottom, so client y falls as raw X grows. The
    // raw left end of a tab is then its lower end on screen, and callers that map two corners must
    // put them in order again.
    case TRzTabOrientation::toLeft: return {r.Left + Y, (standard ? r.Bottom : r.Top) + o - X};
    case TRzTabOrientation::toBottom: return {(standard ? r.Left : r.Right) + X - o, r.Bottom - Y};
    case TRzTabOrientation::toRight: return {r.Right - Y, (standard ? r.Top : r.Bottom) + X - o};
    }
    return {};
}

TRect TRzCustomTabControl::TabRawRect(int Index) const
{
    const TRzTabData& t = FTabDataList->Items(Index);
    TRect r = t.RawRect;
    // Row 0 lies next to the card and is not indented. Rows farther out move away from the start
    // of the row: with an indent of 5, row 2 moves by +10 in the standard sequence and by -10 in
    // the reverse one.
    if (t.Row > 0) {
        const int shift = FTabSequence == TRzTabSequence::tsStandard ? t.Row * FRowIndent : -t.Row * FRowIndent;
        r.Left += shift;
        r.Right += shift;
    }
    // The current tab grows 2 pixels at both ends and 2 towards the outer edge, while its Bottom
    // keeps its place against the card. TabAreaExtent adds 3 pixels for these styles, which leaves
    // room for the taller tab.
    if (RoundOrSquare() && Index == FTabIndex) {
        r.Left -= 2;
        r.Right += 2;
        r.Top -= 2;
    }
    return r;
}

// Maps two opposite raw corners. Orientation and sequence can swap left with right or top with
// bottom, so the corners are ordered before the rectangle is used for hit tests or as a region
// key.
TRect TRzCustomTabControl::TabClientRect(int Index) const
{
    const TRect raw = TabRawRect(Index);
    const TPoint a = RawPointToClient(raw.Left, raw.Top);
    const TPoint b = RawPointToClient(raw.Right, raw.Bottom);
    TRect r{a.X, a.Y, b.X, b.Y};
    OrderRectCorners(r);
    return r;
}

// Builds the outline in raw coordinates, from the card side at the raw left, over the outer edge,
// to the card side at the raw right. Working in raw space lets one shape per style serve the four
// orientations; GetTabRegion maps the points afterwards.
std::vector<TPoint> TRzCustomTabControl::TabPolygon(int Index) const
{
    const TRect raw = TabRawRect(Index);
    const int l = raw.Left, t = raw.Top, r = raw.Right, b = raw.Bottom;
    // A slanted side runs as far along the row as the tab is high. A double slant over the raw
    // rectangle 0, 0, 100, 20 gives (0,20), (20,0), (80,0), (100,20); soft corners replace (20,0)
    // with (18,2) and (24,0), and (80,0) with (76,0) and (82,2).
    const int h = b - t;
    const int cut = FCutCornerSize;
    switch (FTabStyle) {
    case TRzTabStyle::tsSingleSlant:
        if (FSoftCorners) return {{l, b}, {l, t + 2}, {l + 2, t}, {r - h - 4, t}, {r - h + 2, t + 2}, {r, b}};
        return {{l, b}, {l, t + 2}, {l + 2, t}, {r - h, t}, {r, b}};
    case TRzTabStyle::tsDoubleSlant:
        if (FSoftCorners)
            return {{l, b}, {l + h - 2, t + 2}, {l + h + 4, t}, {r - h - 4, t}, {r - h + 2, t + 2}, {r, b}};
        return {{l, b}, {l + h, t}, {r - h, t}, {r, b}};
    case TRzTabStyle::tsCutCorner: return {{l, b}, {l, t}, {r - cut, t}, {r, t + cut}, {r, b}};
    case TRzTabStyle::tsRoundCorners: return {{l, b}, {l, t + 2}, {l + 2, t}, {r - 2, t}, {r, t + 2}, {r, b}};
    case TRzTabStyle::tsBackSlant:
        if (FSoftCorners) return {{l, b}, {l + h - 2, t + 2}, {l + h + 4, t}, {r - 2, t}, {r, t + 2}, {r, b}};
        return {{l, b}, {l + h, t}, {r - 2, t}, {r, t + 2}, {r, b}};
    case TRzTabStyle::tsSquareCorners: return {{l, b}, {l, t}, {r, t}, {r, b}};
    }
    return {};
}

// An outline that covers no pixel (a tab cut to no length in a narrow
// control, or one pixel high with slanted sides) gives an empty region: the
// tab has no region, so it is neither drawn nor hit. The empty region is
// cached like any other.
const ui::TRegion* TRzCustomTabControl::GetTabRegion(int Index, const TRect& ClientRect)
{
    // The key is the client rectangle alone, without the tab index or style. A change that gives
    // another outline in the same rectangle therefore has to clear the cache, as LayoutIfNeeded
    // and SetTabIndex do.
    const ui::TRegion* region = FTabRegionCache.Find(ClientRect);
    if (!region) {
        std::vector<TPoint> points = TabPolygon(Index);
        if (points.size() <= 2) return nullptr;
        // The points are mapped before the region is made because TabAtPos tests it with client
        // coordinates.
        for (TPoint& p : points) p = RawPointToClient(p.X, p.Y);
        region = FTabRegionCache.Add(ClientRect, ui::CreatePolygonRgn(points, ui::WINDING));
    }
    return region && !region->IsEmpty() ? region : nullptr;
}

// --- Cards -----------------------------------------------------------------

TRect TRzCustomTabControl::InnerClientRect() const
{
    // Right and Bottom name the last pixel, not the one after it: a client area 200 wide gives
    // Right 199. CardRect and CalcDisplayRect build on this.
    return {0, 0, ClientWidth() - 1, ClientHeight() - 1};
}

// Each row has a card of the same size, moved outward by one row step. With a row height of 20, an
// overlap of 2 and three rows in a style without corner room, the band is 56 deep; the card of row
// 1 starts at 38 and ends 18 short of the far edge. The indents at the two ends add up to
// FRowIndent * (FRowExtent - 1) for each row, so the length stays equal too.
TRect TRzCustomTabControl::CardRect(int Row) const
{
    const TRect inner = InnerClientRect();
    if (FTabDataList->Count() == 0 && FShowCard) return inner;
    const int l = inner.Left, t = inner.Top, r = inner.Right, b = inner.Bottom;
    const int s = (FFixedDimension - FRowOverlap) * Row;
    const int x = TabAreaExtent() - s;
    const int i = FRowIndent * Row;
    const int j = FRowIndent * (FRowExtent - Row - 1);
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    TRect card;
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop:
        card = standard ? TRect{l + i, t + x, r - j, b - s} : TRect{l + j, t + x, r - i, b - s};
        break;
    case TRzTabOrientation::toLeft:
        card = standard ? TRect{l + x, t + j, r - s, b - i} : TRect{l + x, t + i, r - s, b - j};
        break;
    case TRzTabOrientation::toBottom:
        card = standard ? TRect{l + i, t + s, r - j, b - x} : TRect{l + j, t + s, r - i, b - x};
        break;
    case TRzTabOrientation::toRight:
        card = standard ? TRect{l + s, t + i, r - x, b - j} : TRect{l + s, t + j, r - x, b - i};
        break;
    }
    // A control too small for its band would give crossed edges, and an empty rectangle is
    // returned instead.
    if (card.Left > card.Right || card.Top > card.Bottom) return {};
    // Without a card the rectangle is pushed 3 pixels past the client area on the three sides away
    // from the tabs, so those edges fall outside what can be seen. The side facing the tabs is
    // left as computed.
    if (!FShowCard) {
        if (FTabOrientation != TRzTabOrientation::toRight) card.Right = r + 3;
        if (FTabOrientation != TRzTabOrientation::toLeft) card.Left = l - 3;
        if (FTabOrientation != TRzTabOrientation::toTop) card.Top = t - 3;
        if (FTabOrientation != TRzTabOrientation::toBottom) card.Bottom = b + 3;
    }
    return card;
}

TRect TRzCustomTabControl::CalcDisplayRect() const
{
    // This rectangle lies wholly outside the client area, so the children get no visible place
    // when there is no card.
    if (!FShowCard) return {-2, -2, -1, -1};
    TRect r = CardRect(0);
    if (FShowCardFrame && FShowFullFrame) {
        r.Left += 1;
        r.Top += 1;
        // This is the one combination in which 2 pixels are given up for the shadow; TabAreaRect
        // shortens the band under the same orientation and sequence.
        if (FTabOrientation == TRzTabOrientation::toTop && FTabSequence == TRzTabSequence::tsStandard &&
            FShowShadow) {
            r.Right -= 2;
            r.Bottom -= 2;
        }
    } else if (FShowCardFrame) {
        if (FTabOrientation == TRzTabOrientation::toTop) r.Top += 1;
        r.Right += 1;
        r.Bottom += 1;
    } else {
        // With neither frame the children also take the pixel on the tab side. For right tabs this
        // adds to the step below, so Right grows by 2 in total.
        if (!FShowFullFrame) {
            if (FTabOrientation == TRzTabOrientation::toLeft) r.Left -= 1;
            if (FTabOrientation == TRzTabOrientation::toBottom) r.Bottom += 1;
            if (FTabOrientation == TRzTabOrientation::toRight) r.Right += 1;
        }
        r.Right += 1;
        r.Bottom += 1;
    }
    return r;
}

// --- Buttons ---------------------------------------------------------------

TPoint TRzCustomTabControl::ButtonOrigin(int W, int H, int Shift) const
{
    // Buttons stand at the end of the band opposite to the start of the tabs, 2 pixels from the
    // card side. Shift is the length already used by buttons nearer that end. For top tabs without
    // a shadow, Right 199, width 16 and margin 4 give x = 199 + 1 - 16 - 4 = 180, which leaves
    // pixels 196 to 199 free.
    const TRect r = TabAreaRect();
    const int m = FMargin;
    const int s = FShowShadow ? -1 : 1;
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    TPoint p;
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop:
        p = standard ? TPoint{r.Right + s - W - m - Shift, r.Bottom - H - 2} : TPoint{r.Left + m + Shift, r.Bottom - H - 2};
        break;
    case TRzTabOrientation::toLeft:
        p = standard ? TPoint{r.Right - W - 2, r.Top + m + Shift} : TPoint{r.Right - W - 2, r.Bottom - H - m + 1 - Shift};
        break;
    case TRzTabOrientation::toBottom:
        p = standard ? TPoint{r.Right - W - m + 1 - Shift, r.Top + 2} : TPoint{r.Left + m + Shift, r.Top + 2};
        break;
    case TRzTabOrientation::toRight:
        p = standard ? TPoint{r.Left + 2, r.Bottom - H - m + 1 - Shift} : TPoint{r.Left + 2, r.Top + m + Shift};
        break;
    }
    return p;
}

void TRzCustomTabControl::PlaceButtons()
{
    if (IsLoading()) return;
    const bool tb = TopOrBottom();
    const int length = ButtonLength();
    const int breadth = ButtonBreadth();
    const int w = tb ? length : breadth;
    const int h = tb ? breadth : length;
    // The close button is outermost, then the menu button, then the scroller. Each length carries
    // a gap of 2, the same amounts that AvailableRowLength and TabInView subtract, so these places
    // must change together.
    const int c = FShowCloseButton ? CloseButtonLength() + 2 : 0;
    const int n = FShowMenuButton ? MenuButtonLength() + 2 : 0;
    if (FShowCloseButton && FCloseButton) {
        const TPoint p = ButtonOrigin(w, h, 0);
        FCloseButton->SetBounds(p.X, p.Y, w, h);
        FCloseButton->SetVisible(true);
    }
    if (FShowMenuButton && FMenuButton) {
        const TPoint p = ButtonOrigin(w, h, c);
        FMenuButton->SetBounds(p.X, p.Y, w, h);
        FMenuButton->SetVisible(true);
    }
    if (FScrollerNeeded) EnsureScroller();
    if (FScroller) {
        // The two halves of the scroller share one pixel: a length of 16 gives 31.
        const int sw = tb ? 2 * length - 1 : breadth;
        const int sh = tb ? breadth : 2 * length - 1;
        FScroller->SetOrientation(tb ? TOrientation::orHorizontal : TOrientation::orVertical);
        if (FScrollerNeeded) {
            const TPoint p = ButtonOrigin(sw, sh, c + n);
            FScroller->SetBounds(p.X, p.Y, sw, sh);
            FScroller->SetVisible(true);
        } else {
            // An unneeded scroller is parked outside the client area and keeps its size.
            FScroller->SetBounds(-sw - 1, -sh - 1, sw, sh);
        }
    }
    if (FActiveTabCloseButton) {
        const TRect r = ActiveTabCloseButtonRect();
        FActiveTabCloseButton->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        FActiveTabCloseButton->SetVisible(FShowCloseButtonOnActiveTab && FTabIndex >= 0 &&
                                          TabInView(FTabIndex));
    }
}

TRect TRzCustomTabControl::ActiveTabCloseButtonRect() const
{
    if (!FShowCloseButtonOnActiveTab || FTabIndex < 0 || FTabIndex >= FTabDataList->Count()) return {};
    // The button is offered only where the caption runs along the row: horizontal text on top or
    // bottom tabs, vertical text on side tabs. TabContentSize reserves space in these same two
    // cases.
    const bool along = TopOrBottom() != VerticalText();
    if (!along) return {};
    const TRect c = TabContentRect(TabClientRect(FTabIndex));
    const bool reverse = FTabSequence == TRzTabSequence::tsReverse;
    int w = FActiveTabCloseButtonWidth;
    int h = FActiveTabCloseButtonHeight;
    if (TopOrBottom()) {
        h = std::min(h, c.Height() - 2);
        const int top = c.Top + c.Height() / 2 - h / 2;
        return reverse ? TRect{c.Left, top, c.Left + w, top + h} : TRect{c.Right - w, top, c.Right, top + h};
    }
    w = std::min(w, c.Width() - 2);
    const int left = c.Left + c.Width() / 2 - w / 2;
    // The button goes to the end of the tab farthest from the start of the row. Left tabs run
    // upward in the standard sequence, so that end is the top; right tabs run downward, so it is
    // the bottom. The reverse sequence swaps both.
    const bool atTop = (FTabOrientation == TRzTabOrientation::toLeft) != reverse;
    return atTop ? TRect{left, c.Top, left + w, c.Top + h} : TRect{left, c.Bottom - h, left + w, c.Bottom};
}

// --- Scrolling and hit testing ---------------------------------------------

bool TRzCustomTabControl::TabInView(int Index) const
{
    if (Index < 0 || Index >= FTabDataList->Count()) return false;
    const TRzTabData& t = FTabDataList->Items(Index);
    if (!t.Visible) return false;
    if (!FScrollerNeeded) return true;
    // With a scroller a tab counts as in view only if it fits completely. For 200 free pixels and
    // an offset of 98, a tab from 104 to 180 fits because 180 - 98 = 82, while one ending at 310
    // does not, as 212 exceeds 200.
    int avail = TabAreaLength() - 2 * ButtonLength() - 2 * FMargin;
    if (FShowCloseButton) avail -= CloseButtonLength() + 2;
    if (FShowMenuButton) avail -= MenuButtonLength() + 2;
    const int o = ScrollOffset();
    if (FTabSequence == TRzTabSequence::tsStandard) return t.RawRect.Left >= o && avail >= t.RawRect.Right - o;
    return o >= t.RawRect.Right && avail >= o - t.RawRect.Left;
}

bool TRzCustomTabControl::TabIndexInView(int Index)
{
    LayoutIfNeeded();
    return TabInView(Index);
}

void TRzCustomTabControl::ScrollTabs(bool Forward)
{
    LayoutIfNeeded();
    const int count = FTabDataList->Count();
    const int old = FFirstInView;
    auto step = [&](int delta, int edge) {
        // When the tab at the far end is already in view there is nothing more to reveal in that
        // direction, and the row stays put.
        if (edge < 0 || TabInView(edge)) return;
        int f = FFirstInView;
        do {
            f += delta;
            // TabInView measures from FFirstInView, so the candidate is stored before it is
            // tested. Hidden tabs fail the test and are stepped over; if no tab passes, the old
            // index is put back.
            FFirstInView = f;
        } while (f >= 0 && f < count && !TabInView(f));
        if (f < 0 || f >= count) FFirstInView = old;
        else RepaintTabs();
    };
    if (Forward) {
        if (FFirstInView < count - 1) step(1, LastVisibleTab());
    } else if (FFirstInView > 0) {
        step(-1, FirstVisibleTab());
    }
    PlaceButtons();
    if (FScroller) FScroller->Invalidate();
    ui::FireEvent(OnScrolledTabs, this);
}

int TRzCustomTabControl::TabAtPos(int X, int Y)
{
    LayoutIfNeeded();
    const int count = FTabDataList->Count();
    if (count == 0 || FFirstInView < 0) return -1;
    const TPoint p{X, Y};
    auto hit = [&](int i) {
        if (!TabInView(i)) return false;
        const TRect r = TabClientRect(i);
        if (!PointInOrderedRect(r, p)) return false;
        const ui::TRegion* region = GetTabRegion(i, r);
        return region && region->Contains(X, Y);
    };
    // The current tab is tried first because it may overlap its neighbours, and a click on the
    // shared pixels belongs to it.
    if (FTabIndex >= 0 && FTabIndex < count && hit(FTabIndex)) return FTabIndex;
    // The search starts at the first tab in view and wraps round: with 5 tabs and a start of 3 it
    // visits 3, 4, 0, 1, 2. It ends on returning to the start, so FFirstInView must be below
    // count, which the layout above ensures.
    int i = FFirstInView;
    do {
        if (i != FTabIndex && hit(i)) return i;
        i = (i + 1) % count;
    } while (i != FFirstInView);
    return -1;
}

int TRzCustomTabControl::GetExtentOfAllTabs()
{
    LayoutIfNeeded();
    if (FMultiLine || FirstVisibleTab() < 0) return 0;
    const bool standard = FTabSequence == TRzTabSequence::tsStandard;
    // Raw x grows against the tab order in the reverse sequence, so the first visible tab, not the
    // last, has the greatest Right there.
    const int e = FTabDataList->Items(standard ? LastVisibleTab() : FirstVisibleTab()).RawRect.Right;
    return e + (FTabOrientation == TRzTabOrientation::toTop && standard && FShowShadow ? 3 : 1);
}

}  // namespace vxl
