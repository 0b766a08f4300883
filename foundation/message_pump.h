#pragma once
// Work handed to the user-interface thread, the message pump and the tick
// delay.
//
// A second thread never calls event handlers itself: it posts a call with
// PostToMainThread, and the user-interface thread runs it. Where the call goes
// is set by SetMainThreadPoster: by default into a queue of this unit that the
// owner's thread drains with ProcessPendingEvents or PumpMessage; the
// running program installs at start-up a poster that queues the call on the
// window layer's event loop, and a matching pump
// (foundation/window_message_pump.h). Every posted call runs inside one
// error boundary: an
// exception it raises is handed to the queued-error handler, never passed on
// into the event loop.
#include <cstdint>
#include <functional>
#include <string>

namespace vxl {

using TMainThreadCall = std::function<void()>;
using TMainThreadPoster = std::function<void(TMainThreadCall Call)>;
using TQueuedErrorHandler = std::function<void(const std::string& Message)>;
using TMessagePump = std::function<std::uint32_t()>;

// Message numbers PumpMessage reports.
inline constexpr std::uint32_t QuitMessage = 18;
inline constexpr std::uint32_t QueuedCallMessage = 0x8000;

// Installs the poster every later PostToMainThread uses; an empty poster
// restores the built-in queue. Safe from any thread.
void SetMainThreadPoster(TMainThreadPoster Poster);
// Hands Call to the user-interface thread. Safe from any thread.
void PostToMainThread(TMainThreadCall Call);
// Runs the calls waiting in the built-in queue when it is called (not those
// they post in turn) and returns how many ran. Call on the user-interface
// thread.
int ProcessPendingEvents();

// Receives the text of an exception that a posted call raised; an empty
// handler restores the default, which writes the text to standard error.
void SetQueuedErrorHandler(TQueuedErrorHandler Handler);

// Asks the message loop to end with ExitCode. The request stays pending until
// TakeQuitMessage removes it.
void PostQuitMessage(std::int32_t ExitCode);
// Removes a pending quit request; false when there was none.
bool TakeQuitMessage(std::int32_t* ExitCode = nullptr);

// Installs the routine PumpMessage uses; an empty one restores the default.
void SetMessagePump(TMessagePump Pump);
// Handles one message: the default runs one waiting call of the built-in
// queue (QueuedCallMessage); when none waits and a quit request is pending it
// leaves the request pending and returns QuitMessage; otherwise 0.
std::uint32_t PumpMessage();

// Waits Ticks ticks of 55 ms (at most 39045157) on the monotonic clock.
// With Pump, messages are pumped throughout and the wait ends early when
// PumpMessage reports a quit request; the result is the last PumpMessage
// result (0 without Pump, and at once when Ticks <= 0).
std::uint32_t DelayTicks(std::int32_t Ticks, bool Pump);

}  // namespace vxl
