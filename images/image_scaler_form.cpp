/*
 * Builds the image scaling dialog in code and moves the scaling between three places: the
 * controls, ScaleData and the data held by the image. SetEditValues goes from image to controls
 * and GetEditValues from controls to image; handlers that change the picture then call
 * DisplayImage. SettingValues and FUpdatingImage keep these paths from running inside themselves.
 * CCDComp must be set before the first SetEditValues, and HoldSD before the dialog is shown,
 * because Cancel puts HoldSD back into the image. Without an image the transfers do nothing.
 */
#include "images/image_scaler_form.h"

#include <cmath>

#include "foundation/message_dialogs.h"
#include "platform/rtl/conversions.h"
#include "platform/rtl/format_float.h"
#include "platform/ui/application.h"
#include "platform/ui/types.h"

namespace vxl {

namespace {

// Halves to the even neighbour.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

std::string PadLeft(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string NoBlanks(std::string s)
{
    std::erase(s, ' ');
    return s;
}

// Text is written and read with a point whatever the system's locale, so what FactorText writes
// can be read back.
rtl::TFormatSettings PointSettings()
{
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = '.';
    return fs;
}

// The text of a sigma factor (tags 0 to 3) or of gamma (tag 4).
std::string FactorText(double value, std::intptr_t tag)
{
    // The padding lines the numbers up: 1.5 becomes " 1.50" for a sigma factor and " 1.500" for
    // gamma. Readers of the edits strip it with NoBlanks.
    return tag == 4 ? PadLeft(rtl::FormatFloat("#0.000", value, PointSettings()), 6)
                    : PadLeft(rtl::FormatFloat("#0.00", value, PointSettings()), 5);
}

// Both ends count. The lower limit is the smallest step the text format can show, so 0 is refused.
bool InRange(double value, std::intptr_t tag) { return value >= (tag == 4 ? 0.001 : 0.01) && value <= 15; }

void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {ui::TMsgDlgBtn::mbOK}, ui::TMsgDlgBtn::mbOK, ui::TMsgDlgType::mtError, 0, 0, 0);
}

template <class T>
T* Place(ui::TWinControl* parent, ui::TComponent* owner, const char* name, int left, int top, int width, int height)
{
    auto* c = ui::Construct<T>(owner);
    c->SetName(name);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    return c;
}

}  // namespace

