#pragma once
// The program's two message-box routines. Both go through the one seam of
// every question to the user (platform/ui/dialogs.h): a handler installed
// with SetMessageDlgHandler answers without showing anything (tests install
// one); without a handler and without a widget application the default
// button answers at once and the text goes to standard error; otherwise the
// box is shown modally. Message texts break lines with '\r'.
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

namespace vxl {

using ui::TDialogKind;
using ui::TMessageDlgHandler;
using ui::TMessageReply;
using ui::TMessageRequest;
using ui::TMsgDlgBtn;
using ui::TMsgDlgButtons;
using ui::TMsgDlgType;
using ui::TScopedMessageDlgHandler;
using ui::SetMessageDlgHandler;

using ui::mrAbort;
using ui::mrAll;
using ui::mrCancel;
using ui::mrClose;
using ui::mrIgnore;
using ui::mrNo;
using ui::mrNone;
using ui::mrNoToAll;
using ui::mrOk;
using ui::mrRetry;
using ui::mrYes;
using ui::mrYesToAll;

// A modal message box with the button set, default button and kind; its
// top-left corner at (X, Y) on the screen, or centred when X < 1 or Y < 1.
// HelpCtx is the box's help context (there is no help file). Returns the
// result of the button pressed (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No, 8 Close, 12 All, 13 No to all, 14 Yes to all).
int ShowMessageDlg(const std::string& Msg, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton, TMsgDlgType DlgType,
                   int HelpCtx, int X, int Y);

// A modal confirmation box centred on the screen whose buttons, taken in the
// order of TMsgDlgBtn, carry Captions in order; returns the result of the
// button pressed (the result belongs to the button, not to its caption).
int ShowCaptionDlg(const std::string& Msg, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                   const std::vector<std::string>& Captions, int HelpCtx);

}  // namespace vxl
