#include "RefusedEntry.h"

#include "MessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace widgets {

RefusedEntry::RefusedEntry(QAbstractItemView* view, QObject* parent)
    : QObject(parent)
    , m_view(view) {
}

// The editor is closing whatever the way it was left (Enter, Tab, a click elsewhere); once that
// is done, the user reads why and gets the cell back. The message is shown even when the window
// has closed meanwhile, so that a refusal never passes unseen.
void RefusedEntry::hold(const QModelIndex& cell, const QString& typed, const QString& message) {
    m_cell = cell;
    m_typed = typed;
    QTimer::singleShot(0, qApp, [self = QPointer<RefusedEntry>(this), message] {
        if (!message.isEmpty())
            MessageBoxes::instance().showError(self ? self->m_view->window() : nullptr, message);
        if (self)
            self->reopen();
    });
}

std::optional<QString> RefusedEntry::takeFor(const QModelIndex& cell) {
    if (!m_cell.isValid() || m_cell != cell)
        return std::nullopt;
    m_cell = QPersistentModelIndex();
    return m_typed;
}

void RefusedEntry::reopen() {
    const QPersistentModelIndex cell = m_cell;
    if (!cell.isValid())
        return;
    m_view->setCurrentIndex(cell);
    m_view->edit(cell);
    // The text was for this one opening; a cell that cannot open any more lets it go.
    m_cell = QPersistentModelIndex();
}

bool RefusedEntry::anyHeldIn(const QAbstractItemView* view) {
    const auto entries = view->findChildren<RefusedEntry*>();
    return std::any_of(entries.begin(), entries.end(),
                       [](const RefusedEntry* entry) { return entry->holds(); });
}

} // namespace widgets
