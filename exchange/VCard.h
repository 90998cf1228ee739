#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

// One property of a card, as read: names in upper case, the value decoded to text (quoted-
// printable and the CHARSET undone) but still with its backslash escapes, so that structured
// values can be split first.
struct VCardProperty {
    QString group; // "item1" of item1.TEL
    QString name;
    QList<std::pair<QString, QStringList>> parameters; // name upper case, values as written
    QString value;
    bool binary = false; // base64 or other inline data, not text; value holds its size
    int line = 0;        // where it begins in the file

    QStringList parameter(const QString& name) const;
    QStringList types() const; // TYPE values in lower case, 2.1's bare ones included
};

struct VCard {
    QString version = QStringLiteral("3.0");
    int line = 0; // of BEGIN:VCARD
    QList<VCardProperty> properties;
};

// Splits a structured value (N, ADR) at unescaped ';' and undoes the escapes of each part.
QStringList structuredParts(const QString& value, const QString& version);
// Undoes the text escapes: \n \N \\ \, \; (2.1 only knows \; and \\).
QString unescapedText(const QString& value, const QString& version);
// Undoes the escapes of a parameter value: RFC 6868's ^n, ^' and ^^, and the backslash ones
// that RFC 6350's own LABEL example writes.
QString parameterText(const QString& value);
// ADR's parts (post office box; extended address; street; locality; region; postal code;
// country) as lines: the street lines, "postal code locality, region", the country.
QString addressText(const QStringList& parts);
// The escapes of vCard 3.0 and 4.0 text: backslash, comma, semicolon and line breaks; UTF-8.
QByteArray escapedText(QStringView text);

} // namespace exchange
