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

} // namespace

bool isYearless(double days) {
    return store::datetime::dateIfSet(days).year() == kYearlessYear;
}

std::optional<double> parseDate(const QString& text) {
    const QRegularExpressionMatch match = datePattern().match(text.trimmed());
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
    if (isYearless(days))
        return date.toString(basic ? QStringLiteral("--MMdd") : QStringLiteral("--MM-dd"));
    const QString dateText =
        date.toString(basic ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd"));
    if (!store::datetime::hasTimeOfDay(days))
        return dateText;
    const QTime time = store::datetime::timeOfDay(days);
    return dateText + QLatin1Char('T') +
           time.toString(basic ? QStringLiteral("HHmmss") : QStringLiteral("HH:mm:ss"));
}

} // namespace exchange::datetext
