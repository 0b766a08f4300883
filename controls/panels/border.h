#pragma once
// TRzBorder: a control that draws nothing but a frame on its parent's
// surface: an outer frame style, a solid band of BorderWidth pixels and an
// inner frame style, on the chosen sides. Its client area is what lies
// inside the frame; it paints no interior. It can take its frame settings
// from a frame controller.
#include <cstdint>

#include "controls/panels/colors.h"
#include "controls/panels/frame_controller.h"
#include "controls/panels/frame_drawing.h"
#include "platform/ui/controls.h"

namespace vxl {

class TRzBorder : public ui::TGraphicControl, public IRzCustomFramingNotification {
public:
    explicit TRzBorder(ui::TComponent* AOwner);
    ~TRzBorder() override;

    int BevelWidth() const { return FBevelWidth; }
    virtual void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    virtual void SetBorderWidth(int Value);
    TColor BorderColor() const { return FBorderColor; }
    virtual void SetBorderColor(TColor Value);
    TColor BorderHighlight() const { return FBorderHighlight; }
    virtual void SetBorderHighlight(TColor Value);
    TColor BorderShadow() const { return FBorderShadow; }
    virtual void SetBorderShadow(TColor Value);
    TFrameStyleEx BorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TFrameStyleEx BorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    TSides BorderSides() const { return FBorderSides; }
    virtual void SetBorderSides(TSides Value);
    TColor FlatColor() const { return FFlatColor; }
    virtual void SetFlatColor(TColor Value);
    int FlatColorAdjustment() const { return FFlatColorAdjustment; }
    virtual void SetFlatColorAdjustment(int Value);
    TRzFrameController* FrameController() const { return FFrameController; }
    virtual void SetFrameController(TRzFrameController* Value);
    TRzFrameControllerNotifications FrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value)
    {
        FFrameControllerNotifications = Value;
    }

    // The frame controller's settings changed (only while its frame is
    // visible they apply).
    void CustomFramingChanged() override;

protected:
    ui::TRect GetClientRect() const override;
    void Paint() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    // The part of r inside the frame ((0, 0, 0, 0) when the frame does not
    // fit).
    virtual ui::TRect AdjustBorderRect(ui::TRect r) const;
    virtual TColor GetControlColor() const;

private:
    int FBevelWidth = 1;
    TFrameStyleEx FBorderInner = TFrameStyleEx::fsNone;
    TFrameStyleEx FBorderOuter = TFrameStyleEx::fsGroove;
    int FBorderWidth = 0;
    TColor FBorderColor = ui::clBtnFace;
    TColor FBorderHighlight = ui::clBtnHighlight;
    TColor FBorderShadow = ui::clBtnShadow;
    TSides FBorderSides = ui::sdAllSides;
    TColor FFlatColor = ui::clBtnShadow;
    int FFlatColorAdjustment = 30;
    TRzFrameController* FFrameController = nullptr;
    TRzFrameControllerNotifications FFrameControllerNotifications = fccAll;
};

}  // namespace vxl
