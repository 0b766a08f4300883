// What the program's own start (RunProgram, as main calls it) installs for
// the windows to rely on: the window pump and poster, the real message boxes,
// the box of an error that escapes a handler, the session classes' working
// window, the backup window and the image sets' centroid routine. Nothing
// here installs a seam of the program; the dialog seam is taken only to see
// the boxes, after the start has been checked to leave it empty.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/carryover_form.h"
#include "app/ui/modless_msg_form.h"
#include "app/ui/program_start.h"
#include "data/measuring_run.h"
#include "data/session_services.h"
#include "foundation/db_backup.h"
#include "foundation/message_dialogs.h"
#include "foundation/message_pump.h"
#include "images/imagesets/image_data.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/app_start/program_installation.h"
#include "tests/data/session_test_support.h"
#include "tests/platform/ui_test_support.h"
#include "tests/support/paint_counter.h"

namespace vxl::testing {
namespace {

// Never wait forever should something not arrive.
void EndAfterAWhile()
{
    QTimer::singleShot(30000, [] { ui::Application().Terminate(); });
}

// The modeless message windows on screen.
std::vector<TfrmModlessMsg*> WorkingWindows()
{
    std::vector<TfrmModlessMsg*> found;
    for (int i = 0; i < ui::Screen().FormCount(); ++i)
        if (auto* w = dynamic_cast<TfrmModlessMsg*>(ui::Screen().Forms(i)); w && w->Visible()) found.push_back(w);
    return found;
}

// Saves a picture of a window when VXL_SHOT_DIR names a folder (to look at
// the window; the test itself needs none).
void Photograph(ui::TCustomForm* form, const char* name)
{
    if (const char* dir = std::getenv("VXL_SHOT_DIR"))
        form->Widget()->grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

TEST(ProgramStart, AnErrorEscapingAHandlerShowsItsBoxAndTheWindowGoesOn)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    std::vector<ui::TMessageRequest> boxes;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        boxes.push_back(r);
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    int clicks = 0;
    std::size_t boxesAfterFirst = 0;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        ASSERT_NE(form, nullptr);
        // A handler of the window that raises on its first click only.
        TRzBitBtn* button = form->btnProcessCoreFiles;
        button->OnClick = [&](ui::TComponent*) {
            if (++clicks == 1) throw std::runtime_error("Cannot create file \"/nowhere/x_HeaderInfo.txt\"");
        };
        ui::testing::WaitForActivation(form);
        QWidget* w = button->Widget();
        const QPoint middle(w->width() / 2, w->height() / 2);
        ui::testing::MouseClick(w, Qt::LeftButton, middle);
        boxesAfterFirst = boxes.size();
        ui::testing::MouseClick(w, Qt::LeftButton, middle);
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(boxesAfterFirst, 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, ui::TDialogKind::dkMessage);
    EXPECT_EQ(boxes[0].Msg, "Cannot create file \"/nowhere/x_HeaderInfo.txt\"");
    EXPECT_EQ(boxes[0].DlgType, ui::TMsgDlgType::mtError);
    EXPECT_EQ(boxes[0].Buttons, ui::TMsgDlgButtons{ui::TMsgDlgBtn::mbOK});
    // The program's handler goes with the program.
    EXPECT_FALSE(ui::Application().OnException);
}

TEST(ProgramStart, TheSessionClassesShowTheirWorkingWindow)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    PhotometryDb pdb;
    struct Seen {
        bool shown = false;
        std::string text;
        int points = 0;
        bool overMain = false;
    } working;
    std::vector<std::string> commonTitles;
    std::vector<int> paintsPerLine;  // the label's paints inside each ShowText
    int commonPoints = 0;
    std::size_t windowsAfter = 99;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);

