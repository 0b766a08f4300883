#pragma once
// Group box and radio group of the standard controls.
//
// TGroupBox: a windowed container with an etched frame and its caption in
// the top edge (the non-themed look); its child controls lie inside it.
//
// TRadioGroup: a group box holding one radio button per line of Items, in
// Columns columns filling the client area below the caption. ItemIndex is
// the checked item (-1 none). A click on an item, or setting ItemIndex by
// program, checks that item and fires OnClick once when the index changed.
// The buttons follow the group's Enabled.
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/host_control.h"

namespace vxl::ui {

class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void TextChanged() override;
    void EnabledChanged() override;
};

class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(TComponent* owner);

    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int Columns() const { return columns_; }
    void SetColumns(int value);
    // The radio button of item i (its control), for tests and layout.
    TWinControl* Buttons(int i) const;

protected:
    void Resize() override;
    void EnabledChanged() override;

private:
    class TGroupButton;
    void Arrange();
    void ButtonClicked(int index);

    std::vector<std::string> items_;
    std::vector<TGroupButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

}  // namespace vxl::ui
