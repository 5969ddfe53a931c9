// The project tree: attaching archives, groups, moving nodes, and what the selection enables.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "app/restore_points.h"
#include "archive/pbf.h"
#include "dialogs/common/progress_window.h"
#include "dialogs/project/group_name_dialog.h"
#include "qtcommon/file_dialogs.h"
#include "qtcommon/message_box.h"
#include "support/file_identity.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace vk {

namespace {

// Looks at the owner's write permission only. A file that does not exist would count as read-only
// too, so the caller tests for existence first.
bool IsReadOnlyFile(const QString& fileName) {
    return !(QFileInfo(fileName).permissions() & QFile::WriteOwner);
}

void CollapseAll(QTreeWidgetItem* node) {
    node->setExpanded(false);
    for (int i = 0; i < node->childCount(); ++i)
        CollapseAll(node->child(i));
}

// Asks for a group name; empty when cancelled or left empty.
QString AskGroupName(QWidget* owner, const QString& prompt, const QString& current) {
    TGroupNameDialog dialog(owner);
    dialog.setWindowTitle(prompt);
    dialog.edtGroupName->setText(current);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.edtGroupName->text();
}

} // namespace

TProjectNode* TMainWindow::SelectedNode() const {
    return FProjectTree->SelectedNode();
}

// Opens the archive and adds a node for it under parent, or at the top level if parent is null.
// Null is returned whenever no new node was made, which includes a file already in the tree. The
// caller then cannot tell the cause, and only some of the causes show a box.
TProjectNode* TMainWindow::AttachProjectBackupFile(QTreeWidgetItem* parent, const QString& fileName) {
    if (!QFileInfo::exists(fileName))
        return nullptr;
    if (IsReadOnlyFile(fileName)) {
        ErrorBox(this, "Error!", "Cann't open read-only file!");
        return nullptr;
    }
    // One file must not be opened by two nodes. The existing node is selected instead, which
    // changes the selection during the call.
    if (SelectProjectByFile(fileName))
        return nullptr;
    try {
        // With an absolute path, the name saved in the configuration does not depend on the
        // working directory.
        auto pbf = std::make_unique<TPBF>(CleanAbsolutePath(fileName.toStdString()));
        const TOpenResult result = pbf->Open();
        // An archive whose project folder is missing is still attached, so the folder can be
        // corrected in the properties. The backup commands test the folder themselves.
        if (result != TOpenResult::Ok && result != TOpenResult::NoFolder) {
            pbf->Close();
            if (result == TOpenResult::Failed)
                ErrorBox(this, "Error!", "Failed to open file!");
            return nullptr;
        }
        pbf->SetProgressFactory(MakeProgressFactory(this));
        // Read before the constructor call, because pbf is moved from there and the order in which
        // arguments are evaluated is not fixed.
        const QString name = QString::fromStdString(pbf->ProjectName());
        auto* node = new TProjectNode(name, std::move(pbf));
        // From here the tree owns the node, and through it the archive.
        if (parent)
            parent->addChild(node);
        else
            FProjectTree->addTopLevelItem(node);
        RefreshTreeSorting();
        return node;
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return nullptr;
    }
}

bool TMainWindow::SelectProjectByFile(const QString& fileName) {
    TProjectNode* node = FindProjectByFile(fileName.toStdString());
    if (node)
        FProjectTree->SelectNode(node);
    return node != nullptr;
}

// Compares with SameFile() and not by the text of the paths. Groups have no archive, so
// IsProject() has to be tested first.
TProjectNode* TMainWindow::FindProjectByFile(const std::string& fileName) const {
    for (TProjectNode* node : FProjectTree->AllNodes())
        if (node->IsProject() && SameFile(node->PBF()->FileName(), fileName))
            return node;
    return nullptr;
}

TProjectNode* TMainWindow::AddGroupNode(QTreeWidgetItem* parent, const QString& name) {
    // A node without an archive is a group.
    auto* node = new TProjectNode(name, nullptr);
    if (parent)
        parent->addChild(node);
    else
        FProjectTree->addTopLevelItem(node);
    RefreshTreeSorting();
    return node;
}

// Takes the source out of its parent or the top level and adds it below target, null meaning the
// top level. The caller saves the configuration.
void TMainWindow::MoveNode(QTreeWidgetItem* target, QTreeWidgetItem* source) {
    // The node moves with its subtree; the archives stay open and keep their owners.
    QTreeWidgetItem* taken = source->parent()
                                 ? source->parent()->takeChild(source->parent()->indexOfChild(source))
                                 : FProjectTree->takeTopLevelItem(FProjectTree->indexOfTopLevelItem(source));
    if (target)
        target->addChild(taken);
    else
        FProjectTree->addTopLevelItem(taken);
    // The moved subtree ends up collapsed at every level, and the ConfigSave() of the callers
    // stores it that way.
    CollapseAll(taken);
    RefreshTreeSorting();
    // Taking a node out of the tree can lose its selection, so it is selected again at its new
    // place.
    FProjectTree->SelectNode(taken);
}

void TMainWindow::RefreshTreeSorting() {
    FProjectTree->sortItems(0, Qt::AscendingOrder);
}

// A selected group takes the new project itself, and a selected project passes it to its own
// parent. That parent is null for a top-level project, so the new one goes to the top level, as it
// does with no selection.
QTreeWidgetItem* TMainWindow::NewProjectParent() const {
    TProjectNode* node = SelectedNode();
    if (!node)
        return nullptr;
    return node->IsProject() ? node->parent() : node;
}

