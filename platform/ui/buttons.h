#pragma once
// Push button and check box, each on a Qt widget held by the control.
//
// TButton: Return clicks the focused button, or the Default one when no
// button has the focus; Escape clicks the Cancel one (the form's dialog
// keys). A click sets the form's ModalResult to the button's own, when that
// is not mrNone, and fires OnClick.
//
// TCheckBox: a click or the Space key toggles Checked; every change of
// Checked, by the user or the program, fires OnClick once.
#include "platform/ui/host_control.h"

namespace vxl::ui {

class TButton : public THostControl, public IButtonControl {
public:
    explicit TButton(TComponent* owner);

    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    bool IsDefaultButton() const override { return default_; }
    bool IsCancelButton() const override { return cancel_; }
    void PerformClick() override;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override { return {}; }
    bool DialogChar(char16_t ch, TShiftState shift) override;
    void Click() override;
    void TextChanged() override;
    void PublishProperties(TPropList& list) const override;

private:
    void ShowCaption();

    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

class TCheckBox : public THostControl {
public:
    explicit TCheckBox(TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override { return {}; }
    bool DialogChar(char16_t ch, TShiftState shift) override;
    void TextChanged() override;
    void PublishProperties(TPropList& list) const override;

private:
    void ShowState();

    bool checked_ = false;
};

// Shows a caption with '&' access keys on a Qt button without giving Qt a
// shortcut of its own (the form's accelerator step handles those keys).
void SetButtonCaption(QWidget* button, const std::string& caption);

}  // namespace vxl::ui
