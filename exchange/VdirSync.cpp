#include "VdirSync.h"

#include "ContactTable.h"
#include "ContactUid.h"
#include "DateText.h"
#include "Exporter.h"
#include "SyncJournal.h"
#include "SyncSides.h"
#include "SyncedCard.h"
#include "VdirFolder.h"
#include "VdirKnown.h"
#include "VdirState.h"

#include "Connection.h"
#include "Error.h"
#include "Schema.h"
#include "Statement.h"
#include "Transaction.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace exchange {

namespace {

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
    Change fileChange = Change::None;
    ContactRecord record; // as the file keeps it; its id for an update or a removal
    Change folderChange = Change::None;
    FileStamp cardStamp; // of the card as it was found
    JournalEntry entry;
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

QByteArray hashBytes(const ShortHash& hash) {
    return QByteArray(hash.data(), qsizetype(hash.size()));
}

// What a sync's steps change, done as the plan is made: the file's side at once, in the
// transaction, with the journal and the new state written as they go; the folder's side once
// the file's is committed.
class SyncChanges {
public:
    SyncChanges(store::Connection& connection, const VdirFolder& folder)
        : m_connection(connection)
        , m_folder(folder) {}

    void take(const Step& step);
    // A UID that needs no step but is not recorded as it is.
    void keep(const QString& uid, const FileSide* file, const FolderSide* card);
    // Before the file's commit: the journal in place.
    void commitJournal();
    // After it: the cards written, the state replaced, the journal gone.
    void finish(const VdirKnown& known, const SyncSides& sides);

private:
    void applyToFile(const Step& step);
    void applyToFolder();
    void saveState(const VdirKnown& known, const SyncSides& sides);
    VdirStateWriter& newState();

    store::Connection& m_connection;
    const VdirFolder& m_folder;
    std::optional<ContactWriter> m_writer;
    std::optional<JournalWriter> m_journal;
    std::optional<VdirStateWriter> m_newState; // begun at the first change of the state
    bool m_folderChanges = false;
};

// The file's side of a step is done at once, in the transaction; the folder's after its commit.
void SyncChanges::take(const Step& step) {
    if (!m_journal)
        m_journal.emplace(m_folder);
    m_journal->add(step.entry);
    applyToFile(step);
    const JournalEntry& e = step.entry;
    if (e.planCard != e.targetCard)
        m_folderChanges = true;
    else if (!e.targetFile.isEmpty() && !e.targetCard.isEmpty())
        newState().add({e.uid, e.fileName, e.targetCard, step.cardStamp, e.targetFile});
}

// A UID that needs no step but is not recorded as it is: recorded now, when both sides hold it.
void SyncChanges::keep(const QString& uid, const FileSide* file, const FolderSide* card) {
    VdirStateWriter& state = newState();
    if (file && card)
        state.add({uid, card->fileName, card->hash, card->stamp, file->hash});
}

VdirStateWriter& SyncChanges::newState() {
    if (!m_newState)
        m_newState.emplace(m_folder);
    return *m_newState;
}

void SyncChanges::applyToFile(const Step& step) {
    if (!m_writer)
        m_writer.emplace(m_connection);
    switch (step.fileChange) {
    case Change::Add:
        m_writer->insert(step.record);
        break;
    case Change::Update:
        // The plan was made in this transaction, so its contact is there; if not, nothing
        // of the run may count as done.
        if (!m_writer->update(step.record))
            throw store::Error(QStringLiteral("The contact %1 is no longer in the "
                                              "file; nothing was synced")
                                   .arg(step.record.id));
        break;
    case Change::Remove:
        m_writer->remove(step.record.id);
        break;
    case Change::None:
        break;
    }
}

// The journal read back, a card at a time.
void SyncChanges::applyToFolder() {
    forEachJournalEntry(
        m_folder,
        [this](const JournalEntry& e) {
            if (e.planCard == e.targetCard)
                return;
            if (e.targetCard.isEmpty()) {
                m_folder.remove(e.fileName);
                return;
            }
            const FileStamp stamp = m_folder.replace(e.fileName, e.card);
            if (!e.targetFile.isEmpty())
                newState().add({e.uid, e.fileName, e.targetCard, stamp, e.targetFile});
        });
}

void SyncChanges::commitJournal() {
    m_writer.reset();
    if (m_journal)
        m_journal->commit();
}

void SyncChanges::finish(const VdirKnown& known, const SyncSides& sides) {
    if (m_folderChanges)
        applyToFolder();
    if (m_newState || sides.anyRestamped())
        saveState(known, sides);
    m_folder.remove(journalName());
}

// The entries of the UIDs that needed no step are taken as they stand, with a card's new stamp
// where only that changed.
void SyncChanges::saveState(const VdirKnown& known, const SyncSides& sides) {
    VdirStateWriter& state = newState();
    known.forEachLine([&](QByteArrayView line, qsizetype entry) {
        if (entry == VdirKnown::kNone || sides.contactOf(entry) == 0 ||
            !sides.fileUnchanged(entry) || !sides.cardUnchanged(entry))
            return;
        if (!sides.cardRestamped(entry)) {
            state.addLine(line);
            return;
        }
        VdirEntry recorded = stateEntryOf(line, QString(), 0); // checked when it was read
        recorded.stamp = sides.cardStamp(entry, recorded.fileName, recorded.stamp);
        state.add(recorded);
    });
    state.commit();
}

class Sync {
public:
    Sync(store::Connection& connection, const QString& folder, bool dryRun, qsizetype listed)
        : m_connection(connection)
        , m_folder(folder)
        , m_uids(connection.fileSalt())
        , m_dryRun(dryRun)
        , m_listed(listed) {}

