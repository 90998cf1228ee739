#include "Upcoming.h"

#include "DateText.h"

#include "Connection.h"
#include "DateTime.h"
#include "Schema.h"
#include "Statement.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace exchange {

namespace {

using Kind = UpcomingItem::Kind;

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Birthday:
        return QStringLiteral("birthday");
    case Kind::Event:
        return QStringLiteral("event");
    case Kind::LoanDue:
        return QStringLiteral("loan-due");
    case Kind::LoanOverdue:
        return QStringLiteral("loan-overdue");
    }
    return {};
}

struct Window {
    QDate today;
    QDate end; // the first day after it
};

// The day in the window that the birthday falls on, or an invalid date.
QDate birthdayDay(double rd, const Window& window) {
    const QDate birth = store::datetime::calendarDate(rd);
    if (rd == 0 || !birth.isValid()) {
        return {};
    }
    QDate day = birthdayIn(birth, window.today.year());
    if (day < window.today) {
        day = birthdayIn(birth, window.today.year() + 1);
    }
    return day < window.end ? day : QDate();
}

QDate eventDay(double value, const Window& window) {
    const QDate day = store::datetime::calendarDate(value);
    return value == 0 || day < window.today || day >= window.end ? QDate() : day;
}

// Whether any of the values is an event in the window, tested on the day counts alone.
bool hasEvents(const std::array<double, kEventCount>& timers, const Window& window) {
    const double first = store::datetime::fromDate(window.today);
    const double after = store::datetime::fromDate(window.end);
    return std::any_of(timers.begin(), timers.end(),
                       [&](double value) { return value >= first && value < after; });
}

// The contact's birthday and events in the window; the contact holds the dates, the name parts
// and the event texts.
void addContactItems(const ContactRecord& contact, const Window& window,
                     QList<UpcomingItem>* items) {
    const QDate birthday = birthdayDay(contact.rd, window);
    if (birthday.isValid()) {
        // No age for a birthday without a year, nor for a birth date still to come.
        const int years = birthday.year() - store::datetime::calendarDate(contact.rd).year();
        const int age = datetext::isYearless(contact.rd) || years < 0 ? -1 : years;
        items->append({birthday, Kind::Birthday, contact.displayName(), QString(), QTime(), age});
    }
    for (int i = 0; i < kEventCount; ++i) {
        const double value = contact.timers[i];
        const QDate day = eventDay(value, window);
        if (!day.isValid()) {
            continue;
        }
        const QTime time =
            store::datetime::hasTimeOfDay(value) ? store::datetime::timeOfDay(value) : QTime();
        items->append({day, Kind::Event, contact.displayName(), contact.texts[i], time, -1});
    }
}

// A loan due before the window ends, the contact's name still to be filled in; nothing for one
// without a due date or due later.
std::optional<UpcomingItem> loanItem(double dueBack, const QString& what, const Window& window) {
    const QDate due = store::datetime::calendarDate(dueBack);
    if (dueBack == 0 || !due.isValid() || due >= window.end) {
        return std::nullopt;
    }
    return UpcomingItem{
        due, due < window.today ? Kind::LoanOverdue : Kind::LoanDue, QString(), what, QTime(), -1};
}

// In date order; on one day birthdays, then events, then loans, each in the order it came.
void sortItems(QList<UpcomingItem>* items) {
    std::stable_sort(items->begin(), items->end(),
                     [](const UpcomingItem& a, const UpcomingItem& b) {
                         if (a.date != b.date) {
                             return a.date < b.date;
                         }
                         return int(a.kind) < int(b.kind);
                     });
}

// The loans due before the window ends, in the order of their keys, with the contact each is
// lent to.
struct DueLoans {
    QList<UpcomingItem> items;
    QList<qint64> clientIds;
};

DueLoans dueLoans(store::Connection& connection, const Window& window) {
    const QString table = QString::fromLatin1(store::schema::kLoansTable);
    store::Statement select(
        connection,
        store::schema::selectSql(
            table,
            {QStringLiteral("date_back"), QStringLiteral("what"), QStringLiteral("client_ID")},
            QStringLiteral("ORDER BY zaemi_ID")),
        table);
    DueLoans loans;
    while (select.step()) {
        std::optional<UpcomingItem> item =
            loanItem(select.column(0).toDouble(), select.column(1).toString(), window);
        if (item) {
            loans.items.append(std::move(*item));
            loans.clientIds.append(select.column(2).toLongLong());
        }
    }
    return loans;
}

// The id, the birthday, the event dates, the names and the event texts, in the order read below.
QStringList scannedColumns() {
    QStringList columns{QStringLiteral("id"), QStringLiteral("rd")};
    for (int i = 1; i <= kEventCount; ++i) {
        columns << QStringLiteral("timer%1").arg(i);
    }
    columns << QStringLiteral("ime") << QStringLiteral("prezime") << QStringLiteral("familia");
    for (int i = 1; i <= kEventCount; ++i) {
        columns << QStringLiteral("ts%1").arg(i);
    }
    return columns;
}

