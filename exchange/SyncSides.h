#pragma once

#include "ContactRecord.h"
#include "VdirKnown.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace store {
class Connection;
}

namespace exchange {

// The card in a vdir's file name, as a sync takes it: its UID from the card, else from the
// file's name, the kept UID line out of `other`. Fails unless the file holds one card.
ContactRecord vdirCardRecord(const VdirFolder& folder, const QString& fileName);
ContactRecord vdirCardRecord(const QByteArray& data, const QString& fileName, const QString& path);

// The two sides of a sync as they are now, against the folder's state (known): what the state
// shows unchanged on a side is only marked on its entry, and only the rest is held, so that a
// sync holds little beyond the state's index however large the file. Both sides are read at
// once: the file on the readers of store::ParallelScan, the folder by the system's calls.
class SyncSides {
public:
    // A contact or card not marked on an entry; known: its UID's entry, or VdirKnown::kNone.
    struct Contact {
        UidKey uid;
        ShortHash hash;
        qint64 id;
        qsizetype known;
    };
    struct Card {
        UidKey uid;
        ShortHash hash; // contentHash of the file
        FileStamp stamp;
        qsizetype known;
        qint64 nameOffset; // in the names' block
        qsizetype nameSize;
    };

    // Fails on two contacts, or two cards, of one UID.
    SyncSides(store::Connection& connection, const VdirFolder& folder, const VdirKnown& known,
              const QString& cardSuffix);

    // Of the entry known: the contact with its UID (0 for none), whether it is as recorded,
    // whether the folder has a card of its UID, and whether that is the recorded file holding
    // what it held; cardStamp() is its stamp now (another one when only that changed: looked at
    // again, and the recorded one kept unless it is still the one the card was read with).
    qint64 contactOf(qsizetype known) const { return m_contactOf[size_t(known)]; }
    bool fileUnchanged(qsizetype known) const { return flags(known) & kFileUnchanged; }
    bool cardSeen(qsizetype known) const { return flags(known) & kCardSeen; }
    bool cardUnchanged(qsizetype known) const {
        return flags(known) & (kCardUnchanged | kCardRestamped);
    }
    bool cardRestamped(qsizetype known) const { return flags(known) & kCardRestamped; }
    FileStamp cardStamp(qsizetype known, const QString& fileName, const FileStamp& recorded) const;
    // Whether any card holds what its entry recorded under another stamp (copied, touched).
    bool anyRestamped() const { return !m_restamped.empty(); }

    // In the order of their ids; the cards in the order of their names.
    size_t contactCount() const { return m_contactStarts.back(); }
    const Contact& contactAt(size_t index) const;
    const std::vector<Card>& cards() const { return m_cards; }
    const Contact* contact(const UidKey& uid) const;
    const Card* card(const UidKey& uid) const;
    QString cardName(const Card& card) const;

private:
    enum Flag : quint8 {
        kFileUnchanged = 1,
        kCardSeen = 2,
        kCardUnchanged = 4,
        kCardRestamped = 8
    };
    quint8 flags(qsizetype known) const { return m_flags[size_t(known)].load(); }
    void scanFile();
    void listFolder();
    void takeCard(QByteArrayView nativeName, const FileStamp& stamp);
    bool holdsWhatWasRecorded(qsizetype known, const QString& fileName,
                              const QByteArray& hash) const;
    void sortCards();
    void checkContactUids(const std::vector<std::pair<UidKey, qint64>>& clashes);
    void checkCardUids();
    QByteArrayView nativeName(const Card& card) const;

    store::Connection& m_connection;
    const VdirFolder& m_folder;
    const VdirKnown& m_known;
    QString m_cardSuffix;
    std::vector<std::atomic<qint64>> m_contactOf;
    std::vector<std::atomic<quint8>> m_flags;
    // As the pieces of the file were read, not copied into one: memory that the readers'
    // threads let go is not given back to the system.
    std::vector<std::vector<Contact>> m_contactPieces;
    std::vector<size_t> m_contactStarts{0}; // of each piece in the numbering, then the count
    std::vector<quint32> m_contactsByUid;
    std::vector<Card> m_cards;
    std::vector<quint32> m_cardsByUid;
    QByteArray m_names; // the cards' file names as the system spells them
    // A card that holds what its entry recorded under a new stamp: the entry and a key of that
    // stamp, 12 bytes, in blocks that are never copied as they grow (a copied folder has one
    // for each card); by entry once the folder is listed.
    struct Restamped {
        quint32 entry;
        quint32 stampKey[2];
    };
    std::deque<Restamped> m_restamped;
    std::mutex m_holding; // of the cards, names and stamps as the listing's threads find them
    std::vector<std::pair<QByteArray, std::exception_ptr>> m_unreadable; // by name
};

} // namespace exchange