        // A session built: the window shows "Working..." while the queue runs.
        TAsteroidRun run;
        run.ActiveSessionRec.ObsSession = 1;
        run.ActiveSessionRec.SessName = "433 Eros";
        ui::PostCall([&] {
            const std::vector<TfrmModlessMsg*> shown = WorkingWindows();
            if (shown.size() != 1) return;
            working.shown = true;
            working.text = shown[0]->lblTitle->Caption();
            working.points = shown[0]->lblTitle->Font().Size();
            working.overMain = shown[0]->Owner() == form;
            Photograph(shown[0], "h1-working-window.png");
        });
        run.CreateSession(pdb.sess, pdb.comps, pdb.obs, pdb.obsComps);

        // The stars common to two images: the title, then the count found.
        // The program's own view is kept; what reaches it is noted with what
        // its window then shows. The matching runs no message queue, so each
        // line must be painted before ShowText returns: the label's paints
        // are counted around each line, with no event processed. (This holds
        // offscreen, as ctest runs it; on an X server Qt paints a window at
        // most once a frame, and the two lines here come within one.)
        struct Noting : ISessionWorkingView {
            std::unique_ptr<ISessionWorkingView> real;
            std::vector<std::string>* titles = nullptr;
            std::vector<int>* paints = nullptr;
            int* points = nullptr;
            void Note()
            {
                for (TfrmModlessMsg* w : WorkingWindows()) {
                    const std::string t = w->lblTitle->Caption();
                    if (titles->empty() || titles->back() != t) titles->push_back(t);
                    *points = w->lblTitle->Font().Size();
                }
            }
            void SetFontSize(int p) override { real->SetFontSize(p); }
            void ShowText(const std::string& t) override
            {
                const std::vector<TfrmModlessMsg*> shown = WorkingWindows();
                if (shown.size() != 1) {
                    paints->push_back(-1);  // no window, or more than one
                    real->ShowText(t);
                } else {
                    const PaintCounter counter(shown[0]->lblTitle->Widget());
                    real->ShowText(t);
                    paints->push_back(counter.count);
                }
                Note();
            }
            void ProcessMessages() override { real->ProcessMessages(); }
        };
        const auto programs = SessionServices().CreateWorkingView;
        TSessionServices noting;
        noting.CreateWorkingView = [&]() -> std::unique_ptr<ISessionWorkingView> {
            auto view = std::make_unique<Noting>();
            view->real = programs();
            view->titles = &commonTitles;
            view->paints = &paintsPerLine;
            view->points = &commonPoints;
            return view;
        };
        const TScopedSessionServices watch(noting);
        const auto star = [](const char* name, double x) {
            TCorvaneCompStar s;
            s.Name = name;
            s.X = x;
            s.Y = 400;
            s.SNR = 100;
            s.InstMag = -10;
            s.RA = 1.0;
            s.DC = 10.0;
            return s;
        };
        run.Img1Stars = {star("a", 300), star("b", 500), star("c", 700)};
        run.Img2Stars = run.Img1Stars;
        EXPECT_EQ(run.GetImg1CommonStars(800, 1000), 3);
        windowsAfter = WorkingWindows().size();
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(working.shown);
    EXPECT_EQ(working.text, "Working...");
    EXPECT_EQ(working.points, 16);  // the window's own bold type (21 pixels)
    EXPECT_TRUE(working.overMain);
    EXPECT_EQ(pdb.Count("phsess WHERE ID = 1"), 1);
    ASSERT_GE(commonTitles.size(), 2u);
    EXPECT_EQ(commonTitles[0], "Finding common comps stars in Imgs 1/2");
    EXPECT_EQ(commonTitles[1], "Finding common comps stars in Imgs 1/2\rFound: 1");
    EXPECT_EQ(commonPoints, 13);
    ASSERT_GE(paintsPerLine.size(), 2u);
    for (std::size_t i = 0; i < paintsPerLine.size(); ++i) EXPECT_GT(paintsPerLine[i], 0) << "line " << i;
    EXPECT_EQ(windowsAfter, 0u);  // each window goes with its step
    EXPECT_FALSE(SessionServices().CreateWorkingView);
}

