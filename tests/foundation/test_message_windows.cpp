/*
 * Checks the two small message windows by their geometry and by the pixels they draw. The fixture
 * shows a form of known position and size, the modeless windows are constructed with it as owner,
 * and the expected placement is worked out from its bounds. Render turns a window into an image,
 * in which the helpers look up colours, transparency and the extent of the ink.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "foundation/modless_msg.h"
#include "platform/ui/application.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::ColorToRGB;
using ui::RGB;
using ui::TColor;
using ui::testing::Ink;
using ui::testing::InkColumns;
using ui::testing::InkRowBands;
using ui::testing::IsTransparentAt;
using ui::testing::PixelAt;
using ui::testing::Render;

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the first form, since Qt cannot create
        // widgets without it.
        ui::testing::TestApp();
        owner = ui::MakeOwned<ui::TForm>(nullptr);
        // With no border the form's bounds are also its client area, so the placement checks need
        // no allowance for a frame.
        owner->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        owner->SetBounds(40, 30, 600, 400);
        owner->Show();
    }
    ui::TOwned<ui::TForm> owner;
};

TEST_F(MessageWindowTest, ModelessWindowLayoutAndPlacement)
{
    auto* msg = ui::Construct<TfrmModlessMsg>(owner.get());
    EXPECT_TRUE(msg->Widget()->isVisible());
    EXPECT_EQ(msg->ClientWidth(), 360);
    EXPECT_EQ(msg->ClientHeight(), 79);
    EXPECT_EQ(msg->Widget()->size(), QSize(360, 79));
    // Works out to 40 + 120 = 160. The top is 30 + 321 / 2 = 190, with the half pixel dropped.
    EXPECT_EQ(msg->Left(), 40 + (600 - 360) / 2);
    EXPECT_EQ(msg->Top(), 30 + (400 - 79) / 2);
    EXPECT_EQ(msg->FindComponent("RzBorder1"), msg->RzBorder1);
    EXPECT_EQ(msg->RzBorder1->BoundsRect(), ui::Bounds(4, 5, 353, 69));
    EXPECT_EQ(msg->lblTitle->BoundsRect(), ui::Bounds(20, 13, 320, 52));
    EXPECT_EQ(msg->lblTitle->Caption(), "Title");
    EXPECT_EQ(msg->Font().Name(), "Tahoma");
    EXPECT_EQ(msg->Font().Height(), -11);
}

TEST_F(MessageWindowTest, RenderedWithRoundedOutlineAndSunkenFrame)
{
    auto* msg = ui::Construct<TfrmModlessMsg>(owner.get());
    const QImage img = Render(msg->Widget());
    ASSERT_EQ(img.size(), QSize(360, 79));

    // The rounded outline: corners cut, edges kept.
    for (QPoint corner : {QPoint(0, 0), QPoint(359, 0), QPoint(0, 78), QPoint(359, 78), QPoint(1, 0)})
        EXPECT_TRUE(IsTransparentAt(img, corner.x(), corner.y())) << corner.x() << "," << corner.y();
    EXPECT_FALSE(IsTransparentAt(img, 180, 0));
    EXPECT_FALSE(IsTransparentAt(img, 0, 40));
    // Pixel 1 of the top row is cut and pixel 6 is not, which bounds the size of the rounding.
    EXPECT_FALSE(IsTransparentAt(img, 6, 0));

    // The border at (4, 5), 353 x 69: two flat rings in the lightened shadow
    // colour, then the sunken border (shadow and dark shadow above and left,
    // highlight and light below and right).
    const TColor flat = RGB(0xC0, 0xC0, 0xC0);
    // The index counts rings from the outside in: on the left, ring 0 is at x = 4 and ring 3 at x
    // = 7, so the face colour starts again at x = 8.
    const TColor ul[] = {flat, flat, ColorToRGB(ui::clBtnShadow), ColorToRGB(ui::cl3DDkShadow)};
    const TColor lr[] = {flat, flat, ColorToRGB(ui::clBtnHighlight), ColorToRGB(ui::cl3DLight)};
    const int left = 4, top = 5, right = 4 + 353 - 1, bottom = 5 + 69 - 1;
    for (int i = 0; i < 4; ++i) {
        // The samples at y = 40 and x = 200 are far from the corners, where the two colour sets
        // meet, and the rings lie outside the label, so the title text cannot disturb them.
        EXPECT_EQ(PixelAt(img, left + i, 40), ul[i]) << "left ring " << i;
        EXPECT_EQ(PixelAt(img, 200, top + i), ul[i]) << "top ring " << i;
        EXPECT_EQ(PixelAt(img, right - i, 40), lr[i]) << "right ring " << i;
        EXPECT_EQ(PixelAt(img, 200, bottom - i), lr[i]) << "bottom ring " << i;
    }
    // Outside and inside the frame: the window's face colour.
    const TColor face = ColorToRGB(ui::clBtnFace);
    EXPECT_EQ(PixelAt(img, 2, 40), face);
    EXPECT_EQ(PixelAt(img, right + 1, 40), face);
    EXPECT_EQ(PixelAt(img, left + 4, 40), face);
    EXPECT_EQ(PixelAt(img, 200, bottom + 1), face);
}

TEST_F(MessageWindowTest, TitleIsBoldAndCentred)
{
    auto* msg = ui::Construct<TfrmModlessMsg>(owner.get());
    msg->lblTitle->SetCaption("Working...");
    const QRect label(20, 13, 320, 52);
    const Ink bold = InkColumns(Render(msg->Widget()), label);
    ASSERT_GT(bold.count, 0);
    // Compared with the label's own centre, 20 + 320 / 2 = 180, with two pixels left for the
    // uneven shapes of the letters.
    const int centre = (bold.first + bold.last + 1) / 2;
    EXPECT_NEAR(centre, 180, 2);
    // One line of a 21-pixel face at the label's top.
    EXPECT_EQ(InkRowBands(Render(msg->Widget()), label), 1);

    // An empty style set turns bold off. The same text is then measured again, so the comparison
    // depends on weight alone: with a regular count of 200, bold must exceed 220.
    msg->lblTitle->Font().SetStyle({});
    const Ink regular = InkColumns(Render(msg->Widget()), label);
    EXPECT_GT(bold.count, regular.count * 11 / 10);
    EXPECT_GT(bold.last - bold.first, regular.last - regular.first);
}

TEST_F(MessageWindowTest, LongTitleWrapsInsideTheLabelAndTheWindowKeepsItsSize)
{
    auto* msg = ui::Construct<TfrmModlessMsg>(owner.get());
    msg->lblTitle->SetCaption("Finding common comps stars in Imgs 1/2 of the session");
    const QImage img = Render(msg->Widget());
    // Two bands of ink mean two lines of text.
    EXPECT_EQ(InkRowBands(img, QRect(20, 13, 320, 52)), 2);
    EXPECT_EQ(msg->lblTitle->BoundsRect(), ui::Bounds(20, 13, 320, 52));
    EXPECT_EQ(msg->Widget()->size(), QSize(360, 79));
    // No ink leaves the label.
    EXPECT_EQ(InkColumns(img, QRect(9, 10, 10, 60)).count, 0);
    // The strips cover x = 9 to 18 and 341 to 350, between the frame and the label at 20 to 339,
    // so text running out of the label at either side would leave ink there.
    EXPECT_EQ(InkColumns(img, QRect(341, 10, 10, 60)).count, 0);
}

TEST_F(MessageWindowTest, CenterHeaderCentresTheLabel)
{
    auto* msg = ui::Construct<TfrmModlessMsg>(owner.get());
    msg->lblTitle->SetWidth(201);
    msg->CenterHeader();
    // The odd width checks the rounding: 159 / 2 gives 79.
    EXPECT_EQ(msg->lblTitle->Left(), (360 - 201) / 2);
}

TEST_F(MessageWindowTest, CallbackWindowSitsInTheScreenCentre)
{
    // Constructed without an owner, so the screen is what it is centred on.
    ui::TOwned<TfrmCallbackMsg> msg = ui::MakeOwned<TfrmCallbackMsg>(nullptr);
    EXPECT_EQ(msg->Caption(), "Backup Progress");
    EXPECT_EQ(msg->Left(), (ui::Screen().Width() - 360) / 2);
    EXPECT_EQ(msg->Top(), (ui::Screen().Height() - 79) / 2);
    EXPECT_EQ(msg->lblTitle->Top(), 14);
    msg->lblTitle->SetWidth(100);
    msg->CenterHeader();
    EXPECT_EQ(msg->lblTitle->Left(), 130);
    const QImage img = Render(msg->Widget());
    EXPECT_TRUE(IsTransparentAt(img, 0, 0));
    // The outermost ring of the frame has the same place and colour as in the modeless window.
    EXPECT_EQ(PixelAt(img, 4, 40), RGB(0xC0, 0xC0, 0xC0));
}

TEST_F(MessageWindowTest, FreedByTheCallerBeforeItsOwner)
{
    // Taken as a starting value, so the test does not depend on what else the form owns.
    const int before = owner->ComponentCount();
    {
        // The window is now held by msg and also listed by its owner. When msg ends, the entry
        // must go too, or the owner would later free the window a second time.
        ui::TOwned<TfrmModlessMsg> msg(ui::Construct<TfrmModlessMsg>(owner.get()));
        EXPECT_EQ(owner->ComponentCount(), before + 1);
        ui::Application().ProcessMessages();
    }
    EXPECT_EQ(owner->ComponentCount(), before);
}

}  // namespace
}  // namespace vxl
