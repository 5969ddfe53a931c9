#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace vk {

class TPBF;

// One row of the restore point list; every text is made when the row is built.
struct TRestorePointRow {
    int Index = 0;
    QString DateText;
    QString SizeText;
    QString FilesText;
    QString VersionText;
};

// Bytes as kilobytes with two decimals, as the list and the info panel show sizes.
QString KbSizeText(std::int64_t bytes);

// The rows of an archive, newest first.
std::vector<TRestorePointRow> BuildRestorePointRows(const TPBF& pbf);

// The list's model: columns "rpid", "Date/time", "Size, kb", "Files (new)", "Version".
class TRestorePointModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<TRestorePointRow> rows);
    const TRestorePointRow& Row(int row) const { return FRows.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TRestorePointRow> FRows;
};

} // namespace vk
