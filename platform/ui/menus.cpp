/*
 * Keeps a list of items and shows it as a Qt menu that is built afresh for each popup. Popup hands
 * the request to the installed handler or else, with a GUI, to ShowQMenu, which copies the items
 * into a new QMenu. Choosing an entry posts a call that reaches TMenuItem::Click only if the menu
 * and the item still exist by then. Freed items and image lists leave through Notification, which
 * keeps dead pointers out of items_ and images_.
 */
#include "platform/ui/menus.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QString>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/image_list.h"

namespace vxl::ui {

namespace {

TPopupHandler& PopupHandler()
{
    static TPopupHandler handler;
    return handler;
}

// hide closes the menu at once while the deletion waits for the event loop, so a QMenu still
// running its own event code is not destroyed under it.
void DisposeQMenu(QMenu* menu)
{
    if (!menu) return;
    menu->hide();
    menu->deleteLater();
}

}  // namespace

// --- TMenuItem --------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

void TMenuItem::Click()
{
    FireEvent(OnClick, this);
}

void TMenuItem::PublishProperties(TPropList& list) const
{
    TComponent::PublishProperties(list);
    using C = TMenuItem;
    list.push_back(StrProperty<C>("Caption", &C::Caption, &C::SetCaption));
    list.push_back(OrdProperty<C, bool>("Checked", TTypeKind::tkEnumeration, &C::Checked, &C::SetChecked,
                                        {"False", "True"}));
    list.push_back(OrdProperty<C, bool>("Enabled", TTypeKind::tkEnumeration, &C::Enabled, &C::SetEnabled,
                                        {"False", "True"}));
    list.push_back(StrProperty<C>("Hint", &C::Hint, &C::SetHint));
    list.push_back(OrdProperty<C, int>("ImageIndex", TTypeKind::tkInteger, &C::ImageIndex, &C::SetImageIndex));
}

// --- TPopupMenu -------------------------------------------------------------

TPopupMenu::TPopupMenu(TComponent* owner)
    : TComponent(owner), qmenu_(nullptr, DisposeQMenu), alive_(std::make_shared<bool>(true))
{
}

TPopupMenu::~TPopupMenu()
{
    *alive_ = false;
    // The items are components of the menu: they go with it, once.
}

TMenuItem* TPopupMenu::NewItem(const std::string& caption)
{
    auto* item = Construct<TMenuItem>(this);
    item->SetCaption(caption);
    items_.push_back(item);
    return item;
}

void TPopupMenu::Delete(int index)
{
    // Items throws for an index out of range, negative included; Notification takes the freed item
    // out of items_.
    TComponent::Free(Items(index));
}

// The loop ends only because freeing an item makes Notification erase it from items_; an item left
// there would be freed again.
void TPopupMenu::Clear()
{
    while (!items_.empty()) TComponent::Free(items_.back());
}

void TPopupMenu::SetImages(TCustomImageList* value)
{
    if (value == images_) return;
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    std::erase(items_, component);
    if (component == images_) images_ = nullptr;
}

void TPopupMenu::Popup(int x, int y)
{
    popupPoint_ = {x, y};
    // Calls a copy, so the handler may install another one while it runs.
    if (const TPopupHandler handler = PopupHandler()) {
        handler(*this, popupPoint_);
        return;
    }
    if (TApplication::HasGui()) ShowQMenu();
}

void TPopupMenu::ShowQMenu()
{
    qmenu_.reset(new QMenu);
    for (TMenuItem* item : items_) {
        QAction* action = qmenu_->addAction(QString::fromStdString(item->Caption()));
        action->setEnabled(item->Enabled());
        action->setCheckable(item->Checked());
        action->setChecked(item->Checked());
        action->setToolTip(QString::fromStdString(item->Hint()));
        if (images_ && item->ImageIndex() >= 0 && item->ImageIndex() < images_->Count()) {
            TBitmap picture;
            images_->GetBitmap(item->ImageIndex(), picture);
            action->setIcon(QPixmap::fromImage(picture.Image()));
        }
        std::weak_ptr<bool> alive = alive_;
        QObject::connect(action, &QAction::triggered, [this, alive, item] {
            // Runs after the menu closed: the click may free the menu.
            PostCall([this, alive, item] {
                const auto menuAlive = alive.lock();
                if (!menuAlive || !*menuAlive) return;
                // The item may have been freed on its own while the menu lives, so its address is
                // looked up in items_ before it is used.
                if (std::find(items_.begin(), items_.end(), item) != items_.end()) item->Click();
            });
        });
    }
    QPoint at(popupPoint_.X, popupPoint_.Y);
    const int width = qmenu_->sizeHint().width();
    // With x at 300 and a width of 120, the left edge goes to 180 for paRight and to 240 for
    // paCenter.
    if (alignment_ == TPopupAlignment::paRight) at.rx() -= width;
    if (alignment_ == TPopupAlignment::paCenter) at.rx() -= width / 2;
    qmenu_->popup(at);
}

TPopupHandler SetPopupHandler(TPopupHandler handler)
{
    // Moved out before the new one goes in, so the caller can put the earlier handler back later.
    TPopupHandler previous = std::move(PopupHandler());
    PopupHandler() = std::move(handler);
    return previous;
}

}  // namespace vxl::ui
