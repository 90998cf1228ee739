#pragma once

#include "ContactRecord.h"
#include "ContactTable.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QTime>

#include <functional>

namespace store {
class Connection;
}

namespace exchange {

struct UpcomingItem {
    enum class Kind { Birthday, Event, LoanDue, LoanOverdue };

    QDate date;
    Kind kind = Kind::Birthday;
    QString contact; // the contact's name; for a loan the one it is lent to
    QString what;    // the event's text, the loan's item
    QTime time;      // an event's time of day, when it has one
    int age = -1;    // the age a birthday turns; -1 without a birth year
};

// The day a birthday falls on in a year: 29 February falls on 28 February in common years,
// as the event scan alerts it.
QDate birthdayIn(const QDate& birthDate, int year);

// Birthdays, dated events and loans due from today to the day before today + days, and the
// loans overdue before today, in date order (birthdays, then events, then loans on one day).
QList<UpcomingItem> upcomingItems(const QList<ContactRecord>& contacts,
                                  const QList<LoanRecord>& loans, const QDate& today, int days);

// One line each: "2026-12-24  birthday  Ana Petrova turns 40"; or tab-separated fields: date,
// kind (birthday, event, loan-due, loan-overdue), contact, what, time, age.
QString upcomingText(const QList<UpcomingItem>& items);
QString upcomingTsv(const QList<UpcomingItem>& items);

enum class UpcomingFormat { Text, Tsv };

// The same lines from the file, handed to write as UTF-8 in pieces of some 64 KB. Each table is
// read once, in pieces of its keys on several readers of the file at once, only the columns the
// list needs, and of a contact only its dates unless something of it falls in the window or is
// lent to it; only what falls in the window is kept, a few bytes an item with its texts, and
// sorted.
void writeUpcoming(store::Connection& connection, const QDate& today, int days,
                   UpcomingFormat format, const std::function<void(const QByteArray&)>& write);

} // namespace exchange
