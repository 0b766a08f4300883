/*
 * Keeps three things in step: the entry list, the chosen index with the control's text, and the Qt
 * widget. Program changes update the index and text first and then push them to the widget through
 * FillWidget or ShowSelection. User actions arrive as Qt signals in UserChose and UserTyped, which
 * update the same fields before firing events. The syncing_ flag marks text changes the control
 * makes itself, so TextChanged does not treat them as new input.
 */
#include "platform/ui/combo_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "platform/ui/application.h"
#include "platform/ui/bool_property.h"
#include "platform/ui/component_watch.h"

namespace vxl::ui {

// Tells the control when its list opens and closes.
class TComboBox::TComboWidget : public QComboBox {
public:
    explicit TComboWidget(TComboBox* owner) : owner_(owner) {}

    void showPopup() override
    {
        // The OnDropDown handler may free the control, so the watch is asked before anything else
        // is touched. The event comes before the list shows, which lets a handler fill the entries
        // in time.
        const TComponentWatch self(owner_);
        Guarded(owner_, [this] { FireEvent(owner_->OnDropDown, owner_); });
        if (!self.Alive()) return;
        QComboBox::showPopup();
        open_ = true;
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        // A hide without an open list fires no OnCloseUp.
        if (!open_) return;
        open_ = false;
        // The list closes on the shortcut override of Return or Escape,
        // before the key itself arrives: that key is still the list's.
        closing_ = true;
        // A zero timer runs once control is back in the event loop. With this widget as its
        // context, it is dropped if the widget dies first.
        QTimer::singleShot(0, this, [this] { closing_ = false; });
        Guarded(owner_, [this] { FireEvent(owner_->OnCloseUp, owner_); });
    }
    bool Open() const { return open_; }
    bool OwnsKeys() const { return open_ || closing_; }

private:
    TComboBox* owner_;
    bool open_ = false;
    bool closing_ = false;
};

namespace {

// Sets a flag for the life of a scope.
class TSyncScope {
public:
    // The earlier value is restored rather than false, because scopes nest: FillWidget holds one
    // while ShowSelection opens another.
    explicit TSyncScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~TSyncScope() { flag_ = was_; }
    TSyncScope(const TSyncScope&) = delete;
    TSyncScope& operator=(const TSyncScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

}  // namespace

TComboBox::TComboBox(TComponent* owner) : THostControl(owner), items_(std::make_unique<TStrings>())
{
    SetBounds(0, 0, 145, 23);
    items_->OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox()
{
    // The widget outlives the entries (the host frees it): it tells nothing more.
    if (QWidget* box = HostedWidgetIfAllocated()) box->blockSignals(true);
    // The list is destroyed after this body has run, so it must not call back into a control that
    // is being taken apart.
    items_->OnChange = nullptr;
}

QWidget* TComboBox::CreateHostedWidget()
{
    return new TComboWidget(this);
}

void TComboBox::HostedWidgetCreated(QWidget* widget)
{
    auto* box = static_cast<TComboWidget*>(widget);
    FillWidget();
    // Qt sends activated for a choice by the user, not for setCurrentIndex, and also when the same
    // entry is chosen again.
    QObject::connect(box, &QComboBox::activated, box, [this](int index) {
        Guarded(this, [this, index] { UserChose(index); });
    });
    QObject::connect(box, &QComboBox::editTextChanged, box, [this](const QString& text) {
        Guarded(this, [this, text] { UserTyped(text.toStdString()); });
    });
}

void TComboBox::FillWidget()
{
    auto* box = static_cast<QComboBox*>(HostedWidgetIfAllocated());
    if (!box) return;
    const TSyncScope sync(syncing_);
    // Clearing and adding entries moves Qt's current index, so signals stay blocked and
    // ShowSelection must come last to put the real choice back.
    const QSignalBlocker quiet(box);
    box->setEditable(style_ != TComboBoxStyle::csDropDownList);
    box->setMaxVisibleItems(dropDownCount_);
    box->clear();
    for (const std::string& item : items_->List()) box->addItem(QString::fromStdString(item));
    ShowSelection();
}

void TComboBox::ShowSelection()
{
    auto* box = static_cast<QComboBox*>(HostedWidgetIfAllocated());
    if (!box) return;
    const TSyncScope sync(syncing_);
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(itemIndex_);
    // Setting the index replaces the edit text, with nothing for -1, so typed text has to be
    // written after it.
    if (box->isEditable()) box->setEditText(QString::fromStdString(Text()));
}

void TComboBox::ItemsChanged()
{
    // The chosen entry stays chosen where it can be found again.
    const std::string text = Text();
    // With "b" chosen in a, b, putting a new entry in front moves the index from 1 to 2. If "b" is
    // gone the index becomes -1; an editable box then keeps "b" as plain text, while a drop-down
    // list loses it.
    if (itemIndex_ >= 0) {
        const int found = items_->IndexOf(text);
        itemIndex_ = found;
    }
    if (itemIndex_ < 0 && style_ == TComboBoxStyle::csDropDownList) {
        const TSyncScope sync(syncing_);
        SetText("");
    }
    FillWidget();
}

void TComboBox::SetStyle(TComboBoxStyle value)
{
    if (value == style_) return;
    style_ = value;
    // A drop-down list can show entries alone, so typed text that matches no chosen entry is
    // dropped.
    if (style_ == TComboBoxStyle::csDropDownList) {
        const TSyncScope sync(syncing_);
        SetText(itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string());
    }
    FillWidget();
}

void TComboBox::SetItemIndex(int value)
{
    if (value < -1 || value >= items_->Count()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    {
        // Without the flag TextChanged would look the text up again and, with two equal entries,
        // could settle on the other one.
        const TSyncScope sync(syncing_);
        SetText(value >= 0 ? items_->Strings(value) : std::string());
    }
    ShowSelection();
}

void TComboBox::SetDropDownCount(int value)
{
    if (value == dropDownCount_) return;
    dropDownCount_ = value;
    if (auto* box = static_cast<QComboBox*>(HostedWidgetIfAllocated())) box->setMaxVisibleItems(value);
}

bool TComboBox::DroppedDown() const
{
    auto* box = static_cast<TComboWidget*>(HostedWidgetIfAllocated());
    return box && box->Open();
}

void TComboBox::SetDroppedDown(bool value)
{
    auto* box = static_cast<TComboWidget*>(HostedWidget());
    if (value == box->Open()) return;
    value ? box->showPopup() : box->hidePopup();
}

void TComboBox::Clear()
{
    items_->Clear();
    itemIndex_ = -1;
    // ItemsChanged leaves typed text in an editable box, so it is removed here as well.
    const TSyncScope sync(syncing_);
    SetText("");
    ShowSelection();
}

TDialogCodes TComboBox::DialogCodes() const
{
    TDialogCodes codes = THostControl::DialogCodes();
    const auto* box = static_cast<TComboWidget*>(HostedWidgetIfAllocated());
    // The key that closes the list still counts as the list's own, so it does not also press the
    // form's default or cancel button.
    if (box && box->OwnsKeys()) codes.insert(TDialogCode::dcWantAllKeys);
    return codes;
}

void TComboBox::TextChanged()
{
    THostControl::TextChanged();
    if (syncing_) return;
    // Text set by the program: the entry of that text, else (csDropDown)
    // the text alone.
    itemIndex_ = items_->IndexOf(Text());
    // With entries red and blue, setting "green" on a drop-down list leaves index -1 and an empty
    // text.
    if (itemIndex_ < 0 && style_ == TComboBoxStyle::csDropDownList && !Text().empty()) {
        const TSyncScope sync(syncing_);
        SetText("");
    }
    ShowSelection();
}

void TComboBox::UserChose(int index)
{
    if (index < 0 || index >= items_->Count()) return;
    itemIndex_ = index;
    {
        const TSyncScope sync(syncing_);
        SetText(items_->Strings(index));
    }
    // Index and text are already updated, so handlers read the new choice. Click may free the
    // control, hence the check before OnSelect is read.
    const TComponentWatch self(this);
    Click();
    if (!self.Alive()) return;
    if (OnSelect)
        FireEvent(OnSelect, this);
    else
        FireEvent(OnChange, this);
}

void TComboBox::UserTyped(const std::string& text)
{
    // Text the control already holds is an echo, not typing, and fires nothing.
    if (syncing_ || text == Text()) return;
    {
        const TSyncScope sync(syncing_);
        SetText(text);
    }
    itemIndex_ = items_->IndexOf(text);
    FireEvent(OnChange, this);
}

void TComboBox::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    // The names stand in the order of the enumeration, since a value is looked up by its position.
    list.push_back(OrdProperty<TComboBox, TComboBoxStyle>("Style", TTypeKind::tkEnumeration, &TComboBox::Style,
                                                          &TComboBox::SetStyle,
                                                          {"csDropDown", "csSimple", "csDropDownList"}));
    list.push_back(ObjectProperty<TComboBox, TStrings>(
        "Items", static_cast<const TStrings& (TComboBox::*)() const>(&TComboBox::Items)));
    list.push_back(BoolProperty<TComboBox>("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted));
    // Items is listed earlier: code that applies properties in list order needs the entries first,
    // because SetItemIndex turns an index beyond them into -1.
    list.push_back(OrdProperty<TComboBox, int>("ItemIndex", TTypeKind::tkInteger, &TComboBox::ItemIndex,
                                               &TComboBox::SetItemIndex));
    list.push_back(OrdProperty<TComboBox, int>("DropDownCount", TTypeKind::tkInteger, &TComboBox::DropDownCount,
                                               &TComboBox::SetDropDownCount));
    list.push_back(StrProperty<TControl>("Text", &TControl::Text, &TControl::SetText));
}

}  // namespace vxl::ui
