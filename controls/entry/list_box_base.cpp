/*
 * Keeps a list box's tab stops, horizontal extent, controller and attached label in step with its
 * window. The stops are held as text in FTabStops, and ApplyTabStops turns them into the pixel and
 * dialog-unit lists, which needs a window and a current font. Edits made straight to that list
 * come in through its OnChange; the setters silence it with FSettingTabStops and report once at
 * the end. Both paths meet in TabStopsChanged, and measuring the items then sets the extent of the
 * scroll bar.
 */
#include "controls/entry/list_box_base.h"

#include <algorithm>

#include "controls/entry/controller.h"
#include "controls/entry/library_messages.h"
#include "platform/rtl/conversions.h"
#include "platform/ui/application.h"

namespace vxl {

TOvcCustomListBox::TOvcCustomListBox(ui::TComponent* AOwner)
    : TCustomListBox(AOwner), FLabelInfo(std::make_unique<TOvcLabelInfo>())
{
    FLabelInfo->OnChange = [this](TOvcLabelInfo*) { FLabels.PositionLabel(); };
    FLabelInfo->OnAttach = [this](TOvcLabelInfo*, bool Value) { FLabels.Attach(Value); };
    // A direct edit of the list through TabStops() arrives here. The flag is set while a setter
    // replaces the list, so its inner changes do not each reapply the stops.
    FTabStops.OnChange = [this] {
        if (!FSettingTabStops) TabStopsChanged();
    };
}

TOvcCustomListBox::~TOvcCustomListBox()
{
    FLabels.Release();
}

ui::TLabel* TOvcCustomListBox::AttachedLabel() const
{
    // A label that exists but is switched off through Visible counts as not attached.
    if (!FLabelInfo->Visible() || !FLabelInfo->ALabel) throw rtl::Exception(GetLibraryMessage(SCLabelNotAttached));
    return FLabelInfo->ALabel;
}

void TOvcCustomListBox::SetController(TOvcController* Value)
{
    // The free notification is moved from the old controller to the new one. Notification relies
    // on it to clear FController when the controller goes away.
    if (Value == FController) return;
    if (FController) RemoveFreeNotification(FController);
    FController = Value;
    if (FController) FreeNotification(FController);
}

void TOvcCustomListBox::SetHorizontalScroll(bool Value)
{
    if (Value == FHorizontalScroll) return;
    FHorizontalScroll = Value;
    // While loading, only the wish is recorded; CreateWnd passes it on when the window is made.
    if (IsLoading()) return;
    // The scroll bar comes and goes with the window as it is.
    SetHorizontalScrollBar(Value);
    AdjustHorizontalExtent();
}

// The three ways of setting the whole list apply it and report it once,
// also when nothing in the list changed.
void TOvcCustomListBox::SetTabStops(const ui::TStrings& Value)
{
    // The converted numbers are dropped. The loop is there for the exception: with "10", "x" it
    // throws at "x" before Assign has touched the stops in use.
    for (const std::string& entry : Value) rtl::StrToInt(entry);
    {
        // The inner block ends before TabStopsChanged, so the flag is down again by then, and also
        // when Assign throws.
        const TSettingTabStops setting(FSettingTabStops);
        FTabStops.Assign(Value);
    }
    TabStopsChanged();
}

void TOvcCustomListBox::SetTabStopsFrom(const ui::TStrings* Value)
{
    if (Value)
        SetTabStops(*Value);
    else
        ClearTabStops();
}

void TOvcCustomListBox::SetTabStopsArray(const std::vector<int>& Value)
{
    {
        const TSettingTabStops setting(FSettingTabStops);
        FTabStops.BeginUpdate();
        FTabStops.Clear();
        // Integers need no check beforehand: {10, 20} is stored as "10", "20".
        for (int v : Value) FTabStops.Add(std::to_string(v));
        FTabStops.EndUpdate();
    }
    TabStopsChanged();
}

void TOvcCustomListBox::ClearTabStops()
{
    {
        const TSettingTabStops setting(FSettingTabStops);
        FTabStops.Clear();
    }
    TabStopsChanged();
}

void TOvcCustomListBox::TabStopsChanged()
{
    ApplyTabStops();
    Invalidate();
    DoOnTabStopsChange();
}

void TOvcCustomListBox::DoOnTabStopsChange()
{
    if (!IsLoading()) ui::FireEvent(OnTabStopsChange, this);
}

void TOvcCustomListBox::ApplyTabStops()
{
    // Without a window there is nothing to measure with or apply to. CreateWnd calls this again
    // once there is one.
    if (!HandleAllocated()) return;
    Canvas().Font().Assign(Font());
    const int w = ui::AverageCharWidth(Canvas());
    // As many stops as the list holds (no fixed-size array to overrun).
    std::vector<int> pixels;
    std::vector<int> units;
    for (const std::string& entry : FTabStops) {
        const int n = rtl::StrToInt(entry);
        pixels.push_back(w * n);
        // A dialog unit is a quarter of the average character width. With a width of 6, a stop of
        // 10 gives 60 pixels for measuring and 40 units for the window.
        units.push_back(4 * n);
    }
    tlTabs = std::move(pixels);
    tlTabsDU = std::move(units);
    TCustomListBox::SetTabStops(tlTabsDU);
    AdjustHorizontalExtent();
}

int TOvcCustomListBox::ItemTextWidth(int Index)
{
    Canvas().Font().Assign(Font());
    const std::string& text = Items().Strings(Index);
    if (FTabStops.Count() == 0) return Canvas().TextWidth(text);
    // The stops in tlTabs are pixels from the last ApplyTabStops, and only the low 16 bits of the
    // result are taken as the width.
    return ui::TabbedTextWidth(Canvas(), text, tlTabs) & 0xFFFF;
}

void TOvcCustomListBox::AdjustHorizontalExtent()
{
    if (!FHorizontalScroll) return;
    int widest = 0;
    for (int i = 0; i < Count(); ++i) widest = std::max(widest, ItemTextWidth(i));
    // Five pixels are added to the widest item; an empty list gets an extent of 5.
    SetHorizontalExtent(widest + 5);
}

void TOvcCustomListBox::ItemsInserted()
{
    if (FHorizontalScroll) AdjustHorizontalExtent();
}

void TOvcCustomListBox::CreateWnd()
{
    // The controller and the scroll bar are settled before the base creates the window. The stops
    // follow it, because ApplyTabStops returns at once without a handle.
    SetController(ResolveControlController(this, FController));
    SetHorizontalScrollBar(FHorizontalScroll);
    TCustomListBox::CreateWnd();
    ApplyTabStops();
}

void TOvcCustomListBox::FontChanged()
{
    TCustomListBox::FontChanged();
    // The stops are counted in character widths, so another font moves them and changes the item
    // widths as well.
    if (!IsLoading() && HandleAllocated()) ApplyTabStops();
}

void TOvcCustomListBox::VisibleChanged()
{
    TCustomListBox::VisibleChanged();
    FLabels.FollowVisible();
}

void TOvcCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomListBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The label follows in a posted call, after this change of bounds has returned.
    if (HandleAllocated()) ui::PostCall(this, [this] { FLabels.FollowMove(); });
}

