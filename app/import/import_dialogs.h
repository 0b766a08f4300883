#pragma once
// The questions and dialogs of the profile and equipment imports beyond what
// IImportReporter carries: a question whose buttons carry the caller's
// captions, the open-file dialog and the folder chooser. The window fills
// the callbacks (PlatformImportDialogs gives the program's own boxes through
// the platform's one seam); tests fill them with answers.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"
#include "platform/ui/open_dialog.h"

namespace vxl {

// A confirmation whose shown buttons, in the order of ui::TMsgDlgBtn, carry
// Captions in order.
struct TCaptionQuestion {
    std::string Text;  // lines broken by '\r'
    std::vector<ui::TMsgDlgBtn> Buttons;
    std::vector<std::string> Captions;
    ui::TMsgDlgBtn Default = ui::TMsgDlgBtn::mbOK;
};

struct TOpenFilesRequest {
    std::string Title;       // empty: the dialog's own
    std::string InitialDir;
    std::string Filter;      // "Ini files (*.ini)|*.ini"
    bool MultiSelect = true;
};

struct TImportDialogs {
    // The button pressed (the default one when the box is closed otherwise).
    std::function<ui::TMsgDlgBtn(const TCaptionQuestion&)> Ask;
    // The chosen files in the dialog's order; none when cancelled.
    std::function<std::vector<std::string>(const TOpenFilesRequest&)> OpenFiles;
    // A folder chooser starting at Folder that lets the user name a new
    // folder and creates it after asking; true with the chosen folder in
    // Folder, false when cancelled.
    std::function<bool(const std::string& Title, std::string& Folder)> ChooseFolder;
};

// The program's own boxes and dialogs, through ui::AskUser (so a test's
// message handler answers them too).
TImportDialogs PlatformImportDialogs();

// The same, with Dialog as the open-file dialog: it takes the request's
// title, filter, starting folder and multiple choice and runs (through the
// same seam), so the window's dialog keeps the folder the run started it in
// (its InitialDir belongs to the window's stored state).
TImportDialogs ImportDialogsWith(ui::TOpenDialog& Dialog);

// The folders a "drive" chooser lists on this system, in order: the user's
// home, then the mounted volumes (the folders below /media/<user>,
// /run/media/<user> and /mnt). Only existing folders, each ending in '/'.
std::vector<std::string> DriveRoots();

}  // namespace vxl
