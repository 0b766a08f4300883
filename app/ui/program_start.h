#pragma once
// The program's start and message loop, shared by the program's entry and
// the start-up benchmark's probe so that both start the same way.
#include <functional>

namespace vxl {

// Initializes the application, the program settings and the backup window,
// creates the main window (the only one made automatically) and runs the
// message loop until it closes. afterShown, when set, runs once the loop has
// shown the window. Returns the exit status: 0 after a normal close, 1 when
// the start failed (the user has been told why, no window shown), 2 without
// a display.
int RunProgram(const std::function<void()>& afterShown = {});

}  // namespace vxl
