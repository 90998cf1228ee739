#include "VCardReader.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QIODevice>

#include <algorithm>
#include <utility>

namespace exchange {

namespace {

// Bigger than any photo a phone attaches; a longer property is a damaged or foreign file, and
// reading on would only fill the memory.
constexpr qsizetype kMaxPropertyBytes = 16 * 1024 * 1024;

struct LogicalLine {
    QByteArray text;
    int line = 0;
    qint64 offset = 0; // of its first byte in the file
};

[[noreturn]] void fail(const QString& source, int line, const QString& message) {
    throw store::Error(QStringLiteral("%1: line %2: %3").arg(source).arg(line).arg(message));
}

QString bareParameterName(const QString& value) {
    for (const char* encoding : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT"})
        if (value == QLatin1String(encoding))
            return QStringLiteral("ENCODING");
    return QStringLiteral("TYPE");
}

QString encodingOf(const VCardProperty& property) {
    const QStringList encodings = property.parameter(QStringLiteral("ENCODING"));
    return encodings.isEmpty() ? QString() : encodings.first().toUpper();
}

bool isBinary(const VCardProperty& property, QByteArrayView value) {
    const QString encoding = encodingOf(property);
    return encoding == QLatin1String("B") || encoding == QLatin1String("BASE64") ||
           value.startsWith("data:");
}

// The line of the first NUL byte from the device's position on, 0 for none: a pass over the
// bytes in pieces, before any card is handed out. The device is left where it was.
int lineOfFirstNul(QIODevice& device) {
    constexpr qint64 kPieceBytes = 1024 * 1024;
    const qint64 start = device.pos();
    int lines = 0;
    int found = 0;
    while (found == 0 && !device.atEnd()) {
        const QByteArray piece = device.read(kPieceBytes);
        const int line = exchange::lineOfFirstNul(piece);
        found = line > 0 ? lines + line : 0;
        lines += int(piece.count('\n'));
    }
    device.seek(start);
    return found;
}

// A property's or a parameter's name as written, trimmed and in upper case. The names the cards
// of a big file carry on every line are shared, so that their lines cost no new text.
QString upperName(QByteArrayView written) {
    static const QStringList common = {
        QStringLiteral("BEGIN"),   QStringLiteral("END"),      QStringLiteral("VERSION"),
        QStringLiteral("UID"),     QStringLiteral("FN"),       QStringLiteral("N"),
        QStringLiteral("TEL"),     QStringLiteral("NOTE"),     QStringLiteral("BDAY"),
        QStringLiteral("ADR"),     QStringLiteral("X-EVENT"),  QStringLiteral("X-PHONE-COLUMNS"),
        QStringLiteral("EMAIL"),   QStringLiteral("X-STATUS"), QStringLiteral("X-SLOT"),
        QStringLiteral("X-DATE"),  QStringLiteral("TYPE"),     QStringLiteral("ENCODING"),
        QStringLiteral("CHARSET"), QStringLiteral("VALUE"),    QStringLiteral("PREF"),
    };
    const QByteArrayView trimmed = written.trimmed();
    for (const QString& name : common)
        if (QLatin1StringView(trimmed).compare(name, Qt::CaseInsensitive) == 0)
            return name;
    return QString::fromUtf8(written).trimmed().toUpper();
}

bool isQuotedPrintable(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    return line.left(colon < 0 ? line.size() : colon).toUpper().contains("QUOTED-PRINTABLE");
}

class Reader {
public:
    Reader(QIODevice& device, const QString& sourceName, const CardHandler& onCard)
        : m_device(device)
        , m_source(sourceName)
        , m_onCard(onCard) {}

    void read();

private:
    [[noreturn]] void fail(int line, const QString& message) const {
        exchange::fail(m_source, line, message);
    }
    bool nextLine(QByteArrayView* line);
    void readLines();
    void append(LogicalLine& logical, QByteArrayView part) const;
    VCardProperty property(const LogicalLine& logical) const;
    qsizetype parseParameters(const QByteArray& text, qsizetype at, VCardProperty* property) const;
    QString decodedValue(QByteArrayView value, const VCardProperty& property,
                         const LogicalLine& logical) const;
    [[noreturn]] void failOnInvalidUtf8(const LogicalLine& logical, const QString& error) const;
    void handle(VCardProperty property, int line);

    QIODevice& m_device;
    QString m_source;
    const CardHandler& m_onCard;
    VCard m_card;
    QByteArray m_line; // the buffer each physical line is read into
    int m_cardCount = 0;
    int m_lineCount = 0;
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

// One physical line without its '\n', valid until the next one; false at the end of the file.
// Read into one buffer, grown for the longest line, so that a line costs no allocation.
bool Reader::nextLine(QByteArrayView* line) {
    constexpr qsizetype kInitialBytes = 64 * 1024;
    if (m_device.atEnd())
        return false;
    qsizetype length = 0;
    do {
        if (m_line.size() - length < 2)
            m_line.resize(std::max(m_line.size() * 2, kInitialBytes));
        const qint64 read = m_device.readLine(m_line.data() + length, m_line.size() - length);
        if (read <= 0)
            break;
        length += read;
    } while (m_line.at(length - 1) != '\n' && !m_device.atEnd());
    *line = QByteArrayView(m_line.constData(), length);
    if (line->endsWith('\n'))
        line->chop(1);
    return true;
}

// Joins folded lines (and quoted-printable soft breaks) and hands each whole property line
// to handle() as soon as it is complete; the file is read line by line, so that neither the
// file nor a list of its lines is ever held.
void Reader::readLines() {
    LogicalLine current;
    QByteArrayView line;
    int number = 0;
    qint64 offset = m_device.pos();
    while (nextLine(&line)) {
        ++number;
        const qint64 lineOffset = std::exchange(offset, m_device.pos());
        QByteArrayView physical = line;
        if (number == 1 && physical.startsWith("\xEF\xBB\xBF"))
            physical = physical.sliced(3);
        // An iPhone ends its lines with CR CR LF; no value ends in a bare CR.
        while (physical.endsWith('\r'))
            physical.chop(1);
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
        if (physical.trimmed().isEmpty())
            continue;
        if (current.line > 0)
            handle(property(current), current.line);
        current.text.resize(0); // keeps its room for the next property
        current.line = number;
        current.offset = lineOffset;
        append(current, physical);
    }
    m_lineCount = number;
    if (current.line > 0)
        handle(property(current), current.line);
}

qsizetype Reader::parseParameters(const QByteArray& text, qsizetype at,
                                  VCardProperty* property) const {
    // at is on a ';'; returns the position of the ':' that starts the value, or -1.
    while (at < text.size() && text.at(at) == ';') {
        qsizetype end = at + 1;
        while (end < text.size() && text.at(end) != '=' && text.at(end) != ';' &&
               text.at(end) != ':')
            ++end;
        const QString name = upperName(QByteArrayView(text).sliced(at + 1, end - at - 1));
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
                    if (c != ',')
                        break;
                } else {
                    value.append(c);
                }
            }
            if (end == text.size())
                return -1;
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
    while (at < text.size() && text.at(at) != ';' && text.at(at) != ':')
        ++at;
    VCardProperty property;
    property.line = logical.line;
    const QString fullName = upperName(QByteArrayView(text).first(at));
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
    const QByteArrayView value = QByteArrayView(text).sliced(colon + 1);
    property.binary = isBinary(property, value);
    property.value = decodedValue(value, property, logical);
    return property;
}

QString Reader::decodedValue(QByteArrayView value, const VCardProperty& property,
                             const LogicalLine& logical) const {
    if (property.binary) {
        const QByteArrayView data = value.sliced(value.indexOf(',') + 1);
        return QString::number(QByteArray::fromBase64(data.toByteArray()).size());
    }
    const bool quotedPrintable = encodingOf(property) == QLatin1String("QUOTED-PRINTABLE");
    QByteArray decoded;
    if (quotedPrintable) {
        decoded = quotedPrintableDecoded(value);
        value = decoded;
    }
    const QStringList charsets = property.parameter(QStringLiteral("CHARSET"));
    QString error;
    QString text = decodedText(value, charsets.isEmpty() ? QString() : charsets.first(), &error);
    if (error.isEmpty())
        return text;
    if (charsets.isEmpty() && !quotedPrintable)
        failOnInvalidUtf8(logical, error);
    fail(logical.line, error);
}

// The file's own lines tell where in a folded value the bad byte stands, and the whole file
// whether it is UTF-8 but for that byte. Only on the way to the error, so the file is read
// again here.
void Reader::failOnInvalidUtf8(const LogicalLine& logical, const QString& error) const {
    constexpr qint64 kPieceBytes = 1024 * 1024;
    m_device.seek(0);
    bool fileIsUtf8 = false;
    while (!fileIsUtf8 && !m_device.atEnd())
        fileIsUtf8 = holdsUtf8Sequences(m_device.read(kPieceBytes));
    m_device.seek(logical.offset);
    for (int line = logical.line; !m_device.atEnd(); ++line) {
        const TextProblem invalid = firstInvalidUtf8(m_device.readLine(), fileIsUtf8);
        if (invalid)
            fail(line, invalid.message);
    }
    fail(logical.line, error);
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
        // The list keeps its room for the next card's properties.
        QList<VCardProperty> properties = std::move(m_card.properties);
        properties.clear();
        m_card = VCard{};
        m_card.properties = std::move(properties);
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
    const int binaryLine = lineOfFirstNul(m_device);
    if (binaryLine > 0)
        fail(binaryLine, QStringLiteral("binary data (a NUL byte): this is not a vCard file"));
    readLines();
    if (m_inCard) {
        fail(m_lineCount,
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

void readVCards(QIODevice& device, const QString& sourceName, const CardHandler& onCard) {
    // UTF-16 and UTF-32 files are rare: they are read whole and turned into UTF-8 first.
    if (isWideText(device.peek(4))) {
        TextProblem problem;
        const QByteArray utf8 = utf8Bytes(device.readAll(), &problem);
        if (problem)
            fail(sourceName, problem.line, problem.message);
        readVCards(utf8, sourceName, onCard);
        return;
    }
    Reader(device, sourceName, onCard).read();
}

void readVCards(const QByteArray& data, const QString& sourceName, const CardHandler& onCard) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    readVCards(buffer, sourceName, onCard);
}

QList<VCard> readVCards(const QByteArray& data, const QString& sourceName) {
    QList<VCard> cards;
    readVCards(data, sourceName, [&cards](const VCard& card) { cards.append(card); });
    return cards;
}

} // namespace exchange
