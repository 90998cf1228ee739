#include "VdirSync.h"

#include "ContactTable.h"
#include "ContactUid.h"
#include "DateText.h"
#include "Exporter.h"
#include "SyncedCard.h"
#include "VCardMapping.h"
#include "VCardReader.h"
#include "ParallelSlices.h"
#include "VdirFolder.h"
#include "VdirState.h"

#include "Connection.h"
#include "Error.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QFileInfo>
#include <QHash>

#include <future>
#include <optional>

namespace exchange {

namespace {

const QString kJournalName = QStringLiteral(".contactdb-journal");
const QByteArray kJournalHeader("contactdb vdir journal 1");
const QString kCardSuffix = QStringLiteral(".vcf");
const QByteArray kNoHash;

enum class Change { None, Add, Update, Remove };

struct FileSide {
    qint64 id = 0;
    QByteArray hash;
};

struct FolderSide {
    QString fileName;
    QByteArray hash;
    FileStamp stamp;
};

// What a run does for one UID, and what each side holds before and after.
struct Step {
    QString uid;
    Change fileChange = Change::None;
    ContactRecord record; // as the file keeps it; its id for an update or a removal
    Change folderChange = Change::None;
    QString fileName;
    QByteArray card;
    QByteArray planFile, targetFile, planCard, targetCard;
};

QString quoted(const QString& name) {
    return QLatin1Char('"') + nameOrNone(name) + QLatin1Char('"');
}

QString valueText(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("(empty)");
    if (value.typeId() == QMetaType::Double)
        return datetext::formatDate(value.toDouble(), datetext::Style::Extended);
    return value.toString();
}

// The folder's values where they differ from the file's, as lines for the contact's notes.
QString conflictNote(const ContactRecord& ours, const ContactRecord& theirs) {
    const QStringList names = contactColumnNames();
    const QVariantList mine = columnValues(ours);
    const QVariantList other = columnValues(theirs);
    QStringList lines{QStringLiteral("Sync conflict: the card in the folder had")};
    for (qsizetype i = 0; i < names.size(); ++i)
        if (mine.at(i) != other.at(i))
            lines.append(names.at(i) + QStringLiteral(": ") + valueText(other.at(i)));
    return lines.join(QLatin1Char('\n'));
}

QByteArray hex(const QByteArray& hash) {
    return hash.toHex();
}

class Sync {
public:
    Sync(store::Connection& connection, const QString& folder, bool dryRun)
        : m_connection(connection)
        , m_folder(folder)
        , m_uids(connection.fileSalt())
        , m_dryRun(dryRun) {}

    SyncReport run();

private:
    void finishInterrupted();
    void scanFile();
    void scanFolder();
    struct FileContact {
        QString uid;
        FileSide side;
    };
    struct ScannedCard {
        QString uid;
        FolderSide side;
    };
    ScannedCard scannedCard(const VdirFile& file) const;
    const FileSide* fileSide(const QString& uid) const;
    const FolderSide* cardSide(const QString& uid) const;
    QList<QString> allUids() const;
    void planAll();
    void plan(const QString& uid, const VdirEntry* known, const FileSide* file,
              const FolderSide* card);
    void planFromFile(Step& step, const FileSide& file, const FolderSide* card);
    void planFromFolder(Step& step, const FileSide* file, const FolderSide& card);
    void planCardDeleted(Step& step, const FileSide& file, bool fileChanged);
    void planConflict(Step& step, const FileSide& file, const FolderSide& card);
    void writeCard(Step& step, const ContactRecord& contact, const FolderSide* card,
                   const QByteArray& base);
    ContactRecord contact(const FileSide& file);
    ContactRecord cardRecord(const QString& fileName) const;
    ContactRecord stored(const ContactRecord& record, qint64 id) const;
    int loanCount(qint64 id);
    void say(const QString& line) { m_report.lines.append(line); }

    void saveJournal() const;
    void applyToFile();
    void applyToFolder();
    void saveStateAfter() const;

