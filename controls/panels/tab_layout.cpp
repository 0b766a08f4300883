// Tab sizes and rows: caption measurement, the size of each tab, the common
// tab height across the row, the rows and each tab's place in them, row
// justification and rotation, and the sizes of the buttons beside the row.
//
// Raw coordinates: x runs along the row from its start, y across the tab
// band from its outer edge towards the card; tab_geometry.cpp maps them to
// the client area for the four orientations.
#include <algorithm>
#include <cstdlib>

#include "controls/panels/glyphs.h"
#include "controls/panels/tab_control.h"
#include "platform/ui/application.h"
#include "platform/ui/component_watch.h"

namespace vxl {

using ui::TSize;

namespace {
// Holds a flag true for a scope and clears it on the way out, also when an exception passes. It
// sets false rather than the earlier value, so guards on one flag must not be nested;
// LayoutIfNeeded tests the flag before making one.
struct TFlagGuard {
    bool& flag;
    explicit TFlagGuard(bool& f) : flag(f) { flag = true; }
    ~TFlagGuard() { flag = false; }
};
}  // namespace

// Converts a length meant for 96 pixels per inch to the current density: 4 becomes 6 at 144.
int TRzCustomTabControl::ScaleValue(int N) const
{
    return ui::MulDiv(N, CurrentPPI(), 96);
}

// Tells how far neighbouring tabs reach into each other for a tab height of X, so that their
// slopes share space: with 20 it is 20 for a double slant and 10 for a single or back slant.
// PlaceTabs moves on by length - overlap + 1, so the extra 1 for square corners makes neighbours
// share a border line when FTabOverlap is 0.
int TRzCustomTabControl::Overlap(int X) const
{
    switch (FTabStyle) {
    case TRzTabStyle::tsSingleSlant:
    case TRzTabStyle::tsBackSlant: return X / 2;
    case TRzTabStyle::tsDoubleSlant: return X;
    case TRzTabStyle::tsSquareCorners: return FTabOverlap + 1;
    default: return FTabOverlap;
    }
}

int TRzCustomTabControl::FirstVisibleTab() const
{
    for (int i = 0; i < FTabDataList->Count(); ++i)
        if (FTabDataList->Items(i).Visible) return i;
    return -1;
}

int TRzCustomTabControl::LastVisibleTab() const
{
    for (int i = FTabDataList->Count() - 1; i >= 0; --i)
        if (FTabDataList->Items(i).Visible) return i;
    return -1;
}

// --- Measuring -------------------------------------------------------------

std::vector<std::string> TRzCustomTabControl::SplitLines(const std::string& Caption)
{
    // Lines are split at CR LF pairs only. An empty line in the middle is kept, but a break at the
    // very end adds none, and an empty caption gives no lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Caption.size()) {
        const std::size_t pos = Caption.find("\r\n", start);
        if (pos == std::string::npos) {
            lines.push_back(Caption.substr(start));
            break;
        }
        lines.push_back(Caption.substr(start, pos - start));
        start = pos + 2;
    }
    return lines;
}

// Works on a copy, so adding bold or underline leaves FTextFont as it is.
ui::TFont TRzCustomTabControl::CaptionFont(bool Bold, bool Underline) const
{
    ui::TFont font;
    font.Assign(FTextFont);
    ui::TFontStyles style = font.Style();
    if (Bold) style.insert(ui::TFontStyle::fsBold);
    if (Underline) style.insert(ui::TFontStyle::fsUnderline);
    font.SetStyle(style);
    return font;
}

TSize TRzCustomTabControl::LineExtent(std::string_view Line, bool Bold) const
{
    const ui::TFont font = CaptionFont(Bold, false);
    if (FTextMeasurer) return FTextMeasurer->LineExtent(Line, font);
    // Measuring needs a canvas even when nothing is being painted. A bitmap of one pixel supplies
    // it and is kept for later calls; the font is assigned for each measurement.
    if (!FMeasureBitmap) FMeasureBitmap = std::make_unique<ui::TBitmap>(1, 1);
    ui::TCanvas& c = FMeasureBitmap->Canvas();
    c.Font().Assign(font);
    return c.TextExtent(Line);
}

