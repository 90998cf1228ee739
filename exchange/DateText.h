#pragma once

#include <QString>

#include <optional>

// Dates as the exchange formats write them, and the stored form of a birthday without a year.
namespace exchange::datetext {

// A birthday known only by day and month is stored in this year: a leap year, so that 29
// February fits, and one no living person was born in. The event scan compares day and month
// alone, so it alerts on its day; the exports write it back without a year.
inline constexpr int kYearlessYear = 1604;

bool isYearless(double days);

// Reads a date or date-time as vCard (2.1, 3.0, 4.0), ISO 8601 and our CSV write it:
// 19850412, 1985-04-12, 12.04.1985, --0412, --04-12, each optionally followed by a time
// (T101500, T10:15:00, with seconds' fraction and zone, which are dropped: the file keeps
// local time). A year-less form gives a date in kYearlessYear. Nothing for anything else.
std::optional<double> parseDate(const QString& text);

// A date written with slashes, as spreadsheets and Outlook's CSV write it in the user's locale:
// 20/01/1991 day first, 1/20/1991 month first.
enum class SlashOrder { DayFirst, MonthFirst };
std::optional<double> parseSlashDate(const QString& text, SlashOrder order);
// The order a slash date must be in: DayFirst when its first number cannot be a month,
// MonthFirst when its second cannot; nothing when either order reads it, or it is none.
std::optional<SlashOrder> slashOrderOf(const QString& text);

enum class Style {
    Basic,    // 19850412, --0412, 19850412T101500: vCard 4.0 and iCalendar
    Extended, // 1985-04-12, --04-12, 1985-04-12T10:15:00: vCard 3.0 and CSV
};
// The date of a day count, with its time of day when it has one; a kYearlessYear date without
// its year.
QString formatDate(double days, Style style);

} // namespace exchange::datetext
