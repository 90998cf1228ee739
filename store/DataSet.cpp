#include "DataSet.h"

#include "Connection.h"
#include "Error.h"
#include "FieldIndex.h"
#include "PackedRow.h"
#include "RowFilter.h"
#include "RowRelease.h"

#include <QHash>

#include <numeric>
#include <unordered_map>
#include <utility>

namespace store {

struct DataSet::Impl {
    std::vector<PackedRow> rows;
    std::vector<int> visible; // indices into rows, in order, through the filter
    int current = -1;         // index into visible; visible.size() while a new row is pending
    int beforeInsert = -1;
    Row buffer;   // the pending row
    Row original; // the pending row as it was read (edit only)
    Row* calculating = nullptr;
    QHash<QString, int> fieldIndex;

    RowFilter filter;

    // Lookup indexes by key field, over the visible positions; rebuilt after any change.
    mutable std::unordered_map<int, FieldIndex> lookupIndex;

    // The rows by the value of the filter's field, so that switching a filter on costs only the
    // rows it shows (the details panel filters the loans at every contact selection); dropped
    // whenever the rows change.
    int filterIndexField = -1;
    FieldIndex filterIndex;

    // The values of one saved row as read so far, so that a Field can be given a reference:
    // readValues[i] holds its value where isRead[i] is set.
    mutable int readRow = -1; // index into rows; -1 when none
    mutable Row readValues;
    mutable std::vector<unsigned char> isRead;

    void rowsChanged() {
        readRow = -1;
        lookupIndex.clear();
        filterIndexField = -1;
        filterIndex = {};
    }
    std::vector<int> rowsWhere(const RowFilter& condition);
    // The index of `field` over every row, or over the rows at `positions` only.
    FieldIndex indexOf(int field, const std::vector<int>* positions) const;

    bool hasCurrentRow() const { return current >= 0 && current < int(visible.size()); }
    int currentRowIndex() const { return visible[size_t(current)]; }
    PackedRow& currentRow() { return rows[size_t(currentRowIndex())]; }
    const QVariant& valueRef(int row, int field) const;

