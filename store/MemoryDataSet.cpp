#include "MemoryDataSet.h"

#include "MemoryRows.h"
#include "RowRelease.h"

#include <numeric>
#include <utility>

namespace store {

MemoryDataSet::MemoryDataSet(const QString& componentName, Connection* connection,
                             const QList<FieldDef>& fields, QObject* parent)
    : DataSet(componentName, connection, fields, parent)
    , m_rows(std::make_unique<MemoryRows>()) {
}

MemoryDataSet::~MemoryDataSet() = default;

void MemoryDataSet::Open() {
    if (Active())
        return;
    m_rows->rows = readAllRows();
    m_rows->rowsChanged();
    applyFilter();
    m_rows->current = m_rows->visible.empty() ? -1 : 0;
    setCursorState(true, true, m_rows->visible.empty());
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::Close() {
    if (!Active())
        return;
    clearPending();
    releaseAfterPaint(this, std::exchange(m_rows->rows, {}));
    m_rows->visible = {};
    m_rows->rowsChanged();
    m_rows->current = -1;
    setCursorState(false, true, true);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::First() {
    requireActive();
    settle();
    setBounds(true, m_rows->visible.empty());
    placeCursor(m_rows->visible.empty() ? -1 : 0);
}

void MemoryDataSet::Next() {
    requireActive();
    settle();
    if (m_rows->current + 1 >= int(m_rows->visible.size())) {
        setBounds(Bof(), true);
        return;
    }
    setBounds(false, false);
    placeCursor(m_rows->current + 1);
}

void MemoryDataSet::Prior() {
    requireActive();
    settle();
    if (m_rows->current <= 0) {
        setBounds(true, Eof());
        return;
    }
    setBounds(false, false);
    placeCursor(m_rows->current - 1);
}

void MemoryDataSet::Last() {
    requireActive();
    settle();
    setBounds(m_rows->visible.empty(), true);
    placeCursor(int(m_rows->visible.size()) - 1);
}

bool MemoryDataSet::IsEmpty() const {
    return !Active() || (m_rows->visible.empty() && State() != DataSetState::Insert);
}

int MemoryDataSet::RecordCount() const {
    return Active() ? int(m_rows->visible.size()) : 0;
}

void MemoryDataSet::Edit() {
    requireActive();
    if (State() != DataSetState::Browse)
        return;
    requireModifiable();
    if (m_rows->visible.empty()) {
        Append();
        return;
    }
    m_rows->buffer = m_rows->currentRow().values();
    m_rows->original = m_rows->buffer;
    m_modified = false;
    setState(DataSetState::Edit);
}

void MemoryDataSet::Append() {
    requireActive();
    requireModifiable();
    settle();
    m_rows->beforeInsert = m_rows->current;
    m_rows->buffer.assign(size_t(Fields().size()), QVariant());
    m_rows->original.clear();
    calculate(m_rows->buffer);
    m_rows->current = int(m_rows->visible.size());
    m_modified = false;
    setBounds(false, true);
    setState(DataSetState::Insert);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::Post() {
    save(RowCheck::AsRead);
}

void MemoryDataSet::PostOverwriting() {
    save(RowCheck::Overwrite);
}

void MemoryDataSet::save(RowCheck check) {
    requireActive();
    if (State() == DataSetState::Insert) {
        Row row = m_rows->buffer;
        insertRow(row);
        calculate(row);
        m_rows->rows.emplace_back(row);
        m_rows->visible.push_back(int(m_rows->rows.size()) - 1);
        m_rows->current = int(m_rows->visible.size()) - 1;
    } else if (State() == DataSetState::Edit) {
        updateRow(m_rows->original, m_rows->buffer, check);
        m_rows->currentRow() = PackedRow(m_rows->buffer);
    } else {
        return;
    }
    clearPending();
    m_rows->rowsChanged();
    setBounds(false, false);
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::Cancel() {
    if (!hasPendingRow())
        return;
    if (State() == DataSetState::Insert) {
        const int last = int(m_rows->visible.size()) - 1;
        m_rows->current = std::clamp(m_rows->beforeInsert, std::min(0, last), last);
        setBounds(m_rows->visible.empty(), m_rows->visible.empty());
    }
    clearPending();
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::settle() {
    if (!hasPendingRow())
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

void MemoryDataSet::Delete() {
    remove(RowCheck::AsRead);
}

void MemoryDataSet::DeleteOverwriting() {
    remove(RowCheck::Overwrite);
}

void MemoryDataSet::remove(RowCheck check) {
    requireActive();
    if (State() == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_rows->visible.empty())
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    requireModifiable();
    const int rowIndex = m_rows->visible[size_t(m_rows->current)];
    deleteRow(m_rows->rows[size_t(rowIndex)].values(), check);
    m_rows->rows.erase(m_rows->rows.begin() + rowIndex);
    m_rows->visible.erase(m_rows->visible.begin() + m_rows->current);
    for (int& index : m_rows->visible)
        if (index > rowIndex)
            --index;
    m_rows->current = std::min(m_rows->current, int(m_rows->visible.size()) - 1);
    m_rows->rowsChanged();
    clearPending();
    setBounds(m_rows->visible.empty(), m_rows->visible.empty());
    setState(DataSetState::Browse);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::Refresh() {
    requireActive();
    settle();
    const int key = keyFieldIndex();
    const QVariant currentKey =
        (key >= 0 && m_rows->hasCurrentRow()) ? m_rows->currentRow().value(key) : QVariant();
    const int position = m_rows->current;
    releaseAfterPaint(this, std::exchange(m_rows->rows, readAllRows()));
    m_rows->rowsChanged();
    applyFilter();
    const int count = int(m_rows->visible.size());
    m_rows->current = std::min(position, count - 1);
    if (m_rows->current < 0 && count > 0)
        m_rows->current = 0;
    if (currentKey.isValid()) {
        for (int i = 0; i < count; ++i) {
            if (m_rows->rows[size_t(m_rows->visible[size_t(i)])].value(key) == currentKey) {
                m_rows->current = i;
                break;
            }
        }
    }
    setBounds(count == 0, count == 0);
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::setFilter(const QString& filter) {
    if (filter == Filter())
        return;
    const RowFilter condition = RowFilter::parse(filter, *this);
    const bool effective = Active() && Filtered();
    if (effective)
        settle();
    setFilterState(filter, Filtered());
    m_rows->filter = condition;
    if (!effective)
        return;
    applyFilter();
    First();
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

void MemoryDataSet::setFiltered(bool filtered) {
    if (filtered == Filtered())
        return;
    if (Active())
        settle();
    setFilterState(Filter(), filtered);
    if (!Active())
        return;
    applyFilter();
    First();
    emit dataChanged(DataChange::DataSetChanged, nullptr);
}

QVariant MemoryDataSet::Lookup(const QString& keyField, const QVariant& keyValue,
                               const QString& resultField) const {
    const Field* key = FieldByName(keyField);
    const Field* result = FieldByName(resultField);
    if (!Active() || keyValue.isNull())
        return {};
    const int resultIndex = result->index();
    if (!isIntegerType(key->DataType())) {
        for (int rowIndex : m_rows->visible) {
            const PackedRow& row = m_rows->rows[size_t(rowIndex)];
            if (row.value(key->index()) == keyValue)
                return row.value(resultIndex);
        }
        return {};
    }
    bool isNumber = false;
    const qint64 wanted = keyValue.toLongLong(&isNumber);
    if (!isNumber)
        return {};
    auto index = m_rows->lookupIndex.find(key->index());
    if (index == m_rows->lookupIndex.end())
        index = m_rows->lookupIndex
                    .emplace(key->index(), m_rows->indexOf(key->index(), &m_rows->visible))
                    .first;
    const int found = index->second.firstPositionOf(wanted);
    if (found < 0)
        return {};
    return m_rows->rows[size_t(m_rows->visible[size_t(found)])].value(resultIndex);
}

int MemoryDataSet::visibleRowCount() const {
    if (!Active())
        return 0;
    return int(m_rows->visible.size()) + (State() == DataSetState::Insert ? 1 : 0);
}

int MemoryDataSet::currentVisibleRow() const {
    return Active() ? m_rows->current : -1;
}

bool MemoryDataSet::isPendingNewRow(int visibleRow) const {
    return State() == DataSetState::Insert && visibleRow == int(m_rows->visible.size());
}

QVariant MemoryDataSet::valueAt(int visibleRow, int fieldIndex) const {
    if (!Active() || fieldIndex < 0 || fieldIndex >= Fields().size())
        return {};
    const MemoryRows::Cell cell = m_rows->cellAt(visibleRow, fieldIndex, hasPendingRow());
    if (cell.pending)
        return *cell.pending;
    return cell.saved ? cell.saved->value(fieldIndex) : QVariant();
}

bool MemoryDataSet::isNullAt(int visibleRow, int fieldIndex) const {
    if (!Active() || fieldIndex < 0 || fieldIndex >= Fields().size())
        return true;
    const MemoryRows::Cell cell = m_rows->cellAt(visibleRow, fieldIndex, hasPendingRow());
    if (cell.pending)
        return cell.pending->isNull();
    return !cell.saved || cell.saved->isNull(fieldIndex);
}

void MemoryDataSet::moveTo(int visibleRow) {
    requireActive();
    if (visibleRow == m_rows->current || visibleRow < 0 ||
        visibleRow >= int(m_rows->visible.size()))
        return;
    settle();
    setBounds(false, false);
    placeCursor(visibleRow);
}

const QVariant& MemoryDataSet::currentRowValue(int fieldIndex) const {
    static const QVariant null;
    requireActive();
    if (hasPendingRow())
        return m_rows->buffer[size_t(fieldIndex)];
    if (!m_rows->hasCurrentRow())
        return null;
    return m_rows->valueRef(m_rows->currentRowIndex(), fieldIndex);
}

void MemoryDataSet::writeCurrent(int fieldIndex, const QVariant& value) {
    if (State() == DataSetState::Browse)
        Edit();
    m_rows->buffer[size_t(fieldIndex)] = value;
    m_modified = true;
    calculate(m_rows->buffer);
    emit dataChanged(DataChange::FieldChanged, Fields().at(fieldIndex));
}

void MemoryDataSet::insertRow(Row&) {
    failReadOnly();
}

void MemoryDataSet::updateRow(const Row&, Row&, RowCheck) {
    failReadOnly();
}

void MemoryDataSet::deleteRow(const Row&, RowCheck) {
    failReadOnly();
}

std::vector<PackedRow> MemoryDataSet::readAllRows() {
    std::vector<PackedRow> rows;
    readRows([&](Row& row) {
        calculate(row);
        rows.emplace_back(row);
    });
    return rows;
}

void MemoryDataSet::applyFilter() {
    m_rows->lookupIndex.clear();
    std::vector<int>& visible = m_rows->visible;
    if (Filtered() && !m_rows->filter.keepsEveryRow()) {
        visible = m_rows->rowsWhere(m_rows->filter);
        return;
    }
    visible.resize(m_rows->rows.size());
    std::iota(visible.begin(), visible.end(), 0);
}

void MemoryDataSet::placeCursor(int visibleRow) {
    if (visibleRow == m_rows->current)
        return;
    m_rows->current = visibleRow;
    emit dataChanged(DataChange::RowMoved, nullptr);
}

void MemoryDataSet::clearPending() {
    m_rows->buffer.clear();
    m_rows->original.clear();
    m_modified = false;
}

} // namespace store
