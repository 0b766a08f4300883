// What a list box shows as its items, its height and its scrolling change,
// and what it shows where an item fails to draw.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/list_box.h"
#include "platform/ui/std_lists.h"
#include "tests/platform/paint_error_support.h"
#include "tests/platform/std_controls_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;
using testing::ProcessEventsFor;
using testing::StdControlTest;

constexpr int kFrame = 2;

QAbstractScrollArea* View(TListBox* list)
{
    return static_cast<QAbstractScrollArea*>(list->HostedWidget());
}

int BarExtent(TListBox* list)
{
    return list->Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void AddItems(TListBox* list, int count)
{
    for (int i = 0; i < count; ++i) list->Items().Add("item " + std::to_string(i));
}

// Tabs move what follows them to the next stop past the text before them;
// past the last stop, or with none, to the next multiple of 8 average
// character widths counted from the last stop: a single stop is a
// position, not a spacing.
TEST(TabbedText, TabsGoToTheNextStopAndPastTheLastEveryEightCharacters)
{
    testing::TestApp();
    TCanvas canvas;
    const int w = AverageCharWidth(canvas);
    ASSERT_GT(w, 0);
    const int x = canvas.TextWidth("x");
    struct Case {
        const char* text;
        std::vector<int> stops;
        int width;
    };
    const Case cases[] = {
        {"\t", {}, 8 * w},
        {"\t\t", {}, 16 * w},
        {"x\t", {15 * w}, 15 * w},
        {"x\t\t", {15 * w}, 23 * w},
        {"x\t\t\t", {15 * w}, 31 * w},
        {"\t\t", {4 * w, 6 * w}, 6 * w},
        {"\t\t\t", {4 * w, 6 * w}, 14 * w},
        {"x\tx", {15 * w}, 15 * w + x},
    };
    for (const Case& c : cases) {
        std::string shown = c.text;
        for (std::size_t at; (at = shown.find('\t')) != std::string::npos;) shown.replace(at, 1, "<tab>");
        EXPECT_EQ(TabbedTextWidth(canvas, c.text, c.stops), c.width) << shown << " with " << c.stops.size() << " stops";
    }
}

// A list scrolled to its end by the user, then given more room or fewer
// items, shows its last item on its bottom row, or all its items from the
// first when they fit; its scroll bar, shown when some do not fit, reaches
// back to the first item.
TEST_F(StdControlTest, AListScrolledToItsEndKeepsItsLastItemAtTheBottomAsItsRowsOrHeightChange)
{
    struct Case {
        const char* what;
        // Sets the list up before it is shown and scrolled.
        std::function<void(TListBox*)> make;
        std::function<void(TListBox*)> change;
    };
    const Case cases[] = {
        {"made taller than all its items", [](TListBox* l) { AddItems(l, 12); },
         [](TListBox* l) { l->SetBounds(8, 8, 120, 220); }},
        {"made taller, some items still below", [](TListBox* l) { AddItems(l, 30); },
         [](TListBox* l) { l->SetBounds(8, 8, 120, 150); }},
        {"items removed from the top", [](TListBox* l) { AddItems(l, 12); },
         [](TListBox* l) {
             for (int i = 0; i < 6; ++i) l->Items().Delete(0);
         }},
        {"all its items but two removed", [](TListBox* l) { AddItems(l, 12); },
         [](TListBox* l) {
             while (l->Count() > 2) l->Items().Delete(0);
         }},
        {"a smaller item height", [](TListBox* l) {
             AddItems(l, 12);
             l->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
             l->SetItemHeight(20);
         },
         [](TListBox* l) { l->SetItemHeight(10); }},
        // The rows under the horizontal scroll bar come free when it goes.
        {"its horizontal scroll bar taken away",
         [](TListBox* l) {
             AddItems(l, 12);
             l->SetHorizontalScrollBar(true);
             l->SetHorizontalExtent(400);
             // One row short of a whole row more while the bar shows.
             const int ih = l->ItemHeight();
             l->SetBounds(8, 8, 120, 2 * kFrame + 4 * ih - 1 + BarExtent(l));
         },
         [](TListBox* l) { l->SetHorizontalScrollBar(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 240);
        auto* list = PlaceOn<TListBox>(form.get(), "lbFiles", Bounds(8, 8, 120, 60));
        c.make(list);
        Show();
        QScrollBar* bar = View(list)->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        ASSERT_GT(list->TopIndex(), 0);

        c.change(list);
        ProcessEventsFor(5);
        const int rows = list->VisibleRows();
        const int ih = list->ItemHeight();
        if (list->Count() <= rows) {
            EXPECT_EQ(list->TopIndex(), 0) << "all " << list->Count() << " items fit in " << rows << " rows";
            EXPECT_FALSE(bar->isVisible());
        } else {
            EXPECT_EQ(list->ItemRect(list->Count() - 1).Bottom, kFrame + rows * ih) << "the last item's bottom";
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->value(), list->TopIndex());
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            EXPECT_EQ(list->TopIndex(), 0) << "the first item out of the bar's reach";
        }
    }
}

// Asked for a top item past the end, the list stops where its last item
// shows on its bottom row, where its scroll bar ends.
TEST_F(StdControlTest, AListScrollsNoFurtherThanItsLastItemAtTheBottom)
{
    auto* list = PlaceOn<TListBox>(form.get(), "lbFiles", Bounds(8, 8, 120, 60));
    AddItems(list, 12);
    Show();
    list->SetTopIndex(11);
    EXPECT_EQ(list->ItemRect(11).Bottom, kFrame + list->VisibleRows() * list->ItemHeight());
    QScrollBar* bar = View(list)->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->value(), list->TopIndex());
}

// An owner-drawn item whose drawing raises after it drew part of itself is
// filled with the list's colour; the items after it are drawn.
TEST_F(StdControlTest, AnItemThatFailsToDrawIsFilledWithTheListsColour)
{
    auto* list = PlaceOn<TListBox>(form.get(), "lbFailing", Bounds(8, 8, 120, 80));
    list->Items().SetText("one\ntwo\nthree\n");
    list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    list->SetColor(clYellow);
    list->OnDrawItem = [list](TComponent*, int index, const TRect& rect, TOwnerDrawState) {
        list->Canvas().Brush().Color = index == 1 ? clRed : clLime;
        list->Canvas().FillRect(rect);
        if (index == 1) throw std::runtime_error("No picture for item 1");
    };
    testing::CaughtExceptions caught;
    Show();
    ProcessEventsFor(20);
    const QImage shot = testing::Render(list->Widget());
    const std::vector<TColor> expected = {clLime, clYellow, clLime};
    for (int i = 0; i < 3; ++i) {
        const TRect r = list->ItemRect(i);
        for (const TPoint p : {TPoint{r.Left + 1, r.Top + 1}, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2},
                               TPoint{r.Right - 2, r.Bottom - 1}})
            EXPECT_EQ(testing::PixelAt(shot, p.X, p.Y), expected[static_cast<std::size_t>(i)])
                << "item " << i << " at " << p.X << "," << p.Y;
    }
    EXPECT_EQ(caught.messages, std::vector<std::string>{"No picture for item 1"});
}

