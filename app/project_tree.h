#pragma once

#include <QTreeWidget>
#include <memory>

namespace vk {

class TEffectiveList;
class TPBF;

// A node of the project tree: a group (no archive) or a project, which owns its open archive.
class TProjectNode : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    TProjectNode(const QString& text, std::unique_ptr<TPBF> pbf);
    ~TProjectNode() override;

    bool IsProject() const { return FPBF != nullptr; }
    TPBF* PBF() const { return FPBF.get(); }
    // Closes and releases the archive (detach).
    void ReleasePBF();
    // The effective list of the restore point opened last, kept so that opening it again reads
    // nothing; whoever deletes restore points forgets it.
    std::shared_ptr<const TEffectiveList>& OpenedPoint() { return FOpenedPoint; }

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    std::unique_ptr<TPBF> FPBF;
    std::shared_ptr<const TEffectiveList> FOpenedPoint;
};

// The sort rule of siblings: groups before projects, then the texts with A to Z lower-cased,
// compared byte by byte as unsigned values. Returns -1, 0 or 1.
int CompareNodes(bool groupA, const QString& textA, bool groupB, const QString& textB);

// The project tree: sorted at all times, projects drawn grey while their folder is missing,
// groups accept dropped nodes by the rules of CanDrop.
class TProjectTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProjectTree(QWidget* parent = nullptr);

    static TProjectNode* Node(QTreeWidgetItem* item) { return static_cast<TProjectNode*>(item); }
    TProjectNode* SelectedNode() const;
    // Selects and focuses the node (none clears the selection).
    void SelectNode(QTreeWidgetItem* node);
    // All nodes, parents before children.
    QList<TProjectNode*> AllNodes() const;

    // May `dragged` be dropped onto `target`?
    static bool CanDrop(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target);

signals:
    // A drop was accepted onto this group; the window moves the node.
    void nodeDropped(QTreeWidgetItem* target);
    // Enter on the tree.
    void enterPressed();

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vk
