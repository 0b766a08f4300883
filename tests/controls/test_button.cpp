/*
 * Sends mouse and key events to TRzButton and TRzBitBtn and checks clicks, state flags and
 * rendered pixels. ButtonTest works on a shown and active form with two buttons: one counts its
 * clicks, the other holds the focus at the start. BitBtnTest leaves its form hidden, since most of
 * its checks need only properties and a rendering; the tests that need focus or a modal loop show
 * it themselves. State such as focus and the click count carries over from step to step within a
 * test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "controls/panels/button.h"
#include "controls/panels/radio_button.h"
#include "tests/controls/panels_test_support.h"

namespace vxl {
namespace {

using ui::ColorToRGB;
using ui::PixelColor;
using ui::testing::KeyClick;
using ui::testing::MouseClick;
using ui::testing::SendMouse;

class ButtonTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        other = new TRzButton(form.get());
        other->SetParent(form.get());
        other->SetBounds(10, 200, 75, 25);
        button = new TRzButton(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 10, 75, 25);
        button->SetCaption("Run");
        button->OnClick = [this](ui::TComponent*) { ++clicks; };
        // Focus and the default and cancel keys need an active window, so a test is not run when
        // the form cannot become one.
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        // Leaves the tested button unfocused, so its first rendering shows the resting look.
        other->SetFocus();
    }
    QWidget* W() const { return button->Widget(); }
    TRzButton* button = nullptr;
    TRzButton* other = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, OldFormPropertiesTurnHotTrackingOnAndOff)
{
    auto* bitBtn = new TRzBitBtn(form.get());
    auto* radio = new TRzRadioButton(form.get());
    // ReadOldProperty is called on the concrete type of each control, hence one reader per row,
    // while HotTrack is checked through the common base.
    struct Case {
        TRzCustomButton* control;
        std::function<bool(std::string_view, const ui::TPropValue&)> read;
        const char* name;
    } cases[] = {
        {button, [this](std::string_view n, const ui::TPropValue& v) { return button->ReadOldProperty(n, v); },
         "FrameFlat"},
        {bitBtn, [bitBtn](std::string_view n, const ui::TPropValue& v) { return bitBtn->ReadOldProperty(n, v); },
         "FrameFlat"},
        {radio, [radio](std::string_view n, const ui::TPropValue& v) { return radio->ReadOldProperty(n, v); },
         "Flat"},
    };
    for (const Case& c : cases) {
        const bool initial = c.control->HotTrack();
        // Writes the opposite of the current value first and then the old one, so both directions
        // make a real change whatever the control starts with.
        EXPECT_TRUE(c.read(c.name, std::int64_t{initial ? 0 : 1})) << c.name;
        EXPECT_EQ(c.control->HotTrack(), !initial) << c.name;
        EXPECT_TRUE(c.read(c.name, std::int64_t{initial ? 1 : 0})) << c.name;
        EXPECT_EQ(c.control->HotTrack(), initial) << c.name;
        // The result tells whether the name was taken as an old one. HotTrack is the current name
        // and is refused, and the old name must not appear among the published properties.
        EXPECT_FALSE(c.read("HotTrack", std::int64_t{1})) << c.name;
        EXPECT_FALSE(ui::IsPublishedProp(*c.control, c.name)) << c.name;
    }
}

TEST_F(ButtonTest, EachStateHasItsLook)
{
    const ui::TColor face = ColorToRGB(ui::clBtnFace);
    const QImage rest = Look(*button, "button_rest");
    EXPECT_EQ(PixelColor(rest, 0, 0), ColorToRGB(ui::clBtnHighlight));
    // (74, 24) is the last pixel of the 75 by 25 button, the corner where the dark edges meet.
    EXPECT_EQ(PixelColor(rest, 74, 24), ColorToRGB(ui::cl3DDkShadow));
    EXPECT_EQ(PixelColor(rest, 3, 12), face);

    // Pressed: the sunken border, from the press until the release.
    SendMouse(W(), QEvent::MouseButtonPress, Qt::LeftButton, {30, 12});
    EXPECT_TRUE(button->Focused());
    EXPECT_TRUE(button->ShowDownVersion());
    const QImage pressed = Look(*button, "button_pressed");
    EXPECT_EQ(PixelColor(pressed, 0, 0), ColorToRGB(ui::clBtnText));
    EXPECT_EQ(PixelColor(pressed, 1, 1), ColorToRGB(ui::clBtnShadow));
    SendMouse(W(), QEvent::MouseButtonRelease, Qt::LeftButton, {30, 12});
    EXPECT_EQ(clicks, 1);

    // Focused (by the keyboard): the default frame and the dotted box.
    other->SetFocus();
    button->SetFocus(ui::TFocusReason::frTab);
    const QImage focused = Look(*button, "button_focused");
    EXPECT_EQ(PixelColor(focused, 0, 0), ColorToRGB(ui::clWindowFrame));
    int dots = 0;
    // The loop looks at 67 pixels of one row. A dotted line blackens about every second one, some
    // 33, while a solid line would give 67 and a missing one close to none.
    for (int x = 4; x < 71; ++x) dots += PixelColor(focused, x, 4) == ui::clBlack;
    EXPECT_GT(dots, 20);
    EXPECT_LT(dots, 50);

    // Hot tracking: the flat frame in FrameColor, then the hot gradient frame.
    other->SetFocus();
    button->SetHotTrack(true);
    EXPECT_TRUE(button->Transparent());
    const QImage flat = Look(*button, "button_hottrack");
    EXPECT_EQ(PixelColor(flat, 1, 12), ColorToRGB(ui::cl3DDkShadow));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent straight to the widget, so the result does not depend on where the real pointer is.
    QApplication::sendEvent(W(), &enter);
    EXPECT_TRUE(button->MouseOverButton());
    const QImage hot = Look(*button, "button_hot");
    EXPECT_EQ(PixelColor(hot, 37, 22), button->HotTrackColor());
    // Switched off again so that the disabled look is that of a plain button.
    button->SetHotTrack(false);

    button->SetEnabled(false);
    const QImage disabled = Look(*button, "button_disabled");
    int gray = 0;
    // Counts only pixels of exactly the grey text colour. The limit is low because the shapes and
    // smoothing of the letters depend on the font.
    for (int x = 5; x < 70; ++x)
        for (int y = 5; y < 20; ++y) gray += PixelColor(disabled, x, y) == ColorToRGB(ui::clGrayText);
    EXPECT_GT(gray, 3);
}

TEST_F(ButtonTest, ADownGroupedButtonIsHatched)
{
    // The group has to come first: without one, SetDown(true) has no effect. The empty caption
    // below keeps text out of the probed square.
    button->SetGroupIndex(1);
    button->SetDown(true);
    button->SetCaption("");
    const QImage img = Look(*button, "button_down");
    // Inside the lowered frame, every pixel whose x and y are both even or
    // both odd (counted from the device origin) is silver.
    const ui::TColor face = ColorToRGB(ui::clBtnFace);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            EXPECT_EQ(PixelColor(img, x, y), (x + y) % 2 == 0 ? ui::clSilver : face) << x << "," << y;
}

TEST_F(ButtonTest, OnlyALeftPressThatEndsInsideClicks)
{
    // The row just below keeps it drawn pressed but does not click.
    SendMouse(W(), QEvent::MouseButtonPress, Qt::LeftButton, {30, 12});
    // The button's rows are 0 to 24, so y = 25 is one row outside and y = 40 well outside.
    SendMouse(W(), QEvent::MouseMove, Qt::LeftButton, {30, 25});
    EXPECT_TRUE(button->ShowDownVersion());
    SendMouse(W(), QEvent::MouseButtonRelease, Qt::LeftButton, {30, 25});
    EXPECT_EQ(clicks, 0);
    SendMouse(W(), QEvent::MouseButtonPress, Qt::LeftButton, {30, 12});
    SendMouse(W(), QEvent::MouseMove, Qt::LeftButton, {30, 40});
    EXPECT_FALSE(button->ShowDownVersion());
    SendMouse(W(), QEvent::MouseButtonRelease, Qt::LeftButton, {30, 40});
    EXPECT_EQ(clicks, 0);

    // The left presses above have focused the button; without this step the check that a right
    // press does not focus it would fail.
    other->SetFocus();
    SendMouse(W(), QEvent::MouseButtonPress, Qt::RightButton, {30, 12});
    EXPECT_FALSE(button->Focused());
    EXPECT_FALSE(button->ShowDownVersion());
    SendMouse(W(), QEvent::MouseButtonRelease, Qt::RightButton, {30, 12});
    EXPECT_EQ(clicks, 0);

    // The last pixel in the corner still counts as inside. It is the first click of the test, so
    // the total is 1.
    MouseClick(W(), Qt::LeftButton, {74, 24});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SpaceDownAndUpClicks)
{
    button->SetFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(W(), &down);
    EXPECT_TRUE(button->ShowDownVersion());
    // Pressing the key only draws the button down; the click comes with the release.
    EXPECT_EQ(clicks, 0);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(W(), &up);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->ShowDownVersion());
}

TEST_F(ButtonTest, EnterClicksTheActiveDefaultAndEscapeTheCancelButton)
{
    // A control that takes the focus without being a button, so that the default button stays the
    // active one.
    auto* edit = new ui::TCustomControl(form.get());
    edit->SetParent(form.get());
    edit->SetTabStop(true);
    edit->SetBounds(100, 100, 50, 20);
    int cancels = 0;
    other->OnClick = [&](ui::TComponent*) { ++cancels; };
    other->SetCancel(true);
    button->SetDefault(true);
    edit->SetFocus();
    EXPECT_TRUE(button->Active());
    const struct {
        Qt::KeyboardModifiers mods;
        int clicks;
    } cases[] = {{Qt::ShiftModifier, 0}, {Qt::ControlModifier, 0}, {Qt::AltModifier, 0}, {Qt::NoModifier, 1}};
    // Return clicks the default button only without Shift, Ctrl or Alt. The count is reset in each
    // round, so one wrong click does not spoil the rounds after it.
    for (const auto& c : cases) {
        clicks = 0;
        KeyClick(edit->Widget(), Qt::Key_Return, "\r", c.mods);
        EXPECT_EQ(clicks, c.clicks) << c.mods;
    }
    KeyClick(edit->Widget(), Qt::Key_Escape, "\x1b");
    EXPECT_EQ(cancels, 1);
    // A focused button is the active one; the default falls back.
    other->SetFocus();
    EXPECT_FALSE(button->Active());
    clicks = 0;
    KeyClick(other->Widget(), Qt::Key_Return, "\r");
    EXPECT_EQ(clicks, 0);
    // Return on the focused button ran that button's own OnClick. Its handler counts in cancels,
    // which goes from 1 to 2, while the default button gets nothing.
    EXPECT_EQ(cancels, 2);
}

TEST_F(ButtonTest, GroupedButtonsStayDownExclusively)
{
    // No group index is set yet, so the button refuses to stay down.
    button->SetDown(true);
    EXPECT_FALSE(button->Down());

    button->SetGroupIndex(1);
    other->SetGroupIndex(1);
    MouseClick(W(), Qt::LeftButton, {30, 12});
    EXPECT_TRUE(button->Down());
    MouseClick(other->Widget(), Qt::LeftButton, {30, 12});
    EXPECT_TRUE(other->Down());
    EXPECT_FALSE(button->Down());
    // The last down button stays down, yet clicks.
    MouseClick(other->Widget(), Qt::LeftButton, {30, 12});
    EXPECT_TRUE(other->Down());

    button->SetAllowAllUp(true);
    // Set on one button of the group, the permission is read from the other: the group shares it.
    EXPECT_TRUE(other->AllowAllUp());
    MouseClick(other->Widget(), Qt::LeftButton, {30, 12});
    EXPECT_FALSE(other->Down());
    // Only the first click went to the button that counts; the rest went to the other one.
    EXPECT_EQ(clicks, 1);
}

class BitBtnTest : public testing::PanelsTest {
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        button = new TRzBitBtn(form.get());
        button->SetParent(form.get());
        button->SetBounds(10, 10, 75, 25);
    }
    TRzBitBtn* button = nullptr;
};

TEST_F(BitBtnTest, ACancelKindTakesCaptionRoleResultAndPicture)
{
    button->SetKind(TBitBtnKind::bkCancel);
    EXPECT_EQ(button->Caption(), "Cancel");
    EXPECT_TRUE(button->Cancel());
    EXPECT_FALSE(button->Default());
    EXPECT_EQ(button->ModalResult(), ui::mrCancel);
    EXPECT_EQ(button->Kind(), TBitBtnKind::bkCancel);
    // The picture sits at the left margin; the caption keeps the whole face.
    EXPECT_EQ(button->GlyphRect(), ui::Rect(7, 4, 25, 22));
    EXPECT_EQ(button->CaptionRect(), ui::Rect(5, 5, 70, 20));
    const QImage img = Look(*button, "bitbtn_cancel");
    int red = 0;
    for (int x = 7; x < 25; ++x)
        for (int y = 4; y < 22; ++y) {
            const ui::TColor c = PixelColor(img, x, y);
            // A pixel counts as red when red is strong and green and blue are weak, so softened
            // edges are tolerated. More than 30 of the 324 pixels have to pass.
            red += ui::GetRValue(c) > 150 && ui::GetGValue(c) < 90 && ui::GetBValue(c) < 90;
        }
    EXPECT_GT(red, 30);
}

TEST_F(BitBtnTest, EveryStockKindHasItsPicture)
{
    // Kinds are walked by number from 1 through bkAll. bkCustom is tested after the loop, as it
    // has no stock picture.
    for (int k = 1; k <= static_cast<int>(TBitBtnKind::bkAll); ++k) {
        button->SetKind(static_cast<TBitBtnKind>(k));
        ASSERT_NE(button->InternalImages(), nullptr) << k;
        ui::TBitmap big;
        LoadStockPicture(static_cast<TBitBtnKind>(k), 2.0f, big);
        // At scale 2 the picture is twice the 18 pixels used on the button.
        EXPECT_EQ(big.Width(), 36) << k;
        const QImage img = Look(*button, "bitbtn_kind_" + std::to_string(k));
        int coloured = 0;
        for (int x = 7; x < 25; ++x)
            for (int y = 4; y < 22; ++y) coloured += PixelColor(img, x, y) != ColorToRGB(ui::clBtnFace);
        EXPECT_GT(coloured, 20) << k;
    }
    button->SetKind(TBitBtnKind::bkCustom);
    EXPECT_EQ(button->InternalImages(), nullptr);
}

TEST_F(BitBtnTest, ClickingTheCancelButtonClosesAModalForm)
{
    button->SetKind(TBitBtnKind::bkCancel);
    // Has to be set up before ShowModal, which does not return until the form is closed. The click
    // then runs inside the modal loop, and the button's modal result becomes the result of the
    // form.
    ui::testing::WhenModalShows([this](QWidget*) {
        ui::testing::WaitForActivation(form.get());
        MouseClick(button->Widget(), Qt::LeftButton, {30, 12});
    });
    EXPECT_EQ(form->ShowModal(), ui::mrCancel);
}

TEST_F(BitBtnTest, AKindWhoseValuesChangeBecomesCustom)
{
    button->SetKind(TBitBtnKind::bkOK);
    EXPECT_EQ(button->Kind(), TBitBtnKind::bkOK);
    button->SetModalResult(ui::mrNone);
    EXPECT_EQ(button->Kind(), TBitBtnKind::bkCustom);
    button->SetModalResult(ui::mrOk);
    // Putting the old value back does not bring the kind back: once custom, it stays so until
    // SetKind is called.
    EXPECT_EQ(button->Kind(), TBitBtnKind::bkCustom);
    // The stock picture stays until the kind is set again.
    EXPECT_NE(button->InternalImages(), nullptr);
}

TEST_F(BitBtnTest, GlyphWidthGivesTheNumberOfCells)
{
    // The cells are taken as square: 64 / 16 = 4 and 32 / 16 = 2. For 80 the quotient of 5 is not
    // accepted and gives 1. 30 is no multiple of 16, so the number set before stays at 3.
    const struct {
        int width, start, cells;
    } cases[] = {{64, 1, 4}, {80, 3, 1}, {30, 3, 3}, {32, 1, 2}};
    for (const auto& c : cases) {
        // Set before the glyph, because SetGlyph may overwrite it. The start values differ from
        // the result except where the number is to be kept.
        button->SetNumGlyphs(c.start);
        ui::TBitmap glyph(c.width, 16);
        button->SetGlyph(glyph);
        EXPECT_EQ(button->NumGlyphs(), c.cells) << c.width;
    }
}

TEST_F(BitBtnTest, ADisabledTwoCellGlyphShowsItsSecondCell)
{
    ui::TBitmap glyph(32, 16);
    glyph.Canvas().Brush().Color = ui::clRed;
    glyph.Canvas().FillRect(ui::Rect(0, 0, 16, 16));
    glyph.Canvas().Brush().Color = ui::clBlue;
    glyph.Canvas().FillRect(ui::Rect(16, 0, 32, 16));
    // The bottom left pixel of the bitmap decides the transparent colour, so it is painted last,
    // over the red.
    glyph.Canvas().SetPixel(0, 15, ui::clOlive);  // the transparent colour
    button->SetGlyph(glyph);
    const ui::TRect g = button->GlyphRect();
    const QImage enabled = Look(*button, "bitbtn_glyph");
    // 8 pixels in is the middle of the 16 pixel cell, clear of its edges.
    EXPECT_EQ(PixelColor(enabled, g.Left + 8, g.Top + 8), ui::clRed);
    // Where the cell holds its transparent colour the face shows, as it
    // does just left of the picture.
    EXPECT_EQ(PixelColor(enabled, g.Left, g.Bottom - 1), PixelColor(enabled, g.Left - 1, g.Bottom - 1));
    button->SetEnabled(false);
    EXPECT_EQ(PixelColor(Look(*button, "bitbtn_glyph_disabled"), g.Left + 8, g.Top + 8), ui::clBlue);
}

TEST_F(BitBtnTest, TheHeaderEditorsButtons)
{
    // "     Cancel": the blanks clear the stock picture.
    button->SetKind(TBitBtnKind::bkCancel);
    button->SetCaption("     Cancel");
    // Only the caption differs from the stock one, and that does not turn the kind into custom as
    // a changed modal result does.
    EXPECT_EQ(button->Kind(), TBitBtnKind::bkCancel);
    Look(*button, "bitbtn_header_cancel");

    // "  OK": default, caption on the left after a two-cell glyph.
    auto* edit = new ui::TCustomControl(form.get());
    edit->SetParent(form.get());
    edit->SetTabStop(true);
    auto* ok = new TRzBitBtn(form.get());
    ok->SetParent(form.get());
    ok->SetBounds(100, 10, 75, 25);
    ok->SetCaption("  OK");
    ok->SetDefault(true);
    ok->SetAlignment(ui::TAlignment::taLeftJustify);
    ui::TBitmap glyph(32, 16);
    glyph.Canvas().Brush().Color = ui::clGreen;
    // Fills only the inside of the first cell; the pixels left around it include the bottom left
    // one, which gives the transparent colour.
    glyph.Canvas().FillRect(ui::Rect(2, 2, 14, 14));
    ok->SetGlyph(glyph);
    EXPECT_EQ(ok->NumGlyphs(), 2);
    EXPECT_EQ(ok->Kind(), TBitBtnKind::bkCustom);
    // The caption starts after the face inset of 5, the margin of 2, one cell of 16 and a gap of
    // 4, which is 27. Only one cell counts, although the bitmap is 32 wide.
    EXPECT_EQ(ok->CaptionRect().Left, 5 + 2 + 16 + 4);
    EXPECT_EQ(ok->GlyphRect(), ui::Rect(7, 5, 23, 21));
    ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
    // With the focus on a control that is no button, the default button becomes active and gets
    // the dark outer frame checked below.
    edit->SetFocus();
    EXPECT_TRUE(ok->Active());
    const QImage img = Look(*ok, "bitbtn_header_ok");
    EXPECT_EQ(PixelColor(img, 0, 0), ColorToRGB(ui::clWindowFrame));
    // (12, 12) is (5, 7) within the glyph, inside the green square from 2 to 13.
    EXPECT_EQ(PixelColor(img, 12, 12), ui::clGreen);
}

}  // namespace
}  // namespace vxl
