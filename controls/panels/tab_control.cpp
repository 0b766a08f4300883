// The tab control: properties, life cycle and the framework's notices.
#include "controls/panels/tab_control.h"

#include "controls/panels/glyphs.h"
#include "platform/ui/application.h"

namespace vxl {

using ui::TControlStyleItem;

// The buffer, the tab data and the two colour sets live exactly as long as the control. The colour
// sets are handed this while the control is still being built, so at that point they can do no
// more than keep the pointer.
TRzCustomTabControl::TRzCustomTabControl(ui::TComponent* AOwner)
    : ui::TCustomControl(AOwner),
      FBuffer(std::make_unique<ui::TBitmap>()),
      FTabDataList(std::make_unique<TRzTabDataList>()),
      FTabColors(std::make_unique<TRzTabColors>(this)),
      FTextColors(std::make_unique<TRzTextColors>(this))
{
    SetControlStyle({TControlStyleItem::csAcceptsControls, TControlStyleItem::csCaptureMouse,
                     TControlStyleItem::csClickEvents, TControlStyleItem::csDoubleClicks,
                     TControlStyleItem::csOpaque});
    SetBounds(0, 0, 300, 100);
    SetTabStop(true);
    SetColor(ui::clBtnFace);
    SetParentColor(true);
    FTextFont.Assign(Font());
    // The link is a member of the control and its callback captures this, which is why the
    // destructor and SetImages have to take it off the image list again.
    FImagesChangeLink.OnChange = [this](ui::TComponent*) { RepaintTabs(); };
    // The flags are written directly instead of through SetCalcNeeded, so the control starts out
    // marked as needing a layout without this step asking for a repaint or posting a call. Until
    // the flag is cleared, further requests through SetCalcNeeded(true) return at once; Loaded
    // clears it to get a request through.
    FCalcNeeded = true;
    FSelectionCheckNeeded = true;
}

// An image list can outlive the control, so the change link is taken off it here; otherwise the
// list would go on calling into a destroyed member. The buttons are not deleted here, as they were
// created with the control as their owner.
TRzCustomTabControl::~TRzCustomTabControl()
{
    StopHoverTimer();
    if (FImages) FImages->UnRegisterChanges(&FImagesChangeLink);
}

// --- Layout requests -------------------------------------------------------

void TRzCustomTabControl::SetCalcNeeded(bool Value)
{
    if (Value == FCalcNeeded) return;
    FCalcNeeded = Value;
    if (Value) {
        FSelectionCheckNeeded = true;
        RepaintTabs();
        QueueLayout();
    }
}

// At most one layout call is outstanding. FLayoutQueued takes the result of PostCall, so when
// posting fails it stays false and a later call can try again. Nothing is posted once destruction
// has begun.
void TRzCustomTabControl::QueueLayout()
{
    if (FLayoutQueued || IsDestroying()) return;
    FLayoutQueued = ui::PostCall(this, [this] {
        // Cleared before the layout runs, so that a request made from inside UpdateTabLayout can
        // post a further call instead of being taken for the one now running.
        FLayoutQueued = false;
        UpdateTabLayout();
    });
}

// Does nothing while a layout is already due, not even a repaint. Setters that must repaint in
// that case too call RepaintTabs after it.
void TRzCustomTabControl::RecalcTabs()
{
    SetCalcNeeded(true);
}

// Besides invalidating, this drops the hot tracking state, so a highlight drawn before the change
// is not carried over into the new picture. Use plain Invalidate where that state should survive,
// as SetShowFocusRect does.
void TRzCustomTabControl::RepaintTabs()
{
    FHotTracking = false;
    Invalidate();
}

// The measurer is kept as a plain pointer and the destructor does not free it, so it has to
// outlive its use here. There is no test for an equal value: setting the same measurer again still
// requests a layout, which helps when its results have changed.
void TRzCustomTabControl::SetTextMeasurer(IRzTextMeasurer* Value)
{
    FTextMeasurer = Value;
    RecalcTabs();
}

// --- Overridable steps -----------------------------------------------------

void TRzCustomTabControl::DoChanging(int NewIndex, bool& AllowChange)
{
    ui::FireEvent(OnChanging, this, NewIndex, AllowChange);
}

// AColor and Handled are both input and output: the caller fills in the colour it would use and a
// value for Handled, then looks at both after the event. The three paint steps below treat Handled
// the same way.
void TRzCustomTabControl::DoGetTextColor(int ATabIndex, TRzTextStyle AStyle, TColor& AColor, bool& Handled)
{
    ui::FireEvent(OnGetTextColor, this, ATabIndex, AStyle, AColor, Handled);
}

void TRzCustomTabControl::DoTabClick()
{
    ui::FireEvent(OnTabClick, this);
}

void TRzCustomTabControl::DoPaintBackground(ui::TCanvas& ACanvas, const TRect& ARect, bool& Handled)
{
    ui::FireEvent(OnPaintBackground, this, ACanvas, ARect, Handled);
}

void TRzCustomTabControl::DoPaintCardBackground(ui::TCanvas& ACanvas, int ARow, const TRect& ARect, bool& Handled)
{
    ui::FireEvent(OnPaintCardBackground, this, ACanvas, ARow, ARect, Handled);
}

void TRzCustomTabControl::DoPaintTabBackground(ui::TCanvas& ACanvas, int ATabIndex, const TRect& ARect,
                                               bool& Handled)
{
    ui::FireEvent(OnPaintTabBackground, this, ACanvas, ATabIndex, ARect, Handled);
}

void TRzCustomTabControl::Change()
{
    ui::FireEvent(OnChange, this);
}

void TRzCustomTabControl::PageChange()
{
    ui::FireEvent(OnPageChange, this);
}

void TRzCustomTabControl::DoTabOrderChange(int OldIndex, int NewIndex)
{
    ui::FireEvent(OnTabOrderChange, this, OldIndex, NewIndex);
}

// The answer starts as true, so tabs can be dragged unless an OnTabDragging handler refuses.
// CanCloseActiveTab starts from the opposite answer.
bool TRzCustomTabControl::CanDragTab(int TabIndex)
{
    bool allow = true;
    ui::FireEvent(OnTabDragging, this, TabIndex, allow);
    return allow;
}

// The answer starts as false: without an OnClose handler that sets it to true, the request to
// close is turned down. Changing this default would let tabs close in programs that never agreed
// to it.
bool TRzCustomTabControl::CanCloseActiveTab()
{
    bool allow = false;
    ui::FireEvent(OnClose, this, allow);
    return allow;
}

// The close button measures are plain fields that the base class knows nothing about, so they are
// scaled here by M / D; with M = 3 and D = 2, a width of 20 becomes 30. The tabs are laid out
// again afterwards, since their sizes depend on the scale.
void TRzCustomTabControl::ChangeScale(int M, int D)
{
    FActiveTabCloseButtonAreaWidth = ui::MulDiv(FActiveTabCloseButtonAreaWidth, M, D);
    FActiveTabCloseButtonWidth = ui::MulDiv(FActiveTabCloseButtonWidth, M, D);
    FActiveTabCloseButtonHeight = ui::MulDiv(FActiveTabCloseButtonHeight, M, D);
    ui::TCustomControl::ChangeScale(M, D);
    RecalcTabs();
}

// --- Properties ------------------------------------------------------------

void TRzCustomTabControl::SetAlignTabs(bool Value)
{
    if (Value == FAlignTabs) return;
    FAlignTabs = Value;
    if (FMultiLine) RecalcTabs();
}

// Choosing a colour ends the link to the parent's colour, even when the colour is the one already
// in use. ParentBackgroundColorChanged also comes through here and therefore has to set the flag
// again.
void TRzCustomTabControl::SetBackgroundColor(TColor Value)
{
    FParentBackgroundColor = false;
    RepaintOn(FBackgroundColor, Value);
}

void TRzCustomTabControl::SetBoldCurrentTab(bool Value) { Relayout(FBoldCurrentTab, Value); }
void TRzCustomTabControl::SetButtonColor(TColor Value) { RepaintOn(FButtonColor, Value); }
void TRzCustomTabControl::SetButtonColorDisabled(TColor Value) { RepaintOn(FButtonColorDisabled, Value); }
void TRzCustomTabControl::SetButtonSymbolColor(TColor Value) { RepaintOn(FButtonSymbolColor, Value); }
void TRzCustomTabControl::SetButtonSymbolColorDisabled(TColor Value) { RepaintOn(FButtonSymbolColorDisabled, Value); }

// Negative sizes are ignored and zero is accepted. The size matters to the layout only in the cut
// corner style; in other styles it is just kept for later.
void TRzCustomTabControl::SetCutCornerSize(int Value)
{
    if (Value < 0 || Value == FCutCornerSize) return;
    FCutCornerSize = Value;
    if (FTabStyle == TRzTabStyle::tsCutCorner) RecalcTabs();
}

// The one place where the buttons' frame colour is derived. MakeButton uses it for a new button
// and UpdateButtonFrameColors for the existing ones, so both agree whatever the order of creation
// and colour changes.
TColor TRzCustomTabControl::FrameColorOfButtons() const
{
    return AdjustLuminance(FFlatColor, FFlatColorAdjustment);
}

// Each button holds its own copy of the frame colour, so a change of FFlatColor or its adjustment
// has to be pushed to them. Buttons are created on demand and may be null here; one created later
// gets the current colour from MakeButton.
void TRzCustomTabControl::UpdateButtonFrameColors()
{
    const TColor c = FrameColorOfButtons();
    if (FScroller) FScroller->SetFrameColor(c);
    if (FCloseButton) FCloseButton->SetFrameColor(c);
    if (FActiveTabCloseButton) FActiveTabCloseButton->SetFrameColor(c);
    if (FMenuButton) FMenuButton->SetFrameColor(c);
}

void TRzCustomTabControl::SetFlatColor(TColor Value)
{
    if (Value == FFlatColor) return;
    FFlatColor = Value;
    UpdateButtonFrameColors();
    RepaintTabs();
}

void TRzCustomTabControl::SetFlatColorAdjustment(int Value)
{
    if (Value == FFlatColorAdjustment) return;
    FFlatColorAdjustment = Value;
    UpdateButtonFrameColors();
    RepaintTabs();
}

// Every call replaces the saved hint as well. Code that shows a tab's hint for a while has to go
// round this override, or the control's own hint would be lost.
void TRzCustomTabControl::SetHint(const std::string& Value)
{
    // The control's own hint, put back when the pointer leaves a tab whose
    // hint was shown in its place.
    ui::TCustomControl::SetHint(Value);
    FOriginalHint = Value;
}

void TRzCustomTabControl::SetTabControlHint(const std::string& Value)
{
    SetHint(Value);
}

// The hover timer serves both hot tracking and tab hints, so it is stopped here only if tab hints
// do not need it. SetTabHints makes the mirrored test.
void TRzCustomTabControl::SetHotTrack(bool Value)
{
    if (FHotTrack && !FTabHints) StopHoverTimer();
    FHotTrack = Value;
}

void TRzCustomTabControl::SetHotTrackColor(TColor Value) { RepaintOn(FHotTrackColor, Value); }
void TRzCustomTabControl::SetHotTrackColorSource(TRzTabHotTrackColorSource Value) { RepaintOn(FHotTrackColorSource, Value); }
void TRzCustomTabControl::SetHotTrackColorType(TRzHotTrackColorType Value) { RepaintOn(FHotTrackColorType, Value); }
void TRzCustomTabControl::SetHotTrackStyle(TRzTabHotTrackStyle Value) { RepaintOn(FHotTrackStyle, Value); }
void TRzCustomTabControl::SetImageAlignment(TRzHorizontalAlignment Value) { Relayout(FImageAlignment, Value); }
void TRzCustomTabControl::SetImageAlignmentVertical(TRzVerticalAlignment Value)
{
    Relayout(FImageAlignmentVertical, Value);
}

// A negative margin is ignored without an error and the old value stays. SetMargin, SetRowIndent,
// SetRowOverlap, SetTabHeight and SetTabWidth follow the same rule; zero is accepted by all of
// them.
void TRzCustomTabControl::SetImageMargin(int Value)
{
    if (Value >= 0) Relayout(FImageMargin, Value);
}

void TRzCustomTabControl::SetImagePosition(TRzImagePosition Value) { Relayout(FImagePosition, Value); }

// The list is not owned. Two ties are made and undone as a pair: the change link, which repaints
// the tabs when the images change, and the free notification, through which Notification clears
// FImages when the list is destroyed. The old list is released before the pointer is replaced;
// null simply leaves the control without images.
void TRzCustomTabControl::SetImages(ui::TCustomImageList* Value)
{
    if (Value == FImages) return;
    if (FImages) {
        FImages->UnRegisterChanges(&FImagesChangeLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(&FImagesChangeLink);
        FImages->FreeNotification(this);
    }
    // The layout reads the images, so it is redone for the new list, but not while the control is
    // being torn down.
    if (!IsDestroying()) RecalcTabs();
}

void TRzCustomTabControl::SetLightenUnselectedColoredTabs(bool Value)
{
    RepaintOn(FLightenUnselectedColoredTabs, Value);
}

void TRzCustomTabControl::SetMargin(int Value)
{
    if (Value >= 0) Relayout(FMargin, Value);
}

void TRzCustomTabControl::SetMultiLine(bool Value) { Relayout(FMultiLine, Value); }

// Switching this on copies the parent's colour at once if there is a parent; without one the flag
// is merely stored. Switching it off keeps the colour last copied.
void TRzCustomTabControl::SetParentBackgroundColor(bool Value)
{
    if (Value == FParentBackgroundColor) return;
    FParentBackgroundColor = Value;
    if (Parent()) ParentBackgroundColorChanged();
}

void TRzCustomTabControl::ParentBackgroundColorChanged()
{
    if (FParentBackgroundColor && Parent()) {
        SetBackgroundColor(Parent()->Color());
        // SetBackgroundColor has just cleared the flag, as it does for any colour set from
        // outside. Without this line the control would follow the parent's first colour change and
        // then no more.
        FParentBackgroundColor = true;
    }
}

void TRzCustomTabControl::ParentColorChanged()
{
    ui::TCustomControl::ParentColorChanged();
    // The area around the tabs shows the parent's colour even while the
    // control has a colour of its own.
    ParentBackgroundColorChanged();
}

void TRzCustomTabControl::SetRowIndent(int Value)
{
    if (Value >= 0) Relayout(FRowIndent, Value);
}

void TRzCustomTabControl::SetRowOverlap(int Value)
{
    if (Value >= 0) Relayout(FRowOverlap, Value);
}

void TRzCustomTabControl::SetShowCardFrame(bool Value) { Relayout(FShowCardFrame, Value); }

template <class T>
T* TRzCustomTabControl::MakeButton()
{
    auto* button = new T(this);
    button->SetParent(this);
    button->SetFrameColor(FrameColorOfButtons());
    return button;
}

// Creates the button on first need and leaves an existing one as it is, so the handler is attached
// once. Both close buttons lead to CloseActiveTab and so behave alike.
void TRzCustomTabControl::EnsureCloseButton()
{
    if (FCloseButton) return;
    FCloseButton = MakeButton<TRzTabControlCloseButton>();
    FCloseButton->OnClose = [this](ui::TComponent*) { CloseActiveTab(); };
}

void TRzCustomTabControl::EnsureActiveTabCloseButton()
{
    if (FActiveTabCloseButton) return;
    FActiveTabCloseButton = MakeButton<TRzActiveTabCloseButton>();
    FActiveTabCloseButton->OnClose = [this](ui::TComponent*) { CloseActiveTab(); };
}

// No handler is attached, unlike the other buttons: this one builds its menu itself and reaches
// the tabs through its owner.
void TRzCustomTabControl::EnsureMenuButton()
{
    if (!FMenuButton) FMenuButton = MakeButton<TRzTabMenuButton>();
}

void TRzCustomTabControl::EnsureScroller()
{
    if (FScroller) return;
    FScroller = MakeButton<TRzTabScroller>();
    FScroller->OnUpRightClick = [this](ui::TComponent* s) { ScrollerUpRightClick(s); };
    FScroller->OnDownLeftClick = [this](ui::TComponent* s) { ScrollerDownLeftClick(s); };
}

// The button is created on the first change and afterwards only shown or hidden. Calling
// EnsureCloseButton each time also covers a button that was destroyed meanwhile, so the pointer is
// valid on the next line. The other two Show setters for buttons work the same way.
void TRzCustomTabControl::SetShowCloseButton(bool Value)
{
    if (Value == FShowCloseButton) return;
    FShowCloseButton = Value;
    EnsureCloseButton();
    FCloseButton->SetVisible(Value);
    RecalcTabs();
    // RecalcTabs does nothing when a layout is already pending, so the repaint is asked for
    // separately.
    RepaintTabs();
}

void TRzCustomTabControl::SetShowCloseButtonOnActiveTab(bool Value)
{
    if (Value == FShowCloseButtonOnActiveTab) return;
    FShowCloseButtonOnActiveTab = Value;
    EnsureActiveTabCloseButton();
    // The button sits on the current tab, so with no tab selected (an index below 0) it stays
    // hidden even though the property is on.
    FActiveTabCloseButton->SetVisible(Value && FTabIndex >= 0);
    RecalcTabs();
    RepaintTabs();
}

void TRzCustomTabControl::SetShowMenuButton(bool Value)
{
    if (Value == FShowMenuButton) return;
    FShowMenuButton = Value;
    EnsureMenuButton();
    FMenuButton->SetVisible(Value);
    RecalcTabs();
    RepaintTabs();
}

void TRzCustomTabControl::SetShowFocusRect(bool Value)
{
    if (Value == FShowFocusRect) return;
    FShowFocusRect = Value;
    // The focus rectangle takes no room in the layout, so a repaint is enough, and the hot
    // tracking state is kept.
    Invalidate();
}

void TRzCustomTabControl::SetShowFullFrame(bool Value)
{
    if (Value == FShowFullFrame) return;
    FShowFullFrame = Value;
    // A shadow needs the full frame. This setter and SetShowShadow keep that rule between them:
    // turning the shadow on turns the frame on, and turning the frame off turns the shadow off.
    // Turning the shadow off leaves the frame on. Each writes the other's field directly, so the
    // two setters do not call one another.
    if (!Value) FShowShadow = false;
    RecalcTabs();
}

void TRzCustomTabControl::SetShowShadow(bool Value)
{
    if (Value == FShowShadow) return;
    FShowShadow = Value;
    if (Value) FShowFullFrame = true;
    RecalcTabs();
    RepaintTabs();
}

void TRzCustomTabControl::SetSoftCorners(bool Value) { Relayout(FSoftCorners, Value); }

// Copies the values into the control's own object, which stays the one created with this control
// in the constructor; the caller keeps its object. SetTextColors does the same.
void TRzCustomTabControl::SetTabColors(const TRzTabColors& Value)
{
    FTabColors->Assign(Value);
}

void TRzCustomTabControl::SetTabHeight(int Value)
{
    if (Value >= 0) Relayout(FTabHeight, Value);
}

void TRzCustomTabControl::SetTabHints(bool Value)
{
    if (FTabHints && !FHotTrack) StopHoverTimer();
    FTabHints = Value;
}

void TRzCustomTabControl::SetTabOrientation(TRzTabOrientation Value)
{
    if (Value == FTabOrientation) return;
    FTabOrientation = Value;
    // While loading, the request is left to Loaded, which asks for a layout once the properties
    // are in.
    if (!IsLoading()) RecalcTabs();
}

// There is no lower limit here, unlike SetRowOverlap, so negative values are passed on too.
void TRzCustomTabControl::SetTabOverlap(int Value) { Relayout(FTabOverlap, Value); }

// Accepts -1 or a positive size: 8 and -1 pass, while 0 and -5 are ignored and leave both the
// field and the cache as they were.
void TRzCustomTabControl::SetTabRegionCacheSize(int Value)
{
    if (Value == FTabRegionCacheSize || (Value != -1 && Value <= 0)) return;
    FTabRegionCacheSize = Value;
    FTabRegionCache.SetCapacity(Value);
}

void TRzCustomTabControl::SetTabSequence(TRzTabSequence Value) { Relayout(FTabSequence, Value); }
void TRzCustomTabControl::SetTabStyle(TRzTabStyle Value) { Relayout(FTabStyle, Value); }

void TRzCustomTabControl::SetTabWidth(int Value)
{
    if (Value >= 0) Relayout(FTabWidth, Value);
}

void TRzCustomTabControl::SetTextAlignment(TRzHorizontalAlignment Value) { Relayout(FTextAlignment, Value); }
void TRzCustomTabControl::SetTextAlignmentVertical(TRzVerticalAlignment Value)
{
    Relayout(FTextAlignmentVertical, Value);
}

void TRzCustomTabControl::SetTextColors(const TRzTextColors& Value)
{
    FTextColors->Assign(Value);
}

void TRzCustomTabControl::SetTextOrientation(TOrientation Value)
{
    if (Value == FTextOrientation) return;
    FTextOrientation = Value;
    // Bitmap fonts cannot be drawn rotated, so a font that is not TrueType is replaced by Verdana.
    // The test is skipped while loading, when the font may still be about to change; Loaded makes
    // up for it.
    if (!IsLoading() && !IsTrueTypeFont(Font())) Font().SetName("Verdana");
    RecalcTabs();
}

void TRzCustomTabControl::SetTextVerticalBaseline(TRzTextVerticalBaseline Value)
{
    Relayout(FTextVerticalBaseline, Value);
}

void TRzCustomTabControl::SetTransparent(bool Value) { RepaintOn(FTransparent, Value); }
void TRzCustomTabControl::SetUseColoredTabs(bool Value) { RepaintOn(FUseColoredTabs, Value); }
void TRzCustomTabControl::SetUseGradients(bool Value) { RepaintOn(FUseGradients, Value); }
void TRzCustomTabControl::SetShowCard(bool Value) { Relayout(FShowCard, Value); }

// --- Framework -------------------------------------------------------------

void TRzCustomTabControl::Loaded()
{
    ui::TCustomControl::Loaded();
    FOriginalHint = Hint();
    // The constructor leaves the flag set, and SetCalcNeeded ignores a value equal to the current
    // one. Clearing it first makes the next line a real change that repaints and posts the layout.
    FCalcNeeded = false;
    SetCalcNeeded(true);
    // The index kept in FTabIndexDefault wins over whatever FTabIndex holds by now. It goes
    // straight into the field, and the selection itself is then made by the SetTabIndex call at
    // the end, after the font has been settled.
    if (FTabIndex != FTabIndexDefault) FTabIndex = FTabIndexDefault;
    if (VerticalText() && !IsTrueTypeFont(Font())) Font().SetName("Verdana");
    SetTabIndex(FTabIndex);
}

// Clears each pointer to a component that is being destroyed, so that none of them dangles. The
// image list needs no unregistering here because it is going away itself. Any new field that
// points to a component needs its own line; the Ensure methods rely on null to know that a button
// must be created.
void TRzCustomTabControl::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    ui::TCustomControl::Notification(AComponent, Operation);
    if (Operation != ui::TOperation::opRemove) return;
    if (AComponent == FImages) {
        FImages = nullptr;
        if (!IsDestroying()) RecalcTabs();
    }
    if (AComponent == FScroller) FScroller = nullptr;
    if (AComponent == FCloseButton) FCloseButton = nullptr;
    if (AComponent == FActiveTabCloseButton) FActiveTabCloseButton = nullptr;
    if (AComponent == FMenuButton) FMenuButton = nullptr;
    if (AComponent == FHoverTimer) FHoverTimer = nullptr;
    if (AComponent == FScrollTimer) FScrollTimer = nullptr;
}

// The order matters: the buttons are placed first, then Rect is narrowed to the display area, and
// the base class aligns the child controls inside it. The area is remembered before the base class
// gets Rect by reference and may change it. OnAlignControls comes last, when the children are in
// place.
void TRzCustomTabControl::AlignControls(ui::TRect& Rect)
{
    PlaceButtons();
    Rect = CalcDisplayRect();
    FPrevDisplayRect = Rect;
    ui::TCustomControl::AlignControls(Rect);
    ui::FireEvent(OnAlignControls, this);
}

void TRzCustomTabControl::Resize()
{
    ui::TCustomControl::Resize();
    RecalcTabs();
}

// Entering and leaving repaint the tabs because the focus rectangle depends on the focus; both
// also drop the hot tracking state through RepaintTabs.
void TRzCustomTabControl::DoEnter(ui::TFocusReason Reason, ui::TWinControl* Other)
{
    RepaintTabs();
    ui::TCustomControl::DoEnter(Reason, Other);
}

void TRzCustomTabControl::DoExit(ui::TFocusReason Reason, ui::TWinControl* Other)
{
    RepaintTabs();
    ui::TCustomControl::DoExit(Reason, Other);
}

void TRzCustomTabControl::ColorChanged()
{
    ui::TCustomControl::ColorChanged();
    // With coloured tabs in use, a change of the control's own colour asks for no repaint of the
    // tabs here.
    if (FUseColoredTabs) return;
    RepaintTabs();
}

// FTextFont is the control's own copy for drawing the tab text, so it is refreshed before the
// layout is requested. A layout made with the old copy would size the tabs for the wrong text.
void TRzCustomTabControl::FontChanged()
{
    FTextFont.Assign(Font());
    RecalcTabs();
    ui::TCustomControl::FontChanged();
}

namespace {
// The position of each name is the value it stands for: 0 is False, 1 is True. The bool properties
// below share this list.
const std::vector<std::string> kBool = {"False", "True"};
}  // namespace

void TRzCustomTabControl::PublishProperties(ui::TPropList& list) const
{
    using C = TRzCustomTabControl;
    using ui::OrdProperty;
    using ui::TTypeKind;
    // The inherited properties go in first and the control's own are appended after them.
    ui::TCustomControl::PublishProperties(list);
    constexpr auto B = TTypeKind::tkEnumeration;
    constexpr auto I = TTypeKind::tkInteger;
    // Names are matched to enum values by position, so these lists and the ones written inline
    // below must keep the order of their enums. A value inserted in the middle of an enum needs
    // its name at the same place.
    const std::vector<std::string> halign = {"haLeft", "haCenter", "haRight"};
    const std::vector<std::string> valign = {"vaTop", "vaCenter", "vaBottom"};
    list.push_back(OrdProperty<C, bool>("AlignTabs", B, &C::AlignTabs, &C::SetAlignTabs, kBool));
    list.push_back(OrdProperty<C, bool>("AllowTabDragging", B, &C::AllowTabDragging, &C::SetAllowTabDragging, kBool));
    list.push_back(OrdProperty<C, TColor>("BackgroundColor", I, &C::BackgroundColor, &C::SetBackgroundColor));
    list.push_back(OrdProperty<C, bool>("BoldCurrentTab", B, &C::BoldCurrentTab, &C::SetBoldCurrentTab, kBool));
    list.push_back(OrdProperty<C, TColor>("ButtonColor", I, &C::ButtonColor, &C::SetButtonColor));
    list.push_back(
        OrdProperty<C, TColor>("ButtonColorDisabled", I, &C::ButtonColorDisabled, &C::SetButtonColorDisabled));
    list.push_back(OrdProperty<C, TColor>("ButtonSymbolColor", I, &C::ButtonSymbolColor, &C::SetButtonSymbolColor));
    list.push_back(OrdProperty<C, TColor>("ButtonSymbolColorDisabled", I, &C::ButtonSymbolColorDisabled,
                                          &C::SetButtonSymbolColorDisabled));
    list.push_back(OrdProperty<C, int>("CutCornerSize", I, &C::CutCornerSize, &C::SetCutCornerSize));
    list.push_back(
        OrdProperty<C, TColor>("DragIndicatorColor", I, &C::DragIndicatorColor, &C::SetDragIndicatorColor));
    list.push_back(OrdProperty<C, int>("FixedDimension", I, &C::FixedDimension, &C::SetFixedDimensionField));
    list.push_back(OrdProperty<C, TColor>("FlatColor", I, &C::FlatColor, &C::SetFlatColor));
    // The two colour sets are published as objects with a getter and no setter: their contents can
    // be edited, but the objects themselves stay in place. Images further down is a reference to
    // another component and so has a setter.
    list.push_back(ui::ObjectProperty<C, TRzTabColors>("TabColors", &C::TabColors));
    list.push_back(ui::ObjectProperty<C, TRzTextColors>("TextColors", &C::TextColors));
    list.push_back(
        OrdProperty<C, int>("FlatColorAdjustment", I, &C::FlatColorAdjustment, &C::SetFlatColorAdjustment));
    // The null setter makes this property read-only; the index follows the pointer and is not
    // meant to be assigned.
    list.push_back(OrdProperty<C, int>("HotTrackIndex", I, &C::HotTrackIndex, nullptr));
    list.push_back(OrdProperty<C, bool>("HotTrack", B, &C::HotTrack, &C::SetHotTrack, kBool));
    list.push_back(OrdProperty<C, TColor>("HotTrackColor", I, &C::HotTrackColor, &C::SetHotTrackColor));
    list.push_back(OrdProperty<C, TRzTabHotTrackColorSource>("HotTrackColorSource", B, &C::HotTrackColorSource,
                                                             &C::SetHotTrackColorSource,
                                                             {"htcsTabColor", "htcsHotTrackColorProp"}));
    list.push_back(OrdProperty<C, TRzHotTrackColorType>("HotTrackColorType", B, &C::HotTrackColorType,
                                                        &C::SetHotTrackColorType, {"htctComplement", "htctActual"}));
    list.push_back(OrdProperty<C, TRzTabHotTrackStyle>("HotTrackStyle", B, &C::HotTrackStyle, &C::SetHotTrackStyle,
                                                       {"htsTab", "htsText", "htsTabBar"}));
    list.push_back(OrdProperty<C, TRzHorizontalAlignment>("ImageAlignment", B, &C::ImageAlignment,
                                                          &C::SetImageAlignment, halign));
    list.push_back(OrdProperty<C, TRzVerticalAlignment>("ImageAlignmentVertical", B, &C::ImageAlignmentVertical,
                                                        &C::SetImageAlignmentVertical, valign));
    list.push_back(OrdProperty<C, int>("ImageMargin", I, &C::ImageMargin, &C::SetImageMargin));
    list.push_back(OrdProperty<C, TRzImagePosition>("ImagePosition", B, &C::ImagePosition, &C::SetImagePosition,
                                                    {"ipLeft", "ipTop", "ipRight", "ipBottom", "ipBack", "ipStretch"}));
    list.push_back(ui::ComponentProperty<C, ui::TCustomImageList>("Images", &C::Images, &C::SetImages));
    list.push_back(OrdProperty<C, bool>("LightenUnselectedColoredTabs", B, &C::LightenUnselectedColoredTabs,
                                        &C::SetLightenUnselectedColoredTabs, kBool));
    list.push_back(OrdProperty<C, int>("Margin", I, &C::Margin, &C::SetMargin));
    list.push_back(OrdProperty<C, bool>("MultiLine", B, &C::MultiLine, &C::SetMultiLine, kBool));
    list.push_back(OrdProperty<C, bool>("ParentBackgroundColor", B, &C::ParentBackgroundColor,
                                        &C::SetParentBackgroundColor, kBool));
    list.push_back(OrdProperty<C, int>("RowIndent", I, &C::RowIndent, &C::SetRowIndent));
    list.push_back(OrdProperty<C, int>("RowOverlap", I, &C::RowOverlap, &C::SetRowOverlap));
    list.push_back(OrdProperty<C, bool>("ShowCardFrame", B, &C::ShowCardFrame, &C::SetShowCardFrame, kBool));
    list.push_back(OrdProperty<C, bool>("ShowCloseButton", B, &C::ShowCloseButton, &C::SetShowCloseButton, kBool));
    list.push_back(OrdProperty<C, bool>("ShowCloseButtonOnActiveTab", B, &C::ShowCloseButtonOnActiveTab,
                                        &C::SetShowCloseButtonOnActiveTab, kBool));
    list.push_back(OrdProperty<C, bool>("ShowMenuButton", B, &C::ShowMenuButton, &C::SetShowMenuButton, kBool));
    list.push_back(OrdProperty<C, bool>("ShowFocusRect", B, &C::ShowFocusRect, &C::SetShowFocusRect, kBool));
    list.push_back(OrdProperty<C, bool>("ShowFullFrame", B, &C::ShowFullFrame, &C::SetShowFullFrame, kBool));
    list.push_back(OrdProperty<C, bool>("ShowShadow", B, &C::ShowShadow, &C::SetShowShadow, kBool));
    list.push_back(OrdProperty<C, bool>("SoftCorners", B, &C::SoftCorners, &C::SetSoftCorners, kBool));
    list.push_back(OrdProperty<C, bool>("SortTabMenu", B, &C::SortTabMenu, &C::SetSortTabMenu, kBool));
    list.push_back(OrdProperty<C, int>("TabHeight", I, &C::TabHeight, &C::SetTabHeight));
    list.push_back(OrdProperty<C, bool>("TabHints", B, &C::TabHints, &C::SetTabHints, kBool));
    // Written through the same setter that code uses, so a value set here goes through the normal
    // selection path.
    list.push_back(OrdProperty<C, int>("TabIndex", I, &C::TabIndex, &C::SetTabIndex));
    list.push_back(OrdProperty<C, TRzTabOrientation>("TabOrientation", B, &C::TabOrientation,
                                                     &C::SetTabOrientation, {"toTop", "toLeft", "toBottom", "toRight"}));
    list.push_back(OrdProperty<C, int>("TabOverlap", I, &C::TabOverlap, &C::SetTabOverlap));
    list.push_back(OrdProperty<C, TRzTabSequence>("TabSequence", B, &C::TabSequence, &C::SetTabSequence,
                                                  {"tsStandard", "tsReverse"}));
    list.push_back(OrdProperty<C, TRzTabStyle>("TabStyle", B, &C::TabStyle, &C::SetTabStyle,
                                               {"tsSingleSlant", "tsDoubleSlant", "tsCutCorner", "tsRoundCorners",
                                                "tsBackSlant", "tsSquareCorners"}));
    list.push_back(OrdProperty<C, int>("TabWidth", I, &C::TabWidth, &C::SetTabWidth));
    list.push_back(OrdProperty<C, TRzHorizontalAlignment>("TextAlignment", B, &C::TextAlignment,
                                                          &C::SetTextAlignment, halign));
    list.push_back(OrdProperty<C, TRzVerticalAlignment>("TextAlignmentVertical", B, &C::TextAlignmentVertical,
                                                        &C::SetTextAlignmentVertical, valign));
    list.push_back(OrdProperty<C, TOrientation>("TextOrientation", B, &C::TextOrientation, &C::SetTextOrientation,
                                                {"orHorizontal", "orVertical"}));
    list.push_back(OrdProperty<C, TRzTextVerticalBaseline>("TextVerticalBaseline", B, &C::TextVerticalBaseline,
                                                           &C::SetTextVerticalBaseline, {"tvbLeft", "tvbRight"}));
    list.push_back(OrdProperty<C, bool>("Transparent", B, &C::Transparent, &C::SetTransparent, kBool));
    list.push_back(OrdProperty<C, bool>("UseColoredTabs", B, &C::UseColoredTabs, &C::SetUseColoredTabs, kBool));
    list.push_back(OrdProperty<C, bool>("UseGradients", B, &C::UseGradients, &C::SetUseGradients, kBool));
}

}  // namespace vxl
