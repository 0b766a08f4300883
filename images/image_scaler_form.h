#pragma once
// TfrmImageScaler_XE10: the modal dialog "Image Scaling" in which the user
// edits the display scaling of one image: the scaling mode, inversion, the
// standard-deviation factors, gamma, and black and white levels (or
// contrast and brightness) on two sliders, the image redrawn as values
// change. TCCDImage::ShowImageScaler makes, fills, shows and frees it.
//
// A slider change is handled once its scroll has ended, by a call queued on
// the window (the private message of the window it stands for), so the
// image is redrawn once per change and never inside the scroll itself.
// Every message goes through ShowMessageDlg (an error box with OK). Help
// (the button and F1) has no help file here and does nothing.
#include <cstdint>

#include "foundation/types_records.h"
#include "images/ccd_image.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/group_controls.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/std_controls.h"

namespace vxl {

class TfrmImageScaler_XE10 : public ui::TForm {
public:
    explicit TfrmImageScaler_XE10(ui::TComponent* AOwner);

    // The image edited (set by the caller), the values shown, and the held
    // copy that Reset and Cancel return to (set by the caller).
    TCCDImage* CCDComp = nullptr;
    TScalingData ScaleData{};
    TScalingData HoldSD{};

    void SetEditValues();
    void GetEditValues();
    // 255 for an 8-bit image, 65535 for every other depth.
    std::int32_t GetPhotoMaxValue() const;

    // Event handlers.
    void rgStdDevModeClick(ui::TComponent* Sender);
    void rgScalingModeClick(ui::TComponent* Sender);
    void ckbxInvertClick(ui::TComponent* Sender);
    void btnPreviewClick(ui::TComponent* Sender);
    void ResetBtnClick(ui::TComponent* Sender);
    void btnSetDefaultClick(ui::TComponent* Sender);
    void btnRestoreDefaultClick(ui::TComponent* Sender);
    void bntOKClick(ui::TComponent* Sender);
    void HelpBtnClick(ui::TComponent* Sender);
    void FixValidate(ui::TComponent* Sender);
    void SpinUpClick(ui::TComponent* Sender);
    void SpinDownClick(ui::TComponent* Sender);
    void sbScroll(ui::TComponent* Sender, ui::TScrollCode ScrollCode, int& ScrollPos);
    void FormKeyUp(ui::TComponent* Sender, std::uint16_t& Key, ui::TShiftState Shift);
    void StdDevChanged(ui::TComponent* Sender);
    // The slider named by Tag (0 black, 1 white) was moved.
    void SliderChanged(std::intptr_t Tag);

    // Controls.
    ui::TGroupBox* gboxSD;
    ui::TRadioGroup* rgStdDevMode;
    ui::TLabel* Label1;
    ui::TLabel* Label2;
    ui::TLabel* lblSDNP;
    ui::TLabel* lblSDNM;
    ui::TMaskEdit* meSDNP;
    ui::TMaskEdit* meSDNM;
    ui::TMaskEdit* meSDCP;
    ui::TMaskEdit* meSDCM;
    ui::TSpinButton* spnSDNP;
    ui::TSpinButton* spnSDNM;
    ui::TSpinButton* spnSDCP;
    ui::TSpinButton* spnSDCM;
    ui::TGroupBox* gboxGamma;
    ui::TLabel* lblGamma;
    ui::TMaskEdit* meGamma;
    ui::TSpinButton* spnGamma;
    ui::TLabel* lblBlackCaption;
    ui::TLabel* lblWhiteCaption;
    ui::TScrollBar* sbarBlackLevel;
    ui::TScrollBar* sbarWhiteLevel;
    ui::TLabel* lblBlackValue;
    ui::TLabel* lblWhiteValue;
    ui::TRadioGroup* rgScalingMode;
    ui::TCheckBox* ckbxInvert;
    ui::TButton* btnPreview;
    ui::TButton* ResetBtn;
    ui::TButton* btnSetDefault;
    ui::TButton* btnRestoreDefault;
    ui::TButton* bntOK;
    ui::TButton* btnCancel;
    ui::TButton* HelpBtn;

private:
    void UpdateImage();
    void Spin(ui::TComponent* Sender, double Sign);
    void ShowSliderLabel(std::intptr_t Tag);

    bool SettingValues = false;
    bool FUpdatingImage = false;
};

}  // namespace vxl
