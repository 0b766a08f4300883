// Pictures as published properties, and the rules for when a description
// of a control keeps a property.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls/entry/carets.h"
#include "controls/entry/component_bases.h"
#include "controls/entry/flex_edit.h"
#include "controls/entry/meter.h"
#include "controls/panels/button.h"
#include "controls/panels/panel.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/forms.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Each test gets a new form without an owner. The controls are constructed with that form as their
// owner, so the tests keep plain pointers and free nothing themselves.
class PublishedPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        form = ui::MakeOwned<ui::TForm>(nullptr);
    }
    ui::TOwned<ui::TForm> form;
};

TEST_F(PublishedPropertiesTest, PicturesAreSetThroughTheirProperties)
{
    auto* edit = ui::Construct<TO32FlexEdit>(form.get());
    edit->SetParent(form.get());
    auto* button = ui::Construct<TRzBitBtn>(form.get());
    button->SetParent(form.get());
    auto* meter = ui::Construct<TOvcMeter>(form.get());
    TOvcCaret caret;
    ui::TBitmap picture(12, 7);

    struct Case {
        ui::TPersistent* object;
        const char* name;
        // Returns a reference, because the loop compares addresses. The lambdas spell out their
        // return type for the same reason: a deduced type would be a copy, and the reference to it
        // would dangle.
        std::function<const ui::TBitmap&()> held;
    };
    for (const Case& c : {Case{edit, "ButtonGlyph", [&]() -> const ui::TBitmap& { return edit->ButtonGlyph(); }},
                          Case{button, "Glyph", [&]() -> const ui::TBitmap& { return button->Glyph(); }},
                          Case{&caret, "Bitmap", [&]() -> const ui::TBitmap& { return caret.Bitmap(); }},
                          Case{meter, "UsedImage", [&]() -> const ui::TBitmap& { return meter->UsedImage(); }},
                          Case{meter, "UnusedImage", [&]() -> const ui::TBitmap& { return meter->UnusedImage(); }}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ui::IsPublishedProp(*c.object, c.name));
        // The picture is 12 x 7, with unequal sides, so a swapped width and height would show up
        // in the next two checks.
        ui::SetObjectProp(*c.object, c.name, &picture);
        EXPECT_EQ(c.held().Width(), 12);
        EXPECT_EQ(c.held().Height(), 7);
        EXPECT_NE(&c.held(), &picture) << "a copy, not the caller's bitmap";
        EXPECT_EQ(ui::GetObjectProp(*c.object, c.name), &c.held());
        ui::TFont notAPicture;
        // A font is an object too, but of the wrong class, so the setter has to check the class
        // and throw instead of taking any object.
        EXPECT_THROW(ui::SetObjectProp(*c.object, c.name, &notAPicture), ui::EPropertyError);
    }
    // No picture: the edit's button shows none, the caret keeps its own.
    ui::SetObjectProp(*edit, "ButtonGlyph", nullptr);
    EXPECT_TRUE(edit->ButtonGlyph().Empty());
    ui::SetObjectProp(caret, "Bitmap", nullptr);
    // The 12 is the width of the picture set in the loop above, so this check depends on the loop
    // having run first.
    EXPECT_EQ(caret.Bitmap().Width(), 12);
}

TEST_F(PublishedPropertiesTest, StoredOnlyWhileItsRuleHolds)
{
    auto* button = ui::Construct<TRzBitBtn>(form.get());
    for (const char* name : {"Glyph", "NumGlyphs", "Cancel", "Default", "ModalResult"}) {
        SCOPED_TRACE(name);
        // Each pass goes through bkCustom first, so a name starts from the same state whatever
        // kind the pass before left behind.
        button->SetKind(TBitBtnKind::bkCustom);
        EXPECT_TRUE(ui::IsStoredProp(*button, name));
        button->SetKind(TBitBtnKind::bkCancel);
        EXPECT_FALSE(ui::IsStoredProp(*button, name));
    }
    EXPECT_TRUE(ui::IsStoredProp(*button, "Kind"));
    // The last pass left the kind at bkCancel, which supplies this caption. While the caption
    // equals the kind's own it is not stored; "Stop" differs and is.
    EXPECT_EQ(button->Caption(), "Cancel");
    EXPECT_FALSE(ui::IsStoredProp(*button, "Caption"));
    button->SetCaption("Stop");
    EXPECT_TRUE(ui::IsStoredProp(*button, "Caption"));
    button->SetKind(TBitBtnKind::bkCustom);
    button->SetCaption("");
    EXPECT_FALSE(ui::IsStoredProp(*button, "Caption"));

    auto* box = ui::Construct<TRzGroupBox>(form.get());
    EXPECT_FALSE(ui::IsStoredProp(*box, "CaptionFont")) << "a copy of Font";
    box->Font().SetSize(11);
    EXPECT_FALSE(ui::IsStoredProp(*box, "CaptionFont"));
    // Writing to the caption font itself ends the copying. A new size for Font, as above, changes
    // both fonts and leaves the property unstored.
    box->CaptionFont().SetSize(14);
    EXPECT_TRUE(ui::IsStoredProp(*box, "CaptionFont")) << "set apart";

    auto* edit = ui::Construct<TO32FlexEdit>(form.get());
    edit->SetParent(form.get());
    EXPECT_FALSE(ui::IsStoredProp(*edit, "LabelInfo.OffsetX"));
    // Showing the label is what makes its offsets worth storing; the dotted name reaches the
    // property inside LabelInfo.
    edit->LabelInfo().SetVisible(true);
    EXPECT_TRUE(ui::IsStoredProp(*edit, "LabelInfo.OffsetX"));
    EXPECT_TRUE(ui::IsStoredProp(*edit, "LabelInfo.OffsetY"));
    EXPECT_TRUE(ui::IsStoredProp(*edit, "Text")) << "no rule: always";
}

}  // namespace
}  // namespace vxl
