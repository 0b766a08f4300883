/*
 * Checks tab records, the list that holds them, two sets of tab colours, a cache of regions and
 * some rectangle helpers. The list tests build their input with ListOf and read it back with
 * Captions, so contents and order are compared as plain strings. The colour tests give the colour
 * sets a RepaintCounter and read how often a setter asked for a repaint. The cache tests read the
 * entries front to back, the most recently added or re-added first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/panels/tab_support.h"

namespace vxl {
namespace {

using ui::CreateRectRgn;
using ui::Rect;

std::unique_ptr<TRzTabData> Tab(const std::string& caption)
{
    auto tab = std::make_unique<TRzTabData>();
    tab->Caption = caption;
    return tab;
}

TRzTabDataList ListOf(const std::vector<std::string>& captions)
{
    TRzTabDataList list;
    for (const auto& c : captions) list.Add(Tab(c));
    return list;
}

std::vector<std::string> Captions(const TRzTabDataList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Items(i).Caption);
    return out;
}

TEST(TabDataTest, StartsWithItsDeclaredValues)
{
    const TRzTabData tab;
    EXPECT_EQ(tab.Caption, "");
    EXPECT_EQ(tab.Color, ui::clBtnFace);
    EXPECT_EQ(tab.DisabledIndex, -1);
    EXPECT_TRUE(tab.Enabled);
    EXPECT_EQ(tab.ImageIndex, -1);
    EXPECT_EQ(tab.RawRect, Rect(0, 0, 0, 0));
    EXPECT_TRUE(tab.Visible);
    EXPECT_EQ(tab.Row, 0);
}

TEST(TabDataTest, AssignCopiesWhatTheUserSetsAndLeavesTheLayoutAlone)
{
    TRzTabData source;
    source.Caption = "Review";
    source.Color = ui::clRed;
    source.DisabledIndex = 3;
    source.Enabled = false;
    source.Hint = "hint";
    source.ImageIndex = 5;
    source.Visible = false;
    // RawRect and Row are set on both sides, to values that differ from each other and from the
    // defaults. A copied layout would show row 2 and a reset one row 0; the target must keep its
    // own row 1.
    source.RawRect = Rect(1, 2, 3, 4);
    source.Row = 2;
    TRzTabData target;
    target.RawRect = Rect(10, 20, 30, 40);
    target.Row = 1;
    target.Assign(source);
    EXPECT_EQ(target.Caption, "Review");
    EXPECT_EQ(target.Color, ui::clRed);
    EXPECT_EQ(target.DisabledIndex, 3);
    EXPECT_FALSE(target.Enabled);
    EXPECT_EQ(target.Hint, "hint");
    EXPECT_EQ(target.ImageIndex, 5);
    EXPECT_FALSE(target.Visible);
    EXPECT_EQ(target.RawRect, Rect(10, 20, 30, 40));
    EXPECT_EQ(target.Row, 1);
}

TEST(TabDataTest, OtherSourcesFillTheRecordThemselvesOrAreRefused)
{
    // A source that is no tab record can still be assigned if it implements IRzTabDataSource: it
    // gets the target and writes what it has, here just the caption. A list as source is refused.
    struct Page : ui::TPersistent, IRzTabDataSource {
        void AssignTabDataTo(TRzTabData& dest) const override { dest.Caption = "from page"; }
    };
    TRzTabData target;
    target.Assign(Page{});
    EXPECT_EQ(target.Caption, "from page");
    EXPECT_THROW(target.Assign(TRzTabDataList{}), rtl::EConvertError);
}

TEST(TabDataListTest, MoveTakesOutThenInsertsAtTheNewIndex)
{
    struct Case {
        int from, to;
        std::vector<std::string> result;
    };
    // The target index counts in the list as it is after the entry was taken out. For 0 to 2, a
    // comes out and leaves b, c, and inserting at 2 appends it: b, c, a. For 7 to 7 no such entry
    // exists, yet nothing is thrown: equal indexes do nothing, even out of range.
    const std::vector<Case> cases = {
        {2, 0, {"c", "a", "b"}}, {0, 2, {"b", "c", "a"}}, {1, 2, {"a", "c", "b"}},
        {1, 0, {"b", "a", "c"}}, {1, 1, {"a", "b", "c"}}, {7, 7, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        TRzTabDataList list = ListOf({"a", "b", "c"});
        list.Move(c.from, c.to);
        EXPECT_EQ(Captions(list), c.result) << c.from << " -> " << c.to;
    }
    // Indexes out of range change nothing.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{3, 0}, {0, 3}, {-1, 1}, {1, -1}}) {
        // With three entries the valid indexes are 0 to 2. In the pair 0 to 3, a target checked
        // only after the removal would lose a, and the captions would show it.
        TRzTabDataList list = ListOf({"a", "b", "c"});
        EXPECT_THROW(list.Move(from, to), rtl::EListError) << from << " -> " << to;
        EXPECT_EQ(Captions(list), (std::vector<std::string>{"a", "b", "c"}));
    }
}

TEST(TabDataListTest, AddInsertDeleteRemoveAndReplaceKeepTheOrder)
{
    TRzTabDataList list = ListOf({"a", "c"});
    EXPECT_EQ(list.Add(Tab("d")), 2);
    list.Insert(1, Tab("b"));
    list.Insert(4, Tab("e"));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(list.First().Caption, "a");
    EXPECT_EQ(list.Last().Caption, "e");

    list.Delete(0);
    // Deleting a has left b, c, d, e, so index 2 is d. Remove returns the index the record had;
    // the pointer is not used afterwards, since the list has given the record up.
    TRzTabData* d = list.GetItem(2);
    EXPECT_EQ(list.IndexOf(d), 2);
    EXPECT_EQ(list.Remove(d), 2);
    const TRzTabData stranger;
    EXPECT_EQ(list.Remove(&stranger), -1);
    EXPECT_EQ(list.IndexOf(&stranger), -1);
    list.SetItem(1, Tab("C"));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"b", "C", "e"}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.First(), rtl::EListError);
    EXPECT_THROW(list.Last(), rtl::EListError);
}

TEST(TabDataListTest, IndexErrorsLeaveTheListAsItWas)
{
    TRzTabDataList list = ListOf({"a", "b"});
    EXPECT_THROW(list.GetItem(2), rtl::EListError);
    EXPECT_THROW(list.GetItem(-1), rtl::EListError);
    EXPECT_THROW(list.SetItem(2, Tab("x")), rtl::EListError);
    EXPECT_THROW(list.Delete(5), rtl::EListError);
    // Insert allows one index more than the other calls: with two entries 2 would still append,
    // while GetItem, SetItem and Delete stop at 1.
    EXPECT_THROW(list.Insert(3, Tab("x")), rtl::EListError);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"a", "b"}));
}

TEST(TabDataListTest, AssignMakesCopiesInTheSourceOrder)
{
    TRzTabDataList source = ListOf({"x", "y"});
    // Row is part of the layout, which a record's Assign leaves out, so this 4 must not reach the
    // copy. The copy's row stays at its initial 0.
    source.Items(1).Row = 4;
    TRzTabDataList target = ListOf({"old"});
    target.Assign(source);
    EXPECT_EQ(Captions(target), (std::vector<std::string>{"x", "y"}));
    EXPECT_NE(target.GetItem(0), source.GetItem(0));
    EXPECT_EQ(target.Items(1).Row, 0);
    // A list assigned to itself must keep its entries. Clearing the target before copying would
    // empty the source too and leave a count of 0.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_THROW(target.Assign(TRzTabData{}), rtl::EConvertError);
}

// Counts the repaints that the colour sets ask for. The other overrides are there because the
// interface needs them, and the colour tests do not read them.
class RepaintCounter : public IRzTabControl {
public:
    int repaints = 0;
    void RepaintTabs() override { ++repaints; }
    TColor ButtonColor() const override { return ui::clBtnFace; }
    TColor ButtonColorDisabled() const override { return ui::clNone; }
    TColor ButtonSymbolColor() const override { return ui::clNone; }
    TColor ButtonSymbolColorDisabled() const override { return ui::clNone; }
    bool UseGradients() const override { return true; }
    TRzTabOrientation TabOrientation() const override { return TRzTabOrientation::toTop; }
    TRzTabSequence TabSequence() const override { return TRzTabSequence::tsStandard; }
    bool SortTabMenu() const override { return true; }
    ui::TCustomImageList* Images() const override { return nullptr; }
    const TRzTabColors& TabColors() const override { return *colors; }
    const TRzTabDataList& TabData() const override { return tabs; }
    int TabIndex() const override { return -1; }
    void SetTabIndex(int) override {}
    int FirstInView() const override { return 0; }
    bool TabInView(int) const override { return true; }
    TRzTabDataList tabs;
    TRzTabColors* colors = nullptr;
};

TEST(TabColorsTest, DefaultsAndRepaintOnlyOnAChange)
{
    RepaintCounter control;
    TRzTabColors tabs(&control);
    TRzTextColors texts(&control);
    EXPECT_EQ(tabs.HighlightBar(), ui::clHighlight);
    EXPECT_EQ(tabs.Shadow(), ui::clBtnFace);
    EXPECT_EQ(tabs.Unselected(), ui::clWindow);
    EXPECT_EQ(texts.Disabled(), ui::clGrayText);
    EXPECT_EQ(texts.Selected(), ui::clBtnText);
    EXPECT_EQ(texts.Unselected(), ui::clBtnText);

    tabs.SetShadow(ui::clBtnFace);
    EXPECT_EQ(control.repaints, 0);
    tabs.SetShadow(ui::clRed);
    EXPECT_EQ(control.repaints, 1);
    texts.SetSelected(ui::clRed);
    texts.SetSelected(ui::clRed);
    EXPECT_EQ(control.repaints, 2);

    // Assigning goes through the setters: one repaint per changed colour.
    TRzTabColors other(nullptr);
    other.SetShadow(ui::clRed);
    other.SetUnselected(ui::clYellow);
    other.SetHighlightBar(ui::clLime);
    // The shadow is red on both sides by now. Just the unselected colour and the highlight bar
    // differ, so the count grows by two, from 2 to 4.
    tabs.Assign(other);
    EXPECT_EQ(control.repaints, 4);
    EXPECT_EQ(tabs.Unselected(), ui::clYellow);
    EXPECT_EQ(tabs.HighlightBar(), ui::clLime);
}

// Assigning a set of text colours copies each colour into its own place,
// through the setters: one repaint per colour that changed.
TEST(TabColorsTest, AssignedTextColoursTakeTheirOwnPlaces)
{
    RepaintCounter control;
    TRzTextColors texts(&control);
    TRzTextColors source(nullptr);
    source.SetDisabled(ui::clRed);
    source.SetSelected(ui::clYellow);
    source.SetUnselected(ui::clLime);
    // Seen through its base class, the source no longer tells by its static type that it holds
    // text colours; Assign has to learn that from the object.
    const ui::TPersistent& any = source;
    texts.Assign(any);
    EXPECT_EQ(texts.Disabled(), ui::clRed);
    EXPECT_EQ(texts.Selected(), ui::clYellow);
    EXPECT_EQ(texts.Unselected(), ui::clLime);
    EXPECT_EQ(control.repaints, 3);

    source.SetSelected(ui::clBtnText);
    texts.Assign(any);
    EXPECT_EQ(texts.Selected(), ui::clBtnText);
    EXPECT_EQ(texts.Disabled(), ui::clRed);
    EXPECT_EQ(control.repaints, 4);
}

TEST(TabColorsTest, ColoursArePublished)
{
    TRzTabColors tabs(nullptr);
    ui::SetOrdProp(tabs, "Unselected", ui::clRed);
    EXPECT_EQ(tabs.Unselected(), ui::clRed);
    TRzTextColors texts(nullptr);
    EXPECT_EQ(ui::GetOrdProp(texts, "Disabled"), ui::clGrayText);
}

// A step on the cache and what it should hold afterwards: the rectangles
// of the entries, most recent first.
struct CacheStep {
    enum Kind { kAdd, kCapacity } kind;
    int value;  // left of the rectangle added, or the capacity
    std::vector<int> entries;
};

TEST(TabRegionCacheTest, KeepsTheMostRecentlyUsedWithinItsCapacity)
{
    using enum CacheStep::Kind;
    struct Case {
        const char* name;
        std::vector<CacheStep> steps;
    };
    // In the third case 1 is added again and moves ahead of 2. When 4 arrives with room for three,
    // the entry dropped is 2, although 1 was first added earlier: the last use decides, not the
    // age.
    const std::vector<Case> cases = {
        {"capacity 1 keeps the last", {{kAdd, 1, {1}}, {kAdd, 2, {2}}}},
        {"unbounded, then cut to the front two",
         {{kCapacity, -1, {}}, {kAdd, 1, {1}}, {kAdd, 2, {2, 1}}, {kAdd, 3, {3, 2, 1}}, {kCapacity, 2, {3, 2}}}},
        {"a cached rectangle moves to the front",
         {{kCapacity, 3, {}}, {kAdd, 1, {1}}, {kAdd, 2, {2, 1}}, {kAdd, 1, {1, 2}}, {kAdd, 3, {3, 1, 2}},
          {kAdd, 4, {4, 3, 1}}}},
        {"the same capacity changes nothing", {{kAdd, 1, {1}}, {kCapacity, 1, {1}}}},
    };
    for (const auto& c : cases) {
        // A new cache has capacity 1. The first and last cases rely on this, as they add before
        // any step sets a capacity.
        TRzTabRegionCache cache;
        for (const auto& step : c.steps) {
            if (step.kind == kAdd)
                cache.Add(Rect(step.value, 0, 10, 10), CreateRectRgn(step.value, 0, 10, 10));
            else
                cache.SetCapacity(step.value);
            std::vector<int> entries;
            for (int i = 0; i < cache.Count(); ++i) entries.push_back(cache.Item(i).TabRect.Left);
            ASSERT_EQ(entries, step.entries) << c.name;
        }
    }
}

TEST(TabRegionCacheTest, FindAndAddHandOutTheRegionOfTheRectangle)
{
    TRzTabRegionCache cache;
    EXPECT_EQ(cache.Capacity(), 1);
    EXPECT_EQ(cache.Find(Rect(0, 0, 5, 5)), nullptr);
    const ui::TRegion* r1 = cache.Add(Rect(0, 0, 5, 5), CreateRectRgn(0, 0, 5, 5));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(cache.Find(Rect(0, 0, 5, 5)), r1);
    EXPECT_EQ(cache.Find(Rect(0, 0, 5, 6)), nullptr);

    // Adding a cached rectangle keeps the region cached first.
    const ui::TRegion* again = cache.Add(Rect(0, 0, 5, 5), CreateRectRgn(100, 100, 101, 101));
    EXPECT_EQ(again, r1);
    // Region and pointer are checked separately: the same pointer could still hold new contents.
    // The second region covers the point 100, 100 and not 2, 2.
    EXPECT_TRUE(again->Contains(2, 2));
    EXPECT_FALSE(again->Contains(100, 100));

    // With capacity 1 this pushes out the first entry, so r1 and again must not be used from here
    // on.
    cache.Add(Rect(1, 1, 2, 2), CreateRectRgn(1, 1, 2, 2));
    EXPECT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Find(Rect(0, 0, 5, 5)), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
}

// Find answers only the entry whose rectangle matches in all four
// coordinates, and leaves the order of use as it was.
TEST(TabRegionCacheTest, FindMatchesTheWholeRectangleAndKeepsTheOrder)
{
    TRzTabRegionCache cache;
    cache.SetCapacity(-1);
    for (const int left : {1, 2, 3}) cache.Add(Rect(left, 10, 20, 30), CreateRectRgn(left, 10, 20, 30));
    // This is the middle entry. If a hit moved it to the front, the order read at the end would be
    // 2, 3, 1 instead of 3, 2, 1.
    const ui::TRegion* two = cache.Find(Rect(2, 10, 20, 30));
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->Contains(2, 10));
    EXPECT_FALSE(two->Contains(1, 10));
    for (const auto& near : {Rect(2, 11, 20, 30), Rect(2, 10, 21, 30), Rect(2, 10, 20, 31), Rect(0, 10, 20, 30)}) {
        SCOPED_TRACE(std::to_string(near.Left) + "," + std::to_string(near.Top) + "," + std::to_string(near.Right) +
                     "," + std::to_string(near.Bottom));
        EXPECT_EQ(cache.Find(near), nullptr);
    }
    std::vector<int> order;
    for (int i = 0; i < cache.Count(); ++i) order.push_back(cache.Item(i).TabRect.Left);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(TabRegionCacheTest, CapacityMustBeAllOrPositive)
{
    TRzTabRegionCache cache;
    cache.SetCapacity(-1);
    // The cache is filled first so that a refused capacity which had already trimmed it would show
    // up in the count below.
    for (int i = 0; i < 3; ++i) cache.Add(Rect(i, 0, 10, 10), CreateRectRgn(i, 0, 10, 10));
    for (const int bad : {0, -2, -100}) {
        try {
            cache.SetCapacity(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ERzTabControlError& e) {
            EXPECT_STREQ(e.what(), "Capacity must be -1 (to cache all regions) or > 0");
        }
        EXPECT_EQ(cache.Capacity(), -1);
        EXPECT_EQ(cache.Count(), 3);
    }
    cache.SetCapacity(5);
    cache.SetCapacity(-1);
    EXPECT_EQ(cache.Count(), 3);
}

TEST(TabRectTest, AllZeroOrderingAndContainment)
{
    EXPECT_TRUE(RectIsAllZero(Rect(0, 0, 0, 0)));
    EXPECT_FALSE(RectIsAllZero(Rect(0, 0, 0, 1)));
    EXPECT_FALSE(RectIsAllZero(Rect(1, 0, 0, 0)));

    // Each axis is ordered on its own: left and right 10, 0 become 0, 10, and top and bottom 20, 5
    // become 5, 20.
    TRect r = Rect(10, 20, 0, 5);
    OrderRectCorners(r);
    EXPECT_EQ(r, Rect(0, 5, 10, 20));

    struct Case {
        TRect rect;
        TPoint point;
        bool inside;
    };
    // Corners may come in any order; the left and top edges count as inside, the right and bottom
    // edges do not. Rect(10, 10, 0, 0) spans 0 to 10 on both axes, so 0, 0 is in and 10, 5 is out.
    // Rect(3, 3, 3, 3) is empty and does not even hold its own corner.
    const std::vector<Case> cases = {
        {Rect(10, 10, 0, 0), {5, 5}, true},   {Rect(10, 10, 0, 0), {10, 5}, false},
        {Rect(10, 10, 0, 0), {0, 0}, true},   {Rect(10, 10, 0, 0), {5, 10}, false},
        {Rect(0, 10, 10, 0), {9, 9}, true},   {Rect(3, 3, 3, 3), {3, 3}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PointInOrderedRect(c.rect, c.point), c.inside) << c.point.X << "," << c.point.Y;
    }
}

}  // namespace
}  // namespace vxl
