#include "VdirStateFile.h"

#include "Error.h"
#include "ParallelSlices.h"

#include <QFile>
#include <QHashFunctions>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace exchange {

namespace {

QByteArrayView uidField(QByteArrayView line) {
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

size_t uidHash(QByteArrayView field) {
    return qHash(field);
}

} // namespace

void failDamagedState(const QString& path) {
    throw store::Error(QStringLiteral("%1: not a state file of contactdb, or cut short; "
                                      "remove it to start afresh")
                           .arg(path));
}

VdirStateFile::VdirStateFile(const VdirFolder& folder)
    : m_file(folder.filePath(stateFileName())) {
    forEachStateChunk(
        m_file,
        [](const LineFile::Line& line, VdirEntry&&) {
            return Slot{uidHash(uidField(line.bytes)), line.offset, line.number - 1};
        },
        [this](std::vector<Slot>& lines) {
            m_slots.insert(m_slots.end(), lines.begin(), lines.end());
        });
    std::sort(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) {
        return a.uidHash != b.uidHash ? a.uidHash < b.uidHash : a.offset < b.offset;
    });
    markSuperseded();
}

QByteArray VdirStateFile::lineAt(qint64 offset) const {
    std::optional<QByteArray> line = m_file.lineAt(offset);
    if (!line)
        failDamagedState(m_file.path()); // changed since the index was read
    return *line;
}

// Lines of one UID have the same hash and lie side by side in the index, the later last.
void VdirStateFile::markSuperseded() {
    m_superseded.assign(m_slots.size(), false);
    for (size_t i = 0; i + 1 < m_slots.size(); ++i) {
        if (m_slots[i].uidHash != m_slots[i + 1].uidHash)
            continue;
        const QByteArray uid = uidField(lineAt(m_slots[i].offset)).toByteArray();
        for (size_t j = i + 1; j < m_slots.size() && m_slots[j].uidHash == m_slots[i].uidHash; ++j)
            if (uidField(lineAt(m_slots[j].offset)) == uid) {
                m_superseded[size_t(m_slots[i].line)] = true;
                break;
            }
    }
}

std::optional<VdirStateFile::Found> VdirStateFile::find(const QString& uid) const {
    const QByteArray field = escapedField(uid);
    const size_t hash = uidHash(field);
    auto slot = std::lower_bound(m_slots.cbegin(), m_slots.cend(), hash,
                                 [](const Slot& s, size_t h) { return s.uidHash < h; });
    for (; slot != m_slots.cend() && slot->uidHash == hash; ++slot) {
        if (m_superseded[size_t(slot->line)])
            continue;
        const QByteArray line = lineAt(slot->offset);
        if (uidField(line) == field)
            return Found{{slot->line, slot->offset},
                         stateEntryOf(line, m_file.path(), slot->line + 2)};
    }
    return std::nullopt;
}

void VdirStateFile::forEach(const std::function<void(const Found&)>& visit) const {
    forEachStateChunk(
        m_file,
        [](const LineFile::Line& line, VdirEntry&& entry) {
            return Found{{line.number - 1, line.offset}, std::move(entry)};
        },
        [&](std::vector<Found>& entries) {
            for (const Found& found : entries)
                if (!m_superseded[size_t(found.place.line)])
                    visit(found);
        });
}

VdirEntry VdirStateFile::entryAt(const Place& place) const {
    return stateEntryOf(lineAt(place.offset), m_file.path(), place.line + 2);
}

} // namespace exchange
