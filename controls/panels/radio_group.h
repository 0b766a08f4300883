#pragma once
// The radio group: a group box that owns one radio button per line of its
// Items and lays them out in up to sixteen columns, filled top to bottom and
// then left to right. ItemIndex follows the checked button; OnChanging may
// refuse a choice; the arrow keys move the choice among the enabled items,
// wrapping at the ends; ReadOnly keeps the choice as it is.
//
// The item settings (item font, text style and its colours, custom glyphs,
// transparency colours, frame, hot-track and highlight colours, read-only
// colours) belong to the group: every button receives them whenever the
// buttons are arranged, so a setting changed after the buttons exist, and
// a button made later for a new item, both end up with the group's values.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "controls/panels/panel.h"
#include "controls/panels/radio_button.h"
#include "platform/ui/persistent_strings.h"

namespace vxl {

class TRzCustomRadioGroup;

// The radio button the group makes for each item.
class TRzGroupButton : public TRzRadioButton {
public:
    TRzGroupButton(ui::TComponent* AOwner, TRzCustomRadioGroup* Group);
    ~TRzGroupButton() override;

protected:
    ui::TDialogCodes DialogCodes() const override;
    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    bool DialogChar(char16_t ch, ui::TShiftState shift) override;

private:
    friend class TRzCustomRadioGroup;
    TRzCustomRadioGroup* FGroup;
    bool FInClick = false;
};

using TRzRadioGroupChangingEvent = std::function<void(ui::TComponent* Sender, int NewIndex, bool& AllowChange)>;

class TRzCustomRadioGroup : public TRzCustomGroupBox {
public:
    explicit TRzCustomRadioGroup(ui::TComponent* AOwner);
    ~TRzCustomRadioGroup() override;

    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    const ui::TFont& ItemFont() const { return FItemFont; }
    ui::TFont& ItemFont() { return FItemFont; }
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    const ui::TStrings& Items() const { return FItems; }
    ui::TStrings& Items() { return FItems; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool SpaceEvenly() const { return FSpaceEvenly; }
    void SetSpaceEvenly(bool Value);
    int StartXPos() const { return FStartXPos; }
    void SetStartXPos(int Value);
    int StartYPos() const { return FStartYPos; }
    void SetStartYPos(int Value);
    int VerticalSpacing() const { return FVerticalSpacing; }
    void SetVerticalSpacing(int Value);
    TColor ItemFrameColor() const { return FItemFrameColor; }
    void SetItemFrameColor(TColor Value);
    bool ItemHotTrack() const { return FItemHotTrack; }
    void SetItemHotTrack(bool Value);
    TTextStyle TextStyle() const { return FTextStyle; }
    void SetTextStyle(TTextStyle Value);
    bool LightTextStyle() const { return FLightTextStyle; }
    void SetLightTextStyle(bool Value);
    TColor TextHighlightColor() const { return FTextHighlightColor; }
    void SetTextHighlightColor(TColor Value);
    TColor TextShadowColor() const { return FTextShadowColor; }
    void SetTextShadowColor(TColor Value);
    int TextShadowDepth() const { return FTextShadowDepth; }
    void SetTextShadowDepth(int Value);
    TColor ItemHotTrackColor() const { return FItemHotTrackColor; }
    void SetItemHotTrackColor(TColor Value);
    TRzHotTrackColorType ItemHotTrackColorType() const { return FItemHotTrackColorType; }
    void SetItemHotTrackColorType(TRzHotTrackColorType Value);
    TColor ItemHighlightColor() const { return FItemHighlightColor; }
    void SetItemHighlightColor(TColor Value);
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    void SetReadOnlyColorOnFocus(bool Value);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);
    TColor WinMaskColor() const { return FWinMaskColor; }
    void SetWinMaskColor(TColor Value);
    // A strip of six glyph cells for every item; a non-empty strip turns
    // UseCustomGlyphs on, an empty one off.
    const ui::TBitmap& CustomGlyphs() const { return FCustomGlyphs; }
    void SetCustomGlyphs(const ui::TBitmap& Value);
    // Glyph images for every item (not owned; forgotten when freed).
    ui::TCustomImageList* CustomGlyphImages() const { return FCustomGlyphImages; }
    void SetCustomGlyphImages(ui::TCustomImageList* Value);
    bool UseCustomGlyphs() const { return FUseCustomGlyphs; }
    void SetUseCustomGlyphs(bool Value);
    // The glyph size the columns are measured with.
    int GlyphWidth() const { return FGlyphWidth; }
    int GlyphHeight() const { return FGlyphHeight; }
    // A property of forms stored by older versions: "Flat" (Boolean, as
    // ItemHotTrack). True when the name is one of them; such properties are
    // read, never written.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
    void SetTransparent(bool Value) override;
    void SetGroupStyle(TRzGroupBoxStyle Value) override;
    void SetBannerHeight(int Value) override;

    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TRzGroupButton* Buttons(int Index) const { return FButtons.at(static_cast<std::size_t>(Index)); }
    bool ItemEnabled(int Index) const { return Buttons(Index)->Enabled(); }
    void SetItemEnabled(int Index, bool Value) { Buttons(Index)->SetEnabled(Value); }

