#include "FormatSettings.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace store {

namespace {

// A date-time value carries no time zone, so the zone part of the locale's time format goes.
QString withoutTimeZone(QString pattern) {
    static const QRegularExpression zone(QStringLiteral("\\s*t+"));
    return pattern.remove(zone).trimmed();
}

struct Formats {
    QString shortDate;
    QString longDate;
    QString longTime;

    static Formats system() {
        const QLocale locale = QLocale::system();
        return {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
                withoutTimeZone(locale.timeFormat(QLocale::LongFormat))};
    }
};

Formats& formats() {
    static Formats current = Formats::system();
    return current;
}

} // namespace

QString FormatSettings::shortDateFormat() {
    return formats().shortDate;
}

QString FormatSettings::shortDateText(const QDate& date) {
    return date.isValid() ? QLocale().toString(date, shortDateFormat()) : QString();
}

QString FormatSettings::longDateFormat() {
    return formats().longDate;
}

QString FormatSettings::longTimeFormat() {
    return formats().longTime;
}

void FormatSettings::setShortDateFormat(const QString& pattern) {
    formats().shortDate = pattern;
}

void FormatSettings::setLongDateFormat(const QString& pattern) {
    formats().longDate = pattern;
}

void FormatSettings::setLongTimeFormat(const QString& pattern) {
    formats().longTime = pattern;
}

void FormatSettings::resetToSystem() {
    formats() = Formats::system();
}

} // namespace store
