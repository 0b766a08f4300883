#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <utility>

#include "controls/panels/button.h"
#include "controls/panels/page_control.h"
#include "controls/panels/panel.h"
#include "controls/panels/radio_group.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::PixelColor;

// A dialog built as the program builds its windows, in pixels of 96 per
// inch: a group box with its own caption font, a radio group, a page
// control with a close button on its active tab, and an OK button.
class DesignedDialog : public ui::TForm {
public:
    explicit DesignedDialog(ui::TComponent* owner) : ui::TForm(owner)
    {
        SetBorderStyle(ui::TFormBorderStyle::bsNone);
        SetBounds(0, 0, 320, 230);
        SetColor(ui::clBtnFace);
        Font().SetName("Tahoma");
        Font().SetHeight(-11);
        box = new TRzGroupBox(this);
        box->SetParent(this);
        box->SetBounds(8, 8, 304, 60);
        box->SetCaption("Observer");
        box->CaptionFont().SetName("Tahoma");
        box->CaptionFont().SetHeight(-13);
        group = new TRzRadioGroup(this);
        group->SetParent(box);
        group->SetBounds(8, 20, 288, 34);
        group->SetCaption("");
        group->SetColumns(3);
        group->SetSpaceEvenly(true);
        group->SetItemHeight(14);
        for (const char* item : {"Top", "Here", "Back"}) group->Items().Add(item);
        group->SetItemIndex(1);
        pages = new TRzPageControl(this);
        pages->SetParent(this);
        pages->SetBounds(8, 76, 304, 110);
        pages->SetShowCloseButtonOnActiveTab(true);
        for (const char* c : {"Convert", "Review"}) {
            auto* s = new TRzTabSheet(this);
            s->SetCaption(c);
            s->SetPageControl(pages);
        }
        ok = new TRzBitBtn(this);
        ok->SetParent(this);
        ok->SetBounds(237, 196, 75, 25);
        ok->SetKind(TBitBtnKind::bkOK);
    }
    TRzGroupBox* box = nullptr;
    TRzRadioGroup* group = nullptr;
    TRzPageControl* pages = nullptr;
    TRzBitBtn* ok = nullptr;
};

class DialogScalingTest : public testing::PanelsTest {
protected:
    void TearDown() override { ui::Screen().SetPixelsPerInch(0); }
};

TEST_F(DialogScalingTest, ADialogDesignedAt96IsScaledTo144)
{
    auto designed = ui::MakeOwned<DesignedDialog>(nullptr);
    designed->pages->SetActivePageIndex(0);
    Look(*designed, "dialog_at_96");
    const ui::TRect close96 = designed->pages->ActiveTabCloseButtonRect();

    ui::Screen().SetPixelsPerInch(144);
    auto d = ui::MakeOwned<DesignedDialog>(nullptr);
    d->pages->SetActivePageIndex(0);
    Look(*d, "dialog_at_144");
    EXPECT_EQ(d->PixelsPerInch(), 144);
    EXPECT_EQ(d->ClientWidth(), 480);
    EXPECT_EQ(d->ClientHeight(), 345);
    EXPECT_EQ(d->box->BoundsRect(), ui::Rect(12, 12, 468, 102));
    EXPECT_EQ(d->Font().Height(), -17);
    // The caption font set apart is scaled by the group box itself.
    EXPECT_EQ(d->box->CaptionFont().Height(), -20);
    EXPECT_EQ(d->box->Font().Height(), -17);
    // The radio group's own metrics.
    EXPECT_EQ(d->group->ItemHeight(), 21);
    EXPECT_EQ(d->group->StartXPos(), 12);
    EXPECT_EQ(d->group->StartYPos(), 3);
    EXPECT_EQ(d->group->VerticalSpacing(), 5);
    EXPECT_EQ(d->group->ItemFont().Height(), -17);
    // The stock picture at 27 x 27, margin and spacing one and a half times.
    ASSERT_NE(d->ok->InternalImages(), nullptr);
    EXPECT_EQ(d->ok->InternalImages()->Width(), 27);
    EXPECT_EQ(d->ok->InternalImages()->Height(), 27);
    EXPECT_EQ(d->ok->Margin(), 3);
    EXPECT_EQ(d->ok->Spacing(), 6);
    EXPECT_EQ(d->ok->GlyphRect().Width(), 27);
    // The close button of the active tab: 15 x 13 becomes 23 x 20.
    const ui::TRect close144 = d->pages->ActiveTabCloseButtonRect();
    EXPECT_EQ(close96.Width(), 15);
    EXPECT_EQ(close144.Width(), 23);
    // The height is kept inside the tab's content (at most 13, then 20).
    EXPECT_LE(close96.Height(), 13);
    EXPECT_LE(close144.Height(), 20);
    EXPECT_GT(close144.Height(), close96.Height());
}

class RightToLeftTest : public testing::PanelsTest {};

