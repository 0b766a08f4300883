#include "app/ui/program_start.h"

#include <cstdio>

#include "app/ui/backup_progress_form.h"
#include "app/ui/carryover_form.h"
#include "app/ui/modless_msg_form.h"
#include "controls/panels/colors.h"
#include "data/session_services.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "foundation/window_message_pump.h"
#include "platform/ui/application.h"

namespace vxl {

void ShowHandlerError(ui::TComponent*, const std::string& Message)
{
    ShowMessageDlg(Message, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

namespace {

// The application's exception handler for the life of the program, the
// earlier one back afterwards.
class TExceptionBoxScope {
public:
    TExceptionBoxScope() : previous_(ui::Application().OnException) { ui::Application().OnException = ShowHandlerError; }
    ~TExceptionBoxScope() { ui::Application().OnException = previous_; }
    TExceptionBoxScope(const TExceptionBoxScope&) = delete;
    TExceptionBoxScope& operator=(const TExceptionBoxScope&) = delete;

private:
    ui::TExceptionEvent previous_;
};

}  // namespace

int RunProgram(const std::function<void()>& afterShown)
{
    ui::TApplication& app = ui::Application();
    // The font configuration is set up meanwhile: while the Qt application
    // is made and the main window looks for the installation and the
    // OpenSSL libraries (it waits before it builds its controls).
    app.PrepareFontsInBackground();
    if (!app.Initialize()) {
        app.WaitForFonts();
        std::fprintf(stderr,
                     "Carryover needs a display. Start one (for example: Xvfb :99 & export DISPLAY=:99) "
                     "or run it under xvfb-run.\n");
        return 2;
    }
    int status = 0;
    {
        // Until Finalize, completions of launched programs and other calls
        // posted from a second thread run on the window's event loop, and
        // the tick delay and PumpMessage keep the windows painting.
        TWindowMessagePumpScope pumpScope;
        // An error that escapes a click, a timer or a posted call: its box,
        // and the windows go on.
        const TExceptionBoxScope exceptionBox;
        // The session classes' working window.
        const TScopedSessionServices sessionServices(ProgramSessionServices());
        InitializeProgramSettings(app.Title());
        // The display depth and the user's colour scheme, read once before the
        // first window.
        InitializeColorSettings();
        app.HintHidePause = 5000;
        app.MainFormOnTaskbar = true;
        InstallBackupProgressWindow();
        auto* form = app.CreateForm<TfrmCarryover>();
        if (form->StartupFailed()) {
            status = 1;
        } else {
            if (afterShown) ui::PostCall(afterShown);
            app.Run();
        }
    }
    app.Finalize();
    return status;
}

}  // namespace vxl