    virtual bool CanModify() const { return !FReadOnly; }
    void ArrangeButtons();
    void CustomFramingChanged() override;
    // Item height, item font (when set on its own), vertical spacing and
    // start positions are scaled with the group.
    void ChangeScale(int M, int D) override;

    TRzRadioGroupChangingEvent OnChanging;

protected:
    friend class TRzGroupButton;
    virtual bool CanChange(int NewIndex);
    void ButtonClick(TRzGroupButton* Button);
    void FocusNextItem(TRzGroupButton* From, bool Forward);
    void SetButtonCount(int Count);
    void UpdateButtons();
    void ItemsChange();
    void ItemFontChange();
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;

    void Loaded() override;
    void Resize() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void TextChanged() override;
    void BiDiModeChanged() override;
    void KeyPress(char16_t& key) override;
    bool DialogChar(char16_t ch, ui::TShiftState shift) override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    std::vector<TRzGroupButton*> FButtons;
    ui::TFont FItemFont;
    bool FItemFontChanged = false;
    ui::TStrings FItems;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
    bool FSpaceEvenly = false;
    int FStartXPos = 8;
    int FStartYPos = 2;
    int FVerticalSpacing = 3;
    int FItemHeight = 17;
    bool FItemHeightChanged = false;
    TTextStyle FTextStyle = TTextStyle::tsNormal;
    bool FTabOnEnter = false;
    TColor FItemFrameColor = ui::clBtnShadow;
    bool FItemHotTrack = false;
    bool FReadOnly = false;
    bool FLightTextStyle = false;
    TColor FTextHighlightColor = ui::clBtnHighlight;
    TColor FTextShadowColor = ui::clBtnShadow;
    int FTextShadowDepth = 2;
    TColor FItemHotTrackColor = ui::MakeColor(0x149BF0);
    TRzHotTrackColorType FItemHotTrackColorType = TRzHotTrackColorType::htctActual;
    TColor FItemHighlightColor = ui::clHighlight;
    TColor FReadOnlyColor = ui::clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    TColor FTransparentColor = ui::clOlive;
    TColor FWinMaskColor = ui::clLime;
    int FGlyphWidth = 13;
    int FGlyphHeight = 13;
    int FNumGlyphs = 6;
    ui::TBitmap FCustomGlyphs;
    ui::TCustomImageList* FCustomGlyphImages = nullptr;
    ui::TChangeLink FCustomGlyphImagesChangeLink;
    bool FUseCustomGlyphs = false;
};

class TRzRadioGroup : public TRzCustomRadioGroup {
public:
    using TRzCustomRadioGroup::TRzCustomRadioGroup;
};

}  // namespace vxl