TSize TRzCustomTabControl::TextExtent(const std::string& Text, bool Horizontal, bool Bold) const
{
    TSize result;
    for (const std::string& line : SplitLines(Text)) {
        // Accelerator marks are taken out first, as they would otherwise add to the width.
        TSize e = LineExtent(StripAccelerators(line), Bold);
        if (Horizontal) {
            result.cx = std::max(result.cx, e.cx);
            result.cy += e.cy;
        } else {
            // For vertical text the lines stand side by side. Lines of 40 by 13 and 60 by 13 give
            // 60 by 26 when horizontal and 26 by 60 when vertical.
            result.cx += e.cy;
            result.cy = std::max(result.cy, e.cx);
        }
    }
    return result;
}

TSize TRzCustomTabControl::ImageSize(int ImageIndex) const
{
    if (FImages && ImageIndex != -1) return {FImages->Width(), FImages->Height()};
    return {};
}

TSize TRzCustomTabControl::MinimumTextSize() const
{
    const TSize sample = LineExtent(RoundOrSquare() ? "AAA" : "A", FBoldCurrentTab);
    // A font height may be negative by platform convention, so its magnitude is used.
    const int h = std::abs(FTextFont.Height());
    return VerticalText() ? TSize{h, sample.cx} : TSize{sample.cx, h};
}

TSize TRzCustomTabControl::TabContentSize(const TRzTabData& Tab) const
{
    if (!Tab.Visible) return {};
    // FBoldCurrentTab applies to every tab measured, not just the current one. Selecting a tab
    // therefore does not change its size and needs no new layout.
    const TSize text = Tab.Caption.empty() ? TSize{} : TextExtent(Tab.Caption, !VerticalText(), FBoldCurrentTab);
    const TSize image = ImageSize(Tab.ImageIndex);
    TSize s;
    switch (FImagePosition) {
    case TRzImagePosition::ipLeft:
    case TRzImagePosition::ipRight:
        s = {image.cx + FImageMargin + text.cx, std::max(image.cy, text.cy)};
        break;
    case TRzImagePosition::ipTop:
    case TRzImagePosition::ipBottom:
        s = {std::max(image.cx, text.cx), image.cy + FImageMargin + text.cy};
        break;
    // A background image lies under the text, so the larger of the two sizes counts. A stretched
    // image adapts to the tab, and the text alone decides.
    case TRzImagePosition::ipBack: s = {std::max(image.cx, text.cx), std::max(image.cy, text.cy)}; break;
    case TRzImagePosition::ipStretch: s = text; break;
    }
    const TSize minimum = MinimumTextSize();
    // The minimum applies only to a dimension that is computed; a fixed width or height replaces
    // the value later in TabSize.
    if (FTabWidth == 0) s.cx = std::max(s.cx, minimum.cx);
    if (FTabHeight == 0) s.cy = std::max(s.cy, minimum.cy);
    // Room for the close button is reserved on each visible tab, so the row does not shift as the
    // selection moves.
    if (FShowCloseButtonOnActiveTab) {
        if (TopOrBottom() && !VerticalText()) s.cx += FActiveTabCloseButtonAreaWidth;
        else if (!TopOrBottom() && VerticalText()) s.cy += FActiveTabCloseButtonAreaWidth;
    }
    return s;
}

