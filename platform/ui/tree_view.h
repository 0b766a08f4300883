#pragma once
// A tree of text nodes on a Qt tree widget.
//
// Items holds the nodes: Add puts a node at the end of a sibling's level (the
// top level for nullptr), AddChild at the end of a parent's children.
// Deleting a node deletes its children; a deleted node that was selected
// leaves no selection. Nodes do not own their Data.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/host_control.h"

namespace vxl::ui {

class TTreeView;
class TTreeNodes;

class TTreeNode {
public:
    const std::string& Text() const { return text_; }
    void SetText(const std::string& value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return int(children_.size()); }
    TTreeNode* Item(int index) const { return children_.at(std::size_t(index)).get(); }
    // Position among its siblings; depth (0 for a top-level node).
    int Index() const;
    int Level() const;
    bool Selected() const;
    // Removes the node and its children from the tree and frees them.
    void Delete();

private:
    friend class TTreeNodes;
    TTreeNode(TTreeNodes* owner, TTreeNode* parent, std::string text) : owner_(owner), parent_(parent), text_(std::move(text)) {}

    TTreeNodes* owner_;
    TTreeNode* parent_;
    std::string text_;
    void* data_ = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> children_;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* view);
    ~TTreeNodes();
    TTreeNodes(const TTreeNodes&) = delete;
    TTreeNodes& operator=(const TTreeNodes&) = delete;

    // All nodes, at every level.
    int Count() const;
    // The top-level nodes.
    int TopCount() const { return int(top_.size()); }
    TTreeNode* TopItem(int index) const { return top_.at(std::size_t(index)).get(); }
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    void Delete(TTreeNode* node);
    void Clear();

private:
    friend class TTreeNode;
    friend class TTreeView;
    std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent) { return parent ? parent->children_ : top_; }

    TTreeView* view_;
    std::vector<std::unique_ptr<TTreeNode>> top_;
};

using TTVChangedEvent = std::function<void(TComponent* Sender, TTreeNode* Node)>;

class TTreeView : public THostControl {
public:
    explicit TTreeView(TComponent* owner);
    ~TTreeView() override;

    TTreeNodes& Items() { return *items_; }
    TTreeNode* Selected() const { return selected_; }
    void SetSelected(TTreeNode* node);
    void FullExpand();
    // No node stays expanded, and nodes shown anew come collapsed.
    void FullCollapse();

    // The selection changed (Node: the new one, or nullptr).
    TTVChangedEvent OnChange;

protected:
    QWidget* CreateHostedWidget() override;
    void HostedWidgetCreated(QWidget* widget) override;

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    // The nodes changed: the widget shows them anew.
    void NodesChanged();
    void NodeGoing(TTreeNode* node);
    void ShowSelection();

    std::unique_ptr<TTreeNodes> items_;
    TTreeNode* selected_ = nullptr;
    bool expanded_ = false;
    bool syncing_ = false;
};

}  // namespace vxl::ui
