#pragma once

#include "Upcoming.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

// The lines of the upcoming list, as text or tab-separated, written from their parts.
namespace exchange::upcoming {

constexpr int kNoTime = -1;

// One line's parts, its texts in UTF-8.
struct LineParts {
    QByteArrayView date;
    UpcomingItem::Kind kind;
    QByteArrayView contact;
    QByteArrayView what;
    int msecs; // the time of day, or kNoTime
    int age;
};

// The ISO 8601 text of a day, kept for the next line: a list in date order asks for each day many
// times in a row. Every listed day has a year of 1 to 9999, the range of the file's dates.
class DayText {
public:
    QByteArrayView of(const QDate& date);

private:
    QDate m_date;
    QByteArray m_text;
};

// Appends the line to out.
using LineWriter = void (*)(QByteArray& out, const LineParts& line);

LineWriter lineWriter(UpcomingFormat format);

} // namespace exchange::upcoming
