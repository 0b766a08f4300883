#pragma once
// Hooks on controls: a component watches another control's focus and change
// events and may swallow them, as a window subclass does (validators hook
// the edits they check).
//
// A hook sees the event before the control's own handler (DoEnter, DoExit,
// or the change handler of a control that reports changes through
// NotifyControlChange). Hooks added later see an event first; one that
// returns true swallows it, so neither earlier hooks nor the control see it.
// A hook goes away with RemoveControlHook, or by itself when its owner or
// the control is freed.
#include <cstdint>
#include <functional>

#include "platform/ui/controls.h"

namespace vxl::ui {

enum class TControlHookKind : std::uint8_t { hkEnter, hkExit, hkChange };

struct TControlHookMessage {
    TControlHookKind Kind = TControlHookKind::hkChange;
    // Focus events: why the focus moved and the control it came from or
    // went to.
    TFocusReason Reason = TFocusReason::frProgram;
    TWinControl* Other = nullptr;
};

// Returns true to swallow the event.
using TControlHookProc = std::function<bool(TControl* Control, const TControlHookMessage& Message)>;

void AddControlHook(TControl* control, TComponent* owner, TControlHookProc hook);
// Removes the hooks owner put on control.
void RemoveControlHook(TControl* control, TComponent* owner);
bool HasControlHooks(const TControl* control);

// Runs the hooks of control for message, newest first; true when one
// swallowed it. Controls call this before their own handler.
bool CallControlHooks(TControl* control, const TControlHookMessage& message);
// A control's content changed (text, selection, ...): true when a hook
// swallowed the notice, so the control does not fire its change event.
inline bool NotifyControlChange(TControl* control)
{
    return CallControlHooks(control, {TControlHookKind::hkChange, TFocusReason::frProgram, nullptr});
}

// Drops every hook on control (its destructor calls this).
void ForgetControlHooks(const TControl* control);

}  // namespace vxl::ui
