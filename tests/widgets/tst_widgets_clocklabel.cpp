#include "ManualClock.h"

#include "ClockLabel.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

namespace {

const QDateTime kMondayAfternoon(QDate(2009, 12, 14), QTime(16, 5, 9));

} // namespace

class TestWidgetsClockLabel : public QObject {
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void separators_data();
    void separators();
    void redrawnEverySecond();
    void keepsRunningUnderAModalWindow();
};

void TestWidgetsClockLabel::text_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << kMondayAfternoon << " Monday 14/Dec/2009   16:05:09 ";
    QTest::newRow("morning, padded")
        << QLocale(QLocale::English, QLocale::UnitedKingdom)
        << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)) << " Tuesday 05/Mar/2024   07:08:09 ";
    QTest::newRow("four-digit year")
        << QLocale(QLocale::English, QLocale::UnitedKingdom)
        << QDateTime(QDate(987, 1, 1), QTime(0, 0)) << " Monday 01/Jan/0987   00:00:00 ";
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("German: the month's full stop is the separator")
        << german << kMondayAfternoon << QStringLiteral(" Montag 14.Dez.2009   16:05:09 ");
    QTest::newRow("German month without a full stop")
        << german << QDateTime(QDate(2026, 5, 1), QTime(8, 30))
        << QStringLiteral(" Freitag 01.Mai.2026   08:30:00 ");
    QTest::newRow("Bulgarian") << QLocale(QLocale::Bulgarian, QLocale::Bulgaria)
                               << QDateTime(QDate(2026, 12, 24), QTime(23, 59, 59))
                               << QStringLiteral(
                                      " \u0447\u0435\u0442\u0432\u044A\u0440\u0442\u044A\u043A "
                                      "24.\u0434\u0435\u043A.2026   23:59:59 ");
}

void TestWidgetsClockLabel::text() {
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, time);
    QFETCH(QString, shown);
    QCOMPARE(widgets::ClockLabel::clockText(time, locale), shown);
}

void TestWidgetsClockLabel::separators_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QChar>("date");
    QTest::addColumn<QChar>("time");
    QTest::newRow("United States")
        << QLocale(QLocale::English, QLocale::UnitedStates) << QChar('/') << QChar(':');
    QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << QChar('.')
                             << QChar(':');
    QTest::newRow("Sweden") << QLocale(QLocale::Swedish, QLocale::Sweden) << QChar('-')
                            << QChar(':');
    QTest::newRow("Finland") << QLocale(QLocale::Finnish, QLocale::Finland) << QChar('.')
                             << QChar('.');
}

void TestWidgetsClockLabel::separators() {
    QFETCH(QLocale, locale);
    QFETCH(QChar, date);
    QFETCH(QChar, time);
    QCOMPARE(widgets::ClockLabel::dateSeparator(locale), date);
    QCOMPARE(widgets::ClockLabel::timeSeparator(locale), time);
}

void TestWidgetsClockLabel::redrawnEverySecond() {
    ManualClock clock(kMondayAfternoon);
    widgets::ClockLabel label;
    label.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    label.setClock(&clock);
    QCOMPARE(label.text(), QStringLiteral(" Monday 14/Dec/2009   16:05:09 "));
    QCOMPARE(label.alignment(), Qt::AlignCenter);
    clock.advance(1000);
    QTRY_COMPARE(label.text(), QStringLiteral(" Monday 14/Dec/2009   16:05:10 "));
    clock.advance(1000);
    QTRY_COMPARE(label.text(), QStringLiteral(" Monday 14/Dec/2009   16:05:11 "));
    // Another language shows at once.
    label.setLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(label.text(), QStringLiteral(" Montag 14.Dez.2009   16:05:11 "));
}

void TestWidgetsClockLabel::keepsRunningUnderAModalWindow() {
    ManualClock clock(kMondayAfternoon);
    widgets::ClockLabel label;
    label.setClock(&clock);
    label.show();
    label.setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString later = QStringLiteral(" Monday 14/Dec/2009   16:05:10 ");
    QDialog modal;
    modal.setModal(true);
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, &modal, [&] {
        if (label.text() == later)
            modal.accept();
    });
    QTimer::singleShot(0, &modal, [&] {
        clock.advance(1000);
        watch.start();
    });
    QTimer::singleShot(10000, &modal, &QDialog::reject); // the clock stopped: fail, not hang
    QCOMPARE(modal.exec(), int(QDialog::Accepted));
}

QTEST_MAIN(TestWidgetsClockLabel)
#include "tst_widgets_clocklabel.moc"
