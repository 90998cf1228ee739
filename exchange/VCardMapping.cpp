#include "VCardMapping.h"

#include "DateText.h"
#include "DateTime.h"

#include <QHash>
#include <QStringList>

namespace exchange {

namespace {

using datetext::Style;

const QHash<QString, QString>& propertyLabels() {
    static const QHash<QString, QString> labels{
        {QStringLiteral("EMAIL"), QStringLiteral("E-mail")},
        {QStringLiteral("TEL"), QStringLiteral("Phone")},
        {QStringLiteral("ADR"), QStringLiteral("Address")},
        {QStringLiteral("LABEL"), QStringLiteral("Address label")},
        {QStringLiteral("ORG"), QStringLiteral("Organisation")},
        {QStringLiteral("TITLE"), QStringLiteral("Title")},
        {QStringLiteral("ROLE"), QStringLiteral("Role")},
        {QStringLiteral("URL"), QStringLiteral("Web")},
        {QStringLiteral("NICKNAME"), QStringLiteral("Nickname")},
        {QStringLiteral("IMPP"), QStringLiteral("Messaging")},
        {QStringLiteral("CATEGORIES"), QStringLiteral("Categories")},
        {QStringLiteral("BDAY"), QStringLiteral("Birthday")},
        {QStringLiteral("ANNIVERSARY"), QStringLiteral("Anniversary")},
        {QStringLiteral("PHOTO"), QStringLiteral("Photo")},
        {QStringLiteral("LOGO"), QStringLiteral("Logo")},
        {QStringLiteral("SOUND"), QStringLiteral("Sound")},
        {QStringLiteral("KEY"), QStringLiteral("Key")},
        {QStringLiteral("GEO"), QStringLiteral("Location")},
        {QStringLiteral("TZ"), QStringLiteral("Time zone")},
        {QStringLiteral("LANG"), QStringLiteral("Language")},
        {QStringLiteral("GENDER"), QStringLiteral("Gender")},
        {QStringLiteral("RELATED"), QStringLiteral("Related")},
    };
    return labels;
}

// Written by programs about the file, not about the person.
bool isFileMetadata(const QString& name) {
    for (const char* metadata : {"PRODID", "REV", "X-ABLABEL", "SORT-STRING", "CLIENTPIDMAP"}) {
        if (name == QLatin1String(metadata)) {
            return true;
        }
    }
    return false;
}

bool isAnniversary(const QString& name) {
    for (const char* anniversary :
         {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY", "X-MS-ANNIVERSARY",
          "X-KADDRESSBOOK-X-ANNIVERSARY", "X-ABDATE"}) {
        if (name == QLatin1String(anniversary)) {
            return true;
        }
    }
    return false;
}

// Apple's labels come as _$!<Mobile>!$_.
QString cleanLabel(QString label) {
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_"))) {
        label = label.mid(4, label.size() - 8);
    }
    return label.trimmed();
}

QStringList joinedNonEmpty(const QStringList& parts) {
    QStringList result;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) {
            result.append(part);
        }
    }
    return result;
}

// ADR: post office box; extended address; street; locality; region; postal code; country.
QString addressLines(const QStringList& parts) {
    const auto part = [&](int i) {
        return i < parts.size() ? parts.at(i) : QString();
    };
    QStringList lines = joinedNonEmpty({part(0), part(1), part(2)});
    const QString town = joinedNonEmpty({part(5), part(3)}).join(QLatin1Char(' '));
    lines.append(joinedNonEmpty({town, part(4)}).join(QLatin1String(", ")));
    lines.append(part(6));
    return joinedNonEmpty(lines).join(QLatin1Char('\n'));
}

struct Anniversary {
    double date = 0;
    QString text;
};

class CardReader {
public:
    explicit CardReader(const VCard& card)
        : m_card(card) {}
    ContactRecord read();

private:
    QString text(const VCardProperty& p) const { return unescapedText(p.value, m_card.version); }
    QString labelOf(const VCardProperty& p) const;
    void keep(const VCardProperty& p, const QString& value) {
        m_extras.append(QStringLiteral("%1: %2").arg(labelOf(p), value));
    }
    void readProperty(const VCardProperty& p);
    void readName(const VCardProperty& p);
    void readBirthday(const VCardProperty& p);
    void readAddress(const VCardProperty& p);
    void readPhone(const VCardProperty& p);
    void readEvent(const VCardProperty& p);
    void readAnniversary(const VCardProperty& p);
    void readOther(const VCardProperty& p);
    void placeAnniversaries();

    const VCard& m_card;
    ContactRecord m_record;
    QHash<QString, QString> m_groupLabels;
    bool m_hasName = false;
    QString m_formattedName;
    QStringList m_labels; // LABEL texts, the address when no ADR gives one
    QStringList m_notes;
    QStringList m_extras;
    QList<Anniversary> m_anniversaries;
};

