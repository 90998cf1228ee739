#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace widgets {

class RefusedEntry;

// The cell editor of a date-time column: a MaskedDateEdit over the calendar date of the value.
// The cell shows the date alone ("dd.mm.yyyy"), and the whole value with its time of day as the
// tool tip. Editing changes the date part and keeps a stored time of day; an empty mask stores
// null ("not set"). A half-typed or impossible date is never written: the user is told so and
// the cell opens again with what was typed, to be corrected or cleared.
class MaskedDateDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MaskedDateDelegate(QAbstractItemView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QAbstractItemView* m_view;
    RefusedEntry* m_refused;
};

} // namespace widgets
