/*
 * Carries calls from any thread to the user-interface thread, and lets that thread wait while it
 * goes on handling them. A posted call is wrapped in the error boundary and then goes to the
 * installed poster or, without one, to the built-in queue, which is emptied from the front. Queue,
 * handlers and quit request share one state under one mutex. Handlers and calls are copied or
 * moved out under the lock and run after its release, because they may call back into these
 * routines and the mutex is not recursive.
 */
#include "foundation/message_pump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/os/clock.h"

namespace vxl {

namespace {

constexpr std::int64_t kTickMs = 55;
constexpr std::int64_t kMaxTicks = 39045157;

struct PumpState {
    std::mutex lock;
    std::deque<TMainThreadCall> queue;
    TMainThreadPoster poster;
    TQueuedErrorHandler errorHandler;
    TMessagePump pump;
    bool quitPending = false;
    std::int32_t quitCode = 0;
};

// Created once and never destroyed: a wait thread may still post while the
// program's static objects are being torn down.
PumpState& State()
{
    static PumpState* state = new PumpState;
    return *state;
}

// Falls back to standard error both when no handler is installed and when the handler itself
// throws, so the text is not lost and nothing escapes to the event loop.
void ReportQueuedError(const std::string& message)
{
    TQueuedErrorHandler handler;
    {
        std::lock_guard guard(State().lock);
        handler = State().errorHandler;
    }
    if (handler) {
        try {
            handler(message);
            return;
        } catch (...) {
            // The handler failed as well; fall back to standard error below.
        }
    }
    std::fprintf(stderr, "Unhandled error in a queued event: %s\n", message.c_str());
}

void RunGuarded(const TMainThreadCall& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        ReportQueuedError(e.what());
    } catch (...) {
        ReportQueuedError("unknown exception");
    }
}

bool RunOneQueued()
{
    TMainThreadCall call;
    {
        std::lock_guard guard(State().lock);
        if (State().queue.empty()) return false;
        call = std::move(State().queue.front());
        State().queue.pop_front();
    }
    if (call) call();
    return true;
}

std::uint32_t DefaultPump()
{
    if (RunOneQueued()) return QueuedCallMessage;
    std::lock_guard guard(State().lock);
    return State().quitPending ? QuitMessage : 0;
}

// Ticks of the 64-bit monotonic clock, which never wraps.
std::int64_t NowTicks()
{
    return static_cast<std::int64_t>(os::GetTickCount64()) / kTickMs;
}

}  // namespace

void SetMainThreadPoster(TMainThreadPoster Poster)
{
    std::lock_guard guard(State().lock);
    State().poster = std::move(Poster);
}

void PostToMainThread(TMainThreadCall Call)
{
    // Wrapped before the route is chosen, so the boundary holds for the built-in queue and an
    // installed poster alike.
    TMainThreadCall guarded = [call = std::move(Call)] { RunGuarded(call); };
    TMainThreadPoster poster;
    {
        std::lock_guard guard(State().lock);
        if (!State().poster) {
            State().queue.push_back(std::move(guarded));
            return;
        }
        poster = State().poster;
    }
    poster(std::move(guarded));
}

int ProcessPendingEvents()
{
    // The count is taken once, so calls that post further calls cannot keep this loop running:
    // with three waiting, one of which posts a fourth, three run and the fourth stays queued.
    std::size_t waiting;
    {
        std::lock_guard guard(State().lock);
        waiting = State().queue.size();
    }
    int ran = 0;
    while (waiting-- > 0 && RunOneQueued()) ++ran;
    return ran;
}

void SetQueuedErrorHandler(TQueuedErrorHandler Handler)
{
    std::lock_guard guard(State().lock);
    State().errorHandler = std::move(Handler);
}

void PostQuitMessage(std::int32_t ExitCode)
{
    std::lock_guard guard(State().lock);
    State().quitPending = true;
    State().quitCode = ExitCode;
}

bool TakeQuitMessage(std::int32_t* ExitCode)
{
    std::lock_guard guard(State().lock);
    if (!State().quitPending) return false;
    State().quitPending = false;
    if (ExitCode) *ExitCode = State().quitCode;
    return true;
}

void SetMessagePump(TMessagePump Pump)
{
    std::lock_guard guard(State().lock);
    State().pump = std::move(Pump);
}

std::uint32_t PumpMessage()
{
    TMessagePump pump;
    {
        std::lock_guard guard(State().lock);
        pump = State().pump;
    }
    return pump ? pump() : DefaultPump();
}

std::uint32_t DelayTicks(std::int32_t Ticks, bool Pump)
{
    if (Ticks <= 0) return 0;
    const std::int64_t expiry = NowTicks() + std::min<std::int64_t>(Ticks, kMaxTicks);
    std::uint32_t result = 0;
    for (;;) {
        if (Pump) {
            result = PumpMessage();
            if (result == QuitMessage) break;
        }
        // Strictly greater, because the wait may begin late within a tick: one tick asked for
        // during tick 100 gives expiry 101 and ends in tick 102, hence never after less than 55
        // ms.
        if (NowTicks() > expiry) break;
        // Nothing was handled: give the processor away instead of spinning.
        if (!Pump || result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result;
}

}  // namespace vxl
