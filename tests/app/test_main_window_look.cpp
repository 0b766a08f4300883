// How the main window and its companions look: every control inside its
// parent and clear of its neighbours, the splash's header centred, the
// pictures drawn. With VXL_SCREENSHOT_DIR set, the pictures are written
// there as PNG files (docs/screenshots is made so, under Xvfb).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/confirm_options_form.h"
#include "app/ui/loading_form.h"
#include "app/import/astrometry_importer.h"
#include "app/ui/review_page.h"
#include "app/ui/window_reporter.h"
#include "foundation/message_dialogs.h"
#include "platform/ui/render.h"
#include "tests/app/main_window_sandbox.h"

namespace vxl {
namespace {

using testing::MainWindowSandbox;
using testing::TTestCarryover;

// The ASSERT inside returns from Keep alone, so a picture that cannot be saved marks the test as
// failed while the caller carries on with its other checks.
void Keep(const QImage& image, const char* name)
{
    const char* dir = std::getenv("VXL_SCREENSHOT_DIR");
    // An unset variable and an empty one are treated alike, so an ordinary run writes no files.
    if (!dir || !*dir) return;
    ASSERT_TRUE(image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png")));
}

// Every visible control lies inside its parent's client area (below a group
// box's caption) and overlaps no visible sibling; problems named in out.
void CheckLayout(ui::TWinControl& parent, std::vector<std::string>& out)
{
    ui::TRect area = parent.ClientRect();
    // The client rectangle of a group box still includes its caption band, so the box narrows the
    // area in place before any child is measured against it.
    if (auto* g = dynamic_cast<TRzCustomGroupBox*>(&parent)) g->AdjustClientRect(area);
    std::vector<ui::TControl*> shown;
    for (int i = 0; i < parent.ControlCount(); ++i) {
        ui::TControl* c = parent.Controls(i);
        // An aligned control is left out altogether: it is not measured, it is not compared with
        // its neighbours, and the recursion below does not enter it, because only controls in
        // shown are visited there.
        if (!c->Visible() || c->Align() != ui::TAlign::alNone) continue;
        const ui::TRect r = c->BoundsRect();
        // Touching the edge is allowed: with area.Right at 200, a control whose Right is 200
        // passes and one at 201 is reported.
        if (r.Left < area.Left || r.Top < area.Top || r.Right > area.Right || r.Bottom > area.Bottom)
            out.push_back(c->Name() + " outside " + parent.Name());
        for (ui::TControl* s : shown) {
            const ui::TRect o = s->BoundsRect();
            // The comparisons are strict, so controls that merely share an edge do not overlap.
            // With one control spanning 0 to 10 and the next 10 to 20, the test 10 < 10 fails and
            // nothing is reported.
            if (r.Left < o.Right && o.Left < r.Right && r.Top < o.Bottom && o.Top < r.Bottom)
                out.push_back(c->Name() + " overlaps " + s->Name());
        }
        // Adding the control after the comparison means it is never compared with itself and each
        // overlapping pair is reported once, under the name of the later control.
        shown.push_back(c);
    }
    // Each container is checked against its own client area, one level at a time. Containers that
    // are visible but not showing are passed over, so their children add no problems.
    for (ui::TControl* c : shown)
        if (auto* w = dynamic_cast<ui::TWinControl*>(c); w && w->Showing()) CheckLayout(*w, out);
}

// The number of pixels that differ from the colour at (0, 0): something is drawn.
int DrawnPixels(const QImage& image)
{
    // Every second pixel of every second row is sampled, so the result is about a quarter of the
    // true count: a 100 by 100 image gives at most 2500. The image must not be null, since its
    // corner pixel is read first.
    int n = 0;
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) n += image.pixel(x, y) != ground;
    return n;
}

TEST(MainWindowLook, EveryPageKeepsItsControlsInsideAndApart)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.cklstCoreFiles->SetSelected(0, true);
    // CheckLayout looks only at what is visible, so each page has to be made active before its
    // controls can be judged. The problem list is fresh for each page, which keeps a failure under
    // the right trace.
    for (TRzTabSheet* page : {w.tsCorvaneExports, w.tsAstrometry}) {
        SCOPED_TRACE(page->Name());
        w.pgcImportFiles->SetActivePage(page);
        std::vector<std::string> problems;
        CheckLayout(w, problems);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    }
    w.pgcImportFiles->SetActivePage(w.tsAstrometry);
    Keep(ui::RenderControl(w), "astrometry_box");
    w.pgcImportFiles->SetActivePage(w.tsCorvaneExports);
    const QImage page = ui::RenderControl(w);
    EXPECT_GT(DrawnPixels(page), 1000);
    Keep(page, "convert_page");