// The dragged node is the selected one; the signal brings only the target.
void TMainWindow::NodeDropped(QTreeWidgetItem* target) {
    TProjectNode* dragged = SelectedNode();
    if (!target || !TProjectTree::CanDrop(dragged, target))
        return;
    MoveNode(target, dragged);
    ConfigSave();
}

// Brings FState, the commands and the panels in line with the selected node. It runs on each
// selection change and again from showEvent(), so it must give the same result when repeated.
void TMainWindow::ProjectSelectionChanged() {
    TProjectNode* node = SelectedNode();
    // Must come first, as ShowProjectInfo() and the point commands read the project from FState
    // and not from the tree.
    FState.SetCurrent(node ? node->PBF() : nullptr);
    const bool project = node && node->IsProject();
    const bool group = node && !node->IsProject();
    for (QAction* action : {aBackup, aToDoList, aExportHistory, aProjectDetach, aProjectProperties})
        action->setEnabled(project);
    for (QAction* action : {aGroupAdd, aGroupRename, aGroupDelete})
        action->setEnabled(group);
    aGroupAddRoot->setEnabled(true);
    // Only a node with a parent can move to the top level.
    aMoveToRoot->setEnabled(node && node->parent());
    if (project) {
        ShowProjectInfo();
        return;
    }
    // No project is selected from here on, so everything that describes an archive is emptied or
    // hidden.
    aShrink->setEnabled(false);
    FProjectInfoLines->hide();
    FPointModel->SetRows({});
    FPointDescription->clear();
    UpdateRestorePointActions();
    for (QAction* action : {aRPOpen, aRPDelete, aRPDeleteAll})
        action->setEnabled(false);
}

// Used at the end of the constructor. The first showEvent() calls ProjectSelectionChanged(), which
// enables again what fits the selection.
void TMainWindow::DisableSelectionCommands() {
    for (QAction* action : {aToDoList, aBackup, aProjectDetach, aExportHistory, aProjectProperties, aShrink, aGroupAdd,
                            aGroupRename, aGroupDelete, aMoveToRoot, aRPOpen, aRPDelete, aRPDeleteAll})
        action->setEnabled(false);
}

void TMainWindow::OpenSelectedProject() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->IsProject())
        return;
    // Moving the focus into the list normally selects the newest point through eventFilter(). The
    // call below also covers a list that already had the focus and so gets no focus event.
    FPointList->setFocus(Qt::OtherFocusReason);
    FocusNewestPoint();
}

void TMainWindow::aGroupAddRootExecute() {
    const QString name = AskGroupName(this, "Enter new root node name:", QString());
    if (name.isEmpty())
        return;
    AddGroupNode(nullptr, name);
    ConfigSave();
}

void TMainWindow::aGroupAddExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    const QString name = AskGroupName(this, "Enter new node name:", QString());
    if (name.isEmpty())
        return;
    AddGroupNode(group, name);
    ConfigSave();
}

void TMainWindow::aGroupRenameExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    const QString name = AskGroupName(this, "Adding new node name:", group->text(0));
    if (name.isEmpty())
        return;
    group->setText(0, name);
    // A new name can change the place among the siblings.
    RefreshTreeSorting();
    ConfigSave();
}

void TMainWindow::aGroupDeleteExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    // Deleting a tree item deletes its children too, and with them their open archives, so a group
    // must be empty first.
    if (group->childCount() > 0) {
        WarningBox(this, "Warning!", "You cann't delete non empty group!");
        return;
    }
    // The destructor of a tree item takes it out of the tree.
    delete group;
    aGroupDelete->setEnabled(false);
    aGroupRename->setEnabled(false);
    ConfigSave();
}

void TMainWindow::aMoveToRootExecute() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->parent())
        return;
    MoveNode(nullptr, node);
    ConfigSave();
}

void TMainWindow::aProjectNewExecute() {
    if (!DialogAvailable(bool(FDialogs.NewProject)))
        return;
    // The callback lets the dialog ask whether a file is already attached without knowing the
    // tree.
    const QString fileName =
        FDialogs.NewProject(this, [this](const std::string& file) { return FindProjectByFile(file) != nullptr; });
    if (fileName.isEmpty())
        return;
    if (TProjectNode* node = AttachProjectBackupFile(NewProjectParent(), fileName))
        FProjectTree->SelectNode(node);
}

void TMainWindow::aProjectAttachExecute() {
    const QStringList files = TFileDialog::GetOpenFileNames(this, "Attach", "Project Backup File (*.pbf)");
    if (files.isEmpty())
        return;
    for (const QString& file : files)
        AttachProjectBackupFile(NewProjectParent(), file);
    // Saved once after all files, not for each one.
    ConfigSave();
}

void TMainWindow::aProjectDetachExecute() {
    // The archive reference is left unnamed, because the archive's node is deleted inside the
    // command.
    RunProjectCommand([this](TPBF&) {
        if (!QuestionBox(this, "Warning!", "Remove this project from the list?"))
            return false;
        TProjectNode* node = SelectedNode();
        // Cleared before the node goes: deleting it can change the selection and run slots that
        // read FState, which must not find the old archive there.
        FState.SetCurrent(nullptr);
        node->ReleasePBF();
        delete node;
        // After the deletion, so that the saved tree no longer holds the project.
        ConfigSave();
        return true;
    });
}

} // namespace vk
