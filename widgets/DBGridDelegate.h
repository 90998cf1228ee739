#pragma once

#include <QStyledItemDelegate>

namespace widgets {

// The table view's default delegate: draws the typed part of an incremental search in the view's
// search style in front of the rest of the cell's text.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace widgets
