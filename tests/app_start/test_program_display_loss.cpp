// The program's end when its display goes away (the user logs out, a remote
// display drops): the program runs on a virtual X server of the test's own,
// started in a child process as main starts it, and the server is ended
// while the main window is open, once idle and once in the middle of an
// import. The window system's library then ends the process with its own
// status; the process must end by that status, never by a signal (a crash
// in the exit handlers), and the databases stay whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "app/ui/carryover_form.h"
#include "app/ui/program_start.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "tests/app_start/program_installation.h"
#include "tests/platform/child_process_support.h"
#include "tests/platform/ui_keys_support.h"

namespace vxl::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits up to limit for fd to become readable.
bool Readable(int fd, std::chrono::milliseconds limit)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
}

// One byte over a socket; never raises SIGPIPE when the peer has gone.
bool SendByte(int fd, char c) { return ::send(fd, &c, 1, MSG_NOSIGNAL) == 1; }

// The next byte from fd within limit, or '\0'.
char ReceiveByte(int fd, std::chrono::milliseconds limit)
{
    char c = '\0';
    if (!Readable(fd, limit) || ::recv(fd, &c, 1, 0) != 1) return '\0';
    return c;
}

// A child process that is killed and reaped on every path the test leaves by.
class ChildGuard {
public:
    ChildGuard() = default;
    ~ChildGuard() { Kill(); }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    void Set(pid_t pid) { pid_ = pid; }
    pid_t Pid() const { return pid_; }
    // The child has been reaped by the caller.
    void Release() { pid_ = -1; }
    void Kill()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A virtual X server of the test's own: it takes a display number no other
// server holds and tells it on a descriptor (-displayfd), listens on no TCP
// port and admits only clients holding the cookie of an authority file in
// the test's folder. It dies with the test process.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& folder) : authority_(folder + "/xauthority")
    {
        if (!WriteAuthority()) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string fdText = std::to_string(fds[1]);
        const std::string log = folder + "/xvfb.log";
        log_ = log;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::fcntl(fds[1], F_SETFD, 0);  // the one descriptor the server inherits
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-auth", authority_.c_str(), "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        server_.Set(pid);
        if (pid > 0) {
            std::string number;
            char c = '\0';
            while (Readable(fds[0], 20s) && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
            if (!number.empty() && c == '\n') display_ = ":" + number;
        }
        ::close(fds[0]);
    }

    bool Started() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }
    const std::string& Authority() const { return authority_; }
    std::string Log() const { return ReadFile(log_); }

    // Ends the server as a session's end does (SIGTERM) and waits until it
    // has gone; kills it when it takes longer than a few seconds.
    void End()
    {
        if (server_.Pid() <= 0) return;
        ::kill(server_.Pid(), SIGTERM);
        WaitChild(server_.Pid(), 10s);
        server_.Release();
    }

private:
    // One entry for any display number and any address, so the number the
    // server picks needs no entry of its own: family "wild", empty address
    // and number, a random MIT-MAGIC-COOKIE-1 (each field a big-endian
    // 16-bit length and its bytes).
    bool WriteAuthority() const
    {
        std::string cookie(16, '\0');
        std::ifstream random("/dev/urandom", std::ios::binary);
        if (!random.read(cookie.data(), static_cast<std::streamsize>(cookie.size()))) return false;
        std::string entry = {'\xff', '\xff'};
        const auto field = [&entry](const std::string& bytes) {
            entry += static_cast<char>(bytes.size() >> 8);
            entry += static_cast<char>(bytes.size() & 0xff);
            entry += bytes;
        };
        field("");
        field("");
        field("MIT-MAGIC-COOKIE-1");
        field(cookie);
        std::ofstream out(authority_, std::ios::binary | std::ios::trunc);
        out << entry;
        return static_cast<bool>(out.flush());
    }

    std::string authority_, log_, display_;
    ChildGuard server_;
};

// Runs act once the form's window is on the display and active, as a user's
// first click makes it (a window of a real X server shows some time after
// Show, and a server without a window manager activates none by itself);
// gives up after a minute.
void WhenActive(ui::TCustomForm& form, std::function<void()> act, int triesLeft = 3000)
{
    QWidget* window = form.Widget()->window();
    if (window->windowHandle() && window->windowHandle()->isExposed()) {
        if (window->isActiveWindow()) {
            act();
            return;
        }
        window->activateWindow();
    }
    if (triesLeft > 0)
        QTimer::singleShot(20, [&form, act = std::move(act), triesLeft] { WhenActive(form, act, triesLeft - 1); });
}