    store::Connection& m_connection;
    VdirFolder m_folder;
    ContactUids m_uids;
    bool m_dryRun;
    VdirState m_state;
    std::vector<FileContact> m_fileList; // in the order of their ids
    QHash<QString, qsizetype> m_file;    // by UID, its place in m_fileList
    std::vector<ScannedCard> m_cardList; // in the order of their names
    QHash<QString, qsizetype> m_cards;   // by UID, its place in m_cardList
    QList<Step> m_steps;
    QHash<QString, FileStamp> m_written;
    bool m_stateLoaded = false;  // read already, to finish an interrupted run
    bool m_stateChanged = false; // true when a UID that needs no step holds other than recorded
    SyncReport m_report;
};

// Read on several readers at once; the UIDs are then checked in the order of the ids.
void Sync::scanFile() {
    m_fileList = mapContactsForExport(m_connection, [](const ContactRecord& contact) {
        return FileContact{contact.uid, {contact.id, contactHash(contact)}};
    });
    m_file.clear();
    m_file.reserve(qsizetype(m_fileList.size()));
    for (size_t i = 0; i < m_fileList.size(); ++i) {
        const FileContact& contact = m_fileList[i];
        const auto it = m_file.constFind(contact.uid);
        if (it != m_file.cend())
            throw store::Error(QStringLiteral("the contacts %1 and %2 have the same UID %3; remove "
                                              "the \"UID:\" line from the notes of one of them")
                                   .arg(m_fileList[size_t(*it)].side.id)
                                   .arg(contact.side.id)
                                   .arg(contact.uid));
        m_file.insert(contact.uid, qsizetype(i));
    }
}

const FileSide* Sync::fileSide(const QString& uid) const {
    const auto it = m_file.constFind(uid);
    return it == m_file.cend() ? nullptr : &m_fileList[size_t(*it)].side;
}

const FolderSide* Sync::cardSide(const QString& uid) const {
    const auto it = m_cards.constFind(uid);
    return it == m_cards.cend() ? nullptr : &m_cardList[size_t(*it)].side;
}

ContactRecord Sync::cardRecord(const QString& fileName) const {
    const QString path = m_folder.filePath(fileName);
    const QList<VCard> cards = readVCards(m_folder.read(fileName), path);
    if (cards.size() != 1) {
        throw store::Error(QStringLiteral("%1: holds %2 cards; a card file of a vdir holds one")
                               .arg(path)
                               .arg(cards.size()));
    }
    ContactRecord record = contactFromCard(cards.first());
    if (record.uid.isEmpty())
        record.uid = QFileInfo(fileName).completeBaseName();
    record.other = withoutKeptUid(record.other);
    return record;
}

// An unchanged stamp spares reading a card again.
Sync::ScannedCard Sync::scannedCard(const VdirFile& file) const {
    const VdirEntry* known = m_state.findFile(file.name);
    if (known && known->stamp == file.stamp)
        return {known->uid, {known->fileName, known->itemHash, file.stamp}};
    return {cardRecord(file.name).uid,
            {file.name, contentHash(m_folder.read(file.name)), file.stamp}};
}

// The folder is listed while its state is read; each takes about as long.
void Sync::scanFolder() {
    std::future<QList<VdirFile>> listing = std::async(std::launch::async, [this] {
        return m_folder.exists() ? m_folder.files(kCardSuffix) : QList<VdirFile>();
    });
    if (!m_stateLoaded)
        m_state = VdirState::load(m_folder);
    const QList<VdirFile> files = listing.get();
    // The cards are looked at on several threads at once; their UIDs then checked in turn.
    constexpr size_t kMinimumSlice = 1024;
    m_cardList.assign(size_t(files.size()), {});
    forEachSlice(m_cardList.size(), kMinimumSlice, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            m_cardList[i] = scannedCard(files.at(qsizetype(i)));
    });
    m_cards.clear();
    m_cards.reserve(qsizetype(m_cardList.size()));
    for (size_t i = 0; i < m_cardList.size(); ++i) {
        const ScannedCard& card = m_cardList[i];
        const auto it = m_cards.constFind(card.uid);
        if (it != m_cards.cend()) {
            throw store::Error(QStringLiteral("%1 and %2 hold the same UID %3; a vdir holds one "
                                              "card per UID")
                                   .arg(m_folder.filePath(m_cardList[size_t(*it)].side.fileName),
                                        m_folder.filePath(card.side.fileName), card.uid));
        }
        m_cards.insert(card.uid, qsizetype(i));
    }
}

// The file's contacts in the order of their ids, then the folder's other cards in the order of
// their names, then the UIDs only the state still knows.
QList<QString> Sync::allUids() const {
    QList<QString> uids;
    for (const FileContact& contact : m_fileList)
        uids.append(contact.uid);
    for (const ScannedCard& card : m_cardList)
        if (!m_file.contains(card.uid))
            uids.append(card.uid);
    for (const VdirEntry& entry : m_state.entries())
        if (!m_file.contains(entry.uid) && !m_cards.contains(entry.uid))
            uids.append(entry.uid);
    return uids;
}

// Every UID once, in the order of allUids(), each of its sides looked up once: the cards and
// state entries met with a contact are marked, so the later passes need no lookup.
void Sync::planAll() {
    const QList<VdirEntry>& entries = m_state.entries();
    std::vector<bool> entryMet(size_t(entries.size()));
    std::vector<bool> cardMet(m_cardList.size());
    const auto knownOf = [&](const QString& uid) {
        const VdirEntry* known = m_state.find(uid);
        if (known)
            entryMet[size_t(known - entries.constData())] = true;
        return known;
    };
    for (const FileContact& contact : m_fileList) {
        const auto card = m_cards.constFind(contact.uid);
        const FolderSide* side = nullptr;
        if (card != m_cards.cend()) {
            cardMet[size_t(*card)] = true;
            side = &m_cardList[size_t(*card)].side;
        }
        plan(contact.uid, knownOf(contact.uid), &contact.side, side);
    }
    for (size_t i = 0; i < m_cardList.size(); ++i)
        if (!cardMet[i])
            plan(m_cardList[i].uid, knownOf(m_cardList[i].uid), nullptr, &m_cardList[i].side);
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!entryMet[size_t(i)])
            plan(entries.at(i).uid, &entries.at(i), nullptr, nullptr);
}

