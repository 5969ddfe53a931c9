#pragma once

#include "support/listtext.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

namespace vk {

class TReportModel;

// "Backup report": every file a backup stored or could not read, and every special file it
// skipped, sorted by name, and a summary line.
class TBackupReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit TBackupReportDialog(QWidget* parent = nullptr);

    // Appends one row per file with this status ("ok", "error", or another for rows that are
    // neither, such as skipped special files), keeps the rows sorted and updates the summary.
    void AddRows(const TStringList& files, const std::string& status);

    int FOkCount = 0;
    int FErrorCount = 0;
    QTreeView* lvReport = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TReportModel* FModel = nullptr;
};

} // namespace vk
