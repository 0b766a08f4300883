// Program entry of Carryover: the main window is the only window made
// automatically; the message loop runs until it closes. A start that finds
// no installation tree, or cannot load the OpenSSL libraries, has told the
// user why and ends with exit status 1, no window shown.
#include <cstdio>

#include "app/ui/backup_progress_form.h"
#include "app/ui/carryover_form.h"
#include "foundation/global_vars.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

int main()
{
    using namespace vxl;
    ui::TApplication& app = ui::Application();
    if (!app.Initialize()) {
        std::fprintf(stderr,
                     "Carryover needs a display. Start one (for example: Xvfb :99 & export DISPLAY=:99) "
                     "or run it under xvfb-run.\n");
        return 2;
    }
    InitializeProgramSettings(app.Title());
    app.HintHidePause = 5000;
    app.MainFormOnTaskbar = true;
    InstallBackupProgressWindow();
    auto* form = app.CreateForm<TfrmCarryover>();
    if (form->StartupFailed()) {
        app.Finalize();
        return 1;
    }
    app.Run();
    app.Finalize();
    return 0;
}
