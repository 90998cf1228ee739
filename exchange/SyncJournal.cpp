#include "SyncJournal.h"

#include "Exporter.h"
#include "LineFile.h"
#include "SyncedCard.h"
#include "VdirKnown.h"

#include "Error.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace exchange {

namespace {

const QByteArray kJournalHeader("contactdb vdir journal 1");
constexpr qsizetype kJournalFields = 7;

[[noreturn]] void failNotJournal(const QString& path) {
    throw store::Error(QStringLiteral("%1: not a journal of contactdb").arg(path));
}

JournalEntry journalEntryOf(QByteArrayView line, const QString& path, qsizetype number) {
    const QList<QByteArray> f = line.toByteArray().split('\t');
    if (f.size() != kJournalFields)
        throw store::Error(QStringLiteral("%1: line %2 is damaged").arg(path).arg(number));
    return {unescapedField(f[0]),        unescapedField(f[1]),      QByteArray::fromHex(f[2]),
            QByteArray::fromHex(f[3]),   QByteArray::fromHex(f[4]), QByteArray::fromHex(f[5]),
            QByteArray::fromBase64(f[6])};
}

struct FileTarget {
    UidKey uid;
    QByteArray hash; // empty for a removal
};

// The file's side is one transaction: if any contact it changed holds its target (a removed one
// by being gone), all do.
bool fileHoldsItsTargets(store::Connection& connection, std::vector<FileTarget> targets) {
    std::sort(targets.begin(), targets.end(),
              [](const FileTarget& a, const FileTarget& b) { return a.uid < b.uid; });
    std::vector<std::atomic<bool>> present(targets.size());
    std::atomic<bool> held{false};
    forEachContactForExportInPieces(
        connection, [](int) {},
        [&](int, const ContactRecord& contact) {
            const UidKey uid = uidKeyOf(contact.uid);
            const auto it = std::lower_bound(
                targets.cbegin(), targets.cend(), uid,
                [](const FileTarget& t, const UidKey& key) { return t.uid < key; });
            if (it == targets.cend() || it->uid != uid)
                return;
            present[size_t(it - targets.cbegin())] = true;
            if (contactHash(contact) == it->hash)
                held = true;
        });
    for (size_t i = 0; i < targets.size() && !held; ++i)
        held = targets[i].hash.isEmpty() && !present[i];
    return held;
}

// The cards still as planned are written, and the state records the targets.
void finishFolderSide(const VdirFolder& folder) {
    const VdirKnown known(folder);
    std::vector<bool> replaced(size_t(known.size()));
    VdirStateWriter state(folder);
    forEachJournalEntry(
        folder,
        [&](const JournalEntry& e) {
            const bool present = folder.stamp(e.fileName).has_value();
            const QByteArray now = present ? contentHash(folder.read(e.fileName)) : QByteArray();
            if (now == e.planCard && e.planCard != e.targetCard) {
                if (e.targetCard.isEmpty())
                    folder.remove(e.fileName);
                else
                    folder.replace(e.fileName, e.card);
            }
            const qsizetype entry = known.find(uidKeyOf(e.uid));
            if (entry != VdirKnown::kNone)
                replaced[size_t(entry)] = true;
            const std::optional<FileStamp> stamp = folder.stamp(e.fileName);
            if (!e.targetFile.isEmpty() && !e.targetCard.isEmpty() && stamp)
                state.add({e.uid, e.fileName, e.targetCard, *stamp, e.targetFile});
        });
    known.forEachLine([&](QByteArrayView line, qsizetype entry) {
        if (entry != VdirKnown::kNone && !replaced[size_t(entry)])
            state.addLine(line);
    });
    state.commit();
}

} // namespace

const QString& journalName() {
    static const QString name = QStringLiteral(".contactdb-journal");
    return name;
}

JournalWriter::JournalWriter(const VdirFolder& folder)
    : m_file(folder, journalName()) {
    m_file.append(kJournalHeader + '\n');
}

void JournalWriter::add(const JournalEntry& e) {
    m_file.append(escapedField(e.uid) + '\t' + escapedField(e.fileName) + '\t' +
                  e.planFile.toHex() + '\t' + e.targetFile.toHex() + '\t' + e.planCard.toHex() +
                  '\t' + e.targetCard.toHex() + '\t' + e.card.toBase64() + '\n');
}

void JournalWriter::commit() {
    m_file.commit();
}

void forEachJournalEntry(const VdirFolder& folder,
                         const std::function<void(const JournalEntry&)>& visit) {
    const LineFile file(folder.filePath(journalName()));
    bool headerSeen = false;
    const bool whole = file.forEachChunk([&](const std::vector<LineFile::Line>& lines) {
        for (const LineFile::Line& line : lines) {
            if (line.number == 0) {
                if (line.bytes != kJournalHeader)
                    failNotJournal(file.path());
                headerSeen = true;
                continue;
            }
            visit(journalEntryOf(line.bytes, file.path(), line.number + 1));
        }
    });
    if (!whole || !headerSeen)
        failNotJournal(file.path());
}

// A run killed after writing its journal may have committed the file's side and done part of
// the folder's. If the file's side was committed, or there was none, the folder's is finished;
// otherwise nothing was done and the journal goes. What changed since on either side is then
// found by the normal run, against that state.
void finishInterruptedSync(store::Connection& connection, const VdirFolder& folder) {
    std::vector<FileTarget> targets;
    forEachJournalEntry(folder, [&targets](const JournalEntry& e) {
        if (e.planFile != e.targetFile)
            targets.push_back({uidKeyOf(e.uid), e.targetFile});
    });
    if (targets.empty() || fileHoldsItsTargets(connection, std::move(targets)))
        finishFolderSide(folder);
    folder.remove(journalName());
}

} // namespace exchange
