// Painting of the tab control: everything is drawn into the off-screen
// buffer, and only a completed picture is copied to the screen. The
// outlines of tabs and cards are first built as a short list of drawing
// commands, then executed; the card's soft shadow blends black with the
// parent's own pixels.
#include <algorithm>

#include "controls/panels/glyphs.h"
#include "controls/panels/tab_control.h"

namespace vxl {

namespace {

// Outline commands: 0 pen in the frame colour, 1 nothing, 2 (a, b) what the
// list outlines (0 tab, 1 card), 3 MoveTo, 4 LineTo, 5 dark shadow run,
// 6 light shadow run.
enum : int { ocPen = 0, ocNone = 1, ocWhat = 2, ocMoveTo = 3, ocLineTo = 4, ocDark = 5, ocLight = 6 };

// Each command with a point takes exactly three ints, while ocPen and ocNone are pushed as a
// single int. ExecuteOutlineCommands relies on this when it steps through the list, so a new code
// above ocNone has to bring two operands as well.
void Add(std::vector<int>& list, int code, TPoint p)
{
    list.insert(list.end(), {code, p.X, p.Y});
}

TPoint Moved(TPoint p, int dx, int dy)
{
    return {p.X + dx, p.Y + dy};
}

// Bytes of the UTF-8 character that starts at s[i].
std::size_t CharLength(std::string_view s, std::size_t i)
{
    // The cast matters because plain char may be signed: a lead byte such as 0xC3 would then be
    // negative and pass as a one-byte character. As unsigned it gives 2. The index i must be less
    // than s.size().
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off at the end of the string is limited to the bytes that are left, so the
    // caller's substr offsets stay inside the line.
    return std::min(n, s.size() - i);
}

// Saves the canvas state for the length of a scope. The destructor also runs when a paint handler
// throws, so a clip region selected inside the scope does not leak into later drawing.
struct TCanvasState {
    ui::TCanvas& canvas;
    explicit TCanvasState(ui::TCanvas& c) : canvas(c) { canvas.SaveState(); }
    ~TCanvasState() { canvas.RestoreState(); }
};

}  // namespace

// --- Paint -----------------------------------------------------------------

void TRzCustomTabControl::Paint()
{
    PaintBuffer();
    ui::TCanvas& c = Canvas();
    c.SetCopyMode(ui::cmSrcCopy);
    c.Draw(0, 0, *FBuffer);
}

// Builds the picture from back to front: background, tabs with their cards, then the drag
// indicator. The buffer is kept between calls and resized only when the control's size has
// changed, so its canvas arrives with whatever pen, brush and copy mode the last painting left;
// these are reset before anything is drawn.
void TRzCustomTabControl::PaintBuffer()
{
    FDoneTabIndexDefault = true;
    LayoutIfNeeded();
    // A control with zero width or height still gets a buffer of at least one pixel each way.
    const int w = std::max(Width(), 1);
    const int h = std::max(Height(), 1);
    if (FBuffer->Width() != w || FBuffer->Height() != h) FBuffer->SetSize(w, h);
    ui::TCanvas& c = FBuffer->Canvas();
    c.Pen() = ui::TPen{};
    c.Brush() = ui::TBrush{ui::clBlack, ui::TBrushStyle::bsSolid};
    c.SetCopyMode(ui::cmSrcCopy);
    bool handled = false;
    DoPaintBackground(c, InnerClientRect(), handled);
    if (!handled) {
        // The whole buffer, its last column and row included, so nothing of
        // an earlier picture is left under the tab band.
        c.Brush().Color = BackgroundColor();
        c.FillRect({0, 0, w, h});
        // Comes after the solid fill, so the parent's picture lies over BackgroundColor() and the
        // fill shows only where the parent paints nothing.
        if (FTransparent) PaintParentBackground(this, c, false);
    }
    DrawTabs(c);
    // Has to be last, because the indicator is combined by XOR with the pixels already in the
    // buffer.
    PaintMoveIndicator(c);
}

// Draws overlapping tabs from back to front. Unselected tabs come first, those of higher rows
// before those of lower ones, with a row's card put over its tabs before the next row starts. The
// selected tab follows so that it overlaps its neighbours, and card 0 closes the sequence; it is
// drawn even when there are no tabs.
void TRzCustomTabControl::DrawTabs(ui::TCanvas& Canvas)
{
    const int count = FTabDataList->Count();
    if (count > 0) {
        // s is the first visible tab of row 0. The loop below starts just before it and runs
        // backwards with wrap-around, so that s itself is reached last and lies on top of the
        // other unselected tabs.
        int s = count;
        for (int i = 0; i < count; ++i) {
            const TRzTabData& t = FTabDataList->Items(i);
            if (t.Visible && t.Row == 0) {
                // Index 0 is replaced by count, which is the same position modulo count but keeps
                // s - 1 from going negative at the start.
                s = i == 0 ? count : i;
                break;
            }
        }
        int cur = FRowExtent - 1;
        for (int k = 0; k < count; ++k) {
            // With count 5 and s 2 the order is 1, 0, 4, 3, 2. C++ gives a negative remainder for
            // a negative left operand, hence the added count and the second modulo.
            const int i = ((s - 1 - k) % count + count) % count;
            const TRzTabData& t = FTabDataList->Items(i);
            if (!t.Visible || !TabInView(i) || i < FFirstInView || i == FTabIndex) continue;
            if (t.Row < cur && cur > 0) {
                // The first tab of a lower row has been reached, so the card of the row behind is
                // drawn now, over the lower ends of that row's tabs and beneath the tabs still to
                // come.
                DrawCard(Canvas, cur);
                cur = t.Row;
            }
            DrawTab(Canvas, i);
        }
        // The loop draws card 1 only when it meets an unselected tab of row 0. If the selected tab
        // is the only one there, it was skipped, and the card is still due here.
        if (cur == 1) DrawCard(Canvas, 1);
        if (FTabIndex >= 0 && FTabIndex < count && FTabIndex >= FFirstInView && TabInView(FTabIndex))
            DrawTab(Canvas, FTabIndex);
    }
    DrawCard(Canvas, 0);
}

void TRzCustomTabControl::DrawTab(ui::TCanvas& Canvas, int Index)
{
    // The rectangle is tested against the canvas's current clip before the region is fetched, so
    // tabs wholly outside the area being drawn cost little.
    const TRect rect = TabClientRect(Index);
    const TRect clip = Canvas.ClipRect();
    if (rect.Right < clip.Left || rect.Left > clip.Right || rect.Bottom < clip.Top || rect.Top > clip.Bottom) return;
    // A tab without a region covers no pixel: nothing of it is drawn.
    const ui::TRegion* region = GetTabRegion(Index, rect);
    if (!region) return;
    {
        // The copy is local to this scope, so it does not depend on what the pointer refers to
        // while the paint handlers called below are running.
        const ui::TRegion clipRegion = *region;
        // The scope ends before the outline is drawn. Otherwise the tab's region would still clip
        // the lines, and those running along its edge could lose pixels.
        TCanvasState state(Canvas);
        Canvas.SelectClipRgn(&clipRegion);
        PaintTabBackground(Canvas, Index, rect);
        DrawTabContent(Canvas, Index, rect);
    }
    FCommands.clear();
    FCommands.insert(FCommands.end(), {ocWhat, 0, Index});
    BuildTabOutline(Index);
    ExecuteOutlineCommands(Canvas);
}

void TRzCustomTabControl::DrawCard(ui::TCanvas& Canvas, int Row)
{
    TRect r = CardRect(Row);
    // An all-zero rectangle means that this row has no card; neither the handler nor the outline
    // code is called for it.
    if (RectIsAllZero(r)) return;
    if (FShowCard) {
        // FillRect leaves out the right column and bottom row, while the outline treats card.Right
        // and card.Bottom as pixels to draw on. With Right 99 the fill must go to 100 to cover
        // column 99.
        r.Right += 1;
        r.Bottom += 1;
    }
    bool handled = false;
    DoPaintCardBackground(Canvas, Row, r, handled);
    if (!handled) {
        // The cards of all rows take the colour of the selected tab, not of a tab in their own
        // row. Without a valid selection they fall back to the control's colour.
        const bool colored = FUseColoredTabs && FTabIndex >= 0 && FTabIndex < FTabDataList->Count();
        Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        Canvas.Brush().Color = colored ? FTabDataList->Items(FTabIndex).Color : Color();
        Canvas.FillRect(r);
    }
    if (FShowCardFrame) {
        FCommands.clear();
        FCommands.insert(FCommands.end(), {ocWhat, 1, Row});
        BuildCardOutline(Row);
        ExecuteOutlineCommands(Canvas);
    }
}

// Settles three colours first and then fills. The selected tab uses only the selected colour,
// which hot tracking does not touch; the shadow colour is used only by gradients, so without them
// a change to it does not show.
void TRzCustomTabControl::PaintTabBackground(ui::TCanvas& Canvas, int Index, const TRect& R)
{
    bool handled = false;
    DoPaintTabBackground(Canvas, Index, R, handled);
    if (handled) return;
    const TRzTabData& tab = FTabDataList->Items(Index);
    TColor selected, unselected, shadow;
    if (FUseColoredTabs) {
        selected = tab.Color;
        unselected = FLightenUnselectedColoredTabs ? LightenColor(tab.Color, 20) : tab.Color;
        // A nearly white tab gets the button face colour as its shadow instead of a darkened
        // version of its own colour.
        shadow = ColorsAreSimilar(unselected, ui::clWhite) ? ui::clBtnFace : DarkenColor(tab.Color, 40);
    } else {
        selected = Color();
        unselected = FTabColors->Unselected();
        shadow = FTabColors->Shadow();
    }
    if (FHotTrack && FHotTrackStyle == TRzTabHotTrackStyle::htsTab && Index == FHotTrackIndex) {
        if (FHotTrackColorSource == TRzTabHotTrackColorSource::htcsTabColor) {
            shadow = DarkenColor(shadow, 30);
        } else if (FHotTrackColorType == TRzHotTrackColorType::htctActual) {
            unselected = LightenColor(FHotTrackColor, 60);
            shadow = FHotTrackColor;
        } else {
            // The order counts: the light end is derived from the shadow that has just been
            // computed.
            shadow = ComplementaryColor(FHotTrackColor, 140);
            unselected = LightenColor(shadow, 60);
        }
    }
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    if (Index == FTabIndex) {
        Canvas.Brush().Color = selected;
        Canvas.FillRect(R);
    } else if (FUseGradients && HiColorDisplay) {
        // Opposite sides use the same direction with the two colours swapped, so a bottom tab
        // mirrors a top tab and a right tab mirrors a left one.
        switch (FTabOrientation) {
        case TRzTabOrientation::toTop:
            PaintGradient(Canvas, R, TGradientDirection::gdHorizontalEnd, unselected, shadow, 1);
            break;
        case TRzTabOrientation::toBottom:
            PaintGradient(Canvas, R, TGradientDirection::gdHorizontalEnd, shadow, unselected, 1);
            break;
        case TRzTabOrientation::toLeft:
            PaintGradient(Canvas, R, TGradientDirection::gdVerticalEnd, unselected, shadow, 1);
            break;
        case TRzTabOrientation::toRight:
            PaintGradient(Canvas, R, TGradientDirection::gdVerticalEnd, shadow, unselected, 1);
            break;
        }
    } else {
        Canvas.Brush().Color = unselected;
        Canvas.FillRect(R);
    }
}

// --- Tab content -----------------------------------------------------------

TRect TRzCustomTabControl::TabContentRect(const TRect& R) const
{
    // Starts with the full tab rectangle and takes away what the shape's slants, cuts or corners
    // use up. DrawTabContent then shares the remainder between image, caption and close button.
    // Overlap() is given the tab's depth: its height at the top or bottom, its width at the sides.
    TRect c = R;
    const int w = R.Width();
    const int h = R.Height();
    const int cut = FCutCornerSize;
    const auto o = FTabOrientation;
    using enum TRzTabOrientation;
    auto inflate = [&c](int a, int b) { c = ui::InflateRect(c, a, b); };
    auto move = [&c](int a, int b) { c = ui::OffsetRect(c, a, b); };
    // Last adjustment for slanted tabs at the top or bottom: shift by d along the tab row and take
    // 2 pixels off the outer edge. t2 does the same for tabs at the sides, with the axes
    // exchanged.
    auto t1 = [&](int d) {
        move(d, 0);
        if (o == toTop) c.Top += 2;
        if (o == toBottom) {
            c.Bottom -= 2;
            move(0, d);
        }
    };
    auto t2 = [&](int d) {
        move(0, d);
        if (o == toLeft) c.Left += 2;
        if (o == toRight) {
            c.Right -= 2;
            move(1, 0);
        }
    };
    const bool tb = TopOrBottom();
    switch (FTabStyle) {
    case TRzTabStyle::tsSingleSlant:
        inflate(-1, -1);
        if (tb) {
            // For a top tab {0, 0, 100, 20}, if Overlap(20) is 10, the inset gives {1, 1, 99, 19},
            // this line brings Right to 77, the move gives {3, 1, 79, 19}, and t1(1) ends at {4,
            // 3, 80, 19}.
            c.Right -= 2 * Overlap(h) + 2;
            move(2, 0);
            t1(1);
        } else {
            if (o == toLeft) {
                c.Top += 2 * Overlap(w) + 2;
                move(0, -2);
            } else {
                c.Bottom -= 2 * Overlap(w) + 2;
                move(0, 2);
            }
            t2(1);
        }
        break;
    case TRzTabStyle::tsDoubleSlant:
        if (tb) {
            inflate(1, -1);
            // Together with the inset above, each slanted side loses Overlap(h) - 3 pixels: with
            // an overlap of 10, Left moves in by 7.
            inflate(2 - Overlap(h), 0);
            t1(1);
        } else {
            inflate(-1, 1);
            inflate(0, -Overlap(w));
            c.Bottom += 2;
            t2(1);
        }
        break;
    case TRzTabStyle::tsCutCorner:
        if (tb) {
            // Horizontal text avoids the cut corners by giving up cut + 3 pixels at both ends and
            // so keeps nearly the full height. Vertical text keeps nearly the full width and gives
            // up the cut at the outer edge instead. The side tabs below make the same choice with
            // the axes exchanged.
            if (!VerticalText()) {
                inflate(-cut - 3, -1);
                if (o == toTop) c.Top += 3;
                else c.Bottom -= 3;
            } else {
                inflate(-4, -1);
                if (o == toTop) c.Top += cut + 3;
                else c.Bottom -= cut + 3;
            }
            if (o == toBottom) move(0, 1);
        } else {
            if (VerticalText()) {
                inflate(-1, -cut - 3);
                if (o == toLeft) c.Left += 5;
                else c.Right -= 5;
            } else {
                inflate(-1, -4);
                if (o == toLeft) c.Left += cut + 5;
                else c.Right -= cut + 5;
            }
            if (o == toRight) move(1, 0);
        }
        break;
    case TRzTabStyle::tsBackSlant:
        inflate(-1, -1);
        if (tb) {
            // The mirror image of tsSingleSlant: the space is taken from the opposite end, and
            // both shifts change sign.
            c.Left += 2 * Overlap(h) + 2;
            move(-2, 0);
            t1(-1);
        } else {
            if (o == toLeft) {
                c.Bottom -= 2 * Overlap(w) + 2;
                move(0, 2);
            } else {
                c.Top += 2 * Overlap(w) + 2;
                move(0, -2);
            }
            t2(-1);
        }
        break;
    case TRzTabStyle::tsRoundCorners:
    case TRzTabStyle::tsSquareCorners: inflate(-2, -2); break;
    }
    // Focus cues are always shown (docs/decisions.md).
    if (FShowFocusRect) inflate(-1, -1);
    return c;
}

// Draws image, bar, caption and focus rectangle in that order, inside the clip region set by
// DrawTab. Two rectangles are derived from the same content area: t for the caption, reduced by
// the image and the close button, and g for the image. A change to one usually needs the matching
// change in the other.
void TRzCustomTabControl::DrawTabContent(ui::TCanvas& Canvas, int Index, const TRect& R)
{
    using enum TRzImagePosition;
    const TRzTabData& tab = FTabDataList->Items(Index);
    const TRect c = TabContentRect(R);
    const ui::TSize image = ImageSize(tab.ImageIndex);
    // A tab without an image gets no margin either, so its caption is not pushed aside.
    const int m = tab.ImageIndex != -1 ? FImageMargin : 0;
    const bool reverse = FTabSequence == TRzTabSequence::tsReverse;
    const bool current = Index == FTabIndex;
    TRect t = c;
    switch (FImagePosition) {
    case ipLeft: t.Left += image.cx + m; break;
    case ipTop: t.Top += image.cy + m; break;
    case ipRight: t.Right -= image.cx + m; break;
    case ipBottom: t.Bottom -= image.cy + m; break;
    default: break;
    }
    const int reserve = FActiveTabCloseButtonAreaWidth;
    // Space is reserved only when the caption runs along the tab row: horizontal text at the top
    // or bottom, vertical text at the sides. TopOrBottom() and VerticalText() differ in just these
    // cases.
    const bool closeOnTab = FShowCloseButtonOnActiveTab && current && TopOrBottom() != VerticalText();
    if (closeOnTab) {
        // The button's area is taken from the trailing end of the tab, which tsReverse moves to
        // the other end. On the left side the trailing end is the upper one, on the right side the
        // lower one.
        switch (FTabOrientation) {
        case TRzTabOrientation::toTop:
        case TRzTabOrientation::toBottom: (reverse ? t.Left += reserve : t.Right -= reserve); break;
        case TRzTabOrientation::toLeft: (reverse ? t.Bottom -= reserve : t.Top += reserve); break;
        case TRzTabOrientation::toRight: (reverse ? t.Top += reserve : t.Bottom -= reserve); break;
        }
    }
    // The image.
    if (FImages && tab.ImageIndex != -1) {
        // g becomes a strip along one edge of the content area, as thick as the image. It keeps
        // its full length in the other direction, so that the image can be aligned there.
        TRect g = c;
        switch (FImagePosition) {
        case ipLeft: g.Right = g.Left + image.cx; break;
        case ipTop: g.Bottom = g.Top + image.cy; break;
        case ipRight: g.Left = g.Right - image.cx; break;
        case ipBottom: g.Top = g.Bottom - image.cy; break;
        default: break;
        }
        const auto o = FTabOrientation;
        using enum TRzTabOrientation;
        // An image on the same side as the close button is moved inwards by the reserved width. At
        // the top with Right 97, a 16-pixel image and a reserve of 20, the strip 81..97 becomes
        // 61..77; the caption, already shortened by both amounts, ends to its left.
        if (closeOnTab && (image.cx != 0 || image.cy != 0)) {
            if (FImagePosition == ipLeft && TopOrBottom() && reverse) g = ui::OffsetRect(g, reserve, 0);
            if (FImagePosition == ipRight && TopOrBottom() && !reverse) g = ui::OffsetRect(g, -reserve, 0);
            if (FImagePosition == ipTop && ((o == toLeft && !reverse) || (o == toRight && reverse)))
                g = ui::OffsetRect(g, 0, reserve);
            if (FImagePosition == ipBottom && ((o == toLeft && reverse) || (o == toRight && !reverse)))
                g = ui::OffsetRect(g, 0, -reserve);
        }
        // The selected round or square tab has its image moved 2 pixels further in from the
        // leading end. Only the image moves; the caption's rectangle stays as it is.
        if (current && RoundOrSquare() && !reverse) {
            if (FImagePosition == ipLeft && TopOrBottom()) g = ui::OffsetRect(g, 2, 0);
            if (FImagePosition == ipTop && o == toRight) g = ui::OffsetRect(g, 0, 2);
            if (FImagePosition == ipBottom && o == toLeft) g = ui::OffsetRect(g, 0, -2);
        }
        int x = g.Left;
        int y = g.Top;
        // Only the direction along the strip has slack. For ipLeft and ipRight the strip is
        // exactly image.cx wide, so horizontal alignment adds 0; for ipTop and ipBottom the same
        // holds for vertical alignment.
        if (FImagePosition != ipStretch) {
            if (FImageAlignment == TRzHorizontalAlignment::haCenter) x += (g.Width() - image.cx) / 2;
            if (FImageAlignment == TRzHorizontalAlignment::haRight) x += g.Width() - image.cx;
            if (FImageAlignmentVertical == TRzVerticalAlignment::vaCenter) y += (g.Height() - image.cy) / 2;
            if (FImageAlignmentVertical == TRzVerticalAlignment::vaBottom) y += g.Height() - image.cy;
        }
        // With a picture of its own for the disabled state, that picture is drawn as enabled,
        // since it already shows the state. Without one, the normal image is drawn and tab.Enabled
        // is passed on to the image list.
        if (tab.DisabledIndex != -1) {
            const int shown = tab.Enabled ? tab.ImageIndex : tab.DisabledIndex;
            if (shown != -1) FImages->Draw(Canvas, x, y, shown, true);
        } else {
            FImages->Draw(Canvas, x, y, tab.ImageIndex, tab.Enabled);
        }
    }
    // The caption's colour.
    const bool hot = FHotTrack && Index == FHotTrackIndex;
    // The order of the tests sets the priority: a disabled tab never takes the hot style, and a
    // tab that is both hot and selected counts as hot.
    const TRzTextStyle style = !tab.Enabled ? TRzTextStyle::tsDisabled
                               : hot        ? TRzTextStyle::tsHotTrack
                               : current    ? TRzTextStyle::tsSelected
                                            : TRzTextStyle::tsUnselected;
    TColor color = ui::clBtnText;
    bool handled = false;
    // A handler that sets handled keeps the colour it has chosen; otherwise the switch below
    // replaces it.
    DoGetTextColor(Index, style, color, handled);
    if (!handled) {
        switch (style) {
        case TRzTextStyle::tsDisabled: color = FTextColors->Disabled(); break;
        case TRzTextStyle::tsSelected: color = FTextColors->Selected(); break;
        case TRzTextStyle::tsUnselected: color = FTextColors->Unselected(); break;
        case TRzTextStyle::tsHotTrack:
            if (FHotTrackStyle == TRzTabHotTrackStyle::htsText)
                color = FHotTrackColorType == TRzHotTrackColorType::htctActual
                            ? FHotTrackColor
                            : ComplementaryColor(FHotTrackColor, 140);
            else
                color = FTextColors->Selected();
            break;
        }
    }
    // The hot and highlight bars.
    if (FHotTrackStyle == TRzTabHotTrackStyle::htsTabBar && FHotTrack) {
        // Drawn before the caption, so the text stays on top of the bar. While another tab is hot,
        // the selected one keeps its highlight bar; if the selected tab is itself hot, it gets
        // only the hot bar.
        if (hot) DrawTabBar(Canvas, Index, true);
        else if (current) DrawTabBar(Canvas, Index, false);
    }
    // A tab without a caption (an image only) still shows the focus, around
    // its whole text rectangle.
    const TRect textRect = tab.Caption.empty() ? t : DrawTabText(Canvas, Index, t, color);
    {
        if (FShowFocusRect && current && Focused()) {
            // DrawTabText returns the caption's rectangle fitted across the lines, so the focus
            // frame hugs the text block in that direction and spans the whole text area in the
            // other.
            TRect f = textRect;
            if (TopOrBottom()) {
                f = ui::InflateRect(f, 1, 0);
                f.Bottom += 1;
            } else {
                f = ui::InflateRect(f, 0, 1);
            }
            if (RoundOrSquare()) {
                switch (FTabOrientation) {
                case TRzTabOrientation::toTop: f.Top += 1; break;
                case TRzTabOrientation::toLeft: f.Left += 2; break;
                case TRzTabOrientation::toBottom: f.Bottom -= 1; break;
                case TRzTabOrientation::toRight: f.Right -= 2; break;
                }
            }
            Canvas.DrawFocusRect(f);
        }
    }
}

void TRzCustomTabControl::DrawTabBar(ui::TCanvas& Canvas, int Index, bool Hot)
{
    // The rectangle reaches one pixel beyond the tab on every side, so the bar covers the outer
    // edge. The clip region that DrawTab has selected cuts off the excess and gives the bar the
    // tab's shape.
    const TRect r = ui::InflateRect(TabClientRect(Index), 1, 1);
    const ui::TBrush saved = Canvas.Brush();
    TColor color = FTabColors->HighlightBar();
    if (Hot) {
        if (FHotTrackColorSource != TRzTabHotTrackColorSource::htcsHotTrackColorProp)
            color = DarkenColor(FTabDataList->Items(Index).Color, 40);
        else
            color = FHotTrackColorType == TRzHotTrackColorType::htctActual ? FHotTrackColor
                                                                           : ComplementaryColor(FHotTrackColor, 140);
    }
    Canvas.Brush().Color = color;
    Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
    Canvas.Pen().Style = ui::TPenStyle::psClear;
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop: Canvas.Rectangle(r.Left, r.Top, r.Right, r.Top + 6); break;
    case TRzTabOrientation::toLeft: Canvas.Rectangle(r.Left, r.Top, r.Left + 6, r.Bottom); break;
    case TRzTabOrientation::toBottom: Canvas.Rectangle(r.Left, r.Bottom - 4, r.Right, r.Bottom); break;
    case TRzTabOrientation::toRight: Canvas.Rectangle(r.Right - 4, r.Top, r.Right, r.Bottom); break;
    }
    // Only the brush is saved and restored. The pen simply goes back to solid, since a clear pen
    // would leave later lines invisible.
    Canvas.Pen().Style = ui::TPenStyle::psSolid;
    Canvas.Brush() = saved;
}

