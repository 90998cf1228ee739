#pragma once

#include "VdirFolder.h"
#include "VdirState.h"
#include "VdirStateFile.h"

#include <optional>
#include <vector>

namespace exchange {

// One file of an exported vdir.
struct VdirItem {
    QString uid;
    QString fileName;
    QByteArray data;
    QByteArray itemHash;    // what tells a changed item: the hash of data, or of its content
    QByteArray contactHash; // of the contact it was made from; empty for a calendar item
};

struct VdirWriteReport {
    int written = 0;
    int unchanged = 0;
    int removed = 0;
};

// Exports items into a folder one at a time: a file that already holds its item is left as it
// is (its mtime and inode too), the others are written, and finish() removes the files of
// earlier exports whose items are gone. It removes only files the folder's state names, and
// only while they hold what was written there; every other file stays.
class VdirWriter {
public:
    // Makes the folder when it is missing.
    explicit VdirWriter(const QString& folder);

    void add(const VdirItem& item);
    VdirWriteReport finish();

private:
    bool holds(const VdirEntry& entry) const;
    VdirStateWriter& changedState();

    VdirFolder m_folder;
    VdirStateFile m_before;   // read where it lies, so that no entry of it is held
    std::vector<bool> m_kept; // by m_before's line: an item of this export has its UID
    // The items' entries as they come, not held; begun at the first change, so that an export
    // that changes nothing writes no file at all. Until then, where each item's entry lies in
    // the state before.
    std::optional<VdirStateWriter> m_after;
    std::vector<VdirStateFile::Place> m_unchanged;
    VdirWriteReport m_report;
};

// The file name of an item with this UID: the UID without "urn:uuid:" and with every
// character but letters, digits, '-', '_' and '.' as '_'; fallback when that leaves nothing or
// a hidden name.
QString vdirFileName(const QString& uid, const QString& fallback, const QString& suffix);

} // namespace exchange
