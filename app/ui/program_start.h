#pragma once
// The program's start and message loop, shared by the program's entry and
// the start-up benchmark's probe so that both start the same way.
#include <functional>
#include <string>

namespace vxl {

namespace ui {
class TComponent;
}

// Initializes the application, the program settings and the backup window,
// creates the main window (the only one made automatically) and runs the
// message loop until it closes. afterShown, when set, runs once the loop has
// shown the window. Returns the exit status: 0 after a normal close, 1 when
// the start failed (the user has been told why, no window shown), 2 without
// a display.
//
// For as long as it runs it installs the program's seams: the window pump
// and poster (foundation/window_message_pump.h), ShowHandlerError as the
// application's OnException, ProgramSessionServices() as the session
// services, and the backup progress window; message boxes go through the
// dialog seam to the real dialogs (no handler is installed).
int RunProgram(const std::function<void()>& afterShown = {});

// The box of an error that escaped an event handler: the error box with the
// message and an OK button, centred. The window that raised it stays usable.
void ShowHandlerError(ui::TComponent* Sender, const std::string& Message);

}  // namespace vxl
