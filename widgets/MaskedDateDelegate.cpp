#include "MaskedDateDelegate.h"

#include "DBGridModel.h"
#include "Handlers.h"
#include "MaskedDateEdit.h"
#include "RefusedEntry.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Field.h"
#include "FormatSettings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace widgets {
namespace {

// The grid model edits a date-time through its display text; the delegate needs the value itself.
QVariant storedValue(const QModelIndex& index) {
    const auto* grid = qobject_cast<const DBGridModel*>(index.model());
    if (!grid)
        return index.data(Qt::EditRole);
    const store::Field* field = grid->fieldAt(index.column());
    return field ? grid->dataSet()->valueAt(index.row(), field->index()) : QVariant();
}

QDate calendarDate(const QModelIndex& index) {
    return store::datetime::dateIfSet(store::datetime::fromVariant(storedValue(index)));
}

} // namespace

MaskedDateDelegate::MaskedDateDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_refused(new RefusedEntry(view, this)) {
}

QWidget* MaskedDateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* editor = new MaskedDateEdit(parent);
    editor->setFrame(false);
    return editor;
}

void MaskedDateDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* dateEdit = static_cast<MaskedDateEdit*>(editor);
    if (const std::optional<QString> typed = m_refused->takeFor(index)) {
        dateEdit->setText(*typed);
        return;
    }
    dateEdit->setDate(calendarDate(index));
}

void MaskedDateDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    const auto* dateEdit = static_cast<MaskedDateEdit*>(editor);
    switch (dateEdit->entry()) {
    case DateEntry::Invalid:
        m_refused->hold(index, dateEdit->text(), dateEdit->invalidEntryMessage());
        return;
    case DateEntry::Empty:
        if (calendarDate(index).isValid())
            runHandler(m_view, [&] { model->setData(index, QVariant(), Qt::EditRole); });
        return;
    case DateEntry::Date: {
        // An unchanged date writes nothing, so that the time of day stays as it was stored.
        if (dateEdit->date() == calendarDate(index))
            return;
        const double value = store::datetime::withDate(
            store::datetime::fromVariant(storedValue(index)), dateEdit->date());
        runHandler(m_view, [&] { model->setData(index, value, Qt::EditRole); });
        return;
    }
    }
}

void MaskedDateDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QDate date = calendarDate(index);
    option->text = date.isValid() ? date.toString(QLatin1String(store::kDayMonthYear)) : QString();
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