    SyncReport run();

private:
    void planAll(const VdirKnown& known, const SyncSides& sides);
    void planContacts(const VdirKnown& known, const SyncSides& sides);
    void planContact(const VdirKnown& known, const SyncSides& sides, const FileSide& file,
                     const UidKey& uid, qsizetype entryIndex);
    void planCards(const VdirKnown& known, const SyncSides& sides);
    void planGone(const VdirKnown& known, const SyncSides& sides);
    void plan(const QString& uid, const VdirEntry* known, const FileSide* file,
              const FolderSide* card);
    void planFromFile(Step& step, const FileSide& file, const FolderSide* card);
    void planFromFolder(Step& step, const FileSide* file, const FolderSide& card);
    void planCardDeleted(Step& step, const FileSide& file, bool fileChanged);
    void planConflict(Step& step, const FileSide& file, const FolderSide& card);
    void writeCard(Step& step, const ContactRecord& contact, const FolderSide* card,
                   const QByteArray& base);
    const ContactRecord& contact(const FileSide& file);
    const ContactRecord& cardRecord(const QString& fileName);
    ContactRecord stored(const ContactRecord& record, qint64 id) const;
    int loanCount(qint64 id);
    void say(const QString& line);

    store::Connection& m_connection;
    VdirFolder m_folder;
    ContactUids m_uids;
    bool m_dryRun;
    qsizetype m_listed;
    std::optional<ContactRecord> m_contact; // the last read, as a plan reads it more than once
    std::optional<std::pair<QString, ContactRecord>> m_card; // the same, with its file's name
    std::optional<SyncChanges> m_changes;                    // none for a dry run
    SyncReport m_report;
};

void Sync::say(const QString& line) {
    if (m_listed < 0 || m_report.lines.size() < m_listed)
        m_report.lines.append(line);
    else
        ++m_report.unlisted;
}

// The file's contacts in the order of their ids, then the folder's other cards in the order of
// their names, then the UIDs only the state still knows; of each, only those that the state
// does not show unchanged on both sides.
void Sync::planAll(const VdirKnown& known, const SyncSides& sides) {
    planContacts(known, sides);
    planCards(known, sides);
    planGone(known, sides);
}

// The contacts held, merged by id with those the state shows unchanged but whose card is not.
void Sync::planContacts(const VdirKnown& known, const SyncSides& sides) {
    std::vector<std::pair<qint64, qsizetype>> unchanged; // id, entry
    for (qsizetype i = 0; i < known.size(); ++i)
        if (sides.contactOf(i) != 0 && sides.fileUnchanged(i) && !sides.cardUnchanged(i))
            unchanged.emplace_back(sides.contactOf(i), i);
    std::sort(unchanged.begin(), unchanged.end());
    auto nextUnchanged = unchanged.cbegin();
    for (size_t next = 0; next < sides.contactCount() || nextUnchanged != unchanged.cend();) {
        const SyncSides::Contact* held =
            next < sides.contactCount() ? &sides.contactAt(next) : nullptr;
        if (held && (nextUnchanged == unchanged.cend() || held->id < nextUnchanged->first)) {
            planContact(known, sides, {held->id, hashBytes(held->hash)}, held->uid, held->known);
            ++next;
        } else {
            const qsizetype entry = nextUnchanged->second;
            planContact(known, sides, {nextUnchanged->first, hashBytes(known.contactHash(entry))},
                        known.uid(entry), entry);
            ++nextUnchanged;
        }
    }
}

void Sync::planContact(const VdirKnown& known, const SyncSides& sides, const FileSide& file,
                       const UidKey& uid, qsizetype entryIndex) {
    const std::optional<VdirEntry> entry =
        entryIndex != VdirKnown::kNone ? std::optional(known.entry(entryIndex)) : std::nullopt;
    std::optional<FolderSide> card;
    if (entry && sides.cardUnchanged(entryIndex))
        card = FolderSide{entry->fileName, entry->itemHash,
                          sides.cardStamp(entryIndex, entry->fileName, entry->stamp)};
    else if (const SyncSides::Card* found = sides.card(uid))
        card = FolderSide{sides.cardName(*found), hashBytes(found->hash), found->stamp};
    plan(entry ? entry->uid : contact(file).uid, entry ? &*entry : nullptr, &file,
         card ? &*card : nullptr);
}

void Sync::planCards(const VdirKnown& known, const SyncSides& sides) {
    // The unchanged cards of deleted contacts, merged by name into the cards read.
    struct Unchanged {
        QByteArray name;
        VdirEntry entry;
        FileStamp stamp;
    };
    std::vector<Unchanged> unchanged;
    for (qsizetype i = 0; i < known.size(); ++i) {
        if (sides.contactOf(i) == 0 && sides.cardUnchanged(i)) {
            VdirEntry entry = known.entry(i);
            const FileStamp stamp = sides.cardStamp(i, entry.fileName, entry.stamp);
            unchanged.push_back({QFile::encodeName(entry.fileName), std::move(entry), stamp});
        }
    }
    std::sort(unchanged.begin(), unchanged.end(),
              [](const Unchanged& a, const Unchanged& b) { return a.name < b.name; });
    auto nextUnchanged = unchanged.cbegin();
    const auto planUnchangedUpTo = [&](const QByteArray* name) {
        for (; nextUnchanged != unchanged.cend() && (!name || nextUnchanged->name < *name);
             ++nextUnchanged) {
            const VdirEntry& entry = nextUnchanged->entry;
            const FolderSide card{entry.fileName, entry.itemHash, nextUnchanged->stamp};
            plan(entry.uid, &entry, nullptr, &card);
        }
    };
    for (const SyncSides::Card& found : sides.cards()) {
        const bool hasContact = found.known != VdirKnown::kNone
                                    ? sides.contactOf(found.known) != 0
                                    : sides.contact(found.uid) != nullptr;
        if (hasContact)
            continue;
        const QString name = sides.cardName(found);
        const QByteArray nativeName = QFile::encodeName(name);
        planUnchangedUpTo(&nativeName);
        const std::optional<VdirEntry> entry = found.known != VdirKnown::kNone
                                                   ? std::optional(known.entry(found.known))
                                                   : std::nullopt;
        const FolderSide card{name, hashBytes(found.hash), found.stamp};
        plan(entry ? entry->uid : cardRecord(name).uid, entry ? &*entry : nullptr, nullptr, &card);
    }
    planUnchangedUpTo(nullptr);
}

void Sync::planGone(const VdirKnown& known, const SyncSides& sides) {
    for (qsizetype i = 0; i < known.size(); ++i) {
        if (sides.contactOf(i) == 0 && !sides.cardSeen(i)) {
            const VdirEntry entry = known.entry(i);
            plan(entry.uid, &entry, nullptr, nullptr);
        }
    }
}

const ContactRecord& Sync::contact(const FileSide& file) {
    if (m_contact && m_contact->id == file.id)
        return *m_contact;
    m_contact = contactForExport(m_connection, file.id);
    if (!m_contact) {
        throw store::Error(QStringLiteral("the contact %1 was deleted while the sync read the "
                                          "file; nothing was changed")
                               .arg(file.id));
    }
    return *m_contact;
}

const ContactRecord& Sync::cardRecord(const QString& fileName) {
    if (!m_card || m_card->first != fileName)
        m_card.emplace(fileName, vdirCardRecord(m_folder, fileName));
    return m_card->second;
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
    step.entry.fileName = card ? card->fileName : vcardFileName(contact);
    step.entry.card = syncedCard(contact, base);
    step.entry.targetCard = contentHash(step.entry.card);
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
    const ContactRecord& record = cardRecord(card.fileName);
    step.entry.targetFile = contactHash(record);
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
        step.entry.targetFile.clear();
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
    step.entry.targetFile = contactHash(ours);
    writeCard(step, ours, &card, m_folder.read(card.fileName));
    ++m_report.conflicts;
    say(QStringLiteral("conflict: %1 changed on both sides; the file's version is kept, and the "
                       "folder's differences are added to its notes")
            .arg(quoted(ours.displayName())));
}

void Sync::plan(const QString& uid, const VdirEntry* known, const FileSide* file,
                const FolderSide* card) {
    const QByteArray& fileHash = file ? file->hash : kNoHash;
    const QByteArray& cardHash = card ? card->hash : kNoHash;
    const bool fileChanged = fileHash != (known ? known->contactHash : kNoHash);
    const bool folderChanged = cardHash != (known ? known->itemHash : kNoHash);
    Step step;
    step.entry.uid = uid;
    step.entry.planFile = step.entry.targetFile = fileHash;
    step.entry.planCard = step.entry.targetCard = cardHash;
    step.entry.fileName = card ? card->fileName : (known ? known->fileName : QString());
    step.cardStamp = card ? card->stamp : FileStamp();
    if (fileChanged && !folderChanged && file) {
        planFromFile(step, *file, card);
    } else if (fileChanged && !folderChanged && card) {
        step.folderChange = Change::Remove;
        step.entry.targetCard.clear();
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
    if (!m_changes)
        return;
    if (step.fileChange != Change::None || step.folderChange != Change::None)
        m_changes->take(step);
    else
        m_changes->keep(uid, file, card); // unchanged but for its stamp, alike, or both gone
}

SyncReport Sync::run() {
    if (!m_dryRun)
        m_folder.make();
    if (m_folder.stamp(journalName())) {
        if (m_dryRun) {
            throw store::Error(QStringLiteral("%1: the last sync was interrupted; run sync "
                                              "without --dry-run to finish it")
                                   .arg(m_folder.path()));
        }
        finishInterruptedSync(m_connection, m_folder);
    }
    // The file is read and written in one transaction: what another program saves meanwhile
    // waits for the commit, and is never overwritten by a plan made before it was saved.
    std::optional<store::Transaction> transaction;
    if (!m_dryRun) {
        transaction.emplace(m_connection);
        m_changes.emplace(m_connection, m_folder);
    }
    const VdirKnown known(m_folder);
    const SyncSides sides(m_connection, m_folder, known, kCardSuffix);
    planAll(known, sides);
    if (m_dryRun)
        return m_report;
    m_changes->commitJournal();
    transaction->commit();
    m_changes->finish(known, sides);
    return m_report;
}

} // namespace

SyncReport syncVdir(store::Connection& connection, const QString& folder, bool dryRun,
                    qsizetype listed) {
    return Sync(connection, folder, dryRun, listed).run();
}

} // namespace exchange
