/*
 * Checks posting small messages to a listener that is addressed by a window class name. A class
 * name is turned into a Unix datagram socket name; the listener binds it, and finding or posting
 * succeeds only while it is bound. Messages are taken either by calling Receive or by a handler
 * that runs from the Qt event loop. The tests also cover malformed datagrams, overlong names,
 * separate namespaces chosen by an environment variable, and handlers that throw or replace
 * themselves while running.
 */
#include "platform/os/window_messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace vxl::os;

namespace {

// A class name of this test process, so parallel test runs do not meet.
std::string uniqueClass(const char* what)
{
    return std::string("TfrmTest") + what + "_" + std::to_string(::getpid());
}

// Sends raw bytes to a class's socket, bypassing PostWindowMessage.
bool sendRaw(const std::string& className, const void* data, std::size_t size)
{
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = WindowClassSocketName(className);
    // The name starts at the second byte. The zero left in the first one selects Linux's abstract
    // socket namespace, where no file is created.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // The length covers the leading zero and the name, nothing more: all bytes within it belong to
    // an abstract name, so counting padding would address another socket.
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool ok = ::sendto(s, data, size, 0, reinterpret_cast<const sockaddr*>(&addr), len) ==
                    static_cast<ssize_t>(size);
    ::close(s);
    return ok;
}

}  // namespace

TEST(WindowMessages, PostReachesTheListenerOfTheClass)
{
    const std::string cls = uniqueClass("Post");
    std::string error;
    auto listener = CreateWindowClassListener(cls, &error);
    ASSERT_NE(listener, nullptr) << error;

    const auto window = FindWindowByClass(cls);
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(PostWindowMessage(*window, 0x101C, 0, 1));
    // All bits set in WParam and a negative LParam show that both arrive in full width and with
    // their sign.
    EXPECT_TRUE(PostWindowMessage(*window, 0x400, ~std::uint64_t{0}, -5));

    TPostedMessage m;
    ASSERT_TRUE(listener->Receive(m, 2000));
    EXPECT_EQ(m.Msg, 0x101Cu);
    EXPECT_EQ(m.WParam, 0u);
    EXPECT_EQ(m.LParam, 1);
    ASSERT_TRUE(listener->Receive(m, 2000));
    EXPECT_EQ(m.Msg, 0x400u);
    EXPECT_EQ(m.WParam, ~std::uint64_t{0});
    EXPECT_EQ(m.LParam, -5);
    // A timeout of 0 asks without waiting: both messages were taken, and none came twice.
    EXPECT_FALSE(listener->Receive(m, 0));
}

TEST(WindowMessages, NobodyListening)
{
    const std::string cls = uniqueClass("Absent");
    EXPECT_FALSE(FindWindowByClass(cls).has_value());
    // A window that went away after it was found: the post fails quietly.
    EXPECT_FALSE(PostWindowMessage(TWindowHandle{cls}, 0x101C, 0, 1));
    {
        // Lives only in this block; its destruction must free the class name, as the lookup after
        // the block checks.
        auto listener = CreateWindowClassListener(cls);
        ASSERT_NE(listener, nullptr);
        EXPECT_TRUE(FindWindowByClass(cls).has_value());
    }
    EXPECT_FALSE(FindWindowByClass(cls).has_value());
    EXPECT_FALSE(FindWindowByClass("").has_value());
}

TEST(WindowMessages, OneListenerPerClass)
{
    const std::string cls = uniqueClass("Twice");
    auto first = CreateWindowClassListener(cls);
    ASSERT_NE(first, nullptr);
    std::string error;
    // The second listener is refused with null and an error text while the first one keeps the
    // class.
    EXPECT_EQ(CreateWindowClassListener(cls, &error), nullptr);
    EXPECT_NE(error.find("already listens"), std::string::npos) << error;
    // Another class is independent.
    EXPECT_NE(CreateWindowClassListener(cls + "X"), nullptr);
}

TEST(WindowMessages, MalformedDatagramsAreDropped)
{
    const std::string cls = uniqueClass("Garbage");
    auto listener = CreateWindowClassListener(cls);
    ASSERT_NE(listener, nullptr);
    // Three malformed shapes follow: the tag with nothing behind it, 24 bytes without the tag, and
    // the tag in a datagram of 64 bytes.
    const char shortOne[] = "VXWM";
    std::vector<char> wrongTag(24, 'x');
    std::vector<char> tooLong(64, 0);
    std::memcpy(tooLong.data(), "VXWM", 4);
    // The size is reduced by one to leave out the terminating zero, so exactly four bytes are
    // sent.
    ASSERT_TRUE(sendRaw(cls, shortOne, sizeof shortOne - 1));
    ASSERT_TRUE(sendRaw(cls, wrongTag.data(), wrongTag.size()));
    ASSERT_TRUE(sendRaw(cls, tooLong.data(), tooLong.size()));
    ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, 7, 8, 9));
    TPostedMessage m;
    // One call has to pass over the three bad datagrams, which were queued first, and return the
    // good one.
    ASSERT_TRUE(listener->Receive(m, 2000));
    EXPECT_EQ(m.Msg, 7u);
    EXPECT_EQ(m.LParam, 9);
    EXPECT_FALSE(listener->Receive(m, 0));
}

