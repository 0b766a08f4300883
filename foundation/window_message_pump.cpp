#include "foundation/window_message_pump.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "foundation/message_pump.h"
#include "platform/ui/application.h"

namespace vxl {

namespace {

// Posted calls that have run on the event loop; the pump compares the count
// before and after its round.
std::atomic<std::uint64_t> gCallsRun{0};

bool QuitPending()
{
    std::int32_t code = 0;
    if (!TakeQuitMessage(&code)) return false;
    PostQuitMessage(code);  // the request stays for the loop that ends on it
    return true;
}

}  // namespace

std::uint32_t PumpWindowMessages()
{
    ui::TApplication& app = ui::Application();
    if (app.Terminated() || QuitPending()) return QuitMessage;
    const std::uint64_t before = gCallsRun.load();
    app.ProcessMessages();
    if (app.Terminated() || QuitPending()) return QuitMessage;
    return gCallsRun.load() != before ? QueuedCallMessage : 0;
}

void InstallWindowMessagePump()
{
    SetQueuedErrorHandler(
        [](const std::string& message) { ui::Application().HandleException(nullptr, message); });
    SetMessagePump(&PumpWindowMessages);
    SetMainThreadPoster([](TMainThreadCall call) {
        const bool queued = ui::PostCall([call = std::move(call)] {
            ++gCallsRun;
            call();
        });
        // Only after the application has gone, which RemoveWindowMessagePump
        // precedes: say so rather than lose the call unnoticed.
        if (!queued) std::fprintf(stderr, "A call for the window thread was dropped: no event loop.\n");
    });
}

void RemoveWindowMessagePump()
{
    SetMainThreadPoster(nullptr);
    SetMessagePump(nullptr);
    SetQueuedErrorHandler(nullptr);
}

}  // namespace vxl
