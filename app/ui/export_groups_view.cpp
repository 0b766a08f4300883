/*
 * Keeps the tree of export groups and the group list behind it in step. Add runs the group dialog
 * and merges its result, Delete and Clear remove from both sides after a confirmation, and
 * showGroup redraws one group's node from its file list. Groups and nodes are matched by name, not
 * by position. OnChanged, when set, lets the owner react afterwards.
 */
#include "app/ui/export_groups_view.h"

#include "app/ui/import_group_form.h"
#include "foundation/message_dialogs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/text.h"
#include "platform/ui/tree_view.h"

namespace vxl {

namespace {

bool Confirm(const std::string& question)
{
    return ShowMessageDlg(question, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, TMsgDlgBtn::mbNo,
                          TMsgDlgType::mtConfirmation, 0, -1, -1) == mrYes;
}

// The entry of Into's file list for a file: its name when it lies in
// Into's folder, else its full path.
std::string EntryFor(const TCommonGroup& Into, const std::string& Path)
{
    // The delimiter is added because ExtractFilePath keeps it. With APath "/data/m",
    // "/data/m/a.txt" becomes "a.txt", while "/data/x/b.txt" stays whole.
    return rtl::ExtractFilePath(Path) == rtl::IncludeTrailingPathDelimiter(Into.APath) ? rtl::ExtractFileName(Path)
                                                                                        : Path;
}

}  // namespace

TExportGroupsView::TExportGroupsView(ui::TTreeView* Tree, TExportGroups& Groups, ui::TComponent* Owner)
    : tree_(Tree), groups_(Groups), owner_(Owner)
{
    // The default shows the dialog modally; RunDialog can be replaced to supply an answer without
    // showing it.
    RunDialog = [](TfrmImportGroup& dialog) { return dialog.ShowModal() == ui::mrOk; };
}

bool TExportGroupsView::HasGroups() const { return tree_->Items().Count() > 0; }

void TExportGroupsView::Add()
{
    ui::TOwned<TfrmImportGroup> dialog(ui::Construct<TfrmImportGroup>(owner_));
    if (RunDialog(*dialog)) {
        if (!MergeGroups(dialog->CommonFiles)) return;
        tree_->FullCollapse();
    }
    // Frees the dialog before the callback runs. A dialog that was cancelled also gets here, with
    // the groups unchanged.
    dialog.reset();
    if (OnChanged) OnChanged();
}

bool TExportGroupsView::MergeGroups(const TExportGroups& From)
{
    for (int g = 0; g < From.Count(); ++g) {
        const TCommonGroup& G = From[g];
        const int at = groups_.IndexOfName(G.AName);
        if (at < 0) {
            // Stores a copy, since From belongs to the dialog, which is freed after the merge.
            showGroup(groups_.Add(std::make_unique<TCommonGroup>(G)));
            continue;
        }
        TCommonGroup& E = groups_[at];
        const int answer = ShowCaptionDlg("Group " + G.AName + " exists" + "\r" +
                                              "Append to existing list or replace list?",
                                          {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel},
                                          TMsgDlgBtn::mbYes, {"Append", "Replace", "Cancel"}, 0);
        // Cancel ends the whole merge, not just this group; groups handled earlier in the loop
        // stay merged.
        if (answer == mrCancel) return false;
        if (answer == mrNo) {
            // The new files replace the old ones, with their folder.
            E.FileList.clear();
            // Must be set before the loop below, because EntryFor shortens paths against E.APath.
            // When appending, the old folder stays, so files from elsewhere are listed by full
            // path.
            E.APath = G.APath;
        }
        for (std::size_t i = 0; i < G.FileList.size(); ++i) E.FileList.push_back(EntryFor(E, G.FilePath(i)));
        showGroup(E);
    }
    return true;
}

// The group's node (the first of its name, any case) with one child per
// file; a new node at the end when there is none.
void TExportGroupsView::showGroup(const TCommonGroup& Group)
{
    ui::TTreeNodes& items = tree_->Items();
    ui::TTreeNode* node = nullptr;
    for (int i = 0; i < items.TopCount() && !node; ++i)
        if (rtl::SameText(items.TopItem(i)->Text(), Group.AName)) node = items.TopItem(i);
    // An existing node is emptied and reused, which keeps its place in the tree. Deleting from the
    // last child down keeps the remaining indexes valid.
    if (node) {
        while (node->Count() > 0) node->Item(node->Count() - 1)->Delete();
    } else {
        node = items.Add(nullptr, Group.AName);
    }
    for (const std::string& file : Group.FileList) items.AddChild(node, file);
}

void TExportGroupsView::Delete()
{
    ui::TTreeNode* node = tree_->Selected();
    // Only a group node can be deleted; with a file or nothing selected, no question is asked.
    if (node && node->Level() == 0) {
        if (!Confirm("Delete selected group?")) return;
        // The name is read from the node, so the group has to go before the node does.
        groups_.RemoveName(node->Text());
        node->Delete();
    }
    if (OnChanged) OnChanged();
}

void TExportGroupsView::Clear()
{
    if (Confirm("Clear list?")) {
        groups_.Clear();
        tree_->Items().Clear();
    }
    if (OnChanged) OnChanged();
}

}  // namespace vxl
