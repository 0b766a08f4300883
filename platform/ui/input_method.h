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
#include <cstdint>
#include <functional>

class QWidget;

namespace vxl::ui {

// How a control wants the input method: imDisable turns composition off for
// it; the other modes (the open or closed state, the kind of characters an
// input method of a far-east language starts in) leave the input method as
// the user set it, which is how the window system here works.
enum class TImeMode : std::uint8_t {
    imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata, imChinese, imSHanguel,
    imHanguel
};
// Records the mode of the control's widget and turns the input method off
// for it (imDisable) or on.
void SetWidgetImeMode(QWidget* widget, TImeMode mode);
// imDontCare unless set.
TImeMode WidgetImeMode(const QWidget* widget);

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
