// A control that cannot be used takes no input at all, whichever kind of
// control it is (one built on a hosted Qt widget or one that draws itself)
// and whether it is disabled itself or sits in a disabled group box (which
// leaves the control's own Enabled flag True): a press, a double click, a
// mouse move, a drag or the wheel, given to its window as the window system
// gives them, reaches none of its handlers. Keys typed in the window reach
// none of them either: Qt takes the focus off a control as it or a parent
// is disabled, so they go to the form, which keeps them. Enabled, the same
// press reaches the control, so the presses below do land on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/buttons.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/date_time_picker.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/edit.h"
#include "platform/ui/group_controls.h"
#include "platform/ui/memo.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/range_controls.h"
#include "platform/ui/search_box.h"
#include "platform/ui/std_lists.h"
#include "platform/ui/toggle_switch.h"
#include "platform/ui/tree_view.h"
#include "tests/platform/std_controls_support.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl::ui {
namespace {

using testing::PlaceOn;

class DisabledInputTest : public testing::StdControlTest {};

TEST_F(DisabledInputTest, NoKindOfControlHearsInputWhileDisabled)
{
    const struct Case {
        const char* what;
        std::function<TWinControl*(TForm*)> make;
        bool reachesWhenEnabled = true;
    } cases[] = {
        {"list box",
         [](TForm* f) {
             auto* c = PlaceOn<TListBox>(f, "lst", Rect(20, 20, 180, 120));
             for (const char* s : {"one", "two", "three", "four"}) c->Items().Add(s);
             return c;
         }},
        {"check list box",
         [](TForm* f) {
             auto* c = PlaceOn<TCheckListBox>(f, "ckl", Rect(20, 20, 180, 120));
             for (const char* s : {"one", "two", "three", "four"}) c->Items().Add(s);
             return c;
         }},
        {"edit", [](TForm* f) { return PlaceOn<TCustomEdit>(f, "edt", Rect(20, 20, 180, 44)); }},
        {"search box", [](TForm* f) { return PlaceOn<TSearchBox>(f, "sbx", Rect(20, 20, 180, 44)); }},
        {"mask edit", [](TForm* f) { return PlaceOn<TMaskEdit>(f, "msk", Rect(20, 20, 180, 44)); }},
        {"memo", [](TForm* f) { return PlaceOn<TMemo>(f, "mmo", Rect(20, 20, 180, 120)); }},
        {"combo box",
         [](TForm* f) {
             auto* c = PlaceOn<TComboBox>(f, "cmb", Rect(20, 20, 180, 44));
             for (const char* s : {"one", "two"}) c->Items().Add(s);
             return c;
         }},
        {"button", [](TForm* f) { return PlaceOn<TButton>(f, "btn", Rect(20, 20, 180, 50)); }},
        {"check box", [](TForm* f) { return PlaceOn<TCheckBox>(f, "ckb", Rect(20, 20, 180, 44)); }},
        {"tree view",
         [](TForm* f) {
             auto* c = PlaceOn<TTreeView>(f, "tvw", Rect(20, 20, 180, 120));
             c->Items().Add(nullptr, "root");
             return c;
         }},
        {"date picker", [](TForm* f) { return PlaceOn<TDateTimePicker>(f, "dtp", Rect(20, 20, 180, 44)); }},
        {"scroll bar", [](TForm* f) { return PlaceOn<TScrollBar>(f, "scb", Rect(20, 20, 180, 40)); }},
        {"spin button", [](TForm* f) { return PlaceOn<TSpinButton>(f, "spn", Rect(20, 20, 40, 60)); }},
        {"progress bar", [](TForm* f) { return PlaceOn<TProgressBar>(f, "prb", Rect(20, 20, 180, 40)); }},
        {"data grid", [](TForm* f) { return PlaceOn<TDBGrid>(f, "grd", Rect(20, 20, 180, 120)); }},
        // With no data its buttons are disabled: enabled, a press on one
        // reaches no one either.
        {"navigator", [](TForm* f) { return PlaceOn<TDBNavigator>(f, "nav", Rect(20, 20, 180, 44)); }, false},
        {"toggle switch", [](TForm* f) { return PlaceOn<TToggleSwitch>(f, "tgl", Rect(20, 20, 80, 40)); }},
    };
    // Disabled itself, or inside a disabled plain group box, which leaves
    // the control's own Enabled flag True.
    enum class Way { Itself, InGroupBox };
    for (const Case& c : cases)
        for (const Way way : {Way::Itself, Way::InGroupBox}) {
            SCOPED_TRACE(std::string(c.what) +
                         (way == Way::Itself ? ", disabled itself" : ", in a disabled group box"));
            form = MakeOwned<TForm>(nullptr);
            form->SetBorderStyle(TFormBorderStyle::bsNone);
            form->SetBounds(0, 0, 320, 240);
            TWinControl* control = c.make(form.get());
            TControl* switched = control;
            if (way == Way::InGroupBox) {
                auto* box = PlaceOn<TGroupBox>(form.get(), "grp", Rect(0, 0, 300, 200));
                control->SetParent(box);
                switched = box;
            }
            std::vector<std::string> log;
            testing::LogInput(control, log);
            Show();
            const QPoint middle(control->Width() / 2, control->Height() / 2);

            testing::PressThroughWindow(control->Widget(), middle);
            if (c.reachesWhenEnabled) {
                EXPECT_NE(std::find(log.begin(), log.end(), "down"), log.end())
                    << "enabled, the press reaches it: " << ::testing::PrintToString(log);
            }

            control->SetFocus();
            switched->SetEnabled(false);
            EXPECT_EQ(control->Enabled(), way == Way::InGroupBox);
            log.clear();
            testing::AllInputThroughWindow(control->Widget(), middle);
            EXPECT_EQ(log, std::vector<std::string>{});
            form.reset();
        }
}

}  // namespace
}  // namespace vxl::ui
