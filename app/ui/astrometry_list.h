#pragma once
// TAstrometryFilesView: the astrometry box of the main window around its
// check list of files: the buttons Load, Set/Unset, Clear and Delete, the
// Header button with its label, the enabling of the box's controls, and
// the seams of the astrometry importer (the files of a run, the header
// choice, the header editor, the run's start and end).
//
// Each list entry carries a TListFile (name shown, full path) that the view
// owns; an entry is ticked when it is selected in the check list. A run
// works on a copy of the entries taken when it starts; while it runs the
// box's controls are disabled except Abort.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/import/astrometry_importer.h"

namespace vxl {

namespace ui {
class TComponent;
class TControl;
class TLabel;
class TOpenDialog;
}  // namespace ui

class TOvcBasicCheckList;
class TdmVXLSQLite;
class TListFile;

// The controls of the window's astrometry box.
struct TAstrometryBox {
    TOvcBasicCheckList* cklstAstrometry = nullptr;
    ui::TLabel* lblAstHeaderName = nullptr;
    ui::TControl* btnSetHeader = nullptr;
    ui::TControl* btnAddAstrometry = nullptr;     // "Load"
    ui::TControl* btnDeleteAstrometry = nullptr;  // "Delete"
    ui::TControl* btnSelectAstrometry = nullptr;  // "Set" / "Unset"
    ui::TControl* btnClearAstrometry = nullptr;   // "Clear"
    ui::TControl* btnProcessAstrometry = nullptr; // "Import"
    ui::TControl* btnAbortAstrometry = nullptr;   // "Abort"
    ui::TOpenDialog* odlgAstrometry = nullptr;
};

// What the window's other controls say when a button of the box is pressed.
struct TAstrometryFolders {
    std::string V10Path;  // text of the version 10 path edit
    std::string V12Path;  // text of the version 12 path edit
    bool Debug = false;   // the Debug check box
};

// The filter of the Load dialog.
inline constexpr const char* kAstrometryFilter =
    "Astrometry v12 (*_AST.ini)|*_AST.ini|All files (*.txt, *.ini)|*.txt;*.ini";

class TAstrometryFilesView {
public:
    // Sets up the list (several entries may be ticked, a click on a box
    // ticks it), the dialog, the label, and the click handlers of Header,
    // Load, Delete, Set and Clear (and of the list, for the Set caption);
    // fills Importer's seams. EditorOwner owns the header editor while it
    // runs. Import and Abort keep the window's handlers.
    TAstrometryFilesView(const TAstrometryBox& Box, TAstrometryImporter& Importer, TdmVXLSQLite& DM,
                         ui::TComponent* EditorOwner);
    ~TAstrometryFilesView();
    TAstrometryFilesView(const TAstrometryFilesView&) = delete;
    TAstrometryFilesView& operator=(const TAstrometryFilesView&) = delete;

    // The window's path edits and Debug check box, read at each click.
    std::function<TAstrometryFolders()> Folders;

    // Load, Set, Clear and Delete (by Sender), then the control states.
    void HandleAstrometyButtons(ui::TComponent* Sender);
    // The Header button: the header selection; the label shows the chosen
    // header, or "Header: <NONE>" (the header cleared) with a message.
    void btnSetHeaderClick(ui::TComponent* Sender);
    // Enabling of the box's controls; Processing: a run is under way.
    void SetControlStates(bool Processing);

    // Adds the files to the list as Load does, then ticks every entry.
    void AddFiles(const std::vector<std::string>& FileNames);
    // The list's entries with their ticks.
    std::vector<TAstrometryListEntry> Entries() const;
    // The file of entry Index.
    const TListFile& File(int Index) const;

private:
    TAstrometryFolders CurrentFolders() const;
    void ShowHeaderName();

    TAstrometryBox box_;
    TAstrometryImporter& importer_;
    std::vector<std::unique_ptr<TListFile>> files_;  // in list order
};

}  // namespace vxl
