#include "TextDecoding.h"

#include <QStringDecoder>

namespace exchange {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

int lineOfFirstNul(const QByteArray& data) {
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0) {
        return 0;
    }
    return int(QByteArrayView(data.constData(), nul).count('\n')) + 1;
}

QByteArray quotedPrintableDecoded(const QByteArray& data) {
    QByteArray bytes;
    bytes.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const int high = data.at(i) == '=' && i + 2 < data.size() ? hexValue(data.at(i + 1)) : -1;
        const int low = high < 0 ? -1 : hexValue(data.at(i + 2));
        if (low < 0) {
            bytes.append(data.at(i));
            continue;
        }
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    return bytes;
}

QString decodedText(const QByteArray& bytes, const QString& charset, QString* error) {
    const bool utf8 =
        charset.isEmpty() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (utf8 && isAscii(bytes)) {
        return QString::fromLatin1(bytes);
    }
    QStringDecoder decoder(utf8 ? "UTF-8" : charset.toLatin1().constData());
    if (!decoder.isValid()) {
        *error = QStringLiteral("the character set \"%1\" is not known").arg(charset);
        return {};
    }
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("the text is not valid %1; save the file as UTF-8, or name its "
                                "character set")
                     .arg(utf8 ? QStringLiteral("UTF-8") : charset);
        return {};
    }
    return text;
}

} // namespace exchange
