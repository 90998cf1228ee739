#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace widgets {

class RefusedEntry;

// The table view's default delegate: draws the typed part of an incremental search in the view's
// search style in front of the rest of the cell's text. Its text editor takes one line (pasted
// line breaks and tabs become blanks). A text the row refuses is not lost: the cell opens again
// with it once the user has read why.
class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit DBGridDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    RefusedEntry* m_refused;
};

} // namespace widgets
