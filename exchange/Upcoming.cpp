#include "Upcoming.h"

#include "DateText.h"

#include "DateTime.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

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

void addBirthday(const ContactRecord& contact, const QDate& today, const QDate& end,
                 QList<UpcomingItem>* items) {
    const QDate birth = store::datetime::calendarDate(contact.rd);
    if (contact.rd == 0 || !birth.isValid()) {
        return;
    }
    QDate day = birthdayIn(birth, today.year());
    if (day < today) {
        day = birthdayIn(birth, today.year() + 1);
    }
    if (day >= end) {
        return;
    }
    // No age for a birthday without a year, nor for a birth date still to come.
    const int years = day.year() - birth.year();
    const int age = datetext::isYearless(contact.rd) || years < 0 ? -1 : years;
    items->append({day, Kind::Birthday, contact.displayName(), QString(), QTime(), age});
}

void addEvents(const ContactRecord& contact, const QDate& today, const QDate& end,
               QList<UpcomingItem>* items) {
    for (int i = 0; i < kEventCount; ++i) {
        const double value = contact.timers[i];
        const QDate day = store::datetime::calendarDate(value);
        if (value == 0 || day < today || day >= end) {
            continue;
        }
        const QTime time =
            store::datetime::hasTimeOfDay(value) ? store::datetime::timeOfDay(value) : QTime();
        items->append({day, Kind::Event, contact.displayName(), contact.texts[i], time, -1});
    }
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
    const QDate end = today.addDays(days);
    QList<UpcomingItem> items;
    for (const ContactRecord& contact : contacts) {
        addBirthday(contact, today, end, &items);
        addEvents(contact, today, end, &items);
    }
    const QHash<qint64, QString> names = contactNames(contacts);
    for (const LoanRecord& loan : loans) {
        const QDate due = store::datetime::calendarDate(loan.dueBack);
        if (loan.dueBack == 0 || !due.isValid() || due >= end) {
            continue;
        }
        items.append({due, due < today ? Kind::LoanOverdue : Kind::LoanDue,
                      names.value(loan.clientId), loan.what, QTime(), -1});
    }
    std::stable_sort(items.begin(), items.end(), [](const UpcomingItem& a, const UpcomingItem& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        return int(a.kind) < int(b.kind);
    });
    return items;
}

QString upcomingText(const QList<UpcomingItem>& items) {
    QString text;
    for (const UpcomingItem& item : items) {
        text += QStringLiteral("%1  %2  %3\n")
                    .arg(item.date.toString(Qt::ISODate), kindName(item.kind).leftJustified(12),
                         lineText(item));
    }
    return text;
}

QString upcomingTsv(const QList<UpcomingItem>& items) {
    const auto field = [](QString text) {
        return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    };
    QString text;
    for (const UpcomingItem& item : items) {
        text += QStringList{item.date.toString(Qt::ISODate),
                            kindName(item.kind),
                            field(item.contact),
                            field(item.what),
                            item.time.isValid() ? item.time.toString(QStringLiteral("HH:mm"))
                                                : QString(),
                            item.age < 0 ? QString() : QString::number(item.age)}
                    .join(QLatin1Char('\t')) +
                QLatin1Char('\n');
    }
    return text;
}

} // namespace exchange