// Adds padding and the room for slopes or cut corners to a content size. At 96 pixels per inch a
// single slant on top with content 40 by 16 and no fixed height gives a width of 42 + 2 * 11 + 4 =
// 68 and a height of 22. On side tabs the slopes lengthen the height instead.
TSize TRzCustomTabControl::TabSizeFromContent(int W, int H) const
{
    const int w1 = W + 2;
    const int h1 = H + 2;
    const bool tb = TopOrBottom();
    const int s4 = ScaleValue(4);
    switch (FTabStyle) {
    case TRzTabStyle::tsSingleSlant:
    case TRzTabStyle::tsBackSlant:
        if (tb) return {w1 + 2 * Overlap(h1 + s4) + s4 + FTabHeight / 2, H + s4 + 2};
        return {w1 + s4, h1 + 2 * Overlap(w1 + s4) + s4 + FTabHeight / 2};
    case TRzTabStyle::tsDoubleSlant:
        if (tb) return {w1 + 2 * h1 + s4 + FTabHeight, H + s4 + 2};
        return {w1 + s4, h1 + 2 * w1 + s4 + FTabHeight};
    case TRzTabStyle::tsCutCorner:
        if (!VerticalText()) {
            if (tb) return {w1 + 2 * FCutCornerSize + ScaleValue(6), H + ScaleValue(5) + 2};
            return {w1 + FCutCornerSize + ScaleValue(5), H + ScaleValue(8) + 2};
        }
        if (tb) return {w1 + ScaleValue(8), h1 + FCutCornerSize + ScaleValue(5)};
        return {w1 + ScaleValue(5), h1 + 2 * FCutCornerSize + ScaleValue(6)};
    case TRzTabStyle::tsRoundCorners:
    case TRzTabStyle::tsSquareCorners: return {W + 6, H + 6};
    }
    return {};
}

TSize TRzCustomTabControl::TabSize(const TRzTabData& Tab, TSize MaxContent) const
{
    TSize content = TabContentSize(Tab);
    // The dimension across the row is raised to the largest content, so a slope, whose run depends
    // on it, is the same for all tabs of automatic size.
    if (TopOrBottom()) content.cy = std::max(content.cy, MaxContent.cy);
    else content.cx = std::max(content.cx, MaxContent.cx);
    TSize s = TabSizeFromContent(content.cx, content.cy);
    if (FTabWidth > 0) s.cx = FTabWidth;
    if (FTabHeight > 0) s.cy = FTabHeight;
    // A tab may not be longer than a row. The 4 pixels held back in the rounded and square styles
    // are the 2 by which the current tab grows at each end. The outer maximum keeps the limit from
    // going negative in a narrow control.
    const int limit = std::max(0, AvailableRowLength() - (RoundOrSquare() ? 4 : 0));
    int& length = TopOrBottom() ? s.cx : s.cy;
    length = std::min(length, limit);
    return s;
}

// --- Tab band and buttons --------------------------------------------------

int TRzCustomTabControl::TabAreaExtent() const
{
    // Without a card the tabs have the whole depth of the control. Otherwise the first row counts
    // in full and each further row adds its height less the overlap: 20 high, overlap 2, three
    // rows and rounded corners give 20 + 36 + 3 = 59.
    if (!FShowCard) return TopOrBottom() ? Height() - 1 : Width() - 1;
    const int corner = RoundOrSquare() ? 3 : 0;
    return FFixedDimension + (FFixedDimension - FRowOverlap) * (FRowExtent - 1) + corner;
}

// Places the band along the edge named by the orientation, with Right and Bottom on the last
// pixel. RawPointToClient and ButtonOrigin measure from this rectangle, so tabs and buttons move
// with it.
TRect TRzCustomTabControl::TabAreaRect() const
{
    const int w1 = Width() - 1;
    const int h1 = Height() - 1;
    const int e = TabAreaExtent();
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop:
        return {0, 0, FShowShadow && FTabSequence == TRzTabSequence::tsStandard ? w1 - 2 : w1, e};
    case TRzTabOrientation::toLeft: return {0, 0, e, h1};
    case TRzTabOrientation::toBottom: return {0, h1 - e, w1, h1};
    case TRzTabOrientation::toRight: return {w1 - e, 0, w1, h1};
    }
    return {};
}

int TRzCustomTabControl::TabAreaLength() const
{
    const TRect r = TabAreaRect();
    return TopOrBottom() ? r.Width() : r.Height();
}

// Length left for tabs after both margins and the buttons shown. The scroller is not subtracted,
// because CheckScrollerNeeded uses this value to decide whether one is needed.
int TRzCustomTabControl::AvailableRowLength() const
{
    int a = TabAreaLength() - 2 * FMargin;
    if (FShowCloseButton) a -= CloseButtonLength() + 2;
    if (FShowMenuButton) a -= MenuButtonLength() + 2;
    return a;
}

