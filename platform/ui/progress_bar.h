#pragma once
// TProgressBar: a horizontal bar showing Position between Min and Max
// (0 and 100 by default). Position set by the program is kept inside the
// range; the user cannot change it.
#include "platform/ui/host_control.h"

namespace vxl::ui {

class TProgressBar : public THostControl {
public:
    explicit TProgressBar(TComponent* owner);

    int Min() const { return min_; }
    int Max() const { return max_; }
    // Min and Max together (Max at least Min); Position is kept inside.
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int value);

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;
    TDialogCodes DialogCodes() const override;

private:
    void ShowPosition();

    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

}  // namespace vxl::ui
