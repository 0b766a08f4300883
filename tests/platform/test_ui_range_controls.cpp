// Group box, radio group, scroll bar and spin button driven through their Qt
// widgets: the codes a scroll bar reports, a radio group's index and click,
// the spin button's two events.
#include <QAbstractButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

#include "platform/ui/group_controls.h"
#include "platform/ui/range_controls.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui::testing {
namespace {

// Drives controls through the Qt widgets they host and checks what comes back in the controls' own
// events and properties. Each test places its controls on the fixture's form, hooks handlers that
// log or count, calls Show, and then acts on the hosted widgets or on the controls themselves.
// Program calls are held to a rule for each control: a scroll position set in code stays silent,
// while a radio index set in code counts as a click if it changes.
class RangeControls : public StdControlTest {};

TEST_F(RangeControls, ScrollBarReportsStepsThenTheEndAndDragsUntilLetGo)
{
    auto* bar = PlaceOn<TScrollBar>(form.get(), "sb", {10, 10, 200, 17});
    bar->SetParams(100, 0, 1000);
    bar->SetLargeChange(5);
    std::vector<std::pair<TScrollCode, int>> log;
    bar->OnScroll = [&](TComponent*, TScrollCode code, int& pos) { log.emplace_back(code, pos); };
    Show();
    auto* q = static_cast<QScrollBar*>(bar->HostedWidget());

    // The page step is the large change of 5, so 100 becomes 105. With no drag in progress the one
    // action gives two reports, the step and then its end.
    q->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(log, (std::vector<std::pair<TScrollCode, int>>{{TScrollCode::scPageDown, 105},
                                                              {TScrollCode::scEndScroll, 105}}));
    EXPECT_EQ(bar->Position(), 105);

    log.clear();
    // While the slider is held, each new position is a track report without an end. The end comes
    // on release and repeats the last position, 420.
    q->setSliderDown(true);
    q->setSliderPosition(400);
    q->setSliderPosition(420);
    EXPECT_EQ(log, (std::vector<std::pair<TScrollCode, int>>{{TScrollCode::scTrack, 400}, {TScrollCode::scTrack, 420}}));
    q->setSliderDown(false);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log.back(), std::make_pair(TScrollCode::scEndScroll, 420));

    // The handler may hold the bar where it wants it.
    bar->OnScroll = [](TComponent*, TScrollCode, int& pos) { pos = 7; };
    // The handler gets pos by reference, so its 7 replaces the maximum the action asked for, and
    // the control and the Qt bar must agree on it.
    q->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->Position(), 7);
    EXPECT_EQ(q->value(), 7);
    // The program's position reports nothing.
    log.clear();
    bar->OnScroll = [&](TComponent*, TScrollCode code, int& pos) { log.emplace_back(code, pos); };
    // 2000 lies above the maximum of 1000 given to SetParams, so it is clamped.
    bar->SetPosition(2000);
    EXPECT_EQ(bar->Position(), 1000);
    EXPECT_TRUE(log.empty());
}

TEST_F(RangeControls, RadioGroupChecksOneItemAndClicksOnChange)
{
    auto* group = PlaceOn<TRadioGroup>(form.get(), "rg", {10, 10, 150, 100});
    group->SetCaption("Mode");
    group->SetItems({"One", "Two", "Three"});
    int clicks = 0;
    group->OnClick = [&](TComponent*) { ++clicks; };
    Show();
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    auto* third = static_cast<QRadioButton*>(static_cast<THostControl*>(group->Buttons(2))->HostedWidget());
    third->click();
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_EQ(clicks, 2);
    third->click();  // already checked: stays checked, no click
    EXPECT_TRUE(third->isChecked());
    EXPECT_EQ(clicks, 2);
    auto* first = static_cast<QRadioButton*>(static_cast<THostControl*>(group->Buttons(0))->HostedWidget());
    EXPECT_FALSE(first->isChecked());
    group->SetEnabled(false);
    EXPECT_FALSE(group->Buttons(0)->Enabled());
    // Index 2 was checked and the new list only has index 0, so the selection falls back to -1.
    group->SetItems({"A"});  // the index no longer exists
    EXPECT_EQ(group->ItemIndex(), -1);
}

TEST_F(RangeControls, SpinButtonFiresUpAndDown)
{
    auto* edit = PlaceOn<TMaskEdit>(form.get(), "me", {10, 10, 60, 21});
    auto* spin = PlaceOn<TSpinButton>(form.get(), "sp", {70, 10, 16, 21});
    spin->SetFocusControl(edit);
    std::string log;
    spin->OnUpClick = [&](TComponent*) { log += "u"; };
    spin->OnDownClick = [&](TComponent*) { log += "d"; };
    Show();
    // The loop clicks the buttons in child order, so "ud" holds only if the up button comes first
    // among the children.
    for (QToolButton* b : spin->HostedWidget()->findChildren<QToolButton*>()) b->click();
    EXPECT_EQ(log, "ud");
    EXPECT_TRUE(edit->Focused());
    TComponent::Free(edit);
    EXPECT_EQ(spin->FocusControl(), nullptr);
}

}  // namespace
}  // namespace vxl::ui::testing
