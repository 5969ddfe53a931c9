// The restore point list, the info panel and the restore point commands.
#include "app/main.h"
#include "app/project_tree.h"
#include "app/restore_points.h"
#include "archive/pbf.h"
#include "dialogs/setup/query.h"
#include "dialogs/setup/settings.h"
#include "qtcommon/kmsg.h"
#include "qtcommon/plain_text.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>

namespace vk {

namespace {

constexpr int kManyFiles = 1000;
constexpr std::int64_t kShrinkSlack = 1024;

QString KbText(std::int64_t bytes) {
    return KbSizeText(bytes) + " kb";
}

} // namespace

void TfrmVKMain::ShowProjectInfo() {
    if (!FCurrentPBF)
        return;
    const TPBF& pbf = *FCurrentPBF;
    aShrink->setEnabled(pbf.ArchiveSize() - pbf.DataSize() > kShrinkSlack);
    sbProjectInfo->show();
    lblFile->SetPath(QString::fromStdString(pbf.FFileName));
    lblFolder->SetPath(QString::fromStdString(pbf.FProjectFolder));
    lblFileSize->setText(KbText(pbf.ArchiveSize()));
    lblDataSize->setText(KbText(pbf.DataSize()));
    FRestorePoints->SetRows(BuildRestorePointRows(pbf));
    mRestorePointInfo->clear();
    UpdateRestorePointActions();
}

int TfrmVKMain::FocusedPointIndex() const {
    const QModelIndex current = vstRestorePointList->currentIndex();
    return current.isValid() ? FRestorePoints->Row(current.row()).Index : -1;
}

void TfrmVKMain::UpdateRestorePointActions() {
    const QModelIndex current = vstRestorePointList->currentIndex();
    aRPOpen->setEnabled(current.isValid());
    aRPDelete->setEnabled(current.isValid() && current.row() == 0);
    aRPDeleteAll->setEnabled(FRestorePoints->rowCount() > 0);
}

void TfrmVKMain::ApplyInfoPanel() {
    pnlInfo->setVisible(Settings.ShowInfoPanel);
}

void TfrmVKMain::vstRestorePointListChange() {
    UpdateRestorePointActions();
    const int index = FocusedPointIndex();
    if (index >= 0 && FCurrentPBF)
        mRestorePointInfo->setPlainText(QString::fromStdString(FCurrentPBF->PointDescription(index)));
}

void TfrmVKMain::vstRestorePointListEnter() {
    if (FRestorePoints->rowCount() == 0)
        return;
    vstRestorePointList->setCurrentIndex(FRestorePoints->index(0, 0));
    vstRestorePointList->selectRow(0);
}

void TfrmVKMain::aRPOpenExecute() {
    const int index = FocusedPointIndex();
    if (!FCurrentPBF || index < 0 || BackgroundGuard())
        return;
    TProjectNode* node = SelectedNode();
    if (!node || node->PBF() != FCurrentPBF)
        return;
    std::shared_ptr<const TEffectiveList>& opened = node->OpenedPoint();
    const int total = FCurrentPBF->PointNewCount(index) + FCurrentPBF->PointRefCount(index);
    if (total > kManyFiles && !(opened && opened->Point() == index) &&
        !QuestionBox(this, "Warning!",
                     "There are many files in project.\r\nIt may take some time to open restore point. Continue?"))
        return;
    if (!DialogAvailable(bool(FDialogs.Restore)))
        return;
    TPBF& pbf = *FCurrentPBF;
    RunGuarded([&] { FDialogs.Restore(this, pbf, index, opened); });
}

void TfrmVKMain::aRPDeleteExecute() {
    if (!FCurrentPBF || BackgroundGuard())
        return;
    if (!WarningQuestionBox(this, "Warning!", "Delete last restore point?"))
        return;
    TPBF& pbf = *FCurrentPBF;
    try {
        TBusyMark busy(FBusyPBF, &pbf);
        pbf.DeleteLastPoint();
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
    ForgetDeletedPoints();
    ShowProjectInfo();
}

void TfrmVKMain::aRPDeleteAllExecute() {
    if (!FCurrentPBF || BackgroundGuard())
        return;
    if (!WarningQuestionBox(this, "WARNING!", "Do you really want to delete all backups?"))
        return;
    TfrmVKQuery query(this);
    if (query.exec() != QDialog::Accepted)
        return;
    TPBF& pbf = *FCurrentPBF;
    if (query.edtProjectName->text().toStdString() != pbf.FProjectName) {
        ErrorBox(this, "Error!", "You've entered invalid project name.\r\nAll the restore points will NOT be deleted.");
        return;
    }
    try {
        TBusyMark busy(FBusyPBF, &pbf);
        for (int n = pbf.PointCount(); n > 0; --n)
            pbf.DeleteLastPoint();
    } catch (const std::exception& e) {
        ShowErrorText(QString::fromStdString(e.what()));
    }
    ForgetDeletedPoints();
    ShowProjectInfo();
}

// A restore point deleted may come back under its number with other files.
void TfrmVKMain::ForgetDeletedPoints() {
    TProjectNode* node = SelectedNode();
    if (!node || !node->PBF())
        return;
    std::shared_ptr<const TEffectiveList>& opened = node->OpenedPoint();
    if (opened && opened->Point() >= node->PBF()->PointCount())
        opened.reset();
}

} // namespace vk
