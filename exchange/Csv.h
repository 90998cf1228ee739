#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

struct CsvRow {
    QStringList fields;
    int line = 0; // where the row begins
};

// RFC 4180 rows: quoted fields may hold separators, quotes ("") and line breaks; UTF-8 with or
// without a byte-order mark, or UTF-16 or UTF-32 with one; the separator (comma, semicolon or
// tab) is the one the first line uses most outside quotes. Blank lines are skipped. The
// apostrophe csvLine puts before a field is taken off again. Fails with store::Error naming
// sourceName and the line for binary data, text that is not valid and a quote that never
// closes.
QList<CsvRow> readCsv(const QByteArray& data, const QString& sourceName);

// One CRLF-terminated row, comma-separated; a field is quoted when it holds a comma, a quote,
// a line break or blanks at either end. A field that a spreadsheet would run as a formula (it
// begins with =, +, -, @, a tab or a CR), or that begins with an apostrophe, is written after
// an apostrophe.
QByteArray csvLine(const QStringList& fields);

} // namespace exchange
