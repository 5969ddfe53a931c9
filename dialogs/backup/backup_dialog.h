#pragma once

#include "archive/pbf.h"

#include <QDialog>
#include <vector>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace vk {

class TBackupReportDialog;

// "Backup": the version and description of a new restore point, the ToDo items it completes;
// runs the backup and shows its report.
class TBackupDialog : public QDialog {
    Q_OBJECT
public:
    TBackupDialog(QWidget* parent, TPBF& pbf);
    ~TBackupDialog() override;

    // The proposal of the new version and the project's name.
    void FormShow();
    void btnBackupClick();
    void btnToDoClick();
    TVersion Version() const;
    // The report of the last backup (for tests), or null.
    TBackupReportDialog* Report() const { return FReport.get(); }

    TPBF& FPBF;
    std::vector<int> FChosenToDo;

    QLabel* lblProjectName = nullptr;
    QGroupBox* gbVersion = nullptr;
    QSpinBox* seVMajor = nullptr;
    QSpinBox* seVMinor = nullptr;
    QSpinBox* seVRelease = nullptr;
    QSpinBox* seVBuild = nullptr;
    QPlainTextEdit* mDesc = nullptr;
    QPushButton* btnToDo = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnBackup = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Finish(const TBackupReport& report);
    TStringList ShownNames(const TStringList& scanned) const;

    std::unique_ptr<TBackupReportDialog> FReport;
};

// Shows the backup dialog for the archive; true when a restore point was written.
bool ExecBackupDialog(QWidget* owner, TPBF& pbf);

} // namespace vk
