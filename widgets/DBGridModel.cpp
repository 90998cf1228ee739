#include "DBGridModel.h"

#include "DBGridColumn.h"
#include "Handlers.h"

#include "DataSet.h"
#include "DataSource.h"
#include "DateTime.h"
#include "Field.h"
#include "FormatSettings.h"

#include <utility>

namespace widgets {
namespace {

// A key's text as the number it spells exactly, for the keys compared by their text.
bool wholeNumberOf(const QVariant& key, qint64* number) {
    switch (key.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        *number = key.toLongLong();
        return true;
    default: {
        const QString text = key.toString();
        bool whole = false;
        *number = text.toLongLong(&whole);
        return whole && QString::number(*number) == text;
    }
    }
}

} // namespace

DBGridModel::DBGridModel(QObject* parent)
    : QAbstractTableModel(parent) {
}

void DBGridModel::setDataSource(store::DataSource* source) {
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    beginResetModel();
    m_source = source;
    m_lookupCache.clear();
    m_countCache.clear();
    m_rowCount = dataSet() ? dataSet()->visibleRowCount() : 0;
    endResetModel();
    if (source)
        connect(source, &store::DataSource::dataChanged, this, &DBGridModel::onDataChanged);
}

store::DataSet* DBGridModel::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

void DBGridModel::appendColumn(DBGridColumn* column) {
    const int index = columnCount();
    beginInsertColumns({}, index, index);
    m_columns.append(column);
    endInsertColumns();
    connect(column, &DBGridColumn::changed, this, &DBGridModel::onColumnChanged);
    onColumnChanged(column);
}

DBGridColumn* DBGridModel::column(int index) const {
    return index >= 0 && index < m_columns.size() ? m_columns.at(index).data() : nullptr;
}

store::Field* DBGridModel::fieldAt(int column) const {
    const DBGridColumn* gridColumn = this->column(column);
    if (!gridColumn || !dataSet())
        return nullptr;
    return dataSet()->FindField(gridColumn->fieldName());
}

void DBGridModel::setEditing(bool enabled) {
    m_editing = enabled;
    if (m_rowCount > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
}

int DBGridModel::countOf(int column) const {
    if (const auto cached = m_countCache.constFind(column); cached != m_countCache.cend())
        return *cached;
    const store::Field* field = fieldAt(column);
    const int count = field ? dataSet()->nonNullCount(field->index()) : 0;
    m_countCache.insert(column, count);
    return count;
}

int DBGridModel::findPrefix(int column, const QString& prefix) const {
    for (int row = 0; row < m_rowCount; ++row)
        if (textAt(row, column).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    return -1;
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!isCell(index))
        return {};
    const store::Field* field = fieldAt(index.column());
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return textAt(index.row(), index.column());
    case Qt::EditRole:
        if (field->DataType() == store::FieldType::DateTime)
            return dataSet()->displayTextAt(index.row(), field->index());
        return dataSet()->valueAt(index.row(), field->index());
    case Qt::TextAlignmentRole:
        if (column(index.column())->isLookup() || !store::isIntegerType(field->DataType()))
            return {};
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !isCell(index) || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool written = false;
    runHandler(parent() ? parent() : this,
               [&] { written = writeCell(index.row(), index.column(), value); });
    return written;
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const DBGridColumn* gridColumn = column(index.column());
    const store::Field* field = fieldAt(index.column());
    if (m_editing && gridColumn->isEditable() && !gridColumn->isLookup() && field &&
        !field->ReadOnly())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !column(section))
        return {};
    return column(section)->caption();
}

void DBGridModel::onDataChanged(store::DataChange change, store::Field*) {
    const int rows = dataSet() ? dataSet()->visibleRowCount() : 0;
    // A move alone changes no cell; the view follows the cursor by itself.
    if (change == store::DataChange::RowMoved && rows == m_rowCount)
        return;
    m_countCache.clear();
    if (rows != m_rowCount) {
        beginResetModel();
        m_rowCount = rows;
        endResetModel();
        emit rowsReread();
        return;
    }
    if (rows == 0 || m_columns.isEmpty())
        return;
    if (change == store::DataChange::FieldChanged) {
        const int row = dataSet()->currentVisibleRow();
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    emit rowsReread();
}

void DBGridModel::onLookupEvent(store::DataChange change) {
    if (change == store::DataChange::RowMoved)
        return;
    auto* source = qobject_cast<store::DataSource*>(sender());
    for (int column = 0; column < m_columns.size(); ++column) {
        if (m_columns.at(column) && m_columns.at(column)->lookupSource() == source) {
            m_lookupCache.remove(column);
            if (m_rowCount > 0)
                emit dataChanged(index(0, column), index(m_rowCount - 1, column));
        }
    }
}

void DBGridModel::onColumnChanged(DBGridColumn* column) {
    const int index = int(m_columns.indexOf(column));
    m_lookupCache.remove(index);
    m_countCache.remove(index);
    if (store::DataSource* source = column->lookupSource()) {
        connect(source, &store::DataSource::dataChanged, this, &DBGridModel::onLookupEvent,
                Qt::UniqueConnection);
    }
    emit headerDataChanged(Qt::Horizontal, index, index);
    if (m_rowCount > 0)
        emit dataChanged(this->index(0, index), this->index(m_rowCount - 1, index));
}

bool DBGridModel::isCell(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < m_rowCount &&
           index.column() < m_columns.size();
}

QString DBGridModel::textAt(int row, int column) const {
    const store::Field* field = fieldAt(column);
    if (!field)
        return {};
    if (this->column(column)->isLookup())
        return lookupText(column, dataSet()->valueAt(row, field->index()));
    if (this->column(column)->dateOnly())
        return store::FormatSettings::shortDateText(
            store::datetime::dateIfSet(dataSet()->valueAt(row, field->index()).toDouble()));
    return dataSet()->displayTextAt(row, field->index());
}

QString DBGridModel::lookupText(int column, const QVariant& key) const {
    if (key.isNull())
        return {};
    const LookupRows& rows = lookupRows(column);
    const int row = rows.rowOf(key);
    if (row < 0)
        return {};
    return this->column(column)->lookupSource()->dataSet()->displayTextAt(row, rows.listField);
}

const DBGridModel::LookupRows& DBGridModel::lookupRows(int column) const {
    auto cached = m_lookupCache.find(column);
    if (cached != m_lookupCache.end())
        return *cached;
    LookupRows rows;
    const DBGridColumn* gridColumn = this->column(column);
    const store::DataSet* list = gridColumn->lookupSource()->dataSet();
    const store::Field* keyField = list ? list->FindField(gridColumn->lookupKeyField()) : nullptr;
    const store::Field* listField = list ? list->FindField(gridColumn->lookupListField()) : nullptr;
    if (keyField && listField) {
        rows.listField = listField->index();
        rows.byNumber.reserve(list->visibleRowCount());
        // Backwards, so that the first row of a key is the one kept.
        for (int row = list->visibleRowCount() - 1; row >= 0; --row) {
            const QVariant rowKey = list->valueAt(row, keyField->index());
            if (!rowKey.isNull())
                rows.insert(rowKey, row);
        }
    }
    return *m_lookupCache.insert(column, std::move(rows));
}

int DBGridModel::LookupRows::rowOf(const QVariant& key) const {
    qint64 number = 0;
    if (wholeNumberOf(key, &number))
        return byNumber.value(number, -1);
    return byText.value(key.toString(), -1);
}

void DBGridModel::LookupRows::insert(const QVariant& key, int row) {
    qint64 number = 0;
    if (wholeNumberOf(key, &number))
        byNumber.insert(number, row);
    else
        byText.insert(key.toString(), row);
}

bool DBGridModel::writeCell(int row, int column, const QVariant& value) {
    store::DataSet* rows = dataSet();
    store::Field* field = fieldAt(column);
    if (rows->currentVisibleRow() != row)
        rows->moveTo(row);
    if (value.typeId() == QMetaType::QString)
        field->setAsString(value.toString());
    else
        field->setValue(value);
    return true;
}

} // namespace widgets