ContactRecord Sync::contact(const FileSide& file) {
    const std::optional<ContactRecord> record = contactForExport(m_connection, file.id);
    if (!record) {
        throw store::Error(QStringLiteral("the contact %1 was deleted while the sync read the "
                                          "file; nothing was changed")
                               .arg(file.id));
    }
    return *record;
}

// The record as the file keeps it: a UID this file does not derive goes into the notes. A text
// longer than its column stops the sync before anything is changed.
ContactRecord Sync::stored(const ContactRecord& record, qint64 id) const {
    ContactRecord result = record;
    result.id = id;
    if (id == 0 || record.uid != m_uids.derived(id))
        result.other = withKeptUid(record.other, record.uid);
    const QString problem = oversizedText(result);
    if (!problem.isEmpty()) {
        throw store::Error(QStringLiteral("the card of %1: %2; nothing was changed")
                               .arg(quoted(record.displayName()), problem));
    }
    return result;
}

int Sync::loanCount(qint64 id) {
    const QString table = QString::fromLatin1(store::schema::kLoansTable);
    store::Statement count(m_connection,
                           QStringLiteral("SELECT count(*) FROM %1 WHERE client_ID = ?").arg(table),
                           table);
    count.bind(1, id);
    count.step();
    return count.column(0).toInt();
}

void Sync::writeCard(Step& step, const ContactRecord& contact, const FolderSide* card,
                     const QByteArray& base) {
    step.folderChange = card ? Change::Update : Change::Add;
    step.fileName = card ? card->fileName : vcardFileName(contact);
    step.card = syncedCard(contact, base);
    step.targetCard = contentHash(step.card);
}

void Sync::planFromFile(Step& step, const FileSide& file, const FolderSide* card) {
    const ContactRecord record = contact(file);
    writeCard(step, record, card, card ? m_folder.read(card->fileName) : QByteArray());
    if (card) {
        ++m_report.toFolder.changed;
        say(QStringLiteral("to the folder: changed ") + quoted(record.displayName()));
    } else {
        ++m_report.toFolder.added;
        say(QStringLiteral("to the folder: added ") + quoted(record.displayName()));
    }
}

void Sync::planFromFolder(Step& step, const FileSide* file, const FolderSide& card) {
    const ContactRecord record = cardRecord(card.fileName);
    step.targetFile = contactHash(record);
    step.record = stored(record, file ? file->id : 0);
    const QString name = quoted(record.displayName());
    if (file) {
        step.fileChange = Change::Update;
        ++m_report.toFile.changed;
        say(QStringLiteral("to the file: changed ") + name);
    } else {
        step.fileChange = Change::Add;
        ++m_report.toFile.added;
        say(QStringLiteral("to the file: added ") + name);
    }
}

void Sync::planCardDeleted(Step& step, const FileSide& file, bool fileChanged) {
    const ContactRecord record = contact(file);
    const QString name = quoted(record.displayName());
    const int loans = loanCount(file.id);
    if (!fileChanged && loans == 0) {
        step.fileChange = Change::Remove;
        step.record.id = file.id;
        step.targetFile.clear();
        ++m_report.toFile.deleted;
        say(QStringLiteral("to the file: deleted ") + name);
        return;
    }
    writeCard(step, record, nullptr, QByteArray());
    ++m_report.kept;
    say(fileChanged
            ? QStringLiteral("kept: %1 changed in the file after its card was deleted in the "
                             "folder; its card is written again")
                  .arg(name)
            : QStringLiteral("kept: %1 has loans (%2); its card, deleted in the folder, is "
                             "written again")
                  .arg(name)
                  .arg(loans));
}