    w.nbkMain->SetActivePage(w.tsReview);
    std::vector<std::string> problems;
    // The check starts at the review page itself, so the problems listed here concern only that
    // page and its children.
    CheckLayout(*w.ReviewPage, problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    const QImage review = ui::RenderControl(w);
    EXPECT_GT(DrawnPixels(review), 1000);
    Keep(review, "review_page");
}

TEST(MainWindowLook, SplashCentresItsHeaderAndOptionsWindowListsTheLines)
{
    // Both forms are built here without the sandbox, and Qt needs its application object before
    // any widget is made.
    ui::testing::TestApp();
    ui::TOwned<TfrmLoading> splash(ui::Construct<TfrmLoading>(nullptr));
    EXPECT_EQ(splash->ClientWidth(), 353);
    EXPECT_EQ(splash->ClientHeight(), 117);
    EXPECT_EQ(splash->BorderStyle(), ui::TFormBorderStyle::bsNone);
    EXPECT_TRUE(splash->Visible());
    // With automatic sizing off the label keeps the width of 100 set next, which makes the centred
    // position a fixed number that does not depend on the font.
    splash->Label1->SetAutoSize(false);
    splash->Label1->SetWidth(100);
    splash->CenterHeader();
    // The spare width is 353 - 100 = 253, and half of it in whole numbers is 126.
    EXPECT_EQ(splash->Label1->Left(), 126);
    splash->Label1->SetAutoSize(true);
    splash->Label1->SetCaption("Initializing Databases...");
    splash->CenterHeader();
    // The label now sizes itself to its caption, so its width varies with the font and the
    // expected position is worked out from the measured width.
    EXPECT_EQ(splash->Label1->Left(), (353 - splash->Label1->Width()) / 2);
    std::vector<std::string> problems;
    CheckLayout(*splash, problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    Keep(ui::RenderControl(*splash), "splash");

    ui::TOwned<TfrmConfirmOptions> options(ui::Construct<TfrmConfirmOptions>(nullptr));
    EXPECT_EQ(options->Width(), 480);
    for (const std::string& line : ConfirmationLines(TRunOptions{})) options->Memo1->Lines().Add(line);
    EXPECT_TRUE(options->Memo1->ReadOnly());
    EXPECT_EQ(options->btnAccept->ModalResult(), ui::mrOk);
    EXPECT_EQ(options->btnChange->ModalResult(), ui::mrCancel);
    // The vector still belongs to the splash check above, so it is emptied before the options
    // window adds its own problems.
    problems.clear();
    CheckLayout(*options, problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The user's choice in the real options window reaches the caller.
TEST(MainWindowLook, OptionsWindowAnswersWithTheButtonPressed)
{
    ui::testing::TestApp();
    for (bool accept : {true, false}) {
        // The handler has to be set before ConfirmRunOptions is called, because that call does not
        // return until the modal window has been answered. It captures accept by value, so each
        // pass presses its own button.
        ui::testing::WhenModalShows([accept](QWidget* modal) {
            auto* form = dynamic_cast<TfrmConfirmOptions*>(ui::TControl::FromWidget(modal));
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->Memo1->Lines().Count(), 7);
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the memo's text begins with these words.
            EXPECT_EQ(form->Memo1->Editor()->toPlainText().toStdString().rfind("Add new or overwrite", 0), 0u);
            if (accept) Keep(ui::RenderControl(*form), "options_confirmation");
            (accept ? form->btnAccept : form->btnChange)->PerformClick();
        });
        EXPECT_EQ(ConfirmRunOptions(nullptr, ConfirmationLines(TRunOptions{})), accept);
    }
}

// A run caught half-way, the screen as the user sees it, and the failure memo.
TEST(MainWindowLook, RunInProgressAndFailureMemo)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    w.cklstCoreFiles->SetSelected(0, true);
    w.ckbxMarkProcessed->SetChecked(false);

    QImage screen;
    // The flag is held by a shared pointer captured by value, so every copy of the closure sees
    // the same flag once the picture is taken. The function itself is captured by reference so
    // that it can post itself again.
    auto taken = std::make_shared<bool>(false);
    std::function<void()> poll;
    poll = [&, taken] {
        if (*taken) return;
        TfrmModlessMsg* progress = w.Reporter().Progress().Window();
        // Both conditions must hold in the same turn: the run has reached the set named "Bad" and
        // its progress window exists. Until then the poll posts itself again and returns, which
        // lets the run go on between looks.
        if (w.lblCoreFile->Caption() != "Bad" || !progress) {
            ui::PostCall(&w, poll);
            return;
        }
        *taken = true;
        // The drawn screen is at least 40 pixels larger than the window each way, leaving a margin
        // of 20 on every side. A window 1000 wide on a screen of 800 gives 1040, with the window
        // drawn at 20.
        const int sw = std::max(ui::Screen().Width(), w.Width() + 40);
        const int sh = std::max(ui::Screen().Height(), w.Height() + 40);
        screen = QImage(sw, sh, QImage::Format_RGB32);
        screen.fill(QColor(0x3a, 0x6e, 0xa5));
        QPainter p(&screen);
        p.drawImage((sw - w.Width()) / 2, (sh - w.Height()) / 2, ui::RenderControl(w));
        // The progress window's place is computed from the size of the drawn screen, not the real
        // one, so it lands correctly in the picture even when the drawn screen had to be enlarged.
        const ui::TPoint at = TModlessProgress::Placement(sw, sh, progress->Width(), progress->Height());
        p.drawImage(at.X, at.Y, ui::RenderControl(*progress));
    };
    // The poll is posted before the click because the whole run happens inside PerformClick; its
    // turns come from the event queue while the run is going on.
    ui::PostCall(&w, poll);
    w.btnProcessCoreFiles->PerformClick();
    ASSERT_TRUE(*taken);
    EXPECT_GT(DrawnPixels(screen), 1000);
    Keep(screen, "run_in_progress");

    // The memo as the run showed it.
    const auto memo = sb.Forms("Astrometry Import Errors");
    ASSERT_EQ(memo.size(), 1u);
    // A long line is shown whole, to be scrolled to: no wrap, a horizontal bar.
    w.mdlgErrors->Lines().Add("Demo_0002_SESS.ini  ERROR  The database /home/user/VXLv12/Databases/photometry.sdb "
                              "cannot be written: attempt to write a readonly database (the folder is read-only)");
    ui::testing::WhenModalShows([](QWidget* modal) {
        auto* form = dynamic_cast<TOvcfrmMemoDlg*>(ui::TControl::FromWidget(modal));
        ASSERT_NE(form, nullptr);
        auto* edit = static_cast<QPlainTextEdit*>(form->Memo->HostedWidget());
        EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(form->Memo->ReadOnly());
        // A form with no save button passes as well as one whose button is hidden.
        EXPECT_FALSE(form->btnSave && form->btnSave->Visible());
        Keep(ui::RenderControl(*form), "failure_memo");
        form->btnCancel->PerformClick();
    });
    w.mdlgErrors->Execute();
}

// An AAVSO run as the user sees it: the loading window while the tables
// open, then the run window titled "Processing" over the set's name.
TEST(MainWindowLook, AAVSORunShowsTheLoadingWindowThenProcessing)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    w.cklstCoreFiles->SetSelected(1, true);  // AAVSO alone
    w.ckbxMarkProcessed->SetChecked(false);

    QImage loading, run;
    std::string title;
    auto done = std::make_shared<bool>(false);
    std::function<void()> poll;
    poll = [&, done] {
        if (*done) return;
        // The null check keeps the first picture, so later turns with the loading window still
        // open do not replace it.
        if (TfrmLoading* l = w.Reporter().LoadingWindow(); l && loading.isNull()) {
            EXPECT_EQ(l->Owner(), &w);
            loading = ui::RenderControl(*l);
        }
        TfrmModlessMsg* progress = w.Reporter().Progress().Window();
        // Only this condition ends the polling. The loading window is looked for earlier in the
        // same turn, and the test then requires that it was caught at some point before.
        if (progress && w.lblCoreFile->Caption() == "RCas_2024-03-10") {
            *done = true;
            title = progress->lblTitle->Caption();
            run = ui::RenderControl(*progress);
            return;
        }
        ui::PostCall(&w, poll);
    };
    ui::PostCall(&w, poll);
    w.btnProcessCoreFiles->PerformClick();
    ASSERT_TRUE(*done);
    ASSERT_FALSE(loading.isNull());
    EXPECT_GT(DrawnPixels(loading), 1000);
    EXPECT_EQ(title, "Processing\rRCas_2024-03-10");
    // By the time the click returns the loading window must be gone, not just hidden behind the
    // run window.
    EXPECT_EQ(w.Reporter().LoadingWindow(), nullptr);
    Keep(loading, "aavso_loading");
    Keep(run, "aavso_run_title");
}

// The end of an astrometry run as the user sees it: the run window has gone
// before "Done processing" shows, and the meter stands at 100 % behind the
// box.
TEST(MainWindowLook, AstrometryRunEndsWithDoneProcessingAlone)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    ASSERT_TRUE(ui::testing::ShowAndActivate(&w));
    w.flxV10Path->SetText(sb.v10);
    w.flxV12Path->SetText(sb.databases);
    sb.Open("astrometry.sdb")->ExecSQL("INSERT INTO headers (HeaderID, Name) VALUES (1, 'Home')");
    w.astImporter->AstHeader.HeaderName = "Home";
    w.lblAstHeaderName->SetCaption("Header: Home");  // as the header editor's OK leaves it
    const std::string dir = sb.v10 + "Astrometry/";
    // The answer for the file dialog is queued before the click that opens it: OK with two files,
    // which is why the list must then hold two items.
    sb.answers.push_back({ui::mrOk, {dir + "Eros_AST.ini", dir + "Vesta_AST.ini"}});
    w.btnAddAstrometry->PerformClick();
    ASSERT_EQ(w.cklstAstrometry->Items().Count(), 2);
    w.pgcImportFiles->SetActivePage(w.tsAstrometry);

