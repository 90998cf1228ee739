#include "SyncSides.h"

#include "ContactUid.h"
#include "Exporter.h"
#include "SyncedCard.h"
#include "VCardMapping.h"
#include "VCardReader.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <future>

namespace exchange {

namespace {

quint64 stampKeyOf(const FileStamp& stamp) {
    return qHashMulti(QHashSeed::globalSeed(), stamp.size, stamp.modifiedNs, stamp.inode);
}

// Numbers 0..count-1 sorted by the UID of what at(number) gives, then by the number: of one
// UID the first first.
template <typename At> std::vector<quint32> sortedByUid(size_t count, const At& at) {
    std::vector<quint32> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = quint32(i);
    std::sort(sorted.begin(), sorted.end(), [&at](quint32 a, quint32 b) {
        const UidKey& ua = at(a).uid;
        const UidKey& ub = at(b).uid;
        return ua != ub ? ua < ub : a < b;
    });
    return sorted;
}

// What at(number) gives for the first number of sorted whose UID is uid; none when none has it.
template <typename At>
auto findByUid(const std::vector<quint32>& sorted, const UidKey& uid, const At& at)
    -> decltype(&at(0)) {
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), uid,
                                     [&](quint32 i, const UidKey& key) { return at(i).uid < key; });
    return it != sorted.cend() && at(*it).uid == uid ? &at(*it) : nullptr;
}

// Of the UIDs held more than once, the one whose second holder comes first: the clash a pass in
// that order would meet first. holders: (UID, holder) pairs, a pair found twice counted once.
template <typename Holder>
std::pair<Holder, Holder> firstClash(std::vector<std::pair<UidKey, Holder>> holders) {
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    std::pair<Holder, Holder> first;
    bool found = false;
    for (size_t i = 0; i + 1 < holders.size(); ++i) {
        if (holders[i].first != holders[i + 1].first ||
            (i > 0 && holders[i - 1].first == holders[i].first))
            continue;
        if (!found || holders[i + 1].second < first.second) {
            first = {holders[i].second, holders[i + 1].second};
            found = true;
        }
    }
    return first;
}

} // namespace

