/*
 * Shows a caret in a focused control and checks its pixels, its blinking and what the input method
 * is told. The fixture puts two controls with a caret each on one form and focuses ctl, so a test
 * can move the focus to other and see ctl's caret go out. Pixels are read by rendering ctl to an
 * image, and blink time is stepped with a manual clock. A last test covers clipboard text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodQueryEvent>

#include <string>

#include "platform/ui/bitmap.h"
#include "platform/ui/caret.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/forms.h"
#include "platform/ui/input_method.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::ShowAndActivate;
using testing::TestApp;

// A white control that draws its caret last, as an editing control does.
class CaretControl : public TCustomControl {
public:
    explicit CaretControl(TComponent* owner) : TCustomControl(owner), caret(this)
    {
        SetTabStop(true);
        SetColor(clWhite);
    }
    TCaret caret;

protected:
    void Paint() override
    {
        Canvas().Brush().Color = clWhite;
        Canvas().FillRect(ClientRect());
        // The fill comes first because it would cover the caret, and because the caret inverts
        // what lies beneath: white turns black, which is what the tests look for.
        caret.Paint(Canvas());
    }
};

class CaretTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 200, 100);
        ctl = new CaretControl(form.get());
        ctl->SetParent(form.get());
        ctl->SetBounds(10, 10, 60, 30);
        other = new CaretControl(form.get());
        other->SetParent(form.get());
        other->SetBounds(100, 10, 60, 30);
        ASSERT_TRUE(ShowAndActivate(form.get()));
        // The caret shows only while its control has the focus, and the focus needs an active
        // window; a failed assertion here keeps the test body from running.
        ASSERT_TRUE(ctl->SetFocus());
    }
    void TearDown() override
    {
        // The handler may refer to a local of a finished test, so it goes before the form's
        // destruction can move the focus and call it.
        SetInputMethodCommitHandler(nullptr);
        form.reset();
    }

    TColor At(int x, int y) { return PixelColor(RenderControl(*ctl), x, y); }

    // Declared ahead of the form, so it exists before the carets are made and outlives them.
    testing::TManualClock clock;
    TOwned<TForm> form;
    CaretControl* ctl = nullptr;
    CaretControl* other = nullptr;
};

TEST_F(CaretTest, SolidCaretInvertsItsRectangleOnly)
{
    ctl->caret.SetShape(2, 12);
    ctl->caret.SetPos({5, 4});
    ctl->caret.Show();
    struct Case {
        int x, y;
        TColor colour;
    };
    // A 2 by 12 caret at (5,4) covers x 5 to 6 and y 4 to 15. The two black points are opposite
    // corners; the white ones lie one pixel to the right, left, below and above.
    for (const Case c : {Case{5, 4, clBlack}, Case{6, 15, clBlack}, Case{7, 4, clWhite}, Case{4, 4, clWhite},
                         Case{5, 16, clWhite}, Case{5, 3, clWhite}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(At(c.x, c.y), c.colour);
    }
    EXPECT_EQ(ctl->caret.BoundsRect(), (TRect{5, 4, 7, 16}));
}

TEST_F(CaretTest, GrayCaretInvertsEveryOtherPixel)
{
    ctl->caret.SetShape(4, 4, true);
    ctl->caret.Show();
    const QImage image = RenderControl(*ctl);
    int dark = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) dark += PixelColor(image, x, y) == clBlack;
    EXPECT_EQ(dark, 8);
}

TEST_F(CaretTest, BitmapCaretTakesTheBitmapSize)
{
    TBitmap bitmap(3, 5);
    bitmap.Canvas().Brush().Color = clWhite;
    bitmap.Canvas().FillRect({0, 0, 3, 5});
    ctl->caret.SetBitmapShape(bitmap);
    ctl->caret.Show();
    EXPECT_EQ(ctl->caret.Width(), 3);
    EXPECT_EQ(ctl->caret.Height(), 5);
    EXPECT_EQ(At(2, 4), clBlack);  // white XOR white
    EXPECT_EQ(At(3, 4), clWhite);
}

TEST_F(CaretTest, BlinksOnItsOwnTimeOnTheManualClock)
{
    ctl->caret.SetShape(2, 10);
    ctl->caret.SetBlinkTime(300);
    ctl->caret.Show();
    EXPECT_TRUE(ctl->caret.Lit());
    clock.Advance(299);
    EXPECT_TRUE(ctl->caret.Lit());
    clock.Advance(1);
    EXPECT_FALSE(ctl->caret.Lit());
    EXPECT_EQ(At(0, 0), clWhite);
    clock.Advance(300);
    EXPECT_TRUE(ctl->caret.Lit());
    EXPECT_EQ(At(0, 0), clBlack);
    // A move starts the on phase again.
    clock.Advance(300);
    // The clock has run 900 ms, three phases of 300, so the caret is off and the move alone can
    // light it. Then 299 ms stays inside the new phase.
    ASSERT_FALSE(ctl->caret.Lit());
    ctl->caret.SetPos({1, 0});
    EXPECT_TRUE(ctl->caret.Lit());
    clock.Advance(299);
    EXPECT_TRUE(ctl->caret.Lit());
}

TEST_F(CaretTest, TwoCaretsBlinkIndependently)
{
    ctl->caret.SetBlinkTime(100);
    other->caret.SetBlinkTime(250);
    ctl->caret.Show();
    other->caret.Show();
    clock.Advance(100);
    EXPECT_FALSE(ctl->caret.Lit());
    EXPECT_EQ(other->caret.BlinkTime(), 250u);
}

TEST_F(CaretTest, ShownOnlyWhileTheControlHasTheFocus)
{
    ctl->caret.SetBlinkTime(200);
    ctl->caret.Show();
    ASSERT_TRUE(ctl->caret.Lit());
    ASSERT_TRUE(other->SetFocus());
    EXPECT_FALSE(ctl->caret.Focused());
    EXPECT_FALSE(ctl->caret.Lit());
    EXPECT_EQ(At(0, 0), clWhite);
    // Five intervals of 200 ms: a caret still blinking from dark would end lit.
    clock.Advance(1000);  // no blinking while away
    EXPECT_FALSE(ctl->caret.Lit());
    ASSERT_TRUE(ctl->SetFocus());
    EXPECT_TRUE(ctl->caret.Lit());
    ctl->caret.Hide();
    EXPECT_FALSE(ctl->caret.Lit());
}

TEST_F(CaretTest, ParkedCaretDrawsNothing)
{
    ctl->caret.Show();
    // The largest int: adding the width to it would overflow, so a parked caret has an empty
    // rectangle.
    ctl->caret.SetPos({2147483647, 3});
    EXPECT_EQ(ctl->caret.BoundsRect(), TRect{});
    EXPECT_EQ(At(0, 3), clWhite);
}

TEST_F(CaretTest, InputMethodLearnsTheCaretRectangle)
{
    ctl->caret.SetShape(2, 12);
    ctl->caret.SetPos({7, 3});
    QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImEnabled);
    QApplication::sendEvent(ctl->Widget(), &query);
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect(), QRect(7, 3, 2, 12));
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
}

TEST_F(CaretTest, LeavingCommitsTheComposition)
{
    int commits = 0;
    SetInputMethodCommitHandler([&] { ++commits; });
    ASSERT_TRUE(other->SetFocus());
    EXPECT_EQ(commits, 1);
    ASSERT_TRUE(ctl->SetFocus());
    EXPECT_EQ(commits, 2);  // other left
}

TEST(Clipboard, HoldsTextAsGivenControlCharactersIncluded)
{
    TestApp();
    // The literal is split because \x would otherwise take the b as another hex digit.
    const std::string texts[] = {"plain", std::string("a\x02" "b"), "", "\xc3\xa9t\xc3\xa9"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Clipboard().SetAsText(text);
        EXPECT_EQ(Clipboard().AsText(), text);
    }
    Clipboard().SetAsText("x");
    EXPECT_TRUE(Clipboard().HasText());
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasText());
    EXPECT_EQ(Clipboard().AsText(), "");
}

}  // namespace
}  // namespace vxl::ui
