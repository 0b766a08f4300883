// The backup's progress window as the user sees it: a backup of two small
// databases through the program's own services shows the window in the
// screen centre with each database's texts, keeps the hourglass during each
// copy, ends on "Backup: SUCCESS" and leaves no window behind; a failure
// reaches the user as the error message box.
#include <gtest/gtest.h>

#include <QPointer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/backup_progress_form.h"
#include "platform/db/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "tests/app/temp_folder.h"
#include "tests/platform/ui_test_support.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using ui::testing::InkColumns;
using ui::testing::InkRowBands;
using ui::testing::Render;

// What the window showed at one moment of the backup.
struct Moment {
    std::string Title;
    bool Visible = false;
    ui::TRect Bounds;
    ui::TCursor Cursor = ui::crDefault;
};

struct Observed {
    std::vector<Moment> moments;
    std::vector<ui::TCursor> cursors;  // the screen cursor after each change
    int fontSize = 0;
    QImage pagesPicture;               // the window while it showed page counts
    long lingeredMs = -1;
    bool visibleAfterLinger = false;
    bool made = false;
    QPointer<QWidget> widget;
};

// Passes every call on to the program's window and notes what it then shows.
class WatchedView : public IBackupProgressView {
public:
    WatchedView(std::unique_ptr<IBackupProgressView> real, Observed& seen) : real_(std::move(real)), seen_(seen)
    {
        form_ = dynamic_cast<TBackupProgressWindow&>(*real_).Form();
        seen_.made = true;
        seen_.widget = form_->Widget();
    }
    void SetFontSize(int points) override
    {
        real_->SetFontSize(points);
        seen_.fontSize = form_->lblTitle->Font().Size();
    }
    void ShowText(const std::string& text) override
    {
        real_->ShowText(text);
        seen_.moments.push_back({form_->lblTitle->Caption(), form_->Widget()->isVisible(), form_->BoundsRect(),
                                 ui::Screen().Cursor()});
        if (seen_.pagesPicture.isNull() && text.find("Pages: ") != std::string::npos)
            seen_.pagesPicture = Render(form_->Widget());
    }
    void ProcessMessages() override { real_->ProcessMessages(); }
    void SetBusyCursor(bool busy) override
    {
        real_->SetBusyCursor(busy);
        seen_.cursors.push_back(ui::Screen().Cursor());
    }
    void Linger(int ms) override
    {
        const auto start = std::chrono::steady_clock::now();
        real_->Linger(ms);
        seen_.lingeredMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        seen_.visibleAfterLinger = form_->Widget()->isVisible();
    }

private:
    std::unique_ptr<IBackupProgressView> real_;
    Observed& seen_;
    TCBForm* form_ = nullptr;
};

class BackupProgressWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::TestApp();
        saved = DefaultBackupServices();
        InstallBackupProgressWindow();
        dbDir = folder.MakeDir("Databases");
        for (const char* name : {"photometry.sdb", "settings.sdb"}) {
            db::TConnection cn;
            cn.SetDatabase(dbDir + name);
            cn.SetOpenMode(db::TOpenMode::omCreate);
            cn.Open();
            cn.ExecBatch("CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3);");
        }
        services = DefaultBackupServices();
        services.DatabaseDir = dbDir;
        auto make = services.CreateProgressView;
        services.CreateProgressView = [this, make]() -> std::unique_ptr<IBackupProgressView> {
            return std::make_unique<WatchedView>(make(), seen);
        };
        formsBefore = ui::Screen().FormCount();
    }
    void TearDown() override { DefaultBackupServices() = saved; }

    testing::TempFolder folder;
    std::string dbDir;
    TBackupServices saved, services;
    Observed seen;
    int formsBefore = 0;
};

TEST_F(BackupProgressWindow, TwoDatabasesShowTheirTextsAndTheWindowGoesAway)
{
    std::vector<ui::TMessageRequest> asked;
    ui::TScopedMessageDlgHandler answer([&](const ui::TMessageRequest& r) {
        asked.push_back(r);
        return ui::mrOk;
    });
    const std::string dest = folder.Dir() + "Backups/2024/March/";
    BackupDatabases(dest, {"photometry.sdb", "settings.sdb"}, 13, services);

    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(seen.fontSize, 13);
    ASSERT_EQ(seen.moments.size(), 5u);
    const std::vector<std::string> firstLines = {"Backing up: photometry.sdb", "Backing up: photometry.sdb\rPages: 0/",
                                                 "Backing up: settings.sdb", "Backing up: settings.sdb\rPages: 0/",
                                                 "Backup: SUCCESS"};
    const ui::TRect centre = ui::Bounds((ui::Screen().Width() - 360) / 2, (ui::Screen().Height() - 79) / 2, 360, 79);
    for (std::size_t i = 0; i < seen.moments.size(); ++i) {
        const Moment& m = seen.moments[i];
        EXPECT_EQ(m.Title.rfind(firstLines[i], 0), 0u) << i << ": " << m.Title;
        EXPECT_TRUE(m.Visible) << i;
        EXPECT_EQ(m.Bounds, centre) << i;
    }
    // The page counts: what remains after the one step, of the source's pages.
    EXPECT_NE(seen.moments[1].Title.find("Pages: 0/2"), std::string::npos) << seen.moments[1].Title;
    // The hourglass during each copy, the default cursor after it.
    EXPECT_EQ(seen.moments[1].Cursor, ui::crHourGlass);
    EXPECT_EQ(seen.cursors, (std::vector<ui::TCursor>{ui::crHourGlass, ui::crDefault, ui::crHourGlass, ui::crDefault}));
    EXPECT_EQ(seen.moments[4].Cursor, ui::crDefault);
    // "Backup: SUCCESS" stays on the screen for a second.
    EXPECT_GE(seen.lingeredMs, 1000);
    EXPECT_TRUE(seen.visibleAfterLinger);

    // Afterwards: no window, the default cursor, one readable copy of each.
    EXPECT_TRUE(seen.widget.isNull());
    EXPECT_EQ(ui::Screen().FormCount(), formsBefore);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(dest)) copies.push_back(e.path().filename().string());
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].rfind("photometry_", 0), 0u);
    EXPECT_EQ(copies[1].rfind("settings_", 0), 0u);
    db::TConnection copy;
    copy.SetDatabase(dest + copies[1]);
    copy.Open();
    EXPECT_EQ(copy.ExecSQLScalar("SELECT sum(x) FROM t").AsInteger(), 6);
}