// Whether a database of the installation (the current folder) is in the
// middle of a write transaction.
bool Writing()
{
    std::error_code ec;
    for (const auto& file : fs::directory_iterator("Databases", ec)) {
        const std::string name = file.path().filename().string();
        if (name.ends_with("-journal")) return true;
    }
    return false;
}

// What the program's process is doing when the display goes away.
enum class Moment { Idle, Importing };

// The program as main starts it, on the given display, in a forked child
// whose output goes to log. Over channel it sends 'S' once its main window
// shows (Idle), or 'R' from inside an import of the core files that the
// window's Import button started (Importing); in the middle of the import it
// then waits for a byte back before it goes on. The child's exit status is
// the program's.
pid_t StartProgram(const PrivateXServer& server, Moment moment, int channel, const std::string& log)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("XAUTHORITY", server.Authority().c_str(), 1);

    const ui::TScopedMessageDlgHandler seam([](const ui::TMessageRequest& r) {
        if (r.Kind == ui::TDialogKind::dkFolder || r.Kind == ui::TDialogKind::dkOpenFile ||
            r.Kind == ui::TDialogKind::dkSaveFile)
            return ui::TMessageReply(ui::mrCancel);
        return ui::TMessageReply(ui::ModalResultOf(r.DefaultButton));
    });
    // At the first turn of the event queue inside the run while a database
    // is in the middle of a write (its rollback journal is there): tell the
    // test, and go on when it has ended the display.
    std::function<void()> inRun;
    inRun = [&] {
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        if (!form || !form->Engine().Running || !Writing()) {
            ui::PostCall(inRun);
            return;
        }
        SendByte(channel, 'R');
        ReceiveByte(channel, 60s);
    };
    const int status = RunProgram([&] {
        auto* form = dynamic_cast<TfrmCarryover*>(ui::Application().MainForm());
        if (!form) ::_exit(97);
        WhenActive(*form, [&, form] {
            if (moment == Moment::Idle) {
                SendByte(channel, 'S');
                return;
            }
            form->cklstCoreFiles->SetSelected(0, true);
            form->ckbxMarkProcessed->SetChecked(false);
            ui::PostCall(inRun);
            ui::TControl& import = *form->btnProcessCoreFiles;
            ui::testing::PressThroughWindow(import.Widget(), QPoint(import.Width() / 2, import.Height() / 2));
        });
    });
    std::fflush(nullptr);
    ::_exit(status);
}

std::string IntegrityOf(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// Ends the display at the moment given and checks how the program ended.
void EndTheDisplay(Moment moment)
{
    Installation installation;
    const std::string folder = installation.tmp.MakeDir("display");
    fs::copy(std::string(VXL_FIXTURES_DIR) + "/v10", std::string(std::getenv("HOME")) + "/VXL/V12Exports",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    PrivateXServer server(folder);
    ASSERT_TRUE(server.Started()) << server.Log();
    int channel[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
    const std::string log = folder + "/program.log";
    ChildGuard program;
    program.Set(StartProgram(server, moment, channel[1], log));
    ::close(channel[1]);
    ASSERT_GT(program.Pid(), 0);

    const char got = ReceiveByte(channel[0], 120s);
    ASSERT_EQ(got, moment == Moment::Idle ? 'S' : 'R') << ReadFile(log);
    server.End();
    SendByte(channel[0], 'G');
    ::close(channel[0]);

    const TChildResult r = WaitChild(program.Pid(), 60s);
    program.Release();
    const std::string output = ReadFile(log);
    EXPECT_FALSE(r.TimedOut) << output;
    EXPECT_FALSE(r.Signalled) << output;
    // The window system's library reports the broken connection and ends
    // the process with status 1.
    EXPECT_EQ(r.ExitCode, 1) << output;
    // Whatever a transaction of the run had not committed is rolled back
    // when the database is next opened.
    int databases = 0;
    for (const auto& file : fs::directory_iterator(installation.root + "Databases")) {
        if (file.path().extension() != ".sdb") continue;
        ++databases;
        EXPECT_EQ(IntegrityOf(file.path().string()), "ok") << file.path();
    }
    EXPECT_GT(databases, 0);
}

TEST(ProgramDisplayLoss, WhileIdleTheProgramEndsWithTheWindowSystemsStatus) { EndTheDisplay(Moment::Idle); }

TEST(ProgramDisplayLoss, MidImportTheProgramEndsWithTheWindowSystemsStatusAndWholeDatabases)
{
    EndTheDisplay(Moment::Importing);
}

}  // namespace
}  // namespace vxl::testing
