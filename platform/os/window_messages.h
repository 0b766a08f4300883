#pragma once
// Finding another application's window by its class name and posting it a
// message (the Windows FindWindow / PostMessage pair), and the receiving side.
//
// An application that wants to be found under a window class opens a
// TWindowClassListener for that class. The listener is a local datagram
// socket in the abstract namespace, named after the class and the user id,
// so it never leaves a file behind and two users never meet. Posting sends
// one datagram without waiting; when nobody listens the post simply reports
// false and nothing else happens, as a PostMessage to a window that does not
// exist.
//
// A message is the Windows triple: message number, wParam and lParam. The
// listener accepts only well-formed messages sent by processes of its own
// user and drops everything else unread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace vxl::os {

struct TPostedMessage {
    std::uint32_t Msg = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
};

// Stands for a window found by FindWindowByClass.
struct TWindowHandle {
    std::string ClassName;
};

// The environment variable that names a private window namespace. Unset or
// empty (as for every user), classes are found among all applications of
// the user. Set, a process finds and is found only by processes with the
// same value: the test programs set it to one of their own so that a shard,
// or the program the user runs meanwhile, never reaches their listeners.
inline constexpr char kWindowNamespaceVariable[] = "VXL_WINDOW_NAMESPACE";

// The socket name (in the abstract namespace, without its leading NUL) of a
// window class for this user and window namespace. Long names are cut and
// completed by a hash so that the name fits a socket address.
std::string WindowClassSocketName(std::string_view className);

// The window of class className when an application listens for it.
std::optional<TWindowHandle> FindWindowByClass(std::string_view className);

// Posts the message to the window without waiting for it to be handled.
// False when nobody listens (any more) or the receiver's queue is full.
bool PostWindowMessage(const TWindowHandle& window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam);

class TWindowClassListener {
public:
    using THandler = std::function<void(const TPostedMessage&)>;

    ~TWindowClassListener();
    TWindowClassListener(const TWindowClassListener&) = delete;
    TWindowClassListener& operator=(const TWindowClassListener&) = delete;

    const std::string& ClassName() const { return className_; }
    // The socket's descriptor: readable when a message waits.
    int Handle() const { return fd_; }

    // Takes the next message from this user. Waits at most timeoutMs
    // milliseconds for one (0: does not wait; negative: waits without
    // limit). False when none came; messages from other users and malformed
    // ones are dropped on the way.
    bool Receive(TPostedMessage& msg, int timeoutMs = 0);

    // Delivers every message to handler from the Qt event loop of the
    // calling thread (which must have one, e.g. the user-interface thread
    // under a running application). An empty handler stops the delivery.
    // An exception thrown by the handler is reported on stderr and does
    // not leave the event loop. A handler may stop the delivery but must not
    // destroy the listener.
    void SetOnMessage(THandler handler);

private:
    friend std::unique_ptr<TWindowClassListener> CreateWindowClassListener(std::string_view, std::string*);
    TWindowClassListener() = default;
    void deliverPending();
    std::string className_;
    int fd_ = -1;
    THandler handler_;
    bool delivering_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Starts listening for window class className. nullptr (the reason in
// *errorText) when another application already listens under that class or
// the socket cannot be made.
std::unique_ptr<TWindowClassListener> CreateWindowClassListener(std::string_view className,
                                                                std::string* errorText = nullptr);

}  // namespace vxl::os
