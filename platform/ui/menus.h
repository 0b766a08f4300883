#pragma once
// Popup menus. A menu owns its items: each item is a component of the menu
// (created with the menu as its owner) and is freed with it, once.
//
// Popup shows the menu at a screen point without waiting for the user. A
// chosen item's click runs later from the event loop, inside the exception
// boundary, so a click handler may free the menu or its owner. Every popup
// first goes to the popup handler when one is installed (tests install one
// to see what would be shown instead of showing it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/types.h"

class QMenu;

namespace vxl::ui {

class TCustomImageList;
class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& value) { caption_ = value; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    bool Checked() const { return checked_; }
    void SetChecked(bool value) { checked_ = value; }
    // Index of the item's picture in the menu's Images, -1 for none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value) { imageIndex_ = value; }
    std::string Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }

    // Fires OnClick (as choosing the item does).
    virtual void Click();
    TNotifyEvent OnClick;

protected:
    void PublishProperties(TPropList& list) const override;

private:
    std::string caption_;
    bool enabled_ = true;
    bool checked_ = false;
    int imageIndex_ = -1;
    std::string hint_;
};

// Which side of the menu lies at the popup point.
enum class TPopupAlignment : std::uint8_t { paLeft, paRight, paCenter };

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    // A new item owned by the menu, appended to its list.
    TMenuItem* NewItem(const std::string& caption);
    // Frees the item at index; every item, last to first.
    void Delete(int index);
    void Clear();

    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TPopupAlignment Alignment() const { return alignment_; }
    void SetAlignment(TPopupAlignment value) { alignment_ = value; }

    // Shows the menu at the screen point (x, y).
    void Popup(int x, int y);
    // The point of the last Popup.
    TPoint PopupPoint() const { return popupPoint_; }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowQMenu();
    std::vector<TMenuItem*> items_;
    TCustomImageList* images_ = nullptr;
    TPopupAlignment alignment_ = TPopupAlignment::paLeft;
    TPoint popupPoint_;
    std::unique_ptr<QMenu, void (*)(QMenu*)> qmenu_;
    // Cleared when the menu goes, so a click still queued finds it gone.
    std::shared_ptr<bool> alive_;
};

// Receives every popup while installed: the menu and its screen point.
using TPopupHandler = std::function<void(TPopupMenu& Menu, TPoint ScreenPos)>;
// Installs the handler and returns the earlier one; an empty handler shows
// menus again.
TPopupHandler SetPopupHandler(TPopupHandler handler);

}  // namespace vxl::ui
