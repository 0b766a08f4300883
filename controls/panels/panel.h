#pragma once
// Panels and group boxes.
//
// TRzCustomPanel is a container with an outer and an inner frame of any
// frame style on a chosen set of sides, a band of BorderWidth pixels between
// them, a flat or gradient fill, an optional grid and an aligned caption. Its
// child controls are placed inside the frames. It can be transparent (the
// parent shows through; frames and caption are still drawn), take its frame
// settings from a frame controller, and while it is disabled it disables its
// direct children, giving each back its own state when enabled again.
//
// TRzCustomGroupBox turns the panel into a group box: a caption in its own
// font that breaks the frame, six group styles, a client area that starts
// below the caption, and an optional check box in the caption that enables
// and disables the children.
//
// A panel whose DockSite is set is a dock site: controls docked into it (by
// ManualDock or by drag) are laid out by its dock manager, each below or
// beside a grabber. Dragging a grabber drags its control out again; a click
// on the grabber's close glyph undocks the control to float.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/panels/colors.h"
#include "controls/panels/frame_controller.h"
#include "controls/panels/frame_drawing.h"
#include "controls/panels/gradients.h"
#include "platform/ui/controls.h"
#include "platform/ui/docking.h"

namespace vxl {

class TRzPanelDockManager;

enum class TRzGridStyle : std::uint8_t { gsDots, gsDottedLines, gsSolidLines };

class TRzCustomPanel : public ui::TCustomControl, public IRzCustomFramingNotification, public ui::TDockSite {
public:
    explicit TRzCustomPanel(ui::TComponent* AOwner);
    ~TRzCustomPanel() override;

