#pragma once
// The running program's connection between the work handed to the
// user-interface thread (foundation/message_pump.h) and the window layer's
// event loop.
//
// Without it, calls posted from a second thread (the launcher's wait thread)
// wait in the built-in queue, which only ProcessPendingEvents empties, and
// PumpMessage / DelayTicks(n, true) handle no window event. Installed, a
// posted call is queued on the window layer's event loop (ui::PostCall), so
// the loop that shows the windows runs it; PumpMessage handles one round of
// the window system's events (painting, input, posted calls); and an
// exception a posted call raises goes to the application's one exception
// boundary.
#include <cstdint>

namespace vxl {

// Installs the poster, the pump and the queued-error handler. Call on the
// user-interface thread once the widget application exists.
void InstallWindowMessagePump();
// Puts the built-in queue, pump and error handler back. Call before the
// widget application goes; calls posted afterwards wait in the built-in
// queue.
void RemoveWindowMessagePump();

// The pump InstallWindowMessagePump installs: QuitMessage when the program is
// ending (the application has been terminated, or a quit request is pending,
// which stays pending); otherwise it handles every waiting window event once
// and returns QueuedCallMessage when a posted call ran among them, else 0.
std::uint32_t PumpWindowMessages();

// Keeps the window layer's poster and pump installed while it exists.
class TWindowMessagePumpScope {
public:
    TWindowMessagePumpScope() { InstallWindowMessagePump(); }
    ~TWindowMessagePumpScope() { RemoveWindowMessagePump(); }
    TWindowMessagePumpScope(const TWindowMessagePumpScope&) = delete;
    TWindowMessagePumpScope& operator=(const TWindowMessagePumpScope&) = delete;
};

}  // namespace vxl
