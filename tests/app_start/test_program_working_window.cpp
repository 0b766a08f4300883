// The working window the program gives the session classes: its first line
// waits until the window system has put the window on screen, handling the
// window system's own events meanwhile but no user input, which stays queued
// until the program's queue next runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "app/ui/modless_msg_form.h"
#include "app/ui/program_start.h"
#include "data/session_services.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/test_support.h"
#include "tests/app_start/program_installation.h"

namespace vxl::testing {
namespace {

// Counts the pointer's moves and entries that reach any widget.
class PointerEvents : public QObject {
public:
    PointerEvents() { QApplication::instance()->installEventFilter(this); }
    ~PointerEvents() override { QApplication::instance()->removeEventFilter(this); }
    PointerEvents(const PointerEvents&) = delete;
    PointerEvents& operator=(const PointerEvents&) = delete;
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o->isWidgetType() && (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter)) ++count;
        return false;
    }
};

// The pointer moved onto the main window as the window system reports it
// (queued), just before a session's first line: nothing of it is handled
// while the line waits for its window; it all comes once the queue runs.
TEST(ProgramWorkingWindow, TheFirstLineHandlesNoUserInput)
{
    VXL_ONE_PROGRAM_PER_PROCESS();
    // The plain event dispatcher: the glib one leaves pointer events that a
    // wait held back queued for good on the offscreen platform, once a text
    // edit has had the focus.
    qputenv("QT_NO_GLIB", "1");
    Installation installation;
    bool exposedBefore = true, exposedAfter = false;
    int duringLine = -1, afterLine = -1;
    const int status = RunProgram([&] {
        QTimer::singleShot(30000, [] { ui::Application().Terminate(); });
        ui::TCustomForm* form = ui::Application().MainForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(ui::testing::WaitForActivation(form));
        // The pointer away from every window first (a move to where it
        // stands reports nothing).
        QCursor::setPos(form->Left() + form->Width() + 20, form->Top());
        QApplication::processEvents();

        const std::unique_ptr<ISessionWorkingView> view = SessionServices().CreateWorkingView();
        ASSERT_NE(view, nullptr);
        auto* working = dynamic_cast<TSessionWorkingWindow*>(view.get());
        ASSERT_NE(working, nullptr);
        const QWindow* handle = working->Window()->Widget()->windowHandle();
        ASSERT_NE(handle, nullptr);
        exposedBefore = handle->isExposed();

        PointerEvents pointer;
        QCursor::setPos(form->Left() + 5, form->Top() + 5);
        view->ShowText("Finding common comps stars in Imgs 1/2");
        exposedAfter = handle->isExposed();
        duringLine = pointer.count;
        QApplication::processEvents();
        afterLine = pointer.count;
        form->Close();
    });

    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exposedBefore) << "the line would not wait";
    EXPECT_TRUE(exposedAfter);
    EXPECT_EQ(duringLine, 0);
    EXPECT_GT(afterLine, 0);
}

}  // namespace
}  // namespace vxl::testing
