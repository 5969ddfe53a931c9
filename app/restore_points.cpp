/*
 * Turns an archive's restore points into finished table rows and serves them to a Qt view. The
 * archive is read only while the rows are built, so painting touches nothing but stored strings. A
 * later change in the archive therefore shows only after new rows are built and passed to SetRows.
 */
#include "app/restore_points.h"

#include "archive/pbf.h"
#include "support/daycount.h"
#include "support/size_text.h"

namespace vk {

namespace {

constexpr int kColumnCount = 5;

} // namespace

QString KbSizeText(std::int64_t bytes) {
    return QString::fromStdString(FormatKb(bytes));
}

std::vector<TRestorePointRow> BuildRestorePointRows(const TPBF& pbf) {
    std::vector<TRestorePointRow> rows;
    rows.reserve(static_cast<std::size_t>(pbf.PointCount()));
    // Runs backwards, so view rows and archive indexes differ: with three points, rows 0, 1, 2
    // carry indexes 2, 1, 0. Go back to the archive through Index, never through the row number.
    for (int i = pbf.PointCount() - 1; i >= 0; --i) {
        TRestorePointRow row;
        row.Index = i;
        row.DateText = QString::fromStdString(FormatDayCount(pbf.PointDate(i)));
        row.SizeText = KbSizeText(pbf.PointSize(i));
        // All files first, then the new ones: 3 new and 7 referenced files give "10 (3)".
        row.FilesText = QString("%1 (%2)").arg(pbf.PointNewCount(i) + pbf.PointRefCount(i)).arg(pbf.PointNewCount(i));
        row.VersionText = QString::fromStdString(pbf.PointVersionText(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

void TRestorePointModel::SetRows(std::vector<TRestorePointRow> rows) {
    // The swap must stay between the two reset calls, which make attached views discard their old
    // indexes and ask for the row count again.
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

int TRestorePointModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TRestorePointModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TRestorePointModel::data(const QModelIndex& index, int role) const {
    // Keeps Row() from throwing, as it reads with at().
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TRestorePointRow& row = Row(index.row());
    if (role == Qt::TextAlignmentRole && (index.column() == 0 || index.column() == 2))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return QString::number(row.Index);
    case 1:
        return row.DateText;
    case 2:
        return row.SizeText;
    case 3:
        return row.FilesText;
    case 4:
        return row.VersionText;
    default:
        return {};
    }
}

QVariant TRestorePointModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const kHeaders[kColumnCount] = {"rpid", "Date/time", "Size, kb", "Files (new)", "Version"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
        return QString(kHeaders[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace vk