    // The starting values are ones the checks below reject, so neither the hidden run window nor
    // the 100 % can pass unless the callback really recorded them.
    bool seen = false, runWindowShown = true;
    int percent = -1;
    QImage window, runWindow;
    // The window's state is recorded while the message is being asked, since it changes once the
    // run returns: the meter reads 100 here and 0 after the click. Requests other than "Done
    // processing" are ignored.
    sb.onRequest = [&](const ui::TMessageRequest& r) {
        if (r.Kind != ui::TDialogKind::dkMessage || r.Msg.rfind("Done processing", 0) != 0) return;
        seen = true;
        TfrmModlessMsg* progress = w.Reporter().Progress().Window();
        runWindowShown = progress != nullptr;
        if (progress) runWindow = ui::RenderControl(*progress);
        percent = w.mtrAstrometry->Percent();
        window = ui::RenderControl(w);
    };
    w.btnProcessAstrometry->PerformClick();
    // The callback refers to local variables of this test, and the sandbox outlives them, so it is
    // detached as soon as the run is over.
    sb.onRequest = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_FALSE(runWindowShown);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(w.mtrAstrometry->Percent(), 0);

    // The screen at that moment: the window with the box shown for real over
    // its centre.
    const ui::TScopedMessageDlgHandler real({});
    QImage box;
    ui::testing::WhenModalShows([&](QWidget* modal) {
        box = modal->grab().toImage();
        // Closing the box ends its modal loop; without this ShowMessageDlg would not return. The
        // picture is taken first, while the box is still up.
        if (auto* d = qobject_cast<QDialog*>(modal)) d->done(0);
    });
    ShowMessageDlg("Done processing", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtInformation, 0, -1, -1);
    ASSERT_FALSE(box.isNull());
    QImage screen(w.Width() + 80, w.Height() + 80, QImage::Format_RGB32);
    screen.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&screen);
    p.drawImage(40, 40, window);
    // The run window is normally absent here. If it was still open at that moment it is drawn too,
    // so the picture shows what the user would have seen.
    if (!runWindow.isNull()) {
        const ui::TPoint at =
            TModlessProgress::Placement(screen.width(), screen.height(), runWindow.width(), runWindow.height());
        p.drawImage(at.X, at.Y, runWindow);
    }
    p.drawImage((screen.width() - box.width()) / 2, (screen.height() - box.height()) / 2, box);
    // Painting is ended explicitly so that the image is complete and released before it is saved.
    p.end();
    Keep(screen, "astrometry_done");
}

