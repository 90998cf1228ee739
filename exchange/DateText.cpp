#include "DateText.h"

#include "DateTime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace exchange::datetext {

namespace {

const QRegularExpression& datePattern() {
    static const QRegularExpression pattern(QStringLiteral(
        R"re(^(?:(\d{4})-?(\d{2})-?(\d{2})|(\d{2})\.(\d{2})\.(\d{4})|--(\d{2})-?(\d{2})))re"
        R"re((?:[T ](\d{2}):?(\d{2})(?::?(\d{2})(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?)?$)re"));
    return pattern;
}

int number(const QRegularExpressionMatch& match, int group) {
    return match.captured(group).toInt();
}

const QRegularExpression& slashPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"re(^(\d{1,2})/(\d{1,2})/(\d{4})$)re"));
    return pattern;
}

QDate dateOf(const QRegularExpressionMatch& match) {
    if (match.hasCaptured(1))
        return QDate(number(match, 1), number(match, 2), number(match, 3));
    if (match.hasCaptured(4))
        return QDate(number(match, 6), number(match, 5), number(match, 4));
    return QDate(kYearlessYear, number(match, 7), number(match, 8));
}

// Exports write millions of dates, which QDate::toString formats far more slowly than this, with
// the same digits: zero-padded, the year (1 to 9999, as stored values go) to four.
void appendDigits(QString& text, int value, int width) {
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        text.append(QLatin1Char('0'));
    while (count > 0)
        text.append(QLatin1Char(digits[--count]));
}

void appendSeparator(QString& text, bool basic, QLatin1Char separator) {
    if (!basic)
        text.append(separator);
}

// 19850412 or 1985-04-12, the forms the exports write, read without the pattern: an import
// reads a date for nearly every contact. Anything else is left to the pattern.
std::optional<QDate> plainDate(QStringView text) {
    const bool dashed = text.size() == 10 && text.at(4) == u'-' && text.at(7) == u'-';
    if (text.size() != 8 && !dashed)
        return std::nullopt;
    int digits[8];
    int count = 0;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits[count++] = c.unicode() - u'0';
        else if (!dashed || c != u'-')
            return std::nullopt;
    if (count != 8)
        return std::nullopt;
    const auto number = [&](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    return QDate(number(0, 4), number(4, 2), number(6, 2));
}

} // namespace

bool isYearless(double days) {
    return store::datetime::dateIfSet(days).year() == kYearlessYear;
}

std::optional<double> parseDate(const QString& text) {
    const QString trimmed = text.trimmed();
    const std::optional<QDate> plain = plainDate(trimmed);
    if (plain) {
        if (!plain->isValid())
            return std::nullopt;
        return store::datetime::fromDate(*plain);
    }
    const QRegularExpressionMatch match = datePattern().match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date = dateOf(match);
    if (!date.isValid())
        return std::nullopt;
    if (!match.hasCaptured(9))
        return store::datetime::fromDate(date);
    const QTime time(number(match, 9), number(match, 10), number(match, 11));
    if (!time.isValid())
        return std::nullopt;
    return store::datetime::fromDateTime(QDateTime(date, time));
}

std::optional<double> parseSlashDate(const QString& text, SlashOrder order) {
    const QRegularExpressionMatch match = slashPattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool dayFirst = order == SlashOrder::DayFirst;
    const QDate date(number(match, 3), number(match, dayFirst ? 2 : 1),
                     number(match, dayFirst ? 1 : 2));
    if (!date.isValid())
        return std::nullopt;
    return store::datetime::fromDate(date);
}

std::optional<SlashOrder> slashOrderOf(const QString& text) {
    const QRegularExpressionMatch match = slashPattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    constexpr int kMonths = 12;
    const bool dayFirst = number(match, 1) > kMonths && number(match, 2) <= kMonths;
    const bool monthFirst = number(match, 2) > kMonths && number(match, 1) <= kMonths;
    if (dayFirst == monthFirst)
        return std::nullopt;
    return dayFirst ? SlashOrder::DayFirst : SlashOrder::MonthFirst;
}

QString formatDate(double days, Style style) {
    const bool basic = style == Style::Basic;
    const QDate date = store::datetime::calendarDate(days);
    if (!date.isValid())
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day); // one calendar computation, not one for each part
    const bool yearless = year == kYearlessYear;
    QString text;
    text.reserve(19);
    if (yearless) {
        text.append(QLatin1String("--"));
    } else {
        appendDigits(text, year, 4);
        appendSeparator(text, basic, QLatin1Char('-'));
    }
    appendDigits(text, month, 2);
    appendSeparator(text, basic, QLatin1Char('-'));
    appendDigits(text, day, 2);
    if (yearless || !store::datetime::hasTimeOfDay(days))
        return text;
    const QTime time = store::datetime::timeOfDay(days);
    text.append(QLatin1Char('T'));
    appendDigits(text, time.hour(), 2);
    appendSeparator(text, basic, QLatin1Char(':'));
    appendDigits(text, time.minute(), 2);
    appendSeparator(text, basic, QLatin1Char(':'));
    appendDigits(text, time.second(), 2);
    return text;
}

} // namespace exchange::datetext
