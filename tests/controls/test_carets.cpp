/*
 * Checks how a caret pair fits its cell, follows insert and overwrite mode, blinks, and shares
 * shape objects with another pair. Each test gets a form with two white hosts, each holding its
 * own pair. A change to a shape passes through its listeners to the pair, and from there to the
 * system caret if the pair is linked. Linking needs the host's window, so tests that look at the
 * system caret call ShowFocused first, while the tests of pure geometry run without a window.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStyleHints>

#include <memory>
#include <string>

#include "controls/entry/carets.h"
#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

using ui::TPoint;

// A white control that draws its caret pair last.
class CaretHost : public ui::TCustomControl {
public:
    explicit CaretHost(ui::TComponent* owner) : TCustomControl(owner), pair(this)
    {
        SetTabStop(true);
        SetColor(ui::clWhite);
    }
    // Held by value, so the pair is destroyed together with its control. The tests that free the
    // second host rely on this to release the shape and its listener.
    TOvcCaretPair pair;

protected:
    void Paint() override
    {
        Canvas().Brush().Color = ui::clWhite;
        Canvas().FillRect(ClientRect());
        // The caret must come after the fill, which would otherwise paint over it. The white
        // ground is also what the pixel tests expect just outside the caret.
        pair.Paint(Canvas());
    }
};

class CaretsTest : public ::testing::Test {
protected:
    // No window is created here; LinkingNeedsTheControlsWindow depends on starting without one.
    // The form owns both hosts, so the fixture keeps plain pointers to them. They lie side by
    // side, at x 0 to 79 and 100 to 179, and do not overlap.
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 200, 60);
        host = new CaretHost(form.get());
        host->SetParent(form.get());
        host->SetBounds(0, 0, 80, 30);
        second = new CaretHost(form.get());
        second->SetParent(form.get());
        second->SetBounds(100, 0, 80, 30);
    }
    void TearDown() override { form.reset(); }

    void ShowFocused()
    {
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        ASSERT_TRUE(host->SetFocus());
    }

    // Declared before the form so that it is destroyed after it. Blinking is tested by advancing
    // this clock, with no real waiting.
    ui::testing::TManualClock clock;
    ui::TOwned<ui::TForm> form;
    CaretHost* host = nullptr;
    CaretHost* second = nullptr;
};

struct Fit {
    int w, h, x, y;
    friend bool operator==(const Fit&, const Fit&) = default;
};

// Size comes from the current shape object and offset from the caret itself. Given a pair, it
// reports the shape of the active mode, so the same call returns different values before and after
// SetInsertMode.
Fit FitOf(const TOvcSingleCaret& c)
{
    return {c.CaretType()->CaretWidth(), c.CaretType()->CaretHeight(), c.XOffset(), c.YOffset()};
}

TEST_F(CaretsTest, PairDefaultsAreAFullHeightLineAndAFullBlock)
{
    TOvcCaretPair& pair = host->pair;
    pair.SetCellWidth(9);
    pair.SetCellHeight(15);
    EXPECT_TRUE(pair.InsertMode());
    EXPECT_EQ(pair.CaretType(), pair.InsCaretType());
    EXPECT_EQ(pair.CaretType()->Shape(), TOvcCaretShape::csVertLine);
    // In the 9 x 15 cell the insert line is 2 wide and takes the full height; the overwrite block
    // below fills all 9 x 15. Both start at the cell's corner.
    EXPECT_EQ(FitOf(pair), (Fit{2, 15, 0, 0}));
    pair.SetInsertMode(false);
    EXPECT_EQ(pair.CaretType(), pair.OvrCaretType());
    EXPECT_EQ(pair.CaretType()->Shape(), TOvcCaretShape::csBlock);
    EXPECT_EQ(FitOf(pair), (Fit{9, 15, 0, 0}));
}

TEST_F(CaretsTest, ShapesFitTheirCellByAlignment)
{
    struct Case {
        TOvcCaretShape shape;
        // The order matters because SetShape also changes the alignment: choosing csHorzLine, for
        // instance, sets caBottom. An alignment set first could be lost.
        TOvcCaretAlign align;  // applied after the shape
        Fit fit;
    };
    // Divisions drop the remainder. A half block in the 15-high cell is 15 / 2 = 7 high, so its y
    // is 15 - 7 = 8 at the bottom and (15 - 7) / 2 = 4 in the centre. Left and right alignment
    // also centre vertically, which gives the 2-high line y = (15 - 2) / 2 = 6.
    const Case cases[] = {
        {TOvcCaretShape::csHalfBlock, TOvcCaretAlign::caBottom, {9, 7, 0, 8}},
        {TOvcCaretShape::csHorzLine, TOvcCaretAlign::caBottom, {9, 2, 0, 13}},
        {TOvcCaretShape::csVertLine, TOvcCaretAlign::caLeft, {2, 15, 0, 0}},
        {TOvcCaretShape::csHalfBlock, TOvcCaretAlign::caTop, {9, 7, 0, 0}},
        {TOvcCaretShape::csHalfBlock, TOvcCaretAlign::caCenter, {9, 7, 0, 4}},
        {TOvcCaretShape::csHalfBlock, TOvcCaretAlign::caLeft, {9, 7, 0, 4}},
        {TOvcCaretShape::csHorzLine, TOvcCaretAlign::caRight, {9, 2, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape) * 10 + static_cast<int>(c.align));
        TOvcSingleCaret caret(host);
        caret.SetCellWidth(9);
        caret.SetCellHeight(15);
        caret.CaretType()->SetShape(c.shape);
        caret.CaretType()->SetAlign(c.align);
        EXPECT_EQ(FitOf(caret), c.fit);
    }
    // A custom shape keeps its size; right alignment puts it at the right.
    TOvcSingleCaret custom(host);
    custom.SetCellWidth(9);
    custom.SetCellHeight(15);
    custom.CaretType()->SetShape(TOvcCaretShape::csCustom);
    custom.CaretType()->SetCaretWidth(3);
    custom.CaretType()->SetCaretHeight(5);
    custom.CaretType()->SetAlign(TOvcCaretAlign::caRight);
    // x = 9 - 3 = 6 places the shape against the right edge, and y = (15 - 5) / 2 = 5 centres it.
    EXPECT_EQ(FitOf(custom), (Fit{3, 5, 6, 5}));
}

TEST_F(CaretsTest, BitmapShapeTakesItsSizeLessTheHotSpot)
{
    TOvcSingleCaret caret(host);
    caret.SetCellWidth(9);
    caret.SetCellHeight(15);
    ui::TBitmap bitmap(4, 6);
    caret.CaretType()->SetBitmap(bitmap);
    caret.CaretType()->SetBitmapHotSpotX(1);
    caret.CaretType()->SetBitmapHotSpotY(2);
    // The bitmap and hot spot are stored while another shape is active and take effect once this
    // one is chosen. The hot spot is subtracted from the aligned place, so x = 0 - 1 = -1 may lie
    // outside the cell.
    caret.CaretType()->SetShape(TOvcCaretShape::csBitmap);
    EXPECT_EQ(FitOf(caret), (Fit{4, 6, -1, 2}));  // caLeft: (15 - 6) div 2 - 2
}

TEST_F(CaretsTest, NonPositiveSizesAreIgnored)
{
    TOvcSingleCaret caret(host);
    caret.SetCellHeight(15);
    // Zero and negative sizes are dropped without an exception, and the previous value stays: 15
    // for the height set above, and the default 10 for the width that was never set.
    for (int bad : {0, -4}) {
        caret.SetCellHeight(bad);
        caret.SetCellWidth(bad);
        caret.CaretType()->SetCaretHeight(bad);
        caret.CaretType()->SetCaretWidth(bad);
    }
    EXPECT_EQ(caret.CellHeight(), 15);
    EXPECT_EQ(caret.CellWidth(), 10);
    EXPECT_EQ(FitOf(caret), (Fit{2, 15, 0, 0}));
}

TEST_F(CaretsTest, ShapeSettersAnnounceOnlyRealChanges)
{
    TOvcCaret shape;
    int changes = 0;
    shape.OnChange = [&](TOvcCaret* sender) {
        EXPECT_EQ(sender, &shape);
        ++changes;
    };
    // These three calls repeat the values a new shape already has, so they must not raise
    // OnChange.
    shape.SetShape(TOvcCaretShape::csVertLine);
    shape.SetAlign(TOvcCaretAlign::caLeft);
    shape.SetCaretWidth(2);
    shape.SetBitmapHotSpotX(3);  // not a bitmap shape: stored quietly
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shape.BitmapHotSpotX(), 3);
    shape.SetShape(TOvcCaretShape::csHorzLine);
    shape.SetBlinkTime(300);
    shape.SetIsGray(true);
    // One notice per call, even though choosing csHorzLine changes the alignment and height along
    // with the shape.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(shape.Align(), TOvcCaretAlign::caBottom);
    EXPECT_EQ(shape.CaretHeight(), 2);
}

TEST_F(CaretsTest, NegativePositionParksTheCaret)
{
    ShowFocused();
    TOvcCaretPair& pair = host->pair;
    pair.SetLinked(true);
    // A negative x is replaced by CaretParked while y is kept. The next position with x at 0 or
    // above brings the caret back.
    pair.SetPosition({-1, 5});
    EXPECT_EQ(pair.Position(), (TPoint{CaretParked, 5}));
    ASSERT_NE(pair.SystemCaret(), nullptr);
    EXPECT_EQ(pair.SystemCaret()->Pos(), (TPoint{CaretParked, 5}));
    pair.SetPosition({3, 4});
    EXPECT_EQ(pair.SystemCaret()->Pos(), (TPoint{3, 4}));  // 10 x 10 cell, full-height line
}

TEST_F(CaretsTest, LinkingNeedsTheControlsWindow)
{
    ASSERT_FALSE(host->HandleAllocated());
    // Without a window the request has no effect and raises no error, so callers have to read
    // Linked() to learn the outcome.
    host->pair.SetLinked(true);
    EXPECT_FALSE(host->pair.Linked());
    EXPECT_EQ(host->pair.SystemCaret(), nullptr);
    ShowFocused();
    host->pair.SetLinked(true);
    EXPECT_TRUE(host->pair.Linked());
    host->pair.SetLinked(false);
    EXPECT_EQ(host->pair.SystemCaret(), nullptr);
}

TEST_F(CaretsTest, LinkedCaretIsDrawnInItsShapeAndMode)
{
    ShowFocused();
    TOvcCaretPair& pair = host->pair;
    pair.SetCellWidth(8);
    pair.SetCellHeight(14);
    pair.SetVisible(true);
    pair.SetLinked(true);
    pair.SetPosition({10, 2});
    QImage image = ui::RenderControl(*host);
    // At (10, 2) a 2 x 14 line covers x 10 to 11 and y 2 to 15, so x = 12 is the first white
    // column. The 8-wide block used afterwards covers x 10 to 17 and leaves 18 white.
    EXPECT_EQ(ui::PixelColor(image, 10, 2), ui::clBlack);
    EXPECT_EQ(ui::PixelColor(image, 11, 15), ui::clBlack);
    EXPECT_EQ(ui::PixelColor(image, 12, 2), ui::clWhite);
    pair.SetInsertMode(false);  // rebuilt as the block, still linked
    ASSERT_TRUE(pair.Linked());
    image = ui::RenderControl(*host);
    EXPECT_EQ(ui::PixelColor(image, 17, 15), ui::clBlack);
    EXPECT_EQ(ui::PixelColor(image, 18, 2), ui::clWhite);
}

TEST_F(CaretsTest, BlinksAtItsOwnBlinkTimeAndLeavesTheDesktopAlone)
{
    // Read before linking and compared after unlinking, to show that the caret's 300 ms never
    // reaches the application-wide flash time.
    const int desktopFlash = QGuiApplication::styleHints()->cursorFlashTime();
    ShowFocused();
    TOvcCaretPair& pair = host->pair;
    pair.InsCaretType()->SetBlinkTime(300);
    pair.SetVisible(true);
    pair.SetLinked(true);
    ui::TCaret* caret = pair.SystemCaret();
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->BlinkTime(), 300u);
    EXPECT_TRUE(caret->Lit());
    clock.Advance(300);
    EXPECT_FALSE(caret->Lit());
    clock.Advance(300);
    EXPECT_TRUE(caret->Lit());
    pair.SetLinked(false);
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), desktopFlash);
}

TEST_F(CaretsTest, SharedShapeLivesUntilBothPairsLetItGo)
{
    // A weak pointer watches the shape without keeping it alive. The inner scope then drops the
    // local owner, leaving the two pairs as the only ones.
    std::weak_ptr<TOvcCaret> watch;
    {
        auto shared = std::make_shared<TOvcCaret>();
        shared->SetShape(TOvcCaretShape::csHalfBlock);
        watch = shared;
        host->pair.SetInsCaretType(shared);
        second->pair.SetInsCaretType(shared);
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->ListenerCount(), 2);
    host->pair.SetInsCaretType(std::make_shared<TOvcCaret>());
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(watch.lock()->ListenerCount(), 1);
    // Freeing the second pair's control lets the shape go.
    ui::TComponent::Free(second);
    second = nullptr;
    EXPECT_TRUE(watch.expired());
}

TEST_F(CaretsTest, ChangeOfASharedShapeReachesEveryCaretShowingIt)
{
    ShowFocused();
    auto shared = std::make_shared<TOvcCaret>();
    host->pair.SetInsCaretType(shared);
    second->pair.SetInsCaretType(shared);
    host->pair.SetLinked(true);
    // Only the first pair is linked, so its system caret is where the change can be seen. The
    // local pointer keeps the shape alive after the second control is freed, and the final count
    // of 1 shows that the freed pair has removed its listener.
    shared->SetIsGray(true);
    ASSERT_NE(host->pair.SystemCaret(), nullptr);
    EXPECT_TRUE(host->pair.SystemCaret()->Gray());
    // The second control goes while the shape lives on: a later change must
    // not reach it.
    ui::TComponent::Free(second);
    second = nullptr;
    shared->SetIsGray(false);
    EXPECT_FALSE(host->pair.SystemCaret()->Gray());
    EXPECT_EQ(shared->ListenerCount(), 1);
}

}  // namespace
}  // namespace vxl
