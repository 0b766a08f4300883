/*
 * Declares a custom-drawn tab control together with its option enums, its event signatures and the
 * interface its text is measured through. Private helpers store a changed property value and then
 * call RecalcTabs when sizes or rows depend on it, or RepaintTabs when just the pixels do. Layout
 * turns caption and image sizes into content sizes, then tab sizes, then placed rows; geometry,
 * painting and mouse handling work from that result. They share the stale-layout flag, the
 * selected, hot and first visible tab indexes, and the drag state. Derived classes plug in through
 * the virtual steps, several of which are empty here.
 */
#pragma once
// TRzCustomTabControl: a row (or several rows) of tabs beside a card, the
// page area. It keeps no pages: it works on a list of tab records and
// reports the chosen tab through TabIndex and its events. The page control
// (page_control.h) derives from it.
//
// The work is split over several sources: properties and life cycle
// (tab_control.cpp), sizes and rows (tab_layout.cpp), geometry and hit
// testing (tab_geometry.cpp), painting with the tab and card outlines
// (tab_paint.cpp), and mouse, keys, scrolling, closing and dragging
// (tab_interaction.cpp).
//
// Layout. Every change that affects the layout marks it stale and queues
// one call that lays the tabs out and validates the current tab (which may
// ask OnChanging). Painting and the geometry queries lay out a stale layout
// themselves but never validate the selection, so a paint has no effect
// beyond its pixels.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/panels/colors.h"
#include "controls/panels/gradients.h"
#include "controls/panels/tab_buttons.h"
#include "controls/panels/tab_support.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/image_list.h"
#include "platform/ui/timers.h"

namespace vxl {

enum class TRzTabStyle : std::uint8_t {
    // Scoped enums keep the ts prefix usable more than once: TRzTextStyle also has ts names, and
    // TRzTabSequence has tsStandard, so the enum name must be written out at each use.
    tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant, tsSquareCorners
};
enum class TRzHorizontalAlignment : std::uint8_t { haLeft, haCenter, haRight };
enum class TRzVerticalAlignment : std::uint8_t { vaTop, vaCenter, vaBottom };
// ipBack and ipStretch name no side of the caption, so code that handles the four sides needs a
// separate branch for these two.
enum class TRzImagePosition : std::uint8_t { ipLeft, ipTop, ipRight, ipBottom, ipBack, ipStretch };
enum class TRzTabHotTrackColorSource : std::uint8_t { htcsTabColor, htcsHotTrackColorProp };
enum class TRzTabHotTrackStyle : std::uint8_t { htsTab, htsText, htsTabBar };
enum class TRzTextVerticalBaseline : std::uint8_t { tvbLeft, tvbRight };
// Passed to an OnGetTextColor handler beside the tab index, so that one handler can choose a
// colour per state without asking the control what state the tab is in.
enum class TRzTextStyle : std::uint8_t { tsHotTrack, tsSelected, tsUnselected, tsDisabled };
enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// Measures one line of caption text drawn horizontally in a font. The tab
// layout measures through it, so tests can give it fixed sizes.
class IRzTextMeasurer {
public:
    // Virtual, so that deleting an implementation through this interface runs the derived
    // destructor. The control itself does not own the measurer it is given.
    virtual ~IRzTextMeasurer() = default;
    // The line is a view: it need not end in a null character, and it is valid just for the call.
    // An implementation that wants to remember the text must copy it. The method is not const, so
    // a test double can count or record its calls.
    virtual ui::TSize LineExtent(std::string_view line, const ui::TFont& font) = 0;
};

using TRzTabChangingEvent = std::function<void(ui::TComponent* Sender, int NewIndex, bool& AllowChange)>;
using TRzTabCloseEvent = std::function<void(ui::TComponent* Sender, bool& AllowClose)>;
using TRzGetTextColorEvent =
    std::function<void(ui::TComponent* Sender, int ATabIndex, TRzTextStyle AStyle, TColor& AColor, bool& Handled)>;
using TRzPaintBackgroundEvent =
    std::function<void(ui::TComponent* Sender, ui::TCanvas& ACanvas, const TRect& ARect, bool& Handled)>;
using TRzPaintCardBackgroundEvent =
    std::function<void(ui::TComponent* Sender, ui::TCanvas& ACanvas, int ARow, const TRect& ARect, bool& Handled)>;
using TRzPaintTabBackgroundEvent = std::function<void(ui::TComponent* Sender, ui::TCanvas& ACanvas, int ATabIndex,
                                                      const TRect& ARect, bool& Handled)>;
using TRzTabDraggingEvent = std::function<void(ui::TComponent* Sender, int TabIndex, bool& AllowDrag)>;
using TRzTabOrderChangeEvent = std::function<void(ui::TComponent* Sender, int OldIndex, int NewIndex)>;

// Ownership shows in the field types. The tab list, the colour sets and the bitmaps sit in
// unique_ptr members and go with the control. Buttons, timers, the image list and the text
// measurer are raw pointers, so destroying the fields frees none of them.
class TRzCustomTabControl : public ui::TCustomControl, public IRzTabControl {
public:
    explicit TRzCustomTabControl(ui::TComponent* AOwner);
    ~TRzCustomTabControl() override;

