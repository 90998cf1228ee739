#include "SingleInstance.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

class TestWidgetsSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void firstCopyHoldsTheLockAndListens();
    void secondCopyAsksTheFirstToActivate();
    void anotherProgramNameIsIndependent();
    void onlyTheActivateRequestIsTaken_data();
    void onlyTheActivateRequestIsTaken();
    void lockOfADeadProcessIsRecovered();
    void leftoverSocketFileIsReplaced();
    void peerOfOwnConnectionIsTheSameUser();
    void bringToFrontRestoresAMinimisedWindow();

private:
    QTemporaryDir m_runtime;
};

void TestWidgetsSingleInstance::initTestCase() {
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestWidgetsSingleInstance::firstCopyHoldsTheLockAndListens() {
    widgets::SingleInstance guard(QStringLiteral("first-copy"));
    QVERIFY(guard.lockFilePath().startsWith(m_runtime.path()));
    QVERIFY(guard.lockFilePath().contains(QString::number(::getuid())));
    QVERIFY(guard.start());
    QVERIFY(QFile::exists(guard.lockFilePath()));
    QLocalSocket probe;
    probe.connectToServer(guard.serverName());
    QVERIFY(probe.waitForConnected(2000));
    QCOMPARE(QFile(guard.serverName()).permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());
}

void TestWidgetsSingleInstance::secondCopyAsksTheFirstToActivate() {
    widgets::SingleInstance first(QStringLiteral("twice"));
    QVERIFY(first.start());
    QSignalSpy activated(&first, &widgets::SingleInstance::activateRequested);
    widgets::SingleInstance second(QStringLiteral("twice"));
    QVERIFY(!second.start());
    QTRY_COMPARE(activated.count(), 1);
    widgets::SingleInstance third(QStringLiteral("twice"));
    QVERIFY(!third.start());
    QTRY_COMPARE(activated.count(), 2);
}

void TestWidgetsSingleInstance::anotherProgramNameIsIndependent() {
    widgets::SingleInstance trelvo(QStringLiteral("trelvo"));
    widgets::SingleInstance renamed(QStringLiteral("trelvo2"));
    QVERIFY(trelvo.start());
    QVERIFY(renamed.start());
}

void TestWidgetsSingleInstance::onlyTheActivateRequestIsTaken_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("activations");
    QTest::newRow("activate") << QByteArray("activate\n") << 1;
    QTest::newRow("another word") << QByteArray("quit\n") << 0;
    QTest::newRow("upper case") << QByteArray("ACTIVATE\n") << 0;
    QTest::newRow("activate with more") << QByteArray("activate now\n") << 0;
    QTest::newRow("unfinished line") << QByteArray("activate") << 0;
    QTest::newRow("flood") << QByteArray(4096, 'a') << 0;
    QTest::newRow("two requests, one taken") << QByteArray("activate\nactivate\n") << 1;
}

void TestWidgetsSingleInstance::onlyTheActivateRequestIsTaken() {
    QFETCH(QByteArray, request);
    QFETCH(int, activations);
    widgets::SingleInstance guard(QStringLiteral("requests"));
    QVERIFY(guard.start());
    QSignalSpy activated(&guard, &widgets::SingleInstance::activateRequested);
    QLocalSocket client;
    client.connectToServer(guard.serverName());
    QVERIFY(client.waitForConnected(2000));
    client.write(request);
    QVERIFY(client.waitForBytesWritten(2000));
    // The running copy hangs up once it has read a line, at once on a flood, and after a few
    // seconds on a line that never ends.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 10000);
    // A last "activate" request marks the end of what this connection did.
    widgets::SingleInstance marker(QStringLiteral("requests"));
    QVERIFY(!marker.start());
    QTRY_COMPARE(activated.count(), activations + 1);
}

void TestWidgetsSingleInstance::lockOfADeadProcessIsRecovered() {
    widgets::SingleInstance probe(QStringLiteral("crashed"));
    const QString lockPath = probe.lockFilePath();
    // A child takes the lock and dies without giving it back.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(lockPath));

    widgets::SingleInstance guard(QStringLiteral("crashed"));
    QVERIFY(guard.start());
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString host;
    QString application;
    QVERIFY(lock.getLockInfo(&pid, &host, &application));
    QCOMPARE(pid, QCoreApplication::applicationPid());
}

void TestWidgetsSingleInstance::leftoverSocketFileIsReplaced() {
    widgets::SingleInstance guard(QStringLiteral("leftover"));
    QFile leftover(guard.serverName());
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QVERIFY(guard.start());
    QSignalSpy activated(&guard, &widgets::SingleInstance::activateRequested);
    widgets::SingleInstance second(QStringLiteral("leftover"));
    QVERIFY(!second.start());
    QTRY_COMPARE(activated.count(), 1);
}

void TestWidgetsSingleInstance::peerOfOwnConnectionIsTheSameUser() {
    QLocalServer server;
    const QString name = m_runtime.filePath(QStringLiteral("peer.socket"));
    QVERIFY(server.listen(name));
    QLocalSocket client;
    client.connectToServer(name);
    QVERIFY(client.waitForConnected(2000));
    QVERIFY(server.waitForNewConnection(2000));
    QLocalSocket* peer = server.nextPendingConnection();
    QVERIFY(peer);
    QVERIFY(widgets::SingleInstance::isSameUser(peer->socketDescriptor()));
    QVERIFY(!widgets::SingleInstance::isSameUser(-1));
}

void TestWidgetsSingleInstance::bringToFrontRestoresAMinimisedWindow() {
    QWidget window;
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    widgets::bringToFront(&window);
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestWidgetsSingleInstance)
#include "tst_widgets_singleinstance.moc"