// Angles are in tenths of a degree, counter-clockwise: 900 makes text read upwards, 2700
// downwards. DrawTabText and DrawTextLine choose their starting points and steps by the same test,
// so all three have to change together.
int TRzCustomTabControl::TextEscapement() const
{
    if (!VerticalText()) return 0;
    return FTabOrientation == TRzTabOrientation::toRight && FTextVerticalBaseline == TRzTextVerticalBaseline::tvbLeft
               ? 2700
               : 900;
}

void TRzCustomTabControl::SelectTextFont(ui::TCanvas& Canvas, bool Bold, bool Underline) const
{
    ui::TFont font = CaptionFont(Bold, Underline);
    font.SetOrientation(TextEscapement());
    Canvas.Font().Assign(font);
}

// First narrows R to the caption block across the lines, then places the lines one by one, and
// returns the narrowed R for the focus rectangle. Along the lines R keeps its length, because each
// line is aligned there by itself.
TRect TRzCustomTabControl::DrawTabText(ui::TCanvas& Canvas, int Index, TRect R, TColor Color)
{
    const TRzTabData& tab = FTabDataList->Items(Index);
    const bool bold = Index == FTabIndex && FBoldCurrentTab;
    const bool horizontal = !VerticalText();
    const ui::TSize block = TextExtent(tab.Caption, horizontal, bold);
    const bool onRight = FTabOrientation == TRzTabOrientation::toRight;
    if (horizontal) {
        if (FTextAlignmentVertical == TRzVerticalAlignment::vaCenter) {
            // A block 16 high in an area of 30 gives d = 7 and leaves R 16 high. If the block is
            // taller than the area, d is negative and R grows beyond it on both sides.
            const int d = (R.Height() - block.cy) / 2;
            R.Top += d;
            R.Bottom -= d;
        } else if (FTextAlignmentVertical == TRzVerticalAlignment::vaBottom) {
            R.Top = R.Bottom - block.cy;
        }
    } else if (FTextAlignment == TRzHorizontalAlignment::haCenter) {
        const int d = (R.Width() - block.cx) / 2;
        R.Left += d;
        R.Right -= d;
    } else if (onRight && FTextAlignment == TRzHorizontalAlignment::haLeft) {
        // Lines of vertical text on the right side are placed from R.Right, so the left-aligned
        // case has to pull that edge in. Right alignment needs no change there. On the other sides
        // lines start at R.Left, and it is right alignment that moves an edge.
        R.Right = R.Left + block.cx;
    } else if (!onRight && FTextAlignment == TRzHorizontalAlignment::haRight) {
        R.Left = R.Right - block.cx;
    }
    const int w = R.Width();
    const int h = R.Height();
    // Running offsets across the lines already placed: a is used where lines stand side by side, d
    // where they lie below each other.
    int a = 0;
    int d = 0;
    for (const std::string& line : SplitLines(tab.Caption)) {
        ui::TSize e = LineExtent(StripAccelerators(line), bold);
        // LineExtent measures the line unrotated. Turned by 90 degrees, a line of 40 by 13 takes
        // up 13 across and 40 down.
        if (!horizontal) std::swap(e.cx, e.cy);
        const int lw = e.cx;
        const int lh = e.cy;
        int x = 0;
        int y = 0;
        if (horizontal) {
            x = R.Left + (FTextAlignment == TRzHorizontalAlignment::haCenter ? (w - lw) / 2
                          : FTextAlignment == TRzHorizontalAlignment::haRight ? w - lw
                                                                               : 0);
            y = R.Top + d;
        } else if (onRight && FTextVerticalBaseline == TRzTextVerticalBaseline::tvbLeft) {
            // This text reads downwards, so its first line is the rightmost, and every further
            // line moves left by the widths so far.
            x = R.Right - a;
            y = R.Top + (FTextAlignmentVertical == TRzVerticalAlignment::vaCenter ? (h - lh) / 2
                         : FTextAlignmentVertical == TRzVerticalAlignment::vaBottom ? h - lh
                                                                                     : 0);
        } else if (onRight) {
            x = R.Right - lw;
            y = R.Top + lh;
        } else {
            x = R.Left + a;
            y = R.Bottom - (FTextAlignmentVertical == TRzVerticalAlignment::vaTop ? h - lh
                            : FTextAlignmentVertical == TRzVerticalAlignment::vaCenter ? (h - lh) / 2
                                                                                        : 0);
        }
        DrawTextLine(Canvas, R, x, y, line, Color, bold);
        a += lw;
        d += lh;
    }
    return R;
}

