#pragma once

#include "VdirState.h"

#include <functional>
#include <optional>
#include <vector>

namespace exchange {

// A folder's state read where it lies: an index from each UID to its line, each line read and
// taken apart again only when asked for, so that the state of a million cards costs some 24 MB
// rather than its entries. Reading the index checks every line, as VdirState::load does; of two
// lines of one UID the later holds, as there.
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
    ~VdirStateFile();
    VdirStateFile(const VdirStateFile&) = delete;
    VdirStateFile& operator=(const VdirStateFile&) = delete;

    // The lines after the header.
    qsizetype lineCount() const { return m_lineCount; }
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
    using LineVisitor = std::function<void(qsizetype line, qint64 offset, QByteArrayView bytes)>;

    void readLines(const LineVisitor& visit) const;
    QByteArray lineAt(qint64 offset) const;
    void markSuperseded();

    QString m_path;
    int m_descriptor = -1;
    qsizetype m_lineCount = 0;
    std::vector<Slot> m_slots;      // by the hash of the UID's field, then by offset
    std::vector<bool> m_superseded; // by line: a later line has its UID
};

} // namespace exchange