void Sync::planConflict(Step& step, const FileSide& file, const FolderSide& card) {
    const ContactRecord theirs = cardRecord(card.fileName);
    if (contactHash(theirs) == file.hash)
        return; // both sides made the same change
    ContactRecord ours = contact(file);
    const QString note = conflictNote(ours, theirs);
    ours.other = ours.other.isEmpty() ? note : ours.other + QLatin1Char('\n') + note;
    step.fileChange = Change::Update;
    step.record = stored(ours, ours.id);
    step.targetFile = contactHash(ours);
    writeCard(step, ours, &card, m_folder.read(card.fileName));
    ++m_report.conflicts;
    say(QStringLiteral("conflict: %1 changed on both sides; the file's version is kept, and the "
                       "folder's differences are added to its notes")
            .arg(quoted(ours.displayName())));
}

// Pointers, not copies: most UIDs need no step, and a copy of each side would cost more than
// deciding that.
void Sync::plan(const QString& uid, const VdirEntry* known, const FileSide* file,
                const FolderSide* card) {
    const QByteArray& fileHash = file ? file->hash : kNoHash;
    const QByteArray& cardHash = card ? card->hash : kNoHash;
    const bool fileChanged = fileHash != (known ? known->contactHash : kNoHash);
    const bool folderChanged = cardHash != (known ? known->itemHash : kNoHash);
    if (!fileChanged && !folderChanged) {
        // Most UIDs of most runs: nothing to do, and the state already says so.
        m_stateChanged = m_stateChanged || !known || !card || known->stamp != card->stamp;
        return;
    }
    Step step;
    step.uid = uid;
    step.planFile = step.targetFile = fileHash;
    step.planCard = step.targetCard = cardHash;
    step.fileName = card ? card->fileName : (known ? known->fileName : QString());
    if (fileChanged && !folderChanged && file) {
        planFromFile(step, *file, card);
    } else if (fileChanged && !folderChanged && card) {
        step.folderChange = Change::Remove;
        step.targetCard.clear();
        ++m_report.toFolder.deleted;
        say(QStringLiteral("to the folder: deleted ") +
            quoted(cardRecord(card->fileName).displayName()));
    } else if (folderChanged && card && (!fileChanged || !file)) {
        planFromFolder(step, file, *card);
    } else if (folderChanged && file && !card) {
        planCardDeleted(step, *file, fileChanged);
    } else if (fileChanged && folderChanged && file && card) {
        planConflict(step, *file, *card);
    }
    if (step.fileChange != Change::None || step.folderChange != Change::None)
        m_steps.append(step);
    else
        m_stateChanged = true; // both changed alike, or both are gone
}

// Written step by step, as the state is: the journal of a first sync holds every card.
void Sync::saveJournal() const {
    PendingReplacement journal(m_folder, kJournalName);
    journal.append(kJournalHeader + '\n');
    for (const Step& s : m_steps) {
        journal.append(escapedField(s.uid) + '\t' + escapedField(s.fileName) + '\t' +
                       hex(s.planFile) + '\t' + hex(s.targetFile) + '\t' + hex(s.planCard) + '\t' +
                       hex(s.targetCard) + '\t' + s.card.toBase64() + '\n');
    }
    journal.commit();
}

void Sync::applyToFile() {
    ContactWriter writer(m_connection);
    for (const Step& step : m_steps) {
        switch (step.fileChange) {
        case Change::Add:
            writer.insert(step.record);
            break;
        case Change::Update:
            // The plan was made in this transaction, so its contact is there; if not, nothing
            // of the run may count as done.
            if (!writer.update(step.record))
                throw store::Error(QStringLiteral("The contact %1 is no longer in the "
                                                  "file; nothing was synced")
                                       .arg(step.record.id));
            break;
        case Change::Remove:
            writer.remove(step.record.id);
            break;
        case Change::None:
            break;
        }
    }
}

void Sync::applyToFolder() {
    for (const Step& step : m_steps)
        if (step.folderChange == Change::Remove)
            m_folder.remove(step.fileName);
        else if (step.folderChange != Change::None)
            m_written.insert(step.uid, m_folder.replace(step.fileName, step.card));
}

