#pragma once
// Starting an external program and waiting for it with a time-out.
//
// Execute starts the program in a process group of its own. With
// NotifyWhenDone a wait thread then watches it, and the first of three
// outcomes is reported once, as an event run on the user-interface thread
// (through PostToMainThread, see foundation/message_pump.h): the program
// ended (OnCompleted, ExitCode holds its status), CancelWait was called
// (OnCompleted, ExitCode -1; the program runs on), or TimeOut seconds passed
// (OnTimeOut; the program's whole process group has been terminated and
// reaped by then). A program that cannot be started is reported once through
// OnSpawnError, synchronously from Execute, with the system's error number
// (errno; 2 for a program that does not exist).
//
// Every started program is reaped when it ends, also without NotifyWhenDone
// and after a cancelled wait, so none is left behind as a zombie. Destroying
// the launcher does not stop a running wait (its time-out still terminates
// the program); its outcome is then reported to no one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/st_base.h"

namespace vxl {

// The verb the program is started with. Only "open" (starting the program)
// exists on this platform; print and other verbs fail with ENOTSUP.
enum class TStSpawnCommand : std::uint8_t { scOpen, scPrint, scOther };
// The window state asked of the started program. Kept for the caller; a
// program started here chooses its own window state.
enum class TStShowState : std::uint8_t { ssMinimized, ssMaximized, ssNormal, ssMinNotActive };

// A started program, 0 for none. Handles are never reused; one whose program
// has ended and been reaped refers to nothing.
using TStProcessHandle = std::uintptr_t;

using TStNotifyEvent = std::function<void(void* Sender)>;
using TStSpawnErrorEvent = std::function<void(void* Sender, std::uint16_t Error)>;

class TStSpawnApplication : public TStComponent {
public:
    explicit TStSpawnApplication(void* AOwner = nullptr);
    ~TStSpawnApplication() override;

    // Working folder of the started program; the caller's when empty.
    const std::string& DefaultDir() const { return FDefaultDir; }
    void SetDefaultDir(const std::string& Value) { FDefaultDir = Value; }
    // The program: a path, or a name looked up on PATH.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    bool NotifyWhenDone() const { return FNotifyWhenDone; }
    void SetNotifyWhenDone(bool Value) { FNotifyWhenDone = Value; }
    // Command-line parameters, split into arguments as a Windows command line
    // is (see SplitCommandLine) and handed to the program as they are; no
    // shell reads them.
    const std::string& RunParameters() const { return FRunParameters; }
    void SetRunParameters(const std::string& Value) { FRunParameters = Value; }
    TStShowState ShowState() const { return FShowState; }
    void SetShowState(TStShowState Value) { FShowState = Value; }
    TStSpawnCommand SpawnCommand() const { return FSpawnCommand; }
    void SetSpawnCommand(TStSpawnCommand Value) { FSpawnCommand = Value; }
    // The verb used with scOther; an empty verb means "open".
    const std::string& SpawnCommandStr() const { return FSpawnCommandStr; }
    void SetSpawnCommandStr(const std::string& Value) { FSpawnCommandStr = Value; }
    // Seconds to wait; 0 waits without limit. Negative values are ignored.
    std::int32_t TimeOut() const { return FTimeOut; }
    void SetTimeOut(std::int32_t Value)
    {
        if (Value >= 0) FTimeOut = Value;
    }

    // Status of the program whose wait ended last: its exit code, 128 plus the
    // signal number when a signal ended it, -1 when unknown (no wait has ended
    // yet, or the wait was cancelled).
    std::int32_t ExitCode() const { return FExitCode; }
    // Handle of the program started last (0 when the last start failed).
    TStProcessHandle ProcessHandle() const { return FProcess; }

    TStNotifyEvent OnCompleted;
    TStSpawnErrorEvent OnSpawnError;
    TStNotifyEvent OnTimeOut;

    // Starts the program; the handle, or 0 when it could not be started.
    // Raises EStSpawnError 250 when FileName is empty but RunParameters is not.
    TStProcessHandle Execute();
    // Ends the running wait, which then reports OnCompleted; does nothing
    // when no wait runs.
    void CancelWait();

    struct WaitState;
    struct Link;

private:
    void WaitEnded(const std::shared_ptr<WaitState>& Wait, int Result, std::int32_t Status, int Error);
    static void Watch(std::shared_ptr<WaitState> Wait, std::shared_ptr<Link> Owner);

    std::string FDefaultDir;
    std::string FFileName;
    bool FNotifyWhenDone = true;
    std::string FRunParameters;
    TStShowState FShowState = TStShowState::ssNormal;
    TStSpawnCommand FSpawnCommand = TStSpawnCommand::scOpen;
    std::int32_t FTimeOut = 0;
    std::string FSpawnCommandStr;
    std::int32_t FExitCode = -1;
    TStProcessHandle FProcess = 0;
    std::shared_ptr<WaitState> FWait;  // the running wait, null when none
    std::shared_ptr<Link> FLink;       // cut when the launcher is destroyed
};

// Ends a started program at once, with every process of its group. False when
// the handle refers to no running program (already ended and reaped).
bool StTerminateProcess(TStProcessHandle Handle);

// Splits a command line into arguments by the Windows rules: blanks and tabs
// separate arguments outside double quotes; a double quote opens or closes a
// quoted part, and "" inside one stands for a quote; backslashes are literal
// except before a double quote, where 2n backslashes give n and start or end a
// quoted part, and 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);

}  // namespace vxl
