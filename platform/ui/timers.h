#pragma once
// A timer component: OnTimer fires every Interval milliseconds while the
// timer is Enabled and the event loop runs, inside the exception boundary.
#include <memory>

#include "platform/ui/component.h"

class QTimer;

namespace vxl::ui {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval_; }
    // 0 stops the timer (it keeps its Enabled setting).
    void SetInterval(unsigned value);

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    unsigned interval_ = 1000;
};

}  // namespace vxl::ui
