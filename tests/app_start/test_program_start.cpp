// The program's own start (RunProgram, as main calls it) in an installation
// made in a temporary folder: what a second thread posts and what the tick
// delay pumps reach the event loop that shows the main window.
//
// RunProgram makes and ends the program's one application object: each
// case of this program runs in a process of its own (program_installation.h).
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/program_start.h"
#include "data/schema_builder.h"
#include "foundation/message_pump.h"
#include "foundation/st_spawn.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

namespace fs = std::filesystem;

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(ProgramStart, LaunchedProgramsAndTheTickDelayReachTheWindow)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    Installation installation;
    std::vector<std::string> messages;
    ui::TScopedMessageDlgHandler seam([&](const ui::TMessageRequest& r) {
        messages.push_back(r.Msg);
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });

    TStSpawnApplication launcher;
    int completed = 0;
    int spawnErrors = 0;
    bool inDelay = false;
    bool postedRanInDelay = false;
    int paintsInDelay = 0;
    PaintCounter counter;

    launcher.SetFileName("/bin/true");
    launcher.OnSpawnError = [&](void*, std::uint16_t) { ++spawnErrors; };
    // The completion is posted by the launcher's wait thread; nothing but
    // the window's event loop runs it.
    launcher.OnCompleted = [&](void*) {
        ++completed;
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);
        // From inside a handler, as the star extraction waits: the delay
        // runs what is posted meanwhile and keeps the window painting.
        ui::PostCall([&] { postedRanInDelay = inDelay; });
        form->Widget()->installEventFilter(&counter);
        form->Invalidate();
        inDelay = true;
        DelayTicks(5, true);
        inDelay = false;
        paintsInDelay = counter.paints;
        form->Widget()->removeEventFilter(&counter);
        form->Close();
    };

    const int status = RunProgram([&] {
        // Never wait forever should nothing arrive.
        QTimer::singleShot(30000, [] { ui::Application().Terminate(); });
        ASSERT_NE(launcher.Execute(), 0u);
    });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(spawnErrors, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(launcher.ExitCode(), 0);
    EXPECT_TRUE(postedRanInDelay);
    EXPECT_GT(paintsInDelay, 0);
    // After the end the built-in queue takes posted calls again.
    bool ran = false;
    PostToMainThread([&] { ran = true; });
    EXPECT_EQ(ProcessPendingEvents(), 1);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace vxl::testing
