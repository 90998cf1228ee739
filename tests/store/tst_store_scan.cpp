// The event scan: tests, their order and texts, the hooks and a clock that moves meanwhile.
#include "Connection.h"
#include "DateTime.h"
#include "Error.h"
#include "EventScan.h"
#include "FullName.h"
#include "ManualClock.h"
#include "NarrowText.h"
#include "Schema.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QTest>

#include <memory>

using namespace store;

namespace {

QDateTime at(int year, int month, int day, QTime time = QTime(12, 0)) {
    return QDateTime(QDate(year, month, day), time);
}

double dayOf(int year, int month, int day) {
    return datetime::fromDate(QDate(year, month, day));
}

const QString kAna = QStringLiteral("Ana Maria Petrova");

} // namespace

class TestScan : public QObject {
    Q_OBJECT

private:
    // Opens the contacts as Trelvo does and runs one scan; the log holds hooks and alerts.
    QStringList scan(ManualClock& clock, const std::function<void(const QString&)>& onAlert = {}) {
        openContacts();
        QStringList log;
        ScanHooks hooks;
        hooks.start = [&log](int rows) {
            log << QStringLiteral("start %1").arg(rows);
        };
        hooks.step = [&log] {
            log << QStringLiteral("step");
        };
        hooks.finish = [&log] {
            log << QStringLiteral("finish");
        };
        runEventScan(*m_table, hooks, clock, [&](const QString& text) {
            log << text;
            if (onAlert)
                onAlert(text);
        });
        return log;
    }

    QStringList alertsOf(const QStringList& log) {
        QStringList alerts;
        for (const QString& line : log)
            if (line != QLatin1String("step") && line != QLatin1String("finish") &&
                !line.startsWith(QLatin1String("start ")))
                alerts << line;
        return alerts;
    }

