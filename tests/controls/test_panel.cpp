/*
 * Sets properties on panels and group boxes, then checks the outcome through child bounds, enabled
 * states, events and the pixels of rendered images. Layout is measured indirectly: a child aligned
 * to fill its parent takes on the client area, so its bounds show what frames, bands and captions
 * leave free. Where a test samples pixels inside the plain panel or the flat box, it hides that
 * child first, as it would cover the drawing. The check box tests extend the group box fixture,
 * and there the form has to be shown and active before clicks, keys and focus are tried.
 */
#include <gtest/gtest.h>

#include "controls/panels/panel.h"
#include "tests/controls/panels_test_support.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl {
namespace {

using enum TFrameStyleEx;
using ui::ColorToRGB;
using ui::PixelColor;

class PanelTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before form is used as owner and parent below.
        PanelsTest::SetUp();
        panel = new TRzPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(10, 10, 200, 100);
        child = new ui::TCustomControl(form.get());
        child->SetParent(panel);
        // Filling the client area makes the child's bounds a direct reading of the space inside
        // the frames.
        child->SetAlign(ui::TAlign::alClient);
    }
    TRzPanel* panel = nullptr;
    ui::TCustomControl* child = nullptr;
};

TEST_F(PanelTest, FramesAndBandKeepTheChildrenInside)
{
    // Expected bounds are for a panel of 200 by 100. In the first row the two frames take 4 pixels
    // and the band 3, so every side is inset by 7. In the second the left and right sides have no
    // frame and keep only the band, giving 3 and 197, while top and bottom stay at 7 and 93.
    const struct {
        TFrameStyleEx outer, inner;
        int borderWidth, bevelWidth;
        TSides sides;
        ui::TRect child;
    } cases[] = {
        {fsRaised, fsLowered, 3, 1, ui::sdAllSides, ui::Rect(7, 7, 193, 93)},
        // The band takes every side, the frames only theirs.
        {fsRaised, fsLowered, 3, 1, {TSide::sdTop, TSide::sdBottom}, ui::Rect(3, 7, 197, 93)},
        {fsStatus, fsNone, 0, 4, ui::sdAllSides, ui::Rect(4, 4, 196, 96)},
        {fsFlat, fsPopup, 1, 2, ui::sdAllSides, ui::Rect(4, 4, 196, 96)},
        {fsNone, fsNone, 0, 1, ui::sdAllSides, ui::Rect(0, 0, 200, 100)},
    };
    // One panel goes through all the cases, so every property is set each round and nothing
    // carries over. The child must be realigned by the setters themselves, as no events are
    // processed before the check.
    for (const auto& c : cases) {
        panel->SetBorderOuter(c.outer);
        panel->SetBorderInner(c.inner);
        panel->SetBorderWidth(c.borderWidth);
        panel->SetBevelWidth(c.bevelWidth);
        panel->SetBorderSides(c.sides);
        EXPECT_EQ(child->BoundsRect(), c.child) << static_cast<int>(c.outer) << " " << c.borderWidth;
    }
}

TEST_F(PanelTest, APanelAlignedToTheBottomKeepsItsBottomEdgeWhenItGrows)
{
    panel->SetAlign(ui::TAlign::alBottom);
    const int bottom = panel->Top() + panel->Height();
    // Leaving the alignment and taking it up again must not lose the edge. The growth to 140 then
    // has to move Top upwards instead of pushing the bottom down.
    panel->SetAlign(ui::TAlign::alNone);
    panel->SetAlign(ui::TAlign::alBottom);
    panel->SetHeight(140);
    EXPECT_EQ(panel->Height(), 140);
    EXPECT_EQ(panel->Top() + panel->Height(), bottom);
}

TEST_F(PanelTest, EnablingAgainKeepsAChildThatWasDisabledOnItsOwn)
{
    auto* second = new ui::TCustomControl(form.get());
    second->SetParent(panel);
    auto* third = new ui::TCustomControl(form.get());
    third->SetParent(panel);
    // Disabled before the panel is, so the panel has to tell this child from those it disables
    // itself. Otherwise enabling the panel would wrongly enable this one too.
    second->SetEnabled(false);
    panel->SetEnabled(false);
    EXPECT_FALSE(child->Enabled());
    EXPECT_FALSE(third->Enabled());
    panel->SetEnabled(true);
    EXPECT_TRUE(child->Enabled());
    EXPECT_FALSE(second->Enabled());
    EXPECT_TRUE(third->Enabled());
}

