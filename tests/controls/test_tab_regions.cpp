// Tabs whose outline covers no pixel: a page control so short along its tab
// row that the layout cuts tabs to no length, or metrics that leave a tab
// none. Such a tab has no region: painting reports nothing, and a click
// where it lies selects nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image_list.h"
#include "platform/ui/region.h"
#include "platform/ui/render.h"
#include "tests/controls/tab_test_support.h"

namespace vxl {
namespace {

using enum TRzTabStyle;
using enum TRzTabOrientation;
using enum TRzTabSequence;
using testing::ProcessEvents;
using testing::TPageForm;

// How a page control is set up and which lengths of its tab row (its width
// for tabs at the top or bottom, its height for tabs at the side) it is
// painted at. With resized set, one control is resized through the lengths
// in turn; otherwise each length gets a fresh control.
struct Look {
    std::string name;
    TRzTabStyle style;
    std::function<void(TRzPageControl&)> metrics;
    std::vector<int> lengths;
    bool images = false;
    bool tenLongCaptions = false;
    bool resized = false;
};

constexpr int Breadth = 150;

// A page control on a form of its own with three short captions or ten long
// ones, each page with a picture when the look asks for images.
std::unique_ptr<TPageForm> MakePages(const Look& look, int width, int height)
{
    auto f = std::make_unique<TPageForm>(width, height, std::initializer_list<const char*>{});
    if (look.tenLongCaptions)
        for (int k = 0; k < 10; ++k) f->AddPage("A long caption of page " + std::to_string(k));
    else
        for (const char* c : {"One", "Two", "Three"}) f->AddPage(c);
    if (look.images) {
        auto* images = new ui::TImageList(f->form.get());
        ui::TBitmap picture;
        picture.SetSize(16, 16);
        picture.Canvas().Brush().Color = ui::clRed;
        picture.Canvas().FillRect({0, 0, 16, 16});
        images->Add(picture, nullptr);
        f->pages->SetImages(images);
        for (TRzTabSheet* s : f->sheets) s->SetImageIndex(0);
    }
    f->pages->SetActivePage(f->sheets.front());
    return f;
}

std::string OrientationName(TRzTabOrientation o)
{
    switch (o) {
    case toTop: return "top";
    case toLeft: return "left";
    case toBottom: return "bottom";
    case toRight: return "right";
    }
    return {};
}

// What one paint at one size showed.
struct Outcome {
    std::vector<std::string> reports;
    int tabsWithoutArea = 0;
    std::vector<std::string> clicksThatSelected;
    // Points where TabAtPos named a tab without area.
    std::vector<std::string> hits;
    // Pixels other than the control's colour between the card and the
    // control's edge on the tab side, when no tab there has area though
    // their rectangles have pixels.
    int inkBesideTheCard = 0;
};

// Whether the tab's outline covers a pixel of the control.
bool OutlineCoversAPixel(TRzPageControl& pc, int index)
{
    std::vector<TPoint> outline = pc.TabPolygon(index);
    for (TPoint& p : outline) p = pc.RawPointToClient(p.X, p.Y);
    return outline.size() > 2 && !ui::CreatePolygonRgn(outline, ui::WINDING).IsEmpty();
}

// The pixels between the card and the control's edge where the tabs lie
// that are not the control's colour.
int InkBesideTheCard(TRzPageControl& pc, const QImage& shot)
{
    const TRect card = pc.CardRect(0);
    const ui::TColor background = ui::ColorToRGB(pc.Color());
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            bool beside = false;
            switch (pc.TabOrientation()) {
            case toTop: beside = y < card.Top; break;
            case toBottom: beside = y > card.Bottom; break;
            case toLeft: beside = x < card.Left; break;
            case toRight: beside = x > card.Right; break;
            }
            if (beside && ui::PixelColor(shot, x, y) != background) ++ink;
        }
    return ink;
}

// Paints the control through the window system, then clicks in the middle
// of each visible tab whose client rectangle has no width or no height, and
// on each pixel of the control in the rectangle of a visible tab whose
// outline covers no pixel; TabAtPos is asked at the same points. When every
// visible tab is of the latter kind, the tab side of the card shows only
// the control's colour: no outline is drawn there.
Outcome PaintAndClick(TPageForm& f)
{
    Outcome out;
    ui::testing::CaughtExceptions caught;
    TRzPageControl& pc = *f.pages;
    f.form->Show();
    ProcessEvents();
    const QImage shot = ui::RenderControl(pc);
    ProcessEvents();
    auto click = [&](int i, QPoint at) {
        if (pc.TabAtPos(at.x(), at.y()) == i)
            out.hits.push_back("tab " + std::to_string(i) + " at " + std::to_string(at.x()) + "," +
                               std::to_string(at.y()));
        TRzTabSheet* before = pc.ActivePage();
        ui::testing::MouseClick(pc.Widget(), Qt::LeftButton, at);
        ProcessEvents();
        if (pc.ActivePage() != before) {
            out.clicksThatSelected.push_back("tab " + std::to_string(i));
            pc.SetActivePage(before);
        }
    };
    bool allWithPixelsButNoOutline = true;
    for (int i = 0; i < pc.Tabs().Count(); ++i) {
        if (!pc.Tabs().Items(i).Visible) continue;
        const TRect r = pc.TabClientRect(i);
        if (r.Width() <= 0 || r.Height() <= 0) {
            allWithPixelsButNoOutline = false;
            ++out.tabsWithoutArea;
            click(i, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        } else if (!OutlineCoversAPixel(pc, i)) {
            ++out.tabsWithoutArea;
            for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, pc.Height()); ++y)
                for (int x = std::max(r.Left, 0); x < std::min(r.Right, pc.Width()); ++x) click(i, QPoint(x, y));
        } else {
            allWithPixelsButNoOutline = false;
        }
    }
    if (allWithPixelsButNoOutline) out.inkBesideTheCard = InkBesideTheCard(pc, shot);
    out.reports = caught.messages;
    return out;
}

