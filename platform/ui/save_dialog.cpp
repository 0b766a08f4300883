/*
 * Puts the dialog's fields into one request for AskUser and takes the first path of the reply.
 */
#include "platform/ui/save_dialog.h"

#include "platform/ui/dialogs.h"

namespace vxl::ui {

bool TSaveDialog::Execute()
{
    TMessageRequest request;
    request.Kind = TDialogKind::dkSaveFile;
    request.Title = Title;
    request.InitialDir = InitialDir;
    request.FileName = FileName;
    request.Filter = Filter;
    const TMessageReply reply = AskUser(request);
    // FileName keeps its former value here.
    if (reply.Result != mrOk || reply.Paths.empty()) return false;
    FileName = reply.Paths.front();
    // Only a dot after the last slash counts: /a.b/report gains the extension, report.txt does
    // not. Without a slash, npos + 1 wraps to 0 and the whole name is searched.
    if (!DefaultExt.empty() && FileName.find('.', FileName.find_last_of('/') + 1) == std::string::npos)
        FileName += "." + DefaultExt;
    return true;
}

}  // namespace vxl::ui
