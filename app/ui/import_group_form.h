#pragma once
// TfrmImportGroup: the dialog "Select Common Object Files", where the user
// gathers version 10 session files into groups of one name.
//
// Each Add picks session files ("*_SESS.ini", "*_SESS_P.ini") with the
// open dialog and makes one group of those whose observation partner exists
// under either of its names, marked or not (found without regard to case, by
// FindSessionPair, as the run finds them); the others are named in a message and
// left out. The list box shows the files of every group made, in the order
// added; deleting lines removes the files from their groups (and a group
// left without files). OK gives every group the name in the edit and
// closes; it refuses an empty name and a dialog without files. The window's
// placement and the open dialog's folder are kept in
// VXLIniFilesDir + "FORMS\ImportGroups.ini".
#include <string>
#include <string_view>

#include "app/import/export_groups.h"
#include "platform/ui/buttons.h"
#include "platform/ui/forms.h"
#include "platform/ui/open_dialog.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/std_lists.h"

namespace vxl {

class TO32FlexEdit;
class TOvcComponentState;
class TOvcFormState;
class TOvcIniFileStore;

// The group name proposed for a session file: its name without folder and
// extension, upper-cased, cut before the first "_SESS" ("m123_sess_P.ini"
// gives "M123").
std::string DefaultGroupName(std::string_view FileName);

// The message shown for a session file without its observation file.
std::string NoObsFileMessage(std::string_view FileName);

class TfrmImportGroup : public ui::TForm {
public:
    explicit TfrmImportGroup(ui::TComponent* AOwner);
    ~TfrmImportGroup() override;

    ui::TListBox* lbxFiles = nullptr;
    ui::TButton* btnAdd = nullptr;
    ui::TButton* btnDelete = nullptr;
    ui::TButton* btnClear = nullptr;
    ui::TLabel* flxGroupNameLabel1 = nullptr;
    TO32FlexEdit* flxGroupName = nullptr;
    ui::TButton* btnOK = nullptr;
    ui::TButton* btnCancel = nullptr;
    ui::TOpenDialog* odlgFiles = nullptr;
    TOvcComponentState* csMain = nullptr;
    TOvcFormState* fsMain = nullptr;
    TOvcIniFileStore* ifsMain = nullptr;

    // The groups built in this dialog, one per Add that kept a file.
    TExportGroups CommonFiles;

    void FormCreate(ui::TComponent* Sender);
    void btnAddClick(ui::TComponent* Sender);
    void btnDeleteClick(ui::TComponent* Sender);
    void btnClearClick(ui::TComponent* Sender);
    void btnOKClick(ui::TComponent* Sender);

private:
    // Removes line Index of the list box and the file it shows from its group.
    void removeLine(int Index);
};

}  // namespace vxl