// Draws one line in up to three pieces, so that only the middle one, the accelerator, is
// underlined. "&File" becomes "", "F" and "ile". Only the first ampersand is examined here; the
// rest of the line goes through StripAccelerators.
void TRzCustomTabControl::DrawTextLine(ui::TCanvas& Canvas, const TRect& R, int X, int Y, const std::string& Line,
                                       TColor Color, bool Bold)
{
    std::vector<std::string> parts;
    const std::size_t amp = Line.find('&');
    if (amp == std::string::npos || amp + 1 >= Line.size()) {
        // Without an ampersand, or with the first one as the last character, there is no
        // accelerator, and the line is drawn as it stands.
        parts.push_back(Line);
    } else if (Line[amp + 1] == '&') {
        // A doubled ampersand stands for a literal one. "Save && Exit" becomes "Save &", an empty
        // middle piece and " Exit", so the remainder stays at index 2 and nothing is underlined.
        parts = {Line.substr(0, amp + 1), std::string(), StripAccelerators(Line.substr(amp + 2))};
    } else {
        // The accelerator may take several bytes, and cutting after the first would split the
        // character between two pieces.
        const std::size_t n = CharLength(Line, amp + 1);
        parts = {Line.substr(0, amp), Line.substr(amp + 1, n), StripAccelerators(Line.substr(amp + 1 + n))};
    }
    const bool underlined = FTextFont.Style().contains(ui::TFontStyle::fsUnderline);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        // Keyboard cues are always shown (docs/decisions.md).
        SelectTextFont(Canvas, Bold, k == 1 && !underlined);
        Canvas.Font().SetColor(Color);
        // With a clear brush the text does not paint over the gradient or bar beneath it. The
        // solid style is put back for the fills that follow.
        Canvas.Brush().Style = ui::TBrushStyle::bsClear;
        Canvas.TextRect(R, X, Y, part);
        Canvas.Brush().Style = ui::TBrushStyle::bsSolid;
        if (parts.size() > 1 && !part.empty()) {
            // The next piece starts where this one ends: to the right for horizontal text,
            // downwards at 2700, upwards at 900. The measured width is cx in each case, because
            // LineExtent ignores the rotation.
            const ui::TSize e = LineExtent(part, Bold);
            if (!VerticalText()) X += e.cx;
            else if (FTabOrientation == TRzTabOrientation::toRight &&
                     FTextVerticalBaseline == TRzTextVerticalBaseline::tvbLeft)
                Y += e.cx;
            else
                Y -= e.cx;
        }
    }
}