    // --- Tabs -----------------------------------------------------------
    const TRzTabDataList& TabData() const override { return *FTabDataList; }
    // Gives write access to the same list that TabData() exposes as const. The reference stays
    // bound to the control's own list, so it must not be kept beyond the control's life.
    TRzTabDataList& Tabs() { return *FTabDataList; }
    int TabIndex() const override { return FTabIndex; }
    // A change can be refused through the AllowChange argument of OnChanging. Read TabIndex() back
    // afterwards instead of assuming that the requested value was taken.
    void SetTabIndex(int Value) override;
    int HotTrackIndex() const { return FHotTrackIndex; }
    int RowExtent() const { return FRowExtent; }
    int FixedDimension() const { return FFixedDimension; }
    int FirstInView() const override { return FFirstInView; }
    bool ScrollerNeeded() const { return FScrollerNeeded; }
    // True means that the stored tab positions no longer match the properties. Code that needs
    // rectangles at once should call LayoutIfNeeded first, or UpdateTabLayout when the selection
    // has to be checked as well.
    bool CalcNeeded() const { return FCalcNeeded; }
    void SetCalcNeeded(bool Value);

    // The text measurer of the layout (nullptr: the caption font on the
    // off-screen bitmap). Not owned.
    void SetTextMeasurer(IRzTextMeasurer* Value);

    // Lays the tabs out now when the layout is stale, validating the
    // current tab (OnChanging may be asked), and realigns the children when
    // the display rectangle moved.
    void UpdateTabLayout();

    // --- Operations -----------------------------------------------------
    int TabAtPos(int X, int Y);
    // Empty here, as is ShowAllTabs, because the way to hide a tab depends on what a derived class
    // keeps behind it. Calls on a plain control of this class change nothing.
    virtual void HideAllTabs() {}
    virtual void ShowAllTabs() {}
    int GetExtentOfAllTabs();
    bool TabIndexInView(int Index);
    bool TabInView(int Index) const override;
    void CloseActiveTab();
    virtual void Change();
    // Scrolls a single row by one tab.
    void ScrollTabs(bool Forward);
    // Ends a tab drag without a drop.
    void CancelDrag();
    bool Dragging() const { return FDragging; }
    // Multiplies the active-tab close-button metrics by M / D, then scales
    // as every control does.
    void ChangeScale(int M, int D) override;

    // --- Geometry (client coordinates, of the present layout) ----------
    // Lays the tabs out when the layout is stale, without validating the
    // current tab (no event fires).
    void LayoutIfNeeded();
    // The queries from here on are const and describe the layout as it stands. After a property
    // change, call LayoutIfNeeded before using their results, or the numbers may belong to the
    // previous layout.
    TRect TabAreaRect() const;
    int TabAreaExtent() const;
    int TabAreaLength() const;
    TRect TabClientRect(int Index) const;
    TRect TabRawRect(int Index) const;
    std::vector<TPoint> TabPolygon(int Index) const;
    TPoint RawPointToClient(int X, int Y) const;
    TRect InnerClientRect() const;
    TRect CardRect(int Row) const;
    TRect CalcDisplayRect() const;
    int ScrollOffset() const;
    int ButtonLength() const;
    int ButtonBreadth() const;
    int CloseButtonLength() const;
    int MenuButtonLength() const;
    TRect ActiveTabCloseButtonRect() const;
    // The rectangle the move indicator of a drag over tab Index takes.
    TRect MoveIndicatorRect(int Index) const;
    // Returns the stored rectangle of the last drag step, whereas MoveIndicatorRect works one out
    // for a given tab. Use it together with MoveTabIndicatorVisible(), since a rectangle alone
    // does not say that the indicator is showing.
    TRect LastDragOverRect() const { return FLastDragOverRect; }
    bool MoveTabIndicatorVisible() const { return FMoveTabIndicatorVisible; }
    // The lines of a caption, cut at each CR LF.
    static std::vector<std::string> SplitLines(const std::string& Caption);