TEST_F(PanelTest, ATransparentPanelShowsItsParentAndStillDrawsFrameAndCaption)
{
    form->SetColor(ui::RGB(0x20, 0x90, 0x40));
    child->SetVisible(false);
    panel->SetBorderOuter(fsFlat);
    panel->SetFlatColor(ui::clRed);
    // With no adjustment the frame is drawn in exactly clRed, which the pixel checks rely on.
    panel->SetFlatColorAdjustment(0);
    panel->SetCaption("WWWWWWWW");
    panel->Font().SetColor(ui::clBlue);
    panel->Font().SetHeight(-20);
    panel->SetTransparent(true);
    const QImage img = Look(*panel, "panel_transparent");
    // The left column and the bottom row, 99 in a panel 100 high, belong to the frame; the point
    // (5, 5) below lies inside it and shows the form's colour.
    EXPECT_EQ(PixelColor(img, 0, 50), ui::clRed);
    EXPECT_EQ(PixelColor(img, 100, 99), ui::clRed);
    EXPECT_EQ(PixelColor(img, 5, 5), ui::RGB(0x20, 0x90, 0x40));
    // Smoothed glyph edges are mixtures, so only pure blue pixels count. The area searched is 120
    // by 30 around the panel's centre, where the caption is drawn.
    int blue = 0;
    for (int x = 40; x < 160; ++x)
        for (int y = 35; y < 65; ++y) blue += PixelColor(img, x, y) == ui::clBlue;
    EXPECT_GT(blue, 50);
    // Opaque again: the panel's own colour.
    panel->SetTransparent(false);
    EXPECT_EQ(PixelColor(Look(*panel, "panel_opaque"), 5, 5), ColorToRGB(ui::clBtnFace));
}

TEST_F(PanelTest, GridLinesFollowTheirSpacing)
{
    child->SetVisible(false);
    panel->SetBorderOuter(fsNone);
    panel->SetShowGrid(true);
    panel->SetGridStyle(TRzGridStyle::gsSolidLines);
    panel->SetGridColor(ui::clBlack);
    const QImage lines = Look(*panel, "panel_grid");
    // Each line takes the last pixel of its 8-pixel cell: 7, then 15, and not 8. The other
    // coordinate, 50, falls between the lines at 47 and 55, so a crossing line can't satisfy the
    // check.
    EXPECT_EQ(PixelColor(lines, 7, 50), ui::clBlack);
    EXPECT_EQ(PixelColor(lines, 15, 50), ui::clBlack);
    EXPECT_EQ(PixelColor(lines, 50, 7), ui::clBlack);
    EXPECT_NE(PixelColor(lines, 8, 50), ui::clBlack);

    // A spacing of 0 turns off the lines in that direction only. Row 50 is then free of black
    // across the whole width, while the horizontal line at 7 stays.
    panel->SetGridXSize(0);
    const QImage noColumns = Look(*panel, "panel_grid_rows");
    for (int x = 0; x < 200; ++x) EXPECT_NE(PixelColor(noColumns, x, 50), ui::clBlack) << x;
    EXPECT_EQ(PixelColor(noColumns, 50, 7), ui::clBlack);
}

// A flat group box whose caption, with a blank at each end, is bold 13-pixel
// Segoe UI, on colour 0xF3F3F3.
class GroupBoxTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        box = new TRzGroupBox(form.get());
        box->SetParent(form.get());
        box->SetBounds(8, 8, 300, 120);
        box->SetCaption(" Base Settings ");
        box->CaptionFont().SetName("Segoe UI");
        box->CaptionFont().SetHeight(-13);
        box->CaptionFont().SetStyle({ui::TFontStyle::fsBold});
        box->CaptionFont().SetColor(ui::clWindowText);
        box->SetColor(ui::MakeColor(0xF3F3F3));
        // Fills the client area, as in the panel fixture, so its bounds show where the box lets
        // children start.
        inner = new ui::TCustomControl(form.get());
        inner->SetParent(box);
        inner->SetAlign(ui::TAlign::alClient);
    }
    TRzGroupBox* box = nullptr;
    ui::TCustomControl* inner = nullptr;
};