TfrmImageScaler_XE10::TfrmImageScaler_XE10(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    SetName("frmImageScaler_XE10");
    SetCaption("Image Scaling");
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetBorderIcons({});
    SetFormStyle(ui::TFormStyle::fsStayOnTop);
    SetPosition(ui::TPosition::poScreenCenter);
    SetClientWidth(330);
    SetClientHeight(311);

    gboxSD = Place<ui::TGroupBox>(this, this, "gboxSD", 6, 4, 160, 150);
    gboxSD->SetCaption(" Standard Deviation ");
    rgStdDevMode = Place<ui::TRadioGroup>(gboxSD, this, "rgStdDevMode", 8, 18, 146, 40);
    rgStdDevMode->SetCaption(" Mode ");
    rgStdDevMode->SetColumns(2);
    rgStdDevMode->SetItems({"Normal", "Comp"});
    rgStdDevMode->SetItemIndex(0);
    Label1 = Place<ui::TLabel>(gboxSD, this, "Label1", 28, 66, 50, 15);
    Label1->SetCaption("Normal");
    Label2 = Place<ui::TLabel>(gboxSD, this, "Label2", 84, 66, 72, 15);
    Label2->SetCaption("Compressed");
    lblSDNP = Place<ui::TLabel>(gboxSD, this, "lblSDNP", 10, 84, 16, 22);
    lblSDNP->SetCaption("+");
    lblSDNM = Place<ui::TLabel>(gboxSD, this, "lblSDNM", 10, 114, 16, 22);
    lblSDNM->SetCaption("\xE2\x80\x93");
    for (ui::TLabel* l : {lblSDNP, lblSDNM}) {
        l->Font().SetSize(12);
        l->Font().SetStyle({ui::TFontStyle::fsBold});
    }
    meSDNP = Place<ui::TMaskEdit>(gboxSD, this, "meSDNP", 28, 86, 44, 21);
    meSDNM = Place<ui::TMaskEdit>(gboxSD, this, "meSDNM", 28, 116, 44, 21);
    meSDCP = Place<ui::TMaskEdit>(gboxSD, this, "meSDCP", 88, 86, 44, 21);
    meSDCM = Place<ui::TMaskEdit>(gboxSD, this, "meSDCM", 88, 116, 44, 21);
    spnSDNP = Place<ui::TSpinButton>(gboxSD, this, "spnSDNP", 72, 86, 14, 21);
    spnSDNM = Place<ui::TSpinButton>(gboxSD, this, "spnSDNM", 72, 116, 14, 21);
    spnSDCP = Place<ui::TSpinButton>(gboxSD, this, "spnSDCP", 132, 86, 14, 21);
    spnSDCM = Place<ui::TSpinButton>(gboxSD, this, "spnSDCM", 132, 116, 14, 21);

    gboxGamma = Place<ui::TGroupBox>(this, this, "gboxGamma", 6, 158, 160, 48);
    gboxGamma->SetCaption(" Gamma/Log");
    lblGamma = Place<ui::TLabel>(gboxGamma, this, "lblGamma", 10, 21, 40, 15);
    lblGamma->SetCaption("Gamma");
    meGamma = Place<ui::TMaskEdit>(gboxGamma, this, "meGamma", 60, 18, 60, 21);
    spnGamma = Place<ui::TSpinButton>(gboxGamma, this, "spnGamma", 120, 18, 14, 21);

    // The tag chooses text format, limits and spin step, so these lists must stay in the same
    // order: two normal factors, two compressed ones, gamma.
    const std::intptr_t tags[] = {0, 1, 2, 3, 4};
    ui::TMaskEdit* edits[] = {meSDNP, meSDNM, meSDCP, meSDCM, meGamma};
    ui::TSpinButton* spins[] = {spnSDNP, spnSDNM, spnSDCP, spnSDCM, spnGamma};
    for (int i = 0; i < 5; ++i) {
        edits[i]->SetTag(tags[i]);
        if (i == 0) edits[i]->SetMaxLength(5);
        edits[i]->OnExit = [this](ui::TComponent* s) { FixValidate(s); };
        // Spin finds the edit to change through this link.
        spins[i]->SetFocusControl(edits[i]);
        spins[i]->OnUpClick = [this](ui::TComponent* s) { SpinUpClick(s); };
        spins[i]->OnDownClick = [this](ui::TComponent* s) { SpinDownClick(s); };
    }

    rgScalingMode = Place<ui::TRadioGroup>(this, this, "rgScalingMode", 172, 4, 152, 150);
    rgScalingMode->SetCaption(" Scaling Mode ");
    rgScalingMode->SetItems({"StdDev", "Bright/Contrast", "Stretch", "Gamma", "Log", "Gamma/Log"});
    rgScalingMode->SetItemIndex(0);
    ckbxInvert = Place<ui::TCheckBox>(this, this, "ckbxInvert", 178, 166, 97, 17);
    ckbxInvert->SetCaption("Invert");

    lblBlackCaption = Place<ui::TLabel>(this, this, "lblBlackCaption", 8, 211, 60, 15);
    lblBlackCaption->SetCaption("Black");
    lblWhiteCaption = Place<ui::TLabel>(this, this, "lblWhiteCaption", 8, 233, 60, 15);
    lblWhiteCaption->SetCaption("White");
    // Positions are thousandths of full scale, which lets the same sliders serve both pixel
    // ranges. The tags 0 and 1 reach SliderChanged by way of sbScroll.
    sbarBlackLevel = Place<ui::TScrollBar>(this, this, "sbarBlackLevel", 72, 210, 196, 17);
    sbarBlackLevel->SetTag(0);
    sbarBlackLevel->SetParams(0, 0, 1000);
    sbarWhiteLevel = Place<ui::TScrollBar>(this, this, "sbarWhiteLevel", 72, 232, 196, 17);
    sbarWhiteLevel->SetTag(1);
    sbarWhiteLevel->SetParams(100, 1, 1000);
    for (ui::TScrollBar* bar : {sbarBlackLevel, sbarWhiteLevel}) bar->SetLargeChange(5);
    lblBlackValue = Place<ui::TLabel>(this, this, "lblBlackValue", 276, 211, 50, 15);
    lblBlackValue->SetCaption("0");
    lblWhiteValue = Place<ui::TLabel>(this, this, "lblWhiteValue", 276, 233, 50, 15);
    lblWhiteValue->SetCaption("100");
    for (ui::TLabel* l : {lblBlackValue, lblWhiteValue}) l->Font().SetStyle({ui::TFontStyle::fsBold});

    // Two rows of buttons, the action row and OK, Cancel and Help below
    // its last three, each as wide as its caption needs in the window's
    // face ("Restore Default" the widest).
    btnPreview = Place<ui::TButton>(this, this, "btnPreview", 6, 252, 56, 25);
    btnPreview->SetCaption("&Preview");
    ResetBtn = Place<ui::TButton>(this, this, "ResetBtn", 66, 252, 56, 25);
    ResetBtn->SetCaption("&Reset");
    btnSetDefault = Place<ui::TButton>(this, this, "btnSetDefault", 126, 252, 90, 25);
    btnSetDefault->SetCaption("Make Default");
    btnRestoreDefault = Place<ui::TButton>(this, this, "btnRestoreDefault", 220, 252, 104, 25);
    btnRestoreDefault->SetCaption("Restore Default");
    bntOK = Place<ui::TButton>(this, this, "bntOK", 66, 282, 56, 25);
    bntOK->SetCaption("OK");
    btnCancel = Place<ui::TButton>(this, this, "btnCancel", 126, 282, 90, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    // ShowImageScaler tests for this result to decide whether to put the held scaling back.
    btnCancel->SetModalResult(ui::mrCancel);
    HelpBtn = Place<ui::TButton>(this, this, "HelpBtn", 220, 282, 104, 25);
    HelpBtn->SetCaption("&Help");

    // Attached once all controls exist: rgScalingModeClick, for one, uses sliders and captions
    // that are built after its radio group.
    rgStdDevMode->OnClick = [this](ui::TComponent* s) { rgStdDevModeClick(s); };
    rgScalingMode->OnClick = [this](ui::TComponent* s) { rgScalingModeClick(s); };
    ckbxInvert->OnClick = [this](ui::TComponent* s) { ckbxInvertClick(s); };
    btnPreview->OnClick = [this](ui::TComponent* s) { btnPreviewClick(s); };
    ResetBtn->OnClick = [this](ui::TComponent* s) { ResetBtnClick(s); };
    btnSetDefault->OnClick = [this](ui::TComponent* s) { btnSetDefaultClick(s); };
    btnRestoreDefault->OnClick = [this](ui::TComponent* s) { btnRestoreDefaultClick(s); };
    bntOK->OnClick = [this](ui::TComponent* s) { bntOKClick(s); };
    HelpBtn->OnClick = [this](ui::TComponent* s) { HelpBtnClick(s); };
    OnKeyUp = [this](ui::TComponent* s, std::uint16_t& key, ui::TShiftState shift) { FormKeyUp(s, key, shift); };
    // The controls start as the first scaling mode shows them.
    rgScalingModeClick(rgScalingMode);
}

std::int32_t TfrmImageScaler_XE10::GetPhotoMaxValue() const
{
    return CCDComp && CCDComp->BitsPerPixel() == 8 ? 255 : 65535;
}

// Loads the image's scaling into ScaleData and from there into the controls. The slider formulas
// are the reverse of those in GetEditValues. Does nothing without an image or when called from
// within itself.
void TfrmImageScaler_XE10::SetEditValues()
{
    if (SettingValues || !CCDComp) return;
    // While this is set, a handler fired by the assignments below cannot send half-loaded values
    // back through GetEditValues. Done clears the flag on every way out, the early return
    // included.
    SettingValues = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{SettingValues};
    ScaleData = CCDComp->ScalingData();
    const double f = GetPhotoMaxValue(), h = GetPhotoMaxValue() / 2;
    ckbxInvert->SetChecked(ScaleData.Invert);
    rgStdDevMode->SetItemIndex(static_cast<int>(ScaleData.SDMode));
    meSDNP->SetText(FactorText(ScaleData.PlusSigmaN, 0));
    meSDNM->SetText(FactorText(ScaleData.MinusSigmaN, 1));
    meSDCP->SetText(FactorText(ScaleData.PlusSigmaC, 2));
    meSDCM->SetText(FactorText(ScaleData.MinusSigmaC, 3));
    meGamma->SetText(FactorText(ScaleData.Gamma, 4));
    // The radio items count from 0 and the modes from 1.
    rgScalingMode->SetItemIndex(static_cast<int>(ScaleData.Mode) - 1);
    // Disabled sliders keep their positions and labels.
    if (!sbarBlackLevel->Enabled()) return;
    if (ScaleData.Mode == TScalingMode::smBriteContrast) {
        // Contrast 0 to 10 spreads over the slider, so 5 stands at 500. Brightness is centred:
        // with full scale 65535, BrightK 0 gives 32767 * 1000 / 65535, rounded to 500.
        sbarBlackLevel->SetPosition(Nearest(ScaleData.ContrastK * 1000 / 10));
        sbarWhiteLevel->SetPosition(Nearest((ScaleData.BrightK + h) * 1000 / f));
    } else {
        sbarBlackLevel->SetPosition(Nearest(ScaleData.BlackLevel * 1000 / f));
        sbarWhiteLevel->SetPosition(Nearest(ScaleData.WhiteLevel * 1000 / f));
    }
    ShowSliderLabel(0);
    ShowSliderLabel(1);
}

void TfrmImageScaler_XE10::ShowSliderLabel(std::intptr_t Tag)
{
    const int pos = Tag == 0 ? sbarBlackLevel->Position() : sbarWhiteLevel->Position();
    ui::TLabel* label = Tag == 0 ? lblBlackValue : lblWhiteValue;
    // Contrast and brightness show as percent, 500 as 50. Levels show in pixel units: 500 of 65535
    // is 32767.5, rounded to 32768, the even neighbour.
    if (rgScalingMode->ItemIndex() == 1)
        label->SetCaption(std::to_string(pos / 10));
    else
        label->SetCaption(std::to_string(Nearest(pos / 1000.0 * GetPhotoMaxValue())));
}

// Reads the controls into ScaleData and hands it to the image; a caller that wants a redraw calls
// DisplayImage afterwards. Mode and inversion enter ScaleData before the numbers are parsed. One
// bad number then stops the rest, and the image keeps its former scaling.
void TfrmImageScaler_XE10::GetEditValues()
{
    if (SettingValues || !CCDComp) return;
    ScaleData.Invert = ckbxInvert->Checked();
    ScaleData.Mode = static_cast<TScalingMode>(rgScalingMode->ItemIndex() + 1);
    ScaleData.SDMode = static_cast<TStdDevMode>(std::max(0, rgStdDevMode->ItemIndex()));
    double values[5];
    // Gamma comes first here, unlike in the constructor's lists; the assignments from values below
    // depend on this order.
    ui::TMaskEdit* edits[] = {meGamma, meSDNP, meSDNM, meSDCP, meSDCM};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        const std::string text = NoBlanks(edits[i]->Text());
        edits[i]->SetText(text);
        // The conversion stands left of && so that it runs for every edit, even after one has
        // failed.
        ok = rtl::TryStrToFloat(text, values[i], PointSettings()) && ok;
    }
    if (!ok) {
        ShowError("One of the numeric input controls has an invalid entry");
        return;
    }
    ScaleData.Gamma = values[0];
    ScaleData.PlusSigmaN = values[1];
    ScaleData.MinusSigmaN = values[2];
    ScaleData.PlusSigmaC = values[3];
    ScaleData.MinusSigmaC = values[4];
    const double f = GetPhotoMaxValue(), h = GetPhotoMaxValue() / 2;
    const double black = sbarBlackLevel->Position() / 1000.0, white = sbarWhiteLevel->Position() / 1000.0;
    if (ScaleData.Mode == TScalingMode::smBriteContrast) {
        ScaleData.ContrastK = black * 10;
        // h is a whole number, 32767 for full scale 65535, so slider 500 gives 32767.5 - 32767 =
        // 0.5.
        ScaleData.BrightK = white * f - h;
    } else {
        ScaleData.BlackLevel = black * f;
        ScaleData.WhiteLevel = white * f;
    }
    // In contrast mode the levels are those already in ScaleData, as the sliders then stand for
    // other values.
    ScaleData.Range = ScaleData.WhiteLevel - ScaleData.BlackLevel;
    ScaleData.Slope = ScaleData.Range / 256;
    CCDComp->SetScalingData(ScaleData);
}

