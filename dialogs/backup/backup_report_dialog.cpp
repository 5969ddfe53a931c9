/*
 * Shows the outcome of a backup as a sorted table of files and statuses, with a line of totals
 * below. Callers add rows in batches through AddRows, which passes them to the model and updates
 * the totals from the status word. The model sorts all its rows again after each batch, so the
 * order of the calls matters only for equal names. Closing the dialog rejects it.
 */
#include "dialogs/backup/backup_report_dialog.h"

#include "dialogs/common/grid_delegate.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace vk {

namespace {

// Rows are counted and coloured by comparing with these words, so callers must pass exactly the
// same spelling.
constexpr const char* kErrorStatus = "error";
constexpr const char* kOkStatus = "ok";

} // namespace

// The report's rows, kept in the desktop's text order of the file names.
class TReportModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void Add(const TStringList& files, const QString& status) {
        // The sort can move any row, old or new, so the views are told of a full reset and not of
        // inserted rows.
        beginResetModel();
        for (const std::string& file : files)
            FRows.push_back({QString::fromStdString(file), status, {}});
        QCollator collator;
        // Each row gets its sort key once. After a batch of 100, a batch of 5 builds only 5 keys.
        // Keys from different calls are compared with each other, which relies on the default
        // locale staying the same.
        for (Row& row : FRows)
            if (!row.Key)
                row.Key = collator.sortKey(row.File);
        // Each row must have its key by now, as the comparison reads it unchecked. The stable sort
        // keeps equal names in the order they were added.
        std::stable_sort(FRows.begin(), FRows.end(),
                         [](const Row& a, const Row& b) { return a.Key->compare(*b.Key) < 0; });
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent means a row, and rows have no children. Returning a count for it would
        // make the tree view nest the table inside itself.
        return parent.isValid() ? 0 : static_cast<int>(FRows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    // The index must be that of an existing row, since the row number is used unchecked.
    QVariant data(const QModelIndex& index, int role) const override {
        const Row& row = FRows[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? row.File : row.Status;
        // Red marks only the status cell of an error; its file name stays blue like the other
        // cells.
        if (role == Qt::ForegroundRole)
            return QBrush(index.column() == 1 && row.Status == kErrorStatus ? Qt::red : Qt::blue);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QString("File") : QString("Status");
        return {};
    }

private:
    struct Row {
        QString File, Status;
        // QCollatorSortKey has no default constructor, so the optional lets a row exist before Add
        // gives it a key.
        std::optional<QCollatorSortKey> Key;
    };
    std::vector<Row> FRows;
};

TBackupReportDialog::TBackupReportDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmVKBackupReport");
    setWindowTitle("Backup report");

    FModel = new TReportModel(this);
    lvReport = new QTreeView(this);
    lvReport->setObjectName("lvBList");
    lvReport->setRootIsDecorated(false);
    lvReport->setUniformRowHeights(true);
    lvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setItemDelegate(new TGridDelegate(lvReport));
    lvReport->header()->setSectionsClickable(false);
    // The stretched Status column may shrink to what the File column leaves.
    lvReport->header()->setMinimumSectionSize(30);
    lvReport->header()->setDefaultSectionSize(60);
    lvReport->setModel(FModel);
    lvReport->setColumnWidth(0, 400);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvReport, 1);
    layout->addLayout(bottom);
    setMinimumSize(400, 300);
    resize(500, 347);
}

// The totals grow over all calls. Batches of 2 "error", 10 "ok" and 3 "skipped" files give "10
// files successfully copied, 2 errors!"; other statuses change neither number.
void TBackupReportDialog::AddRows(const TStringList& files, const std::string& status) {
    FModel->Add(files, QString::fromStdString(status));
    if (status == kErrorStatus)
        FErrorCount += static_cast<int>(files.size());
    else if (status == kOkStatus)
        FOkCount += static_cast<int>(files.size());
    lblStatus->setText(QString("%1 files successfully copied, %2 errors!").arg(FOkCount).arg(FErrorCount));
    QPalette palette = lblStatus->palette();
    // The normal colour comes from the dialog's palette, because the label's own may already have
    // been set here by an earlier call.
    palette.setColor(QPalette::WindowText,
                     FErrorCount > 0 ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    lblStatus->setPalette(palette);
}

void TBackupReportDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The file column leaves 100 pixels for the status and the frame: a width of 500 gives 400,
    // the same as at the start. The minimum width of 400 keeps the result positive.
    lvReport->setColumnWidth(0, event->size().width() - 100);
}

} // namespace vk