QString CardReader::labelOf(const VCardProperty& p) const {
    QString label = propertyLabels().value(p.name, p.name);
    QStringList kinds;
    for (const QString& type : p.types()) {
        if (type != QLatin1String("pref") && type != QLatin1String("internet")) {
            kinds.append(type);
        }
    }
    const QString groupLabel = m_groupLabels.value(p.group);
    if (!groupLabel.isEmpty()) {
        kinds = QStringList{groupLabel};
    }
    return kinds.isEmpty() ? label : QStringLiteral("%1 (%2)").arg(label, kinds.join(", "));
}

void CardReader::readName(const VCardProperty& p) {
    const QStringList parts = structuredParts(p.value, m_card.version);
    const auto part = [&](int i) {
        return i < parts.size() ? parts.at(i) : QString();
    };
    m_hasName = true;
    m_record.familia = part(0);
    m_record.ime = part(1);
    m_record.prezime = part(2);
    if (!part(3).isEmpty()) {
        m_extras.append(QStringLiteral("Name prefix: ") + part(3));
    }
    if (!part(4).isEmpty()) {
        m_extras.append(QStringLiteral("Name suffix: ") + part(4));
    }
}

void CardReader::readBirthday(const VCardProperty& p) {
    const QString value = text(p);
    std::optional<double> date = datetext::parseDate(value);
    if (date && !p.parameter(QStringLiteral("X-APPLE-OMIT-YEAR")).isEmpty()) {
        const QDate day = store::datetime::calendarDate(*date);
        date = store::datetime::fromDate(QDate(datetext::kYearlessYear, day.month(), day.day()));
    }
    if (!date || m_record.rd != 0) {
        keep(p, value);
        return;
    }
    m_record.rd = *date;
}

void CardReader::readAddress(const VCardProperty& p) {
    const QString lines = addressLines(structuredParts(p.value, m_card.version));
    if (lines.isEmpty()) {
        return;
    }
    if (m_record.adres.isEmpty()) {
        m_record.adres = lines;
        return;
    }
    keep(p, lines);
}

void CardReader::readPhone(const VCardProperty& p) {
    QString number = text(p);
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
        number = number.mid(4);
    }
    QString* const columns[] = {&m_record.tel, &m_record.tel1, &m_record.tel2};
    const QStringList slotValues = p.parameter(QStringLiteral("X-SLOT"));
    const int slot = slotValues.isEmpty() ? 0 : slotValues.first().toInt();
    if (slot >= 1 && slot <= 3 && columns[slot - 1]->isEmpty()) {
        *columns[slot - 1] = number;
        return;
    }
    for (QString* column : columns) {
        if (column->isEmpty()) {
            *column = number;
            return;
        }
    }
    keep(p, number);
}

void CardReader::readEvent(const VCardProperty& p) {
    const QStringList slotValues = p.parameter(QStringLiteral("X-SLOT"));
    const int slot = slotValues.isEmpty() ? 0 : slotValues.first().toInt();
    const QStringList dates = p.parameter(QStringLiteral("X-DATE"));
    const std::optional<double> date =
        dates.isEmpty() ? std::optional<double>(0) : datetext::parseDate(dates.first());
    if (slot < 1 || slot > kEventCount || !date) {
        keep(p, text(p));
        return;
    }
    m_record.timers[slot - 1] = *date;
    m_record.texts[slot - 1] = text(p);
}

void CardReader::readAnniversary(const VCardProperty& p) {
    const std::optional<double> date = datetext::parseDate(text(p));
    if (!date) {
        keep(p, text(p));
        return;
    }
    const QString groupLabel = m_groupLabels.value(p.group);
    m_anniversaries.append(
        {*date, groupLabel.isEmpty() ? QStringLiteral("Anniversary") : groupLabel});
}

void CardReader::readOther(const VCardProperty& p) {
    if (p.binary) {
        keep(p, QStringLiteral("attached to the card (%1 bytes, not kept)").arg(p.value));
        return;
    }
    keep(p, text(p));
}

void CardReader::readProperty(const VCardProperty& p) {
    const QString& name = p.name;
    if (name == QLatin1String("UID")) {
        m_record.uid = text(p).trimmed();
    } else if (name == QLatin1String("N")) {
        readName(p);
    } else if (name == QLatin1String("FN")) {
        m_formattedName = text(p);
    } else if (name == QLatin1String("BDAY")) {
        readBirthday(p);
    } else if (name == QLatin1String("ADR")) {
        readAddress(p);
    } else if (name == QLatin1String("LABEL")) {
        m_labels.append(text(p));
    } else if (name == QLatin1String("TEL")) {
        readPhone(p);
    } else if (name == QLatin1String("NOTE")) {
        m_notes.append(text(p));
    } else if (name == QLatin1String("X-EVENT")) {
        readEvent(p);
    } else if (name == QLatin1String("X-STATUS")) {
        m_record.status = text(p);
    } else if (isAnniversary(name)) {
        readAnniversary(p);
    } else if (!isFileMetadata(name)) {
        readOther(p);
    }
}