// --- Outlines --------------------------------------------------------------

void TRzCustomTabControl::BuildTabOutline(int Index)
{
    // Turns the tab's polygon into one open line. There is no line back to the first point, so the
    // side facing the card stays open. The caller must have cleared FCommands and added the ocWhat
    // entry.
    const std::vector<TPoint> points = TabPolygon(Index);
    std::size_t expected = 0;
    switch (FTabStyle) {
    case TRzTabStyle::tsSingleSlant:
    case TRzTabStyle::tsBackSlant: expected = FSoftCorners ? 6 : 5; break;
    case TRzTabStyle::tsDoubleSlant: expected = FSoftCorners ? 6 : 4; break;
    case TRzTabStyle::tsCutCorner: expected = 5; break;
    case TRzTabStyle::tsRoundCorners: expected = 6; break;
    case TRzTabStyle::tsSquareCorners: expected = 4; break;
    }
    // The polygon's size has to agree with style and FSoftCorners, so a change to a shape in
    // TabPolygon needs a new count here. An unlisted style leaves expected at 0 and throws for any
    // polygon that has points.
    if (points.size() != expected) throw ERzTabControlError("Incorrect number of points in tab shape");
    FCommands.push_back(ocPen);
    for (std::size_t k = 0; k < points.size(); ++k)
        Add(FCommands, k == 0 ? ocMoveTo : ocLineTo, RawPointToClient(points[k].X, points[k].Y));
}

