#include "Csv.h"

#include "Error.h"
#include "TextDecoding.h"

#include <QBuffer>

#include <algorithm>
#include <utility>

namespace exchange {

namespace {

[[noreturn]] void fail(const QString& source, int line, const QString& message) {
    throw store::Error(QStringLiteral("%1: line %2: %3").arg(source).arg(line).arg(message));
}

// Reads a device in pieces that end at a line's end, so that no character is cut in two.
class LinePieces {
public:
    explicit LinePieces(QIODevice& device)
        : m_device(device) {}

    bool next(QByteArray* piece) {
        constexpr qint64 kPieceBytes = 1024 * 1024;
        *piece = std::exchange(m_rest, {});
        while (!m_device.atEnd()) {
            piece->append(m_device.read(kPieceBytes));
            const qsizetype end = piece->lastIndexOf('\n');
            if (end >= 0) {
                m_rest = piece->sliced(end + 1);
                piece->truncate(end + 1);
                break;
            }
        }
        return !piece->isEmpty();
    }

private:
    QIODevice& m_device;
    QByteArray m_rest;
};

// The separator the first line uses most outside quotes, counted over the file's first pieces
// until that line ends. Separators and quotes are ASCII, so the bytes of UTF-8 text tell.
class SeparatorCount {
public:
    void count(QByteArrayView bytes) {
        for (qsizetype i = 0; i < bytes.size() && !m_done; ++i) {
            const char c = bytes[i];
            if (c == '"') {
                m_quoted = !m_quoted;
            } else if (!m_quoted && c == '\n') {
                m_done = true;
            } else if (!m_quoted) {
                m_commas += c == ',';
                m_semicolons += c == ';';
                m_tabs += c == '\t';
            }
        }
    }
    QChar separator() const {
        if (m_semicolons > m_commas && m_semicolons >= m_tabs)
            return QLatin1Char(';');
        return m_tabs > m_commas ? QLatin1Char('\t') : QLatin1Char(',');
    }

private:
    int m_commas = 0;
    int m_semicolons = 0;
    int m_tabs = 0;
    bool m_quoted = false;
    bool m_done = false;
};

// A spreadsheet runs a cell that begins with one of these as a formula (CSV injection); the
// export writes it after an apostrophe, which makes it text, as OWASP advises. A cell that
// begins with an apostrophe itself gets one too, so that the import can take off exactly the
// apostrophe the export added.
bool needsApostrophe(QStringView field) {
    return !field.isEmpty() && QStringView(u"=+-@\t\r'").contains(field.front());
}

QString withoutAddedApostrophe(const QString& field) {
    const bool added =
        field.startsWith(QLatin1Char('\'')) && needsApostrophe(QStringView(field).sliced(1));
    return added ? field.sliced(1) : field;
}

bool isBlank(const CsvRow& row) {
    return row.fields.size() == 1 && row.fields.first().isEmpty();
}

// The separators and line breaks are ASCII, so they are looked for in the field's UTF-8 bytes,
// which the line needs anyway; the blanks at the ends are Unicode's, looked for in the text.
void appendCsvField(QByteArray& line, QStringView field) {
    const bool apostrophe = needsApostrophe(field);
    const QByteArray utf8 = field.toUtf8();
    const bool quote =
        std::any_of(
            utf8.cbegin(), utf8.cend(),
            [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r' || c == ';'; }) ||
        (!field.isEmpty() && ((!apostrophe && field.front().isSpace()) || field.back().isSpace()));
    if (quote)
        line.append('"');
    if (apostrophe)
        line.append('\'');
    if (quote)
        line.append(QByteArray(utf8).replace('"', "\"\"")).append('"');
    else
        line.append(utf8);
}

// The rows of a text handed over in pieces that end at a line's end.
class RowParser {
public:
    RowParser(QChar separator, const CsvRowHandler& onRow)
        : m_separator(separator)
        , m_onRow(onRow) {}

    void parse(const QString& text);
    void finish(const QString& source);

private:
    qsizetype parseQuoted(QStringView text, qsizetype at);
    void takeField() {
        m_row.fields.append(withoutAddedApostrophe(m_field));
        m_field.clear();
    }
    void endRow() {
        takeField();
        if (!isBlank(m_row))
            m_onRow(m_row);
        m_row = CsvRow{{}, m_line};
    }

    QChar m_separator;
    const CsvRowHandler& m_onRow;
    CsvRow m_row{{}, 1};
    QString m_field;
    bool m_quoted = false;
    int m_line = 1;
    int m_quoteLine = 0;
};

// Plain characters are taken in runs up to the next character that means something.
void RowParser::parse(const QString& text) {
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size()) {
        const QChar c = all.at(i);
        if (m_quoted) {
            i = parseQuoted(all, i);
        } else if (c == QLatin1Char('"') && m_field.isEmpty()) {
            m_quoted = true;
            m_quoteLine = m_line;
            ++i;
        } else if (c == m_separator) {
            takeField();
            ++i;
        } else if (c == QLatin1Char('\n')) {
            ++m_line;
            if (m_field.endsWith(QLatin1Char('\r')))
                m_field.chop(1);
            endRow();
            ++i;
        } else {
            qsizetype end = i + 1;
            while (end < all.size() && all.at(end) != m_separator && all.at(end) != u'\n')
                ++end;
            m_field.append(all.sliced(i, end - i));
            i = end;
        }
    }
}

// From inside a quoted field to its next quote: the field's end, or a doubled quote, which
// never stands at a piece's end, since a piece ends with its line. Returns where to go on.
qsizetype RowParser::parseQuoted(QStringView text, qsizetype at) {
    const qsizetype quote = text.indexOf(QLatin1Char('"'), at);
    const QStringView run = text.sliced(at, (quote < 0 ? text.size() : quote) - at);
    m_line += int(run.count(QLatin1Char('\n')));
    m_field.append(run);
    if (quote < 0)
        return text.size();
    if (quote + 1 < text.size() && text.at(quote + 1) == QLatin1Char('"')) {
        m_field.append(QLatin1Char('"'));
        return quote + 2;
    }
    m_quoted = false;
    return quote + 1;
}

void RowParser::finish(const QString& source) {
    if (m_quoted) {
        fail(source, m_quoteLine,
             QStringLiteral("a quoted field begins here and never ends: a closing \" is missing "
                            "(is the file cut short?)"));
    }
    if (m_field.endsWith(QLatin1Char('\r')))
        m_field.chop(1);
    if (!m_field.isEmpty() || !m_row.fields.isEmpty())
        endRow();
}

} // namespace

CsvFile::CsvFile(QIODevice& device, const QString& sourceName)
    : m_device(&device)
    , m_source(sourceName) {
    // UTF-16 and UTF-32 files are rare: they are read whole and turned into UTF-8 first.
    if (isWideText(device.peek(4))) {
        TextProblem wide;
        m_wide = std::make_unique<QBuffer>();
        m_wide->setData(utf8Bytes(device.readAll(), &wide));
        if (wide)
            fail(m_source, wide.line, wide.message);
        m_wide->open(QIODevice::ReadOnly);
        m_device = m_wide.get();
    }
    m_start = m_device->pos() + (m_device->peek(3) == "\xEF\xBB\xBF" ? 3 : 0);
    checkText();
}

CsvFile::~CsvFile() = default;

// Binary data anywhere refuses the file before a byte that is not UTF-8 does; the sentence on
// that byte tells whether the rest of the file is UTF-8, so the whole file is read first.
void CsvFile::checkText() {
    m_device->seek(m_start);
    LinePieces pieces(*m_device);
    SeparatorCount separators;
    QByteArray piece;
    int lines = 0;
    int nulLine = 0;
    QByteArray invalidPiece; // the piece with the first byte that is not UTF-8
    int linesBeforeInvalid = 0;
    bool fileIsUtf8 = false;
    while (pieces.next(&piece)) {
        separators.count(piece);
        const int nul = nulLine == 0 ? lineOfFirstNul(piece) : 0;
        nulLine = nul > 0 ? lines + nul : nulLine;
        if (invalidPiece.isEmpty() && firstInvalidUtf8(piece, true)) {
            invalidPiece = piece;
            linesBeforeInvalid = lines;
        }
        fileIsUtf8 = fileIsUtf8 || holdsUtf8Sequences(piece);
        lines += int(piece.count('\n'));
    }
    if (nulLine > 0)
        fail(m_source, nulLine, QStringLiteral("binary data (a NUL byte): this is not a CSV file"));
    const TextProblem invalid = firstInvalidUtf8(invalidPiece, fileIsUtf8);
    if (invalid)
        fail(m_source, linesBeforeInvalid + invalid.line, invalid.message);
    m_separator = separators.separator();
}

void CsvFile::readRows(const CsvRowHandler& onRow) const {
    m_device->seek(m_start);
    LinePieces pieces(*m_device);
    RowParser parser(m_separator, onRow);
    QByteArray piece;
    while (pieces.next(&piece))
        parser.parse(QString::fromUtf8(piece));
    parser.finish(m_source);
}

QList<CsvRow> readCsv(const QByteArray& data, const QString& sourceName) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QList<CsvRow> rows;
    CsvFile(buffer, sourceName).readRows([&rows](const CsvRow& row) { rows.append(row); });
    return rows;
}

QByteArray csvLine(const QStringList& fields) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.append(',');
        appendCsvField(line, fields.at(i));
    }
    return line.append("\r\n");
}

} // namespace exchange