void CardReader::placeAnniversaries() {
    for (const Anniversary& anniversary : m_anniversaries) {
        bool placed = false;
        for (int i = 0; i < kEventCount && !placed; ++i) {
            if (m_record.timers[i] == 0 && m_record.texts[i].isEmpty()) {
                m_record.timers[i] = anniversary.date;
                m_record.texts[i] = anniversary.text;
                placed = true;
            }
        }
        if (!placed) {
            m_extras.append(QStringLiteral("%1: %2").arg(
                anniversary.text, datetext::formatDate(anniversary.date, Style::Extended)));
        }
    }
}

ContactRecord CardReader::read() {
    for (const VCardProperty& p : m_card.properties) {
        if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty()) {
            m_groupLabels.insert(p.group, cleanLabel(text(p)));
        }
    }
    for (const VCardProperty& p : m_card.properties) {
        readProperty(p);
    }
    if (!m_hasName) {
        splitFullName(m_formattedName, &m_record);
    }
    for (const QString& label : m_labels) {
        if (m_record.adres.isEmpty()) {
            m_record.adres = label;
        } else if (label != m_record.adres) {
            m_extras.append(QStringLiteral("Address label: ") + label);
        }
    }
    placeAnniversaries();
    m_record.other = (m_notes + m_extras).join(QLatin1Char('\n'));
    return m_record;
}

// Folds at 75 octets without splitting a UTF-8 sequence; continuation lines begin with a blank.
void appendFolded(QByteArray& out, const QByteArray& line) {
    constexpr qsizetype kLimit = 75;
    qsizetype start = 0;
    qsizetype room = kLimit;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while ((static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80) {
            --end;
        }
        out.append(line.constData() + start, end - start).append("\r\n ");
        start = end;
        room = kLimit - 1;
    }
    out.append(line.constData() + start, line.size() - start).append("\r\n");
}

void appendProperty(QByteArray& out, const QString& nameAndParameters, const QString& value) {
    appendFolded(out, (nameAndParameters + QLatin1Char(':') + value).toUtf8());
}

} // namespace

ContactRecord contactFromCard(const VCard& card) {
    return CardReader(card).read();
}

QByteArray cardText(const ContactRecord& r, VCardVersion version) {
    const bool v4 = version == VCardVersion::V4;
    const Style style = v4 ? Style::Basic : Style::Extended;
    QByteArray out;
    out.reserve(512);
    out.append("BEGIN:VCARD\r\n").append(v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n");
    appendProperty(out, QStringLiteral("UID"), r.uid);
    appendProperty(out, QStringLiteral("FN"), escapedText(r.displayName()));
    appendProperty(out, QStringLiteral("N"),
                   QStringList{escapedText(r.familia), escapedText(r.ime), escapedText(r.prezime),
                               QString(), QString()}
                       .join(QLatin1Char(';')));
    if (r.rd != 0) {
        appendProperty(out, QStringLiteral("BDAY"), datetext::formatDate(r.rd, style));
    }
    if (!r.adres.isEmpty()) {
        appendProperty(out, QStringLiteral("ADR"),
                       QStringLiteral(";;%1;;;;").arg(escapedText(r.adres)));
    }
    const QString* const phones[] = {&r.tel, &r.tel1, &r.tel2};
    bool gap = false;
    for (int i = 0; i < 3; ++i) {
        if (phones[i]->isEmpty()) {
            gap = true;
            continue;
        }
        // A phone after an empty column says which column it is, so the import puts it back.
        const QString slot = gap ? QStringLiteral(";X-SLOT=%1").arg(i + 1) : QString();
        appendProperty(out, QStringLiteral("TEL;TYPE=voice") + slot, escapedText(*phones[i]));
    }
    if (!r.other.isEmpty()) {
        appendProperty(out, QStringLiteral("NOTE"), escapedText(r.other));
    }
    for (int i = 0; i < kEventCount; ++i) {
        if (r.timers[i] == 0 && r.texts[i].isEmpty()) {
            continue;
        }
        QString name = QStringLiteral("X-EVENT;X-SLOT=%1").arg(i + 1);
        if (r.timers[i] != 0) {
            name += QStringLiteral(";X-DATE=") + datetext::formatDate(r.timers[i], Style::Basic);
        }
        appendProperty(out, name, escapedText(r.texts[i]));
    }
    if (!r.status.isEmpty()) {
        appendProperty(out, QStringLiteral("X-STATUS"), escapedText(r.status));
    }
    out.append("END:VCARD\r\n");
    return out;
}

} // namespace exchange
