#pragma once
// The export groups of the main window: the group list and the tree that
// shows it (one top-level node per group, one child per file), with the
// Add, Delete and Clear buttons of the CorvaneExports page.
//
// - Add runs TfrmImportGroup; each group it made joins the list, or, when a
//   group of that name (any case) exists, is appended to it or replaces its
//   files, as the user answers (Cancel stops at once; groups merged before
//   stay). A file from another folder than its group's keeps its folder.
//   The tree ends collapsed.
// - Delete removes the group of the selected top-level node after a
//   question; a selected file node, or none, does nothing.
// - Clear empties list and tree after a question.
// OnChanged follows every change (the window refreshes its control states),
// except after Cancel at the merge question and No at the delete question.
#include <functional>

#include "app/import/export_groups.h"

namespace vxl {

namespace ui {
class TComponent;
class TTreeView;
}  // namespace ui

class TfrmImportGroup;

class TExportGroupsView {
public:
    // Tree: tvCorvaneExports; Groups: the window's ExportGroups; Owner: the
    // window, owner of the group dialog while it runs.
    TExportGroupsView(ui::TTreeView* Tree, TExportGroups& Groups, ui::TComponent* Owner);

    void Add();     // btnAddExports
    void Delete();  // btnDeleteExports
    void Clear();   // btnClearExports

    // The tree holds a node: Delete, Clear and (with a target chosen) the
    // exports' Import may be enabled.
    bool HasGroups() const;

    // Merges the groups of the dialog into the list and the tree, asking on
    // every existing name; false when the user cancelled.
    bool MergeGroups(const TExportGroups& From);

    std::function<void()> OnChanged;
    // Runs the dialog; true when it closed with OK (by default ShowModal).
    std::function<bool(TfrmImportGroup&)> RunDialog;

private:
    void showGroup(const TCommonGroup& Group);

    ui::TTreeView* tree_;
    TExportGroups& groups_;
    ui::TComponent* owner_;
};

}  // namespace vxl
