#include "FieldIndex.h"

#include <algorithm>

namespace store {

FieldIndex::FieldIndex(std::vector<Entry> entries)
    : m_entries(std::move(entries)) {
    std::sort(
        m_entries.begin(), m_entries.end(),
        [](const Entry& a, const Entry& b) {
            return a.value != b.value ? a.value < b.value : a.position < b.position;
        });
}

std::vector<int> FieldIndex::positionsOf(qint64 value) const {
    const auto [begin, end] = rangeOf(value);
    std::vector<int> positions;
    positions.reserve(size_t(end - begin));
    for (auto entry = begin; entry != end; ++entry)
        positions.push_back(entry->position);
    return positions;
}

int FieldIndex::firstPositionOf(qint64 value) const {
    const auto [begin, end] = rangeOf(value);
    return begin == end ? -1 : begin->position;
}

std::pair<std::vector<FieldIndex::Entry>::const_iterator,
          std::vector<FieldIndex::Entry>::const_iterator>
FieldIndex::rangeOf(qint64 value) const {
    const auto below = [](const Entry& entry, qint64 wanted) {
        return entry.value < wanted;
    };
    const auto above = [](qint64 wanted, const Entry& entry) {
        return wanted < entry.value;
    };
    return {std::lower_bound(m_entries.begin(), m_entries.end(), value, below),
            std::upper_bound(m_entries.begin(), m_entries.end(), value, above)};
}

} // namespace store
