#include "VdirKnown.h"

#include "VdirStateFile.h"

#include "Error.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHashFunctions>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace exchange {

UidKey uidKeyOf(QStringView uid) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(uid.utf16()), uid.size() * 2));
    const QByteArrayView digest = hash.resultView();
    return {qFromBigEndian<quint64>(digest.data()), qFromBigEndian<quint64>(digest.data() + 8)};
}

ShortHash shortHashOf(QByteArrayView hash) {
    ShortHash bytes{};
    std::memcpy(bytes.data(), hash.data(), size_t(qMin<qsizetype>(hash.size(), bytes.size())));
    return bytes;
}

quint64 cardKeyOf(QByteArrayView nativeName, const FileStamp& stamp) {
    return qHashMulti(QHashSeed::globalSeed(), nativeName, stamp.size, stamp.modifiedNs,
                      stamp.inode);
}

VdirKnown::VdirKnown(const VdirFolder& folder)
    : m_file(folder.filePath(stateFileName())) {
    // Room for lines of 64 bytes: more than they take, so the entries are never copied on the
    // way; what is not filled is never touched, and costs no memory.
    constexpr qint64 kShortLine = 64;
    m_entries.reserve(size_t(m_file.size() / kShortLine));
    forEachStateChunk(
        m_file,
        [](const LineFile::Line& line, VdirEntry&& entry) {
            return Entry{uidKeyOf(entry.uid), shortHashOf(entry.contactHash),
                         cardKeyOf(QFile::encodeName(entry.fileName), entry.stamp), line.offset};
        },
        [this](std::vector<Entry>& entries) {
            m_entries.insert(m_entries.end(), entries.begin(), entries.end());
        });
    m_byUid = lookupBy(m_entries.size(), [this](size_t i) { return m_entries[i].uid.high; });
    dropSuperseded();
    m_byCard = lookupBy(m_entries.size(), [this](size_t i) { return m_entries[i].cardKey; });
}

template <typename KeyOf> VdirKnown::Lookup VdirKnown::lookupBy(size_t count, const KeyOf& keyOf) {
    Lookup lookup;
    const unsigned bits = count < 4 ? 0 : unsigned(std::bit_width(count / 2) - 1);
    lookup.shift = 64 - bits;
    const auto bucketOf = [&lookup](quint64 key) {
        return lookup.shift < 64 ? size_t(key >> lookup.shift) : size_t(0);
    };
    lookup.sorted.resize(count);
    for (size_t i = 0; i < count; ++i)
        lookup.sorted[i] = quint32(i);
    // By key, and of equal keys the earlier line first.
    std::sort(lookup.sorted.begin(), lookup.sorted.end(), [&keyOf](quint32 a, quint32 b) {
        const quint64 ka = keyOf(a);
        const quint64 kb = keyOf(b);
        return ka != kb ? ka < kb : a < b;
    });
    lookup.starts.assign((size_t(1) << bits) + 1, quint32(count));
    for (size_t i = count; i-- > 0;)
        lookup.starts[bucketOf(keyOf(lookup.sorted[i]))] = quint32(i);
    for (size_t b = lookup.starts.size() - 1; b-- > 0;)
        lookup.starts[b] = std::min(lookup.starts[b], lookup.starts[b + 1]);
    return lookup;
}

template <typename KeyOf, typename Match>
qsizetype VdirKnown::findIn(const Lookup& lookup, quint64 key, const KeyOf& keyOf,
                            const Match& match) {
    const size_t bucket = lookup.shift < 64 ? size_t(key >> lookup.shift) : size_t(0);
    for (quint32 i = lookup.starts[bucket]; i < lookup.starts[bucket + 1]; ++i) {
        const quint32 entry = lookup.sorted[i];
        const quint64 found = keyOf(entry);
        if (found > key)
            break;
        if (found == key && match(entry))
            return entry;
    }
    return kNone;
}

// Lines of one UID lie side by side in the lookup, the later last: the earlier go.
void VdirKnown::dropSuperseded() {
    std::vector<bool> superseded(m_entries.size());
    bool any = false;
    for (size_t i = 0; i + 1 < m_byUid.sorted.size(); ++i) {
        const quint32 a = m_byUid.sorted[i];
        const quint32 b = m_byUid.sorted[i + 1];
        if (m_entries[a].uid == m_entries[b].uid) {
            superseded[a] = true;
            any = true;
        }
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!superseded[i])
            m_entries[kept++] = m_entries[i];
    m_entries.resize(kept);
    m_byUid = lookupBy(m_entries.size(), [this](size_t i) { return m_entries[i].uid.high; });
}

qsizetype VdirKnown::find(const UidKey& uid) const {
    return findIn(
        m_byUid, uid.high, [this](quint32 i) { return m_entries[i].uid.high; },
        [&](quint32 i) { return m_entries[i].uid == uid; });
}

qsizetype VdirKnown::findUnchanged(QByteArrayView nativeName, const FileStamp& stamp) const {
    return findIn(
        m_byCard, cardKeyOf(nativeName, stamp), [this](quint32 i) { return m_entries[i].cardKey; },
        [](quint32) { return true; });
}

VdirEntry VdirKnown::entry(qsizetype index) const {
    const Entry& entry = m_entries[size_t(index)];
    // Every line was checked when the file was read: one that fails now was changed since.
    const std::optional<QByteArray> line = m_file.lineAt(entry.offset);
    try {
        if (line)
            return stateEntryOf(*line, m_file.path(), 0);
    } catch (const store::Error&) {
    }
    failDamagedState(m_file.path());
}

void VdirKnown::forEachLine(
    const std::function<void(QByteArrayView line, qsizetype entry)>& visit) const {
    size_t next = 0; // the entries lie in the lines' order
    const bool whole = m_file.forEachChunk([&](const std::vector<LineFile::Line>& lines) {
        for (const LineFile::Line& line : lines) {
            if (line.number == 0)
                continue; // the header
            const bool holds = next < m_entries.size() && m_entries[next].offset == line.offset;
            visit(line.bytes, holds ? qsizetype(next++) : kNone);
        }
    });
    if (!whole)
        failDamagedState(m_file.path());
}

} // namespace exchange
