#include "DateEntryFormat.h"

#include "FormatSettings.h"

#include <QLocale>

#include <algorithm>

namespace widgets {
namespace {

constexpr QChar kBlank = u'_';

qsizetype runLength(const QString& text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && text.at(end) == text.at(from))
        ++end;
    return end - from;
}

bool isNumericRun(QChar letter, qsizetype length) {
    if (letter == u'd' || letter == u'M')
        return length <= 2;
    return letter == u'y' && (length == 2 || length == 4);
}

} // namespace

TypedDate readTypedDate(const QString& text, const QString& pattern) {
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {DateEntry::Empty, {}};
    const QDate date = QDate::fromString(text, pattern);
    if (!date.isValid())
        return {DateEntry::Invalid, {}};
    return {DateEntry::Date, date};
}

DateEntryFormat& DateEntryFormat::instance() {
    static DateEntryFormat format;
    return format;
}

DateEntryFormat::DateEntryFormat() {
    recompute();
}

void DateEntryFormat::recompute() {
    m_pattern = entryPatternOf(store::FormatSettings::shortDateFormat());
    m_inputMask = inputMaskOf(m_pattern);
    m_firstDayOfWeek = QLocale::system().firstDayOfWeek();
    emit changed();
}

QString DateEntryFormat::entryPatternOf(const QString& displayPattern) {
    QString pattern;
    for (qsizetype i = 0; i < displayPattern.size();) {
        const QChar letter = displayPattern.at(i);
        const qsizetype length = runLength(displayPattern, i);
        if (letter.isLetter() && !isNumericRun(letter, length))
            return displayPattern;
        const bool widen = (letter == u'd' || letter == u'M') && length == 1;
        pattern += widen ? QString(2, letter) : displayPattern.mid(i, length);
        i += length;
    }
    return pattern;
}

QString DateEntryFormat::inputMaskOf(const QString& entryPattern) {
    if (entryPattern.contains(u'\''))
        return {};
    QString mask;
    for (qsizetype i = 0; i < entryPattern.size();) {
        const QChar letter = entryPattern.at(i);
        const qsizetype length = runLength(entryPattern, i);
        if (letter.isLetter() && !isNumericRun(letter, length))
            return {};
        for (qsizetype k = 0; k < length; ++k)
            mask += letter.isLetter() ? QStringLiteral("9") : QStringLiteral("\\") + letter;
        i += length;
    }
    return mask + u';' + kBlank;
}

} // namespace widgets
