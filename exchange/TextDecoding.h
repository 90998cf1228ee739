#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

// The 1-based line of the first NUL byte, 0 when there is none: text files have none.
int lineOfFirstNul(const QByteArray& data);

// Undoes quoted-printable (=XX); soft line breaks are joined before.
QByteArray quotedPrintableDecoded(const QByteArray& data);

// Text in the named character set, UTF-8 when none is named. Bytes that are not valid in it
// leave a sentence in *error that says so and how to mend it.
QString decodedText(const QByteArray& bytes, const QString& charset, QString* error);

} // namespace exchange
