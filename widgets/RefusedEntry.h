#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <optional>

class QAbstractItemView;

namespace widgets {

// What the user typed into a grid cell whose entry was refused. Once the user has read why, the
// cell opens again with that text, to be corrected or cleared; until it has opened, the entry is
// held, and the window lets no action save the row without it.
class RefusedEntry : public QObject {
    Q_OBJECT

public:
    explicit RefusedEntry(QAbstractItemView* view, QObject* parent);

    // Shows `message` (none when the refusal was shown already), then opens the cell again.
    void hold(const QModelIndex& cell, const QString& typed, const QString& message);
    bool holds() const { return m_cell.isValid(); }
    // The held text for an editor opening on `cell`; it is handed out once.
    std::optional<QString> takeFor(const QModelIndex& cell);

    // Whether any delegate of the view holds a refused entry.
    static bool anyHeldIn(const QAbstractItemView* view);

private:
    void reopen();

    QAbstractItemView* m_view;
    QPersistentModelIndex m_cell;
    QString m_typed;
};

} // namespace widgets
