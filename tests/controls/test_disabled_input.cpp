// The entry and panel controls with handling of their own for the mouse and
// the keys: disabled, a press, a double click, a mouse move, a drag or the
// wheel given to their window as the window system gives them reaches none
// of their handlers, and neither do keys typed in the window (Qt takes the
// focus off a control as it is disabled; the form keeps the keys). Enabled,
// the same press reaches each, so the presses land.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/entry/flex_edit.h"
#include "controls/panels/button.h"
#include "controls/panels/date_time_picker.h"
#include "controls/panels/page_control.h"
#include "controls/panels/panel.h"
#include "platform/ui/forms.h"
#include "tests/controls/entry_field_test_kind.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl {
namespace {

template <class T>
T* Place(ui::TForm* form, int width, int height)
{
    auto* c = ui::Construct<T>(form);
    c->SetParent(form);
    c->SetBounds(20, 20, width, height);
    return c;
}

TEST(ControlsDisabledInput, NoEntryOrPanelControlHearsInputWhileDisabled)
{
    ui::testing::TestApp();
    const struct Case {
        const char* what;
        std::function<ui::TWinControl*(ui::TForm*)> make;
    } cases[] = {
        {"flex edit", [](ui::TForm* f) { return Place<TO32FlexEdit>(f, 180, 24); }},
        {"date picker", [](ui::TForm* f) { return Place<TRzDateTimePicker>(f, 180, 24); }},
        {"entry field", [](ui::TForm* f) { return Place<testing::TTestField>(f, 180, 24); }},
        {"button", [](ui::TForm* f) { return Place<TRzButton>(f, 120, 30); }},
        {"panel", [](ui::TForm* f) { return Place<TRzPanel>(f, 180, 100); }},
        {"page control", [](ui::TForm* f) { return Place<TRzPageControl>(f, 180, 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ui::MakeOwned<ui::TForm>(nullptr);
        form->SetBorderStyle(ui::TFormBorderStyle::bsNone);
        form->SetBounds(0, 0, 320, 240);
        ui::TWinControl* control = c.make(form.get());
        std::vector<std::string> log;
        ui::testing::LogInput(control, log);
        ASSERT_TRUE(ui::testing::ShowAndActivate(form.get()));
        const QPoint middle(control->Width() / 2, control->Height() / 2);

        ui::testing::PressThroughWindow(control->Widget(), middle);
        EXPECT_NE(std::find(log.begin(), log.end(), "down"), log.end())
            << "enabled, the press reaches it: " << ::testing::PrintToString(log);

        control->SetFocus();
        control->SetEnabled(false);
        log.clear();
        ui::testing::AllInputThroughWindow(control->Widget(), middle);
        EXPECT_EQ(log, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vxl
