// Date-time values, their display text, narrow text and the Full name rule.
#include "Clock.h"
#include "Connection.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "NarrowText.h"
#include "Schema.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace store;

class TestValues : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        NarrowText::setCodeset({});
        FormatSettings::resetToSystem();
    }

    // The system clock may answer a reader's span from its coarse source only well inside the
    // span; elsewhere the reading is exact, so that no reader keeps a day that has ended.
    void systemClockReadingForASpan_data() {
        QTest::addColumn<qint64>("startFromNow");
        QTest::addColumn<qint64>("endFromNow");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("exact");
        QTest::newRow("well inside") << qint64(-60000) << qint64(60000) << true << false;
        QTest::newRow("ending in a moment") << qint64(-60000) << qint64(500) << true << true;
        QTest::newRow("ended") << qint64(-60000) << qint64(-30000) << false << true;
        QTest::newRow("not begun") << qint64(30000) << qint64(60000) << false << true;
    }
    void systemClockReadingForASpan() {
        QFETCH(qint64, startFromNow);
        QFETCH(qint64, endFromNow);
        QFETCH(bool, inside);
        QFETCH(bool, exact);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 start = before + startFromNow;
        const qint64 end = before + endFromNow;
        const qint64 reading = Clock::system().currentMSecsSinceEpochIn(start, end);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(reading >= start && reading < end, inside);
        if (exact)
            QVERIFY2(reading >= before && reading <= after, qPrintable(QString::number(reading)));
    }

    void calendarDateAndTime_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("day zero") << 0.0 << QDate(1899, 12, 30) << QTime(0, 0);
        QTest::newRow("day one") << 1.0 << QDate(1899, 12, 31) << QTime(0, 0);
        QTest::newRow("before day zero") << -1.25 << QDate(1899, 12, 29) << QTime(6, 0);
        QTest::newRow("fraction below zero") << -0.5 << QDate(1899, 12, 30) << QTime(12, 0);
        QTest::newRow("new year 1900") << 2.75 << QDate(1900, 1, 1) << QTime(18, 0);
        QTest::newRow("2024 leap day") << 45351.5 << QDate(2024, 2, 29) << QTime(12, 0);
        QTest::newRow("a second before midnight")
            << 45000.0 + 86399.0 / 86400.0 << QDate(2023, 3, 15) << QTime(23, 59, 59);
    }
    void calendarDateAndTime() {
        QFETCH(double, value);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QCOMPARE(datetime::calendarDate(value), date);
        // Day zero itself is the value that is not set; -0.5 is set, on the same day.
        QCOMPARE(datetime::dateIfSet(value), value == 0 ? QDate() : date);
        QCOMPARE(datetime::timeOfDay(value), time);
        QCOMPARE(datetime::hasTimeOfDay(value), time != QTime(0, 0));
        QCOMPARE(datetime::toLocalDateTime(value), QDateTime(date, time));
        // -0.5 and 0.5 name the same moment; the conversion back gives one of them.
        const double back = datetime::fromDateTime(QDateTime(date, time));
        QCOMPARE(datetime::toLocalDateTime(back), QDateTime(date, time));
    }

    void fromDate() {
        QCOMPARE(datetime::fromDate(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(datetime::fromDate(QDate(2023, 3, 15)), 45000.0);
        QCOMPARE(datetime::fromDate(QDate(1899, 12, 29)), -1.0);
        QCOMPARE(datetime::fromDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
        QCOMPARE(datetime::fromDateTime(QDateTime(QDate(2023, 3, 15), QTime(18, 0))), 45000.75);
    }

    void addDays_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("expected");
        const QTime noon(12, 0);
        QTest::newRow("year end") << QDateTime(QDate(2026, 12, 31), noon) << 1
                                  << QDateTime(QDate(2027, 1, 1), noon);
        QTest::newRow("two days over the year end")
            << QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59)) << 2
            << QDateTime(QDate(2027, 1, 1), QTime(23, 59, 59));
        QTest::newRow("into a leap day")
            << QDateTime(QDate(2024, 2, 28), noon) << 1 << QDateTime(QDate(2024, 2, 29), noon);
        QTest::newRow("no leap day in 2023")
            << QDateTime(QDate(2023, 2, 28), noon) << 1 << QDateTime(QDate(2023, 3, 1), noon);
        QTest::newRow("month end") << QDateTime(QDate(2026, 4, 30), QTime(6, 0)) << 2
                                   << QDateTime(QDate(2026, 5, 2), QTime(6, 0));
        QTest::newRow("from before day zero") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << 1
                                              << QDateTime(QDate(1899, 12, 30), QTime(6, 0));
    }
    void addDays() {
        QFETCH(QDateTime, start);
        QFETCH(int, days);
        QFETCH(QDateTime, expected);
        const double moved = datetime::addDays(datetime::fromDateTime(start), days);
        QCOMPARE(datetime::toLocalDateTime(moved), expected);
    }

    // The time of day counts backwards before day zero, so moving across it must flip its sign.
    void withDateKeepsTheTimeOfDay_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("to a later day")
            << 45000.75 << QDate(2023, 3, 16) << QDateTime(QDate(2023, 3, 16), QTime(18, 0));
        QTest::newRow("to before day zero")
            << 45000.75 << QDate(1899, 12, 29) << QDateTime(QDate(1899, 12, 29), QTime(18, 0));
        QTest::newRow("from before day zero")
            << -1.25 << QDate(2023, 3, 15) << QDateTime(QDate(2023, 3, 15), QTime(6, 0));
        QTest::newRow("no time of day")
            << 0.0 << QDate(2024, 2, 29) << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    }
    void withDateKeepsTheTimeOfDay() {
        QFETCH(double, value);
        QFETCH(QDate, date);
        QFETCH(QDateTime, expected);
        QCOMPARE(datetime::toLocalDateTime(datetime::withDate(value, date)), expected);
    }

    void valuesOutsideTheCalendar_data() {
        QTest::addColumn<double>("value");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("huge") << 1e300;
        QTest::newRow("before year 1") << -1e7;
    }
    void valuesOutsideTheCalendar() {
        QFETCH(double, value);
        qint64 days = 0;
        QVERIFY(!datetime::wholeDays(value, &days));
        QVERIFY(!datetime::calendarDate(value).isValid());
        QVERIFY(!datetime::dateIfSet(value).isValid());
        QVERIFY(!datetime::toLocalDateTime(value).isValid());
        QVERIFY(!datetime::hasTimeOfDay(value));
    }

    void displayText_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("null") << "rd" << QVariant() << "";
        QTest::newRow("date alone") << "rd" << QVariant(45000.0) << "15.03.2023";
        QTest::newRow("date with time") << "rd" << QVariant(45000.25) << "15.03.2023 06:00:00";
        QTest::newRow("zero is a date") << "rd" << QVariant(0.0) << "30.12.1899";
        QTest::newRow("own pattern drops the time")
            << "date_back" << QVariant(45000.25) << "15.03.2023";
        QTest::newRow("own pattern, null") << "date_back" << QVariant() << "";
    }
    void displayText() {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        FormatSettings::setLongTimeFormat(QStringLiteral("HH:mm:ss"));
        TestDatabase db;
        const bool isLoan = column == QLatin1String("date_back");
        if (isLoan)
            db.addLoan({{column, value}});
        else
            db.addContact({{column, value}});
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(db.filePath(), QLatin1String(TestDatabase::kPassword));
        Table table(QStringLiteral("tbl"), &connection,
                    QLatin1String(isLoan ? schema::kLoansTable : schema::kContactsTable),
                    isLoan ? schema::loanColumns() : schema::contactColumns());
        table.Open();
        Field* field = table.FieldByName(column);
        QCOMPARE(field->displayText(), expected);
        QCOMPARE(field->AsString(), expected);
        QCOMPARE(table.displayTextAt(0, field->index()), expected);
    }

    void systemFormatsAreTheStart() {
        FormatSettings::setShortDateFormat(QStringLiteral("yyyy"));
        FormatSettings::resetToSystem();
        QCOMPARE(FormatSettings::shortDateFormat(),
                 QLocale::system().dateFormat(QLocale::ShortFormat));
        QVERIFY(!FormatSettings::longTimeFormat().contains(QLatin1Char('t')));
    }

    void narrowText_data() {
        QTest::addColumn<QByteArray>("codeset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("narrow");
        QTest::newRow("Latin-1 lacks Cyrillic") << QByteArray("ISO-8859-1") << "Ана"
                                                << "???";
        QTest::newRow("Latin-1 keeps umlauts") << QByteArray("ISO-8859-1") << "Äpfel"
                                               << "Äpfel";
        QTest::newRow("CP1252 mixed") << QByteArray("CP1252") << "Ana Мария €"
                                      << "Ana ????? €";
        QTest::newRow("KOI8-R keeps Cyrillic") << QByteArray("KOI8-R") << "Ана"
                                               << "Ана";
        QTest::newRow("KOI8-R lacks umlauts") << QByteArray("KOI8-R") << "Äpfel"
                                              << "?pfel";
        QTest::newRow("one mark for a character beyond 16 bits")
            << QByteArray("ISO-8859-1") << "a😀b"
            << "a?b";
        QTest::newRow("UTF-8 keeps everything") << QByteArray("UTF-8") << "Ана 😀"
                                                << "Ана 😀";
    }
    void narrowText() {
        QFETCH(QByteArray, codeset);
        QFETCH(QString, text);
        QFETCH(QString, narrow);
        NarrowText::setCodeset(codeset);
        QCOMPARE(NarrowText::codeset(), codeset);
        QCOMPARE(NarrowText::narrowed(text), narrow);
    }

    void encodeUsesTheCodeset() {
        NarrowText::setCodeset("KOI8-R");
        QCOMPARE(NarrowText::encode(QStringLiteral("А")), QByteArray("\xe1"));
        NarrowText::setCodeset("ISO-8859-1");
        QCOMPARE(NarrowText::encode(QStringLiteral("ÄА")), QByteArray("\xc4?"));
    }

    void fullName_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three") << "Ana"
                                   << "Maria"
                                   << "Petrova"
                                   << "Ana Maria Petrova";
        QTest::newRow("second empty") << "Ana"
                                      << ""
                                      << "Petrova"
                                      << "Ana   Petrova";
        QTest::newRow("first empty") << ""
                                     << "Maria"
                                     << "Petrova"
                                     << "  Maria Petrova";
        QTest::newRow("last empty") << "Ana"
                                    << "Maria"
                                    << ""
                                    << "Ana Maria  ";
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << "     ";
        QTest::newRow("blanks are not empty") << "Ana"
                                              << "  "
                                              << "Petrova"
                                              << "Ana    Petrova";
        QTest::newRow("nothing trimmed") << " Ana"
                                         << "Maria "
                                         << "Petrova"
                                         << " Ana Maria  Petrova";
    }
    void fullName() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QCOMPARE(composeFullName(first, second, last), expected);
    }

    void fullNameIsNarrowText() {
        NarrowText::setCodeset("CP1252");
        QCOMPARE(composeFullName(QStringLiteral("Ана"), QString(), QStringLiteral("Müller")),
                 QStringLiteral("???   Müller"));
    }

    // Through the tables as the programs declare them: null names and the cut at the field size.
    void fullNameInTables_data() {
        QTest::addColumn<bool>("vantik");
        QTest::addColumn<int>("size");
        QTest::newRow("Trelvo") << false << schema::kTrelvoFullNameSize;
        QTest::newRow("Vantik") << true << schema::kVantikFullNameSize;
    }
    void fullNameInTables() {
        QFETCH(bool, vantik);
        QFETCH(int, size);
        TestDatabase db;
        const QString first(150, QLatin1Char('a'));
        const QString last(150, QLatin1Char('c'));
        db.addContact({{"ime", first}, {"prezime", "Maria"}, {"familia", last}});
        db.addContact({{"ime", "Ana"}, {"familia", "Petrova"}});
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(db.filePath(), QLatin1String(TestDatabase::kPassword));
        const QList<FieldDef> fields =
            vantik ? schema::vantikContactFields() : schema::trelvoContactFields();
        Table table(QStringLiteral("tbldanni"), &connection, QLatin1String(schema::kContactsTable),
                    fields);
        table.setOnCalcFields(calculateFullName);
        table.Open();
        Field* fullNames = table.FieldByName(QStringLiteral("fullnames"));
        QCOMPARE(fullNames->Size(), size);
        const QString joined = first + QStringLiteral(" Maria ") + last;
        QCOMPARE(fullNames->AsString(), joined.left(size));
        table.Next();
        QCOMPARE(fullNames->AsString(), QStringLiteral("Ana   Petrova"));
    }
};

QTEST_GUILESS_MAIN(TestValues)
#include "tst_store_values.moc"
