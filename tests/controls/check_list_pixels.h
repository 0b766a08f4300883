#pragma once
// The look of a check list with bold red crosses in 3-pixel margins, as the
// main window's list of core kinds has it, read from a rendered picture.
#include <gtest/gtest.h>

#include <QImage>

#include <utility>

#include "controls/entry/check_list.h"
#include "platform/ui/canvas.h"
#include "platform/ui/render.h"

namespace vxl::testing {

// Every item: an 11-pixel box from (L+3, T+3), the bold cross in red where
// the item is ticked, no highlight bar, and the text's first ink after a
// blank from L+17.
inline void ExpectBoldCrossItems(const QImage& img, const TOvcBasicCheckList& list)
{
    using ui::PixelColor;
    const ui::TColor window = ui::ColorToRGB(ui::clWindow);
    const ui::TColor frame = ui::ColorToRGB(ui::clWindowText);
    ui::TCanvas measure;
    measure.Font().Assign(list.Font());
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        const ui::TRect r = list.ItemRect(i);
        const int L = r.Left;
        const int T = r.Top;
        EXPECT_EQ(PixelColor(img, L + 3, T + 3), frame);
        EXPECT_EQ(PixelColor(img, L + 13, T + 13), frame);
        EXPECT_EQ(PixelColor(img, L + 13, T + 3), frame);
        EXPECT_EQ(PixelColor(img, L + 14, T + 5), window) << "the box ends before L+14";
        EXPECT_EQ(PixelColor(img, L + 5, T + 14), window) << "and before T+14";
        // The bold cross: the diagonal and the lines beside it.
        const bool ticked = list.Selected(i);
        for (const auto& [x, y] : {std::pair{8, 8}, {9, 8}, {8, 9}, {5, 11}})
            EXPECT_EQ(PixelColor(img, L + x, T + y), ticked ? ui::clRed : window) << x << "," << y;
        EXPECT_EQ(PixelColor(img, r.Right - 3, T + 1), window) << "no highlight bar";
        int ink = -1;
        for (int x = L + 15; x < r.Right && ink < 0; ++x)
            for (int y = T + 1; y < r.Bottom - 1; ++y)
                if (PixelColor(img, x, y) != window) {
                    ink = x;
                    break;
                }
        const int expected = L + 17 + measure.TextWidth(" ");
        EXPECT_GE(ink, expected - 1);
        EXPECT_LE(ink, expected + 2);
    }
}

}  // namespace vxl::testing
