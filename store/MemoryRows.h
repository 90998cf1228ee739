#pragma once

#include "DataSet.h"
#include "FieldIndex.h"
#include "PackedRow.h"
#include "RowFilter.h"

#include <unordered_map>
#include <vector>

namespace store {

// What a MemoryDataSet holds: every row read, the visible ones through the filter, the cursor,
// the pending row, and the indexes and the value cache over the rows.
struct MemoryRows {
    using Row = DataSet::Row;

    std::vector<PackedRow> rows;
    std::vector<int> visible; // indices into rows, in order, through the filter
    int current = -1;         // index into visible; visible.size() while a new row is pending
    int beforeInsert = -1;
    Row buffer;   // the pending row
    Row original; // the pending row as it was read (edit only)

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

} // namespace store
