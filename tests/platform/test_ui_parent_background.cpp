/*
 * Checks how a control can show its parent through itself: PaintControlBackground paints the
 * parent, shifted to the child's position, onto a canvas and tells by its result whether it could.
 * The fixture builds a white form holding a lime panel with a red square; tests add children to it
 * and read pixels back, from RenderControl's image or from a bitmap. Further tests cover a parent
 * that throws while painting, repaints after InvalidateRect and the image that RenderControl
 * returns.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <stdexcept>

#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

using testing::CaughtExceptions;
using testing::TestApp;

// A windowed control that fills its background with its colour and then
// runs what the test gives it as its painting.
class Painted : public TCustomControl {
public:
    explicit Painted(TComponent* owner) : TCustomControl(owner) {}
    std::function<void(Painted&)> onPaint;
    // Raised before the handler runs, so a painting that throws is counted too.
    int paints = 0;

protected:
    void Paint() override
    {
        ++paints;
        if (onPaint) onPaint(*this);
    }
};

// A control that shows its parent through itself.
void ShowParent(Painted& self)
{
    PaintControlBackground(&self, self.Canvas());
}

// In form coordinates the panel covers (10, 10) to (90, 80) and its red square (40, 40) to (50,
// 50), right and bottom edges excluded. The form owns the controls, so the raw pointers are good
// only while it lives.
class ParentBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application comes first, since Qt widgets cannot be made without one.
        TestApp();
        form = MakeOwned<TForm>(nullptr);
        form->SetBorderStyle(TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 120, 100);
        form->SetColor(clWhite);
        panel = Make(form.get(), Rect(10, 10, 90, 80), clLime);
        // The panel's own painting: a red square.
        panel->onPaint = [](Painted& self) {
            self.Canvas().Brush().Color = clRed;
            self.Canvas().FillRect(Rect(30, 30, 40, 40));
        };
    }
    // The form owns each control made here, whatever its parent; the parent decides what the
    // bounds are relative to.
    Painted* Make(TWinControl* parent, TRect bounds, TColor color)
    {
        auto* c = new Painted(form.get());
        c->SetParent(parent);
        c->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        c->SetColor(color);
        return c;
    }
    TOwned<TForm> form;
    Painted* panel = nullptr;
};

TEST_F(ParentBackgroundTest, AChildShowsItsParentsFillAndPainting)
{
    // In form coordinates the child covers (35, 35) to (75, 65), as the panel adds 10 both ways.
    // The loops below visit just these pixels.
    Painted* child = Make(panel, Rect(25, 25, 65, 55), clBlue);
    child->onPaint = ShowParent;
    child->Hide();
    const QImage without = RenderControl(*form);
    child->Show();
    const QImage with = RenderControl(*form);
    int differing = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 35; x < 75; ++x) differing += PixelColor(with, x, y) != PixelColor(without, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(PixelColor(with, 35, 35), clLime);
    EXPECT_EQ(PixelColor(with, 45, 45), clRed);
    // The square ends at 10 + 40 = 50 in the form, so 49 is its last red pixel and 50 is lime
    // again.
    EXPECT_EQ(PixelColor(with, 49, 49), clRed);
    EXPECT_EQ(PixelColor(with, 50, 50), clLime);
    EXPECT_GE(child->paints, 1);
}

TEST_F(ParentBackgroundTest, OnlyTheParentsClientAreaIsPainted)
{
    // A child reaching past the panel's right and bottom edges, painted
    // into a bitmap of its own.
    Painted* child = Make(panel, Rect(70, 60, 90, 90), clBlue);
    TBitmap bmp(20, 30);
    ASSERT_TRUE(PaintControlBackground(child, bmp.Canvas()));
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), clLime);
    EXPECT_EQ(bmp.Canvas().Pixel(9, 9), clLime);
    EXPECT_EQ(bmp.Canvas().Pixel(10, 0), clWhite);
    EXPECT_EQ(bmp.Canvas().Pixel(0, 10), clWhite);
    // The bitmap's canvas is as it was: no origin moved, no clipping left.
    bmp.Canvas().Brush().Color = clBlack;
    // This last pixel lies outside the 10 by 10 overlap, so a clip or a shifted origin left behind
    // would keep the fill from reaching it.
    bmp.Canvas().FillRect(Rect(19, 29, 20, 30));
    EXPECT_EQ(bmp.Canvas().Pixel(19, 29), clBlack);
}

TEST_F(ParentBackgroundTest, ChainsWorkAndLoopsAreRefused)
{
    // A transparent panel in the panel: its child sees through both.
    Painted* inner = Make(panel, Rect(20, 20, 70, 70), clYellow);
    inner->onPaint = ShowParent;
    Painted* child = Make(inner, Rect(5, 5, 25, 25), clBlue);
    TBitmap bmp(20, 20);
    ASSERT_TRUE(PaintControlBackground(child, bmp.Canvas()));
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), clLime);  // panel (25, 25)
    EXPECT_EQ(bmp.Canvas().Pixel(5, 5), clRed);   // panel (30, 30)

    // A parent that asks for the background of its own child while it
    // paints, and a child asking during its parent's paint: refused.
    bool answered = true;
    // The outer call paints inner, whose handler asks for inner's painting again. The nested call
    // has to return false, or the two would call each other without end; the outer one still
    // succeeds.
    inner->onPaint = [&](Painted&) { answered = PaintControlBackground(child, bmp.Canvas()); };
    TBitmap other(20, 20);
    EXPECT_TRUE(PaintControlBackground(child, other.Canvas()));
    EXPECT_FALSE(answered);
    // Set back to true so that the next check proves a second refusal, this time with inner
    // painted by an ordinary render.
    answered = true;
    RenderControl(*form);
    EXPECT_FALSE(answered);

    EXPECT_FALSE(PaintControlBackground(form.get(), bmp.Canvas()));  // no parent
    TCanvas detached;
    EXPECT_FALSE(PaintControlBackground(child, detached));
}

TEST_F(ParentBackgroundTest, AParentFailingToPaintLeavesNothingBehind)
{
    Painted* child = Make(panel, Rect(0, 0, 20, 20), clBlue);
    const auto painting = panel->onPaint;
    panel->onPaint = [](Painted&) { throw std::runtime_error("paint failed"); };
    TBitmap bmp(20, 20);
    // Called directly, the function lets the parent's exception through. The same call succeeding
    // right after shows that the throw does not leave the loop refusal in force.
    EXPECT_THROW(PaintControlBackground(child, bmp.Canvas()), std::runtime_error);
    panel->onPaint = painting;
    EXPECT_TRUE(PaintControlBackground(child, bmp.Canvas()));
    EXPECT_EQ(bmp.Canvas().Pixel(0, 0), clLime);
    // Inside a paint handler the failure stops at the boundary.
    CaughtExceptions caught;
    panel->onPaint = [](Painted&) { throw std::runtime_error("paint failed"); };
    child->onPaint = ShowParent;
    RenderControl(*child);
    // The working handler is back before events are processed, so a repaint handled there does not
    // throw again.
    panel->onPaint = painting;
    QApplication::processEvents();
    EXPECT_FALSE(caught.messages.empty());
}

TEST_F(ParentBackgroundTest, InvalidatingARectangleRepaintsWhenItMeetsTheControl)
{
    form->Show();
    QApplication::processEvents();
    const struct {
        const char* what;
        bool whole;
        TRect rect;
        bool repaints;
    } cases[] = {
        {"whole control", true, {}, true},
        {"a corner", false, Rect(0, 0, 5, 5), true},
        {"beside it", false, Rect(200, 0, 210, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Paints still pending are handled before the count is read, so they are not mistaken for
        // an effect of the invalidation.
        QApplication::processEvents();
        const int before = panel->paints;
        // A null rectangle stands for the whole control. The panel is 80 wide, so the rectangle
        // starting at x = 200 misses it.
        InvalidateRect(panel, c.whole ? nullptr : &c.rect, true);
        QApplication::processEvents();
        EXPECT_EQ(panel->paints > before, c.repaints);
    }
}

TEST(RenderControl, GivesAnOpaqueImageStartingAsTheBackground)
{
    TestApp();
    auto form = MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 30, 20);
    class Dot : public TGraphicControl {
    public:
        using TGraphicControl::TGraphicControl;

    protected:
        void Paint() override { Canvas().SetPixel(1, 1, clBlue); }
    };
    auto* dot = new Dot(form.get());
    dot->SetParent(form.get());
    dot->SetBounds(0, 0, 10, 10);
    // The image has the control's size, not the form's, and pixels that Paint leaves alone keep
    // the yellow passed in. Column 10 is one past the last, for which PixelColor gives clNone.
    const QImage img = RenderControl(*dot, clYellow);
    ASSERT_EQ(img.size(), QSize(10, 10));
    EXPECT_FALSE(img.hasAlphaChannel());
    EXPECT_EQ(PixelColor(img, 1, 1), clBlue);
    EXPECT_EQ(PixelColor(img, 5, 5), clYellow);
    EXPECT_EQ(PixelColor(img, 10, 5), clNone);
}

}  // namespace
}  // namespace vxl::ui