// Enables the controls the mode uses, puts enabled sliders at the mode's starting positions, then
// stores the values and redraws. In the constructor there is no image yet, so only the controls
// change.
void TfrmImageScaler_XE10::rgScalingModeClick(ui::TComponent*)
{
    const int i = rgScalingMode->ItemIndex();
    gboxSD->SetEnabled(i == 0);
    const bool gamma = i == 3 || i == 5;
    gboxGamma->SetEnabled(gamma);
    meGamma->SetEnabled(gamma);
    lblGamma->SetEnabled(gamma);
    for (ui::TScrollBar* bar : {sbarBlackLevel, sbarWhiteLevel}) {
        // Must come before the position steps below, which skip disabled sliders.
        bar->SetEnabled(i != 0);
        if (i != 0)
            bar->OnScroll = [this](ui::TComponent* s, ui::TScrollCode c, int& p) { sbScroll(s, c, p); };
        else
            bar->OnScroll = nullptr;
    }
    if (i == 1) {
        lblBlackCaption->SetCaption("Contrast");
        lblWhiteCaption->SetCaption("Brightness");
        if (sbarBlackLevel->Enabled()) {
            sbarBlackLevel->SetPosition(sbarBlackLevel->Max() / 2);
            sbarWhiteLevel->SetPosition(sbarWhiteLevel->Max() / 2);
        }
    } else {
        lblBlackCaption->SetCaption("Black");
        lblWhiteCaption->SetCaption("White");
        if (sbarBlackLevel->Enabled()) {
            sbarBlackLevel->SetPosition(sbarBlackLevel->Max() / 10);
            sbarWhiteLevel->SetPosition(sbarWhiteLevel->Max() / 2);
        }
    }
    GetEditValues();
    // GetEditValues leaves the slider labels alone; reading the image back brings those of enabled
    // sliders up to date.
    SetEditValues();
    if (CCDComp) CCDComp->DisplayImage();
}