// The astrometry run's emptying question, shown for real: its two buttons
// carry the run's captions, and Cancel answers no.
TEST(MainWindowLook, ClearTablesQuestionCarriesItsCaptions)
{
    MainWindowSandbox sb;
    TTestCarryover& w = sb.OpenWindow();
    // The empty handler stands in for the sandbox's scripted answers while this test lasts, so a
    // real message box opens for WhenModalShows to reach.
    const ui::TScopedMessageDlgHandler real({});
    bool seen = false;
    ui::testing::WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        std::vector<std::string> captions;
        QAbstractButton* cancel = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            captions.push_back(b->text().toStdString());
            if (b->text() == "Cancel") cancel = b;
        }
        // Qt orders message box buttons by platform style, so the captions are sorted before they
        // are compared.
        std::sort(captions.begin(), captions.end());
        EXPECT_EQ(captions, (std::vector<std::string>{"Cancel", "Clear tables"}));
        Keep(modal->grab().toImage(), "box_clear_tables");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    EXPECT_FALSE(w.Reporter().AskOkCancel(
        "This will delete observations and submissions\rThe headers tables will NOT be cleared", "Clear tables",
        "Cancel"));
    // This catches the case where no box appeared, or one of another kind: the callback would then
    // not have set the flag, and a plain false answer could not tell the difference.
    EXPECT_TRUE(seen);
}

