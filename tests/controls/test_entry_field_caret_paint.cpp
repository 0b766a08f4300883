// The entry field's caret place, its zero hidden until the field is
// modified, and control characters inside the selection.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "controls/entry/entry_field.h"
#include "platform/ui/canvas.h"
#include "platform/ui/render.h"
#include "tests/controls/entry_field_test_kind.h"

namespace vxl {
namespace {

using testing::EntryFieldFixture;

int CaretX(testing::TTestField& f, int index)
{
    f.SetCaretIndex(index);
    return f.Caret().Position().X;
}

int TextWidth(testing::TTestField& f, const std::string& text)
{
    ui::TCanvas c;
    c.Font().Assign(f.Font());
    return c.TextWidth(text);
}

// The caret stands after the characters before it: it moves by their width,
// the left line's width moves it further in, and a block caret (overwrite)
// stands one pixel further toward the text than the insert bar.
TEST_F(EntryFieldFixture, TheCaretStandsAfterTheCharactersBeforeIt)
{
    field->SetText(u"Wide text");
    const int start = CaretX(*field, 0);
    for (const int index : {1, 4, 9}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CaretX(*field, index) - start, TextWidth(*field, std::string("Wide text").substr(0, index)));
    }

    TOvcBorder& left = field->Borders().LeftBorder();
    left.SetEnabled(true);
    left.SetPenWidth(2);
    ASSERT_TRUE(field->SetFocus());
    const int thin = CaretX(*field, 4);
    left.SetPenWidth(6);
    EXPECT_EQ(CaretX(*field, 4) - thin, 4);

    field->SetInsertMode(true);
    const int bar = CaretX(*field, 4);
    field->SetInsertMode(false);
    EXPECT_EQ(CaretX(*field, 4) - bar, 1);
}

// With zdHideUntilModified the zero shows blank while the field is not
// focused and was never modified; once the user modified it, it shows for
// good, though the next entry clears Modified.
TEST_F(EntryFieldFixture, AZeroHiddenUntilModifiedShowsOnceTheUserModifiedIt)
{
    controller->SetEntryOptions({});
    other->Model().SetDataType(fsubDouble);
    other->SetText(u"0.00");
    other->SetZeroDisplay(TZeroDisplay::zdHideUntilModified);
    EXPECT_EQ(other->DisplayString(), u"    ") << "never modified";
    ASSERT_TRUE(other->SetFocus());
    EXPECT_EQ(other->DisplayString(), u"0.00") << "focused";
    ASSERT_TRUE(field->SetFocus());
    EXPECT_EQ(other->DisplayString(), u"    ") << "entered and left unmodified";

    ASSERT_TRUE(other->SetFocus());
    other->SetModified(true);
    ASSERT_TRUE(field->SetFocus());
    EXPECT_EQ(other->DisplayString(), u"0.00") << "modified";
    ASSERT_TRUE(other->SetFocus());
    EXPECT_FALSE(other->Modified());
    ASSERT_TRUE(field->SetFocus());
    EXPECT_EQ(other->DisplayString(), u"0.00") << "entered again and left";

    // zdHide hides it whatever the user did.
    other->SetZeroDisplay(TZeroDisplay::zdHide);
    EXPECT_EQ(other->DisplayString(), u"    ");
}

// Selected control characters keep their own text colour, on the
// selection's background.
TEST_F(EntryFieldFixture, SelectedControlCharactersKeepTheirColourOnTheHighlight)
{
    other->SetText(std::u16string(u"ab") + char16_t(2) + u"cd");
    other->SetControlCharColor(ui::clLime);
    ASSERT_TRUE(other->SetFocus(ui::TFocusReason::frTab));
    ASSERT_EQ(other->SelectionLength(), 5);
    const QImage img = ui::RenderControl(*other);
    const ui::TColor highlight = ui::ColorToRGB(other->EFColors().Highlight().BackColor());
    int lime = 0, limeBesideHighlight = 0;
    for (int y = 1; y + 1 < img.height(); ++y)
        for (int x = 1; x + 1 < img.width(); ++x) {
            if (ui::PixelColor(img, x, y) != ui::clLime) continue;
            ++lime;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (ui::PixelColor(img, x + dx, y + dy) == highlight) {
                    ++limeBesideHighlight;
                    break;
                }
        }
    EXPECT_GT(lime, 5);
    EXPECT_GT(limeBesideHighlight, 2);
}

}  // namespace
}  // namespace vxl
