#include "UVantik.h"

#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"
#include "DateTime.h"
#include "FakeMessageBoxes.h"
#include "Gauge.h"
#include "ManualClock.h"
#include "Schema.h"
#include "Statement.h"
#include "TestDatabase.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Every test runs on 30 December 2025: tomorrow is the 31st, the day after tomorrow 1 January.
const QDateTime kNow(QDate(2025, 12, 30), QTime(10, 0));

double dayOf(int year, int month, int day) {
    return store::datetime::fromDate(QDate(year, month, day));
}

struct Observation {
    QString text;
    int gaugePosition = -1;
    int gaugeMaximum = -1;
    bool closeTimerActive = true;
};

} // namespace

class TestVantikWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void designedWindow();
    void emptyTableShowsZeroAndClosesAfterTheScan();
    void alertsInOrderWhileTheGaugeAdvances();
    void fullNameIsCutAt250();
    void aClosedAlertIsNoNewActivation();
    void failedScanShowsTheErrorAndCloses_data();
    void failedScanShowsTheErrorAndCloses();
    void readsTheSavedRowsWhileAnotherProgramWrites();
    void screenshot();

private:
    void activate(QWidget& window);
    void recordAlerts(TForm1& window);

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<ManualClock> m_clock;
    QList<Observation> m_observed;
};

void TestVantikWindow::init() {
    m_database = std::make_unique<TestDatabase>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_clock = std::make_unique<ManualClock>(kNow);
    m_observed.clear();
}

void TestVantikWindow::cleanup() {
    m_boxes.reset();
    m_database.reset();
}

void TestVantikWindow::activate(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// What the user sees at each alert, taken while its box is open.
void TestVantikWindow::recordAlerts(TForm1& window) {
    auto* gauge = window.findChild<widgets::Gauge*>(QStringLiteral("Gauge1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    m_boxes->onAlert = [this, gauge, timer](const QString& text) {
        m_observed << Observation{text, gauge->position(), gauge->maximum(), timer->isActive()};
    };
}

void TestVantikWindow::designedWindow() {
    TForm1 window(*m_clock);

    QCOMPARE(window.geometry(), QRect(367, 210, 417, 329));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantik"));
    QCOMPARE(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));

    auto* image1 = window.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image1);
    QCOMPARE(image1->geometry(), QRect(0, 0, 417, 313));
    QCOMPARE(image1->pixmap().size(), QSize(415, 312));
    QVERIFY(!image1->hasScaledContents());
    auto* image2 = window.findChild<QLabel*>(QStringLiteral("Image2"));
    QVERIFY(image2);
    QCOMPARE(image2->geometry(), QRect(280, 275, 121, 35));
    QVERIFY(image2->pixmap().hasAlphaChannel());
    auto* label1 = window.findChild<QLabel*>(QStringLiteral("Label1"));
    QVERIFY(label1);
    QCOMPARE(label1->text(), QStringLiteral("Checking for active events ....."));
    QCOMPARE(label1->pos(), QPoint(32, 288));
    QVERIFY(label1->width() >= label1->fontMetrics().horizontalAdvance(label1->text()));
    QVERIFY(!label1->autoFillBackground());
    auto* gauge = window.findChild<widgets::Gauge*>(QStringLiteral("Gauge1"));
    QVERIFY(gauge);
    QCOMPARE(gauge->geometry(), QRect(0, 312, 417, 17));
    QCOMPARE(gauge->position(), 0);
    // From back to front: the picture, the gauge over its last row, the label, the logo.
    QCOMPARE(window.childAt(100, 100), image1);
    QCOMPARE(window.childAt(100, 312), gauge);
    QCOMPARE(window.childAt(40, 294), label1);
    QCOMPARE(window.childAt(300, 290), image2);

    auto* connection = window.findChild<store::Connection*>(QStringLiteral("ADOConnection1"));
    QVERIFY(connection && connection->isOpen());
    auto* contacts = window.findChild<store::DataSet*>(QStringLiteral("tbldanni"));
    QVERIFY(contacts);
    QVERIFY(!contacts->Active());
    QStringList fieldNames;
    for (const store::Field* field : contacts->Fields())
        fieldNames << field->FieldName();
    QCOMPARE(fieldNames,
             QStringList({"id", "ime", "prezime", "familia", "rd", "timer1", "timer2", "timer3",
                          "timer4", "ts1", "ts2", "ts3", "ts4", "fullnames"}));
    QVERIFY(contacts->Fields().last()->isCalculated());
    QCOMPARE(contacts->Fields().last()->Size(), 250);
    auto* source = window.findChild<store::DataSource*>(QStringLiteral("DataSource1"));
    QVERIFY(source);
    QCOMPARE(source->dataSet(), contacts);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2000);
    QVERIFY(!timer->isActive());
}

