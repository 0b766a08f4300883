#pragma once
// The radio group: a group box that owns one radio button per line of its
// Items and lays them out in up to sixteen columns, filled top to bottom and
// then left to right. ItemIndex follows the checked button; OnChanging may
// refuse a choice; the arrow keys move the choice among the enabled items,
// wrapping at the ends; ReadOnly keeps the choice as it is.
#include <cstdint>
#include <functional>
#include <memory>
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

    void Loaded() override;
    void Resize() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void TextChanged() override;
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
};

class TRzRadioGroup : public TRzCustomRadioGroup {
public:
    using TRzCustomRadioGroup::TRzCustomRadioGroup;
};

}  // namespace vxl