ContactRecord vdirCardRecord(const QByteArray& data, const QString& fileName, const QString& path) {
    const QList<VCard> cards = readVCards(data, path);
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

ContactRecord vdirCardRecord(const VdirFolder& folder, const QString& fileName) {
    return vdirCardRecord(folder.read(fileName), fileName, folder.filePath(fileName));
}

SyncSides::SyncSides(store::Connection& connection, const VdirFolder& folder,
                     const VdirKnown& known, const QString& cardSuffix)
    : m_connection(connection)
    , m_folder(folder)
    , m_known(known)
    , m_cardSuffix(cardSuffix)
    , m_contactOf(size_t(known.size()))
    , m_flags(size_t(known.size())) {
    // The folder is listed while the engine reads the file; neither touches what the other holds
    // but the entries' marks, which are atomic.
    std::future<void> listing = std::async(std::launch::async, [this] { listFolder(); });
    scanFile();
    listing.get();
    sortCards();
    checkCardUids();
}

// A contact whose UID's entry records it as it is is only marked there.
void SyncSides::scanFile() {
    std::vector<std::vector<Contact>>& pieces = m_contactPieces;
    std::mutex clashing;
    std::vector<std::pair<UidKey, qint64>> clashes;
    forEachContactForExportInPieces(
        m_connection, [&pieces](int count) { pieces.resize(size_t(count)); },
        [&](int piece, const ContactRecord& contact) {
            const UidKey uid = uidKeyOf(contact.uid);
            const ShortHash hash = shortHashOf(contactHash(contact));
            const qsizetype known = m_known.find(uid);
            if (known != VdirKnown::kNone) {
                const qint64 before = m_contactOf[size_t(known)].exchange(contact.id);
                if (before != 0) {
                    const std::lock_guard lock(clashing);
                    clashes.insert(clashes.end(), {{uid, before}, {uid, contact.id}});
                }
                if (hash == m_known.contactHash(known)) {
                    m_flags[size_t(known)].fetch_or(kFileUnchanged);
                    return;
                }
            }
            pieces[size_t(piece)].push_back({uid, hash, contact.id, known});
        });
    for (const std::vector<Contact>& piece : pieces)
        m_contactStarts.push_back(m_contactStarts.back() + piece.size());
    m_contactsByUid =
        sortedByUid(contactCount(), [this](quint32 i) -> const Contact& { return contactAt(i); });
    for (size_t i = 0; i + 1 < m_contactsByUid.size(); ++i) {
        const Contact& a = contactAt(m_contactsByUid[i]);
        const Contact& b = contactAt(m_contactsByUid[i + 1]);
        if (a.uid == b.uid)
            clashes.insert(clashes.end(), {{a.uid, a.id}, {b.uid, b.id}});
    }
    checkContactUids(clashes);
}

// Named as a pass over the contacts in the order of their ids would meet them.
void SyncSides::checkContactUids(const std::vector<std::pair<UidKey, qint64>>& clashes) {
    if (clashes.empty())
        return;
    const auto [first, second] = firstClash(clashes);
    const std::optional<ContactRecord> contact = contactForExport(m_connection, second);
    throw store::Error(QStringLiteral("the contacts %1 and %2 have the same UID %3; remove "
                                      "the \"UID:\" line from the notes of one of them")
                           .arg(first)
                           .arg(second)
                           .arg(contact ? contact->uid : QString()));
}

// A file with the stamp its entry recorded is only marked there; the others are read on the
// listing's threads, and only a card that holds other than its entry recorded is held.
void SyncSides::listFolder() {
    if (!m_folder.exists())
        return;
    m_folder.forEachFile(
        m_cardSuffix,
        [this](QByteArrayView name, const FileStamp& stamp) {
            const qsizetype known = m_known.findUnchanged(name, stamp);
            if (known != VdirKnown::kNone)
                m_flags[size_t(known)].fetch_or(kCardSeen | kCardUnchanged);
            else
                takeCard(name, stamp);
        });
    std::sort(m_restamped.begin(), m_restamped.end(),
              [](const Restamped& a, const Restamped& b) { return a.entry < b.entry; });
    // Of the cards that cannot be read, the first by name is named, as a pass in that order would.
    if (!m_unreadable.empty())
        std::rethrow_exception(
            std::min_element(m_unreadable.cbegin(), m_unreadable.cend(),
                             [](const auto& a, const auto& b) { return a.first < b.first; })
                ->second);
}

void SyncSides::takeCard(QByteArrayView nativeName, const FileStamp& stamp) {
    const QString name = QFile::decodeName(nativeName.toByteArray());
    try {
        const QByteArray data = m_folder.read(name);
        const QByteArray hash = contentHash(data);
        const UidKey uid = uidKeyOf(vdirCardRecord(data, name, m_folder.filePath(name)).uid);
        const qsizetype known = m_known.find(uid);
        if (known != VdirKnown::kNone && holdsWhatWasRecorded(known, name, hash)) {
            m_flags[size_t(known)].fetch_or(kCardSeen | kCardRestamped);
            const std::lock_guard lock(m_holding);
            const quint64 key = stampKeyOf(stamp);
            m_restamped.push_back({quint32(known), {quint32(key >> 32), quint32(key)}});
            return;
        }
        const std::lock_guard lock(m_holding);
        m_cards.push_back(
            {uid, shortHashOf(hash), stamp, known, m_names.size(), nativeName.size()});
        m_names.append(nativeName);
    } catch (const store::Error&) {
        const std::lock_guard lock(m_holding);
        m_unreadable.emplace_back(nativeName.toByteArray(), std::current_exception());
    }
}

bool SyncSides::holdsWhatWasRecorded(qsizetype known, const QString& fileName,
                                     const QByteArray& hash) const {
    const VdirEntry entry = m_known.entry(known);
    return entry.fileName == fileName && entry.itemHash == hash;
}

FileStamp SyncSides::cardStamp(qsizetype known, const QString& fileName,
                               const FileStamp& recorded) const {
    if (!cardRestamped(known))
        return recorded;
    const auto it =
        std::lower_bound(m_restamped.cbegin(), m_restamped.cend(), quint32(known),
                         [](const Restamped& r, quint32 entry) { return r.entry < entry; });
    const std::optional<FileStamp> now = m_folder.stamp(fileName);
    const quint64 key = (quint64(it->stampKey[0]) << 32) | it->stampKey[1];
    return now && stampKeyOf(*now) == key ? *now : recorded;
}

QByteArrayView SyncSides::nativeName(const Card& card) const {
    return QByteArrayView(m_names).sliced(card.nameOffset, card.nameSize);
}

QString SyncSides::cardName(const Card& card) const {
    return QFile::decodeName(nativeName(card).toByteArray());
}

// In the order of their names, and looked up by UID.
void SyncSides::sortCards() {
    std::sort(
        m_cards.begin(), m_cards.end(),
        [this](const Card& a, const Card& b) { return nativeName(a) < nativeName(b); });
    m_cardsByUid =
        sortedByUid(m_cards.size(), [this](quint32 i) -> const Card& { return m_cards[i]; });
}

// Two cards of one UID: two read here, or one read here and the file its entry recorded.
void SyncSides::checkCardUids() {
    std::vector<UidKey> clashing;
    for (const Card& card : m_cards)
        if (card.known != VdirKnown::kNone &&
            (m_flags[size_t(card.known)].fetch_or(kCardSeen) & kCardSeen))
            clashing.push_back(card.uid);
    for (size_t i = 0; i + 1 < m_cardsByUid.size(); ++i)
        if (m_cards[m_cardsByUid[i]].uid == m_cards[m_cardsByUid[i + 1]].uid)
            clashing.push_back(m_cards[m_cardsByUid[i]].uid);
    if (clashing.empty())
        return;
    std::sort(clashing.begin(), clashing.end());
    std::vector<std::pair<UidKey, QByteArray>> holders;
    for (const Card& card : m_cards)
        if (std::binary_search(clashing.cbegin(), clashing.cend(), card.uid))
            holders.emplace_back(card.uid, nativeName(card).toByteArray());
    for (const UidKey& uid : clashing) {
        const qsizetype known = m_known.find(uid);
        if (known != VdirKnown::kNone && cardUnchanged(known))
            holders.emplace_back(uid, QFile::encodeName(m_known.entry(known).fileName));
    }
    const auto [first, second] = firstClash(std::move(holders));
    const QString secondName = QFile::decodeName(second);
    throw store::Error(QStringLiteral("%1 and %2 hold the same UID %3; a vdir holds one "
                                      "card per UID")
                           .arg(m_folder.filePath(QFile::decodeName(first)),
                                m_folder.filePath(secondName),
                                vdirCardRecord(m_folder, secondName).uid));
}

const SyncSides::Contact& SyncSides::contactAt(size_t index) const {
    const size_t piece =
        size_t(std::upper_bound(m_contactStarts.cbegin(), m_contactStarts.cend(), index) -
               m_contactStarts.cbegin()) -
        1;
    return m_contactPieces[piece][index - m_contactStarts[piece]];
}

const SyncSides::Contact* SyncSides::contact(const UidKey& uid) const {
    return findByUid(
        m_contactsByUid, uid, [this](quint32 i) -> const Contact& { return contactAt(i); });
}

const SyncSides::Card* SyncSides::card(const UidKey& uid) const {
    return findByUid(
        m_cardsByUid, uid, [this](quint32 i) -> const Card& { return m_cards[i]; });
}

} // namespace exchange