void TestVantikWindow::emptyTableShowsZeroAndClosesAfterTheScan() {
    TForm1 window(*m_clock);
    auto* gauge = window.findChild<widgets::Gauge*>(QStringLiteral("Gauge1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));

    activate(window);
    QTRY_VERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2000);
    QCOMPARE(gauge->maximum(), 0);
    QCOMPARE(gauge->text(), QStringLiteral("0%"));
    QVERIFY(m_boxes->alerts.isEmpty());
    QVERIFY(m_boxes->errors.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QVERIFY(!window.failed());
}

void TestVantikWindow::alertsInOrderWhileTheGaugeAdvances() {
    m_database->addContact({{"ime", "Ana"},
                            {"prezime", "Maria"},
                            {"familia", "Petrova"},
                            {"rd", dayOf(1980, 1, 1)},
                            {"timer2", dayOf(2025, 12, 31)},
                            {"ts2", "Dentist"}});
    m_database->addContact({{"ime", "Nobody"}, {"rd", dayOf(1990, 3, 5)}});
    m_database->addContact({{"ime", "Ivan"},
                            {"familia", "Georgiev"},
                            {"rd", dayOf(1970, 12, 30)},
                            {"timer1", dayOf(2026, 1, 1)},
                            {"ts1", "Party"},
                            {"timer4", dayOf(2025, 12, 30)},
                            {"ts4", "Meeting"}});
    m_database->addContact({{"ime", "Last"}, {"timer3", dayOf(2024, 12, 30)}, {"ts3", "Old"}});

    TForm1 window(*m_clock);
    recordAlerts(window);
    auto* gauge = window.findChild<widgets::Gauge*>(QStringLiteral("Gauge1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    activate(window);
    QTRY_VERIFY(timer->isActive());

    const QStringList expected = {
        "Ana Maria Petrova - Birth Day after 2 days !",
        "Event    ** Dentist **    - Tomorrow !",
        "Ivan   Georgiev has a Birth Day.Send him/her greetings!",
        "Event    ** Party **    - after 2 days !",
        "Event    ** Meeting **    - is Today !",
    };
    QCOMPARE(m_boxes->alerts, expected);
    const QList<int> positions = {0, 0, 2, 2, 2};
    for (int i = 0; i < m_observed.size(); ++i) {
        QCOMPARE(m_observed[i].gaugePosition, positions[i]);
        QCOMPARE(m_observed[i].gaugeMaximum, 4);
        // The close delay counts from the end of the scan, after the last box has closed.
        QVERIFY(!m_observed[i].closeTimerActive);
    }
    QCOMPARE(gauge->text(), QStringLiteral("100%"));
    QVERIFY(m_boxes->errors.isEmpty());
    auto* connection = window.findChild<store::Connection*>(QStringLiteral("ADOConnection1"));
    store::Statement changes(*connection, QStringLiteral("SELECT total_changes()"),
                             QStringLiteral("test"));
    QVERIFY(changes.step());
    QCOMPARE(changes.column(0).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
}

void TestVantikWindow::fullNameIsCutAt250() {
    const QString first(200, QLatin1Char('A'));
    const QString second(200, QLatin1Char('B'));
    m_database->addContact(
        {{"ime", first}, {"prezime", second}, {"familia", "C"}, {"rd", dayOf(2000, 12, 30)}});

    TForm1 window(*m_clock);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    activate(window);
    QTRY_VERIFY(timer->isActive());

    const QString fullName = first + QLatin1Char(' ') + second.left(49);
    QCOMPARE(fullName.size(), 250);
    QCOMPARE(m_boxes->alerts,
             QStringList{fullName + QStringLiteral(" has a Birth Day.Send him/her greetings!")});
}

void TestVantikWindow::aClosedAlertIsNoNewActivation() {
    m_database->addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 12, 31)}});
    TForm1 window(*m_clock);
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    // While the box is "open", another window takes the focus, as a real box does.
    m_boxes->onAlert = [this, &other](const QString&) {
        activate(other);
    };

    activate(window);
    QTRY_VERIFY(timer->isActive());
    QCOMPARE(m_boxes->alerts.size(), 1);

    activate(window);
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activation);
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->alerts.size(), 1);
}

