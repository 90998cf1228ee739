#include "Csv.h"

#include "Error.h"
#include "TextDecoding.h"

#include <algorithm>

namespace exchange {

namespace {

[[noreturn]] void fail(const QString& source, int line, const QString& message) {
    throw store::Error(QStringLiteral("%1: line %2: %3").arg(source).arg(line).arg(message));
}

QString decodedFile(const QByteArray& data, const QString& source) {
    TextProblem wide;
    const QByteArray utf8 = utf8Bytes(data, &wide);
    if (wide)
        fail(source, wide.line, wide.message);
    const int binaryLine = lineOfFirstNul(utf8);
    if (binaryLine > 0) {
        fail(source, binaryLine,
             QStringLiteral("binary data (a NUL byte): this is not a CSV file"));
    }
    const QByteArray body = utf8.startsWith("\xEF\xBB\xBF") ? utf8.mid(3) : utf8;
    QString error;
    QString text = decodedText(body, QString(), &error);
    if (error.isEmpty())
        return text;
    const TextProblem invalid = firstInvalidUtf8(body, holdsUtf8Sequences(body));
    fail(source, invalid ? invalid.line : 1, error);
}

QChar separatorOf(const QString& text) {
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('\n')) {
            break;
        } else if (!quoted) {
            commas += c == QLatin1Char(',');
            semicolons += c == QLatin1Char(';');
            tabs += c == QLatin1Char('\t');
        }
    }
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    return tabs > commas ? QLatin1Char('\t') : QLatin1Char(',');
}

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

} // namespace

QList<CsvRow> readCsv(const QByteArray& data, const QString& sourceName) {
    const QString text = decodedFile(data, sourceName);
    const QChar separator = separatorOf(text);
    QList<CsvRow> rows;
    CsvRow row{{}, 1};
    QString field;
    bool quoted = false;
    int line = 1;
    int quoteLine = 0;
    const auto takeField = [&] {
        row.fields.append(withoutAddedApostrophe(field));
        field.clear();
    };
    const auto endRow = [&] {
        takeField();
        if (!isBlank(row)) {
            rows.append(row);
        }
        row = CsvRow{{}, line};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            ++line;
        if (quoted) {
            if (c != QLatin1Char('"')) {
                field.append(c);
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field.append(c);
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            quoteLine = line;
        } else if (c == separator) {
            takeField();
        } else if (c == QLatin1Char('\n')) {
            if (field.endsWith(QLatin1Char('\r')))
                field.chop(1);
            endRow();
        } else {
            field.append(c);
        }
    }
    if (quoted) {
        fail(sourceName, quoteLine,
             QStringLiteral("a quoted field begins here and never ends: a closing \" is missing "
                            "(is the file cut short?)"));
    }
    if (field.endsWith(QLatin1Char('\r')))
        field.chop(1);
    if (!field.isEmpty() || !row.fields.isEmpty())
        endRow();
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
