/*
 * Checks a check list's tab stops, scroll extent, attached label, ticking by mouse, disabled state
 * and drawing order. ListBoxTest supplies a bare list whose window does not exist yet, and
 * BoldCrossCheckList extends it with four items and shows the form. A tick is the item's selected
 * state, so clicks sent to the widget are read back through Selected. Tests that measure text
 * first look for a font height with a known average character width, so that expected pixels can
 * be worked out by hand.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/entry/check_list.h"
#include "controls/entry/controller.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/controls/check_list_pixels.h"
#include "tests/controls/picture_dump.h"
#include "tests/platform/ui_keys_support.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;

// Some work is queued rather than done at once: the attached label's move after the list's
// SetBounds is checked only after this call.
void RunPosted()
{
    ui::Application().ProcessMessages();
}

// The font height (pixels) at which a face's average character width is
// the one asked for.
int HeightForAverageWidth(const std::string& face, int width)
{
    ui::TCanvas c;
    c.Font().SetName(face);
    // Negative heights give the character height without internal leading. The search runs from
    // small to large and returns the first match. Rounding may skip a width altogether, so callers
    // must check for the 0 returned when nothing matches.
    for (int h = -6; h >= -40; --h) {
        c.Font().SetHeight(h);
        if (ui::AverageCharWidth(c) == width) return h;
    }
    return 0;
}

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 300);
        list = new TOvcBasicCheckList(form.get());
        // The attached label builds its own name from this one, so the label test depends on it.
        list->SetName("cklstCoreFiles");
        list->SetParent(form.get());
        list->SetBounds(20, 40, 180, 80);
    }
    void TearDown() override { form.reset(); }

    ui::TOwned<ui::TForm> form;
    TOvcBasicCheckList* list = nullptr;
};

TEST_F(ListBoxTest, TabStopsInAverageCharacterWidths)
{
    const int h = HeightForAverageWidth("Segoe UI", 7);
    ASSERT_NE(h, 0);
    list->Font().SetName("Segoe UI");
    list->Font().SetHeight(h);
    // Set before the window exists, the stops are only stored. HandleNeeded creates the window,
    // and the pixel positions are computed then.
    list->SetTabStopsArray({4, 8});
    EXPECT_TRUE(list->TabsPixels().empty()) << "nothing is computed before the window exists";
    list->HandleNeeded();
    // A stop counts average characters: at 7 pixels each, 4 and 8 give 28 and 56. A horizontal
    // dialog unit is a quarter of that width, so the same stops are 4 x 4 = 16 and 8 x 4 = 32
    // units whatever the font.
    EXPECT_EQ(list->TabsPixels(), (std::vector<int>{28, 56}));
    EXPECT_EQ(list->TabsDialogUnits(), (std::vector<int>{16, 32}));
    EXPECT_EQ(list->TabStopsDU(), (std::vector<int>{16, 32})) << "the window has the dialog units";

    // A change of font applies them again.
    const int h9 = HeightForAverageWidth("Segoe UI", 9);
    ASSERT_NE(h9, 0);
    list->Font().SetHeight(h9);
    EXPECT_EQ(list->TabsPixels(), (std::vector<int>{36, 72}));

    ui::TStrings bad;
    bad.SetText("4\nfour\n");
    // The first entry is valid and the second is not, so an unchanged count shows that the whole
    // list is checked before it replaces the old one.
    EXPECT_THROW(list->SetTabStops(bad), rtl::EConvertError);
    EXPECT_EQ(list->TabStops().Count(), 2) << "a bad entry changes nothing";

    std::vector<int> many;
    for (int i = 1; i <= 150; ++i) many.push_back(i);
    int changes = 0;
    list->OnTabStopsChange = [&](ui::TComponent*) { ++changes; };
    list->SetTabStopsArray(many);
    // Replacing the whole list counts as one change, not one per entry. All 150 stops are kept,
    // and the last is 150 x 4 = 600 dialog units.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(list->TabsPixels().size(), 150u);
    EXPECT_EQ(list->TabsDialogUnits().back(), 600);
    list->ClearTabStops();
    EXPECT_TRUE(list->TabStopsDU().empty());
}

TEST_F(ListBoxTest, SettingTheWholeTabStopListReportsOnceEvenWithoutAChange)
{
    int changes = 0;
    list->OnTabStopsChange = [&](ui::TComponent*) { ++changes; };
    ui::TStrings same;
    same.SetText("4\n8\n");
    const struct {
        const char* what;
        // The cases run in this order on one list and build on each other: the second and third
        // repeat what the first set, and the last clears what is already empty.
        std::function<void()> set;
    } cases[] = {
        {"array", [&] { list->SetTabStopsArray({4, 8}); }},
        {"same array", [&] { list->SetTabStopsArray({4, 8}); }},
        {"same list", [&] { list->SetTabStops(same); }},
        {"clear", [&] { list->ClearTabStops(); }},
        {"clear an empty list", [&] { list->ClearTabStops(); }},
    };
    for (const auto& c : cases) {
        changes = 0;
        c.set();
        EXPECT_EQ(changes, 1) << c.what;
    }
    changes = 0;
    // Editing the returned list directly also reaches OnTabStopsChange, so the list must keep
    // listening to its own strings.
    list->TabStops().Add("12");
    EXPECT_EQ(changes, 1) << "an entry added to the list itself";
}

TEST_F(ListBoxTest, ThePublishedTabStopsAreCheckedBeforeAnythingChanges)
{
    list->HandleNeeded();
    list->SetTabStopsArray({4, 8});
    int changes = 0;
    list->OnTabStopsChange = [&](ui::TComponent*) { ++changes; };
    ui::TStrings bad;
    bad.SetText("4\nfour\n");
    // Assigning by property name must obey the same rules as SetTabStops: a bad entry throws, both
    // old stops stay and no notice is sent.
    EXPECT_THROW(ui::SetObjectProp(*list, "TabStops", &bad), rtl::EConvertError);
    EXPECT_EQ(list->TabStops().Count(), 2);
    EXPECT_EQ(list->TabStops().Strings(1), "8");
    EXPECT_EQ(changes, 0);

    ui::TStrings good;
    good.SetText("2\n");
    ui::SetObjectProp(*list, "TabStops", &good);
    EXPECT_EQ(list->TabsDialogUnits(), std::vector<int>{8});
    EXPECT_EQ(changes, 1);
    // A null object is accepted here and empties the list, with one notice like any other
    // assignment.
    ui::SetObjectProp(*list, "TabStops", nullptr);
    EXPECT_EQ(list->TabStops().Count(), 0);
    EXPECT_EQ(changes, 2);
}

TEST_F(ListBoxTest, HorizontalExtentFollowsTheWidestItem)
{
    const int h = HeightForAverageWidth("Segoe UI", 8);
    ASSERT_NE(h, 0);
    list->Font().SetName("Segoe UI");
    list->Font().SetHeight(h);
    list->HandleNeeded();
    list->SetHorizontalScroll(true);
    // With no items the extent is just the 5 pixels added to the widest text. The item below is
    // 120 wide, which gives 125.
    EXPECT_EQ(list->HorizontalExtent(), 5);
    list->SetTabStopsArray({15});
    list->Items().Add("x\t");  // up to the stop at 15 x 8 = 120 pixels
    EXPECT_EQ(list->ItemTextWidth(0), 120);
    EXPECT_EQ(list->HorizontalExtent(), 125);
}

TEST_F(ListBoxTest, AttachedLabelIsNamedAfterTheList)
{
    form->Show();
    list->LabelInfo().SetVisible(true);
    RunPosted();
    ui::TLabel* label = list->AttachedLabel();
    EXPECT_EQ(label->Name(), "cklstCoreFilesLabel1");
    EXPECT_EQ(label->Caption(), "cklstCoreFilesLabel1");
    // The label sits directly on top of the list, its bottom edge touching the list's top edge.
    EXPECT_EQ(label->Top() + label->Height(), list->Top());
    EXPECT_FALSE(label->AutoSize()) << "the list's label keeps its size";
    EXPECT_TRUE(list->HandleAllocated());
    list->SetBounds(30, 60, 180, 80);
    RunPosted();
    EXPECT_EQ(label->Left(), 30) << "the label follows the list";
    list->LabelInfo().SetVisible(false);
    // Once hidden, the label can no longer be fetched: the call throws instead of returning null.
    EXPECT_THROW(list->AttachedLabel(), rtl::Exception);

    // Another component of the same form takes the first name, so the label shown next has to move
    // on to the number 2.
    auto* taken = new ui::TComponent(form.get());
    taken->SetName("cklstCoreFilesLabel1");
    list->LabelInfo().SetVisible(true);
    EXPECT_EQ(list->AttachedLabel()->Name(), "cklstCoreFilesLabel2");
}

// A check list with 18-pixel rows, a 3-pixel box margin and a bold red
// cross, in the multi-select mode.
class BoldCrossCheckList : public ListBoxTest {
protected:
    void SetUp() override
    {
        ListBoxTest::SetUp();
        list->Font().SetName("Segoe UI");
        list->Font().SetHeight(-12);
        list->SetItemHeight(18);
        // The box side is the row height less both margins, here 18 - 2 x 3 = 12 pixels. It
        // therefore spans about 3 to 15 from the item's left end, which is why the tests click at
        // 8.
        list->SetBoxMargin(3);
        list->SetBoldX(true);
        list->SetCheckXColor(ui::clRed);
        list->SetMultiSelect(true);
        list->SetIntegralHeight(true);
        for (const char* item : {" PHSESS/PHOBS", " AAVSO/AAVSO2", " DoubleStars", " User Catalogs"})
            list->Items().Add(item);
        form->Show();
        RunPosted();
    }

    QImage Draw() { return ui::RenderControl(*list); }

    void Click(int item, int dx, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        auto* area = static_cast<QAbstractScrollArea*>(list->HostedWidget());
        const ui::TRect r = list->ItemRect(item);
        // ItemRect includes the frame, but the event goes to the viewport inside it, so the frame
        // width is subtracted from both coordinates. The 9 is the middle of an 18-pixel row.
        const QPoint at(r.Left + dx - list->FrameWidth(), r.Top + 9 - list->FrameWidth());
        ui::testing::SendMouse(area->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, at, mods);
        ui::testing::SendMouse(area->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, at, mods);
    }

    std::vector<bool> Ticks() const
    {
        std::vector<bool> t;
        for (int i = 0; i < list->Count(); ++i) t.push_back(list->Selected(i));
        return t;
    }
};

TEST_F(BoldCrossCheckList, DrawsBoxesAndCrosses)
{
    EXPECT_EQ(list->ExtendedSelect(), true);
    // The 4 is the frame, 2 pixels at the top and bottom. The 80 asked for in the base fixture
    // would leave 76, which is four rows and 4 pixels over, so the list has to adjust its own
    // height.
    EXPECT_EQ((list->Height() - 4) % 18, 0) << "whole items only";
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    const QImage img = Draw();
    testing::KeepPicture(img, "check_list");
    testing::ExpectBoldCrossItems(img, *list);
}

TEST_F(BoldCrossCheckList, ClicksTickTheBoxes)
{
    using V = std::vector<bool>;
    Click(0, 8);
    EXPECT_EQ(Ticks(), (V{true, false, false, false}));
    Click(2, 8);
    EXPECT_EQ(Ticks(), (V{false, false, true, false})) << "a plain click clears the other ticks";
    Click(0, 8, Qt::ControlModifier);
    EXPECT_EQ(Ticks(), (V{true, false, true, false}));
    Click(2, 8, Qt::ControlModifier);
    EXPECT_EQ(Ticks(), (V{true, false, false, false}));
    // The anchor is item 2, where the last Ctrl+click removed a tick. Shift selects 2 to 3 and
    // clears item 0, which lies outside the range.
    Click(3, 8, Qt::ShiftModifier);
    EXPECT_EQ(Ticks(), (V{false, false, true, true})) << "Shift selects from the anchor the last Ctrl+click set";

    // Right of the box a press only moves the caret.
    Click(1, 17);
    EXPECT_EQ(Ticks(), (V{false, true, false, false})) << "x = L+17 still reaches the selection";
    Click(3, 40);
    EXPECT_EQ(Ticks(), (V{false, true, false, false}));
    EXPECT_EQ(list->CaretIndex(), 3);
    // With this off, a press on the text ticks as well. The same click at 40 that only moved the
    // caret now selects item 3 and clears item 1.
    list->SetBoxClickOnly(false);
    Click(3, 40);
    EXPECT_EQ(Ticks(), (V{false, false, false, true}));
}

// Disabled (as during a run that reads it), the list takes no press, double
// click, wheel or key, given through its window as the user gives them: in the box
// or on the text of any item, its ticks, its caret and OnClick stay as they
// were. Enabled again, the same press in a box ticks it.
TEST_F(BoldCrossCheckList, ADisabledListTakesNoClickAndNoKey)
{
    using V = std::vector<bool>;
    int clicks = 0;
    list->OnClick = [&](ui::TComponent*) { ++clicks; };
    // Two ticks and a known caret make a leaked press visible: a plain press on item 1, for
    // example, would clear item 3 even though item 1 stays ticked.
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    list->SetCaretIndex(1);
    list->SetFocus();
    // The middle of the item's row, dx pixels right of its left end.
    auto at = [&](int item, int dx) {
        const ui::TRect r = list->ItemRect(item);
        // No frame width is subtracted, unlike in Click, because this point is given to the list's
        // outer widget and not to its viewport.
        return QPoint(r.Left + dx, (r.Top + r.Bottom) / 2);
    };
    list->SetEnabled(false);
    for (int i = 0; i < list->Count(); ++i)
        for (const auto& [where, dx] : {std::pair{"box", 8}, std::pair{"text", 60}}) {
            SCOPED_TRACE(std::string(where) + " of item " + std::to_string(i));
            ui::testing::AllInputThroughWindow(list->Widget(), at(i, dx));
            EXPECT_EQ(Ticks(), (V{false, true, false, true}));
            EXPECT_EQ(list->CaretIndex(), 1);
        }
    EXPECT_EQ(clicks, 0);

    list->SetEnabled(true);
    // Proves that the point and the route do work, so the silence above came from the disabled
    // state. A plain press ticks item 2 and clears 1 and 3.
    ui::testing::PressThroughWindow(list->Widget(), at(2, 8));
    EXPECT_EQ(Ticks(), (V{false, false, true, false}));
    EXPECT_GE(clicks, 1);
}

// Records which items are drawn, in order, and with what state.
class TDrawRecordingList : public TOvcBasicCheckList {
public:
    using TOvcBasicCheckList::TOvcBasicCheckList;
    std::vector<std::pair<int, bool>> drawn;  // index, odSelected

protected:
    void DrawItem(int index, const ui::TRect& rect, ui::TOwnerDrawState state) override
    {
        // Recorded before the base class paints, so the vector holds the calls in the order they
        // arrive, repeats included.
        drawn.emplace_back(index, state.contains(ui::TOwnerDrawStateItem::odSelected));
        TOvcBasicCheckList::DrawItem(index, rect, state);
    }
};

TEST_F(ListBoxTest, WithGlyphsTheTopItemIsDrawnAgainAfterEachOther)
{
    auto* rec = new TDrawRecordingList(form.get());
    rec->SetParent(form.get());
    rec->SetBounds(220, 40, 160, 80);
    rec->SetMultiSelect(true);
    for (const char* item : {"one", "two", "three"}) rec->Items().Add(item);
    rec->SetSelected(0, true);
    ui::TBitmap glyph(10, 10);
    glyph.Canvas().Brush().Color = ui::clBlue;
    glyph.Canvas().FillRect(ui::Rect(0, 0, 10, 10));
    rec->SetGlyphs(1, &glyph);
    form->Show();
    RunPosted();
    for (bool glyphs : {false, true}) {
        SCOPED_TRACE(glyphs);
        rec->SetShowGlyphs(glyphs);
        // Emptied after the setting changes, so draws caused by showing the form or by the switch
        // are not counted with the render below.
        rec->drawn.clear();
        const QImage img = ui::RenderControl(*rec);
        if (glyphs) testing::KeepPicture(img, "check_list_glyphs");
        std::vector<std::pair<int, bool>> want;
        // Without glyphs the order is 0, 1, 2. With them, item 0 follows each of the others: 0, 1,
        // 0, 2, 0, and it is drawn as selected every time.
        for (int i = 0; i < rec->Count(); ++i) {
            want.emplace_back(i, i == 0);
            if (glyphs && i != 0) want.emplace_back(0, true);
        }
        EXPECT_EQ(rec->drawn, want);
    }
    // The list keeps the pointer and does not own the bitmap. It must let go here because the
    // local glyph is destroyed at the end of the test, before the form frees the list.
    rec->SetGlyphs(1, nullptr);
}

TEST_F(BoldCrossCheckList, SettingsAndController)
{
    EXPECT_EQ(list->Controller(), GetDefaultController());
    list->SetBoxMargin(9);
    EXPECT_EQ(list->BoxMargin(), 3) << "18 - 2 x 9 is not above 0";
    // The largest margin an 18-pixel row allows, leaving a box of 18 - 2 x 8 = 2 pixels. The
    // refused 9 would leave none, and the old margin of 3 stayed.
    list->SetBoxMargin(8);
    EXPECT_EQ(list->BoxMargin(), 8);
    ui::TBitmap glyph(4, 4);
    // Index 4 is out of range and ignored without an exception. Slot 3 staying empty shows that
    // the index is not clamped to the last slot.
    list->SetGlyphs(4, &glyph);
    EXPECT_EQ(list->GetGlyphs(3), nullptr);
    list->SetGlyphs(3, &glyph);
    EXPECT_EQ(list->GetGlyphs(3), &glyph);
    EXPECT_EQ(ui::GetStrProp(*list, "About"), "v4.08");
}

}  // namespace
}  // namespace vxl
