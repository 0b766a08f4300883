/*
 * Keeps a tree of text nodes as the model and mirrors it into a Qt tree widget once that widget
 * exists. Each change to the nodes rebuilds the widget's items, and each item carries the address
 * of its node so that a selection can be traced both ways. The view holds the selected node; user
 * choices and calls from code both pass through SetSelected. A shared flag marks the times when
 * the view itself changes the widget, so that the resulting signals are not taken for user input.
 */
#include "platform/ui/tree_view.h"

#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "platform/ui/application.h"

namespace vxl::ui {

// --- TTreeNode --------------------------------------------------------------

void TTreeNode::SetText(const std::string& value)
{
    if (value == text_) return;
    text_ = value;
    owner_->view_->NodesChanged();
}

// Searches the sibling list on each call, so the result follows deletions; -1 means the node is
// not in it.
int TTreeNode::Index() const
{
    const auto& siblings = owner_->SiblingsOf(parent_);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return int(i);
    return -1;
}

int TTreeNode::Level() const
{
    int level = 0;
    for (const TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

bool TTreeNode::Selected() const
{
    return owner_->view_->Selected() == this;
}

void TTreeNode::Delete()
{
    owner_->Delete(this);
}

// --- TTreeNodes -------------------------------------------------------------

TTreeNodes::TTreeNodes(TTreeView* view) : view_(view) {}

TTreeNodes::~TTreeNodes() = default;

int TTreeNodes::Count() const
{
    // A node counts itself plus everything below it: a top node with two children, one of which
    // has a child, gives 4.
    std::function<int(const TTreeNode&)> below = [&](const TTreeNode& node) {
        int n = 1;
        for (int i = 0; i < node.Count(); ++i) n += below(*node.Item(i));
        return n;
    };
    int n = 0;
    for (const auto& node : top_) n += below(*node);
    return n;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text)
{
    return AddChild(sibling ? sibling->Parent() : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text)
{
    auto& siblings = SiblingsOf(parent);
    // The node's constructor is private, open to this class as a friend but not to
    // std::make_unique.
    siblings.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, text)));
    TTreeNode* node = siblings.back().get();
    view_->NodesChanged();
    return node;
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node) return;
    // Must come first: it follows parent links from the selected node, which need the nodes still
    // alive.
    view_->NodeGoing(node);
    auto& siblings = SiblingsOf(node->Parent());
    const auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& n) { return n.get() == node; });
    if (it == siblings.end()) return;
    // Holds the node until the function ends, so it and its children are freed only after the
    // widget has dropped the items pointing to them.
    const std::unique_ptr<TTreeNode> going = std::move(*it);
    siblings.erase(it);
    view_->NodesChanged();
}

void TTreeNodes::Clear()
{
    if (top_.empty()) return;
    // Clears the selection while its node still exists; OnChange fires here if there was one.
    view_->SetSelected(nullptr);
    top_.clear();
    view_->NodesChanged();
}

// --- TTreeView --------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner) : THostControl(owner), items_(std::make_unique<TTreeNodes>(this))
{
    SetBounds(0, 0, 121, 97);
}

TTreeView::~TTreeView()
{
    // Keeps the signal handler from acting on changes of the current item during teardown.
    syncing_ = true;
    selected_ = nullptr;
}

QWidget* TTreeView::CreateHostedWidget()
{
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    return tree;
}

void TTreeView::HostedWidgetCreated(QWidget* widget)
{
    auto* tree = static_cast<QTreeWidget*>(widget);
    // Shows nodes added before the widget existed. The fill comes before the connection, so it
    // raises no selection change.
    NodesChanged();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item) {
        if (syncing_) return;
        auto* node = item ? static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
        Guarded(this, [&] { SetSelected(node); });
    });
}

// Rebuilds everything, so adding 100 nodes one by one to an empty visible widget creates 5,050
// items in total. Nodes the user opened by hand do not stay open; only the expanded_ setting
// survives.
void TTreeView::NodesChanged()
{
    auto* tree = static_cast<QTreeWidget*>(HostedWidgetIfAllocated());
    if (!tree || IsDestroying()) return;
    // Clearing and filling can change the current item, which would otherwise be taken as a new
    // selection.
    syncing_ = true;
    tree->clear();
    std::function<void(const std::vector<std::unique_ptr<TTreeNode>>&, QTreeWidgetItem*)> fill =
        [&](const std::vector<std::unique_ptr<TTreeNode>>& nodes, QTreeWidgetItem* parent) {
            for (const auto& node : nodes) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
                item->setText(0, QString::fromStdString(node->Text()));
                item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node.get())));
                std::vector<std::unique_ptr<TTreeNode>>& children = items_->SiblingsOf(node.get());
                fill(children, item);
            }
        };
    fill(items_->top_, nullptr);
    if (expanded_) tree->expandAll();
    syncing_ = false;
    ShowSelection();
}

// Walks up from the selected node, so deleting an ancestor clears the selection as well. If the
// node is not on that path, the selection stays.
void TTreeView::NodeGoing(TTreeNode* node)
{
    for (TTreeNode* s = selected_; s; s = s->Parent())
        if (s == node) {
            SetSelected(nullptr);
            return;
        }
}

void TTreeView::SetSelected(TTreeNode* node)
{
    // Also ends the round trip when the widget reports a node that is already selected.
    if (node == selected_) return;
    selected_ = node;
    ShowSelection();
    if (!syncing_) FireEvent(OnChange, this, node);
}

// Finds the item by the node address stored in it, since items are replaced at every rebuild. With
// no selection the current item is cleared.
void TTreeView::ShowSelection()
{
    auto* tree = static_cast<QTreeWidget*>(HostedWidgetIfAllocated());
    if (!tree) return;
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !found; ++it)
        if ((*it)->data(0, Qt::UserRole).value<void*>() == selected_) found = *it;
    const bool was = syncing_;
    syncing_ = true;
    tree->setCurrentItem(selected_ ? found : nullptr);
    // Restores the earlier value instead of false, so a caller that had set the flag stays
    // guarded.
    syncing_ = was;
}

void TTreeView::FullExpand()
{
    expanded_ = true;
    if (auto* tree = static_cast<QTreeWidget*>(HostedWidgetIfAllocated())) tree->expandAll();
}

// The setting is remembered without a widget too, and applies at the next rebuild.
void TTreeView::FullCollapse()
{
    expanded_ = false;
    if (auto* tree = static_cast<QTreeWidget*>(HostedWidgetIfAllocated())) tree->collapseAll();
}

}  // namespace vxl::ui