void TOvcCustomListBox::Notification(ui::TComponent* AComponent, ui::TOperation Operation)
{
    TCustomListBox::Notification(AComponent, Operation);
    if (Operation == ui::TOperation::opRemove) {
        if (AComponent == FLabelInfo->ALabel)
            FLabels.Forget(AComponent);
        else if (AComponent == FController)
            FController = nullptr;
    } else if (!FController) {
        // The first controller to be announced is adopted, and later ones are ignored while
        // FController is set.
        if (auto* controller = dynamic_cast<TOvcController*>(AComponent)) SetController(controller);
    }
}

void TOvcCustomListBox::PublishProperties(ui::TPropList& list) const
{
    TCustomListBox::PublishProperties(list);
    using C = TOvcCustomListBox;
    list.push_back(ui::StrProperty("About", &C::About, &C::SetAbout));
    list.push_back(ui::ComponentProperty<C, TOvcController>("Controller", &C::Controller, &C::SetController));
    list.push_back(ui::OrdProperty<C, bool>("HorizontalScroll", ui::TTypeKind::tkEnumeration, &C::HorizontalScroll,
                                            &C::SetHorizontalScroll, {"False", "True"}));
    list.push_back(ui::ObjectProperty<C, TOvcLabelInfo>(
        "LabelInfo", static_cast<const TOvcLabelInfo& (C::*)() const>(&C::LabelInfo)));
    list.push_back(ui::ObjectProperty<C, ui::TStrings>(
        "TabStops", static_cast<const ui::TStrings& (C::*)() const>(&C::TabStops), &C::SetTabStopsFrom));
}

}  // namespace vxl