void TfrmImageScaler_XE10::rgStdDevModeClick(ui::TComponent*)
{
    // After an invalid entry nothing is stored, and the redraw shows the former scaling.
    GetEditValues();
    if (CCDComp) CCDComp->DisplayImage();
}

void TfrmImageScaler_XE10::StdDevChanged(ui::TComponent* Sender) { rgStdDevModeClick(Sender); }

void TfrmImageScaler_XE10::ckbxInvertClick(ui::TComponent*)
{
    if (!CCDComp) return;
    // Works on the image's own copy, so a half-typed number in an edit neither blocks the
    // inversion nor gets stored by it. ScaleData catches up at the next transfer.
    TScalingData sd = CCDComp->ScalingData();
    sd.Invert = ckbxInvert->Checked();
    CCDComp->SetScalingData(sd);
    CCDComp->DisplayImage();
}

void TfrmImageScaler_XE10::sbScroll(ui::TComponent* Sender, ui::TScrollCode ScrollCode, int&)
{
    if (ScrollCode != ui::TScrollCode::scEndScroll || SettingValues) return;
    const std::intptr_t tag = Sender->Tag();
    // The tag is copied, so the queued call does not depend on Sender.
    ui::PostCall(this, [this, tag] { SliderChanged(tag); });
}

void TfrmImageScaler_XE10::SliderChanged(std::intptr_t Tag)
{
    ShowSliderLabel(Tag);
    // Gives the new label a chance to paint before the redraw starts.
    ui::Application().ProcessMessages();
    // Black must stay below white, and equal counts as crossed; the sliders then return to 100 and
    // 500. Contrast and brightness are independent of each other and skip this.
    if (rgScalingMode->ItemIndex() != 1 && sbarBlackLevel->Position() >= sbarWhiteLevel->Position()) {
        sbarWhiteLevel->SetPosition(sbarWhiteLevel->Max() / 2);
        sbarBlackLevel->SetPosition(sbarBlackLevel->Max() / 10);
        lblBlackValue->SetCaption(rtl::FormatFloat("######0", ScaleData.BlackLevel, PointSettings()));
        lblWhiteValue->SetCaption(rtl::FormatFloat("######0", ScaleData.WhiteLevel, PointSettings()));
    }
    if (CCDComp) UpdateImage();
}

