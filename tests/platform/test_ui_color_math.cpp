#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ui/color_math.h"

namespace vxl::ui {
namespace {

struct Hls {
    int h, s, l;
};

Hls HlsOf(TColor c)
{
    std::uint8_t h, s, l;
    ColorToHls(c, h, s, l);
    return {h, s, l};
}

TEST(ColorMath, ColorToHlsOfKnownColours)
{
    const struct {
        TColor color;
        Hls hls;
    } cases[] = {
        {clRed, {0, 240, 120}},
        {clWhite, {0, 0, 240}},
        {clBlack, {0, 0, 0}},
        {clLime, {80, 240, 120}},
        {clBlue, {160, 240, 120}},
        {clBtnShadow, {0, 0, 151}},  // A0A0A0 through the system table
    };
    for (const auto& c : cases) {
        const Hls got = HlsOf(c.color);
        EXPECT_EQ(got.h, c.hls.h) << std::hex << c.color;
        EXPECT_EQ(got.s, c.hls.s) << std::hex << c.color;
        EXPECT_EQ(got.l, c.hls.l) << std::hex << c.color;
    }
    EXPECT_EQ(ColorHue(clBlue), 160);
}

TEST(ColorMath, HlsToColorOfKnownValues)
{
    EXPECT_EQ(HlsToColor(0, 0, 120), RGB(128, 128, 128));
    EXPECT_EQ(HlsToColor(100, 200, 0), clBlack);
    EXPECT_EQ(HlsToColor(0, 240, 120), clRed);
    EXPECT_EQ(HlsToColor(0, 0, 240), clWhite);
    // Hue 239 and above wraps to red's sextant.
    EXPECT_EQ(GetRValue(HlsToColor(239, 240, 120)), 255);
}

TEST(ColorMath, RoundTripDividesTheHueBy239)
{
    for (TColor c : {clRed, clWhite, clBlack, RGB(128, 128, 128)}) {
        const Hls v = HlsOf(c);
        EXPECT_EQ(HlsToColor(v.h, v.s, v.l), c) << std::hex << c;
    }
    // Hue 80 lands a little past green's sextant start, and 160 past blue's.
    EXPECT_EQ(HlsToColor(80, 240, 120), RGB(0, 255, 2));
    EXPECT_EQ(HlsToColor(160, 240, 120), RGB(4, 0, 255));
}

TEST(ColorMath, LightenAndDarkenReachWhiteAndBlack)
{
    for (TColor c : {clRed, clBtnFace, RGB(12, 200, 77), clNavy}) {
        EXPECT_EQ(LightenColor(c, 255), clWhite) << std::hex << c;
        EXPECT_EQ(DarkenColor(c, 255), clBlack) << std::hex << c;
    }
    // The flat colour of the frames: button shadow lightened by 30.
    EXPECT_EQ(LightenColor(clBtnShadow, 30), RGB(192, 192, 192));
    EXPECT_EQ(DarkenColor(clWhite, 0), clWhite);
}

TEST(ColorMath, AdjustLuminanceKeepsTheColourAtZeroAndClampsLargeAmounts)
{
    EXPECT_EQ(AdjustLuminance(clBtnFace, 0), clBtnFace);
    EXPECT_EQ(AdjustLuminance(clBtnFace, 30), LightenColor(clBtnFace, 30));
    EXPECT_EQ(AdjustLuminance(clBtnFace, -30), DarkenColor(clBtnFace, 30));
    // Beyond -255..255 the amount saturates instead of failing while painting.
    EXPECT_EQ(AdjustLuminance(clRed, 1000), clWhite);
    EXPECT_EQ(AdjustLuminance(clRed, -1000), clBlack);
}

TEST(ColorMath, OffScaleValuesGiveClampedBytes)
{
    // Saturation and luminance beyond the scale would drive components below
    // 0 or above 1; they saturate instead.
    for (int l : {0, 60, 120, 200, 240, 255, 400}) {
        for (int s : {0, 240, 255, 600}) {
            for (int h : {0, 40, 120, 200, 239, 300}) {
                const TColor c = HlsToColor(h, s, l);
                EXPECT_EQ(static_cast<std::uint32_t>(c) & 0xFF000000u, 0u);
            }
        }
    }
    // A component that would be negative becomes 0.
    EXPECT_EQ(HlsToColor(0, 600, 60), RGB(223, 0, 0));
    EXPECT_EQ(HlsToColor(0, 0, 400), clWhite);
}

TEST(ColorMath, BlendGivesTheEndsAtFullWeights)
{
    EXPECT_EQ(BlendColors(clRed, clBlue, 255), clRed);
    EXPECT_EQ(BlendColors(clRed, clBlue, 0), clBlue);
    EXPECT_EQ(BlendColors(clBtnFace, clBlack, 255), RGB(0xF0, 0xF0, 0xF0));
    const TColor mid = BlendColors(clWhite, clBlack, 128);
    EXPECT_EQ(GetRValue(mid), 128);
}

TEST(ColorMath, XorSimilarityAndComplement)
{
    EXPECT_EQ(XorColors(clRed, clWhite), RGB(0, 255, 255));
    EXPECT_TRUE(ColorsAreSimilar(RGB(200, 0, 0), RGB(230, 10, 10)));
    EXPECT_FALSE(ColorsAreSimilar(clRed, clLime));
    EXPECT_FALSE(ColorsAreSimilar(clWhite, clBlack));
    // A hue-200 colour (magenta) complements to hue 80, a hue-40 one
    // (yellow) to hue 160.
    EXPECT_EQ(ColorHue(clFuchsia), 200);
    EXPECT_EQ(ComplementaryColor(clFuchsia, 120), HlsToColor(80, 240, 120));
    EXPECT_EQ(ColorHue(clYellow), 40);
    EXPECT_EQ(ComplementaryColor(clYellow, 100), HlsToColor(160, 240, 100));
}

}  // namespace
}  // namespace vxl::ui