TEST_F(RightToLeftTest, TheGroupBoxCaptionAndCheckBoxMoveToTheRight)
{
    auto* box = new TRzGroupBox(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 10, 200, 80);
    box->SetCaption("Caption");
    box->SetShowCheckBox(true);
    const struct {
        TRzGroupBoxStyle style;
        int leftGap;   // left to right: caption's left edge
        int rightGap;  // right to left: distance of its right edge from Width
    } cases[] = {
        {TRzGroupBoxStyle::gsStandard, 8, 8},
        {TRzGroupBoxStyle::gsFlat, 8, 8},
        {TRzGroupBoxStyle::gsTopLine, 0, 0},
    };
    for (const auto& c : cases) {
        box->SetGroupStyle(c.style);
        box->SetBiDiMode(ui::TBiDiMode::bdLeftToRight);
        Look(*box, "groupbox_ltr");
        const ui::TRect ltr = box->CaptionRect();
        EXPECT_EQ(ltr.Left, c.leftGap) << static_cast<int>(c.style);
        box->SetBiDiMode(ui::TBiDiMode::bdRightToLeft);
        const QImage img = Look(*box, "groupbox_rtl");
        const ui::TRect rtl = box->CaptionRect();
        EXPECT_EQ(rtl.Right, 200 - c.rightGap) << static_cast<int>(c.style);
        EXPECT_EQ(rtl.Width(), ltr.Width()) << static_cast<int>(c.style);
        // The check box sits at the right end of the caption: its white
        // square lies there, and the caption's left end holds no check box.
        EXPECT_EQ(PixelColor(img, rtl.Right - 6, rtl.Top + rtl.Height() / 2), ui::clWhite)
            << static_cast<int>(c.style);
        EXPECT_NE(PixelColor(img, rtl.Left + 6, rtl.Top + rtl.Height() / 2), ui::clWhite)
            << static_cast<int>(c.style);
    }
}

TEST_F(RightToLeftTest, ABitmapButtonsGlyphOnTheLeftGoesToTheRight)
{
    auto* b = new TRzBitBtn(form.get());
    b->SetParent(form.get());
    b->SetBounds(10, 10, 75, 25);
    b->SetKind(TBitBtnKind::bkCancel);
    ui::TBitmap glyph(16, 16);
    glyph.Canvas().Brush().Color = ui::clRed;
    glyph.Canvas().FillRect(ui::Rect(0, 0, 16, 16));
    glyph.Canvas().SetPixel(0, 15, ui::clOlive);  // the transparent colour
    b->SetGlyph(glyph);
    const ui::TRect ltrGlyph = b->GlyphRect();
    const ui::TRect ltrCaption = b->CaptionRect();
    b->SetBiDiMode(ui::TBiDiMode::bdRightToLeft);
    const ui::TRect rtlGlyph = b->GlyphRect();
    const ui::TRect rtlCaption = b->CaptionRect();
    // Mirrored inside the face (5 pixels in on each side).
    EXPECT_EQ(rtlGlyph.Right, 75 - ltrGlyph.Left);
    EXPECT_EQ(rtlCaption.Left, 75 - ltrCaption.Right);
    const QImage img = Look(*b, "bitbtn_rtl");
    EXPECT_EQ(PixelColor(img, rtlGlyph.Left + 8, rtlGlyph.Top + 8), ui::clRed);
    EXPECT_NE(PixelColor(img, ltrGlyph.Left + 8, ltrGlyph.Top + 8), ui::clRed);
    // A glyph on the right or above stays where it is.
    for (const TButtonLayout layout : {TButtonLayout::blGlyphRight, TButtonLayout::blGlyphTop}) {
        b->SetLayout(layout);
        b->SetBiDiMode(ui::TBiDiMode::bdLeftToRight);
        const ui::TRect g = b->GlyphRect();
        b->SetBiDiMode(ui::TBiDiMode::bdRightToLeft);
        EXPECT_EQ(b->GlyphRect(), g) << static_cast<int>(layout);
    }
    // Reading right to left without a mirrored layout keeps the glyph left.
    b->SetLayout(TButtonLayout::blGlyphLeft);
    b->SetBiDiMode(ui::TBiDiMode::bdRightToLeftNoAlign);
    EXPECT_EQ(b->GlyphRect(), ltrGlyph);
}

TEST_F(RightToLeftTest, APushButtonsCaptionAlignmentIsTurned)
{
    auto* b = new TRzButton(form.get());
    b->SetParent(form.get());
    b->SetBounds(10, 10, 120, 25);
    b->SetCaption("OK");
    b->SetAlignment(ui::TAlignment::taLeftJustify);
    auto inkColumns = [](const QImage& img) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 5; y < 20; ++y)
                if (ui::GetRValue(PixelColor(img, x, y)) < 60 && ui::GetGValue(PixelColor(img, x, y)) < 60) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::pair{first, last};
    };
    const auto ltr = inkColumns(Look(*b, "button_left"));
    b->SetBiDiMode(ui::TBiDiMode::bdRightToLeft);
    const auto rtl = inkColumns(Look(*b, "button_left_rtl"));
    ASSERT_GE(ltr.first, 0);
    ASSERT_GE(rtl.first, 0);
    EXPECT_LT(ltr.second, 60);  // on the left
    EXPECT_GT(rtl.first, 60);   // on the right
}

}  // namespace
}  // namespace vxl