    TAlignmentVertical AlignmentVertical() const { return FAlignmentVertical; }
    virtual void SetAlignmentVertical(TAlignmentVertical Value);
    ui::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(ui::TAlignment Value);
    TColor BorderColor() const { return FBorderColor; }
    virtual void SetBorderColor(TColor Value);
    TFrameStyleEx BorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TFrameStyleEx BorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    TSides BorderSides() const { return FBorderSides; }
    virtual void SetBorderSides(TSides Value);
    TColor BorderHighlight() const { return FBorderHighlight; }
    virtual void SetBorderHighlight(TColor Value);
    TColor BorderShadow() const { return FBorderShadow; }
    virtual void SetBorderShadow(TColor Value);
    // The band between the outer and the inner frame.
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    // Rings of fsStatus and fsPopup frames.
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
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
    TRzGradientColorStyle GradientColorStyle() const { return FGradientColorStyle; }
    virtual void SetGradientColorStyle(TRzGradientColorStyle Value);
    TColor GradientColorStart() const { return FGradientColorStart; }
    virtual void SetGradientColorStart(TColor Value);
    TColor GradientColorStop() const { return FGradientColorStop; }
    virtual void SetGradientColorStop(TColor Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    virtual void SetGradientDirection(TGradientDirection Value);
    TColor GridColor() const { return FGridColor; }
    virtual void SetGridColor(TColor Value);
    TRzGridStyle GridStyle() const { return FGridStyle; }
    virtual void SetGridStyle(TRzGridStyle Value);
    int GridXSize() const { return FGridXSize; }
    virtual void SetGridXSize(int Value);
    int GridYSize() const { return FGridYSize; }
    virtual void SetGridYSize(int Value);
    void SetGridSize(int XSize, int YSize);
    bool PaintClientArea() const { return FPaintClientArea; }
    virtual void SetPaintClientArea(bool Value);
    bool ShowGrid() const { return FShowGrid; }
    virtual void SetShowGrid(bool Value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    int TextMargin() const { return FTextMargin; }
    virtual void SetTextMargin(int Value);
    int TextMarginVertical() const { return FTextMarginVertical; }
    virtual void SetTextMarginVertical(int Value);
    bool WordWrap() const { return FWordWrap; }
    virtual void SetWordWrap(bool Value);
    TRzVisualStyle VisualStyle() const { return FVisualStyle; }
    virtual void SetVisualStyle(TRzVisualStyle Value);

    // Properties of forms stored by older versions, read and never written:
    // "FrameSides" and "ThemeAware" (dropped) and "UseGradients" (Boolean;
    // true means the gradient look). True when the name is one of them.
    bool ReadOldProperty(std::string_view Name, const ui::TPropValue& Value);
    bool ShowDockClientCaptions() const { return FShowDockClientCaptions; }
    void SetShowDockClientCaptions(bool Value) { FShowDockClientCaptions = Value; }

    // Controls dragged onto a dock-site panel dock into it (dock_sites.h).
    bool DockSite() const { return DockSiteEnabled(); }
    void SetDockSite(bool Value);
    TRzPanelDockManager* DockManager() const { return FDockManager.get(); }
    void DockNotification(ui::TControl* Client, ui::TDockNotifyKind Kind) override;

    // The area inside the frames and the band: where the children go.
    ui::TRect DockClientRect() const;

    void CustomFramingChanged() override;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    ui::TNotifyEvent OnPaint;

protected:
    friend class TRzPanelDockManager;
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void PublishProperties(ui::TPropList& list) const override;
    void Paint() override;
    void EraseBackground(ui::TCanvas& canvas) override;
    void AlignControls(ui::TRect& rect) override;
    void EnabledChanged() override;
    void TextChanged() override;

    // The client area less the band (and, for a dock site, the frames).
    virtual void AdjustClientRect(ui::TRect& Rect) const;
    // The part of Rect inside the frames (shrunk by BorderWidth first when
    // asked).
    virtual void FixClientRect(ui::TRect& Rect, bool ShrinkByBorder) const;
    virtual ui::TRect GetControlRect() const;
    virtual void EnableChildControls(bool Enabled);
    virtual void GetPanelGradientColors(TColor& StartColor, TColor& StopColor) const;
    virtual void GetPanelFlatColors(TColor& Color, int& Adjustment) const;
    virtual void DrawCaption(ui::TRect Rect);
    virtual void DrawGrid(ui::TRect Rect);
    // A dock manager for a dock site (none otherwise).
    virtual TRzPanelDockManager* CreateDockManager();
    void DoAddDockClient(ui::TControl* Client, const ui::TRect& DockRect) override;
    void DoRemoveDockClient(ui::TControl* Client) override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

    int FrameWidthOf(TFrameStyleEx Style) const;

private:
    TAlignmentVertical FAlignmentVertical = TAlignmentVertical::avCenter;
    ui::TAlignment FAlignment = ui::TAlignment::taCenter;
    TFrameStyleEx FBorderInner = TFrameStyleEx::fsNone;
    TFrameStyleEx FBorderOuter = TFrameStyleEx::fsRaised;
    TSides FBorderSides = ui::sdAllSides;
    TColor FBorderColor = ui::clBtnFace;
    TColor FBorderHighlight = ui::clBtnHighlight;
    TColor FBorderShadow = ui::clBtnShadow;
    int FBorderWidth = 0;
    int FBevelWidth = 1;
    TColor FFlatColor = ui::clBtnShadow;
    int FFlatColorAdjustment = 30;
    bool FPaintClientArea = true;
    TColor FPanelColor = ui::clBtnFace;
    TRzVisualStyle FVisualStyle = TRzVisualStyle::vsWinXP;
    TRzGradientColorStyle FGradientColorStyle = TRzGradientColorStyle::gcsSystem;
    TColor FGradientColorStart = ui::clWhite;
    TColor FGradientColorStop = ui::clBtnFace;
    TGradientDirection FGradientDirection = TGradientDirection::gdHorizontalEnd;
    TColor FGridColor = ui::clBtnShadow;
    TRzGridStyle FGridStyle = TRzGridStyle::gsDots;
    int FGridXSize = 8;
    int FGridYSize = 8;
    bool FShowGrid = false;
    bool FTransparent = false;
    int FTextMargin = 0;
    int FTextMarginVertical = 0;
    bool FWordWrap = true;
    bool FShowDockClientCaptions = true;
    // The docked control whose close glyph was pressed, until the release.
    ui::TControl* FClosePressed = nullptr;
    // The children's own enabled states while the panel is disabled.
    std::vector<std::pair<ui::TControl*, bool>> FEnabledList;
    TRzFrameController* FFrameController = nullptr;
    TRzFrameControllerNotifications FFrameControllerNotifications = fccAll;
    std::unique_ptr<TRzPanelDockManager> FDockManager;
};

class TRzPanel : public TRzCustomPanel {
public:
    using TRzCustomPanel::TRzCustomPanel;
};

enum class TRzGroupBoxStyle : std::uint8_t { gsStandard, gsCustom, gsTopLine, gsFlat, gsBanner, gsUnderline };

class TRzCustomGroupBox : public TRzCustomPanel {
public:
    explicit TRzCustomGroupBox(ui::TComponent* AOwner);
    ~TRzCustomGroupBox() override;

    TRzGroupBoxStyle GroupStyle() const { return FGroupStyle; }
    virtual void SetGroupStyle(TRzGroupBoxStyle Value);
    int BannerHeight() const { return FBannerHeight; }
    virtual void SetBannerHeight(int Value);
    // The caption's font: a copy of Font that follows it until set apart.
    const ui::TFont& CaptionFont() const { return FCaptionFont; }
    ui::TFont& CaptionFont() { return FCaptionFont; }
    bool CaptionFontChanged() const { return FCaptionFontChanged; }
    bool Checked() const { return FChecked; }
    virtual void SetChecked(bool Value);
    bool EnableControlsOnCheck() const { return FEnableControlsOnCheck; }
    virtual void SetEnableControlsOnCheck(bool Value);
    bool ShowCheckBox() const { return FShowCheckBox; }
    virtual void SetShowCheckBox(bool Value);
    // The caption area of the last paint (also the check box's hot area).
    ui::TRect CaptionRect() const { return FCaptionRect; }

    void ToggleCheck() { SetChecked(!Checked()); }
    void CustomFramingChanged() override;
    // The children's area: below the caption, inside the frame.
    void AdjustClientRect(ui::TRect& Rect) const override;
    // The framework's scaling; a caption font set apart is scaled too.
    void ChangeScale(int M, int D) override;

    ui::TNotifyEvent OnCheckBoxClick;

protected:
    void PublishProperties(ui::TPropList& list) const override;
    void Paint() override;
    void FontChanged() override;
    void MouseDown(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseMove(ui::TShiftState shift, int x, int y) override;
    void MouseUp(ui::TMouseButton button, ui::TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void KeyDown(std::uint16_t& key, ui::TShiftState shift) override;
    void KeyUp(std::uint16_t& key, ui::TShiftState shift) override;
    bool DialogChar(char16_t ch, ui::TShiftState shift) override;
    void DoEnter(ui::TFocusReason reason, ui::TWinControl* other) override;
    void DoExit(ui::TFocusReason reason, ui::TWinControl* other) override;
    virtual void DoCheckBoxClick();
    // The caption area for the current caption and style.
    ui::TRect ComputeCaptionRect() const;

private:
    void CaptionFontChange();
    void DrawCheckBox(ui::TCanvas& canvas, const ui::TRect& caption);
    ui::TRect TextRectOf(const ui::TRect& caption) const;

    TRzGroupBoxStyle FGroupStyle = TRzGroupBoxStyle::gsFlat;
    int FBannerHeight = 0;
    ui::TFont FCaptionFont;
    bool FCaptionFontChanged = false;
    bool FAssigningCaptionFont = false;
    ui::TRect FCaptionRect;
    bool FEnableControlsOnCheck = true;
    bool FShowCheckBox = false;
    int FCheckBoxSize = 13;
    bool FDragging = false;
    bool FMouseOverCheckBox = false;
    bool FKeyToggle = false;
    bool FShowDownVersion = false;
    bool FChecked = true;
};

class TRzGroupBox : public TRzCustomGroupBox {
public:
    using TRzCustomGroupBox::TRzCustomGroupBox;
};

}  // namespace vxl
