/*
 * Presents a TRestoreTree to a Qt view, with the root as the single top-level row. NodeOf and
 * IndexOf translate between indexes and node numbers, and rows count only the children shown under
 * the current filter. A tick is stored in FTree first and the dataChanged signals follow, while a
 * new filter changes which rows exist and so resets the whole model. Indexes kept from before a
 * reset are no longer valid; node numbers are what callers should hold on to.
 */
#include "dialogs/restore/restore_model.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QStyle>
#include <algorithm>
#include <map>
#include <unordered_set>

namespace vk {

namespace {

// One caption per column. The column count 4 is also written out in index, columnCount and
// headerData, and in the dialog's column widths, so a new column has to be added in all of them.
constexpr const char* kHeaders[] = {"File", "rpid", "Modify date/time", "Size (kb)"};

Qt::CheckState QtState(TCheckState state) {
    switch (state) {
    case TCheckState::Checked:
        return Qt::Checked;
    case TCheckState::Mixed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

} // namespace

// Takes ownership of the tree, which must not be null, as the methods use it without a test.
TRestoreTreeModel::TRestoreTreeModel(std::unique_ptr<TRestoreTree> tree, QObject* parent)
    : QAbstractItemModel(parent), FTree(std::move(tree)) {
    // Closed folder, and open while expanded (the view draws the "On" state for open rows).
    QStyle* style = QApplication::style();
    FFolderIcon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16), QIcon::Normal, QIcon::Off);
    FFolderIcon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Normal, QIcon::On);
}

int TRestoreTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

// A node out of range gives the invalid index; NodesCheckChanged relies on this for a folder of
// -1. The row is the place among the shown siblings, so it can change with the filter.
QModelIndex TRestoreTreeModel::IndexOf(int node, int column) const {
    if (node < 0 || node >= FTree->NodeCount())
        return {};
    return createIndex(FTree->ShownRow(node), column, static_cast<quintptr>(node));
}

QModelIndex TRestoreTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!parent.isValid())
        return row == 0 && column >= 0 && column < 4 ? createIndex(0, column, quintptr(TRestoreTree::kRoot))
                                                     : QModelIndex();
    const std::vector<int>& children = FTree->ShownChildren(NodeOf(parent));
    if (row < 0 || row >= static_cast<int>(children.size()) || column < 0 || column >= 4)
        return {};
    // The position in ShownChildren must agree with ShownRow, which IndexOf uses, or the view
    // would get two different indexes for one node.
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

// The root and the invalid index, whose node is -1, have no parent. Other parents are returned in
// column 0, the only column for which rowCount reports children.
QModelIndex TRestoreTreeModel::parent(const QModelIndex& child) const {
    const int node = NodeOf(child);
    if (node <= TRestoreTree::kRoot)
        return {};
    return IndexOf(FTree->Node(node).Parent);
}

int TRestoreTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(FTree->ShownChildren(NodeOf(parent)).size());
}

int TRestoreTreeModel::columnCount(const QModelIndex&) const {
    return 4;
}

// Goes by the rows shown, so a folder whose children are all filtered out gets no expand mark.
bool TRestoreTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TRestoreTreeModel::data(const QModelIndex& index, int role) const {
    const int node = NodeOf(index);
    if (node < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(FTree->ColumnText(node, index.column()));
    case Qt::CheckStateRole:
        // An invalid value means no check box, so the other columns show none.
        return index.column() == 0 ? QVariant(QtState(FTree->Check(node))) : QVariant();
    case Qt::FontRole:
        if (FTree->DrawnBold(node)) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        return QBrush(FTree->DrawnBlue(node) ? QColor(Qt::blue) : QColor(Qt::black));
    case Qt::DecorationRole:
        return index.column() == 0 && FTree->HasChildren(node) ? QVariant(FFolderIcon) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == 3 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

// Any value but Qt::Checked clears the node, a partial check included. The signals are sent by
// SetNodeCheck.
bool TRestoreTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || NodeOf(index) < 0)
        return false;
    SetNodeCheck(NodeOf(index), value.toInt() == Qt::Checked);
    return true;
}

// The tree changes first, since views read the new state when signalled. SubtreeChanged covers the
// rows below the node, NodeCheckChanged the node itself and the folders above it.
void TRestoreTreeModel::SetNodeCheck(int node, bool checked) {
    FTree->SetCheck(node, checked);
    SubtreeChanged(node);
    NodeCheckChanged(node);
}

// The reset makes the view forget its current row and open folders; the dialog's edtFilterChange
// notes them beforehand and puts them back.
void TRestoreTreeModel::SetFilter(const std::string& text) {
    beginResetModel();
    FTree->SetFilter(TNamePattern(text));
    endResetModel();
}

void TRestoreTreeModel::NodeCheckChanged(int node) {
    for (int at = node; at >= 0; at = FTree->Node(at).Parent) {
        const QModelIndex changed = IndexOf(at);
        emit dataChanged(changed, changed, {Qt::CheckStateRole});
    }
}

// One signal per folder for the rows of it that changed, then one for each folder above them: a
// range repaints the view, where a single row is first looked for among the rows on show, which
// for a run of thousands of files cost more than restoring them.
void TRestoreTreeModel::NodesCheckChanged(const std::vector<int>& nodes) {
    std::map<int, std::pair<int, int>> rows; // folder -> first and last changed row
    for (const int node : nodes) {
        const int parent = FTree->Node(node).Parent;
        const int row = FTree->ShownRow(node);
        // The first row of a folder enters as both ends of its range, and later ones widen it:
        // rows 2, 7 and 4 end as 2 to 7. Unchanged rows in between are merely repainted.
        const auto [at, added] = rows.try_emplace(parent, row, row);
        at->second = {std::min(at->second.first, row), std::max(at->second.second, row)};
    }
    std::unordered_set<int> signalled;
    for (const auto& [folder, range] : rows) {
        const QModelIndex parent = IndexOf(folder);
        // A folder of -1 means the root itself was in the list. It has no siblings to cover, so
        // the climb below signals it alone.
        if (folder >= 0)
            emit dataChanged(index(range.first, 0, parent), index(range.second, 0, parent), {Qt::CheckStateRole});
        // Stops at the first folder already signalled, because the walk that signalled it has
        // dealt with those above it. For A/B and A/C, the first walk signals B, A and the root,
        // and the second only C.
        for (int at = folder >= 0 ? folder : TRestoreTree::kRoot; at >= 0 && signalled.insert(at).second;
             at = FTree->Node(at).Parent) {
            const QModelIndex changed = IndexOf(at);
            emit dataChanged(changed, changed, {Qt::CheckStateRole});
        }
    }
}

// One signal per folder below the node, covering its children.
void TRestoreTreeModel::SubtreeChanged(int node) {
    std::vector<int> folders{node};
    while (!folders.empty()) {
        const int folder = folders.back();
        folders.pop_back();
        const std::vector<int>& children = FTree->ShownChildren(folder);
        // A folder can have all its children filtered out, and front and back need a non-empty
        // list.
        if (children.empty())
            continue;
        emit dataChanged(IndexOf(children.front()), IndexOf(children.back()), {Qt::CheckStateRole});
        for (int child : children)
            if (FTree->HasChildren(child))
                folders.push_back(child);
    }
}

Qt::ItemFlags TRestoreTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 0 can be ticked, in step with data and setData.
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    if (!FTree->HasChildren(NodeOf(index)))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant TRestoreTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString(kHeaders[section]);
    return {};
}

} // namespace vk
