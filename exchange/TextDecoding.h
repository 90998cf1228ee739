#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace exchange {

// A place in a text that is wrong: its 1-based line and a sentence on what is wrong there.
struct TextProblem {
    int line = 0; // 0 when nothing is wrong
    QString message;

    explicit operator bool() const { return line > 0; }
};

// The 1-based line of the first NUL byte, 0 when there is none: text files have none.
int lineOfFirstNul(const QByteArray& data);

// A file in UTF-16 or UTF-32, as its byte-order mark says, as UTF-8 without the mark; any other
// file as it is. Text that is not valid in the encoding its mark names leaves *problem set.
QByteArray utf8Bytes(const QByteArray& data, TextProblem* problem);

// Whether the file's start shows the byte-order mark of UTF-16 or UTF-32.
bool isWideText(QByteArrayView start);

// Whether the text writes any character beyond ASCII as UTF-8 does: then a byte that is not
// valid is a damaged spot, not the mark of another character set.
bool holdsUtf8Sequences(QByteArrayView bytes);

// The first byte of bytes that is not valid UTF-8, with its line counted from the start of
// bytes. The sentence names the byte and the text before it on its line, and tells a file that
// is UTF-8 but for that byte (fileIsUtf8) from one in another character set.
TextProblem firstInvalidUtf8(QByteArrayView bytes, bool fileIsUtf8);

// Undoes quoted-printable (=XX); soft line breaks are joined before.
QByteArray quotedPrintableDecoded(QByteArrayView data);

// Text in the named character set, UTF-8 when none is named. Bytes that are not valid in it
// leave a sentence in *error that says so and how to mend it.
QString decodedText(QByteArrayView bytes, const QString& charset, QString* error);

} // namespace exchange
