#include "foundation/st_spawn.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "foundation/message_pump.h"
#include "foundation/st_errors.h"
#include "platform/os/clock.h"
#include "platform/rtl/text.h"

extern char** environ;

namespace vxl {

namespace {

// Outcomes of a wait.
constexpr int kWaitEnded = 0;
constexpr int kWaitCancelled = 1;
constexpr int kWaitTimedOut = 258;
constexpr int kWaitFailed = -1;

// Time a timed-out program gets to end on SIGTERM before its group is killed.
constexpr int kTerminateGraceMs = 1000;

// Started programs that have not been reaped yet, by handle. A program is
// removed and reaped under the same lock, so StTerminateProcess never signals
// a process id that may already belong to someone else.
class ChildRegistry {
public:
    TStProcessHandle Add(pid_t pid)
    {
        std::lock_guard guard(FLock);
        const TStProcessHandle handle = FNext++;
        FChildren[handle] = pid;
        return handle;
    }

    bool Kill(TStProcessHandle handle, int signal)
    {
        std::lock_guard guard(FLock);
        const auto it = FChildren.find(handle);
        if (it == FChildren.end()) return false;
        SignalGroup(it->second, signal);
        return true;
    }

    // Removes the child and reaps it (it has ended, so this does not block
    // for long); its wait status, or -1 when it cannot be had.
    int Reap(TStProcessHandle handle, pid_t pid)
    {
        std::lock_guard guard(FLock);
        FChildren.erase(handle);
        int status = 0;
        for (;;) {
            const pid_t rc = ::waitpid(pid, &status, 0);
            if (rc == pid) return status;
            if (rc < 0 && errno == EINTR) continue;
            return -1;
        }
    }

    static void SignalGroup(pid_t pid, int signal)
    {
        // The program leads its own group; the second call reaches it should
        // the group not have been set up.
        if (::kill(-pid, signal) != 0) ::kill(pid, signal);
    }

private:
    std::mutex FLock;
    std::map<TStProcessHandle, pid_t> FChildren;
    TStProcessHandle FNext = 1;
};

// Never destroyed: wait threads may outlive the program's static objects.
ChildRegistry& Children()
{
    static ChildRegistry* registry = new ChildRegistry;
    return *registry;
}

int OpenProcessFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

bool HasEnded(pid_t pid)
{
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;  // no such child any more: nothing to wait for
    return info.si_pid == pid;
}

std::int32_t DecodeStatus(int status)
{
    if (status < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string SpawnVerb(TStSpawnCommand command, const std::string& other)
{
    switch (command) {
    case TStSpawnCommand::scOpen: return "open";
    case TStSpawnCommand::scPrint: return "print";
    case TStSpawnCommand::scOther: break;
    }
    const std::string verb = rtl::Trim(other);
    return verb.empty() ? "open" : verb;
}

// Starts argv[0] with the arguments in a process group of its own; 0 or the
// error number.
int SpawnProcess(const std::vector<std::string>& args, const std::string& dir, pid_t& pid)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    if (int rc = ::posix_spawnattr_init(&attr); rc != 0) return rc;
    if (int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) {
        ::posix_spawnattr_destroy(&attr);
        return rc;
    }
    sigset_t mask;
    sigemptyset(&mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP,
                  SIGTTIN, SIGTTOU})
        sigaddset(&defaults, s);
    int rc = ::posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&attr, 0);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr, &mask);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&attr, &defaults);
    if (rc == 0 && !dir.empty()) rc = ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    if (rc == 0) {
        const bool searchPath = args[0].find('/') == std::string::npos;
        rc = searchPath ? ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                        : ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    return rc;
}

std::int64_t NowMs()
{
    return static_cast<std::int64_t>(os::GetTickCount64());
}

}  // namespace

// What the launcher and its wait thread share about one started program.
struct TStSpawnApplication::WaitState {
    pid_t pid = -1;
    TStProcessHandle handle = 0;
    int processFd = -1;  // becomes readable when the program ends
    int cancelFd = -1;   // an event the launcher signals to end the wait
    bool notify = false;
    std::int64_t timeOutMs = 0;

    ~WaitState()
    {
        if (processFd >= 0) ::close(processFd);
        if (cancelFd >= 0) ::close(cancelFd);
    }

    // Waits for the end of the program, the cancel event (when cancellable)
    // or the time-out (when above 0), whichever comes first.
    int WaitFor(std::int64_t timeout, bool cancellable, int& error) const
    {
        const std::int64_t deadline = NowMs() + timeout;
        for (;;) {
            pollfd fds[2];
            nfds_t count = 0;
            if (processFd >= 0) fds[count++] = {processFd, POLLIN, 0};
            const nfds_t cancelAt = count;
            if (cancellable && cancelFd >= 0) fds[count++] = {cancelFd, POLLIN, 0};

            int slice = -1;
            if (timeout > 0) {
                const std::int64_t remaining = deadline - NowMs();
                if (remaining <= 0) return kWaitTimedOut;
                slice = static_cast<int>(std::min<std::int64_t>(remaining, INT_MAX));
            }
            // Without a process descriptor the end of the program is looked
            // for every few milliseconds.
            if (processFd < 0) slice = slice < 0 ? 10 : std::min(slice, 10);

            const int rc = ::poll(fds, count, slice);
            if (rc < 0) {
                if (errno == EINTR) continue;
                error = errno;
                return kWaitFailed;
            }
            if (processFd >= 0 ? (fds[0].revents != 0) : HasEnded(pid)) return kWaitEnded;
            if (cancelAt < count && fds[cancelAt].revents != 0) {
                std::uint64_t value;
                (void)!::read(cancelFd, &value, sizeof value);
                return kWaitCancelled;
            }
        }
    }