int TRzCustomTabControl::TextButtonLength() const
{
    return LineExtent("A", false).cy + (VerticalText() ? ScaleValue(2) : ScaleValue(4));
}

// The length follows the height of the caption font. Where the tab has a fixed size across the
// row, the button may grow to the band less 2: a text length of 17 and a row height of 30 give 28.
int TRzCustomTabControl::ButtonLength() const
{
    const int l0 = TextButtonLength();
    if ((TopOrBottom() && !VerticalText() && FTabHeight > 0) || (!TopOrBottom() && VerticalText() && FTabWidth > 0))
        return std::max(l0, FFixedDimension - 2);
    return l0;
}

// The breadth is held to the row height less 2, unless a fixed tab size at least as large as the
// text length allows the larger value.
int TRzCustomTabControl::ButtonBreadth() const
{
    const int l0 = TextButtonLength();
    if ((TopOrBottom() && !VerticalText() && FTabHeight >= l0) ||
        (!TopOrBottom() && VerticalText() && FTabWidth >= l0))
        return std::max(l0, FFixedDimension - 2);
    return std::min(l0, FFixedDimension - 2);
}

int TRzCustomTabControl::CloseButtonLength() const
{
    return FShowCloseButton && FTabDataList->Count() > 0 ? ButtonLength() : 0;
}

int TRzCustomTabControl::MenuButtonLength() const
{
    return FShowMenuButton && FTabDataList->Count() > 0 ? ButtonLength() : 0;
}

// --- Rows ------------------------------------------------------------------

int TRzCustomTabControl::AlongRow(const TSize& s) const
{
    return TopOrBottom() ? s.cx : s.cy;
}

int TRzCustomTabControl::CountRows(TSize MaxContent) const
{
    if (!FMultiLine) return 1;
    const int count = FTabDataList->Count();
    const int last = LastVisibleTab();
    int available = AvailableRowLength();
    // Every visible tab on a row of its own always fits, so k stays below
    // the number of tabs plus one.
    for (int k = 1; k <= count + 1; ++k, available -= FRowIndent) {
        int pos = FMargin;
        int i = 1;
        int j = 0;
        bool restart = false;
        while (j < count && !restart) {
            const TRzTabData& tab = FTabDataList->Items(j);
            if (!tab.Visible) {
                ++j;
                continue;
            }
            const int len = AlongRow(TabSize(tab, MaxContent));
            // This test and the step below must agree with PlaceTabs; otherwise the tabs would
            // break into a different number of rows than the band has room for.
            if (pos + len < available) {
                pos += len - Overlap(FFixedDimension) + 1;
                ++j;
                continue;
            }
            // The current row is full but another is allowed. The tab is tried again there, unless
            // it was alone in its row: then it is too long for any and keeps the row it had.
            if (i < k) {
                ++i;
                if (pos == FMargin) ++j;
            } else if (pos > FMargin || j < last) {
                restart = true;
            } else {
                ++j;
            }
            pos = FMargin;
        }
        if (!restart) return i;
    }
    return std::max(1, count);
}

