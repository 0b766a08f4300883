#pragma once
// The input method (composition of characters that take several keys) as
// the controls that edit text meet it.
//
// A control that draws its own caret tells the input method where that
// caret is (the cursor rectangle, where the composition window opens), and
// commits a composition still under way when the focus leaves it, so the
// composed text goes to the control it was typed in and is not lost.
// Commits go through one handler, so tests can see them; without a handler
// the window system's input method commits.
#include <functional>

namespace vxl::ui {

// Finishes the composition under way: the input method hands its text to
// the control with the focus.
void CommitInputMethod();
// Asks the input method to read the cursor rectangle of the focused control
// again (after the caret moved).
void UpdateInputMethodCursor();

// Installs the handler every later commit goes to and returns the earlier
// one; an empty handler restores the window system's input method.
using TInputMethodCommitHandler = std::function<void()>;
TInputMethodCommitHandler SetInputMethodCommitHandler(TInputMethodCommitHandler handler);

}  // namespace vxl::ui