    // Ends the program's process group: SIGTERM, a short grace, then SIGKILL
    // for whatever of the group is left. The program is not reaped yet, so
    // its process and group ids cannot have been given to anyone else.
    void Terminate() const
    {
        ChildRegistry::SignalGroup(pid, SIGTERM);
        int error = 0;
        WaitFor(kTerminateGraceMs, false, error);
        ChildRegistry::SignalGroup(pid, SIGKILL);
        WaitFor(0, false, error);
    }

    std::int32_t Reap() const { return DecodeStatus(Children().Reap(handle, pid)); }
};

struct TStSpawnApplication::Link {
    TStSpawnApplication* owner = nullptr;
};

TStSpawnApplication::TStSpawnApplication(void* AOwner) : TStComponent(AOwner), FLink(std::make_shared<Link>())
{
    FLink->owner = this;
}

TStSpawnApplication::~TStSpawnApplication()
{
    FLink->owner = nullptr;
}

TStProcessHandle TStSpawnApplication::Execute()
{
    if (FFileName.empty() && !FRunParameters.empty()) RaiseStCodeError<EStSpawnError>(StCodeSpawnNoFileName);

    FProcess = 0;
    pid_t pid = -1;
    int error = 0;
    if (!rtl::SameText(SpawnVerb(FSpawnCommand, FSpawnCommandStr), "open")) {
        error = ENOTSUP;
    } else if (FFileName.empty()) {
        error = ENOENT;
    } else {
        std::vector<std::string> args{FFileName};
        for (auto& a : SplitCommandLine(FRunParameters)) args.push_back(std::move(a));
        error = SpawnProcess(args, FDefaultDir, pid);
    }
    if (error != 0) {
        if (OnSpawnError) OnSpawnError(this, static_cast<std::uint16_t>(error & 0xFFFF));
        return 0;
    }

    auto wait = std::make_shared<WaitState>();
    wait->pid = pid;
    wait->handle = Children().Add(pid);
    wait->processFd = OpenProcessFd(pid);
    wait->notify = FNotifyWhenDone;
    if (wait->notify) {
        wait->cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wait->timeOutMs = static_cast<std::int64_t>(FTimeOut) * 1000;
    }
    try {
        std::thread(&TStSpawnApplication::Watch, wait, FLink).detach();
    } catch (const std::system_error& e) {
        // Nothing could watch the program: take it down again rather than
        // leave it running unobserved.
        ChildRegistry::SignalGroup(pid, SIGKILL);
        wait->Reap();
        if (OnSpawnError) OnSpawnError(this, static_cast<std::uint16_t>(e.code().value() & 0xFFFF));
        return 0;
    }
    if (wait->notify) FWait = wait;
    FProcess = wait->handle;
    return FProcess;
}

void TStSpawnApplication::CancelWait()
{
    if (!FWait || FWait->cancelFd < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(FWait->cancelFd, &one, sizeof one);
}

// The wait thread. It only waits, terminates a timed-out program, reaps and
// posts the outcome; everything else runs on the user-interface thread.
void TStSpawnApplication::Watch(std::shared_ptr<WaitState> Wait, std::shared_ptr<Link> Owner)
{
    int error = 0;
    const int result = Wait->notify ? Wait->WaitFor(Wait->timeOutMs, true, error) : Wait->WaitFor(0, false, error);
    std::int32_t status = -1;
    if (result == kWaitEnded) {
        status = Wait->Reap();
    } else if (result == kWaitTimedOut) {
        Wait->Terminate();
        status = Wait->Reap();
    }

    if (Wait->notify) {
        PostToMainThread([Wait, Owner, result, status, error] {
            if (Owner->owner) Owner->owner->WaitEnded(Wait, result, status, error);
        });
    }

    if (result == kWaitCancelled || result == kWaitFailed) {
        // The program runs on; stay with it until it ends, so that it is
        // reaped.
        int ignored = 0;
        if (Wait->WaitFor(0, false, ignored) == kWaitFailed) {
            while (!HasEnded(Wait->pid)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Wait->Reap();
    }
}

// Runs on the user-interface thread once per finished wait.
void TStSpawnApplication::WaitEnded(const std::shared_ptr<WaitState>& Wait, int Result, std::int32_t Status,
                                    int Error)
{
    // The wait is over: a later CancelWait must find nothing to cancel.
    if (FWait == Wait) FWait.reset();
    switch (Result) {
    case kWaitEnded:
    case kWaitCancelled:
        FExitCode = Status;
        if (FNotifyWhenDone && OnCompleted) OnCompleted(this);
        break;
    case kWaitTimedOut:
        FExitCode = Status;
        if (OnTimeOut) OnTimeOut(this);
        break;
    case kWaitFailed:
        if (OnSpawnError) OnSpawnError(this, static_cast<std::uint16_t>(Error & 0xFFFF));
        break;
    default: break;
    }
}

bool StTerminateProcess(TStProcessHandle Handle)
{
    return Handle != 0 && Children().Kill(Handle, SIGKILL);
}

std::vector<std::string> SplitCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    const std::size_t n = CommandLine.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = CommandLine[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i < n && CommandLine[i] == '\\') {
                ++run;
                ++i;
            }
            inArgument = true;
            if (i < n && CommandLine[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(run, '\\');
            }
        } else if (c == '"') {
            inArgument = true;
            if (quoted && i + 1 < n && CommandLine[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
        } else {
            current += c;
            inArgument = true;
            ++i;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

}  // namespace vxl
