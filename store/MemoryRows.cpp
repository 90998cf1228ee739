#include "MemoryRows.h"

namespace store {

const QVariant& MemoryRows::valueRef(int row, int field) const {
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

std::vector<int> MemoryRows::rowsWhere(const RowFilter& condition) {
    if (filterIndexField != condition.field) {
        filterIndex = indexOf(condition.field, nullptr);
        filterIndexField = condition.field;
    }
    return filterIndex.positionsOf(condition.value);
}

FieldIndex MemoryRows::indexOf(int field, const std::vector<int>* positions) const {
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

} // namespace store