// Gives each visible tab its raw rectangle and row, walking the list once and breaking rows where
// the next tab would not fit. It relies on FFixedDimension and FRowExtent being set beforehand.
void TRzCustomTabControl::PlaceTabs(TSize MaxContent)
{
    const int d = FFixedDimension;
    const int count = FTabDataList->Count();
    // Row 0 lies next to the card, at the inner side of the band, and later rows are stacked
    // outward from it.
    int y = TabAreaExtent() - d;
    const int available =
        FMultiLine ? AvailableRowLength() - (FRowExtent - 1) * FRowIndent : AvailableRowLength() - (2 * ButtonLength() + 2);
    const bool reverse = FTabSequence == TRzTabSequence::tsReverse;
    // In the reverse sequence tabs are laid out into negative x, from -FMargin down, and moved to
    // their final place at the end.
    const int start = reverse ? -FMargin : FMargin;
    int pos = start;
    int row = 0;
    int j = 0;
    while (j < count) {
        TRzTabData& tab = FTabDataList->Items(j);
        if (!tab.Visible) {
            ++j;
            continue;
        }
        const int len = AlongRow(TabSize(tab, MaxContent));
        const bool full = FMultiLine && (reverse ? -available >= pos - len : pos + len >= available);
        if (full) {
            // A tab that fills an empty row by itself is placed despite its length. Otherwise j
            // stays put, and the same tab is tried again at the start of the next row.
            if (pos == start) {
                tab.RawRect = reverse ? TRect{pos - len, y, pos, y + d} : TRect{pos, y, pos + len, y + d};
                tab.Row = row;
                ++j;
            }
            y += FRowOverlap - d;
            pos = start;
            ++row;
            continue;
        }
        if (reverse) {
            tab.RawRect = {pos - len, y, pos, y + d};
            pos = pos + Overlap(d) - len - 1;
        } else {
            tab.RawRect = {pos, y, pos + len, y + d};
            pos = pos + len - Overlap(d) + 1;
        }
        tab.Row = row;
        ++j;
    }
    if (reverse) {
        // Moves the mirrored rectangles out of negative x. For a single row with margin 4, no
        // overlap and two tabs of 50, the tabs lie at -54 to -4 and -105 to -55, and pos ends at
        // -106; the shift makes them 52 to 102 and 1 to 51.
        const int shift = FMultiLine ? Width() : std::abs(pos);
        for (int i = 0; i < count; ++i) {
            TRzTabData& tab = FTabDataList->Items(i);
            if (!tab.Visible) continue;
            tab.RawRect.Left += shift;
            tab.RawRect.Right += shift;
        }
    }
}

void TRzCustomTabControl::JustifyRows()
{
    if (!FMultiLine || !FAlignTabs) return;
    // Tabs with a fixed length along the row are not stretched.
    if (TopOrBottom() ? FTabWidth != 0 : FTabHeight != 0) return;
    const bool reverse = FTabSequence == TRzTabSequence::tsReverse;
    const int count = FTabDataList->Count();
    int f = 0;
    while (f < count) {
        if (!FTabDataList->Items(f).Visible) {
            ++f;
            continue;
        }
        const int row = FTabDataList->Items(f).Row;
        // Collects the run of visible tabs that share a row: l becomes the last of them and c
        // their number. Tabs of a row are consecutive in the list apart from hidden ones, so the
        // first tab of another row ends the run. c starts at 1, so the division below never meets
        // zero.
        int l = f;
        int c = 1;
        for (int k = f + 1; k < count; ++k) {
            const TRzTabData& t = FTabDataList->Items(k);
            if (!t.Visible) continue;
            if (t.Row != row) break;
            l = k;
            ++c;
        }
        const TRect& first = FTabDataList->Items(f).RawRect;
        const TRect& lastRect = FTabDataList->Items(l).RawRect;
        const int rowLength = reverse ? first.Right - lastRect.Left : lastRect.Right - first.Left;
        int free = TabAreaLength() - 2 * FMargin - (FRowExtent - 1) * FRowIndent - rowLength -
                   (RoundOrSquare() ? 4 : 0);
        if (FShowCloseButton) free -= CloseButtonLength() + 2;
        if (FShowMenuButton) free -= MenuButtonLength() + 2;
        if (free >= 1) {
            // Free pixels are shared evenly and the remainder goes to the first tabs: 17 pixels
            // over 5 tabs add 4, 4, 3, 3, 3.
            const int each = free / c;
            int extra = free % c;
            int h = 0;
            for (int k = f; k <= l; ++k) {
                TRzTabData& t = FTabDataList->Items(k);
                if (!t.Visible) continue;
                int grow = each;
                if (extra > 0) {
                    ++grow;
                    --extra;
                }
                if (reverse) {
                    t.RawRect.Left -= h + grow;
                    t.RawRect.Right -= h;
                } else {
                    t.RawRect.Left += h;
                    t.RawRect.Right += h + grow;
                }
                // h sums the growth so far, and later tabs move by it, so the spacing between
                // neighbours is unchanged.
                h += grow;
            }
        }
        f = l + 1;
    }
}

