// The flexible edits of the program's dialogs keep one line: the group name
// of the export-group dialog and every field of the astrometry header
// editor. (The main window's folder edits have a test of their own.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ui/ast_headers_form.h"
#include "app/ui/import_group_form.h"
#include "controls/entry/flex_edit.h"
#include "platform/ui/forms.h"
#include "tests/app/installation_scope.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

// Each edit allows one line, and shows one while focused and under the
// mouse.
void ExpectOneLine(const ui::TForm& form, const std::vector<TO32FlexEdit*>& edits)
{
    for (TO32FlexEdit* e : edits) {
        SCOPED_TRACE(form.Name() + "." + e->Name());
        EXPECT_EQ(e->EditLines().MaxLines(), 1);
        EXPECT_EQ(e->EditLines().FocusedLines(), 1);
        EXPECT_EQ(e->EditLines().MouseOverLines(), 1);
    }
}

TEST(ProgramEdits, TheDialogsFlexibleEditsKeepOneLine)
{
    ui::testing::TestApp();
    const testing::InstallationScope scope;
    // The dialogs' forms keep their state under the installation: a private
    // one, never the user's.
    const testing::TempFolder tmp;
    const std::string root = tmp.MakeDir("VXLv12");
    tmp.MakeDir("VXLv12/IniFiles/Forms");
    ASSERT_TRUE(LoadRootDirs(root, true));
    const struct {
        const char* what;
        std::function<void()> check;
    } forms[] = {
        {"export group",
         [] {
             auto d = ui::MakeOwned<TfrmImportGroup>(nullptr);
             ExpectOneLine(*d, {d->flxGroupName});
         }},
        {"header editor",
         [] {
             auto d = ui::MakeOwned<TfrmAstHeaders>(nullptr);
             ExpectOneLine(*d, {d->flxMPCCode, d->flxMPCObservatory, d->flxMPCSubmitter, d->flxMPCObservers,
                                d->flxMPCMeasurers, d->flxMPCAperture, d->flxMPCDesign, d->flxMPCFRatio,
                                d->flxMPCDetector, d->flxMPCComments, d->flxMPCEmail, d->flxUserEmail});
         }},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        f.check();
    }
}

}  // namespace
}  // namespace vxl
