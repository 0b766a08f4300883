#pragma once
// Runs a piece of a test in a child process under a time limit, so that a
// call that would block for ever (a FIFO opened for reading, an endless
// loop) makes the test fail instead of hanging the whole test run; and lets
// a test kill the child at a moment of its choosing.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

}  // namespace vxl::testing
