#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdlib>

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

// A form with an MDI area holding two child windows, the background on it.
class BackgroundMDITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 300);
        form->SetFormStyle(ui::TFormStyle::fsMDIForm);
        area = new QMdiArea(form->Widget());
        area->setGeometry(0, 0, 400, 300);
        for (int i = 0; i < 2; ++i) {
            auto* child = new QWidget;
            child->setAutoFillBackground(true);
            QPalette pal = child->palette();
            pal.setColor(QPalette::Window, Qt::white);
            child->setPalette(pal);
            QMdiSubWindow* sub = area->addSubWindow(child);
            sub->setWindowTitle(QString("Child %1").arg(i + 1));
            sub->setGeometry(30 + 170 * i, 40 + 60 * i, 150, 110);
            sub->show();
        }
        background = new TRzBackground(form.get());
        background->SetParent(form.get());
    }
    QImage Shot(const char* name)
    {
        QCoreApplication::processEvents();
        const QImage img = form->Widget()->grab().toImage();
        if (const char* folder = std::getenv("VXL_CONTROL_PICTURES"))
            img.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
        return img;
    }
    ui::TOwned<ui::TForm> form;
    QMdiArea* area = nullptr;
    TRzBackground* background = nullptr;
};

TEST_F(BackgroundMDITest, FillsTheFormAndKeepsAlClient)
{
    EXPECT_TRUE(background->MDIActive());
    EXPECT_EQ(background->MDIClient(), area);
    EXPECT_EQ(background->Align(), ui::TAlign::alClient);
    background->SetAlign(ui::TAlign::alTop);
    EXPECT_EQ(background->Align(), ui::TAlign::alClient);
    EXPECT_EQ(background->Width(), 400);
    EXPECT_EQ(background->Height(), 300);
}

TEST_F(BackgroundMDITest, TheClientShowsTheFadeBehindTheChildrenAndARepaintAfterAResize)
{
    const QImage img = Shot("background_mdi");
    EXPECT_EQ(PixelColor(img, 5, 0), ColorToRGB(ui::clHotLight));
    EXPECT_EQ(PixelColor(img, 5, 299), ColorToRGB(ui::clActiveCaption));
    EXPECT_EQ(PixelColor(img, 395, 0), ColorToRGB(ui::clHotLight));
    // The child windows lie over it.
    EXPECT_EQ(PixelColor(img, 100, 120), ui::clWhite);
    EXPECT_EQ(PixelColor(img, 280, 190), ui::clWhite);

    // Larger: the fade stretches over the new height.
    form->SetBounds(0, 0, 480, 360);
    area->setGeometry(0, 0, 480, 360);
    const QImage big = Shot("background_mdi_resized");
    EXPECT_EQ(background->Height(), 360);
    EXPECT_EQ(PixelColor(big, 470, 0), ColorToRGB(ui::clHotLight));
    EXPECT_EQ(PixelColor(big, 470, 359), ColorToRGB(ui::clActiveCaption));
    EXPECT_NE(PixelColor(big, 470, 299), ColorToRGB(ui::clActiveCaption));

    // A changed colour repaints the client.
    background->SetGradientColorStart(ui::clRed);
    EXPECT_EQ(PixelColor(Shot("background_mdi_red"), 5, 0), ui::clRed);

    // Hidden, the client paints its own background again.
    background->SetVisible(false);
    const QImage plain = Shot("background_mdi_hidden");
    EXPECT_NE(PixelColor(plain, 5, 0), ui::clRed);
    EXPECT_EQ(PixelColor(plain, 5, 0), PixelColor(plain, 5, 359));
}

TEST_F(BackgroundMDITest, FreedTheClientForgetsIt)
{
    ui::TComponent::Free(background);
    const QImage img = Shot("background_mdi_freed");
    EXPECT_NE(PixelColor(img, 5, 0), ColorToRGB(ui::clHotLight));
}

}  // namespace
}  // namespace vxl