void TestVantikWindow::failedScanShowsTheErrorAndCloses_data() {
    QTest::addColumn<bool>("dropTable");
    QTest::addColumn<QString>("expectedError");
    QTest::addColumn<int>("expectedPosition");

    QTest::newRow("table cannot be opened") << true << "tbldanni: " << 0;
    QTest::newRow("scan fails at the second contact") << false << "the box failed." << 1;
}

void TestVantikWindow::failedScanShowsTheErrorAndCloses() {
    QFETCH(bool, dropTable);
    QFETCH(QString, expectedError);
    QFETCH(int, expectedPosition);

    m_database->addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 3, 5)}});
    m_database->addContact({{"ime", "Ivan"}, {"rd", dayOf(1980, 12, 30)}});
    m_database->addContact({{"ime", "Maria"}, {"rd", dayOf(1980, 12, 30)}});
    TForm1 window(*m_clock);
    if (dropTable)
        m_database->execute(QStringLiteral("DROP TABLE danni"));
    m_boxes->onAlert = [](const QString&) {
        throw std::runtime_error("the box failed");
    };
    auto* gauge = window.findChild<widgets::Gauge*>(QStringLiteral("Gauge1"));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));

    activate(window);
    QTRY_VERIFY(window.failed());
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().startsWith(expectedError),
             qPrintable(m_boxes->errors.first()));
    QVERIFY(!window.isVisible());
    QVERIFY(!timer->isActive());
    QCOMPARE(gauge->position(), expectedPosition);
}

void TestVantikWindow::readsTheSavedRowsWhileAnotherProgramWrites() {
    m_database->addContact({{"ime", "Saved"}, {"rd", dayOf(1980, 12, 30)}});
    m_database->addContact({{"ime", "Second"}, {"rd", dayOf(1981, 12, 31)}});
    store::Connection writer(QStringLiteral("writer"));
    writer.open(m_database->filePath(), QLatin1String(TestDatabase::kPassword));
    writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    writer.execute(QStringLiteral("INSERT INTO danni (ime, rd) VALUES (?, ?)"),
                   {QStringLiteral("Unsaved"), dayOf(1982, 12, 30)});

    TForm1 window(*m_clock);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QStringList writerErrors;
    m_boxes->onAlert = [&](const QString&) {
        if (m_boxes->alerts.size() > 1)
            return;
        // Vantik holds its table open while the other program saves.
        try {
            writer.execute(QStringLiteral("COMMIT"));
            writer.execute(QStringLiteral("INSERT INTO danni (ime, rd) VALUES (?, ?)"),
                           {QStringLiteral("Later"), dayOf(1983, 12, 30)});
        } catch (const std::exception& error) {
            writerErrors << QString::fromUtf8(error.what());
        }
    };

    activate(window);
    QTRY_VERIFY(timer->isActive());
    QCOMPARE(writerErrors, QStringList());
    QCOMPARE(m_boxes->alerts, QStringList({"Saved     has a Birth Day.Send him/her greetings!",
                                           "Second     - Birth Day tomorrow !"}));
    QCOMPARE(m_database->count(QStringLiteral("danni")), 4);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestVantikWindow::screenshot() {
    m_database->addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 3, 5)}});
    m_database->addContact({{"ime", "Ivan"}, {"rd", dayOf(1980, 12, 30)}});
    m_database->addContact({{"ime", "Maria"}, {"rd", dayOf(1980, 3, 5)}});
    TForm1 window(*m_clock);
    QImage shot;
    m_boxes->onAlert = [&](const QString&) {
        shot = window.grab().toImage();
    };
    activate(window);
    QTRY_VERIFY(!shot.isNull());

    QCOMPARE(shot.size(), QSize(417, 329));
    const QString file = QDir(QStringLiteral(VANTIK_TEST_OUTPUT_DIR)).filePath("vantik-window.png");
    QVERIFY(shot.save(file));
    qInfo("screenshot: %s", qPrintable(file));
}

QTEST_MAIN(TestVantikWindow)
#include "tst_vantik_window.moc"
