// The project tree: attaching archives, groups, moving nodes, and what the selection enables.
#include "app/main.h"
#include "app/project_tree.h"
#include "app/restore_points.h"
#include "archive/pbf.h"
#include "dialogs/backup/frmProgress.h"
#include "dialogs/setup/group_name.h"
#include "qtcommon/filedlg.h"
#include "qtcommon/kmsg.h"
#include "support/file_identity.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace vk {

namespace {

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
    TfrmVKGroupName dialog(owner);
    dialog.setWindowTitle(prompt);
    dialog.edtGroupName->setText(current);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.edtGroupName->text();
}

} // namespace

TProjectNode* TfrmVKMain::SelectedNode() const {
    return tvProjectTree->SelectedNode();
}

TProjectNode* TfrmVKMain::AttachProjectBackupFile(QTreeWidgetItem* parent, const QString& fileName) {
    if (!QFileInfo::exists(fileName))
        return nullptr;
    if (IsReadOnlyFile(fileName)) {
        ErrorBox(this, "Error!", "Cann't open read-only file!");
        return nullptr;
    }
    if (SelectProjectByFile(fileName))
        return nullptr;
    try {
        auto pbf = std::make_unique<TPBF>(CleanAbsolutePath(fileName.toStdString()));
        const TOpenResult result = pbf->Open();
        if (result != TOpenResult::Ok && result != TOpenResult::NoFolder) {
            pbf->Close();
            if (result == TOpenResult::Failed)
                ErrorBox(this, "Error!", "Failed to open file!");
            return nullptr;
        }
        pbf->SetProgressFactory(MakeProgressFactory(this));
        const QString name = QString::fromStdString(pbf->ProjectName());
        auto* node = new TProjectNode(name, std::move(pbf));
        if (parent)
            parent->addChild(node);
        else
            tvProjectTree->addTopLevelItem(node);
        RefreshTreeSorting();
        return node;
    } catch (const std::exception& e) {
        ErrorBox(this, "Error!", QString::fromStdString(e.what()));
        return nullptr;
    }
}

bool TfrmVKMain::SelectProjectByFile(const QString& fileName) {
    TProjectNode* node = FindProjectByFile(fileName.toStdString());
    if (node)
        tvProjectTree->SelectNode(node);
    return node != nullptr;
}

TProjectNode* TfrmVKMain::FindProjectByFile(const std::string& fileName) const {
    for (TProjectNode* node : tvProjectTree->AllNodes())
        if (node->IsProject() && SameFile(node->PBF()->FileName(), fileName))
            return node;
    return nullptr;
}

TProjectNode* TfrmVKMain::AddGroupNode(QTreeWidgetItem* parent, const QString& name) {
    auto* node = new TProjectNode(name, nullptr);
    if (parent)
        parent->addChild(node);
    else
        tvProjectTree->addTopLevelItem(node);
    RefreshTreeSorting();
    return node;
}

void TfrmVKMain::CopyNodeTree(QTreeWidgetItem* target, QTreeWidgetItem* source) {
    // The node moves with its subtree; the archives stay open and keep their owners.
    QTreeWidgetItem* taken = source->parent()
                                 ? source->parent()->takeChild(source->parent()->indexOfChild(source))
                                 : tvProjectTree->takeTopLevelItem(tvProjectTree->indexOfTopLevelItem(source));
    if (target)
        target->addChild(taken);
    else
        tvProjectTree->addTopLevelItem(taken);
    CollapseAll(taken);
    RefreshTreeSorting();
    tvProjectTree->SelectNode(taken);
}

