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
    for (const char* metadata : {"PRODID", "REV", "X-ABLABEL", "SORT-STRING", "CLIENTPIDMAP"})
        if (name == QLatin1String(metadata))
            return true;
    return false;
}

bool isAnniversary(const QString& name) {
    for (const char* anniversary : {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY",
                                    "X-MS-ANNIVERSARY", "X-KADDRESSBOOK-X-ANNIVERSARY", "X-ABDATE"})
        if (name == QLatin1String(anniversary))
            return true;
    return false;
}

// Apple's labels come as _$!<Mobile>!$_.
QString cleanLabel(QString label) {
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
        label = label.mid(4, label.size() - 8);
    return label.trimmed();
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
    QString addressLabel(const VCardProperty& address);
    void placeLabels();
    void readPhone(const VCardProperty& p);
    void placePhones();
    void readEvent(const VCardProperty& p);
    void readAnniversary(const VCardProperty& p);
    void readOther(const VCardProperty& p);
    void placeAnniversaries();

    const VCard& m_card;
    ContactRecord m_record;
    QHash<QString, QString> m_groupLabels;
    bool m_hasName = false;
    QString m_formattedName;
    QList<const VCardProperty*> m_labels; // LABEL properties no ADR has taken as its own
    QStringList m_notes;
    QStringList m_extras;
    QList<Anniversary> m_anniversaries;
    QList<std::pair<VCardProperty, QString>> m_phones;
    QString m_phoneColumns;
};

QString CardReader::labelOf(const VCardProperty& p) const {
    QString label = propertyLabels().value(p.name, p.name);
    QStringList kinds;
    for (const QString& type : p.types())
        if (type != QLatin1String("pref") && type != QLatin1String("internet"))
            kinds.append(type);
    const QString groupLabel = m_groupLabels.value(p.group);
    if (!groupLabel.isEmpty())
        kinds = QStringList{groupLabel};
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
    if (!part(3).isEmpty())
        m_extras.append(QStringLiteral("Name prefix: ") + part(3));
    if (!part(4).isEmpty())
        m_extras.append(QStringLiteral("Name suffix: ") + part(4));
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

// The address as the card's writer formatted it: 4.0's LABEL parameter, or the 3.0 LABEL
// property of the same group, or, where neither has a group, of the same kinds.
QString CardReader::addressLabel(const VCardProperty& address) {
    const QStringList parameter = address.parameter(QStringLiteral("LABEL"));
    if (!parameter.isEmpty())
        return parameterText(parameter.join(QLatin1Char(',')));
    const auto kinds = [](const VCardProperty& p) {
        QStringList types = p.types();
        types.removeAll(QStringLiteral("pref"));
        types.sort();
        return types;
    };
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        const VCardProperty& label = *m_labels.at(i);
        const bool belongs = address.group.isEmpty()
                                 ? label.group.isEmpty() && kinds(label) == kinds(address)
                                 : label.group == address.group;
        if (belongs) {
            m_labels.removeAt(i);
            return text(label);
        }
    }
    return {};
}

// A label the card carries is kept as it stands; only without one are the parts joined.
void CardReader::readAddress(const VCardProperty& p) {
    const QString label = addressLabel(p);
    const QString lines =
        label.isEmpty() ? addressText(structuredParts(p.value, m_card.version)) : label;
    if (lines.isEmpty())
        return;
    if (m_record.adres.isEmpty()) {
        m_record.adres = lines;
        return;
    }
    keep(p, lines);
}

void CardReader::readPhone(const VCardProperty& p) {
    QString number = text(p);
    if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        number = number.mid(4);
    m_phones.append({p, number});
}

