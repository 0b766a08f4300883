#pragma once
// Runs a piece of a test in a child process under a time limit, so that a
// call that would block for ever (a FIFO opened for reading, an endless
// loop) makes the test fail instead of hanging the whole test run; and lets
// a test kill the child at a moment of its choosing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace vxl::testing {

struct TChildResult {
    bool TimedOut = false;  // killed at the time limit
    bool Signalled = false; // ended by a signal (the time limit's included)
    int ExitCode = -1;      // when it exited
};

// Waits for pid up to limit; kills it (SIGKILL) when the limit passes.
inline TChildResult WaitChild(pid_t pid, std::chrono::milliseconds limit)
{
    TChildResult r;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.TimedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) r.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.Signalled = true;
    return r;
}

// Runs body in a forked child, whose exit code is body's result; the child
// leaves through _exit, so no destructor or test hook of the parent runs
// twice.
inline TChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    if (pid < 0) return {};
    return WaitChild(pid, limit);
}

// Runs what in a forked process of an ordinary user (nobody) and gives back
// the text it returns, or a text that says why it could not run: file
// permissions do not stop the super-user. The folder dir and everything in
// it are handed to that user first. A process that is not the super-user's
// runs what itself.
inline std::string AsOrdinaryUser(const std::string& dir, const std::function<std::string()>& what)
{
    if (::geteuid() != 0) return what();
    constexpr uid_t nobody = 65534;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        if (::lchown(e.path().c_str(), nobody, nobody) != 0) return "cannot hand " + e.path().string() + " over";
    if (ec || ::chown(dir.c_str(), nobody, nobody) != 0) return "cannot hand " + dir + " over";
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string text = "setuid failed";
        if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
            try {
                text = what();
            } catch (...) {
                text = "an exception left the child";
            }
        }
        const ssize_t n = ::write(out[1], text.data(), text.size());
        ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return "no child process";
    }
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += " (the child process failed)";
    return text;
}

}  // namespace vxl::testing