// Writes the frame as one or more runs of lines. On card 0 the frame breaks off where the selected
// tab joins, so that tab and card look like one surface. Targets a pixel past or short of a corner
// suit a LineTo that does not draw its end point, as in the Windows GDI.
void TRzCustomTabControl::BuildCardOutline(int Row)
{
    using enum TRzTabOrientation;
    const TRect card = CardRect(Row);
    const TPoint p0{card.Left, card.Top}, p1{card.Right, card.Top}, p2{card.Right, card.Bottom},
        p3{card.Left, card.Bottom};
    const bool current = FTabIndex >= 0 && FTabIndex < FTabDataList->Count();
    // The shadow falls to the right and below, and is used only for tabs at the top in standard
    // order.
    const bool shadowed = FTabOrientation == toTop && FTabSequence == TRzTabSequence::tsStandard && FShowShadow;
    std::vector<int>& l = FCommands;
    auto pen = [&l] { l.push_back(ocPen); };
    auto moveTo = [&l](TPoint p) { Add(l, ocMoveTo, p); };
    auto lineTo = [&l](std::initializer_list<TPoint> ps) {
        for (TPoint p : ps) Add(l, ocLineTo, p);
    };
    // Rows behind the front one, and a front card whose selected tab is absent or out of view,
    // have no tab to join and get a line without a gap.
    if (!(Row == 0 && current && TabInView(FTabIndex))) {
        pen();
        moveTo(p0);
        if (shadowed) {
            // The right and bottom edges move in by 2 pixels to make room for the shadow. For
            // corners (0, 20) and (100, 80) the frame runs along x = 98 and y = 78, leaving 99 and
            // 100, and 79 and 80, for the two shadow bands.
            lineTo({Moved(p1, -2, 0), Moved(p2, -2, -2), Moved(p3, 0, -2), p0});
            BuildCardShadow(p1, p2, p3);
        } else {
            lineTo({p1});
            if (FShowFullFrame) lineTo({p2, p3, p0});
        }
        return;
    }
    const std::vector<TPoint> poly = TabPolygon(FTabIndex);
    // The ends of the gap: gs by the first point of the tab's polygon, ge at its last. Both are
    // converted by RawPointToClient, so the raw X offset of 1 is applied before the conversion to
    // the actual orientation.
    const TPoint gs = RawPointToClient(poly.front().X + 1, poly.front().Y);
    const TPoint ge = RawPointToClient(poly.back().X, poly.back().Y);
    const auto o = FTabOrientation;
    if (RoundOrSquare()) {
        auto prime = [](TPoint p) { return Moved(p, -1, 0); };
        if (o == toTop) {
            if (shadowed) {
                pen();
                moveTo(Moved(p3, 0, -2));
                lineTo({p0, gs});
                moveTo(ge);
                lineTo({Moved(p1, -2, 0), Moved(p2, -2, -2), Moved(p3, -1, -2)});
                BuildCardShadow(p1, p2, p3);
                pen();
            } else if (FShowFullFrame) {
                moveTo(p3);
                pen();
                lineTo({p0, gs});
                moveTo(ge);
                lineTo({p1, p2, Moved(p3, -1, 0)});
            } else {
                pen();
                moveTo(p0);
                lineTo({gs});
                moveTo(ge);
                lineTo({Moved(p1, 1, 0)});
            }
            moveTo(ge);
            // The first target equals the current position, so it is the second, one pixel to the
            // right, that marks the end of the gap at ge.
            lineTo({ge, Moved(ge, 1, 0)});
        } else if (o == toLeft) {
            if (FShowFullFrame) {
                moveTo(p3);
                pen();
                lineTo({gs});
                moveTo(ge);
                lineTo({p0, p1, p2, Moved(p3, -1, 0)});
            } else {
                // Without a full frame only the side facing the tabs gets a line. At the left,
                // bottom and right it lies one pixel outside the card's rectangle; at the top it
                // lies on the edge itself.
                moveTo(Moved(p3, -1, 0));
                pen();
                lineTo({Moved(gs, -1, 0)});
                moveTo(Moved(ge, -1, 0));
                lineTo({Moved(p0, -1, 0)});
            }
        } else if (o == toBottom) {
            if (FShowFullFrame) {
                moveTo(p3);
                pen();
                lineTo({p0, p1, p2, prime(ge)});
                moveTo(prime(gs));
                lineTo({p3});
            } else {
                pen();
                moveTo(Moved(p2, 0, 1));
                lineTo({Moved(ge, -1, 1)});
                moveTo({gs.X - 1, ge.Y + 1});
                lineTo({Moved(p3, -1, 1)});
            }
        } else {
            if (FShowFullFrame) {
                moveTo(p3);
                pen();
                lineTo({p0, Moved(p1, 1, 0)});
                moveTo(p1);
                lineTo({gs});
                moveTo(ge);
                lineTo({p2, Moved(p3, -1, 0)});
            } else {
                pen();
                moveTo(Moved(p1, 1, 0));
                lineTo({Moved(gs, 1, 0)});
                moveTo(Moved(ge, 1, 0));
                lineTo({Moved(p2, 1, 1)});
            }
        }
        return;
    }
    pen();
    // From here on the slanted and cut styles are handled. They draw the shadow only together with
    // the full frame, whereas the round and square styles above test for the shadow first.
    if (FShowFullFrame) {
        switch (o) {
        case toTop:
            moveTo(p0);
            lineTo({gs});
            moveTo(ge);
            if (shadowed) {
                lineTo({Moved(p1, -2, 0), Moved(p2, -2, -2), Moved(p3, 0, -2), Moved(p0, 0, -1)});
                BuildCardShadow(p1, p2, p3);
            } else {
                lineTo({p1, p2, p3, p0});
            }
            break;
        case toLeft:
            moveTo(p0);
            lineTo({p1, p2, p3, gs});
            moveTo(ge);
            lineTo({p0});
            break;
        case toBottom:
            moveTo(p0);
            lineTo({p1, p2, Moved(ge, -1, 0)});
            moveTo({gs.X - 1, ge.Y});
            lineTo({p3, p0});
            break;
        case toRight:
            moveTo(p0);
            lineTo({p1, gs});
            moveTo(ge);
            lineTo({p2, p3, p0});
            break;
        }
        return;
    }
    switch (o) {
    case toTop:
        moveTo(p0);
        lineTo({gs});
        moveTo(ge);
        lineTo({Moved(p1, 1, 0)});
        break;
    case toLeft:
        moveTo(Moved(p3, -1, 0));
        lineTo({Moved(gs, -1, 0)});
        moveTo(Moved(ge, -1, 0));
        lineTo({Moved(p0, -1, -1)});
        break;
    case toBottom:
        moveTo(Moved(p2, 0, 1));
        lineTo({Moved(ge, -1, 1)});
        moveTo({gs.X - 1, ge.Y + 1});
        lineTo({Moved(p3, -1, 1)});
        break;
    case toRight:
        moveTo(Moved(p1, 1, 0));
        lineTo({Moved(gs, 1, 0)});
        moveTo(Moved(ge, 1, 0));
        lineTo({Moved(p2, 1, 1)});
        break;
    }
}

