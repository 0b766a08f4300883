#pragma once
// A push button: its caption centred on a raised face, a heavier frame when
// it is the default button. A click (mouse, Space, or Return/Escape as the
// form's default or cancel button) fires OnClick and hands ModalResult to
// the form.
#include "platform/ui/controls.h"

namespace vxl::ui {

class TButton : public TCustomControl, public IButtonControl {
public:
    explicit TButton(TComponent* owner);

    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    bool IsDefaultButton() const override { return default_; }
    bool IsCancelButton() const override { return cancel_; }
    void PerformClick() override { Click(); }

protected:
    void Click() override;
    void Paint() override;
    void KeyPress(char16_t& key) override;
    void EnabledChanged() override;
    void TextChanged() override;
    void PublishProperties(TPropList& list) const override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

}  // namespace vxl::ui