void TfrmVKMain::RefreshTreeSorting() {
    tvProjectTree->sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* TfrmVKMain::NewProjectParent() const {
    TProjectNode* node = SelectedNode();
    if (!node)
        return nullptr;
    return node->IsProject() ? node->parent() : node;
}

void TfrmVKMain::tvProjectTreeDragDrop(QTreeWidgetItem* target) {
    TProjectNode* dragged = SelectedNode();
    if (!target || !TProjectTree::CanDrop(dragged, target))
        return;
    CopyNodeTree(target, dragged);
    ConfigSave();
}

void TfrmVKMain::tvProjectTreeChange() {
    TProjectNode* node = SelectedNode();
    FCurrentPBF = node ? node->PBF() : nullptr;
    const bool project = node && node->IsProject();
    const bool group = node && !node->IsProject();
    for (QAction* action : {aBackup, aToDoList, aExportHistory, aProjectDetach, aProjectProperties})
        action->setEnabled(project);
    for (QAction* action : {aGroupAdd, aGroupRename, aGroupDelete})
        action->setEnabled(group);
    aGroupAddRoot->setEnabled(true);
    aMoveToRoot->setEnabled(node && node->parent());
    if (project) {
        ShowProjectInfo();
        return;
    }
    aShrink->setEnabled(false);
    sbProjectInfo->hide();
    FRestorePoints->SetRows({});
    mRestorePointInfo->clear();
    UpdateRestorePointActions();
    for (QAction* action : {aRPOpen, aRPDelete, aRPDeleteAll})
        action->setEnabled(false);
}

void TfrmVKMain::DisableSelectionCommands() {
    for (QAction* action : {aToDoList, aBackup, aProjectDetach, aExportHistory, aProjectProperties, aShrink, aGroupAdd,
                            aGroupRename, aGroupDelete, aMoveToRoot, aRPOpen, aRPDelete, aRPDeleteAll})
        action->setEnabled(false);
}

void TfrmVKMain::tvProjectTreeDblClick() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->IsProject())
        return;
    vstRestorePointList->setFocus(Qt::OtherFocusReason);
    vstRestorePointListEnter();
}

void TfrmVKMain::aGroupAddRootExecute() {
    const QString name = AskGroupName(this, "Enter new root node name:", QString());
    if (name.isEmpty())
        return;
    AddGroupNode(nullptr, name);
    ConfigSave();
}

void TfrmVKMain::aGroupAddExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    const QString name = AskGroupName(this, "Enter new node name:", QString());
    if (name.isEmpty())
        return;
    AddGroupNode(group, name);
    ConfigSave();
}

void TfrmVKMain::aGroupRenameExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    const QString name = AskGroupName(this, "Adding new node name:", group->text(0));
    if (name.isEmpty())
        return;
    group->setText(0, name);
    RefreshTreeSorting();
    ConfigSave();
}

void TfrmVKMain::aGroupDeleteExecute() {
    TProjectNode* group = SelectedNode();
    if (!group || group->IsProject())
        return;
    if (group->childCount() > 0) {
        WarningBox(this, "Warning!", "You cann't delete non empty group!");
        return;
    }
    delete group;
    aGroupDelete->setEnabled(false);
    aGroupRename->setEnabled(false);
    ConfigSave();
}

void TfrmVKMain::aMoveToRootExecute() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->parent())
        return;
    CopyNodeTree(nullptr, node);
    ConfigSave();
}

void TfrmVKMain::aProjectNewExecute() {
    if (!DialogAvailable(bool(FDialogs.NewProject)))
        return;
    const QString fileName =
        FDialogs.NewProject(this, [this](const std::string& file) { return FindProjectByFile(file) != nullptr; });
    if (fileName.isEmpty())
        return;
    if (TProjectNode* node = AttachProjectBackupFile(NewProjectParent(), fileName))
        tvProjectTree->SelectNode(node);
}

void TfrmVKMain::aProjectAttachExecute() {
    const QStringList files = TFileDialog::GetOpenFileNames(this, "Attach", "Project Backup File (*.pbf)");
    if (files.isEmpty())
        return;
    for (const QString& file : files)
        AttachProjectBackupFile(NewProjectParent(), file);
    ConfigSave();
}

void TfrmVKMain::aProjectDetachExecute() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->IsProject())
        return;
    if (node == FBackgroundNode) {
        BackgroundGuard();
        return;
    }
    if (!QuestionBox(this, "Warning!", "Remove this project from the list?"))
        return;
    FCurrentPBF = nullptr;
    node->ReleasePBF();
    delete node;
    ConfigSave();
}

} // namespace vk
