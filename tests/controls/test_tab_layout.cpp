// Sizes, rows and geometry of the tab control, measured with a text
// measurer of fixed sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/controls/tab_test_support.h"

namespace vxl {
namespace {

using enum TRzTabStyle;
using testing::FixedMeasurer;

// Sets up a real tab control, 400 by 200, at the origin of a form without a border. Setting tabs
// or captions only marks the layout as outdated; the geometry is valid after LayoutIfNeeded, which
// a test calls before it reads rectangles or rows.
class TabLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 200);
        tabs = new TRzCustomTabControl(form.get());
        tabs->SetParent(form.get());
        tabs->SetBounds(0, 0, 400, 200);
        tabs->SetTextMeasurer(&measurer);
    }
    void AddTabs(std::initializer_list<std::string> captions)
    {
        for (const std::string& c : captions) {
            auto t = std::make_unique<TRzTabData>();
            t->Caption = c;
            tabs->Tabs().Add(std::move(t));
        }
        // Changing the tab data directly does not go through a setter of the control, so the
        // layout is marked as outdated by hand.
        tabs->SetCalcNeeded(true);
    }
    // Rows of the tabs in tab order.
    std::vector<int> Rows()
    {
        tabs->LayoutIfNeeded();
        std::vector<int> rows;
        for (int i = 0; i < tabs->TabData().Count(); ++i) rows.push_back(tabs->TabData().Items(i).Row);
        return rows;
    }

    // Declared before the form and therefore destroyed after it: the tab control holds a pointer
    // to the measurer for as long as it lives.
    FixedMeasurer measurer;
    ui::TOwned<ui::TForm> form;
    TRzCustomTabControl* tabs = nullptr;
};

// The fixed dimension is the depth of a tab across its row. It grows with the number of caption
// lines and with what the style adds: 6 for slants and for round or square corners, 7 for a cut
// corner.
TEST_F(TabLayoutTest, FixedDimensionFollowsTheTallestCaptionAndTheStyle)
{
    const int h = FixedMeasurer::Height;
    struct Case {
        TRzTabStyle style;
        std::vector<std::string> captions;
        int fixed;
    };
    const Case cases[] = {
        {tsSingleSlant, {"One", "Two"}, h + 4 + 2},
        {tsBackSlant, {"One"}, h + 4 + 2},
        {tsDoubleSlant, {"One"}, h + 4 + 2},
        {tsCutCorner, {"One"}, h + 5 + 2},
        {tsRoundCorners, {"One"}, h + 6},
        {tsSquareCorners, {"One"}, h + 6},
        // Two lines make the tab two lines high; the others follow it.
        {tsSingleSlant, {"One", "Two\r\nlines"}, 2 * h + 4 + 2},
        {tsRoundCorners, {"Two\r\nlines"}, 2 * h + 6},
        // Without tabs the band is as deep as a one-line caption's.
        {tsSingleSlant, {}, h + 4 + 2},
    };
    for (const Case& c : cases) {
        // One control serves all cases, so the tabs of the previous case go first; otherwise a
        // two-line caption would still set the depth.
        tabs->Tabs().Clear();
        for (const std::string& caption : c.captions) {
            auto t = std::make_unique<TRzTabData>();
            t->Caption = caption;
            tabs->Tabs().Add(std::move(t));
        }
        tabs->SetTabStyle(c.style);
        tabs->SetCalcNeeded(true);
        tabs->LayoutIfNeeded();
        EXPECT_EQ(tabs->FixedDimension(), c.fixed) << static_cast<int>(c.style) << " " << c.captions.size();
    }
}

TEST_F(TabLayoutTest, TabWidthsFollowCaptionImageMarginAndSlant)
{
    AddTabs({"Tab", ""});
    tabs->LayoutIfNeeded();
    // "Tab": 18 wide, the image margin 2 even without an image, 2 for the
    // frame, twice the slant over the height and 4 more.
    const int content = 18 + 2;
    // This height plus 4 is the text height plus 6, the same depth as in the slant cases above.
    // Half of it, rounded down, is the slant on each side, which is why the width counts it twice.
    const int height = FixedMeasurer::Height + 2;
    const TRect r = tabs->TabData().Items(0).RawRect;
    EXPECT_EQ(r.Width(), content + 2 + 2 * ((height + 4) / 2) + 4);
    EXPECT_EQ(r.Height(), tabs->FixedDimension());
    // The next tab starts under the slant of the first.
    EXPECT_EQ(tabs->TabData().Items(1).RawRect.Left, r.Right - tabs->FixedDimension() / 2 + 1);
}

