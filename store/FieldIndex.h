#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

namespace store {

// Row positions by the whole-number value of one field: the rows a filter on a value shows, and
// the first row a lookup of a value finds. A value read once costs a binary search, not a pass
// over the rows.
class FieldIndex {
public:
    struct Entry {
        qint64 value;
        int position;
    };

    FieldIndex() = default;
    explicit FieldIndex(std::vector<Entry> entries); // in any order

    // In increasing order of position.
    std::vector<int> positionsOf(qint64 value) const;
    int firstPositionOf(qint64 value) const; // -1 when no row holds it

private:
    std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator>
    rangeOf(qint64 value) const;

    std::vector<Entry> m_entries; // by value, then by position
};

} // namespace store
