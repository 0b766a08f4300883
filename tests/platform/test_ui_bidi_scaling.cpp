#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl::ui {
namespace {

class BiDiScalingTest : public ::testing::Test {
protected:
    void SetUp() override { testing::TestApp(); }
    void TearDown() override { Screen().SetPixelsPerInch(0); }
};

TEST_F(BiDiScalingTest, TheModeDecidesAlignmentAndReading)
{
    const struct {
        TBiDiMode mode;
        bool alignment;
        bool reading;
    } cases[] = {
        {TBiDiMode::bdLeftToRight, false, false},
        {TBiDiMode::bdRightToLeft, true, true},
        {TBiDiMode::bdRightToLeftNoAlign, false, true},
        {TBiDiMode::bdRightToLeftReadingOnly, false, true},
    };
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    auto* c = new TCustomControl(form.get());
    c->SetParent(form.get());
    for (const auto& k : cases) {
        c->SetBiDiMode(k.mode);
        EXPECT_EQ(c->UseRightToLeftAlignment(), k.alignment) << static_cast<int>(k.mode);
        EXPECT_EQ(c->UseRightToLeftReading(), k.reading) << static_cast<int>(k.mode);
        EXPECT_EQ(c->Widget()->layoutDirection(), k.reading ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

TEST_F(BiDiScalingTest, ChildrenFollowTheirParentUntilTheyHaveAModeOfTheirOwn)
{
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    auto* outer = new TCustomControl(form.get());
    outer->SetParent(form.get());
    auto* inner = new TCustomControl(form.get());
    inner->SetParent(outer);
    auto* own = new TCustomControl(form.get());
    own->SetParent(outer);
    own->SetBiDiMode(TBiDiMode::bdLeftToRight);
    EXPECT_FALSE(own->ParentBiDiMode());

    form->SetBiDiMode(TBiDiMode::bdRightToLeft);
    EXPECT_EQ(outer->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(inner->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(inner->Widget()->layoutDirection(), Qt::RightToLeft);
    // Qt hands nothing down by itself: the one that keeps its own mode stays.
    EXPECT_EQ(own->BiDiMode(), TBiDiMode::bdLeftToRight);
    EXPECT_EQ(own->Widget()->layoutDirection(), Qt::LeftToRight);

    // A control put on a right-to-left parent takes the parent's mode;
    // ParentBiDiMode set again takes it back.
    auto* late = new TCustomControl(form.get());
    late->SetParent(outer);
    EXPECT_TRUE(late->UseRightToLeftAlignment());
    own->SetParentBiDiMode(true);
    EXPECT_EQ(own->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(GetOrdProp(*own, "BiDiMode"), static_cast<int>(TBiDiMode::bdRightToLeft));
}

TEST_F(BiDiScalingTest, ChangeScaleScalesBoundsAndOwnFonts)
{
    TOwned<TForm> form = MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 400, 300);
    form->Font().SetHeight(-11);
    auto* box = new TCustomControl(form.get());
    box->SetParent(form.get());
    box->SetBounds(10, 20, 101, 51);
    auto* follower = new TCustomControl(form.get());
    follower->SetParent(box);
    follower->SetBounds(3, 3, 33, 13);
    auto* own = new TCustomControl(form.get());
    own->SetParent(box);
    own->Font().SetHeight(-13);
    auto* fixed = new TCustomControl(form.get());
    fixed->SetParent(box);
    fixed->SetBounds(1, 1, 20, 20);
    TControlStyle style = fixed->ControlStyle();
    style.insert(TControlStyleItem::csFixedHeight);
    fixed->SetControlStyle(style);
    // Kept at its distance to the right edge when the box is resized.
    auto* anchored = new TCustomControl(form.get());
    anchored->SetParent(box);
    anchored->SetBounds(80, 4, 20, 10);
    anchored->SetAnchors({TAnchorKind::akTop, TAnchorKind::akRight});

    form->ChangeScale(3, 2);
    EXPECT_EQ(form->ClientWidth(), 600);
    EXPECT_EQ(form->ClientHeight(), 450);
    // Right and bottom edges are scaled, so neighbours stay neighbours.
    EXPECT_EQ(box->BoundsRect(), Rect(15, 30, 167, 107));
    EXPECT_EQ(follower->BoundsRect(), Rect(5, 5, 54, 24));
    EXPECT_EQ(fixed->BoundsRect(), Rect(2, 2, 32, 22));
    EXPECT_EQ(anchored->BoundsRect(), Rect(120, 6, 150, 21));
    EXPECT_EQ(form->Font().Height(), -17);
    EXPECT_EQ(follower->Font().Height(), -17);
    EXPECT_EQ(own->Font().Height(), -20);
    // The anchors measure from the scaled place.
    box->SetWidth(box->Width() + 10);
    EXPECT_EQ(anchored->Left(), 130);
}

// A form built as the program builds its windows: its controls are made in
// its constructor, in pixels of the density it was designed for.
class DesignedForm : public TForm {
public:
    DesignedForm(TComponent* owner, int designed, bool scaled) : TForm(owner)
    {
        SetPixelsPerInch(designed);
        SetScaled(scaled);
        SetBorderStyle(TFormBorderStyle::bsNone);
        SetBounds(0, 0, 200, 100);
        Font().SetHeight(-11);
        child = new TCustomControl(this);
        child->SetParent(this);
        child->SetBounds(8, 8, 80, 24);
    }
    void Loaded() override
    {
        TForm::Loaded();
        loadedWidth = child->Width();
    }
    TCustomControl* child = nullptr;
    int loadedWidth = 0;
};

TEST_F(BiDiScalingTest, AFormDesignedForAnotherDensityIsScaledBeforeItsControlsLoad)
{
    Screen().SetPixelsPerInch(144);
    EXPECT_EQ(Screen().PixelsPerInch(), 144);
    const struct {
        int designed;
        bool scaled;
        int width;
        int ppi;
    } cases[] = {
        {96, true, 120, 144},
        {144, true, 80, 144},
        {96, false, 80, 96},
        {192, true, 60, 144},
    };
    for (const auto& c : cases) {
        TOwned<DesignedForm> f = MakeOwned<DesignedForm>(nullptr, c.designed, c.scaled);
        EXPECT_EQ(f->child->Width(), c.width) << c.designed << " " << c.scaled;
        EXPECT_EQ(f->loadedWidth, c.width) << c.designed;
        EXPECT_EQ(f->PixelsPerInch(), c.ppi) << c.designed;
        // The child's pixels are now meant for the screen's density.
        EXPECT_EQ(f->child->CurrentPPI(), c.scaled ? 144 : 96) << c.designed;
        EXPECT_EQ(f->child->ScaleValue(8), c.scaled ? 12 : 8) << c.designed;
    }
    // A control made later in pixels of 96 per inch and put on the scaled
    // form is scaled to its density.
    TOwned<DesignedForm> f = MakeOwned<DesignedForm>(nullptr, 96, true);
    auto* late = new TCustomControl(f.get());
    late->SetBounds(8, 40, 80, 24);
    late->SetParent(f.get());
    EXPECT_EQ(late->BoundsRect(), Rect(12, 60, 132, 96));
    EXPECT_EQ(late->CurrentPPI(), 144);
    Screen().SetPixelsPerInch(0);
    EXPECT_EQ(Screen().PixelsPerInch(), 96);
}

}  // namespace
}  // namespace vxl::ui
