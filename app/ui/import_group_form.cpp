/*
 * Lets the user collect session files into groups and keeps two views of them in step: the lines
 * of lbxFiles and the file lists in CommonFiles. Each Add appends to both in the same order, and
 * that order is the only link between a line and its file, so code that changes one must change
 * the other alike. Group names stay provisional until OK, which writes one name to all groups and
 * ends the dialog. The groups remain in CommonFiles for the caller, who has to look at the modal
 * result first, because Cancel does not empty them.
 */
#include "app/ui/import_group_form.h"

#include "app/ui/program_edits.h"
#include "controls/entry/flex_edit.h"
#include "controls/entry/ini_file_store.h"
#include "controls/entry/state_components.h"
#include "foundation/global_vars.h"
#include "foundation/message_dialogs.h"
#include "foundation/root_dirs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"

namespace vxl {

namespace {

void ShowError(const std::string& text)
{
    ShowMessageDlg(text, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, TMsgDlgType::mtError, 0, -1, -1);
}

// No is the preset button, and any result other than Yes counts as a refusal.
bool AskYesNoDefaultNo(const std::string& question)
{
    return ShowCaptionDlg(question, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo, {"Yes", "No"}, 0) ==
           mrYes;
}

}  // namespace

std::string DefaultGroupName(std::string_view FileName)
{
    // Upper-casing comes before the search, so the mark is found in any case.
    const std::string name = rtl::UpperCase(rtl::ExtractFileBaseName(rtl::ExtractFileName(FileName)));
    const std::size_t at = name.find("_SESS");
    // A name without the mark is kept whole. One that begins with it gives an empty text, which
    // btnOKClick refuses until the user types a name.
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string NoObsFileMessage(std::string_view FileName)
{
    return "The OBS file for " + rtl::ExtractFileName(FileName) + " cannot be found in the same directory." + "\r\r" +
           "The SESS file will not be added to the group list.";
}

TfrmImportGroup::TfrmImportGroup(ui::TComponent* AOwner) : ui::TForm(AOwner)
{
    SetName("frmImportGroup");
    SetCaption("Select Common Object Files");
    SetBorderStyle(ui::TFormBorderStyle::bsSingle);
    SetPosition(ui::TPosition::poScreenCenter);
    SetClientWidth(248);
    SetClientHeight(392);
    SetConstraints({260, 430, 260, 430});

    // The form is both owner and parent of each control: as owner it frees them, which is why
    // nothing here is deleted by hand.
    auto button = [&](const char* name, const char* caption, int left, int top) {
        auto* b = new ui::TButton(this);
        b->SetName(name);
        b->SetParent(this);
        b->SetCaption(caption);
        b->SetBounds(left, top, 75, 25);
        return b;
    };

    lbxFiles = new ui::TListBox(this);
    lbxFiles->SetName("lbxFiles");
    lbxFiles->SetParent(this);
    lbxFiles->SetBounds(8, 8, 232, 248);
    // btnDeleteClick walks the selected lines, so several may be marked at once.
    lbxFiles->SetMultiSelect(true);
    lbxFiles->SetExtendedSelect(true);

    btnAdd = button("btnAdd", "Add", 8, 264);
    btnDelete = button("btnDelete", "Delete", 87, 264);
    btnClear = button("btnClear", "Clear", 165, 264);
    btnAdd->OnClick = [this](ui::TComponent* s) { btnAddClick(s); };
    btnDelete->OnClick = [this](ui::TComponent* s) { btnDeleteClick(s); };
    btnClear->OnClick = [this](ui::TComponent* s) { btnClearClick(s); };

    flxGroupName = new TO32FlexEdit(this);
    flxGroupName->SetName("flxGroupName");
    flxGroupName->SetParent(this);
    flxGroupName->SetBounds(8, 318, 232, 21);
    ProgramEditSettings(*flxGroupName);
    flxGroupName->SetHint("Name for group, e.g., the object's name");
    flxGroupName->SetShowHint(true);
    flxGroupNameLabel1 = new ui::TLabel(this);
    flxGroupNameLabel1->SetName("flxGroupNameLabel1");
    flxGroupNameLabel1->SetParent(this);
    flxGroupNameLabel1->SetCaption("Group Name");
    flxGroupNameLabel1->SetBounds(8, 300, 60, 15);
    flxGroupNameLabel1->SetFocusControl(flxGroupName);

    btnOK = button("btnOK", "OK", 87, 356);
    btnOK->SetDefault(true);
    btnOK->OnClick = [this](ui::TComponent* s) { btnOKClick(s); };
    btnCancel = button("btnCancel", "Cancel", 165, 356);
    // Esc presses this button. It needs no click handler, as its modal result alone closes the
    // dialog.
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(ui::mrCancel);

    odlgFiles = new ui::TOpenDialog(this);
    odlgFiles->SetName("odlgFiles");
    odlgFiles->SetFilter("Corvane Exports (*_SESS*.ini)|*_SESS.ini;*_SESS_P.ini");
    odlgFiles->SetOptions({ui::TOpenOption::ofHideReadOnly, ui::TOpenOption::ofAllowMultiSelect,
                           ui::TOpenOption::ofEnableSizing});

    // One store serves both state components, which write to separate sections of it; its file
    // name is set in FormCreate.
    ifsMain = new TOvcIniFileStore(this);
    ifsMain->SetName("ifsMain");
    csMain = new TOvcComponentState(this);
    csMain->SetName("csMain");
    csMain->SetSection("Components");
    csMain->SetStorage(ifsMain);
    // The entry spells the component's name and property, so it has to follow any renaming of
    // odlgFiles.
    csMain->StoredProperties().Add("odlgFiles.InitialDir");
    fsMain = new TOvcFormState(this);
    fsMain->SetName("fsMain");
    fsMain->SetSection("FormState");
    fsMain->SetStorage(ifsMain);

    SetActiveControl(btnAdd);
    OnCreate = [this](ui::TComponent* s) { FormCreate(s); };
}

TfrmImportGroup::~TfrmImportGroup() = default;

void TfrmImportGroup::FormCreate(ui::TComponent*)
{
    ReadRootDirs();
    ifsMain->SetIniFileName(VXLIniFilesDir + "FORMS\\ImportGroups.ini");
}

void TfrmImportGroup::btnAddClick(ui::TComponent*)
{
    if (!odlgFiles->Execute()) return;
    std::vector<std::string> chosen(odlgFiles->Files().begin(), odlgFiles->Files().end());
    if (chosen.empty()) return;
    // Done before the files are checked, so the folder is remembered even when every file is
    // turned down.
    odlgFiles->SetInitialDir(rtl::ExtractFilePath(chosen.front()));

    // A pair's files may bear different marks (a run stopped between its
    // two renames leaves one marked): any of their names makes the pair.
    for (std::size_t i = chosen.size(); i-- > 0;) {
        // Running from the end keeps the indexes still to be visited valid after an erase.
        // Messages therefore appear for the last file first.
        if (!FindSessionPair(chosen[i]).ObsFile.empty()) continue;
        ShowError(NoObsFileMessage(chosen[i]));
        chosen.erase(chosen.begin() + std::ptrdiff_t(i));
    }
    // No group is made without files; btnOKClick relies on this when it takes an empty CommonFiles
    // to mean that no file was chosen.
    if (chosen.empty()) return;

    // Only a blank edit gets a proposal, taken from the first file that was kept. A name typed by
    // the user or left by an earlier Add stays.
    if (rtl::Trim(flxGroupName->Text()).empty()) flxGroupName->SetText(DefaultGroupName(chosen.front()));

    auto group = std::make_unique<TCommonGroup>();
    // The first kept file sets the group's folder, which may differ from that of the first file
    // picked.
    group->APath = rtl::ExtractFilePath(chosen.front());
    group->AName = rtl::Trim(flxGroupName->Text());
    for (const std::string& file : chosen) {
        // A file from another folder than the first keeps its folder.
        const bool sameFolder = rtl::ExtractFilePath(file) == group->APath;
        // With C:\A\M1_SESS.ini first and C:\B\M2_SESS.ini second, the list holds "M1_SESS.ini"
        // and the full second path, while the list box shows both without a folder. Folders are
        // compared as spelled, including case.
        group->FileList.push_back(sameFolder ? rtl::ExtractFileName(file) : file);
        lbxFiles->Items().Add(rtl::ExtractFileName(file));
    }
    CommonFiles.Add(std::move(group));
}

void TfrmImportGroup::removeLine(int Index)
{
    // The line goes first, while Index still counts lines of the whole list; the loop below turns
    // it into a position within one group.
    lbxFiles->Items().Delete(Index);
    // The lines are the groups' files in order.
    for (int g = 0; g < CommonFiles.Count(); ++g) {
        std::vector<std::string>& files = CommonFiles[g].FileList;
        // With groups of three and two files, Index 4 passes the first group, becomes 1 and
        // removes the second file of the second group.
        if (Index >= int(files.size())) {
            Index -= int(files.size());
            continue;
        }
        files.erase(files.begin() + Index);
        // Dropping the emptied group keeps CommonFiles empty exactly when no files are left. The
        // reference to its files ends here, so the function returns at once.
        if (files.empty()) CommonFiles.Delete(g);
        return;
    }
}

void TfrmImportGroup::btnDeleteClick(ui::TComponent*)
{
    if (!AskYesNoDefaultNo("Delete selected item(s)?")) return;
    for (int i = lbxFiles->Count() - 1; i >= 0; --i)
        if (lbxFiles->Selected(i)) removeLine(i);
}

void TfrmImportGroup::btnClearClick(ui::TComponent*)
{
    if (!AskYesNoDefaultNo("Delete all items in the list")) return;
    // Lines and groups are emptied together. The name in the edit stays and is used by the next
    // Add.
    lbxFiles->Items().Clear();
    CommonFiles.Clear();
}

// Both refusals return without setting a modal result, so the dialog stays open with its files and
// name untouched.
void TfrmImportGroup::btnOKClick(ui::TComponent*)
{
    const std::string name = rtl::Trim(flxGroupName->Text());
    if (name.empty()) {
        ShowError("Please enter a group name");
        return;
    }
    if (CommonFiles.IsEmpty()) {
        ShowError("You must select at least one file");
        return;
    }
    // The name may have been edited between Adds, so groups made under "M1" and "M2" all take the
    // text that stands in the edit now.
    for (int g = 0; g < CommonFiles.Count(); ++g) CommonFiles[g].AName = name;
    SetModalResult(ui::mrOk);
}

}  // namespace vxl
