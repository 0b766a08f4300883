#pragma once
// An on/off switch: a track with a thumb (left: off, right: on) and the
// caption of the present state beside it. A click, or the Space key while
// it has the focus, flips State; every change of State fires OnClick.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

namespace vxl::ui {

enum class TToggleSwitchState : std::uint8_t { tssOff, tssOn };

class TToggleSwitch : public TCustomControl {
public:
    explicit TToggleSwitch(TComponent* owner);

    TToggleSwitchState State() const { return state_; }
    void SetState(TToggleSwitchState value);
    bool IsOn() const { return state_ == TToggleSwitchState::tssOn; }
    const std::string& CaptionOn() const { return captionOn_; }
    void SetCaptionOn(const std::string& value);
    const std::string& CaptionOff() const { return captionOff_; }
    void SetCaptionOff(const std::string& value);
    // The caption shown now.
    const std::string& StateCaption() const { return IsOn() ? captionOn_ : captionOff_; }
    // The track's rectangle in client coordinates.
    TRect SwitchRect() const;

protected:
    void Paint() override;
    void Click() override;
    void KeyPress(char16_t& key) override;
    void EnabledChanged() override;
    void PublishProperties(TPropList& list) const override;

private:
    TToggleSwitchState state_ = TToggleSwitchState::tssOff;
    std::string captionOn_ = "On";
    std::string captionOff_ = "Off";
};

}  // namespace vxl::ui
