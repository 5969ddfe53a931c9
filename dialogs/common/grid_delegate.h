#pragma once

#include <QStyledItemDelegate>

namespace vk {

// Draws the thin horizontal and vertical grid lines of the report-style lists.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vk
