#pragma once
// Glyph buttons: a small square glyph beside a caption, painted in one pass
// off screen, sized to glyph and caption, optionally over the parent's
// background, with framing colours from a frame controller. The radio
// button adds the checked state: checking one unchecks every other radio
// button of its parent and fires its click once; only the checked one is a
// Tab stop.
//
// The focus arriving by the keyboard (Tab, Shift+Tab, an accelerator) or
// from the program checks a radio button; a mouse press and the return of
// the focus with its window's activation never do, so an unchecked button
// the user left focused is not checked behind the user's back.
#include <cstdint>
#include <memory>

#include "controls/panels/button.h"
#include "controls/panels/frame_controller.h"
#include "controls/panels/glyphs.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/image_list.h"

namespace vxl {

class TRzCustomGlyphButton : public TRzCustomButton, public IRzCustomFramingNotification {
public:
    explicit TRzCustomGlyphButton(ui::TComponent* AOwner);
    ~TRzCustomGlyphButton() override;

    // taRightJustify: glyph left, caption right; taLeftJustify the reverse.
    ui::TAlignment Alignment() const { return FAlignment; }
    virtual void SetAlignment(ui::TAlignment Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor Value);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value) { FNumGlyphs = Value; }
    const ui::TBitmap& CustomGlyphs() const { return FCustomGlyphs; }
    void SetCustomGlyphs(const ui::TBitmap& Value) { FCustomGlyphs.Assign(Value); }
    ui::TCustomImageList* CustomGlyphImages() const { return FCustomGlyphImages; }
    void SetCustomGlyphImages(ui::TCustomImageList* Value);
    bool UseCustomGlyphs() const { return FUseCustomGlyphs; }
    void SetUseCustomGlyphs(bool Value);
    // A property of forms stored by older versions, read and never written:
    // "Flat" (Boolean, as HotTrack). True when the name is that one.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor Value);
    TColor WinMaskColor() const { return FWinMaskColor; }
    void SetWinMaskColor(TColor Value);
    TColor FillColor() const { return FFillColor; }
    void SetFillColor(TColor Value);
    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value);
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    bool ReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    void SetReadOnlyColorOnFocus(bool Value) { FReadOnlyColorOnFocus = Value; }
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    void SetReadOnlyColor(TColor Value);
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
    TRzButtonHotTrackStyle HotTrackStyle() const { return FHotTrackStyle; }
    void SetHotTrackStyle(TRzButtonHotTrackStyle Value) { FHotTrackStyle = Value; }
    TRzFrameController* FrameController() const { return FFrameController; }
    void SetFrameController(TRzFrameController* Value);
    TRzFrameControllerNotifications FrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value)
    {
        FFrameControllerNotifications = Value;
    }
    int GlyphWidth() const { return FGlyphWidth; }
    int GlyphHeight() const { return FGlyphHeight; }

    virtual bool Checked() const { return false; }
    virtual void SetChecked(bool) {}

    void CustomFramingChanged() override;
    // Fits the size to glyph and caption (with AutoSize, once the window
    // exists).
    virtual void AdjustBounds();
    // The glyph takes its size at the new density; an auto-sized button
    // fits itself again.
    void ChangeScale(int M, int D) override;
    void GetGlyphPosition(int& X, int& Y) const;

protected:
    virtual bool OwnerDrawsGlyph() const { return false; }
    virtual void UpdateGlyphSize() = 0;
    virtual void DrawGlyphImage(ui::TBitmap& Bitmap) = 0;
    void DrawGlyph(ui::TCanvas& Canvas);
    void ExtractGlyph(int Index, ui::TBitmap& Target, const ui::TBitmap& Source, int W, int H) const;
    void UpdateUseCustomGlyphs();

    void Paint() override;
    void EraseBackground(ui::TCanvas& canvas) override;
    void UpdateDisplay() override { Repaint(); }
    void RepaintFocus() override { Invalidate(); }
    ui::TRect GetHotTrackRect() const override;
    void MouseEnter() override;
    void MouseLeave() override;
    void KeyPress(char16_t& key) override;
    void CreateWnd() override;
    void Loaded() override;
    void TextChanged() override;
    void FontChanged() override;
    void EnabledChanged() override;
    void ColorChanged() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;

    int FGlyphWidth = 13;
    int FGlyphHeight = 13;
    bool FClicksDisabled = false;
    bool FUsingMouse = false;

private:
    // The glyph is on the right for a caption on the left; a mirrored
    // layout swaps the sides.
    bool GlyphOnRight() const { return UseRightToLeftAlignment() == (FAlignment == ui::TAlignment::taRightJustify); }

    ui::TAlignment FAlignment = ui::TAlignment::taRightJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    TColor FFrameColor = ui::clBtnShadow;
    int FNumGlyphs = 2;
    ui::TBitmap FCustomGlyphs;
    ui::TCustomImageList* FCustomGlyphImages = nullptr;
    ui::TChangeLink FCustomGlyphImagesChangeLink;
    bool FUseCustomGlyphs = false;
    TColor FTransparentColor = ui::clOlive;
    TColor FWinMaskColor = ui::clLime;
    TColor FFillColor = ui::clWindow;
    TColor FFocusColor = ui::clWindow;
    TColor FDisabledColor = ui::clBtnFace;
    bool FReadOnly = false;
    bool FReadOnlyColorOnFocus = false;
    TColor FReadOnlyColor = ui::clInfoBk;
    bool FTabOnEnter = false;
    TRzButtonHotTrackStyle FHotTrackStyle = TRzButtonHotTrackStyle::htsInterior;
    TRzFrameController* FFrameController = nullptr;
    TRzFrameControllerNotifications FFrameControllerNotifications = fccAll;
};

class TRzRadioButton : public TRzCustomGlyphButton {
public:
    explicit TRzRadioButton(ui::TComponent* AOwner);

    bool Checked() const override { return FChecked; }
    void SetChecked(bool Value) override;
    void SetReadOnly(bool Value) override;
    void PerformClick() override;

protected:
    bool OwnerDrawsGlyph() const override { return !UseCustomGlyphs(); }
    void UpdateGlyphSize() override;
    void DrawGlyphImage(ui::TBitmap& Bitmap) override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    bool DialogChar(char16_t ch, ui::TShiftState shift) override;
    bool DialogKey(std::uint16_t key, ui::TShiftState shift) override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    bool FChecked = false;
};

}  // namespace vxl
