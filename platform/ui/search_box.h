#pragma once
// An edit with a search button at its right end. Enter in the edit and a
// click on the button fire OnInvokeSearch; Enter goes no further (it does
// not click the form's default button).
#include "platform/ui/edit.h"

namespace vxl::ui {

class TSearchBox : public TCustomEdit {
public:
    explicit TSearchBox(TComponent* owner);

    TNotifyEvent OnInvokeSearch;

protected:
    TDialogCodes DialogCodes() const override;
    void KeyDown(std::uint16_t& key, TShiftState shift) override;
    void HostedWidgetCreated(QWidget* widget) override;
    virtual void InvokeSearch();
};

}  // namespace vxl::ui
