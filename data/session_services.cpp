/*
 * Holds the one process-wide set of session hooks and calls them, falling back to the standard
 * error dialog or to no view.
 */
#include "data/session_services.h"

#include "foundation/message_dialogs.h"

namespace vxl {

TSessionServices& SessionServices() {
    // Built on first use and handed out by reference, so replaced hooks take effect from the next
    // call.
    static TSessionServices services;
    return services;
}

void ShowSessionMessage(const std::string& text) {
    const TSessionServices& s = SessionServices();
    if (s.ShowMessage) {
        s.ShowMessage(text);
        return;
    }
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, 0, 0);
}

std::unique_ptr<ISessionWorkingView> NewSessionWorkingView() {
    const TSessionServices& s = SessionServices();
    return s.CreateWorkingView ? s.CreateWorkingView() : nullptr;
}

}  // namespace vxl