// The first three phones go to tel, tel1 and tel2, or to the columns X-PHONE-COLUMNS names
// when it names one for each; the others are kept as lines.
void CardReader::placePhones() {
    QString* const columns[] = {&m_record.tel, &m_record.tel1, &m_record.tel2};
    QList<int> order;
    for (const QString& column : m_phoneColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int number = column.trimmed().toInt();
        if (number >= 1 && number <= 3 && !order.contains(number - 1))
            order.append(number - 1);
    }
    if (order.size() != m_phones.size())
        order = {0, 1, 2};
    for (qsizetype i = 0; i < m_phones.size(); ++i)
        if (i < order.size())
            *columns[order.at(i)] = m_phones.at(i).second;
        else
            keep(m_phones.at(i).first, m_phones.at(i).second);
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
        // read with the addresses
    } else if (name == QLatin1String("TEL")) {
        readPhone(p);
    } else if (name == QLatin1String("NOTE")) {
        m_notes.append(text(p));
    } else if (name == QLatin1String("X-EVENT")) {
        readEvent(p);
    } else if (name == QLatin1String("X-PHONE-COLUMNS")) {
        m_phoneColumns = text(p);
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

// A label no address took is the address when no ADR gives one, and kept as a line otherwise.
void CardReader::placeLabels() {
    for (const VCardProperty* p : std::as_const(m_labels)) {
        const QString label = text(*p);
        if (m_record.adres.isEmpty())
            m_record.adres = label;
        else if (label != m_record.adres)
            m_extras.append(QStringLiteral("Address label: ") + label);
    }
}

ContactRecord CardReader::read() {
    for (const VCardProperty& p : m_card.properties)
        if (p.name == QLatin1String("X-ABLABEL") && !p.group.isEmpty())
            m_groupLabels.insert(p.group, cleanLabel(text(p)));
        else if (p.name == QLatin1String("LABEL"))
            m_labels.append(&p);
    for (const VCardProperty& p : m_card.properties)
        readProperty(p);
    if (!m_hasName)
        splitFullName(m_formattedName, &m_record);
    placeLabels();
    placePhones();
    placeAnniversaries();
    m_record.other = (m_notes + m_extras).join(QLatin1Char('\n'));
    return m_record;
}

constexpr qsizetype kFoldLimit = 75;

// Folds at 75 octets without splitting a UTF-8 sequence; continuation lines begin with a blank.
void appendFolded(QByteArray& out, QByteArrayView line) {
    qsizetype start = 0;
    qsizetype room = kFoldLimit;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while ((static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
            --end;
        out.append(line.sliced(start, end - start)).append("\r\n ");
        start = end;
        room = kFoldLimit - 1;
    }
    out.append(line.sliced(start)).append("\r\n");
}

QByteArray dateText(double days, Style style) {
    return datetext::formatDate(days, style).toLatin1();
}

// vCard 4.0 lines are folded at 75 octets as RFC 6350 asks; 3.0 lines are left whole, since
// older readers (abook among them) do not join folded lines and lose their rest. Each line goes
// straight into the card as UTF-8: an export writes millions of them.
class CardWriter {
public:
    explicit CardWriter(bool fold)
        : m_fold(fold) {
        m_out.reserve(512);
    }

    void add(QByteArrayView nameAndParameters, QByteArrayView value) {
        const qsizetype size = nameAndParameters.size() + 1 + value.size();
        if (!m_fold || size <= kFoldLimit) {
            m_out.append(nameAndParameters).append(':').append(value).append("\r\n");
            return;
        }
        QByteArray line;
        line.reserve(size);
        line.append(nameAndParameters).append(':').append(value);
        appendFolded(m_out, line);
    }
    QByteArray text() const { return m_out; }

private:
    bool m_fold;
    QByteArray m_out;
};

} // namespace

ContactRecord contactFromCard(const VCard& card) {
    return CardReader(card).read();
}

QByteArray cardText(const ContactRecord& r, VCardVersion version) {
    const bool v4 = version == VCardVersion::V4;
    const Style style = v4 ? Style::Basic : Style::Extended;
    CardWriter card(v4);
    card.add("BEGIN", "VCARD");
    card.add("VERSION", v4 ? "4.0" : "3.0");
    card.add("UID", r.uid.toUtf8());
    // abook drops a card whose FN is empty.
    card.add("FN", escapedText(nameOrNone(r.displayName())));
    card.add("N", escapedText(r.familia) + ';' + escapedText(r.ime) + ';' + escapedText(r.prezime) +
                      ";;");
    if (r.rd != 0)
        card.add("BDAY", dateText(r.rd, style));
    if (!r.adres.isEmpty())
        card.add("ADR", ";;" + escapedText(r.adres) + ";;;;");
    // A phone after an empty column would come back one column early; X-PHONE-COLUMNS says
    // where each belongs without a parameter on TEL, which some readers take for its kind.
    QByteArray columns;
    int phoneCount = 0;
    int lastColumn = 0;
    const QString* const phones[] = {&r.tel, &r.tel1, &r.tel2};
    for (int i = 0; i < 3; ++i) {
        if (phones[i]->isEmpty())
            continue;
        card.add("TEL", escapedText(*phones[i]));
        lastColumn = i + 1;
        columns.append(columns.isEmpty() ? "" : ",").append(QByteArray::number(lastColumn));
        ++phoneCount;
    }
    if (lastColumn != phoneCount)
        card.add("X-PHONE-COLUMNS", columns);
    if (!r.other.isEmpty())
        card.add("NOTE", escapedText(r.other));
    for (int i = 0; i < kEventCount; ++i) {
        if (r.timers[i] == 0 && r.texts[i].isEmpty())
            continue;
        QByteArray name = "X-EVENT;X-SLOT=" + QByteArray::number(i + 1);
        if (r.timers[i] != 0)
            name += ";X-DATE=" + dateText(r.timers[i], Style::Basic);
        card.add(name, escapedText(r.texts[i]));
    }
    if (!r.status.isEmpty())
        card.add("X-STATUS", escapedText(r.status));
    card.add("END", "VCARD");
    return card.text();
}

} // namespace exchange