TEST_F(GroupBoxTest, FlatFrameHasCutCornersAndTheCaptionBreaksIt)
{
    inner->SetVisible(false);
    const QImage img = Look(*box, "groupbox_flat_bold_caption");
    ui::TCanvas measure;
    measure.Font().Assign(box->CaptionFont());
    // The top frame line runs through the middle of the caption, so its row depends on the caption
    // font. A text height of 18, for example, puts it at 18 / 2 - 1 = 8.
    const int top = measure.TextHeight("Pp") / 2 - 1;
    const ui::TColor f = AdjustLuminance(ui::clBtnShadow, 30);
    // Lines, and a dot inside each corner where the lines stop short.
    EXPECT_EQ(PixelColor(img, 0, 60), f);
    EXPECT_EQ(PixelColor(img, 299, 60), f);
    EXPECT_EQ(PixelColor(img, 150, 119), f);
    EXPECT_EQ(PixelColor(img, 200, top), f);
    // The dots sit one pixel in from both edges, while the outermost corner pixel keeps the box
    // colour, as checked at (0, top). That is what makes the corners look cut.
    EXPECT_EQ(PixelColor(img, 1, top + 1), f);
    EXPECT_EQ(PixelColor(img, 298, top + 1), f);
    EXPECT_EQ(PixelColor(img, 298, 118), f);
    EXPECT_EQ(PixelColor(img, 1, 118), f);
    EXPECT_EQ(PixelColor(img, 0, top), ui::MakeColor(0xF3F3F3));
    // Under the caption the frame line is filled over.
    const ui::TRect caption = box->CaptionRect();
    EXPECT_EQ(caption.Left, 8);
    // These samples sit at the two ends of the caption, where its leading and trailing blanks
    // leave no glyph ink. Right is exclusive, so Right - 1 is the last filled column, and the line
    // is back by Right + 2.
    EXPECT_EQ(PixelColor(img, caption.Left + 1, top), ui::MakeColor(0xF3F3F3));
    EXPECT_EQ(PixelColor(img, caption.Right - 1, top), ui::MakeColor(0xF3F3F3));
    EXPECT_EQ(PixelColor(img, caption.Right + 2, top), f);
}

TEST_F(GroupBoxTest, ClientAreaStartsBelowTheCaptionByTheControlFont)
{
    ui::TCanvas measure;
    measure.Font().Assign(box->Font());
    // Measured with the control's own font, not the caption font, which the fixture has set
    // separately. The frame line above uses the caption font, so the two must not be swapped.
    const int H = measure.TextHeight("Yy");
    EXPECT_EQ(inner->BoundsRect(), ui::Rect(1, H + 1, 299, 119));
    box->SetBorderWidth(H);  // wider than H / 2 - 1
    // With H = 16 this is 24: the frame line at 7, one pixel for the line itself and 16 for the
    // band. The band is not added below the 17 pixels already kept for the caption, which would
    // give 33.
    EXPECT_EQ(inner->Top(), H + H / 2 - 1 + 1);
    box->SetBorderWidth(0);
    box->SetGroupStyle(TRzGroupBoxStyle::gsStandard);
    EXPECT_EQ(inner->BoundsRect(), ui::Rect(2, H + 2, 298, 118));
    box->SetGroupStyle(TRzGroupBoxStyle::gsUnderline);
    EXPECT_EQ(inner->Top(), H + 4);
}

TEST_F(GroupBoxTest, CaptionFontFollowsTheFontUntilSetApart)
{
    // A new box is needed because the fixture has already changed the caption font of its own.
    auto* plain = new TRzGroupBox(form.get());
    plain->Font().SetHeight(-17);
    EXPECT_EQ(plain->CaptionFont().Height(), -17);
    EXPECT_FALSE(plain->CaptionFontChanged());
    // The first direct change cuts the link, so the -19 set on the control font next no longer
    // reaches the caption.
    plain->CaptionFont().SetHeight(-11);
    plain->Font().SetHeight(-19);
    EXPECT_EQ(plain->CaptionFont().Height(), -11);
    EXPECT_TRUE(plain->CaptionFontChanged());
}

TEST_F(GroupBoxTest, OldFormPropertiesOfThePanelAreRead)
{
    const TRzVisualStyle before = box->VisualStyle();
    // If the style were already vsGradient, the checks below could not show that a true
    // UseGradients changes it.
    ASSERT_NE(before, TRzVisualStyle::vsGradient);
    // The dropped ones and a false UseGradients change nothing.
    EXPECT_TRUE(box->ReadOldProperty("FrameSides", std::string("[sdLeft,sdTop]")));
    EXPECT_TRUE(box->ReadOldProperty("ThemeAware", std::int64_t{1}));
    EXPECT_TRUE(box->ReadOldProperty("UseGradients", std::int64_t{0}));
    EXPECT_EQ(box->VisualStyle(), before);
    EXPECT_EQ(box->BorderSides(), ui::sdAllSides);
    // The lower-case spelling also checks that names are matched without regard to case.
    EXPECT_TRUE(box->ReadOldProperty("usegradients", std::int64_t{1}));
    EXPECT_EQ(box->VisualStyle(), TRzVisualStyle::vsGradient);
    // BorderSides is a current property, so the reader for old names must decline it.
    EXPECT_FALSE(box->ReadOldProperty("BorderSides", std::int64_t{0}));
    for (const char* name : {"FrameSides", "ThemeAware", "UseGradients"})
        EXPECT_FALSE(ui::IsPublishedProp(*box, name)) << name;
}

