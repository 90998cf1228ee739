#include "TextDecoding.h"

#include <QStringConverter>
#include <QStringDecoder>

namespace exchange {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The length of the valid UTF-8 sequence that begins at `at`, 0 when the bytes there are none:
// overlong forms, surrogates and code points beyond U+10FFFF are not valid.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Where a decoded text breaks: a surrogate without its pair, or the mark a decoder leaves for
// bytes it could not read; -1 when nowhere.
qsizetype firstBrokenCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate() || c == QChar::ReplacementCharacter)
            return i;
    }
    return -1;
}

} // namespace

int lineOfFirstNul(const QByteArray& data) {
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0)
        return 0;
    return int(QByteArrayView(data.constData(), nul).count('\n')) + 1;
}

bool isWideText(QByteArrayView start) {
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(start);
    return encoding && *encoding != QStringConverter::Utf8;
}

bool holdsUtf8Sequences(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0xC2 && sequenceLength(bytes, i) > 1)
            return true;
    return false;
}

QByteArray utf8Bytes(const QByteArray& data, TextProblem* problem) {
    const std::optional<QStringConverter::Encoding> encoding =
        QStringConverter::encodingForData(data);
    if (!encoding || *encoding == QStringConverter::Utf8)
        return data;
    // Stateless: a sequence cut short at the end is an error, not kept for more input. The
    // byte-order mark is dropped.
    QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder(data);
    // The decoder passes unpaired surrogates and code points beyond U+10FFFF as broken pairs.
    const qsizetype broken = firstBrokenCharacter(text);
    if (broken >= 0 && (decoder.hasError() || text.at(broken).isSurrogate())) {
        problem->line = int(QStringView(text).left(broken).count(QLatin1Char('\n'))) + 1;
        problem->message = QStringLiteral("the text is not valid %1, which its byte-order mark "
                                          "names")
                               .arg(QLatin1String(QStringConverter::nameForEncoding(*encoding)));
    }
    return text.toUtf8();
}

TextProblem firstInvalidUtf8(QByteArrayView bytes, bool fileIsUtf8) {
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype length = sequenceLength(bytes, at);
        if (length == 0)
            break;
        at += length;
    }
    if (at >= bytes.size())
        return {};
    const qsizetype lineStart = bytes.first(at).lastIndexOf('\n') + 1;
    constexpr qsizetype kShownCharacters = 20;
    const QString before =
        QString::fromUtf8(bytes.sliced(lineStart, at - lineStart)).right(kShownCharacters);
    const QString where = before.isEmpty() ? QStringLiteral("at the start of the line")
                                           : QStringLiteral("after \"%1\"").arg(before);
    const QString advice = fileIsUtf8 ? QStringLiteral(", though the rest of the file is: mend or "
                                                       "remove that byte")
                                      : QStringLiteral(": if the file is in another character set, "
                                                       "save it as UTF-8");
    const QString byte =
        QString::number(static_cast<unsigned char>(bytes[at]), 16).toUpper().rightJustified(2, '0');
    return {int(bytes.first(at).count('\n')) + 1,
            QStringLiteral("the byte 0x%1 %2 is not valid UTF-8%3").arg(byte, where, advice)};
}

QByteArray quotedPrintableDecoded(QByteArrayView data) {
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

QString decodedText(QByteArrayView bytes, const QString& charset, QString* error) {
    const bool utf8 =
        charset.isEmpty() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (utf8 && isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder =
        utf8 ? QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
             : QStringDecoder(charset.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        *error = QStringLiteral("the character set \"%1\" is not known").arg(charset);
        return {};
    }
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    const TextProblem invalid =
        utf8 ? firstInvalidUtf8(bytes, holdsUtf8Sequences(bytes)) : TextProblem{};
    *error = invalid ? invalid.message
                     : QStringLiteral("the text is not valid %1; save the file as UTF-8, or name "
                                      "its character set")
                           .arg(utf8 ? QStringLiteral("UTF-8") : charset);
    return {};
}

} // namespace exchange