// Lays two bands around the right and bottom edges, in the space left by the inset frame. With P1
// (100, 20), P2 (100, 80) and P3 (0, 80), the dark band runs from (99, 21) to (99, 79) and on to
// (0, 79). The light one starts at (99, 20) and follows x = 100 and y = 80. Every run must be
// exactly horizontal or vertical.
void TRzCustomTabControl::BuildCardShadow(TPoint P1, TPoint P2, TPoint P3)
{
    // With no shadow commands in the list, ExecuteOutlineCommands does not render the parent's
    // background either. The frame keeps its 2-pixel inset.
    if (FHotTracking) return;
    Add(FCommands, ocMoveTo, Moved(P1, -1, 1));
    Add(FCommands, ocDark, Moved(P2, -1, -1));
    Add(FCommands, ocDark, Moved(P3, 0, -1));
    Add(FCommands, ocMoveTo, Moved(P1, -1, 0));
    Add(FCommands, ocLight, P1);
    Add(FCommands, ocLight, P2);
    Add(FCommands, ocLight, P3);
    Add(FCommands, ocLight, Moved(P3, 0, -1));
}

// Walks the list twice: first to find out whether a shadow occurs, then to draw. The parent's
// background is rendered only if one does, and once for the whole list.
void TRzCustomTabControl::ExecuteOutlineCommands(ui::TCanvas& Canvas)
{
    TColor frame = AdjustLuminance(FFlatColor, FFlatColorAdjustment);
    std::unique_ptr<ui::TBitmap> parent;
    // Stepping by the length of each entry makes sure that a coordinate that happens to be 5 or 6
    // is not taken for a shadow code.
    for (std::size_t k = 0; k < FCommands.size(); k += FCommands[k] <= ocNone ? 1 : 3) {
        if (FCommands[k] == ocDark || FCommands[k] == ocLight) {
            // The bitmap has the control's size, so a pixel in it has the same coordinates as in
            // the buffer.
            parent = std::make_unique<ui::TBitmap>(std::max(Width(), 1), std::max(Height(), 1));
            parent->Canvas().Brush().Color = BackgroundColor();
            parent->Canvas().FillRect({0, 0, parent->Width(), parent->Height()});
            PaintParentBackground(this, parent->Canvas(), false);
            break;
        }
    }
    for (std::size_t k = 0; k < FCommands.size();) {
        const int code = FCommands[k];
        if (code <= ocNone) {
            if (code == ocPen) {
                Canvas.Pen().Color = frame;
                Canvas.Pen().Style = ui::TPenStyle::psSolid;
                Canvas.Pen().Width = 1;
            }
            ++k;
            continue;
        }
        const int x = FCommands[k + 1];
        const int y = FCommands[k + 2];
        k += 3;
        switch (code) {
        case ocWhat: frame = AdjustLuminance(FFlatColor, FFlatColorAdjustment); break;
        case ocMoveTo: Canvas.MoveTo(x, y); break;
        case ocLineTo: Canvas.LineTo(x, y); break;
        case ocDark:
        case ocLight: {
            const int weight = code == ocDark ? 30 : 15;
            const TPoint from = Canvas.PenPos();
            auto blend = [&](int px, int py) {
                // The base colour comes from the parent's picture, not from the buffer. Pixels
                // shared by two runs, such as the corners, are therefore not darkened twice; the
                // last run decides. Where no colour is available, the buffer's pixel is left
                // alone.
                const TColor under = parent->Canvas().Pixel(px, py);
                if (under != ui::clNone) Canvas.SetPixel(px, py, BlendColors(ui::clBlack, under, weight));
            };
            // Equal X means a vertical run; anything else is drawn horizontally at the starting Y.
            // Both ends are included, and min and max allow either direction.
            if (from.X == x) {
                for (int py = std::min(from.Y, y); py <= std::max(from.Y, y); ++py) blend(x, py);
            } else {
                for (int px = std::min(from.X, x); px <= std::max(from.X, x); ++px) blend(px, from.Y);
            }
            // Setting pixels does not move the pen, so it is moved by hand; the next run takes its
            // start from PenPos().
            Canvas.MoveTo(x, y);
            break;
        }
        default: break;
        }
    }
}

