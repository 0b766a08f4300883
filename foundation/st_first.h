#pragma once
// The first-instance marker: a named mutex "PREVINST:" plus the window text
// of the application's main window, created while the program starts and
// held until it ends. IsFirstInstance tells whether no other running copy
// held it; a second copy starts and runs like the first all the same.
#include <string>

namespace vxl {

// The mutex name of the last CreateFirstInstanceMarker.
const std::string& FirstInstanceMutexName();
// True when the marker was created and no other holder had it.
bool IsFirstInstance();

// Creates the marker for the given window text (at most 512 characters of it
// are used), replacing one created before. A failure to create the mutex
// leaves IsFirstInstance false; the program goes on.
void CreateFirstInstanceMarker(const std::string& MainWindowText);
// Gives the marker up (at shut-down); nothing when none is held.
void ReleaseFirstInstanceMarker();

}  // namespace vxl
