#include "UStartup.h"

#include "DateTime.h"
#include "FakeMessageBoxes.h"
#include "ManualClock.h"
#include "ModalDriver.h"
#include "TestDatabase.h"
#include "UVantik.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

const QDateTime kNow(QDate(2025, 12, 30), QTime(10, 0));
// Returned by vantik::run when the watchdog had to end a run that would otherwise hang.
constexpr int kHung = 99;

double dayOf(int year, int month, int day) {
    return store::datetime::fromDate(QDate(year, month, day));
}

int visibleWindowCount() {
    int count = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        count += widget->isVisible() && !qobject_cast<const QMessageBox*>(widget) ? 1 : 0;
    return count;
}

// The fake boxes, also noting how many windows were on screen when the start-up error came.
class StartupWatchingBoxes : public FakeMessageBoxes {
public:
    void showStartupError(const QString& errorKind, const QString& message) override {
        windowsAtStartupError = visibleWindowCount();
        FakeMessageBoxes::showStartupError(errorKind, message);
    }
    int windowsAtStartupError = -1;
};

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    int otherWindows;
};

// Answers the real message boxes: each time one is the active modal window it is noted and its
// OK button pressed, as a user would.
class BoxDriver {
public:
    QList<SeenBox> seen;

private:
    ModalDriver<QMessageBox> m_driver{[this](QMessageBox* box) {
                                          seen << SeenBox{box->windowTitle(), box->text(),
                                                          box->icon(), box->standardButtons(),
                                                          visibleWindowCount()};
                                          box->button(QMessageBox::Ok)->click();
                                      },
                                      ModalDriver<QMessageBox>::Times::Every};
};

int runGuarded(const store::Clock& clock, vantik::StartMode mode = vantik::StartMode::ByHand) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kHung); });
    watchdog.start(60000);
    return vantik::run(clock, mode);
}

} // namespace

class TestVantikProgram : public QObject {
    Q_OBJECT

private slots:
    void exitCodes_data();
    void exitCodes();
    void realAlertBoxCarriesTheTitleAndScansOnce();
    void realStartupErrorBoxWithoutWindow();
    void realErrorBoxThenTheProgramEnds();
    void executableEndsWithZero();
    void executableAtLogin_data();
    void executableAtLogin();
};

void TestVantikProgram::exitCodes_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<int>("expectedExitCode");
    QTest::addColumn<int>("expectedAlerts");
    QTest::addColumn<int>("expectedErrors");
    QTest::addColumn<int>("expectedStartupErrors");

    QTest::newRow("empty table") << "empty" << false << 0 << 0 << 0 << 0;
    QTest::newRow("due birthday") << "due" << false << 0 << 1 << 0 << 0;
    QTest::newRow("failed scan") << "failing alert" << false << 1 << 1 << 1 << 0;
    QTest::newRow("no database file") << "no file" << false << 1 << 0 << 0 << 1;
    // The autostart entry's start: only a missing file is no news there.
    QTest::newRow("due birthday at login") << "due" << true << 0 << 1 << 0 << 0;
    QTest::newRow("no database file at login") << "no file" << true << 0 << 0 << 0 << 0;
    QTest::newRow("wrong password at login") << "wrong password" << true << 1 << 0 << 0 << 1;
}

void TestVantikProgram::exitCodes() {
    QFETCH(QString, setup);
    QFETCH(bool, atLogin);
    QFETCH(int, expectedExitCode);
    QFETCH(int, expectedAlerts);
    QFETCH(int, expectedErrors);
    QFETCH(int, expectedStartupErrors);

    TestDatabase database;
    StartupWatchingBoxes boxes;
    ManualClock clock(kNow);
    QStringList titles;
    if (setup != QLatin1String("empty"))
        database.addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 12, 30)}});
    if (setup == QLatin1String("no file"))
        QVERIFY(QFile::remove(database.filePath()));
    if (setup == QLatin1String("wrong password"))
        qputenv("DatabasePassword", "not-the-password");
    boxes.onAlert = [&](const QString&) {
        titles << widgets::applicationTitle();
        if (setup == QLatin1String("failing alert"))
            throw std::runtime_error("the box failed");
    };

    QCOMPARE(runGuarded(clock, atLogin ? vantik::StartMode::AtLogin : vantik::StartMode::ByHand),
             expectedExitCode);
    QCOMPARE(boxes.alerts.size(), expectedAlerts);
    QCOMPARE(boxes.errors.size(), expectedErrors);
    QCOMPARE(boxes.startupErrors.size(), expectedStartupErrors);
    QCOMPARE(titles, QStringList(boxes.alerts.size(), QStringLiteral("Vantik")));
    if (!boxes.startupErrors.isEmpty()) {
        QVERIFY2(boxes.startupErrors.first().startsWith("store::Error|ADOConnection1: "),
                 qPrintable(boxes.startupErrors.first()));
        QVERIFY(boxes.startupErrors.first().contains("4rd.mdb"));
        QCOMPARE(boxes.windowsAtStartupError, 0);
    }
    QCOMPARE(visibleWindowCount(), 0);
    QCOMPARE(Form1, nullptr);
}