void TfrmImageScaler_XE10::UpdateImage()
{
    // A call that arrives while the image is being drawn is dropped, not queued.
    if (FUpdatingImage || !CCDComp) return;
    FUpdatingImage = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FUpdatingImage};
    GetEditValues();
    CCDComp->DisplayImage();
}

// Runs when an edit loses focus and changes only its text: a valid 2 in a sigma edit becomes "
// 2.00", while the image waits for the next GetEditValues.
void TfrmImageScaler_XE10::FixValidate(ui::TComponent* Sender)
{
    auto* edit = dynamic_cast<ui::TMaskEdit*>(Sender);
    if (!edit) return;
    const std::intptr_t tag = edit->Tag();
    const std::string text = NoBlanks(edit->Text());
    double value = 0;
    if (!rtl::TryStrToFloat(text, value, PointSettings())) {
        ShowError("Value is not a valid number");
        return;
    }
    if (!InRange(value, tag)) {
        ShowError("Value out of range");
        // Focus returns with the text selected, so that typing replaces it.
        edit->SetFocus();
        edit->SelectAll();
        return;
    }
    edit->SetText(FactorText(value, tag));
}

// Moves the linked edit by one step, up for Sign 1 and down for -1. The image is not touched.
void TfrmImageScaler_XE10::Spin(ui::TComponent* Sender, double Sign)
{
    auto* spin = dynamic_cast<ui::TSpinButton*>(Sender);
    auto* edit = spin ? dynamic_cast<ui::TMaskEdit*>(spin->FocusControl()) : nullptr;
    if (!edit) return;
    const std::intptr_t tag = edit->Tag();
    double value = 0;
    if (!rtl::TryStrToFloat(NoBlanks(edit->Text()), value, PointSettings())) {
        ShowError("Exception converting to double");
        edit->SetFocus();
        edit->SelectAll();
        return;
    }
    const double step = tag <= 1 ? 0.5 : (tag <= 3 ? 0.01 : 0.001);
    // On the shown decimals, so that steps do not gather binary error.
    const double decimals = tag == 4 ? 1000 : 100;
    // A normal factor of 3.00 goes up to 350 / 100 = 3.50; a gamma of 1.000 goes down to 999 /
    // 1000 = 0.999.
    const double next = std::nearbyint((value + Sign * step) * decimals) / decimals;
    // A step past a limit is dropped without a message: 14.80 stays, as 15.30 exceeds 15.
    if (InRange(next, tag)) edit->SetText(FactorText(next, tag));
}

