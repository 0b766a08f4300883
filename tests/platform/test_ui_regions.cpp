/*
 * Checks region arithmetic by probing single points, and clipping by filling a 40 by 40 bitmap and
 * reading its pixels back. A clip stays on the bitmap's canvas from one fill to the next, so a
 * test that goes on to another case first drops it with SelectClipRgn(nullptr). The points and
 * pixels tested sit on both sides of the edges, since left and top belong to a rectangle and right
 * and bottom do not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/region.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::TestApp;

TEST(Regions, CombineGivesTheSetOperationAndItsKind)
{
    const TRegion a = CreateRectRgn(0, 0, 10, 10);
    const TRegion b = CreateRectRgn(5, 5, 15, 15);
    // Probes: only in a, in both, only in b, in neither.
    const TPoint onlyA{2, 2}, both{7, 7}, onlyB{12, 12}, neither{12, 2};
    // The kind tells whether the result is a single rectangle. The squares overlap from 5 to 10 on
    // both axes, so AND leaves one square and COPY leaves a as it was, while OR, XOR and DIFF
    // leave stepped outlines that need several rectangles.
    const struct {
        int mode;
        int kind;
        bool inOnlyA, inBoth, inOnlyB;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, false, true, false},
        {RGN_OR, COMPLEXREGION, true, true, true},
        {RGN_XOR, COMPLEXREGION, true, false, true},
        {RGN_DIFF, COMPLEXREGION, true, false, false},
        {RGN_COPY, SIMPLEREGION, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TRegion r;
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.kind);
        EXPECT_EQ(PtInRegion(r, onlyA.X, onlyA.Y), c.inOnlyA);
        EXPECT_EQ(PtInRegion(r, both.X, both.Y), c.inBoth);
        EXPECT_EQ(PtInRegion(r, onlyB.X, onlyB.Y), c.inOnlyB);
        EXPECT_FALSE(PtInRegion(r, neither.X, neither.Y));
    }
}

TEST(Regions, CombineEdgeCases)
{
    TRegion r = CreateRectRgn(0, 0, 4, 4);
    // Disjoint parts have nothing in common.
    EXPECT_EQ(CombineRgn(r, r, CreateRectRgn(4, 0, 8, 4), RGN_AND), NULLREGION);
    EXPECT_TRUE(r.IsEmpty());
    // The destination may be one of the operands.
    TRegion a = CreateRectRgn(0, 0, 4, 4);
    // The squares meet at x = 4 without a gap, so their union is one 8 by 4 rectangle and must be
    // reported as simple, not as two pieces.
    EXPECT_EQ(CombineRgn(a, a, CreateRectRgn(4, 0, 8, 4), RGN_OR), SIMPLEREGION);
    EXPECT_EQ(a.BoundingRect(), Rect(0, 0, 8, 4));
    // An unknown mode fails and leaves the destination alone.
    EXPECT_EQ(CombineRgn(a, a, CreateRectRgn(0, 0, 1, 1), 99), RGN_ERROR);
    EXPECT_EQ(a.BoundingRect(), Rect(0, 0, 8, 4));
    // Right and bottom edges are outside, as for rectangles.
    EXPECT_TRUE(PtInRegion(a, 7, 3));
    EXPECT_FALSE(PtInRegion(a, 8, 3));
    EXPECT_FALSE(PtInRegion(a, 7, 4));
}

TEST(Regions, PolygonsCoverThePixelsARectangleWould)
{
    const TRegion square = CreatePolygonRgn({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    TRegion diff;
    // XOR is empty only when both regions hold exactly the same pixels, so this one check compares
    // the whole square, edges included.
    EXPECT_EQ(CombineRgn(diff, square, CreateRectRgn(0, 0, 10, 10), RGN_XOR), NULLREGION);
    EXPECT_TRUE(CreatePolygonRgn({{0, 0}, {5, 5}}).IsEmpty());

    // A five-pointed star drawn in one stroke: its centre is enclosed twice.
    const std::vector<TPoint> star{{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    // ALTERNATE treats a point enclosed an even number of times as outside, so the centre is a
    // hole, while WINDING keeps it because its winding number is not zero. The point (50, 10) lies
    // in the upper tip, which is enclosed once.
    EXPECT_FALSE(PtInRegion(CreatePolygonRgn(star, ALTERNATE), 50, 50));
    EXPECT_TRUE(PtInRegion(CreatePolygonRgn(star, WINDING), 50, 50));
    EXPECT_TRUE(PtInRegion(CreatePolygonRgn(star, ALTERNATE), 50, 10));
}

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        bmp.SetSize(40, 40);
    }
    // Asks for the full bitmap whatever the clip is, so pixels that keep their old colour show
    // what the clip held back.
    void FillAll(TColor c)
    {
        bmp.Canvas().Brush().Color = c;
        bmp.Canvas().FillRect(Rect(0, 0, 40, 40));
    }
    TColor At(int x, int y) { return bmp.Canvas().Pixel(x, y); }
    TBitmap bmp;
};

TEST_F(ClipTest, AFillClippedToAPolygonStaysInsideIt)
{
    const TRegion triangle = CreatePolygonRgn({{5, 35}, {20, 3}, {36, 30}});
    bmp.Canvas().SelectClipRgn(&triangle);
    FillAll(clRed);
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = PtInRegion(triangle, x, y);
            inside += in;
            // White is what the bitmap held before the fill. The assertion stops at the first
            // wrong pixel instead of reporting up to 1600 of them.
            ASSERT_EQ(At(x, y), in ? clRed : clWhite) << x << "," << y;
        }
    // An empty region would pass the loop with nothing painted. The triangle's area is about 458
    // pixels, so 300 leaves room for its edges.
    EXPECT_GT(inside, 300);
    // Without the region everything can be drawn again.
    bmp.Canvas().SelectClipRgn(nullptr);
    FillAll(clBlue);
    EXPECT_EQ(At(0, 0), clBlue);
    EXPECT_EQ(At(39, 39), clBlue);
}

TEST_F(ClipTest, ExcludedRectanglesAreLeftOut)
{
    // Alone, and inside a clipping rectangle that was there first.
    bmp.Canvas().ExcludeClipRect(Rect(5, 5, 10, 10));
    FillAll(clRed);
    EXPECT_EQ(At(5, 5), clWhite);
    EXPECT_EQ(At(9, 9), clWhite);
    EXPECT_EQ(At(10, 9), clRed);
    EXPECT_EQ(At(4, 5), clRed);
    EXPECT_EQ(At(39, 39), clRed);

    bmp.Canvas().SelectClipRgn(nullptr);
    // Repainting white without a clip wipes the red of the first case, so the white checks below
    // can only come from the new clip.
    FillAll(clWhite);
    bmp.Canvas().IntersectClipRect(Rect(0, 0, 20, 20));
    // This takes rows 0 to 9 off the 20 by 20 clip. What remains is still a rectangle, and
    // ClipRect reports it with its top at 10.
    bmp.Canvas().ExcludeClipRect(Rect(0, 0, 20, 10));
    FillAll(clGreen);
    EXPECT_EQ(At(5, 5), clWhite);
    EXPECT_EQ(At(5, 15), clGreen);
    EXPECT_EQ(At(25, 15), clWhite);
    EXPECT_EQ(bmp.Canvas().ClipRect(), Rect(0, 10, 20, 20));
}

}  // namespace
}  // namespace vxl::ui
