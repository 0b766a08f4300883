/*
 * Passes the program's message boxes on to the dialog layer, reordering the arguments and filling
 * in the fixed ones.
 */
#include "foundation/message_dialogs.h"

namespace vxl {

int ShowMessageDlg(const std::string& Msg, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton, TMsgDlgType DlgType,
                   int HelpCtx, int X, int Y)
{
    // One unusable coordinate discards both: (200, 0) becomes (-1, -1), so a box is never placed
    // by half a position.
    if (X < 1 || Y < 1) {
        X = -1;
        Y = -1;
    }
    return ui::MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, X, Y, "", DefaultButton);
}

int ShowCaptionDlg(const std::string& Msg, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                   const std::vector<std::string>& Captions, int HelpCtx)
{
    return ui::MessageDlgCaptions(Msg, TMsgDlgType::mtConfirmation, Buttons, DefaultButton, Captions, HelpCtx);
}

}  // namespace vxl