class CheckGroupBoxTest : public GroupBoxTest {
protected:
    void SetUp() override
    {
        GroupBoxTest::SetUp();
        box->SetShowCheckBox(true);
        // Records the child's state at the moment of the event, which tells whether the children
        // were updated before the handler ran or after it.
        box->OnCheckBoxClick = [this](ui::TComponent*) {
            ++clicks;
            innerEnabledAtClick = inner->Enabled();
        };
        // Focus and key input depend on an active window, so the set-up stops here if the form
        // can't be activated.
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        Look(*box, "groupbox_checkbox");
    }
    QPoint CheckPoint() const
    {
        const ui::TRect c = box->CaptionRect();
        // Six pixels in is the middle column of the 13-pixel check box at the caption's left end.
        return {c.Left + 6, (c.Top + c.Bottom) / 2};
    }
    int clicks = 0;
    // Starts as true so that a false after the first click can only have come from the handler.
    bool innerEnabledAtClick = true;
};

TEST_F(CheckGroupBoxTest, AClickTogglesAndTheChildrenChangeFirst)
{
    ASSERT_FALSE(box->CaptionRect().IsEmpty());
    ui::testing::MouseClick(box->Widget(), Qt::LeftButton, CheckPoint());
    EXPECT_FALSE(box->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(innerEnabledAtClick);
    EXPECT_TRUE(box->Focused());
    ui::testing::MouseClick(box->Widget(), Qt::LeftButton, CheckPoint());
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(inner->Enabled());
    EXPECT_EQ(clicks, 2);
}

TEST_F(CheckGroupBoxTest, PressMoveOutAndReleaseLeavesItAlone)
{
    using ui::testing::SendMouse;
    SendMouse(box->Widget(), QEvent::MouseButtonPress, Qt::LeftButton, CheckPoint());
    // Well outside the box of 300 by 120, so the release no longer counts as a click on it.
    SendMouse(box->Widget(), QEvent::MouseMove, Qt::LeftButton, {400, 200});
    SendMouse(box->Widget(), QEvent::MouseButtonRelease, Qt::LeftButton, {400, 200});
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 0);
}

TEST_F(CheckGroupBoxTest, TheFocusedBoxDrawsADottedBoxAroundItsText)
{
    auto* other = new ui::testing::TestLineEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(8, 140, 60, 20);
    // Gives the focus to another control first, so that the plain image is known to show the box
    // without it.
    other->SetFocus();
    ASSERT_FALSE(box->Focused());
    const QImage plain = Look(*box, "groupbox_checkbox_unfocused");
    box->SetFocus();
    ASSERT_TRUE(box->Focused());
    const QImage focused = Look(*box, "groupbox_checkbox_focused");
    // The text rectangle: the caption area less the check box and its gap.
    ui::TRect text = box->CaptionRect();
    // The check box is 13 pixels wide and the gap 4.
    text.Left += 13 + 4;
    // The dots alternate with gaps, so the samples are one step away from the corners along the
    // edges.
    EXPECT_EQ(PixelColor(focused, text.Left + 1, text.Top), ui::clBlack);
    EXPECT_EQ(PixelColor(focused, text.Left, text.Top + 1), ui::clBlack);
    EXPECT_EQ(PixelColor(focused, text.Right - 1, text.Top + 1), ui::clBlack);
    // Nothing else changes.
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == focused.pixel(x, y)) continue;
            ++changed;
            // Right and Bottom are exclusive, hence the - 1. Contains is needed as well, because x
            // == text.Left alone would accept that column over the full height of the image.
            const bool edge = (x == text.Left || x == text.Right - 1 || y == text.Top || y == text.Bottom - 1) &&
                              text.Contains(ui::Point(x, y));
            EXPECT_TRUE(edge) << x << "," << y;
        }
    // Two identical images would pass the loop without one check, so at least one pixel must
    // differ.
    EXPECT_GT(changed, 0);
}

TEST_F(CheckGroupBoxTest, SpaceTogglesAndShowingAnUncheckedBoxDisablesTheChildren)
{
    box->SetFocus();
    ui::testing::KeyClick(box->Widget(), Qt::Key_Space, " ");
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(inner->Enabled());
    ui::testing::KeyClick(box->Widget(), Qt::Key_Space, " ");
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(inner->Enabled());
    // Without the box shown, Checked leaves the children alone.
    box->SetShowCheckBox(false);
    box->SetChecked(false);
    EXPECT_TRUE(inner->Enabled());
    // Checked kept its false value while the check box was hidden, and showing the box now applies
    // it to the children.
    box->SetShowCheckBox(true);
    EXPECT_FALSE(inner->Enabled());
}

}  // namespace
}  // namespace vxl