TEST_F(TabLayoutTest, SelectingATabInTheThirdOfThreeRowsRotatesTheRows)
{
    tabs->SetWidth(160);
    tabs->SetMultiLine(true);
    AddTabs({"Tab0", "Tab1", "Tab2", "Tab3", "Tab4", "Tab5", "Tab6"});
    tabs->SetTabIndex(0);
    EXPECT_EQ(tabs->RowExtent(), 3);
    EXPECT_EQ(Rows(), (std::vector<int>{0, 0, 0, 1, 1, 1, 2}));

    tabs->SetTabIndex(6);
    // Row 0 is the one at the card. Tab 6 was alone in row 2, so that row becomes 0 and the others
    // move on by one: 0 to 1 and 1 to 2. Tabs stay with their row companions.
    EXPECT_EQ(Rows(), (std::vector<int>{1, 1, 1, 2, 2, 2, 0}));
    // The chosen row lies next to the card, also after a new layout.
    EXPECT_EQ(tabs->TabClientRect(6).Bottom, tabs->CardRect(0).Top);
    // One pixel more forces a new layout without changing where the rows break, so the rotation
    // has to survive the recalculation.
    tabs->SetWidth(161);
    EXPECT_EQ(Rows(), (std::vector<int>{1, 1, 1, 2, 2, 2, 0}));
    EXPECT_EQ(tabs->TabClientRect(6).Bottom, tabs->CardRect(0).Top);
}

TEST_F(TabLayoutTest, ASingleTabLongerThanTheRowHasARowOfItsOwn)
{
    tabs->SetWidth(120);
    tabs->SetMultiLine(true);
    AddTabs({"A", "A very long caption of a tab", "B"});
    // The long caption does not fit behind A and starts row 1; as it is cut to the full length of
    // the tab area, B finds no room there and opens row 2.
    EXPECT_EQ(Rows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tabs->TabData().Items(1).RawRect.Width(), tabs->TabAreaLength());
}

TEST_F(TabLayoutTest, ReverseSequenceStartsAtTheRightEnd)
{
    AddTabs({"One", "Two", "Three"});
    tabs->SetTabSequence(TRzTabSequence::tsReverse);
    tabs->SetTabIndex(0);
    tabs->LayoutIfNeeded();
    // Tab 0 now begins at the right end and the following tabs go on to the left, so both
    // comparisons below run downwards.
    EXPECT_EQ(tabs->TabClientRect(0).Right, tabs->Width() - 1);
    EXPECT_LT(tabs->TabClientRect(1).Right, tabs->TabClientRect(0).Right);
    EXPECT_LT(tabs->TabClientRect(2).Left, tabs->TabClientRect(1).Left);
    tabs->SetTabSequence(TRzTabSequence::tsStandard);
    tabs->LayoutIfNeeded();
    EXPECT_EQ(tabs->TabClientRect(0).Left, 0);
}

TEST_F(TabLayoutTest, TheCurrentTabWinsWhereTwoTabsOverlap)
{
    AddTabs({"One", "Two"});
    tabs->LayoutIfNeeded();
    const TRect first = tabs->TabClientRect(0);
    const TRect second = tabs->TabClientRect(1);
    // Makes sure that the two rectangles overlap at all; otherwise the point chosen next would
    // prove nothing.
    ASSERT_LT(second.Left, first.Right);
    const int x = second.Left + 2;
    const int y = first.Bottom - 2;
    // The point is near the bottom, where both outlines cover it. Each tab is made current in
    // turn, so a fixed preference for the first or the last tab would fail one round.
    for (int current : {0, 1}) {
        tabs->SetTabIndex(current);
        EXPECT_EQ(tabs->TabAtPos(x, y), current);
    }
    // Above the slant of the first tab only the second one is hit.
    EXPECT_EQ(tabs->TabAtPos(second.Left + 2, first.Top + 3), 1);
    EXPECT_EQ(tabs->TabAtPos(second.Right + 30, first.Top + 3), -1);
}

