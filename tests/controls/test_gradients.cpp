/*
 * Paints gradients onto bitmaps filled with a marker colour and reads the pixels back, so both
 * gaps and paint outside the rectangle show. PaintGradient is run over its directions for colour
 * placement, empty and very thin rectangles, while the edge and diagonal painters are also called
 * directly. RunsDown turns a column into band lengths, and ChannelDistance allows for bands that
 * stop short of a colour. The remaining tests cover filling an area by repeated copying, tiling a
 * bitmap, and stretching one with a transparent colour, where the expected pixel is computed from
 * its coordinates.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "controls/panels/gradients.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using enum TGradientDirection;
using ui::RGB;
using ui::TBitmap;

// Must not occur in a gradient between kStart and kStop. Red runs from 20 to 200 there, so a red
// of 1 cannot come from painting.
constexpr TColor kMarker = RGB(1, 2, 3);
constexpr TColor kStart = RGB(200, 40, 0);
constexpr TColor kStop = RGB(20, 160, 240);

// A bitmap filled with the marker colour, so untouched pixels show.
std::unique_ptr<TBitmap> Surface(int width, int height)
{
    ui::testing::TestApp();
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->Canvas().Brush().Color = kMarker;
    bitmap->Canvas().FillRect(ui::Rect(0, 0, width, height));
    return bitmap;
}

TColor At(TBitmap& b, int x, int y)
{
    return b.Canvas().Pixel(x, y);
}

// The largest difference in one channel, not a sum. Between kStart and kStop the channels differ
// by 180, 120 and 240, so the result is 240. It expects plain RGB values, not system colours.
int ChannelDistance(TColor a, TColor b)
{
    return std::max({std::abs(ui::GetRValue(a) - ui::GetRValue(b)), std::abs(ui::GetGValue(a) - ui::GetGValue(b)),
                     std::abs(ui::GetBValue(a) - ui::GetBValue(b))});
}

// Lengths of the runs of equal colour down column x.
std::vector<int> RunsDown(TBitmap& b, int x)
{
    std::vector<int> runs;
    for (int y = 0; y < b.Height(); ++y) {
        // Row 0 takes the else branch, so runs is never empty when back() is called.
        if (y > 0 && At(b, x, y) == At(b, x, y - 1))
            ++runs.back();
        else
            runs.push_back(1);
    }
    return runs;
}

TEST(GradientTest, AnEmptyRectangleDrawsNothingInAnyDirection)
{
    // Casting the counter covers each direction as long as the enumerators run without gaps from 0
    // to gdBigSquareBox. A direction added after that one needs this bound changed, here and in
    // the one-row test below.
    for (int d = 0; d <= static_cast<int>(gdBigSquareBox); ++d) {
        // One rectangle has no width and the other no height; either is enough to make it empty.
        for (const ui::TRect r : {ui::Rect(5, 5, 5, 20), ui::Rect(5, 5, 20, 5)}) {
            auto b = Surface(30, 30);
            PaintGradient(b->Canvas(), r, static_cast<TGradientDirection>(d), kStart, kStop, 1);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) ASSERT_EQ(At(*b, x, y), kMarker) << "direction " << d;
        }
    }
}

// Where each direction puts its two colours, on a 60 x 40 rectangle.
struct ColourPlaces {
    TGradientDirection direction;
    // Points are (x, y), so the last column is 59 and the last row 39.
    std::vector<ui::TPoint> start;
    std::vector<ui::TPoint> stop;
};

TEST(GradientTest, EachDirectionPutsItsColoursWhereItSays)
{
    // Horizontal and vertical name the way the bands lie, not the way the colour changes:
    // gdHorizontalEnd goes from the top row to the bottom row. The End directions finish at the
    // opposite edge, while the centre and box ones reach the stop colour in the middle.
    const std::vector<ColourPlaces> cases = {
        {gdDiagonalUp, {{0, 39}}, {{59, 0}}},
        {gdDiagonalDown, {{0, 0}}, {{59, 39}}},
        {gdHorizontalEnd, {{30, 0}}, {{30, 39}}},
        {gdHorizontalCenter, {{30, 0}, {30, 39}}, {{30, 20}}},
        {gdHorizontalBox, {{0, 20}, {30, 0}, {59, 20}, {30, 39}}, {{30, 20}}},
        {gdVerticalEnd, {{0, 20}}, {{59, 20}}},
        {gdVerticalCenter, {{0, 20}, {59, 20}}, {{30, 20}}},
        {gdVerticalBox, {{0, 0}, {59, 39}, {0, 39}}, {{30, 20}}},
        {gdSquareBox, {{0, 0}, {59, 0}, {0, 39}, {59, 39}}, {{30, 20}}},
        {gdBigSquareBox, {{0, 0}, {59, 39}}, {{30, 20}}},
    };
    // Bands end a step or two short of the far colour: within a fifth of
    // the way between the two.
    const int near = ChannelDistance(kStart, kStop) / 5;
    // The tolerance is 240 / 5 = 48 in the worst channel, small enough that the start and stop
    // colours cannot be mistaken for each other.
    for (const auto& c : cases) {
        auto b = Surface(60, 40);
        PaintGradient(b->Canvas(), ui::Rect(0, 0, 60, 40), c.direction, kStart, kStop, 1);
        for (const auto& p : c.start)
            EXPECT_LE(ChannelDistance(At(*b, p.X, p.Y), kStart), near)
                << "direction " << static_cast<int>(c.direction) << " at " << p.X << "," << p.Y;
        for (const auto& p : c.stop)
            EXPECT_LE(ChannelDistance(At(*b, p.X, p.Y), kStop), near)
                << "direction " << static_cast<int>(c.direction) << " at " << p.X << "," << p.Y;
        // The probes above touch a few points, so this pass looks for pixels the bands skipped.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_NE(At(*b, x, y), kMarker) << "direction " << static_cast<int>(c.direction) << " left " << x
                                                 << "," << y << " unpainted";
    }
}

TEST(GradientTest, SystemColoursAreResolved)
{
    auto b = Surface(20, 20);
    PaintGradient(b->Canvas(), ui::Rect(0, 0, 20, 20), gdHorizontalEnd, ui::clWindow, ui::clBtnFace, 1);
    // A system colour is a symbolic value, while a pixel holds plain RGB, so the expected side has
    // to be resolved before comparing.
    EXPECT_EQ(At(*b, 5, 0), ui::ColorToRGB(ui::clWindow));
    EXPECT_EQ(At(*b, 5, 19), ui::ColorToRGB(ui::clBtnFace));
}

TEST(GradientTest, HorizontalCentreHasTheStopColourInTheMiddleAndTheStartColourAtTheBottom)
{
    auto b = Surface(20, 100);
    PaintGradient(b->Canvas(), ui::Rect(0, 0, 20, 100), gdHorizontalCenter, kStart, kStop, 1);
    EXPECT_EQ(At(*b, 10, 50), kStop);
    EXPECT_EQ(At(*b, 10, 99), kStart);
    // The two halves do not end alike: the bottom row reaches the start colour exactly, the top
    // row may be up to 8 short of it in a channel.
    EXPECT_LE(ChannelDistance(At(*b, 10, 0), kStart), 8);
    // Every column is the same.
    for (int y = 0; y < 100; ++y) ASSERT_EQ(At(*b, 19, y), At(*b, 0, y));
    // Moving away from the middle the colour approaches the start colour.
    for (int y = 1; y <= 50; ++y)
        EXPECT_GE(ChannelDistance(At(*b, 0, y - 1), kStop), ChannelDistance(At(*b, 0, y), kStop)) << y;
    // Equal neighbours are allowed, since two rows can share a band. The last step compares row 99
    // with row 98.
    for (int y = 50; y < 99; ++y)
        EXPECT_GE(ChannelDistance(At(*b, 0, y + 1), kStop), ChannelDistance(At(*b, 0, y), kStop)) << y;
}

TEST(GradientTest, BoxGradientsSmallerThanFiveSquareAreFlatStartColour)
{
    for (const auto d : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox}) {
        // The rectangles are 4 x 4, 4 x 18 and 18 x 4, so one side below five is enough to make
        // the fill flat.
        for (const ui::TRect r : {ui::Rect(2, 2, 6, 6), ui::Rect(2, 2, 6, 20), ui::Rect(2, 2, 20, 6)}) {
            auto b = Surface(24, 24);
            PaintGradient(b->Canvas(), r, d, kStart, kStop, 1);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x)
                    ASSERT_EQ(At(*b, x, y), kStart) << "direction " << static_cast<int>(d);
            // The right edge is exclusive, so this column is the first that must stay untouched.
            EXPECT_EQ(At(*b, r.Right, r.Top), kMarker);
        }
    }
}

TEST(GradientTest, BandsAreAtLeastAsWideAsTheSmoothingFactor)
{
    struct Case {
        TSmoothFactor factor;
        int minBand;
    };
    // Above 8 the factor divides 255.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{5, 5}, Case{8, 8}, Case{20, 13}}) {
        auto b = Surface(8, 100);
        // From black to white over 100 rows the colour moves about 2.5 per row, so the smoothing
        // factor alone decides how high a band is.
        PaintEdgeGradient(b->Canvas(), 0, -1, 100, RGB(0, 0, 0), RGB(255, 255, 255), c.factor);
        const std::vector<int> runs = RunsDown(*b, 3);
        // The band reaching row 0 is what is left of the pass.
        for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_GE(runs[i], c.minBand) << "factor " << c.factor;
        // The factor 1 case gives one run for each of the 100 rows. For the others the upper bound
        // here and the lower bound above together fix each band at exactly minBand rows, apart
        // from the one at row 0.
        if (c.factor == 1) {
            // Every step changes this colour: one band per row.
            EXPECT_EQ(runs.size(), 100u);
        } else {
            // A band ends as soon as it is wide enough and the colour changed.
            for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_LE(runs[i], c.minBand) << "factor " << c.factor;
        }
    }
}

TEST(GradientTest, EdgeBandsGrowWhileTheColourDoesNotChange)
{
    auto b = Surface(8, 100);
    // Two colours one step apart: a change only half-way.
    PaintEdgeGradient(b->Canvas(), 0, -1, 100, RGB(10, 10, 10), RGB(11, 11, 11), 1);
    // Factor 1 would allow 100 bands, but 10 and 11 are the only values to show, so the rows merge
    // into two runs.
    EXPECT_EQ(RunsDown(*b, 0).size(), 2u);
}

TEST(GradientTest, DiagonalWithEqualColoursIsAFlatFill)
{
    auto b = Surface(30, 20);
    // With no difference between the colours there are no steps to divide the diagonal by, yet the
    // corners must still be covered.
    PaintGradient(b->Canvas(), ui::Rect(0, 0, 30, 20), gdDiagonalDown, kStart, kStart, 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(At(*b, x, y), kStart);
}

TEST(GradientTest, DiagonalWithoutADiagonalDrawsNothing)
{
    auto b = Surface(4, 4);
    // The surface is used again for the 1 x 1 call below, so this call must leave it fully in the
    // marker colour for that check to mean something.
    PaintDiagonalGradient(b->Canvas(), 0, 0, kStart, kStop, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(At(*b, x, y), kMarker);
    // The smallest real diagonal paints.
    PaintDiagonalGradient(b->Canvas(), 1, 1, kStart, kStop, 1);
    EXPECT_NE(At(*b, 0, 0), kMarker);
}

TEST(GradientTest, GradientsOfOneRowOrColumnPaintEveryPixel)
{
    for (int d = 0; d <= static_cast<int>(gdBigSquareBox); ++d) {
        for (const ui::TRect r : {ui::Rect(0, 0, 1, 30), ui::Rect(0, 0, 30, 1), ui::Rect(0, 0, 1, 1)}) {
            auto b = Surface(30, 30);
            // The factor of 8 asks for bands wider than these rectangles are thick, which must not
            // leave a pixel out.
            PaintGradient(b->Canvas(), r, static_cast<TGradientDirection>(d), kStart, kStop, 8);
            for (int y = r.Top; y < r.Bottom; ++y)
                for (int x = r.Left; x < r.Right; ++x) ASSERT_NE(At(*b, x, y), kMarker) << "direction " << d;
        }
    }
}

TEST(ReplicateTest, CopiesDoubleTheBlockUntilTheAreaIsFilled)
{
    struct Case {
        int width, height, filledWidth, filledHeight;
        // Each copy gives where it lands and its size: left, top, width, height.
        std::vector<TReplicateCopy> copies;
    };
    // A copy can be no larger than what is already filled, so the filled part at most doubles and
    // the last copy is cut to the rest: 64 + 36 = 100. In the 10 x 9 case the 3 x 2 block grows to
    // 3 x 4, 6 x 4, 6 x 8, 10 x 8 and finally 10 x 9.
    const std::vector<Case> cases = {
        // An 8-pixel strip grown to 100 columns: 8, 16, 32, then 36.
        {100, 10, 8, 10, {{8, 0, 8, 10}, {16, 0, 16, 10}, {32, 0, 32, 10}, {64, 0, 36, 10}}},
        // A strip 8 rows high grown down.
        {10, 30, 10, 8, {{0, 8, 10, 8}, {0, 16, 10, 14}}},
        // Down first, then right and down in turn.
        {10, 9, 3, 2, {{0, 2, 3, 2}, {3, 0, 3, 4}, {0, 4, 6, 4}, {6, 0, 4, 8}, {0, 8, 10, 1}}},
        // Already filled, or nothing to grow from.
        {10, 10, 10, 10, {}},
        {10, 10, 0, 10, {}},
        {10, 10, 5, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplicateCopies(0, 0, c.width, c.height, c.filledWidth, c.filledHeight), c.copies)
            << c.width << "x" << c.height << " from " << c.filledWidth << "x" << c.filledHeight;
    // The copies land relative to the area's origin.
    EXPECT_EQ(ReplicateCopies(5, 7, 16, 2, 8, 2), (std::vector<TReplicateCopy>{{13, 7, 8, 2}}));
}

TEST(ReplicateTest, AStripOfColumnsRepeatsAcrossTheArea)
{
    auto b = Surface(110, 6);
    for (int x = 0; x < 8; ++x) {
        // Eight shades of red from 0 to 210, one for each column, so a copy shifted by a single
        // column is noticed.
        b->Canvas().Brush().Color = RGB(30 * x, 0, 0);
        b->Canvas().FillRect(ui::Rect(x + 2, 1, x + 3, 5));
    }
    // The strip occupies columns 2 to 9 and rows 1 to 4. It is the already filled part of the 100
    // x 4 area, not a separate source.
    ReplicateBlt(b->Canvas(), 2, 1, 100, 4, 8, 4, ui::cmSrcCopy);
    for (int x = 2; x < 102; ++x)
        for (int y = 1; y < 5; ++y) ASSERT_EQ(At(*b, x, y), RGB(30 * ((x - 2) % 8), 0, 0)) << x << "," << y;
    // The area ends before column 2 + 100 = 102 and row 1 + 4 = 5, so these two pixels lie just
    // outside it.
    EXPECT_EQ(At(*b, 102, 1), kMarker);
    EXPECT_EQ(At(*b, 50, 5), kMarker);
}

TEST(TileBitmapTest, TilesAreCutAtTheRightAndBottomEdges)
{
    ui::testing::TestApp();
    TBitmap tile(16, 16);
    // Colour encodes position: red gives the column and green the row, so a shifted or wrongly cut
    // tile cannot pass.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) tile.Canvas().SetPixel(x, y, RGB(x * 10, y * 10, 77));
    auto b = Surface(50, 30);
    const ui::TRect r = ui::Rect(3, 2, 43, 22);  // 40 x 20: tiles 16, 16, 8 wide; rows 16 and 4 high
    TileBitmap(b->Canvas(), tile, r);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            // Tiles start at the rectangle's corner, not at the bitmap's. Column 19 gives (19 - 3)
            // % 16 = 0, the first column of the second tile.
            const TColor expected = r.Contains({x, y}) ? RGB((x - 3) % 16 * 10, (y - 2) % 16 * 10, 77) : kMarker;
            ASSERT_EQ(At(*b, x, y), expected) << x << "," << y;
        }
    }
}

TEST(StretchTransparentDrawTest, StretchesOnceAndLeavesTheTransparentColourOut)
{
    ui::testing::TestApp();
    // The other source pixels have blue 9, so none of them can match the key by chance.
    constexpr TColor key = RGB(255, 0, 255);
    TBitmap source(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) source.Canvas().SetPixel(x, y, (x + y) % 3 == 0 ? key : RGB(40 * x, 50 * y, 9));
    auto b = Surface(20, 20);
    // The source part (1, 0)-(5, 4), 4 x 4, doubled onto (3, 5)-(11, 13).
    StretchTransparentDraw(b->Canvas(), source, ui::Rect(3, 5, 11, 13), ui::Rect(1, 0, 5, 4), key);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            TColor expected = kMarker;
            if (x >= 3 && x < 11 && y >= 5 && y < 13) {
                // Each source pixel covers 2 x 2 pixels. At (5, 5) the source is (2, 0), giving
                // RGB(80, 0, 9); at (7, 5) it is (3, 0), which holds the key, so the marker stays.
                // The exact comparison also rules out blending the key into its neighbours.
                const int sx = 1 + (x - 3) / 2;
                const int sy = (y - 5) / 2;
                if ((sx + sy) % 3 != 0) expected = RGB(40 * sx, 50 * sy, 9);
            }
            ASSERT_EQ(At(*b, x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vxl