// The two lines of the progress text at 13 points, bold, inside the title
// label of the window with the rounded outline.
TEST_F(BackupProgressWindow, ProgressTextFitsTheLabelOnTwoLines)
{
    BackupDatabases(folder.Dir() + "Backups/", {"photometry.sdb"}, 13, services);
    const QImage& img = seen.pagesPicture;
    ASSERT_EQ(img.size(), QSize(360, 79));
    EXPECT_TRUE(ui::testing::IsTransparentAt(img, 0, 0));
    const QRect label(20, 14, 320, 52);
    EXPECT_EQ(InkRowBands(img, label), 2);
    // No ink outside the label, inside the frame.
    EXPECT_EQ(InkColumns(img, QRect(9, 10, 10, 58)).count, 0);
    EXPECT_EQ(InkColumns(img, QRect(341, 10, 10, 58)).count, 0);
    EXPECT_EQ(InkColumns(img, QRect(9, 67, 340, 2)).count, 0);
    // Kept for a look at the window (not compared).
    const std::string pictures = std::string(VXL_BINARY_DIR) + "/pictures";
    fs::create_directories(pictures);
    img.save(QString::fromStdString(pictures + "/backup_progress.png"));
}

// Failures reach the user as the error box with the OK button, centred; the
// window and the hourglass are gone whichever way the backup ends.
TEST_F(BackupProgressWindow, FailuresAreShownInTheErrorBox)
{
    folder.Write("Blocked", "a file where the backup folder should be");
    struct Case {
        const char* what;
        std::string dest;
        std::vector<std::string> databases;
        std::string message;  // the start of the one message shown
        bool windowShown;
    };
    const Case cases[] = {
        {"empty list", folder.Dir() + "B1/", {}, "At least one database must be included", false},
        {"folder cannot be made", folder.Path("Blocked") + "/sub/", {"photometry.sdb"},
         "Cannot create destination path\r" + folder.Path("Blocked") + "/sub/", true},
        {"missing source", folder.Dir() + "B2/", {"photometry.sdb", "missing.sdb", "settings.sdb"},
         "Error making backup of missing_", true},
        {"locked source", folder.Dir() + "B3/", {"settings.sdb", "photometry.sdb"},
         "Error making backup of photometry_", true},
    };
    // Another program holds photometry.sdb locked past the copy's wait.
    db::TConnection other;
    other.SetDatabase(dbDir + "photometry.sdb");
    other.Open();
    services.BusyTimeout = 50;
    std::string lastMessage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = Observed{};
        std::vector<ui::TMessageRequest> asked;
        ui::TScopedMessageDlgHandler answer([&](const ui::TMessageRequest& r) {
            asked.push_back(r);
            return ui::mrOk;
        });
        if (std::string(c.what) == "locked source") other.ExecSQL("BEGIN EXCLUSIVE");
        BackupDatabases(c.dest, c.databases, 13, services);
        if (other.InTransaction()) other.Rollback();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Msg.rfind(c.message, 0), 0u) << asked[0].Msg;
        lastMessage = asked[0].Msg;
        EXPECT_EQ(asked[0].DlgType, ui::TMsgDlgType::mtError);
        EXPECT_EQ(asked[0].Buttons, ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbOK});
        EXPECT_EQ(asked[0].X, -1);
        EXPECT_EQ(asked[0].Y, -1);
        EXPECT_EQ(seen.made, c.windowShown);
        EXPECT_TRUE(seen.widget.isNull());
        EXPECT_EQ(ui::Screen().FormCount(), formsBefore);
        EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
        for (const Moment& m : seen.moments) EXPECT_NE(m.Title, "Backup: SUCCESS");
    }
    // A box the user can act on: the database and the lock, what was not copied.
    EXPECT_NE(lastMessage.find("\rThe database " + dbDir + "photometry.sdb is locked by another program.\r"),
              std::string::npos)
        << lastMessage;
    EXPECT_NE(lastMessage.find("\rNot backed up: photometry.sdb."), std::string::npos) << lastMessage;
    // The copy made before the failure stays; the one after it is not made.
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator(folder.Dir() + "B2/")) copies.push_back(e.path().filename().string());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].rfind("photometry_", 0), 0u);
}

}  // namespace
}  // namespace vxl
