#include "VCardReader.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QByteArrayView>

namespace exchange {

namespace {

// Bigger than any photo a phone attaches; a longer property is a damaged or foreign file, and
// reading on would only fill the memory.
constexpr qsizetype kMaxPropertyBytes = 16 * 1024 * 1024;

struct LogicalLine {
    QByteArray text;
    int line = 0;
};

QString bareParameterName(const QString& value) {
    for (const char* encoding : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT"}) {
        if (value == QLatin1String(encoding)) {
            return QStringLiteral("ENCODING");
        }
    }
    return QStringLiteral("TYPE");
}

QString encodingOf(const VCardProperty& property) {
    const QStringList encodings = property.parameter(QStringLiteral("ENCODING"));
    return encodings.isEmpty() ? QString() : encodings.first().toUpper();
}

bool isBinary(const VCardProperty& property, const QByteArray& value) {
    const QString encoding = encodingOf(property);
    return encoding == QLatin1String("B") || encoding == QLatin1String("BASE64") ||
           value.startsWith("data:");
}

bool isQuotedPrintable(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    return line.left(colon < 0 ? line.size() : colon).toUpper().contains("QUOTED-PRINTABLE");
}

class Reader {
public:
    Reader(const QByteArray& data, const QString& sourceName, const CardHandler& onCard)
        : m_data(data)
        , m_source(sourceName)
        , m_onCard(onCard) {}

    void read();

private:
    [[noreturn]] void fail(int line, const QString& message) const {
        throw store::Error(QStringLiteral("%1: line %2: %3").arg(m_source).arg(line).arg(message));
    }
    void readLines();
    void append(LogicalLine& logical, QByteArrayView part) const;
    VCardProperty property(const LogicalLine& logical) const;
    qsizetype parseParameters(const QByteArray& text, qsizetype at, VCardProperty* property) const;
    QString decodedValue(QByteArray value, const VCardProperty& property, int line) const;
    void handle(VCardProperty property, int line);

