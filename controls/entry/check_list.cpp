/*
 * Paints each list row as a square box, an optional glyph and the item's text, and decides from
 * the position of a press whether it may reach the base class. DrawItemRequest is where painting
 * starts: it prepares the canvas, lets DrawItem paint the row and then adds the focus rectangle.
 * The offsets used in those two and the hit zone in ButtonDown all derive from the row height and
 * the box margin, so they have to be changed together.
 */
#include "controls/entry/check_list.h"

#include <algorithm>

#include "controls/entry/wide_strings.h"

namespace vxl {

namespace {
constexpr std::size_t kMaxItemText = 255;
}  // namespace

TOvcBasicCheckList::TOvcBasicCheckList(ui::TComponent* AOwner) : TOvcCustomListBox(AOwner)
{
    SetStyle(ui::TListBoxStyle::lbOwnerDrawFixed);
    SetControlStyle(ControlStyle() + ui::TControlStyle{ui::TControlStyleItem::csDoubleClicks});
}

void TOvcBasicCheckList::RefreshItems()
{
    Invalidate();
    ResetHorizontalScrollbar();
    SetCaretIndex(CaretIndex());
}

void TOvcBasicCheckList::SetBoxBackColor(ui::TColor Value)
{
    if (Value == FBoxBackColor) return;
    FBoxBackColor = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetBoxFrameColor(ui::TColor Value)
{
    if (Value == FBoxFrameColor) return;
    FBoxFrameColor = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetBoxMargin(int Value)
{
    // The last test keeps the box at least one unit wide in DrawItem. With an item height of 16, a
    // margin of 7 leaves 16 - 14 = 2 and is accepted, while 8 leaves 0 and is ignored.
    if (Value == FBoxMargin || Value < 0 || ItemHeight() - 2 * Value <= 0) return;
    FBoxMargin = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetCheckMark(bool Value)
{
    if (Value == FCheckMark) return;
    FCheckMark = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetGlyphMaskColor(ui::TColor Value)
{
    if (Value == FGlyphMaskColor) return;
    FGlyphMaskColor = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetShowGlyphs(bool Value)
{
    if (Value == FShowGlyphs) return;
    FShowGlyphs = Value;
    RefreshItems();
}

void TOvcBasicCheckList::SetWantDblClicks(bool Value)
{
    if (Value == FWantDblClicks) return;
    FWantDblClicks = Value;
    // The double-click style is applied in CreateWnd, so the window has to be made anew for the
    // changed flag to take effect.
    RecreateWnd();
}

void TOvcBasicCheckList::CreateWnd()
{
    // Must come before the base call, so that the window is created with the style that matches
    // the flag. The removing branch is needed because the constructor has already put the style
    // in.
    SetControlStyle(FWantDblClicks ? ControlStyle() + ui::TControlStyle{ui::TControlStyleItem::csDoubleClicks}
                                   : ControlStyle() - ui::TControlStyle{ui::TControlStyleItem::csDoubleClicks});
    TOvcCustomListBox::CreateWnd();
}

ui::TBitmap* TOvcBasicCheckList::GetGlyphs(int Index) const
{
    if (Index < 0 || Index >= Count()) return nullptr;
    auto* object = static_cast<const ui::TBitmap*>(Items().Objects(Index));
    // The object's address is only compared, not read through, so an object of another type yields
    // nullptr instead of being used as a bitmap.
    if (!object || std::find(FGlyphs.begin(), FGlyphs.end(), object) == FGlyphs.end()) return nullptr;
    return const_cast<ui::TBitmap*>(object);
}

void TOvcBasicCheckList::SetGlyphs(int Index, ui::TBitmap* Glyph)
{
    if (Index < 0 || Index >= Count()) return;
    // Each address is entered once, so one bitmap can serve several items. A null glyph skips the
    // list and just clears the item's object.
    if (Glyph && std::find(FGlyphs.begin(), FGlyphs.end(), Glyph) == FGlyphs.end()) FGlyphs.push_back(Glyph);
    Items().SetObjects(Index, Glyph);
}

void TOvcBasicCheckList::DrawItemRequest(int index, const ui::TRect& rect, ui::TOwnerDrawState state)
{
    ui::TCanvas& c = Canvas();
    c.Font().Assign(Font());
    c.Brush() = ui::TBrush{Color(), ui::TBrushStyle::bsSolid};
    if (index >= 0 && state.contains(ui::TOwnerDrawStateItem::odSelected)) {
        // DrawItem replaces both: a selected item shows no highlight bar.
        c.Brush().Color = ui::clHighlight;
        c.Font().SetColor(ui::clHighlightText);
    }
    if (index >= 0)
        DrawItem(index, rect, state);
    else
        c.FillRect(rect);
    if (state.contains(ui::TOwnerDrawStateItem::odFocused)) {
        ui::TRect focus = rect;
        // Starts the focus rectangle just left of the text that DrawItem places. With a row 16
        // high and a margin of 2 the offset is 16 - 1 - 1 = 14, and the text begins at 15; a glyph
        // 16 wide moves them to 32 and 33.
        focus.Left += rect.Height() - FBoxMargin / 2 - 1;
        if (FShowGlyphs && index >= 0)
            if (const ui::TBitmap* glyph = GetGlyphs(index); glyph && !glyph->Empty())
                focus.Left += FBoxMargin + glyph->Width();
        c.DrawFocusRect(focus);
    }
}

void TOvcBasicCheckList::DrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state)
{
    ui::TCanvas& c = Canvas();
    const int L = rect.Left;
    const int T = rect.Top;
    const int B = rect.Bottom;
    const int m = FBoxMargin;
    c.Font().SetColor(Font().Color());
    c.Brush() = ui::TBrush{Color(), ui::TBrushStyle::bsSolid};
    c.FillRect(rect);

    int S = (B - T) - 2 * m;
    // The side is made odd, so the box has a middle row and column. A row 16 high with a margin of
    // 2 gives 12, then 11.
    if (S % 2 == 0) --S;
    c.Brush().Color = FBoxBackColor;
    c.Pen() = ui::TPen{FBoxFrameColor};
    c.Rectangle(L + m, T + m, L + m + S, T + m + S);

    c.Pen().Color = FCheckXColor;
    if (state.contains(ui::TOwnerDrawStateItem::odSelected)) {
        const int x0 = L + m;
        const int y0 = T + m;
        auto line = [&](int x1, int y1, int x2, int y2) {
            c.MoveTo(x0 + x1, y0 + y1);
            c.LineTo(x0 + x2, y0 + y2);
        };
        if (FCheckMark) {
            // Vertical strokes form the tick, stepping down on the short arm and up on the long
            // one. For S = 11 the first loop draws x = 2 and 3 at y = 6 and 7; y then goes from 8
            // back to 6, and the long arm climbs from there to y = 2 at x = 8.
            int y = S / 2 + 1;
            for (int x = 2; x <= S / 3; ++x, ++y) line(x, y - 1, x, y + 2);
            y -= 2;
            for (int x = S / 3 + 1; x <= S - 3; ++x, --y) line(x, y - 1, x, y + 2);
        } else {
            if (FBoldX) {
                line(1, 2, S - 2, S - 1);
                line(2, 1, S - 1, S - 2);
            }
            line(1, 1, S - 1, S - 1);
            if (FBoldX) {
                line(1, S - 3, S - 2, 0);
                line(2, S - 2, S - 1, 1);
            }
            line(1, S - 2, S - 1, 0);
        }
    }

    if (FShowGlyphs) {
        if (const ui::TBitmap* glyph = GetGlyphs(index); glyph && !glyph->Empty()) {
            const int w = glyph->Width();
            const int h = glyph->Height();
            const int gy = std::max(T + (B - T - h) / 2, 0);
            c.Brush().Color = Color();
            const int gx = L + m + S + m;
            c.BrushCopy(ui::Rect(gx, gy, gx + w, gy + h), *glyph, ui::Rect(0, 0, w, h), FGlyphMaskColor);
            // S now spans box, gap and glyph, so the text position below needs no separate case:
            // with S = 11, a margin of 2 and a width of 16 it becomes 29, and the text moves from
            // 15 to 33.
            S += m + w;
        }
    }

    // A disabled list takes no clicks and says so: grey text (the ticks
    // keep their colour).
    const ui::TColor textColor = Enabled() ? Font().Color() : ui::clGrayText;
    c.Font().SetColor(textColor);
    c.Brush() = ui::TBrush{Color(), ui::TBrushStyle::bsClear};
    c.Pen().Color = textColor;
    if (index >= 0 && index < Count()) {
        const std::string text = FirstCharactersUtf8(Items().Strings(index), kMaxItemText);
        const int ty = T + (B - T - c.TextHeight(text)) / 2;
        c.TextRect(rect, L + m + S + m, ty, text);
    }
    c.Brush().Style = ui::TBrushStyle::bsSolid;

    // With glyphs the top visible item is drawn again after any other.
    const int top = TopIndex();
    // The index test ends the recursion after one level, since the nested call is made for the top
    // item itself.
    if (FShowGlyphs && index != top && top >= 0 && top < Count()) {
        ui::TOwnerDrawState topState;
        if (Selected(top)) topState.insert(ui::TOwnerDrawStateItem::odSelected);
        if (ItemIndex() == top && Focused()) topState.insert(ui::TOwnerDrawStateItem::odFocused);
        DrawItem(top, ItemRect(top), topState);
    }
}

void TOvcBasicCheckList::ButtonDown(ui::TShiftState shift, int x, int y)
{
    if (!Focused() && CanFocus()) SetFocus(ui::TFocusReason::frMouse);
    const int index = ItemAtPos({x, y}, true);
    if (index >= 0 && FBoxClickOnly) {
        const ui::TRect r = ItemRect(index);
        // Both ends of the zone count as the box. With an item height of 16 and a margin of 2, x
        // from r.Left to r.Left + 15 goes on to the base class.
        if (x < r.Left || x > r.Left + ItemHeight() - FBoxMargin / 2) {
            SetCaretIndex(index);
            return;
        }
    }
    TOvcCustomListBox::ButtonDown(shift, x, y);
}

void TOvcBasicCheckList::PublishProperties(ui::TPropList& list) const
{
    TOvcCustomListBox::PublishProperties(list);
    using C = TOvcBasicCheckList;
    using ui::OrdProperty;
    using ui::TTypeKind;
    const std::vector<std::string> b{"False", "True"};
    list.push_back(OrdProperty<C, bool>("BoldX", TTypeKind::tkEnumeration, &C::BoldX, &C::SetBoldX, b));
    list.push_back(OrdProperty<C, ui::TColor>("BoxBackColor", TTypeKind::tkInteger, &C::BoxBackColor,
                                              &C::SetBoxBackColor));
    list.push_back(OrdProperty<C, bool>("BoxClickOnly", TTypeKind::tkEnumeration, &C::BoxClickOnly,
                                        &C::SetBoxClickOnly, b));
    list.push_back(OrdProperty<C, ui::TColor>("BoxFrameColor", TTypeKind::tkInteger, &C::BoxFrameColor,
                                              &C::SetBoxFrameColor));
    list.push_back(OrdProperty<C, int>("BoxMargin", TTypeKind::tkInteger, &C::BoxMargin, &C::SetBoxMargin));
    list.push_back(OrdProperty<C, bool>("CheckMark", TTypeKind::tkEnumeration, &C::CheckMark, &C::SetCheckMark, b));
    list.push_back(OrdProperty<C, ui::TColor>("CheckXColor", TTypeKind::tkInteger, &C::CheckXColor,
                                              &C::SetCheckXColor));
    list.push_back(OrdProperty<C, ui::TColor>("GlyphMaskColor", TTypeKind::tkInteger, &C::GlyphMaskColor,
                                              &C::SetGlyphMaskColor));
    list.push_back(OrdProperty<C, bool>("ShowGlyphs", TTypeKind::tkEnumeration, &C::ShowGlyphs, &C::SetShowGlyphs,
                                        b));
    list.push_back(OrdProperty<C, bool>("WantDblClicks", TTypeKind::tkEnumeration, &C::WantDblClicks,
                                        &C::SetWantDblClicks, b));
}

namespace {
// The registration happens as a side effect of initialising this constant; its value is not read
// here.
const bool kCheckListRegistered = ui::RegisterClass<TOvcBasicCheckList>();
}  // namespace

}  // namespace vxl
