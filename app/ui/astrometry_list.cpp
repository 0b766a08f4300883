/*
 * Keeps the visible check list and a parallel vector of owned file records in step, and connects
 * the box's controls to the astrometry importer. The constructor installs callbacks that hold the
 * view's address, and the destructor takes them out again. Load, Set, Clear and Delete meet in one
 * handler that branches on the sender and ends by recomputing the control states. The importer
 * calls back for the entries, the header and the running state. List index i and files_[i] must
 * mean the same file, so additions and removals are made in both.
 */
#include "app/ui/astrometry_list.h"

#include "app/import/import_request.h"
#include "app/ui/ast_headers_form.h"
#include "controls/entry/check_list.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/ui/application.h"
#include "platform/ui/open_dialog.h"
#include "platform/ui/std_controls.h"

namespace vxl {

namespace {

using ui::TMsgDlgBtn;
using ui::TMsgDlgType;

// A question of the list: Yes and No, No the default, so that a Return
// pressed by mistake keeps the entries.
bool Ask(const std::string& Question)
{
    // Any result other than mrYes counts as a refusal.
    return ShowMessageDlg(Question, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                          TMsgDlgType::mtConfirmation, 0, -1, -1) == mrYes;
}

}  // namespace

// Importer is kept by reference and written to again in the destructor, so it must outlive the
// view. The pointers in Box are used without a null check.
TAstrometryFilesView::TAstrometryFilesView(const TAstrometryBox& Box, TAstrometryImporter& Importer,
                                           TdmVXLSQLite& DM, ui::TComponent* EditorOwner)
    : box_(Box), importer_(Importer)
{
    TOvcBasicCheckList& list = *box_.cklstAstrometry;
    // A tick is a selection of the check list: several, each by a click.
    list.SetMultiSelect(true);
    list.SetExtendedSelect(false);
    list.OnClick = [this](ui::TComponent*) { SetControlStates(false); };
    box_.odlgAstrometry->SetFilter(kAstrometryFilter);
    // Adds multiple selection to the options the dialog already has instead of replacing them.
    box_.odlgAstrometry->SetOptions(box_.odlgAstrometry->Options() + ui::TOpenOptions{ui::TOpenOption::ofAllowMultiSelect});
    for (ui::TControl* b : {box_.btnAddAstrometry, box_.btnDeleteAstrometry, box_.btnSelectAstrometry,
                            box_.btnClearAstrometry})
        b->OnClick = [this](ui::TComponent* Sender) { HandleAstrometyButtons(Sender); };
    box_.btnSetHeader->OnClick = [this](ui::TComponent* Sender) { btnSetHeaderClick(Sender); };

    importer_.Files = [this] { return Entries(); };
    importer_.ChooseHeader = [this] { btnSetHeaderClick(box_.btnSetHeader); };
    // DM is captured by reference and EditorOwner as a pointer, so both must exist whenever the
    // importer opens the editor.
    importer_.RunHeaderEditor = [&DM, EditorOwner](const TAstHeaderEditorSetup& Setup, TMPCData& Chosen) {
        return RunAstHeadersEditor(EditorOwner, DM, Setup, Chosen);
    };
    importer_.OnRunning = [this](bool Running) { SetControlStates(Running); };
    ShowHeaderName();
    SetControlStates(false);
}

TAstrometryFilesView::~TAstrometryFilesView()
{
    // These callbacks capture this, so a call after the view is gone would reach a destroyed
    // object.
    importer_.Files = nullptr;
    importer_.ChooseHeader = nullptr;
    importer_.RunHeaderEditor = nullptr;
    importer_.OnRunning = nullptr;
    // The controls may outlive the view: they keep no handler of it and no
    // pointer to the files that go.
    for (ui::TControl* c : {static_cast<ui::TControl*>(box_.cklstAstrometry), box_.btnAddAstrometry,
                            box_.btnDeleteAstrometry, box_.btnSelectAstrometry, box_.btnClearAstrometry,
                            box_.btnSetHeader})
        c->OnClick = nullptr;
    // files_ is destroyed only after this body ends, so the list drops its pointers while the
    // records still exist.
    for (int i = 0; i < box_.cklstAstrometry->Count(); ++i) box_.cklstAstrometry->Items().SetObjects(i, nullptr);
}

// Folders is optional: while it is unset, both paths are empty and Debug is false.
TAstrometryFolders TAstrometryFilesView::CurrentFolders() const { return Folders ? Folders() : TAstrometryFolders{}; }

void TAstrometryFilesView::ShowHeaderName()
{
    // The trimmed text only decides whether there is a name; a name with outer spaces is shown
    // with them.
    const std::string name = rtl::Trim(importer_.AstHeader.HeaderName);
    box_.lblAstHeaderName->SetCaption("Header: " + (name.empty() ? std::string("<NONE>") : importer_.AstHeader.HeaderName));
    box_.lblAstHeaderName->Repaint();
}

void TAstrometryFilesView::btnSetHeaderClick(ui::TComponent*)
{
    const TAstrometryFolders f = CurrentFolders();
    if (!importer_.SelectAstrometryHeader(f.V10Path, f.V12Path, f.Debug)) {
        importer_.AstHeader = TMPCData{};
        ShowMessageDlg("Could not get astrometry header data", {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                       TMsgDlgType::mtError, 0, -1, -1);
    }
    ShowHeaderName();
}

// Paths are not compared with those already listed, so loading one twice gives two entries. The
// ticks cover older entries too: two unticked files plus three new ones end as five ticked.
void TAstrometryFilesView::AddFiles(const std::vector<std::string>& FileNames)
{
    TOvcBasicCheckList& list = *box_.cklstAstrometry;
    list.Items().BeginUpdate();
    for (const std::string& name : FileNames) {
        auto file = std::make_unique<TListFile>();
        file->FullName = name;
        file->ListName = rtl::ExtractFileBaseName(name);
        // The list gets a raw pointer, which stays valid after the move because the record itself
        // stays put on the heap when files_ grows.
        list.Items().AddObject(file->ListName, file.get());
        files_.push_back(std::move(file));
    }
    list.Items().EndUpdate();
    if (list.Count() == 0) return;
    list.SetCaretIndex(0);
    for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, true);
}

std::vector<TAstrometryListEntry> TAstrometryFilesView::Entries() const
{
    std::vector<TAstrometryListEntry> entries;
    const TOvcBasicCheckList& list = *box_.cklstAstrometry;
    for (int i = 0; i < list.Count(); ++i) entries.push_back({File(i).ListName, File(i).FullName, list.Selected(i)});
    return entries;
}

// at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
// caught too.
const TListFile& TAstrometryFilesView::File(int Index) const { return *files_.at(std::size_t(Index)); }

void TAstrometryFilesView::HandleAstrometyButtons(ui::TComponent* Sender)
{
    TOvcBasicCheckList& list = *box_.cklstAstrometry;
    ui::TOpenDialog& dlg = *box_.odlgAstrometry;
    dlg.SetInitialDir(LocalFolderPath(CurrentFolders().V10Path));
    if (Sender == box_.btnAddAstrometry) {
        if (dlg.Execute()) {
            const ui::TCursor cursor = ui::Screen().Cursor();
            ui::Screen().SetCursor(ui::crHourGlass);
            std::vector<std::string> names(dlg.Files().begin(), dlg.Files().end());
            if (!names.empty()) dlg.SetInitialDir(rtl::ExtractFilePath(names.front()));
            AddFiles(names);
            list.Invalidate();
            ui::Screen().SetCursor(cursor);
        }
    } else if (Sender == box_.btnSelectAstrometry) {
        // The caption serves as the state, so this text must match the one in SetControlStates.
        // With one of five entries ticked it reads "Unset", and a press unticks all.
        const bool tick = box_.btnSelectAstrometry->Caption() == "Set";
        for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, tick);
    } else if (Sender == box_.btnClearAstrometry) {
        if (Ask("Remove all items?")) {
            // The list is emptied before the records are freed, so no entry points at a deleted
            // one.
            list.Items().Clear();
            files_.clear();
        }
    } else if (Sender == box_.btnDeleteAstrometry) {
        const int i = list.ItemIndex();
        // The range test comes before the question, so nothing is asked without a current entry
        // and the erase position is valid.
        if (i >= 0 && i < list.Count() && Ask("Delete selected items?")) {
            list.Items().Delete(i);
            // Deleting index 1 of A, B, C moves C to index 1 in both containers.
            files_.erase(files_.begin() + i);
        }
    }
    SetControlStates(false);
}

void TAstrometryFilesView::SetControlStates(bool Processing)
{
    const bool idle = !Processing;
    // With an empty list and no run, Load, Delete and Header stay enabled, while Set, Clear and
    // Import are disabled.
    const bool hasItems = box_.cklstAstrometry->Count() > 0;
    box_.btnSetHeader->SetEnabled(idle);
    box_.cklstAstrometry->SetEnabled(idle);
    box_.btnAddAstrometry->SetEnabled(idle);
    box_.btnDeleteAstrometry->SetEnabled(idle);
    box_.btnSelectAstrometry->SetEnabled(idle && hasItems);
    box_.btnSelectAstrometry->SetCaption(box_.cklstAstrometry->SelCount() > 0 ? "Unset" : "Set");
    box_.btnClearAstrometry->SetEnabled(idle && hasItems);
    box_.btnProcessAstrometry->SetEnabled(idle && hasItems);
    box_.btnAbortAstrometry->SetEnabled(Processing);
}

}  // namespace vxl
