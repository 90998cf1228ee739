// The upcoming list and the iCalendar export: birthdays with the age they turn (29 February on
// 28 February in common years), dated events, loans due and overdue.

#include "ContactUid.h"
#include "DateText.h"
#include "ICalendar.h"
#include "Upcoming.h"

#include "DateTime.h"

#include <QTest>

#include <libical/ical.h>

using exchange::ContactRecord;
using exchange::LoanRecord;

namespace {

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

ContactRecord contact(qint64 id, const QString& first, double birth) {
    ContactRecord r;
    r.id = id;
    r.uid = QStringLiteral("urn:uuid:%1").arg(id);
    r.ime = first;
    r.familia = QStringLiteral("Petrova");
    r.rd = birth;
    return r;
}

// The dates a component's RRULE gives in [from, to], as libical expands it.
QList<QDate> occurrences(icalcomponent* event, const QDate& from, const QDate& to) {
    const icaltimetype start = icalcomponent_get_dtstart(event);
    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    icalrecur_iterator* iterator = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
    QList<QDate> dates;
    for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(iterator)) {
        const QDate date(next.year, next.month, next.day);
        if (date > to)
            break;
        if (date >= from)
            dates.append(date);
    }
    icalrecur_iterator_free(iterator);
    return dates;
}

} // namespace

class tst_exchange_calendar : public QObject {
    Q_OBJECT

private slots:
    void upcomingLists_data();
    void upcomingLists();
    void upcomingTsvHasOneFieldPerColumn();
    void calendarBirthdaysRecurEveryYear_data();
    void calendarBirthdaysRecurEveryYear();
    void calendarHasEventsAndLoansDue();
};

void tst_exchange_calendar::upcomingLists_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<ContactRecord>>("contacts");
    QTest::addColumn<QList<LoanRecord>>("loans");
    QTest::addColumn<QString>("text");

    const double leapDay = day(1988, 2, 29);
    QTest::newRow("29 February in a common year falls on the 28th")
        << QDate(2027, 2, 26) << 14 << QList<ContactRecord>{contact(1, "Ana", leapDay)}
        << QList<LoanRecord>{} << "2027-02-28  birthday      Ana Petrova turns 39\n";
    QTest::newRow("a name that holds a placeholder is written as it is")
        << QDate(2027, 2, 26) << 14 << QList<ContactRecord>{contact(1, "Ana %1%2", leapDay)}
        << QList<LoanRecord>{} << "2027-02-28  birthday      Ana %1%2 Petrova turns 39\n";
    QTest::newRow("29 February in a leap year")
        << QDate(2028, 2, 27) << 3 << QList<ContactRecord>{contact(1, "Ana", leapDay)}
        << QList<LoanRecord>{} << "2028-02-29  birthday      Ana Petrova turns 40\n";
    QTest::newRow("over the year's end, a birthday without a year, the last day left out")
        << QDate(2026, 12, 30) << 3
        << QList<ContactRecord>{contact(1, "Ana", day(1990, 1, 1)),
                                contact(2, "Bo", day(exchange::datetext::kYearlessYear, 12, 31)),
                                contact(3, "Cy", day(1990, 1, 2))}
        << QList<LoanRecord>{}
        << "2026-12-31  birthday      Bo Petrova has a birthday\n"
           "2027-01-01  birthday      Ana Petrova turns 37\n";
    ContactRecord withEvents = contact(1, "Ana", 0);
    withEvents.timers = {day(2026, 12, 25) + 0.75, day(2026, 12, 24), day(2025, 12, 24),
                         day(2027, 1, 10)};
    withEvents.texts = {"Dentist", "Concert", "last year", "too late"};
    QTest::newRow("events, loans due and overdue, in date order")
        << QDate(2026, 12, 24) << 14
        << QList<ContactRecord>{withEvents, contact(2, "Bo", day(1970, 12, 24))}
        << QList<LoanRecord>{{1, "Drill", day(2026, 1, 1), day(2026, 12, 25), 2},
                             {2, "Tent", 0, day(2026, 11, 2), 99},
                             {3, "Ladder", 0, day(2027, 3, 1), 1},
                             {4, "Book", 0, 0, 1}}
        << "2026-11-02  loan-overdue  Tent, lent to (no name)\n"
           "2026-12-24  birthday      Bo Petrova turns 56\n"
           "2026-12-24  event         Concert (Ana Petrova)\n"
           "2026-12-25  event         18:00 Dentist (Ana Petrova)\n"
           "2026-12-25  loan-due      Drill, lent to Bo Petrova\n";
}

