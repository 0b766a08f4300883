/*
 * Drives single radio buttons and radio groups through setters, mouse and key events and published
 * properties, then checks state, click counts, layout and painted pixels. One fixture builds two
 * sibling buttons in a group box, the other a group of three items, and both attach their click
 * counters after the first choice is made, so counting starts at zero. Tests that depend on focus
 * or real input first show and activate the form. Colour checks paint a control into an image and
 * sample or count its pixels. Settings made on a group are read back from its buttons, including
 * buttons added afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/entry/ini_file_store.h"
#include "controls/entry/state_components.h"
#include "controls/panels/radio_group.h"
#include "platform/ui/image_list.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;
using ui::testing::KeyClick;
using ui::testing::MouseClick;
using ui::testing::SendMouse;

// Two radio buttons in a group box, "Skip" (checked) and "Process", captions
// left of their glyphs.
class RadioButtonTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the form used on the next line belongs to it.
        PanelsTest::SetUp();
        box = new TRzGroupBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(8, 8, 300, 120);
        box->SetColor(ui::MakeColor(0xF3F3F3));
        // A plain focusable control that holds the focus at first, so that a test can see the
        // focus arrive at a radio button by Tab, click or accelerator.
        first = new ui::TCustomControl(form.get());
        first->SetParent(box);
        first->SetBounds(10, 20, 40, 20);
        first->SetTabStop(true);
        skip = MakeRadio("rbtnSkipProcessed", "Skip", 60);
        process = MakeRadio("rbtnIgnoreProcessed", "Process", 90);
        // Checked before the handlers are attached. Checking from code fires OnClick, so the other
        // order would start skipClicks at 1.
        skip->SetChecked(true);
        skip->OnClick = [this](ui::TComponent*) { ++skipClicks; };
        process->OnClick = [this](ui::TComponent*) {
            ++processClicks;
            // Records the sibling's state from inside the handler, which shows whether it was
            // unchecked before or after the click was reported.
            skipCheckedAtClick = skip->Checked();
        };
    }
    TRzRadioButton* MakeRadio(const std::string& name, const std::string& caption, int top)
    {
        auto* r = new TRzRadioButton(form.get());
        r->SetName(name);
        r->SetParent(box);
        r->SetAlignment(ui::TAlignment::taLeftJustify);
        // The right edge lies at 150 + 100 = 250. Auto-sizing may change the width later but keeps
        // this edge, since the glyph is on the right.
        r->SetBounds(150, top, 100, 17);
        r->SetCaption(caption);
        return r;
    }
    void Activate()
    {
        // A fatal assertion leaves only this helper, not the test that called it, so the test's
        // later checks still run after a failure here.
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        first->SetFocus();
    }
    QPoint Middle(TRzRadioButton* r) const { return {r->Width() / 2, r->Height() / 2}; }

    TRzGroupBox* box = nullptr;
    ui::TCustomControl* first = nullptr;
    TRzRadioButton* skip = nullptr;
    TRzRadioButton* process = nullptr;
    int skipClicks = 0;
    int processClicks = 0;
    // Starts as true, the value that fails the check, so the test passes only if the handler ran
    // and saw the sibling unchecked.
    bool skipCheckedAtClick = true;
};

TEST_F(RadioButtonTest, CaptionLeftGlyphRightInTheGroupBoxColour)
{
    Activate();
    EXPECT_EQ(skip->Color(), ui::MakeColor(0xF3F3F3));
    int x = 0, y = 0;
    skip->GetGlyphPosition(x, y);
    // The glyph is 13 pixels wide and flush with the right edge: in a button 60 wide it would
    // start at 47.
    EXPECT_EQ(x, skip->Width() - 13);
    const QImage img = Look(*skip, "radio_skip");
    EXPECT_EQ(PixelColor(img, 1, 1), ui::MakeColor(0xF3F3F3));
    // The checked glyph's dot in its centre, the caption's ink on the left.
    EXPECT_NE(PixelColor(img, x + 6, y + 6), ui::MakeColor(0xF3F3F3));
    // Counts dark pixels left of the glyph as caption ink. The scan stops two pixels short of the
    // glyph so that its outline is not counted, and the low limit of 5 leaves room for different
    // fonts.
    int ink = 0;
    for (int i = 0; i < x - 2; ++i)
        for (int j = 0; j < skip->Height(); ++j) ink += ui::GetRValue(PixelColor(img, i, j)) < 0x80;
    EXPECT_GT(ink, 5);
    Look(*process, "radio_process");
}

TEST_F(RadioButtonTest, CheckingOneUnchecksTheOtherAndClicksOnce)
{
    // Checking from code counts as a click on the button that becomes checked. The one that loses
    // its check reports none.
    process->SetChecked(true);
    EXPECT_FALSE(skip->Checked());
    EXPECT_EQ(processClicks, 1);
    // The sibling was already unchecked when the handler ran, so a handler never sees two checked
    // buttons here.
    EXPECT_FALSE(skipCheckedAtClick);
    EXPECT_EQ(skipClicks, 0);
    // Already checked, so nothing changes and no second click is reported. Unchecking below is a
    // change but is silent as well.
    process->SetChecked(true);
    EXPECT_EQ(processClicks, 1);
    process->SetChecked(false);
    EXPECT_EQ(processClicks, 1);
    // Only the checked button is a Tab stop.
    EXPECT_FALSE(skip->TabStop());
    // With both buttons unchecked, neither is a Tab stop, so the rule is tied to the check and not
    // to the position in the group.
    EXPECT_FALSE(process->TabStop());
}

TEST_F(RadioButtonTest, AMouseClickChecksOnReleaseInside)
{
    Activate();
    SendMouse(process->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, Middle(process));
    EXPECT_TRUE(process->Focused());
    // The press has moved the focus here, yet the button is still unchecked. Focus set from code
    // does check, so the two ways of getting the focus must be told apart.
    EXPECT_FALSE(process->Checked());
    SendMouse(process->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, Middle(process));
    EXPECT_TRUE(process->Checked());
    EXPECT_EQ(processClicks, 1);

    first->SetFocus();
    SendMouse(skip->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, Middle(skip));
    // The point (300, 300) lies far outside the button. Dragging there before the release cancels
    // the check, but the focus gained by the press stays.
    SendMouse(skip->Widget(), QEvent::MouseMove, Qt::LeftButton, {300, 300});
    SendMouse(skip->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, {300, 300});
    EXPECT_FALSE(skip->Checked());
    EXPECT_TRUE(skip->Focused());
}

TEST_F(RadioButtonTest, KeyboardFocusChecksButActivationDoesNot)
{
    Activate();
    // Tab reaches only the checked button.
    KeyClick(first->Widget(), Qt::Key_Tab, "\t");
    // The fixture checked this button, and it already was the Tab stop, so arriving here by Tab
    // changes no state.
    EXPECT_TRUE(skip->Focused());
    // Focus by the program checks.
    process->SetFocus();
    EXPECT_TRUE(process->Checked());
    EXPECT_EQ(processClicks, 1);
    // Left focused but unchecked, the button stays unchecked when its
    // window is deactivated and activated again.
    skip->SetChecked(true);
    // Checking from code moves the check but not the focus. That gives the state this part needs:
    // a focused button that is unchecked.
    EXPECT_TRUE(process->Focused());
    auto other = ui::MakeOwned<ui::TForm>(nullptr);
    // Activating a second form takes the focus away from the first, and activating the first again
    // gives it back to the same button.
    ASSERT_TRUE(ui::testing::ShowAndActivate(other.get()));
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    EXPECT_TRUE(skip->Checked());
    // The returning focus looks like any other focus gain. If it were handled that way, merely
    // switching windows would change the user's choice.
    EXPECT_FALSE(process->Checked());
    // An accelerator focuses and checks.
    process->SetCaption("&Process");
    first->SetFocus();
    // Alt+P is sent to the control that has the focus, not to the button, so the key has to find
    // its way through the form to the matching caption.
    KeyClick(first->Widget(), Qt::Key_P, "p", Qt::AltModifier);
    EXPECT_TRUE(process->Focused());
    EXPECT_TRUE(process->Checked());
}

// Republishes DialogKey so that a test can call it directly and read its result, and takes over
// the constructors unchanged.
class ExposedRadio : public TRzRadioButton {
public:
    using TRzRadioButton::DialogKey;
    using TRzRadioButton::TRzRadioButton;
};

TEST_F(RadioButtonTest, DownArrowAsADialogKeyOnlyClicks)
{
    auto* radio = new ExposedRadio(form.get());
    radio->SetParent(box);
    radio->SetBounds(150, 100, 100, 17);
    radio->SetCaption("Other");
    int clicks = 0;
    radio->OnClick = [&](ui::TComponent*) { ++clicks; };
    Activate();
    // True means that the key was handled. It was handled as a bare click: the handler runs, but
    // the check stays with its sibling.
    EXPECT_TRUE(radio->DialogKey(ui::VK_DOWN, {}));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(radio->Checked());
    EXPECT_TRUE(skip->Checked());
    // With Shift held the key is left unhandled, so the result is false and the click count stays
    // at 1.
    EXPECT_FALSE(radio->DialogKey(ui::VK_DOWN, {ui::TShiftStateItem::ssShift}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(RadioButtonTest, ReadOnlySpreadsAndBlocksChecking)
{
    Activate();
    process->SetReadOnly(true);
    // Set on one button, read on the other: siblings in the same parent share the read-only state.
    EXPECT_TRUE(skip->ReadOnly());
    MouseClick(process->Widget(), Qt::LeftButton, Middle(process));
    EXPECT_FALSE(process->Checked());
    // Focus from code normally checks the button, so this second way in has to be blocked too, not
    // just the mouse.
    process->SetFocus();
    EXPECT_FALSE(process->Checked());
    // Cleared through the other button this time, which shows that the spreading works in both
    // directions and for both values.
    skip->SetReadOnly(false);
    EXPECT_FALSE(process->ReadOnly());
}

TEST_F(RadioButtonTest, AutoSizeFitsGlyphAndCaption)
{
    Activate();
    // Measures with a separate canvas in the button's font, so the expected size follows the font
    // of the machine instead of being fixed.
    ui::TCanvas measure;
    measure.Font().Assign(process->Font());
    const int w = measure.TextWidth("Process");
    const int h = measure.TextHeight("Process");
    // Caption, 2, the glyph's 13 and 4 more: a caption 40 wide gives a button 59 wide.
    EXPECT_EQ(process->Width(), w + 2 + 13 + 4);
    // The taller of glyph and text decides, each with 2 added: text 14 high gives 16, text 12 high
    // gives 15.
    EXPECT_EQ(process->Height(), std::max(13 + 2, h + 2));
    // The glyph on the right: the right edge stays.
    EXPECT_EQ(process->Left() + process->Width(), 250);
}

TEST_F(RadioButtonTest, CheckedRoundTripsThroughTheComponentState)
{
    QTemporaryDir dir;
    auto* store = new TOvcIniFileStore(form.get());
    store->SetIniFileName(dir.filePath("Carry.ini").toStdString());
    auto* state = new TOvcComponentState(form.get());
    state->SetSection("Carryover");
    state->SetStorage(store);
    // The part before the dot is the component name given in MakeRadio, so a rename there has to
    // be repeated here.
    state->StoredProperties().Add("rbtnIgnoreProcessed.Checked");
    state->StoredProperties().Add("rbtnSkipProcessed.Checked");
    state->UpdateStoredProperties();
    // The folder is new and nothing has been saved yet, so this first restore runs without any
    // stored values.
    state->RestoreState();
    // Each pass saves one choice, switches to the other and restores. Both directions are needed,
    // because restoring one button's value also unchecks its sibling and the two values are
    // applied one after the other.
    for (const bool processChosen : {true, false}) {
        (processChosen ? process : skip)->SetChecked(true);
        state->SaveState();
        (processChosen ? skip : process)->SetChecked(true);
        state->RestoreState();
        EXPECT_EQ(process->Checked(), processChosen);
        EXPECT_EQ(skip->Checked(), !processChosen);
    }
}

// A group of three items in three even columns from x = 20, rows 14 high.
// The captions end in a tab character (the second in a tab and a blank),
// which the items expand to blank space.
class RadioGroupTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        group = new TRzRadioGroup(form.get());
        group->SetParent(form.get());
        group->SetBounds(10, 10, 199, 41);
        group->SetCaption(" Three columns ");
        group->SetColumns(3);
        group->SetSpaceEvenly(true);
        group->SetStartXPos(20);
        group->SetStartYPos(0);
        group->SetItemHeight(14);
        group->Items().Add(" Top\t");
        group->Items().Add(" Here\t ");
        group->Items().Add(" Back\t");
        // The first item is chosen before OnClick is attached, so groupClicks starts at zero.
        group->SetItemIndex(0);
        group->OnClick = [this](ui::TComponent*) { ++groupClicks; };
    }
    TRzGroupButton* B(int i) const { return group->Buttons(i); }
    TRzRadioGroup* group = nullptr;
    int groupClicks = 0;
};

TEST_F(RadioGroupTest, ItemsSitInThreeEvenColumns)
{
    for (int i = 0; i < 3; ++i) {
        // The left edges are 20, 76 and 132, and the last column ends at 188, inside the group's
        // width of 199.
        EXPECT_EQ(B(i)->Left(), 20 + 56 * i) << i;
        EXPECT_EQ(B(i)->Width(), 56) << i;
        EXPECT_EQ(B(i)->Height(), 14) << i;
        EXPECT_EQ(B(i)->Top(), B(0)->Top()) << i;
    }
    Look(*group, "radiogroup_three_columns_tabbed");
}

TEST_F(RadioGroupTest, ItemIndexIsClampedAndAChangeCanBeRefused)
{
    // Three items, so 7 is cut to the last index, 2, and reported as one click.
    group->SetItemIndex(7);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_TRUE(B(2)->Checked());
    EXPECT_EQ(groupClicks, 1);
    // Values below zero all come down to -1, meaning no choice, and the button that was checked
    // loses its check.
    group->SetItemIndex(-5);
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_FALSE(B(2)->Checked());

    group->SetItemIndex(1);
    // Choosing an item from code reports a click as well, so the counter is cleared before the
    // refused mouse click is tried.
    groupClicks = 0;
    // The handler answers through its reference parameter. A refusal must leave the index, both
    // buttons and the click count as they were.
    group->OnChanging = [](ui::TComponent*, int, bool& allow) { allow = false; };
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    MouseClick(B(2)->Widget(), Qt::LeftButton, {5, 5});
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_TRUE(B(1)->Checked());
    EXPECT_FALSE(B(2)->Checked());
    EXPECT_EQ(groupClicks, 0);
}

TEST_F(RadioGroupTest, ArrowsWrapAndPassOverDisabledItems)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    B(0)->SetFocus();
    // With item 1 disabled the steps are: Right from 0 to 2, Right from 2 round to 0, Left from 0
    // round to 2, and Up from 2 to 0.
    group->SetItemEnabled(1, false);
    KeyClick(B(0)->Widget(), Qt::Key_Right);
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_TRUE(B(2)->Focused());
    KeyClick(B(2)->Widget(), Qt::Key_Right);
    EXPECT_EQ(group->ItemIndex(), 0);
    KeyClick(B(0)->Widget(), Qt::Key_Left);
    EXPECT_EQ(group->ItemIndex(), 2);
    KeyClick(B(2)->Widget(), Qt::Key_Up);
    EXPECT_EQ(group->ItemIndex(), 0);
    // Disabling and enabling the group enables every item.
    group->SetEnabled(false);
    group->SetEnabled(true);
    // Switching the whole group off and on does not remember the single item disabled above.
    EXPECT_TRUE(group->ItemEnabled(1));
}

TEST_F(RadioGroupTest, ArrowsWithoutAChoiceStartAtTheFirstOrTheLastVisibleItem)
{
    group->Items().Add(" Fourth");
    // Four columns put the four items in one row.
    group->SetColumns(4);
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    // Each case holds the key, the item to hide (-1 hides none) and the expected choice. Right and
    // Down start from the front, Left and Up from the back: with item 3 hidden, Up lands on 2.
    const struct {
        int key;
        int hidden;
        int expected;
    } cases[] = {
        {Qt::Key_Right, -1, 0}, {Qt::Key_Down, 0, 1}, {Qt::Key_Left, -1, 3}, {Qt::Key_Up, 3, 2},
    };
    for (const auto& c : cases) {
        // Sets the visibility of all the buttons again in each pass, so the item hidden by the
        // case before is shown once more.
        for (int i = 0; i < group->ButtonCount(); ++i) B(i)->SetVisible(i != c.hidden);
        // The focus sits on an item in the middle; no item is chosen.
        B(1)->SetFocus();
        // Cleared after the focus is set, because gaining the focus can itself check a radio
        // button. The assertion makes sure that the key really starts from no choice.
        group->SetItemIndex(-1);
        ASSERT_EQ(group->ItemIndex(), -1);
        KeyClick(B(1)->Widget(), c.key);
        EXPECT_EQ(group->ItemIndex(), c.expected) << c.key << " hidden " << c.hidden;
        EXPECT_TRUE(B(c.expected)->Focused()) << c.key;
    }
}

// A group that records the change notices it gets among its clicks.
class NoticingRadioGroup : public TRzRadioGroup {
public:
    using TRzRadioGroup::TRzRadioGroup;
    // Change notices and clicks go into one list, so their order can be compared as well as their
    // number.
    std::vector<std::string> log;

protected:
    // Logs the index as it stands during the notice, which shows that the new choice is already in
    // force by then.
    void Changed() override { log.push_back("Changed " + std::to_string(ItemIndex())); }
};

TEST_F(RadioGroupTest, AnAllowedChoiceIsAChangeBeforeTheClick)
{
    auto* g = new NoticingRadioGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(10, 60, 300, 60);
    g->Items().Add("One");
    g->Items().Add("Two");
    g->OnClick = [g](ui::TComponent*) { g->log.push_back("Click " + std::to_string(g->ItemIndex())); };
    bool allow = true;
    // Captures the flag by reference, so changing it below turns the same handler from allowing to
    // refusing.
    g->OnChanging = [&allow](ui::TComponent*, int, bool& a) { a = allow; };
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    MouseClick(g->Buttons(1)->Widget(), Qt::LeftButton, {5, 5});
    EXPECT_EQ(g->log, (std::vector<std::string>{"Changed 1", "Click 1"}));
    g->log.clear();
    allow = false;
    MouseClick(g->Buttons(0)->Widget(), Qt::LeftButton, {5, 5});
    // A refused choice produces neither the notice nor the click, and item 1 remains chosen.
    EXPECT_TRUE(g->log.empty());
    EXPECT_EQ(g->ItemIndex(), 1);
}

TEST_F(RadioGroupTest, UnevenColumnsFollowTheWidestCaption)
{
    auto* g = new TRzRadioGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(10, 60, 400, 80);
    g->SetColumns(2);
    for (const char* item : {"A", "A much longer caption", "B", "C"}) g->Items().Add(item);
    // Two rows: items 0 and 1 in the first column, 2 and 3 in the second.
    const int first = g->Buttons(0)->Left();
    EXPECT_EQ(g->Buttons(1)->Left(), first);
    EXPECT_EQ(g->Buttons(2)->Left(), g->Buttons(3)->Left());
    const int column = g->Buttons(2)->Left() - first;
    // The column is as wide as its widest caption with the glyph and gaps;
    // each button is 4 narrower than its column.
    ui::TCanvas canvas;
    canvas.Font().Assign(g->ItemFont());
    ui::TRect r = ui::Rect(0, 0, 400, 80);
    // DT_CALCRECT draws nothing and shrinks the rectangle to the text. The other flags matter to
    // the result, since tabs and ampersands would otherwise be measured differently.
    CanvasDrawText(canvas, "A much longer caption", r, ui::DT_CALCRECT | ui::DT_NOPREFIX | ui::DT_EXPANDTABS);
    // With a caption 120 wide the column is 120 + 13 + 8 + 4 = 145 and the button 141.
    EXPECT_EQ(column, r.Width() + 13 + 8 + 4);
    EXPECT_EQ(g->Buttons(1)->Width(), column - 4);
}

TEST_F(RadioGroupTest, AHiddenItemLeavesItsPlaceToTheNext)
{
    auto* g = new TRzRadioGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(10, 60, 300, 120);
    g->SetColumns(2);
    g->SetSpaceEvenly(true);
    for (int i = 0; i < 5; ++i) g->Items().Add("Item " + std::to_string(i));
    // Reads the position at the moment of the call, so the same helper gives the old places before
    // the rearrangement and the new ones after it.
    auto cell = [g](int i) {
        return std::pair{g->Buttons(i)->Left(), g->Buttons(i)->Top()};
    };
    // Kept as values, because the checks below compare the new layout with these old places.
    const auto c0 = cell(0), c1 = cell(1), c2 = cell(2), c3 = cell(3);
    // Five items in two columns: three rows, 0-2 then 3-4.
    EXPECT_EQ(c1.first, c0.first);
    EXPECT_EQ(c2.first, c0.first);
    EXPECT_GT(c3.first, c0.first);
    EXPECT_EQ(c3.second, c0.second);
    g->Buttons(1)->SetVisible(false);
    // Hidden items are not counted when the rows are worked out: four visible items in two columns
    // need two rows instead of three, so item 3 now starts the second column above item 4.
    g->ArrangeButtons();
    // Four visible: two rows, 0 and 2 in the first column, 3 and 4 in the second.
    EXPECT_EQ(cell(2), c1);
    EXPECT_EQ(cell(3).first, c3.first);
    EXPECT_EQ(cell(3).second, c0.second);
    EXPECT_EQ(cell(4).second, c1.second);
}

TEST_F(RadioGroupTest, RightToLeftMirrorsTheColumnsAndTheGlyphs)
{
    group->SetBiDiMode(ui::TBiDiMode::bdRightToLeft);
    // Even columns from the right edge of the client area.
    const int cw = group->ClientWidth();
    for (int i = 0; i < 3; ++i) {
        // Right edges (an auto-sized item with its glyph on the right keeps
        // its right edge).
        EXPECT_EQ(B(i)->Left() + B(i)->Width(), cw - 56 * i - 20) << i;
        EXPECT_TRUE(B(i)->UseRightToLeftAlignment()) << i;
    }
    // The glyph moves to the right side of each item.
    int x = 0, y = 0;
    B(0)->GetGlyphPosition(x, y);
    // In left-to-right mode the glyph leads the caption. Mirrored, it ends flush with the item's
    // right edge.
    EXPECT_EQ(x, B(0)->Width() - B(0)->GlyphWidth());
    Look(*group, "radiogroup_right_to_left");

    // Uneven columns: the first column ends StartXPos before the right edge.
    group->SetSpaceEvenly(false);
    // Uneven columns depend on the caption widths, so only the first one has a position that can
    // be stated without measuring text.
    EXPECT_EQ(B(0)->Left() + B(0)->Width(), cw - 20);
    // Back to left to right.
    group->SetBiDiMode(ui::TBiDiMode::bdLeftToRight);
    EXPECT_EQ(B(0)->Left(), 20);
}

TEST_F(RadioGroupTest, ScalingEnlargesTheItemMetrics)
{
    // A font of its own has to be scaled by the group itself. One that still follows the group's
    // font gets its new size through that font, which is the case further down.
    group->ItemFont().SetHeight(-12);  // set apart from the group's font
    const int fontHeight = group->ItemFont().Height();
    group->ChangeScale(144, 96);
    EXPECT_EQ(group->ItemHeight(), 21);  // 14 * 1.5
    EXPECT_EQ(group->VerticalSpacing(), 5);  // 3 * 1.5 rounded
    EXPECT_EQ(group->StartXPos(), 30);
    EXPECT_EQ(group->StartYPos(), 0);
    EXPECT_EQ(group->ItemFont().Height(), ui::MulDiv(fontHeight, 144, 96));
    // The right edge is scaled and the scaled left edge taken off: 209 becomes 313.5, rounded to
    // 314, and less 15 that is 299.
    EXPECT_EQ(group->Width(), ui::MulDiv(10 + 199, 144, 96) - 15);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(B(i)->Height(), 21) << i;

    // An item font that follows the group's font is scaled with it, and the
    // item height that follows that font is scaled once, not twice.
    auto* g = new TRzRadioGroup(form.get());
    g->SetParent(form.get());
    g->SetBounds(10, 60, 300, 80);
    g->Items().Add("One");
    g->Font().SetHeight(-12);
    // Here the item height was never set, so it comes from the font, and the test can only compare
    // it with its own earlier value.
    const int before = g->ItemHeight();
    g->ChangeScale(2, 1);
    EXPECT_EQ(g->Font().Height(), -24);
    EXPECT_EQ(g->ItemFont().Height(), -24);
    // Scaling the height directly and again through the font would give four times the old value.
    EXPECT_EQ(g->ItemHeight(), 2 * before);
    // On a scaled form the group takes the form's scaled font.
    form->Font().SetHeight(-11);
    auto* h = new TRzRadioGroup(form.get());
    h->SetParent(form.get());
    h->Items().Add("One");
    const int itemHeight = h->ItemHeight();
    // Scales the form and not the group: the font goes from -11 to -22, and the group has to pick
    // that up along with the item height.
    form->ChangeScale(2, 1);
    EXPECT_EQ(h->ItemFont().Height(), -22);
    EXPECT_EQ(h->ItemHeight(), 2 * itemHeight);
}

TEST_F(RadioGroupTest, ReadOnlyKeepsTheChoice)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    B(0)->SetFocus();
    group->SetReadOnly(true);
    MouseClick(B(1)->Widget(), Qt::LeftButton, {5, 5});
    // The click above may have moved the focus, so it is put back before the keys are sent to the
    // first button.
    B(0)->SetFocus();
    for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left})
        KeyClick(B(0)->Widget(), key);
    char16_t space = u' ', back = u'\b';
    // Space and Backspace are sent with their characters, so handlers for the key and for the
    // typed character both get their turn and neither may change the choice.
    KeyClick(B(0)->Widget(), Qt::Key_Space, QString(QChar(space)));
    KeyClick(B(0)->Widget(), Qt::Key_Backspace, QString(QChar(back)));
    EXPECT_EQ(group->ItemIndex(), 0);
    EXPECT_TRUE(B(0)->Checked());
    EXPECT_FALSE(B(1)->Checked());
}

// Every item setting the group holds, read from the group and from one
// of its buttons.
struct ItemSetting {
    const char* name;
    std::function<void(TRzRadioGroup&)> set;
    // Gets the group as well as a button, so an entry can also check the group's own getter, as
    // the one for LightTextStyle does.
    std::function<bool(const TRzRadioGroup&, const TRzGroupButton&)> reached;
};

// Each entry changes one setting and tells how to recognise it on a button. An entry proves
// something only if its value differs from what a new button starts with, so choose a new entry's
// value accordingly.
std::vector<ItemSetting> ItemSettings()
{
    using G = const TRzRadioGroup&;
    using B = const TRzGroupButton&;
    return {
        {"LightTextStyle", [](TRzRadioGroup& g) { g.SetLightTextStyle(true); },
         [](G g, B b) { return g.LightTextStyle() && b.LightTextStyle(); }},
        {"TextHighlightColor", [](TRzRadioGroup& g) { g.SetTextHighlightColor(ui::clYellow); },
         [](G, B b) { return b.TextHighlightColor() == ui::clYellow; }},
        {"TextShadowColor", [](TRzRadioGroup& g) { g.SetTextShadowColor(ui::clNavy); },
         [](G, B b) { return b.TextShadowColor() == ui::clNavy; }},
        {"TextShadowDepth", [](TRzRadioGroup& g) { g.SetTextShadowDepth(4); },
         [](G, B b) { return b.TextShadowDepth() == 4; }},
        {"ItemHotTrackColor", [](TRzRadioGroup& g) { g.SetItemHotTrackColor(ui::clRed); },
         [](G, B b) { return b.HotTrackColor() == ui::clRed; }},
        {"ItemHotTrackColorType",
         [](TRzRadioGroup& g) { g.SetItemHotTrackColorType(TRzHotTrackColorType::htctComplement); },
         [](G, B b) { return b.HotTrackColorType() == TRzHotTrackColorType::htctComplement; }},
        {"ItemHighlightColor", [](TRzRadioGroup& g) { g.SetItemHighlightColor(ui::clGreen); },
         [](G, B b) { return b.HighlightColor() == ui::clGreen; }},
        {"ReadOnlyColor", [](TRzRadioGroup& g) { g.SetReadOnlyColor(ui::clAqua); },
         [](G, B b) { return b.ReadOnlyColor() == ui::clAqua; }},
        {"ReadOnlyColorOnFocus", [](TRzRadioGroup& g) { g.SetReadOnlyColorOnFocus(true); },
         [](G, B b) { return b.ReadOnlyColorOnFocus(); }},
        {"TransparentColor", [](TRzRadioGroup& g) { g.SetTransparentColor(ui::clFuchsia); },
         [](G, B b) { return b.TransparentColor() == ui::clFuchsia; }},
        {"WinMaskColor", [](TRzRadioGroup& g) { g.SetWinMaskColor(ui::clTeal); },
         [](G, B b) { return b.WinMaskColor() == ui::clTeal; }},
        {"ItemFont",
         [](TRzRadioGroup& g) {
             // Changes the font object in place without calling a setter of the group, so the
             // buttons follow only if the group notices changes inside its font.
             g.ItemFont().SetName("Verdana");
             g.ItemFont().SetSize(11);
         },
         [](G, B b) { return b.Font().Name() == "Verdana" && b.Font().Size() == 11; }},
        {"TextStyle", [](TRzRadioGroup& g) { g.SetTextStyle(TTextStyle::tsShadow); },
         [](G, B b) { return b.TextStyle() == TTextStyle::tsShadow; }},
        {"Transparent", [](TRzRadioGroup& g) { g.SetTransparent(true); },
         [](G, B b) { return b.Transparent(); }},
        {"ReadOnly", [](TRzRadioGroup& g) { g.SetReadOnly(true); }, [](G, B b) { return b.ReadOnly(); }},
        {"ItemFrameColor", [](TRzRadioGroup& g) { g.SetItemFrameColor(ui::clPurple); },
         [](G, B b) { return b.FrameColor() == ui::clPurple; }},
        {"BiDiMode", [](TRzRadioGroup& g) { g.SetBiDiMode(ui::TBiDiMode::bdRightToLeft); },
         [](G, B b) { return b.BiDiMode() == ui::TBiDiMode::bdRightToLeft && b.UseRightToLeftAlignment(); }},
    };
}

TEST_F(RadioGroupTest, ItemSettingsReachEveryButtonAlsoOnesAddedLater)
{
    for (const ItemSetting& s : ItemSettings()) {
        // A new group for each setting, so a value that arrives cannot be a leftover from an
        // earlier entry.
        auto* g = new TRzRadioGroup(form.get());
        g->SetParent(form.get());
        g->SetBounds(10, 60, 300, 80);
        g->Items().Add("One");
        g->Items().Add("Two");
        // Changed after the buttons exist: every button follows.
        s.set(*g);
        for (int i = 0; i < g->ButtonCount(); ++i) EXPECT_TRUE(s.reached(*g, *g->Buttons(i))) << s.name << " " << i;
        // A button made for a new item starts with the group's value.
        g->Items().Add("Three");
        // Has to hold before Buttons(2) is touched in the next line, hence the fatal form of the
        // check.
        ASSERT_EQ(g->ButtonCount(), 3);
        EXPECT_TRUE(s.reached(*g, *g->Buttons(2))) << s.name << " (added later)";
        // Freed at once, so the groups of the different settings do not pile up on the form.
        ui::TComponent::Free(g);
    }
}

// A strip of six cells of 16 x 16: unchecked red, checked blue, pressed
// unchecked and checked, disabled unchecked and checked (greys).
void MakeGlyphStrip(ui::TBitmap& strip)
{
    strip.SetSize(96, 16);
    // The position in the array is the state a cell stands for. All six colours differ, so a
    // sampled pixel tells which cell was painted.
    const ui::TColor cells[6] = {ui::clRed, ui::clBlue, ui::clMaroon, ui::clNavy, ui::clSilver, ui::clGray};
    for (int i = 0; i < 6; ++i) {
        strip.Canvas().Brush().Color = cells[i];
        // The right and bottom edges are exclusive: cell 1 covers x from 16 to 31, and the six
        // cells fill the 96 pixels exactly.
        strip.Canvas().FillRect(ui::Rect(16 * i, 0, 16 * i + 16, 16));
    }
}

TEST_F(RadioGroupTest, CustomGlyphsComeFromTheGroupsStrip)
{
    // The 14 pixel rows of the fixture would be too low for glyphs of 16, and the fourth item
    // added below starts a second row, so both the items and the group are made larger.
    group->SetItemHeight(18);
    group->SetBounds(10, 10, 260, 62);
    ui::TBitmap strip;
    MakeGlyphStrip(strip);
    group->SetCustomGlyphs(strip);
    EXPECT_TRUE(group->UseCustomGlyphs());
    // The cell width comes from the strip: 96 pixels divided by six states.
    EXPECT_EQ(group->GlyphWidth(), 16);
    EXPECT_EQ(group->GlyphHeight(), 16);
    // Added after the strip was set, so this button must receive it on creation. It is unchecked
    // and serves as the sample for the first cell.
    group->Items().Add(" Later\t");
    for (int i = 0; i < group->ButtonCount(); ++i) {
        EXPECT_TRUE(B(i)->UseCustomGlyphs()) << i;
        EXPECT_EQ(B(i)->GlyphWidth(), 16) << i;
    }
    const QImage checked = Look(*B(0), "radiogroup_custom_checked");
    const QImage unchecked = Look(*B(3), "radiogroup_custom_unchecked");
    int x = 0, y = 0;
    B(0)->GetGlyphPosition(x, y);
    // Samples the middle of the 16 x 16 cell. Item 0 is checked, so the second cell, blue, is
    // expected.
    EXPECT_EQ(PixelColor(checked, x + 8, y + 8), ui::ColorToRGB(ui::clBlue));
    B(3)->GetGlyphPosition(x, y);
    EXPECT_EQ(PixelColor(unchecked, x + 8, y + 8), ui::ColorToRGB(ui::clRed));
    group->SetEnabled(false);
    // Still uses the position read from item 3 above. Disabling the group disables its items, and
    // an unchecked disabled one takes the fifth cell, silver.
    EXPECT_EQ(PixelColor(Look(*B(3), "radiogroup_custom_disabled"), x + 8, y + 8), ui::ColorToRGB(ui::clSilver));
    group->SetEnabled(true);
    Look(*group, "radiogroup_custom_glyphs");

    // An empty strip turns the custom glyphs off everywhere.
    group->SetCustomGlyphs(ui::TBitmap());
    EXPECT_FALSE(group->UseCustomGlyphs());
    EXPECT_EQ(group->GlyphWidth(), 13);
    for (int i = 0; i < group->ButtonCount(); ++i) EXPECT_FALSE(B(i)->UseCustomGlyphs()) << i;
}

TEST_F(RadioGroupTest, CustomGlyphImagesAreSharedAndForgottenWhenFreed)
{
    auto* images = new ui::TImageList(form.get());
    images->SetSize(15, 15);
    group->SetCustomGlyphImages(images);
    EXPECT_FALSE(group->UseCustomGlyphs());  // no pictures yet
    // Six cells of 15 pixels side by side, 90 x 15, handed over in a single Add.
    ui::TBitmap strip(15 * 6, 15);
    images->Add(strip, nullptr);
    EXPECT_TRUE(group->UseCustomGlyphs());  // through the list's change link
    EXPECT_EQ(group->GlyphWidth(), 15);
    for (int i = 0; i < group->ButtonCount(); ++i) {
        // The buttons hold the very same list, not copies, which is why they must all let go of it
        // when it is freed.
        EXPECT_EQ(B(i)->CustomGlyphImages(), images) << i;
        EXPECT_TRUE(B(i)->UseCustomGlyphs()) << i;
    }
    ui::TComponent::Free(images);
    EXPECT_EQ(group->CustomGlyphImages(), nullptr);
    for (int i = 0; i < group->ButtonCount(); ++i) EXPECT_EQ(B(i)->CustomGlyphImages(), nullptr) << i;
    // Painting after the list is gone would touch freed memory if a button still used it.
    Look(*group, "radiogroup_images_freed");
}

TEST_F(RadioButtonTest, CustomGlyphsAreSetThroughTheirProperties)
{
    // A strip of six 16 x 16 cells keeps its cell size when painted: the
    // checked button shows the whole blue cell, no 13 x 13 cut of it.
    ui::TBitmap strip;
    MakeGlyphStrip(strip);
    ui::SetObjectProp(*skip, "CustomGlyphs", &strip);
    EXPECT_TRUE(skip->UseCustomGlyphs());
    const QImage look = Look(*skip, "radio_custom_strip");
    EXPECT_EQ(skip->GlyphWidth(), 16);
    EXPECT_EQ(skip->GlyphHeight(), 16);
    int x = 0, y = 0;
    skip->GetGlyphPosition(x, y);
    // The point lies 14 pixels into the glyph, beyond the 13 of the standard size, so it is blue
    // only if the whole cell was painted.
    EXPECT_EQ(PixelColor(look, x + 14, y + 14), ui::ColorToRGB(ui::clBlue));

    auto* images = new ui::TImageList(form.get());
    images->SetSize(15, 15);
    ui::TBitmap cells(15 * 6, 15);
    images->Add(cells, nullptr);
    ui::SetObjectProp(*skip, "CustomGlyphImages", images);
    EXPECT_EQ(ui::GetObjectProp(*skip, "CustomGlyphImages"), images);
    // The list takes precedence over the strip while both are set: 15, not 16.
    EXPECT_EQ(skip->GlyphWidth(), 15);
    // A group box is a component but no image list, so the property refuses it and the list set
    // before stays in place.
    EXPECT_THROW(ui::SetObjectProp(*skip, "CustomGlyphImages", box), ui::EPropertyError);
    // No list: the strip again.
    ui::SetObjectProp(*skip, "CustomGlyphImages", nullptr);
    EXPECT_EQ(skip->CustomGlyphImages(), nullptr);
    // The strip was kept all along and takes effect again once the list is removed.
    EXPECT_EQ(skip->GlyphWidth(), 16);
}

// Pixels of a colour family in an image: reds (R high, G and B low) or
// greens.
int CountReds(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const ui::TColor c = PixelColor(img, x, y);
            // The limits leave room for blended edge pixels but keep out greys and white, whose
            // three parts are about equal. The comparison adds 1 or 0 to the count.
            n += ui::GetRValue(c) > 0x80 && ui::GetGValue(c) < 0x60 && ui::GetBValue(c) < 0x60;
        }
    return n;
}

int CountGreens(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const ui::TColor c = PixelColor(img, x, y);
            // The limit for green is lower than the one for red because clGreen has a green part
            // of just 0x80, which "above 0x80" would miss.
            n += ui::GetGValue(c) > 0x60 && ui::GetRValue(c) < 0x40 && ui::GetBValue(c) < 0x40;
        }
    return n;
}

TEST_F(RadioGroupTest, HotTrackedItemsDrawInTheGroupsColours)
{
    group->SetItemHotTrack(true);
    // The lowest byte is the red part, so this is a dark red that CountReds recognises.
    group->SetItemHotTrackColor(ui::MakeColor(0x0000C0));
    group->SetItemHighlightColor(ui::clGreen);
    group->SetItemFrameColor(ui::clNavy);
    // The checked item's dot in ItemHighlightColor.
    EXPECT_GT(CountGreens(Look(*B(0), "radiogroup_item_checked_hot_track")), 3);
    // Under the mouse, a glyph whose hot style is the frame rings it in
    // ItemHotTrackColor (the group's interior style changes no colour).
    B(1)->SetHotTrackStyle(TRzButtonHotTrackStyle::htsFrame);
    // No red before the mouse arrives, so any red found later comes from hot tracking and not from
    // the normal glyph.
    EXPECT_EQ(CountReds(Look(*B(1), "radiogroup_item_cold")), 0);
    // The enter event is made by hand and sent to the widget, so the test does not depend on where
    // the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(B(1)->Widget(), &enter);
    EXPECT_GT(CountReds(Look(*B(1), "radiogroup_item_hot")), 3);
    Look(*group, "radiogroup_hot_tracking");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(B(1)->Widget(), &leave);
    // Leaving must take the ring away again, not merely stop new ones from being drawn.
    EXPECT_EQ(CountReds(Look(*B(1), "radiogroup_item_left")), 0);
}

TEST_F(RadioGroupTest, TheOldFlatPropertyIsReadAsItemHotTrack)
{
    // The result tells whether the name was recognised as an old property. The value then reaches
    // ItemHotTrack and through it the buttons.
    EXPECT_TRUE(group->ReadOldProperty("Flat", std::int64_t{1}));
    EXPECT_TRUE(group->ItemHotTrack());
    EXPECT_TRUE(B(2)->HotTrack());
    // The name is matched without regard to case, and zero switches hot tracking off again.
    EXPECT_TRUE(group->ReadOldProperty("flat", std::int64_t{0}));
    EXPECT_FALSE(group->ItemHotTrack());
    // Columns is a current property, not an old one: the call returns false and the value 2 is not
    // applied.
    EXPECT_FALSE(group->ReadOldProperty("Columns", std::int64_t{2}));
    EXPECT_EQ(group->Columns(), 3);
    // The group box's own old properties are read as well.
    EXPECT_TRUE(group->ReadOldProperty("ThemeAware", std::int64_t{1}));
    // Old gradients are turned into a visual style, so the value is read back through a different
    // property.
    EXPECT_TRUE(group->ReadOldProperty("UseGradients", std::int64_t{1}));
    EXPECT_EQ(group->VisualStyle(), TRzVisualStyle::vsGradient);
    // Never written back: the published properties have no "Flat".
    EXPECT_FALSE(ui::IsPublishedProp(*group, "Flat"));
}

TEST_F(RadioGroupTest, TheFrameControllerReachesPanelRadioButtonAndGroup)
{
    auto* controller = new TRzFrameController(form.get());
    auto* panel = new TRzPanel(form.get());
    auto* radio = new TRzRadioButton(form.get());
    group->SetGroupStyle(TRzGroupBoxStyle::gsCustom);
    // All three controls are attached before the controller is given any values, so each later
    // change has to be passed on to them.
    panel->SetFrameController(controller);
    radio->SetFrameController(controller);
    group->SetFrameController(controller);
    controller->SetFrameColor(ui::clRed);
    controller->SetDisabledColor(ui::clYellow);
    controller->SetFrameStyle(TFrameStyleEx::fsFlatBold);
    controller->SetFrameVisible(true);
    // The same controller values land in differently named properties: the frame colour becomes
    // FlatColor on the panel, FrameColor on the radio button and ItemFrameColor on the group.
    EXPECT_EQ(panel->BorderOuter(), TFrameStyleEx::fsFlatBold);
    EXPECT_EQ(panel->FlatColor(), ui::clRed);
    EXPECT_EQ(radio->FrameColor(), ui::clRed);
    EXPECT_TRUE(radio->HotTrack());
    EXPECT_EQ(group->ItemFrameColor(), ui::clRed);
    EXPECT_EQ(group->BorderOuter(), TFrameStyleEx::fsFlatBold);
    // The item was never given the controller itself, so the disabled colour has reached it
    // through its group.
    EXPECT_EQ(B(0)->DisabledColor(), ui::clYellow);
}

}  // namespace
}  // namespace vxl
