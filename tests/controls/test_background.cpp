/*
 * Draws a TRzBackground and probes single pixels, to find which layer (gradient, texture, picture
 * or frame) ends up on top for given properties. BackgroundTest puts the control on a plain form
 * and renders it alone. BackgroundMDITest uses an MDI form, where the fade must appear in the MDI
 * area behind the child windows, so there the whole form is grabbed. Properties set early in a
 * test stay in force for its later steps, so the steps cannot be freely reordered.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <cstdlib>
#include <utility>

#include "controls/panels/background.h"
#include "tests/controls/panels_test_support.h"
#include "tests/support/paint_counter.h"

namespace vxl {
namespace {

using ui::ColorToRGB;
using ui::PixelColor;

class BackgroundTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        // Must run first: it makes the form that serves here as owner and parent.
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
    // Each probed row has one colour from edge to edge, so the fade runs from top to bottom only.
    // ASSERT stops at the first wrong pixel instead of listing up to 1056 of them.
    for (const int y : {0, 40, 116})
        for (int x = 1; x < 353; ++x) ASSERT_EQ(PixelColor(img, x, y), PixelColor(img, 0, y)) << x << "," << y;
}

TEST_F(BackgroundTest, ATinyGradientIsFlatInTheStartColour)
{
    // Only 3 pixels wide. There would be height enough for a fade, yet the middle column keeps the
    // start colour all the way down.
    background->SetBounds(0, 0, 3, 50);
    const QImage img = Look(*background, "background_tiny");
    for (int y = 0; y < 50; ++y) EXPECT_EQ(PixelColor(img, 1, y), ColorToRGB(ui::clHotLight)) << y;
}

TEST_F(BackgroundTest, PicturesArePlacedByTheirStyle)
{
    background->SetBounds(0, 0, 200, 200);
    // isFill scales by one factor until a side fits: 100 by 50 in 200 by 200 doubles to 200 by
    // 100. A picture without width gives an empty rectangle. isCenter halves the rest, (200 - 100)
    // / 2 = 50 and (200 - 50) / 2 = 75. isClip keeps the size at the origin, and isStretch ignores
    // the proportions.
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
    // Filled to 200 by 100, the picture ends at (199, 99); row 101 is already outside it.
    EXPECT_EQ(PixelColor(img, 199, 99), ui::clRed);
    EXPECT_NE(PixelColor(img, 100, 101), ui::clRed);

    // A control without area draws nothing and does not fail.
    background->SetBounds(0, 0, 0, 200);
    // The picture is still set and shown, so both the rectangle and the repaint have to cope with
    // a width of 0.
    EXPECT_EQ(background->ImageRect(100, 50), ui::Rect(0, 0, 0, 0));
    background->Repaint();
}

// Switching one on switches the other off. Switching the gradient off brings the texture on, but
// not while a picture is shown, as the last step checks.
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

// A picture of w x h: left half red, right half blue.
void HalfAndHalf(ui::TBitmap& b, int w, int h)
{
    b.SetSize(w, h);
    b.Canvas().Brush().Color = ui::clRed;
    // FillRect paints with the current brush, so the colour is set before each call. w / 2 drops
    // the remainder: a width of 5 would give 2 red columns and 3 blue ones.
    b.Canvas().FillRect(ui::Rect(0, 0, w / 2, h));
    b.Canvas().Brush().Color = ui::clBlue;
    b.Canvas().FillRect(ui::Rect(w / 2, 0, w, h));
}

TEST_F(BackgroundTest, TheFrameLiesOverTheLayersMovedInsideIt)
{
    background->SetBounds(0, 0, 60, 40);
    // With lime at both ends the gradient is one known colour, so a pixel that is not lime belongs
    // to the frame or the picture.
    background->SetGradientColorStart(ui::clLime);
    background->SetGradientColorStop(ui::clLime);
    background->SetFrameStyle(TFrameStyle::fsFlat);
    background->SetFrameColor(ui::clRed);
    const QImage flat = Look(*background, "background_frame_flat");
    for (const auto& [x, y] : {std::pair{0, 0}, {59, 0}, {0, 39}, {59, 39}, {30, 0}, {0, 20}})
        EXPECT_EQ(PixelColor(flat, x, y), ui::clRed) << x << "," << y;
    EXPECT_EQ(PixelColor(flat, 1, 1), ui::clLime);
    // A clipped picture starts one pixel in, at the frame's inset.
    ui::TBitmap picture;
    HalfAndHalf(picture, 4, 4);
    background->Image().SetGraphic(&picture);
    background->SetImageStyle(TImageStyle::isClip);
    background->SetShowImage(true);
    const QImage clipped = Look(*background, "background_frame_clip");
    // Moved in by one, the 4 by 4 picture covers 1 to 4 both ways: (1, 1) is in its red half, (4,
    // 4) in its blue half, and (5, 5) is gradient again.
    EXPECT_EQ(PixelColor(clipped, 1, 1), ui::clRed);
    EXPECT_EQ(PixelColor(clipped, 4, 4), ui::clBlue);
    EXPECT_EQ(PixelColor(clipped, 5, 5), ui::clLime);
    // A raised frame is two pixels wide and in the system's colours.
    background->SetFrameStyle(TFrameStyle::fsRaised);
    const QImage raised = Look(*background, "background_frame_raised");
    EXPECT_NE(PixelColor(raised, 0, 20), ui::clLime);
    EXPECT_NE(PixelColor(raised, 1, 20), ui::clLime);
    // Column 2 is the first one inside the frame. The clipped picture has moved with the wider
    // inset, so its red corner is now at (2, 2).
    EXPECT_EQ(PixelColor(raised, 2, 20), ui::clLime);
    EXPECT_EQ(PixelColor(raised, 2, 2), ui::clRed);
}

TEST_F(BackgroundTest, TilesAndStretchedPicturesCoverTheGradient)
{
    background->SetBounds(0, 0, 35, 25);
    ui::TBitmap picture;
    HalfAndHalf(picture, 10, 10);
    background->Image().SetGraphic(&picture);
    background->SetShowImage(true);
    background->SetImageStyle(TImageStyle::isTiled);
    const QImage tiled = Look(*background, "background_tiled");
    // 35 by 25 is no multiple of 10, so the last tiles are cut: columns 30 to 34 show just a red
    // half, and rows 20 to 24 half a tile.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 35; ++x)
            ASSERT_EQ(PixelColor(tiled, x, y), (x % 10) < 5 ? ui::clRed : ui::clBlue) << x << "," << y;

    ui::TBitmap green(2, 2);
    green.Canvas().Brush().Color = ui::clGreen;
    green.Canvas().FillRect(ui::Rect(0, 0, 2, 2));
    background->Image().SetGraphic(&green);
    background->SetImageStyle(TImageStyle::isStretch);
    const QImage stretched = Look(*background, "background_stretched");
    for (const auto& [x, y] : {std::pair{0, 0}, {34, 0}, {0, 24}, {34, 24}, {17, 12}})
        EXPECT_EQ(PixelColor(stretched, x, y), ui::clGreen) << x << "," << y;

    // Centred, the gradient shows around the picture.
    background->SetImageStyle(TImageStyle::isCenter);
    const QImage centred = Look(*background, "background_centred");
    // The rest around a 2 by 2 picture is odd, 33 and 23, but (17, 12) is covered whichever way
    // the half pixel is rounded.
    EXPECT_EQ(PixelColor(centred, 17, 12), ui::clGreen);
    EXPECT_EQ(PixelColor(centred, 0, 0), ColorToRGB(ui::clHotLight));
}

TEST_F(BackgroundTest, ATextureIsTiledAndAnInactiveBackgroundHasNoGradient)
{
    background->SetBounds(0, 0, 30, 20);
    ui::TBitmap texture;
    HalfAndHalf(texture, 8, 8);
    background->Texture().SetGraphic(&texture);
    background->SetShowTexture(true);
    const QImage textured = Look(*background, "background_texture");
    // The tiles start at the left edge: x = 27 gives 3 and is red, x = 28 gives 4 and is blue.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(PixelColor(textured, x, y), (x % 8) < 4 ? ui::clRed : ui::clBlue) << x << "," << y;

    // Inactive: the gradient is left out, the picture still shows.
    background->SetShowGradient(true);
    // Turning the gradient on has just turned the texture off, so an inactive background has
    // neither of them to draw.
    background->SetActive(false);
    const QImage inactive = Look(*background, "background_inactive");
    for (const auto& [x, y] : {std::pair{0, 0}, {29, 19}})
        EXPECT_NE(PixelColor(inactive, x, y), ColorToRGB(ui::clHotLight)) << x;
    // Opposite corners agree, where a fade would make top and bottom differ.
    EXPECT_EQ(PixelColor(inactive, 0, 0), PixelColor(inactive, 29, 19));
    ui::TBitmap picture;
    HalfAndHalf(picture, 2, 2);
    background->Image().SetGraphic(&picture);
    background->SetShowImage(true);
    background->SetImageStyle(TImageStyle::isClip);
    EXPECT_EQ(PixelColor(Look(*background, "background_inactive_image"), 0, 0), ui::clRed);
    background->SetActive(true);
    // (29, 0) lies beyond the 2 pixel wide picture, so the gradient's start colour shows there
    // again.
    EXPECT_EQ(PixelColor(Look(*background, "background_active"), 29, 0), ColorToRGB(ui::clHotLight));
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
        // The form style and the area come before the background, which is expected to know this
        // area as its client as soon as SetUp is done. The form's widget is the area's Qt parent
        // and deletes it.
        area = new QMdiArea(form->Widget());
        area->setGeometry(0, 0, 400, 300);
        for (int i = 0; i < 2; ++i) {
            auto* child = new QWidget;
            // A plain child widget does not paint its palette colour unless it fills its own
            // background. White then marks the places where a child covers the fade.
            child->setAutoFillBackground(true);
            QPalette pal = child->palette();
            pal.setColor(QPalette::Window, Qt::white);
            child->setPalette(pal);
            QMdiSubWindow* sub = area->addSubWindow(child);
            sub->setWindowTitle(QString("Child %1").arg(i + 1));
            // The first window covers x 30 to 179 and y 40 to 149, the second x 200 to 349 and y
            // 100 to 209. The pixels probed by the tests depend on these places.
            sub->setGeometry(30 + 170 * i, 40 + 60 * i, 150, 110);
            sub->show();
        }
        background = new TRzBackground(form.get());
        background->SetParent(form.get());
    }
    QImage Shot(const char* name)
    {
        // Delivers pending resize and show events first, so that the grab sees the settled
        // geometry.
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
    // As a background, as a framework control (as generic code holds it)
    // and through the published property.
    struct Road {
        const char* name;
        void (*set)(TRzBackground&, ui::TAlign);
    };
    // Each road asks for alTop, and the background has to stay alClient at the form's full size.
    // The roads can differ: a SetAlign that merely hid the base method would hold on the first one
    // and fail on the second, since a call through TControl& reaches a derived method only if it
    // is virtual.
    for (const Road& road :
         {Road{"as a background", [](TRzBackground& b, ui::TAlign a) { b.SetAlign(a); }},
          Road{"as a control", [](TRzBackground& b, ui::TAlign a) { static_cast<ui::TControl&>(b).SetAlign(a); }},
          Road{"as a property", [](TRzBackground& b, ui::TAlign a) {
                   ui::SetOrdProp(b, "Align", static_cast<std::int64_t>(a));
               }}}) {
        SCOPED_TRACE(road.name);
        road.set(*background, ui::TAlign::alTop);
        EXPECT_EQ(background->Align(), ui::TAlign::alClient);
        EXPECT_EQ(background->Width(), 400);
        EXPECT_EQ(background->Height(), 300);
    }
}

TEST_F(BackgroundMDITest, TheClientShowsTheFadeBehindTheChildrenAndARepaintAfterAResize)
{
    const QImage img = Shot("background_mdi");
    // Column 5 lies left of the first child and column 395 right of the second, so both show the
    // client itself.
    EXPECT_EQ(PixelColor(img, 5, 0), ColorToRGB(ui::clHotLight));
    EXPECT_EQ(PixelColor(img, 5, 299), ColorToRGB(ui::clActiveCaption));
    EXPECT_EQ(PixelColor(img, 395, 0), ColorToRGB(ui::clHotLight));
    // The child windows lie over it.
    EXPECT_EQ(PixelColor(img, 100, 120), ui::clWhite);
    EXPECT_EQ(PixelColor(img, 280, 190), ui::clWhite);

    // Larger: the fade stretches over the new height.
    form->SetBounds(0, 0, 480, 360);
    // The area was given no layout, so the test resizes it along with the form.
    area->setGeometry(0, 0, 480, 360);
    const QImage big = Shot("background_mdi_resized");
    EXPECT_EQ(background->Height(), 360);
    EXPECT_EQ(PixelColor(big, 470, 0), ColorToRGB(ui::clHotLight));
    EXPECT_EQ(PixelColor(big, 470, 359), ColorToRGB(ui::clActiveCaption));
    // Row 299 held the end colour at the old height of 300. At 360 it lies inside the fade, which
    // tells a stretched fade from a stale one.
    EXPECT_NE(PixelColor(big, 470, 299), ColorToRGB(ui::clActiveCaption));

    // A changed colour repaints the client.
    background->SetGradientColorStart(ui::clRed);
    EXPECT_EQ(PixelColor(Shot("background_mdi_red"), 5, 0), ui::clRed);

    // Hidden, the client paints its own background again.
    background->SetVisible(false);
    const QImage plain = Shot("background_mdi_hidden");
    EXPECT_NE(PixelColor(plain, 5, 0), ui::clRed);
    // Top and bottom are equal, so no fade is left.
    EXPECT_EQ(PixelColor(plain, 5, 0), PixelColor(plain, 5, 359));
    // Shown again, the fade is back.
    background->SetVisible(true);
    EXPECT_EQ(PixelColor(Shot("background_mdi_shown"), 5, 0), ui::clRed);
}

using vxl::testing::PaintCounter;

// On a shown form, hiding or showing the background repaints the client
// through the event loop, with no grab of the window to force it.
TEST_F(BackgroundMDITest, HiddenOrShownTheClientIsRepainted)
{
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    QCoreApplication::processEvents();
    // A QMdiArea paints its background on its viewport, so that is the widget to watch. Events are
    // drained before and after the counter is put on, so paints caused by showing the form are not
    // mistaken for the effect of SetVisible.
    PaintCounter paints(area->viewport());
    QCoreApplication::processEvents();
    ASSERT_EQ(paints.count, 0) << "the client is painted while nothing changes";
    // The background starts visible, so hiding comes first; that way both rounds change something.
    for (const bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "shown" : "hidden");
        paints.count = 0;
        background->SetVisible(visible);
        QCoreApplication::processEvents();
        EXPECT_GT(paints.count, 0);
    }
}

TEST_F(BackgroundMDITest, FreedTheClientForgetsIt)
{
    // The pointer dangles from here on and must not be used again. The grab makes the client paint
    // once more, now without the fade.
    ui::TComponent::Free(background);
    const QImage img = Shot("background_mdi_freed");
    EXPECT_NE(PixelColor(img, 5, 0), ColorToRGB(ui::clHotLight));
}

}  // namespace
}  // namespace vxl
