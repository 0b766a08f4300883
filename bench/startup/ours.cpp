// Start-up probe of the program: the program's own start (the application,
// the settings, the backup window, the main window with every database
// open), ending once the message loop has shown the window and run once. A
// message box during start-up means the installation is not the demo one:
// the probe says so and ends with status 3.
#include <cstdio>

#include "app/ui/program_start.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

int main()
{
    using namespace vxl;
    bool asked = false;
    ui::SetMessageDlgHandler([&asked](const ui::TMessageRequest& r) {
        std::fprintf(stderr, "startup probe: a message during start-up: %s\n", r.Msg.c_str());
        asked = true;
        return ui::TMessageReply(ui::mrOk);
    });
    const int status = RunProgram([] {
        ui::Application().ProcessMessages();
        ui::Application().Terminate();
    });
    return status != 0 ? status : asked ? 3 : 0;
}
