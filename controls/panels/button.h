#pragma once
// Owner-drawn buttons.
//
// TRzCustomButton paints its own face and caption (normal, raised, recessed
// or shadowed text), follows the mouse for hot tracking and is pressed by
// the left button or the space bar: a press focuses it and draws it
// pressed, and only a release inside clicks it. TRzButton is the push
// button: Default, Cancel and ModalResult for its form, and a toggle mode in
// which the buttons of one GroupIndex under one parent stay down
// exclusively. TRzBitBtn adds a picture beside the caption: a glyph strip of
// up to four cells, an image of an image list, or one of the stock pictures
// chosen by Kind, which also sets caption, modal result and role.
//
// Focus rectangles and accelerator underlines show once the keyboard has
// been used on the control (focus by Tab, Shift+Tab or accelerator, or a
// key pressed on it).
#include <cstdint>
#include <memory>
#include <string>

#include "controls/panels/colors.h"
#include "controls/panels/frame_drawing.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/image_list.h"

namespace vxl {

enum class TButtonState : std::uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

class TRzCustomButton : public ui::TCustomControl {
public:
    explicit TRzCustomButton(ui::TComponent* AOwner);

    TAlignmentVertical AlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TAlignmentVertical Value);
    TColor HotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor Value) { FHotTrackColor = Value; }
    TRzHotTrackColorType HotTrackColorType() const { return FHotTrackColorType; }
    void SetHotTrackColorType(TRzHotTrackColorType Value) { FHotTrackColorType = Value; }
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    bool LightTextStyle() const { return FLightTextStyle; }
    void SetLightTextStyle(bool Value);
    TTextStyle TextStyle() const { return FTextStyle; }
    void SetTextStyle(TTextStyle Value);
    TColor TextHighlightColor() const { return FTextHighlightColor; }
    void SetTextHighlightColor(TColor Value);
    TColor TextShadowColor() const { return FTextShadowColor; }
    void SetTextShadowColor(TColor Value);
    int TextShadowDepth() const { return FTextShadowDepth; }
    void SetTextShadowDepth(int Value);
    bool HotTrack() const { return FHotTrack; }
    virtual void SetHotTrack(bool Value);
    bool ThemeAware() const { return FThemeAware; }
    void SetThemeAware(bool Value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);

    bool MouseOverButton() const { return FMouseOverButton; }
    // Drawn pressed now (left button or space bar held on it).
    bool ShowDownVersion() const { return FShowDownVersion; }
    // Themed drawing is never available here.
    bool UseThemes() const { return false; }

    // Clicks the button as the user's click does.
    virtual void PerformClick();

protected:
    // Redraw after a change of the pressed look.
    virtual void UpdateDisplay() {}
    virtual void RepaintFocus() { Invalidate(); }
    virtual ui::TRect GetHotTrackRect() const { return ClientRect(); }
    virtual void DrawCaption(ui::TCanvas& Canvas, ui::TRect R, unsigned Flags);
    virtual TColor GetStyledTextColor(bool Enabled) const;
    bool ShowAccelerators() const { return FKeyboardCues; }
    bool ShowFocusCues() const { return FKeyboardCues; }

    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void EnabledChanged() override;
    void TextChanged() override;
    void PublishProperties(ui::TPropList& list) const override;

    bool FDragging = false;
    bool FShowDownVersion = false;
    bool FMouseOverButton = false;

private:
    TAlignmentVertical FAlignmentVertical = TAlignmentVertical::avCenter;
    TColor FHotTrackColor = ui::MakeColor(0x149BF0);
    TRzHotTrackColorType FHotTrackColorType = TRzHotTrackColorType::htctActual;
    TColor FHighlightColor = ui::clHighlight;
    bool FLightTextStyle = false;
    TTextStyle FTextStyle = TTextStyle::tsNormal;
    TColor FTextHighlightColor = ui::clBtnHighlight;
    TColor FTextShadowColor = ui::clBtnShadow;
    int FTextShadowDepth = 2;
    bool FHotTrack = false;
    bool FTransparent = false;
    bool FThemeAware = true;
    bool FKeyboardCues = false;
};

class TRzButton : public TRzCustomButton, public ui::IButtonControl {
public:
    explicit TRzButton(ui::TComponent* AOwner);