void tst_exchange_calendar::upcomingLists() {
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QList<ContactRecord>, contacts);
    QFETCH(QList<LoanRecord>, loans);
    QFETCH(QString, text);
    QCOMPARE(exchange::upcomingText(exchange::upcomingItems(contacts, loans, today, days)), text);
}

void tst_exchange_calendar::upcomingTsvHasOneFieldPerColumn() {
    ContactRecord ana = contact(1, "Ana", day(1980, 5, 6));
    ana.timers[0] = day(2026, 5, 7) + 0.5;
    ana.texts[0] = QStringLiteral("a\ttab and a\nline break");
    const QString tsv = exchange::upcomingTsv(exchange::upcomingItems(
        {ana}, {{1, "Drill", 0, day(2026, 5, 8), 1}}, QDate(2026, 5, 6), 7));
    QCOMPARE(tsv, QStringLiteral("2026-05-06\tbirthday\tAna Petrova\t\t\t46\n"
                                 "2026-05-07\tevent\tAna Petrova\ta tab and a line break\t12:00\t\n"
                                 "2026-05-08\tloan-due\tAna Petrova\tDrill\t\t\n"));
}

void tst_exchange_calendar::calendarBirthdaysRecurEveryYear_data() {
    QTest::addColumn<double>("birth");
    QTest::addColumn<QList<QDate>>("dates");

    QTest::newRow("29 February") << day(1988, 2, 29)
                                 << QList<QDate>{{2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}};
    QTest::newRow("29 February without a year")
        << day(exchange::datetext::kYearlessYear, 2, 29)
        << QList<QDate>{{2026, 2, 28}, {2027, 2, 28}, {2028, 2, 29}};
    QTest::newRow("12 April") << day(1950, 4, 12)
                              << QList<QDate>{{2026, 4, 12}, {2027, 4, 12}, {2028, 4, 12}};
}

void tst_exchange_calendar::calendarBirthdaysRecurEveryYear() {
    QFETCH(double, birth);
    QFETCH(QList<QDate>, dates);
    const exchange::ContactUids uids{QByteArray()};
    const QByteArray file =
        exchange::calendarFile({contact(1, "Ana", birth)}, {}, uids, QDateTime::currentDateTime());
    icalcomponent* calendar = icalparser_parse_string(file.constData());
    QVERIFY(calendar);
    icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    QVERIFY(event);
    QCOMPARE(QString::fromUtf8(icalcomponent_get_summary(event)), "Birthday: Ana Petrova");
    QCOMPARE(occurrences(event, QDate(2026, 1, 1), QDate(2028, 12, 31)), dates);
    icalcomponent_free(calendar);
}

void tst_exchange_calendar::calendarHasEventsAndLoansDue() {
    ContactRecord ana = contact(7, "Ana", 0);
    ana.timers[2] = day(2026, 12, 25) + 0.75;
    ana.texts[2] = QStringLiteral("Dentist");
    const exchange::ContactUids uids{QByteArray()};
    const QByteArray file = exchange::calendarFile(
        {ana},
        {{3, "Drill", day(2026, 12, 1), day(2027, 1, 5), 7}, {4, "Tent", day(2026, 12, 1), 0, 7}},
        uids, QDateTime::currentDateTime());
    QVERIFY2(file.contains("\r\nBEGIN:VEVENT\r\nUID:urn:uuid:7-event3\r\n"), file.constData());
    QVERIFY(file.contains("\r\nSUMMARY:Dentist (Ana Petrova)\r\nDTSTART:20261225T180000\r\n"));
    QVERIFY(!file.contains("RRULE"));
    QVERIFY(file.contains("\r\nSUMMARY:Due back: Drill\\, lent to Ana Petrova\r\n"
                          "DTSTART;VALUE=DATE:20261201\r\nDUE;VALUE=DATE:20270105\r\n"));
    QCOMPARE(file.count("BEGIN:VTODO"), 1);
}

QTEST_GUILESS_MAIN(tst_exchange_calendar)
#include "tst_exchange_calendar.moc"