    void openContacts() {
        m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_connection->open(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
        m_table = std::make_unique<Table>(QStringLiteral("tbldanni"), m_connection.get(),
                                          QLatin1String(schema::kContactsTable),
                                          schema::trelvoContactFields());
        m_table->setOnCalcFields(calculateFullName);
        m_table->Open();
    }

    qint64 addAna(const QVariantMap& more = {}) {
        QVariantMap columns{{"ime", "Ana"}, {"prezime", "Maria"}, {"familia", "Petrova"}};
        columns.insert(more);
        return m_db->addContact(columns);
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Table> m_table;

private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() {
        m_table.reset();
        m_connection.reset();
        m_db.reset();
        NarrowText::setCodeset({});
    }

    void birthday_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QVariant>("birthDate");
        QTest::addColumn<QStringList>("alerts");
        const QVariant newYear = dayOf(1980, 1, 1);
        QTest::newRow("30 Dec, born 1 Jan")
            << at(2026, 12, 30) << newYear << QStringList{kAna + " - Birth Day after 2 days !"};
        QTest::newRow("31 Dec, born 1 Jan")
            << at(2026, 12, 31) << newYear << QStringList{kAna + " - Birth Day tomorrow !"};
        QTest::newRow("1 Jan, born 1 Jan")
            << at(2027, 1, 1) << newYear
            << QStringList{kAna + " has a Birth Day.Send him/her greetings!"};
        QTest::newRow("2 Jan, born 1 Jan") << at(2027, 1, 2) << newYear << QStringList{};
        QTest::newRow("late in the evening of 30 Dec")
            << at(2026, 12, 30, QTime(23, 59, 59)) << newYear
            << QStringList{kAna + " - Birth Day after 2 days !"};

        const QVariant leapDay = dayOf(1980, 2, 29);
        QTest::newRow("leap year, 27 Feb")
            << at(2024, 2, 27) << leapDay << QStringList{kAna + " - Birth Day after 2 days !"};
        QTest::newRow("leap year, 28 Feb")
            << at(2024, 2, 28) << leapDay << QStringList{kAna + " - Birth Day tomorrow !"};
        QTest::newRow("leap year, 29 Feb")
            << at(2024, 2, 29) << leapDay
            << QStringList{kAna + " has a Birth Day.Send him/her greetings!"};
        QTest::newRow("leap year, 26 Feb") << at(2024, 2, 26) << leapDay << QStringList{};
        QTest::newRow("leap year, 1 Mar") << at(2024, 3, 1) << leapDay << QStringList{};
        // A common year keeps the leap-day birthday on 28 February.
        for (int year : {2023, 2025, 2100}) {
            QTest::addRow("common year %d, 25 Feb", year)
                << at(year, 2, 25) << leapDay << QStringList{};
            QTest::addRow("common year %d, 26 Feb", year)
                << at(year, 2, 26) << leapDay << QStringList{kAna + " - Birth Day after 2 days !"};
            QTest::addRow("common year %d, 27 Feb", year)
                << at(year, 2, 27) << leapDay << QStringList{kAna + " - Birth Day tomorrow !"};
            QTest::addRow("common year %d, 28 Feb", year)
                << at(year, 2, 28) << leapDay
                << QStringList{kAna + " has a Birth Day.Send him/her greetings!"};
            QTest::addRow("common year %d, 1 Mar", year)
                << at(year, 3, 1) << leapDay << QStringList{};
        }
        QTest::newRow("common year, born 28 Feb: its own day only")
            << at(2023, 2, 28) << QVariant(dayOf(1981, 2, 28))
            << QStringList{kAna + " has a Birth Day.Send him/her greetings!"};
        QTest::newRow("leap year, born 28 Feb: not on the leap day")
            << at(2024, 2, 29) << QVariant(dayOf(1981, 2, 28)) << QStringList{};

        QTest::newRow("born in the future, with a time of day")
            << at(2026, 3, 3) << QVariant(dayOf(2030, 3, 5) + 0.6)
            << QStringList{kAna + " - Birth Day after 2 days !"};
        QTest::newRow("unset: null") << at(2026, 12, 28) << QVariant() << QStringList{};
        QTest::newRow("unset: exactly 0") << at(2026, 12, 28) << QVariant(0.0) << QStringList{};
        QTest::newRow("30 Dec 1899 with a time of day is set")
            << at(2026, 12, 28) << QVariant(0.25)
            << QStringList{kAna + " - Birth Day after 2 days !"};
    }
    void birthday() {
        QFETCH(QDateTime, now);
        QFETCH(QVariant, birthDate);
        QFETCH(QStringList, alerts);
        addAna({{"rd", birthDate}});
        ManualClock clock(now);
        QCOMPARE(alertsOf(scan(clock)), alerts);
    }

    void event_data() {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("in two days") << QVariant(dayOf(2026, 6, 12)) << "Dentist"
                                     << QStringList{"Event    ** Dentist **    - after 2 days !"};
        QTest::newRow("tomorrow") << QVariant(dayOf(2026, 6, 11)) << "Dentist"
                                  << QStringList{"Event    ** Dentist **    - Tomorrow !"};
        QTest::newRow("today, with a time of day")
            << QVariant(dayOf(2026, 6, 10) + 0.9) << "Dentist"
            << QStringList{"Event    ** Dentist **    - is Today !"};
        QTest::newRow("yesterday") << QVariant(dayOf(2026, 6, 9)) << "Dentist" << QStringList{};
        QTest::newRow("same day, another year")
            << QVariant(dayOf(2025, 6, 10)) << "Dentist" << QStringList{};
        QTest::newRow("in three days")
            << QVariant(dayOf(2026, 6, 13)) << "Dentist" << QStringList{};
        QTest::newRow("empty text still alerts")
            << QVariant(dayOf(2026, 6, 10)) << "" << QStringList{"Event    **  **    - is Today !"};
        QTest::newRow("unset: null") << QVariant() << "Dentist" << QStringList{};
        QTest::newRow("unset: 0") << QVariant(0.0) << "Dentist" << QStringList{};
    }
    void event() {
        QFETCH(QVariant, date);
        QFETCH(QString, text);
        QFETCH(QStringList, alerts);
        for (int i = 1; i <= 4; ++i) {
            m_db->addContact(
                {{QStringLiteral("timer%1").arg(i), date}, {QStringLiteral("ts%1").arg(i), text}});
        }
        ManualClock clock(at(2026, 6, 10));
        QStringList expected;
        for (int i = 0; i < 4; ++i)
            expected << alerts;
        QCOMPARE(alertsOf(scan(clock)), expected);
    }

    void leapDayEventKeepsItsOwnDate() {
        addAna({{"rd", dayOf(1980, 2, 29)}, {"timer1", dayOf(2024, 2, 29)}, {"ts1", "Leap"}});
        ManualClock clock(at(2025, 2, 28));
        QCOMPARE(alertsOf(scan(clock)),
                 QStringList{kAna + " has a Birth Day.Send him/her greetings!"});
        clock.set(at(2024, 2, 28));
        QCOMPARE(alertsOf(scan(clock)), QStringList({kAna + " - Birth Day tomorrow !",
                                                     "Event    ** Leap **    - Tomorrow !"}));
    }

    void eventsOverTheYearEnd() {
        m_db->addContact({{"timer1", dayOf(2027, 1, 1)}, {"ts1", "New year"}});
        ManualClock clock(at(2026, 12, 30));
        QCOMPARE(alertsOf(scan(clock)), QStringList{"Event    ** New year **    - after 2 days !"});
        clock.set(at(2026, 12, 31));
        QCOMPARE(alertsOf(scan(clock)), QStringList{"Event    ** New year **    - Tomorrow !"});
    }

    void alertOrderAndHooks() {
        const double today = dayOf(2026, 6, 10);
        addAna({{"rd", dayOf(1990, 6, 10)},
                {"timer1", today + 1},
                {"ts1", "one"},
                {"timer2", today + 2},
                {"ts2", "two"},
                {"timer3", today},
                {"ts3", "three"},
                {"timer4", today + 2},
                {"ts4", "four"}});
        m_db->addContact(
            {{"ime", "Ivo"}, {"timer1", today}, {"ts1", "a"}, {"timer2", today}, {"ts2", "b"}});
        m_db->addContact({{"ime", "Nobody"}});
        ManualClock clock(at(2026, 6, 10));
        const QStringList expected = {
            "start 3",
            kAna + " has a Birth Day.Send him/her greetings!",
            "Event    ** one **    - Tomorrow !",
            "Event    ** two **    - after 2 days !",
            "Event    ** three **    - is Today !",
            "Event    ** four **    - after 2 days !",
            "step",
            "Event    ** a **    - is Today !",
            "Event    ** b **    - is Today !",
            "step",
            "step",
            "finish",
        };
        QCOMPARE(scan(clock), expected);
        QVERIFY(m_table->Eof());
        QCOMPARE(m_table->FieldByName("ime")->AsString(), QStringLiteral("Nobody"));
        QCOMPARE(m_table->State(), DataSetState::Browse);
    }

    void emptyTable() {
        ManualClock clock(at(2026, 6, 10));
        QCOMPARE(scan(clock), (QStringList{"start 0", "finish"}));
    }

    // The box stays open over midnight: later tests of the same contact use the new date.
    void midnightWhileAnAlertIsOpen() {
        addAna({{"rd", dayOf(1980, 1, 1)}, {"timer1", dayOf(2026, 12, 31)}, {"ts1", "Party"}});
        ManualClock clock(at(2026, 12, 30, QTime(23, 59, 59, 900)));
        const QStringList alerts =
            alertsOf(scan(clock, [&clock](const QString&) { clock.advance(1000); }));
        QCOMPARE(alerts, (QStringList{kAna + " - Birth Day after 2 days !",
                                      kAna + " - Birth Day tomorrow !",
                                      "Event    ** Party **    - is Today !"}));
    }

    // A clock read at every comparison: each reading moves on by an hour, so every test sees
    // a later moment than the one before it.
    void everyComparisonReadsTheClock() {
        addAna({{"rd", dayOf(1980, 1, 1)}});
        ManualClock clock(at(2026, 12, 30, QTime(23, 30)));
        clock.setStepPerReading(3600 * 1000);
        QCOMPARE(alertsOf(scan(clock)), (QStringList{kAna + " - Birth Day after 2 days !",
                                                     kAna + " - Birth Day tomorrow !"}));
    }

    void textsOutsideTheCodePage() {
        NarrowText::setCodeset("ISO-8859-1");
        m_db->addContact({{"ime", "Ана"},
                          {"familia", "Müller"},
                          {"rd", dayOf(1980, 6, 10)},
                          {"timer1", dayOf(2026, 6, 10)},
                          {"ts1", "Рожден ден ä"}});
        ManualClock clock(at(2026, 6, 10));
        QCOMPARE(alertsOf(scan(clock)),
                 (QStringList{"???   Müller has a Birth Day.Send him/her greetings!",
                              "Event    ** ?????? ??? ä **    - is Today !"}));
    }

    void fullNameIsTakenUnchanged() {
        m_db->addContact({{"prezime", "Maria"}, {"rd", dayOf(1980, 6, 10)}});
        ManualClock clock(at(2026, 6, 10));
        QCOMPARE(alertsOf(scan(clock)),
                 QStringList{"  Maria   has a Birth Day.Send him/her greetings!"});
    }

    // An error while reading ends the run: no step for that contact, no finish.
    void errorEndsTheRun() {
        addAna({{"rd", dayOf(1980, 6, 10)}, {"timer1", dayOf(2026, 6, 10)}});
        addAna({{"rd", dayOf(1980, 6, 10)}});
        ManualClock clock(at(2026, 6, 10));
        QStringList log;
        openContacts();
        ScanHooks hooks;
        hooks.start = [&log](int rows) {
            log << QStringLiteral("start %1").arg(rows);
        };
        hooks.step = [&log] {
            log << QStringLiteral("step");
        };
        hooks.finish = [&log] {
            log << QStringLiteral("finish");
        };
        QVERIFY_THROWS_EXCEPTION(Error, runEventScan(*m_table, hooks, clock, [&](const QString& t) {
                                     log << t;
                                     m_table->Close();
                                 }));
        QCOMPARE(log, (QStringList{"start 2", kAna + " has a Birth Day.Send him/her greetings!"}));
    }

    void alertThatFailsEndsTheRun() {
        addAna({{"rd", dayOf(1980, 6, 10)}});
        ManualClock clock(at(2026, 6, 10));
        bool finished = false;
        openContacts();
        ScanHooks hooks;
        hooks.finish = [&finished] {
            finished = true;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runEventScan(*m_table, hooks, clock, [](const QString&) {
                                     throw std::runtime_error("no screen");
                                 }));
        QVERIFY(!finished);
    }

    void scanNeverEdits() {
        addAna({{"rd", dayOf(1980, 6, 10)}});
        ManualClock clock(at(2026, 6, 10));
        openContacts();
        QList<DataSetState> states;
        connect(m_table.get(), &DataSet::stateChanged, this,
                [&states](DataSetState state) { states << state; });
        runEventScan(*m_table, {}, clock, [](const QString&) {});
        QVERIFY(states.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestScan)
#include "tst_store_scan.moc"
