#include "VCard.h"

#include <algorithm>

namespace exchange {

namespace {

bool isVersion21(const QString& version) {
    return version == QLatin1String("2.1");
}

// 2.1 escapes only the semicolon and the backslash; "\n" there is a backslash and an n.
bool isVersion21Escape(QChar c) {
    return c == QLatin1Char(';') || c == QLatin1Char('\\');
}

QChar unescaped(QChar c) {
    return c == QLatin1Char('n') || c == QLatin1Char('N') ? QLatin1Char('\n') : c;
}

QStringList joinedNonEmpty(const QStringList& parts) {
    QStringList result;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            result.append(part);
    return result;
}

} // namespace

QStringList VCardProperty::parameter(const QString& parameterName) const {
    QStringList values;
    for (const auto& [key, list] : parameters)
        if (key == parameterName)
            values.append(list);
    return values;
}

QStringList VCardProperty::types() const {
    QStringList values;
    for (const QString& type : parameter(QStringLiteral("TYPE")))
        values.append(type.toLower());
    return values;
}

QString unescapedText(const QString& value, const QString& version) {
    if (!value.contains(QLatin1Char('\\')))
        return value; // most values: shared, not copied
    const bool version21 = isVersion21(version);
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const bool escape = c == QLatin1Char('\\') && i + 1 < value.size();
        if (escape && (!version21 || isVersion21Escape(value.at(i + 1))))
            text.append(unescaped(value.at(++i)));
        else
            text.append(c);
    }
    return text;
}

QStringList structuredParts(const QString& value, const QString& version) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value.at(i) == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (i == value.size() || value.at(i) == QLatin1Char(';')) {
            parts.append(unescapedText(value.mid(start, i - start), version));
            start = i + 1;
        }
    }
    return parts;
}

QString parameterText(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const QChar next = i + 1 < value.size() ? value.at(i + 1) : QChar();
        const bool caret =
            c == QLatin1Char('^') &&
            (next == QLatin1Char('n') || next == QLatin1Char('\'') || next == QLatin1Char('^'));
        if (!caret) {
            text.append(c);
            continue;
        }
        text.append(next == QLatin1Char('n')    ? QLatin1Char('\n')
                    : next == QLatin1Char('\'') ? QLatin1Char('"')
                                                : QLatin1Char('^'));
        ++i;
    }
    return unescapedText(text, QStringLiteral("4.0"));
}

QString addressText(const QStringList& parts) {
    const auto part = [&](int i) {
        return i < parts.size() ? parts.at(i) : QString();
    };
    QStringList lines = joinedNonEmpty({part(0), part(1), part(2)});
    const QString town = joinedNonEmpty({part(5), part(3)}).join(QLatin1Char(' '));
    lines.append(joinedNonEmpty({town, part(4)}).join(QLatin1String(", ")));
    lines.append(part(6));
    return joinedNonEmpty(lines).join(QLatin1Char('\n'));
}

QByteArray escapedText(QStringView text) {
    // Every character escaped is ASCII, so the escapes are made on the UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    const auto special = [](char c) {
        return c == '\r' || c == '\n' || c == '\\' || c == ',' || c == ';';
    };
    if (std::none_of(utf8.cbegin(), utf8.cend(), special))
        return utf8;
    QByteArray escaped;
    escaped.reserve(utf8.size() + 8);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n')
            continue; // CRLF is one line break
        if (c == '\n' || c == '\r')
            escaped.append("\\n");
        else if (special(c))
            escaped.append('\\').append(c);
        else
            escaped.append(c);
    }
    return escaped;
}

} // namespace exchange
