#include <gtest/gtest.h>

#include "controls/panels/background.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::ColorToRGB;
using ui::PixelColor;

class BackgroundTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        background = new TRzBackground(form.get());
        background->SetParent(form.get());
    }
    TRzBackground* background = nullptr;
};

TEST_F(BackgroundTest, TheSplashFadesFromHotLightToActiveCaption)
{
    background->SetBounds(0, 0, 353, 117);
    const QImage img = Look(*background, "background_splash");
    EXPECT_EQ(PixelColor(img, 0, 0), ColorToRGB(ui::clHotLight));
    EXPECT_EQ(PixelColor(img, 0, 116), ColorToRGB(ui::clActiveCaption));
    for (const int y : {0, 40, 116})
        for (int x = 1; x < 353; ++x) ASSERT_EQ(PixelColor(img, x, y), PixelColor(img, 0, y)) << x << "," << y;
}

TEST_F(BackgroundTest, ATinyGradientIsFlatInTheStartColour)
{
    background->SetBounds(0, 0, 3, 50);
    const QImage img = Look(*background, "background_tiny");
    for (int y = 0; y < 50; ++y) EXPECT_EQ(PixelColor(img, 1, y), ColorToRGB(ui::clHotLight)) << y;
}

TEST_F(BackgroundTest, PicturesArePlacedByTheirStyle)
{
    background->SetBounds(0, 0, 200, 200);
    const struct {
        TImageStyle style;
        int w, h;
        ui::TRect rect;
    } cases[] = {
        {TImageStyle::isFill, 100, 50, ui::Rect(0, 0, 200, 100)},
        {TImageStyle::isFill, 50, 100, ui::Rect(0, 0, 100, 200)},
        {TImageStyle::isFill, 0, 100, ui::Rect(0, 0, 0, 0)},
        {TImageStyle::isCenter, 100, 50, ui::Rect(50, 75, 150, 125)},
        {TImageStyle::isClip, 100, 50, ui::Rect(0, 0, 100, 50)},
        {TImageStyle::isStretch, 100, 50, ui::Rect(0, 0, 200, 200)},
    };
    for (const auto& c : cases) {
        background->SetImageStyle(c.style);
        EXPECT_EQ(background->ImageRect(c.w, c.h), c.rect) << static_cast<int>(c.style) << " " << c.w;
    }
    ui::TBitmap picture(100, 50);
    picture.Canvas().Brush().Color = ui::clRed;
    picture.Canvas().FillRect(ui::Rect(0, 0, 100, 50));
    background->Image().SetGraphic(&picture);
    background->SetImageStyle(TImageStyle::isFill);
    background->SetShowImage(true);
    const QImage img = Look(*background, "background_fill");
    EXPECT_EQ(PixelColor(img, 199, 99), ui::clRed);
    EXPECT_NE(PixelColor(img, 100, 101), ui::clRed);

    // A control without area draws nothing and does not fail.
    background->SetBounds(0, 0, 0, 200);
    EXPECT_EQ(background->ImageRect(100, 50), ui::Rect(0, 0, 0, 0));
    background->Repaint();
}

TEST_F(BackgroundTest, TextureAndGradientExcludeEachOther)
{
    background->SetShowTexture(true);
    EXPECT_FALSE(background->ShowGradient());
    background->SetShowGradient(true);
    EXPECT_FALSE(background->ShowTexture());
    background->SetShowGradient(false);
    EXPECT_TRUE(background->ShowTexture());
    background->SetShowGradient(true);
    background->SetShowImage(true);
    background->SetShowGradient(false);
    EXPECT_FALSE(background->ShowTexture());
}

}  // namespace
}  // namespace vxl
