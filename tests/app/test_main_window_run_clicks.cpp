// The two file lists of the main window under a run: a run reads the ticks
// of the core-files list and of the astrometry list, and both lists are
// disabled while it runs. Clicks given to the window as the mouse gives
// them, in the box and on the text of every item of both lists, from inside
// the run (a call posted to the event queue that the run lets turn), change
// no tick and no other control's state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/import/export_groups.h"
#include "app/ui/astrometry_list.h"
#include "app/ui/export_groups_view.h"
#include "platform/ui/application.h"
#include "tests/app/main_window_sandbox.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl {
namespace {

using testing::DuringRun;
using testing::MainWindowSandbox;
using testing::TTestCarryover;

bool Running(const TTestCarryover& w) { return const_cast<TTestCarryover&>(w).Engine().Running; }


std::vector<bool> Ticks(const TOvcBasicCheckList& list)
{
    std::vector<bool> t;
    for (int i = 0; i < list.Count(); ++i) t.push_back(list.Selected(i));
    return t;
}

// The names of the window's controls that can be used now, among those a
// click on a list could change.
std::vector<std::string> UsableControls(TTestCarryover& w)
{
    std::vector<std::string> names;
    for (ui::TControl* c : std::vector<ui::TControl*>{
             w.cklstCoreFiles, w.btnProcessCoreFiles, w.btnAbortCoreFiles, w.btnSetHeader, w.cklstAstrometry,
             w.btnAddAstrometry, w.btnDeleteAstrometry, w.btnSelectAstrometry, w.btnClearAstrometry,
             w.btnProcessAstrometry, w.btnAbortAstrometry})
        if (c->Enabled() && c->Widget()->isEnabled()) names.push_back(c->Name());
    return names;
}

// A click (press and release) and a double click at dx pixels right of the
// left end of each item, through the window; each point is checked to lie
// on the list.
void ClickEveryItem(TTestCarryover& w, TOvcBasicCheckList& list, int dx)
{
    QWidget* window = w.Widget();
    for (int i = 0; i < list.Count(); ++i) {
        const ui::TRect r = list.ItemRect(i);
        const QPoint at(r.Left + dx, (r.Top + r.Bottom) / 2);
        const QWidget* under = window->childAt(list.Widget()->mapTo(window, at));
        ASSERT_TRUE(under && list.Widget()->isAncestorOf(under)) << list.Name() << " item " << i << " is not shown";
        ui::testing::PressThroughWindow(list.Widget(), at);
        ui::testing::DoubleClickThroughWindow(list.Widget(), at);
    }
}

TEST(MainWindowRunClicks, ClicksOnTheDisabledFileListsChangeNothingDuringARun)
{
    // Every kind whose run lets the event queue turn outside its questions:
    // the camera and telescope runs turn it only inside their own modal
    // boxes and file dialog, which keep the mouse from the window. Both lists
    // are disabled during any run; the core-files and astrometry runs read
    // them, and a click on the astrometry list used to set its box's buttons
    // as if no run were going on.
    struct Case {
        const char* what;
        std::function<ui::TControl*(MainWindowSandbox&, TTestCarryover&)> prepare;  // the Import button
    } cases[] = {
        {"core files", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessCoreFiles; }},
        {"astrometry", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessAstrometry; }},
        {"export sets",
         [](MainWindowSandbox& sb, TTestCarryover& w) {
             TExportGroups groups;
             auto g = std::make_unique<TCommonGroup>();
             g->APath = sb.PhotometryDir();
             g->AName = "Eros";
             g->FileList = {"2024-03-10_Eros_SESS.ini"};
             groups.Add(std::move(g));
             EXPECT_TRUE(w.exportsView->MergeGroups(groups));
             w.rbtnUser->SetChecked(true);
             w.DBSelected(w.rbtnUser);
             return w.btnProcessExports;
         }},
        {"profiles", [](MainWindowSandbox&, TTestCarryover& w) { return w.btnProcessProfiles; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = sb.OpenWindow();
        ASSERT_FALSE(w.StartupFailed());
        ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
        w.flxV10Path->SetText(sb.v10);
        w.flxV12Path->SetText(sb.databases);
        w.ckbxMarkProcessed->SetChecked(false);
        w.cklstCoreFiles->SetSelected(0, true);
        w.cklstCoreFiles->SetSelected(2, true);
        sb.Open("astrometry.sdb")->ExecSQL("INSERT INTO headers (HeaderID, Name) VALUES (1, 'Home')");
        w.astImporter->AstHeader.HeaderName = "Home";
        const std::string dir = sb.v10 + "Astrometry/";
        w.astView->AddFiles({dir + "Eros_AST.ini", dir + "LongName_AST.ini", dir + "Vesta_AST.ini"});
        w.cklstAstrometry->SetSelected(1, false);
        ui::TControl* import = c.prepare(sb, w);
        w.SetControlStates(nullptr);
        ASSERT_TRUE(import->Enabled());
        w.pgcImportFiles->SetActivePage(w.tsAstrometry);
        const std::vector<bool> coreTicks = Ticks(*w.cklstCoreFiles);
        const std::vector<bool> astTicks = Ticks(*w.cklstAstrometry);
        ASSERT_EQ(coreTicks, (std::vector<bool>{true, false, true, false}));
        ASSERT_EQ(astTicks, (std::vector<bool>{true, false, true}));

        const bool acted = DuringRun(
            w, [&] { return Running(w) && !w.cklstCoreFiles->Enabled() && !w.cklstAstrometry->Enabled(); },
            [&] {
                const std::vector<std::string> usable = UsableControls(w);
                for (TOvcBasicCheckList* list : {w.cklstCoreFiles, w.cklstAstrometry})
                    for (const auto& [where, dx] : {std::pair{"box", list->ItemHeight() / 2},
                                                    std::pair{"text", list->ItemHeight() + 20}}) {
                        SCOPED_TRACE(list->Name() + ", " + where + " of every item");
                        ClickEveryItem(w, *list, dx);
                        EXPECT_EQ(Ticks(*w.cklstCoreFiles), coreTicks);
                        EXPECT_EQ(Ticks(*w.cklstAstrometry), astTicks);
                        EXPECT_EQ(UsableControls(w), usable);
                    }
            },
            [&] { ui::testing::PressThroughWindow(import->Widget(), QPoint(10, 10)); });
        ASSERT_TRUE(acted) << ::testing::PrintToString(sb.Messages());
        EXPECT_EQ(Ticks(*w.cklstCoreFiles), coreTicks) << "after the run, what the next Import reads";
    }
}

}  // namespace
}  // namespace vxl
