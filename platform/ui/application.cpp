/*
 * Runs the application's life cycle on top of Qt, describes the monitors, and queues calls for the
 * event loop. Initialize must succeed before Run does anything; Run shows the main form, stays in
 * Qt's loop and frees the adopted forms when it ends, and Finalize frees what is left, the Qt
 * application last. TScreen derives its sizes and monitor searches from MonitorList, which is
 * never empty and has the primary monitor first. Errors passed to HandleException end in
 * OnException or on stderr.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMetaObject>
#include <QScreen>

#include <dlfcn.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/os/program_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/component_watch.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"

namespace vxl::ui {

namespace {

// The Qt application Initialize made; Finalize frees it. Nothing frees it at
// the process's exit: when the display goes away, Qt ends the process with
// exit() from inside the running event loop, and an application freed by
// the exit handlers would be freed under that loop (a crash instead of Qt's
// status). The operating system takes it back then; the pointer keeps it
// reachable, so no leak is reported.
QApplication*& OwnedQApp()
{
    static QApplication* app = nullptr;
    return app;
}

// Asked before a QApplication is made, because Qt ends the process when it cannot reach a display.
// Only the presence of a non-empty variable is tested, not whether the display answers.
bool DisplayAvailable()
{
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(var);
        if (v && *v) return true;
    }
    return false;
}

Qt::CursorShape CursorShape(TCursor c)
{
    switch (c) {
    case crHourGlass: return Qt::WaitCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

TApplication& Application()
{
    static TApplication app;
    return app;
}

TScreen& Screen()
{
    static TScreen screen;
    return screen;
}

// Destroying a std::thread that is still joinable ends the process through std::terminate, so the
// thread is joined first, even when Finalize was not called.
TApplication::~TApplication() { WaitForFonts(); }

void TApplication::PrepareFontsInBackground()
{
    // One set-up thread at a time: a second call does nothing until WaitForFonts has joined the
    // first.
    if (fontThread_.joinable()) return;
    // fontconfig comes with Qt's GUI library; a Qt without it has nothing to
    // set up here. Its set-up is thread-safe: two at once keep one result.
    using TSetUp = int (*)();
    const auto setUp = reinterpret_cast<TSetUp>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!setUp) return;
    fontThread_ = std::thread([setUp] { setUp(); });
}

void TApplication::WaitForFonts()
{
    if (fontThread_.joinable()) fontThread_.join();
}

bool TApplication::HasGui()
{
    // The cast also tells a QApplication from a plain QCoreApplication, which has no widgets and
    // gives null here.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool TApplication::Initialize()
{
    // An application made elsewhere is used as it is. It is not stored in OwnedQApp, so Finalize
    // leaves it alone.
    if (HasGui()) return true;
    // Qt allows one application object per process, so a non-GUI one rules out making another.
    if (QCoreApplication::instance()) return false;
    if (!DisplayAvailable()) return false;
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "carryover";
    static char* argv[] = {name, nullptr};
    OwnedQApp() = new QApplication(argc, argv);
    // QApplication has set the process locale from the desktop session; a
    // German session would give every printf and strtod of the process a
    // decimal comma. Numbers are written and read in the program culture.
    std::setlocale(LC_NUMERIC, "C");
    return true;
}

std::string TApplication::Title() const
{
    if (!title_.empty()) return title_;
    const std::string exe = os::ProgramFileName();
    const auto slash = exe.find_last_of('/');
    std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // Only the last extension goes, "tool.x.bin" becoming "tool.x". A dot in first place is kept,
    // as ".tool" would otherwise leave an empty title.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

void TApplication::AdoptForm(TCustomForm* form)
{
    forms_.push_back(form);
    // The first form adopted becomes the main form, the one Run shows; later ones do not displace
    // it.
    if (!mainForm_) mainForm_ = form;
}

void TApplication::DestroyForms()
{
    // Frees the forms in reverse order of adoption. Each leaves the list and the main form pointer
    // before it is freed, so code run by its destruction does not find it there, and a form
    // adopted meanwhile is still picked up by the loop.
    while (!forms_.empty()) {
        TComponent* f = forms_.back();
        forms_.pop_back();
        if (f == mainForm_) mainForm_ = nullptr;
        TComponent::Free(f);
    }
    mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (terminated_ || !HasGui()) return;
    if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
    // Tested again because showing the form can run code that calls Terminate. Qt's exit has no
    // effect on a loop that has not started, so exec would otherwise run on.
    if (!terminated_) QApplication::exec();
    DestroyForms();
}

void TApplication::ProcessMessages()
{
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
    if (!QCoreApplication::instance()) return;
    // Sleeps until at least one event arrives, unlike ProcessMessages, which returns when nothing
    // is pending.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Finalize()
{
    // The order counts: the font thread is joined first, then the forms go while the Qt
    // application their widgets need still exists.
    WaitForFonts();
    DestroyForms();
    if (OwnedQApp()) {
        // Objects given to deleteLater are normally freed by the event loop; with no loop running
        // any more, they are freed here while the application is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pointer is null before the destructor runs, so a second Finalize does not delete
        // twice.
        delete std::exchange(OwnedQApp(), nullptr);
    }
}

void TApplication::Terminate()
{
    // The flag covers a call made before the loop starts, which exit alone would not: Run checks
    // it before showing the form and before exec.
    terminated_ = true;
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

void TApplication::HandleException(TComponent* sender, const std::string& message) noexcept
{
    // A control's error is its paints' error too while its box shows.
    if (auto* control = dynamic_cast<TControl*>(sender)) {
        // The closure refers to message by reference and is therefore valid only until this
        // function returns.
        ReportControlError(control, message, [this, sender, &message] { Report(sender, message); });
        return;
    }
    Report(sender, message);
}

// A handler that returns normally has dealt with the message, and nothing is printed. If it
// throws, that failure is printed and then the original message too, so the message is not lost.
// Catching everything is needed because an exception leaving a noexcept function ends the process.
void TApplication::Report(TComponent* sender, const std::string& message) noexcept
{
    try {
        if (OnException) {
            OnException(sender, message);
            return;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error while reporting an error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Error while reporting an error\n");
    }
    std::fprintf(stderr, "%s\n", message.c_str());
}

std::vector<TMonitor> TScreen::MonitorList() const
{
    // A list given to SetMonitors takes the place of what Qt reports.
    if (!monitors_.empty()) return monitors_;
    std::vector<TMonitor> list;
    if (QGuiApplication::instance()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Qt's order need not be relied on: the primary screen is put first here, so it gets
        // number 0 and PrimaryMonitor can take the front.
        std::vector<const QScreen*> ordered;
        if (primary) ordered.push_back(primary);
        for (const QScreen* s : screens)
            if (s != primary) ordered.push_back(s);
        for (const QScreen* s : ordered) {
            const QRect g = s->geometry();
            const QRect a = s->availableGeometry();
            TMonitor m;
            m.MonitorNum = static_cast<int>(list.size());
            m.BoundsRect = Bounds(g.x(), g.y(), g.width(), g.height());
            m.WorkareaRect = Bounds(a.x(), a.y(), a.width(), a.height());
            m.Primary = s == primary;
            list.push_back(m);
        }
    }
    // Without a GUI or any screen, one made-up monitor keeps the list non-empty, which front() and
    // the nearest-monitor search depend on.
    if (list.empty()) {
        TMonitor m;
        m.BoundsRect = m.WorkareaRect = Rect(0, 0, 1024, 768);
        m.Primary = true;
        list.push_back(m);
    }
    return list;
}

void TScreen::SetMonitors(std::vector<TMonitor> monitors)
{
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
    // Brings the primary monitor to the front and keeps the others in order: A B C D with C
    // primary becomes C A B D.
    if (primary != monitors.end()) std::rotate(monitors.begin(), primary, primary + 1);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        monitors[i].MonitorNum = static_cast<int>(i);
        // Exactly the first is primary afterwards: further marks are cleared, and if none was
        // marked the first one gets it.
        monitors[i].Primary = i == 0;
    }
    // An empty list makes MonitorList go back to Qt's screens.
    monitors_ = std::move(monitors);
}

int TScreen::MonitorCount() const
{
    return static_cast<int>(MonitorList().size());
}

TMonitor TScreen::Monitors(int index) const
{
    // Fetched once, so the index is checked against the same list it is read from.
    const std::vector<TMonitor> list = MonitorList();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    return list[static_cast<std::size_t>(index)];
}

TMonitor TScreen::PrimaryMonitor() const
{
    return MonitorList().front();
}

TRect TScreen::DesktopRect() const
{
    TRect r;
    bool first = true;
    for (const TMonitor& m : MonitorList()) {
        const TRect b = m.BoundsRect;
        if (first) {
            // Starts from the first monitor, as an empty start would pull the point (0, 0) into
            // the result. Monitors spanning -1280 to 0 and 0 to 1920 give -1280 to 1920.
            r = b;
            first = false;
            continue;
        }
        r = Rect(std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right),
                 std::max(r.Bottom, b.Bottom));
    }
    return r;
}

namespace {

TMonitor NoMonitor()
{
    TMonitor m;
    m.MonitorNum = -1;
    return m;
}

// Squared distance from p to the nearest pixel of r.
long long DistanceSquared(const TRect& r, TPoint p)
{
    // Right and Bottom lie just outside the rectangle: with Right at 1920, a point at X 1920 is 1
    // away from the last pixel, 1919.
    const long long dx = p.X < r.Left ? r.Left - p.X : p.X >= r.Right ? p.X - (r.Right - 1) : 0;
    const long long dy = p.Y < r.Top ? r.Top - p.Y : p.Y >= r.Bottom ? p.Y - (r.Bottom - 1) : 0;
    return dx * dx + dy * dy;
}

long long OverlapArea(const TRect& a, const TRect& b)
{
    const long long w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const long long h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    // Both sides are tested, since two negative ones would multiply to a positive area for
    // rectangles that do not touch.
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

TMonitor TScreen::MonitorFromPoint(TPoint p, TMonitorDefaultTo defaultTo) const
{
    const std::vector<TMonitor> list = MonitorList();
    // A monitor that contains the point wins whatever defaultTo says; the default decides only for
    // points outside all of them.
    for (const TMonitor& m : list)
        if (m.BoundsRect.Contains(p)) return m;
    if (defaultTo == TMonitorDefaultTo::mdNull) return NoMonitor();
    if (defaultTo == TMonitorDefaultTo::mdPrimary) return list.front();
    // Among equally near monitors min_element takes the first, so the primary wins a tie.
    const auto nearest = std::min_element(list.begin(), list.end(), [p](const TMonitor& a, const TMonitor& b) {
        return DistanceSquared(a.BoundsRect, p) < DistanceSquared(b.BoundsRect, p);
    });
    return *nearest;
}

TMonitor TScreen::MonitorFromRect(const TRect& r, TMonitorDefaultTo defaultTo) const
{
    const std::vector<TMonitor> list = MonitorList();
    const TMonitor* best = nullptr;
    long long bestArea = 0;
    for (const TMonitor& m : list) {
        const long long area = OverlapArea(m.BoundsRect, r);
        // Strictly greater, so equal overlaps go to the earlier monitor and one without overlap is
        // never chosen.
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    if (best) return *best;
    // An empty rectangle has no overlap area but can still lie on a monitor, so its centre is
    // looked up before the default applies.
    return MonitorFromPoint(Point(r.Left + r.Width() / 2, r.Top + r.Height() / 2), defaultTo);
}

int TScreen::PixelsPerInch() const
{
    // Qt lays windows out in pixels of 96 per inch and maps them to the
    // screen's own (the device pixel ratio); the density the X server
    // reports (75 on a bare virtual display) says nothing about them.
    return pixelsPerInch_ > 0 ? pixelsPerInch_ : 96;
}

int TScreen::Width() const
{
    return PrimaryMonitor().BoundsRect.Width();
}

int TScreen::Height() const
{
    return PrimaryMonitor().BoundsRect.Height();
}

TRect TScreen::WorkAreaRect() const
{
    return PrimaryMonitor().WorkareaRect;
}

void TScreen::SetCursor(TCursor value)
{
    if (value == cursor_) return;
    // Qt stacks override cursors. At most one entry is kept: the first cursor pushes it, later
    // ones change it in place, and crDefault pops it.
    const bool hadOverride = cursor_ != crDefault;
    cursor_ = value;
    if (!TApplication::HasGui()) return;
    if (value == crDefault) {
        if (hadOverride) QApplication::restoreOverrideCursor();
    } else if (hadOverride) {
        QApplication::changeOverrideCursor(QCursor(CursorShape(value)));
    } else {
        QApplication::setOverrideCursor(QCursor(CursorShape(value)));
    }
}

TCustomForm* TScreen::ActiveForm() const
{
    if (!TApplication::HasGui()) return nullptr;
    const QWidget* active = QApplication::activeWindow();
    for (TCustomForm* f : forms_)
        if (f->Widget() == active) return f;
    return nullptr;
}

void TScreen::AddForm(TCustomForm* form)
{
    // A form is listed once however often it is added, and RemoveForm accepts one that is not
    // listed.
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
}

bool PostCall(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call) return false;
    // Queued even when called on the application's own thread, so the call runs from the event
    // loop and not before PostCall returns. True means queued, not done.
    QMetaObject::invokeMethod(
        app, [call = std::move(call)] { Guarded(nullptr, call); }, Qt::QueuedConnection);
    return true;
}

bool PostCall(TComponent* target, std::function<void()> call)
{
    if (!target) return PostCall(std::move(call));
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call) return false;
    // The watch lives as long as the queued call; a target that goes first
    // clears it through its free notification.
    auto watch = std::make_shared<TComponentWatch>(target);
    QMetaObject::invokeMethod(
        app,
        [watch = std::move(watch), call = std::move(call)] {
            TComponent* sender = watch->Get();
            // When the target has gone, the call is dropped silently, although PostCall returned
            // true.
            if (sender) Guarded(sender, call);
        },
        Qt::QueuedConnection);
    return true;
}

namespace {

TBeepHandler& BeepHandler()
{
    static TBeepHandler handler;
    return handler;
}

}  // namespace

void MessageBeep(unsigned type)
{
    if (BeepHandler()) {
        // A copy is called, so a handler that replaces itself through SetBeepHandler does not
        // destroy the function being run.
        const TBeepHandler handler = BeepHandler();
        Guarded(nullptr, [&] { handler(type); });
        return;
    }
    if (TApplication::HasGui()) QApplication::beep();
}

TBeepHandler SetBeepHandler(TBeepHandler handler)
{
    // The previous handler goes back to the caller, who can put it back later. Setting an empty
    // one returns MessageBeep to Qt's beep.
    TBeepHandler old = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return old;
}

}  // namespace vxl::ui