TEST(ProgramStart, EverySeamTheProgramReliesOnIsInstalledByItsStart)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    // Nothing is installed before the start.
    ASSERT_FALSE(ui::Application().OnException);
    ASSERT_FALSE(SessionServices().CreateWorkingView);
    ASSERT_FALSE(DefaultBackupServices().CreateProgressView);
    ASSERT_EQ(ImageSetCentroidRoutine(), nullptr);

    struct Seen {
        bool dialogHandler = true;
        bool realBox = false;
        std::string boxText;
        bool onException = false;
        bool workingView = false;
        bool backupWindow = false;
        bool backupMessage = false;
        bool centroids = false;
        bool postedReachedTheLoop = false;
        int leftInBuiltInQueue = -1;
        std::uint32_t pumped = 0;
        bool pumpRanPosted = false;
        std::vector<std::string> queuedErrors;
    } seen;
    const int status = RunProgram([&] {
        EndAfterAWhile();
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);
        seen.onException = bool(ui::Application().OnException);
        seen.workingView = bool(SessionServices().CreateWorkingView);
        seen.backupWindow = bool(DefaultBackupServices().CreateProgressView);
        seen.backupMessage = bool(DefaultBackupServices().ShowMessage);
        seen.centroids = ImageSetCentroidRoutine() != nullptr;

        // No dialog handler: a message box is the real one.
        ui::TMessageDlgHandler installed = ui::SetMessageDlgHandler(nullptr);
        seen.dialogHandler = bool(installed);
        ui::SetMessageDlgHandler(std::move(installed));
        ui::testing::WhenModalShows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen.realBox = box != nullptr;
            if (box) seen.boxText = box->text().toStdString();
            if (auto* d = qobject_cast<QDialog*>(modal)) d->accept();
        });
        ShowMessageDlg("Backup: SUCCESS", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtInformation, 0, -1,
                       -1);

        // The poster: a call from a second thread reaches the window's loop.
        std::atomic<bool> ran{false};
        std::thread([&] { PostToMainThread([&] { ran = true; }); }).join();
        for (int i = 0; i < 1000 && !ran; ++i) ui::Application().ProcessMessages();
        seen.postedReachedTheLoop = ran;
        seen.leftInBuiltInQueue = ProcessPendingEvents();

        // The pump: one round of the window's events, posted calls among them.
        bool posted = false;
        PostToMainThread([&] { posted = true; });
        seen.pumped = PumpMessage();
        seen.pumpRanPosted = posted;

        // The queued-error handler: an error of a posted call reaches the
        // program's box.
        {
            ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
                seen.queuedErrors.push_back(r.Msg);
                return ui::TMessageReply(ui::mrOk);
            });
            PostToMainThread([] { throw std::runtime_error("posted call failed"); });
            for (int i = 0; i < 1000 && seen.queuedErrors.empty(); ++i) ui::Application().ProcessMessages();
        }
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.onException);
    EXPECT_TRUE(seen.workingView);
    EXPECT_TRUE(seen.backupWindow);
    EXPECT_TRUE(seen.backupMessage);
    EXPECT_TRUE(seen.centroids);
    EXPECT_FALSE(seen.dialogHandler);
    EXPECT_TRUE(seen.realBox);
    EXPECT_EQ(seen.boxText, "Backup: SUCCESS");
    EXPECT_TRUE(seen.postedReachedTheLoop);
    EXPECT_EQ(seen.leftInBuiltInQueue, 0);
    EXPECT_EQ(seen.pumped, QueuedCallMessage);
    EXPECT_TRUE(seen.pumpRanPosted);
    EXPECT_EQ(seen.queuedErrors, std::vector<std::string>{"posted call failed"});
    // What the start installed for its life goes with it.
    EXPECT_FALSE(ui::Application().OnException);
    EXPECT_FALSE(SessionServices().CreateWorkingView);
}

}  // namespace
}  // namespace vxl::testing