    ui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(ui::TAlignment Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool DropDownOnEnter() const { return FDropDownOnEnter; }
    void SetDropDownOnEnter(bool Value) { FDropDownOnEnter = Value; }
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    ui::TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(ui::TModalResult Value) { FModalResult = Value; }
    bool ShowDownPattern() const { return FShowDownPattern; }
    void SetShowDownPattern(bool Value);
    bool ShowFocusRect() const { return FShowFocusRect; }
    void SetShowFocusRect(bool Value);
    void SetHotTrack(bool Value) override;
    // A property of forms stored by older versions, read and never written:
    // "FrameFlat" (Boolean, as HotTrack). True when the name is that one.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);
    // Drawn and acting as the default button now.
    bool Active() const { return FActive; }
    TButtonState State() const { return FState; }

    void PerformClick() override;
    bool IsDefaultButton() const override { return FDefault; }
    bool IsCancelButton() const override { return FCancel; }

protected:
    void Click() override;
    void Paint() override;
    void EraseBackground(ui::TCanvas& canvas) override;
    void UpdateDisplay() override { Invalidate(); }
    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void KeyUp(std::uint16_t& key, ui::TShiftState shift) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    void FocusChanged(ui::TWinControl* focused) override;
    bool DialogKey(std::uint16_t key, ui::TShiftState shift) override;
    bool DialogChar(char16_t ch, ui::TShiftState shift) override;
    void PublishProperties(ui::TPropList& list) const override;
    virtual ui::TRect GetCaptionRect() const;
    virtual void DrawButtonContent(ui::TCanvas& Canvas);
    // Another button of the same group under the same parent went down (or
    // changed AllowAllUp).
    void ButtonGroupChanged(TRzButton* Sender);

private:
    void UpdateExclusive();
    void DrawHotTrackFace(ui::TCanvas& canvas, ui::TRect& r, bool pressed);

    ui::TAlignment FAlignment = ui::TAlignment::taCenter;
    bool FClicking = false;
    bool FDefault = false;
    bool FCancel = false;
    bool FActive = false;
    ui::TModalResult FModalResult = ui::mrNone;
    bool FKeyToggle = false;
    bool FAllowAllUp = false;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FShowDownPattern = true;
    bool FShowFocusRect = true;
    bool FDropDownOnEnter = true;
    TColor FFrameColor = ui::cl3DDkShadow;
    TButtonState FState = TButtonState::bsUp;
};

enum class TBitBtnKind : std::uint8_t {
    bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll
};
enum class TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// What a stock kind gives a bitmap button.
struct TBitBtnKindInfo {
    const char* Resource;  // picture, nullptr for bkCustom
    const char* Caption;
    ui::TModalResult ModalResult;
    bool Default;
    bool Cancel;
};
const TBitBtnKindInfo& BitBtnKindInfo(TBitBtnKind Kind);
// The stock picture of a kind at the given scale (the "_20X" picture from
// a scale of 1.5 on), or an empty bitmap for bkCustom.
void LoadStockPicture(TBitBtnKind Kind, float Scale, ui::TBitmap& Target);

class TRzBitBtn : public TRzButton {
public:
    explicit TRzBitBtn(ui::TComponent* AOwner);
    ~TRzBitBtn() override;

    const ui::TBitmap& Glyph() const { return FGlyph; }
    ui::TBitmap& Glyph() { return FGlyph; }
    void SetGlyph(const ui::TBitmap& Value);
    // A stock kind turns into bkCustom for good once Default, Cancel or
    // ModalResult differ from the kind's or a glyph was loaded.
    TBitBtnKind Kind() const;
    bool IsCustomKind() const { return Kind() == TBitBtnKind::bkCustom; }
    void SetKind(TBitBtnKind Value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int Value);
    ui::TCustomImageList* Images() const { return FImages; }
    void SetImages(ui::TCustomImageList* Value);
    // The picture list of the stock kind (nullptr when none is shown).
    const ui::TImageList* InternalImages() const { return FInternalImages.get(); }

    ui::TRect GlyphRect() const;
    ui::TRect CaptionRect() const { return GetCaptionRect(); }
    // The stock picture list's size, Margin and Spacing are scaled too.
    void ChangeScale(int M, int D) override;

protected:
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    ui::TRect GetCaptionRect() const override;
    void DrawButtonContent(ui::TCanvas& Canvas) override;
    virtual ui::TSize GetGlyphSize() const;
    virtual void DrawImage(ui::TCanvas& Canvas, const ui::TRect& G);
    virtual void DrawGlyphBitmap(ui::TCanvas& Canvas, const ui::TRect& G);

private:
    void UpdateKindImages(TBitBtnKind Value);
    void GlyphChanged();
    bool HasOwnPicture() const;
    // A glyph on the left goes to the right in a mirrored layout.
    TButtonLayout EffectiveLayout() const
    {
        return FLayout == TButtonLayout::blGlyphLeft && UseRightToLeftAlignment() ? TButtonLayout::blGlyphRight
                                                                                   : FLayout;
    }
    void FillInternalImages(TBitBtnKind Value, int W, int H);
    int CaptionHeight(const ui::TRect& R) const;

    ui::TBitmap FGlyph;
    mutable TBitBtnKind FKind = TBitBtnKind::bkCustom;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = 2;
    int FNumGlyphs = 1;
    int FSpacing = 4;
    bool FModifiedGlyph = false;
    int FImageIndex = -1;
    int FDisabledIndex = -1;
    ui::TCustomImageList* FImages = nullptr;
    ui::TChangeLink FImagesChangeLink;
    std::unique_ptr<ui::TImageList, ui::TFree> FInternalImages;
};

}  // namespace vxl