void TfrmImageScaler_XE10::SpinUpClick(ui::TComponent* Sender) { Spin(Sender, 1); }

void TfrmImageScaler_XE10::SpinDownClick(ui::TComponent* Sender) { Spin(Sender, -1); }

void TfrmImageScaler_XE10::btnPreviewClick(ui::TComponent*)
{
    btnPreview->SetEnabled(false);
    // The destructor enables the button again even when drawing throws.
    struct Enable {
        ui::TButton* button;
        ~Enable() { button->SetEnabled(true); }
    } enable{btnPreview};
    UpdateImage();
}

void TfrmImageScaler_XE10::ResetBtnClick(ui::TComponent*)
{
    if (!CCDComp) return;
    ui::Application().ProcessMessages();
    ScaleData = HoldSD;
    CCDComp->SetScalingData(HoldSD);
    SetEditValues();
    rgScalingModeClick(rgScalingMode);
    ui::Application().ProcessMessages();
    UpdateImage();
}

void TfrmImageScaler_XE10::btnSetDefaultClick(ui::TComponent*)
{
    if (!CCDComp) return;
    GetEditValues();
    CCDComp->DisplayImage();
    // From here on Cancel returns to these values, not to those from before the dialog.
    HoldSD = CCDComp->ScalingData();
}