// Rotates the rows so that the row of the given tab becomes row 0, next to the card. Rows keep
// their cyclic order, and tabs keep their place along the row; only Row, Top and Bottom change.
void TRzCustomTabControl::BringRowToFront(int Index)
{
    if (!FMultiLine || Index < 0 || Index >= FTabDataList->Count()) return;
    int maxRow = 0;
    for (int i = 0; i < FTabDataList->Count(); ++i) {
        const TRzTabData& t = FTabDataList->Items(i);
        if (t.Visible) maxRow = std::max(maxRow, t.Row);
    }
    // The edges of each row are noted in a pass of their own, because the last loop overwrites the
    // Top and Bottom values they come from.
    std::vector<std::pair<int, int>> edges(static_cast<std::size_t>(maxRow) + 1, {0, 0});
    std::vector<bool> noted(edges.size(), false);
    for (int i = 0; i < FTabDataList->Count(); ++i) {
        const TRzTabData& t = FTabDataList->Items(i);
        if (!t.Visible || t.Row < 0 || t.Row > maxRow || noted[static_cast<std::size_t>(t.Row)]) continue;
        noted[static_cast<std::size_t>(t.Row)] = true;
        edges[static_cast<std::size_t>(t.Row)] = {t.RawRect.Top, t.RawRect.Bottom};
    }
    const int rows = maxRow + 1;
    // Brings the tab's row to 0 modulo the number of rows. With three rows and a tab in row 2 the
    // shift is 1, so row 0 becomes 1, row 1 becomes 2 and row 2 becomes 0.
    const int shift = (maxRow - FTabDataList->Items(Index).Row + 1) % rows;
    for (int i = 0; i < FTabDataList->Count(); ++i) {
        TRzTabData& t = FTabDataList->Items(i);
        if (!t.Visible) continue;
        t.Row = (shift + t.Row) % rows;
        t.RawRect.Top = edges[static_cast<std::size_t>(t.Row)].first;
        t.RawRect.Bottom = edges[static_cast<std::size_t>(t.Row)].second;
    }
}

// Measures the visible tabs, derives the common size across the row, then counts the rows, places
// the tabs and stretches the rows. Each step reads what the one before has set.
void TRzCustomTabControl::LayoutTabs()
{
    TSize maxContent;
    bool any = false;
    for (int i = 0; i < FTabDataList->Count(); ++i) {
        const TRzTabData& t = FTabDataList->Items(i);
        if (!t.Visible) continue;
        const TSize s = TabContentSize(t);
        maxContent.cx = std::max(maxContent.cx, s.cx);
        maxContent.cy = std::max(maxContent.cy, s.cy);
        any = true;
    }
    const TSize m = MinimumTextSize();
    TSize fixed;
    auto fromContent = [&](TSize content) {
        content.cx = std::max(content.cx, m.cx);
        content.cy = std::max(content.cy, m.cy);
        return TabSizeFromContent(content.cx, content.cy);
    };
    if (!any) {
        // With no visible tab a sample caption stands in, so the band keeps the depth of one row.
        TRzTabData sample;
        sample.Caption = "Yy";
        fixed = fromContent(TabContentSize(sample));
        fixed.cx = std::max(fixed.cx, 0);
    } else {
        for (int i = 0; i < FTabDataList->Count(); ++i) {
            const TRzTabData& t = FTabDataList->Items(i);
            if (!t.Visible) continue;
            const TSize s = fromContent(TabContentSize(t));
            fixed.cx = std::max(fixed.cx, s.cx);
            fixed.cy = std::max(fixed.cy, s.cy);
        }
    }
    if (FTabWidth > 0) fixed.cx = FTabWidth;
    if (FTabHeight > 0) fixed.cy = FTabHeight;
    // Has to be set before rows are counted, since the overlap of slanted tabs and the length of
    // the buttons depend on it.
    FFixedDimension = TopOrBottom() ? fixed.cy : fixed.cx;
    // The row count must be stored before PlaceTabs, which takes the depth of the band and the
    // indents from FRowExtent.
    SetRowExtent(CountRows(maxContent));
    PlaceTabs(maxContent);
    JustifyRows();
}

