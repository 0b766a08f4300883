#pragma once
// Message boxes and the folder dialog, and the one seam every question to
// the user passes through.
//
// Every message box and file or folder dialog first asks the dialog handler
// (SetMessageDlgHandler). When one is installed it answers the request and
// nothing is shown; tests install one. Without a handler and without a
// widget application (headless use) nothing is shown either: the text goes
// to standard error and the answer is that of the default button (Cancel
// for a folder or file dialog), so no call ever blocks there. Otherwise the
// real dialog is shown modally.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace vxl::ui {

enum class TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn : std::uint8_t {
    mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline constexpr int kMsgDlgBtnCount = 12;

// The modal result of a button (mrHelp for Help, which does not close a box).
TModalResult ModalResultOf(TMsgDlgBtn button);
// The caption a button carries unless the caller gives one ('&' marks the
// access key).
std::string ButtonCaption(TMsgDlgBtn button);
// The title of a box of that kind (the application's title for mtCustom).
std::string DialogTitle(TMsgDlgType type);

// dkForm: a modal window of the program's own (see AskUserForm).
enum class TDialogKind : std::uint8_t { dkMessage, dkFolder, dkOpenFile, dkSaveFile, dkForm };

// One question to the user, as the seam sees it.
struct TMessageRequest {
    TDialogKind Kind = TDialogKind::dkMessage;
    // Message boxes: the text as given (lines broken by '\r'), kind, buttons,
    // default button, help context, screen position (-1, -1 for centred),
    // and the callers' captions of the shown buttons (empty: the standard
    // ones).
    std::string Msg;
    TMsgDlgType DlgType = TMsgDlgType::mtInformation;
    TMsgDlgButtons Buttons;
    TMsgDlgBtn DefaultButton = TMsgDlgBtn::mbOK;
    int HelpCtx = 0;
    int X = -1;
    int Y = -1;
    std::vector<std::string> Captions;
    // Folder and file dialogs: title, starting folder, the file name or
    // folder proposed, the filter ("Text (*.txt)|*.txt|..."), and whether
    // several files may be chosen.
    std::string Title;
    std::string InitialDir;
    std::string FileName;
    std::string Filter;
    bool MultiSelect = false;
    // File dialogs: the filter pair shown first (from 1), and whether the
    // program asked for a question before a file that exists is replaced
    // (the real save dialog asks in any case).
    int FilterIndex = 1;
    bool OverwritePrompt = false;
};

// The answer: the modal result, and for folder and file dialogs the chosen
// paths (with mrOk).
struct TMessageReply {
    TModalResult Result = mrNone;
    std::vector<std::string> Paths;

    TMessageReply() = default;
    TMessageReply(TModalResult result) : Result(result) {}  // NOLINT: an answer is often just a result
    TMessageReply(TModalResult result, std::vector<std::string> paths) : Result(result), Paths(std::move(paths)) {}
};

using TMessageDlgHandler = std::function<TMessageReply(const TMessageRequest&)>;

// Installs the handler that answers every request; an empty one removes it.
// Returns the handler it replaces.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler);

// Installs a handler for the life of the object, then puts the earlier one
// back.
class TScopedMessageDlgHandler {
public:
    explicit TScopedMessageDlgHandler(TMessageDlgHandler handler)
        : previous_(SetMessageDlgHandler(std::move(handler)))
    {
    }
    ~TScopedMessageDlgHandler() { SetMessageDlgHandler(std::move(previous_)); }
    TScopedMessageDlgHandler(const TScopedMessageDlgHandler&) = delete;
    TScopedMessageDlgHandler& operator=(const TScopedMessageDlgHandler&) = delete;

private:
    TMessageDlgHandler previous_;
};

// Runs a request through the seam (handler, headless answer or real dialog).
TMessageReply AskUser(const TMessageRequest& request);

// A modal message box with the given kind, buttons and default button; its
// top-left corner at (x, y) on the screen, or centred when x or y is -1.
// helpFileName is not used (there is no help). Returns the modal result of
// the button pressed; closing the box otherwise gives mrCancel.
TModalResult MessageDlgPosHelp(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx,
                               int x, int y, const std::string& helpFileName, TMsgDlgBtn defaultButton);

// A modal box centred on the screen whose shown buttons, taken in the order
// of TMsgDlgBtn, carry the captions in order (buttons beyond the captions
// keep their standard ones; captions beyond the buttons are not used).
TModalResult MessageDlgCaptions(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                TMsgDlgBtn defaultButton, const std::vector<std::string>& captions, int helpCtx);

// The folder dialog: true with the chosen folder in directory (which also
// gives the folder to start in).
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);

// The folder dialog with options: sdAllowCreate lets the user name a folder
// that does not exist, sdPerformCreate then creates it, and sdPrompt asks
// first ("No" chooses nothing). A folder that cannot be created is reported
// and nothing is chosen.
enum class TSelectDirOpt : std::uint8_t { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;
bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpCtx);

// --- the program's own modal windows
// A modal window the program builds itself (an options confirmation, a memo
// window) passes the seam too: the request (Kind dkForm, Title the window's
// caption, Msg its text, Captions its buttons, Buttons and DefaultButton the
// results they give) goes to the handler when one is installed; without a
// handler and without a widget application the default button answers and
// the text goes to standard error; otherwise show runs the window modally
// and its result is the answer.
TMessageReply AskUserForm(const TMessageRequest& request, const std::function<TModalResult()>& show);

}  // namespace vxl::ui
