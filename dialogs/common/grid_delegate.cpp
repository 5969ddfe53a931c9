/*
 * Paints each cell as usual, then adds a light grey line along its bottom and right edges.
 */
#include "dialogs/common/grid_delegate.h"

#include <QPainter>

namespace vk {

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    // The view uses one painter for many cells, so the pen must be put back.
    painter->save();
    painter->setPen(QColor(0xD8, 0xD8, 0xD8));
    const QRect r = option.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

} // namespace vk
