/*
 * Draws and orders the tree of groups and projects, and turns mouse, keyboard and drag input into
 * selection changes and signals. A node is a project exactly while it holds an archive, and that
 * test decides its colour, tool tip and sort position. Dragging never moves nodes here: CanDrop
 * judges the selected node against the one under the pointer, and an accepted drop only emits
 * nodeDropped. This relies on the mouse press having selected the dragged node first.
 */
#include "app/project_tree.h"

#include "archive/pbf.h"
#include "qtcommon/images.h"
#include "qtcommon/plain_text.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vk {

namespace {

constexpr int kIndent = 19;
constexpr int kScrollMargin = 15;

// Bytes above 127 pass unchanged, so the parts of multi-byte UTF-8 characters are never altered.
unsigned char LowerAZ(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

QIcon GroupIcon() {
    QIcon icon;
    icon.addPixmap(MainImage(TMainImage::FolderClosed).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(MainImage(TMainImage::FolderOpen).pixmap(16, 16), QIcon::Selected);
    return icon;
}

} // namespace

int CompareNodes(bool groupA, const QString& textA, bool groupB, const QString& textB) {
    if (groupA != groupB)
        return groupA ? -1 : 1;
    const QByteArray a = textA.toUtf8();
    const QByteArray b = textB.toUtf8();
    const qsizetype n = std::min(a.size(), b.size());
    // The first differing byte decides: "Zoo" sorts before "Äpfel", because 'z' is 122 and the
    // first UTF-8 byte of "Ä" is 195. The bytes must stay unsigned for this.
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char ca = LowerAZ(static_cast<unsigned char>(a[i]));
        const unsigned char cb = LowerAZ(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is the beginning of the other, the shorter comes first: "Disk" before "Disk
    // 2".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TProjectNode::TProjectNode(const QString& text, std::unique_ptr<TPBF> pbf)
    : QTreeWidgetItem(kType), FPBF(std::move(pbf)) {
    setText(0, text);
    // The initializer list has already moved the archive into FPBF, so IsProject() can be asked
    // here; the icon and flags are set once and do not follow a later ReleasePBF.
    setIcon(0, IsProject() ? MainImage(TMainImage::Disk) : GroupIcon());
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (!IsProject())
        flags |= Qt::ItemIsDropEnabled;
    setFlags(flags);
}

TProjectNode::~TProjectNode() = default;

// Afterwards PBF() is null and IsProject() answers false, so pointers taken from PBF() earlier are
// dead. A second call does nothing.
void TProjectNode::ReleasePBF() {
    if (FPBF)
        FPBF->Close();
    FPBF.reset();
}

QVariant TProjectNode::data(int column, int role) const {
    // Checked at every paint, so a folder that reappears turns the text black again.
    if (role == Qt::ForegroundRole && FPBF && !QFileInfo(QString::fromStdString(FPBF->ProjectFolder())).isDir())
        return QColor(0x80, 0x80, 0x80);
    if (role == Qt::ToolTipRole && FPBF)
        return PlainToolTip(QString::fromStdString(FPBF->FileName()));
    return QTreeWidgetItem::data(column, role);
}

bool TProjectNode::operator<(const QTreeWidgetItem& other) const {
    // The cast is unchecked: every item put in this tree must be a TProjectNode.
    const auto& node = static_cast<const TProjectNode&>(other);
    return CompareNodes(!IsProject(), text(0), !node.IsProject(), node.text(0)) < 0;
}

TProjectTree::TProjectTree(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("projectTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(kIndent);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setAutoScroll(true);
    setAutoScrollMargin(kScrollMargin);
    setSortingEnabled(true);
    // Ascending order puts groups on top, because CompareNodes ranks them lower.
    sortByColumn(0, Qt::AscendingOrder);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setUniformRowHeights(true);
}

TProjectNode* TProjectTree::SelectedNode() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : Node(items.first());
}

void TProjectTree::SelectNode(QTreeWidgetItem* node) {
    if (!node) {
        clearSelection();
        setCurrentItem(nullptr);
        return;
    }
    setCurrentItem(node);
    node->setSelected(true);
    scrollToItem(node);
}

QList<TProjectNode*> TProjectTree::AllNodes() const {
    QList<TProjectNode*> nodes;
    // The iterator takes only a non-const tree, hence the cast; the walk itself changes nothing.
    for (QTreeWidgetItemIterator it(const_cast<TProjectTree*>(this)); *it; ++it)
        nodes.append(Node(*it));
    return nodes;
}

// Refuses drops that would change nothing (the node itself or its present parent) or would close a
// loop. With A containing B and B containing C, dragging A onto C climbs from C to B to A and is
// refused, while dragging C onto A is allowed.
bool TProjectTree::CanDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) {
    if (!dragged || !target || target == dragged || target == dragged->parent())
        return false;
    if (static_cast<const TProjectNode*>(target)->IsProject())
        return false;
    for (const QTreeWidgetItem* up = target->parent(); up; up = up->parent())
        if (up == dragged)
            return false;
    return true;
}

void TProjectTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidget::dragMoveEvent(event); // scrolling near the edges and the drop indicator
    // Must follow the base call, whose verdict on the event it replaces; drags from other widgets
    // are refused too.
    if (event->source() != this || !CanDrop(SelectedNode(), itemAt(event->position().toPoint()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TProjectTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The window moves the node itself; the view must not move or delete anything.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The base dropEvent is not called, so its tidying up is done here: scrolling stops, the drag
    // state ends and the repaint removes the drop indicator.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    if (target && CanDrop(SelectedNode(), target))
        emit nodeDropped(target);
}

void TProjectTree::mousePressEvent(QMouseEvent* event) {
    // Any button selects the node under the pointer first, so the popup acts on it.
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint()))
        SelectNode(item);
    QTreeWidget::mousePressEvent(event);
}

void TProjectTree::keyPressEvent(QKeyEvent* event) {
    // Key_Return is the main key and Key_Enter the one on the keypad. The base class does not see
    // either, so it cannot also activate the item.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace vk
