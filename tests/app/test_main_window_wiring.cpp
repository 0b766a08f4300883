// The features built as classes of their own, reached through the main
// window's own controls: the Review page, the equipment import, the export
// groups and the astrometry list.
#include <QApplication>

#include <fstream>

#include "app/import/equipment_importer.h"
#include "app/ui/astrometry_list.h"
#include "app/ui/export_groups_view.h"
#include "app/ui/import_group_form.h"
#include "app/ui/review_page.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/text_file.h"
#include "tests/app/golden_tables.h"
#include "tests/app/main_window_sandbox.h"

namespace vxl::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows Query(const MainWindowSandbox& sb, const std::string& file, const std::string& sql)
{
    return RowTexts(*sb.Open(file), sql);
}

// Points the path edits at the sandbox's version 10 tree and databases.
void UseSandboxFolders(MainWindowSandbox& sb, TTestCarryover& w)
{
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
}

TEST(MainWindowWiring, ReviewPageFillsTheReviewTabAndShowsTheAsteroids)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    ASSERT_NE(w.ReviewPage, nullptr);
    for (const auto& m : sb.Messages()) EXPECT_EQ(m.find("already exists"), std::string::npos) << m;
    EXPECT_EQ(w.ReviewPage->Parent(), w.tsReview);
    EXPECT_EQ(w.ReviewPage->CurrentDB, "asteroids");
    EXPECT_FALSE(w.ReviewPage->DoAA);
    EXPECT_GT(w.ReviewPage->cmbxDBs->Items().Count(), 1);
    EXPECT_EQ(w.ReviewPage->lblRecords->Caption().rfind("Records: ", 0), 0u);
    EXPECT_NE(w.ReviewPage->lblRecords->Caption(), "Records: 0");
    // Closing frees the page before the data layer it reads.
    EXPECT_TRUE(sb.CloseWindow());
}

// Yes and No at "Commit data to tables" both go on: Yes stores the groups,
// No checks the file and stores nothing; both end with the success message.
TEST(MainWindowWiring, CamerasImportStoresTheChosenGroupFileOnYesAndChecksItOnNo)
{
    struct Case {
        const char* what;
        ui::TModalResult commit;
        Rows stored;
    } cases[] = {
        {"Yes", ui::mrYes, {{"QHY600; mono", "-10", "1"}, {"SBIG ST-8XME", "-20", "1"}}},
        {"No", ui::mrNo, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowSandbox sb;
        TTestCarryover& w = sb.OpenWindow();
        ASSERT_FALSE(w.StartupFailed());
        UseSandboxFolders(sb, w);
        const std::string file = sb.tmp.MakeDir("data/V12Exports/Equipment") + "CameraGroups1.csv";
        std::ofstream(file, std::ios::binary) << "'SBIG ST-8XME';-20;1\r\n\"QHY600; mono\";-10;1\r\n";
        std::ofstream(EquipmentUpdatesFileName(file), std::ios::binary)
            << "UPDATE phsess SET Camera = 'SBIG ST-8XME' WHERE Camera = 'ST8';\r\n";
        sb.answers.push_back(ui::mrYes);     // sessions imported before, backup made
        sb.answers.push_back(c.commit);      // commit to the tables
        sb.answers.push_back({ui::mrOk, {file}});
        sb.requests.clear();

        w.btnProcessCameras->PerformClick();

        EXPECT_EQ(Query(sb, "lookups.sdb", "select Camera, Temp, Binning from cameras order by Camera"), c.stored)
            << ::testing::PrintToString(sb.Messages());
        const std::vector<std::string> said = sb.Messages();
        ASSERT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
        EXPECT_EQ(said[1], "question: Commit data to tables: ON?");
        EXPECT_EQ(said[2], "question: Camera files processed successfully");
    }
}

// The profiles and camera runs choose their files with the window's own
// dialogs, started in the version 10 folders, each taking several files at
// once; the window keeps those folders with its state.
TEST(MainWindowWiring, ProfilesAndCamerasStartTheWindowsDialogsInTheVersion10Folders)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    UseSandboxFolders(sb, w);
    const std::string equipment = sb.tmp.MakeDir("data/V12Exports/Equipment");
    sb.requests.clear();
    sb.answers.push_back(ui::mrYes);  // sessions imported before, backup made
    sb.answers.push_back(ui::mrYes);  // commit to the tables
    w.btnProcessCameras->PerformClick();  // then the dialog is cancelled
    w.btnProcessProfiles->PerformClick();  // the dialog is cancelled
    std::vector<ui::TMessageRequest> opened;
    for (const ui::TMessageRequest& r : sb.requests)
        if (r.Kind == ui::TDialogKind::dkOpenFile) opened.push_back(r);
    ASSERT_EQ(opened.size(), 2u) << ::testing::PrintToString(sb.Messages());
    EXPECT_EQ(opened[0].InitialDir, equipment);
    EXPECT_EQ(opened[0].Filter, "Cameras (CameraGroups*.csv)|CameraGroups*.csv");
    EXPECT_EQ(opened[1].InitialDir, sb.v10);
    EXPECT_EQ(opened[1].Title, "Profile Files from v10");
    EXPECT_TRUE(opened[0].MultiSelect);
    EXPECT_TRUE(opened[1].MultiSelect);
    EXPECT_EQ(w.odlgEquipment->InitialDir(), equipment);
    EXPECT_EQ(w.odlgIniFiles->InitialDir(), sb.v10);

    ASSERT_TRUE(sb.CloseWindow());
    const auto state = rtl::TMemIniFile::FromText(rtl::ReadTextFile(sb.FormsDir() + "Carry.ini"));
    EXPECT_EQ(state->ReadString("Carryover", "odlgEquipment.InitialDir", "<none>"), equipment);
    EXPECT_EQ(state->ReadString("Carryover", "odlgIniFiles.InitialDir", "<none>"), sb.v10);
}

