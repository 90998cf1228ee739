#pragma once

#include <QString>

class QDate;

namespace store {

// The day.month.year pattern of Trelvo's date formats, of the date entries and of the loans' due
// date, which shows the same whatever the locale.
inline constexpr char kDayMonthYear[] = "dd.MM.yyyy";

// The program-wide date and time formats (Qt patterns) used to show date-time values through
// their fields. They start from the system locale's short formats; Trelvo sets its own.
class FormatSettings {
public:
    static QString shortDateFormat();
    static QString longDateFormat();
    static QString longTimeFormat();
    // A date in the short format of the locale; a null date gives an empty text.
    static QString shortDateText(const QDate& date);

    static void setShortDateFormat(const QString& pattern);
    static void setLongDateFormat(const QString& pattern);
    static void setLongTimeFormat(const QString& pattern);
    // Back to the system's formats, e.g. after the user changed the regional settings.
    static void resetToSystem();
};

} // namespace store