TEST(TabRegions, TabsWithoutAreaPaintWithoutReportsAndTakeNoClick)
{
    auto none = [](TRzPageControl&) {};
    auto band = [](int from, int to) {
        std::vector<int> v;
        for (int n = from; n <= to; ++n) v.push_back(n);
        return v;
    };
    const std::vector<Look> looks = {
        // Square corners leave no area to a tab cut to no length; round
        // corners and single and back slants keep a corner triangle, and so
        // a region, in the same places.
        {"square corners", tsSquareCorners, none, band(1, 8)},
        {"cut corner of size 0", tsCutCorner, [](TRzPageControl& p) { p.SetCutCornerSize(0); }, band(1, 3)},
        {"double slant 1 pixel high", tsDoubleSlant, [](TRzPageControl& p) { p.SetTabHeight(1); }, band(1, 2)},
        // Tabs a pixel or two long and one high whose outline covers no
        // pixel, though their rectangles have pixels: at the side for a
        // double slant one wide, at the top for one two wide, and on two
        // sides each for a cut corner of 1 or 2.
        {"double slant 1 pixel square", tsDoubleSlant,
         [](TRzPageControl& p) {
             p.SetTabWidth(1);
             p.SetTabHeight(1);
         },
         {40}},
        {"double slant 2 pixels by 1", tsDoubleSlant,
         [](TRzPageControl& p) {
             p.SetTabWidth(2);
             p.SetTabHeight(1);
         },
         {40}},
        {"cut corner of 1, tabs 1 pixel square", tsCutCorner,
         [](TRzPageControl& p) {
             p.SetCutCornerSize(1);
             p.SetTabWidth(1);
             p.SetTabHeight(1);
         },
         {40}},
        {"cut corner of 2, tabs 1 pixel square", tsCutCorner,
         [](TRzPageControl& p) {
             p.SetCutCornerSize(2);
             p.SetTabWidth(1);
             p.SetTabHeight(1);
         },
         {40}},
        {"round corners", tsRoundCorners, none, band(1, 8)},
        {"single slant", tsSingleSlant, none, band(1, 8)},
        {"back slant", tsBackSlant, none, band(1, 8)},
        // Square corners through the metrics.
        {"Margin 150", tsSquareCorners, [](TRzPageControl& p) { p.SetMargin(150); }, {300}},
        {"Margin 20", tsSquareCorners, [](TRzPageControl& p) { p.SetMargin(20); }, {30}},
        {"TabWidth 1", tsSquareCorners, [](TRzPageControl& p) { p.SetTabWidth(1); }, band(4, 6)},
        {"TabWidth 3", tsSquareCorners, [](TRzPageControl& p) { p.SetTabWidth(3); }, band(4, 6)},
        {"TabHeight 1", tsSquareCorners, [](TRzPageControl& p) { p.SetTabHeight(1); }, band(4, 6)},
        {"TabHeight 3", tsSquareCorners, [](TRzPageControl& p) { p.SetTabHeight(3); }, band(4, 6)},
        {"RowIndent 60", tsSquareCorners, [](TRzPageControl& p) { p.SetRowIndent(60); }, band(4, 6)},
        {"RowOverlap -5", tsSquareCorners, [](TRzPageControl& p) { p.SetRowOverlap(-5); }, band(4, 6)},
        {"RowOverlap 60", tsSquareCorners, [](TRzPageControl& p) { p.SetRowOverlap(60); }, band(4, 6)},
        {"CutCornerSize 0", tsSquareCorners, [](TRzPageControl& p) { p.SetCutCornerSize(0); }, band(4, 6)},
        {"CutCornerSize 60", tsSquareCorners, [](TRzPageControl& p) { p.SetCutCornerSize(60); }, band(4, 6)},
        {"ImageMargin 60", tsSquareCorners, [](TRzPageControl& p) { p.SetImageMargin(60); }, band(4, 6), true},
        {"ten long captions resized step by step", tsSquareCorners, none, {12, 11, 10, 9, 8, 7, 6, 5}, true, true, true},
    };
    for (const Look& look : looks) {
        int tabsWithoutArea = 0;
        for (TRzTabOrientation orientation : {toTop, toBottom, toLeft, toRight})
            for (TRzTabSequence sequence : {tsStandard, tsReverse})
                for (bool multiLine : {false, true}) {
                    const bool along = orientation == toTop || orientation == toBottom;
                    std::unique_ptr<TPageForm> f;
                    for (int length : look.lengths) {
                        SCOPED_TRACE(look.name + ", tabs " + OrientationName(orientation) +
                                     (sequence == tsStandard ? ", standard" : ", reverse") +
                                     (multiLine ? ", multi-line" : ", one row") + ", length " +
                                     std::to_string(length));
                        const int width = along ? length : Breadth;
                        const int height = along ? Breadth : length;
                        if (!f || !look.resized) {
                            f = MakePages(look, width, height);
                            f->pages->SetTabStyle(look.style);
                            f->pages->SetTabOrientation(orientation);
                            f->pages->SetTabSequence(sequence);
                            f->pages->SetMultiLine(multiLine);
                            look.metrics(*f->pages);
                        }
                        f->pages->SetBounds(0, 0, width, height);
                        const Outcome out = PaintAndClick(*f);
                        EXPECT_EQ(out.reports, std::vector<std::string>{});
                        EXPECT_EQ(out.clicksThatSelected, std::vector<std::string>{});
                        EXPECT_EQ(out.hits, std::vector<std::string>{});
                        EXPECT_EQ(out.inkBesideTheCard, 0);
                        tabsWithoutArea += out.tabsWithoutArea;
                    }
                }
        // The sizes do reach tabs of no length.
        EXPECT_GT(tabsWithoutArea, 0) << look.name;
    }
}

}  // namespace
}  // namespace vxl
