/*
 * Carries window-style messages between processes of one user over Unix datagram sockets in the
 * abstract namespace. A listener binds the address built from its class name; FindWindowByClass
 * and PostWindowMessage compute the same address, so both sides must agree on class name, user id
 * and namespace variable. One post is one Wire datagram, and Receive drops datagrams of other
 * users or of another shape. Messages are fetched by calling Receive directly or, after
 * SetOnMessage, by a Qt notifier that runs deliverPending, which calls Receive and the handler in
 * turn.
 */
#include "platform/os/window_messages.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vxl::os {

namespace {

// The datagram: a tag, the message number, wParam and lParam, in this
// machine's byte order (sender and receiver share the machine).
constexpr char kTag[4] = {'V', 'X', 'W', 'M'};
struct Wire {
    char tag[4];
    std::uint32_t msg;
    std::uint64_t wParam;
    std::int64_t lParam;
};
// 4 + 4 + 8 + 8 bytes leave no padding, so the struct can be sent as it lies in memory. Receive
// insists on this size, so programs built with different layouts would drop each other's messages.
static_assert(sizeof(Wire) == 24);

void setError(std::string* errorText, const std::string& text)
{
    if (errorText) *errorText = text;
}

// Reads errno, so call it before anything else that may change it.
std::string errnoText(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// The abstract socket address of a class; returns the address length.
socklen_t addressOf(std::string_view className, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string name = WindowClassSocketName(className);
    // sun_path[0] stays NUL: the abstract namespace.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // The address length, not a NUL, ends an abstract name. Passing sizeof addr would make the
    // zeros behind the text part of the name, so sender and listener must count alike.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Closes the descriptor on early returns; release hands it over and leaves -1, so the destructor
// then closes nothing.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }

private:
    int fd_;
};

}  // namespace

std::string WindowClassSocketName(std::string_view className)
{
    std::string name = "vxl-window/" + std::to_string(::getuid());
    // For user 1000, namespace "test" and class "TMain" the name is "vxl-window/1000@test/TMain";
    // with the variable unset or empty the "@test" part is left out.
    if (const char* ns = std::getenv(kWindowNamespaceVariable); ns && *ns) name += std::string("@") + ns;
    name += "/";
    name += className;
    // An abstract name may hold any bytes; only its length is limited.
    constexpr std::size_t maxLen = sizeof(sockaddr_un::sun_path) - 1;
    if (name.size() <= maxLen) return name;
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a of the whole name
    for (char ch : name) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
    // sun_path has 108 bytes on Linux and the leading NUL takes one, which leaves 107: 90 from the
    // name and 17 for '~' and the hash.
    name.resize(maxLen - 17);
    return name + buf;
}

std::optional<TWindowHandle> FindWindowByClass(std::string_view className)
{
    if (className.empty()) return std::nullopt;
    Fd s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return std::nullopt;
    sockaddr_un addr;
    const socklen_t len = addressOf(className, addr);
    // Connecting a datagram socket sends nothing but fails when no socket is bound to the address.
    // The handle keeps only the class name, so the listener may be gone by the time a message is
    // posted.
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) return std::nullopt;
    return TWindowHandle{std::string(className)};
}

bool PostWindowMessage(const TWindowHandle& window, std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam)
{
    if (window.ClassName.empty()) return false;
    Fd s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (s.get() < 0) return false;
    sockaddr_un addr;
    const socklen_t len = addressOf(window.ClassName, addr);
    Wire w{};
    std::memcpy(w.tag, kTag, sizeof kTag);
    w.msg = msg;
    w.wParam = wParam;
    w.lParam = lParam;
    // Success means the kernel has queued the datagram, not that a handler ran. With MSG_DONTWAIT
    // a full queue makes the post fail instead of blocking the sender.
    const ssize_t n = ::sendto(s.get(), &w, sizeof w, MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&addr), len);
    return n == static_cast<ssize_t>(sizeof w);
}