// Each UID that both sides now hold, as they hold it, written as it is found.
void Sync::saveStateAfter() const {
    QHash<QString, const Step*> steps;
    for (const Step& step : m_steps)
        steps.insert(step.uid, &step);
    VdirStateWriter state(m_folder);
    for (const QString& uid : allUids()) {
        const Step* step = steps.value(uid);
        const FolderSide* card = cardSide(uid);
        const FileSide* file = fileSide(uid);
        if (step && !step->targetFile.isEmpty() && !step->targetCard.isEmpty()) {
            const FileStamp stamp = m_written.contains(uid) ? m_written.value(uid) : card->stamp;
            state.add({uid, step->fileName, step->targetCard, stamp, step->targetFile});
        } else if (!step && card && file) {
            state.add({uid, card->fileName, card->hash, card->stamp, file->hash});
        }
    }
    state.commit();
}

struct JournalEntry {
    QString uid;
    QString fileName;
    QByteArray planFile, targetFile, planCard, targetCard;
    QByteArray card;
};

QList<JournalEntry> journalEntries(const QByteArray& data, const QString& path) {
    QList<QByteArray> lines = data.split('\n');
    if (lines.first() != kJournalHeader || !data.endsWith('\n'))
        throw store::Error(QStringLiteral("%1: not a journal of contactdb").arg(path));
    QList<JournalEntry> entries;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).split('\t');
        if (f.size() != 7)
            throw store::Error(QStringLiteral("%1: line %2 is damaged").arg(path).arg(i + 1));
        entries.append({unescapedField(f[0]), unescapedField(f[1]), QByteArray::fromHex(f[2]),
                        QByteArray::fromHex(f[3]), QByteArray::fromHex(f[4]),
                        QByteArray::fromHex(f[5]), QByteArray::fromBase64(f[6])});
    }
    return entries;
}

// A run killed after writing its journal may have committed the file's side and done part of
// the folder's. The file's side is one transaction: if any contact it changed holds its
// target, all do; then the cards still as planned are written, and the state records the
// targets. Otherwise nothing was done and the journal goes. What changed since on either side
// is then found by the normal run, against that state.
void Sync::finishInterrupted() {
    if (!m_folder.stamp(kJournalName))
        return;
    m_state = VdirState::load(m_folder);
    m_stateLoaded = true;
    if (m_dryRun) {
        throw store::Error(QStringLiteral("%1: the last sync was interrupted; run sync without "
                                          "--dry-run to finish it")
                               .arg(m_folder.path()));
    }
    const QList<JournalEntry> entries =
        journalEntries(m_folder.read(kJournalName), m_folder.filePath(kJournalName));
    scanFile();
    bool fileChanges = false;
    bool committed = false;
    for (const JournalEntry& e : entries) {
        if (e.planFile != e.targetFile) {
            fileChanges = true;
            const FileSide* file = fileSide(e.uid);
            committed = committed || (file ? file->hash : kNoHash) == e.targetFile;
        }
    }
    if (committed || !fileChanges) {
        for (const JournalEntry& e : entries) {
            const bool present = m_folder.stamp(e.fileName).has_value();
            const QByteArray now = present ? contentHash(m_folder.read(e.fileName)) : QByteArray();
            if (now == e.planCard && e.planCard != e.targetCard) {
                if (e.targetCard.isEmpty())
                    m_folder.remove(e.fileName);
                else
                    m_folder.replace(e.fileName, e.card);
            }
            const std::optional<FileStamp> stamp = m_folder.stamp(e.fileName);
            if (e.targetFile.isEmpty() || e.targetCard.isEmpty() || !stamp)
                m_state.remove(e.uid);
            else
                m_state.set({e.uid, e.fileName, e.targetCard, *stamp, e.targetFile});
        }
        m_state.save(m_folder);
    }
    m_folder.remove(kJournalName);
}

SyncReport Sync::run() {
    if (!m_dryRun)
        m_folder.make();
    finishInterrupted();
    // The file is read and written in one transaction: what another program saves meanwhile
    // waits for the commit, and is never overwritten by a plan made before it was saved.
    std::optional<store::Transaction> transaction;
    if (!m_dryRun)
        transaction.emplace(m_connection);
    // The two sides are read at once: the file by the engine, the folder and its state by the
    // system's calls; neither touches what the other fills.
    std::future<void> folder = std::async(std::launch::async, [this] { scanFolder(); });
    scanFile();
    folder.get();
    planAll();
    if (m_dryRun)
        return m_report;
    if (!m_steps.isEmpty()) {
        saveJournal();
        applyToFile();
    }
    transaction->commit();
    applyToFolder();
    if (!m_steps.isEmpty() || m_stateChanged)
        saveStateAfter();
    m_folder.remove(kJournalName);
    return m_report;
}

} // namespace

SyncReport syncVdir(store::Connection& connection, const QString& folder, bool dryRun) {
    return Sync(connection, folder, dryRun).run();
}

} // namespace exchange
