// The settings memo of the Review page: bound to "settings" while a profile
// table is open, shown by a double click on the grid, read-only as the page
// uses it; and, made editable, it posts or cancels the edit, and a post that
// fails is reported and leaves the row as it was.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include "tests/app/review_page_rig.h"

namespace vxl {
namespace {

class ReviewPageMemo : public testing::ReviewPageRig {
protected:
    // Double-clicks the grid's first row; action runs on the memo window if
    // one shows (and must close it). Returns whether one showed.
    bool DoubleClickFirstRow(std::function<void(TOvcfrmMemoDlg&)> action)
    {
        bool shown = false;
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* f = dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(modal));
            if (!f) return;
            shown = true;
            action(*f);
        });
        auto* view = static_cast<QTableView*>(page->dbgrdGeneric->HostedWidget());
        ui::testing::MouseDoubleClick(view->viewport(), {20, 8});
        QApplication::processEvents();  // the guard above, when nothing showed
        return shown;
    }
    static void Close(TOvcfrmMemoDlg& f) { f.btnCancel->PerformClick(); }
    std::string SettingsOf(const std::string& name) const
    {
        return Scalar("settings.sdb", "SELECT CAST(Settings AS TEXT) FROM profiles WHERE ProfileName = '" + name + "'")
            .AsString();
    }
};

TEST_F(ReviewPageMemo, ADoubleClickShowsTheRowsSettingsReadOnly)
{
    Show("settings", "profiles");
    EXPECT_EQ(page->dbmdSettings->DataSource(), &vxl->dmSQL()->dsGeneric);
    EXPECT_EQ(page->dbmdSettings->DataField(), "settings");
    const bool shown = DoubleClickFirstRow([](TOvcfrmMemoDlg& f) {
        EXPECT_EQ(f.Memo->Lines().Text(), "[PROFILE]\nName=Away\n");  // "Away" sorts first
        EXPECT_TRUE(f.Memo->ReadOnly());
        EXPECT_FALSE(f.btnOK->Visible());
        EXPECT_EQ(f.btnCancel->Caption(), "Close");
        EXPECT_EQ(f.Height(), 640);
        EXPECT_EQ(f.Width(), 480);
        Close(f);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(SettingsOf("Away"), "[PROFILE]\r\nName=Away");
}

TEST_F(ReviewPageMemo, EveryOtherChoiceUnbindsIt)
{
    const auto unbound = [this](const char* what) {
        EXPECT_EQ(page->dbmdSettings->DataSource(), nullptr) << what;
        EXPECT_FALSE(DoubleClickFirstRow(Close)) << what;
    };
    Show("settings", "profiles");
    Choose(page->cmbxIndex, "Profile");  // the same index again
    unbound("index chosen");
    Show("settings", "transforms");
    unbound("other table");
    Show("settings", "lastprofile");
    EXPECT_EQ(page->dbmdSettings->DataSource(), &vxl->dmSQL()->dsGeneric);
    Show("aavso", "aavso_header");
    unbound("AAVSO table");
}

TEST_F(ReviewPageMemo, MadeEditableItPostsOrCancelsAndAFailedPostLeavesTheRow)
{
    page->dbmdSettings->SetReadOnly(false);
    Show("settings", "profiles");
    EXPECT_TRUE(DoubleClickFirstRow([](TOvcfrmMemoDlg& f) {
        f.Memo->Editor()->setPlainText("[PROFILE]\nName=Away at last\n");
        f.btnOK->PerformClick();
    }));
    EXPECT_EQ(SettingsOf("Away"), "[PROFILE]\r\nName=Away at last\r\n");
    EXPECT_EQ(page->GenericTable().State(), db::TDataSetState::dsBrowse);

    EXPECT_TRUE(DoubleClickFirstRow(Close));
    EXPECT_EQ(SettingsOf("Away"), "[PROFILE]\r\nName=Away at last\r\n");

    Exec("settings.sdb",
         "CREATE TRIGGER keep BEFORE UPDATE ON profiles BEGIN SELECT RAISE(ABORT, 'profiles are kept'); END");
    EXPECT_TRUE(DoubleClickFirstRow([](TOvcfrmMemoDlg& f) {
        f.Memo->Editor()->setPlainText("lost");
        f.btnOK->PerformClick();
    }));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("profiles are kept"), std::string::npos) << boxes[0];
    EXPECT_EQ(SettingsOf("Away"), "[PROFILE]\r\nName=Away at last\r\n");
    EXPECT_EQ(page->GenericTable().State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(page->GenericTable().FieldByName("ProfileName").AsString(), "Away");
}

}  // namespace
}  // namespace vxl
