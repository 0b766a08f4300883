// The check list draws at most the first 255 characters of an item, however
// many bytes (or UTF-16 units) each takes: the drawn text ends where those
// characters end, for letters of one, two, three and four bytes alike.
#include <gtest/gtest.h>

#include <string>

#include "controls/entry/check_list.h"
#include "platform/ui/canvas.h"
#include "platform/ui/forms.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

std::string Times(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(CheckListText, AnItemIsDrawnUpToItsFirst255Characters)
{
    ui::testing::TestApp();
    auto form = ui::MakeOwned<ui::TForm>(nullptr);
    form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
    form->SetBounds(0, 0, 3200, 100);
    auto* list = new TOvcBasicCheckList(form.get());
    list->SetParent(form.get());
    list->Font().SetName("Segoe UI");
    list->Font().SetHeight(-12);
    list->SetItemHeight(18);
    // Wide enough for 300 of the widest letter below, tall enough for every row.
    list->SetBounds(0, 0, 3100, 80);
    const struct {
        const char* what;
        std::string letter;
    } cases[] = {
        {"one byte", "x"},
        {"two bytes", "\u00E9"},
        {"three bytes", "\u20AC"},
        // Outside the Basic Multilingual Plane: two UTF-16 units each, so a
        // cut at 255 units would draw half as many.
        {"four bytes", "\U0001D538"},
    };
    for (const auto& c : cases) list->Items().Add(Times(c.letter, 300));
    form->Show();
    ui::Application().ProcessMessages();
    const QImage img = ui::RenderControl(*list);
    ui::TCanvas measure;
    measure.Font().Assign(list->Font());
    const ui::TColor window = ui::ColorToRGB(ui::clWindow);

    for (int i = 0; i < list->Count(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ui::TRect r = list->ItemRect(i);
        // The text's ink, right of the box (L + item height).
        int first = -1, last = -1;
        for (int x = r.Left + r.Bottom - r.Top; x < r.Right; ++x)
            for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
                if (ui::PixelColor(img, x, y) != window) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0);
        ASSERT_LT(last, r.Right - 1) << "the list is too narrow to show where the text ends";
        const int drawn = measure.TextWidth(Times(cases[i].letter, 255));
        const int letter = measure.TextWidth(cases[i].letter);
        EXPECT_NEAR(last - first, drawn, letter) << "ink from " << first << " to " << last;
    }
}

}  // namespace
}  // namespace vxl
