#include "VdirState.h"

#include "Error.h"
#include "ParallelSlices.h"

#include <QCryptographicHash>
#include <QUrl>

#include <array>
#include <vector>

namespace exchange {

namespace {

const QByteArray kHeader("contactdb vdir state 1");
constexpr size_t kFieldCount = 7;

QByteArray entryLine(const VdirEntry& e) {
    return escapedField(e.uid) + '\t' + escapedField(e.fileName) + '\t' + e.itemHash.toHex() +
           '\t' + QByteArray::number(e.stamp.size) + '\t' + QByteArray::number(e.stamp.modifiedNs) +
           '\t' + QByteArray::number(e.stamp.inode) + '\t' + e.contactHash.toHex() + '\n';
}

// The bytes of a hex field; an odd digit count or a non-digit gives nothing.
QByteArray bytesOfHex(QByteArrayView hex) {
    return QByteArray::fromHex(hex.toByteArray());
}

// The line's tab-separated fields, as views of it; false unless it has exactly that many.
bool splitFields(QByteArrayView line, std::array<QByteArrayView, kFieldCount>& fields) {
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            return false;
        fields[i] = line.first(tab);
        line = line.sliced(tab + 1);
    }
    fields.back() = line;
    return !line.contains('\t');
}

} // namespace

VdirEntry stateEntryOf(QByteArrayView line, const QString& path, qsizetype number) {
    std::array<QByteArrayView, kFieldCount> fields;
    bool sizeOk = false;
    bool timeOk = false;
    bool inodeOk = false;
    VdirEntry entry;
    if (splitFields(line, fields)) {
        entry = {unescapedField(fields[0]),
                 unescapedField(fields[1]),
                 bytesOfHex(fields[2]),
                 {fields[3].toLongLong(&sizeOk), fields[4].toLongLong(&timeOk),
                  fields[5].toULongLong(&inodeOk)},
                 bytesOfHex(fields[6])};
    }
    if (!sizeOk || !timeOk || !inodeOk || entry.uid.isEmpty() || entry.fileName.isEmpty()) {
        throw store::Error(
            QStringLiteral("%1: line %2 is damaged; remove the file to start afresh (the next "
                           "sync then compares every card with its contact)")
                .arg(path)
                .arg(number));
    }
    return entry;
}

QByteArrayView stateHeader() {
    return kHeader;
}

namespace {

// Where each line after the header begins, and the end of the last.
std::vector<qsizetype> lineStarts(QByteArrayView data) {
    std::vector<qsizetype> starts;
    for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', end + 1))
        starts.push_back(end + 1);
    return starts;
}

} // namespace

const QString& VdirState::fileName() {
    static const QString name = QStringLiteral(".contactdb-state");
    return name;
}

// The lines are taken apart on several threads at once; a state of 100,000 cards is some 13 MB.
VdirState VdirState::load(const VdirFolder& folder) {
    VdirState state;
    if (!folder.stamp(fileName()))
        return state;
    const VdirFolder::Mapped mapped = folder.map(fileName());
    const QByteArrayView data = mapped.bytes();
    const QString path = folder.filePath(fileName());
    if (!data.startsWith(kHeader + '\n') || !data.endsWith('\n')) {
        throw store::Error(QStringLiteral("%1: not a state file of contactdb, or cut short; "
                                          "remove it to start afresh")
                               .arg(path));
    }
    const std::vector<qsizetype> starts = lineStarts(data);
    const size_t count = starts.size() - 1;
    std::vector<VdirEntry> entries(count);
    constexpr size_t kMinimumSlice = 4096;
    forEachSlice(count, kMinimumSlice, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const QByteArrayView line = data.sliced(starts[i], starts[i + 1] - starts[i] - 1);
            entries[i] = stateEntryOf(line, path, qsizetype(i) + 2);
        }
    });
    state.m_entries.reserve(qsizetype(count));
    for (VdirEntry& entry : entries)
        state.m_entries.append(std::move(entry));
    entries = {};
    if (!state.indexEntries()) {
        // A UID on two lines: the later holds, as set() keeps it.
        QList<VdirEntry> lines = std::move(state.m_entries);
        state = VdirState();
        for (const VdirEntry& entry : lines)
            state.set(entry);
    }
    return state;
}

// Both indexes at once, each on its own thread; false when a UID is on more than one line.
bool VdirState::indexEntries() {
    bool uidsUnique = true;
    forEachSlice(2, 1, [&](size_t index, size_t) {
        QHash<QString, qsizetype>& byKey = index == 0 ? m_byUid : m_byFile;
        byKey.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const VdirEntry& entry = m_entries.at(i);
            byKey.insert(index == 0 ? entry.uid : entry.fileName, i);
        }
        if (index == 0)
            uidsUnique = byKey.size() == m_entries.size();
    });
    return uidsUnique;
}

void VdirState::save(const VdirFolder& folder) const {
    VdirStateWriter writer(folder);
    for (const VdirEntry& entry : m_entries)
        writer.add(entry);
    writer.commit();
}

VdirStateWriter::VdirStateWriter(const VdirFolder& folder)
    : m_file(folder, VdirState::fileName()) {
    m_file.append(kHeader + '\n');
}

void VdirStateWriter::add(const VdirEntry& entry) {
    m_file.append(entryLine(entry));
}

void VdirStateWriter::commit() {
    m_file.commit();
}

const VdirEntry* VdirState::find(const QString& uid) const {
    const auto it = m_byUid.constFind(uid);
    return it == m_byUid.cend() ? nullptr : &m_entries.at(*it);
}

const VdirEntry* VdirState::findFile(const QString& fileName) const {
    const auto it = m_byFile.constFind(fileName);
    return it == m_byFile.cend() ? nullptr : &m_entries.at(*it);
}

void VdirState::set(const VdirEntry& entry) {
    remove(entry.uid);
    m_byUid.insert(entry.uid, m_entries.size());
    m_byFile.insert(entry.fileName, m_entries.size());
    m_entries.append(entry);
}

// The last entry takes the removed one's place, so a removal costs no shift of the others.
void VdirState::remove(const QString& uid) {
    const auto it = m_byUid.constFind(uid);
    if (it == m_byUid.cend())
        return;
    const qsizetype index = *it;
    m_byFile.remove(m_entries.at(index).fileName);
    m_byUid.erase(it);
    const qsizetype last = m_entries.size() - 1;
    if (index != last) {
        m_entries[index] = m_entries.at(last);
        m_byUid[m_entries.at(index).uid] = index;
        m_byFile[m_entries.at(index).fileName] = index;
    }
    m_entries.removeLast();
}

bool VdirState::operator==(const VdirState& other) const {
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (const VdirEntry& entry : m_entries) {
        const VdirEntry* theirs = other.find(entry.uid);
        if (!theirs || *theirs != entry)
            return false;
    }
    return true;
}

QByteArray escapedField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('%') || bytes.contains('\t') || bytes.contains('\n') || bytes.contains('\r'))
        bytes.replace('%', "%25").replace('\t', "%09").replace('\n', "%0A").replace('\r', "%0D");
    return bytes;
}

QString unescapedField(QByteArrayView text) {
    return text.contains('%') ? QUrl::fromPercentEncoding(text.toByteArray())
                              : QString::fromUtf8(text);
}

QByteArray contentHash(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1).left(16);
}

} // namespace exchange
