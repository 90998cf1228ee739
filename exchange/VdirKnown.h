#pragma once

#include "LineFile.h"
#include "VdirState.h"

#include <QByteArray>
#include <QStringView>

#include <array>
#include <compare>
#include <vector>

namespace exchange {

// A UID as 128 bits of its SHA-256: two UIDs with one key are taken for one, as two cards with
// one contentHash are taken for one card. What a sync matches the sides by without holding
// the UIDs' texts.
struct UidKey {
    quint64 high = 0;
    quint64 low = 0;

    auto operator<=>(const UidKey&) const = default;
};
UidKey uidKeyOf(QStringView uid);

// A hash of 16 bytes (contactHash(), contentHash()) held without a QByteArray; zeros for none.
using ShortHash = std::array<char, 16>;
ShortHash shortHashOf(QByteArrayView hash);

// A folder's state as a sync looks it up: by UID, and by the card file and stamp an entry
// recorded (the card is then unchanged since). An entry is read again from the file when more
// of it is wanted; some 60 bytes each are held. Entries are numbered in the file's order; of two
// lines of one UID the later holds.
class VdirKnown {
public:
    static constexpr qsizetype kNone = -1;

    // A state that cannot be read fails with store::Error rather than be taken for "nothing
    // known"; a folder without one knows nothing.
    explicit VdirKnown(const VdirFolder& folder);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    qsizetype find(const UidKey& uid) const;
    qsizetype findUnchanged(QByteArrayView nativeName, const FileStamp& stamp) const;
    const UidKey& uid(qsizetype index) const { return m_entries[size_t(index)].uid; }
    const ShortHash& contactHash(qsizetype index) const {
        return m_entries[size_t(index)].contactHash;
    }
    VdirEntry entry(qsizetype index) const;
    // Every line of the file in order, with the entry it holds (kNone for a line another one
    // supersedes), a chunk at a time.
    void forEachLine(const std::function<void(QByteArrayView line, qsizetype entry)>& visit) const;

private:
    struct Entry {
        UidKey uid;
        ShortHash contactHash;
        quint64 cardKey; // of the file's name and stamp
        qint64 offset;   // of its line
    };
    // Entry numbers sorted by a key, with where each run of keys of one top byte pair begins.
    struct Lookup {
        std::vector<quint32> sorted;
        std::vector<quint32> starts;
        unsigned shift = 64;
    };
    template <typename KeyOf> static Lookup lookupBy(size_t count, const KeyOf& keyOf);
    template <typename KeyOf, typename Match>
    static qsizetype findIn(const Lookup& lookup, quint64 key, const KeyOf& keyOf,
                            const Match& match);
    void dropSuperseded();

    LineFile m_file;
    std::vector<Entry> m_entries;
    Lookup m_byUid;
    Lookup m_byCard;
};

// The key an entry's card is found by: its file's name as the system spells it, and its stamp.
quint64 cardKeyOf(QByteArrayView nativeName, const FileStamp& stamp);

} // namespace exchange
