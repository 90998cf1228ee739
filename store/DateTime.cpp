#include "DateTime.h"

#include <cmath>

namespace store::datetime {

namespace {

constexpr qint64 kMSecsPerDay = 86400000;
// 1 January 0001 and 31 December 9999, the calendar range a value may name.
constexpr double kFirstDay = -693593;
constexpr double kLastDay = 2958465;

// The time of day in whole milliseconds; a fraction that rounds up to a full day stays on its day.
qint64 msecsOfDay(double value) {
    const double fraction = std::fabs(value - std::trunc(value));
    return std::min<qint64>(std::llround(fraction * kMSecsPerDay), kMSecsPerDay - 1);
}

double compose(qint64 days, double fraction) {
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

} // namespace

bool wholeDays(double value, qint64* days) {
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    if (whole < kFirstDay || whole > kLastDay)
        return false;
    *days = qint64(whole);
    return true;
}

QDate calendarDate(double value) {
    qint64 days = 0;
    if (!wholeDays(value, &days))
        return {};
    return QDate::fromJulianDay(days + kJulianDayOfDayZero);
}

QDate dateIfSet(double value) {
    return value == 0 ? QDate() : calendarDate(value);
}

QTime timeOfDay(double value) {
    qint64 days = 0;
    if (!wholeDays(value, &days))
        return {};
    return QTime::fromMSecsSinceStartOfDay(int(msecsOfDay(value)));
}

bool hasTimeOfDay(double value) {
    qint64 days = 0;
    return wholeDays(value, &days) && msecsOfDay(value) != 0;
}

QDateTime toLocalDateTime(double value) {
    const QDate date = calendarDate(value);
    if (!date.isValid())
        return {};
    return QDateTime(date, timeOfDay(value));
}

double fromDate(const QDate& date) {
    return double(date.toJulianDay() - kJulianDayOfDayZero);
}

double fromDateTime(const QDateTime& localDateTime) {
    const QDateTime local = localDateTime.toLocalTime();
    const qint64 days = local.date().toJulianDay() - kJulianDayOfDayZero;
    return compose(days, double(local.time().msecsSinceStartOfDay()) / kMSecsPerDay);
}

double fromVariant(const QVariant& value, bool* ok) {
    bool unused = false;
    bool& converted = ok ? *ok : unused;
    converted = !value.isNull();
    if (!converted)
        return 0;
    if (value.metaType().id() == QMetaType::QDateTime)
        return fromDateTime(value.toDateTime());
    if (value.metaType().id() == QMetaType::QDate)
        return fromDate(value.toDate());
    const double days = value.toDouble(&converted);
    return converted ? days : 0;
}

double withDate(double value, const QDate& date) {
    return compose(date.toJulianDay() - kJulianDayOfDayZero, std::fabs(value - std::trunc(value)));
}

double addDays(double value, int days) {
    qint64 whole = 0;
    if (!wholeDays(value, &whole))
        return value + days;
    // The time of day is carried along; for values before day 0 the fraction counts backwards.
    return compose(whole + days, std::fabs(value - std::trunc(value)));
}

} // namespace store::datetime
