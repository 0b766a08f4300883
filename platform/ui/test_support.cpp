/*
 * Gives tests control over time, window activation, beeps and the look. The clock and the beep
 * counter replace a program-wide source while they live and put one back on destruction.
 */
#include "platform/ui/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "platform/os/clock.h"
#include "platform/ui/forms.h"
#include "platform/ui/timers.h"

namespace vxl::ui::testing {

TManualClock::TManualClock(std::uint64_t start)
{
    os::UseManualClock(start);
    RestartTimers();
}

TManualClock::~TManualClock()
{
    os::UseSystemClock();
    RestartTimers();
}

std::uint64_t TManualClock::Now() const
{
    return os::GetTickCount64();
}

// With the count at 1000 and one 1000 ms timer just started, Advance(2500) fires at 2000 and 3000,
// finds 4000 past the end and leaves the count at 3500. The due time is asked for anew each round
// because firing moves it.
void TManualClock::Advance(std::uint64_t ms)
{
    const std::uint64_t end = Now() + ms;
    for (;;) {
        const std::optional<std::uint64_t> due = NextTimerDue();
        if (!due || *due > end) break;
        os::SetManualClock(*due);
        FireNextDueTimer(*due);
    }
    os::SetManualClock(end);
}

bool WaitForActivation(TCustomForm* form, int timeoutMs)
{
    QWidget* w = form->Widget();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!w->isActiveWindow()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One more pass handles events still queued when the window became active.
    QApplication::processEvents();
    return true;
}

bool ShowAndActivate(TCustomForm* form, int timeoutMs)
{
    form->Show();
    QWidget* w = form->Widget();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return WaitForActivation(form, timeoutMs);
}

TBeepCounter::TBeepCounter()
{
    previous_ = SetBeepHandler([this](unsigned type) { types_.push_back(type); });
}

TBeepCounter::~TBeepCounter()
{
    // The installed handler captures this, so it must be replaced before the object goes.
    SetBeepHandler(std::move(previous_));
}

void UseTestLook()
{
    if (!TApplication::HasGui()) return;
    if (QStyle* style = QStyleFactory::create("Fusion")) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
}

}  // namespace vxl::ui::testing