TEST(WindowMessages, LongClassNamesStayDistinct)
{
    // The names differ only after 300 equal characters, far beyond what sun_path holds, so a name
    // that was simply cut off would be the same for both.
    const std::string base(300, 'C');
    const std::string a = base + "A" + std::to_string(::getpid());
    const std::string b = base + "B" + std::to_string(::getpid());
    EXPECT_LT(WindowClassSocketName(a).size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(WindowClassSocketName(a), WindowClassSocketName(b));
    auto la = CreateWindowClassListener(a);
    auto lb = CreateWindowClassListener(b);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    ASSERT_TRUE(PostWindowMessage(TWindowHandle{b}, 2, 0, 0));
    TPostedMessage m;
    // Waits a little instead of asking once, so that a message sent to the wrong listener has time
    // to show up.
    EXPECT_FALSE(la->Receive(m, 50));
    EXPECT_TRUE(lb->Receive(m, 2000));
}

namespace {

// Sets the window namespace for one scope and puts the previous one back.
class WindowNamespace {
public:
    // A null value removes the variable, which is a case of its own beside setting it to an empty
    // text.
    explicit WindowNamespace(const char* value)
    {
        if (const char* v = std::getenv(kWindowNamespaceVariable)) saved_ = v;
        if (value) ::setenv(kWindowNamespaceVariable, value, 1);
        else ::unsetenv(kWindowNamespaceVariable);
    }
    ~WindowNamespace()
    {
        if (saved_) ::setenv(kWindowNamespaceVariable, saved_->c_str(), 1);
        else ::unsetenv(kWindowNamespaceVariable);
    }

private:
    // Empty if the variable was not set before, in which case the destructor removes it again.
    std::optional<std::string> saved_;
};

}  // namespace

TEST(WindowMessages, WindowNamespacesDoNotMeet)
{
    // Every test program runs in a namespace of its own.
    const char* own = std::getenv(kWindowNamespaceVariable);
    // The variable must be set before this test starts, to "test-" and the process id; without it
    // the test ends here.
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::string(own), "test-" + std::to_string(::getpid()));

    const std::string cls = uniqueClass("Namespace");
    auto listener = CreateWindowClassListener(cls);
    ASSERT_NE(listener, nullptr);
    const std::string uid = std::to_string(::getuid());
    // The namespace follows the user id after an @. For user id 1000 and namespace "other" the
    // name would be vxl-window/1000@other/ and then the class.
    EXPECT_EQ(WindowClassSocketName(cls), "vxl-window/" + uid + "@" + own + "/" + cls);
    struct Case {
        const char* what;
        const char* ns;
        std::string socketName;
    } cases[] = {
        // The user's own programs: the name every running program uses.
        {"no namespace (as for a user)", nullptr, "vxl-window/" + uid + "/" + cls},
        {"an empty namespace is none", "", "vxl-window/" + uid + "/" + cls},
        {"another namespace", "other", "vxl-window/" + uid + "@other/" + cls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowNamespace scope(c.ns);
        EXPECT_EQ(WindowClassSocketName(cls), c.socketName);
        // Has to come before the second listener is created, which would be found under this name.
        // The outer listener stays bound to its own namespace and must not be seen from here.
        EXPECT_FALSE(FindWindowByClass(cls).has_value());
        EXPECT_FALSE(PostWindowMessage(TWindowHandle{cls}, 0x101C, 0, 1));
        // The same class may listen there at the same time.
        auto there = CreateWindowClassListener(cls);
        // This listener is gone at the end of each round. The first two cases share one socket
        // name, so the second could not bind otherwise.
        ASSERT_NE(there, nullptr);
        ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, 5, 0, 0));
        TPostedMessage m;
        EXPECT_TRUE(there->Receive(m, 2000));
    }
    TPostedMessage m;
    // The scope of the last round has ended, so the program is back in its own namespace, where
    // the outer listener is reachable again.
    EXPECT_FALSE(listener->Receive(m, 0)) << "nothing from the other namespaces";
    ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, 6, 0, 0));
    ASSERT_TRUE(listener->Receive(m, 2000));
    EXPECT_EQ(m.Msg, 6u);

    // A namespace too long for a socket address still gives distinct names
    // that fit.
    const std::string longNs(200, 'N');
    // Stays in force to the end of the test, so the listener and the posts below both use the long
    // namespace.
    WindowNamespace scope(longNs.c_str());
    EXPECT_LT(WindowClassSocketName(cls).size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(WindowClassSocketName(cls), WindowClassSocketName(cls + "X"));
    auto far = CreateWindowClassListener(cls);
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, 7, 0, 0));
    // Arrival shows that the listener and the sender derive the same shortened name.
    EXPECT_TRUE(far->Receive(m, 2000));
}

