#pragma once
// TRzBackground: a windowless control that paints up to three layers over
// its area, a tiled texture, a two-colour gradient and a picture placed in
// one of five ways, with an optional frame. The gradient's colours are
// resolved to RGB when they are set.
#include <cstdint>

#include "controls/panels/frame_drawing.h"
#include "controls/panels/gradients.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/picture.h"

namespace vxl {

enum class TImageStyle : std::uint8_t { isCenter, isClip, isFill, isStretch, isTiled };

class TRzCustomBackground : public ui::TGraphicControl {
public:
    explicit TRzCustomBackground(ui::TComponent* AOwner);
    ~TRzCustomBackground() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    void SetFrameStyle(TFrameStyle Value);
    // As set; the gradient uses the RGB value it had then.
    TColor GradientColorStart() const { return FColorStartDisp; }
    void SetGradientColorStart(TColor Value);
    TColor GradientColorStop() const { return FColorStopDisp; }
    void SetGradientColorStop(TColor Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    void SetGradientDirection(TGradientDirection Value);
    int GradientSmoothFactor() const { return FGradientSmoothFactor; }
    void SetGradientSmoothFactor(int Value);
    ui::TPicture& Image() { return FImage; }
    TImageStyle ImageStyle() const { return FImageStyle; }
    void SetImageStyle(TImageStyle Value);
    bool ShowGradient() const { return FShowGradient; }
    void SetShowGradient(bool Value);
    bool ShowImage() const { return FShowImage; }
    void SetShowImage(bool Value);
    bool ShowTexture() const { return FShowTexture; }
    void SetShowTexture(bool Value);
    ui::TPicture& Texture() { return FTexture; }

    // Placed on an MDI parent form.
    bool MDIActive() const { return FMDIActive; }
    // The MDI client being painted (nullptr when none is hooked).
    QWidget* MDIClient() const;
    // Keeps alClient while on an MDI parent form, however it is set.
    void SetAlign(ui::TAlign Value) override;
    void SetParent(ui::TWinControl* AParent) override;
    // Paints form's MDI client from now on (done when the background is
    // loaded with the form, or placed on it at run time).
    void HookMDIClient(ui::TCustomForm* Form);

    // Where DrawImage puts a picture of the given size with the current
    // ImageStyle on a control of the current size (empty when nothing is
    // drawn).
    ui::TRect ImageRect(int PictureWidth, int PictureHeight) const;

protected:
    void Loaded() override;
    void Paint() override;
    // Shown or hidden: what the background covers is painted again (on an
    // MDI parent form the client's own background comes back).
    void VisibleChanged() override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual void RefreshBackground();
    virtual void DrawGradient(ui::TCanvas& Canvas);
    virtual void DrawImage(ui::TCanvas& Canvas, ui::TPicture& Picture);
    virtual void DrawTexture(ui::TCanvas& Canvas, ui::TPicture& Picture);

private:
    class TMDIClientHook;
    friend class TMDIClientHook;
    // The frame inset of FrameStyle.
    int FrameInset() const;
    // Texture, gradient and image of the control's size, at the frame
    // inset, then the frame.
    void DrawLayers(ui::TCanvas& Canvas);
    void UnhookMDIClient();

    bool FActive = true;
    bool FMDIActive = false;
    std::unique_ptr<TMDIClientHook> FClientHook;
    TFrameStyle FFrameStyle = TFrameStyle::fsNone;
    TColor FFrameColor = ui::clBtnShadow;
    TColor FColorStart = 0;
    TColor FColorStartDisp = ui::clHotLight;
    TColor FColorStop = 0;
    TColor FColorStopDisp = ui::clActiveCaption;
    TGradientDirection FGradientDirection = TGradientDirection::gdHorizontalEnd;
    int FGradientSmoothFactor = 1;
    bool FShowGradient = true;
    ui::TPicture FImage;
    bool FShowImage = false;
    TImageStyle FImageStyle = TImageStyle::isCenter;
    ui::TPicture FTexture;
    bool FShowTexture = false;
};

class TRzBackground : public TRzCustomBackground {
public:
    using TRzCustomBackground::TRzCustomBackground;
};

}  // namespace vxl