void TfrmImageScaler_XE10::btnRestoreDefaultClick(ui::TComponent*)
{
    if (!CCDComp) return;
    CCDComp->SetDefaultScalingData();
    ScaleData = CCDComp->ScalingData();
    SetEditValues();
    GetEditValues();
    CCDComp->DisplayImage();
    ui::Application().ProcessMessages();
    HoldSD = CCDComp->ScalingData();
}

void TfrmImageScaler_XE10::bntOKClick(ui::TComponent*)
{
    // The controls are read before the modal result ends the dialog, since ShowImageScaler frees
    // the form soon after ShowModal returns.
    GetEditValues();
    SetModalResult(ui::mrOk);
}

// There is no help file; the topic (context 22) is not shown.
void TfrmImageScaler_XE10::HelpBtnClick(ui::TComponent*) {}

void TfrmImageScaler_XE10::FormKeyUp(ui::TComponent* Sender, std::uint16_t& Key, ui::TShiftState)
{
    if (Key != ui::VK_F1) return;
    HelpBtnClick(Sender);
    Key = 0;
}

std::int32_t TCCDImage::ShowImageScaler()
{
    auto* form = ui::Construct<TfrmImageScaler_XE10>(this);
    FShowingScaler = true;
    struct Done {
        TCCDImage* image;
        TfrmImageScaler_XE10* form;
        ~Done()
        {
            // Runs on a normal return and on an exception; the form is gone before the flag is
            // cleared.
            ui::TComponent::Free(form);
            image->FShowingScaler = false;
        }
    } done{this, form};
    // Has to happen before SetEditValues, which copies the scaling data into the controls.
    if (FScalingData.CalcOnLoad || FScalingData.MeanValue < 0) RecomputeScalingData();
    form->CCDComp = this;
    form->SetEditValues();
    // Copied before the user can change anything, as Cancel puts it back.
    form->HoldSD = ScalingData();
    if (form->ShowModal() == ui::mrCancel) {
        SetScalingData(form->HoldSD);
        return 0;
    }
    return form->HoldSD.Invert ? 1 : 2;
}

}  // namespace vxl
