#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QBuffer;
class QIODevice;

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

// The same rows from a device open for reading, handed over one by one, so that neither the
// file nor its rows are ever held whole. The checks that refuse the whole file (binary data,
// text that is not valid) are made over its bytes, in pieces, when it is opened; the rows can
// then be read as often as asked, each time from the start, and a quote that never closes fails
// at the end of each reading.
using CsvRowHandler = std::function<void(const CsvRow&)>;
class CsvFile {
public:
    CsvFile(QIODevice& device, const QString& sourceName);
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    void readRows(const CsvRowHandler& onRow) const;

private:
    void checkText();

    QIODevice* m_device;
    std::unique_ptr<QBuffer> m_wide; // the text of a UTF-16 or UTF-32 file, as UTF-8
    QString m_source;
    qint64 m_start = 0; // after the byte-order mark
    QChar m_separator = QLatin1Char(',');
};

// One CRLF-terminated row, comma-separated; a field is quoted when it holds a comma, a quote,
// a line break or blanks at either end. A field that a spreadsheet would run as a formula (it
// begins with =, +, -, @, a tab or a CR), or that begins with an apostrophe, is written after
// an apostrophe.
QByteArray csvLine(const QStringList& fields);

} // namespace exchange
