#pragma once
// The application's hint window: a short text shown at a screen point until
// it times out (TApplication::HintHidePause) or is cancelled.
#include <string>

#include "platform/ui/types.h"

namespace vxl::ui {

// Shows text at the screen point, replacing a hint already shown.
void ActivateHint(TPoint pos, const std::string& text);
// Hides the hint shown, if any.
void CancelHint();
// The text of the hint showing now; empty when none is.
std::string ShownHint();

}  // namespace vxl::ui

namespace vxl::ui {

// The hints of controls stay up for TApplication::HintHidePause as it is
// when each one shows. Controls call this when they get a hint; the first
// call starts it for the whole application.
void WatchControlHints();

}  // namespace vxl::ui
