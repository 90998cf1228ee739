#include "MaskedDateDelegate.h"

#include "DBGridModel.h"
#include "Handlers.h"
#include "MaskedDateEdit.h"
#include "MessageBoxes.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace widgets {
namespace {

// The stored day count of a cell, 0 for null ("not set").
double dayCount(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.metaType().id() == QMetaType::QDateTime)
        return store::datetime::fromDateTime(value.toDateTime());
    if (value.metaType().id() == QMetaType::QDate)
        return store::datetime::fromDate(value.toDate());
    bool ok = false;
    const double days = value.toDouble(&ok);
    return ok ? days : 0;
}

// The grid model edits a date-time through its display text; the delegate needs the value itself.
QVariant storedValue(const QModelIndex& index) {
    const auto* grid = qobject_cast<const DBGridModel*>(index.model());
    if (!grid)
        return index.data(Qt::EditRole);
    const store::Field* field = grid->fieldAt(index.column());
    return field ? grid->dataSet()->valueAt(index.row(), field->index()) : QVariant();
}

QDate calendarDate(const QModelIndex& index) {
    const double days = dayCount(storedValue(index));
    return days == 0 ? QDate() : store::datetime::calendarDate(days);
}

// The new date with the time of day of the value it replaces.
double withTimeOfDay(const QDate& date, double previous) {
    const double timeOfDay = previous == 0 ? 0 : std::abs(previous - std::trunc(previous));
    const double days = store::datetime::fromDate(date);
    return days < 0 ? days - timeOfDay : days + timeOfDay;
}

} // namespace

MaskedDateDelegate::MaskedDateDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view) {
}

QWidget* MaskedDateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* editor = new MaskedDateEdit(parent);
    editor->setFrame(false);
    return editor;
}

void MaskedDateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* dateEdit = static_cast<MaskedDateEdit*>(editor);
    if (m_retryIndex.isValid() && m_retryIndex == index) {
        dateEdit->setText(m_retryText);
        m_retryIndex = QPersistentModelIndex();
        return;
    }
    dateEdit->setDate(calendarDate(index));
}

void MaskedDateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    const auto* dateEdit = static_cast<MaskedDateEdit*>(editor);
    switch (dateEdit->entry()) {
    case MaskedDateEdit::Entry::Invalid:
        refuseEntry(index, dateEdit->text(), dateEdit->invalidEntryMessage());
        return;
    case MaskedDateEdit::Entry::Cleared:
        if (calendarDate(index).isValid())
            runHandler(m_view, [&] { model->setData(index, QVariant(), Qt::EditRole); });
        return;
    case MaskedDateEdit::Entry::Complete: {
        // An unchanged date writes nothing, so that the time of day stays as it was stored.
        if (dateEdit->date() == calendarDate(index))
            return;
        const double value = withTimeOfDay(dateEdit->date(), dayCount(storedValue(index)));
        runHandler(m_view, [&] { model->setData(index, value, Qt::EditRole); });
        return;
    }
    }
}

// The editor is closing whatever the way it was left (Enter, Tab, a click elsewhere); once that
// is done, the user reads why and gets the cell back with the text to correct. The message is
// shown even when the window has closed meanwhile, so that a refused date never passes unseen.
void MaskedDateDelegate::refuseEntry(const QModelIndex& index, const QString& typed,
                                     const QString& message) const {
    m_retryIndex = index;
    m_retryText = typed;
    QTimer::singleShot(0, qApp, [self = QPointer<const MaskedDateDelegate>(this), message] {
        MessageBoxes::instance().showError(self ? self->m_view->window() : nullptr, message);
        if (self)
            self->reopenRefusedCell();
    });
}

void MaskedDateDelegate::reopenRefusedCell() const {
    const QPersistentModelIndex cell = m_retryIndex;
    if (!cell.isValid())
        return;
    m_view->setCurrentIndex(cell);
    m_view->edit(cell);
    // The text was for this one opening; a cell that cannot open any more lets it go.
    m_retryIndex = QPersistentModelIndex();
}

void MaskedDateDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QDate date = calendarDate(index);
    option->text =
        date.isValid() ? date.toString(QLatin1String(MaskedDateEdit::kDateFormat)) : QString();
    // In a narrow column a date cut at its last pixel still reads whole; "..." would hide digits.
    option->textElideMode = Qt::ElideNone;
}

bool MaskedDateDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString full = index.data(Qt::DisplayRole).toString();
    if (full.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), full, view);
    return true;
}

} // namespace widgets
