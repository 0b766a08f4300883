// The page control and its pages.
#include "controls/panels/page_control.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/forms.h"
#include "platform/ui/mouse.h"

namespace vxl {

using ui::TControlStyleItem;

// --- TRzTabSheet -----------------------------------------------------------

TRzTabSheet::TRzTabSheet(ui::TComponent* AOwner) : ui::TCustomControl(AOwner)
{
    // The base class setter is named because the page's own SetVisible throws. A page starts
    // hidden and is shown when SetActivePage or ChangeActivePage picks it.
    ui::TControl::SetVisible(false);
    SetControlStyle(ControlStyle() + ui::TControlStyle{TControlStyleItem::csAcceptsControls,
                                                       TControlStyleItem::csOpaque});
    SetAlign(ui::TAlign::alClient);
    ui::TControl::SetColor(ui::clBtnFace);
}

TRzTabSheet::~TRzTabSheet()
{
    if (FPageControl) FPageControl->RemovePage(this);
}

void TRzTabSheet::BeforeDestruction()
{
    // Leaves the page control before destruction proper begins, so change handlers still meet a
    // complete page. RemovePage clears FPageControl, so the destructor does not remove it a second
    // time.
    if (FPageControl) FPageControl->RemovePage(this);
    ui::TCustomControl::BeforeDestruction();
}

// The old control drops the page before the parent changes, and the new one takes it in last, when
// the page is already its child. The early return keeps a page from entering FPages twice, since
// InsertPage does not check. Null just takes the page out.
void TRzTabSheet::SetPageControl(TRzPageControl* Value)
{
    if (Value == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    SetParent(Value);
    if (Value) Value->InsertPage(this);
}

int TRzTabSheet::PageIndex() const
{
    if (!FPageControl) return -1;
    const auto& pages = FPageControl->FPages;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

// Valid values run from 0 to the page count less one: with three pages, 3 raises
// ERzTabControlError and -1 EListError. MovePage relies on this check, as it uses the index
// unchecked. A page without a page control ignores the call.
void TRzTabSheet::SetPageIndex(int Value)
{
    if (!FPageControl) return;
    const int last = FPageControl->PageCount() - 1;
    if (Value > last)
        throw ERzTabControlError(std::to_string(Value) + " is an invalid PageIndex value. PageIndex must be between 0 and " +
                                 std::to_string(last));
    if (Value < 0) throw rtl::EListError("List index out of bounds (" + std::to_string(Value) + ")");
    FPageControl->MovePage(this, Value);
}

// Counts the pages with a visible tab in front of this one, which matches the order in which
// RecalcTabs adds tabs. For pages A, B and C with B's tab hidden the results are 0, -1 and 1.
// PageForTab is the reverse lookup.
int TRzTabSheet::TabIndex() const
{
    if (!FTabVisible) return -1;
    if (!FPageControl) return 0;
    int index = 0;
    for (const TRzTabSheet* p : FPageControl->FPages) {
        if (p == this) return index;
        if (p->FTabVisible) ++index;
    }
    return -1;
}

void TRzTabSheet::Recalc()
{
    if (FPageControl) FPageControl->RecalcTabs();
}

void TRzTabSheet::SetTabEnabled(bool Value)
{
    if (Value == FTabEnabled) return;
    FTabEnabled = Value;
    Recalc();
}

void TRzTabSheet::SetTabVisible(bool Value)
{
    if (Value == FTabVisible) return;
    FTabVisible = Value;
    Recalc();
}

void TRzTabSheet::SetImageIndex(int Value)
{
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Recalc();
}

void TRzTabSheet::SetDisabledIndex(int Value)
{
    if (Value == FDisabledIndex) return;
    FDisabledIndex = Value;
    Recalc();
}

void TRzTabSheet::SetColor(TColor Value)
{
    if (Value == Color()) return;
    // A page colour that differs from the control's needs coloured tabs, so they are turned on
    // first. ColorChanged passes the control's own colour, which fails this test, so it does not
    // switch them back on.
    if (FPageControl && !FPageControl->UseColoredTabs() && Value != FPageControl->Color())
        FPageControl->SetUseColoredTabs(true);
    ui::TControl::SetColor(Value);
    Recalc();
}

void TRzTabSheet::SetVisible(bool)
{
    // Visibility follows the active page; code here that shows or hides a page calls
    // ui::TControl::SetVisible directly to get past this.
    throw ERzTabControlError("You cannot change the Visible property of a page");
}

void TRzTabSheet::AssignTabDataTo(TRzTabData& Dest) const
{
    Dest.Caption = Caption();
    Dest.Color = Color();
    Dest.Enabled = FTabEnabled;
    Dest.Visible = FTabVisible;
    Dest.Hint = Hint();
    Dest.ImageIndex = FImageIndex;
    Dest.DisabledIndex = FDisabledIndex;
}

void TRzTabSheet::Paint()
{
    const TRect r{0, 0, Width(), Height()};
    bool handled = false;
    ui::FireEvent(OnPaintBackground, this, Canvas(), r, handled);
    if (handled) return;
    Canvas().Brush().Style = ui::TBrushStyle::bsSolid;
    Canvas().Brush().Color = Color();
    Canvas().FillRect(r);
}

void TRzTabSheet::TextChanged()
{
    ui::TCustomControl::TextChanged();
    Recalc();
}

void TRzTabSheet::ShowingChanged()
{
    ui::TCustomControl::ShowingChanged();
    // The page itself, its page control or the form around it was shown or
    // hidden. The handlers' exceptions stop here.
    ui::Guarded(this, [this] {
        if (Showing()) DoShow();
        else DoHide();
    });
}

void TRzTabSheet::DoShow()
{
    ui::FireEvent(OnShow, this);
}

void TRzTabSheet::DoHide()
{
    ui::FireEvent(OnHide, this);
}

void TRzTabSheet::PublishProperties(ui::TPropList& list) const
{
    using C = TRzTabSheet;
    using ui::OrdProperty;
    ui::TCustomControl::PublishProperties(list);
    const std::vector<std::string> b = {"False", "True"};
    list.push_back(ui::StrProperty<ui::TControl, std::string>("Caption", &ui::TControl::Caption,
                                                              &ui::TControl::SetCaption));
    list.push_back(OrdProperty<C, int>("DisabledIndex", ui::TTypeKind::tkInteger, &C::DisabledIndex,
                                       &C::SetDisabledIndex));
    list.push_back(OrdProperty<C, int>("ImageIndex", ui::TTypeKind::tkInteger, &C::ImageIndex, &C::SetImageIndex));
    // A description keeps its pages in page order, not their indexes.
    ui::TPropInfo pageIndex =
        OrdProperty<C, int>("PageIndex", ui::TTypeKind::tkInteger, &C::PageIndex, &C::SetPageIndex);
    pageIndex.Stored = [](const ui::TPersistent&) { return false; };
    list.push_back(std::move(pageIndex));
    list.push_back(
        OrdProperty<C, bool>("TabEnabled", ui::TTypeKind::tkEnumeration, &C::TabEnabled, &C::SetTabEnabled, b));
    list.push_back(
        OrdProperty<C, bool>("TabVisible", ui::TTypeKind::tkEnumeration, &C::TabVisible, &C::SetTabVisible, b));
}

// --- TRzPageControl --------------------------------------------------------

TRzPageControl::TRzPageControl(ui::TComponent* AOwner) : TRzCustomTabControl(AOwner), ui::TDockSite(this)
{
    static const bool registered = ui::RegisterClass<TRzTabSheet>();
    (void)registered;
    SetControlStyle(ControlStyle() - ui::TControlStyle{TControlStyleItem::csAcceptsControls} +
                    ui::TControlStyle{TControlStyleItem::csOpaque});
    SetHeight(150);
    SetUseColoredTabs(false);
}

// Clearing the back pointers keeps a page that is destroyed later from calling RemovePage on this
// control.
TRzPageControl::~TRzPageControl()
{
    // The pages stay (their form owns them); they only forget this control.
    for (TRzTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
    FActivePage = nullptr;
}

TRzTabSheet* TRzPageControl::Pages(int Index) const
{
    if (Index < 0 || Index >= PageCount())
        throw rtl::EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FPages[static_cast<std::size_t>(Index)];
}

// Appends without selecting the page or checking for duplicates; SetPageControl has done the
// latter and set the parent. FPageControl is set before RecalcTabs so that the page can report its
// real index there.
void TRzPageControl::InsertPage(TRzTabSheet* Page)
{
    HandleNeeded();
    FPages.push_back(Page);
    Page->FPageControl = this;
    RecalcTabs();
}

// Deactivates the page, takes it out of the list and rebuilds the tabs. It picks no successor for
// an active page; callers such as DoCloseActiveTab do that. FPageControl is cleared last.
void TRzPageControl::RemovePage(TRzTabSheet* Page)
{
    if (Page == FActivePage) {
        SetActivePage(nullptr);
        // The page is going whatever the change said: never keep pointing
        // at it.
        if (FActivePage == Page) {
            FActivePage = nullptr;
            PageChange();
        }
    }
    FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
    RecalcTabs();
    Page->FPageControl = nullptr;
}

// NewIndex is the final position, since the page is taken out first: in A, B, C, D moving A to 2
// gives B, C, A, D. The page must be in FPages and the index in range, which SetPageIndex ensures.
void TRzPageControl::MovePage(TRzTabSheet* Page, int NewIndex)
{
    const int old = Page->PageIndex();
    FPages.erase(FPages.begin() + old);
    FPages.insert(FPages.begin() + NewIndex, Page);
    RecalcTabs();
    DoTabOrderChange(old, NewIndex);
}

TRzTabSheet* TRzPageControl::PageForTab(int ATabIndex) const
{
    if (ATabIndex < 0) return nullptr;
    for (TRzTabSheet* p : FPages)
        if (p->TabIndex() == ATabIndex) return p;
    return nullptr;
}

TRzTabSheet* TRzPageControl::FindNextPage(TRzTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const
{
    const int count = PageCount();
    if (count == 0) return nullptr;
    const auto it = std::find(FPages.begin(), FPages.end(), CurPage);
    // A page that is not in the list, null included, starts just before the first candidate: going
    // forward that is the last page, so page 0 is tried first, and going back it is page 0, so the
    // last page is.
    const int start = it != FPages.end() ? static_cast<int>(it - FPages.begin()) : GoForward ? count - 1 : 0;
    int i = start;
    // The loop goes once round and tries the start page last, so a lone visible page is returned
    // as its own neighbour; null means no page qualified.
    do {
        i = GoForward ? (i + 1) % count : (i == 0 ? count - 1 : i - 1);
        TRzTabSheet* p = FPages[static_cast<std::size_t>(i)];
        if (!CheckTabVisible || p->TabVisible()) return p;
    } while (i != start);
    return nullptr;
}

void TRzPageControl::SelectNextPage(bool GoForward)
{
    if (TRzTabSheet* p = FindNextPage(FActivePage, GoForward, true)) SetActivePage(p);
}

void TRzPageControl::MakeControlVisible(ui::TControl* AControl)
{
    // A control found on no page leaves n at 0, so the first page, if there is one, is activated.
    int n = 0;
    for (int i = 0; i < PageCount(); ++i) {
        TRzTabSheet* p = FPages[static_cast<std::size_t>(i)];
        if (p == AControl || p->ContainsControl(AControl)) {
            n = i;
            break;
        }
    }
    if (n != ActivePageIndex()) SetActivePageIndex(n);
}

void TRzPageControl::ShowControl(ui::TControl* AControl)
{
    if (auto* p = dynamic_cast<TRzTabSheet*>(AControl); p && p->FPageControl == this) SetActivePage(p);
}

void TRzPageControl::HideAllTabs()
{
    // Iterates over a copy, because SetTabVisible rebuilds the tabs, and handlers run from there
    // could change FPages.
    for (TRzTabSheet* p : std::vector<TRzTabSheet*>(FPages)) p->SetTabVisible(false);
}

void TRzPageControl::ShowAllTabs()
{
    for (TRzTabSheet* p : std::vector<TRzTabSheet*>(FPages)) p->SetTabVisible(true);
}

int TRzPageControl::ActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TRzPageControl::SetActivePageIndex(int Value)
{
    if (Value >= 0 && Value < PageCount()) SetActivePage(FPages[static_cast<std::size_t>(Value)]);
    else SetTabIndex(-1);
}

void TRzPageControl::SetActivePageDefault(TRzTabSheet* Value)
{
    if (FActivePageDefault) FActivePageDefault->RemoveFreeNotification(this);
    FActivePageDefault = Value;
    if (Value) Value->FreeNotification(this);
}

bool TRzPageControl::FocusInside() const
{
    const ui::TCustomForm* form = ui::GetParentForm(this);
    const ui::TWinControl* ac = form ? form->ActiveControl() : nullptr;
    return ac && (ac == this || ContainsControl(ac));
}

// Swaps the shown page and moves the focus along, in an order that avoids hiding a focused
// control. Focus is first drawn from the inner control to the old page itself, then the new page
// is shown and given the focus, and the old one is hidden after that. Returns false, with nothing
// swapped, when the focus will not leave.
bool TRzPageControl::ChangeActivePage(TRzTabSheet* Page)
{
    if (Page == FActivePage) return true;
    ui::TCustomForm* form = ui::GetParentForm(this);
    TRzTabSheet* old = FActivePage;
    if (form && old) {
        ui::TWinControl* ac = form->ActiveControl();
        if (ac && (ac == old || old->ContainsControl(ac))) {
            // The focus leaves the page first; an exit handler may keep it.
            if (form->Showing()) {
                if (!old->SetFocus()) return false;
            } else {
                form->SetActiveControl(old);
            }
            if (form->ActiveControl() != old) return false;
        }
    }
    if (Page) {
        Page->BringToFront();
        Page->ui::TControl::SetVisible(true);
        if (form && old && form->ActiveControl() == old) {
            // A page that cannot take the focus leaves it to the page control, so it does not stay
            // on the page about to be hidden.
            if (Page->CanFocus()) form->SetActiveControl(Page);
            else form->SetActiveControl(this);
        }
    }
    if (old) old->ui::TControl::SetVisible(false);
    FActivePage = Page;
    if (form && Page && form->ActiveControl() == Page) Page->SelectNext(nullptr, true, true);
    return true;
}

void TRzPageControl::SetActivePage(TRzTabSheet* Value)
{
    if (Value && Value->FPageControl != this) return;
    if (Value) Value->ui::TControl::SetVisible(true);
    // While loading, the choice is just recorded, and Loaded applies it later.
    if (IsLoading()) {
        FActivePage = Value;
        return;
    }
    const int tab = Value ? Value->TabIndex() : -1;
    const ui::TComponentWatch self(this);
    // A null page or one with a hidden tab has no index that DoChanging could map back to it, so
    // the page is changed and reported here. For the others the change is left to SetTabIndex and
    // DoChanging. Handlers may destroy the control, hence the watch.
    if (tab < 0) {
        ChangeActivePage(Value);
        if (!self.Alive()) return;
        PageChange();
        if (!self.Alive()) return;
    }
    SetTabIndex(tab);
}

void TRzPageControl::DoChanging(int NewIndex, bool& AllowChange)
{
    // The handlers are asked first, and the pages are swapped only if they agree; a focus that
    // will not leave the old page then vetoes the tab change as well. FInitActivePage mutes the
    // handlers during Loaded, but not the swap.
    if (!FInitActivePage) TRzCustomTabControl::DoChanging(NewIndex, AllowChange);
    if (AllowChange) AllowChange = ChangeActivePage(PageForTab(NewIndex));
}

void TRzPageControl::Change()
{
    if (!FInitActivePage) TRzCustomTabControl::Change();
}

void TRzPageControl::PageChange()
{
    if (!FInitActivePage) TRzCustomTabControl::PageChange();
}

void TRzPageControl::RecalcTabs()
{
    TRzTabDataList& tabs = Tabs();
    tabs.Clear();
    for (TRzTabSheet* p : FPages) {
        if (!p->TabVisible()) continue;
        auto data = std::make_unique<TRzTabData>();
        data->Assign(*p);
        tabs.Add(std::move(data));
    }
    // The layout is stale from here on, so the selection below measures
    // the new tabs.
    TRzCustomTabControl::RecalcTabs();
    if (FActivePage) {
        // The selected tab has to follow the active page as tabs come and go: with C active in A,
        // B, C, hiding B's tab moves the index from 2 to 1, and hiding C's own sets it to -1.
        const int tab = FActivePage->TabIndex();
        if (tab >= 0 && tab != TabIndex()) SetTabIndex(tab);
        else if (tab < 0 && TabIndex() != -1) SetTabIndex(-1);
    }
}

void TRzPageControl::DoPaintCardBackground(ui::TCanvas& ACanvas, int ARow, const TRect& ARect, bool& Handled)
{
    TRzCustomTabControl::DoPaintCardBackground(ACanvas, ARow, ARect, Handled);
    if (Handled || ARow != 0 || TabIndex() < 0 || !FActivePage) return;
    ACanvas.Brush().Style = ui::TBrushStyle::bsSolid;
    ACanvas.Brush().Color = FActivePage->Color();
    ACanvas.FillRect(ARect);
    Handled = true;
}

void TRzPageControl::DoCloseActiveTab()
{
    if (!FActivePage) return;
    // Read before the page goes, since freeing it removes its tab. Closing tab 2 selects tab 1,
    // while closing tab 0 selects the tab that moves up into its place.
    const int index = TabIndex();
    const ui::TComponentWatch self(this);
    ui::TComponent::Free(FActivePage);
    if (!self.Alive()) return;
    SetTabIndex(index > 0 ? index - 1 : index);
}

void TRzPageControl::MoveActiveTab(int NewIndex)
{
    // Tab indexes skip the pages whose tabs are hidden: the dragged page
    // goes where the page of that tab is.
    TRzTabSheet* target = PageForTab(NewIndex);
    if (FActivePage && target) FActivePage->SetPageIndex(target->PageIndex());
}

void TRzPageControl::SetUseColoredTabs(bool Value)
{
    TRzCustomTabControl::SetUseColoredTabs(Value);
    // Turning coloured tabs off lets ColorChanged overwrite the pages' own colours with the
    // control's; without a parent, as in the constructor, that is left out.
    if (Parent() && !UseColoredTabs()) ColorChanged();
}

void TRzPageControl::ColorChanged()
{
    if (!UseColoredTabs())
        for (TRzTabSheet* p : std::vector<TRzTabSheet*>(FPages)) p->SetColor(Color());
    TRzCustomTabControl::ColorChanged();
}

bool TRzPageControl::DialogKey(std::uint16_t Key, ui::TShiftState Shift)
{
    // Ctrl+Tab is taken just when the focus is on this control or inside it, and Shift reverses
    // the direction. True tells the caller the key is used up.
    if (TRzCustomTabControl::DialogKey(Key, Shift)) return true;
    if (Key != ui::VK_TAB || !Shift.contains(ui::TShiftStateItem::ssCtrl) || !FocusInside()) return false;
    SelectNextPage(!Shift.contains(ui::TShiftStateItem::ssShift));
    return true;
}

void TRzPageControl::KeyDown(std::uint16_t& Key, ui::TShiftState Shift)
{
    // Ctrl+Tab with the focus on the tabs themselves: the form offers it to
    // the focused control's ancestors only.
    if (Key == ui::VK_TAB && Shift.contains(ui::TShiftStateItem::ssCtrl)) {
        SelectNextPage(!Shift.contains(ui::TShiftStateItem::ssShift));
        Key = 0;
        return;
    }
    TRzCustomTabControl::KeyDown(Key, Shift);
}

void TRzPageControl::DoEnter(ui::TFocusReason Reason, ui::TWinControl* Other)
{
    TRzCustomTabControl::DoEnter(Reason, Other);
    if (!FActivePage || FActivePage->TabVisible()) return;
    // With the active page's tab hidden, focus goes on to the first direct child that accepts it,
    // in Controls order.
    for (int i = 0; i < FActivePage->ControlCount(); ++i) {
        auto* w = dynamic_cast<ui::TWinControl*>(FActivePage->Controls(i));
        if (w && w->CanFocus()) {
            w->SetFocus();
            return;
        }
    }
}

void TRzPageControl::Loaded()
{
    // No change event fires while the loaded pages are applied, the tab
    // control's own start on tab 0 included.
    FInitActivePage = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{FInitActivePage};
    TRzCustomTabControl::Loaded();
    LayoutIfNeeded();
    SetTabIndex(-1);
    TRzTabSheet* target = FActivePage;
    if (FActivePageDefault && FActivePageDefault != FActivePage) {
        // SetActivePage made the recorded page visible while loading. FActivePage is cleared
        // below, so ChangeActivePage will see no old page to hide, and it has to be hidden here.
        if (FActivePage) FActivePage->ui::TControl::SetVisible(false);
        target = FActivePageDefault;
    }
    // Cleared so that the target counts as a new page; otherwise ChangeActivePage would return at
    // once and not bring it to the front.
    FActivePage = nullptr;
    RecalcTabs();
    SetActivePage(target);
}

void TRzPageControl::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TRzCustomTabControl::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove && AComponent == FActivePageDefault) FActivePageDefault = nullptr;
}

void TRzPageControl::PublishProperties(ui::TPropList& list) const
{
    using C = TRzPageControl;
    TRzCustomTabControl::PublishProperties(list);
    const std::vector<std::string> b = {"False", "True"};
    list.push_back(ui::ComponentProperty<C, TRzTabSheet>("ActivePage", &C::ActivePage, &C::SetActivePage));
    list.push_back(
        ui::ComponentProperty<C, TRzTabSheet>("ActivePageDefault", &C::ActivePageDefault, &C::SetActivePageDefault));
    list.push_back(ui::OrdProperty<C, bool>("DockSite", ui::TTypeKind::tkEnumeration, &C::DockSite, &C::SetDockSite, b));
    list.push_back(ui::OrdProperty<C, bool>("DblClickUndocks", ui::TTypeKind::tkEnumeration, &C::DblClickUndocks,
                                            &C::SetDblClickUndocks, b));
    list.push_back(ui::OrdProperty<C, bool>("SaveResources", ui::TTypeKind::tkEnumeration, &C::SaveResources,
                                            &C::SetSaveResources, b));
}

// --- Dock site ---------------------------------------------------------------

namespace {

// A tab shows a docked control's text up to its first line break.
std::string DockCaption(const std::string& Text)
{
    return Text.substr(0, Text.find_first_of("\r\n"));
}

}  // namespace

TRzTabSheet* TRzPageControl::DockPageOf(const ui::TControl* Client) const
{
    if (!Client || ui::HostDockSite(Client) != this) return nullptr;
    for (TRzTabSheet* p : FPages)
        if (Client->Parent() == p) return p;
    return nullptr;
}

ui::TControl* TRzPageControl::DockedClientOf(const TRzTabSheet* Page) const
{
    // Docking gives a client a page of its own, so looking at the first child is enough; a child
    // that is not docked here yields null.
    if (!Page || Page->ControlCount() == 0) return nullptr;
    ui::TControl* c = Page->Controls(0);
    return ui::HostDockSite(c) == this ? c : nullptr;
}

ui::TControl* TRzPageControl::DockClientAt(int X, int Y) const
{
    if (!DockSite()) return nullptr;
    const int tab = const_cast<TRzPageControl*>(this)->TabAtPos(X, Y);
    return tab < 0 ? nullptr : DockedClientOf(PageForTab(tab));
}

bool TRzPageControl::CanDockClient(ui::TControl* Client) const
{
    return !DockPageOf(Client) && ui::TDockSite::CanDockClient(Client);
}

void TRzPageControl::DockOver(ui::TControl*, TPoint, TRect& DockRect)
{
    const TPoint origin = ClientToScreen({0, 0});
    DockRect = ui::Rect(origin.X, origin.Y, origin.X + Width(), origin.Y + Height());
}

void TRzPageControl::DockClient(ui::TControl* Client, const TRect& DockRect)
{
    // FNewDockSheet stays set until Dock returns and tells DoAddDockClient which page to put the
    // client on.
    FNewDockSheet = new TRzTabSheet(this);
    try {
        if (dynamic_cast<ui::TCustomForm*>(Client)) FNewDockSheet->SetCaption(DockCaption(Client->Caption()));
        FNewDockSheet->SetPageControl(this);
        Dock(Client, DockRect);
    } catch (...) {
        TRzTabSheet* sheet = FNewDockSheet;
        FNewDockSheet = nullptr;
        ui::TComponent::Free(sheet);
        throw;
    }
    TRzTabSheet* sheet = FNewDockSheet;
    FNewDockSheet = nullptr;
    // The tab mirrors the client's visibility, as DockNotification does later; a hidden client
    // gets its page without being selected.
    sheet->SetTabVisible(Client->Visible());
    if (Client->Visible()) SetActivePage(sheet);
    Client->SetAlign(ui::TAlign::alClient);
}

void TRzPageControl::DoAddDockClient(ui::TControl* Client, const TRect& DockRect)
{
    if (FNewDockSheet)
        Client->SetParent(FNewDockSheet);
    else
        ui::TDockSite::DoAddDockClient(Client, DockRect);
}

void TRzPageControl::DockNotification(ui::TControl* Client, ui::TDockNotifyKind Kind)
{
    TRzTabSheet* page = DockPageOf(Client);
    if (!page) return;
    if (Kind == ui::TDockNotifyKind::dnTextChanged)
        page->SetCaption(DockCaption(Client->Caption()));
    else
        page->SetTabVisible(Client->Visible());
}

void TRzPageControl::UndockClient(ui::TControl* Client)
{
    if (TRzTabSheet* page = DockPageOf(Client)) {
        // The page is noted while the client is still on it, because DockPageOf goes by the
        // parent; DoRemoveDockClient frees it later. Dropping alClient keeps the client from
        // filling its next parent.
        FUndockingPage = page;
        Client->SetAlign(ui::TAlign::alNone);
    }
}

void TRzPageControl::DoRemoveDockClient(ui::TControl*)
{
    if (!FUndockingPage || IsDestroying()) return;
    // Selecting another page comes first because RemovePage, which runs when the page is freed,
    // picks no successor. With no other visible tab the selection stays as it is.
    SelectNextPage(true);
    TRzTabSheet* page = FUndockingPage;
    FUndockingPage = nullptr;
    ui::TComponent::Free(page);
}

void TRzPageControl::MouseDown(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    const ui::TComponentWatch self(this);
    TRzCustomTabControl::MouseDown(Button, Shift, X, Y);
    // The inherited call may switch pages or run handlers that destroy this control, so the client
    // is looked up only after it.
    if (!self.Alive() || Button != ui::TMouseButton::mbLeft) return;
    ui::TControl* client = DockClientAt(X, Y);
    if (!client) return;
    if (Shift.contains(ui::TShiftStateItem::ssDouble)) {
        // The first click of the double click may have left a drag pending, which has to go
        // whether or not the control is undocked.
        ui::CancelDockDrag();
        if (FDblClickUndocks) ui::ManualDock(client, nullptr);
    } else {
        ui::BeginDockDrag(client, ClientToScreen({X, Y}), false);
    }
}

void TRzPageControl::MouseMove(ui::TShiftState Shift, int X, int Y)
{
    if (ui::DockDragPending()) ui::DockDragMove(ClientToScreen({X, Y}));
    TRzCustomTabControl::MouseMove(Shift, X, Y);
}

void TRzPageControl::MouseUp(ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y)
{
    TRzCustomTabControl::MouseUp(Button, Shift, X, Y);
    if (Button == ui::TMouseButton::mbLeft && ui::DockDragPending()) ui::DockDragEnd(ClientToScreen({X, Y}));
}

}  // namespace vxl
