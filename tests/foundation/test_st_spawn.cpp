/*
 * Checks a launcher that starts real programs and reports how they end. Failures to start are
 * reported during Execute, while completions and time-outs are queued and reach the handlers when
 * the test pumps events on its own thread. Handlers count what arrives, and tests pump again after
 * the expected event so that a duplicate would show. Each program is named by a handle that stays
 * valid until it has been reaped, which happens whether or not anyone waits for an event.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/message_pump.h"
#include "foundation/st_errors.h"
#include "foundation/st_spawn.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records every event of a launcher.
struct Events {
    int completed = 0;
    int timedOut = 0;
    std::vector<std::uint16_t> errors;
    // One entry per event, naming the thread its handler ran on.
    std::vector<std::thread::id> threads;
    int Total() const { return completed + timedOut + static_cast<int>(errors.size()); }

    // The handlers keep the addresses of this object and of app, so neither may move or end while
    // queued events can still reach them.
    void Attach(TStSpawnApplication& app)
    {
        app.OnCompleted = [this, &app](void* sender) {
            EXPECT_EQ(sender, &app);
            ++completed;
            threads.push_back(std::this_thread::get_id());
        };
        app.OnTimeOut = [this](void*) {
            ++timedOut;
            threads.push_back(std::this_thread::get_id());
        };
        app.OnSpawnError = [this](void*, std::uint16_t error) {
            errors.push_back(error);
            threads.push_back(std::this_thread::get_id());
        };
    }
};

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The queue is shared by the process; events left by an earlier test would otherwise be
        // counted here.
        while (ProcessPendingEvents() > 0) {
        }
        std::string pattern = ::testing::TempDir() + "spawnXXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable buffer and the name
        // is read afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern + "/";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Pumps the queued events until the condition holds; false when it does
    // not within a generous limit.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        // The steady clock keeps the limit right when the system time is changed during the wait.
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            // Queued handlers run inside this call, on the test's thread, so the condition can
            // read their results without a lock.
            ProcessPendingEvents();
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Waits until the program of a handle has ended and been reaped. A
    // handle stops naming a program once it has been reaped; terminating an
    // already ended program changes nothing.
    static bool WaitReaped(TStProcessHandle handle)
    {
        // Each poll asks for termination, so a program still running is ended by it. Use this only
        // once the exit code no longer matters.
        return PumpUntil([handle] { return !StTerminateProcess(handle); });
    }

    static std::vector<long> ReadPids(const std::string& file)
    {
        std::vector<long> pids;
        std::ifstream in(file);
        long pid = 0;
        while (in >> pid) pids.push_back(pid);
        return pids;
    }

    // The process is gone, or only its exit status remains for a parent
    // other than this test (a zombie waiting for a foreign reaper).
    static bool Dead(long pid)
    {
        // Signal 0 sends nothing and just tests whether the process exists; ESRCH means it does
        // not.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in parentheses and may itself contain blanks or a ")", so the
        // last ")" is the reliable mark. The state letter comes two places after it: in "1234 (sh)
        // Z", the ")" is at index 8 and the Z at 10.
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    }

    // Ends in "/", so tests append file names directly.
    std::string dir;
};

TEST_F(SpawnTest, CompletionReportsTheExitCodeOnce)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/sh");
    app.SetRunParameters("-c \"sleep 0.2; exit 3\"");
    const TStProcessHandle handle = app.Execute();
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(app.ProcessHandle(), handle);
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(events.completed, 1);
    EXPECT_EQ(app.ExitCode(), 3);
    // The wait ends elsewhere, but the handler must run on the thread that pumps.
    EXPECT_EQ(events.threads.front(), std::this_thread::get_id());
    EXPECT_TRUE(WaitReaped(handle));
    // Pumping once more after the program is reaped would bring out a second report.
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 1);
}

TEST_F(SpawnTest, ProgramIsFoundOnPathAndRunsInDefaultDir)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("sh");
    app.SetDefaultDir(dir);
    // The relative file name makes the output land in the default folder, which shows where the
    // program really ran.
    app.SetRunParameters("-c \"pwd > where.txt\"");
    ASSERT_NE(app.Execute(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(events.completed, 1);
    EXPECT_EQ(app.ExitCode(), 0);
    std::string where;
    std::getline(std::ifstream(dir + "where.txt"), where);
    // The temporary folder may be reached through symbolic links, so both paths are resolved
    // before comparing.
    EXPECT_EQ(fs::canonical(where), fs::canonical(dir));
}

TEST_F(SpawnTest, ParametersReachTheProgramUnread)
{
    // Quotes group words; ';', '$' and backquotes are handed over as they
    // are, never run as commands.
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/sh");
    const std::string out = dir + "args.txt";
    // The first quoted group is the shell's script, and "name" becomes its $0, so it is missing
    // from the output. The remaining four words form "$@", and printf repeats its format to write
    // each on a line of its own.
    app.SetRunParameters("-c \"printf '%s\\n' \\\"$@\\\" > '" + out + "'\" name \"a b\" ;touch $(x) `y`");
    ASSERT_NE(app.Execute(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(app.ExitCode(), 0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a b", ";touch", "$(x)", "`y`"}));
}

TEST_F(SpawnTest, MissingProgramIsReportedOnce)
{
    // Turning notification off silences completions, but a failed start is still reported.
    for (bool notify : {true, false}) {
        TStSpawnApplication app;
        Events events;
        events.Attach(app);
        app.SetNotifyWhenDone(notify);
        app.SetFileName(dir + "no-such-program");
        EXPECT_EQ(app.Execute(), 0u);
        EXPECT_EQ(app.ProcessHandle(), 0u);
        // Checked before any pumping: the error handler has already run when Execute returns.
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_EQ(events.errors[0], ENOENT);
        ProcessPendingEvents();
        EXPECT_EQ(events.Total(), 1);
    }
}

TEST_F(SpawnTest, StartFailuresOfEveryKind)
{
    struct Case {
        std::string file, params, dir;
        TStSpawnCommand command;
        std::string verb;
        std::uint16_t error;
    };
    // The expected codes are errno values. Verbs other than open give ENOTSUP even though the file
    // itself could be started.
    const std::vector<Case> cases = {
        {"", "", "", TStSpawnCommand::scOpen, "", ENOENT},
        {dir, "", "", TStSpawnCommand::scOpen, "", EACCES},  // a folder
        {"/bin/true", "", dir + "missing", TStSpawnCommand::scOpen, "", ENOENT},
        {"/bin/true", "", "", TStSpawnCommand::scPrint, "", ENOTSUP},
        {"/bin/true", "", "", TStSpawnCommand::scOther, "edit", ENOTSUP},
    };
    for (const auto& c : cases) {
        TStSpawnApplication app;
        Events events;
        events.Attach(app);
        app.SetFileName(c.file);
        app.SetRunParameters(c.params);
        app.SetDefaultDir(c.dir);
        app.SetSpawnCommand(c.command);
        app.SetSpawnCommandStr(c.verb);
        EXPECT_EQ(app.Execute(), 0u) << c.file;
        EXPECT_EQ(events.errors, std::vector<std::uint16_t>{c.error}) << c.file;
    }
}

TEST_F(SpawnTest, OtherVerbOpenStartsTheProgram)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/true");
    app.SetSpawnCommand(TStSpawnCommand::scOther);
    // The capital letter shows that the verb is accepted in this spelling too.
    app.SetSpawnCommandStr("Open");
    ASSERT_NE(app.Execute(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(events.completed, 1);
}

TEST_F(SpawnTest, ParametersWithoutFileNameRaise250)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetRunParameters("-x");
    try {
        // Parameters without a file name raise an exception, unlike an empty name without
        // parameters, which is reported through OnSpawnError as ENOENT.
        app.Execute();
        FAIL() << "nothing raised";
    } catch (const EStSpawnError& e) {
        EXPECT_EQ(e.ErrorCode, 250);
        EXPECT_EQ(e.Message(), "FileName cannot be empty when RunParameters is specified");
    }
    EXPECT_EQ(events.Total(), 0);
}

TEST_F(SpawnTest, TimeOutTerminatesTheWholeProgram)
{
    // The program writes its own id and that of a child of its own, then
    // waits for far longer than the time-out.
    const std::string pids = dir + "pids.txt";
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/sh");
    // $$ is the shell's own id and $! that of the sleep in the background. The final wait keeps
    // the shell alive, so that the time-out finds both processes running.
    app.SetRunParameters("-c \"sleep 60 & echo $$ $! > '" + pids + "'; wait\"");
    app.SetTimeOut(1);
    const TStProcessHandle handle = app.Execute();
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(events.timedOut, 1);
    EXPECT_EQ(events.completed, 0);
    // The shell convention for death by a signal: 128 plus the signal number.
    EXPECT_EQ(app.ExitCode(), 128 + SIGTERM);

    const auto ids = ReadPids(pids);
    ASSERT_EQ(ids.size(), 2u);
    // The program itself was reaped before the event was posted.
    EXPECT_EQ(::kill(static_cast<pid_t>(ids[0]), 0), -1);
    // errno still belongs to the kill just above, so no other call may come between the two.
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(StTerminateProcess(handle));
    // Its child went down with the process group.
    EXPECT_TRUE(PumpUntil([&] { return Dead(ids[1]); }));
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 1);
}

TEST_F(SpawnTest, CancelWaitReportsCompletionOnceAndLeavesTheProgram)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/sh");
    app.SetRunParameters("-c \"sleep 30\"");
    const TStProcessHandle handle = app.Execute();
    ASSERT_NE(handle, 0u);
    app.CancelWait();
    ASSERT_TRUE(PumpUntil([&] { return events.Total() > 0; }));
    EXPECT_EQ(events.completed, 1);
    // -1 stands for an exit code that is not known, because the program is still running.
    EXPECT_EQ(app.ExitCode(), -1);

    // The wait is over: cancelling again does nothing.
    app.CancelWait();
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 1);

    // The program runs on until its caller ends it; it is still reaped.
    EXPECT_TRUE(StTerminateProcess(handle));
    EXPECT_TRUE(WaitReaped(handle));
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 1);
}

TEST_F(SpawnTest, WithoutNotifyNoEventIsRaised)
{
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetNotifyWhenDone(false);
    app.SetFileName("/bin/sh");
    app.SetRunParameters("-c \"exit 4\"");
    const TStProcessHandle handle = app.Execute();
    ASSERT_NE(handle, 0u);
    // Reaping goes on without notification. The poll may end the shell before it reaches its exit,
    // which does not matter here because no exit code is checked.
    EXPECT_TRUE(WaitReaped(handle));
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 0);
    app.CancelWait();  // no wait runs
}

TEST_F(SpawnTest, DestroyedLauncherReportsToNoOne)
{
    // Declared outside the block so that it outlives the launcher and could still record a late
    // event.
    Events events;
    TStProcessHandle handle = 0;
    {
        TStSpawnApplication app;
        events.Attach(app);
        app.SetFileName("/bin/sh");
        app.SetRunParameters("-c \"sleep 0.1\"");
        handle = app.Execute();
        ASSERT_NE(handle, 0u);
    }
    // The launcher is gone, yet its program must still be reaped and not remain as a zombie.
    EXPECT_TRUE(WaitReaped(handle));
    ProcessPendingEvents();
    EXPECT_EQ(events.Total(), 0);
}

TEST_F(SpawnTest, SecondStartWhileWaiting)
{
    // Each start has a wait of its own; the first ending does not take the
    // second's cancel away.
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/sh");
    app.SetRunParameters("-c \"exit 1\"");
    ASSERT_NE(app.Execute(), 0u);
    // Changes the next start only; the program already started keeps its own parameters.
    app.SetRunParameters("-c \"sleep 30\"");
    const TStProcessHandle second = app.Execute();
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(PumpUntil([&] { return events.completed == 1; }));
    EXPECT_EQ(app.ExitCode(), 1);
    // The first wait has ended, so this must reach the second. ExitCode holds the result of the
    // latest completion and goes from 1 to -1.
    app.CancelWait();
    ASSERT_TRUE(PumpUntil([&] { return events.completed == 2; }));
    EXPECT_EQ(app.ExitCode(), -1);
    EXPECT_TRUE(StTerminateProcess(second));
    EXPECT_TRUE(WaitReaped(second));
}

TEST_F(SpawnTest, InstalledPosterDeliversTheEvents)
{
    std::vector<TMainThreadCall> posted;
    std::mutex lock;
    // With a poster installed, calls go to it instead of the built-in queue. The lock is needed
    // because it may be called from another thread.
    SetMainThreadPoster([&](TMainThreadCall call) {
        std::lock_guard guard(lock);
        posted.push_back(std::move(call));
    });
    TStSpawnApplication app;
    Events events;
    events.Attach(app);
    app.SetFileName("/bin/true");
    ASSERT_NE(app.Execute(), 0u);
    // Pumping delivers nothing here; PumpUntil serves as a wait with a time limit.
    const bool arrived = PumpUntil([&] {
        std::lock_guard guard(lock);
        return !posted.empty();
    });
    // The poster refers to locals of this test, so it is removed before the assertion below can
    // leave the function.
    SetMainThreadPoster(nullptr);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(events.Total(), 0);  // nothing runs until the owner's loop runs it
    // Runs the stored call by hand, as the owner's loop would.
    posted[0]();
    EXPECT_EQ(events.completed, 1);
}

TEST(SpawnProperties, DefaultsAndTimeOut)
{
    TStSpawnApplication app;
    EXPECT_TRUE(app.NotifyWhenDone());
    EXPECT_EQ(app.ShowState(), TStShowState::ssNormal);
    EXPECT_EQ(app.SpawnCommand(), TStSpawnCommand::scOpen);
    EXPECT_EQ(app.TimeOut(), 0);
    EXPECT_EQ(app.Version(), "4.04");
    app.SetTimeOut(240);
    app.SetTimeOut(-5);
    // The negative value was ignored, so the earlier setting stands.
    EXPECT_EQ(app.TimeOut(), 240);
    // Execute returns 0 for a failed start, so 0 must not name any program.
    EXPECT_FALSE(StTerminateProcess(0));
}

TEST(SplitCommandLine, WindowsRules)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    // Quotes may open in the middle of a word, and a doubled quote inside them gives one quote.
    // Backslashes are plain text unless a quote follows: then each pair gives one, and an odd one
    // left over makes the quote literal, so three before a quote leave one backslash and the
    // quote. An unclosed quote runs to the end of the line.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"C:\\dir\\file.fit", {"C:\\dir\\file.fit"}},
        {"\"C:\\my dir\\\\\" next", {"C:\\my dir\\", "next"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"unclosed here", {"unclosed here"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace vxl
