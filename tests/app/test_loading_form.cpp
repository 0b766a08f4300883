// The waiting window shown while databases open: its texts are read whole.
// The faces standing in for the Windows ones are wider than those, so a header
// or a wait line of the Windows heights would run past the window or below its
// label; this checks with the faces the window really gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/ui/loading_form.h"
#include "platform/ui/canvas.h"
#include "platform/ui/render.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// With VXL_SCREENSHOT_DIR set, the window as drawn is kept there.
void Keep(ui::TControl& control, const std::string& name)
{
    const char* dir = std::getenv("VXL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    ASSERT_TRUE(ui::RenderControl(control).save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

// The rectangle a text takes in the label's font, as the label draws it.
ui::TRect Measured(ui::TLabel& label, const std::string& text)
{
    ui::TCanvas measure;
    measure.Font().Assign(label.Font());
    unsigned flags = ui::DT_CALCRECT | ui::DT_EXPANDTABS;
    ui::TRect r = ui::Rect(0, 0, 0, 0);
    if (label.WordWrap()) {
        flags |= ui::DT_WORDBREAK | ui::DT_CENTER;
        r = ui::Rect(0, 0, label.Width(), 0);
    }
    measure.DrawText(text, r, flags);
    return r;
}

TEST(LoadingWindow, EveryHeaderItShowsFitsTheWindowAndIsCentred)
{
    ui::testing::TestApp();
    // The start-up's header, and the one the window is made with (the AAVSO
    // import and the Review page show it unchanged).
    int shot = 0;
    for (const char* header : {"Opening databases...", "Initializing Databases..."}) {
        SCOPED_TRACE(header);
        ui::TOwned<TfrmLoading> w(ui::Construct<TfrmLoading>(nullptr));
        w->Label1->SetCaption(header);
        w->CenterHeader();
        const ui::TRect text = Measured(*w->Label1, header);
        EXPECT_LE(text.Width(), w->Label1->Width());
        EXPECT_GE(w->Label1->Left(), 0);
        EXPECT_LE(w->Label1->Left() + w->Label1->Width(), w->ClientWidth());
        EXPECT_LE(w->Label1->Top() + text.Height(), w->Label2->Top());
        EXPECT_LE(std::abs(w->Label1->Left() - (w->ClientWidth() - w->Label1->Left() - w->Label1->Width())), 1);
        Keep(*w, "loading_window_" + std::to_string(++shot));
    }
}

TEST(LoadingWindow, TheWaitLineWrapsInsideItsLabel)
{
    ui::testing::TestApp();
    ui::TOwned<TfrmLoading> w(ui::Construct<TfrmLoading>(nullptr));
    ASSERT_TRUE(w->Label2->WordWrap());
    const ui::TRect text = Measured(*w->Label2, w->Label2->Caption());
    EXPECT_LE(text.Width(), w->Label2->Width());
    EXPECT_LE(text.Height(), w->Label2->Height());
    EXPECT_LE(w->Label2->Top() + w->Label2->Height(), w->ClientHeight());
}

}  // namespace
}  // namespace vxl
