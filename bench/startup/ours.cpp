// Start-up probe of the program: the same steps as the program's entry (the
// application, the settings, the backup window, the main window with every
// database open), then, once the message loop has shown the window and run
// once, it ends. A message box during start-up means the installation is not
// the demo one: the probe says so and ends with status 3.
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
    if (!app.Initialize()) return 2;
    bool asked = false;
    ui::SetMessageDlgHandler([&asked](const ui::TMessageRequest& r) {
        std::fprintf(stderr, "startup probe: a message during start-up: %s\n", r.Msg.c_str());
        asked = true;
        return ui::TMessageReply(ui::mrOk);
    });
    InitializeProgramSettings(app.Title());
    app.HintHidePause = 5000;
    app.MainFormOnTaskbar = true;
    InstallBackupProgressWindow();
    auto* form = app.CreateForm<TfrmCarryover>();
    if (form->StartupFailed()) {
        app.Finalize();
        return 1;
    }
    ui::PostCall([&app] {
        app.ProcessMessages();
        app.Terminate();
    });
    app.Run();
    app.Finalize();
    return asked ? 3 : 0;
}