// A list whose items fail to draw for good shows one box; scrolled, it
// shows other parts of its items, whose failure is new and boxed again.
TEST_F(StdControlTest, AListsSettledPaintErrorIsBoxedAgainOnceItIsScrolled)
{
    struct Case {
        const char* what;
        std::function<void(TListBox*)> make;
        std::function<void(TListBox*)> scroll;
    };
    const auto wide = [](TListBox* l) {
        l->SetHorizontalScrollBar(true);
        l->SetHorizontalExtent(400);
    };
    const Case cases[] = {
        {"sideways by its bar", wide,
         [](TListBox* l) { View(l)->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        // Scrolled down to its end, the list then has room for more rows: it
        // shows the items above.
        {"back up as its horizontal bar goes",
         [wide](TListBox* l) {
             wide(l);
             l->SetBounds(8, 8, 120, 2 * kFrame + 4 * l->ItemHeight() - 1 + BarExtent(l));
         },
         [](TListBox* l) {
             const int top = l->TopIndex();
             l->SetHorizontalScrollBar(false);
             ASSERT_LT(l->TopIndex(), top);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 240);
        auto* list = PlaceOn<TListBox>(form.get(), "lbFailing", Bounds(8, 8, 120, 60));
        AddItems(list, 12);
        list->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
        list->OnDrawItem = [](TComponent*, int, const TRect&, TOwnerDrawState) {
            throw std::runtime_error("No picture");
        };
        c.make(list);
        QWidget* painted = View(list)->viewport();
        testing::CaughtExceptions caught(painted);
        Show();
        // Scrolled to its end while the first report waits: that change
        // lets the error be reported once more before it settles.
        View(list)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        ProcessEventsFor(30);
        painted->repaint();
        ProcessEventsFor(30);
        const std::size_t settled = caught.messages.size();
        ASSERT_GE(settled, 1u);
        painted->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages.size(), settled) << "before the scroll";
        c.scroll(list);
        painted->repaint();
        ProcessEventsFor(30);
        EXPECT_EQ(caught.messages.size(), settled + 1) << "after the scroll";
        EXPECT_EQ(caught.messages.back(), "No picture");
    }
}

}  // namespace
}  // namespace vxl::ui
