#include "SyncedCard.h"

#include "VCardMapping.h"
#include "VCardReader.h"

#include "Error.h"

#include <QCryptographicHash>

namespace exchange {

namespace {

const QByteArray kCardEnd("END:VCARD\r\n");

// The properties whose values our columns hold; a card we write brings its own.
bool isOurs(const QByteArray& name) {
    for (const char* ours : {"BEGIN",
                             "END",
                             "VERSION",
                             "UID",
                             "FN",
                             "N",
                             "BDAY",
                             "ADR",
                             "LABEL",
                             "TEL",
                             "NOTE",
                             "X-EVENT",
                             "X-PHONE-COLUMNS",
                             "X-STATUS",
                             "ANNIVERSARY",
                             "X-ANNIVERSARY",
                             "X-EVOLUTION-ANNIVERSARY",
                             "X-MS-ANNIVERSARY",
                             "X-KADDRESSBOOK-X-ANNIVERSARY",
                             "X-ABDATE"})
        if (name == ours)
            return true;
    return false;
}

// "item1.TEL;TYPE=cell:..." names TEL.
QByteArray propertyName(const QByteArray& line) {
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != ':' && line.at(end) != ';')
        ++end;
    QByteArray name = line.left(end);
    const qsizetype dot = name.indexOf('.');
    return (dot < 0 ? name : name.mid(dot + 1)).toUpper();
}

struct BaseCard {
    QByteArray version;
    QByteArray keptLines; // CRLF-terminated, folded as they came
    bool mergeable = false;
};

BaseCard splitBase(const QByteArray& base) {
    BaseCard card;
    int begins = 0;
    bool keeping = false;
    for (QByteArray line : base.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const bool continuation = line.startsWith(' ') || line.startsWith('\t');
        if (line.isEmpty() || continuation) {
            if (continuation && keeping)
                card.keptLines += line + "\r\n";
            continue;
        }
        const QByteArray name = propertyName(line);
        begins += name == "BEGIN" ? 1 : 0;
        if (name == "VERSION")
            card.version = line.mid(line.indexOf(':') + 1).trimmed();
        keeping = !isOurs(name);
        if (keeping)
            card.keptLines += line + "\r\n";
    }
    card.mergeable = begins == 1 && (card.version == "3.0" || card.version == "4.0");
    return card;
}

// What the kept lines alone add to `other` when the card is read.
QString keptNotes(const BaseCard& base) {
    const QByteArray card =
        "BEGIN:VCARD\r\nVERSION:" + base.version + "\r\n" + base.keptLines + kCardEnd;
    try {
        const QList<VCard> cards = readVCards(card, QString());
        return cards.size() == 1 ? contactFromCard(cards.first()).other : QString();
    } catch (const store::Error&) {
        return QString();
    }
}

QString withoutKeptNotes(const QString& other, const QString& kept) {
    if (kept.isEmpty())
        return other;
    if (other == kept)
        return QString();
    const QString tail = QLatin1Char('\n') + kept;
    return other.endsWith(tail) ? other.left(other.size() - tail.size()) : other;
}

void addText(QCryptographicHash& hash, const QString& text) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    hash.addData(QByteArrayView("\0\0", 2));
}

} // namespace

QByteArray contactHash(const ContactRecord& contact) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    addText(hash, contact.uid);
    forEachColumn(contact, [&hash](const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
            addText(hash, value);
        else
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
    });
    return hash.result().left(16);
}

QByteArray syncedCard(const ContactRecord& contact, const QByteArray& base) {
    const BaseCard parsed = splitBase(base);
    if (!parsed.mergeable)
        return cardText(contact, VCardVersion::V4);
    ContactRecord ours = contact;
    ours.other = withoutKeptNotes(contact.other, keptNotes(parsed));
    QByteArray card = cardText(ours, parsed.version == "4.0" ? VCardVersion::V4 : VCardVersion::V3);
    card.insert(card.size() - kCardEnd.size(), parsed.keptLines);
    return card;
}

} // namespace exchange