    // Where a view finds a visible row's value: the pending values stand in for the current row
    // while it is edited or new; rows outside the visible ones have none.
    struct Cell {
        const QVariant* pending = nullptr;
        const PackedRow* saved = nullptr;
    };
    Cell cellAt(int visibleRow, int field, bool editing) const {
        if (editing && visibleRow == current)
            return {&buffer[size_t(field)], nullptr};
        if (visibleRow < 0 || visibleRow >= int(visible.size()))
            return {};
        return {nullptr, &rows[size_t(visible[size_t(visibleRow)])]};
    }
};

const QVariant& DataSet::Impl::valueRef(int row, int field) const {
    if (readRow != row) {
        readRow = row;
        readValues.resize(size_t(rows[size_t(row)].fieldCount()));
        isRead.assign(readValues.size(), 0);
    }
    if (!isRead[size_t(field)]) {
        readValues[size_t(field)] = rows[size_t(row)].value(field);
        isRead[size_t(field)] = 1;
    }
    return readValues[size_t(field)];
}

std::vector<int> DataSet::Impl::rowsWhere(const RowFilter& condition) {
    if (filterIndexField != condition.field) {
        filterIndex = indexOf(condition.field, nullptr);
        filterIndexField = condition.field;
    }
    return filterIndex.positionsOf(condition.value);
}

FieldIndex DataSet::Impl::indexOf(int field, const std::vector<int>* positions) const {
    const int count = int(positions ? positions->size() : rows.size());
    std::vector<FieldIndex::Entry> entries;
    entries.reserve(size_t(count));
    for (int position = 0; position < count; ++position) {
        const size_t row = size_t(positions ? (*positions)[size_t(position)] : position);
        if (const PackedRow& cells = rows[row]; !cells.isNull(field))
            entries.push_back({cells.value(field).toLongLong(), position});
    }
    return FieldIndex(std::move(entries));
}

DataSet::DataSet(const QString& componentName, Connection* connection,
                 const QList<FieldDef>& fields, QObject* parent)
    : QObject(parent)
    , m_impl(std::make_unique<Impl>())
    , m_connection(connection) {
    setObjectName(componentName);
    QList<FieldDef> ordered;
    for (const FieldDef& def : fields) {
        if (def.kind == FieldKind::Data)
            ordered << def;
    }
    m_storedFieldCount = int(ordered.size());
    for (const FieldDef& def : fields) {
        if (def.kind == FieldKind::Calculated)
            ordered << def;
    }
    for (int i = 0; i < ordered.size(); ++i) {
        m_fields << new Field(this, i, ordered.at(i));
        m_impl->fieldIndex.insert(ordered.at(i).name, i);
    }
    m_keyField = findKeyField();
}

DataSet::~DataSet() = default;

void DataSet::Open() {
    if (m_active)
        return;
    m_impl->rows = readAllRows();
    m_impl->rowsChanged();
    m_active = true;
    applyFilter();
    m_impl->current = m_impl->visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_impl->visible.empty();
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::Close() {
    if (!m_active)
        return;
    clearPending();
    releaseAfterPaint(this, std::exchange(m_impl->rows, {}));
    m_impl->visible = {};
    m_impl->rowsChanged();
    m_impl->current = -1;
    m_active = false;
    m_bof = m_eof = true;
    setState(DataSetState::Inactive);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::First() {
    requireActive();
    settle();
    m_bof = true;
    m_eof = m_impl->visible.empty();
    placeCursor(m_impl->visible.empty() ? -1 : 0);
}

void DataSet::Next() {
    requireActive();
    settle();
    if (m_impl->current + 1 >= int(m_impl->visible.size())) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    placeCursor(m_impl->current + 1);
}

void DataSet::Prior() {
    requireActive();
    settle();
    if (m_impl->current <= 0) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    placeCursor(m_impl->current - 1);
}

void DataSet::Last() {
    requireActive();
    settle();
    m_eof = true;
    m_bof = m_impl->visible.empty();
    placeCursor(int(m_impl->visible.size()) - 1);
}

bool DataSet::IsEmpty() const {
    return !m_active || (m_impl->visible.empty() && m_state != DataSetState::Insert);
}

int DataSet::RecordCount() const {
    return m_active ? int(m_impl->visible.size()) : 0;
}

Field* DataSet::FindField(const QString& name) const {
    const auto found = m_impl->fieldIndex.constFind(name);
    if (found != m_impl->fieldIndex.constEnd())
        return m_fields.at(*found);
    for (Field* field : m_fields) {
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

Field* DataSet::FieldByName(const QString& name) const {
    Field* field = FindField(name);
    if (!field)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

void DataSet::Edit() {
    requireActive();
    if (m_state != DataSetState::Browse)
        return;
    requireModifiable();
    if (m_impl->visible.empty()) {
        Append();
        return;
    }
    m_impl->buffer = m_impl->currentRow().values();
    m_impl->original = m_impl->buffer;
    m_modified = false;
    setState(DataSetState::Edit);
}

void DataSet::Append() {
    requireActive();
    requireModifiable();
    settle();
    m_impl->beforeInsert = m_impl->current;
    m_impl->buffer.assign(size_t(m_fields.size()), QVariant());
    m_impl->original.clear();
    calculate(m_impl->buffer);
    m_impl->current = int(m_impl->visible.size());
    m_modified = false;
    m_bof = false;
    m_eof = true;
    setState(DataSetState::Insert);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::Post() {
    save(RowCheck::AsRead);
}

void DataSet::PostOverwriting() {
    save(RowCheck::Overwrite);
}

void DataSet::save(RowCheck check) {
    requireActive();
    if (m_state == DataSetState::Insert) {
        Row row = m_impl->buffer;
        insertRow(row);
        calculate(row);
        m_impl->rows.emplace_back(row);
        m_impl->visible.push_back(int(m_impl->rows.size()) - 1);
        m_impl->current = int(m_impl->visible.size()) - 1;
    } else if (m_state == DataSetState::Edit) {
        updateRow(m_impl->original, m_impl->buffer, check);
        m_impl->currentRow() = PackedRow(m_impl->buffer);
    } else {
        return;
    }
    clearPending();
    m_impl->rowsChanged();
    m_bof = m_eof = false;
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::Cancel() {
    if (!hasPendingRow())
        return;
    if (m_state == DataSetState::Insert) {
        const int last = int(m_impl->visible.size()) - 1;
        m_impl->current = std::clamp(m_impl->beforeInsert, std::min(0, last), last);
        m_eof = m_impl->visible.empty();
        m_bof = m_impl->visible.empty();
    }
    clearPending();
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::settle() {
    if (!hasPendingRow())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

void DataSet::Delete() {
    remove(RowCheck::AsRead);
}

void DataSet::DeleteOverwriting() {
    remove(RowCheck::Overwrite);
}

void DataSet::remove(RowCheck check) {
    requireActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_impl->visible.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    requireModifiable();
    const int rowIndex = m_impl->visible[size_t(m_impl->current)];
    deleteRow(m_impl->rows[size_t(rowIndex)].values(), check);
    m_impl->rows.erase(m_impl->rows.begin() + rowIndex);
    m_impl->visible.erase(m_impl->visible.begin() + m_impl->current);
    for (int& index : m_impl->visible) {
        if (index > rowIndex)
            --index;
    }
    m_impl->current = std::min(m_impl->current, int(m_impl->visible.size()) - 1);
    m_impl->rowsChanged();
    clearPending();
    m_eof = m_impl->visible.empty();
    m_bof = m_impl->visible.empty();
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::Refresh() {
    requireActive();
    settle();
    const int key = keyFieldIndex();
    const QVariant currentKey =
        (key >= 0 && m_impl->hasCurrentRow()) ? m_impl->currentRow().value(key) : QVariant();
    const int position = m_impl->current;
    releaseAfterPaint(this, std::exchange(m_impl->rows, readAllRows()));
    m_impl->rowsChanged();
    applyFilter();
    const int count = int(m_impl->visible.size());
    m_impl->current = std::min(position, count - 1);
    if (m_impl->current < 0 && count > 0)
        m_impl->current = 0;
    if (currentKey.isValid()) {
        for (int i = 0; i < count; ++i) {
            if (m_impl->rows[size_t(m_impl->visible[size_t(i)])].value(key) == currentKey) {
                m_impl->current = i;
                break;
            }
        }
    }
    m_bof = m_eof = count == 0;
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::setFilter(const QString& filter) {
    if (filter == m_filter)
        return;
    const RowFilter condition = RowFilter::parse(filter, *this);
    const bool effective = m_active && m_filtered;
    if (effective)
        settle();
    m_filter = filter;
    m_impl->filter = condition;
    if (!effective)
        return;
    applyFilter();
    First();
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::setFiltered(bool filtered) {
    if (filtered == m_filtered)
        return;
    if (m_active)
        settle();
    m_filtered = filtered;
    if (!m_active)
        return;
    applyFilter();
    First();
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void DataSet::setRowCaption(const QString& noun, const QString& fieldName) {
    m_rowNoun = noun;
    m_rowCaptionField = fieldName;
}

QString DataSet::rowCaption() const {
    const Field* field = m_rowCaptionField.isEmpty() ? nullptr : FindField(m_rowCaptionField);
    if (!field || !m_active)
        return {};
    return field->AsWideString().simplified();
}

QString DataSet::rowCaption(const Row& row) const {
    const Field* field = m_rowCaptionField.isEmpty() ? nullptr : FindField(m_rowCaptionField);
    if (!field || size_t(field->index()) >= row.size())
        return {};
    return row[size_t(field->index())].toString().simplified();
}

QVariant DataSet::Lookup(const QString& keyField, const QVariant& keyValue,
                         const QString& resultField) const {
    const Field* key = FieldByName(keyField);
    const Field* result = FieldByName(resultField);
    if (!m_active || keyValue.isNull())
        return {};
    const int resultIndex = result->index();
    if (!isIntegerType(key->DataType())) {
        for (int rowIndex : m_impl->visible) {
            const PackedRow& row = m_impl->rows[size_t(rowIndex)];
            if (row.value(key->index()) == keyValue)
                return row.value(resultIndex);
        }
        return {};
    }
    bool isNumber = false;
    const qint64 wanted = keyValue.toLongLong(&isNumber);
    if (!isNumber)
        return {};
    auto index = m_impl->lookupIndex.find(key->index());
    if (index == m_impl->lookupIndex.end())
        index = m_impl->lookupIndex
                    .emplace(key->index(), m_impl->indexOf(key->index(), &m_impl->visible))
                    .first;
    const int found = index->second.firstPositionOf(wanted);
    if (found < 0)
        return {};
    return m_impl->rows[size_t(m_impl->visible[size_t(found)])].value(resultIndex);
}

int DataSet::visibleRowCount() const {
    if (!m_active)
        return 0;
    return int(m_impl->visible.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::currentVisibleRow() const {
    return m_active ? m_impl->current : -1;
}

bool DataSet::isPendingNewRow(int visibleRow) const {
    return m_state == DataSetState::Insert && visibleRow == int(m_impl->visible.size());
}

QVariant DataSet::valueAt(int visibleRow, int fieldIndex) const {
    if (!m_active || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return {};
    const Impl::Cell cell = m_impl->cellAt(visibleRow, fieldIndex, hasPendingRow());
    if (cell.pending)
        return *cell.pending;
    return cell.saved ? cell.saved->value(fieldIndex) : QVariant();
}

bool DataSet::isNullAt(int visibleRow, int fieldIndex) const {
    if (!m_active || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return true;
    const Impl::Cell cell = m_impl->cellAt(visibleRow, fieldIndex, hasPendingRow());
    if (cell.pending)
        return cell.pending->isNull();
    return !cell.saved || cell.saved->isNull(fieldIndex);
}

QString DataSet::displayTextAt(int visibleRow, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= m_fields.size())
        return {};
    return m_fields.at(fieldIndex)->displayText(valueAt(visibleRow, fieldIndex));
}

int DataSet::nonNullCount(int fieldIndex) const {
    int count = 0;
    for (int row = 0; row < visibleRowCount(); ++row) {
        if (!isNullAt(row, fieldIndex))
            ++count;
    }
    return count;
}

void DataSet::moveTo(int visibleRow) {
    requireActive();
    if (visibleRow == m_impl->current || visibleRow < 0 ||
        visibleRow >= int(m_impl->visible.size()))
        return;
    settle();
    m_bof = m_eof = false;
    placeCursor(visibleRow);
}

QVariant DataSet::currentValue(int fieldIndex) const {
    return currentValueRef(fieldIndex);
}

const QVariant& DataSet::currentValueRef(int fieldIndex) const {
    static const QVariant null;
    if (m_impl->calculating)
        return (*m_impl->calculating)[size_t(fieldIndex)];
    requireActive();
    if (hasPendingRow())
        return m_impl->buffer[size_t(fieldIndex)];
    if (!m_impl->hasCurrentRow())
        return null;
    return m_impl->valueRef(m_impl->currentRowIndex(), fieldIndex);
}

void DataSet::writeValue(int fieldIndex, const QVariant& value) {
    Field* field = m_fields.at(fieldIndex);
    if (m_impl->calculating) {
        if (!field->isCalculated())
            fail(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
        (*m_impl->calculating)[size_t(fieldIndex)] = value;
        return;
    }
    requireActive();
    if (field->ReadOnly())
        fail(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName()));
    if (m_state == DataSetState::Browse)
        Edit();
    m_impl->buffer[size_t(fieldIndex)] = value;
    m_modified = true;
    calculate(m_impl->buffer);
    emit dataChanged(DataChange::FieldChanged, field);
}

void DataSet::insertRow(Row&) {
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::updateRow(const Row&, Row&, RowCheck) {
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::deleteRow(const Row&, RowCheck) {
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::fail(const QString& message) const {
    throw Error(objectName(), message);
}

void DataSet::requireActive() const {
    if (!m_active)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DataSet::requireModifiable() const {
    // Said in the user's words, without the component's name.
    if (m_connection && m_connection->readOnly())
        throw Error(QStringLiteral("No %1 can be added, changed or deleted: %2")
                        .arg(m_rowNoun.isEmpty() ? QStringLiteral("row") : m_rowNoun,
                             m_connection->readOnlyReason()));
    if (!canModify())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void DataSet::setState(DataSetState state) {
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void DataSet::setCursorState(bool active, bool bof, bool eof) {
    m_active = active;
    m_bof = bof;
    m_eof = eof;
    setState(active ? DataSetState::Browse : DataSetState::Inactive);
}

std::vector<PackedRow> DataSet::readAllRows() {
    std::vector<PackedRow> rows;
    readRows([&](Row& row) {
        calculate(row);
        rows.emplace_back(row);
    });
    return rows;
}

void DataSet::calculate(Row& row) {
    if (m_storedFieldCount == m_fields.size())
        return;
    for (size_t i = size_t(m_storedFieldCount); i < row.size(); ++i)
        row[i] = QVariant();
    if (!m_onCalcFields)
        return;
    m_impl->calculating = &row;
    struct Reset {
        Row*& slot;
        ~Reset() { slot = nullptr; }
    } reset{m_impl->calculating};
    m_onCalcFields(this);
}

void DataSet::applyFilter() {
    m_impl->lookupIndex.clear();
    std::vector<int>& visible = m_impl->visible;
    if (m_filtered && !m_impl->filter.keepsEveryRow()) {
        visible = m_impl->rowsWhere(m_impl->filter);
        return;
    }
    visible.resize(m_impl->rows.size());
    std::iota(visible.begin(), visible.end(), 0);
}

void DataSet::placeCursor(int visibleRow) {
    if (visibleRow == m_impl->current)
        return;
    m_impl->current = visibleRow;
    emit dataChanged(DataChange::RowMoved, nullptr);
}

void DataSet::clearPending() {
    m_impl->buffer.clear();
    m_impl->original.clear();
    m_modified = false;
}

int DataSet::findKeyField() const {
    for (const Field* field : m_fields) {
        if (field->DataType() == FieldType::AutoInc && !field->isCalculated())
            return field->index();
    }
    return -1;
}

} // namespace store