TEST(MainWindowWiring, ExportGroupAddedThroughTheDialogImportsIntoThePrimaryDatabase)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    UseSandboxFolders(sb, w);
    EXPECT_FALSE(w.btnDeleteExports->Enabled());
    EXPECT_FALSE(w.btnProcessExports->Enabled());

    ui::testing::WhenModalShows([&](QWidget*) {
        auto* d = dynamic_cast<TfrmImportGroup*>(ui::TControl::FromWidget(QApplication::activeModalWidget()));
        ASSERT_NE(d, nullptr);
        sb.answers.push_back({ui::mrOk, {sb.PhotometryDir() + "2024-03-10_Eros_SESS.ini"}});
        d->btnAdd->PerformClick();
        d->btnOK->PerformClick();
    });
    sb.requests.clear();
    w.btnAddExports->PerformClick();

    EXPECT_EQ(sb.Messages(), std::vector<std::string>{});
    ASSERT_EQ(w.ExportGroups.Count(), 1);
    EXPECT_TRUE(w.MakeRequest(w.btnProcessExports).HasExportGroups);
    EXPECT_TRUE(w.btnDeleteExports->Enabled());
    EXPECT_TRUE(w.btnClearExports->Enabled());
    EXPECT_FALSE(w.btnProcessExports->Enabled());  // no target chosen yet
    w.rbtnPrimary->SetChecked(true);
    w.DBSelected(w.rbtnPrimary);
    ASSERT_TRUE(w.btnProcessExports->Enabled());

    w.btnProcessExports->PerformClick();

    EXPECT_FALSE(sb.Forms("frmConfirmOptions").empty());
    EXPECT_FALSE(Query(sb, "photometry.sdb", "select ID from phsess").empty());
    // Groups imported first after start take the window's default catalog.
    ASSERT_FALSE(w.cmbxDefCat->Text().empty());
    EXPECT_EQ(Query(sb, "photometry.sdb", "select distinct Catalog from phsess"), (Rows{{w.cmbxDefCat->Text()}}));
    EXPECT_FALSE(w.rbtnPrimary->Checked());  // the next run needs a new choice
    EXPECT_FALSE(w.btnProcessExports->Enabled());
}

TEST(MainWindowWiring, AstrometryLoadFillsTheListAndClearEmptiesIt)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_FALSE(w.StartupFailed());
    UseSandboxFolders(sb, w);
    const std::string dir = sb.v10 + "Astrometry/";
    sb.answers.push_back({ui::mrOk, {dir + "Eros_AST.ini", dir + "Vesta_AST.ini"}});

    w.btnAddAstrometry->PerformClick();

    ASSERT_EQ(w.cklstAstrometry->Items().Count(), 2);
    EXPECT_TRUE(w.btnClearAstrometry->Enabled());
    EXPECT_TRUE(w.btnProcessAstrometry->Enabled());
    EXPECT_EQ(w.btnSelectAstrometry->Caption(), "Unset");
    for (const auto& m : sb.Messages()) EXPECT_EQ(m.find("not available"), std::string::npos) << m;

    w.SetControlStates(nullptr);  // the window's refresh keeps the view's states
    EXPECT_TRUE(w.btnProcessAstrometry->Enabled());

    sb.answers.push_back(ui::mrYes);
    w.btnClearAstrometry->PerformClick();
    EXPECT_EQ(w.cklstAstrometry->Items().Count(), 0);
    EXPECT_FALSE(w.btnClearAstrometry->Enabled());
    EXPECT_FALSE(w.btnProcessAstrometry->Enabled());
}

}  // namespace
}  // namespace vxl::testing
