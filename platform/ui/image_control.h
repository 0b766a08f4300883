#pragma once
// A picture on its parent's surface: at the top-left corner, centred
// (Center), or stretched over the whole control (Stretch, which wins).
#include "platform/ui/controls.h"
#include "platform/ui/picture.h"

namespace vxl::ui {

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture& Picture() { return picture_; }
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    // Where the picture is drawn, in client coordinates.
    TRect DestRect() const;

protected:
    void Paint() override;
    void PublishProperties(TPropList& list) const override;

private:
    TPicture picture_;
    bool center_ = false;
    bool stretch_ = false;
};

}  // namespace vxl::ui
