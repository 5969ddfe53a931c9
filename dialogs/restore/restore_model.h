#pragma once

#include "archive/restore_tree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <string>

namespace vk {

// The restore dialog's tree as a Qt model: a thin view of TRestoreTree (an index's internal id
// is the node number), with its ticks, fonts, colours and folder images.
class TRestoreTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TRestoreTreeModel(std::unique_ptr<TRestoreTree> tree, QObject* parent = nullptr);

    TRestoreTree& Tree() { return *FTree; }
    int NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int node, int column = 0) const;
    // Ticks or clears a node as a click would, repainting what follows it.
    void SetNodeCheck(int node, bool checked);
    // Shows only the files whose name or relative name matches the text, and their folders
    // (TNamePattern); the empty text shows the whole tree.
    void SetFilter(const std::string& text);
    // Repaints a node whose tick changed and the folders above it.
    void NodeCheckChanged(int node);
    // The same for many nodes at once: a folder above several of them is signalled once.
    void NodesCheckChanged(const std::vector<int>& nodes);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    void SubtreeChanged(int node);

    std::unique_ptr<TRestoreTree> FTree;
    QIcon FFolderIcon;
};

} // namespace vk
