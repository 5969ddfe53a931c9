// The restore point list, the info panel and the restore point commands.
#include "app/main_window.h"
#include "app/project_tree.h"
#include "app/restore_points.h"
#include "archive/pbf.h"
#include "dialogs/program/settings_dialog.h"
#include "dialogs/project/delete_protection_dialog.h"
#include "qtcommon/message_box.h"
#include "qtcommon/plain_text.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>

namespace vk {

namespace {

// Opening a point with more files than this asks the user first.
constexpr int kManyFiles = 1000;
// In bytes. Shrinking is offered only when the archive exceeds its data by more than this: 5000
// against 3976 is a difference of 1024 and leaves it off, 5000 against 3975 turns it on.
constexpr std::int64_t kShrinkSlack = 1024;

QString KbText(std::int64_t bytes) {
    return KbSizeText(bytes) + " kb";
}

} // namespace

// Refills the whole right side and the info panel from the current archive. Commands call it after
// changing the archive, as nothing here updates by itself. Without a current project the display
// stays as it is.
void TMainWindow::ShowProjectInfo() {
    if (!FState.Current())
        return;
    const TPBF& pbf = *FState.Current();
    aShrink->setEnabled(pbf.ArchiveSize() - pbf.DataSize() > kShrinkSlack);
    FProjectInfoLines->show();
    FArchiveFileLabel->SetPath(QString::fromStdString(pbf.FileName()));
    FProjectFolderLabel->SetPath(QString::fromStdString(pbf.ProjectFolder()));
    FFileSizeLabel->setText(KbText(pbf.ArchiveSize()));
    FDataSizeLabel->setText(KbText(pbf.DataSize()));
    FPointModel->SetRows(BuildRestorePointRows(pbf));
    FPointDescription->clear();
    // Comes after SetRows(), because it reads the row count and the current row.
    UpdateRestorePointActions();
}

// Turns the list row into the point's index in the archive. The two differ, as the newest point
// stands in row 0 but has the highest index. Gives -1 when no row is current.
int TMainWindow::FocusedPointIndex() const {
    const QModelIndex current = FPointList->currentIndex();
    return current.isValid() ? FPointModel->Row(current.row()).Index : -1;
}

void TMainWindow::UpdateRestorePointActions() {
    const QModelIndex current = FPointList->currentIndex();
    aRPOpen->setEnabled(current.isValid());
    // The archive can only drop its last point, and that is the one in row 0.
    aRPDelete->setEnabled(current.isValid() && current.row() == 0);
    aRPDeleteAll->setEnabled(FPointModel->rowCount() > 0);
}

void TMainWindow::ApplyInfoPanel() {
    FInfoPanel->setVisible(Settings.ShowInfoPanel);
}

void TMainWindow::FocusedPointChanged() {
    UpdateRestorePointActions();
    const int index = FocusedPointIndex();
    // FState is asked as well, since the current row can change while no project is current.
    if (index >= 0 && FState.Current())
        FPointDescription->setPlainText(QString::fromStdString(FState.Current()->PointDescription(index)));
}

void TMainWindow::FocusNewestPoint() {
    if (FPointModel->rowCount() == 0)
        return;
    FPointList->setCurrentIndex(FPointModel->index(0, 0));
    FPointList->selectRow(0);
}

void TMainWindow::aRPOpenExecute() {
    const int index = FocusedPointIndex();
    if (index < 0)
        return;
    TProjectNode* node = SelectedNode();
    // The opened list below belongs to the node, while the command works on FState's project, so
    // both must be the same archive.
    if (!node || node->PBF() != FState.Current())
        return;
    // A reference to the node's own pointer, not a copy: what the dialog puts there stays with the
    // node, and opening the same point again can use it.
    std::shared_ptr<const TEffectiveList>& opened = node->OpenedPoint();
    RunProjectCommand(
        [this, index, &opened](TPBF& pbf) {
            // New and referenced files both count: 600 and 400 make 1000 and open at once, 600 and
            // 401 bring the question. A point whose list is already held by the node is opened
            // without asking.
            const int total = pbf.PointNewCount(index) + pbf.PointRefCount(index);
            if (total > kManyFiles && !(opened && opened->Point() == index) &&
                !QuestionBox(this, "Warning!",
                             "There are many files in project.\r\nIt may take some time to open restore point. "
                             "Continue?"))
                return false;
            FDialogs.Restore(this, pbf, index, opened);
            return true;
        },
        bool(FDialogs.Restore));
}

void TMainWindow::aRPDeleteExecute() {
    const bool deleted = RunProjectCommand([this](TPBF& pbf) {
        if (!WarningQuestionBox(this, "Warning!", "Delete last restore point?"))
            return false;
        pbf.DeleteLastPoint();
        return true;
    });
    // Also true when DeleteLastPoint() threw, so the list is read again then as well.
    if (deleted) {
        ForgetDeletedPoints();
        ShowProjectInfo();
    }
}

void TMainWindow::aRPDeleteAllExecute() {
    const bool deleted = RunProjectCommand([this](TPBF& pbf) {
        if (!WarningQuestionBox(this, "WARNING!", "Do you really want to delete all backups?"))
            return false;
        TDeleteProtectionDialog query(this);
        if (query.exec() != QDialog::Accepted)
            return false;
        // The name has to match exactly, including upper and lower case.
        if (query.edtProjectName->text().toStdString() != pbf.ProjectName()) {
            ErrorBox(this, "Error!",
                     "You've entered invalid project name.\r\nAll the restore points will NOT be deleted.");
            return false;
        }
        // Points go one by one from the newest. If one deletion throws, the older points remain,
        // and the refresh below shows them.
        for (int n = pbf.PointCount(); n > 0; --n)
            pbf.DeleteLastPoint();
        return true;
    });
    if (deleted) {
        ForgetDeletedPoints();
        ShowProjectInfo();
    }
}

// A restore point deleted may come back under its number with other files.
void TMainWindow::ForgetDeletedPoints() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->PBF())
        return;
    std::shared_ptr<const TEffectiveList>& opened = node->OpenedPoint();
    // Indexes start at 0. After one of 3 points is deleted the count is 2, so a list opened for
    // index 2 is dropped while one for index 1 stays valid.
    if (opened && opened->Point() >= node->PBF()->PointCount())
        opened.reset();
}

} // namespace vk
