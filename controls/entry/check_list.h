#pragma once
// TOvcBasicCheckList: an owner-drawn list box that draws a square box in
// front of every item and marks it (an X, or a tick) exactly when the item
// is selected: an item's checked state is its selection state. By default
// only a press inside the box changes the selection; a press right of it
// only moves the caret. Selected items show no highlight bar.
//
// An item's glyph is the TBitmap stored as the item's object (not owned).
#include "controls/entry/list_box_base.h"
#include "platform/ui/bitmap.h"

namespace vxl {

class TOvcBasicCheckList : public TOvcCustomListBox {
public:
    explicit TOvcBasicCheckList(ui::TComponent* AOwner);

    bool BoldX() const { return FBoldX; }
    void SetBoldX(bool Value) { FBoldX = Value; }
    ui::TColor BoxBackColor() const { return FBoxBackColor; }
    void SetBoxBackColor(ui::TColor Value);
    bool BoxClickOnly() const { return FBoxClickOnly; }
    void SetBoxClickOnly(bool Value) { FBoxClickOnly = Value; }
    ui::TColor BoxFrameColor() const { return FBoxFrameColor; }
    void SetBoxFrameColor(ui::TColor Value);
    int BoxMargin() const { return FBoxMargin; }
    // Ignored unless 0 or more and ItemHeight - 2 x Value stays above 0.
    void SetBoxMargin(int Value);
    bool CheckMark() const { return FCheckMark; }
    void SetCheckMark(bool Value);
    ui::TColor CheckXColor() const { return FCheckXColor; }
    void SetCheckXColor(ui::TColor Value) { FCheckXColor = Value; }
    ui::TColor GlyphMaskColor() const { return FGlyphMaskColor; }
    void SetGlyphMaskColor(ui::TColor Value);
    bool ShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool Value);
    bool WantDblClicks() const { return FWantDblClicks; }
    void SetWantDblClicks(bool Value);

    // The item's bitmap, or nullptr.
    ui::TBitmap* GetGlyphs(int Index) const;
    // Stores the glyph as the item's object (indexes outside the items are
    // ignored); nothing is redrawn. Item objects are untyped: only those
    // stored here count as glyphs.
    void SetGlyphs(int Index, ui::TBitmap* Glyph);

protected:
    void DrawItemRequest(int index, const ui::TRect& rect, ui::TOwnerDrawState state) override;
    void DrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state) override;
    void ButtonDown(ui::TShiftState shift, int x, int y) override;
    void CreateWnd() override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    // Redraws and puts the scroll position, extent and caret back.
    void RefreshItems();

    bool FBoldX = false;
    ui::TColor FBoxBackColor = ui::clWindow;
    bool FBoxClickOnly = true;
    ui::TColor FBoxFrameColor = ui::clWindowText;
    int FBoxMargin = 2;
    bool FCheckMark = false;
    ui::TColor FCheckXColor = ui::clWindowText;
    ui::TColor FGlyphMaskColor = ui::clWhite;
    bool FShowGlyphs = false;
    bool FWantDblClicks = true;
    std::vector<const ui::TBitmap*> FGlyphs;
};

}  // namespace vxl
