/*
 * Connects push buttons and check boxes to Qt widgets that may not exist yet. The fields hold the
 * state; ShowCaption and ShowState copy it to the widget once it is created and after later
 * changes. User clicks come back through the widget's clicked signal, program calls and
 * accelerators go straight to the control, and both ways end in Click.
 */
#include "platform/ui/buttons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QPushButton>

#include "platform/ui/application.h"
#include "platform/ui/bool_property.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"

namespace vxl::ui {

void SetButtonCaption(QWidget* button, const std::string& caption)
{
    // setText makes a shortcut from the '&' in the text, so the shortcut must be cleared after it,
    // each time.
    auto* b = static_cast<QAbstractButton*>(button);
    b->setText(QString::fromStdString(DisplayText(caption)));
    b->setShortcut(QKeySequence());
}

namespace {

// The user's clicks reach the control through the widget's own signal, so
// the control itself makes no click of mouse events.
void NoClickEvents(TControl* control)
{
    TControlStyle style = control->ControlStyle();
    style.erase(TControlStyleItem::csClickEvents);
    control->SetControlStyle(style);
}

}  // namespace

// --- TButton ----------------------------------------------------------------

TButton::TButton(TComponent* owner) : THostControl(owner)
{
    NoClickEvents(this);
    SetBounds(0, 0, 75, 25);
}

QWidget* TButton::CreateHostedWidget()
{
    auto* b = new QPushButton;
    // An auto-default button would become a dialog's default by taking the focus; here only
    // default_ decides.
    b->setAutoDefault(false);
    return b;
}

void TButton::HostedWidgetCreated(QWidget* widget)
{
    auto* b = static_cast<QPushButton*>(widget);
    ShowCaption();
    // With the widget as context, the connection ends when the widget does.
    QObject::connect(b, &QPushButton::clicked, b, [this] { Guarded(this, [this] { Click(); }); });
}

void TButton::ShowCaption()
{
    // No widget yet: HostedWidgetCreated calls this again, so nothing is lost.
    auto* b = static_cast<QPushButton*>(HostedWidgetIfAllocated());
    if (!b) return;
    SetButtonCaption(b, Caption());
    b->setDefault(default_);
}

void TButton::SetDefault(bool value)
{
    if (value == default_) return;
    default_ = value;
    ShowCaption();
}

void TButton::SetCancel(bool value)
{
    cancel_ = value;
}

void TButton::TextChanged()
{
    ShowCaption();
    THostControl::TextChanged();
}

void TButton::PerformClick()
{
    if (Enabled()) Click();
}

void TButton::Click()
{
    // The form gets the result before the inherited Click runs, so a handler can still replace it,
    // and no member is read after a handler that may destroy the button.
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    THostControl::Click();
}

bool TButton::DialogChar(char16_t ch, TShiftState)
{
    if (!IsAccel(ch, Caption()) || !CanFocus()) return false;
    // Moving the focus can run handlers that destroy the button. The key still counts as handled
    // then.
    const TComponentWatch self(this);
    SetFocus(TFocusReason::frAccelerator);
    if (self.Alive()) PerformClick();
    return true;
}

void TButton::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    list.push_back(StrProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption));
    list.push_back(BoolProperty<TButton>("Default", &TButton::Default, &TButton::SetDefault));
    list.push_back(BoolProperty<TButton>("Cancel", &TButton::Cancel, &TButton::SetCancel));
    list.push_back(OrdProperty<TButton, TModalResult>("ModalResult", TTypeKind::tkInteger, &TButton::ModalResult,
                                                      &TButton::SetModalResult));
}

// --- TCheckBox --------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : THostControl(owner)
{
    NoClickEvents(this);
    SetBounds(0, 0, 97, 17);
}

QWidget* TCheckBox::CreateHostedWidget()
{
    return new QCheckBox;
}

void TCheckBox::HostedWidgetCreated(QWidget* widget)
{
    auto* b = static_cast<QCheckBox*>(widget);
    ShowState();
    QObject::connect(b, &QCheckBox::clicked, b, [this](bool checked) {
        // Qt has already toggled the widget, so checked differs from checked_ and SetChecked goes
        // on to fire the click.
        Guarded(this, [this, checked] { SetChecked(checked); });
    });
}

void TCheckBox::ShowState()
{
    auto* b = static_cast<QCheckBox*>(HostedWidgetIfAllocated());
    if (!b) return;
    // setChecked emits toggled; blocking it leaves SetChecked as the one place that reports a
    // change.
    const QSignalBlocker quiet(b);
    SetButtonCaption(b, Caption());
    b->setChecked(checked_);
}

void TCheckBox::SetChecked(bool value)
{
    if (value == checked_) return;
    // The field and the widget agree before Click runs, and Click comes last because a handler may
    // destroy the control or call SetChecked again.
    checked_ = value;
    ShowState();
    Click();
}

void TCheckBox::TextChanged()
{
    ShowState();
    THostControl::TextChanged();
}

bool TCheckBox::DialogChar(char16_t ch, TShiftState)
{
    if (!IsAccel(ch, Caption()) || !CanFocus()) return false;
    const TComponentWatch self(this);
    SetFocus(TFocusReason::frAccelerator);
    if (self.Alive()) SetChecked(!checked_);
    return true;
}

void TCheckBox::PublishProperties(TPropList& list) const
{
    THostControl::PublishProperties(list);
    list.push_back(StrProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption));
    list.push_back(BoolProperty<TCheckBox>("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked));
}

}  // namespace vxl::ui
