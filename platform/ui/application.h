#pragma once
// The application and screen objects, and the one exception boundary.
//
// Nothing thrown in a handler that Qt calls (paint, key, mouse, focus, size,
// timer, posted call) goes back into Qt: Guarded runs the handler and hands
// an escaping exception to TApplication::HandleException, which gives it to
// OnException when assigned and otherwise writes it to standard error.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/busy_wait.h"
#include "platform/ui/component.h"
#include "platform/ui/types.h"

namespace vxl::ui {

class TCustomForm;

// Receives an exception that reached the boundary: the component whose
// handler raised it (may be nullptr) and its message.
using TExceptionEvent = std::function<void(TComponent* Sender, const std::string& Message)>;

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    ~TApplication();

    // Creates the Qt application when none exists (argv stays valid for the
    // life of the program). Returns false when no display can be opened;
    // nothing visual can then be created.
    bool Initialize();
    // Whether a widget application exists, so windows can be created.
    static bool HasGui();
    // Sets up the system's font configuration (fontconfig: its files and
    // caches, the longest step of the first font lookup) on a worker thread,
    // so that the Qt application is made and other work that needs no font
    // runs meanwhile. May be called before Initialize; a second call does
    // nothing. WaitForFonts before the first font lookup lets that lookup
    // use it (a lookup that does not wait sets up a configuration of its
    // own: the same result, the work done twice). Finalize waits too.
    void PrepareFontsInBackground();
    void WaitForFonts();

    // The application's title: the one set, else the program file's name.
    std::string Title() const;
    void SetTitle(const std::string& value) { title_ = value; }

    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }

    // Creates a form owned by nobody but the application's lifetime (it is
    // freed when the application object is cleaned up); the first form made
    // this way becomes the main form.
    template <class T, class... Args>
    T* CreateForm(Args&&... args)
    {
        T* form = Construct<T>(nullptr, std::forward<Args>(args)...);
        AdoptForm(form);
        return form;
    }
    // Frees the forms made by CreateForm, newest first.
    void DestroyForms();

    // Shows the main form and runs the message loop until Terminate or until
    // the main form closes. Returns at once when already terminated.
    void Run();
    // Handles every waiting event, then returns.
    void ProcessMessages();
    // Waits for at least one event and handles what waits.
    void HandleMessage();
    // Ends the message loop; Run returns.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports an exception that reached the boundary (see above). Never
    // throws.
    void HandleException(TComponent* sender, const std::string& message) noexcept;
    TExceptionEvent OnException;

    int HintHidePause = 2500;
    bool ShowHint = true;
    bool MainFormOnTaskbar = false;

    // ---- End of the program: frees the forms, then the Qt application that
    // Initialize made, while main still runs (Qt's own objects are gone by
    // the time static objects are destroyed, and a Qt application destroyed
    // then crashes once a message box has been shown). A process that ends
    // without it (Qt ends the process when the display goes away) leaves the
    // Qt application to the system: nothing frees it at exit.
    void Finalize();

private:
    void AdoptForm(TCustomForm* form);
    // Gives the error to OnException, or to standard error without one.
    void Report(TComponent* sender, const std::string& message) noexcept;

    std::string title_;
    TCustomForm* mainForm_ = nullptr;
    std::vector<TComponent*> forms_;
    bool terminated_ = false;
    std::thread fontThread_;
};

TApplication& Application();

// One monitor of the desktop: its rectangle in desktop coordinates and the
// part of it windows may use (without panels and docks).
struct TMonitor {
    int MonitorNum = 0;
    TRect BoundsRect;
    TRect WorkareaRect;
    bool Primary = false;
};

// Which monitor to take for a point or rectangle on none of them.
enum class TMonitorDefaultTo : std::uint8_t { mdNearest, mdNull, mdPrimary };

class TScreen {
public:
    // The primary monitor (1024 x 768 when there is no display).
    int Width() const;
    int Height() const;
    // The primary monitor's work area.
    TRect WorkAreaRect() const;
    // The density windows are laid out in: 96, as Qt maps its pixels to
    // dense screens itself (the device pixel ratio); a form designed for
    // another density is scaled to this one (forms.h).
    int PixelsPerInch() const;
    // Replaces 96 by another density (tests and previews); 0 goes back
    // to 96.
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }

    // The monitors, the primary one first; numbered in that order. They come
    // from the window system unless SetMonitors replaced them.
    int MonitorCount() const;
    TMonitor Monitors(int index) const;
    TMonitor PrimaryMonitor() const;
    // The union of all monitors.
    TRect DesktopRect() const;
    // The monitor holding the point, or the one sharing most area with the
    // rectangle; when none does, as defaultTo says (mdNull gives a monitor
    // with MonitorNum -1 and empty rectangles).
    TMonitor MonitorFromPoint(TPoint p, TMonitorDefaultTo defaultTo = TMonitorDefaultTo::mdNearest) const;
    TMonitor MonitorFromRect(const TRect& r, TMonitorDefaultTo defaultTo = TMonitorDefaultTo::mdNearest) const;
    // Replaces the window system's monitors by a list of one's own (tests;
    // offscreen Qt has a single screen). The first primary one, else the
    // first, is primary; numbers follow the order given. An empty list goes
    // back to the window system's monitors.
    void SetMonitors(std::vector<TMonitor> monitors);

    // The cursor shown over every window; crDefault lets each control show
    // its own.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);

    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
    // The form whose window is active, or nullptr.
    TCustomForm* ActiveForm() const;

    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);

private:
    std::vector<TMonitor> MonitorList() const;

    TCursor cursor_ = crDefault;
    std::vector<TCustomForm*> forms_;
    std::vector<TMonitor> monitors_;
    int pixelsPerInch_ = 0;
};

TScreen& Screen();

// Runs handler inside the exception boundary. A handler is the window's
// work, even when an import run lets the message queue run: its statements
// never wait for another program's lock (db::TNoBusyWaitTurn).
template <class F>
void Guarded(TComponent* sender, F&& handler) noexcept
{
    const db::TNoBusyWaitTurn windowsTurn;
    try {
        handler();
    } catch (const std::exception& e) {
        Application().HandleException(sender, e.what());
    } catch (...) {
        Application().HandleException(sender, "Unknown exception");
    }
}

// Queues call to run later on the user-interface thread's event loop, inside
// the exception boundary. Safe from any thread. Returns false (and drops the
// call) when there is no application.
bool PostCall(std::function<void()> call);

// Queues call on behalf of target, for the user-interface thread only (the
// framework's "post a message to a component"). When its turn comes the call
// runs inside the exception boundary with target as the sender, unless
// target has been freed or is being destroyed by then: the call is dropped.
// A call bound to no target (nullptr) always runs. Calls run in the order
// they were posted. Returns false (and drops the call) when there is no
// application.
//
// Synchronous messages ("send") are plain virtual calls on the control.
bool PostCall(TComponent* target, std::function<void()> call);

// The system's warning sound (MessageBeep). Every beep goes through one
// handler, so tests can count beeps instead of hearing them; without a
// handler the window system beeps. type is the Windows sound type (0 the
// default beep, 0x10 stop, 0x20 question, 0x30 exclamation, 0x40 asterisk,
// 0xFFFFFFFF the simple beep) and reaches the handler unchanged.
using TBeepHandler = std::function<void(unsigned Type)>;
void MessageBeep(unsigned type = 0);
// Installs the handler every later beep goes to and returns the earlier one;
// an empty handler restores the window system's beep.
TBeepHandler SetBeepHandler(TBeepHandler handler);

}  // namespace vxl::ui
