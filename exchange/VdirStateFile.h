#pragma once

#include "LineFile.h"
#include "ParallelSlices.h"
#include "VdirState.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace exchange {

// The state file of a folder read a chunk at a time: the lines of a chunk are taken apart
// (stateEntryOf) and handed to make on several threads at once, then what make made of them
// goes to take, in the file's order. A damaged line fails with store::Error naming it, a file
// that is not a state or is cut short with failDamagedState(); false when there is no state.
// make(const LineFile::Line&, VdirEntry&&) gives a value; take(std::vector<that value>&).
template <typename Make, typename Take>
bool forEachStateChunk(const LineFile& file, const Make& make, const Take& take);
[[noreturn]] void failDamagedState(const QString& path);

// A folder's state read where it lies: an index from each UID to its line, each line read and
// taken apart again only when asked for, so that the state of a million cards costs some 24 MB
// rather than its entries. Reading the index checks every line (forEachStateChunk); of two
// lines of one UID the later holds.
class VdirStateFile {
public:
    // Where an entry's line lies.
    struct Place {
        qsizetype line; // 0 for the first after the header
        qint64 offset;  // in the file
    };
    struct Found {
        Place place;
        VdirEntry entry;
    };

    explicit VdirStateFile(const VdirFolder& folder);
    // The lines after the header.
    qsizetype lineCount() const { return qsizetype(m_slots.size()); }
    std::optional<Found> find(const QString& uid) const;
    // The entry of the line at place, as find() or forEach() gave it.
    VdirEntry entryAt(const Place& place) const;
    // Each entry that holds, in the file's order.
    void forEach(const std::function<void(const Found&)>& visit) const;

private:
    struct Slot {
        size_t uidHash;
        qint64 offset;
        qsizetype line;
    };
    QByteArray lineAt(qint64 offset) const;
    void markSuperseded();

    LineFile m_file;
    std::vector<Slot> m_slots;      // by the hash of the UID's field, then by offset
    std::vector<bool> m_superseded; // by line: a later line has its UID
};

template <typename Make, typename Take>
bool forEachStateChunk(const LineFile& file, const Make& make, const Take& take) {
    using Made = std::invoke_result_t<Make, const LineFile::Line&, VdirEntry&&>;
    if (!file.exists())
        return false;
    bool headerSeen = false;
    std::vector<Made> made;
    const bool whole = file.forEachChunk([&](const std::vector<LineFile::Line>& lines) {
        size_t first = 0;
        if (!headerSeen) {
            if (lines.front().bytes != stateHeader())
                failDamagedState(file.path());
            headerSeen = true;
            first = 1;
        }
        constexpr size_t kMinimumSlice = 4096;
        made.assign(lines.size() - first, Made());
        forEachSlice(made.size(), kMinimumSlice, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const LineFile::Line& line = lines[first + i];
                made[i] = make(line, stateEntryOf(line.bytes, file.path(), line.number + 1));
            }
        });
        take(made);
    });
    if (!whole || !headerSeen)
        failDamagedState(file.path());
    return true;
}

} // namespace exchange