    // Buttons, created on first need.
    TRzTabScroller* Scroller() const { return FScroller; }
    // Like the other getters in this group, it may return nullptr, as the field behind it starts
    // out null. Test the result before use, and do not delete the object.
    TRzTabControlCloseButton* CloseButton() const { return FCloseButton; }
    TRzActiveTabCloseButton* ActiveTabCloseButton() const { return FActiveTabCloseButton; }
    TRzTabMenuButton* MenuButton() const { return FMenuButton; }
    ui::TTimer* ScrollTimer() const { return FScrollTimer; }
    ui::TTimer* HoverTimer() const { return FHoverTimer; }

    // --- Properties -----------------------------------------------------
    bool AlignTabs() const { return FAlignTabs; }
    virtual void SetAlignTabs(bool Value);
    bool AllowTabDragging() const { return FAllowTabDragging; }
    // Just stores the flag. Clearing it does not by itself end a drag that is under way;
    // CancelDrag does that.
    void SetAllowTabDragging(bool Value) { FAllowTabDragging = Value; }
    TColor BackgroundColor() const { return FBackgroundColor; }
    virtual void SetBackgroundColor(TColor Value);
    bool BoldCurrentTab() const { return FBoldCurrentTab; }
    virtual void SetBoldCurrentTab(bool Value);
    TColor ButtonColor() const override { return FButtonColor; }
    virtual void SetButtonColor(TColor Value);
    TColor ButtonColorDisabled() const override { return FButtonColorDisabled; }
    virtual void SetButtonColorDisabled(TColor Value);
    TColor ButtonSymbolColor() const override { return FButtonSymbolColor; }
    virtual void SetButtonSymbolColor(TColor Value);
    TColor ButtonSymbolColorDisabled() const override { return FButtonSymbolColorDisabled; }
    virtual void SetButtonSymbolColorDisabled(TColor Value);
    int CutCornerSize() const { return FCutCornerSize; }
    virtual void SetCutCornerSize(int Value);
    TColor DragIndicatorColor() const { return FDragIndicatorColor; }
    // Stores the colour without a repaint, so an indicator already on screen keeps its old colour
    // until something else causes it to be drawn again.
    void SetDragIndicatorColor(TColor Value) { FDragIndicatorColor = Value; }
    TColor FlatColor() const { return FFlatColor; }
    virtual void SetFlatColor(TColor Value);
    int FlatColorAdjustment() const { return FFlatColorAdjustment; }
    virtual void SetFlatColorAdjustment(int Value);
    // The control's own hint, shown where no tab hint replaces it (the
    // published "Hint" and every caller set it through SetHint).
    void SetHint(const std::string& Value) override;
    // Works beside SetHint because two texts are in play: the control's own hint and the hint of a
    // tab that can stand in for it. FOriginalHint holds the control's own text, so that it is not
    // lost while a tab hint is shown.
    void SetTabControlHint(const std::string& Value);
    bool HotTrack() const { return FHotTrack; }
    virtual void SetHotTrack(bool Value);
    TColor HotTrackColor() const { return FHotTrackColor; }
    virtual void SetHotTrackColor(TColor Value);
    TRzTabHotTrackColorSource HotTrackColorSource() const { return FHotTrackColorSource; }
    virtual void SetHotTrackColorSource(TRzTabHotTrackColorSource Value);
    TRzHotTrackColorType HotTrackColorType() const { return FHotTrackColorType; }
    virtual void SetHotTrackColorType(TRzHotTrackColorType Value);
    TRzTabHotTrackStyle HotTrackStyle() const { return FHotTrackStyle; }
    virtual void SetHotTrackStyle(TRzTabHotTrackStyle Value);
    TRzHorizontalAlignment ImageAlignment() const { return FImageAlignment; }
    virtual void SetImageAlignment(TRzHorizontalAlignment Value);
    TRzVerticalAlignment ImageAlignmentVertical() const { return FImageAlignmentVertical; }
    virtual void SetImageAlignmentVertical(TRzVerticalAlignment Value);
    int ImageMargin() const { return FImageMargin; }
    virtual void SetImageMargin(int Value);
    TRzImagePosition ImagePosition() const { return FImagePosition; }
    virtual void SetImagePosition(TRzImagePosition Value);
    ui::TCustomImageList* Images() const override { return FImages; }
    virtual void SetImages(ui::TCustomImageList* Value);
    bool LightenUnselectedColoredTabs() const { return FLightenUnselectedColoredTabs; }
    virtual void SetLightenUnselectedColoredTabs(bool Value);
    int Margin() const { return FMargin; }
    virtual void SetMargin(int Value);
    bool MultiLine() const { return FMultiLine; }
    virtual void SetMultiLine(bool Value);
    bool ParentBackgroundColor() const { return FParentBackgroundColor; }
    virtual void SetParentBackgroundColor(bool Value);
    int RowIndent() const { return FRowIndent; }
    virtual void SetRowIndent(int Value);
    int RowOverlap() const { return FRowOverlap; }
    virtual void SetRowOverlap(int Value);
    bool ShowCardFrame() const { return FShowCardFrame; }
    virtual void SetShowCardFrame(bool Value);
    bool ShowCloseButton() const { return FShowCloseButton; }
    virtual void SetShowCloseButton(bool Value);
    bool ShowCloseButtonOnActiveTab() const { return FShowCloseButtonOnActiveTab; }
    virtual void SetShowCloseButtonOnActiveTab(bool Value);
    bool ShowMenuButton() const { return FShowMenuButton; }
    virtual void SetShowMenuButton(bool Value);
    bool ShowFocusRect() const { return FShowFocusRect; }
    virtual void SetShowFocusRect(bool Value);
    bool ShowFullFrame() const { return FShowFullFrame; }
    virtual void SetShowFullFrame(bool Value);
    bool ShowShadow() const { return FShowShadow; }
    virtual void SetShowShadow(bool Value);
    bool SoftCorners() const { return FSoftCorners; }
    virtual void SetSoftCorners(bool Value);
    bool SortTabMenu() const override { return FSortTabMenu; }
    void SetSortTabMenu(bool Value) { FSortTabMenu = Value; }
    const TRzTabColors& TabColors() const override { return *FTabColors; }
    // Overload resolution picks this version on a non-const control even for a plain read. A
    // colour written through the reference does not pass through SetTabColors, so an override of
    // that setter will not see the change.
    TRzTabColors& TabColors() { return *FTabColors; }
    virtual void SetTabColors(const TRzTabColors& Value);
    int TabHeight() const { return FTabHeight; }
    virtual void SetTabHeight(int Value);
    bool TabHints() const { return FTabHints; }
    virtual void SetTabHints(bool Value);
    TRzTabOrientation TabOrientation() const override { return FTabOrientation; }
    virtual void SetTabOrientation(TRzTabOrientation Value);
    int TabOverlap() const { return FTabOverlap; }
    virtual void SetTabOverlap(int Value);
    int TabRegionCacheSize() const { return FTabRegionCacheSize; }
    virtual void SetTabRegionCacheSize(int Value);
    TRzTabSequence TabSequence() const override { return FTabSequence; }
    virtual void SetTabSequence(TRzTabSequence Value);
    TRzTabStyle TabStyle() const { return FTabStyle; }
    virtual void SetTabStyle(TRzTabStyle Value);
    int TabWidth() const { return FTabWidth; }
    virtual void SetTabWidth(int Value);
    TRzHorizontalAlignment TextAlignment() const { return FTextAlignment; }
    virtual void SetTextAlignment(TRzHorizontalAlignment Value);
    TRzVerticalAlignment TextAlignmentVertical() const { return FTextAlignmentVertical; }
    virtual void SetTextAlignmentVertical(TRzVerticalAlignment Value);
    const TRzTextColors& TextColors() const { return *FTextColors; }
    // The same rule holds as for TabColors(): writes through this reference go round SetTextColors
    // and its overrides.
    TRzTextColors& TextColors() { return *FTextColors; }
    virtual void SetTextColors(const TRzTextColors& Value);
    TOrientation TextOrientation() const { return FTextOrientation; }
    virtual void SetTextOrientation(TOrientation Value);
    TRzTextVerticalBaseline TextVerticalBaseline() const { return FTextVerticalBaseline; }
    virtual void SetTextVerticalBaseline(TRzTextVerticalBaseline Value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    bool UseColoredTabs() const { return FUseColoredTabs; }
    virtual void SetUseColoredTabs(bool Value);
    bool UseGradients() const override { return FUseGradients; }
    virtual void SetUseGradients(bool Value);
    bool ShowCard() const { return FShowCard; }
    virtual void SetShowCard(bool Value);

    void RepaintTabs() override;

    // --- Events ---------------------------------------------------------
    TRzTabChangingEvent OnChanging;
    // Events are plain std::function members: each holds one handler, and assigning a second
    // replaces the first. Test an event before calling it, because calling an empty std::function
    // throws std::bad_function_call. Arguments passed as bool& keep the caller's starting value
    // when the handler leaves them alone, so that value is the default answer.
    ui::TNotifyEvent OnChange;
    ui::TNotifyEvent OnPageChange;
    ui::TNotifyEvent OnTabClick;
    TRzTabCloseEvent OnClose;
    TRzGetTextColorEvent OnGetTextColor;
    TRzPaintBackgroundEvent OnPaintBackground;
    TRzPaintCardBackgroundEvent OnPaintCardBackground;
    TRzPaintTabBackgroundEvent OnPaintTabBackground;
    ui::TNotifyEvent OnAlignControls;
    TRzTabDraggingEvent OnTabDragging;
    TRzTabOrderChangeEvent OnTabOrderChange;
    ui::TNotifyEvent OnScrolledTabs;

protected:
    // Overridable steps.
    virtual void DoChanging(int NewIndex, bool& AllowChange);
    virtual void DoGetTextColor(int ATabIndex, TRzTextStyle AStyle, TColor& AColor, bool& Handled);
    // Relayout calls this after storing a new value, so an override is reached from each property
    // set that way. While this class's constructor runs, the call still lands in this class's
    // version, not in a derived one.
    virtual void RecalcTabs();
    virtual void DoTabClick();
    virtual void DoPaintBackground(ui::TCanvas& ACanvas, const TRect& ARect, bool& Handled);
    virtual void DoPaintCardBackground(ui::TCanvas& ACanvas, int ARow, const TRect& ARect, bool& Handled);
    virtual void DoPaintTabBackground(ui::TCanvas& ACanvas, int ATabIndex, const TRect& ARect, bool& Handled);
    virtual void DrawMoveTabIndicator(const TRect& ARect);
    // Empty here, like MoveActiveTab: the owner of the pages must do the removal or the move. A
    // derived class that offers closing or dragging has to override the matching step, or the
    // request leaves its pages as they were.
    virtual void DoCloseActiveTab() {}
    virtual void MoveActiveTab(int /*NewIndex*/) {}
    // Answers false for each index unless a derived class overrides it.
    virtual bool TabIndexStoredOnly(int /*Value*/) { return false; }
    virtual void PageChange();
    void DoTabOrderChange(int OldIndex, int NewIndex);
    bool CanDragTab(int TabIndex);
    bool CanCloseActiveTab();
    bool CanChangeTo(int Index);
    // Sets the field and nothing more: no relayout and no repaint. The caller is responsible for
    // keeping the value in step with the rows.
    void SetRowExtent(int Value) { FRowExtent = Value; }
    // Set while a caller has asked OnChanging already.
    bool FChangingDone = false;

    // Framework.
    void Loaded() override;
    // FImages points to a component the control does not own. This is the framework's place to
    // report that another component is going away, so a pointer to it can be cleared here; kept,
    // it would dangle.
    void Notification(ui::TComponent* AComponent, ui::TOperation Operation) override;
    void AlignControls(ui::TRect& Rect) override;
    void Paint() override;
    // Deliberately does nothing, so the framework's background erase is skipped and the control
    // does not flicker between erase and paint. In return Paint must cover the whole client area,
    // or old pixels stay visible.
    void EraseBackground(ui::TCanvas&) override {}
    void Resize() override;
    void DoEnter(ui::TFocusReason Reason, ui::TWinControl* Other) override;
    void DoExit(ui::TFocusReason Reason, ui::TWinControl* Other) override;
    ui::TDialogCodes DialogCodes() const override;
    void KeyDown(std::uint16_t& Key, ui::TShiftState Shift) override;
    void MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseMove(ui::TShiftState Shift, int X, int Y) override;
    void MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    bool DialogChar(char16_t Ch, ui::TShiftState Shift) override;
    void ColorChanged() override;
    void ParentColorChanged() override;
    void FontChanged() override;
    void PublishProperties(ui::TPropList& list) const override;

    // Dragging a tab (only with AllowTabDragging); Source is the control
    // the drag started on.
    virtual void DragOver(ui::TControl* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(ui::TControl* Source, int X, int Y);

    // The parent's colour changed (CM_PARENTCOLORCHANGED).
    void ParentBackgroundColorChanged();

private:
    void SetFixedDimensionField(int Value) { FFixedDimension = Value; }

    // Layout (tab_layout.cpp).
    void LayoutTabs();
    // Separate from LayoutTabs because it may fire OnChanging. If the layout step called it, a
    // paint that finds a stale layout could run user code and change the selection in the middle
    // of drawing.
    void ValidateTabIndex();
    ui::TFont CaptionFont(bool Bold, bool Underline) const;
    ui::TSize TextExtent(const std::string& Text, bool Horizontal, bool Bold) const;
    ui::TSize LineExtent(std::string_view Line, bool Bold) const;
    ui::TSize ImageSize(int ImageIndex) const;
    ui::TSize MinimumTextSize() const;
    ui::TSize TabContentSize(const TRzTabData& Tab) const;
    ui::TSize TabSizeFromContent(int W, int H) const;
    ui::TSize TabSize(const TRzTabData& Tab, ui::TSize MaxContent) const;
    int AlongRow(const ui::TSize& S) const;
    int AvailableRowLength() const;
    // Takes the same MaxContent as PlaceTabs. Both must be given the same value in one pass;
    // otherwise the rows counted and the rows filled could differ.
    int CountRows(ui::TSize MaxContent) const;
    void PlaceTabs(ui::TSize MaxContent);
    void JustifyRows();
    void BringRowToFront(int Index);
    void CheckScrollerNeeded();
    int Overlap(int X) const;
    int ScaleValue(int N) const;
    int FirstVisibleTab() const;
    int LastVisibleTab() const;
    // About the direction of the caption, not the side the tabs are on. Tabs at the left with
    // FTextOrientation at orHorizontal give false here and false from TopOrBottom as well, so
    // neither test can replace the other.
    bool VerticalText() const { return FTextOrientation == TOrientation::orVertical; }
    bool TopOrBottom() const
    {
        // True for rows that run horizontally. The remaining orientations give false, and there
        // the row runs along the control's height, so width and height swap roles in the size
        // calculations.
        return FTabOrientation == TRzTabOrientation::toTop || FTabOrientation == TRzTabOrientation::toBottom;
    }
    bool RoundOrSquare() const
    {
        // Tells these two styles from the slanted and cut ones. The initial style, tsSingleSlant,
        // gives false.
        return FTabStyle == TRzTabStyle::tsRoundCorners || FTabStyle == TRzTabStyle::tsSquareCorners;
    }
    int TextButtonLength() const;
    // Since the work is deferred, a setter returns before the tabs have moved. Several changes in
    // a row are therefore laid out together, with the final values of all of them.
    void QueueLayout();

    // Geometry (tab_geometry.cpp).
    const ui::TRegion* GetTabRegion(int Index, const TRect& ClientRect);
    void PlaceButtons();
    TPoint ButtonOrigin(int W, int H, int Shift) const;

    // Painting (tab_paint.cpp).
    void PaintBuffer();
    void DrawTabs(ui::TCanvas& Canvas);
    void DrawTab(ui::TCanvas& Canvas, int Index);
    void DrawCard(ui::TCanvas& Canvas, int Row);
    void PaintTabBackground(ui::TCanvas& Canvas, int Index, const TRect& R);
    void DrawTabContent(ui::TCanvas& Canvas, int Index, const TRect& R);
    TRect TabContentRect(const TRect& R) const;
    // R is passed by value, so the method may shrink or shift it freely; the caller's rectangle is
    // unchanged, and the result comes back as the returned rectangle.
    TRect DrawTabText(ui::TCanvas& Canvas, int Index, TRect R, TColor Color);
    void DrawTextLine(ui::TCanvas& Canvas, const TRect& R, int X, int Y, const std::string& Line, TColor Color,
                      bool Bold);
    void DrawTabBar(ui::TCanvas& Canvas, int Index, bool Hot);
    int TextEscapement() const;
    void SelectTextFont(ui::TCanvas& Canvas, bool Bold, bool Underline) const;
    // The outline methods return nothing, and ExecuteOutlineCommands takes just a canvas: the
    // drawing steps pass between them in FCommands. Build one outline, execute it, then build the
    // next. Building another before executing would disturb the steps still waiting.
    void BuildTabOutline(int Index);
    void BuildCardOutline(int Row);
    void BuildCardShadow(TPoint P1, TPoint P2, TPoint P3);
    void ExecuteOutlineCommands(ui::TCanvas& Canvas);
    void PaintMoveIndicator(ui::TCanvas& Canvas);
    TColor FrameColorOfButtons() const;

    // Interaction (tab_interaction.cpp).
    void StartHoverTimer();
    void StopHoverTimer();
    void EndHotTracking();
    void HoverTimerTick();
    void ScrollTimerTick();
    void ScrollerUpRightClick(ui::TComponent* Sender);
    void ScrollerDownLeftClick(ui::TComponent* Sender);
    void BeginDrag();
    void EndDrag();
    void UpdateButtonsAfterSelect();
    void StepSelection(std::uint16_t Key);
    TPoint CursorPosInClient() const;
    // A button owned and parented by this control, in its frame colour.
    template <class T>
    T* MakeButton();
    // The Ensure methods stand behind the button getters: a button's pointer can be null until its
    // method has run. MakeButton has no parameter to deduce T from, so it is called with the type
    // spelled out, as in MakeButton<TRzTabScroller>().
    void EnsureScroller();
    void EnsureCloseButton();
    void EnsureActiveTabCloseButton();
    void EnsureMenuButton();
    void UpdateButtonFrameColors();

    // Relayout helper: stores Value into Field and relayouts on a change.
    template <class T>
    void Relayout(T& Field, T Value)
    {
        // Setting the present value again costs nothing. With FMargin at 0, Relayout(FMargin, 0)
        // returns here, while Relayout(FMargin, 4) goes on to store 4. Both parameters deduce T,
        // so the value must have exactly the field's type: passing 4L for an int field does not
        // compile.
        if (Field == Value) return;
        // Stored before the call below, so that a layout started from RecalcTabs, or from an
        // override of it, already reads the new value.
        Field = Value;
        RecalcTabs();
    }
    template <class T>
    void RepaintOn(T& Field, T Value)
    {
        // Use this helper just for values that leave tab sizes and positions alone. With a
        // size-related field the control would repaint the new setting over rectangles computed
        // from the old one.
        if (Field == Value) return;
        Field = Value;
        RepaintTabs();
    }

    std::unique_ptr<ui::TBitmap> FBuffer;
    bool FCalcNeeded = false;
    // Scratch list shared by the outline builders and ExecuteOutlineCommands. It is meaningful
    // just between building an outline and executing it, not as lasting state.
    std::vector<int> FCommands;
    bool FDoneTabIndexDefault = false;
    // -1 stands for no tab, as it does in FHotTrackIndex and FTabIndex. Check for it before using
    // any of the three to index the tab list.
    int FFirstInView = -1;
    int FFixedDimension = 0;
    int FHotTrackIndex = -1;
    std::string FOriginalHint;
    // The display rectangle as last seen. Comparing it with a fresh CalcDisplayRect() shows
    // whether the children have to be realigned, which spares an alignment pass when the tabs
    // changed but the page area did not.
    TRect FPrevDisplayRect;
    int FRowExtent = 1;
    TRzTabScroller* FScroller = nullptr;
    bool FScrollerNeeded = false;
    // Constness stops at the pointer: a const method of this class can still alter the records
    // through it, and the compiler will not object. The const reference returned by TabData() is
    // what keeps outside readers from doing so.
    std::unique_ptr<TRzTabDataList> FTabDataList;
    TRzTabRegionCache FTabRegionCache;
    int FTabRegionCacheSize = 1;
    TRzTabControlCloseButton* FCloseButton = nullptr;
    bool FShowCloseButton = false;
    TRzActiveTabCloseButton* FActiveTabCloseButton = nullptr;
    bool FShowCloseButtonOnActiveTab = false;
    TRzTabMenuButton* FMenuButton = nullptr;
    bool FShowMenuButton = false;
    bool FSortTabMenu = true;
    ui::TTimer* FHoverTimer = nullptr;
    ui::TTimer* FScrollTimer = nullptr;
    unsigned FInitialDelay = 400;
    unsigned FDelay = 300;

    bool FAlignTabs = false;
    bool FAllowTabDragging = false;
    TColor FBackgroundColor = ui::clBtnFace;
    bool FBoldCurrentTab = false;
    TColor FButtonColor = ui::clBtnFace;
    TColor FButtonColorDisabled = ui::clNone;
    TColor FButtonSymbolColor = ui::clNone;
    TColor FButtonSymbolColorDisabled = ui::clNone;
    int FCutCornerSize = 6;
    TColor FDragIndicatorColor = ui::MakeColor(0x00505050);
    TColor FFlatColor = ui::clBtnShadow;
    int FFlatColorAdjustment = 0;
    bool FHotTrack = true;
    TColor FHotTrackColor = ui::MakeColor(0x00149BF0);
    TRzTabHotTrackColorSource FHotTrackColorSource = TRzTabHotTrackColorSource::htcsTabColor;
    TRzHotTrackColorType FHotTrackColorType = TRzHotTrackColorType::htctActual;
    TRzTabHotTrackStyle FHotTrackStyle = TRzTabHotTrackStyle::htsTab;
    TRzHorizontalAlignment FImageAlignment = TRzHorizontalAlignment::haCenter;
    TRzVerticalAlignment FImageAlignmentVertical = TRzVerticalAlignment::vaCenter;
    int FImageMargin = 2;
    TRzImagePosition FImagePosition = TRzImagePosition::ipLeft;
    ui::TCustomImageList* FImages = nullptr;
    bool FLightenUnselectedColoredTabs = true;
    int FMargin = 0;
    bool FMultiLine = false;
    bool FParentBackgroundColor = true;
    int FRowIndent = 5;
    int FRowOverlap = 5;
    bool FShowCardFrame = true;
    bool FShowFocusRect = true;
    bool FShowFullFrame = true;
    bool FShowShadow = true;
    bool FSoftCorners = false;
    std::unique_ptr<TRzTabColors> FTabColors;
    int FTabHeight = 0;
    bool FTabHints = false;
    int FTabIndex = -1;
    TRzTabOrientation FTabOrientation = TRzTabOrientation::toTop;
    int FTabOverlap = -1;
    TRzTabSequence FTabSequence = TRzTabSequence::tsStandard;
    TRzTabStyle FTabStyle = TRzTabStyle::tsSingleSlant;
    int FTabWidth = 0;
    TRzHorizontalAlignment FTextAlignment = TRzHorizontalAlignment::haCenter;
    TRzVerticalAlignment FTextAlignmentVertical = TRzVerticalAlignment::vaCenter;
    std::unique_ptr<TRzTextColors> FTextColors;
    TOrientation FTextOrientation = TOrientation::orHorizontal;
    TRzTextVerticalBaseline FTextVerticalBaseline = TRzTextVerticalBaseline::tvbLeft;
    bool FTransparent = false;
    bool FUseColoredTabs = false;
    bool FUseGradients = true;
    bool FShowCard = true;
    // Momentary state, whereas FHotTrack is the user's option. Turning the option off does not
    // reset this field by itself.
    bool FHotTracking = false;
    // Held by value, so the link is destroyed with the control.
    ui::TChangeLink FImagesChangeLink;
    int FTabIndexDefault = 0;
    // Starts at 0, which is also a valid tab index, so the value cannot tell whether a drag is
    // going on. Test FDragging first.
    int FRawDragTabIndex = 0;
    TRect FLastDragOverRect;
    // Remembers the tab of the previous drag step, with -1 for none, so a move within the same tab
    // can be told from a move onto another one.
    int FLastMoveTabIndex = -1;
    bool FMoveTabIndicatorVisible = false;
    // The area is 5 wider than the 15 of the button inside it. These three are ordinary fields
    // because ChangeScale rewrites them: with M = 2 and D = 1 they go from 20, 15 and 13 to 40, 30
    // and 26. Scaling works on the current values, so calls compound, and at 3 / 2 the width of 15
    // would be 22.5, which an int cannot hold; scaling back need not restore the start values.
    int FActiveTabCloseButtonAreaWidth = 20;
    int FActiveTabCloseButtonWidth = 15;
    int FActiveTabCloseButtonHeight = 13;

    // Not owned: the measurer must outlive its use here, or be taken out with
    // SetTextMeasurer(nullptr) before it is destroyed.
    IRzTextMeasurer* FTextMeasurer = nullptr;
    // Mutable because the measuring methods are const, yet may need to create this bitmap the
    // first time they have to measure text.
    mutable std::unique_ptr<ui::TBitmap> FMeasureBitmap;
    // Separate from FCalcNeeded because the two can be settled at different times. A paint may
    // bring the layout up to date without checking the selection, and the check is then still owed
    // to the queued call.
    bool FSelectionCheckNeeded = false;
    // Records that a call is already waiting, so that further changes do not queue another. It has
    // to be cleared when that call runs, or later changes would never be laid out by the queue.
    bool FLayoutQueued = false;
    bool FLayingOut = false;
    bool FDragging = false;
    // The caption font, a copy of Font.
    ui::TFont FTextFont;
};

}  // namespace vxl
