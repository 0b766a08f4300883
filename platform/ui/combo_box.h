#pragma once
// A combo box on a Qt combo box: a drop-down list (csDropDownList: only the
// entries can be chosen) or a drop-down (csDropDown: the entries or any
// typed text).
//
// ItemIndex is the chosen entry (-1: none); Text is that entry's text, or
// in csDropDown what was typed. With Sorted the entries keep alphabetical
// order (Items sorts). Choosing an entry by the user fires OnClick, then
// OnSelect (OnChange when OnSelect is not set); typing fires OnChange;
// opening the list fires OnDropDown, closing it OnCloseUp. Changes made by
// the program fire nothing. While its list is open the box owns Return and
// Escape (Return picks the item, Escape closes the list); the form's default
// and cancel buttons see them only when the list is closed.
#include <cstdint>
#include <memory>

#include "platform/ui/host_control.h"
#include "platform/ui/persistent_strings.h"

namespace vxl::ui {

enum class TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };

class TComboBox : public THostControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    TStrings& Items() { return *items_; }
    const TStrings& Items() const { return *items_; }
    void SetItems(const TStrings& value) { items_->Assign(value); }
    bool Sorted() const { return items_->Sorted(); }
    void SetSorted(bool value) { items_->SetSorted(value); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value);
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    void Clear();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    void TextChanged() override;
    TDialogCodes DialogCodes() const override;
    void PublishProperties(TPropList& list) const override;

private:
    class TComboWidget;
    void ItemsChanged();
    void FillWidget();
    void ShowSelection();
    void UserChose(int index);
    void UserTyped(const std::string& text);

    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    int itemIndex_ = -1;
    int dropDownCount_ = 8;
    bool syncing_ = false;
};

}  // namespace vxl::ui