// Reads each contact's dates and, only for a contact with something in the window or with a
// loan in it, its name; its event texts only for the first.
QList<UpcomingItem> contactItems(store::Connection& connection, const Window& window,
                                 const QSet<qint64>& borrowers, QHash<qint64, QString>* names) {
    const QString table = QString::fromLatin1(store::schema::kContactsTable);
    store::Statement select(
        connection,
        store::schema::selectSql(table, scannedColumns(), QStringLiteral("ORDER BY id")), table);
    constexpr int kFirstTimer = 2;
    constexpr int kFirstName = kFirstTimer + kEventCount;
    constexpr int kFirstText = kFirstName + 3;
    QList<UpcomingItem> items;
    ContactRecord contact;
    while (select.step()) {
        const qint64 id = select.column(0).toLongLong();
        contact.rd = select.column(1).toDouble();
        for (int i = 0; i < kEventCount; ++i) {
            contact.timers[i] = select.column(kFirstTimer + i).toDouble();
        }
        const bool borrower = borrowers.contains(id);
        const bool due =
            birthdayDay(contact.rd, window).isValid() || hasEvents(contact.timers, window);
        if (!borrower && !due) {
            continue;
        }
        contact.ime = select.column(kFirstName).toString();
        contact.prezime = select.column(kFirstName + 1).toString();
        contact.familia = select.column(kFirstName + 2).toString();
        if (borrower) {
            names->insert(id, contact.displayName());
        }
        if (due) {
            for (int i = 0; i < kEventCount; ++i) {
                contact.texts[i] = select.column(kFirstText + i).toString();
            }
            addContactItems(contact, window, &items);
        }
    }
    return items;
}

QString lineText(const UpcomingItem& item) {
    const QString contact = nameOrNone(item.contact);
    switch (item.kind) {
    case Kind::Birthday:
        return item.age < 0 ? QStringLiteral("%1 has a birthday").arg(contact)
                            : QStringLiteral("%1 turns %2").arg(contact).arg(item.age);
    case Kind::Event: {
        const QString time =
            item.time.isValid() ? item.time.toString(QStringLiteral("HH:mm ")) : QString();
        return QStringLiteral("%1%2 (%3)").arg(time, item.what, contact);
    }
    case Kind::LoanDue:
    case Kind::LoanOverdue:
        return QStringLiteral("%1, lent to %2").arg(item.what, contact);
    }
    return {};
}

} // namespace

QDate birthdayIn(const QDate& birthDate, int year) {
    const QDate day(year, birthDate.month(), birthDate.day());
    return day.isValid() ? day : QDate(year, 2, 28);
}

QList<UpcomingItem> upcomingItems(const QList<ContactRecord>& contacts,
                                  const QList<LoanRecord>& loans, const QDate& today, int days) {
    const Window window{today, today.addDays(days)};
    QList<UpcomingItem> items;
    for (const ContactRecord& contact : contacts) {
        addContactItems(contact, window, &items);
    }
    const QHash<qint64, QString> names = contactNames(contacts);
    for (const LoanRecord& loan : loans) {
        std::optional<UpcomingItem> item = loanItem(loan.dueBack, loan.what, window);
        if (item) {
            item->contact = names.value(loan.clientId);
            items.append(std::move(*item));
        }
    }
    sortItems(&items);
    return items;
}

QList<UpcomingItem> upcomingItems(store::Connection& connection, const QDate& today, int days) {
    const Window window{today, today.addDays(days)};
    DueLoans loans = dueLoans(connection, window);
    const QSet<qint64> borrowers(loans.clientIds.begin(), loans.clientIds.end());
    QHash<qint64, QString> names;
    QList<UpcomingItem> items = contactItems(connection, window, borrowers, &names);
    for (qsizetype i = 0; i < loans.items.size(); ++i) {
        loans.items[i].contact = names.value(loans.clientIds.at(i));
    }
    items.append(std::move(loans.items));
    sortItems(&items);
    return items;
}

QString upcomingTextLine(const UpcomingItem& item) {
    return QStringLiteral("%1  %2  %3\n")
        .arg(item.date.toString(Qt::ISODate), kindName(item.kind).leftJustified(12),
             lineText(item));
}

QString upcomingTsvLine(const UpcomingItem& item) {
    const auto field = [](QString text) {
        return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    return QStringList{item.date.toString(Qt::ISODate),
                       kindName(item.kind),
                       field(item.contact),
                       field(item.what),
                       item.time.isValid() ? item.time.toString(QStringLiteral("HH:mm"))
                                           : QString(),
                       item.age < 0 ? QString() : QString::number(item.age)}
               .join(QLatin1Char('\t')) +
           QLatin1Char('\n');
}

QString upcomingText(const QList<UpcomingItem>& items) {
    QString text;
    for (const UpcomingItem& item : items) {
        text += upcomingTextLine(item);
    }
    return text;
}

QString upcomingTsv(const QList<UpcomingItem>& items) {
    QString text;
    for (const UpcomingItem& item : items) {
        text += upcomingTsvLine(item);
    }
    return text;
}

} // namespace exchange
