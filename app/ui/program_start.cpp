#include "app/ui/program_start.h"

#include <cstdio>

#include "app/ui/backup_progress_form.h"
#include "app/ui/carryover_form.h"
#include "controls/panels/colors.h"
#include "foundation/global_vars.h"
#include "foundation/window_message_pump.h"
#include "platform/ui/application.h"

namespace vxl {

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
