/*
 * Checks controls from two sides: the state they report, and the Qt widget or the rendered pixels
 * behind them. Input is sent to the widgets as a user would give it, and the tests then compare
 * state, event counts and drawing. The control tests share the fixture's form, which must be shown
 * before input or rendering. The style test instead changes the palette of the whole application,
 * so it puts the test look back at its end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "platform/ui/buttons.h"
#include "platform/ui/image_control.h"
#include "platform/ui/search_box.h"
#include "platform/ui/style_manager.h"
#include "platform/ui/toggle_switch.h"
#include "platform/ui/tree_view.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;
using testing::StdControlTest;

// An export-group tree: one top-level node per group, one child per file.
TEST_F(StdControlTest, ExportGroupTreeHoldsGroupsWithTheirFilesAndDeletesTheSelectedGroup)
{
    auto* tree = PlaceOn<TTreeView>(form.get(), "tvGroups", Bounds(0, 0, 200, 200));
    Show();
    std::vector<std::string> changes;
    // The handler gets a null node when the selection is lost, which is logged as "-".
    tree->OnChange = [&](TComponent*, TTreeNode* n) { changes.push_back(n ? n->Text() : "-"); };
    TTreeNodes& items = tree->Items();
    TTreeNode* first = nullptr;
    for (const char* group : {"Group A", "Group B", "Group C"}) {
        // Add takes a node to stand beside, not a parent: it is null for the first group, and
        // later groups land on the same level as first. AddChild is what puts the files one level
        // down.
        TTreeNode* g = items.Add(first, group);
        if (!first) first = g;
        for (const char* file : {"a.ini", "b.ini"}) items.AddChild(g, std::string(group) + "/" + file);
    }
    // Count covers the nested nodes as well: 3 groups and 6 files.
    EXPECT_EQ(items.Count(), 9);
    ASSERT_EQ(items.TopCount(), 3);
    TTreeNode* b = items.TopItem(1);
    EXPECT_EQ(b->Count(), 2);
    EXPECT_EQ(b->Item(1)->Text(), "Group B/b.ini");
    EXPECT_EQ(b->Item(1)->Level(), 1);
    EXPECT_EQ(b->Index(), 1);
    auto* widget = static_cast<QTreeWidget*>(tree->HostedWidget());
    EXPECT_EQ(widget->topLevelItemCount(), 3);
    EXPECT_EQ(widget->topLevelItem(1)->child(0)->text(0).toStdString(), "Group B/a.ini");

    // The user selects a file of group B; deleting its group deletes it too.
    widget->setCurrentItem(widget->topLevelItem(1)->child(0));
    ASSERT_NE(tree->Selected(), nullptr);
    EXPECT_EQ(tree->Selected()->Parent(), b);
    // Selecting the group makes it the node that Delete acts on. Its two files go with it, so 9
    // nodes become 6.
    tree->SetSelected(b);
    tree->Selected()->Delete();
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(items.Count(), 6);
    EXPECT_EQ(items.TopItem(1)->Text(), "Group C");
    EXPECT_EQ(widget->topLevelItemCount(), 2);
    // The user's choice, the program's choice and the loss by deletion are each reported once. The
    // deletion ends with no selection rather than moving it to a neighbour.
    EXPECT_EQ(changes, (std::vector<std::string>{"Group B/a.ini", "Group B", "-"}));

    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(widget->topLevelItemCount(), 0);
}

TEST_F(StdControlTest, ToggleSwitchStateFollowsClicksAndShowsItsCaption)
{
    auto* sw = PlaceOn<TToggleSwitch>(form.get(), "tglsMPCADES", Bounds(10, 10, 200, 22));
    sw->SetCaptionOn(" ADES 1-line PIPE");
    sw->SetCaptionOff(" MPC 80-col");
    Show();
    int clicks = 0;
    sw->OnClick = [&](TComponent*) { ++clicks; };
    struct Step {
        const char* how;
        TToggleSwitchState state;
        const char* caption;
    };
    // The steps run on one switch, so each expects the opposite of what the step before left, and
    // the first needs a switch that starts off. The captions must come back with their leading
    // space.
    const Step steps[] = {{"click", TToggleSwitchState::tssOn, " ADES 1-line PIPE"},
                          {"space", TToggleSwitchState::tssOff, " MPC 80-col"},
                          {"click", TToggleSwitchState::tssOn, " ADES 1-line PIPE"}};
    for (const Step& s : steps) {
        if (std::string(s.how) == "click")
            testing::MouseClick(sw->Widget(), Qt::LeftButton, {20, 10});
        else
            testing::KeyClick(sw->Widget(), Qt::Key_Space, " ");
        EXPECT_EQ(sw->State(), s.state) << s.how;
        EXPECT_EQ(sw->StateCaption(), s.caption) << s.how;
    }
    // The space key counts as a click just as the mouse does, one for each change.
    EXPECT_EQ(clicks, 3);
    // The track is filled when on and plain when off.
    const TRect track = sw->SwitchRect();
    // ColorToRGB turns a symbolic colour into the plain value that a rendered pixel can be
    // compared with.
    EXPECT_EQ(testing::PixelAt(testing::Render(sw->Widget()), track.Left + 6, track.Top + track.Height() / 2),
              ColorToRGB(clHighlight));
    sw->SetState(TToggleSwitchState::tssOff);
    EXPECT_EQ(testing::PixelAt(testing::Render(sw->Widget()), track.Left + track.Width() - 8, track.Top + track.Height() / 2),
              ColorToRGB(sw->Color()));
    sw->SetEnabled(false);
    // The switch was set to off just before, so a click that got through would show up as on.
    testing::MouseClick(sw->Widget(), Qt::LeftButton, {20, 10});
    EXPECT_EQ(sw->State(), TToggleSwitchState::tssOff);
}

TEST_F(StdControlTest, ImageIsDrawnAtTheCornerCentredOrStretched)
{
    auto* image = PlaceOn<TImage>(form.get(), "imgLogo", Bounds(0, 0, 100, 60));
    TBitmap red;
    red.SetSize(20, 10);
    red.Canvas().Brush().Color = clRed;
    red.Canvas().FillRect(Rect(0, 0, 20, 10));
    image->Picture().SetGraphic(&red);
    Show();
    struct Case {
        bool center;
        bool stretch;
        TRect dest;
    };
    // Centring halves the spare room: (100 - 20) / 2 = 40 across and (60 - 10) / 2 = 25 down. With
    // both flags set, stretching wins and the picture fills the control.
    const Case cases[] = {{false, false, Rect(0, 0, 20, 10)}, {true, false, Rect(40, 25, 60, 35)},
                          {true, true, Rect(0, 0, 100, 60)}};
    for (const Case& c : cases) {
        image->SetCenter(c.center);
        image->SetStretch(c.stretch);
        EXPECT_EQ(image->DestRect(), c.dest);
        const QImage shot = testing::Render(form->Widget());
        EXPECT_EQ(testing::PixelAt(shot, c.dest.Left + 1, c.dest.Top + 1), clRed);
        // Right and Bottom are exclusive, so the last painted pixel is one less on each axis.
        EXPECT_EQ(testing::PixelAt(shot, c.dest.Right - 1, c.dest.Bottom - 1), clRed);
        // A stretched picture reaches the control's edges, leaving no bare part of the control to
        // probe.
        if (!c.stretch) {
            EXPECT_NE(testing::PixelAt(shot, c.dest.Right + 1, c.dest.Bottom + 1), clRed);
        }
    }
}

TEST(StyleManager, EachOfferedStyleChangesThePaletteAndAnUnknownNameChangesNothing)
{
    testing::TestApp();
    const std::vector<std::string> names = TStyleManager::StyleNames();
    // The loop below indexes this list, so the test must stop here if a name is missing.
    ASSERT_EQ(names, (std::vector<std::string>{"Windows", "CopperDark"}));
    std::vector<QRgb> windows;
    // The order alternates so that each step really changes the style, and it ends with CopperDark
    // active for the checks that follow.
    for (const std::string& name : {names[1], names[0], names[1]}) {
        const QRgb before = QApplication::palette().color(QPalette::Window).rgb();
        ASSERT_TRUE(TStyleManager::TrySetStyle(name));
        EXPECT_EQ(TStyleManager::ActiveStyleName(), name);
        EXPECT_NE(QApplication::palette().color(QPalette::Window).rgb(), before) << name;
    }
    const QRgb copper = QApplication::palette().color(QPalette::Window).rgb();
    // TrySetStyle answers an unknown name with false where SetStyle throws. After both, the active
    // name and the palette must be the ones from before.
    EXPECT_FALSE(TStyleManager::TrySetStyle("Aqua"));
    EXPECT_THROW(TStyleManager::SetStyle(""), EInvalidOperation);
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "CopperDark");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb(), copper);
    // Names match without regard to case, and the active name is reported in the spelling of the
    // list.
    TStyleManager::SetStyle("windows");
    EXPECT_EQ(TStyleManager::ActiveStyleName(), "Windows");
    // The style belongs to the application, not to this test, so it would otherwise carry over
    // into tests run later in the same process.
    testing::UseTestLook();
}

}  // namespace
}  // namespace vxl::ui

namespace vxl::ui {
namespace {

TEST_F(StdControlTest, SearchBoxInvokesTheSearchOnEnterAndOnItsButtonButNotTheDefaultButton)
{
    auto* search = testing::PlaceOn<TSearchBox>(form.get(), "sbxFind", Bounds(10, 10, 160, 23));
    auto* ok = testing::PlaceOn<TButton>(form.get(), "btnOK", Bounds(10, 50, 75, 25));
    // Return normally presses a form's default button, so this one is here to catch a key that the
    // search box lets through.
    ok->SetDefault(true);
    Show();
    ASSERT_TRUE(search->SetFocus());
    int searches = 0;
    int okClicks = 0;
    search->OnInvokeSearch = [&](TComponent*) { ++searches; };
    ok->OnClick = [&](TComponent*) { ++okClicks; };
    testing::KeyClick(search->HostedWidget(), Qt::Key_Return, "\r");
    EXPECT_EQ(searches, 1);
    // The search button is a QAction found by its object name, so changing that name in the
    // control breaks this lookup.
    auto* button = search->HostedWidget()->findChild<QAction*>("search");
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(okClicks, 0);
    // Typing still reaches the edit.
    testing::KeyClick(search->HostedWidget(), Qt::Key_A, "a");
    // The text is exactly "a", which also shows that the earlier Return left no character behind.
    EXPECT_EQ(search->Text(), "a");
}

}  // namespace
}  // namespace vxl::ui
