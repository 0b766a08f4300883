/*
 * Checks a TRzBorder through its client rectangle, the pixels of the rendered form and the number
 * of its paints. The fixture puts a counting subclass on a form that is already shown, so that a
 * repaint does reach Paint. The later tests link the border to a TRzFrameController, check which
 * settings cross that link and when, and free either side first.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/panels/border.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using enum TFrameStyleEx;
using ui::ColorToRGB;
using ui::RGB;
using ui::testing::PixelAt;
using ui::testing::Render;

class CountingBorder : public TRzBorder {
public:
    using TRzBorder::TRzBorder;
    int paints = 0;

protected:
    void Paint() override
    {
        // Counts paints from whatever cause, the first showing included, so a test sets the
        // counter to 0 before the step it measures.
        ++paints;
        TRzBorder::Paint();
    }
};

class BorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 400, 100);
        border = new CountingBorder(form.get());
        border->SetParent(form.get());
        form->Show();
    }
    ui::TOwned<ui::TForm> form;
    CountingBorder* border = nullptr;
};

TEST_F(BorderTest, DefaultsOfANewBorder)
{
    EXPECT_EQ(border->Width(), 50);
    EXPECT_EQ(border->Height(), 50);
    EXPECT_EQ(border->BorderOuter(), fsGroove);
    EXPECT_EQ(border->BorderInner(), fsNone);
    EXPECT_EQ(border->BevelWidth(), 1);
    EXPECT_EQ(border->FlatColorAdjustment(), 30);
    EXPECT_EQ(border->Caption(), "");
    // The groove takes 2 pixels on each side and the absent inner frame none: 50 - 2 = 48.
    EXPECT_EQ(border->ClientRect(), ui::Rect(2, 2, 48, 48));
}

TEST_F(BorderTest, MessageWindowBorderDrawsFlatRingsAndASunkenFrame)
{
    border->SetBounds(4, 5, 353, 69);
    border->SetBorderInner(fsLowered);
    border->SetBorderOuter(fsFlatBold);
    EXPECT_EQ(border->ClientRect(), ui::Rect(4, 4, 349, 65));
    const QImage img = Render(form->Widget());
    const ui::TColor flat = RGB(0xC0, 0xC0, 0xC0);
    // Colours from the outside in: entries 0 and 1 are the outer flat frame, 2 and 3 the lowered
    // inner one. The pixels are counted on the form, so the border's last column is 4 + 353 - 1 =
    // 356 and its last row 5 + 69 - 1 = 73.
    const ui::TColor ul[] = {flat, flat, ColorToRGB(ui::clBtnShadow), ColorToRGB(ui::cl3DDkShadow)};
    const ui::TColor lr[] = {flat, flat, ColorToRGB(ui::clBtnHighlight), ColorToRGB(ui::cl3DLight)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PixelAt(img, 4 + i, 40), ul[i]) << i;
        EXPECT_EQ(PixelAt(img, 100, 5 + i), ul[i]) << i;
        EXPECT_EQ(PixelAt(img, 356 - i, 40), lr[i]) << i;
        EXPECT_EQ(PixelAt(img, 100, 73 - i), lr[i]) << i;
    }
    // No interior: the form shows through.
    EXPECT_EQ(PixelAt(img, 100, 40), ColorToRGB(ui::clBtnFace));
}

TEST_F(BorderTest, ClientRectangleFollowsWidthStylesAndSides)
{
    border->SetBounds(0, 0, 100, 60);
    // The width of the band goes off all sides, the frames only off the sides in the set. In the
    // first case the top is 3 + 2 = 5 and the other sides give up 3. A bevel of 3 makes fsStatus
    // and fsPopup 3 wide each, hence 6. In the last case 30 + 2 + 2 = 34 from both top and bottom
    // is more than the height of 60, and the result is all zeros, not an inverted rectangle.
    const struct {
        TFrameStyleEx outer, inner;
        int width, bevel;
        TSides sides;
        ui::TRect client;
    } cases[] = {
        // The band shrinks all four sides whatever the side set.
        {fsGroove, fsNone, 3, 1, {TSide::sdTop}, ui::Rect(3, 5, 97, 57)},
        {fsNone, fsNone, 0, 1, ui::sdAllSides, ui::Rect(0, 0, 100, 60)},
        {fsFlat, fsFlat, 0, 1, ui::sdAllSides, ui::Rect(2, 2, 98, 58)},
        {fsStatus, fsPopup, 0, 3, ui::sdAllSides, ui::Rect(6, 6, 94, 54)},
        {fsFlatRounded, fsButtonUp, 1, 1, {TSide::sdLeft, TSide::sdRight}, ui::Rect(5, 1, 95, 59)},
        // A frame that does not fit leaves no client area.
        {fsRaised, fsLowered, 30, 1, ui::sdAllSides, ui::Rect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        border->SetBorderOuter(c.outer);
        border->SetBorderInner(c.inner);
        border->SetBorderWidth(c.width);
        border->SetBevelWidth(c.bevel);
        border->SetBorderSides(c.sides);
        EXPECT_EQ(border->ClientRect(), c.client) << static_cast<int>(c.outer) << "/" << static_cast<int>(c.inner);
    }
}

TEST_F(BorderTest, AnUnchangedValueDoesNotRepaint)
{
    // Paints still waiting from showing the form are used up here, so they do not count below.
    QApplication::processEvents();
    border->paints = 0;
    border->SetBorderOuter(fsGroove);
    border->SetBorderSides(ui::sdAllSides);
    EXPECT_EQ(border->paints, 0);
    border->SetBorderOuter(fsBump);
    // No events are processed in between, so the setter itself has to repaint, and just once.
    EXPECT_EQ(border->paints, 1);
}

TEST_F(BorderTest, FrameControllerAppliesOnlyWhileItsFrameIsVisible)
{
    auto* controller = new TRzFrameController(form.get());
    // Linked as a window description links it: through the property.
    ui::SetObjectProp(*border, "FrameController", controller);
    EXPECT_EQ(border->FrameController(), controller);
    controller->SetFrameStyle(fsRaised);
    controller->SetFrameColor(ui::clRed);
    // The controller has stored both settings, but the border keeps its own until the frame is
    // made visible.
    EXPECT_EQ(border->BorderOuter(), fsGroove);
    EXPECT_EQ(border->FlatColor(), ui::clBtnShadow);

    controller->SetColor(ui::clSilver);
    controller->SetFrameVisible(true);
    EXPECT_EQ(border->BorderOuter(), fsRaised);
    EXPECT_EQ(border->FlatColor(), ui::clRed);
    // The adjustment drops from its default of 30 to 0, so the controller's colour is used as
    // given.
    EXPECT_EQ(border->FlatColorAdjustment(), 0);
    EXPECT_EQ(border->Color(), ui::clSilver);
    EXPECT_EQ(border->BorderHighlight(), LightenColor(ui::clSilver, 100));
    EXPECT_EQ(border->BorderShadow(), DarkenColor(ui::clSilver, 50));

    // Only the settings the border accepts.
    border->SetFrameControllerNotifications({TRzFrameControllerProperty::fcpFrameSides});
    controller->SetFrameStyle(fsBump);
    controller->SetFrameSides({TSide::sdLeft});
    // The style is no longer among the accepted settings, so the border keeps fsRaised and follows
    // only the sides.
    EXPECT_EQ(border->BorderOuter(), fsRaised);
    EXPECT_EQ(border->BorderSides(), TSides{TSide::sdLeft});
}

TEST_F(BorderTest, ControllerAndBorderForgetEachOtherWhenOneGoes)
{
    auto* controller = new TRzFrameController(form.get());
    border->SetFrameController(controller);
    ui::TComponent::Free(controller);
    EXPECT_EQ(border->FrameController(), nullptr);

    // A controller on another owner, and the border going first.
    ui::TOwned<TRzFrameController> shared = ui::MakeOwned<TRzFrameController>(nullptr);
    border->SetFrameController(shared.get());
    ui::TComponent::Free(border);
    // Passes by getting through: the controller, which has no owner, outlives the border and must
    // not notify it any more.
    shared->SetFrameVisible(true);
    shared->SetFrameStyle(fsFlat);
}

}  // namespace
}  // namespace vxl
