#pragma once

#include <QStyledItemDelegate>

namespace widgets {

// The read-only memo viewer of a grid column. The cell shows the memo on one line; a double
// click or F2 opens the whole memo in a pop-up with a vertical scroll bar, where it
// can be read and copied but not changed. Escape or a click outside closes the pop-up. The cells'
// tool tip says how to open it.
class MemoViewer : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit MemoViewer(QObject* parent = nullptr);

    static constexpr char kPopupName[] = "memoPopup";
    static constexpr char kOpenHint[] = "Double click or F2 opens the whole memo";

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    // Never an in-place editor: the memo is only viewed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Opens the pop-up under the cell's rectangle (in view coordinates) and returns it; it deletes
    // itself when closed.
    static QWidget* showPopup(QWidget* view, const QRect& cellRect, const QString& memo);
};

} // namespace widgets