TEST(WindowMessages, DeliveredFromTheEventLoop)
{
    // QCoreApplication keeps references to argc and argv, so these variables are declared before
    // it and outlive it.
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);

    const std::string cls = uniqueClass("Loop");
    auto listener = CreateWindowClassListener(cls);
    ASSERT_NE(listener, nullptr);
    std::vector<std::uint32_t> got;
    // The number is recorded before anything else, so message 2 counts although its handler
    // throws. The exception must not keep message 3 from arriving, and message 3 removes the
    // handler while that handler is running.
    listener->SetOnMessage([&](const TPostedMessage& m) {
        got.push_back(m.Msg);
        if (m.Msg == 2) throw std::runtime_error("handler failure stays inside");
        if (m.Msg == 3) listener->SetOnMessage({});
    });
    for (std::uint32_t msg : {1u, 2u, 3u, 4u}) ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, msg, 0, 0));

    QElapsedTimer t;
    t.start();
    while (got.size() < 3 && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Further rounds after the third message give message 4 the chance to be delivered wrongly.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Delivery stopped after message 3; message 4 waits unread.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{1, 2, 3}));
    TPostedMessage m;
    // With no handler set, the message is still queued and can be fetched directly.
    ASSERT_TRUE(listener->Receive(m, 0));
    EXPECT_EQ(m.Msg, 4u);
}

namespace {

// What the handler of the next test sees; statics, so that reading them
// never touches the handler's own (possibly destroyed) captures.
TWindowClassListener* stoppingListener = nullptr;
// Watches the token captured by the running handler without keeping it alive.
std::weak_ptr<int> handlerCapture;
// Gets one entry for each handler run: whether the captured token was still usable after the
// handler had been changed.
std::vector<bool> captureAliveAfterChange;

}  // namespace

TEST(WindowMessages, HandlerThatStopsOrReplacesItselfKeepsItsCapturesWhileRunning)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);

    const std::string cls = uniqueClass("Replace");
    auto listener = CreateWindowClassListener(cls);
    ASSERT_NE(listener, nullptr);
    stoppingListener = listener.get();
    // The vector is static, so results of an earlier run in the same process would otherwise be
    // counted again.
    captureAliveAfterChange.clear();

    // Each handler changes the delivery (first to another handler, then to
    // none) and only then uses what it captured.
    auto stopping = [](std::shared_ptr<int> token) {
        return [token](const TPostedMessage&) {
            // This drops the listener's handler, which is the very lambda now running. If its
            // captures were destroyed right here, the next line would read a dead token.
            stoppingListener->SetOnMessage({});
            captureAliveAfterChange.push_back(!handlerCapture.expired() && *token == 7);
        };
    };
    auto replacing = [&stopping](std::shared_ptr<int> token) {
        return [token, stopping](const TPostedMessage&) {
            auto next = std::make_shared<int>(7);
            stoppingListener->SetOnMessage(stopping(next));
            // handlerCapture still watches the first token at this point. It moves on to the next
            // one only afterwards, ready for the run of the second handler.
            captureAliveAfterChange.push_back(!handlerCapture.expired() && *token == 7);
            handlerCapture = next;
        };
    };
    {
        // The block ends the local reference, which leaves the handler as the token's only owner.
        // With the variable still alive, the weak pointer could not expire early and the test
        // would prove nothing.
        auto token = std::make_shared<int>(7);
        handlerCapture = token;
        listener->SetOnMessage(replacing(token));
    }
    // Message 1 runs the replacing handler and message 2 the stopping one that it installed.
    for (std::uint32_t msg : {1u, 2u}) ASSERT_TRUE(PostWindowMessage(TWindowHandle{cls}, msg, 0, 0));

    QElapsedTimer t;
    t.start();
    while (captureAliveAfterChange.size() < 2 && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(captureAliveAfterChange, (std::vector<bool>{true, true}));
    // The second handler cleared itself, so its token, the one watched last, must be gone once
    // that run is over.
    EXPECT_TRUE(handlerCapture.expired()) << "the handler is released once it has run";
    stoppingListener = nullptr;
}