TEST_F(TabLayoutTest, CardAndDisplayRectangles)
{
    AddTabs({"One"});
    tabs->LayoutIfNeeded();
    const int e = tabs->TabAreaExtent();
    // The frame and the two-pixel shadow on the right and bottom.
    EXPECT_EQ(tabs->CardRect(0), ui::Rect(0, e, 399, 199));
    EXPECT_EQ(tabs->CalcDisplayRect(), ui::Rect(1, e + 1, 397, 197));
    // The switches add up from here on: without the shadow the two pixels return, without the
    // frame the rectangle reaches the full 400 by 200, and without the card it shrinks to one
    // pixel outside the control.
    tabs->SetShowShadow(false);
    EXPECT_EQ(tabs->CalcDisplayRect(), ui::Rect(1, e + 1, 399, 199));
    tabs->SetShowCardFrame(false);
    EXPECT_EQ(tabs->CalcDisplayRect(), ui::Rect(0, e, 400, 200));
    tabs->SetShowCard(false);
    EXPECT_EQ(tabs->CalcDisplayRect(), ui::Rect(-2, -2, -1, -1));
    // The card lies outside the control on the three sides away from the tabs.
    const TRect card = tabs->CardRect(0);
    EXPECT_EQ(card.Left, -3);
    EXPECT_EQ(card.Right, 402);
    EXPECT_EQ(card.Bottom, 202);
}

TEST_F(TabLayoutTest, WithoutTabsTheCardFillsTheControlAndNothingIsSelected)
{
    tabs->SetTabIndex(0);
    tabs->LayoutIfNeeded();
    // Index 0 is refused when there is no tab, and -1 stands for no selection, as it does for a
    // miss in TabAtPos.
    EXPECT_EQ(tabs->TabIndex(), -1);
    EXPECT_EQ(tabs->CardRect(0), tabs->InnerClientRect());
    EXPECT_EQ(tabs->TabAtPos(10, 5), -1);
}

// Each setter adjusts the other property: turning the full frame off takes the shadow with it, and
// turning the shadow on brings the full frame back.
TEST_F(TabLayoutTest, ShadowAndFullFrameGoTogether)
{
    tabs->SetShowFullFrame(false);
    EXPECT_FALSE(tabs->ShowShadow());
    tabs->SetShowShadow(true);
    EXPECT_TRUE(tabs->ShowFullFrame());
}

TEST_F(TabLayoutTest, NegativeSizesAreIgnoredAndZeroIsTaken)
{
    using Setter = void (TRzCustomTabControl::*)(int);
    using Getter = int (TRzCustomTabControl::*)() const;
    // Pairs each setter with its getter so that one loop checks the same rule for seven
    // properties.
    const std::pair<Setter, Getter> props[] = {
        {&TRzCustomTabControl::SetTabHeight, &TRzCustomTabControl::TabHeight},
        {&TRzCustomTabControl::SetTabWidth, &TRzCustomTabControl::TabWidth},
        {&TRzCustomTabControl::SetMargin, &TRzCustomTabControl::Margin},
        {&TRzCustomTabControl::SetRowIndent, &TRzCustomTabControl::RowIndent},
        {&TRzCustomTabControl::SetRowOverlap, &TRzCustomTabControl::RowOverlap},
        {&TRzCustomTabControl::SetImageMargin, &TRzCustomTabControl::ImageMargin},
        {&TRzCustomTabControl::SetCutCornerSize, &TRzCustomTabControl::CutCornerSize},
    };
    for (const auto& [set, get] : props) {
        (tabs->*set)(7);
        (tabs->*set)(-1);
        // The 7 set before gives the refused -1 a known value to leave in place. Zero must be
        // stored, so a check for positive values only would fail here.
        EXPECT_EQ((tabs->*get)(), 7);
        (tabs->*set)(0);
        EXPECT_EQ((tabs->*get)(), 0);
    }
}

}  // namespace
}  // namespace vxl