    const QByteArray& m_data;
    QString m_source;
    const CardHandler& m_onCard;
    VCard m_card;
    int m_cardCount = 0;
    bool m_inCard = false;
};

void Reader::append(LogicalLine& logical, QByteArrayView part) const {
    if (logical.text.size() + part.size() > kMaxPropertyBytes) {
        fail(logical.line, QStringLiteral("a property longer than %1 MB; this is not an address "
                                          "book's card")
                               .arg(kMaxPropertyBytes / (1024 * 1024)));
    }
    logical.text.append(part);
}

// Joins folded lines (and quoted-printable soft breaks) and hands each whole property line
// to handle() as soon as it is complete, so that no list of every line is ever held.
void Reader::readLines() {
    LogicalLine current;
    qsizetype start = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int number = 0;
    while (start < m_data.size()) {
        qsizetype end = m_data.indexOf('\n', start);
        if (end < 0) {
            end = m_data.size();
        }
        ++number;
        QByteArrayView physical(m_data.constData() + start, end - start);
        start = end + 1;
        if (physical.endsWith('\r')) {
            physical.chop(1);
        }
        const bool folded = !physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t');
        if (folded && current.line > 0) {
            append(current, physical.sliced(1));
            continue;
        }
        const bool softBreak = current.text.endsWith('=') && isQuotedPrintable(current.text);
        if (softBreak) {
            current.text.chop(1);
            append(current, physical);
            continue;
        }
        if (physical.trimmed().isEmpty()) {
            continue;
        }
        if (current.line > 0) {
            handle(property(current), current.line);
        }
        current.text.clear();
        current.line = number;
        append(current, physical);
    }
    if (current.line > 0) {
        handle(property(current), current.line);
    }
}

qsizetype Reader::parseParameters(const QByteArray& text, qsizetype at,
                                  VCardProperty* property) const {
    // at is on a ';'; returns the position of the ':' that starts the value, or -1.
    while (at < text.size() && text.at(at) == ';') {
        qsizetype end = at + 1;
        while (end < text.size() && text.at(end) != '=' && text.at(end) != ';' &&
               text.at(end) != ':') {
            ++end;
        }
        const QString name = QString::fromUtf8(text.mid(at + 1, end - at - 1)).trimmed().toUpper();
        QStringList values;
        if (end < text.size() && text.at(end) == '=') {
            ++end;
            QByteArray value;
            bool quoted = false;
            for (; end < text.size(); ++end) {
                const char c = text.at(end);
                if (c == '"') {
                    quoted = !quoted;
                } else if (!quoted && (c == ',' || c == ';' || c == ':')) {
                    values.append(QString::fromUtf8(value));
                    value.clear();
                    if (c != ',') {
                        break;
                    }
                } else {
                    value.append(c);
                }
            }
            if (end == text.size()) {
                return -1;
            }
            property->parameters.append({name, values});
        } else {
            // 2.1 writes bare values: TEL;WORK;VOICE, NOTE;QUOTED-PRINTABLE.
            property->parameters.append({bareParameterName(name), {name}});
        }
        at = end;
    }
    return at < text.size() && text.at(at) == ':' ? at : -1;
}

VCardProperty Reader::property(const LogicalLine& logical) const {
    const QByteArray& text = logical.text;
    qsizetype at = 0;
    while (at < text.size() && text.at(at) != ';' && text.at(at) != ':') {
        ++at;
    }
    VCardProperty property;
    property.line = logical.line;
    const QString fullName = QString::fromUtf8(text.left(at)).trimmed().toUpper();
    const qsizetype dot = fullName.lastIndexOf(QLatin1Char('.'));
    property.group = dot < 0 ? QString() : fullName.left(dot);
    property.name = fullName.mid(dot + 1);
    const qsizetype colon = at < text.size() && text.at(at) == ';'
                                ? parseParameters(text, at, &property)
                                : (at < text.size() ? at : -1);
    if (colon < 0 || property.name.isEmpty()) {
        fail(logical.line,
             QStringLiteral("not a vCard property (a name, then ':' and the value): \"%1\"")
                 .arg(QString::fromUtf8(text.left(60))));
    }
    const QByteArray value = text.mid(colon + 1);
    property.binary = isBinary(property, value);
    property.value = decodedValue(value, property, logical.line);
    return property;
}

QString Reader::decodedValue(QByteArray value, const VCardProperty& property, int line) const {
    if (property.binary) {
        return QString::number(QByteArray::fromBase64(value.mid(value.indexOf(',') + 1)).size());
    }
    if (encodingOf(property) == QLatin1String("QUOTED-PRINTABLE")) {
        value = quotedPrintableDecoded(value);
    }
    const QStringList charsets = property.parameter(QStringLiteral("CHARSET"));
    QString error;
    QString text = decodedText(value, charsets.isEmpty() ? QString() : charsets.first(), &error);
    if (!error.isEmpty()) {
        fail(line, error);
    }
    return text;
}

void Reader::handle(VCardProperty property, int line) {
    const bool begin = property.name == QLatin1String("BEGIN");
    const bool end = property.name == QLatin1String("END");
    const bool cardMark =
        property.value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0;
    if (begin && cardMark) {
        if (m_inCard) {
            fail(line, QStringLiteral("a new card begins before the card begun on line %1 has "
                                      "ended: END:VCARD is missing")
                           .arg(m_card.line));
        }
        m_card = VCard{};
        m_card.line = line;
        m_inCard = true;
        return;
    }
    if (!m_inCard) {
        fail(line, end ? QStringLiteral("END:VCARD without a BEGIN:VCARD before it")
                       : QStringLiteral("a line outside of any card; a vCard file holds cards "
                                        "from BEGIN:VCARD to END:VCARD"));
    }
    if (end && cardMark) {
        m_inCard = false;
        ++m_cardCount;
        m_onCard(m_card);
        return;
    }
    VCard& card = m_card;
    if (property.name == QLatin1String("VERSION")) {
        card.version = property.value.trimmed();
        if (card.version != QLatin1String("2.1") && card.version != QLatin1String("3.0") &&
            card.version != QLatin1String("4.0")) {
            fail(line, QStringLiteral("vCard version \"%1\" is not one this program reads "
                                      "(2.1, 3.0 and 4.0 are)")
                           .arg(card.version));
        }
        return;
    }
    card.properties.append(std::move(property));
}

void Reader::read() {
    const int binaryLine = lineOfFirstNul(m_data);
    if (binaryLine > 0) {
        fail(binaryLine, QStringLiteral("binary data (a NUL byte): this is not a vCard file"));
    }
    readLines();
    if (m_inCard) {
        fail(int(m_data.count('\n')) + (m_data.endsWith('\n') ? 0 : 1),
             QStringLiteral("the file ends inside the card begun on line %1: END:VCARD is "
                            "missing (is the file cut short?)")
                 .arg(m_card.line));
    }
    if (m_cardCount == 0) {
        throw store::Error(
            QStringLiteral("%1: line 1: no card in the file (no BEGIN:VCARD)").arg(m_source));
    }
}

} // namespace

void readVCards(const QByteArray& data, const QString& sourceName, const CardHandler& onCard) {
    Reader(data, sourceName, onCard).read();
}

QList<VCard> readVCards(const QByteArray& data, const QString& sourceName) {
    QList<VCard> cards;
    readVCards(data, sourceName, [&cards](const VCard& card) { cards.append(card); });
    return cards;
}

} // namespace exchange
