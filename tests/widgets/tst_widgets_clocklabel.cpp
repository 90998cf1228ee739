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
    QTest::newRow("German names and separators")
        << german << kMondayAfternoon
        << QStringLiteral(" Montag 14.%1.2009   16:05:09 ")
               .arg(german.monthName(12, QLocale::ShortFormat));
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
    label.setClock(&clock);
    QCOMPARE(label.text(), widgets::ClockLabel::clockText(kMondayAfternoon));
    QCOMPARE(label.alignment(), Qt::AlignCenter);
    clock.advance(1000);
    QTRY_COMPARE(label.text(), widgets::ClockLabel::clockText(kMondayAfternoon.addSecs(1)));
    clock.advance(1000);
    QTRY_COMPARE(label.text(), widgets::ClockLabel::clockText(kMondayAfternoon.addSecs(2)));
}

void TestWidgetsClockLabel::keepsRunningUnderAModalWindow() {
    ManualClock clock(kMondayAfternoon);
    widgets::ClockLabel label;
    label.setClock(&clock);
    label.show();
    const QString later = widgets::ClockLabel::clockText(kMondayAfternoon.addSecs(1));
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