// --- The move indicator of a tab drag --------------------------------------

void TRzCustomTabControl::DrawMoveTabIndicator(const TRect& ARect)
{
    // Draws nothing itself: it only marks the rectangle for repainting, and PaintMoveIndicator
    // does the drawing in the next paint. The background need not be erased, because the finished
    // buffer covers it.
    ui::InvalidateRect(this, &ARect, false);
}

// Draws the arrow by XOR: the bitmap is filled with the arrow's value, and the corners outside the
// arrow are blackened, because XOR with 0 leaves the picture unchanged there.
void TRzCustomTabControl::PaintMoveIndicator(ui::TCanvas& Canvas)
{
    if (!FMoveTabIndicatorVisible) return;
    const TRect r = FLastDragOverRect;
    if (r.IsEmpty()) return;
    ui::TBitmap arrow(r.Width(), r.Height());
    ui::TCanvas& a = arrow.Canvas();
    // XOR with the parent's colour now cancels it later: for indicator 0x0000FF on 0xC0C0C0 the
    // fill is 0xC0C03F, and combining that with 0xC0C0C0 gives 0x0000FF. Over any other background
    // the arrow appears in a different colour.
    a.Brush().Color = XorColors(FDragIndicatorColor, Parent() ? Parent()->Color() : Color());
    a.FillRect({0, 0, r.Width(), r.Height()});
    a.Pen().Style = ui::TPenStyle::psClear;
    a.Brush().Color = ui::clBlack;
    using P = std::vector<TPoint>;
    // The two triangles are the parts to hide; what remains points down, right, up or left, for
    // tabs at the top, left, bottom and right. The coordinates are fixed for a rectangle of about
    // 15 by 8, or 8 by 15 at the sides, and do not scale with r.
    switch (FTabOrientation) {
    case TRzTabOrientation::toTop:
        a.Polygon(P{{0, 0}, {8, 8}, {0, 8}});
        a.Polygon(P{{7, 8}, {15, 0}, {15, 8}});
        break;
    case TRzTabOrientation::toLeft:
        a.Polygon(P{{1, 0}, {8, 0}, {8, 8}});
        a.Polygon(P{{-1, 15}, {8, 7}, {8, 15}});
        break;
    case TRzTabOrientation::toBottom:
        a.Polygon(P{{-1, 8}, {-1, -1}, {8, -1}});
        a.Polygon(P{{7, -1}, {15, 0}, {15, 8}});
        break;
    case TRzTabOrientation::toRight:
        a.Polygon(P{{0, 0}, {7, 0}, {0, 7}});
        a.Polygon(P{{0, 7}, {8, 15}, {0, 15}});
        break;
    }
    Canvas.BitBlt(r.Left, r.Top, r.Width(), r.Height(), a, 0, 0, ui::cmSrcInvert);
}

}  // namespace vxl