// The real box closes and hands the focus back to the window: that must not scan again.
void TestVantikProgram::realAlertBoxCarriesTheTitleAndScansOnce() {
    TestDatabase database;
    ManualClock clock(kNow);
    database.addContact({{"ime", "Ana"}, {"familia", "Petrova"}, {"rd", dayOf(1980, 12, 31)}});
    BoxDriver driver;

    QCOMPARE(runGuarded(clock), 0);
    QCOMPARE(driver.seen.size(), 1);
    const SeenBox& box = driver.seen.first();
    QCOMPARE(box.title, QStringLiteral("Vantik"));
    QCOMPARE(box.text, QStringLiteral("Ana   Petrova - Birth Day tomorrow !"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestVantikProgram::realStartupErrorBoxWithoutWindow() {
    TestDatabase database;
    ManualClock clock(kNow);
    QVERIFY(QFile::remove(database.filePath()));
    BoxDriver driver;

    QCOMPARE(runGuarded(clock), 1);
    QCOMPARE(driver.seen.size(), 1);
    const SeenBox& box = driver.seen.first();
    QCOMPARE(box.title, QStringLiteral("Application Error"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith("Exception store::Error in module"), qPrintable(box.text));
    QVERIFY2(box.text.contains("4rd.mdb"), qPrintable(box.text));
    QCOMPARE(box.otherWindows, 0);
}

// A table that cannot be read: the error box over the window, then the program ends.
void TestVantikProgram::realErrorBoxThenTheProgramEnds() {
    TestDatabase database;
    ManualClock clock(kNow);
    database.execute(QStringLiteral("DROP TABLE danni"));
    database.execute(QStringLiteral("CREATE TABLE danni (id INTEGER PRIMARY KEY AUTOINCREMENT)"));
    BoxDriver driver;

    QCOMPARE(runGuarded(clock), 1);
    QCOMPARE(driver.seen.size(), 1);
    const SeenBox& box = driver.seen.first();
    QCOMPARE(box.title, QStringLiteral("Vantik"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith("tbldanni: "), qPrintable(box.text));
    QCOMPARE(box.otherWindows, 1);
}

// The built program itself, started as the desktop session would start it. A run that shows a
// box cannot end without a user here, so only the run without boxes is started this way; the
// other exit codes come from vantik::run above, which is all that main() calls.
void TestVantikProgram::executableEndsWithZero() {
    TestDatabase database;
    database.addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 3, 5)}, {"timer1", dayOf(1999, 1, 1)}});
    const QDate today = QDate::currentDate();
    if (qAbs(today.daysTo(QDate(today.year(), 3, 5))) <= 2)
        QSKIP("the sample birthday is due around today");

    QProcess vantik;
    vantik.setWorkingDirectory(database.folder());
    QElapsedTimer elapsed;
    elapsed.start();
    vantik.start(QStringLiteral(VANTIK_EXECUTABLE), QStringList());
    QVERIFY(vantik.waitForFinished(60000));
    qInfo("vantik ran %lld ms, the close delay included", elapsed.elapsed());
    QCOMPARE(vantik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vantik.exitCode(), 0);
}

void TestVantikProgram::executableAtLogin_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("with a file") << true;
    // A box would keep the headless program open until the wait below gives up.
    QTest::newRow("without a file") << false;
}

// As the autostart entry starts it, for a user with and one without an address book.
void TestVantikProgram::executableAtLogin() {
    QFETCH(bool, withFile);
    TestDatabase database;
    database.addContact({{"ime", "Ana"}, {"rd", dayOf(1980, 3, 5)}});
    const QDate today = QDate::currentDate();
    if (qAbs(today.daysTo(QDate(today.year(), 3, 5))) <= 2)
        QSKIP("the sample birthday is due around today");
    if (!withFile)
        QVERIFY(QFile::remove(database.filePath()));

    QProcess vantik;
    vantik.setWorkingDirectory(database.folder());
    vantik.start(QStringLiteral(VANTIK_EXECUTABLE), {QStringLiteral("--at-login")});
    QVERIFY(vantik.waitForFinished(60000));
    QCOMPARE(vantik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vantik.exitCode(), 0);
    QCOMPARE(QFile::exists(database.filePath()), withFile);
}

QTEST_MAIN(TestVantikProgram)
#include "tst_vantik_program.moc"