// The boxes of a refused folder and of a refused run, shown for real: each
// line of the text whole inside the box.
TEST(MainWindowLook, RefusalBoxesShowTheirTextsWhole)
{
    MainWindowSandbox sb;
    const ui::TScopedMessageDlgHandler real({});
    const std::string home = "/home/observer/";
    const struct {
        const char* name;
        TMsgDlgType type;
        std::string text;
    } boxes[] = {
        {"box_v10_pick", TMsgDlgType::mtError,
         "The path must point to the V12Exports folder of the version 10 exports\r\rPicked: " + home +
             "Documents/Observatory/\rNeeded: a folder named V12Exports, such as " + home + "VXL/V12Exports/"},
        {"box_read_only", TMsgDlgType::mtError,
         "Nothing was imported: the version 12 databases cannot be written.\rThe folder " + home +
             "VXLv12/Databases/ cannot be written: Permission denied\r\rMake the folder and its databases "
             "writable, or tick Debug to only check the files."},
        {"box_done", TMsgDlgType::mtInformation, "Done processing"},
        {"box_errors_saved", TMsgDlgType::mtCustom, "Errors saved in " + home + "VXLv12/Logs/FailedAstrometryImport.txt"},
    };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        bool seen = false;
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            const QImage picture = modal->grab().toImage();
            Keep(picture, b.name);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                // A message box holds other labels too, such as the one for its icon, so only the
                // label carrying the box's own text is measured.
                if (label->text() != box->text()) continue;
                // A label narrower than its size hint would cut its text, and one whose right edge
                // passes the box's width would be clipped by the box.
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                EXPECT_LE(label->geometry().right(), box->width());
            }
            // Comparing the two truth values checks both directions: the custom type must have no
            // icon, and the error and information types must have one.
            EXPECT_EQ(box->icon() == QMessageBox::NoIcon, b.type == TMsgDlgType::mtCustom);
            box->done(0);
        });
        ShowMessageDlg(b.text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, b.type, 0, -1, -1);
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace vxl
