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

constexpr qint64 kChunkBytes = 4 << 20;
constexpr size_t kMinimumSlice = 4096;

QByteArrayView uidField(QByteArrayView line) {
    const qsizetype tab = line.indexOf('\t');
    return tab < 0 ? line : line.first(tab);
}

size_t uidHash(QByteArrayView field) {
    return qHash(field);
}

[[noreturn]] void failRead(const QString& path, int error) {
    throw store::Error(QStringLiteral("%1: cannot be read: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

[[noreturn]] void failDamaged(const QString& path) {
    throw store::Error(QStringLiteral("%1: not a state file of contactdb, or cut short; "
                                      "remove it to start afresh")
                           .arg(path));
}

} // namespace

VdirStateFile::VdirStateFile(const VdirFolder& folder)
    : m_path(folder.filePath(VdirState::fileName())) {
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_descriptor < 0) {
        if (errno == ENOENT)
            return;
        failRead(m_path, errno);
    }
    try {
        readLines([this](qsizetype line, qint64 offset, QByteArrayView bytes) {
            m_slots.push_back({uidHash(uidField(bytes)), offset, line});
            m_lineCount = line + 1;
        });
        std::sort(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) {
            return a.uidHash != b.uidHash ? a.uidHash < b.uidHash : a.offset < b.offset;
        });
        markSuperseded();
    } catch (...) {
        ::close(m_descriptor);
        throw;
    }
}

VdirStateFile::~VdirStateFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

// The file in pieces of a few megabytes; each piece's lines are checked on several threads at
// once, and handed to visit in order.
void VdirStateFile::readLines(const LineVisitor& visit) const {
    QByteArray data;
    qint64 dataOffset = 0;   // of data's first byte in the file
    qsizetype nextLine = -1; // -1: the header is still to come
    for (;;) {
        const qsizetype kept = data.size();
        data.resize(kept + kChunkBytes);
        const ssize_t got =
            ::pread(m_descriptor, data.data() + kept, size_t(kChunkBytes), dataOffset + kept);
        if (got < 0)
            failRead(m_path, errno);
        data.truncate(kept + got);
        if (got == 0)
            break;
        std::vector<qsizetype> starts{0};
        for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', end + 1))
            starts.push_back(end + 1);
        qsizetype first = 0;
        if (nextLine < 0) {
            if (starts.size() < 2)
                continue; // the header is longer than what was read so far
            if (QByteArrayView(data).first(starts[1] - 1) != stateHeader())
                failDamaged(m_path);
            nextLine = 0;
            first = 1;
        }
        const size_t lines = starts.size() - 1 - size_t(first);
        const auto lineBytes = [&](size_t i) {
            const size_t at = size_t(first) + i;
            return QByteArrayView(data).sliced(starts[at], starts[at + 1] - starts[at] - 1);
        };
        forEachSlice(lines, kMinimumSlice, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                stateEntryOf(lineBytes(i), m_path, nextLine + qsizetype(i) + 2);
        });
        for (size_t i = 0; i < lines; ++i)
            visit(nextLine + qsizetype(i), dataOffset + starts[size_t(first) + i], lineBytes(i));
        nextLine += qsizetype(lines);
        const qsizetype consumed = starts.back();
        data.remove(0, consumed);
        dataOffset += consumed;
    }
    if (nextLine < 0 || !data.isEmpty())
        failDamaged(m_path);
}

QByteArray VdirStateFile::lineAt(qint64 offset) const {
    constexpr qsizetype kStep = 512;
    QByteArray line;
    for (;;) {
        const qsizetype kept = line.size();
        line.resize(kept + kStep);
        const ssize_t got = ::pread(m_descriptor, line.data() + kept, size_t(kStep), offset + kept);
        if (got < 0)
            failRead(m_path, errno);
        line.truncate(kept + got);
        const qsizetype end = line.indexOf('\n', kept);
        if (end >= 0) {
            line.truncate(end);
            return line;
        }
        if (got == 0)
            failDamaged(m_path); // changed since the index was read
    }
}

// Lines of one UID have the same hash and lie side by side in the index, the later last.
void VdirStateFile::markSuperseded() {
    m_superseded.assign(size_t(m_lineCount), false);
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
            return Found{{slot->line, slot->offset}, stateEntryOf(line, m_path, slot->line + 2)};
    }
    return std::nullopt;
}

void VdirStateFile::forEach(const std::function<void(const Found&)>& visit) const {
    if (m_descriptor < 0)
        return;
    readLines([&](qsizetype line, qint64 offset, QByteArrayView bytes) {
        if (!m_superseded[size_t(line)])
            visit({{line, offset}, stateEntryOf(bytes, m_path, line + 2)});
    });
}

VdirEntry VdirStateFile::entryAt(const Place& place) const {
    return stateEntryOf(lineAt(place.offset), m_path, place.line + 2);
}

} // namespace exchange
