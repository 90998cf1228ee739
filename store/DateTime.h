#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVariant>

// Date-time values: a double day count from 30 December 1899 (day 0), the fraction being the
// time of day. 0 and null mean "not set". The calendar date is the whole-day part truncated
// toward zero; the time of day is the absolute fraction (-1.25 is 29 December 1899, 06:00).
namespace store::datetime {

constexpr qint64 kJulianDayOfDayZero = 2415019; // 30 December 1899

QDate calendarDate(double value);
// The calendar date of a value that is set: 0 gives a null date, as does a value outside the
// calendar.
QDate dateIfSet(double value);
QTime timeOfDay(double value);
bool hasTimeOfDay(double value);
QDateTime toLocalDateTime(double value);

double fromDate(const QDate& date);
double fromDateTime(const QDateTime& localDateTime);
// A number as it stands, a QDate or a local QDateTime; null and anything else give 0 ("not set")
// and false in *ok.
double fromVariant(const QVariant& value, bool* ok = nullptr);

// The value moved to another calendar date, keeping its time of day.
double withDate(double value, const QDate& date);

// The whole day count of a value (toward zero); the Julian day is this plus kJulianDayOfDayZero.
// Values that are not finite or lie outside the calendar's range give false.
bool wholeDays(double value, qint64* days);

double addDays(double value, int days);

} // namespace store::datetime