void TRzCustomTabControl::CheckScrollerNeeded()
{
    FScrollerNeeded = false;
    if (FMultiLine) return;
    const int first = FirstVisibleTab();
    if (first < 0) return;
    // Compares the greatest raw Right with the free length. That edge belongs to the last visible
    // tab in the standard sequence and to the first in the reverse one. Several rows never scroll.
    const int available = AvailableRowLength();
    if (FTabSequence == TRzTabSequence::tsStandard)
        FScrollerNeeded = available < FTabDataList->Items(LastVisibleTab()).RawRect.Right;
    else
        FScrollerNeeded = available < FTabDataList->Items(first).RawRect.Right;
}

// Recomputes the layout only after something has marked it as out of date, so methods that read
// tab positions can call it freely. The second flag makes calls from within a running layout
// return at once.
void TRzCustomTabControl::LayoutIfNeeded()
{
    if (!FCalcNeeded || FLayingOut) return;
    TFlagGuard guard(FLayingOut);
    // Cleared before the work, so a request made while the layout runs is kept for the next call.
    FCalcNeeded = false;
    LayoutTabs();
    FTabRegionCache.Clear();
    const int old = FFirstInView;
    const int first = FirstVisibleTab();
    CheckScrollerNeeded();
    if (FScrollerNeeded) {
        // TabInView measures from FFirstInView, so it moves while it looks.
        const int count = FTabDataList->Count();
        auto inView = [this](int f) {
            FFirstInView = f;
            return TabInView(f);
        };
        // Keeps the old scroll position if it still shows a tab. Otherwise later tabs are tried,
        // then earlier ones, and if none fits the first visible tab is used.
        int f = old;
        while (f >= 0 && f < count && !inView(f)) ++f;
        if (f >= count) {
            f = old - 1;
            while (f >= 0 && !inView(f)) --f;
        }
        FFirstInView = f < 0 ? first : f;
    } else {
        FFirstInView = first;
    }
    // The row of the current tab lies next to the card after every layout.
    if (FTabIndex >= 0 && FTabIndex < FTabDataList->Count() && !FScrollerNeeded) BringRowToFront(FTabIndex);
}

// Finds a tab that may be current after the list has changed. The present index is tried first,
// then later tabs, then earlier ones. If five tabs shrink to three while index 4 is current, the
// first loop finds nothing and the second starts at 2. An index of -1 is a valid state and is left
// alone.
void TRzCustomTabControl::ValidateTabIndex()
{
    const int count = FTabDataList->Count();
    if (FirstVisibleTab() < 0 || FTabIndex == -1) return;
    int result = -1;
    for (int i = std::max(FTabIndex, 0); i < count && result < 0; ++i)
        if (CanChangeTo(i)) result = i;
    for (int i = std::min(FTabIndex, count - 1); i >= 0 && result < 0; --i)
        if (CanChangeTo(i)) result = i;
    // No tab may be selected, so the index stays as it was.
    if (result == -1) return;
    const bool differs = result != FTabIndex;
    // The search has already asked CanChangeTo for the new tab, so SetTabIndex must not ask again.
    // For an unchanged index no question is needed, and the flag is not touched.
    if (differs) FChangingDone = true;
    struct TReset {
        bool& flag;
        bool on;
        ~TReset()
        {
            if (on) flag = false;
        }
    } reset{FChangingDone, differs};
    SetTabIndex(result);
}

// Brings the control up to date in a fixed order: tab positions, then the selection that may
// scroll or rotate them, then the buttons that depend on both.
void TRzCustomTabControl::UpdateTabLayout()
{
    const ui::TComponentWatch self(this);
    LayoutIfNeeded();
    if (FSelectionCheckNeeded) {
        // Cleared before the check, so that a handler which leads back here does not start the
        // check again.
        FSelectionCheckNeeded = false;
        ValidateTabIndex();
        if (!self.Alive()) return;
    }
    PlaceButtons();
    // The children are aligned again only if their rectangle has really changed.
    if (CalcDisplayRect() != FPrevDisplayRect) Realign();
}

}  // namespace vxl
