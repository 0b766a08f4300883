/*
 * Draws an etched group frame and keeps a set of Qt radio buttons in step with one item index.
 * Each button is a hosted control whose owner and parent are the group. A click goes from the Qt
 * widget through ButtonClicked to SetItemIndex, which updates all the buttons and then calls
 * Click. SetItems rebuilds the buttons, so their order and number match the items, and Arrange
 * places them again after a change of items, columns or size.
 */
#include "platform/ui/group_controls.h"

#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace vxl::ui {

// --- TGroupBox --------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner)
{
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint()
{
    TCanvas& c = Canvas();
    c.Brush().Color = Color();
    c.FillRect(ClientRect());
    const std::string caption = Caption();
    const int h = c.TextHeight("Yy");
    // The frame's top edge runs through the middle of the caption line: a text height of 13 puts
    // it 6 pixels down.
    const int top = h / 2;
    const TRect r = ClientRect();
    // Etched frame: shadow, then highlight one pixel in.
    c.Pen().Color = clBtnShadow;
    c.Rectangle(r.Left, r.Top + top, r.Right - 1, r.Bottom - 1);
    c.Pen().Color = clBtnHighlight;
    c.MoveTo(r.Left + 1, r.Bottom - 2);
    c.LineTo(r.Left + 1, r.Top + top + 1);
    c.LineTo(r.Right - 2, r.Top + top + 1);
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Right, r.Bottom - 1);
    c.MoveTo(r.Right - 1, r.Top + top);
    c.LineTo(r.Right - 1, r.Bottom);
    // The caption comes last because it lies over the frame's top edge.
    if (caption.empty()) return;
    c.Brush().Color = Color();
    c.Font().Assign(Font());
    c.Font().SetColor(Enabled() ? Font().Color() : clGrayText);
    c.TextOut(8, 0, caption);
}

void TGroupBox::TextChanged()
{
    TCustomControl::TextChanged();
    Invalidate();
}

void TGroupBox::EnabledChanged()
{
    TCustomControl::EnabledChanged();
    // The caption's colour depends on Enabled.
    Invalidate();
}

// --- TRadioGroup ------------------------------------------------------------

class TRadioGroup::TGroupButton : public THostControl {
public:
    TGroupButton(TComponent* owner, TRadioGroup* group, int index)
        : THostControl(owner), group_(group), index_(index)
    {
        SetParent(group);
    }
    void SetChecked(bool value)
    {
        // Kept here as well, so that a widget made later, or made again, starts in the right
        // state.
        checked_ = value;
        if (auto* b = static_cast<QRadioButton*>(HostedWidgetIfAllocated())) {
            const QSignalBlocker quiet(b);
            b->setChecked(value);
        }
    }

protected:
    QWidget* CreateHostedWidget() override
    {
        auto* b = new QRadioButton;
        // Each radio button sits alone in its own control's widget, so Qt could not exclude the
        // others; the group does that.
        b->setAutoExclusive(false);
        return b;
    }
    void HostedWidgetCreated(QWidget* widget) override
    {
        auto* b = static_cast<QRadioButton*>(widget);
        SetButtonCaption(b, Caption());
        b->setChecked(checked_);
        QObject::connect(b, &QRadioButton::clicked, b, [this, b](bool) {
            const QSignalBlocker quiet(b);
            // Without auto-exclusion a click on a checked button unchecks it. SetItemIndex returns
            // early for an unchanged index, so the check is put back here.
            b->setChecked(true);
            Guarded(this, [this] { group_->ButtonClicked(index_); });
        });
    }
    void TextChanged() override
    {
        if (QWidget* b = HostedWidgetIfAllocated()) SetButtonCaption(b, Caption());
        THostControl::TextChanged();
    }
    // Claims neither arrows nor characters, unlike the THostControl default.
    TDialogCodes DialogCodes() const override { return {}; }

private:
    TRadioGroup* group_;
    int index_;
    bool checked_ = false;
};

TRadioGroup::TRadioGroup(TComponent* owner) : TGroupBox(owner) {}

void TRadioGroup::SetItems(const std::vector<std::string>& items)
{
    for (TGroupButton* b : buttons_) TComponent::Free(b);
    buttons_.clear();
    items_ = items;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* b = Construct<TGroupButton>(this, this, static_cast<int>(i));
        b->SetCaption(items_[i]);
        b->SetEnabled(Enabled());
        buttons_.push_back(b);
    }
    // An index still in range is kept, even if its text differs; otherwise nothing is checked.
    // Click is not called here.
    if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
    Arrange();
}

void TRadioGroup::SetItemIndex(int value)
{
    if (value < -1 || value >= static_cast<int>(items_.size())) value = -1;
    if (value == itemIndex_) return;
    // Stored before Click, so a handler already reads the new index.
    itemIndex_ = value;
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
    Click();
}

void TRadioGroup::SetColumns(int value)
{
    // Arrange divides by the column count, so it must stay at least 1.
    if (value < 1) value = 1;
    if (value == columns_) return;
    columns_ = value;
    Arrange();
}

TWinControl* TRadioGroup::Buttons(int i) const
{
    return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

void TRadioGroup::ButtonClicked(int index)
{
    SetItemIndex(index);
}

void TRadioGroup::Resize()
{
    TGroupBox::Resize();
    Arrange();
}

void TRadioGroup::EnabledChanged()
{
    TGroupBox::EnabledChanged();
    for (TGroupButton* b : buttons_) b->SetEnabled(Enabled());
}

void TRadioGroup::Arrange()
{
    if (buttons_.empty()) return;
    const int count = static_cast<int>(buttons_.size());
    // Rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns_ - 1) / columns_;
    const int top = 14, left = 8;
    const int width = (ClientWidth() - 2 * left) / columns_;
    const int height = std::max(1, (ClientHeight() - top - 4) / rows);
    for (int i = 0; i < count; ++i) {
        // Items run down each column first: with 3 rows, item 4 lands in column 1, row 1.
        const int col = i / rows, row = i % rows;
        buttons_[static_cast<std::size_t>(i)]->SetBounds(left + col * width, top + row * height, width,
                                                         std::min(height, 17));
    }
}

}  // namespace vxl::ui