std::unique_ptr<TWindowClassListener> CreateWindowClassListener(std::string_view className, std::string* errorText)
{
    if (className.empty()) {
        setError(errorText, "A window class needs a name");
        return nullptr;
    }
    Fd s(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.get() < 0) {
        setError(errorText, errnoText("socket"));
        return nullptr;
    }
    sockaddr_un addr;
    const socklen_t len = addressOf(className, addr);
    // The kernel lets only one socket hold an abstract address and frees it when that socket
    // closes, even after a crash, so no stale file can block the next listener.
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        setError(errorText, errno == EADDRINUSE
                                ? "Another application already listens for window class " + std::string(className)
                                : errnoText("bind"));
        return nullptr;
    }
    // Ask the kernel to attach the sender's credentials to every datagram.
    const int on = 1;
    // Without this option Receive would find no SCM_CREDENTIALS and drop the datagrams.
    if (::setsockopt(s.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        setError(errorText, errnoText("setsockopt"));
        return nullptr;
    }
    std::unique_ptr<TWindowClassListener> l(new TWindowClassListener());
    l->className_ = std::string(className);
    // From here on the listener owns the descriptor and its destructor closes it.
    l->fd_ = s.release();
    return l;
}

TWindowClassListener::~TWindowClassListener()
{
    // The notifier watches fd_, so it has to go before the descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

// Reads first and waits only when the queue is empty: 0 does not wait, a negative timeout waits
// without limit. msg is written only when the result is true.
bool TWindowClassListener::Receive(TPostedMessage& msg, int timeoutMs)
{
    for (;;) {
        Wire w{};
        iovec iov{&w, sizeof w};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        msghdr mh{};
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        mh.msg_control = control;
        mh.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &mh, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (timeoutMs == 0) return false;
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
            // A signal during the wait starts it again with the full timeout.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            timeoutMs = 0;  // one wait; what follows is read without waiting
            continue;
        }
        bool fromUser = false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                ucred cr;
                std::memcpy(&cr, CMSG_DATA(c), sizeof cr);
                fromUser = cr.uid == ::getuid();
            }
        }
        // A longer datagram is cut to 24 bytes and would pass the length test alone; MSG_TRUNC
        // gives it away.
        const bool wellFormed = n == static_cast<ssize_t>(sizeof w) && (mh.msg_flags & MSG_TRUNC) == 0 &&
                                std::memcmp(w.tag, kTag, sizeof kTag) == 0;
        if (!fromUser || !wellFormed) continue;  // dropped
        msg.Msg = w.msg;
        msg.WParam = w.wParam;
        msg.LParam = w.lParam;
        return true;
    }
}

void TWindowClassListener::SetOnMessage(THandler handler)
{
    handler_ = std::move(handler);
    if (!handler_) {
        if (notifier_) {
            notifier_->setEnabled(false);
            // Called from a handler, the notifier is still inside its signal:
            // let the event loop delete it.
            if (delivering_) notifier_.release()->deleteLater();
            else notifier_.reset();
        }
        return;
    }
    // A later handler reuses the existing notifier. Its signal comes from the Qt event loop of the
    // thread that created it, so messages already queued are delivered once that loop runs.
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliverPending(); });
    }
}

void TWindowClassListener::deliverPending()
{
    TPostedMessage m;
    delivering_ = true;
    // handler_ is tested before Receive, so when a handler stops the delivery, the remaining
    // messages stay in the socket instead of one being read and lost.
    while (handler_ && Receive(m, 0)) {
        // A handler may stop the delivery or set another handler while it
        // runs; the copy keeps the running one (and what it captured) alive.
        const THandler handler = handler_;
        // Exceptions must not pass through Qt's event loop, so they are reported here and the loop
        // goes on with the next message.
        try {
            handler(m);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Window message 0x%X for %s failed: %s\n", static_cast<unsigned>(m.Msg),
                         className_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "Window message 0x%X for %s failed\n", static_cast<unsigned>(m.Msg),
                         className_.c_str());
        }
    }
    delivering_ = false;
}

}  // namespace vxl::os
