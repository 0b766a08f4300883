#pragma once
// TRzPageControl: a tab control whose tabs stand for child pages
// (TRzTabSheet). Only the active page is shown; selecting a tab switches the
// page, and the focus follows it. The pages are owned by their form and
// listed by the page control in page order; a page whose tab is hidden has
// no tab record and tab index -1.
#include <string>
#include <vector>

#include "controls/panels/tab_control.h"
#include "platform/ui/docking.h"

namespace vxl {

class TRzPageControl;

class TRzTabSheet : public ui::TCustomControl, public IRzTabDataSource {
public:
    explicit TRzTabSheet(ui::TComponent* AOwner);
    ~TRzTabSheet() override;
    void BeforeDestruction() override;

    TRzPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TRzPageControl* Value);
    // Position in the page control's pages, -1 without one.
    int PageIndex() const;
    // Moves the page in its page control's list; an index past the last
    // page raises ERzTabControlError, a negative one rtl::EListError.
    void SetPageIndex(int Value);
    // The page's tab index: the pages before it with a visible tab; -1 when
    // its own tab is hidden (0 for a visible tab without a page control).
    int TabIndex() const;

    bool TabEnabled() const { return FTabEnabled; }
    void SetTabEnabled(bool Value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int DisabledIndex() const { return FDisabledIndex; }
    void SetDisabledIndex(int Value);
    // A colour other than the page control's turns coloured tabs on.
    void SetColor(TColor Value) override;
    // The page control alone shows and hides its pages: writing Visible
    // (Show and Hide too) raises ERzTabControlError.
    void SetVisible(bool Value) override;

    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }

    void AssignTabDataTo(TRzTabData& Dest) const override;

    TRzPaintBackgroundEvent OnPaintBackground;
    ui::TNotifyEvent OnShow;
    ui::TNotifyEvent OnHide;

protected:
    void Paint() override;
    void EraseBackground(ui::TCanvas&) override {}
    void TextChanged() override;
    void ShowingChanged() override;
    virtual void DoShow();
    virtual void DoHide();
    void PublishProperties(ui::TPropList& list) const override;

private:
    friend class TRzPageControl;
    void Recalc();

    int FDisabledIndex = -1;
    int FImageIndex = -1;
    TRzPageControl* FPageControl = nullptr;
    bool FTabEnabled = true;
    bool FTabVisible = true;
    void* FData = nullptr;
};

class TRzPageControl : public TRzCustomTabControl, public ui::TDockSite {
public:
    explicit TRzPageControl(ui::TComponent* AOwner);
    ~TRzPageControl() override;

    TRzTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TRzTabSheet* Value);
    TRzTabSheet* ActivePageDefault() const { return FActivePageDefault; }
    void SetActivePageDefault(TRzTabSheet* Value);
    int ActivePageIndex() const;
    void SetActivePageIndex(int Value);
    bool SaveResources() const { return FSaveResources; }
    void SetSaveResources(bool Value) { FSaveResources = Value; }
    bool DblClickUndocks() const { return FDblClickUndocks; }
    void SetDblClickUndocks(bool Value) { FDblClickUndocks = Value; }

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TRzTabSheet* Pages(int Index) const;

    void InsertPage(TRzTabSheet* Page);
    void RemovePage(TRzTabSheet* Page);
    TRzTabSheet* FindNextPage(TRzTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
    void SelectNextPage(bool GoForward);
    TRzTabSheet* PageForTab(int ATabIndex) const;
    void MakeControlVisible(ui::TControl* AControl);
    void ShowControl(ui::TControl* AControl);
    void HideAllTabs() override;
    void ShowAllTabs() override;

    void SetUseColoredTabs(bool Value) override;
    void RecalcTabs() override;
    void Change() override;

protected:
    void DoChanging(int NewIndex, bool& AllowChange) override;
    void DoPaintCardBackground(ui::TCanvas& ACanvas, int ARow, const TRect& ARect, bool& Handled) override;
    void DoCloseActiveTab() override;
    void MoveActiveTab(int NewIndex) override;
    void PageChange() override;
    void Loaded() override;
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void ColorChanged() override;
    bool DialogKey(std::uint16_t Key, ui::TShiftState Shift) override;
    void KeyDown(std::uint16_t& Key, ui::TShiftState Shift) override;
    void DoEnter(ui::TFocusReason Reason, ui::TWinControl* Other) override;
    void PublishProperties(ui::TPropList& list) const override;

private:
    friend class TRzTabSheet;
    bool ChangeActivePage(TRzTabSheet* Page);
    void MovePage(TRzTabSheet* Page, int NewIndex);
    bool FocusInside() const;

    TRzTabSheet* FActivePage = nullptr;
    TRzTabSheet* FActivePageDefault = nullptr;
    bool FDblClickUndocks = true;
    std::vector<TRzTabSheet*> FPages;
    bool FSaveResources = false;
    bool FInitActivePage = false;

    // ---- Dock site: every control docked in gets a page of its own, named
    // after it; its tab follows the control's text and visibility. A press on
    // the tab drags the control out, a double-click undocks it to float.
public:
    bool DockSite() const { return DockSiteEnabled(); }
    void SetDockSite(bool Value) { SetDockSiteEnabled(Value); }
    // The docked control on a page, or nullptr.
    ui::TControl* DockedClientOf(const TRzTabSheet* Page) const;
    bool CanDockClient(ui::TControl* Client) const override;
    void DockOver(ui::TControl* Client, TPoint Pos, TRect& DockRect) override;
    void DockClient(ui::TControl* Client, const TRect& DockRect) override;
    void UndockClient(ui::TControl* Client) override;
    void DockNotification(ui::TControl* Client, ui::TDockNotifyKind Kind) override;

protected:
    void DoAddDockClient(ui::TControl* Client, const TRect& DockRect) override;
    void DoRemoveDockClient(ui::TControl* Client) override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;

private:
    // The page the docked client sits on, or nullptr.
    TRzTabSheet* DockPageOf(const ui::TControl* Client) const;
    // The docked control under the tab at (X, Y), or nullptr.
    ui::TControl* DockClientAt(int X, int Y) const;

    TRzTabSheet* FNewDockSheet = nullptr;
    TRzTabSheet* FUndockingPage = nullptr;
};

}  // namespace vxl
